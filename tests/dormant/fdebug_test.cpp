/*
 * Drives the debugger window through sessions named by a fixture and checks both what it shows and
 * what it sends. A DebugSession opens the window and records the calls in order in Calls; a test
 * then clicks, closes or waits, and compares the calls with the stack, the row marks, the caret
 * and the log. Tests clear Calls after the attach when they want the calls of one action.
 * DialogAnswers has to exist before the step that opens a message box, and that includes the
 * opening of a session. Options and stored layout values are likewise set before the session that
 * reads them.
 */
#include "debugfixture.h"

#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "support/modalanswer.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"

#include <QSplitter>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::DialogAnswers;

namespace {

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
// missing button is reported here and the caller gets null.
QToolButton* Button(QWidget* Form, const char* Name)
{
    auto* button = Form->findChild<QToolButton*>(QString::fromLatin1(Name));
    EXPECT_NE(button, nullptr) << Name;
    return button;
}

void Click(QWidget* Form, const char* Name)
{
    // Button has already reported a missing one; the click is skipped instead of crashing the
    // test.
    if (QToolButton* button = Button(Form, Name))
        QTest::mouseClick(button, Qt::LeftButton);
}

TvlMemo* Source(QWidget* Form)
{
    return Form->findChild<TvlMemo*>(QStringLiteral("txtSource"));
}

QString LogText(QWidget* Form)
{
    return Form->findChild<TvlMemo*>(QStringLiteral("txtLog"))->text();
}

// The stack as "namespace:schema.object", from the base entry to the unit being run. A base entry
// without names reads "1:.".
QStringList Stack(const TfrmDebug& Form)
{
    QStringList out;
    for (int i = 0; i < Form.Depth().Count(); ++i)
        out << QString::number(Form.Depth().GetNameSpace(i)) + u':' + Form.Depth().GetSchema(i) + u'.'
                + Form.Depth().GetObjectName(i);
    return out;
}

// The mark value of each source row, 0 for none. In the cases below, the row with 2 is the one the
// caret stands on.
std::vector<int> Marks(const TfrmDebug& Form)
{
    std::vector<int> out;
    for (int row = 0; row < Form.SourceLineCount(); ++row)
        out.push_back(Form.SourceMarks(row));
    return out;
}

// A click in the line-number bar beside a source row.
void ClickBar(QWidget* Form, int Row)
{
    TvlMemo* memo = Source(Form);
    // Scintilla gives the place of a text position, not of a row, so the row is first turned into
    // the position of its start.
    const long pos = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Row);
    // The top of the row plus half its height: the middle, clear of the neighbouring rows.
    const int y = int(memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos))
        + int(memo->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, Row)) / 2;
    // The x of 3 falls into the bar as long as the margins are wider than that, which the
    // breakpoint test checks first.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, y));
}

int CaretRow(QWidget* Form)
{
    // The row counts from 0, while the log and the breakpoint calls count lines from 1: a caret on
    // 3 goes with "Line : 4".
    int row = 0, index = 0;
    Source(Form)->getCursorPosition(&row, &index);
    return row;
}

// The whole log text expected after one stop. Namespace, owner and the empty link are fixed, as
// the cases share them; the stack lines come ready indented, two blanks more for each level. No
// newline follows the last line.
QString Log(const char* Program, int Line, int Depth, int Reason, const QStringList& Stack)
{
    // Successive arg calls fill the lowest marker left, so their order has to follow %1 to %4.
    QString text = QStringLiteral("<プログラム実行情報>\nNamespace  : 1\nProgram    : %1\nOwner      : SCOTT\nDBLink     : \n"
                                  "Line       : %2\nTerminated : 0\nBreakpoint : 0\nStackDepth : %3\nReason     : %4\n"
                                  "<コールスタック情報>")
                       .arg(QString::fromLatin1(Program))
                       .arg(Line)
                       .arg(Depth)
                       .arg(Reason);
    for (const QString& line : Stack)
        text += u'\n' + line;
    return text;
}

