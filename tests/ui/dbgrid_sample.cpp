// A sample window with the data grid over a Japanese result, a block selection and the indicator
// images, for the screenshot docs/dbgrid.png. Not a test: run it under xvfb-run (after
// `eval "$(scripts/sandbox env)"`) with the output file as argument. It makes and drops a
// database of its own on the sandbox server.
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "ui/vldbgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dbgrid.png");
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection conn;
    conn.open(p);
    conn.execute(QStringLiteral("DROP DATABASE IF EXISTS vlm_grid_sample"));
    conn.execute(QStringLiteral("CREATE DATABASE vlm_grid_sample CHARACTER SET utf8mb4"));
    conn.execute(QStringLiteral("USE vlm_grid_sample"));
    conn.execute(QStringLiteral(
        "CREATE TABLE 受注明細 (受注番号 INT PRIMARY KEY, 顧客名 VARCHAR(20), 商品名 VARCHAR(24), "
        "数量 INT, 単価 DECIMAL(10,2), 受注日時 DATETIME)"));
    conn.execute(QStringLiteral(
        "INSERT INTO 受注明細 VALUES "
        "(1001, '株式会社さくら', 'ノートパソコン', 3, 128000, '2026-04-01 09:15:00'),"
        "(1002, '青空商事', 'モニター 27型', 5, 34800, '2026-04-01 10:02:30'),"
        "(1003, '山田太郎', 'キーボード', 12, 4980, '2026-04-02 13:45:10'),"
        "(1004, '北海物産', 'マウス', 20, 2480, '2026-04-03 08:30:00'),"
        "(1005, '株式会社みらい', 'ドッキングステーション', 2, 21800, '2026-04-03 16:20:45'),"
        "(1006, '東都電機', 'USB-C ケーブル', 50, 980, '2026-04-04 11:11:11'),"
        "(1007, '大阪システム', 'ヘッドセット', 8, 7600, '2026-04-05 14:00:00'),"
        "(1008, '九州ネット', 'ウェブカメラ', 6, 8900, '2026-04-06 09:05:00')"));
    std::unique_ptr<db::DataSet> ds = conn.openDataSet(QStringLiteral("SELECT * FROM 受注明細 ORDER BY 受注番号"));

    G_Option.DataFontName = QStringLiteral("ＭＳ ゴシック");
    G_Option.DataFontSize = 10;
    TvlDBGridV grid;
    grid.setWindowTitle(QStringLiteral("SQL - vlm_grid_sample.受注明細"));
    grid.SetOptions(grid.Options() | dgMultiSelect);
    ApplyControlOptions(&grid);
    grid.OnError = [](const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); };
    grid.SetDataSet(ds.get());
    grid.resize(760, 240);
    grid.show();
    QTest::qWaitForWindowExposed(&grid);
    grid.activateWindow();
    grid.setFocus();

    // A block: records 2 to 5 in 顧客名 to 数量, and record 7. The X server reports the physical
    // Shift and Ctrl state, which synthetic clicks do not change, so the range is set as the
    // Shift+click sets it; the click makes record 5, 顧客名 current.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.DataModel()->index(4, 1)).center());
    grid.SelectedRows()->SelectRange(1, 4);
    ds->setRecNo(6);
    grid.SelectedRows()->SetCurrentRowSelected(true);
    ds->setRecNo(4);
    grid.SetColEnd(3);
    G_bGridVWholeRows = false;
    QApplication::processEvents();
    const bool saved = grid.grab().save(out);
    ds.reset();
    conn.execute(QStringLiteral("DROP DATABASE vlm_grid_sample"));
    return saved ? 0 : 1;
}
