// Copy and paste of the data grid's records, whole process as a user meets them.
//   gridcopy_bench copy       read the whole result into the grid, select every record
//                             (indicator click, Shift+click on the last), Ctrl+C
//   gridcopy_bench paste FILE put FILE's text on the clipboard, Ctrl+V into the grid of the
//                             (empty) table, with the automatic commit on
// Each prints its in-process seconds of the copy or paste alone. The server comes from
// VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and VLM_TEST_PASSWORD; the
// statement from VLM_BENCH_DB and VLM_BENCH_SQL. Runs under QT_QPA_PLATFORM=offscreen.
#include "core/vloption.h"
#include "benchsupport.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "ui/vldbgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTest>

#include <cstdio>

// The sandbox login with the benchmark's database.
static db::ConnectParams benchParams()
{
    db::ConnectParams p = SandboxParams();
    p.database = qEnvironmentVariable("VLM_BENCH_DB");
    return p;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? argv[1] : "copy";
    db::Connection conn;
    conn.open(benchParams());
    conn.setAutocommit(false);
    G_Option.UpdateToCommit = true;
    const QString sql = qEnvironmentVariable("VLM_BENCH_SQL", QStringLiteral("select * from b"));
    std::unique_ptr<db::DataSet> ds = conn.openDataSet(sql);

    TvlDBGridV grid;
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.resize(1000, 700);
    grid.SetDataSet(ds.get());
    grid.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    if (mode == "copy") {
        QWidget* indicator = grid.verticalHeader()->viewport();
        QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(5, grid.rowViewportPosition(0) + 3));
        grid.scrollToBottom();
        QApplication::processEvents();
        const int last = grid.model()->rowCount() - 1;
        QTest::mouseClick(indicator, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, grid.rowViewportPosition(last) + 3));
        clock.start();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        const qsizetype chars = QGuiApplication::clipboard()->text().size();
        std::printf("records=%d chars=%lld copy_seconds=%.4f\n", grid.SelectedRows()->Count(), (long long)chars,
                    clock.nsecsElapsed() / 1e9);
        // The process ends as any program does, tearing down the grid, the rows and the
        // session: the client it is measured against pays for its own teardown too.
        return grid.SelectedRows()->Count() == last + 1 && chars > 0 ? 0 : 1;
    }
    QFile f(QString::fromLocal8Bit(argc > 2 ? argv[2] : ""));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "gridcopy_bench: no paste file\n");
        return 2;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(f.readAll()));
    clock.start();
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    std::printf("records=%lld paste_seconds=%.4f\n", (long long)ds->recordCount() - 1, clock.nsecsElapsed() / 1e9);
    return 0;
}
