// The print dialog loop, the preview and a whole print to a PDF file read back with poppler's
// pdfinfo and pdftotext, driven by the clicks a user makes.
#include "ui/fprint.h"

#include "core/vloption.h"
#include "fakes.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/fpreview.h"
#include "ui/vlprinter.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Lets each test run the print dialog on a document it owns and on fixed print settings. Procedure
// supplies the content to print, while Type and Click find the controls by object name and work
// them as a user would. ProcRuns and Document are then read to see how often the content was
// produced and how many pages came out.
class Issue23_Print : public testing::Test {
protected:
    void SetUp() override
    {
        // The print code gets a bare pointer to the fixture's document, which is how the tests can
        // read its page count. TearDown clears the pointer before the document is destroyed.
        SetPrintData(&Document);
        // Page counts and line wraps depend on these values, so they are set afresh before each
        // test instead of being taken from whatever ran earlier.
        G_PrintOption.FontName = QStringLiteral("Noto Sans Mono CJK JP");
        G_PrintOption.FontSize = 10;
        G_PrintOption.Orientation = poPortrait;
        G_PrintOption.MMLeftMargin = G_PrintOption.MMRightMargin = 20;
        G_PrintOption.MMTopMargin = G_PrintOption.MMBottomMargin = 20;
    }
    void TearDown() override { SetPrintData(nullptr); }

    // A print procedure as a window writes it: one source per object, numbered from 1.
    std::function<void()> Procedure(QList<std::pair<QString, QStringList>> Sources)
    {
        // Sources is captured by value because the returned function is called after the argument
        // of Procedure is gone. The fixture is captured by pointer so that runs can be counted.
        return [this, Sources] {
            ++ProcRuns;
            TfrmPrint::BeginPrint();
            try {
                for (const auto& [title, lines] : Sources)
                    TfrmPrint::PrintSource(title, lines, true);
            } catch (...) {
                // BeginPrint needs its EndPrint on the failing path too; the exception is then
                // passed on to the caller.
                TfrmPrint::EndPrint();
                throw;
            }
            TfrmPrint::EndPrint();
        };
    }

    static void Type(QWidget* Dialog, const char* Edit, const QString& Text)
    {
        auto* edit = Control<QLineEdit>(Dialog, Edit);
        edit->setFocus();
        // Selecting first makes the keys replace the old value. Without it, typing 72 into a field
        // showing 10 could give 1072.
        edit->selectAll();
        QTest::keyClicks(edit, Text);
    }
    static void Click(QWidget* Window, const char* Button)
    {
        // Looking the control up as QAbstractButton lets one helper serve the push buttons of the
        // dialog and the tool buttons of the preview.
        QTest::mouseClick(Control<QAbstractButton>(Window, Button), Qt::LeftButton);
    }

    OptionGuard Options;
    TvlPrintdata Document;
    int ProcRuns = 0;
};