// The line counts matter: the lists of marks have one entry per source row, five for PROC_A and
// four for the other two.
const QString kProcA = QStringLiteral("PROCEDURE PROC_A IS\n  X NUMBER := 1;\nBEGIN\n  X := X + 1;\nEND;");
const QString kProcB = QStringLiteral("PROCEDURE PROC_B IS\nBEGIN\n  PROC_C;\nEND;");
const QString kProcD = QStringLiteral("PROCEDURE PROC_D IS\nBEGIN\n  NULL;\nEND;");
// Shown in place of the names of a frame the debugger knows nothing about.
const QString kUnknown = QStringLiteral("<不明>");

}  // namespace

TEST(DebugWindow, AttachSendsTheSetUpThenStepsIntoTheCalledUnit)
{
    // Set before the session opens, because the first statement sent carries the size.
    G_Option.OutputBuf = 20000;
    DebugSession s(QStringLiteral("same_unit"));
    ASSERT_TRUE(s.Form);
    EXPECT_TRUE(s.Form->isVisible());
    EXPECT_EQ(s.Form->windowTitle(), QStringLiteral("デバッグ実行"));
    EXPECT_TRUE(s.Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The order is part of the check: output buffer and timeout are set, the session is attached
    // and synchronised, and the first step follows. A step sent before the synchronisation would
    // have no stopped program to act on.
    EXPECT_EQ(s.Calls.mid(0, 5),
              QStringList({QStringLiteral("EXEC BEGIN DBMS_OUTPUT.ENABLE(20000); END;"),
                           QStringLiteral("EXEC BEGIN DBMS_DEBUG.DEFAULT_TIMEOUT := 10; END;"),
                           QStringLiteral("EXEC BEGIN DBMS_DEBUG.ATTACH_SESSION('0007000B0001'); END;"),
                           QStringLiteral("SYNCHRONIZE"), QStringLiteral("CONTINUE 12")}));
    EXPECT_EQ(s.CallsOf(QStringLiteral("CONTINUE")).size(), 1) << "one step reached depth 2";
    EXPECT_EQ(Button(s.Form, "btnAbort")->text(), QStringLiteral("終了(&X)"));
    EXPECT_EQ(Button(s.Form, "btnNextLine")->width(), 78);
}

TEST(DebugWindow, Issue96_StepsReconcileTheStackAndShowThePosition)
{
    // One click and the full state after it. The loads and flags cover the attach as well as the
    // click, the caret is a row from 0, and the marks have one entry per row.
    struct Case {
        const char* fixture;
        const char* button;
        QStringList stack;
        int loads;  // source queries
        QStringList flags;
        QString text;
        std::vector<int> marks;
        int caret;
        QString log;
    };
    // deeper: the stop is at depth 4 while the stack held the base alone, so the two frames
    // between are filled in as unknown; its attach sent no step, hence the single flag. shallower:
    // the return leads to PROC_B, whose source takes a second query. same_unit: the source already
    // shown is not queried again. empty_program: the base frame stays unknown, and three CONTINUE
    // calls are made in all.
    const std::vector<Case> cases{
        {"deeper", "btnNextLine",
         {QStringLiteral("1:."), QStringLiteral("1:") + kUnknown + u'.' + kUnknown, QStringLiteral("1:") + kUnknown + u'.' + kUnknown,
          QStringLiteral("1:SCOTT.PROC_D")},
         1, {QStringLiteral("32")}, kProcD, {0, 2, 0, 0}, 1,
         Log("PROC_D", 2, 4, 0, {QStringLiteral("  ") + kUnknown + u'.' + kUnknown, QStringLiteral("    ") + kUnknown + u'.' + kUnknown,
                                 QStringLiteral("      SCOTT.PROC_D")})},
        {"shallower", "btnAnyReturn", {QStringLiteral("1:."), QStringLiteral("1:SCOTT.PROC_B")}, 2,
         {QStringLiteral("12"), QStringLiteral("512")}, kProcB, {0, 4, 0, 2}, 3,
         Log("PROC_B", 4, 2, 2, {QStringLiteral("  SCOTT.PROC_B")})},
        {"same_unit", "btnNextLine", {QStringLiteral("1:."), QStringLiteral("1:SCOTT.PROC_A")}, 1,
         {QStringLiteral("12"), QStringLiteral("32")}, kProcA, {0, 0, 2, 4, 0}, 2,
         Log("PROC_A", 3, 2, 3, {QStringLiteral("  SCOTT.PROC_A")})},
        {"empty_program", "btnNextLine", {QStringLiteral("1:") + kUnknown + u'.' + kUnknown, QStringLiteral("1:SCOTT.PROC_A")}, 2,
         {QStringLiteral("12"), QStringLiteral("32"), QStringLiteral("32")}, kProcA, {2, 0, 0, 4, 0}, 0,
         Log("PROC_A", 1, 2, 0, {QStringLiteral("  SCOTT.PROC_A")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A new session per case, so calls and marks start afresh.
        DebugSession s(QString::fromLatin1(c.fixture));
        ASSERT_TRUE(s.Form);
        Click(s.Form, c.button);
        QStringList flags;
        // The part after the first blank is the flag; 12 is that of the attach, the later ones
        // belong to the stepping.
        for (const QString& call : s.CallsOf(QStringLiteral("CONTINUE ")))
            flags << call.section(u' ', 1);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(Stack(*s.Form), c.stack);
        EXPECT_EQ(s.CallsOf(QStringLiteral("SOURCE ")).size(), c.loads);
        EXPECT_EQ(Source(s.Form)->text(), c.text);
        EXPECT_EQ(Marks(*s.Form), c.marks);
        EXPECT_EQ(CaretRow(s.Form), c.caret);
        EXPECT_EQ(LogText(s.Form), c.log);
    }
}

TEST(DebugWindow, SynchroniseTimeoutLeavesTheViewEmpty)
{
    // The same fixture as the first stepping case, looked at before any click: with no
    // synchronisation the attach sends no step, so there is no unit to load and the stack keeps
    // its base entry.
    DebugSession s(QStringLiteral("deeper"));
    ASSERT_TRUE(s.Form);
    EXPECT_TRUE(s.CallsOf(QStringLiteral("CONTINUE")).isEmpty());
    EXPECT_EQ(s.Form->SourceLineCount(), 0);
    EXPECT_EQ(Source(s.Form)->text(), QString());
    EXPECT_EQ(Stack(*s.Form), QStringList({QStringLiteral("1:.")}));
}

TEST(DebugWindow, Issue96_BreakpointsByTheBarAndTheirMessages)
{
    DebugSession s(QStringLiteral("breakpoints"));
    ASSERT_TRUE(s.Form);
    ASSERT_GT(Source(s.Form)->marginWidth(0) + Source(s.Form)->marginWidth(1), 3) << "the line-number bar shows";
    // Drops the calls of the attach, so the exact comparisons below see the breakpoint calls
    // alone.
    s.Calls.clear();

    ClickBar(s.Form, 3);
    EXPECT_EQ(s.Calls, QStringList({QStringLiteral("SET_BREAKPOINT 4")}));
    EXPECT_EQ(s.Form->SourceMarks(3), TfrmDebug::smBreakpoint);
    // Scintilla selects the whole line on a margin click by default; here the click must set the
    // breakpoint without selecting.
    EXPECT_FALSE(Source(s.Form)->hasSelectedText());

    ClickBar(s.Form, 3);
    // The delete goes by the breakpoint's own number, 7, and not by the line, 4. The window
    // therefore has to remember which number belongs to which row.
    EXPECT_EQ(s.Calls.last(), QStringLiteral("DELETE_BREAKPOINT 7"));
    EXPECT_EQ(s.Form->SourceMarks(3), 0);

    // Set once more, for the warning that follows.
    ClickBar(s.Form, 3);
    ASSERT_EQ(s.Form->SourceMarks(3), TfrmDebug::smBreakpoint);
    s.Calls.clear();
    {
        // The caret is on the row: the set command warns and sends nothing.
        DialogAnswers answers({QStringLiteral("OK")});
        QAction* set = s.Form->findChild<QAction*>(QStringLiteral("actSetBreakPoint"));
        ASSERT_NE(set, nullptr);
        set->trigger();
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("指定した行には既にブレークポイントが設定されています。")}));
    }
    EXPECT_TRUE(s.Calls.isEmpty());
    {
        // These two refusals come after the call was sent, unlike the warning above: row 0 cannot
        // hold a breakpoint, and for row 1 the program unit is not found.
        DialogAnswers answers({QStringLiteral("OK"), QStringLiteral("OK")});
        ClickBar(s.Form, 0);
        ClickBar(s.Form, 1);
        // Polls, since the boxes may be answered only after the clicks have returned.
        QTRY_COMPARE(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("この行にブレークポイントは設定できません。"),
                                              QStringLiteral("該当するプログラムユニットが存在しません。")}));
    }
    EXPECT_EQ(s.Calls, QStringList({QStringLiteral("SET_BREAKPOINT 1"), QStringLiteral("SET_BREAKPOINT 2")}));
    // A refused breakpoint must leave no mark behind.
    EXPECT_EQ(s.Form->SourceMarks(0), 0);
    {
        DialogAnswers answers({QStringLiteral("OK")});
        // The command works on the caret's row, which has no breakpoint.
        s.Form->findChild<QAction*>(QStringLiteral("actDeleteBreakPoint"))->trigger();
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("指定した行にはブレークポイントが設定されていません。")}));
    }
}

