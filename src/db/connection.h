#pragma once

#include "db/connectparams.h"
#include "db/databaseerror.h"
#include "db/execresult.h"
#include "db/field.h"
#include "db/sessionstate.h"
#include "db/textcodec.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct st_mysql;
struct st_mysql_res;

namespace db {

class DataSet;
struct FetchOptions;

/// One session with a MySQL-family server over the client library.
///
/// Rules: one Connection per thread, never shared. The only call meant for another thread's
/// session is killQuery()/cancelQuery(), made on a second connection. There is no automatic
/// reconnect: when the server is gone (errors 2006, 2013, a killed session) the connection
/// closes itself, raises DatabaseError, and open() can be called again. The error that tells of
/// the loss says so in Japanese (the session is gone, a transaction it had open was rolled back
/// by the server, a new logon is needed, and the client library's own text); every statement
/// after it fails with NotConnected and a short reminder of the same.
///
/// Statements go out with CLIENT_MULTI_RESULTS (procedures may return several result sets)
/// and without CLIENT_MULTI_STATEMENTS (a text holding two statements is refused; only
/// openBatchRaw, for its own call, and setMultiStatements lift that), and with
/// CLIENT_FOUND_ROWS, so an UPDATE reports the rows it matched, changed or not.
///
/// A DataSet that still streams its rows keeps the session busy; any other statement on the
/// connection first reads that data set's remaining rows into memory.
///
/// A wait of this session for its server (a statement's answer, a row) keeps reading, a slice at
/// a time, the rows of the thread's other sessions' data sets that read in idle time: a statement
/// that runs for minutes here leaves no other session's result unread until its server's
/// net_write_timeout ends that session. Without such a data set the calls are plain blocking ones.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// When open() asks whether the server takes the session's character set: before it
    /// returns, or with the next call on the connection, which then throws what open() would
    /// have (1115 for a set the server lacks) and leaves the connection closed. Waiting for that
    /// answer is one more exchange with the server; a logon that reads at once sends its first
    /// statements with the question instead (pipeline()).
    enum class CharsetCheck { BeforeReturn, WithNextCall };

    /// Connects; throws DatabaseError (wrong password 1045, unknown database 1049, …) and then
    /// stays closed and usable. Opening an open connection closes it first.
    void open(const ConnectParams& params, CharsetCheck check = CharsetCheck::BeforeReturn);
    void close();
    bool isOpen() const { return m_mysql != nullptr; }
    /// The server or the network ended the session (it was not closed here); open() clears it.
    bool isLost() const { return m_lost; }
    /// Called once when the session is found lost, after the connection has closed itself, on
    /// the connection's thread, from inside the call that found it; it must not use the connection.
    void setLostHook(std::function<void()> hook) { m_lostHook = std::move(hook); }
    /// Whether the error that told of the loss reached the user. Every error of the loss tells
    /// all of it until the event loop has turned once after the first: whichever of them the
    /// action that found it shows, a check it made first and swallowed does not leave the user
    /// only the reminder. A caller that swallowed it in a turn of its own (a background read, a
    /// keep-alive probe) sets false, so that the next statement tells all of it again.
    void setLossShown(bool shown);
    const ConnectParams& params() const { return m_params; }

    /// The database the session is in, as the server last told (a USE included); empty when
    /// none or closed.
    QString currentDatabase() const;
    /// The server's id of this session (CONNECTION_ID()), 0 when closed.
    quint64 threadId() const { return m_threadId; }
    /// The server's version text ("10.11.19-MariaDB-0+deb12u1").
    QString serverVersion() const { return m_serverVersion; }
    /// Which family the server is of, by its version text; Unknown before a logon.
    ServerFamily serverFamily() const { return m_family; }
    /// major * 10000 + minor * 100 + patch.
    unsigned long serverVersionNumber() const;

    void setAutocommit(bool on);
    /// The statement setAutocommit() sends, for a caller that sends it with others.
    static QByteArray autocommitStatement(bool on);
    bool autocommit() const;
    void startTransaction();
    void commit();
    void rollback();
    /// The server reports an open transaction on this session.
    bool inTransaction() const;
    /// What the open transaction has written, as the server told with its replies (the session
    /// asks it to report the transaction's state): what a loss or a rollback would take back.
    PendingWrites pendingWrites() const { return m_pending; }
    /// The statements that wrote in the open transaction, as far as its replies told (each its
    /// first words), oldest first.
    const QStringList& pendingChanges() const { return m_changes; }
    /// Checks the session is alive; throws (and closes) when it is not.
    void ping();

