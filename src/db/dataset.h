#pragma once

#include "db/execresult.h"
#include "db/field.h"
#include "db/rowstore.h"
#include "db/textcodec.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

struct st_mysql_res;

namespace db {

class Connection;

/// How many rows a data set reads when it opens, and where it stops.
struct FetchOptions {
    qsizetype initialRows = -1;  ///< rows read at open; -1 reads all (the session is then free)
    qsizetype rowLimit = 0;      ///< at most this many rows are kept; 0: no limit
};

/// The rows of one result set with their field metadata, a current record, and editing that
/// writes UPDATE/INSERT/DELETE back to the origin table.
///
/// Rows arrive from the server in blocks (fetchMore), so the first rows can be shown before the
/// last arrive; until all are read the connection streams for this data set, and any other
/// statement on it reads the rest first. Cells are kept in a RowStore in the server's text form
/// and converted to QVariant only when read.
///
/// Writing back: the table is that of the first field with an origin table (or the one set
/// with setUpdateTable()). Records are found by the table's primary key, or else by a unique
/// key of NOT NULL columns, when the result holds all its columns; otherwise by every column of
/// the table in the result (NULL-safe <=>) with LIMIT 1. A statement that finds no record
/// raises DatabaseError RecordNotFound. Failures carry the statement (DatabaseError::statement()).
/// Nothing commits: the connection's autocommit or its caller decides.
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
    /// Marks a field read-only (or writable again, when it belongs to the update table).
    void setFieldReadOnly(int index, bool readOnly);

    // Rows
    /// Rows held: read so far plus inserted, less deleted.
    qsizetype recordCount() const { return m_rows.rowCount(); }
    /// True while more rows may come from the server.
    bool canFetchMore() const { return m_result != nullptr; }
    /// Reads up to `rows` more rows (all when negative); returns how many were added.
    qsizetype fetchMore(qsizetype rows);
    void fetchAll() { fetchMore(-1); }
    /// True when the row limit stopped the reading while the server had more rows.
    bool isLimited() const { return m_limited; }
    qsizetype rowLimit() const { return m_rowLimit; }

    bool isNull(qsizetype row, int field) const;
    /// The value as a QVariant of the field's kind (see Field::Kind); NULL is a null QVariant.
    QVariant value(qsizetype row, int field) const;
    /// The cell's bytes as the server sent them (empty for NULL).
    QByteArray bytes(qsizetype row, int field) const;
    /// The same bytes without a copy; valid until the data set changes.
    QByteArrayView bytesView(qsizetype row, int field) const;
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
    /// The data set can be changed: not read-only and it has an update table.
    bool canModify() const;
    QString updateDatabase() const { return m_updateDatabase; }
    QString updateTable() const { return m_updateTable; }
    /// Locates written records by every column of the table in the result (NULL-safe, with
    /// LIMIT 1) even when a key is known: the user's choice to see a row changed under them.
    void setLocateByAllFields(bool on) { m_allFields = on; m_key = WriteKey(); }
    bool locateByAllFields() const { return m_allFields; }
    /// Chooses the table written back to; fields of other tables become read-only.
    void setUpdateTable(const QString& database, const QString& table);

    void edit();
    /// Inserts an empty record before the current one (at the end when there is none).
    void insert();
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

private:
    friend class Connection;
    DataSet(Connection* connection, st_mysql_res* result, const FetchOptions& options);

    struct WriteKey {
        bool resolved = false;
        std::vector<int> fields;  // key fields; empty: match every column of the table
    };

    void readFields(st_mysql_res* result);
    void endStream();
    void abandonStream();
    void connectionGone() { m_connection = nullptr; }
    Connection& writableConnection();
    void checkModify();
    void resolveKey();
    bool isTableField(int index) const;
    QByteArray tableName() const;
    QByteArray keyCondition(const RowValues& values) const;
    QByteArray whereClause(const RowValues& original, bool* limitOne);
    int requireField(const QString& name) const;
    ExecResult run(const QByteArray& sql);
    void refreshValues(RowValues& values);
    void refreshPending();
    void refreshBlock(const std::vector<quint32>& ids);
    void setState(State state);
    void removeStoredRow(qsizetype row);
    void beginEdit(State state, qsizetype row);
    [[noreturn]] void stateError(const char* operation) const;

    Connection* m_connection = nullptr;
    detail::TextCodec m_codec;
    st_mysql_res* m_result = nullptr;
    QList<Field> m_fields;
    RowStore m_rows;
    qsizetype m_rowLimit = 0;
    bool m_limited = false;

    qsizetype m_current = -1;
    bool m_bof = true;
    bool m_eof = true;

    State m_state = State::Browse;
    bool m_readOnly = false;
    QString m_updateDatabase;
    QString m_updateTable;
    WriteKey m_key;
    bool m_allFields = false;
    qsizetype m_editRow = -1;
    RowValues m_buffer;
    std::vector<bool> m_modified;
    QString m_lastStatement;
    quint64 m_writeCount = 0;
    int m_bulkDepth = 0;
    std::vector<quint32> m_pendingRefresh;  // row ids posted in bulk, not re-read yet
};

}  // namespace db
