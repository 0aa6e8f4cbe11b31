#pragma once

#include "db/connectparams.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The sessions of one load test: each a worker thread with a connection of its own that runs the
// command list once. No widget is touched here; the window polls the counters and is told of
// events through a callback that only posts to it.

/// One command of a test: its row number in the grid (1-based) and the cell's text as typed.
struct TDBTestCommand {
    int Row = 0;
    QString SQL;
};

class TDBTestRun;

/// One session of a load test. Made and started by TDBTestRun on the interface thread.
class TvlThread {
public:
    TvlThread(TDBTestRun& Owner, int Index) : Owner(Owner), Index(Index) {}

    TDBTestRun& Owner;
    /// 0-based number of the session.
    const int Index;
    /// Set when the session has finished or the test was cancelled.
    std::atomic<bool> IsDone{false};

private:
    friend class TDBTestRun;
    /// The body of the session, on its own thread.
    void Execute();

    /// The server's id of the session's connection, 0 until it is open.
    std::atomic<quint64> FThreadId{0};
    /// The session's work ended without being done: its connection could not be opened or was
    /// lost (killed) on the way. Its own thread only.
    bool FFailed = false;
    /// A statement of the session is on its way to the server or running there.
    bool FRunning = false;  // guarded by the run's lock
    std::thread FThread;
};

/// The shared state of one load test. Made and driven on the interface thread; the sessions read
/// it and report through it. Destroying it cancels the test and waits for every session.
class TDBTestRun {
public:
    /// Params: the account and server of every session; Commands: the non-blank rows in order, as
    /// typed (each is sent as DBTestCommandText makes it).
    TDBTestRun(db::ConnectParams Params, QList<TDBTestCommand> Commands);
    ~TDBTestRun();
    TDBTestRun(const TDBTestRun&) = delete;
    TDBTestRun& operator=(const TDBTestRun&) = delete;

    /// Makes the next session and starts its thread (the client library is initialised first).
    /// Throws std::system_error when no thread can be made, db::DatabaseError when the client
    /// library cannot be loaded.
    void StartSession();
    /// Sessions created so far.
    int Created() const { return FCreated.load(); }
    /// Sessions that have ended.
    int Done() const { return FDone.load(); }
    /// Sessions that have ended without doing their work (never connected, or their connection
    /// lost on the way); counted in Done() too.
    int Failed() const { return FFailed.load(); }
    bool Cancelled() const { return FCancelled.load(); }
    /// The first error of the test; empty when none.
    QString FirstError() const;
    /// Time from the first session's start to the last session's end so far.
    std::chrono::steady_clock::duration Elapsed() const;

    /// Called on a session's thread after it recorded the first error and after it ended; must
    /// only post to the interface thread. Cleared (empty) before the window goes away: the call
    /// then waits for one in progress.
    void SetNotify(std::function<void()> Notify);

    /// No session starts another command; the statements running are ended with KILL QUERY from
    /// a thread of its own (repeated while one is still running, so a statement that reached the
    /// server after the first kill ends too). Returns at once.
    void Cancel();
    /// Waits until every session and the canceller have ended.
    void Join();

private:
    friend class TvlThread;
    void Notify();
    /// Sets the first error when there is none yet; true when this call set it.
    bool RecordError(const QString& Message);
    /// Marks Session's next statement as running; false when the test is cancelled.
    bool BeginStatement(TvlThread& Session);
    void EndStatement(TvlThread& Session);
    void Finished(TvlThread& Session);
    void KillRunning();

    const db::ConnectParams FParams;
    const QList<TDBTestCommand> FCommands;
    /// Per command: whether it is opened as a SELECT, without ([0]) and with ([1]) backslash
    /// escapes; worked out once for all sessions.
    const std::vector<std::array<bool, 2>> FIsSelect;
    std::vector<std::unique_ptr<TvlThread>> FSessions;  // interface thread; read under FLock
    std::atomic<int> FCreated{0};
    std::atomic<int> FDone{0};
    std::atomic<int> FFailed{0};
    std::atomic<bool> FCancelled{false};
    mutable std::mutex FLock;
    QString FFirstError;  // under FLock
    std::chrono::steady_clock::time_point FFirstStart;
    std::chrono::steady_clock::time_point FLastEnd;  // under FLock
    std::mutex FNotifyLock;
    std::function<void()> FNotify;  // under FNotifyLock
    std::thread FCanceller;
};
