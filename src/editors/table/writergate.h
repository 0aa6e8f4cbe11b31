#pragma once

#include "db/connection.h"
#include "db/connectparams.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

/// Keeps other sessions' writes to a table waiting while a re-creation builds the new table,
/// swaps it in and puts the table's keys and triggers on it, so that no write reaches the new
/// table before they are all there.
///
/// A session of its own holds LOCK TABLES … READ (other sessions still read) until the swapping
/// session's RENAME waits for it. MariaDB refuses RENAME TABLE under LOCK TABLES, so the table
/// is handed on from lock to lock, each next one already waiting when the one before lets go (a
/// waiting exclusive or LOCK TABLES … WRITE request goes ahead of the writers queued on the
/// table): with a hand-over statement, a second session of the gate queues LOCK TABLES … WRITE
/// behind the RENAME and takes the new table the moment the RENAME is through; it lets go once
/// the swapping session waits with the hand-over statement (its own LOCK TABLES … WRITE), which
/// then holds the table while the keys and triggers go on. A program that dies takes its
/// sessions, and their locks, with it.
class TWriterGate {
public:
    TWriterGate() = default;
    ~TWriterGate();
    TWriterGate(const TWriterGate&) = delete;
    TWriterGate& operator=(const TWriterGate&) = delete;

    /// Opens the gate's session with Params and locks Schema.Table once the writes under way
    /// have committed; SwapSession is the id of the session that runs the RENAME. HandOver, the
    /// exact text of the swapping session's LOCK TABLES … WRITE after the swap, or empty: the
    /// writers then go into the new table as soon as it is in place. Throws DatabaseError when a
    /// session or the lock cannot be had (the LOCK TABLES privilege, a write that does not end
    /// within WaitSeconds).
    void Hold(const db::ConnectParams& Params, const QString& Schema, const QString& Table, quint64 SwapSession,
              int WaitSeconds, const QString& HandOver = QString());
    /// Lets the writers go (at the latest: a run that stopped before its swap) and ends the
    /// sessions.
    void Release();
    /// Whether the first lock was let go because the RENAME was waiting for it.
    bool ReleasedForSwap() const { return m_forSwap; }
    /// Whether the table was handed on to the swapping session's own lock.
    bool HandedOver() const { return m_handedOver; }
    /// When the writers began to wait.
    std::chrono::steady_clock::time_point HeldSince() const { return m_heldSince; }

private:
    void Watch(quint64 SwapSession);
    /// The second session: takes the new table right after the swap, holds it until let go.
    void Bridge();
    /// One look at a session of the server: whether it waits for a table's lock in a statement
    /// that Condition (SQL on the process list's info) names.
    enum class TLook { Gone, Waiting, Other };
    TLook Look(quint64 Session, const QString& Condition);

    db::ConnectParams m_params;
    QString m_lockWrite;
    QString m_handOver;
    db::Connection m_lock;
    db::Connection m_bridge;
    quint64 m_bridgeId = 0;
    std::thread m_watcher;
    std::thread m_bridgeThread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_forSwap{false};
    std::atomic<bool> m_handedOver{false};
    // The bridge's lock: 0 not asked, 1 asked, 2 held, 3 failed or let go.
    std::atomic<int> m_bridgeState{0};
    std::atomic<bool> m_letGo{false};
    std::chrono::steady_clock::time_point m_heldSince{};
};
