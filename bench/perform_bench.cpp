// The performance window's reload with ten snapshot files beside it, against the same reload
// without snapshots and against the command-line client running the same statement.
//   perform_bench --save N     saves N snapshots of the table tab (grouping by object, the
//                              database VLM_BENCH_DB) into the data folder
//   perform_bench --compare R  R reloads with 履歴数 10 and R with 履歴数 0, alternating, in one
//                              process; prints the median seconds of each and their ratio
//   perform_bench --once       start, connect, the window, one reload with 履歴数 10; prints rows
//                              and seconds
//   perform_bench --sql        prints the table tab's statement with the database in place
// The data folder is VLM_BENCH_DATA; the server comes from VLM_TEST_SOCKET (or
// VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and VLM_TEST_PASSWORD.
#include "benchwindow.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "monitor/fperform.h"
#include "monitor/performstat.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using testsupport::Control;

namespace {

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n == 0 ? 0 : (n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2);
}

double TimedReload(TfrmPerform* W, int LogCount)
{
    Control<TvlNumEdit>(W, "txtLogCount")->SetValueInt(LogCount);
    QElapsedTimer clock;
    clock.start();
    W->Reload(W);
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    qputenv("XDG_DATA_HOME", qgetenv("VLM_BENCH_DATA"));
    QApplication app(argc, argv);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmObject* owner = OpenSandboxWindow(database);
    auto* w = new TfrmPerform(owner);
    Control<TvlRadioGroup>(w, "rdoGrouping")->SetItemIndex(1);
    Control<QComboBox>(w, "cmbSchema")->setEditText(database);
    auto* list = Control<TvlListView>(w, "lstSegStat");
    int rc = 0;
    if (argc > 1 && std::strcmp(argv[1], "--sql") == 0) {
        auto* items = Control<QListWidget>(w, "chkShowColumn");
        QStringList columns;
        for (int i = 0; i < items->count(); ++i)
            columns << items->item(i)->text();
        std::printf("%s\n", qPrintable(TableStatSQL(columns, 1, true)));
    } else if (argc > 2 && std::strcmp(argv[1], "--save") == 0) {
        Control<TvlNumEdit>(w, "txtLogCount")->SetValueInt(0);
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i)
            w->SaveExecute(true);
        std::printf("saved=%d rows=%d\n", std::atoi(argv[2]), list->topLevelItemCount());
    } else if (argc > 2 && std::strcmp(argv[1], "--compare") == 0) {
        std::vector<double> with, without;
        TimedReload(w, 10);
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
            with.push_back(TimedReload(w, 10));
            if (list->columnCount() != 15)
                rc = 1;
            without.push_back(TimedReload(w, 0));
        }
        const double a = Median(with), b = Median(without);
        std::printf("rows=%d reload with 10 snapshots %.3fs, without %.3fs, ratio %.2f (goal <= 2: %s)\n",
                    list->topLevelItemCount(), a, b, b > 0 ? a / b : 0, b > 0 && a / b <= 2 ? "met" : "MISSED");
    } else {
        const double seconds = TimedReload(w, 10);
        std::printf("seconds=%.3f rows=%d snapshots=%d\n", seconds, list->topLevelItemCount(), list->columnCount() - 5);
    }
    delete w;
    delete owner;
    VlSubFinalize();
    return rc;
}
