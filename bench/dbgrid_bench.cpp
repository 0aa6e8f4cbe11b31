// The data grid over a large result, timed as a user meets it.
//   dbgrid_bench first    show the grid; once the first rows are painted, print the moment
//                         ("first_at=", CLOCK_REALTIME ns) and close as a user's close does: the
//                         grid, then the result (the rest of its rows read and dropped), then the
//                         connection
//   dbgrid_bench end      show the grid, press Ctrl+End; once the last row is painted, close so
//   dbgrid_bench select N read N rows, click the first record's indicator, Shift+click the last
//                         one's; prints the seconds of that press alone
// Each mode also prints its own in-process seconds ("seconds=..."). The server comes from
// VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and VLM_TEST_PASSWORD; the
// statement from VLM_BENCH_DB and VLM_BENCH_SQL. Runs under QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "ui/vldbgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The sandbox login with the benchmark's database.
static db::ConnectParams benchParams()
{
    db::ConnectParams p = SandboxParams();
    p.database = qEnvironmentVariable("VLM_BENCH_DB");
    return p;
}

// Counts the paints of the grid's cells.
class PaintWatch : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

static void waitForPaint(PaintWatch& Watch, int Before)
{
    while (Watch.Paints <= Before)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? argv[1] : "first";
    db::Connection conn;
    conn.open(benchParams());
    const QString sql = qEnvironmentVariable("VLM_BENCH_SQL", QStringLiteral("select * from b"));

    db::FetchOptions options;
    options.initialRows = 1000;
    if (mode == "select")
        options.initialRows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    std::unique_ptr<db::DataSet> ds = conn.openDataSet(sql, options);

    TvlDBGridV grid;
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.resize(1000, 700);
    PaintWatch watch;
    grid.viewport()->installEventFilter(&watch);
    grid.SetDataSet(ds.get());
    grid.show();
    waitForPaint(watch, 0);

    if (mode == "first") {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("first_at=%lld\nseconds=%.4f rows_held=%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec,
                    clock.nsecsElapsed() / 1e9, (long long)ds->recordCount());
        return 0;
    }
    if (mode == "end") {
        const int before = watch.Paints;
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        waitForPaint(watch, before);
        std::printf("seconds=%.4f rows=%lld current=%lld\n", clock.nsecsElapsed() / 1e9,
                    (long long)ds->recordCount(), (long long)ds->recNo());
        return ds->recordCount() > 0 && ds->recNo() == ds->recordCount() - 1 ? 0 : 1;
    }
    // select: press the first indicator, scroll to the last record, Shift+press its indicator.
    QWidget* indicator = grid.verticalHeader()->viewport();
    QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(5, grid.rowViewportPosition(0) + 3));
    grid.scrollToBottom();
    QApplication::processEvents();
    const int last = grid.model()->rowCount() - 1;
    const QPoint at(5, grid.rowViewportPosition(last) + 3);
    QElapsedTimer press;
    press.start();
    QTest::mouseClick(indicator, Qt::LeftButton, Qt::ShiftModifier, at);
    const double seconds = press.nsecsElapsed() / 1e9;
    std::printf("rows=%d selected=%d select_seconds=%.4f\n", last + 1, grid.SelectedRows()->Count(), seconds);
    return grid.SelectedRows()->Count() == last + 1 ? 0 : 1;
}
