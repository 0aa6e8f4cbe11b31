#pragma once

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/execresult.h"
#include "db/field.h"
#include "db/rowstore.h"
#include "db/textcodec.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QSocketNotifier;
struct st_mysql_res;

namespace db {

namespace detail {
/// The fields of a result (or of a prepared statement's result description).
QList<Field> readFields(st_mysql_res* result, const TextCodec& codec);
}

/// How many rows a data set reads when it opens, and where it stops.
struct FetchOptions {
    qsizetype initialRows = -1;  ///< rows read at open; -1 reads all (the session is then free)
    qsizetype rowLimit = 0;      ///< at most this many rows are kept; 0: no limit
    /// Bytes the whole process may hold (resident) while rows past the first `initialRows` are
    /// kept; the rows beyond are read and dropped (see DataSet::droppedRows()). 0: no budget.
    qint64 memoryBudget = 0;
    /// The program's own read (a statement it made up: a table's rows, a sort, a total, a plan),
    /// not one the user wrote. With autocommit off such a read begins a transaction that holds
    /// its tables' metadata locks, and nobody would end it: on a session with no transaction
    /// open, a ROLLBACK goes out right behind the statement, in the same exchange. The server
    /// runs it once the last row has been read, so it ends the read's transaction and nothing
    /// else; the answer is read as the rows end. A session with a transaction open keeps it.
    bool ownRead = false;

    /// A share of the memory this machine has: half of it, so that a result far larger than
    /// memory never ends the program.
    static qint64 defaultMemoryBudget();
};

/// The process's resident memory in bytes, 0 when the system does not tell.
qint64 residentBytes();

/// The rows of one result set with their field metadata, a current record, and editing that
/// writes UPDATE/INSERT/DELETE back to the origin table.
///
/// Rows arrive from the server in blocks (fetchMore), so the first rows can be shown before the
/// last arrive; until all are read the connection streams for this data set, and any other
/// statement on it reads the rest first. A data set left partly read on a thread that runs an
/// event loop reads the rest there a short slice at a time (rowsInserted as for fetchMore), so
/// the server never waits on the session: a server blocked writing a result ends the session
/// after its net_write_timeout, and holds the statement's locks until then. An error of that
/// reading is kept and thrown by the next fetchMore (canFetchMore() stays true until then).
/// With a memory budget (FetchOptions::memoryBudget) the rows past it are read all the same and
/// dropped: the data set then holds the result's first rows (isDroppingRows()).
/// Cells are kept in a RowStore, which gives back the server's text form, and converted to
/// QVariant only when read.
///
/// Writing back: the table is that of the first field with an origin table (or the one set
/// with setUpdateTable()), taken with its alias: a field belongs to it by its origin (database,
/// table, column) and the alias, never by its label. Each row of the result must name one row
/// of that table, so the result can be changed only when
///  - the table appears in the result under one alias only (a self-join cannot be written), and
///  - the table's primary key, or a unique key of NOT NULL columns, is in the result whole;
///    a table without any such key is matched by every column of it in the result.
/// Otherwise the data set is read-only and writeRefusal() says why; fieldRefusal() and
/// rowRefusal() say why one column or one record cannot be changed. The table's keys, columns
/// and kind are read on the data set's own session (which sees a temporary table that hides
/// one of the catalog), and the server is asked which columns it would update (a view's).
///
/// A write proves itself at the server: the statement names its row by the key, and, when
/// rows are located by all fields (setLocateByAllFields()) or the table has no key, by every
/// other column of the table the result shows as well (NULL-safe; FLOAT and DOUBLE by the text
/// the server sent; a long value by its MD5); it runs inside a savepoint (a transaction of its
/// own under autocommit), and stands only when the server reports exactly one row found (the
/// connection's CLIENT_FOUND_ROWS) and no warning (a value cut or changed). Otherwise it is
/// taken back to where it began, and the error says why: RecordNotFound when no row has the
/// values named (another session changed or removed it, or the result does not show the row as
/// the table holds it), AmbiguousRecord when several do, the server's error or warnings else.
/// A keyless write, and one where no savepoint can be taken, counts the rows first and runs
/// with LIMIT 1, so a table without transactions never sees two rows changed. After a write,
/// every other record that shows the same table row shows what the server holds; a write
/// through a view emits viewWritten(), since only the statement read again shows which other
/// records it reached. Failures carry the statement (DatabaseError::statement()). Nothing
/// commits beyond the write's own transaction under autocommit: the caller decides.
///
/// Interface thread only (or the one thread that owns the connection). Row and field indexes
/// are 0-based.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };
    Q_ENUM(State)