// Runs a command line tool and returns its standard output. A tool that cannot start, takes longer
// than 30 seconds or exits with a nonzero code adds a failure and yields an empty string, so the
// caller goes on with no text.
QString RunTool(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.start(Program, Arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << Program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList PdfPageLines(const QString& File, int Page)
{
    // The same number for -f and -l limits the output to one page, and the final dash sends the
    // text to standard output instead of a file.
    const QString text = RunTool(QStringLiteral("pdftotext"), {"-f", QString::number(Page), "-l", QString::number(Page),
                                                           File, QStringLiteral("-")});
    QStringList lines;
    // Blank lines and the form feed that pdftotext puts after a page are dropped, so that the
    // first entry is the title and the last one the page number.
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty() && line != QStringLiteral("\f"))
            lines << line.trimmed();
    return lines;
}

TEST_F(Issue23_Print, TwoSourcesToPdf_TitlesPageNumbersWrapsAndSplits)
{
    if (G_Printer.Printers() != QStringList{C_PDF_PRINTER_NAME})
        GTEST_SKIP() << "a printer is installed; the PDF entry is offered only without one";
    QStringList first;
    for (int i = 1; i <= 30; ++i)
        first << QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0'));
    QString words;
    // Sixty words of eight characters, less the trailing blank, make one source line of 479
    // characters, too long for the page width.
    for (int i = 1; i <= 60; ++i)
        words += QStringLiteral("word%1 ").arg(i, 3, 10, QLatin1Char('0'));
    first << words.trimmed();
    QString kana;
    // The result is 3000 characters without a blank to break at. At 10 points a full-width
    // character is about 3.5 mm wide, so 170 mm hold about 48 of them and the line needs some 63
    // rows, more than are left on the page.
    for (int i = 0; i < 300; ++i)
        kana += QStringLiteral("あいうえおかきくけこ");
    first << kana << QStringLiteral("end of first");
    const QStringList second = {QStringLiteral("second source"), QStringLiteral("最終行")};

    QTemporaryDir dir;

    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    {
        // One handler serves both windows: OK in the print dialog leads to the file dialog, where
        // the PDF path is chosen. That makes the two answers counted below.
        DialogAnswers answers([&](QWidget* w) {
            if (auto* files = qobject_cast<QFileDialog*>(w)) {
                testsupport::ChooseFile(files, pdf);
            } else {
                Click(w, "btnOk");
            }
        });
        TfrmPrint::ShowWindow(QStringLiteral("sales.受注"), Procedure({{QStringLiteral("sales.受注"), first},
                                                                       {QStringLiteral("sales.顧客"), second}}));
        EXPECT_EQ(answers.Answered(), 2);
    }
    EXPECT_EQ(ProcRuns, 1);
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    const int count = pages.captured(1).toInt();
    // The file must have as many pages as the layout held in Document.
    ASSERT_EQ(count, Document.PageCount());
    // The first source has to cover at least two pages and the second takes one more. The checks
    // on page count - 1 at the end rely on this.
    ASSERT_GE(count, 3);

    QString kanaRead;
    int firstNumber = 0;
    for (int page = 1; page <= count; ++page) {
        SCOPED_TRACE(page);
        const QStringList lines = PdfPageLines(pdf, page);
        // Title, one line of body and page number are the minimum. Stopping here also keeps
        // lines[1] and the mid() call below within range.
        ASSERT_GE(lines.size(), 3);
        // The second source is two short lines and starts on a page of its own, so it is the last
        // page. For three pages the expected numbers are 1, 2 and again 1.
        const bool isSecond = page == count;
        EXPECT_EQ(lines.first(), isSecond ? QStringLiteral("sales.顧客") : QStringLiteral("sales.受注"));
        // Numbers count from 1 for each source.
        EXPECT_EQ(lines.last(), QString::number(isSecond ? 1 : ++firstNumber));
        // The title and page number are cut off, and from the body only characters of the Unicode
        // Hiragana block are kept. Joined over the pages in order, they must give back the long
        // line exactly.
        for (const QString& line : lines.mid(1, lines.size() - 2))
            for (const QChar c : line)
                if (c.unicode() >= 0x3040 && c.unicode() <= 0x309F)
                    kanaRead += c;
        if (page == 1) {
            EXPECT_EQ(lines[1], QStringLiteral("line 001"));
            // The long line is wrapped: its first and last words sit on different lines.
            const qsizetype w1 = lines.indexOf(QRegularExpression(QStringLiteral("^word001 .*")));
            // A missing line gives -1. That is why w1 is checked against 0 first: otherwise an
            // absent first word would still compare as lying above the last one.
            const qsizetype w60 = lines.indexOf(QRegularExpression(QStringLiteral(".*word060$")));
            EXPECT_GE(w1, 0);
            EXPECT_GT(w60, w1);
        }
        if (isSecond)
            EXPECT_EQ(lines[1], QStringLiteral("second source"));
    }
    // The text taller than a page runs over pages without losing or doubling a character.
    EXPECT_EQ(kanaRead, kana);
    // The tall line starts on page 1, right below the lines before it, instead of being moved to a
    // fresh page. Its source ends on the page before the last.
    EXPECT_TRUE(PdfPageLines(pdf, 1).join(QString()).contains(u'あ'));
    EXPECT_TRUE(PdfPageLines(pdf, count - 1).join(QString()).contains(QStringLiteral("end of first")));
}

TEST_F(Issue23_Print, Issue56_StoredJapaneseFontNamePrintsInTheFixedPitchFace)
{
    if (G_Printer.Printers() != QStringList{C_PDF_PRINTER_NAME})
        GTEST_SKIP() << "a printer is installed; the PDF entry is offered only without one";
    // The font name as the settings store it by default, which no Linux machine has installed.
    G_PrintOption.FontName = QStringLiteral("ＭＳ ゴシック");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ddl.pdf"));
    {
        DialogAnswers answers([&](QWidget* w) {
            if (auto* files = qobject_cast<QFileDialog*>(w)) {
                testsupport::ChooseFile(files, pdf);
            } else {
                Click(w, "btnOk");
            }
        });
        TfrmPrint::ShowWindow(QStringLiteral("sales.受注"),
                              Procedure({{QStringLiteral("sales.受注"),
                                          {QStringLiteral("CREATE TABLE `受注` ("),
                                           QStringLiteral("  `id` int NOT NULL"), QStringLiteral(")")}}}));
        EXPECT_EQ(answers.Answered(), 2);
    }
    // The table printed by pdffonts starts with two heading lines, which are skipped; each line
    // after them describes one font.
    const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n').mid(2);
    // Without this check an empty font list would let the loop below pass without testing
    // anything.
    ASSERT_FALSE(fonts.join(QString()).trimmed().isEmpty());
    for (const QString& line : fonts) {
        if (line.trimmed().isEmpty())
            continue;
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.contains(QStringLiteral("NotoSansMonoCJK"))) << "every text is in the fixed-pitch face";
    }
}

