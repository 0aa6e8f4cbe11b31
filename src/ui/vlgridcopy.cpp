#include "ui/vlgridcopy.h"

#include "core/vldatetime.h"
#include "db/dataset.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

#include <sys/mman.h>

QString GridFieldText(const db::DataSet& DataSet, qsizetype Row, int Field)
{
    if (DataSet.isNull(Row, Field))
        return QString();
    const db::Field& f = DataSet.field(Field);
    // Dates as the grid shows them, with their fraction; the paste reads them back.
    if (const std::optional<QString> text = FormattedCellText(f, DataSet.bytesView(Row, Field)))
        return *text;
    switch (f.kind) {
    case db::Field::Kind::Text:
        return DataSet.value(Row, Field).toString();
    case db::Field::Kind::Bytes:
        return QString::fromUtf8(DataSet.bytesView(Row, Field));
    default:
        // Numbers and times as the server wrote them: no locale.
        return QString::fromLatin1(DataSet.bytesView(Row, Field));
    }
}

static bool NeedsQuotes(const QString& Value)
{
    for (const QChar c : Value) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == u'"')
            return true;
    }
    return false;
}

QString QuoteGridValue(const QString& Value)
{
    if (!NeedsQuotes(Value))
        return Value;
    // Line breaks stay as they are inside the quotes: the paste reads them back, so a value
    // holding CR LF or a lone CR survives a copy and paste unchanged.
    QString s = Value;
    s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// One walk over the records: Sep gets the TABs and line ends, Value each field's place in
// order. Measuring and writing share it, so the second pass writes what the first measured.
template <class Sep, class Value>
static void WalkCopy(const db::DataSet& DataSet, const std::vector<QByteArray>& Bookmarks,
                     const TGridCopyRange& Range, Sep&& OutSep, Value&& OutValue)
{
    const int lo = std::min(Range.Start, Range.End);
    const int hi = std::max(Range.Start, Range.End);
    const bool lineEnds = Bookmarks.size() > 1;
    for (const QByteArray& b : Bookmarks) {
        const qsizetype row = DataSet.bookmarkRow(b);
        if (row < 0)
            continue;
        const int count = Range.Order.empty() ? DataSet.fieldCount() : int(Range.Order.size());
        for (int p = 0; p < count; ++p) {
            const int i = Range.Order.empty() ? p : Range.Order[size_t(p)];
            if (i < 0 || i >= DataSet.fieldCount() || (size_t(i) < Range.Visible.size() && !Range.Visible[size_t(i)]))
                continue;
            if (!Range.Whole && (p < lo || p > hi))
                continue;
            if ((Range.Whole && p > 0) || (!Range.Whole && p > lo))
                OutSep(QStringLiteral("\t"));
            OutValue(row, i);
        }
        if (lineEnds)
            OutSep(QStringLiteral("\r\n"));
    }
}

// The length a value takes in the copy, from the cell's bytes without converting them: UTF-16
// units of the UTF-8 text (a 4-byte sequence takes two), and the quotes QuoteGridValue adds.
// A text in another character set is measured as if it were UTF-8; the size only reserves
// the buffer, so a wrong guess costs a reallocation, never a wrong text.
static qsizetype MeasureGridValue(QByteArrayView Bytes)
{
    qsizetype units = 0;
    qsizetype quotes = 0;
    bool special = false;
    for (const char ch : Bytes) {
        const auto c = static_cast<unsigned char>(ch);
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
        if (c == '"')
            ++quotes;
        special |= c == '\t' || c == '\n' || c == '\r' || c == '"';
    }
    return special ? units + quotes + 2 : units;
}

void PreferHugePages(void* Data, size_t Bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t huge = 2u << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(Data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)Data;
    (void)Bytes;
#endif
}

// Writes one value's UTF-16 text at Out, quoted as QuoteGridValue quotes, and returns the end.
// Decode turns Bytes into UTF-16 at its argument and returns the end of what it wrote.
template <class Decode>
static char16_t* WriteGridValue(char16_t* Out, QByteArrayView Bytes, Decode&& DecodeTo)
{
    qsizetype quotes = 0;
    bool special = false;
    for (const char c : Bytes) {
        quotes += c == '"';
        special |= c == '\t' || c == '\n' || c == '\r' || c == '"';
    }
    if (special)
        *Out++ = u'"';
    char16_t* const value = Out;
    Out = DecodeTo(Out, Bytes);
    if (quotes > 0) {
        // Doubles the quotes in place, from the end, so nothing is read after it is overwritten.
        char16_t* src = Out;
        char16_t* dst = Out + quotes;
        Out = dst;
        while (src > value) {
            *--dst = *--src;
            if (*src == u'"')
                *--dst = u'"';
        }
    }
    if (special)
        *Out++ = u'"';
    return Out;
}

QString GridCopyText(const db::DataSet& DataSet, const std::vector<QByteArray>& Bookmarks,
                     const TGridCopyRange& Range)
{
    // The first pass sizes the buffer from the stored bytes; the second reads each cell once
    // and decodes it straight into the buffer, with no string or QVariant per value.
    qsizetype size = 0;
    qsizetype longest = 0;
    WalkCopy(
        DataSet, Bookmarks, Range, [&](const QString& s) { size += s.size(); },
        [&](qsizetype Row, int Field) {
            const QByteArrayView bytes = DataSet.bytesView(Row, Field);
            longest = std::max(longest, bytes.size());
            size += MeasureGridValue(bytes);
        });
    // The measure is exact for valid UTF-8. Each value first asks for room for its worst case
    // (invalid bytes, text in another character set); the slack of the longest value's worst
    // case means valid text never grows the buffer. Slack never written costs no memory.
    QString text(size + 2 * longest + 2, Qt::Uninitialized);
    PreferHugePages(text.data(), size_t(text.size()) * sizeof(QChar));
    qsizetype used = 0;
    const auto room = [&](qsizetype Need) {
        if (used + Need > text.size())
            text.resize(std::max(used + Need, text.size() + text.size() / 2));
        return reinterpret_cast<char16_t*>(text.data()) + used;
    };
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const auto decodeUtf8 = [&](char16_t* Out, QByteArrayView Bytes) {
        return reinterpret_cast<char16_t*>(utf8.appendToBuffer(reinterpret_cast<QChar*>(Out), Bytes));
    };
    const auto decodeLatin1 = [](char16_t* Out, QByteArrayView Bytes) {
        for (const char c : Bytes)
            *Out++ = char16_t(static_cast<unsigned char>(c));
        return Out;
    };
    const bool utf8Text = DataSet.textIsUtf8();
    WalkCopy(
        DataSet, Bookmarks, Range,
        [&](const QString& s) {
            char16_t* out = room(s.size());
            std::copy(s.constData(), s.constData() + s.size(), reinterpret_cast<QChar*>(out));
            used += s.size();
        },
        [&](qsizetype Row, int Field) {
            const db::Field& field = DataSet.field(Field);
            const db::Field::Kind kind = field.kind;
            const QByteArrayView bytes = DataSet.bytesView(Row, Field);
            // Text in another character set, dates and BIT values go through their text.
            std::optional<QString> shown = kind == db::Field::Kind::Text && !utf8Text
                ? std::optional<QString>(GridFieldText(DataSet, Row, Field))
                : FormattedCellText(field, bytes);
            if (shown) {
                const QString v = QuoteGridValue(*shown);
                char16_t* out = room(v.size());
                std::copy(v.constData(), v.constData() + v.size(), reinterpret_cast<QChar*>(out));
                used += v.size();
                return;
            }
            // Every byte gives at most one UTF-16 unit, every quote one more, plus the two quotes.
            char16_t* out = room(2 * bytes.size() + 2);
            char16_t* end = kind == db::Field::Kind::Text || kind == db::Field::Kind::Bytes
                ? WriteGridValue(out, bytes, decodeUtf8)
                : WriteGridValue(out, bytes, decodeLatin1);
            used = end - reinterpret_cast<char16_t*>(text.data());
        });
    text.resize(used);
    return text;
}

bool IsTabularPaste(const QString& Text)
{
    return Text.contains(QStringLiteral("\r\n")) || Text.contains(QLatin1Char('\t'));
}

std::vector<QStringList> ParseGridPaste(const QString& Text)
{
    std::vector<QStringList> records;
    QStringList record;
    QString value;
    bool quoted = false;     // inside a value that started with a double quote
    bool afterClose = false; // the quoted part closed; the rest up to the separator is dropped
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && Text.at(i + 1) == u'"') {
                    value += c;
                    ++i;
                } else {
                    quoted = false;
                    afterClose = true;
                }
            } else {
                value += c;
            }
            continue;
        }
        if (c == u'\t') {
            record << value;
            value.clear();
            afterClose = false;
        } else if (c == u'\n') {
            if (!afterClose && value.endsWith(QLatin1Char('\r')))
                value.chop(1);
            record << value;
            records.push_back(record);
            record.clear();
            value.clear();
            afterClose = false;
        } else if (c == u'"' && value.isEmpty() && !afterClose) {
            quoted = true;
        } else if (!afterClose) {
            value += c;
        }
    }
    if (!value.isEmpty() || !record.isEmpty() || quoted || afterClose) {
        record << value;
        records.push_back(record);
    }
    return records;
}

void PasteGridRecords(db::DataSet& DataSet, const QString& Text)
{
    const std::vector<QStringList> records = ParseGridPaste(Text);
    // The first record goes where the cursor stands, each next one after the one before, so the
    // records stand in the order pasted; all of them are written as one change.
    DataSet.insertRecords(qsizetype(records.size()), [&](qsizetype k) {
        const QStringList& record = records[size_t(k)];
        for (int i = 0; i < record.size() && i < DataSet.fieldCount(); ++i) {
            // As a field's text conversion does: empty text is no value for a non-text field.
            const bool text = DataSet.field(i).kind == db::Field::Kind::Text || DataSet.field(i).kind == db::Field::Kind::Bytes;
            DataSet.setValue(i, record[i].isEmpty() && !text ? QVariant() : FieldValueFromText(DataSet.field(i), record[i]));
        }
    });
}