    /// Runs KILL QUERY for the session `threadId` (another connection's threadId()), which stops
    /// that session's running statement with error 1317 and leaves the session open.
    void killQuery(quint64 threadId);
    /// Opens a short connection with `params` and runs killQuery(threadId) on it. Safe to call
    /// from any thread.
    static void cancelQuery(const ConnectParams& params, quint64 threadId);

    /// Runs a statement that is sent as it stands (no parameters) and discards any rows.
    ExecResult execute(const QString& sql);
    /// The same for a statement already in the session's character set.
    ExecResult executeRaw(const QByteArray& sql);
    /// Sends a statement without waiting for the server's answer, so that the caller can go on
    /// working while the server runs it; finishSent() reads the answer. Any other use of the
    /// connection first reads that answer and keeps it (or its error) for finishSent().
    void sendAhead(const QByteArray& sql);
    /// The answer to the statement of sendAhead(), as executeRaw() would have given it, or its
    /// error thrown; an empty result when nothing was sent ahead.
    ExecResult finishSent();
    /// Waits up to `timeoutMs` for the server to begin answering the statement of sendAhead();
    /// true once it has (or nothing is outstanding, or the link failed: finishSent() tells), so
    /// that a caller can keep its window live and stop a statement that waits.
    bool answerReady(int timeoutMs) const;
    /// A statement sent ahead whose answer has not been read: any other use of the session now
    /// would wait for it.
    bool answerOutstanding() const { return m_ahead == Ahead::Sent; }
    /// Runs a statement that is sent as it stands and returns its first result set.
    std::unique_ptr<DataSet> openDataSet(const QString& sql, const FetchOptions& options);
    std::unique_ptr<DataSet> openDataSet(const QString& sql);
    /// The same for a statement already in the session's character set. `trailing` statements
    /// of the program's own leave with it, before its answer is read, so that what the caller
    /// will want next (the keys of the table the result comes from) costs no wait of its own:
    /// their answers are read once the statement's are, and takeTrailing() hands them over
    /// until the next statement is sent. They run whether the statement succeeds or not.
    /// `leading` ones go out the same way just before it, for what must be read of the session
    /// as the statement found it (its sql_mode); takeTrailing() hands their answers over too.
    std::unique_ptr<DataSet> openDataSetRaw(const QByteArray& sql, const FetchOptions& options,
                                            const QList<QByteArray>& trailing = {},
                                            const QList<QByteArray>& leading = {});

    /// One statement's answer in a pipeline.
    struct Answer {
        std::unique_ptr<DataSet> rows;  ///< its first result set, read whole; null when it has none
        ExecResult status;              ///< the counts it reports
        std::optional<DatabaseError> error;
    };
    /// Sends statements of the program's own (each one whole statement) one after another
    /// without waiting, then reads their answers in order: one wait for the server where each
    /// would otherwise wait for its own. Each runs as if sent alone: one that fails does not
    /// stop the others, its error is its answer. A lost session throws. After an open() whose
    /// character set was not yet confirmed, a server that lacks utf8mb4 runs the statements
    /// again once the session has fallen back to utf8: they must be reads or session settings.
    /// Meant for texts of a few kilobytes: the server answers the first while the last may
    /// still be on its way, so far more than the sockets' buffers could hold both sides up.
    std::vector<Answer> pipeline(const QList<QByteArray>& statements);
    /// The answer to `sql` when it went out as a trailing or leading statement of the last
    /// statement sent (a trailing one's waits for the rest of that statement's result); nothing
    /// when it did not or when another statement has been sent since.
    std::optional<Answer> takeTrailing(const QByteArray& sql);
    /// Runs a statement and returns every result set it produces, each read completely;
    /// `status`, when given, gets the counts the statement itself reports.
    std::vector<std::unique_ptr<DataSet>> openAllRaw(const QByteArray& sql, ExecResult* status = nullptr);
    /// Runs statements of the program's own (never a user's text: each must be one whole
    /// statement) in one call to the server, where each would otherwise wait for its own answer:
    /// the session takes several statements for this call only (switched on and off around it,
    /// two short exchanges). Returns the result sets of the statements that ran, in order, each
    /// read completely. The first statement that fails stops the call: `failed` gets its error
    /// (without `failed` it is thrown) and the statements after it do not run; a lost session
    /// throws.
    std::vector<std::unique_ptr<DataSet>> openBatchRaw(const QList<QByteArray>& statements,
                                                       std::optional<DatabaseError>* failed = nullptr);
    /// The fields a query would return, as the server describes them when it prepares the
    /// statement (nothing runs); empty for a statement that returns no rows.
    QList<Field> describe(const QByteArray& sql);