    ~DataSet() override;

    // Fields
    int fieldCount() const { return int(m_fields.size()); }
    const Field& field(int index) const { return m_fields[index]; }
    const QList<Field>& fields() const { return m_fields; }
    /// The index of the field of that name (without case), or -1.
    int fieldIndex(const QString& name) const;
    /// Marks a field read-only (or writable again, when it belongs to the update table and
    /// nothing else keeps it read-only); Reason says why, for fieldRefusal().
    void setFieldReadOnly(int index, bool readOnly, const QString& reason = QString());

    // Rows
    /// Rows held: read so far plus inserted, less deleted.
    qsizetype recordCount() const { return m_rows.rowCount(); }
    /// True while more rows may come from the server into the data set (or a failed read's
    /// error is still to be told by fetchMore). False once the memory budget was reached: the
    /// rest is then only read and dropped.
    bool canFetchMore() const { return (m_result != nullptr && !m_dropping) || m_deferredError.has_value(); }
    /// True while the session still streams this data set's result (rows kept or dropped).
    bool isReading() const { return m_result != nullptr; }
    /// Reads up to `rows` more rows (all when negative); returns how many were added. Past the
    /// memory budget a positive count stops; a negative one reads the rest and drops it, so the
    /// session is free afterwards.
    qsizetype fetchMore(qsizetype rows);
    void fetchAll() { fetchMore(-1); }
    /// Reads every row the data set will keep; past the memory budget the rest is left to the
    /// idle-time reading, which drops it.
    void fetchKept();
    /// True when the row limit stopped the reading while the server had more rows.
    bool isLimited() const { return m_limited; }
    /// True when the rows stopped coming part way (a lost session, a server error): the data set
    /// holds only the rows before the failure, and readStopped() told of it.
    bool isIncomplete() const { return m_incomplete; }
    /// The failure that stopped the rows (isIncomplete()).
    QString stopReason() const { return m_stopReason; }
    qsizetype rowLimit() const { return m_rowLimit; }
    /// True once the memory budget stopped the keeping of rows: the data set holds the first
    /// rows of the result only.
    bool isDroppingRows() const { return m_dropping; }
    /// Rows of the result kept before the memory budget stopped the keeping (the first rows).
    qsizetype keptRows() const { return m_keptRows; }
    /// Rows read past the memory budget and not kept, so far.
    qsizetype droppedRows() const { return m_droppedRows; }
    qint64 memoryBudget() const { return m_memoryBudget; }

    bool isNull(qsizetype row, int field) const;
    /// The value as a QVariant of the field's kind (see Field::Kind); NULL is a null QVariant.
    QVariant value(qsizetype row, int field) const;
    /// The cell's bytes as the server sent them (empty for NULL).
    QByteArray bytes(qsizetype row, int field) const;
    /// The same bytes without a copy; valid until the data set changes, and for a number or
    /// date column (stored packed, see RowStore) until the next read of that field's cells.
    QByteArrayView bytesView(qsizetype row, int field) const;
    /// A cell's bytes (null data: NULL) read as value() reads the field's cells.
    QVariant cellValue(int field, QByteArrayView raw) const;
    /// Whether text fields' bytes are UTF-8 (the connection's character set), so a reader of
    /// bytesView() may decode them itself.
    bool textIsUtf8() const { return m_codec.isUtf8(); }

