// A sample window with the transposed data grid over a Japanese result, a selection of records
// limited to some field rows, and the cell editor's pick list open, for the screenshot
// docs/dbgridh.png. Not a test: run it under xvfb-run (after `eval "$(scripts/sandbox env)"`)
// with the output file as argument. It makes and drops a database of its own on the sandbox.
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "ui/vldbgridh.h"
#include "ui/vlgridedit.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dbgridh.png");
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection conn;
    conn.open(p);
    conn.execute(QStringLiteral("DROP DATABASE IF EXISTS vlm_gridh_sample"));
    conn.execute(QStringLiteral("CREATE DATABASE vlm_gridh_sample CHARACTER SET utf8mb4"));
    conn.execute(QStringLiteral("USE vlm_gridh_sample"));
    conn.execute(QStringLiteral(
        "CREATE TABLE 受注明細 (受注番号 INT PRIMARY KEY, 顧客名 VARCHAR(20), 商品名 VARCHAR(24), "
        "数量 INT, 単価 DECIMAL(10,2), 配送方法 VARCHAR(10), 受注日時 DATETIME)"));
    conn.execute(QStringLiteral(
        "INSERT INTO 受注明細 VALUES "
        "(1001, '株式会社さくら', 'ノートパソコン', 3, 128000, '宅配便', '2026-04-01 09:15:00'),"
        "(1002, '青空商事', 'モニター 27型', 5, 34800, '路線便', '2026-04-01 10:02:30'),"
        "(1003, '山田太郎', 'キーボード', 12, 4980, 'メール便', '2026-04-02 13:45:10'),"
        "(1004, '北海物産', 'マウス', 20, 2480, '宅配便', '2026-04-03 08:30:00'),"
        "(1005, '株式会社みらい', 'ドッキング', 2, 21800, '店頭受取', '2026-04-03 16:20:45')"));
    std::unique_ptr<db::DataSet> ds = conn.openDataSet(QStringLiteral("SELECT * FROM 受注明細 ORDER BY 受注番号"));

    G_Option.DataFontName = QStringLiteral("ＭＳ ゴシック");
    G_Option.DataFontSize = 10;
    G_Option.DataColWidthH = 16;
    TvlDBGridH grid;
    grid.setWindowTitle(QStringLiteral("SQL - vlm_gridh_sample.受注明細"));
    grid.SetOptions(grid.Options() | dgMultiSelect);
    ApplyControlOptions(&grid);
    grid.OnError = [](const QString& Text) { std::fprintf(stderr, "%s\n", qPrintable(Text)); };
    grid.SetDataSet(ds.get());
    grid.Rows()->RebuildRows();
    grid.Rows()->Items(5)->SetPickList({QStringLiteral("宅配便"), QStringLiteral("路線便"), QStringLiteral("メール便"),
                                        QStringLiteral("店頭受取")});
    grid.resize(760, 300);
    grid.show();
    QTest::qWaitForWindowExposed(&grid);
    grid.activateWindow();
    grid.setFocus();

    // Records 1002 to 1003 selected in the rows 顧客名 to 数量 (as a Shift+click on a data cell
    // leaves them; the X server's physical Shift state cannot be faked), then the pick list of
    // 配送方法 open on record 1005.
    grid.SelectedCols()->SelectRange(1, 2);
    grid.SetRowStart(1);
    grid.SetRowEnd(3);
    G_bGridHWholeColumns = false;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(5, 4)).center());
    grid.SelectedCols()->SelectRange(1, 2);
    grid.SetRowStart(1);
    grid.SetRowEnd(3);
    QTest::keyClick(&grid, Qt::Key_F2);
    TDBGridInplaceEdit* editor = grid.InplaceEditor();
    if (editor) {
        editor->DropDown();
        editor->PickListBox()->setCurrentRow(3);
    }
    QApplication::processEvents();
    QTest::qWait(100);
    QPixmap shot = grid.grab();
    if (editor && editor->ListVisible()) {
        // The list is a window of its own: paint it where it stands over the grid.
        QPainter painter(&shot);
        painter.drawPixmap(grid.mapFromGlobal(editor->PickListBox()->pos()), editor->PickListBox()->grab());
    }
    const bool saved = shot.save(out);
    ds.reset();
    conn.execute(QStringLiteral("DROP DATABASE vlm_gridh_sample"));
    return saved ? 0 : 1;
}
