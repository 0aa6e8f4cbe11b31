// A sample window holding the string grid and the two-column check list, for the screenshot
// docs/grid-checklist.png. Not a test: run it under xvfb-run with the output file as argument.
#include "ui/vlchklst.h"
#include "ui/vlgrid.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

// Builds both controls in one window, lets timers focus the grid and grab the picture once the
// event loop runs, and returns 0 only when the picture was saved.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grid-checklist.png");

    QWidget window;
    window.setWindowTitle(QStringLiteral("テーブル定義と権限 - sales.受注明細"));
    auto* layout = new QHBoxLayout(&window);

    auto* grpColumn = new QGroupBox(QStringLiteral("カラム定義"), &window);
    auto* columnLayout = new QVBoxLayout(grpColumn);
    auto* grdColumn = new TvlStringGrid(grpColumn);
    grdColumn->setObjectName(QStringLiteral("grdColumn"));
    // Column 0 holds the row numbers and row 0 the header. Of the seven rows, five are filled
    // below, so the last stays blank.
    grdColumn->SetColCount(6);
    grdColumn->SetRowCount(7);
    grdColumn->SetHeader({QString(), QStringLiteral("カラム名"), QStringLiteral("データ型"), QStringLiteral("長さ"),
                          QStringLiteral("NULL許可"), QStringLiteral("主キー")});
    // Columns count from 0 including the number column, so 2 is the data type and 5 the primary
    // key.
    grdColumn->SetEditStyles(2, gePickList);
    grdColumn->SetEditStyles(3, geEllipsis);
    grdColumn->SetEditStyles(4, geCheckBox);
    grdColumn->SetEditStyles(5, geViewCheckBox);
    grdColumn->SetFlatCheckBox(true);
    // Five cells per row, for columns 1 to 5. The fourth cell takes "1", "2" and blank across the
    // rows, so the check box column is shown with three different values.
    const QStringList rows[] = {
        {QStringLiteral("受注番号"), QStringLiteral("INT"), QStringLiteral("11"), QString(), QStringLiteral("1")},
        {QStringLiteral("明細番号"), QStringLiteral("SMALLINT"), QStringLiteral("6"), QString(), QStringLiteral("1")},
        {QStringLiteral("商品コード"), QStringLiteral("VARCHAR"), QStringLiteral("20"), QStringLiteral("1"), QString()},
        {QStringLiteral("数量"), QStringLiteral("DECIMAL"), QStringLiteral("10,2"), QStringLiteral("2"), QString()},
        {QStringLiteral("備考"), QStringLiteral("VARCHAR"), QStringLiteral("900"), QStringLiteral("1"), QString()},
    };
    // Both indexes shift by one to pass the header row and the number column: rows[3][1],
    // "DECIMAL", goes to column 2, row 4.
    for (int r = 0; r < 5; ++r) {
        grdColumn->SetCells(0, r + 1, QString::number(r + 1));
        for (int c = 0; c < 5; ++c)
            grdColumn->SetCells(c + 1, r + 1, rows[r][c]);
    }
    // Column and row are ignored, as column 2 is the only one set to gePickList.
    grdColumn->OnGetPickListitems = [](int, int, QStringList& Items) {
        Items << QStringLiteral("INT") << QStringLiteral("SMALLINT") << QStringLiteral("VARCHAR")
              << QStringLiteral("VARBINARY") << QStringLiteral("DECIMAL");
    };
    // These go to indexes 0 to 4, without the shift by one used for the cells.
    const int widths[] = {110, 110, 60, 76, 60};
    for (int c = 0; c < 5; ++c)
        grdColumn->setColumnWidth(c, widths[c]);
    grdColumn->SetGridMode(geAccess);
    columnLayout->addWidget(grdColumn);
    layout->addWidget(grpColumn, 3);

    auto* grpPrivilege = new QGroupBox(QStringLiteral("オブジェクト権限 (左: 権限 / 右: 権限付与)"), &window);
    auto* privilegeLayout = new QVBoxLayout(grpPrivilege);
    auto* lstPrivilege = new TvlCheckListBox(grpPrivilege);
    lstPrivilege->setObjectName(QStringLiteral("lstPrivilege"));
    lstPrivilege->SetFlat(false);
    // The order matters: the state calls below address the items by row, so 0 is SELECT, 3 DELETE,
    // 6 ALTER and 7 INDEX. Rows 4, 5 and 8 keep the state AddItem gave them.
    const char* const privileges[] = {"SELECT（参照）", "INSERT（追加）", "UPDATE（更新）", "DELETE（削除）",
                                      "CREATE（作成）", "DROP（削除）", "ALTER（変更）", "INDEX（索引）",
                                      "TRIGGER（トリガー）"};
    for (const char* p : privileges)
        lstPrivilege->AddItem(QString::fromUtf8(p));
    lstPrivilege->SetStateL(0, cbChecked);  // granted with grant option
    lstPrivilege->SetStateR(0, cbChecked);
    lstPrivilege->SetStateL(1, cbChecked);  // granted
    lstPrivilege->SetStateL(2, cbGrayed);   // on some of the selected tables only
    lstPrivilege->SetItemEnabledL(3, false);  // not for this window: L and text gray
    lstPrivilege->SetItemEnabledR(3, false);
    lstPrivilege->SetStateL(6, cbChecked);
    lstPrivilege->SetItemEnabledR(6, false);  // grant option not offered
    lstPrivilege->SetStateR(7, cbGrayed);
    lstPrivilege->SetStateL(7, cbChecked);
    lstPrivilege->setCurrentRow(1);
    privilegeLayout->addWidget(lstPrivilege);
    layout->addWidget(grpPrivilege, 2);

    window.resize(920, 330);
    window.show();
    window.activateWindow();
    grdColumn->FocusCell(2, 3);

    // Starts as failure, so leaving the event loop without a saved picture does not return 0.
    int rc = 1;
    // The editor geAccess keeps open appears once the grid has the focus.
    QTimer::singleShot(200, [&] { grdColumn->setFocus(); });
    // Fires 400 ms after the focus is set, which leaves time for the editor to be painted. The
    // lambdas hold locals by reference; those stay alive because main waits in exec.
    QTimer::singleShot(600, [&] {
        rc = window.grab().save(out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}