    /// The client library's escaping for the session's character set and sql_mode (no quotes).
    QByteArray escape(const QByteArray& bytes) const;
    /// `text` as a quoted, escaped string literal in the session's character set; text that
    /// set cannot hold comes as a UTF-8 hex literal with an introducer. The bytes are meant to be
    /// spliced into a statement already in the session's set (Query does that), never decoded
    /// back into a QString: the escaping is only valid for those exact bytes.
    QByteArray quoteText(const QString& text) const;
    /// A name in backticks, inner backticks doubled.
    QByteArray quoteName(const QString& name) const;
    /// Statement text in the session's character set; throws DatabaseError naming a character
    /// the set cannot hold.
    QByteArray encode(QStringView text) const { return m_codec.encode(text); }
    QString decode(const char* data, qsizetype size) const { return m_codec.decode(data, size); }
    QString decode(const QByteArray& bytes) const { return m_codec.decode(bytes); }
    const detail::TextCodec& codec() const { return m_codec; }
    /// While on, the names (lower case) of the system variables that the server reports a
    /// statement changed are gathered: those session_track_system_variables names. Switching it
    /// on empties the names gathered before.
    void gatherChangedVariables(bool on);
    const QSet<QString>& changedVariables() const { return m_changedVariables; }
    /// False under the server's NO_BACKSLASH_ESCAPES mode.
    bool backslashEscapes() const;
    /// True under the server's ANSI_QUOTES mode ("…" is a name), as its last answer said.
    bool ansiQuotes() const;
    /// Switches the session's character set as the client library does (so that its escaping
    /// follows), and the text conversion with it. Throws DatabaseError when the server refuses
    /// the set, which then stays as it was.
    void setCharacterSet(const QString& characterSet);
    /// Whether the session takes several statements in one text, as the mysql client's sessions
    /// do: for a script the user runs as that client would, never for the program's own texts.
    void setMultiStatements(bool on);
    /// What the last statement run through execute(), executeRaw() or openAllRaw() reported.
    const ExecResult& lastResult() const { return m_lastResult; }

