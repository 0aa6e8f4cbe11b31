// The template window over the 8.0 templates, for docs/template.png. Not a test: run it under
// xvfb-run with the build folder (where the templates are copied) and the output file.
#include "core/editorsettings.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "fakes.h"
#include "platform/settingsstore.h"
#include "sqltext/vlkeyword.h"
#include "ui/ftmplate.h"
#include "ui/vlmemo.h"

#include "support/control.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using testsupport::Control;

// A fake connection that reports 80036, MySQL's way of numbering an 8.0 server, so the window sees
// that version without a real one.
class Server80 : public FakeConnection {
public:
    Server80() : FakeConnection(1, QStringLiteral("sales")) {}
    int DBVerEx() const override { return 80036; }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QTemporaryDir home;
    platform::SettingsStore store(home.path() + QStringLiteral("/settings.reg"));
    G_Registry = new TvlRegistry(&store);
    // The slash is added here, so the argument is given without one: "/tmp/build" becomes
    // "/tmp/build/".
    G_sProgramDir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QString out = QString::fromLocal8Bit(argv[2]);
    LoadMySQLKeywords(G_EditorProp.ReserveWordList);
    Server80 conn;
    TfrmTemplate* form = TfrmTemplate::ShowWindow(&conn, QString());
    Control<TvlMemo>(form, "txtSQL")->AssignEditorProp(G_EditorProp);
    form->resize(820, 480);
    form->move(20, 20);
    QTreeWidget* tree = Control<QTreeWidget>(form, "lstTemplate");
    // The search is recursive because the entry may lie below a top-level item. value(0) yields
    // null when nothing matches, where indexing an empty list would be invalid; the tree then
    // simply has no current item.
    QTreeWidgetItem* item = tree->findItems(QStringLiteral("ユーザーの作成"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    tree->setCurrentItem(item);
    QTimer::singleShot(600, &app, [&] {
        form->grab().save(out);
        app.quit();
    });
    return app.exec();
}
