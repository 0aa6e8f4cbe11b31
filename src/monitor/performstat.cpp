/*
 * Turns performance_schema statistics into list rows and keeps snapshots of them in files for
 * comparison. A result passes through StatRowsOf, which makes one row per statistic;
 * SnapshotLinesOf and WriteSnapshotFile save the keys and current values. Later, SnapshotFiles and
 * NewestSnapshots pick files, and a TStatKeyIndex built from the current rows puts each file's
 * values into a column. ApplyIncrements must run after those columns are filled, because it
 * overwrites values with differences. Saving, indexing and filling have to agree on the same key
 * cells, which StatLayoutOf gives for each tab.
 */
#include "monitor/performstat.h"

#include "core/vlfileutil.h"
#include "core/vlstrutil.h"
#include "db/dataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>

namespace {

const QString C_SNAPSHOT_EXT = QStringLiteral(".log");
constexpr int C_STAMP_LENGTH = 12;

// Accepts ASCII digits only. Empty text passes, so callers check the length as well.
bool AllDigits(QStringView Text)
{
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString CellText(db::DataSet& Data, qsizetype Row, int Field)
{
    if (Data.isNull(Row, Field))
        return QString();
    if (Data.textIsUtf8())
        return QString::fromUtf8(Data.bytesView(Row, Field));
    return Data.value(Row, Field).toString();
}

}  // namespace

// Each name has seven characters, and SnapshotFileDate relies on that length to find the stamp.
// Grouping matters for the table tab only.
QString StatKindName(TStatTab Tab, int Grouping)
{
    switch (Tab) {
    case stTable:
        return Grouping == 1 ? QStringLiteral("SEGSTOB") : QStringLiteral("SEGSTAL");
    case stMemory:
        return QStringLiteral("MEMSTAT");
    case stFile:
        break;
    }
    return QStringLiteral("FILSTAT");
}

QString StatConnName(const QString& SID)
{
    return SanitizeFileName(SID);
}

bool IsSnapshotFileName(const QString& Name, const QString& Kind, const QString& Conn)
{
    const QString head = Kind + Conn;
    if (!Name.startsWith(head) || !Name.endsWith(C_SNAPSHOT_EXT))
        return false;
    const QStringView middle = QStringView(Name).mid(head.size(), Name.size() - head.size() - C_SNAPSHOT_EXT.size());
    // For a Conn ending in 33, a file of the connection ending in 3306 stamped 202401020304 leaves
    // 06202401020304 here. That passes the length test, but its first twelve digits name month 24
    // and fail the date test below.
    if ((middle.size() != C_STAMP_LENGTH && middle.size() != C_STAMP_LENGTH + 2) || !AllDigits(middle))
        return false;
    // A name of a connection whose SID extends Conn by two digits also has fourteen digits here:
    // its twelve leading ones are then no date.
    return QDateTime::fromString(middle.first(C_STAMP_LENGTH).toString(), QStringLiteral("yyyyMMddHHmm")).isValid();
}

QStringList SnapshotFiles(const QString& Folder, const QString& Kind, const QString& Conn)
{
    QStringList names;
    const QStringList entries = QDir(Folder).entryList(QDir::Files);
    for (const QString& name : entries)
        if (IsSnapshotFileName(name, Kind, Conn))
            names << name;
    // Kind and Conn are the same in all these names, so name order is time order. Within one
    // minute the name without a suffix comes first, since "." sorts before the digits.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList NewestSnapshots(const QStringList& Files, int LogCount)
{
    if (LogCount <= 0)
        return {};
    // The start is held at 0: with 3 files and a LogCount of 5 all 3 are returned.
    return Files.mid(std::max<qsizetype>(0, Files.size() - LogCount));
}

QString SnapshotFileDate(const QString& FileName, const QString& Conn)
{
    const QString stamp = FileName.mid(7 + Conn.size(), C_STAMP_LENGTH);
    if (stamp.size() != C_STAMP_LENGTH || !AllDigits(stamp))
        return QString();
    // 202401020304 becomes 24/01/02 03:04. Only length and digits were tested, so the date itself
    // is not validated here.
    return stamp.mid(2, 2) + u'/' + stamp.mid(4, 2) + u'/' + stamp.mid(6, 2) + u' ' + stamp.mid(8, 2) + u':' +
           stamp.mid(10, 2);
}

QString NewSnapshotPath(const QString& Folder, const QString& Kind, const QString& Conn, const QDateTime& Now)
{
    // Folder is joined as it stands and must end with its separator.
    return UniqueFileName(Folder + Kind + Conn + Now.toString(QStringLiteral("yyyyMMddHHmm")) + C_SNAPSHOT_EXT);
}

QByteArray SnapshotFileBytes(const QList<TSnapshotLine>& Lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const TSnapshotLine& line : Lines) {
        bytes += line.Key.toUtf8();
        bytes += '\t';
        bytes += line.Value.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

namespace {

// Calls Line(key, value) for every line of a file's bytes: the byte-order mark and CR LF or LF
// line ends taken off, split at the first TAB (no TAB: no key, the whole line the value).
template <class F>
void ForEachSnapshotLine(const QByteArray& Bytes, F&& Line)
{
    // The views passed to Line point into Bytes, so a callback that keeps a key or value has to
    // copy it.
    QByteArrayView rest(Bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    while (!rest.isEmpty()) {
        qsizetype end = rest.indexOf('\n');
        // The next start lies past the LF, so each round consumes at least one byte and the loop
        // ends. A last line without LF runs to the end of the data and is still delivered.
        const qsizetype next = end < 0 ? rest.size() : end + 1;
        if (end < 0)
            end = rest.size();
        QByteArrayView line = rest.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            Line(QByteArrayView(), line);
        else
            Line(line.first(tab), line.sliced(tab + 1));
        rest = rest.sliced(next);
    }
}

}  // namespace

QList<TSnapshotLine> ParseSnapshot(const QByteArray& Bytes)
{
    QList<TSnapshotLine> lines;
    ForEachSnapshotLine(Bytes, [&lines](QByteArrayView Key, QByteArrayView Value) {
        lines.append({QString::fromUtf8(Key), QString::fromUtf8(Value)});
    });
    return lines;
}

QString WriteSnapshotFile(const QString& Path, const QList<TSnapshotLine>& Lines)
{
    if (!QDir().mkpath(QFileInfo(Path).absolutePath()))
        return QStringLiteral("フォルダを作成できません: ") + QFileInfo(Path).absolutePath();
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves an earlier file intact. A failed write makes commit fail too, which is why the result
    // of write is not tested.
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(SnapshotFileBytes(Lines));
    if (!file.commit())
        return file.errorString();
    return QString();
}

TStatLayout StatLayoutOf(TStatTab Tab)
{
    // The file tab shows two leading fields, so its name cell is 2, its value cell 3 and its
    // snapshots start at 4. These numbers must match the cell order StatRowsOf produces.
    if (Tab == stFile)
        return TStatLayout{2, 3, 3, 4};
    return TStatLayout{};
}

// Without a separator, the cells "ab", "c" and "a", "bc" give the same key. TStatKeyIndex joins
// cells the same way and must change together with this, or saved keys stop matching.
QString StatRowKey(const TStatRow& Row, int KeyCells)
{
    QString key;
    for (int c = 0; c < KeyCells && c < Row.size(); ++c)
        key += Row[c];
    return key;
}

QList<TSnapshotLine> SnapshotLinesOf(const QList<TStatRow>& Rows, int KeyCells, int ValueColumn)
{
    QList<TSnapshotLine> lines;
    lines.reserve(Rows.size());
    for (const TStatRow& row : Rows)
        lines.append({StatRowKey(row, KeyCells), row.value(ValueColumn)});
    return lines;
}

TStatKeyIndex::TStatKeyIndex(const QList<TStatRow>& Rows, int KeyCells)
{
    // One buffer for all keys: a key per row would cost an allocation per row and per cell.
    qsizetype room = 0;
    // One UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair takes four for its
    // two units. The sum is therefore an upper bound, and the encoder below cannot write past the
    // buffer.
    for (const TStatRow& row : Rows)
        for (int c = 0; c < KeyCells && c < row.size(); ++c)
            room += row[c].size() * 3;
    FKeyBytes.resize(room);
    FKeyEnd.reserve(Rows.size());
    QStringEncoder utf8(QStringEncoder::Utf8);
    char* const start = FKeyBytes.data();
    char* out = start;
    for (const TStatRow& row : Rows) {
        for (int c = 0; c < KeyCells && c < row.size(); ++c)
            out = utf8.appendToBuffer(out, row[c]);
        FKeyEnd.append(out - start);
    }
    // Cut to the bytes really written before any key view is taken. FFirst then holds pointers
    // into this buffer, so it must not be changed or reallocated afterwards.
    FKeyBytes.truncate(out - start);

    FFirst.reserve(Rows.size());
    FNext.fill(-1, Rows.size());
    // Walked backwards so that each key ends up with its first row and the chain runs forwards.
    for (qsizetype r = Rows.size() - 1; r >= 0; --r) {
        const QByteArrayView key = KeyOf(r);
        const QByteArray raw = QByteArray::fromRawData(key.data(), key.size());
        auto it = FFirst.find(raw);
        if (it == FFirst.end()) {
            FFirst.insert(raw, int(r));
        } else {
            // The row found so far becomes this row's successor. If rows 0, 2 and 5 share a key, 5
            // is entered first, then 2 points to 5 and 0 to 2, leaving the chain 0, 2, 5.
            FNext[r] = *it;
            *it = int(r);
        }
    }
    FUnique.assign(size_t(Rows.size()), false);
    // Only chain heads are visited. A head with a successor stays false, and so do the rows behind
    // it.
    for (const int first : std::as_const(FFirst))
        FUnique[size_t(first)] = FNext[first] < 0;
}

QByteArrayView TStatKeyIndex::KeyOf(qsizetype Row) const
{
    const qsizetype begin = Row == 0 ? 0 : FKeyEnd[Row - 1];
    return QByteArrayView(FKeyBytes.constData() + begin, FKeyEnd[Row] - begin);
}

// Rows must be the rows the index was built from, in the same order, because the index stores row
// numbers. Cells of rows without a line in the file are left as they are.
void TStatKeyIndex::Fill(QList<TStatRow>& Rows, int Column, const QByteArray& File) const
{
    std::vector<bool> taken(size_t(Rows.size()), false);
    // The row after the last one filled: a file saved from the same list keeps the rows' order,
    // even where lines of rows the list no longer has stand in between.
    qsizetype expected = 0;
    const auto isOnlyRowOf = [&](qsizetype Row, QByteArrayView Key) {
        // The bound is tested first, since expected equals the row count once the last row has
        // been filled.
        return Row < FKeyEnd.size() && FUnique[size_t(Row)] && !taken[size_t(Row)] && KeyOf(Row) == Key;
    };
    ForEachSnapshotLine(File, [&](QByteArrayView Key, QByteArrayView Value) {
        int row = -1;
        if (isOnlyRowOf(expected, Key)) {
            // The one row of this key stands where the file's order puts it: the lookup would
            // find it.
            row = int(expected);
        } else {
            // Looked up on the file's own bytes, without a copy.
            const auto it = FFirst.constFind(QByteArray::fromRawData(Key.data(), Key.size()));
            if (it == FFirst.constEnd())
                return;
            row = *it;
            // Rows already filled from this file are passed over, so the second line of a shared
            // key goes to the second row. Once the chain is used up, further lines of that key are
            // dropped.
            while (row >= 0 && taken[size_t(row)])
                row = FNext[row];
            if (row < 0)
                return;
        }
        taken[size_t(row)] = true;
        // Set after a lookup as well, so the quick comparison resumes from the new place. Skipped
        // lines return earlier and leave it unchanged.
        expected = row + 1;
        TStatRow& cells = Rows[row];
        if (cells.size() <= Column)
            cells.resize(Column + 1);
        cells[Column] = QString::fromUtf8(Value);
    });
}

void ApplyIncrements(QList<TStatRow>& Rows, int First, int ColumnCount)
{
    const auto number = [](const QString& Text) -> quint64 {
        bool ok = false;
        const qint64 value = Text.toLongLong(&ok);
        return ok ? quint64(value) : 0;
    };
    for (TStatRow& row : Rows) {
        if (row.size() < ColumnCount)
            row.resize(ColumnCount);
        // Going left to right, the right neighbour still holds its original value: 10, 7, 4
        // becomes 3, 3, 4. The other direction would subtract a difference, and a second call on
        // the same rows would take differences of differences.
        for (int c = First; c + 1 < ColumnCount; ++c)
            // Unsigned arithmetic wraps where a signed difference would overflow; the result is
            // the 64-bit two's-complement difference either way.
            row[c] = QString::number(qint64(number(row[c]) - number(row[c + 1])));
    }
}

QString StatItemsSQL()
{
    return QStringLiteral(
        "select column_name from information_schema.columns where table_schema = 'performance_schema' and table_name = "
        "'table_io_waits_summary_by_table' and column_name not in ('OBJECT_TYPE', 'OBJECT_SCHEMA', 'OBJECT_NAME', "
        "'INDEX_NAME') order by ordinal_position");
}

QString TableStatSQL(const QStringList& Columns, int Grouping, bool SchemaFilter)
{
    // An empty column list would leave a comma before "from" in the statement.
    if (Columns.isEmpty())
        return QString();
    QStringList parts;
    for (const QString& column : Columns) {
        const QString quoted = QuoteIdentifierIfNeeded(column);
        // The alias keeps the plain column name as the field name. StatRowsOf puts that name into
        // the row and so into its key, which would otherwise contain the sum expression.
        parts << (Grouping == 0 ? QStringLiteral("sum(") + quoted + QStringLiteral(") as ") + column : quoted);
    }
    const QString c = parts.join(u',');
    if (Grouping == 0) {
        // Databases whose names differ only by case are two databases: the statistics tables
        // compare names without case, so the grouping compares their bytes (the name itself
        // stays in the list so that a server grouping strictly accepts the statement).
        const QString w = SchemaFilter ? QStringLiteral(" where object_schema like :OWNER") : QString();
        const QString g = QStringLiteral(" group by binary object_schema, object_schema");
        // The empty object_name and the type_name fill the second and third fields, so the
        // statistics start at the fourth, where StatRowsOf begins reading them.
        return QStringLiteral("select object_schema, '' as object_name, 'TABLE' as type_name, ") + c +
               QStringLiteral(" from performance_schema.table_io_waits_summary_by_table") + w + g + QStringLiteral(" union all ") +
               QStringLiteral("select object_schema,") + QStringLiteral(" '' as object_name,") +
               QStringLiteral(" 'INDEX' as type_name, ") + c +
               QStringLiteral(" from performance_schema.table_io_waits_summary_by_index_usage") + w + g;
    }
    // A null index_name does not satisfy "like", not even with "%", so usage rows without an index
    // are left out here, while the per-schema sums include them.
    return QStringLiteral("select object_schema, object_name, 'TABLE' as type_name, ") + c +
           QStringLiteral(" from performance_schema.table_io_waits_summary_by_table") +
           QStringLiteral(" where object_schema like :OWNER and object_name like :NAME") + QStringLiteral(" union all ") +
           QStringLiteral("select object_schema, concat(index_name,'(',object_name,')') as index_name, "
                          "'INDEX' as type_name, ") +
           c + QStringLiteral(" from performance_schema.table_io_waits_summary_by_index_usage") +
           QStringLiteral(" where object_schema like :OWNER and object_name like :NAME and index_name like :IXNAME");
}

QString MemoryStatSQL()
{
    return QStringLiteral("select * from performance_schema.memory_summary_by_account_by_event_name");
}

QString FileStatSQL()
{
    return QStringLiteral("select * from performance_schema.file_summary_by_instance");
}

QList<TStatRow> StatRowsOf(db::DataSet& Data, int Leading, int Snapshots)
{
    // Everything is fetched first because recordCount below sizes the list and bounds the loop.
    Data.fetchAll();
    const int fields = Data.fieldCount();
    QList<TStatRow> rows;
    // Each record gives one row per field after the third: 10 records of 7 fields make 40 rows.
    // With fewer than four fields the factor is held at 0 and no rows result.
    rows.reserve(Data.recordCount() * std::max(0, fields - 3));
    for (qsizetype r = 0; r < Data.recordCount(); ++r) {
        TStatRow leading;
        for (int f = 0; f < Leading && f < fields; ++f)
            leading << CellText(Data, r, f);
        // The start is fixed at 3 whatever Leading is, so with two leading cells the third field
        // appears neither as a cell nor as a statistic.
        for (int f = 3; f < fields; ++f) {
            TStatRow row;
            row.reserve(Leading + 2 + Snapshots);
            // The leading cells and the field name come first because together they form the row's
            // key; the value and snapshot cells after them must stay outside it.
            row << leading << Data.field(f).name << CellText(Data, r, f);
            for (int s = 0; s < Snapshots; ++s)
                row << QString();
            rows.append(std::move(row));
        }
    }
    return rows;
}
