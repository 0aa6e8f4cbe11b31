#include "db/sqlvalue.h"

#include "db/clientlib.h"
#include "db/connection.h"
#include "db/databaseerror.h"

#include <mysql.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace db::detail {

// "HH:mm:ss[.ffffff]" into a QTime when the fraction fits in milliseconds.
static std::optional<QTime> parseTime(QByteArrayView s)
{
    if (s.size() < 8 || s[2] != ':' || s[5] != ':')
        return std::nullopt;
    bool ok1, ok2, ok3;
    const int h = s.sliced(0, 2).toInt(&ok1);
    const int m = s.sliced(3, 2).toInt(&ok2);
    const int sec = s.sliced(6, 2).toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    int ms = 0;
    if (s.size() > 8) {
        if (s[8] != '.')
            return std::nullopt;
        const QByteArrayView frac = s.sliced(9);
        for (qsizetype i = 0; i < frac.size(); ++i) {
            const char c = frac[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            if (i < 3)
                ms += (c - '0') * (i == 0 ? 100 : i == 1 ? 10 : 1);
            else if (c != '0')
                return std::nullopt;  // finer than milliseconds: keep the text
        }
    }
    const QTime t(h, m, sec, ms);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QVariant cellToVariant(const Field& field, const char* data, qsizetype size, const TextCodec& codec)
{
    const QByteArrayView v(data, size);
    switch (field.kind) {
    case Field::Kind::Integer: {
        bool ok = false;
        if (field.isUnsigned) {
            const qulonglong u = v.toULongLong(&ok);
            if (ok)
                return QVariant(u);
        } else {
            const qlonglong i = v.toLongLong(&ok);
            if (ok)
                return QVariant(i);
        }
        return QString::fromLatin1(data, size);
    }
    case Field::Kind::Decimal:
    case Field::Kind::Time:
        return QString::fromLatin1(data, size);
    case Field::Kind::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromLatin1(data, size));
    }
    case Field::Kind::Year: {
        bool ok = false;
        const int y = v.toInt(&ok);
        return ok ? QVariant(y) : QVariant(QString::fromLatin1(data, size));
    }
    case Field::Kind::Date: {
        const QDate d = QDate::fromString(QString::fromLatin1(data, size), Qt::ISODate);
        return d.isValid() && size == 10 ? QVariant(d) : QVariant(QString::fromLatin1(data, size));
    }
    case Field::Kind::DateTime: {
        if (size >= 19 && v[10] == ' ') {
            const QDate d = QDate::fromString(QString::fromLatin1(data, 10), Qt::ISODate);
            const std::optional<QTime> t = parseTime(v.sliced(11));
            if (d.isValid() && t)
                return QDateTime(d, *t, Qt::UTC);
        }
        return QString::fromLatin1(data, size);
    }
    case Field::Kind::Text:
        return codec.decode(data, size);
    case Field::Kind::Bytes:
        return QByteArray(data, size);
    }
    return QVariant();
}

// A number for a BIT column as the bytes the server sends for it (most significant first), as
// many as the column's width needs; nullopt when the value is not a whole number that fits.
static std::optional<QByteArray> bitCell(const QVariant& value, const Field& field)
{
    bool ok = false;
    const qulonglong bits = value.typeId() == QMetaType::QString ? value.toString().trimmed().toULongLong(&ok)
                                                                 : value.toULongLong(&ok);
    const int width = int(std::clamp<qint64>(field.length, 1, 64));
    if (!ok || (width < 64 && bits >> width != 0))
        return std::nullopt;
    QByteArray out((width + 7) / 8, '\0');
    qulonglong rest = bits;
    for (qsizetype i = out.size() - 1; i >= 0; --i, rest >>= 8)
        out[i] = char(rest & 0xFF);
    return out;
}

// Writes N as Width digits, zeros in front, at Out; returns the end.
static char* putDigits(char* Out, int N, int Width)
{
    for (int i = Width - 1; i >= 0; --i, N /= 10)
        Out[i] = char('0' + N % 10);
    return Out + Width;
}

// The text of the formats "HH:mm:ss.zzz" (with milliseconds) and "HH:mm:ss" at Out (room for
// 12), written directly: a batch of generated rows carries thousands of them and the format
// parser cost more than the rest of the literal. Returns the end; null for an invalid time,
// which the format writes.
static char* putTime(char* Out, const QTime& t)
{
    if (!t.isValid())
        return nullptr;
    char* p = putDigits(Out, t.hour(), 2);
    *p++ = ':';
    p = putDigits(p, t.minute(), 2);
    *p++ = ':';
    p = putDigits(p, t.second(), 2);
    if (t.msec()) {
        *p++ = '.';
        p = putDigits(p, t.msec(), 3);
    }
    return p;
}

