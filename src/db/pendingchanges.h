#pragma once

#include <QString>

namespace db {

class Connection;

/// What a session holds that it has not committed, as the server tells it.
struct PendingChanges {
    /// The server told what the session's transaction changed (InnoDB's status needs the
    /// PROCESS privilege); otherwise only whether a transaction is open is known.
    bool known = false;
    bool open = false;            ///< a transaction is open on the session
    unsigned long long rows = 0;  ///< rows it changed (inserted, updated, deleted) so far
};

/// Asks the server about Session's open transaction (SHOW ENGINE INNODB STATUS, which opens
/// none); throws db::DatabaseError only for a lost session.
PendingChanges pendingChanges(Connection& Session);

/// The rows that the transaction of session ThreadId has changed, from the text of SHOW ENGINE
/// INNODB STATUS; false when the text does not tell (its list of transactions was cut short).
bool pendingRowsOf(const QString& Status, quint64 ThreadId, unsigned long long* Rows);

/// The sentence that says what Session holds uncommitted, for a message after a run; empty when
/// the server says nothing is (a transaction that has only read holds nothing).
QString pendingChangesText(const PendingChanges& Pending);

}  // namespace db