TEST_F(Issue23_Print, CopiesAboveTheMaximumKeepTheDialogOpenWithTheMessage)
{
    QString message;
    bool stayedOpen = false;
    AnswerModal([&](QWidget* w) {
        Type(w, "txtCopies", QStringLiteral("1000"));
        // The message box opens while the click on OK is still being handled, so its answer must
        // be in place before the click.
        AnswerWith(QStringLiteral("OK"), &message);
        Click(w, "btnOk");
        // Noted before Cancel closes the dialog.
        stayedOpen = w->isVisible();
        Click(w, "btnCancel");
    });
    TfrmPrint::ShowWindow(QStringLiteral("t"), Procedure({{QStringLiteral("t"), {QStringLiteral("x")}}}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(message.contains(QStringLiteral("印刷部数の値を小さくして下さい。"))) << message.toStdString();
    // The copy count is checked before the print procedure is run, so a refused value produces no
    // pages.
    EXPECT_EQ(ProcRuns, 0);
    EXPECT_EQ(G_PrintStep, 0);
}

TEST_F(Issue23_Print, PreviewZoomStepsAndExitEndsWithoutTheDialog)
{
    FakeMainWindow main;
    main.show();
    QList<int> widths;
    QList<std::pair<bool, bool>> enabled;
    bool mainHidden = false;
    QStringList classes;
    {
        DialogAnswers answers([&](QWidget* w) {
            classes << QString::fromLatin1(w->metaObject()->className());
            if (!qobject_cast<TfrmPreview*>(w)) {
                Click(w, "btnPreview");
                return;
            }
            // The main window is hidden only while the preview is open, so this is noted here and
            // compared with its state after ShowWindow returns.
            mainHidden = !main.isVisible();
            auto* image = Control<QLabel>(w, "imgPreview");
            auto* up = Control<QToolButton>(w, "actZoomUp");
            auto* down = Control<QToolButton>(w, "actZoomDown");
            // Width and button states are taken together, so the same index in both lists belongs
            // to the same zoom step.
            const auto note = [&] {
                widths << image->pixmap().width();
                enabled << std::pair{up->isEnabled(), down->isEnabled()};
            };
            note();
            for (int i = 0; i < 5; ++i) {  // one click more than there are steps
                QTest::mouseClick(up, Qt::LeftButton);
                note();
            }
            // From 2.0 down to 0.5 there are six steps of 0.25; the seventh click meets a disabled
            // button.
            for (int i = 0; i < 7; ++i) {
                QTest::mouseClick(down, Qt::LeftButton);
                note();
            }
            Click(w, "actExit");
        });
        TfrmPrint::ShowWindow(QStringLiteral("t"), Procedure({{QStringLiteral("t"), {QStringLiteral("プレビューの頁")}}}));
        EXPECT_EQ(answers.Answered(), 2);
    }
    EXPECT_EQ(classes, QStringList({"TfrmPrint", "TfrmPreview"}));
    EXPECT_EQ(ProcRuns, 1);
    EXPECT_TRUE(mainHidden);
    EXPECT_TRUE(main.isVisible());
    // One note at the start, five on the way up and seven on the way down make 13. The loop below
    // indexes both lists up to that number.
    ASSERT_EQ(widths.size(), 13);
    const double base = widths[0];
    // The repeated 2.0 and 0.5 are the clicks past either end, which must change nothing.
    const double rates[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.0, 1.75, 1.5, 1.25, 1.0, 0.75, 0.5, 0.5};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        // One pixel is allowed for rounding: a base width of 595 at 1.25 gives 743.75, and both
        // 743 and 744 pass.
        EXPECT_NEAR(widths[i], base * rates[i], 1.0);
        EXPECT_EQ(enabled[i].first, rates[i] < 2.0);
        EXPECT_EQ(enabled[i].second, rates[i] > 0.5);
    }
}

TEST_F(Issue23_Print, PrintInThePreviewReturnsToTheDialog_LayingOutAgain)
{
    QStringList classes;
    {
        DialogAnswers answers([&](QWidget* w) {
            // The name is added before the choice below, so the size is 1 on the first visit to
            // the print dialog, which opens the preview, and 3 on the second, which cancels.
            classes << QString::fromLatin1(w->metaObject()->className());
            if (qobject_cast<TfrmPreview*>(w))
                Click(w, "actPrint");
            else
                Click(w, classes.size() == 1 ? "btnPreview" : "btnCancel");
        });
        TfrmPrint::ShowWindow(QStringLiteral("t"), Procedure({{QStringLiteral("t"), {QStringLiteral("x")}}}));
    }
    EXPECT_EQ(classes, QStringList({"TfrmPrint", "TfrmPreview", "TfrmPrint"}));
    // The one run belongs to the preview; going back to the dialog and cancelling adds none.
    EXPECT_EQ(ProcRuns, 1);
}

TEST_F(Issue23_Print, Issue23_MarginsOf100mmOnEverySideEndTheLayout)
{
    QStringList classes;
    {
        DialogAnswers answers([&](QWidget* w) {
            classes << QString::fromLatin1(w->metaObject()->className());
            if (qobject_cast<TfrmPreview*>(w)) {
                Click(w, "actExit");
                return;
            }
            for (const char* edit : {"txtTopMargin", "txtBottomMargin", "txtLeftMargin", "txtRightMargin"})
                Type(w, edit, QStringLiteral("100"));
            for (QRadioButton* item : Control<QWidget>(w, "grpOrientation")->findChildren<QRadioButton*>())
                if (item->text() == QStringLiteral("横"))
                    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
            // A 72 point character is about 25 mm high, far more than the 210 - 100 - 100 = 10 mm
            // left between the margins. The layout must still put text on each page, or it would
            // go on for ever.
            Type(w, "txtFontSize", QStringLiteral("72"));
            Click(w, "btnPreview");
        });
        // Three of the four lines hold text and three pages are expected, so the empty line does
        // not add one.
        TfrmPrint::ShowWindow(QStringLiteral("t"), Procedure({{QStringLiteral("t"), {"abc", "", "de", "f"}}}));
    }
    EXPECT_EQ(classes, QStringList({"TfrmPrint", "TfrmPreview"}));
    // What was typed in the dialog has been carried over into the global options.
    EXPECT_EQ(G_PrintOption.MMTopMargin, 100);
    EXPECT_EQ(G_PrintOption.Orientation, poLandscape);
    // Not one line fits the 10 mm left of an A4 sheet's short side: a page per source line.
    EXPECT_EQ(Document.PageCount(), 3);
}

}  // namespace
