// The print document, the printer's measures, the page order of a print job and the page layout
// of printed text.
#include "support/optionguard.h"
#include "ui/fprint.h"
#include "ui/printlayout.h"
#include "ui/vlchklst.h"
#include "ui/vlprinter.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

namespace {

// ---------------------------------------------------------------------------------------------
// Page order for copies, collation and page ranges.

struct SequenceCase {
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* Name;
    TPrintRun Run;
    int PageCount;
    // Page indexes counted from 0, repeated as often as the program itself has to print them.
    std::vector<int> Expected;
};

// From and To count pages from 1, unlike the expected indexes. Leaving them out gives a run
// without a range.
TPrintRun Run(bool Collates, bool Copies, bool Collate, int N, bool Select = false, int From = 0, int To = 0)
{
    TPrintRun run;
    run.PrinterCollates = Collates;
    run.PrinterCopies = Copies;
    run.Collate = Collate;
    run.Copies = N;
    run.RangeSelect = Select;
    run.RangeFrom = From;
    run.RangeTo = To;
    return run;
}

class PrintPageSequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(PrintPageSequenceTest, Issue23_PagesInPrintingOrder)
{
    EXPECT_EQ(PrintPageSequence(GetParam().Run, GetParam().PageCount), GetParam().Expected);
}

// "Ticked" in a name means Collate is set. Range 2 to 3 of four pages is indexes 1 and 2; two
// copies make that 1, 1, 2, 2 when not collated and 1, 2, 1, 2 when collated. A range wholly past
// the end gives an empty list, not an error.
INSTANTIATE_TEST_SUITE_P(
    Issue23, PrintPageSequenceTest,
    testing::Values(
        // The driver makes the copies: every page once.
        SequenceCase{"CollatingPrinter_Ticked", Run(true, true, true, 3), 3, {0, 1, 2}},
        SequenceCase{"CollatingPrinter_NotTicked", Run(true, true, false, 3), 3, {0, 1, 2}},
        SequenceCase{"CopyingPrinter_NotTicked", Run(false, true, false, 3), 3, {0, 1, 2}},
        // Collation the printer cannot do: a whole set per copy (the driver then makes one copy).
        SequenceCase{"CopyingPrinter_Ticked", Run(false, true, true, 2), 3, {0, 1, 2, 0, 1, 2}},
        SequenceCase{"PlainPrinter_Ticked", Run(false, false, true, 3), 2, {0, 1, 0, 1, 0, 1}},
        SequenceCase{"PlainPrinter_NotTicked", Run(false, false, false, 3), 2, {0, 0, 0, 1, 1, 1}},
        SequenceCase{"PlainPrinter_OneCopy", Run(false, false, false, 1), 3, {0, 1, 2}},
        // Ranges: 0 leaves an end open; a range that is not chosen is not applied.
        SequenceCase{"Range2To0", Run(false, false, false, 1, true, 2, 0), 4, {1, 2, 3}},
        SequenceCase{"Range0To0", Run(false, false, false, 1, true, 0, 0), 3, {0, 1, 2}},
        SequenceCase{"Range0To2", Run(false, false, false, 1, true, 0, 2), 4, {0, 1}},
        SequenceCase{"Range2To3_RepeatedPages", Run(false, false, false, 2, true, 2, 3), 4, {1, 1, 2, 2}},
        SequenceCase{"Range2To3_CollatedSets", Run(false, false, true, 2, true, 2, 3), 4, {1, 2, 1, 2}},
        SequenceCase{"RangeBeyondDocument", Run(false, false, false, 1, true, 5, 9), 3, {}},
        SequenceCase{"RangeNotChosen", Run(false, false, false, 1, false, 2, 2), 3, {0, 1, 2}}),
    [](const testing::TestParamInfo<SequenceCase>& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------------
// The print document.

TEST(Issue23_Printdata, PagesAreReadableOnlyAfterEndDoc_AndMisuseKeepsTheState)
{
    TvlPrintdata doc;
    // Before BeginDoc there is no page to draw on, to follow or to close, so all three calls
    // throw.
    EXPECT_THROW(doc.NewPage(), TvlPrintdataError);
    EXPECT_THROW(doc.Canvas(), TvlPrintdataError);
    EXPECT_THROW(doc.EndDoc(), TvlPrintdataError);

    doc.BeginDoc();
    // The refused second BeginDoc must leave the open document as it was: the drawing that follows
    // goes on in it, and the count of two is checked at the end.
    EXPECT_THROW(doc.BeginDoc(), TvlPrintdataError);
    doc.Canvas()->drawText(QPointF(10, 10), QStringLiteral("一頁目"));
    doc.NewPage();
    doc.Canvas()->drawText(QPointF(10, 10), QStringLiteral("二頁目"));
    // Written as try and catch, not EXPECT_THROW, so that the message text can be compared too.
    try {
        doc.Pages(0);
        ADD_FAILURE() << "a page of an open document was readable";
    } catch (const TvlPrintdataError& e) {
        EXPECT_STREQ(e.what(), "印刷が完了していません。");
    }
    doc.EndDoc();
    EXPECT_EQ(doc.PageCount(), 2);
    EXPECT_FALSE(doc.Pages(0).isNull());
    EXPECT_FALSE(doc.Pages(1).isNull());
    try {
        // With two pages, 0 and 1 are the valid indexes. A bad index raises EListError, while a
        // call in the wrong state raises TvlPrintdataError.
        doc.Pages(2);
        ADD_FAILURE() << "a page beyond the document was readable";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "リストのインデックスが範囲を超えています (2)");
    }

    // A new document drops the pages of the last one.
    doc.BeginDoc();
    doc.EndDoc();
    // BeginDoc opens the first page itself, so a document without NewPage has one page; the two
    // pages above came from BeginDoc plus one NewPage.
    EXPECT_EQ(doc.PageCount(), 1);
}

TEST(Issue23_Printdata, NextPageStartsWithTheFontPenAndBrushThePreviousEndedWith)
{
    TvlPrintdata doc;
    doc.BeginDoc();
    QFont font(QStringLiteral("DejaVu Serif"));
    // Set in pixels because pixelSize() returns -1 for a font sized in points.
    font.setPixelSize(123);
    doc.Canvas()->setFont(font);
    doc.Canvas()->setPen(QPen(QColor(1, 2, 3), 7));
    doc.Canvas()->setBrush(QColor(4, 5, 6));
    doc.NewPage();
    // Canvas() is asked for again after NewPage; a painter pointer kept from the previous page is
    // not relied on.
    EXPECT_EQ(doc.Canvas()->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(doc.Canvas()->font().pixelSize(), 123);
    EXPECT_EQ(doc.Canvas()->pen().color(), QColor(1, 2, 3));
    EXPECT_EQ(doc.Canvas()->pen().width(), 7);
    EXPECT_EQ(doc.Canvas()->brush().color(), QColor(4, 5, 6));
    doc.EndDoc();
}

TEST(Issue23_Printdata, DrawPageKeepsHeaderOutsideAClippedPainterAndRestoresTheClip)
{
    QPicture page;
    {
        // The inner block ends this painter, which completes the recording before the picture is
        // replayed.
        QPainter p(&page);
        p.fillRect(QRect(0, -20, 10, 10), Qt::black);  // a header above the text area
    }
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(QRect(0, 25, 40, 15));
    // Drawn at (5, 25), the header at y -20 lands on y 5 to 14 and x 5 to 14. The clip begins at y
    // 25, so pixel (8, 8) turns black only if DrawPage lifts the clip while it draws; the checks
    // after it make sure the clip is back.
    DrawPage(painter, QPointF(5, 25), page);
    EXPECT_TRUE(painter.hasClipping());
    EXPECT_EQ(painter.clipBoundingRect().toRect(), QRect(0, 25, 40, 15));
    painter.end();
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::black));
}

// ---------------------------------------------------------------------------------------------
// The printer (the PDF printer of a machine without printers, or the first installed one).

TEST(Issue23_Printer, MeasuresInDotsAndMillimetres)
{
    G_Printer.SetOrientation(poPortrait);
    // The measures are read after Refresh, so they belong to the orientation just set.
    G_Printer.Refresh();
    const int dpi = G_Printer.DPI().width();
    ASSERT_GT(dpi, 0);
    // 25.4 mm is one inch, so the result must equal the dots per inch of that direction.
    EXPECT_EQ(G_Printer.MMToDPIX(25.4), dpi);
    EXPECT_EQ(G_Printer.MMToDPIY(25.4), G_Printer.DPI().height());
    EXPECT_NEAR(G_Printer.DPIXToMM(dpi), 25.4, 1e-9);
    EXPECT_EQ(G_Printer.PaperSize().Width,
              G_Printer.PrintableSize().Width + G_Printer.LeftMargin() + G_Printer.RightMargin());
    // At 100 percent the scaled paper must be as wide as the real one.
    EXPECT_EQ(G_Printer.ScaleFactor(), 100);
    EXPECT_NEAR(G_Printer.ScaledPaperSize().Width, G_Printer.MMPaperSize().Width, 1e-9);
    // Depends on the printer found: the limit of 999 is checked only where the driver makes no
    // copies itself.
    if (!G_Printer.SupportCopies())
        EXPECT_EQ(G_Printer.MaxCopies(), 999);
}

TEST(Issue23_Printer, PrintableSizeSubtractsTheWiderOfUnprintableAndChosenMargin)
{
    QPrinter* printer = G_Printer.Printer();
    // G_Printer is shared with the other tests, so the margins are kept here and set back at the
    // end. The checks between are expectations, which do not leave the test early.
    const QMarginsF before = printer->pageLayout().margins(QPageLayout::Millimeter);
    // The order is left, top, right, bottom: 5 mm at the sides, 6 mm above and below.
    printer->setPageMargins(QMarginsF(5, 6, 5, 6), QPageLayout::Millimeter);
    G_Printer.SetOrientation(poPortrait);
    G_Printer.Refresh();
    const TSizeI paper = G_Printer.PaperSize();
    // Chosen margins of 0 are narrower than the printer's own, so the printer's count and the full
    // printable size remains.
    EXPECT_EQ(G_Printer.GetPrintableWidth(0, 0), G_Printer.PrintableSize().Width);
    EXPECT_EQ(G_Printer.GetPrintableHeight(0, 0), G_Printer.PrintableSize().Height);
    // Each side is decided alone: 20 mm on the left exceeds the printer's 5, while 3 mm on the
    // right does not, so the printer's right margin stays. Below, 10 mm exceeds 6 at both top and
    // bottom.
    EXPECT_EQ(G_Printer.GetPrintableWidth(20, 3), paper.Width - G_Printer.MMToDPIX(20) - G_Printer.RightMargin());
    EXPECT_EQ(G_Printer.GetPrintableHeight(10, 10), paper.Height - 2 * G_Printer.MMToDPIY(10));
    printer->setPageMargins(before, QPageLayout::Millimeter);
    G_Printer.Refresh();
}

// ---------------------------------------------------------------------------------------------
// Page layout. The font is measured as the layout measures it, so the cases hold for any font.

class Issue23_Layout : public testing::Test {
protected:
    Issue23_Layout()
    {
        Font = QFont(QStringLiteral("DejaVu Sans Mono"));
        Font.setPixelSize(40);
        // Line is the height of one text line in whole dots; X is the width of one "x" with its
        // fraction. The cases give page sizes as multiples of these.
        Line = std::max(1, QFontMetrics(Font).lineSpacing());
        X = QFontMetricsF(Font).horizontalAdvance(QLatin1Char('x'));
    }
    std::vector<TPrintPage> Pages(const QStringList& Source, int Width, int Height) const
    {
        // The 4 is the tab width in characters, which the tab test relies on.
        return TPrintTextLayout::Paginate(Source, Font, Width, Height, 4);
    }
    static QStringList Texts(const std::vector<TPrintPage>& Pages)
    {
        QStringList texts;
        for (const TPrintPage& page : Pages)
            texts << page.Text;
        return texts;
    }
    QFont Font;
    int Line = 0;
    double X = 0;
};

TEST_F(Issue23_Layout, TextThatExactlyFillsThePageMovesItsLastCharacterOn)
{
    // Three lines on a page exactly three lines high count as too tall, so the "d" moves on.
    EXPECT_EQ(Texts(Pages({"a", "b", "cd"}, 1000, 3 * Line)), QStringList({"a\nb\nc", "d"}));
    // One dot more and the same text fits on one page.
    EXPECT_EQ(Texts(Pages({"a", "b", "cd"}, 1000, 3 * Line + 1)), QStringList({"a\nb\ncd"}));
}

TEST_F(Issue23_Layout, BreakBetweenLinesDropsTheLineBreakFromTheNextPage)
{
    // Two and a half lines of height give two lines per page. The break between "b" and "c"
    // belongs to neither page, so the second one does not open with a blank line.
    const std::vector<TPrintPage> pages = Pages({"a", "b", "c", "d", "e"}, 1000, 2 * Line + Line / 2);
    EXPECT_EQ(Texts(pages), QStringList({"a\nb", "c\nd", "e"}));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].Lines, QStringList({"c", "d"}));
}