TEST(DebugWindow, Issue96_TheCloseBoxAsksAndYesEndsTheRun)
{
    DebugSession s(QStringLiteral("abort"));
    ASSERT_TRUE(s.Form);
    s.Calls.clear();
    {
        // No must leave everything as it was: nothing is sent and the status stays at esRunning.
        DialogAnswers answers({QStringLiteral("No")});
        s.Form->close();
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("デバッグを終了しますか？")}));
    }
    EXPECT_TRUE(s.Calls.isEmpty());
    EXPECT_EQ(s.Runner.Status, esRunning);
    {
        DialogAnswers answers({QStringLiteral("Yes")});
        s.Form->close();
        EXPECT_EQ(answers.Answered(), 1);
    }
    EXPECT_EQ(s.Runner.Status, esEndComplite);
    // The breakpoints are listed and deleted before the program is continued, so that none of them
    // can stop it on its way to the end.
    EXPECT_EQ(s.Calls, QStringList({QStringLiteral("SHOW_BREAKPOINTS"), QStringLiteral("DELETE_BREAKPOINT 1"),
                                    QStringLiteral("CONTINUE 512"), QStringLiteral("CONTINUE 512")}));
    EXPECT_TRUE(s.Form->isVisible()) << "the runner closes the window once the target has ended";
    // The stack is emptied, its base entry included, although the window stays.
    EXPECT_EQ(s.Form->Depth().Count(), 0);
}

