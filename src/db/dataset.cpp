#include "db/dataset.h"

#include "db/catalogreadscope.h"
#include "db/clientlib.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/sessionstate.h"
#include "db/sqlvalue.h"

#include <mysql.h>

#include <QAbstractEventDispatcher>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace db {

qint64 FetchOptions::defaultMemoryBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 2 : 0;
}

qint64 residentBytes()
{
    // /proc/self/statm: the program's size, then its resident pages.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return 0;
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

static Field::Kind kindOf(const MYSQL_FIELD& f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
        return Field::Kind::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return Field::Kind::Decimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return Field::Kind::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return Field::Kind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return Field::Kind::DateTime;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return Field::Kind::Time;
    case MYSQL_TYPE_YEAR:
        return Field::Kind::Year;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return Field::Kind::Bytes;
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_NULL:
        return Field::Kind::Text;
    default:
        return f.charsetnr == 63 ? Field::Kind::Bytes : Field::Kind::Text;
    }
}

// Numbers and dates are stored packed, which takes a third of their text or less; ZEROFILL
// numbers always come with leading zeros, so they stay text.
static std::vector<RowStore::CellForm> cellForms(st_mysql_res* result)
{
    const unsigned n = client().mysql_num_fields(result);
    const MYSQL_FIELD* fs = client().mysql_fetch_fields(result);
    std::vector<RowStore::CellForm> forms(n, RowStore::CellForm::Text);
    for (unsigned i = 0; i < n; ++i) {
        switch (kindOf(fs[i])) {
        case Field::Kind::Integer:
        case Field::Kind::Decimal:
        case Field::Kind::Float:
        case Field::Kind::Year:
            if (!(fs[i].flags & ZEROFILL_FLAG))
                forms[i] = RowStore::CellForm::Number;
            break;
        case Field::Kind::Date:
            forms[i] = RowStore::CellForm::Date;
            break;
        case Field::Kind::DateTime:
            forms[i] = RowStore::CellForm::DateTime;
            break;
        default:
            break;
        }
    }
    return forms;
}

static QString text(const detail::TextCodec& codec, const char* s, unsigned len)
{
    return s ? codec.decode(s, qsizetype(len)) : QString();
}

[[noreturn]] static void readOnlyError(const QString& what)
{
    throw DatabaseError(DatabaseError::ReadOnly, QStringLiteral("HY000"), what);
}

DataSet::DataSet(Connection* connection, st_mysql_res* result, const FetchOptions& options)
    : m_connection(connection), m_codec(connection->params().characterSet),
      m_rowLimit(options.rowLimit > 0 ? options.rowLimit : 0),
      m_memoryBudget(options.memoryBudget > 0 ? options.memoryBudget : 0),
      m_keptAtLeast(std::max<qsizetype>(options.initialRows, 0)), m_mayGrow([this] { return withinBudget(); }),
      m_ownRead(options.ownRead && result)
{
    m_result = result;
    m_connection->attach(this);
    if (!result)
        return;
    // A constructor that throws runs no destructor: the connection must not keep this data set
    // registered (it would call into freed memory when it closes) nor the result open.
    try {
        readFields(result);
        m_rows.reset(cellForms(result));
        m_connection->setStreaming(this);
        fetchMore(options.initialRows);
        // The rest is read while the thread's event loop is idle; a thread without one (a
        // worker reading its result whole) has nothing to schedule it with.
        if (m_result && QAbstractEventDispatcher::instance()) {
            m_readAhead.start(0, this);
            Connection::addIdleReader(this);
        }
    } catch (...) {
        endStream();
        if (m_connection)
            m_connection->detach(this);
        throw;
    }
}

DataSet::~DataSet()
{
    if (m_result) {
        stopAtServer();
        endStream();
    }
    if (m_connection)
        m_connection->detach(this);
}

QList<Field> detail::readFields(st_mysql_res* result, const TextCodec& codec)
{
    QList<Field> fields;
    const unsigned n = client().mysql_num_fields(result);
    const MYSQL_FIELD* fs = client().mysql_fetch_fields(result);
    fields.reserve(int(n));
    for (unsigned i = 0; i < n; ++i) {
        const MYSQL_FIELD& f = fs[i];
        Field fd;
        fd.name = text(codec, f.name, f.name_length);
        fd.originName = text(codec, f.org_name, f.org_name_length);
        fd.table = text(codec, f.table, f.table_length);
        fd.originTable = text(codec, f.org_table, f.org_table_length);
        fd.database = text(codec, f.db, f.db_length);
        fd.mysqlType = int(f.type);
        fd.kind = kindOf(f);
        fd.characterSet = f.charsetnr;
        fd.notNull = f.flags & NOT_NULL_FLAG;
        fd.primaryKey = f.flags & PRI_KEY_FLAG;
        fd.uniqueKey = f.flags & UNIQUE_KEY_FLAG;
        fd.autoIncrement = f.flags & AUTO_INCREMENT_FLAG;
        fd.isUnsigned = f.flags & UNSIGNED_FLAG;
        fd.binary = f.charsetnr == 63 && fd.kind == Field::Kind::Bytes;
        fd.length = qint64(f.length);
        if (fd.kind == Field::Kind::Text) {
            const MARIADB_CHARSET_INFO* cs = client().mariadb_get_charset_by_nr(f.charsetnr);
            if (cs && cs->char_maxlen > 1)
                fd.length /= cs->char_maxlen;
        }
        switch (fd.kind) {
        case Field::Kind::Decimal:
            fd.scale = int(f.decimals);
            fd.precision = int(f.length) - (fd.scale > 0 ? 1 : 0) - (fd.isUnsigned ? 0 : 1);
            break;
        case Field::Kind::Integer:
            fd.precision = int(f.length);
            break;
        case Field::Kind::Float:
            fd.precision = int(f.length);
            fd.scale = f.decimals < 31 ? int(f.decimals) : 0;  // 31: no fixed number of decimals
            break;
        case Field::Kind::DateTime:
        case Field::Kind::Time:
            fd.scale = f.decimals < 31 ? int(f.decimals) : 0;
            break;
        default:
            break;
        }
        fields.append(fd);
    }
    return fields;
}

void DataSet::readFields(st_mysql_res* result)
{
    m_fields = detail::readFields(result, m_codec);
    takeFirstOriginTable();
}

void DataSet::takeFirstOriginTable()
{
    m_updateDatabase.clear();
    m_updateTable.clear();
    for (const Field& fd : std::as_const(m_fields)) {
        if (!fd.originTable.isEmpty()) {
            m_updateDatabase = fd.database;
            m_updateTable = fd.originTable;
            break;
        }
    }
    findUpdateTable();
}

void DataSet::setOrigins(const QList<Field>& origins, const QString& refusal)
{
    const bool matches = origins.size() == m_fields.size();
    for (int i = 0; i < m_fields.size(); ++i) {
        Field& f = m_fields[i];
        f.originName = matches ? origins[i].originName : QString();
        f.originTable = matches ? origins[i].originTable : QString();
        f.table = matches ? origins[i].table : f.table;
        f.database = matches ? origins[i].database : QString();
    }
    m_originRefusal = refusal;
    takeFirstOriginTable();
}

// The update table is taken with the alias of its first column in the result. Under a second
// alias the same table gives every grid row two table rows, and nothing tells which one an edit
// of a shared column means: such a result is not written back.
void DataSet::findUpdateTable()
{
    m_updateAlias.clear();
    m_refusal.clear();
    m_key = WriteKey();
    bool found = false;
    for (const Field& fd : std::as_const(m_fields)) {
        if (fd.originTable != m_updateTable || fd.database != m_updateDatabase || m_updateTable.isEmpty())
            continue;
        if (!found) {
            m_updateAlias = fd.table;
            found = true;
        } else if (fd.table != m_updateAlias && m_refusal.isEmpty()) {
            m_refusal = QStringLiteral("表 %1 が結果に複数回 (%2, %3) 含まれているため、編集できません。")
                            .arg(m_updateTable, m_updateAlias, fd.table);
        }
    }
    if (!m_updateTable.isEmpty() && !found)
        m_refusal = QStringLiteral("表 %1 の列が結果にないため、編集できません。").arg(m_updateTable);
    // The server names no database for a table read through a merged derived table; the
    // session's current one may hold another table of that name.
    if (!m_updateTable.isEmpty() && m_updateDatabase.isEmpty() && m_refusal.isEmpty())
        m_refusal = QStringLiteral("表 %1 のデータベースが分からないため、編集できません。").arg(m_updateTable);
    if (m_updateDatabase.compare(QLatin1String("information_schema"), Qt::CaseInsensitive) == 0 && m_refusal.isEmpty())
        m_refusal = QStringLiteral("information_schema の表はサーバーが示す情報で、書き換えられないため、編集できません。");
    m_fieldRefusals.assign(size_t(m_fields.size()), QString());
    m_tableKind.clear();
    m_probed = false;
    m_deleteRefusal.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields[i].readOnly = !isTableField(i);
}

bool DataSet::isTableField(int index) const
{
    const Field& f = m_fields[index];
    return !m_updateTable.isEmpty() && !f.originName.isEmpty() && f.originTable == m_updateTable
        && f.database == m_updateDatabase && f.table == m_updateAlias;
}

int DataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSet::setFieldReadOnly(int index, bool readOnly, const QString& reason)
{
    m_fields[index].readOnly = readOnly || !isTableField(index);
    if (readOnly)
        m_fieldRefusals[size_t(index)] = reason;
}

void DataSet::setUpdateTable(const QString& database, const QString& table)
{
    m_updateDatabase = database;
    m_updateTable = table;
    findUpdateTable();
}

// --- rows -------------------------------------------------------------------------------------

qsizetype DataSet::fetchMore(qsizetype rows)
{
    announcePending();
    if (!m_result) {
        if (!m_deferredError)
            return 0;
        const DatabaseError error = *m_deferredError;
        m_deferredError.reset();
        // The reader who asks now is told: a loss told here is not to be told in full again.
        if (m_connection && error.isConnectionLost())
            m_connection->setLossShown(true);
        throw error;
    }
    if (m_dropping && rows >= 0)
        return 0;
    const QScopedValueRollback<bool> fetching(m_fetching, true);
    const bool wasDropping = m_dropping;
    const qsizetype first = m_rows.rowCount();
    std::optional<DatabaseError> error;
    const bool alone = m_connection->readsAlone();
    for (qsizetype added = 0; rows < 0 || added < rows;) {
        MYSQL_ROW row = m_pendingWait ? finishPendingRow() : m_connection->fetchRow(m_result, alone);
        if (!takeRow(row, error))
            break;
        if (!m_dropping)
            ++added;
        else if (rows >= 0)
            break;
    }
    const qsizetype added = m_rows.rowCount() - first;
    announceRows(first, added);
    tellDropping(wasDropping);
    if (error) {
        try {
            m_connection->fail(*error);
        } catch (const DatabaseError& e) {
            m_incomplete = true;
            m_stopReason = e.message();
            announcePending();
            throw;
        }
    }
    return added;
}

void DataSet::fetchKept()
{
    fetchMore(std::numeric_limits<qsizetype>::max());
}

