#include "editors/table/tablescript.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "db/clientlib.h"
#include "db/connection.h"
#include "db/databaseerror.h"

#include <mysql.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <vector>

namespace {

// A path component made of a name from the server: no separators, no "..", never empty.
QString PathComponent(const QString& Name)
{
    const QString s = SanitizeFileName(Name);
    return s.isEmpty() ? QStringLiteral("_") : s;
}

enum class TValueKind { Raw, Quoted, Hex };

// How a column's values are written, by the type the server reports for the result column.
// Temporal types come with the binary character set, so the type decides before the set.
TValueKind ValueKind(const MYSQL_FIELD& F)
{
    switch (F.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_NULL:
        return TValueKind::Raw;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
    case MYSQL_TYPE_JSON:
        return TValueKind::Quoted;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return TValueKind::Hex;
    default:
        return F.charsetnr == 63 ? TValueKind::Hex : TValueKind::Quoted;
    }
}

// Statements collect in the session's character set and reach the device a block at a time:
// converting and writing row by row would cost more than reading the rows.
class TStatementSink {
public:
    TStatementSink(const db::Connection& Connection, QIODevice& Device)
        : FConnection(Connection), FDevice(Device), FUtf16(qobject_cast<QBuffer*>(&Device) != nullptr),
          FEncoding(GetTextEncoding())
    {
        FDirect = !FUtf16 && FEncoding.Code() == 2 && Connection.codec().isUtf8();
        Buffer.reserve(kBlock + kBlock / 4);
    }
    void RowDone()
    {
        if (Buffer.size() >= kBlock)
            Flush();
    }
    void Flush()
    {
        if (Buffer.isEmpty())
            return;
        qint64 written;
        if (FDirect) {
            written = FDevice.write(Buffer) == Buffer.size() ? 0 : -1;
        } else {
            const QString text = FConnection.decode(Buffer);
            if (FUtf16) {
                const qint64 n = qint64(text.size()) * 2;
                written = FDevice.write(reinterpret_cast<const char*>(text.utf16()), n) == n ? 0 : -1;
            } else {
                const QByteArray bytes = FEncoding.Encode(text);
                written = FDevice.write(bytes) == bytes.size() ? 0 : -1;
            }
        }
        Buffer.clear();
        if (written < 0)
            throw EFileError(QStringLiteral("ファイルに書き込めません: ") + FDevice.errorString());
    }

    QByteArray Buffer;

private:
    static constexpr qsizetype kBlock = 1024 * 1024;
    const db::Connection& FConnection;
    QIODevice& FDevice;
    bool FUtf16;
    bool FDirect = false;
    TvlTextEncoding FEncoding;
};

// The bytes of one piece of a value written in pieces: its statement stays far below any
// packet limit a client or server is likely to have.
constexpr qsizetype kPieceBytes = 1024 * 1024;

// Characters in Bytes: code points in UTF-8, else bytes (a line of a double-byte set may then
// break a little early).
qsizetype CharCount(const char* Bytes, qsizetype Size, bool Utf8)
{
    if (!Utf8)
        return Size;
    qsizetype n = 0;
    for (qsizetype i = 0; i < Size; ++i)
        n += (static_cast<unsigned char>(Bytes[i]) & 0xC0) != 0x80;
    return n;
}

}  // namespace

bool EngineKeepsOwnRows(const QString& Engine)
{
    static const QStringList elsewhere = {"MRG_MYISAM", "MRG_ISAM", "MERGE", "FEDERATED", "SPIDER", "CONNECT", "BLACKHOLE"};
    return !elsewhere.contains(Engine.trimmed().toUpper());
}