TEST(DebugWindow, AnUnopenableSessionWarnsAndLeavesNoWindow)
{
    // Declared first, because the warning appears while the session below is being constructed.
    DialogAnswers answers({QStringLiteral("OK")});
    DebugSession s(QStringLiteral("no_session"));
    EXPECT_FALSE(s.Form);
    EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("デバッグセッションの接続に失敗しました。")}));
    // After the failed connection none of the set-up statements may follow.
    EXPECT_EQ(s.Calls, QStringList({QStringLiteral("CONNECT")}));

    // Here the session does become available, so the window comes up without a warning.
    DebugSession late(QStringLiteral("late_session"));
    EXPECT_TRUE(late.Form);
    EXPECT_EQ(late.Calls.value(0), QStringLiteral("CONNECT"));
}

TEST(DebugWindow, AFailedAttachShowsTheErrorAndTheWindowStaysUsable)
{
    // Held by pointer, so the session is created while the answers are in place and outlives them.
    std::unique_ptr<DebugSession> s;
    {
        DialogAnswers answers({QStringLiteral("OK")});
        s = std::make_unique<DebugSession>(QStringLiteral("attach_error"));
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts.value(0).contains(QStringLiteral("ORA-00900"))) << qPrintable(answers.Texts.join(u'|'));
    }
    ASSERT_TRUE(s->Form);
    // A failed attach must not be followed by the first step.
    EXPECT_TRUE(s->CallsOf(QStringLiteral("CONTINUE")).isEmpty());
    // The button still works afterwards: this step loads the source.
    Click(s->Form, "btnNextLine");
    EXPECT_EQ(Source(s->Form)->text(), kProcA);
}