TEST_F(Issue23_Layout, BlankLinesAtTheTopOfAPageFallAway)
{
    // Only leading blank lines go; the one between "a" and "b" stays.
    EXPECT_EQ(Texts(Pages({"", "", "a", "", "b"}, 1000, 10 * Line)), QStringList({"a\n\nb"}));
}

TEST_F(Issue23_Layout, LongLineWrapsAtBlanksAndAnywhereInsideAWordWiderThanTheLine)
{
    // Ten characters fit; the extra half keeps rounding from deciding the case.
    const int width = int(10.5 * X);
    const std::vector<TPrintPage> words = Pages({"aaaa bbbb cccc"}, width, 10 * Line);
    ASSERT_EQ(words.size(), 1u);
    // The blank at the break stays at the end of the first line, making it ten characters long.
    EXPECT_EQ(words[0].Lines, QStringList({"aaaa bbbb ", "cccc"}));

    // 25 characters without a blank break wherever the line is full: 10, 10 and 5.
    const std::vector<TPrintPage> word = Pages({QString(25, u'x')}, width, 10 * Line);
    ASSERT_EQ(word.size(), 1u);
    EXPECT_EQ(word[0].Lines, QStringList({QString(10, u'x'), QString(10, u'x'), QString(5, u'x')}));

    // Full-width characters need no blank to break at. The width holds five and a half of them, so
    // 15 fill three lines.
    const std::vector<TPrintPage> cjk = Pages({QStringLiteral("あいうえおかきくけこさしすせそ")}, int(5.5 * QFontMetricsF(Font).horizontalAdvance(u'あ')), 10 * Line);
    ASSERT_EQ(cjk.size(), 1u);
    EXPECT_EQ(cjk[0].Lines, QStringList({"あいうえお", "かきくけこ", "さしすせそ"}));
}

