#include "ui/vlmemo.h"

#include "ui/vlsqllexer.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A shown window with an editor and, beside it, another control.
class MemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = new QHBoxLayout(&window);
        memo = new TvlMemo(&window);
        other = new QListWidget(&window);
        for (int i = 0; i < 200; ++i)
            other->addItem(QString::number(i));
        layout->addWidget(memo, 3);
        layout->addWidget(other, 1);
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        memo->setFocus();
    }

    void SetLines(int count)
    {
        QStringList rows;
        for (int i = 1; i <= count; ++i)
            rows << QStringLiteral("line %1").arg(i);
        memo->setText(rows.join(QLatin1Char('\n')));
    }
    int CaretRow() const
    {
        int row = -1, index = -1;
        memo->getCursorPosition(&row, &index);
        return row;
    }
    int TopRow() const { return memo->firstVisibleLine(); }
    // The viewport point at the left edge of character Index of Row.
    QPoint PointOf(int Row, int Index) const
    {
        const long pos = memo->positionFromLineIndex(Row, Index);
        const int x = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
        const int y = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
        return {x, y + int(memo->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0)) / 2};
    }
    // One notch of the wheel at a point of the window, delivered the way the window system's
    // event is: the window finds the control under the pointer.
    void WheelNotch(QWidget* over, int angle)
    {
        const QPoint local = over->mapTo(&window, over->rect().center());
        QWheelEvent e(QPointF(local), QPointF(window.mapToGlobal(local)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.windowHandle(), &e);
        QCoreApplication::processEvents();
    }

    QWidget window;
    QHBoxLayout* layout = nullptr;
    TvlMemo* memo = nullptr;
    QListWidget* other = nullptr;
};

TEST_F(MemoTest, Jump_ClampsAndCountsFromTheLineNumberBarsBase)
{
    SetLines(50);
    struct Case {
        int line;
        bool zeroBase;
        int row;
    } cases[] = {
        {1, false, 0},   {0, false, 0},    {-7, false, 0},  {30, false, 29},
        {50, false, 49}, {51, false, 49},  {999, false, 49}, {0, true, 0},
        {3, true, 3},    {-1, true, 0},    {49, true, 49},   {50, true, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("Jump(%1) zeroBase %2").arg(c.line).arg(c.zeroBase).toStdString());
        TvlMemoProp prop;
        prop.LeftbarZeroBase = c.zeroBase;
        memo->AssignEditorProp(prop);
        memo->setCursorPosition(10, 3);
        memo->Jump(c.line);
        EXPECT_EQ(CaretRow(), c.row);
        int row = 0, index = -1;
        memo->getCursorPosition(&row, &index);
        EXPECT_EQ(index, 0);
        EXPECT_FALSE(memo->hasSelectedText());
    }
}

