#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {

class Connection;

/// What the session's open transaction has written, as far as the server has told.
enum class PendingWrites {
    None,     ///< no transaction open, or one that has written to no transactional table
    Unknown,  ///< the server has not told (it does not track the state, or no reply said)
    Some,     ///< the transaction has written: a loss or a rollback takes those changes back
};

/// Reads the transaction state a server sends with an OK reply when
/// session_track_transaction_info is STATE: eight characters, the first "_" when no transaction
/// is open, the fifth "W" once the transaction has written to a transactional table. Nothing
/// for a text of another form.
std::optional<PendingWrites> writesOfTrackedState(QByteArrayView state);

/// What a lost session's end did to the user's work, in the words of the loss's message (each
/// part on a line of its own, starting with CR LF). `changes` are the statements that wrote in
/// the transaction, as far as they are known.
QString lossAccount(PendingWrites pending, const QStringList& changes);

/// What became of the session's transaction after a statement failed, as the server says.
enum class TransactionAfter {
    Ended,    ///< the server ended (rolled back) the transaction that was open before
    Kept,     ///< it is still open: only the statement was undone
    Unknown,  ///< the server could not be asked
};

/// The message of a failed statement with what became of the user's work: the server's own
/// text, and, where a transaction was open, whether it was rolled back and what it held, or
/// that its earlier changes are kept and still pending (a lock wait that timed out ends only the
/// statement: its "try restarting transaction" would invite a rollback of them). Unchanged where
/// there is nothing to say.
QString failureAccount(unsigned errorNumber, const QString& serverText, TransactionAfter after, PendingWrites pending,
                       const QStringList& changes);

/// What the server says a session's InnoDB transaction holds.
struct SessionHoldings {
    bool listed = false;       ///< the server names the session in its list of transactions
    bool transaction = false;  ///< the server lists a transaction for the session
    qint64 lockStructs = 0;    ///< its locks on tables and rows ("lock struct(s)")
    qint64 rowsLocked = 0;     ///< "row lock(s)"
    qint64 undoEntries = 0;    ///< rows it changed and would undo ("undo log entries")
};

/// What the status text of SHOW ENGINE INNODB STATUS says of session `threadId`.
SessionHoldings holdingsIn(const QString& status, quint64 threadId);

/// What the loss of a session means for the XA transactions it had prepared (their data as
/// XA RECOVER FORMAT='SQL' shows it), in the words of the loss's message: `stillHeld` is what
/// the server, asked after the loss, still holds of them; nothing when it could not be asked.
QString preparedXaAccount(const QStringList& prepared, const std::optional<QStringList>& stillHeld);

/// Asks the server what the connection's own session holds, from the live transaction list of
/// SHOW ENGINE INNODB STATUS (INFORMATION_SCHEMA.INNODB_TRX is a cache the server renews only
/// after 100 ms without a reader, which another session's polling can keep old); nothing when
/// the server does not say (the PROCESS privilege is needed). The read leaves the session's
/// transaction as it found it.
std::optional<SessionHoldings> askHoldings(Connection& connection);

/// For a write the program took back to its savepoint inside the user's transaction, which it
/// cannot end: what the session still holds on `table` until COMMIT or ROLLBACK (CR LF first),
/// as the server says; "may hold" where it does not say; empty when it holds nothing.
QString locksKeptNotice(Connection& connection, const QString& table);

}  // namespace db
