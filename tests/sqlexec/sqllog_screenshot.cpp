// The statement-history picker with a selected entry in its preview, for the screenshot in
// docs/. Not a test: run it under xvfb-run with the output file as argument.
#include "core/editorsettings.h"
#include "core/sqllog.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "sqlexec/fsqllog.h"
#include "sqltext/vlkeyword.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// Returns 0 once the picture is saved, 1 when saving fails and 2 when no output file was given.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Both variables must be set before LoadOptions runs, so that anything looked up under the XDG
    // directories lands in the temporary home and not in the user's own.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    // rc is declared outside the block because the picker has to be destroyed before VlSubFinalize
    // runs.
    int rc = 0;
    {
        VlSubInitialize();
        LoadOptions();
        LoadMySQLKeywords(G_EditorProp.ReserveWordList);
        G_Option.TempDir = home.path() + QStringLiteral("/temp/");
        G_Option.SQLBuf = 200;
        const QList<QStringList> entries = {
            {QStringLiteral("select c.name, sum(o.amount) as 合計"), QStringLiteral("  from customer c"),
             QStringLiteral("  join orders o on o.customer_id = c.customer_id"),
             QStringLiteral(" where o.ordered_at >= '2026-12-01'"), QStringLiteral(" group by c.name"),
             QStringLiteral(" order by 合計 desc")},
            {QStringLiteral("update customer set prefecture = '東京都' where customer_id = 3")},
            {QStringLiteral("select * from customer where prefecture = :県")},
            {QStringLiteral("show processlist")},
        };
        // Recorded from last to first, so that the six-line select becomes the newest entry and
        // "show processlist" the oldest.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            RecordSQLLog(*it);
        TfrmSQLLog picker(nullptr);
        picker.resize(760, 520);
        picker.show();
        auto* list = testsupport::Control<TvlListView>(&picker, "lstSQL");
        list->setCurrentItem(list->topLevelItem(0));
        // Runs the event loop for a while, so that the shown window and its new selection are
        // painted before the grab.
        QTest::qWait(300);
        rc = picker.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    VlSubFinalize();
    return rc;
}