bool DataSet::takeRow(char** row, std::optional<DatabaseError>& error)
{
    if (!row) {
        MYSQL* handle = m_connection ? m_connection->handle() : nullptr;
        if (handle && client().mysql_errno(handle))
            error = m_connection->lastError();
        endStream();
        if (!error && m_connection)
            m_connection->rowsEnded();
        // A statement that failed is followed by the ROLLBACK all the same (the server ran it).
        if (!error || !error->isConnectionLost())
            takeOwnReadEnd();
        return false;
    }
    if (m_rowLimit > 0 && m_rows.rowCount() >= m_rowLimit) {
        m_limited = true;
        endStream();  // the rest is read and freed: the server has run the ROLLBACK behind it
        if (m_connection)
            m_connection->rowsEnded();
        takeOwnReadEnd();
        return false;
    }
    if (!m_dropping) {
        const unsigned long* lengths = client().mysql_fetch_lengths(m_result);
        const bool budgeted = m_memoryBudget > 0 && m_rows.rowCount() >= m_keptAtLeast;
        if (m_rows.appendRow(row, lengths, budgeted ? &m_mayGrow : nullptr))
            return true;
        // From here on the rows are read and dropped: the server is never kept waiting, and
        // the session is free as soon as the last one is read.
        m_dropping = true;
        m_keptRows = m_rows.rowCount();
    }
    ++m_droppedRows;
    return true;
}

// Checked before the store takes a new block (2 MiB): the block must fit under the budget with
// room to spare for what the rest of the program takes meanwhile and after the last block (the
// grids' rows, a repaint, the notice that the rows are cut): 16 MiB, or a 32nd of a larger
// budget.
bool DataSet::withinBudget() const
{
    const qint64 spare = std::max<qint64>(qint64(16) << 20, m_memoryBudget / 32);
    return residentBytes() + RowStore::kLargeBlockSize + spare <= m_memoryBudget;
}

void DataSet::tellDropping(bool wasDropping)
{
    if (m_dropping && (!wasDropping || !m_result))
        emit rowsDropped();
}

void DataSet::announceRows(qsizetype first, qsizetype added)
{
    if (added <= 0)
        return;
    emit rowsAboutToBeInserted(first, first + added - 1);
    emit rowsInserted(first, first + added - 1);
    if (m_current < 0) {
        m_current = 0;
        m_bof = true;
        m_eof = false;
        emit currentChanged(m_current);
    }
}

void DataSet::endStream()
{
    m_readAhead.stop();
    stopWaiting();
    // A row read begun in idle time holds part of the session's input: the library's other
    // calls may read the session only once it is complete.
    if (m_pendingWait)
        finishPendingRow();
    if (m_result)
        client().mysql_free_result(m_result);
    m_result = nullptr;
    m_rows.appendsDone();
    Connection::removeIdleReader(this);
    if (m_connection && m_connection->streaming() == this)
        m_connection->setStreaming(nullptr);
}

void DataSet::abandonStream()
{
    m_ownRead = false;
    stopAtServer();
    endStream();
}

// A result closed before its last row: the client library can only take the session back by
// reading every row the server still sends, which for a result the memory budget cut may be
// millions. A query that only reads loses nothing when it is stopped, so the server stops it
// (KILL QUERY from a short second session, as a stopped DDL run does) and what remains to read
// ends at once. Anything else (a procedure's, whose later statements would not run) is read to
// its end as before.
void DataSet::stopAtServer()
{
    if (!m_result || !m_stopAtClose || !m_connection || !m_connection->isOpen() || m_connection->threadId() == 0)
        return;
    try {
        Connection::cancelQuery(m_connection->params(), m_connection->threadId());
    } catch (const DatabaseError&) {
        // No second session now: the rest is read as before.
    }
}

// The ROLLBACK behind an own read (FetchOptions::ownRead) has run once the last row was read, and
// its answer is on its way: it is read now, with nothing sent, so that the session tells no
// transaction open (a close then asks about nothing).
void DataSet::takeOwnReadEnd()
{
    if (!std::exchange(m_ownRead, false) || !m_connection)
        return;
    try {
        m_connection->readOwnReadEnd();
    } catch (const DatabaseError&) {
        // Told in full by the next statement.
        if (m_connection && m_connection->isLost())
            m_connection->setLossShown(false);
    }
}

// Whether the session's socket has data to read now.
static bool socketReadable(MYSQL* handle)
{
    pollfd poller{int(client().mysql_get_socket(handle)), POLLIN, 0};
    return ::poll(&poller, 1, 0) != 0;
}

// Rows, in the thread's idle time, a slice of at most 10 ms at a time, so that the grid showing
// the first rows stays responsive. A server slow to produce them (a long scan, a join) must not
// freeze the program while it waits: the rows are read with the client library's non-blocking
// calls, and the read goes on when the session's socket has data. On a TLS session those calls
// wait inside the kernel all the same (the library leaves its socket blocking after the
// handshake): there plain reads are made only while the socket has data, and what the library
// and TLS already hold waits for the next reader (the server, having sent it, is not held up).
void DataSet::readAhead(int ready)
{
    announcePending();
    const QScopedValueRollback<bool> fetching(m_fetching, true);
    const bool wasDropping = m_dropping;
    const qsizetype first = m_rows.rowCount();
    std::optional<DatabaseError> error;
    const int waitFor = readSlice(ready, error);
    announceRows(first, m_rows.rowCount() - first);
    tellDropping(wasDropping);
    // Armed only now: whatever the rows' receivers did with the event loop found no read begun.
    if (waitFor && m_result)
        waitForServer(waitFor);
    if (!error)
        return;
    try {
        m_connection->fail(*error);
    } catch (const DatabaseError& e) {
        keepReadError(e);
        announcePending();
    }
}

int DataSet::readSlice(int ready, std::optional<DatabaseError>& error)
{
    constexpr qint64 kSliceMs = 10;
    QElapsedTimer slice;
    slice.start();
    MYSQL* handle = m_connection->handle();
    const bool tls = client().mysql_get_ssl_cipher(handle) != nullptr;
    while (m_result && !slice.hasExpired(kSliceMs)) {
        MYSQL_ROW row = nullptr;
        if (tls) {
            if (!socketReadable(handle))
                return MYSQL_WAIT_READ;
            row = client().mysql_fetch_row(m_result);
        } else {
            m_pendingWait = m_pendingWait ? client().mysql_fetch_row_cont(&row, m_result, ready)
                                          : client().mysql_fetch_row_start(&row, m_result);
            ready = 0;
            if (m_pendingWait)
                return m_pendingWait;
        }
        if (!takeRow(row, error))
            break;
    }
    return 0;
}

int DataSet::readWhileOthersWait(int ready)
{
    const QScopedValueRollback<bool> fetching(m_fetching, true);
    // Past the memory budget these rows are dropped as the idle-time reading drops them; the
    // change is told with the rows, against the state the last announcement left.
    if (!m_droppingBefore)
        m_droppingBefore = m_dropping;
    const qsizetype first = m_rows.rowCount();
    std::optional<DatabaseError> error;
    const int waitFor = readSlice(ready, error);
    const qsizetype added = m_rows.rowCount() - first;
    m_unannounced += added;
    if (error) {
        try {
            m_connection->fail(*error);
        } catch (const DatabaseError& e) {
            keepReadError(e);
        }
    }
    const bool droppingToTell = m_dropping && (!*m_droppingBefore || !m_result);
    if ((added > 0 || droppingToTell || (m_incomplete && !m_stopTold)) && !m_announceQueued) {
        m_announceQueued = true;
        QMetaObject::invokeMethod(this, [this] { announcePending(); }, Qt::QueuedConnection);
    }
    if (!m_announceQueued)
        m_droppingBefore.reset();
    if (!m_result)
        return 0;
    // A slice that ran out may have left rows waiting on the socket: the next poll tells.
    return waitFor ? waitFor : MYSQL_WAIT_READ;
}

void DataSet::keepReadError(const DatabaseError& error)
{
    // Nobody asked for these rows: the error waits for the one who does. A lost session is told
    // by that reader or by the next statement, whichever comes first.
    m_deferredError = error;
    m_incomplete = true;
    m_stopReason = error.message();
    if (m_connection && error.isConnectionLost())
        m_connection->setLossShown(false);
}

void DataSet::announcePending()
{
    m_announceQueued = false;
    if (m_unannounced > 0) {
        const qsizetype n = std::exchange(m_unannounced, 0);
        announceRows(m_rows.rowCount() - n, n);
    }
    if (const std::optional<bool> wasDropping = std::exchange(m_droppingBefore, std::nullopt))
        tellDropping(*wasDropping);
    if (m_incomplete && !m_stopTold) {
        m_stopTold = true;
        emit readStopped();
    }
}

// The read waits for the session's socket: the idle-time timer stops, and the socket's notifier
// (or the library's own timeout) starts the read again.
void DataSet::waitForServer(int events)
{
    m_readAhead.stop();
    m_waiting = true;
    MYSQL* handle = m_connection->handle();
    const qintptr socket = qintptr(client().mysql_get_socket(handle));
    const auto watch = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, int flag) {
        if (!(events & flag))
            return;
        if (!notifier) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, flag] { serverReady(flag); });
        }
        notifier->setEnabled(true);
    };
    watch(m_readReady, QSocketNotifier::Read, MYSQL_WAIT_READ);
    watch(m_writeReady, QSocketNotifier::Write, MYSQL_WAIT_WRITE);
    if (events & MYSQL_WAIT_TIMEOUT)
        m_waitTimeout.start(int(client().mysql_get_timeout_value_ms(handle)), this);
}

void DataSet::stopWaiting()
{
    m_waiting = false;
    for (QSocketNotifier* notifier : {m_readReady, m_writeReady}) {
        if (notifier)
            notifier->setEnabled(false);
    }
    m_waitTimeout.stop();
}

void DataSet::serverReady(int ready)
{
    stopWaiting();
    if (!m_result)
        return;
    // A fetch further down the stack ran the event loop: the timer looks again once it is over.
    if (m_fetching) {
        m_readAhead.start(0, this);
        return;
    }
    readAhead(ready);
    if (m_result && !m_waiting)
        m_readAhead.start(0, this);
}

// Completes a row read begun in idle time, waiting for the session as a plain read would.
char** DataSet::finishPendingRow()
{
    stopWaiting();
    MYSQL_ROW row = nullptr;
    while (m_pendingWait)
        m_pendingWait = client().mysql_fetch_row_cont(&row, m_result, m_connection->waitServing(m_pendingWait));
    return row;
}

void DataSet::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_waitTimeout.timerId()) {
        serverReady(MYSQL_WAIT_TIMEOUT);
        return;
    }
    if (event->timerId() != m_readAhead.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A fetch further down the stack ran the event loop (a slot of rowsInserted): it goes on
    // with the rows itself.
    if (!m_fetching)
        readAhead(0);
}

bool DataSet::isNull(qsizetype row, int field) const
{
    if (m_state != State::Browse && row == m_editRow)
        return !m_buffer[size_t(field)].has_value();
    return m_rows.cell(row, field).isNull();
}

QVariant DataSet::value(qsizetype row, int field) const
{
    if (m_state != State::Browse && row == m_editRow) {
        const std::optional<QByteArray>& c = m_buffer[size_t(field)];
        return c ? detail::cellToVariant(m_fields[field], c->constData(), c->size(), m_codec) : QVariant();
    }
    const RowStore::Cell c = m_rows.cell(row, field);
    if (c.isNull())
        return QVariant();
    return detail::cellToVariant(m_fields[field], c.data, c.size, m_codec);
}

