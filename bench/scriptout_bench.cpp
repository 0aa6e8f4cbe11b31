// The script output of every object of a database into folders, as the user starts it: the
// database node of the tree, every row selected, "スクリプト出力(&S)" with the options dialog and
// the closing message answered at once.
//   scriptout_bench FOLDER     writes below FOLDER/ (Dir on, database first); prints the
//                              in-process seconds, the files and the message
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD, the database from VLM_BENCH_DB. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: scriptout_bench FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmTable::Register();
    TfrmIndex::Register();
    TfrmConst::Register();
    TfrmTrigger::Register();
    G_Option.TreeSort = 0;
    G_Option.ShowLevel1 = true;
    G_Option.Find = false;
    G_Option.Encoding = 2;
    G_ScriptOption = TScriptOption();
    G_ScriptOption.Dir = true;
    G_ScriptOption.SameName = true;
    G_ScriptOption.Path = folder + u'/';
    TfrmObject* w = OpenSandboxWindow(database);
    auto* tree = w->findChild<TvlTreeView*>(QStringLiteral("lstTree"));
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; tree && i < tree->topLevelItem(0)->childCount(); ++i)
        if (tree->topLevelItem(0)->child(i)->text(0) == database)
            node = tree->topLevelItem(0)->child(i);
    if (!node)
        return 3;
    tree->setCurrentItem(node);
    w->ShowObject(false);
    auto* list = w->findChild<TvlListView*>(QStringLiteral("lstObject"));
    list->selectAll();
    QString message;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (message.isEmpty() && modal->objectName() != QLatin1String("frmScriptOption"))
            for (QLabel* label : modal->findChildren<QLabel*>())
                message += label->text();
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("btnOk") || b->objectName() == QLatin1String("OK")) {
                b->click();
                return;
            }
    });
    answer.start(5);
    const int rows = int(list->selectedItems().size());
    QElapsedTimer t;
    t.start();
    QAction* script = w->findChild<QAction*>(QStringLiteral("actScript"));
    // The context menu sets the commands' enabling, as the user's right click does.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), list->viewport()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(list->viewport(), &menuEvent);
    if (auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuObject")))
        menu->hide();
    script->trigger();
    const double seconds = t.elapsed() / 1000.0;
    int files = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    std::printf("seconds=%.3f rows=%d files=%d message=%s\n", seconds, rows, files, message.simplified().toUtf8().constData());
    delete w;
    VlSubFinalize();
    return files > 0 ? 0 : 4;
}
