#include "monitor/dbtestrun.h"

#include "db/clientlib.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/statementkind.h"
#include "monitor/dbtesttext.h"

#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// How often the canceller ends the statements still running, and for how long at most: a
// statement that reached the server just after a kill runs on until the next one.
constexpr auto kKillInterval = std::chrono::milliseconds(100);
constexpr auto kKillFor = std::chrono::seconds(30);

// Runs a SELECT and reads its rows to the end, as opening it does; the rows are not kept, since a
// session shows none (a data set would also analyse the fields and announce every block of rows).
// A failure while reading, a kill among them, counts as the statement's.
void OpenAndDiscard(db::Connection& Session, const QByteArray& SQL)
{
    Session.send(SQL);
    st_mysql_res* result = nullptr;
    db::ExecResult status;
    while (Session.nextResult(&result, &status)) {
        if (!result)
            continue;
        while (db::client().mysql_fetch_row(result)) {
        }
        const bool failed = db::client().mysql_errno(Session.handle()) != 0;
        const db::DatabaseError error = failed ? Session.lastError() : db::DatabaseError();
        db::client().mysql_free_result(result);
        if (failed)
            Session.fail(error);
        return;
    }
}

}  // namespace

void TvlThread::Execute()
{
    TDBTestRun& run = Owner;
    try {
        const db::ClientThread registration;
        db::Connection dtsSession;
        try {
            dtsSession.open(run.FParams);
            FThreadId = dtsSession.threadId();
        } catch (const db::DatabaseError& e) {
            // The session goes on: its commands fail as not connected, and only this error counts.
            FFailed = true;
            if (!run.Cancelled() && run.RecordError(e.message()))
                run.Notify();
        }
        // Whether a text is a SELECT depends on the session's backslash rule; a closed session
        // reads it with backslashes, as a query on it would.
        const int rule = dtsSession.isOpen() && !dtsSession.backslashEscapes() ? 0 : 1;
        for (qsizetype i = 0; i < run.FCommands.size(); ++i) {
            const TDBTestCommand& command = run.FCommands[i];
            if (!run.BeginStatement(*this))
                break;
            try {
                const QByteArray sql = dtsSession.encode(command.SQL);
                if (run.FIsSelect[size_t(i)][size_t(rule)])
                    OpenAndDiscard(dtsSession, sql);
                else
                    dtsSession.executeRaw(sql);
                run.EndStatement(*this);
            } catch (const db::DatabaseError& e) {
                run.EndStatement(*this);
                // A session whose connection is gone (killed, the server stopped) has not done
                // its work, whatever errors the test ignores.
                if (e.isConnectionLost() || !dtsSession.isOpen())
                    FFailed = true;
                // A statement ended by the cancel is no error of the test.
                if (!run.Cancelled()
                    && run.RecordError(QStringLiteral("コマンドNO:") + QString::number(command.Row)
                                       + QStringLiteral("でエラーが発生しました。\r\n") + e.message()))
                    run.Notify();
            }
        }
    } catch (const std::exception& e) {
        FFailed = true;
        if (!run.Cancelled() && run.RecordError(QString::fromUtf8(e.what())))
            run.Notify();
    }
    run.Finished(*this);
}

// The statements are made once for all sessions.
static QList<TDBTestCommand> Statements(QList<TDBTestCommand> Commands)
{
    for (TDBTestCommand& c : Commands)
        c.SQL = DBTestCommandText(c.SQL);
    return Commands;
}

static std::vector<std::array<bool, 2>> SelectKinds(const QList<TDBTestCommand>& Commands)
{
    std::vector<std::array<bool, 2>> out;
    out.reserve(size_t(Commands.size()));
    for (const TDBTestCommand& c : Commands) {
        std::array<bool, 2> select{};
        for (int rule = 0; rule < 2; ++rule) {
            db::detail::LexOptions options;
            options.backslashEscapes = rule == 1;
            const db::StatementKind kind = db::classifyStatement(c.SQL, options);
            select[size_t(rule)] = kind == db::StatementKind::Select || kind == db::StatementKind::SelectForUpdate;
        }
        out.push_back(select);
    }
    return out;
}

TDBTestRun::TDBTestRun(db::ConnectParams Params, QList<TDBTestCommand> Commands)
    : FParams(std::move(Params)), FCommands(Statements(std::move(Commands))), FIsSelect(SelectKinds(FCommands))
{
}