QVariant DataSet::cellValue(int field, QByteArrayView raw) const
{
    return raw.data() ? detail::cellToVariant(m_fields[field], raw.data(), raw.size(), m_codec) : QVariant();
}

QByteArray DataSet::bytes(qsizetype row, int field) const
{
    if (m_state != State::Browse && row == m_editRow)
        return m_buffer[size_t(field)].value_or(QByteArray());
    const RowStore::Cell c = m_rows.cell(row, field);
    return c.isNull() ? QByteArray() : QByteArray(c.data, c.size);
}

QByteArrayView DataSet::bytesView(qsizetype row, int field) const
{
    if (m_state != State::Browse && row == m_editRow) {
        const std::optional<QByteArray>& c = m_buffer[size_t(field)];
        return c ? QByteArrayView(*c) : QByteArrayView();
    }
    const RowStore::Cell c = m_rows.cell(row, field);
    return c.isNull() ? QByteArrayView() : QByteArrayView(c.data, c.size);
}

// --- current record ---------------------------------------------------------------------------

void DataSet::setRecNo(qsizetype row)
{
    // An inserted record nobody filled in is dropped when left, never written as a row of
    // defaults; `row` counts as it did with it.
    if (m_state == State::Insert && !isModified()) {
        const qsizetype inserted = m_editRow;
        cancel();
        if (row > inserted)
            --row;
    } else if (m_state != State::Browse) {
        post();
    }
    const qsizetype count = recordCount();
    const qsizetype old = m_current;
    if (count == 0) {
        m_current = -1;
        m_bof = m_eof = true;
    } else {
        m_current = std::clamp<qsizetype>(row, 0, count - 1);
        m_bof = row <= 0;
        m_eof = false;
    }
    if (old != m_current)
        emit currentChanged(m_current);
}

void DataSet::last()
{
    // Past the memory budget the rows still coming are dropped: the last record is the last kept.
    fetchKept();
    setRecNo(recordCount() - 1);
    m_eof = true;
}

void DataSet::next()
{
    if (m_state != State::Browse)
        post();
    if (m_current + 1 >= recordCount() && canFetchMore())
        fetchMore(1000);
    if (m_current + 1 < recordCount()) {
        ++m_current;
        m_bof = false;
        m_eof = false;
        emit currentChanged(m_current);
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    if (m_state != State::Browse)
        post();
    if (m_current > 0) {
        --m_current;
        m_eof = false;
        m_bof = false;
        emit currentChanged(m_current);
    } else {
        m_bof = true;
    }
}

QVariant DataSet::value(int field) const
{
    if (m_current < 0 || field < 0 || field >= fieldCount())
        return QVariant();
    return value(m_current, field);
}

int DataSet::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(DatabaseError::UnknownName, QStringLiteral("42S22"),
                            QStringLiteral("フィールド '%1' が見つかりません。").arg(name));
    return i;
}

QVariant DataSet::value(const QString& fieldName) const
{
    return value(requireField(fieldName));
}

bool DataSet::isNull(int field) const
{
    return m_current < 0 || isNull(m_current, field);
}

// --- bookmarks --------------------------------------------------------------------------------

QByteArray DataSet::bookmark(qsizetype row) const
{
    if (row < 0 || row >= recordCount())
        return QByteArray();
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<quint32>(m_rows.rowId(row), b.data());
    return b;
}

QByteArray DataSet::bookmark() const
{
    return bookmark(m_current);
}

qsizetype DataSet::bookmarkRow(const QByteArray& bookmark) const
{
    if (bookmark.size() != 4)
        return -1;
    return m_rows.findRowId(qFromBigEndian<quint32>(bookmark.constData()));
}

bool DataSet::bookmarkValid(const QByteArray& bookmark) const
{
    return bookmarkRow(bookmark) >= 0;
}

bool DataSet::gotoBookmark(const QByteArray& bookmark)
{
    const qsizetype row = bookmarkRow(bookmark);
    if (row < 0)
        return false;
    setRecNo(row);
    return true;
}

int DataSet::compareBookmarks(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != 4 || b.size() != 4)
        return int(a.size() == 4) - int(b.size() == 4);
    const quint32 x = qFromBigEndian<quint32>(a.constData());
    const quint32 y = qFromBigEndian<quint32>(b.constData());
    return x < y ? -1 : x > y ? 1 : 0;
}

// --- editing ----------------------------------------------------------------------------------

bool DataSet::canModify() const
{
    return !m_readOnly && !m_updateTable.isEmpty() && m_refusal.isEmpty() && m_connection != nullptr;
}

bool DataSet::checkWritable()
{
    if (!m_readOnly && !m_updateTable.isEmpty() && m_refusal.isEmpty() && m_connection) {
        m_connection->ensureOpen();
        resolveKey();
    }
    return canModify();
}

QString DataSet::writeRefusal() const
{
    if (m_updateTable.isEmpty())
        return m_originRefusal.isEmpty() ? QStringLiteral("結果に表の列がないため、編集できません。") : m_originRefusal;
    return m_refusal;
}

QString DataSet::fieldRefusal(int field) const
{
    if (field < 0 || field >= fieldCount() || !m_fields[field].readOnly)
        return QString();
    if (!m_fieldRefusals[size_t(field)].isEmpty())
        return m_fieldRefusals[size_t(field)];
    const Field& f = m_fields[field];
    if (m_updateTable.isEmpty() || !m_refusal.isEmpty())
        return writeRefusal();
    if (f.originTable.isEmpty() || f.originName.isEmpty())
        return QStringLiteral("列 %1 は表の列そのものではない (式・集計・副問合せ・派生表や WITH の列) ため、編集できません。").arg(f.name);
    if (!isTableField(field))
        return QStringLiteral("列 %1 は表 %2 の列で、この結果で書き込む表 %3 の列ではないため、編集できません。")
            .arg(f.name, f.table, m_updateAlias);
    return QStringLiteral("列 %1 は編集できません。").arg(f.name);
}

QString DataSet::rowRefusal(qsizetype row) const
{
    if (row < 0 || row >= recordCount() || (m_state == State::Insert && row == m_editRow))
        return QString();
    if (const auto moved = m_movedRows.constFind(m_rows.rowId(row)); moved != m_movedRows.cend())
        return QStringLiteral("この行 (%1) は、書き込んだ後にキーで読み直せませんでした (サーバーがトリガーや ON UPDATE でキーを変えたか、"
                              "行が削除されました)。元のキーで書き込むと別の行を変えるおそれがあるため、編集・削除できません。"
                              "結果を読み直してください。")
            .arg(*moved);
    for (int i : m_key.fields) {
        if (m_rows.cell(row, i).isNull())
            return QStringLiteral("この行には表 %1 の行がない (キー列 %2 が NULL: 外部結合で補われた行や WITH ROLLUP の集計行) ため、編集できません。")
                .arg(m_updateTable, m_fields[i].name);
    }
    return QString();
}

void DataSet::checkModify()
{
    if (m_readOnly || m_updateTable.isEmpty() || !m_refusal.isEmpty())
        readOnlyError(m_readOnly ? QStringLiteral("このデータセットは更新できません。") : writeRefusal());
    if (!m_connection)
        throw DatabaseError(DatabaseError::NotConnected, QStringLiteral("08003"),
                            QStringLiteral("データベースに接続されていません。"));
    m_connection->ensureOpen();
    probeColumns();
    if (!m_refusal.isEmpty())
        readOnlyError(m_refusal);
}

