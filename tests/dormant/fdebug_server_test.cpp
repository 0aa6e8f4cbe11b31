// The debugger and the runner's debug command against a server that has no debugging package:
// the sandbox. Every statement of the package fails; the errors show and the windows stay usable.
#include "../connections/fobjectfixture.h"
#include "core/vlconst.h"
#include "dormant/fdebug.h"
#include "editors/routine/fexecproc.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using testsupport::DialogAnswers;

namespace {

// Gives the tests a second database holding the procedure p_dbg, and an open object window that
// the debugger or the runner is created from.
class DebugServerTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the name of the second database is built from m_database.
        ObjectWindowTest::SetUp();
        m_other = m_database + QStringLiteral("_dbg");
        CreateDatabase(m_other);
        Admin(QStringLiteral("create procedure ") + Quoted(m_other) + QStringLiteral(".p_dbg(in a int) begin select a; end"));
        m_owner = OpenWindow();
    }

    QString m_other;
    TfrmObject* m_owner = nullptr;
};

// The least a debugger window needs from its runner. The status starts as esRunning, so closing
// the window has a run to end; the keep-alive calls do nothing.
struct Runner : IDebugRunner {
    std::atomic<TExecStatus>& RunStatus() override { return Status; }
    QStringList& DebugErrors() override { return Errors; }
    double DebugVersion() const override { return 0; }
    void StopKeepAlive() override {}
    void ApplyKeepAlive() override {}
    std::atomic<TExecStatus> Status{esRunning};
    QStringList Errors;
};

}  // namespace

TEST_F(DebugServerTest, Issue96_TheWindowShowsTheServersErrorsAndStaysUsable)
{
    ASSERT_NE(m_owner, nullptr);
    Runner runner;
    // Turns null when the window is deleted, which the last check waits for.
    QPointer<TfrmDebug> form;
    {
        // The answers must be in place before the call: the error box opens inside Create and
        // would otherwise wait for a user.
        DialogAnswers answers({QStringLiteral("OK")});
        form = TfrmDebug::Create(runner, *m_owner, QStringLiteral("0001"), QString());
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("SQL syntax"))) << qPrintable(answers.Texts[0]);
    }
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    {
        DialogAnswers answers({QStringLiteral("OK")});
        QTest::mouseClick(form->findChild<QToolButton*>(QStringLiteral("btnNextLine")), Qt::LeftButton);
        EXPECT_EQ(answers.Answered(), 1) << "the step's error";
    }
    // The stack holds its one base entry and no source was loaded, since the step failed.
    EXPECT_EQ(form->Depth().Count(), 1);
    EXPECT_EQ(form->SourceLineCount(), 0);
    {
        // Yes ends the run; reading the breakpoints fails on this server, and the window stays.
        DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        form->close();
        EXPECT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts.value(0), QStringLiteral("デバッグを終了しますか？"));
    }
    // The run counts as ended although the breakpoints could not be read.
    EXPECT_EQ(runner.Status, esEndComplite);
    EXPECT_TRUE(form->isVisible());
    {
        DialogAnswers answers({QStringLiteral("OK")});
        // Takes the question away, so the one box answered here is the error of the detach.
        form->RemoveCloseQuery();
        form->close();
        EXPECT_EQ(answers.Answered(), 1) << "the detach's error";
    }
    // The window is deleted through the event loop after the close, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }, 5000));
}

TEST_F(DebugServerTest, Issue96_TheRunnersHiddenDebugCommandStopsAtTheFirstStatement)
{
    ASSERT_NE(m_owner, nullptr);
    TfrmExecProc* exec = TfrmExecProc::Create(*m_owner, m_other, QStringLiteral("p_dbg"), otProcedure);
    ASSERT_NE(exec, nullptr);
    auto* button = exec->findChild<QAction*>(QStringLiteral("btnDebug"));
    ASSERT_NE(button, nullptr);
    // The command is hidden, yet triggering the action still runs it.
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(exec->DebugVersion(), 0.0);
    // A marker: it stays while nothing is started and is gone once a debug run has begun.
    exec->L_DebugErrors << QStringLiteral("old");
    {
        // Without the debugger's layer (the program as built): nothing is sent, nothing shows.
        DialogAnswers none(QStringList{});
        button->trigger();
        EXPECT_EQ(exec->L_DebugErrors, QStringList({QStringLiteral("old")}));
    }
    // Puts the debugger's layer in place, so the same command now reaches the server.
    TfrmDebug::Register();
    {
        DialogAnswers answers({QStringLiteral("OK")});
        button->trigger();
        ASSERT_EQ(answers.Answered(), 1);
        // A single box naming the first object queried shows that the command stopped there.
        EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("ALL_PROBE_OBJECTS"), Qt::CaseInsensitive))
            << qPrintable(answers.Texts[0]);
    }
    // The starter is global; cleared so that later tests find the command without the layer again.
    SetDebugSessionStarter({});
    EXPECT_TRUE(exec->L_DebugErrors.isEmpty());
    EXPECT_FALSE(exec->FDebug);
    // The failed start must leave the main window enabled and the owner's connection open.
    EXPECT_TRUE(m_main->isEnabled());
    EXPECT_TRUE(m_owner->dbsMain().isOpen());
}