TDBTestRun::~TDBTestRun()
{
    SetNotify({});
    Cancel();
    Join();
}

void TDBTestRun::StartSession()
{
    // Before the first worker: the library's global set-up runs here, once.
    db::client();
    const int index = int(FSessions.size());
    auto session = std::make_unique<TvlThread>(*this, index);
    TvlThread* s = session.get();
    {
        const std::lock_guard lock(FLock);
        FSessions.push_back(std::move(session));
        if (index == 0)
            FFirstStart = FLastEnd = Clock::now();
    }
    try {
        s->FThread = std::thread([s] { s->Execute(); });
    } catch (...) {
        const std::lock_guard lock(FLock);
        FSessions.pop_back();
        throw;
    }
    ++FCreated;
}

QString TDBTestRun::FirstError() const
{
    const std::lock_guard lock(FLock);
    return FFirstError;
}

Clock::duration TDBTestRun::Elapsed() const
{
    const std::lock_guard lock(FLock);
    return FLastEnd - FFirstStart;
}

void TDBTestRun::SetNotify(std::function<void()> Notify)
{
    const std::lock_guard lock(FNotifyLock);
    FNotify = std::move(Notify);
}

void TDBTestRun::Notify()
{
    const std::lock_guard lock(FNotifyLock);
    if (FNotify)
        FNotify();
}

bool TDBTestRun::RecordError(const QString& Message)
{
    const std::lock_guard lock(FLock);
    if (!FFirstError.isEmpty())
        return false;
    FFirstError = Message.isEmpty() ? QStringLiteral(" ") : Message;
    return true;
}

bool TDBTestRun::BeginStatement(TvlThread& Session)
{
    const std::lock_guard lock(FLock);
    if (FCancelled)
        return false;
    Session.FRunning = true;
    return true;
}

void TDBTestRun::EndStatement(TvlThread& Session)
{
    const std::lock_guard lock(FLock);
    Session.FRunning = false;
}

void TDBTestRun::Finished(TvlThread& Session)
{
    Session.IsDone = true;
    {
        const std::lock_guard lock(FLock);
        FLastEnd = Clock::now();
        if (Session.FFailed)
            ++FFailed;
        ++FDone;
    }
    Notify();
}

void TDBTestRun::Cancel()
{
    {
        // Under the lock, so that a session either saw the flag or is marked running.
        const std::lock_guard lock(FLock);
        if (FCancelled)
            return;
        FCancelled = true;
        for (const auto& s : FSessions)
            s->IsDone = true;
    }
    if (FCreated == 0)
        return;
    try {
        FCanceller = std::thread([this] { KillRunning(); });
    } catch (const std::system_error&) {
        // Without a thread the sessions still stop before their next command.
    }
}

void TDBTestRun::KillRunning()
{
    try {
        const db::ClientThread registration;
        db::Connection killer;
        db::ConnectParams params = FParams;
        if (params.connectTimeout == 0)
            params.connectTimeout = 10;
        const Clock::time_point until = Clock::now() + kKillFor;
        while (Clock::now() < until) {
            std::vector<quint64> running;
            {
                const std::lock_guard lock(FLock);
                for (const auto& s : FSessions)
                    if (s->FRunning && s->FThreadId != 0)
                        running.push_back(s->FThreadId);
            }
            if (running.empty())
                break;
            try {
                if (!killer.isOpen())
                    killer.open(params);
                for (quint64 id : running) {
                    try {
                        killer.killQuery(id);
                    } catch (const db::DatabaseError& e) {
                        // The session ended meanwhile (unknown thread id); a lost killer opens again.
                        if (e.isConnectionLost())
                            break;
                    }
                }
            } catch (const db::DatabaseError&) {
                // No connection now (too many, say): tried again at the next round.
            }
            std::this_thread::sleep_for(kKillInterval);
        }
    } catch (const std::exception&) {
        // Without the client library the sessions end by themselves.
    }
}

void TDBTestRun::Join()
{
    // Only the interface thread adds sessions, and it is the one waiting here.
    for (const auto& s : FSessions)
        if (s->FThread.joinable())
            s->FThread.join();
    if (FCanceller.joinable())
        FCanceller.join();
}
