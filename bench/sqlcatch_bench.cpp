// The slow-query window's statement list against the command-line client running the same query.
//   sqlcatch_bench --once   start, connect, open the window, then 表示 (every logged execution, no
//                           start moment) timed inside; prints rows and seconds
//   sqlcatch_bench --sql    prints the window's listing query (for mariadb -B -e)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "monitor/fsqlcatch.h"
#include "monitor/sqlcatchsql.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sql") == 0) {
        std::printf("%s\n", qPrintable(SlowLogQuery(QStringLiteral("mysql.slow_log"), false, {}, std::nullopt)));
        return 0;
    }
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmObject* owner = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"));
    auto* w = new TfrmSQLCatch(owner);
    testsupport::Control<QCheckBox>(w, "chkSummary")->setChecked(false);
    testsupport::Control<QCheckBox>(w, "chkFrom")->setChecked(false);
    auto* list = testsupport::Control<TvlListView>(w, "lstTrace");
    QElapsedTimer clock;
    clock.start();
    testsupport::Control<QAction>(w, "actRefresh")->trigger();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("seconds=%.3f rows=%d\n", seconds, list->topLevelItemCount());
    delete w;
    delete owner;
    VlSubFinalize();
    return 0;
}