TDataFile DataFileFor(const TScriptOption& Option, bool DatabasesFirst, const QString& Database, const QString& Table)
{
    QString base = Option.Path;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString database = PathComponent(Database);
    TDataFile f;
    switch (Option.InsertMode) {
    case 1:
        if (DatabasesFirst) {
            f.Folders = {base + database, base + database + QStringLiteral("/DATA")};
            f.FileName = base + database + QStringLiteral("/DATA/") + PathComponent(Table) + QStringLiteral(".SQL");
        } else {
            f.Folders = {base + QStringLiteral("DATA"), base + QStringLiteral("DATA/") + database};
            f.FileName = base + QStringLiteral("DATA/") + database + u'/' + PathComponent(Table) + QStringLiteral(".SQL");
        }
        f.Append = false;
        break;
    case 2:
        if (Option.Dir) {
            const QString folder = base + (DatabasesFirst ? database : QStringLiteral("TABLE"));
            f.Folders = {folder};
            f.FileName = folder + QStringLiteral("/_DATA.SQL");
        } else {
            f.FileName = base + QStringLiteral("_DATA.SQL");
        }
        f.Append = true;
        break;
    default:
        throw EFileError(QStringLiteral("データファイルの出力方法が不正です: ") + QString::number(Option.InsertMode));
    }
    // The components cannot climb out; the check keeps it so whatever the sanitizer lets pass.
    const QString root = QDir::cleanPath(QFileInfo(base + u'x').absolutePath());
    const QString file = QDir::cleanPath(QFileInfo(f.FileName).absoluteFilePath());
    if (!file.startsWith(root + u'/') && root != QLatin1String("/"))
        throw EFileError(QStringLiteral("出力先フォルダの外には書き込めません: ") + f.FileName);
    return f;
}

