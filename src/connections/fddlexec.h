#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class IConnectionWindow;
class QCheckBox;
class QPushButton;
class TvlMemo;

namespace db {
class Connection;
}
namespace db::detail {
struct LexOptions;
}

/// Takes the next statement off the top of a statement list: the lines up to a line that is
/// exactly ";" outside any quoted string, backtick name or comment (db::statementLinesEnd; the
/// ";" line is removed with them and belongs to no statement), or to the end of the list.
/// Returns the statement's lines; empty when they were only blanks, so that nothing empty is
/// ever sent to a server.
QStringList TakeStatement(QStringList& Lines, const db::detail::LexOptions& Options);
QStringList TakeStatement(QStringList& Lines);

/// The tables a statement may name, each as {database, table}: "db.t" (either part in backticks
/// or bare) as written, any name not after a "." in DefaultDb. Every name outside strings and
/// comments counts, so words that are no table come too: the list is for picking, among the
/// tables the server says are locked, those the statement can be waiting for — not for reading
/// the statement.
QList<QStringList> TablesNamedIn(const QString& Statement, const QString& DefaultDb);

/// What a caller adds to the execution log after a statement that ran without an error.
struct TStatementReport {
    QStringList Lines;  ///< lines for the log after the statement's result
    /// The server's warnings about the statement: a run with any ends saying so, and the
    /// window stays open whatever the option CloseDDL says.
    int Warnings = 0;
};

/// "スクリプト実行": runs a statement list through a connection window one statement at a
/// time and logs each result. While it is open the main window takes no input. A failing
/// statement with "エラー発生時に処理を中断する" checked stops the run; "継続(&U)" runs the
/// rest. Position and size are kept under GUI\LOG. Interface thread only; one window at a time.
class TfrmDDLExec : public QWidget {
    Q_OBJECT
public:
    /// Opens the window and runs ASQL, a statement list (entries are lines; a ";" line outside
    /// quotes and comments ends a statement), through AOwner. The list is cut into statements
    /// once, lexed under the session's sql_mode; each goes to the server as its lines joined by
    /// "\n", nothing added. Returns when the list is done (the window
    /// may close by itself under the option CloseDDL) or a statement stopped it: false then,
    /// and the window stays open. AOpenOrExecute runs the two replication procedure calls of
    /// managed servers as queries. AOwner must outlive the window. AAlwaysStop stops at the
    /// first failure whatever the stop box says and offers no way to run the rest: for lists
    /// whose statements depend on each other, which also run on when the window is closed
    /// during the run, until they are done or one fails. ADisplay, when given, turns each statement and
    /// each server message into the copy the log shows (passwords masked); the statement itself
    /// runs as it is. AAfterStatement, when given, gets the index (from 0, in the order run) of
    /// each statement that ran without an error and returns what the log shows after its result.
    /// AOnFailure, when given, gets the index of a statement that failed where the run stops,
    /// before the failure is shown or the window takes input: it puts back what the statements
    /// before it changed and returns lines for the log after the failure.
    static bool ShowWindow(IConnectionWindow* AOwner, const QStringList& ASQL, bool AOpenOrExecute,
                           bool AAlwaysStop = false, const std::function<QString(const QString&)>& ADisplay = {},
                           const std::function<TStatementReport(int)>& AAfterStatement = {},
                           const std::function<QStringList(int)>& AOnFailure = {});
    /// Returns once no execution window is left, handling events meanwhile.
    static void WaitProc();
    /// The statements that failed since the last ShowWindow.
    static int ErrorCount();
    /// True when the last window closed with statements not run.
    static bool Stopped();
    /// The statements the last window left unrun when it closed, as a statement list: each
    /// statement one entry, followed by a ";" line.
    static QStringList Pending();
    /// The open window; null when none is.
    static TfrmDDLExec* Current();

    /// The statements not yet run, as Pending() gives them.
    QStringList PendingSQL() const;

    /// How long a statement of the window waits for a lock before the server gives up on it
    /// (the session's lock_wait_timeout, lowered to this while the window runs), and how often
    /// such a statement is run again before the run counts it as failed. The defaults suit
    /// users; tests set shorter ones.
    static void SetLockWaitBound(int Seconds, int Retries);
    /// The bound a statement of the program waits for a lock, in seconds.
    static int LockWaitSeconds();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TfrmDDLExec(IConnectionWindow* AOwner, const QStringList& ASQL, bool AOpenOrExecute, QWidget* parent);
    ~TfrmDDLExec() override;
    void BuildUi();
    void RestoreLayout();
    void SaveLayout();
    /// Runs statements until the list is done or one fails under the stop box. False on a stop.
    bool Execute();
    void RunStatement(const QString& Statement);
    /// Sends the statement and keeps the window live until the server answers: a statement
    /// that waits for a lock is shown with what holds it, and 中止 stops it at once.
    void RunWatched(db::Connection& Connection, const QString& Statement);
    /// The log's lines on Statement waiting Waited ms: its state and, WithHolders, the sessions
    /// that may hold what it waits for, read on a session of the window's own; none when it waits
    /// for no lock.
    QStringList LockWaitLines(const db::Connection& Connection, const QString& Statement, qint64 Waited,
                              bool WithHolders);
    /// Lowers the session's lock wait to the bound for the run; puts it back when the window
    /// closes.
    void BoundLockWaits();
    void RestoreLockWaits();
    /// The server's message on Statement as the log shows it: when the statement holds what
    /// the display copy hides, so does the message.
    QString DisplayedMessage(const QString& Message, const QString& Statement) const;
    /// Lines for the log. HandleEvents: a result, after which the log is brought up to date and
    /// events are handled (the user may close the window) — at most every few hundredths of a
    /// second unless Force.
    void Log(const QStringList& Lines, bool HandleEvents, bool Force = false);
    /// Appends the lines waiting for the log, caret to the start of the last line.
    void Flush();
    void Finish();
    /// Gives the keyboard back to the control that had it when the run began.
    void GiveBackFocus();

    TvlMemo* txtLog = nullptr;
    QWidget* pnlBottom = nullptr;
    QCheckBox* chkErrorStop = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    IConnectionWindow* FOwner;
    /// The statements not yet run, one entry each.
    QStringList FSQL;
    bool FOpenOrExecute;
    bool FAlwaysStop = false;
    std::function<QString(const QString&)> FDisplay;
    std::function<TStatementReport(int)> FAfterStatement;
    std::function<QStringList(int)> FOnFailure;
    /// The warnings the reports of this run told of.
    int FWarningCount = 0;
    /// How many statements this window has taken off its list.
    int FRunCount = 0;
    bool FEndProc = false;
    bool FRunning = false;
    bool FCloseRequested = false;
    QPointer<QWidget> FMain;
    /// The control that had the keyboard when the run began (in the window the user worked in):
    /// it has it back when the window closes.
    QPointer<QWidget> FFocusBefore;
    /// The session's lock_wait_timeout before the run lowered it; empty when it did not.
    QString FSavedLockWait;
    /// The window's own session for looking at the running statement and stopping it.
    std::unique_ptr<db::Connection> FLook;
    bool FLookFailed = false;
    QString FPending;
    QElapsedTimer FFlushClock;
};