TEST(DebugWindow, Issue96_StoredMinimisedStateComesBackNormalAndTheLayoutIsSaved)
{
    {
        // The stored layout is written and the key closed before a session opens and reads it.
        TvlRegistry reg;
        ASSERT_TRUE(reg.OpenKey(GuiKey(QStringLiteral("DEBUG")), true));
        // Stands for minimised. The window must not come back that way, and 0 is what it stores on
        // closing.
        reg.WriteInteger(QStringLiteral("WindowState"), 1);
        reg.WriteInteger(QStringLiteral("Width"), 800);
        reg.WriteInteger(QStringLiteral("Height"), 560);
        reg.WriteInteger(QStringLiteral("BottomHeight"), 230);
        reg.WriteInteger(QStringLiteral("LogWidth"), 210);
        reg.CloseKey();
    }
    {
        DebugSession s(QStringLiteral("keepalive"));
        ASSERT_TRUE(s.Form);
        EXPECT_FALSE(s.Form->windowState() & Qt::WindowMinimized);
        EXPECT_EQ(s.Form->size(), QSize(800, 560));
        // The bottom height is applied as stored, to the pixel.
        EXPECT_EQ(s.Form->findChild<QWidget*>(QStringLiteral("pnlBottom"))->height(), 230);
        EXPECT_EQ(s.Form->findChild<QWidget*>(QStringLiteral("txtLog"))->width(), 210);
        auto* split = s.Form->findChild<QSplitter*>(QStringLiteral("splBottom"));
        // What the upper part gains the lower one loses, so the total stays the same and the
        // splitter has nothing to rescale. The bottom goes from 230 to 200, the value looked for
        // in the registry below.
        split->setSizes({split->sizes().value(0) + 30, split->sizes().value(1) - 30});
        // Without the question the close goes straight through to the detach, the last call sent.
        s.Form->RemoveCloseQuery();
        s.Form->close();
        EXPECT_EQ(s.Calls.last(), QStringLiteral("EXEC BEGIN DBMS_DEBUG.DETACH_SESSION; END;"));
    }
    TvlRegistry reg;
    ASSERT_TRUE(reg.OpenKey(GuiKey(QStringLiteral("DEBUG")), false));
    // The default of -1 makes a value that was not written fail the check instead of passing for
    // 0.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("WindowState"), -1), 0);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("BottomHeight"), -1), 200);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Width"), -1), 800);
    reg.CloseKey();
}

TEST(DebugWindow, KeepAliveRunsTheQueryAndStopsWithTheSession)
{
    // Switched on before the session, which takes up the option, and off again right after it, so
    // that later sessions run without a keep-alive. An interval of 1 is a second: 1000 for the
    // timer.
    G_Option.KeepAliveEnabled = true;
    G_Option.KeepAliveInterval = 1;
    DebugSession s(QStringLiteral("keepalive_lost"));
    G_Option.KeepAliveEnabled = false;
    ASSERT_TRUE(s.Form);
    auto* timer = s.Form->findChild<QTimer*>(QStringLiteral("tmrKeepAlive"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    // Waiting in this way keeps the event loop running, without which the timer would never fire.
    QTRY_VERIFY_WITH_TIMEOUT(s.Calls.contains(QStringLiteral("KEEPALIVE")), 5000);
    // The next tick finds the session gone and stops the timer without a query.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    // Still one: the tick that stopped the timer sent no query of its own.
    EXPECT_EQ(s.Calls.count(QStringLiteral("KEEPALIVE")), 1);
}