    // For Query and DataSet.
    st_mysql* handle() const { return m_mysql; }
    /// Sends one statement (with `trailing` and `leading` ones, see openDataSetRaw()); afterwards
    /// the caller reads its results with nextResult().
    void send(const QByteArray& sql, const QList<QByteArray>& trailing = {}, const QList<QByteArray>& leading = {});
    /// The next result of the statement sent: a result set (streamed), or nullptr with `exec`
    /// filled for a statement without rows. False when the statement has no more results.
    bool nextResult(st_mysql_res** result, ExecResult* exec);
    /// Reads and discards every result still pending of the statement sent.
    void drainResults();
    /// The session's last error.
    DatabaseError lastError(const QString& statement = QString()) const;
    /// Throws `error`; closes the connection first when the error says it is lost.
    [[noreturn]] void fail(const DatabaseError& error);
    [[noreturn]] void raiseError(const QString& statement = QString()) { fail(lastError(statement)); }
    /// Throws when closed.
    void ensureOpen() const;
    /// Called with a statement's bytes once the server has accepted it (its first result is
    /// there), on the connection's thread; the owner hears of what the session changed. The
    /// hook must not use the connection.
    void setSentHook(std::function<void(const QByteArray&)> hook) { m_sentHook = std::move(hook); }
    /// A streaming data set registers itself; the connection finishes it before the next statement.
    void setStreaming(DataSet* dataSet) { m_streaming = dataSet; }
    /// Reads the answers behind an own read whose rows have all been read (FetchOptions::ownRead).
    void readOwnReadEnd();
    /// A result set's last row has been read (its end, not an error): the session's state as
    /// its end tells, and the transaction's state sent behind it (see wantsStateBehind()).
    void rowsEnded();
    DataSet* streaming() const { return m_streaming; }
    void attach(DataSet* dataSet) { m_dataSets.insert(dataSet); }
    void detach(DataSet* dataSet);
    /// A data set of this thread that reads the rest of its rows in idle time, from its first
    /// block to its end: the waits of the thread's other sessions serve it.
    static void addIdleReader(DataSet* dataSet);
    static void removeIdleReader(DataSet* dataSet);
    /// The next row of a result this session streams, as mysql_fetch_row gives it; its wait
    /// serves the other sessions' idle readers.
    char** fetchRow(st_mysql_res* result) { return fetchRow(result, readsAlone()); }
    /// The same, with readsAlone() asked once by a caller that reads many rows in a loop that
    /// runs no events (no other session's reader can start meanwhile).
    char** fetchRow(st_mysql_res* result, bool alone);
    /// Whether the session's rows are read with the library's blocking calls: no other
    /// session's data set reads in idle time, or the session runs TLS.
    bool readsAlone() const;
    /// Waits until the session meets `status` (the client library's MYSQL_WAIT_… flags of a
    /// non-blocking call) and returns the flags met, MYSQL_WAIT_TIMEOUT once the library's
    /// timeout has passed; meanwhile the other sessions' idle readers go on reading.
    int waitServing(int status);

private:
    /// Reads whatever the session still owes before a new command goes out: the character
    /// set's confirmation, the answer sent ahead, a streaming result, further results and the
    /// trailing statements' answers (kept for takeTrailing() only while `keepTrailing`).
    void settle(bool keepTrailing = false);
    /// Sends the SET NAMES that open() left for the next call and settles its answer.
    void confirmCharset();
    /// Its answer: nothing when the server took the set, else its refusal; a lost session
    /// closes and throws.
    std::optional<DatabaseError> charsetAnswer();
    /// After the server refused the set: utf8 where "utf8" was asked for and widened, else the
    /// connection closes and `refusal` is thrown.
    void fallBackFrom(const DatabaseError& refusal);
    /// Reads the answer to one statement sent without waiting.
    Answer readAnswer(const QByteArray& sql);
    void readTrailing();
    /// Writes each statement without waiting for an answer; they leave together.
    void sendWithoutWaiting(const QList<QByteArray>& statements);
    void finishStreaming();
    /// A data set of another session of this thread reads in idle time.
    bool othersReading() const;
    /// mysql_real_query, mysql_read_query_result and mysql_next_result, waiting in waitServing
    /// while another session's data set reads in idle time.
    int realQuery(const QByteArray& sql);
    int readQueryResult();
    int nextResultOf();
    void readAnswerHead(const QByteArray& sql);
    void answerBegun(const QByteArray& sql);
    void settleSentAhead();
    ExecResult readAllResults();
    unsigned serverStatus() const;
    std::unique_ptr<DataSet> makeDataSet(st_mysql_res* result, const FetchOptions& options);
    DatabaseError notConnectedError(const QString& statement = QString()) const;
    /// An error the server or the client library raised on this session, read as this server's.
    DatabaseError serverError(unsigned number, const char* sqlState, const QString& message,
                              const QString& statement = QString()) const;

    st_mysql* m_mysql = nullptr;
    ConnectParams m_params;
    detail::TextCodec m_codec;
    quint64 m_threadId = 0;
    bool m_multiStatements = false;  // the server takes several statements in one text
    QString m_serverVersion;
    ServerFamily m_family = ServerFamily::Unknown;
    bool m_resultsPending = false;  // a statement was sent and not all of its results were read
    bool m_firstResult = false;     // nextResult() has not yet returned the sent statement's first
    DataSet* m_streaming = nullptr;
    std::set<DataSet*> m_dataSets;
    std::function<void(const QByteArray&)> m_sentHook;
    std::function<void()> m_lostHook;
    bool m_lost = false;
    PendingWrites m_lostPending = PendingWrites::None;  // what the loss took back
    QStringList m_lostChangeList;
    QString m_lostXa;  // what became of the XA transactions it had prepared
    void noteSent(const QByteArray& sql);

