/*
 * Checks how a debug target's thread ends: the status it leaves, the dialogs it shows, the error
 * lines it stores and the target methods it calls. FixtureTarget scripts the target's behaviour,
 * and RunThread starts the thread, then waits until the thread object has deleted itself. The
 * first test runs a table of outcomes against a fake runner. The second uses a whole debug session
 * and closes its window from the completion handler.
 */
#include "debugfixture.h"

#include "dormant/trdexec.h"
#include "support/modalanswer.h"

#include <QTest>

#include <gtest/gtest.h>

using testsupport::DialogAnswers;

namespace {

// A target call that ends as the test says. Abort: the debugger's abort happens while the call
// runs, as the user's Yes in the debugger does.
struct FixtureTarget : IDebugTarget {
    FakeRunner* Runner = nullptr;
    QString ErrorText;
    std::string Throw;
    bool Abort = false;
    // Must be set before the thread starts, as it is used without a null check. The list has to
    // outlive the target, which the thread owns.
    QStringList* Calls = nullptr;

    void Open() override { Calls->append(QStringLiteral("OPEN")); }
    void Execute() override
    {
        Calls->append(QStringLiteral("EXECUTE"));
        // The status changes before Execute returns, so the thread finds the run already ended
        // when it gets control back.
        if (Abort)
            Runner->RunStatus() = esEndComplite;
        if (!Throw.empty())
            throw std::runtime_error(Throw);
    }
    // Not recorded in Calls, so the expected call lists say nothing about whether the error text
    // was asked for.
    QString DebugErrorText() override { return ErrorText; }
    void DebugOff() override { Calls->append(QStringLiteral("DEBUG_OFF")); }
};

// Runs the target thread to its end; the completion handler's runs are counted.
int RunThread(FakeRunner& Runner, std::unique_ptr<FixtureTarget> Target, bool CanOpen, std::function<void()> Handler = {})
{
    int handled = 0;
    auto* thread = new TtrdExec(Runner, std::move(Target), CanOpen);
    // The status must already be esRunning once the object is constructed, before start().
    EXPECT_EQ(Runner.Status, esRunning);
    // Becomes null when the thread object is destroyed; the raw pointer must not be used after
    // that.
    QPointer<TtrdExec> alive(thread);
    thread->OnTerminate = [&handled, Handler] {
        ++handled;
        if (Handler)
            Handler();
    };
    thread->start();
    // qWaitFor keeps processing events while it waits, so work posted to this thread can run; a
    // plain blocking wait would hold it up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000)) << "the thread object frees itself";
    return handled;
}

}  // namespace

TEST(DebugTargetThread, Issue96_OutcomesAndTheirMessages)
{
    // errorText is what the target reports after Execute returns normally, while error is thrown
    // out of Execute. With canOpen the expected calls are OPEN and DEBUG_OFF, with no EXECUTE.
    struct Case {
        const char* name;
        bool canOpen;
        bool abort;
        QString errorText;
        std::string error;
        TExecStatus status;
        QStringList messages;  // the dialogs, in order
        QStringList calls;
        QStringList errorLines;
    };
    // The error text's line feeds are expected as CR LF in the dialog, and its trailing line break
    // is dropped.
    const QString warning = QStringLiteral(
        "デバッグ実行時にエラーが発生しました。\r\nデバッグ実行画面を終了します。\r\n\r\nORA-01476: divisor is equal to zero\r\nORA-06512: at line 4");
    const std::vector<Case> cases{
        {"runs through", false, false, QString(), "", esEndComplite, {}, {QStringLiteral("EXECUTE")}, {}},
        {"function form", true, false, QString(), "", esEndComplite, {},
         {QStringLiteral("OPEN"), QStringLiteral("DEBUG_OFF")}, {}},
        {"two-line error text", false, false,
         QStringLiteral("ORA-01476: divisor is equal to zero\nORA-06512: at line 4\n"), "", esEndComplite, {warning},
         {QStringLiteral("EXECUTE")},
         {QStringLiteral("ORA-01476: divisor is equal to zero"), QStringLiteral("ORA-06512: at line 4")}},
        {"abort before the error text", false, true, QStringLiteral("ORA-01476: divisor is equal to zero"), "",
         esEndComplite, {}, {QStringLiteral("EXECUTE")}, {}},
        {"abandoned", false, false, QString(), "ORA-06543: PL/SQL: execution abandoned", esEndError,
         {QStringLiteral("デバッグを終了しました。")}, {QStringLiteral("EXECUTE")}, {}},
        {"other error", false, false, QString(), "ORA-04068: existing state of packages has been discarded",
         esEndError, {QStringLiteral("ORA-04068: existing state of packages has been discarded")},
         {QStringLiteral("EXECUTE")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner runner;
        // A leftover line shows that each run clears the old errors: the cases with no errorLines
        // would fail if it stayed.
        runner.Errors << QStringLiteral("left from before");
        QStringList calls;
        auto target = std::make_unique<FixtureTarget>();
        target->Runner = &runner;
        target->ErrorText = c.errorText;
        target->Throw = c.error;
        target->Abort = c.abort;
        target->Calls = &calls;
        QStringList buttons;
        // One OK is prepared for each expected dialog, so a case without messages has no answers
        // ready.
        for (int i = 0; i < c.messages.size(); ++i)
            buttons << QStringLiteral("OK");
        DialogAnswers answers(buttons);
        EXPECT_EQ(RunThread(runner, std::move(target), c.canOpen), 1);
        EXPECT_EQ(runner.Status, c.status);
        EXPECT_EQ(answers.Texts, c.messages);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(runner.Errors, c.errorLines);
        EXPECT_EQ(runner.Stops, 1);
        EXPECT_EQ(runner.Applies, 1) << "the keep-alive comes back in every case";
        EXPECT_TRUE(runner.OnInterfaceThread);
    }
}

TEST(DebugTargetThread, Issue96_TheCompletionHandlerClosesTheDebugger)
{
    DebugSession s(QStringLiteral("keepalive"));
    ASSERT_TRUE(s.Form);
    auto target = std::make_unique<FixtureTarget>();
    QStringList calls;
    target->Runner = &s.Runner;
    target->Calls = &calls;
    // The handler captures a plain pointer to the form, which is still open when the thread ends.
    TfrmDebug* form = s.Form;
    const int handled = RunThread(s.Runner, std::move(target), false, [form] {
        form->RemoveCloseQuery();
        form->close();
    });
    EXPECT_EQ(handled, 1);
    // The window may be destroyed only after RunThread has returned, so this needs a wait of its
    // own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.Form; }, 5000)) << "the debugger window is gone";
    // s.Calls holds the session's driver calls, apart from the target's own list above. Detaching
    // must be the last of them, with nothing sent afterwards.
    EXPECT_EQ(s.Calls.last(), QStringLiteral("EXEC BEGIN DBMS_DEBUG.DETACH_SESSION; END;"));
}