TEST_F(Issue23_Layout, TextTallerThanPagesIsSplitBetweenCharactersOntoFullPages)
{
    QString text;
    // Running letters without a blank, so a lost, doubled or swapped piece shows up when the pages
    // are joined.
    for (int i = 0; i < 1000; ++i)
        text += QChar(u'a' + i % 26);
    // Ten characters on each of three lines is 30 a page; the two extra dots are needed because an
    // exact fit counts as too tall. 1000 characters make 33 full pages and a last one of 10, 34 in
    // all.
    const std::vector<TPrintPage> pages = Pages({text}, int(10.5 * X), 3 * Line + 2);
    QString joined;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(pages[i].Lines.size(), 3);
        // The last page is exempt, as it holds only the remainder.
        if (i + 1 < pages.size())
            EXPECT_EQ(pages[i].Text.size(), 30);
        joined += pages[i].Text;
    }
    EXPECT_EQ(pages.size(), 34u);
    // Also shows that wrapping puts no line breaks into Text.
    EXPECT_EQ(joined, text);
}

TEST_F(Issue23_Layout, TabsAdvanceToTheNextStop)
{
    const double stop = 4 * X;
    // Two tabs reach the second stop, so the word after them fits a line two stops and 3 x wide.
    const int width = int(2 * stop + 3.5 * X);
    // The line is 11.5 x wide. Two tabs take 8, so "xxx" ends at 11 and fits, while "xxxx" ends at
    // 12 and wraps. Tabs counted as single blanks would let both fit.
    EXPECT_EQ(Pages({"\t\txxx"}, width, 5 * Line)[0].Lines.size(), 1);
    EXPECT_EQ(Pages({"\t\txxxx"}, width, 5 * Line)[0].Lines.size(), 2);
}

TEST_F(Issue23_Layout, Issue23_NoRoomForOneLineStillEnds_OnePagePerSourceLine)
{
    // A page lower than one line, or a size of zero or less, must neither loop forever nor cut
    // words up: each source line gets a page whole. The empty line gets none, so three source
    // lines give two pages.
    EXPECT_EQ(Texts(Pages({"abc", "", "de"}, 1000, Line - 1)), QStringList({"abc", "de"}));
    EXPECT_EQ(Texts(Pages({"abc", "de"}, -500, -300)), QStringList({"abc", "de"}));
    EXPECT_EQ(Texts(Pages({"ab", "c"}, -1, 0)), QStringList({"ab", "c"}));
}

}  // namespace
