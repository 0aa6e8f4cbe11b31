// Laying a long source out into printed pages, against QTextDocument paginating the same text at
// the same page size with the same font.
//   printlayout_bench layout|qtextdocument|printsource <lines>
// The page is A4 at 1200 dots per inch with 20 mm margins, the font 10-point Noto Sans Mono CJK JP
// in printer dots, tabs every 4 characters. "layout" paginates only; "printsource" is the whole
// print procedure (layout plus the recorded pages of the print document). Each run prints the
// page count and the milliseconds of the work itself (the process's start-up not included).
#include "core/editorsettings.h"
#include "core/vloption.h"
#include "ui/fprint.h"
#include "ui/printlayout.h"
#include "ui/vlprinter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextOption>

#include <cstdio>
#include <cstring>

static QStringList Source(int Lines)
{
    QStringList lines;
    lines.reserve(Lines);
    for (int i = 0; i < Lines; ++i) {
        switch (i % 8) {
        case 0:
            lines << QStringLiteral("-- 受注明細の集計 %1").arg(i);
            break;
        case 1:
            lines << QStringLiteral("SELECT\t受注.受注番号, 顧客.顧客名, SUM(明細.数量 * 明細.単価) AS 合計金額");
            break;
        case 2:
            lines << QStringLiteral("FROM\t受注 INNER JOIN 明細 ON 明細.受注番号 = 受注.受注番号");
            break;
        case 3:
            lines << QString();
            break;
        case 4:
            // A long line that wraps over several printed lines.
            lines << QStringLiteral("WHERE 受注.受注日 >= '2026-12-01' AND 顧客.地域 IN ('東京', '大阪', '名古屋') "
                                    "AND 明細.数量 > %1 AND 明細.単価 BETWEEN 100 AND 20000 AND 受注.状態 <> 'キャンセル' "
                                    "OR (受注.優先 = 1 AND 受注.担当者 LIKE '%%田%%')").arg(i % 97);
            break;
        default:
            lines << QStringLiteral("\tAND column_%1 = %2").arg(i % 50).arg(i);
        }
    }
    return lines;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const char* mode = argv[1];
    const QStringList source = Source(QString::fromLatin1(argv[2]).toInt());

    G_PrintOption.FontName = QStringLiteral("Noto Sans Mono CJK JP");
    G_PrintOption.FontSize = 10;
    G_PrintOption.MMLeftMargin = G_PrintOption.MMRightMargin = 20;
    G_PrintOption.MMTopMargin = G_PrintOption.MMBottomMargin = 20;
    G_EditorProp.CaretTabSpaceCount = 4;
    G_Printer.Refresh();
    const int width = G_Printer.GetPrintableWidth(20, 20);
    const int height = G_Printer.GetPrintableHeight(20, 20);
    const QFont font = G_Printer.PrinterFont(G_PrintOption.FontName, G_PrintOption.FontSize);

    QElapsedTimer timer;
    int pages = 0;
    if (!std::strcmp(mode, "layout")) {
        timer.start();
        pages = int(TPrintTextLayout::Paginate(source, font, width, height, 4).size());
    } else if (!std::strcmp(mode, "printsource")) {
        TvlPrintdata document;
        SetPrintData(&document);
        timer.start();
        TfrmPrint::BeginPrint();
        TfrmPrint::PrintSource(QStringLiteral("bench"), source, true);
        TfrmPrint::EndPrint();
        pages = document.PageCount();
        SetPrintData(nullptr);
    } else if (!std::strcmp(mode, "qtextdocument")) {
        timer.start();
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char('x')));
        document.setDefaultTextOption(option);
        document.setPlainText(source.join(u'\n'));
        document.setPageSize(QSizeF(width, height));
        pages = document.pageCount();
    } else {
        return 2;
    }
    std::printf("mode=%s lines=%lld pages=%d ms=%lld\n", mode, qlonglong(source.size()), pages,
                qlonglong(timer.elapsed()));
    return 0;
}