TEST_F(MemoTest, Jump_ShowsTenLinesAboveTheTarget)
{
    SetLines(5);
    memo->Jump(3);
    EXPECT_EQ(CaretRow(), 2);
    EXPECT_EQ(TopRow(), 0);

    SetLines(300);
    const int onScreen = int(memo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    ASSERT_GT(onScreen, 20);
    // From above, the view stops where ten rows below the target came into view.
    memo->Jump(150);
    EXPECT_EQ(CaretRow(), 149);
    EXPECT_EQ(TopRow(), 159 - onScreen + 1);
    // From below, the view stops where ten rows above the target came into view.
    memo->Jump(280);
    memo->Jump(100);
    EXPECT_EQ(CaretRow(), 99);
    EXPECT_EQ(TopRow(), 89);
}

TEST_F(MemoTest, DoubleClick_SelectsByTheProgramsDelimiters)
{
    struct Case {
        const char* name;
        QString line;
        int index;   // the point lies at the left edge of this character
        QString selected;
    } cases[] = {
        {"after emp before the full stop", QStringLiteral("select emp.name from emp"), 10, QStringLiteral("emp")},
        {"inside name", QStringLiteral("select emp.name from emp"), 13, QStringLiteral("name")},
        {"line start", QStringLiteral("select emp.name"), 0, QString()},
        {"right of a blank", QStringLiteral("select emp.name"), 7, QString()},
        {"Japanese word ended by a blank", QStringLiteral("社員名 from 部署"), 3, QStringLiteral("社員名")},
        {"inside a Japanese word", QStringLiteral("select 社員_名前, x"), 9, QStringLiteral("社員_名前")},
        {"full-width blank is no delimiter", QStringLiteral("a　b c"), 3, QStringLiteral("a　b")},
        {"after a closing parenthesis", QStringLiteral("count(*) n"), 8, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->setText(QStringLiteral("-- first line\n") + c.line + QStringLiteral("\nlast"));
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(1, c.index));
        EXPECT_EQ(memo->selectedText(), c.selected);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    }
}

TEST_F(MemoTest, RowMarks_TakeTheLowestFreeNumber)
{
    SetLines(12);
    auto markOn = [this](int row) {
        memo->setCursorPosition(row, 2);
        memo->SetRowMark();
    };
    EXPECT_FALSE(memo->UsingRowMark());
    markOn(3);
    markOn(7);
    EXPECT_EQ(memo->RowMarks(3), 1 << 0);
    EXPECT_EQ(memo->RowMarks(7), 1 << 1);
    EXPECT_TRUE(memo->UsingRowMark());

    markOn(3);   // toggles the mark off, number 0 is free again
    EXPECT_EQ(memo->RowMarks(3), 0);
    markOn(9);
    EXPECT_EQ(memo->RowMarks(9), 1 << 0);

    memo->setCursorPosition(0, 4);
    memo->NextRowMark();
    EXPECT_EQ(CaretRow(), 7);
    memo->NextRowMark();
    EXPECT_EQ(CaretRow(), 9);
    memo->NextRowMark();   // the last marked row: the caret stays
    EXPECT_EQ(CaretRow(), 9);
    memo->PrevRowMark();
    EXPECT_EQ(CaretRow(), 7);
    memo->PrevRowMark();
    EXPECT_EQ(CaretRow(), 7);
}

TEST_F(MemoTest, RowMarks_AllTenUsedMovesMarkZero)
{
    SetLines(12);
    for (int row = 0; row < 10; ++row) {
        memo->setCursorPosition(row, 0);
        memo->SetRowMark();
        ASSERT_EQ(memo->RowMarks(row), 1 << row);
    }
    memo->setCursorPosition(11, 0);
    memo->SetRowMark();
    EXPECT_EQ(memo->RowMarks(11), 1 << 0);
    EXPECT_EQ(memo->RowMarks(0), 0);
}

TEST_F(MemoTest, Wheel_OneNotchScrollsOneRowOnlyOverTheEditor)
{
    SetLines(300);
    ASSERT_EQ(TopRow(), 0);
    WheelNotch(memo, -120);
    EXPECT_EQ(TopRow(), 1);
    WheelNotch(memo, -120);
    WheelNotch(memo, -120);
    EXPECT_EQ(TopRow(), 3);
    WheelNotch(memo, 120);
    EXPECT_EQ(TopRow(), 2);
    // A high-resolution wheel: half notches add up to one row.
    WheelNotch(memo, -60);
    EXPECT_EQ(TopRow(), 2);
    WheelNotch(memo, -60);
    EXPECT_EQ(TopRow(), 3);

    const int listTop = other->verticalScrollBar()->value();
    WheelNotch(other, -120);
    EXPECT_EQ(TopRow(), 3);
    EXPECT_NE(other->verticalScrollBar()->value(), listTop);
}

TEST_F(MemoTest, UndoRedo_ThroughOneEntryPointAndNeverWhenReadOnly)
{
    QTest::keyClicks(memo, QStringLiteral("abc"));
    ASSERT_EQ(memo->text(), QStringLiteral("abc"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QString());
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("abc"));
    memo->WMUndo(0);
    EXPECT_EQ(memo->text(), QString());
    memo->WMUndo(1);
    EXPECT_EQ(memo->text(), QStringLiteral("abc"));
    memo->WMUndo(0);

    memo->setReadOnly(true);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QString());
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->text(), QString());
    memo->WMUndo(1);
    EXPECT_EQ(memo->text(), QString());
    memo->setReadOnly(false);
    memo->WMUndo(1);
    EXPECT_EQ(memo->text(), QStringLiteral("abc"));
}