// "yyyy-MM-dd" the same way (room for 10); null for an invalid date and years outside 1-9999,
// whose form the format writes.
static char* putDate(char* Out, const QDate& d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (!d.isValid() || year < 1 || year > 9999)
        return nullptr;
    char* p = putDigits(Out, year, 4);
    *p++ = '-';
    p = putDigits(p, month, 2);
    *p++ = '-';
    return putDigits(p, day, 2);
}

static QByteArray timeText(const QTime& t)
{
    char text[12];
    if (const char* end = putTime(text, t))
        return QByteArray(text, end - text);
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")).toLatin1();
}

static QByteArray dateText(const QDate& d)
{
    char text[10];
    if (const char* end = putDate(text, d))
        return QByteArray(text, end - text);
    return d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

static QByteArray numberText(double d)
{
    if (!std::isfinite(d))
        throw DatabaseError(DatabaseError::InvalidValue, QStringLiteral("22003"),
                            QStringLiteral("数値として書き込めない値です (%1)。").arg(d));
    return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

// The text form of a value whose type is not a string; empty optional for strings and bytes.
static std::optional<QByteArray> plainText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "1" : "0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dateText(dt.date()) + ' ' + timeText(dt.time());
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> variantToCell(const QVariant& value, const Field& field, const TextCodec& codec)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (field.mysqlType == MYSQL_TYPE_BIT) {
        // A number, or its text as the grid shows it, is the value itself: its digits as bytes
        // would be another number (or too long for the column).
        if (std::optional<QByteArray> b = bitCell(value, field))
            return b;
    }
    if (std::optional<QByteArray> t = plainText(value))
        return t;
    return codec.encode(value.toString());
}

static QByteArray hexLiteral(const QByteArray& bytes)
{
    return "X'" + bytes.toHex() + '\'';
}

QByteArray cellLiteral(const Field& field, const std::optional<QByteArray>& cell, const Connection& connection)
{
    if (!cell)
        return QByteArrayLiteral("NULL");
    if (field.kind == Field::Kind::Bytes)
        return hexLiteral(*cell);
    return '\'' + connection.escape(*cell) + '\'';
}

QByteArray variantLiteral(const QVariant& value, const Connection& connection)
{
    if (!value.isValid() || value.isNull())
        return QByteArrayLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return hexLiteral(value.toByteArray());
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return '\'' + *plainText(value) + '\'';
    default:
        break;
    }
    if (std::optional<QByteArray> t = plainText(value))
        return *t;
    return connection.quoteText(value.toString());
}

void appendVariantLiteral(QByteArray& out, const QVariant& value, const Connection& connection)
{
    if (value.typeId() == QMetaType::QDateTime && !value.isNull()) {
        // The literal variantLiteral() makes, written in place.
        const QDateTime& dt = *static_cast<const QDateTime*>(value.constData());
        char text[26];
        text[0] = '\'';
        char* p = putDate(text + 1, dt.date());
        if (p) {
            *p++ = ' ';
            p = putTime(p, dt.time());
        }
        if (p) {
            *p++ = '\'';
            out.append(text, p - text);
            return;
        }
    }
    out += variantLiteral(value, connection);
}

void appendQuotedBytes(QByteArray& out, QByteArrayView bytes, const Connection& connection)
{
    if (!connection.handle()) {
        // Closed: escape() says so.
        out += '\'' + connection.escape(bytes.toByteArray()) + '\'';
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size() + 3);
    out[start] = '\'';
    const unsigned long n = client().mysql_real_escape_string(connection.handle(), out.data() + start + 1,
                                                              bytes.constData(), static_cast<unsigned long>(bytes.size()));
    if (n == static_cast<unsigned long>(-1)) {
        out.truncate(start);
        throw DatabaseError(DatabaseError::InvalidValue, QStringLiteral("HY000"),
                            QStringLiteral("文字列をエスケープできません (不正な文字コード)。"));
    }
    out[start + 1 + qsizetype(n)] = '\'';
    out.truncate(start + 2 + qsizetype(n));
}

}  // namespace db::detail

