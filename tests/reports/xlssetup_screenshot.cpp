// The report definition editor "レポート定義" with a TABLE definition, for the picture in docs/.
// Not a test: run it under xvfb-run with a throw-away HOME and the output file as argument.
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "reports/fxlssetup.h"

#include <QApplication>
#include <QEventLoop>
#include <QTabBar>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("report-setup.png");
    VlSubInitialize();
    TXlsDefinition table;
    table.XlsFile = QStringLiteral("テーブル定義書.xlsx");
    table.BodyTop = 8;
    table.BodyCount = 1;
    table.Type = QStringLiteral("TABLE");
    table.Blocks[xbHeader] = {{QStringLiteral("SCHEMA"), 2, 3}, {QStringLiteral("TABLENAME"), 3, 3},
                              {QStringLiteral("COMMENT"), 4, 3}};
    table.Blocks[xbBody] = {{QStringLiteral("SEQ"), 1, 1},      {QStringLiteral("COLUMNNAME"), 1, 2},
                            {QStringLiteral("DTYPE"), 1, 3},    {QStringLiteral("LENGTH"), 1, 4},
                            {QStringLiteral("NOTNULL"), 1, 5},  {QStringLiteral("COMMENT"), 1, 6}};
    table.Blocks[xbBody2] = {{QStringLiteral("CONSTNAME"), 1, 2}, {QStringLiteral("CONSTVALUE"), 1, 3}};
    WriteXlsDefinition(QStringLiteral("テーブル定義"), table);
    TXlsDefinition view;
    view.BodyTop = 6;
    view.BodyCount = 1;
    view.Type = QStringLiteral("VIEW");
    WriteXlsDefinition(QStringLiteral("ビュー定義"), view);
    bool saved = false;
    {
        TfrmXLSSetup frm(nullptr);
        frm.ListDefinitions();
        frm.show();
        // The table definition's tab, as a click chooses it.
        auto* tabs = frm.findChild<QTabBar*>(QStringLiteral("tabReport"));
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QStringLiteral("テーブル定義"))
                tabs->setCurrentIndex(i);
        }
        QEventLoop loop;
        QTimer::singleShot(600, [&] {
            saved = frm.grab().save(out);
            loop.quit();
        });
        loop.exec();
    }
    VlSubFinalize();
    return saved ? 0 : 1;
}