TEST_F(MemoTest, Undo_ReachesTheLatest64EditsOnly)
{
    EXPECT_EQ(memo->UndoListMax, 64);
    // Each letter typed at the start of the text is an edit of its own.
    for (int i = 0; i < 70; ++i) {
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_A);
    }
    ASSERT_EQ(memo->text(), QString(70, QLatin1Char('a')));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after typing" : "after redoing");
        for (int i = 0; i < 70; ++i)
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo->text(), QString(6, QLatin1Char('a')));
        EXPECT_FALSE(memo->CanUndo());
        // Redo brings back what undo took, no more.
        for (int i = 0; i < 70; ++i)
            QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(memo->text(), QString(70, QLatin1Char('a')));
    }
    // A new edit after an undo is the latest of 64 again: it and 63 letters can be undone.
    memo->WMUndo(0);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_B);
    for (int i = 0; i < 70; ++i)
        memo->WMUndo(0);
    EXPECT_EQ(memo->text(), QString(6, QLatin1Char('a')));
}

TEST_F(MemoTest, KeepCaret_VerticalMovesKeepTheirColumnAcrossShortLines)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "KeepCaret" : "no KeepCaret");
        TvlMemoProp prop;
        prop.CaretKeepCaret = keep;
        memo->AssignEditorProp(prop);
        memo->setText(QStringLiteral("abcdef\nab\nabcdef\nabcdef"));
        memo->setCursorPosition(0, 0);
        QTest::keyClick(memo, Qt::Key_End);
        QTest::keyClick(memo, Qt::Key_Down);
        int row = -1, index = -1;
        memo->getCursorPosition(&row, &index);
        EXPECT_EQ(index, 2);
        QTest::keyClick(memo, Qt::Key_Down);
        memo->getCursorPosition(&row, &index);
        EXPECT_EQ(row, 2);
        EXPECT_EQ(index, keep ? 6 : 2);
        QTest::keyClick(memo, Qt::Key_Down);
        memo->getCursorPosition(&row, &index);
        EXPECT_EQ(index, keep ? 6 : 2);
    }
}

