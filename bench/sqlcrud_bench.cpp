// The table-access window's 表示 against the command-line client reading the same log.
//   sqlcrud_bench --once   start, connect, open the window on VLM_BENCH_DB ("*" checked: every
//                          table of it), then 表示 without a start moment timed inside; prints
//                          the rows and seconds
//   sqlcrud_bench --sql    prints the window's log query (for mariadb -B -e)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "monitor/fsqlcrud.h"
#include "monitor/sqlcrudsql.h"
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
        std::printf("%s\n", qPrintable(GeneralLogQuery(QStringLiteral("mysql.general_log"), std::nullopt)));
        return 0;
    }
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmObject* owner = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"));
    auto* w = new TfrmSQLCRUD(owner);
    testsupport::Control<QCheckBox>(w, "chkFromDate")->setChecked(false);
    auto* list = testsupport::Control<TvlListView>(w, "lstCRUD");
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