    // The transaction's state as the server reports it with each OK reply
    // (session_track_transaction_info); a result set's end carries no report.
    bool m_gatherVariables = false;
    QSet<QString> m_changedVariables;
    bool m_tracking = false;                             // the server reports it, and nobody changed that
    PendingWrites m_pending = PendingWrites::None;       // what the open transaction has written
    PendingWrites m_lastReported = PendingWrites::None;  // the server's last report
    QStringList m_changes;                               // statements that wrote in it
    struct Savepoint {
        qsizetype changes = 0;
        PendingWrites pending = PendingWrites::None;
    };
    std::vector<std::pair<QString, Savepoint>> m_savepoints;
    // The server reported that the transaction wrote (its state's "W") for a statement that
    // reported no rows: a DELETE that matched none and LOCK TABLES set it too. Whether rows were
    // changed is asked of the server once the statement's answer is read; m_writesChecked: asked,
    // and none were, since the last statement.
    bool m_writesChecked = false;
    bool writesUnconfirmed() const;
    // The program's own questions about the user's statement, before it is sent and once its
    // answer is read: the transactions it ended inside (a procedure's COMMIT), the XA
    // transactions it prepared.
    std::optional<qint64> m_endsBefore;
    std::optional<QStringList> m_xaBefore;
    QStringList m_xaHeld;  // XA transactions this session prepared, as XA RECOVER FORMAT='SQL' shows them
    QString m_changeNote;  // said after the next change recorded
    QString m_unconfirmedChange;  // the statement that may have written what is not yet confirmed
    bool m_readingTrailing = false;
    /// A question of the program's own on the free session, read past the account of the
    /// user's statements; its rows as text, nothing when the server refuses it. A lost session
    /// throws.
    std::optional<std::vector<QStringList>> askRaw(const QByteArray& sql);
    std::optional<qint64> askEnds();
    std::optional<QStringList> askPreparedXa();
    /// Before a user's statement goes out: what must be known of the session as it stands.
    void beforeStatement(const QByteArray& sql);
    /// Once its answer is all read (the session is free again): what it did to the transaction.
    void statementEnded();
    void confirmWrites();
    void noteXa();
    QByteArray m_answering;         // the statement whose answer is being read
    QByteArray m_lastAnswered;      // the last one that was not the state's question
    bool m_answerRecorded = false;  // m_lastAnswered is in m_changes
    int m_unread = 0;               // statements sent whose answer has not begun to be read
    void answering(const QByteArray& sql);
    void enableTracking();
    void readTrackingAnswer();
    void noteOk(quint64 affectedRows);
    void noteRowsEnd();
    void noteSavepoint();
    void recordChange();
    /// The transaction ended: nothing is pending. `keepSavepoints` where the server's transaction
    /// has begun all the same (autocommit off) and keeps the savepoints set in it.
    void forgetTransaction(bool keepSavepoints = false);
    /// The state's question goes behind `sql`: a statement that may answer with rows (their end
    /// tells nothing of what the transaction wrote) on a session whose transaction may be open.
    bool wantsStateBehind(const QByteArray& sql) const;
    /// Reads the answer of the state's question sent behind the last statement, once that
    /// statement's results are all read.
    void readStateBehind();
    /// What became of the transaction after a statement failed, asked of the server where the
    /// session is free for it; the error's message with it.
    QString accountOfFailure(const DatabaseError& error);
    QString m_lostDetail;              // the client library's text for the loss
    // How far the full account of the loss went: given in the current turn of the event loop
    // (told once the turn is over, by a queued call that may outlive the connection), or told.
    enum class LossTold { No, ThisTurn, Yes };
    std::shared_ptr<LossTold> m_lossTold = std::make_shared<LossTold>(LossTold::No);
    void lossToldThisTurn() const;
    // The SET NAMES that open() left for the next call to send; "utf8" was widened.
    QByteArray m_charsetQuestion;
    bool m_widened = false;
    // Trailing statements whose answers are still on the way, and those read and not yet taken.
    QList<QByteArray> m_trailingSent;
    std::vector<std::pair<QByteArray, Answer>> m_trailingRead;
    // A statement of sendAhead() whose answer finishSent() has not yet handed over.
    enum class Ahead { None, Sent, Read } m_ahead = Ahead::None;
    QByteArray m_aheadSql;
    ExecResult m_aheadResult;
    ExecResult m_lastResult;
    std::optional<DatabaseError> m_aheadError;
};

}  // namespace db