TEST_F(MemoTest, IsNullAndIsChanged)
{
    struct Case {
        QString text;
        bool isNull;
    } cases[] = {
        {QString(), true},
        {QStringLiteral(" \t\r\n "), true},
        {QStringLiteral("\x01 \x1f"), true},
        {QStringLiteral("　"), false},   // U+3000 counts as text
        {QStringLiteral("  x  "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        memo->setText(c.text);
        EXPECT_EQ(memo->IsNull(), c.isNull);
    }
    memo->setText(QStringLiteral("select 1"));
    EXPECT_TRUE(memo->IsChanged());
    memo->Save();
    EXPECT_FALSE(memo->IsChanged());
    memo->setCursorPosition(0, 0);
    QTest::keyClick(memo, Qt::Key_S, Qt::ShiftModifier);
    EXPECT_TRUE(memo->IsChanged());   // "Select 1": the comparison keeps case
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(memo->IsChanged());
}

TEST_F(MemoTest, MultiLineSelect_SelectsWholeRows)
{
    SetLines(8);
    memo->MultiLineSelect(2, 4);
    EXPECT_EQ(memo->selectedText(), QStringLiteral("line 3\nline 4\nline 5\n"));
    memo->MultiLineSelect(6, 20);
    EXPECT_EQ(memo->selectedText(), QStringLiteral("line 7\nline 8"));
}

TEST_F(MemoTest, LocateSQLErrorToken_MarksTheStatementUnlessTheUserSelected)
{
    SetLines(8);
    memo->setCursorPosition(1, 2);
    LocateSQLErrorToken(*memo, 3, 5, QStringLiteral("Table 'x.t' doesn't exist"));
    int fromRow, fromIndex, toRow, toIndex;
    memo->getSelection(&fromRow, &fromIndex, &toRow, &toIndex);
    EXPECT_EQ(memo->selectedText(), QStringLiteral("line 4\nline 5\nline 6\n"));
    EXPECT_EQ(fromRow, 3);
    EXPECT_EQ(fromIndex, 0);
    EXPECT_EQ(toRow, 6);
    EXPECT_EQ(toIndex, 0);

    memo->setSelection(0, 2, 1, 3);
    const QString chosen = memo->selectedText();
    LocateSQLErrorToken(*memo, 3, 5, QStringLiteral("You have an error in your SQL syntax"));
    memo->getSelection(&fromRow, &fromIndex, &toRow, &toIndex);
    EXPECT_EQ(memo->selectedText(), chosen);
    EXPECT_EQ(fromRow, 0);
    EXPECT_EQ(fromIndex, 2);
    EXPECT_EQ(toRow, 1);
    EXPECT_EQ(toIndex, 3);
}

// The colouring, by the style Scintilla holds for each character.
TEST_F(MemoTest, Lexer_ColoursSQL)
{
    TvlMemoProp prop;
    prop.ReserveWordList = QStringList{QStringLiteral("FROM"), QStringLiteral("SELECT"), QStringLiteral("WHERE")};
    memo->AssignEditorProp(prop);
    using L = TvlSQLLexer;
    struct Case {
        const char* name;
        QString text;
        QString word;   // first occurrence of this in text
        int style;
    } cases[] = {
        {"keyword any case", QStringLiteral("Select a FROM t"), QStringLiteral("Select"), L::stReserve},
        {"name", QStringLiteral("select a from t"), QStringLiteral("a"), L::stDefault},
        {"string", QStringLiteral("where a = 'x -- y'"), QStringLiteral("x -- y"), L::stString},
        {"escaped quote stays in the string", QStringLiteral("a = 'it\\'s from' b"), QStringLiteral("s from"), L::stString},
        {"line comment", QStringLiteral("a -- select it\nselect"), QStringLiteral("select it"), L::stComment},
        {"next line after a comment", QStringLiteral("a -- x\nselect"), QStringLiteral("select"), L::stReserve},
        {"block comment over lines", QStringLiteral("/* a\nselect\n*/ b"), QStringLiteral("select"), L::stComment},
        {"after a block comment", QStringLiteral("/* a\n*/ select"), QStringLiteral("select"), L::stReserve},
        {"string over lines", QStringLiteral("'a\nselect' from"), QStringLiteral("select"), L::stString},
        {"number", QStringLiteral("limit 125"), QStringLiteral("125"), L::stNumber},
        {"decimal", QStringLiteral("x 3.25 y"), QStringLiteral("3.25"), L::stNumber},
        {"digits in a name", QStringLiteral("t1 x"), QStringLiteral("t1"), L::stDefault},
        {"symbol", QStringLiteral("a >= b"), QStringLiteral(">="), L::stSymbol},
        {"Japanese name glued to a keyword", QStringLiteral("select社員 x"), QStringLiteral("select社員"), L::stDefault},
        {"quoted name", QStringLiteral("`select` x"), QStringLiteral("select"), L::stDefault},
        {"keyword after Japanese text", QStringLiteral("社員 from x"), QStringLiteral("from"), L::stReserve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->setText(c.text);
        memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        const QByteArray utf8 = c.text.toUtf8();
        const qsizetype at = utf8.indexOf(c.word.toUtf8());
        ASSERT_GE(at, 0);
        for (qsizetype i = at; i < at + c.word.toUtf8().size(); ++i)
            EXPECT_EQ(memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)i), c.style) << "byte " << i;
    }
}

// Typing inside a long text restyles from the changed line on: opening a block comment turns
// every following line into comment, closing it turns them back.
TEST_F(MemoTest, Lexer_FollowsEditsAcrossLines)
{
    TvlMemoProp prop;
    prop.ReserveWordList = QStringList{QStringLiteral("SELECT")};
    memo->AssignEditorProp(prop);
    SetLines(3);
    memo->append(QStringLiteral("\nselect 1"));
    const int lastRow = memo->lines() - 1;
    auto styleOfLast = [&] {
        memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        return int(memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, memo->positionFromLineIndex(lastRow, 0)));
    };
    EXPECT_EQ(styleOfLast(), TvlSQLLexer::stReserve);
    memo->setCursorPosition(0, 0);
    QTest::keyClicks(memo, QStringLiteral("/*"));
    EXPECT_EQ(styleOfLast(), TvlSQLLexer::stComment);
    memo->setCursorPosition(1, 0);
    QTest::keyClicks(memo, QStringLiteral("*/"));
    EXPECT_EQ(styleOfLast(), TvlSQLLexer::stReserve);
}

