#pragma once

#include "db/connection.h"

#include <QString>

#include <atomic>
#include <thread>

namespace db {
struct ConnectParams;
}

/// Keeps other sessions' writes to a table waiting while a re-creation copies its rows and
/// builds the new table, up to the swap: a session of its own holds LOCK TABLES … READ (other
/// sessions still read), and lets go only once the swapping session's RENAME waits for it. A
/// waiting RENAME goes ahead of the writers that wait for the table, so they write into the new
/// table and no committed write stays behind in the backup. A program that dies takes the
/// session, and the lock, with it.
class TWriterGate {
public:
    TWriterGate() = default;
    ~TWriterGate();
    TWriterGate(const TWriterGate&) = delete;
    TWriterGate& operator=(const TWriterGate&) = delete;

    /// Opens the gate's session with Params and locks Schema.Table once the writes under way
    /// have committed; SwapSession is the id of the session that runs the RENAME. Throws
    /// DatabaseError when the session or the lock cannot be had (the LOCK TABLES privilege, a
    /// write that does not end within WaitSeconds).
    void Hold(const db::ConnectParams& Params, const QString& Schema, const QString& Table, quint64 SwapSession,
               int WaitSeconds);
    /// Lets the writers go (at the latest: a run that stopped before its swap) and ends the
    /// session.
    void Release();
    /// Whether the lock was let go because the RENAME was waiting for it.
    bool ReleasedForSwap() const { return m_forSwap; }

private:
    void Watch(quint64 SwapSession);

    db::Connection m_lock;
    std::thread m_watcher;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_forSwap{false};
};