// The server answers for each column whether it would update it, and whether it would delete
// from the table, without running anything: EXPLAIN of a statement that reaches no row. An
// error every column meets is the table's (a view that cannot be updated, a right the user
// lacks); one column's is that column's (a view's computed value).
bool DataSet::probeColumns()
{
    if (!checkWritable() || m_probed)
        return canModify();
    m_probed = true;
    Connection& c = *m_connection;
    const QByteArray table = tableName();
    std::vector<int> fields;
    QList<QByteArray> statements;
    for (int i = 0; i < fieldCount(); ++i) {
        if (!isTableField(i) || m_fields[i].readOnly)
            continue;
        const QByteArray column = c.quoteName(m_fields[i].originName);
        fields.push_back(i);
        statements << "EXPLAIN UPDATE " + table + " SET " + column + " = " + column + " WHERE FALSE";
    }
    statements << "EXPLAIN DELETE FROM " + table + " WHERE FALSE";
    // Under autocommit off the look at a transactional table begins a transaction, which must
    // not outlive it (nor its lock on the table). The server tells whether one is open only at
    // the end of a result.
    if (DataSet* streaming = c.streaming())
        streaming->fetchMore(-1);
    const CatalogReadScope scope(c);
    std::vector<Connection::Answer> answers;
    // A few kilobytes at a time, as a pipeline is meant to carry.
    constexpr qsizetype block = 100;
    for (qsizetype from = 0; from < statements.size(); from += block) {
        std::vector<Connection::Answer> part = c.pipeline(statements.mid(from, block));
        std::move(part.begin(), part.end(), std::back_inserter(answers));
    }
    // Only the answers that say what the server would not do: another error (a server that
    // cannot explain such a statement) leaves the write to tell it.
    // A view the server opens read-only (1099): MariaDB does so for one that reads the history
    // of a table; its definition tells.
    const auto readOnlyView = [&]() {
        QString definition;
        try {
            const QByteArray schema = m_updateDatabase.isEmpty() ? QByteArrayLiteral("DATABASE()") : c.quoteText(m_updateDatabase);
            std::unique_ptr<DataSet> view = c.openDataSetRaw("SELECT view_definition FROM information_schema.views WHERE table_schema = "
                                                                 + schema + " AND table_name = " + c.quoteText(m_updateTable),
                                                             FetchOptions());
            if (view->recordCount() == 1)
                definition = view->value(0, 0).toString();
        } catch (const DatabaseError&) {
            // Without the definition the server's word stands alone.
        }
        static const QRegularExpression timeClause(QStringLiteral("\\bFOR\\s+(SYSTEM_TIME|PORTION\\s+OF)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        if (timeClause.match(definition).hasMatch())
            return QStringLiteral("時点の指定 (FOR SYSTEM_TIME) で表の履歴を読むビューで、その行は表の今の行とは限りません");
        return QStringLiteral("サーバーが基の表を読み取り専用で開くビューです");
    };
    const auto reason = [&](const std::optional<DatabaseError>& e) {
        switch (e ? e->errorNumber() : 0) {
        case 1099:  // a table opened for reading only
            return m_tableKind == QLatin1String("VIEW") ? readOnlyView() : QString();
        case 1356:  // a view whose definer (or invoker) may not write its tables
            return QStringLiteral("ビューで、その定義者 (または呼び出し元) に基の表を更新する権限がないか、"
                                  "ビューが使えない表・列・関数を参照しています");
        case 1044:  // database access
        case 1142:  // table access
        case 1143:  // column access
        case 1227:
            return QStringLiteral("更新する権限がありません");
        case 1288:  // not updatable
            return QStringLiteral("サーバーが更新できないビュー (派生表・集計・DISTINCT・UNION・TEMPTABLE など) です");
        case 1348:  // a column not updatable
            return QStringLiteral("ビューの式の列です");
        case 1395:  // delete from a join view
            return QStringLiteral("結合したビューです");
        default:
            return QString();
        }
    };
    for (size_t k = 0; k < fields.size(); ++k) {
        const QString why = reason(answers[k].error);
        if (why.isEmpty())
            continue;
        const int i = fields[k];
        const unsigned number = answers[k].error->errorNumber();
        if (number != 1348 && number != 1143) {
            m_refusal = QStringLiteral("表 %1 は%2。編集できません。").arg(m_updateTable, why);
            return canModify();
        }
        m_fields[i].readOnly = true;
        m_fieldRefusals[size_t(i)] = QStringLiteral("列 %1 は%2。編集できません。").arg(m_fields[i].name, why);
    }
    if (const QString why = reason(answers.back().error); !why.isEmpty())
        m_deleteRefusal = QStringLiteral("表 %1 の行は削除できません (%2)。").arg(m_updateTable, why);
    return canModify();
}

Connection& DataSet::writableConnection()
{
    checkModify();
    return *m_connection;
}

void DataSet::stateError(const char* operation) const
{
    throw DatabaseError(DatabaseError::InvalidState, QStringLiteral("HY000"),
                        QStringLiteral("この状態では %1 を実行できません。").arg(QLatin1String(operation)));
}

void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (state == State::Browse) {
        m_editRow = -1;
        m_buffer.clear();
        m_modified.clear();
    }
    emit stateChanged(state);
}

void DataSet::beginEdit(State state, qsizetype row)
{
    m_editRow = row;
    m_buffer = state == State::Edit ? m_rows.rowValues(row) : RowValues(size_t(fieldCount()));
    m_modified.assign(size_t(fieldCount()), false);
    setState(state);
}

void DataSet::edit()
{
    if (m_state == State::Edit)
        return;
    if (m_state == State::Insert)
        stateError("edit");
    checkModify();
    if (m_current < 0)
        stateError("edit");
    if (const QString refused = rowRefusal(m_current); !refused.isEmpty())
        readOnlyError(refused);
    beginEdit(State::Edit, m_current);
}

void DataSet::insert()
{
    if (m_state != State::Browse)
        post();
    checkModify();
    insertAt(m_current < 0 ? recordCount() : m_current);
}

void DataSet::insertAfter()
{
    if (m_state != State::Browse)
        post();
    checkModify();
    insertAt(m_current < 0 ? recordCount() : m_current + 1);
}

void DataSet::insertAt(qsizetype pos)
{
    emit rowsAboutToBeInserted(pos, pos);
    m_rows.insertRow(pos, RowValues(size_t(fieldCount())));
    emit rowsInserted(pos, pos);
    m_current = pos;
    m_bof = m_eof = false;
    beginEdit(State::Insert, pos);
    emit currentChanged(m_current);
}

void DataSet::append()
{
    if (m_state != State::Browse)
        post();
    checkModify();
    fetchAll();
    m_current = -1;
    insert();
}

void DataSet::setValue(int field, const QVariant& value)
{
    if (m_state == State::Browse)
        stateError("setValue");
    if (field < 0 || field >= fieldCount())
        throw DatabaseError(DatabaseError::UnknownName, QStringLiteral("42S22"),
                            QStringLiteral("フィールド番号 %1 は範囲外です。").arg(field));
    if (m_fields[field].readOnly)
        readOnlyError(fieldRefusal(field));
    m_buffer[size_t(field)] = detail::variantToCell(value, m_fields[field], m_codec);
    m_modified[size_t(field)] = true;
    emit rowChanged(m_editRow);
}

void DataSet::setValue(const QString& fieldName, const QVariant& value)
{
    setValue(requireField(fieldName), value);
}

QByteArray DataSet::tableName() const
{
    QByteArray name;
    if (!m_updateDatabase.isEmpty())
        name = m_connection->quoteName(m_updateDatabase) + '.';
    return name + m_connection->quoteName(m_updateTable);
}

QList<QByteArray> DataSet::keyQueries(const Connection& connection, const QString& database, const QString& table)
{
    const QByteArray name = (database.isEmpty() ? QByteArray() : connection.quoteName(database) + '.') + connection.quoteName(table);
    const QByteArray schema = database.isEmpty() ? QByteArrayLiteral("DATABASE()") : connection.quoteText(database);
    // SHOW reads the table the session's statements reach, a temporary one included, which the
    // catalog's tables never list; the catalog tells what kind of table the name is.
    return {"SHOW KEYS FROM " + name, "SHOW FULL COLUMNS FROM " + name,
            "SELECT table_type FROM information_schema.tables WHERE table_schema = " + schema
                + " AND table_name = " + connection.quoteText(table)};
}

void DataSet::resolveKey()
{
    if (m_key.resolved)
        return;
    Connection& c = *m_connection;
    // Sent behind the statement of this result when its caller guessed the table; asked now
    // otherwise (and when the answer sent behind was an error: this one then tells it).
    std::vector<std::unique_ptr<DataSet>> answers;
    for (const QByteArray& sql : keyQueries(c, m_updateDatabase, m_updateTable)) {
        std::optional<Connection::Answer> sent = c.takeTrailing(sql);
        if (sent && !sent->error && sent->rows) {
            answers.push_back(std::move(sent->rows));
            continue;
        }
        try {
            answers.push_back(c.openDataSetRaw(sql, FetchOptions()));
        } catch (const DatabaseError& e) {
            if (e.isConnectionLost() || !m_connection)
                throw;
            m_key.resolved = true;
            m_refusal = QStringLiteral("表 %1 のキーと列が読めないため、編集できません (%2)。").arg(m_updateTable, e.message());
            return;
        }
    }
    readTableFacts(*answers[0], *answers[1], *answers[2]);
}

// From SHOW KEYS (Non_unique 1, Key_name 2, Column_name 4, Null 9), SHOW FULL COLUMNS (Field 0,
// Extra 6, Privileges 7) and the catalog's table type.
void DataSet::readTableFacts(const DataSet& keys, const DataSet& columns, const DataSet& kind)
{
    m_key.resolved = true;
    m_key.fields.clear();
    m_serverSets.assign(size_t(fieldCount()), ServerSets::Never);
    // Candidate keys in the server's order (PRIMARY first), each as its column names; a unique
    // key with a nullable column can hold several NULL rows and is no key, nor is one on an
    // expression.
    QList<std::pair<QString, QStringList>> candidates;
    QSet<QString> noKey;
    for (qsizetype r = 0; r < keys.recordCount(); ++r) {
        if (keys.value(r, 1).toInt() != 0)
            continue;
        const QString index = keys.value(r, 2).toString();
        if (candidates.isEmpty() || candidates.last().first != index)
            candidates.append({index, QStringList()});
        if (keys.isNull(r, 4) || !keys.value(r, 9).toString().isEmpty())
            noKey.insert(index);
        else
            candidates.last().second.append(keys.value(r, 4).toString());
    }
    candidates.removeIf([&](const std::pair<QString, QStringList>& k) { return noKey.contains(k.first); });
    QHash<QString, std::pair<QString, QString>> table;  // lower-case name: Extra, Privileges
    for (qsizetype r = 0; r < columns.recordCount(); ++r)
        table.insert(columns.value(r, 0).toString().toLower(), {columns.value(r, 6).toString(), columns.value(r, 7).toString()});
    m_tableKind = kind.isEmpty() ? QString() : kind.value(0, 0).toString();
    if (m_tableKind == QLatin1String("SEQUENCE") && m_refusal.isEmpty())
        m_refusal = QStringLiteral("%1 はシーケンスのため、編集できません (値は NEXT VALUE FOR や ALTER SEQUENCE で変わります)。")
                        .arg(m_updateTable);
    bool anyColumn = false;
    for (int i = 0; i < fieldCount(); ++i) {
        if (!isTableField(i))
            continue;
        const auto it = table.constFind(m_fields[i].originName.toLower());
        if (it == table.cend()) {
            // A column the server names for the table but the table does not show (MariaDB names
            // a materialised derived table's column by its alias; a system-versioned table hides
            // its period columns) is never written nor matched.
            m_fieldRefusals[size_t(i)] = QStringLiteral("列 %1 は表 %2 の通常の列ではない (システム列や派生表の列の別名) ため、編集できません。")
                                             .arg(m_fields[i].name, m_updateTable);
            m_fields[i].originName.clear();
            m_fields[i].readOnly = true;
            continue;
        }
        anyColumn = true;
        const QString& extra = it->first;
        const QString& rights = it->second;
        if (extra.contains(QLatin1String("GENERATED"), Qt::CaseInsensitive))
            m_serverSets[size_t(i)] = ServerSets::Always;
        else if (extra.contains(QLatin1String("on update"), Qt::CaseInsensitive))
            m_serverSets[size_t(i)] = ServerSets::OnUpdate;
        if (extra.contains(QLatin1String("VIRTUAL GENERATED"), Qt::CaseInsensitive)
            || extra.contains(QLatin1String("STORED GENERATED"), Qt::CaseInsensitive)
            || extra.contains(QLatin1String("PERSISTENT GENERATED"), Qt::CaseInsensitive)) {
            m_fields[i].readOnly = true;
            m_fieldRefusals[size_t(i)] = QStringLiteral("列 %1 は生成列 (値はサーバーが式から求めます) のため、編集できません。").arg(m_fields[i].name);
        } else if (!rights.isEmpty() && !rights.split(u',').contains(QLatin1String("update"))) {
            m_fields[i].readOnly = true;
            m_fieldRefusals[size_t(i)] = QStringLiteral("列 %1 を更新する権限がないため、編集できません。").arg(m_fields[i].name);
        }
    }
    if (!anyColumn && m_refusal.isEmpty())
        m_refusal = QStringLiteral("表 %1 に結果の列がないため、編集できません。").arg(m_updateTable);
    for (const auto& [index, names] : std::as_const(candidates)) {
        std::vector<int> fields;
        for (const QString& column : names) {
            int found = -1;
            for (int i = 0; i < fieldCount(); ++i) {
                if (isTableField(i) && m_fields[i].originName.compare(column, Qt::CaseInsensitive) == 0) {
                    found = i;
                    break;
                }
            }
            if (found < 0) {
                fields.clear();
                break;
            }
            fields.push_back(found);
        }
        if (!fields.empty()) {
            m_key.fields = fields;
            break;
        }
    }
    // A table with a key whose rows the result does not name: matching the columns shown could
    // reach another row than the one seen.
    if (m_key.fields.empty() && !candidates.isEmpty() && m_refusal.isEmpty())
        m_refusal = QStringLiteral("表 %1 のキー列 (%2) が結果にないため、編集できません。")
                        .arg(m_updateTable, candidates.first().second.join(QStringLiteral(", ")));
}

namespace {
// Values longer than this are found by their MD5, which the server computes, rather than sent
// back whole beside the new one.
constexpr qsizetype kHashedValue = 1024;
// Warnings of a write that mean the server stored another value than the one sent, read as the
// session's server gives them.
bool changesTheValue(unsigned code, ServerFamily family)
{
    if (!DatabaseError::readsAsKnown(code, family))
        return false;
    switch (code) {
    case 1048:  // NULL into NOT NULL, the default taken
    case 1263:
    case 1264:  // out of range, clipped
    case 1265:  // truncated
    case 1300:  // characters the column's set cannot hold
    case 1366:
    case 1406:  // too long, cut
    case 1906:  // a generated column's value ignored (MariaDB)
    case 3105:  // the same (MySQL)
        return true;
    default:
        return false;
    }
}
const QByteArray kSavepoint = QByteArrayLiteral("vlm_grid_write");
}  // namespace

// FLOAT and DOUBLE values are matched by the text the server sent for them, which it gives
// again for the same stored value; the number written back as a literal would be rounded
// another way and miss the row. A JSON value of MySQL compares with a text only as its text.
QByteArray DataSet::matchTerm(int field, const std::optional<QByteArray>& value) const
{
    const Connection& c = *m_connection;
    const Field& f = m_fields[field];
    QByteArray column = c.quoteName(f.originName);
    const bool asText = f.kind == Field::Kind::Float || f.mysqlType == MYSQL_TYPE_JSON;
    if (asText)
        column = "CAST(" + column + " AS CHAR)";
    if (value && value->size() > kHashedValue) {
        // The text as the session reads it: the column's own bytes may be in another set.
        const QByteArray set = c.params().characterSet.trimmed().toLatin1();
        const bool plainSet = !set.isEmpty() && std::all_of(set.begin(), set.end(), [](char ch) {
            return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        });
        const QByteArray hash = QCryptographicHash::hash(*value, QCryptographicHash::Md5).toHex();
        if (f.kind == Field::Kind::Bytes || f.binary)
            return "MD5(" + column + ") = '" + hash + '\'';
        if (asText || plainSet)
            return "MD5(" + (asText ? column : "CONVERT(" + column + " USING " + set + ')') + ") = '" + hash + '\'';
    }
    if (value && f.mysqlType == MYSQL_TYPE_BIT) {
        // A BIT compares with a number; its bytes as a hexadecimal string would be read as a
        // decimal text and match nothing.
        quint64 number = 0;
        for (const char byte : *value)
            number = (number << 8) | quint8(byte);
        return column + " <=> " + QByteArray::number(number);
    }
    return column + " <=> " + detail::cellLiteral(f, value, c);
}

QByteArray DataSet::keyCondition(const RowValues& values) const
{
    const Connection& c = *m_connection;
    QByteArray where;
    for (int i : m_key.fields) {
        if (!where.isEmpty())
            where += " AND ";
        const std::optional<QByteArray>& v = values[size_t(i)];
        const Field& f = m_fields[i];
        if (f.kind == Field::Kind::Float || f.mysqlType == MYSQL_TYPE_BIT || f.mysqlType == MYSQL_TYPE_JSON
            || (v && v->size() > kHashedValue))
            where += matchTerm(i, v);
        else
            where += c.quoteName(m_fields[i].originName)
                + (v ? " = " + detail::cellLiteral(m_fields[i], v, c) : QByteArray(" IS NULL"));
    }
    return where;
}

// The row a write names: its key alone when the user locates rows by the key ("KeyOnly"), so
// a change another session made to the row's other columns does not stop the write; with
// every column ("All"), and always for a table without a key, every other column of the table
// the result shows as shown too, so the write finds nothing once the row is not as it was
// read.
QByteArray DataSet::rowCondition(const RowValues& values) const
{
    QByteArray where = keyCondition(values);
    if (!m_key.fields.empty() && !m_allFields)
        return where;
    for (int i = 0; i < fieldCount(); ++i) {
        if (!isTableField(i) || std::find(m_key.fields.begin(), m_key.fields.end(), i) != m_key.fields.end())
            continue;
        if (!where.isEmpty())
            where += " AND ";
        where += matchTerm(i, values[size_t(i)]);
    }
    if (where.isEmpty())
        readOnlyError(QStringLiteral("レコードを特定できる列がありません。"));
    return where;
}

// Opens the write's own scope and sends First with it, in one exchange: a savepoint inside an
// open transaction, a transaction of its own under autocommit. Whether a transaction was open
// is the server's last word before the write (a result still streaming is read first, as it
// tells at its end). A transaction holding a table without savepoints refuses one (1178):
// then nothing can be taken back, which the keyless write's count first covers and a keyed
// write, reaching one row at most, does not need.
DataSet::Undo DataSet::beginWrite(const QByteArray& first, std::vector<Connection::Answer>& answers)
{
    Connection& c = *m_connection;
    if (DataSet* streaming = c.streaming())
        streaming->fetchMore(-1);
    const bool open = c.inTransaction();
    const bool own = !open && c.autocommit();
    answers = c.pipeline({own ? QByteArrayLiteral("START TRANSACTION") : "SAVEPOINT " + kSavepoint, first});
    if (answers[0].error)
        return Undo::Nothing;
    return own ? Undo::OwnTransaction : open ? Undo::ToSavepoint : Undo::Rollback;
}

// Takes the write back; false when the server says a change could not be (a table without
// transactions).
bool DataSet::undoWrite(Undo undo)
{
    if (undo == Undo::Nothing || !m_connection || !m_connection->isOpen())
        return undo != Undo::Nothing;
    try {
        const ExecResult r = m_connection->executeRaw(undo == Undo::ToSavepoint ? "ROLLBACK TO SAVEPOINT " + kSavepoint
                                                                                  : QByteArrayLiteral("ROLLBACK"));
        return r.warningCount == 0;
    } catch (const DatabaseError&) {
        // A session that cannot take it back is gone, and its transaction with it.
        return true;
    }
}

void DataSet::failWrite(DatabaseError error, Undo undo, bool changed)
{
    QString message = error.message();
    if (changesTheValue(error.errorNumber(), error.serverFamily()))
        message = QStringLiteral("値がそのままでは書き込めないため、書き込みませんでした。\n") + message;
    if (!undoWrite(undo) && changed)
        message += QStringLiteral("\n(トランザクションに対応しない表の変更は、サーバーで元に戻せませんでした。)");
    // Going back to the savepoint releases no lock the write took: the user's transaction,
    // which the program cannot end, holds them until COMMIT or ROLLBACK.
    if (undo == Undo::ToSavepoint && m_connection && !m_inBatch)
        message += locksKeptNotice(*m_connection, m_updateDatabase.isEmpty() ? m_updateTable
                                                                             : m_updateDatabase + u'.' + m_updateTable);
    throw error.withMessage(message, m_lastStatement);
}

void DataSet::refuseWarnings(const ExecResult& result)
{
    if (result.warningCount == 0)
        return;
    std::unique_ptr<DataSet> warnings = m_connection->openDataSetRaw("SHOW WARNINGS", FetchOptions());
    QStringList texts;
    unsigned code = 0;
    for (qsizetype r = 0; r < warnings->recordCount(); ++r) {
        const unsigned c = warnings->value(r, 1).toUInt();
        if (!changesTheValue(c, m_connection->serverFamily()))
            continue;
        code = code ? code : c;
        texts << warnings->value(r, 2).toString();
    }
    if (!texts.isEmpty()) {
        DatabaseError refusal(code, QStringLiteral("01000"), texts.join(u'\n'));
        refusal.setServerFamily(m_connection->serverFamily());
        throw refusal;
    }
}

// Runs an UPDATE or DELETE (Located: the row's values as shown, the WHERE follows) or an
// INSERT under the write's own scope; it stands only when the server found exactly the one
// row, and changed no value on the way.
ExecResult DataSet::write(const QByteArray& statement, const RowValues* located)
{
    Connection& c = *m_connection;
    QByteArray sql = statement;
    QByteArray count;
    if (located) {
        const QByteArray where = rowCondition(*located);
        sql += " WHERE " + where;
        if (m_key.fields.empty() || m_allFields) {
            // Without a key two rows may have every value shown: a table without transactions
            // could not take back a statement that changed both. (The user may ask for the
            // count with a key too.)
            count = "SELECT 1 FROM " + tableName() + " WHERE " + where + " LIMIT 2";
            sql += " LIMIT 1";
        }
    }
    m_lastStatement = c.decode(count.isEmpty() ? sql : count);
    std::vector<Connection::Answer> answers;
    Undo undo = Undo::Nothing;
    try {
        undo = beginWrite(count.isEmpty() ? sql : count, answers);
    } catch (DatabaseError& e) {
        e.setStatement(m_lastStatement);
        throw;
    }
    const auto notOne = [this](quint64 found) {
        if (found == 0 && m_locatingUnread)
            return DatabaseError(DatabaseError::RecordNotFound, QStringLiteral("HY000"),
                                 QStringLiteral("更新対象のレコードが見つかりません。"
                                                "この行はこのプログラムが書き込んだ後、サーバーが値を変えた可能性があり (トリガー・ON UPDATE・既定値など)、"
                                                "キーのない表のため書き込んだ行を読み直せず、表示の値がサーバーの値と違っていることがあります。"
                                                "結果を読み直してから編集してください。"));
        if (found == 0)
            return DatabaseError(DatabaseError::RecordNotFound, QStringLiteral("HY000"),
                                 QStringLiteral("更新対象のレコードが見つかりません。"
                                                "他のユーザーによって変更または削除されたか、結果が表の行を表示のとおりに示していません。"));
        return DatabaseError(DatabaseError::AmbiguousRecord, QStringLiteral("HY000"),
                             QStringLiteral("同じ値の行が複数あり、どの行か特定できないため、変更しませんでした。"));
    };
    Connection::Answer& first = answers[1];
    if (first.error)
        failWrite(*first.error, undo, false);
    ExecResult result = first.status;
    if (!count.isEmpty()) {
        const qsizetype matches = first.rows ? first.rows->recordCount() : 0;
        m_lastStatement = c.decode(sql);
        if (matches != 1)
            failWrite(notOne(quint64(matches)), undo, false);
        try {
            result = c.executeRaw(sql);
        } catch (const DatabaseError& e) {
            if (!c.isOpen())
                throw e.withMessage(e.message(), m_lastStatement);
            failWrite(e, undo, false);
        }
    }
    m_lastStatement = c.decode(sql);
    if (located && result.affectedRows != 1)
        failWrite(notOne(result.affectedRows), undo, result.affectedRows > 0);
    try {
        refuseWarnings(result);
        if (undo == Undo::OwnTransaction)
            c.executeRaw("COMMIT");
    } catch (const DatabaseError& e) {
        if (!c.isOpen())
            throw e.withMessage(e.message(), m_lastStatement);
        failWrite(e, undo, true);
    }
    ++m_writeCount;
    return result;
}

// Every other record showing the table row the write changed (a join repeats it) shows it as
// the server now holds it; a deleted one goes. Records of a view cannot be told apart from
// others that share its base rows: the holder reads the statement again.
void DataSet::showWritten(qsizetype row, const RowValues& before)
{
    if (m_tableKind == QLatin1String("VIEW")) {
        emit viewWritten();
        return;
    }
    if (!m_rowsMayRepeat)
        return;
    std::vector<int> identity = m_key.fields;
    std::vector<int> table;
    for (int i = 0; i < fieldCount(); ++i) {
        if (isTableField(i))
            table.push_back(i);
    }
    if (identity.empty())
        identity = table;
    const bool deleted = row < 0;
    const RowValues now = deleted ? RowValues() : m_rows.rowValues(row);
    std::vector<qsizetype> same;
    for (qsizetype r = 0; r < recordCount(); ++r) {
        if (r == row || (m_state != State::Browse && r == m_editRow))
            continue;
        bool match = true;
        for (int i : identity) {
            const RowStore::Cell cell = m_rows.cell(r, i);
            const std::optional<QByteArray>& b = before[size_t(i)];
            if (cell.isNull() != !b.has_value() || (b && QByteArrayView(cell.data, cell.size) != QByteArrayView(*b))) {
                match = false;
                break;
            }
        }
        if (match)
            same.push_back(r);
    }
    if (deleted) {
        for (auto it = same.rbegin(); it != same.rend(); ++it) {
            removeStoredRow(*it);
            if (*it < m_current)
                --m_current;
        }
        return;
    }
    for (qsizetype r : same) {
        RowValues values = m_rows.rowValues(r);
        for (int i : table)
            values[size_t(i)] = now[size_t(i)];
        m_rows.setRow(r, values);
        emit rowChanged(r);
    }
}

// Columns a BEFORE trigger of the event may set (it names NEW.column anywhere in its body),
// lower-case; read once per data set and event.
QSet<QString> DataSet::triggerColumns(bool insert)
{
    std::optional<QSet<QString>>& known = insert ? m_insertTriggerColumns : m_updateTriggerColumns;
    if (known)
        return *known;
    Connection& c = *m_connection;
    const QByteArray schema = m_updateDatabase.isEmpty() ? QByteArrayLiteral("DATABASE()") : c.quoteText(m_updateDatabase);
    std::unique_ptr<DataSet> triggers = c.openDataSetRaw(
        "SELECT action_statement FROM information_schema.triggers WHERE event_object_schema = " + schema
            + " AND event_object_table = " + c.quoteText(m_updateTable) + " AND action_timing = 'BEFORE'"
            + " AND event_manipulation = '" + (insert ? "INSERT" : "UPDATE") + '\'',
        FetchOptions());
    static const QRegularExpression newColumn(QStringLiteral("\\bNEW\\s*\\.\\s*(?:`((?:[^`]|``)+)`|([A-Za-z0-9_$\\x{80}-\\x{FFFF}]+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    QSet<QString> columns;
    for (qsizetype r = 0; r < triggers->recordCount(); ++r) {
        const QString body = triggers->value(r, 0).toString();
        for (auto it = newColumn.globalMatch(body); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            columns.insert((m.hasCaptured(1) ? m.captured(1).replace(QStringLiteral("``"), QStringLiteral("`")) : m.captured(2)).toLower());
        }
    }
    known = columns;
    return columns;
}

// The trigger columns, or nothing when the catalog cannot be read (a lost session is raised).
std::optional<QSet<QString>> DataSet::readableTriggerColumns(bool insert)
{
    try {
        return triggerColumns(insert);
    } catch (const DatabaseError& e) {
        if (e.isConnectionLost())
            throw;
        return std::nullopt;
    }
}

// A row of a table without a key is found again by the values the server cannot have changed:
// those just written, and the others as shown, less the columns it sets itself (generated, ON
// UPDATE, a default the insert left to it, what a BEFORE trigger may set). The written row has
// them all, so a single match is that row. Otherwise (several rows alike, or every column left
// to the server) the record keeps the values sent and is marked: its next write, not finding
// them, says so instead of blaming another user.
QByteArray DataSet::tableColumnList(std::vector<int>& read) const
{
    QByteArray columns;
    for (int i = 0; i < fieldCount(); ++i) {
        if (!isTableField(i))
            continue;
        if (!columns.isEmpty())
            columns += ", ";
        columns += m_connection->quoteName(m_fields[i].originName);
        read.push_back(i);
    }
    return columns;
}

void DataSet::readBackKeyless(qsizetype row, RowValues& values, bool inserted, const std::vector<bool>& written)
{
    Connection& c = *m_connection;
    const quint32 id = m_rows.rowId(row);
    m_unreadRows.remove(id);
    const std::optional<QSet<QString>> triggers = readableTriggerColumns(inserted);
    if (!triggers) {
        m_unreadRows.insert(id);
        return;
    }
    const QSet<QString>& byTrigger = *triggers;
    std::vector<int> read;
    const QByteArray columns = tableColumnList(read);
    QByteArray where;
    for (int i : read) {
        const ServerSets sets = size_t(i) < m_serverSets.size() ? m_serverSets[size_t(i)] : ServerSets::Never;
        const bool serverValue = sets == ServerSets::Always || (sets == ServerSets::OnUpdate && !inserted)
            || (inserted && !written[size_t(i)]) || byTrigger.contains(m_fields[i].originName.toLower());
        if (serverValue)
            continue;
        if (!where.isEmpty())
            where += " AND ";
        where += matchTerm(i, values[size_t(i)]);
    }
    if (where.isEmpty()) {
        m_unreadRows.insert(id);
        return;
    }
    std::unique_ptr<DataSet> fresh =
        c.openDataSetRaw("SELECT " + columns + " FROM " + tableName() + " WHERE " + where + " LIMIT 2", FetchOptions());
    if (fresh->recordCount() != 1) {
        m_unreadRows.insert(id);
        return;
    }
    for (size_t k = 0; k < read.size(); ++k) {
        const RowStore::Cell cell = fresh->m_rows.cell(0, int(k));
        values[size_t(read[k])] = cell.isNull() ? std::nullopt : std::optional<QByteArray>(QByteArray(cell.data, cell.size));
    }
}

std::vector<int> DataSet::heldColumns(const std::vector<bool>& written, bool inserted, Held which)
{
    QSet<QString> byTrigger;
    if (which == Held::NotByTriggers) {
        const std::optional<QSet<QString>> triggers = readableTriggerColumns(inserted);
        if (!triggers)
            return {};
        byTrigger = *triggers;
    }
    std::vector<int> held;
    for (int i = 0; i < fieldCount() && size_t(i) < written.size(); ++i) {
        if (!written[size_t(i)] || !isTableField(i) || std::find(m_key.fields.begin(), m_key.fields.end(), i) != m_key.fields.end())
            continue;
        const ServerSets sets = size_t(i) < m_serverSets.size() ? m_serverSets[size_t(i)] : ServerSets::Never;
        if (sets == ServerSets::Always || (sets == ServerSets::OnUpdate && !inserted) || byTrigger.contains(m_fields[i].originName.toLower()))
            continue;
        // Numbers and text compare as the server converts the literal sent; a float, a date or a
        // JSON value may be stored in another form than the one written. Bytes compare only
        // for text and binary strings, which the server keeps as sent.
        const Field& f = m_fields[i];
        const bool text = (f.kind == Field::Kind::Text && f.mysqlType != MYSQL_TYPE_JSON) || (f.kind == Field::Kind::Bytes && f.mysqlType != MYSQL_TYPE_BIT);
        if (text || (which != Held::AsBytes && (f.kind == Field::Kind::Integer || f.kind == Field::Kind::Decimal)))
            held.push_back(i);
    }
    return held;
}

bool DataSet::refreshValues(RowValues& values, const std::vector<bool>* written, bool inserted)
{
    if (m_key.fields.empty() || !m_connection)
        return true;
    Connection& c = *m_connection;
    std::vector<int> read;
    const QByteArray columns = tableColumnList(read);
    for (int i : m_key.fields) {
        if (!values[size_t(i)])
            return true;  // the key is not known yet (no AUTO_INCREMENT value came back)
    }
    const auto select = [&](const std::vector<int>& held) {
        QByteArray where = keyCondition(values);
        for (int i : held) {
            if (!values[size_t(i)] || values[size_t(i)]->size() <= kHashedValue)
                where += " AND " + matchTerm(i, values[size_t(i)]);
        }
        return c.openDataSetRaw("SELECT " + columns + " FROM " + tableName() + " WHERE " + where, FetchOptions());
    };
    // The row must hold what was written; the triggers are asked only when it does not, since
    // a BEFORE trigger may have changed a value written as well as the key.
    const std::vector<int> held = written ? heldColumns(*written, inserted, Held::All) : std::vector<int>();
    std::unique_ptr<DataSet> fresh = select(held);
    if (fresh->recordCount() == 0 && !held.empty()) {
        const std::vector<int> narrower = heldColumns(*written, inserted, Held::NotByTriggers);
        if (narrower.size() != held.size())
            fresh = select(narrower);
    }
    if (fresh->recordCount() != 1)
        return fresh->recordCount() > 1;
    for (size_t k = 0; k < read.size(); ++k) {
        const RowStore::Cell cell = fresh->m_rows.cell(0, int(k));
        values[size_t(read[k])] = cell.isNull() ? std::nullopt : std::optional<QByteArray>(QByteArray(cell.data, cell.size));
    }
    return true;
}

// The key written names no row now. Which key columns the server sets itself tells the cause:
// a guess at the row's new key could name another session's row, so the record takes no
// further write; the holder tells the user at once, the refusal whenever a write is tried.
void DataSet::markMoved(qsizetype row, const RowValues& values, bool inserted)
{
    QStringList key, moving;
    const QSet<QString> byTrigger = readableTriggerColumns(inserted).value_or(QSet<QString>());
    for (int i : m_key.fields) {
        const std::optional<QByteArray>& v = values[size_t(i)];
        key << m_fields[i].name + u'=' + (v ? m_codec.decode(*v) : QStringLiteral("NULL"));
        const ServerSets sets = size_t(i) < m_serverSets.size() ? m_serverSets[size_t(i)] : ServerSets::Never;
        if (sets == ServerSets::OnUpdate)
            moving << m_fields[i].name + QStringLiteral(" (ON UPDATE)");
        else if (sets == ServerSets::Always)
            moving << m_fields[i].name + QStringLiteral(" (生成列)");
        else if (byTrigger.contains(m_fields[i].originName.toLower()))
            moving << m_fields[i].name + QStringLiteral(" (BEFORE トリガー)");
    }
    const QString shown = key.join(QStringLiteral(", "));
    m_movedRows.insert(m_rows.rowId(row), shown);
    // Other records showing the same table row (a join repeats it) name it by the same old key.
    for (qsizetype r = 0; m_rowsMayRepeat && r < recordCount(); ++r) {
        if (r == row || (m_state != State::Browse && r == m_editRow))
            continue;
        const bool same = std::all_of(m_key.fields.begin(), m_key.fields.end(), [&](int i) {
            const RowStore::Cell cell = m_rows.cell(r, i);
            const std::optional<QByteArray>& v = values[size_t(i)];
            return cell.isNull() == !v.has_value() && (!v || QByteArrayView(cell.data, cell.size) == QByteArrayView(*v));
        });
        if (same)
            m_movedRows.insert(m_rows.rowId(r), shown);
    }
    const QString cause = moving.isEmpty()
        ? QStringLiteral("書き込みの直後にほかのセッションが行を削除したかキーを変えたため")
        : QStringLiteral("サーバーがキー列 %1 の値を書き込みのときに変えたため").arg(moving.join(QStringLiteral(", ")));
    emit keyMoved(row, QStringLiteral("書き込みはサーバーで完了しましたが、%1、書き込んだ行をキー (%2) で読み直せませんでした。"
                                      "表示はサーバーの行と違っている可能性があります。\n"
                                      "元のキーで書き込むと別の行を変えるおそれがあるため、この行は結果を読み直すまで編集・削除できません。")
                           .arg(cause, shown));
}

void DataSet::endBulkPost()
{
    if (m_bulkDepth == 0 || --m_bulkDepth > 0)
        return;
    refreshPending();
}

void DataSet::refreshPending()
{
    std::vector<quint32> ids;
    ids.swap(m_pendingRefresh);
    QHash<quint32, std::vector<bool>> written;
    written.swap(m_pendingWritten);
    if (ids.empty() || !m_connection)
        return;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // A block per statement keeps each SELECT well under the packet limit.
    constexpr size_t block = 1000;
    for (size_t from = 0; from < ids.size(); from += block)
        refreshBlock(std::vector<quint32>(ids.begin() + qsizetype(from), ids.begin() + qsizetype(std::min(ids.size(), from + block))),
                     written);
}

// Reads a block of posted records back by their keys. A record whose key the server stored
// in another spelling (say '007' into an INT) does not match its returned row by bytes; it is
// read on its own, as a record outside a bulk post is.
void DataSet::refreshBlock(const std::vector<quint32>& ids, const QHash<quint32, std::vector<bool>>& written)
{
    Connection& c = *m_connection;
    std::vector<int> read;
    const QByteArray columns = tableColumnList(read);
    // The key's position among the columns read (key fields are table fields).
    std::vector<size_t> keyAt;
    for (int k : m_key.fields)
        keyAt.push_back(size_t(std::find(read.begin(), read.end(), k) - read.begin()));
    auto keyText = [](const std::vector<QByteArray>& parts) {
        QByteArray t;
        for (const QByteArray& p : parts)
            t += QByteArray::number(p.size()) + ':' + p;
        return t;
    };

    QHash<QByteArray, qsizetype> rowsByKey;
    QByteArray list;
    for (quint32 id : ids) {
        const qsizetype row = m_rows.findRowId(id);
        if (row < 0)
            continue;  // deleted since it was posted
        const RowValues values = m_rows.rowValues(row);
        std::vector<QByteArray> parts;
        QByteArray tuple;
        bool known = true;
        for (int k : m_key.fields) {
            const std::optional<QByteArray>& v = values[size_t(k)];
            if (!v) {
                known = false;
                break;
            }
            parts.push_back(*v);
            if (!tuple.isEmpty())
                tuple += ", ";
            tuple += detail::cellLiteral(m_fields[k], v, c);
        }
        if (!known)
            continue;  // the key is not known (no AUTO_INCREMENT value came back)
        rowsByKey.insert(keyText(parts), row);
        if (!list.isEmpty())
            list += ", ";
        list += m_key.fields.size() > 1 ? "(" + tuple + ")" : tuple;
    }
    if (rowsByKey.isEmpty())
        return;
    QByteArray keyColumns;
    for (int k : m_key.fields) {
        if (!keyColumns.isEmpty())
            keyColumns += ", ";
        keyColumns += c.quoteName(m_fields[k].originName);
    }
    if (m_key.fields.size() > 1)
        keyColumns = "(" + keyColumns + ")";
    std::unique_ptr<DataSet> fresh =
        c.openDataSetRaw("SELECT " + columns + " FROM " + tableName() + " WHERE " + keyColumns + " IN (" + list + ")", FetchOptions());
    for (qsizetype r = 0; r < fresh->recordCount(); ++r) {
        std::vector<QByteArray> parts;
        for (size_t at : keyAt)
            parts.push_back(fresh->bytes(r, int(at)));
        const auto it = rowsByKey.constFind(keyText(parts));
        if (it == rowsByKey.cend())
            continue;
        RowValues values = m_rows.rowValues(*it);
        // A row under the key sent that does not hold the values sent may be another row (a
        // trigger moved the key); the read of the record on its own asks the server.
        const auto mask = written.constFind(m_rows.rowId(*it));
        bool held = true;
        for (int i : mask == written.cend() ? std::vector<int>() : heldColumns(*mask, true, Held::AsBytes)) {
            const size_t k = size_t(std::find(read.begin(), read.end(), i) - read.begin());
            const RowStore::Cell cell = fresh->m_rows.cell(r, int(k));
            const std::optional<QByteArray>& sent = values[size_t(i)];
            held = held && cell.isNull() == !sent.has_value() && (!sent || QByteArrayView(cell.data, cell.size) == QByteArrayView(*sent));
        }
        if (!held)
            continue;
        for (size_t k = 0; k < read.size(); ++k) {
            const RowStore::Cell cell = fresh->m_rows.cell(r, int(k));
            values[size_t(read[k])] = cell.isNull() ? std::nullopt : std::optional<QByteArray>(QByteArray(cell.data, cell.size));
        }
        m_rows.setRow(*it, values);
        emit rowChanged(*it);
        rowsByKey.erase(it);
    }
    for (qsizetype row : std::as_const(rowsByKey)) {
        RowValues values = m_rows.rowValues(row);
        const auto mask = written.constFind(m_rows.rowId(row));
        const bool found = refreshValues(values, mask == written.cend() ? nullptr : &*mask, true);
        m_rows.setRow(row, values);
        emit rowChanged(row);
        if (!found)
            markMoved(row, values, true);
    }
}

bool DataSet::isModified() const
{
    return std::find(m_modified.begin(), m_modified.end(), true) != m_modified.end();
}

void DataSet::post()
{
    if (m_state == State::Browse)
        return;
    Connection& c = writableConnection();
    const qsizetype row = m_editRow;
    RowValues before;
    if (m_state == State::Edit) {
        QByteArray set;
        for (int i = 0; i < fieldCount(); ++i) {
            if (!m_modified[size_t(i)])
                continue;
            if (!set.isEmpty())
                set += ", ";
            set += c.quoteName(m_fields[i].originName) + " = " + detail::cellLiteral(m_fields[i], m_buffer[size_t(i)], c);
        }
        if (set.isEmpty()) {
            setState(State::Browse);
            emit rowChanged(row);
            return;
        }
        before = m_rows.rowValues(row);
        const QScopedValueRollback<bool> unread(m_locatingUnread, m_unreadRows.contains(m_rows.rowId(row)));
        write("UPDATE " + tableName() + " SET " + set, &before);
    } else {
        QByteArray columns, values;
        for (int i = 0; i < fieldCount(); ++i) {
            if (!m_modified[size_t(i)])
                continue;
            if (!columns.isEmpty()) {
                columns += ", ";
                values += ", ";
            }
            columns += c.quoteName(m_fields[i].originName);
            values += detail::cellLiteral(m_fields[i], m_buffer[size_t(i)], c);
        }
        const ExecResult r = write("INSERT INTO " + tableName() + " (" + columns + ") VALUES (" + values + ")", nullptr);
        if (r.insertId) {
            for (int i = 0; i < fieldCount(); ++i) {
                if (m_fields[i].autoIncrement && isTableField(i) && !m_buffer[size_t(i)])
                    m_buffer[size_t(i)] = QByteArray::number(r.insertId);
            }
        }
        resolveKey();
    }
    RowValues values = m_buffer;
    bool moved = false;
    if (m_bulkDepth > 0 && !m_key.fields.empty()) {
        m_pendingRefresh.push_back(m_rows.rowId(row));
        m_pendingWritten.insert(m_rows.rowId(row), m_modified);
    } else if (m_key.fields.empty() && m_connection) {
        readBackKeyless(row, values, m_state == State::Insert, m_modified);
    } else if (!refreshValues(values, &m_modified, m_state == State::Insert)) {
        moved = true;
    }
    m_rows.setRow(row, values);
    const bool edited = m_state == State::Edit;
    setState(State::Browse);
    emit rowChanged(row);
    if (edited)
        showWritten(row, before);
    if (moved)
        markMoved(row, values, !edited);
}

void DataSet::cancel()
{
    if (m_state == State::Browse)
        return;
    const qsizetype row = m_editRow;
    if (m_state == State::Edit) {
        setState(State::Browse);
        emit rowChanged(row);
        return;
    }
    setState(State::Browse);
    removeStoredRow(row);
    m_current = recordCount() == 0 ? -1 : std::min(row, recordCount() - 1);
    m_bof = m_eof = m_current < 0;
    emit currentChanged(m_current);
}

void DataSet::deleteRecord()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    writableConnection();
    if (m_current < 0)
        stateError("deleteRecord");
    if (!m_deleteRefusal.isEmpty())
        readOnlyError(m_deleteRefusal);
    const qsizetype row = m_current;
    if (const QString refused = rowRefusal(row); !refused.isEmpty())
        readOnlyError(refused);
    const RowValues before = m_rows.rowValues(row);
    {
        const QScopedValueRollback<bool> unread(m_locatingUnread, m_unreadRows.contains(m_rows.rowId(row)));
        write("DELETE FROM " + tableName(), &before);
    }
    dropDeletedRow(row, before);
    m_current = recordCount() == 0 ? -1 : std::min(m_current, recordCount() - 1);
    m_bof = m_eof = m_current < 0;
    emit currentChanged(m_current);
}

void DataSet::dropDeletedRow(qsizetype row, const RowValues& before)
{
    removeStoredRow(row);
    m_current = row;
    showWritten(-1, before);
}

QString DataSet::recordText(qsizetype row) const
{
    QString text = QString::number(row + 1) + QStringLiteral(" 行目");
    QStringList key;
    for (int i : m_key.fields) {
        const RowStore::Cell cell = m_rows.cell(row, i);
        key << m_fields[i].name + u'='
                + (cell.isNull() ? QStringLiteral("NULL") : m_codec.decode(QByteArray(cell.data, cell.size)));
    }
    if (!key.isEmpty())
        text += QStringLiteral(" (") + key.join(QStringLiteral(", ")) + u')';
    return text;
}

// The records go one DELETE each (each proves its one row as a single delete does) inside one
// scope of their own: a savepoint in an open transaction, else a transaction that the batch
// begins. A refusal halfway takes the whole batch back, so no deletion is left pending behind
// an error for a later COMMIT to make without a word.
void DataSet::deleteRecords(const QList<QByteArray>& bookmarks)
{
    if (m_state != State::Browse)
        cancel();
    QList<QByteArray> marks;
    for (const QByteArray& b : bookmarks) {
        if (bookmarkRow(b) >= 0 && !marks.contains(b))
            marks.append(b);
    }
    if (marks.size() <= 1) {
        if (!marks.isEmpty() && gotoBookmark(marks.front()))
            deleteRecord();
        return;
    }
    Connection& c = writableConnection();
    if (!m_deleteRefusal.isEmpty())
        readOnlyError(m_deleteRefusal);
    // Nothing is sent while a record of the batch cannot be named.
    for (const QByteArray& b : std::as_const(marks)) {
        const qsizetype row = bookmarkRow(b);
        if (const QString refused = rowRefusal(row); !refused.isEmpty())
            readOnlyError(recordText(row) + QStringLiteral(": ") + refused);
    }
    // A table row shown by several records (a join) is deleted once.
    std::vector<int> identity = m_key.fields;
    if (identity.empty()) {
        for (int i = 0; i < fieldCount(); ++i) {
            if (isTableField(i))
                identity.push_back(i);
        }
    }
    const auto sameRow = [&](const RowValues& a, const RowValues& b) {
        return std::all_of(identity.begin(), identity.end(), [&](int i) { return a[size_t(i)] == b[size_t(i)]; });
    };
    const BatchScope scope = beginBatch(QByteArrayLiteral("vlm_grid_delete"),
                                        QStringLiteral("選択した %1 件の削除を、途中で失敗したときにまとめて取り消せる形で始められなかったため、"
                                                       "どの行も削除していません。")
                                            .arg(marks.size()));
    const bool open = scope.open;
    const QScopedValueRollback<bool> inBatch(m_inBatch, true);
    std::vector<std::pair<QByteArray, RowValues>> deleted;
    for (qsizetype k = 0; k < marks.size(); ++k) {
        const qsizetype row = bookmarkRow(marks[k]);
        const RowValues before = m_rows.rowValues(row);
        if (std::any_of(deleted.begin(), deleted.end(), [&](const auto& d) { return sameRow(d.second, before); }))
            continue;
        try {
            const QScopedValueRollback<bool> unread(m_locatingUnread, m_unreadRows.contains(m_rows.rowId(row)));
            write("DELETE FROM " + tableName(), &before);
            deleted.emplace_back(marks[k], before);
        } catch (const DatabaseError& e) {
            QString message = QStringLiteral("選択した %1 件のうち %2 件目、%3 を削除できませんでした。\n%4")
                                  .arg(marks.size())
                                  .arg(k + 1)
                                  .arg(recordText(row), e.message());
            // A lost session's error tells what the server took back.
            if (!c.isOpen())
                throw e.withMessage(message, e.statement());
            rollbackBatch(scope);
            // The server tells which deletions stand: a table without transactions keeps them.
            // The look begins no transaction of its own that would outlive it.
            FetchOptions look;
            look.ownRead = true;
            std::vector<std::pair<QByteArray, RowValues>> stayed;
            for (const auto& d : deleted) {
                try {
                    if (c.openDataSetRaw("SELECT 1 FROM " + tableName() + " WHERE " + rowCondition(d.second) + " LIMIT 1", look)
                            ->recordCount()
                        == 0)
                        stayed.push_back(d);
                } catch (const DatabaseError&) {
                    stayed.push_back(d);
                }
            }
            if (!stayed.empty()) {
                // Those records leave the display too, as they left the server.
                message += QStringLiteral("\n表がトランザクションに対応しないため、先に削除した %1 件は元に戻せず、削除されたままです。")
                               .arg(stayed.size());
                for (const auto& [mark, values] : stayed) {
                    if (const qsizetype r = bookmarkRow(mark); r >= 0)
                        dropDeletedRow(r, values);
                }
                m_current = recordCount() == 0 ? -1 : std::min(m_current, recordCount() - 1);
                m_bof = m_eof = m_current < 0;
                emit currentChanged(m_current);
            } else if (open) {
                message += QStringLiteral("\nどの行も削除していません。それより前の COMMIT していない変更はそのまま残っています。"
                                          "この削除でロックした行は COMMIT か ROLLBACK までロックされたままです。");
            } else {
                message += QStringLiteral("\nどの行も削除していません (この削除はすべて取り消しました)。");
            }
            throw e.withMessage(message, e.statement());
        }
    }
    commitBatch(scope);
    for (const auto& [mark, values] : deleted) {
        if (const qsizetype r = bookmarkRow(mark); r >= 0)
            dropDeletedRow(r, values);
    }
    m_current = recordCount() == 0 ? -1 : std::min(m_current, recordCount() - 1);
    m_bof = m_eof = m_current < 0;
    emit currentChanged(m_current);
}

// Opens the scope of a batch of writes: a savepoint in an open transaction, else a transaction
// that the batch begins. Without one (a table of the open transaction takes no savepoint) a
// refusal halfway could not be taken back: nothing is written, and NotStarted says so.
DataSet::BatchScope DataSet::beginBatch(const QByteArray& savepoint, const QString& notStarted)
{
    Connection& c = *m_connection;
    if (DataSet* streaming = c.streaming())
        streaming->fetchMore(-1);
    BatchScope scope;
    scope.open = c.inTransaction();
    scope.own = !scope.open && c.autocommit();
    scope.savepoint = savepoint;
    try {
        c.executeRaw(scope.own ? QByteArrayLiteral("START TRANSACTION") : "SAVEPOINT " + savepoint);
    } catch (const DatabaseError& e) {
        if (!c.isOpen())
            throw;
        throw e.withMessage(notStarted + u'\n' + e.message(), e.statement());
    }
    return scope;
}

// Back to where the batch began: whole under a transaction it began (which also frees the rows
// it locked), to its savepoint in the user's. What a table without transactions kept is the
// caller's to ask.
void DataSet::rollbackBatch(const BatchScope& scope)
{
    try {
        m_connection->executeRaw(scope.open ? "ROLLBACK TO SAVEPOINT " + scope.savepoint : QByteArrayLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // What still stands is asked by the caller.
    }
}

void DataSet::commitBatch(const BatchScope& scope)
{
    if (scope.own)
        m_connection->executeRaw("COMMIT");
    else if (scope.open)
        m_connection->executeRaw("RELEASE SAVEPOINT " + scope.savepoint);
}

// Each record is one INSERT that proves itself as a single post does, inside the batch's scope;
// the records are read back a block at a time once all are written. A failure takes the batch
// back and the server is asked which records still stand (a table without transactions keeps
// them): those stay, the others leave the data set with the record that failed.
void DataSet::insertRecords(qsizetype count, const std::function<void(qsizetype)>& fill)
{
    if (count <= 0)
        return;
    if (m_state != State::Browse)
        post();
    Connection& c = writableConnection();
    const BatchScope scope = beginBatch(QByteArrayLiteral("vlm_grid_paste"),
                                        QStringLiteral("貼り付ける %1 件の書き込みを、途中で失敗したときにまとめて取り消せる形で始められなかったため、"
                                                       "どのレコードも書き込んでいません。")
                                            .arg(count));
    const QScopedValueRollback<bool> inBatch(m_inBatch, true);
    // Row ids of the records written, with the columns each was given.
    std::vector<std::pair<quint32, std::vector<bool>>> written;
    beginBulkPost();
    qsizetype k = 0;
    try {
        for (; k < count; ++k) {
            if (k == 0)
                insert();
            else
                insertAfter();
            fill(k);
            const std::vector<bool> given = m_modified;
            const quint32 id = m_rows.rowId(m_editRow);
            post();
            written.emplace_back(id, given);
        }
    } catch (const DatabaseError& e) {
        QString message = QStringLiteral("貼り付けた %1 件のうち %2 件目を書き込めませんでした。\n%3").arg(count).arg(k + 1).arg(e.message());
        if (m_state == State::Insert)
            cancel();
        if (!c.isOpen()) {
            // A lost session's error tells what the server took back.
            m_pendingRefresh.clear();
            m_pendingWritten.clear();
            endBulkPost();
            throw e.withMessage(message, e.statement());
        }
        // The server's last reply says whether the transaction still holds the batch's writes;
        // a deadlock's victim lost them with its whole transaction, and then a count of rows
        // would take another row alike for a record's.
        const bool batchHeld = c.inTransaction();
        // The server tells which records stand; the look begins no transaction of its own.
        FetchOptions look;
        look.ownRead = true;
        QSet<QString> byTrigger;  // unread: every column is asked as written
        try {
            byTrigger = readableTriggerColumns(true).value_or(QSet<QString>());
        } catch (const DatabaseError&) {
            // the session is gone: each record is then said to stand, to be looked at
        }
        // Each record's row: by its key, else by the columns written (less those a BEFORE
        // INSERT trigger sets). Values name rows the table held before too (a twin row), so a
        // record named by values stands only as far as the rows they name did not fall with the
        // rollback: counted while the batch's rows are still there and again after it (without
        // that first count, as any row they name).
        struct Look {
            QByteArray where;
            bool byValues = false;
            qsizetype before = -1;  // rows named while the batch's writes stand; -1 unknown
            qsizetype written = 0;  // records of the batch it names
            qsizetype standing = 0;
        };
        std::vector<Look> looks;
        std::vector<int> lookOf(written.size(), -1);
        std::vector<qsizetype> rows(written.size(), -1);
        const auto rowsNamed = [&](const QByteArray& where) -> qsizetype {
            try {
                std::unique_ptr<DataSet> n = c.openDataSetRaw("SELECT COUNT(*) FROM " + tableName() + " WHERE " + where, look);
                return n->recordCount() > 0 ? qsizetype(n->value(0, 0).toLongLong()) : -1;
            } catch (const DatabaseError&) {
                return -1;
            }
        };
        for (size_t w = 0; w < written.size(); ++w) {
            rows[w] = m_rows.findRowId(written[w].first);
            if (rows[w] < 0)
                continue;
            const RowValues values = m_rows.rowValues(rows[w]);
            bool keyKnown = !m_key.fields.empty();
            for (int i : m_key.fields)
                keyKnown = keyKnown && values[size_t(i)].has_value();
            QByteArray where;
            if (keyKnown) {
                where = keyCondition(values);
            } else {
                for (int i = 0; i < fieldCount(); ++i) {
                    if (!written[w].second[size_t(i)] || !isTableField(i) || byTrigger.contains(m_fields[i].originName.toLower()))
                        continue;
                    where += (where.isEmpty() ? QByteArray() : QByteArray(" AND ")) + matchTerm(i, values[size_t(i)]);
                }
            }
            if (where.isEmpty())
                continue;
            auto same = std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.where == where; });
            if (same == looks.end()) {
                looks.push_back({where, !keyKnown});
                same = looks.end() - 1;
            }
            ++same->written;
            lookOf[w] = int(same - looks.begin());
        }
        for (Look& l : looks) {
            if (l.byValues && batchHeld)
                l.before = rowsNamed(l.where);
        }
        rollbackBatch(scope);
        for (Look& l : looks) {
            const qsizetype after = rowsNamed(l.where);
            if (after < 0)
                l.standing = l.written;  // a record the server cannot be asked about is not said to be gone
            else if (l.byValues && l.before >= 0)
                l.standing = std::clamp<qsizetype>(after - (l.before - l.written), 0, l.written);
            else
                l.standing = std::min(after, l.written);
        }
        QStringList stood;
        std::vector<qsizetype> gone;
        for (size_t w = 0; w < written.size(); ++w) {
            if (rows[w] < 0)
                continue;
            // Of records alike, the first ones in the paste are said to stand.
            const bool stands = lookOf[w] < 0 || looks[size_t(lookOf[w])].standing-- > 0;
            if (stands)
                stood << QString::number(w + 1);
            else
                gone.push_back(rows[w]);
        }
        std::sort(gone.begin(), gone.end());
        for (auto it = gone.rbegin(); it != gone.rend(); ++it)
            removeStoredRow(*it);
        if (stood.isEmpty()) {
            message += QStringLiteral("\nどのレコードも書き込んでいません (この貼り付けはすべて取り消しました)。");
            if (scope.open)
                message += QStringLiteral("それより前の COMMIT していない変更はそのまま残っています。")
                    + locksKeptNotice(c, m_updateDatabase.isEmpty() ? m_updateTable : m_updateDatabase + u'.' + m_updateTable);
        } else {
            message += QStringLiteral("\n表がトランザクションに対応しないため、先に書き込んだ %1 件 (%2 件目) は取り消せず、書き込まれたままです。")
                           .arg(stood.size())
                           .arg(stood.join(QStringLiteral(", ")));
        }
        if (k + 1 < count)
            message += QStringLiteral("\n%1 件目より後の %2 件は送っていません。").arg(k + 1).arg(count - k - 1);
        m_current = recordCount() == 0 ? -1 : std::clamp<qsizetype>(m_current, 0, recordCount() - 1);
        m_bof = m_eof = m_current < 0;
        emit currentChanged(m_current);
        try {
            endBulkPost();
        } catch (const DatabaseError&) {
            // the write's own error is the one to tell
        }
        throw e.withMessage(message, e.statement());
    }
    try {
        commitBatch(scope);
    } catch (const DatabaseError&) {
        m_pendingRefresh.clear();
        m_pendingWritten.clear();
        endBulkPost();
        throw;
    }
    endBulkPost();
}

void DataSet::removeStoredRow(qsizetype row)
{
    emit rowsAboutToBeRemoved(row, row);
    m_rows.removeRow(row);
    emit rowsRemoved(row, row);
}

}  // namespace db
