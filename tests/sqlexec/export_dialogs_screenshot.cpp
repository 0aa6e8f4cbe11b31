// The export dialogs "CSV出力" and "EXCEL出力(SQL結果)" for docs/csvsql.png and docs/xlssql.png.
// Not a test: run it under xvfb-run with the two output files as arguments.
#include "core/vloption.h"
#include "sqlexec/fcsvsql.h"
#include "sqlexec/fxlssql.h"
#include "ui/vlctrls.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

static bool Shot(QDialog& Dialog, const char* File)
{
    Dialog.show();
    QTest::qWait(300);
    return Dialog.grab().save(QString::fromLocal8Bit(File));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    G_Option.CSVQuotation = 2;
    G_Option.Encoding = 2;
    G_Option.CSVTitle = tmColumnName;
    G_Option.ExcelTop = 4;
    G_Option.ExcelLeft = 2;
    G_Option.ExcelSheet = QStringLiteral("受注");
    TfrmCSVSQL csv;
    csv.txtSaveFile->setText(QStringLiteral("/home/user/Documents/VLM24/orders.csv"));
    TfrmXlsSQL xls;
    xls.txtSaveFile->setText(QStringLiteral("/home/user/Documents/VLM24/orders.xlsx"));
    return Shot(csv, argv[1]) && Shot(xls, argv[2]) ? 0 : 1;
}