    // Current record
    /// The current record's position, -1 when there is none.
    qsizetype recNo() const { return m_current; }
    /// Moves to a record; posts a pending edit first. Clamped to the records held.
    void setRecNo(qsizetype row);
    void first() { setRecNo(0); }
    void last();
    /// Moves to the next record, fetching more when needed; sets eof() at the end.
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return recordCount() == 0; }

    /// The current record's value (the edit buffer while editing).
    QVariant value(int field) const;
    QVariant value(const QString& fieldName) const;
    bool isNull(int field) const;

    // Editing
    State state() const { return m_state; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    /// The data set can be changed: not read-only, it has an update table, and nothing known
    /// so far keeps its rows from naming one table row each (see checkWritable()).
    bool canModify() const;
    /// Decides now whether the result can be written back (reads the table's keys, and so the
    /// rest of a result still streaming) and returns canModify().
    bool checkWritable();
    /// Asks the server once which columns of the table it would update and whether it would
    /// delete from it (a view over a derived table, a view's computed column, a right the user
    /// lacks), so that an edit is refused with the program's reason before anything is typed.
    /// checkModify() asks it before every change; the grid, as an edit starts. Returns
    /// canModify().
    bool probeColumns();
    /// The statements that read the keys, the columns and the kind of a table written back to
    /// (the current database for an empty one), on the session that writes. Sent as trailing
    /// statements of the one that makes the data set (Query::open()), they are answered
    /// without a wait of their own when the table is the one the data set writes to.
    static QList<QByteArray> keyQueries(const Connection& connection, const QString& database, const QString& table);
    /// Why the result cannot be written back, in Japanese; empty when it can, or when only the
    /// user's read-only switch keeps it from being changed.
    QString writeRefusal() const;
    /// Why a field cannot be changed (another table's column, an expression, a generated
    /// column, …); empty when it can, or when the whole result cannot (writeRefusal()).
    QString fieldRefusal(int field) const;
    /// Why a record names no row of the table (its key is NULL: a row an outer join added);
    /// empty when it names one.
    QString rowRefusal(qsizetype row) const;
    QString updateDatabase() const { return m_updateDatabase; }
    QString updateTable() const { return m_updateTable; }
    /// Locates the row a write changes by every column of the table the result shows, the key
    /// too ("All"), and counts the rows it would reach before it runs (running it with LIMIT 1),
    /// as a keyless write always does; off ("KeyOnly", the default), a table with a key is
    /// written by its key alone.
    void setLocateByAllFields(bool on) { m_allFields = on; }
    bool locateByAllFields() const { return m_allFields; }
    /// Whether a row of the table may show in several records (the statement joins it to other
    /// tables): a write then shows in every record of that row. True until a caller that read
    /// the statement knows better; a single table spares the walk over every record.
    void setRowsMayRepeat(bool on) { m_rowsMayRepeat = on; }
    /// Chooses the table written back to; fields of other tables become read-only.
    void setUpdateTable(const QString& database, const QString& table);
    /// Replaces where the columns come from (origin column, table, alias, database) by Origins,
    /// the same columns in the same order as the caller knows them better than the server's
    /// description of this result (the statement before it was wrapped, names the statement
    /// defines taken out); a column without an origin there is never written. The update table
    /// is chosen again; when none is left, writeRefusal() gives Refusal (when not empty).
    void setOrigins(const QList<Field>& origins, const QString& refusal);

    void edit();
    /// Inserts an empty record before the current one (at the end when there is none).
    void insert();
    /// Inserts an empty record after the current one (at the end when there is none), so that
    /// records inserted one after another stand in the order they were inserted.
    void insertAfter();
    /// Inserts an empty record after the last one.
    void append();
    void setValue(int field, const QVariant& value);
    void setValue(const QString& fieldName, const QVariant& value);
    /// Writes the edit or insertion to the server and returns to Browse.
    void post();
    /// Drops the edit, or the inserted record, and returns to Browse.
    void cancel();
    /// Deletes the current record on the server and from the data set.
    void deleteRecord();
    /// Deletes the records of Bookmarks, in that order, as one change: all of them go, or (the
    /// server refusing one) none does, and the error names the record that stopped it and says
    /// what became of the session's transaction. Bookmarks of records no longer held are left
    /// out. A table without transactions cannot take back the rows it already deleted: those
    /// stay deleted, leave the data set too, and the error says how many.
    void deleteRecords(const QList<QByteArray>& bookmarks);
    /// Inserts Count records, the first before the current record and each next after the one
    /// before, Fill(k) setting the values of the k-th (0-based) while it is being inserted, and
    /// writes them as one change: all of them stand, or (the server refusing one, or Fill
    /// throwing) none does, and the error names the record that stopped it and says what became
    /// of the session's transaction. A table without transactions keeps the records written
    /// before the failure: the server is asked which stand, they stay in the data set, and the
    /// error names them.
    void insertRecords(qsizetype count, const std::function<void(qsizetype)>& fill);
    /// The last statement that post() or deleteRecord() sent (or tried to).
    QString lastStatement() const { return m_lastStatement; }
    /// True while editing or inserting after a value was set.
    bool isModified() const;
    /// Between beginBulkPost() and endBulkPost() post() stores the values it sent and leaves
    /// the re-read of what the server stored (defaults, triggers, conversions) to
    /// endBulkPost(), which reads the posted records back a block at a time instead of one
    /// statement per record. Pairs nest; call endBulkPost() on failure too.
    void beginBulkPost() { ++m_bulkDepth; }
    void endBulkPost();
    /// Counts the UPDATE, INSERT and DELETE statements this data set ran successfully, so a
    /// caller can tell whether its own action wrote anything (and needs a commit).
    quint64 writeCount() const { return m_writeCount; }
    /// The connection the data set reads from and writes to; null once it is gone.
    Connection* connection() const { return m_connection; }

    // Bookmarks: an opaque byte string per record that survives inserts, deletes and fetches.
    QByteArray bookmark() const;
    QByteArray bookmark(qsizetype row) const;
    bool gotoBookmark(const QByteArray& bookmark);
    bool bookmarkValid(const QByteArray& bookmark) const;
    /// The position of the record, or -1.
    qsizetype bookmarkRow(const QByteArray& bookmark) const;
    /// Orders bookmarks (<0, 0, >0); records read earlier come first, inserted ones after them.
    static int compareBookmarks(const QByteArray& a, const QByteArray& b);

    /// Bytes held by the rows.
    qsizetype memoryBytes() const { return m_rows.memoryBytes(); }

signals:
    // The "about to" signals come before a record is inserted or removed in the middle; rows
    // appended by fetching are already stored when both are sent, so a model must count its
    // rows itself (between the two signals) and not ask recordCount().
    void rowsAboutToBeInserted(qsizetype first, qsizetype last);
    void rowsInserted(qsizetype first, qsizetype last);
    void rowsAboutToBeRemoved(qsizetype first, qsizetype last);
    void rowsRemoved(qsizetype first, qsizetype last);
    void rowChanged(qsizetype row);
    void currentChanged(qsizetype row);
    void stateChanged(db::DataSet::State state);
    /// The rows stopped coming part way (isIncomplete()); sent once, after the rows read before.
    void readStopped();
    /// A write went through a view: other records may show the table rows it changed, which
    /// only the statement read again tells.
    void viewWritten();
    /// A write stood, but reading its record back by the key it wrote found no row (see the
    /// class notes): Message says so, and what the record now refuses.
    void keyMoved(qsizetype row, const QString& message);
    /// The memory budget stopped the keeping of rows, and later the last dropped row was read
    /// (isReading() false): sent once for each.
    void rowsDropped();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    friend class Connection;
    DataSet(Connection* connection, st_mysql_res* result, const FetchOptions& options);

    struct WriteKey {
        bool resolved = false;
        std::vector<int> fields;  // key fields; empty: match every column of the table
    };
    /// How a write is taken back when it does not prove itself.
    enum class Undo {
        Nothing,      // no savepoint could be taken: the write counts first
        ToSavepoint,  // a transaction was open: back to the savepoint taken before the write
        Rollback,     // the write began the transaction: all of it
        OwnTransaction,  // under autocommit the write runs in a transaction of its own
    };

    void readFields(st_mysql_res* result);
    void takeFirstOriginTable();
    void endStream();
    void abandonStream();
    /// Ends the statement still sending this result at the server, when stopping it loses
    /// nothing (m_stopAtClose).
    void stopAtServer();
    void takeOwnReadEnd();
    /// A row of the result into the store; false at its end (the stream is then ended, and
    /// error holds a failure to raise).
    bool takeRow(char** row, std::optional<DatabaseError>& error);
    bool withinBudget() const;
    /// After a read of the stream: tells of the dropping it began, or of the end of the rows
    /// dropped.
    void tellDropping(bool wasDropping);
    void announceRows(qsizetype first, qsizetype added);
    /// Reads rows in idle time; ready: the client library's wait flags the session now meets.
    void readAhead(int ready);
    /// At most a slice of rows into the store (past the memory budget, read and dropped);
    /// returns what the read then waits for (MYSQL_WAIT_…, 0 when it need not), with a failure
    /// to raise.
    int readSlice(int ready, std::optional<DatabaseError>& error);
    /// Rows read while a statement of another session waits for its server (Connection): a
    /// slice, kept in the store and announced at the event loop's next turn, since whoever hears
    /// of them might use that other session in the middle of its call. Returns what the read
    /// waits for next (MYSQL_WAIT_…); 0 once the rows have ended.
    int readWhileOthersWait(int ready);
    /// Tells of the rows stored and not yet announced, and of a stop not yet told.
    void announcePending();
    /// A failed read nobody asked for: its error waits for the reader who does.
    void keepReadError(const DatabaseError& error);
    /// Stops the idle-time reading until the session meets Events (MYSQL_WAIT_…).
    void waitForServer(int events);
    void stopWaiting();
    void serverReady(int ready);
    char** finishPendingRow();
    void connectionGone() { m_connection = nullptr; }
    Connection& writableConnection();
    void checkModify();
    void resolveKey();
    bool isTableField(int index) const;
    QByteArray tableName() const;
    void findUpdateTable();
    void readTableFacts(const DataSet& keys, const DataSet& columns, const DataSet& kind);
    QByteArray matchTerm(int field, const std::optional<QByteArray>& value) const;
    QByteArray keyCondition(const RowValues& values) const;
    QByteArray rowCondition(const RowValues& values) const;
    ExecResult write(const QByteArray& statement, const RowValues* located);
    Undo beginWrite(const QByteArray& first, std::vector<Connection::Answer>& answers);
    bool undoWrite(Undo undo);
    [[noreturn]] void failWrite(DatabaseError error, Undo undo, bool changed);
    void refuseWarnings(const ExecResult& result);
    void showWritten(qsizetype row, const RowValues& before);  // row -1: the write deleted it
    /// The stored record Row and every other showing its table row leave the data set.
    void dropDeletedRow(qsizetype row, const RowValues& before);
    /// The record at Row as the user knows it: its position and its key's values.
    QString recordText(qsizetype row) const;
    int requireField(const QString& name) const;
    /// The quoted names of the table's columns the result shows, comma-separated; Read gets
    /// their fields in that order.
    QByteArray tableColumnList(std::vector<int>& read) const;
    /// Reads the record's table row back by its key into Values; false when no row has that key
    /// (the record is then marked as moved, see keyMoved()).
    /// Written (the columns the write set) makes sure the row found is the one written: a key a
    /// trigger moved may name another row, which the values written do not match.
    bool refreshValues(RowValues& values, const std::vector<bool>* written = nullptr, bool inserted = false);
    /// The columns whose written values the row must still hold after the write: written, of
    /// the table, not a key column, not set by the server itself or a BEFORE trigger, and of a
    /// kind whose value compares as sent.
    /// All: every such column, whatever a trigger does; NotByTriggers: less those a BEFORE
    /// trigger names; AsBytes: text and binary strings only, whose bytes the server keeps.
    enum class Held { All, NotByTriggers, AsBytes };
    std::vector<int> heldColumns(const std::vector<bool>& written, bool inserted, Held which);
    /// The record at Row names no row by its key after the program's own write (an INSERT when
    /// Inserted): no later write may use that key.
    void markMoved(qsizetype row, const RowValues& values, bool inserted);
    /// The scope a batch of writes runs in (a savepoint in an open transaction, else a
    /// transaction it begins), so a failure halfway takes the whole batch back.
    struct BatchScope {
        bool open = false;  // a transaction was open before: the batch is a savepoint in it
        bool own = false;   // under autocommit the batch began a transaction of its own
        QByteArray savepoint;
    };
    BatchScope beginBatch(const QByteArray& savepoint, const QString& notStarted);
    void rollbackBatch(const BatchScope& scope);
    void commitBatch(const BatchScope& scope);
    QSet<QString> triggerColumns(bool insert);
    std::optional<QSet<QString>> readableTriggerColumns(bool insert);
    void readBackKeyless(qsizetype row, RowValues& values, bool inserted, const std::vector<bool>& written);
    void refreshPending();
    void refreshBlock(const std::vector<quint32>& ids, const QHash<quint32, std::vector<bool>>& written);
    void setState(State state);
    void removeStoredRow(qsizetype row);
    void beginEdit(State state, qsizetype row);
    void insertAt(qsizetype pos);
    [[noreturn]] void stateError(const char* operation) const;

    Connection* m_connection = nullptr;
    detail::TextCodec m_codec;
    st_mysql_res* m_result = nullptr;
    QList<Field> m_fields;
    RowStore m_rows;
    qsizetype m_rowLimit = 0;
    bool m_limited = false;
    qint64 m_memoryBudget = 0;
    qsizetype m_keptAtLeast = 0;  // rows kept whatever the budget (those read at open)
    RowStore::GrowthCheck m_mayGrow;
    bool m_dropping = false;
    bool m_ownRead = false;  // a ROLLBACK follows the statement (FetchOptions::ownRead)
    bool m_stopAtClose = false;  // the statement only reads: closing early may stop it at the server
    qsizetype m_keptRows = 0;
    qsizetype m_droppedRows = 0;
    QBasicTimer m_readAhead;
    QBasicTimer m_waitTimeout;
    QSocketNotifier* m_readReady = nullptr;
    QSocketNotifier* m_writeReady = nullptr;
    int m_pendingWait = 0;  // a row read begun in idle time waits for these (MYSQL_WAIT_…)
    bool m_waiting = false;  // the idle-time reading waits for the session's socket
    bool m_fetching = false;
    std::optional<DatabaseError> m_deferredError;  // a read of idle time failed; fetchMore tells
    qsizetype m_unannounced = 0;  // rows at the store's end read while another session waited
    // Whether rows were dropped before the reads of m_unannounced: what rowsDropped() is to tell.
    std::optional<bool> m_droppingBefore;
    bool m_announceQueued = false;
    bool m_incomplete = false;
    bool m_stopTold = false;
    QString m_stopReason;

    qsizetype m_current = -1;
    bool m_bof = true;
    bool m_eof = true;

    State m_state = State::Browse;
    bool m_readOnly = false;
    QString m_updateDatabase;
    QString m_updateTable;
    QString m_updateAlias;
    QString m_refusal;  // why the rows cannot be written back; empty: they can, as far as known
    QString m_originRefusal;  // why no column has an origin to write to (from setOrigins)
    std::vector<QString> m_fieldRefusals;  // why each field cannot be changed; empty: it can
    QString m_tableKind;  // the table's TABLE_TYPE (BASE TABLE, VIEW, SEQUENCE, …), once read
    bool m_probed = false;
    QString m_deleteRefusal;  // why the server would not delete from the table
    WriteKey m_key;
    /// Which columns of the table the server sets itself, by field (from the table's columns).
    enum class ServerSets : quint8 { Never, OnUpdate, Always };
    std::vector<ServerSets> m_serverSets;
    std::optional<QSet<QString>> m_insertTriggerColumns;
    std::optional<QSet<QString>> m_updateTriggerColumns;
    /// Records of a keyless table whose written row could not be read back (by row id): they
    /// show the values sent, which the server may have changed.
    QSet<quint32> m_unreadRows;
    bool m_locatingUnread = false;  // the write under way names such a record
    /// Records whose key the server changed at the program's own write (or whose row went):
    /// by row id, with the key they showed.
    QHash<quint32, QString> m_movedRows;
    bool m_inBatch = false;  // a batch owns the scope: a write's failure leaves telling to it
    bool m_allFields = false;
    bool m_rowsMayRepeat = true;
    qsizetype m_editRow = -1;
    RowValues m_buffer;
    std::vector<bool> m_modified;
    QString m_lastStatement;
    quint64 m_writeCount = 0;
    int m_bulkDepth = 0;
    std::vector<quint32> m_pendingRefresh;  // row ids posted in bulk, not re-read yet
    QHash<quint32, std::vector<bool>> m_pendingWritten;  // the columns each of them was given
};

}  // namespace db