TEST_F(MemoTest, LineNumberBarWidensPastFourDigits)
{
    SetLines(10);
    const long fourDigits = memo->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0);
    SetLines(9999);
    EXPECT_EQ(memo->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), fourDigits);
    SetLines(12000);
    EXPECT_GT(memo->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), fourDigits);
}

// Without NextLine (and without free caret) Right stops at the line end.
TEST_F(MemoTest, RightAtLineEndFollowsNextLine)
{
    for (bool nextLine : {true, false}) {
        SCOPED_TRACE(nextLine ? "NextLine" : "no NextLine");
        TvlMemoProp prop;
        prop.CaretNextLine = nextLine;
        memo->AssignEditorProp(prop);
        memo->setText(QStringLiteral("ab\ncd"));
        memo->setCursorPosition(0, 2);
        QTest::keyClick(memo, Qt::Key_Right);
        EXPECT_EQ(CaretRow(), nextLine ? 1 : 0);
    }
}

// The main window's editing commands that do nothing yet are disabled actions holding the
// editor's keys; the keys must still reach the editor.
TEST_F(MemoTest, DisabledWindowCommandLeavesItsKeyToTheEditor)
{
    auto* undo = new QAction(&window);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setEnabled(false);
    window.addAction(undo);
    QTest::keyClicks(memo, QStringLiteral("abc"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QString());
}

TEST_F(MemoTest, CompletionPopupClosesOnClickScrollResizeAndFocusLoss)
{
    SetLines(100);
    auto open = [this] {
        auto* popup = new QListWidget(&window);
        popup->show();
        memo->CodeAssist = popup;
        return QPointer<QWidget>(popup);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"click", [this] { QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(2, 1)); }},
        {"right button release", [this] { QTest::mouseRelease(memo->viewport(), Qt::RightButton, Qt::NoModifier, PointOf(2, 1)); }},
        {"scroll", [this] { memo->verticalScrollBar()->setValue(20); }},
        {"resize", [this] { window.resize(window.width() - 40, window.height()); }},
        {"focus to another control", [this] { other->setFocus(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QPointer<QWidget> popup = open();
        c.act();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(memo->CodeAssist.isNull());
        EXPECT_TRUE(popup.isNull());
    }
    // Focus that moves into the popup itself keeps it open.
    memo->setFocus();
    const QPointer<QWidget> popup = open();
    popup->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup.isNull());
    EXPECT_EQ(memo->CodeAssist.data(), popup.data());
    memo->CloseCodeAssist();
}

TEST_F(MemoTest, AltKeyFlagAndSelectModeResetOnEnteringAndLeaving)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    memo->setFocus();
    QTest::keyPress(memo, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(memo->KeyDownAltKey());
    QTest::keyRelease(memo, Qt::Key_Alt);
    EXPECT_FALSE(memo->KeyDownAltKey());

    memo->DefaultSelectMode = TvlSelectMode::Line;
    memo->DefaultCaretFreeCaret = false;
    memo->SetSelectMode(TvlSelectMode::Box);
    memo->SetFreeCaret(true);
    QTest::keyPress(memo, Qt::Key_Alt, Qt::AltModifier);
    other->setFocus();
    EXPECT_EQ(memo->SelectMode(), TvlSelectMode::Line);
    EXPECT_FALSE(memo->FreeCaret());
    EXPECT_FALSE(memo->KeyDownAltKey());

    memo->DefaultSelectMode = TvlSelectMode::Box;
    memo->DefaultCaretFreeCaret = true;
    memo->setFocus();
    EXPECT_EQ(memo->SelectMode(), TvlSelectMode::Box);
    EXPECT_TRUE(memo->FreeCaret());
}

TEST_F(MemoTest, LockScrollCaretKeepsTheView)
{
    SetLines(300);
    memo->setCursorPosition(5, 0);
    memo->SetLockScrollCaret(true);
    memo->setCursorPosition(250, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(TopRow(), 0);
    EXPECT_EQ(CaretRow(), 250);
    WheelNotch(memo, -120);   // the user may still scroll
    EXPECT_EQ(TopRow(), 1);
    memo->setCursorPosition(200, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(TopRow(), 1);
    memo->SetLockScrollCaret(false);
    memo->setCursorPosition(280, 0);
    QCoreApplication::processEvents();
    EXPECT_GT(TopRow(), 200);
}

// Counts the timer events that reach the editor's objects, its rest timer aside: Scintilla's
// caret blink goes to its parentless QsciScintillaQt (the fixture has one editor).
class EditorTimerCount : public QObject {
public:
    explicit EditorTimerCount(QObject* Editor) : FEditor(Editor) { QCoreApplication::instance()->installEventFilter(this); }
    ~EditorTimerCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::Timer || Watched->objectName() == u"tmrCaretRest")
            return false;
        if (qstrcmp(Watched->metaObject()->className(), "QsciScintillaQt") == 0)
            ++Count;
        else
            for (QObject* o = Watched; o; o = o->parent())
                if (o == FEditor) {
                    ++Count;
                    break;
                }
        return false;
    }
    int Count = 0;

private:
    QObject* FEditor;
};

TEST_F(MemoTest, Caret_StopsBlinkingAfterTheLastInputStaysLitAndBlinksAgainOnInput)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }, 5000)) << "waited for the focus";
    ASSERT_GT(QApplication::cursorFlashTime(), 0);
    memo->setText(QString());
    // The caret of an empty text: a column of its own colour at the row's left (the end-of-text
    // mark follows it; the paper is taken from the row's right end).
    const QPoint at = PointOf(0, 0);
    const QColor paper = memo->viewport()->grab().toImage().pixelColor(memo->viewport()->width() - 5, at.y());
    auto caretShown = [&] {
        const QImage shot = memo->viewport()->grab().toImage();
        for (int dx = -1; dx <= 2; ++dx)
            if (shot.pixelColor(at + QPoint(dx, 0)) != paper)
                return true;
        return false;
    };
    EditorTimerCount timers(memo);
    // Blinking while keys came lately: the judge sees the caret lit and dark.
    EXPECT_FALSE(memo->CaretResting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caretShown(); }, 5000)) << "the caret never went dark";
    ASSERT_TRUE(QTest::qWaitFor([&] { return caretShown(); }, 5000)) << "the caret never came back";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caretShown(); }, 5000)) << "the caret never went dark again";
    // Coming to rest in the dark half of a blink: the caret is lit and stays lit, and no blink
    // wakes the program.
    memo->SetCaretRest(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->CaretResting(); }, 5000)) << "waited for the rest";
    timers.Count = 0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(caretShown()) << "look " << i;
        QTest::qWait(250);
    }
    EXPECT_EQ(timers.Count, 0);

    // A key: blinking again (a blink wakes the program), and at rest again once keys stop.
    memo->SetCaretRest(1500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->CaretResting(); }, 5000)) << "waited for the rest";
    QTest::keyClick(memo, Qt::Key_A);
    EXPECT_FALSE(memo->CaretResting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers.Count > 0; }, 5000)) << "no blink after a key";
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->CaretResting(); }, 5000)) << "no rest after a key";
    // A click, text composed through an input method and the focus coming back wake it as well.
    memo->SetCaretRest(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->CaretResting(); }, 5000)) << "waited for the rest";
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(memo->CaretResting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->CaretResting(); }, 5000)) << "no rest after a click";
    QInputMethodEvent compose(QStringLiteral("あ"), {});
    QCoreApplication::sendEvent(memo, &compose);
    EXPECT_FALSE(memo->CaretResting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->CaretResting(); }, 5000)) << "no rest after composing";
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !memo->hasFocus(); }, 5000)) << "waited for the focus to leave";
    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }, 5000)) << "waited for the focus";
    EXPECT_FALSE(memo->CaretResting());
}

}  // namespace