void OpenDataFile(const TDataFile& File, QFile& Device)
{
    for (const QString& folder : File.Folders)
        QDir().mkpath(folder);
    Device.setFileName(File.FileName);
    bool ok = false;
    if (File.Append) {
        ok = Device.open(QIODevice::ReadWrite) && Device.seek(Device.size());
        if (!ok) {
            Device.close();
            ok = Device.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
    } else {
        ok = Device.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (!ok)
        throw EFileError(QStringLiteral("ファイルを作成できません: ") + File.FileName + QStringLiteral("\r\n")
                         + Device.errorString());
}

qint64 WriteInsertStatements(db::Connection& Connection, const TInsertStatementShape& Shape,
                             const std::function<QIODevice&()>& Output)
{
    if (Shape.Columns.isEmpty())
        return 0;
    const QString columns = Shape.Columns.join(u',');
    // TIMESTAMP values are read and written at UTC, as the dump tool writes them: written in
    // the session's zone with none named, a restore in a session at another zone would move
    // every one. The zone goes back behind the rows, whatever becomes of the read.
    Connection.send(Connection.encode(QStringLiteral("select ") + columns + QStringLiteral(" from ") + Shape.Source),
                    {QByteArrayLiteral("set session time_zone = @vlm_script_time_zone, @vlm_script_time_zone = null")},
                    {QByteArrayLiteral("set @vlm_script_time_zone = @@session.time_zone, session time_zone = '+00:00'")});
    st_mysql_res* result = nullptr;
    db::ExecResult exec;
    if (!Connection.nextResult(&result, &exec) || !result)
        return 0;
    // Freeing a result that still streams reads and drops its remaining rows, so the session
    // stays usable when writing fails half-way.
    struct FreeResult {
        st_mysql_res* r;
        ~FreeResult() { db::client().mysql_free_result(r); }
    } freeResult{result};

    const unsigned fieldCount = db::client().mysql_num_fields(result);
    const MYSQL_FIELD* fields = db::client().mysql_fetch_fields(result);
    std::vector<TValueKind> kinds(fieldCount);
    bool timestamps = false;
    for (unsigned i = 0; i < fieldCount; ++i) {
        kinds[i] = ValueKind(fields[i]);
        timestamps |= fields[i].type == MYSQL_TYPE_TIMESTAMP || fields[i].type == MYSQL_TYPE_TIMESTAMP2;
    }
    // A table's rows go in as one transaction: committed one by one, each row would wait for
    // the server's log on disk.
    QByteArray opening = QByteArrayLiteral("start transaction\r\n;\r\n");
    QByteArray closing = QByteArrayLiteral("commit\r\n;\r\n");
    if (timestamps) {
        opening = QByteArrayLiteral("set @old_time_zone = @@time_zone\r\n;\r\nset time_zone = '+00:00'\r\n;\r\n") + opening;
        closing += QByteArrayLiteral("set time_zone = @old_time_zone\r\n;\r\n");
    }
    // Text arrives in the session's character set; a value sent in pieces is put together as
    // bytes and read in that set again.
    const QByteArray sessionCharset = Connection.codec().name().toLatin1();
    const bool utf8 = Connection.codec().isUtf8();
    const QString headText = QStringLiteral("insert into ") + Shape.Target + u'(' + columns + QStringLiteral(") values(");
    const QByteArray head = Connection.encode(headText);
    const qsizetype headChars = CharCount(head.constData(), head.size(), utf8);
    MYSQL* handle = Connection.handle();
    static const char digits[] = "0123456789ABCDEF";

    std::unique_ptr<TStatementSink> sink;
    qint64 rows = 0;
    for (;;) {
        MYSQL_ROW row = db::client().mysql_fetch_row(result);
        if (!row) {
            if (db::client().mysql_errno(handle)) {
                const db::DatabaseError error = Connection.lastError();
                if (sink) {
                    sink->Buffer += closing;
                    sink->Flush();
                }
                Connection.fail(error);
            }
            break;
        }
        if (!sink) {
            sink = std::make_unique<TStatementSink>(Connection, Output());
            sink->Buffer += opening;
        }
        const unsigned long* lengths = db::client().mysql_fetch_lengths(result);
        QByteArray& out = sink->Buffer;
        const qsizetype rowStart = out.size();
        QByteArray pieces;
        int pieced = 0;
        out += head;
        qsizetype lineChars = headChars;
        for (unsigned i = 0; i < fieldCount; ++i) {
            const qsizetype start = out.size();
            const char* cell = row[i];
            const qsizetype size = qsizetype(lengths[i]);
            if (!cell) {
                out += "null";
            } else if (size > kPieceBytes && kinds[i] != TValueKind::Raw) {
                // A statement holding the whole value would pass the client's packet limit
                // (16 MB by default, the hex twice the bytes): the value is gathered in a
                // variable a piece at a time, and the row's one INSERT names the variable.
                const QByteArray variable = "@vlm_value" + QByteArray::number(++pieced);
                for (qsizetype at = 0; at < size; at += kPieceBytes) {
                    pieces += "set " + variable + (at == 0 ? QByteArrayLiteral(" = 0x") : " = concat(" + variable + ", 0x");
                    pieces += QByteArray::fromRawData(cell + at, std::min(kPieceBytes, size - at)).toHex().toUpper();
                    pieces += at == 0 ? QByteArrayLiteral("\r\n;\r\n") : QByteArrayLiteral(")\r\n;\r\n");
                }
                out += kinds[i] == TValueKind::Hex ? variable : "convert(" + variable + " using " + sessionCharset + ')';
            } else if (kinds[i] == TValueKind::Raw) {
                out.append(cell, size);
            } else if (kinds[i] == TValueKind::Hex) {
                if (size == 0) {
                    out += "''";
                } else {
                    out.resize(start + 2 + size * 2);
                    char* p = out.data() + start;
                    *p++ = '0';
                    *p++ = 'x';
                    for (qsizetype b = 0; b < size; ++b) {
                        const auto c = static_cast<unsigned char>(cell[b]);
                        *p++ = digits[c >> 4];
                        *p++ = digits[c & 15];
                    }
                }
            } else {
                out.resize(start + 1 + size * 2 + 1 + 1);
                char* p = out.data() + start;
                *p = '\'';
                const unsigned long n = db::client().mysql_real_escape_string(handle, p + 1, cell, static_cast<unsigned long>(size));
                if (n == static_cast<unsigned long>(-1)) {
                    out.truncate(start);
                    sink->Flush();
                    throw db::DatabaseError(db::DatabaseError::InvalidValue, QStringLiteral("HY000"),
                                            QStringLiteral("文字列をエスケープできません (不正な文字コード)。"));
                }
                p[1 + n] = '\'';
                out.truncate(start + qsizetype(n) + 2);
            }
            if (i + 1 < fieldCount)
                out += ',';
            lineChars += CharCount(out.constData() + start, out.size() - start, utf8);
            if (lineChars > 70) {
                out += "\r\n";
                lineChars = 0;
            }
        }
        out += ")\r\n;\r\n";
        if (pieced > 0) {
            out.insert(rowStart, pieces);
            for (int v = 1; v <= pieced; ++v)
                out += "set @vlm_value" + QByteArray::number(v) + " = null\r\n;\r\n";
        }
        ++rows;
        sink->RowDone();
    }
    if (sink) {
        sink->Buffer += closing;
        sink->Flush();
    }
    return rows;
}
