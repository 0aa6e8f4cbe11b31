#include "sqlexec/fradata_export.h"

#include "core/vldatetime.h"
#include "core/vlfileutil.h"
#include "core/xlsxbook.h"
#include "db/dataset.h"
#include "db/field.h"
#include "platform/xlsxworkbook.h"
#include "sqlexec/fradata.h"
#include "ui/vldbgrid.h"
#include "ui/vlgridcopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <vector>

static bool IsCharacterType(TDataFieldType T)
{
    return T == TDataFieldType::ftString || T == TDataFieldType::ftFixedChar || T == TDataFieldType::ftWideString
        || T == TDataFieldType::ftFixedWideChar;
}

static bool IsBinaryType(TDataFieldType T)
{
    return T == TDataFieldType::ftBytes || T == TDataFieldType::ftVarBytes;
}

static std::vector<TDataFieldType> FieldTypes(const db::DataSet& Data)
{
    std::vector<TDataFieldType> out;
    out.reserve(size_t(Data.fieldCount()));
    for (int i = 0; i < Data.fieldCount(); ++i)
        out.push_back(DataFieldType(Data.field(i)));
    return out;
}

static QString ValueText(const db::DataSet& Data, qsizetype Row, int Field, TDataFieldType Type)
{
    if (Type == TDataFieldType::ftBlob || Type == TDataFieldType::ftMemo)
        return QString();
    if (Data.isNull(Row, Field))
        return QString();
    const db::Field& f = Data.field(Field);
    if (IsBinaryType(Type))
        return QString::fromLatin1(Data.bytesView(Row, Field).toByteArray().toHex().toUpper());
    switch (f.kind) {
    case db::Field::Kind::Integer:
    case db::Field::Kind::Decimal:
    case db::Field::Kind::Float:
    case db::Field::Kind::Year:
    case db::Field::Kind::Time:
        // The server's own digits, as the grid shows them: exact, and no detour through a
        // variant (a double written again turned the server's 0.0000001 into 1e-07).
        return QString::fromLatin1(Data.bytesView(Row, Field));
    case db::Field::Kind::Text:
        if (Data.textIsUtf8())
            return QString::fromUtf8(Data.bytesView(Row, Field));
        break;
    default:
        break;
    }
    if (const std::optional<QString> text = FormattedCellText(f, Data.bytesView(Row, Field)))
        return *text;
    const QVariant v = Data.value(Row, Field);
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

QString ExportValueText(const db::DataSet& Data, qsizetype Row, int Field)
{
    return ValueText(Data, Row, Field, DataFieldType(Data.field(Field)));
}

QStringList ExportTitles(const db::DataSet& Data, TTitleMode Mode,
                         const std::function<QString(const QString&)>& Comment)
{
    QStringList out;
    if (Mode == tmNone)
        return out;
    for (int i = 0; i < Data.fieldCount(); ++i) {
        const QString name = Data.field(i).name;
        QString title;
        if (Mode == tmComment && Comment)
            title = Comment(name);
        out.append(title.isEmpty() ? name : title);
    }
    return out;
}

static bool NeedsClipboardQuotes(const QString& Value)
{
    for (QChar c : Value) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"')
            return true;
    }
    return false;
}

static void AppendClipboardQuoted(QString& Out, const QString& Value)
{
    if (!NeedsClipboardQuotes(Value)) {
        Out += Value;
        return;
    }
    Out += u'"';
    const qsizetype n = Value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Value[i];
        if (c == u'\r') {
            Out += u'\n';
            if (i + 1 < n && Value[i + 1] == u'\n')
                ++i;
        } else if (c == u'"') {
            Out += QLatin1String("\"\"");
        } else {
            Out += c;
        }
    }
    Out += u'"';
}

QString ClipboardQuoted(const QString& Value)
{
    QString out;
    AppendClipboardQuoted(out, Value);
    return out;
}

bool CSVNeedsQuotes(const QString& Value)
{
    for (QChar c : Value) {
        switch (c.unicode()) {
        case u',':
        case u'"':
        case u' ':
        case u'\t':
        case u'\n':
        case 0x0B:
        case 0x0C:
        case u'\r':
        case 0x3000:
            return true;
        default:
            break;
        }
    }
    return false;
}

static void AppendQuoted(QString& Out, const QString& Value)
{
    Out += u'"';
    if (Value.contains(u'"')) {
        QString v = Value;
        Out += v.replace(QLatin1String("\""), QLatin1String("\"\""));
    } else {
        Out += Value;
    }
    Out += u'"';
}

static void Report(const TExportProgress& Progress, qsizetype Done, qsizetype Total)
{
    if (Progress.Step)
        Progress.Step(Done, Total);
}

// Esc is looked for every 64 records: each look runs the event loop once, which would cost
// more than the record itself.
static constexpr qsizetype kCancelPoll = 64;

static bool Cancelled(const TExportProgress& Progress, qsizetype Record)
{
    return Record % kCancelPoll == 0 && Progress.Cancelled && Progress.Cancelled();
}

// Before record Record of Total (-1 while not known): false after Esc, which Result keeps;
// progress is shown every 1,024 records.
static bool NextRecord(const TExportProgress& Progress, qsizetype Record, qsizetype Total, TExportResult& Result)
{
    if (Cancelled(Progress, Record)) {
        Result.Interrupted = true;
        return false;
    }
    if (Record % 1024 == 0)
        Report(Progress, Record, Total);
    return true;
}

namespace {
// How a field's bytes become its value text (ValueText) without a QString.
enum class TPlain {
    Empty,  // BLOB and memo
    Hex,    // binary: upper-case hexadecimal digits
    Ascii,  // numbers, times: the bytes read as Latin-1, the same bytes while they are ASCII
    Utf8,   // text in UTF-8: the bytes, while they are valid UTF-8
    Float,  // FLOAT and DOUBLE: as Ascii in text; a workbook's number cell parses them
    Other,  // dates (TFixedDateText where it can) and the rest: through ValueText
};

TPlain PlainKind(const db::DataSet& Data, int Field)
{
    const TDataFieldType t = DataFieldType(Data.field(Field));
    if (t == TDataFieldType::ftBlob || t == TDataFieldType::ftMemo)
        return TPlain::Empty;
    if (IsBinaryType(t))
        return TPlain::Hex;
    switch (Data.field(Field).kind) {
    case db::Field::Kind::Integer:
    case db::Field::Kind::Decimal:
    case db::Field::Kind::Year:
    case db::Field::Kind::Time:
        return TPlain::Ascii;
    case db::Field::Kind::Text:
        return Data.textIsUtf8() ? TPlain::Utf8 : TPlain::Other;
    case db::Field::Kind::Float:
        return TPlain::Float;
    default:
        return TPlain::Other;
    }
}

// The number a cell's digits give, as QByteArrayView::toDouble gives it (both round to the
// nearest double) without its locale machinery.
bool ParseDouble(QByteArrayView V, double* Out)
{
    const char* end = V.data() + V.size();
    const std::from_chars_result r = std::from_chars(V.data(), end, *Out);
    return r.ec == std::errc() && r.ptr == end;
}

bool IsAscii(QByteArrayView V)
{
    for (const char c : V) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The CSV text is made in UTF-8 straight from the server's bytes: numbers and UTF-8 text are
// already their value text, so most cells are copied once with no detour through UTF-16. Each
// cell gives the bytes that the value text (ValueText) encoded to UTF-8 would give.
class TCsvText {
public:
    TCsvText(const db::DataSet& Data, const TCSVOptions& Options)
        : FData(Data), FTypes(FieldTypes(Data)), FQuotation(Options.Quotation),
          FLineBreak(Options.CRLF ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n"))
    {
        for (int i = 0; i < Data.fieldCount(); ++i)
            FPlain.push_back(PlainKind(Data, i));
    }

    // The text made so far; Clear() keeps the room for the next block.
    QByteArrayView Text() const { return QByteArrayView(FText.constData(), FUsed); }
    void Clear() { FUsed = 0; }

    void Put(QByteArrayView V)
    {
        if (V.isEmpty())
            return;
        if (FText.size() - FUsed < V.size())
            FText.resize(std::max(FText.size() * 2, FUsed + V.size() + 4096));
        std::memcpy(FText.data() + FUsed, V.data(), size_t(V.size()));
        FUsed += V.size();
    }

    // One record; Cell(i) gives field i's bytes (null data: NULL).
    template <class TCell>
    void AppendRecord(const TCell& Cell)
    {
        const int fields = int(FTypes.size());
        for (int i = 0; i < fields; ++i) {
            if (i > 0)
                Put(",");
            AppendValue(i, Cell(i));
        }
        Put(FLineBreak);
    }

private:
    // The quoting test of quotation 2 on UTF-8: ',', '"', the ASCII white space and U+3000.
    static bool NeedsQuotes(QByteArrayView V)
    {
        const char* p = V.data();
        const char* const end = p + V.size();
        for (; p < end; ++p) {
            switch (static_cast<unsigned char>(*p)) {
            case ',': case '"': case ' ': case '\t': case '\n': case 0x0B: case 0x0C: case '\r':
                return true;
            case 0xE3:
                if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 && static_cast<unsigned char>(p[2]) == 0x80)
                    return true;
                break;
            default:
                break;
            }
        }
        return false;
    }

    void AppendText(int Field, QByteArrayView V)
    {
        const bool quote = FQuotation == 0 || (FQuotation == 1 && IsCharacterType(FTypes[size_t(Field)]))
            || (FQuotation == 2 && NeedsQuotes(V));
        if (!quote) {
            Put(V);
            return;
        }
        Put("\"");
        for (qsizetype from = 0;;) {
            const qsizetype at = V.indexOf('"', from);
            if (at < 0) {
                Put(V.sliced(from));
                break;
            }
            Put(V.sliced(from, at + 1 - from));
            Put("\"");
            from = at + 1;
        }
        Put("\"");
    }

    void AppendValue(int Field, QByteArrayView Raw)
    {
        const TPlain plain = FPlain[size_t(Field)];
        if (plain == TPlain::Empty || Raw.data() == nullptr) {
            AppendText(Field, QByteArrayView(""));
            return;
        }
        switch (plain) {
        case TPlain::Hex:
            AppendText(Field, Raw.toByteArray().toHex().toUpper());
            return;
        case TPlain::Ascii:
        case TPlain::Float:
            if (IsAscii(Raw)) {
                AppendText(Field, Raw);
                return;
            }
            AppendText(Field, QString::fromLatin1(Raw).toUtf8());
            return;
        case TPlain::Utf8:
            // Bytes that are not UTF-8 read as their replacement characters, as a QString has them.
            if (Raw.isValidUtf8()) {
                AppendText(Field, Raw);
                return;
            }
            AppendText(Field, QString::fromUtf8(Raw).toUtf8());
            return;
        default:
            break;
        }
        const db::Field& f = FData.field(Field);
        // A date's display text laid out from its bytes: no string per cell.
        char date[96];
        if (const qsizetype n = FDates.Write(f, Raw, date, sizeof date); n >= 0) {
            AppendText(Field, QByteArrayView(date, n));
            return;
        }
        if (const std::optional<QString> text = FormattedCellText(f, Raw)) {
            AppendText(Field, text->toUtf8());
            return;
        }
        const QVariant v = FData.cellValue(Field, Raw);
        AppendText(Field, (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString()).toUtf8());
    }

    const db::DataSet& FData;
    const std::vector<TDataFieldType> FTypes;
    std::vector<TPlain> FPlain;
    const TFixedDateText FDates;
    const int FQuotation;
    const QByteArray FLineBreak;
    QByteArray FText;
    qsizetype FUsed = 0;
};
}  // namespace

// Records read from the server between two steps of the CSV text.
static constexpr qsizetype kCSVFetchBlock = 4096;
// The most text the CSV export gathers before writing it to the file.
static constexpr qsizetype kCSVBlockBytes = qsizetype(1) << 20;

TExportResult WriteCSV(db::DataSet& Data, const QString& FileName, const TCSVOptions& Options,
                       const TExportProgress& Progress)
{
    const TvlTextEncoding encoding(Options.Encoding);
    TCsvText csv(Data, Options);
    if (!Options.Titles.isEmpty()) {
        QString titles;
        for (qsizetype i = 0; i < Options.Titles.size(); ++i) {
            if (i > 0)
                titles += u',';
            AppendQuoted(titles, Options.Titles[i]);
        }
        titles += Options.CRLF ? QStringLiteral("\r\n") : QStringLiteral("\n");
        csv.Put(titles.toUtf8());
    }
    Report(Progress, 0, 0);

    // The file takes its name only when every record the export meant to write is in it: a
    // server error or a failed write while the rows stream in leaves the file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(file.errorString());
    // A new file would take the umask's mode: the export of the user's data is the owner's alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Every block ends at a record's line break, so each encodes on its own to the same bytes
    // as the whole text would (UTF-7 leaves its shifted state at every line break).
    auto flush = [&] {
        if (csv.Text().isEmpty())
            return;
        const QByteArray bytes = encoding.Code() == 2 ? QByteArray() : encoding.EncodeUtf8(csv.Text().toByteArray());
        const QByteArrayView out = encoding.Code() == 2 ? csv.Text() : QByteArrayView(bytes);
        if (file.write(out.data(), out.size()) != out.size())
            throw EFileError(file.errorString());
        csv.Clear();
    };

    TExportResult result;
    qsizetype k = 0;
    // Before each record: writes the block when one is full, reports progress, looks for Esc.
    // False ends the export. A block is also written once it holds kCSVBlockBytes: the export
    // keeps nothing of its own beyond that, whatever the records' width.
    auto next = [&](qsizetype Total) {
        if (k % 65536 == 0 || csv.Text().size() >= kCSVBlockBytes)
            flush();
        return NextRecord(Progress, k, Total, result);
    };
    // The records the data set holds, then those still coming from the server, read into the
    // data set a block at a time and each block written as it arrives: the grid keeps showing
    // the whole result afterwards, which it could otherwise only get by running the statement
    // again. After Esc the data set reads the rest while the program is idle.
    qsizetype total = -1;  // while the count is not known
    const auto write = [&] {
        const qsizetype held = Data.recordCount();
        total = Data.canFetchMore() ? -1 : held;
        for (; k < held && next(total); ++k)
            csv.AppendRecord([&](int i) { return Data.isNull(k, i) ? QByteArrayView() : Data.bytesView(k, i); });
    };
    write();
    // Rows also arrive while the progress step runs the event loop (the data set reads in idle
    // time): the export ends only when it has written every row held and no more can come.
    while (!result.Interrupted && (k < Data.recordCount() || Data.canFetchMore())) {
        if (k >= Data.recordCount())
            Data.fetchMore(kCSVFetchBlock);
        write();
    }
    flush();
    Report(Progress, k, total);
    if (!file.commit())
        throw EFileError(file.errorString());
    result.Records = k;
    return result;
}

namespace {
// The clipboard text is written straight into its UTF-16 buffer from the cells' bytes: numbers,
// binary values and UTF-8 text are decoded in place, with no string per value. A value that
// needs quotes, bytes that are not plain UTF-8 and the texts the program formats itself
// (floating-point numbers, dates, other character sets) go through their value text.

bool IsClipboardSpecial(uchar C)
{
    return C == '\t' || C == '\n' || C == '\r' || C == '"';
}

// Valid UTF-8 free of TAB, LF, CR and '"' (a value that needs no quotes) decoded at Out; null
// for anything else, which then takes the value text's way. A leading byte-order mark takes it
// too: QString::fromUtf8 drops that one. One pass both decodes and finds the characters that
// need quotes: QStringDecoder::appendToBuffer after a scan for them made the whole copy take
// 1.2 times the CPU.
char16_t* DecodeUnquotedUtf8(char16_t* Out, QByteArrayView Bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(Bytes.data());
    const auto* const end = p + Bytes.size();
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return nullptr;
    const auto tail = [](uchar C) { return (C & 0xC0) == 0x80; };
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            if (IsClipboardSpecial(c))
                return nullptr;
            *Out++ = c;
            ++p;
        } else if (c < 0xC2) {
            return nullptr;
        } else if (c < 0xE0) {
            if (end - p < 2 || !tail(p[1]))
                return nullptr;
            *Out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            if (end - p < 3 || !tail(p[1]) || !tail(p[2]) || (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
                return nullptr;
            *Out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (c < 0xF5) {
            if (end - p < 4 || !tail(p[1]) || !tail(p[2]) || !tail(p[3]) || (c == 0xF0 && p[1] < 0x90)
                || (c == 0xF4 && p[1] >= 0x90))
                return nullptr;
            const char32_t u = (char32_t(c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *Out++ = QChar::highSurrogate(u);
            *Out++ = QChar::lowSurrogate(u);
            p += 4;
        } else {
            return nullptr;
        }
    }
    return Out;
}

// Bytes read as Latin-1 at Out, or null when one of them needs quotes.
char16_t* DecodeUnquotedLatin1(char16_t* Out, QByteArrayView Bytes)
{
    for (const char ch : Bytes) {
        const auto c = static_cast<uchar>(ch);
        if (IsClipboardSpecial(c))
            return nullptr;
        *Out++ = c;
    }
    return Out;
}

char16_t* WriteHex(char16_t* Out, QByteArrayView Bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char ch : Bytes) {
        const auto c = static_cast<uchar>(ch);
        *Out++ = char16_t(digits[c >> 4]);
        *Out++ = char16_t(digits[c & 0x0F]);
    }
    return Out;
}

// The text grows as the records arrive, in pages of its own: growing moves the pages rather
// than copying them (a reallocated string copies its whole capacity, written or not), and huge
// pages map it in 2 MiB steps instead of a fault every 4 KiB. The string is made once at the
// end, each step's pages handed back as soon as they are copied.
class TClipboardBuffer {
public:
    TClipboardBuffer() { Reserve(kStep / sizeof(char16_t)); }
    TClipboardBuffer(const TClipboardBuffer&) = delete;
    TClipboardBuffer& operator=(const TClipboardBuffer&) = delete;
    ~TClipboardBuffer()
    {
        if (FBytes)
            munmap(FText, FBytes);
    }
    // Room for Need more units at the end of what is written.
    char16_t* Room(qsizetype Need)
    {
        if (size_t(FUsed + Need) * sizeof(char16_t) > FBytes)
            Reserve(std::max<size_t>(FUsed + Need, FBytes));  // doubles the bytes at least
        return FText + FUsed;
    }
    void Wrote(const char16_t* End) { FUsed = End - FText; }
    void Put(QStringView S)
    {
        char16_t* out = Room(S.size());
        std::copy(S.utf16(), S.utf16() + S.size(), out);
        FUsed += S.size();
    }
    void Put(char16_t C)
    {
        *Room(1) = C;
        ++FUsed;
    }
    QString Take()
    {
        QString text(FUsed, Qt::Uninitialized);
        PreferHugePages(text.data(), size_t(FUsed) * sizeof(QChar));
        auto* to = reinterpret_cast<char*>(text.data());
        const size_t bytes = size_t(FUsed) * sizeof(char16_t);
        for (size_t done = 0; done < bytes; done += kStep) {
            const size_t n = std::min(kStep, bytes - done);
            std::memcpy(to + done, reinterpret_cast<char*>(FText) + done, n);
            if (n == kStep)
                madvise(reinterpret_cast<char*>(FText) + done, n, MADV_DONTNEED);
        }
        FUsed = 0;
        return text;
    }

private:
    static constexpr size_t kStep = size_t(2) << 20;  // a huge page; a multiple of every page size

    // Room for Units in all, in whole steps.
    void Reserve(size_t Units)
    {
        const size_t bytes = (Units * sizeof(char16_t) + kStep - 1) / kStep * kStep;
        void* p = FBytes ? mremap(FText, FBytes, bytes, MREMAP_MAYMOVE)
                         : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        FText = static_cast<char16_t*>(p);
        FBytes = bytes;
        PreferHugePages(FText, FBytes);
    }

    char16_t* FText = nullptr;
    size_t FBytes = 0;
    qsizetype FUsed = 0;
};

// Record N's line: the values' texts between separators, quoted where they must be.
void PutClipboardRecord(TClipboardBuffer& Text, const db::DataSet& Data, qsizetype N, char16_t Separator,
                        const std::vector<TPlain>& Plain, const std::vector<TDataFieldType>& Types,
                        const TFixedDateText& Dates)
{
    const int fields = int(Plain.size());
    for (int i = 0; i < fields; ++i) {
        if (i > 0)
            Text.Put(Separator);
        const TPlain kind = Plain[size_t(i)];
        if (kind == TPlain::Empty)
            continue;
        const QByteArrayView bytes = Data.bytesView(N, i);
        char16_t* end = nullptr;
        switch (kind) {
        case TPlain::Hex:
            end = WriteHex(Text.Room(2 * bytes.size()), bytes);
            break;
        case TPlain::Ascii:
        case TPlain::Float:
            end = DecodeUnquotedLatin1(Text.Room(bytes.size()), bytes);
            break;
        case TPlain::Utf8:
            end = DecodeUnquotedUtf8(Text.Room(bytes.size()), bytes);
            break;
        default: {
            // A date's display text, laid out from its bytes (it never needs quotes).
            char date[96];
            if (const qsizetype n = Dates.Write(Data.field(i), bytes, date, sizeof date); n >= 0)
                end = DecodeUnquotedUtf8(Text.Room(n), QByteArrayView(date, n));
            break;
        }
        }
        if (end) {
            Text.Wrote(end);
            continue;
        }
        // NULL gives an empty text whatever the field; other cells their value text, quoted.
        if (bytes.isEmpty() && Data.isNull(N, i))
            continue;
        QString value;
        AppendClipboardQuoted(value, ValueText(Data, N, i, Types[size_t(i)]));
        Text.Put(value);
    }
    Text.Put(u'\r');
    Text.Put(u'\n');
}
}  // namespace

// Records read from the server between two steps of the clipboard text.
static constexpr qsizetype kClipboardFetchBlock = 4096;

QString ClipboardExportText(db::DataSet& Data, QChar Separator, const QStringList& Titles,
                            const TExportProgress& Progress, TExportResult* Result)
{
    QString titleLine;
    if (!Titles.isEmpty())
        titleLine = Titles.join(Separator) + QStringLiteral("\r\n");
    Report(Progress, 0, 0);
    const std::vector<TDataFieldType> types = FieldTypes(Data);
    std::vector<TPlain> plain;
    for (int i = 0; i < Data.fieldCount(); ++i)
        plain.push_back(PlainKind(Data, i));
    const TFixedDateText dates;

    // The text is made a block of records at a time as they arrive, while the server sends the
    // next block. Every record is read into the data set, after Esc as well: the grid shows them.
    TExportResult result;
    TClipboardBuffer text;
    text.Put(titleLine);
    qsizetype n = 0;
    const auto write = [&] {
        const qsizetype held = Data.recordCount();
        const qsizetype total = Data.canFetchMore() ? -1 : held;  // -1 while the count is not known
        for (; n < held && NextRecord(Progress, n, total, result); ++n)
            PutClipboardRecord(text, Data, n, Separator.unicode(), plain, types, dates);
    };
    write();
    // Rows also arrive while the progress step runs the event loop (the data set reads in idle
    // time): every row held is written before the copy ends.
    while (Data.canFetchMore() || (!result.Interrupted && n < Data.recordCount())) {
        if (Data.canFetchMore())
            Data.fetchMore(kClipboardFetchBlock);
        if (!result.Interrupted)
            write();
    }
    Report(Progress, n, Data.recordCount());
    result.Records = n;
    if (Result)
        *Result = result;
    return text.Take();
}

bool XlsxFits(qsizetype Records, int Fields, const TXlsxOptions& Options)
{
    const qsizetype titles = Options.Titles.isEmpty() ? 0 : 1;
    if (Options.Horizontal)
        return Options.StartRow + qsizetype(Fields) <= TXlsxBook::MaxRows
            && Options.StartCol + titles + Records <= TXlsxBook::MaxColumns;
    return Options.StartRow + titles + Records <= TXlsxBook::MaxRows
        && Options.StartCol + qsizetype(Fields) <= TXlsxBook::MaxColumns;
}

namespace {
enum class TCellKind { Text, Number };
}

namespace {
// A template workbook ("フォームファイル") behind the calls FillXlsx makes of a new one: the
// named sheet, or a new sheet of that name before the active one (as a spreadsheet adds it),
// or the active sheet; cells keep the template's styles. Failures are kept for Close().
class TXlsxFormBook {
public:
    TXlsxFormBook(const QString& FileName, const QString& FormFile, const QString& SheetName)
        : FFileName(FileName)
    {
        if (!FBook.open(FormFile, &FError)) {
            FError = QStringLiteral("フォームファイル「%1」を開けません: %2").arg(FormFile, FError);
            return;
        }
        FSheet = SheetName.isEmpty() ? FBook.activeSheet() : FBook.sheetIndex(SheetName);
        if (FSheet < 0) {
            FSheet = FBook.activeSheet();
            if (!FBook.addSheet(FSheet, SheetName, &FError))
                FSheet = -1;
        }
    }
    void SetColumn(int Column, double Width, bool /*Text: every value is written with its own type*/)
    {
        if (FSheet >= 0)
            FBook.setColumnWidth(FSheet, Column, Width);
    }
    void SetTextRow(int) {}
    bool WriteText(int Row, int Column, const QString& Text)
    {
        return FSheet >= 0 && FBook.writeText(FSheet, Row, Column, Text);
    }
    void WriteUtf8(int Row, int Column, QByteArrayView Text) { WriteText(Row, Column, QString::fromUtf8(Text)); }
    void WriteNumber(int Row, int Column, double Value)
    {
        if (FSheet >= 0)
            FBook.writeNumber(FSheet, Row, Column, Value);
    }
    // The template is only read: a workbook given up was never written.
    void Abandon() {}
    QString Close()
    {
        if (FSheet < 0)
            return FError;
        FBook.setActiveSheet(FSheet);
        FBook.setSelectedCell(FSheet, 0, 0);
        QString error;
        FBook.save(FFileName, &error);
        return error;
    }

private:
    platform::XlsxWorkbook FBook;
    QString FFileName;
    QString FError;
    int FSheet = -1;
};
}  // namespace

// Records read from the server between two steps of the workbook's rows.
static constexpr qsizetype kXlsxFetchBlock = 4096;

// Writes the records into Book, a new workbook (TXlsxBook) or a template (TXlsxFormBook).
template <class TBook>
static TExportResult FillXlsx(TBook& book, db::DataSet& Data, const TXlsxOptions& Options,
                              const TExportProgress& Progress, QString* Error)
{
    TExportResult result;
    Report(Progress, 0, 0);
    const std::vector<TDataFieldType> types = FieldTypes(Data);
    const int fields = Data.fieldCount();
    const bool titles = !Options.Titles.isEmpty();

    std::vector<TCellKind> kinds(size_t(fields), TCellKind::Text);
    for (int i = 0; i < fields; ++i) {
        const TDataFieldType t = types[size_t(i)];
        const bool textFormat = IsCharacterType(t) || IsBinaryType(t);
        const bool numberAsText = !Options.Horizontal && Options.NumbersAsText
            && (t == TDataFieldType::ftSmallint || t == TDataFieldType::ftInteger || t == TDataFieldType::ftFloat
                || t == TDataFieldType::ftFMTBcd);
        if (IsNumberFieldType(t) && !numberAsText)
            kinds[size_t(i)] = TCellKind::Number;
        const double width = std::clamp(DefaultDisplayWidth(Data.field(i)), 1, 255);
        if (Options.Horizontal) {
            if (textFormat)
                book.SetTextRow(Options.StartRow + i);
        } else {
            book.SetColumn(Options.StartCol + i, width, textFormat || numberAsText);
        }
    }
    if (Options.Horizontal)
        book.SetColumn(0, 20, false);

    // How each field's cells are written, settled once: most go from the server's bytes to the
    // sheet as they are (a number parsed from its digits, the same double its value text gives;
    // UTF-8 text passed on; a date laid out from its bytes as the grid shows it), and any cell
    // those ways cannot take goes through its value text.
    enum class TWay { Digits, Float, Ascii, Utf8, Date, Value };
    std::vector<TWay> ways(size_t(fields), TWay::Value);
    for (int i = 0; i < fields; ++i) {
        const TPlain p = PlainKind(Data, i);
        const bool number = kinds[size_t(i)] == TCellKind::Number;
        if (number)
            ways[size_t(i)] = p == TPlain::Ascii ? TWay::Digits : p == TPlain::Float ? TWay::Float : TWay::Value;
        else
            ways[size_t(i)] = p == TPlain::Ascii ? TWay::Ascii
                : p == TPlain::Utf8              ? TWay::Utf8
                : p == TPlain::Other             ? TWay::Date
                                                 : TWay::Value;
    }
    const TFixedDateText dates;
    // A cell by its value text: the way every cell can take.
    const auto valueCell = [&](int Row, int Col, qsizetype Record, int Field) {
        const QString v = ValueText(Data, Record, Field, types[size_t(Field)]);
        if (kinds[size_t(Field)] == TCellKind::Number && !v.isEmpty()
            && (types[size_t(Field)] == TDataFieldType::ftFloat || XlsxNumberKeepsDigits(v.toLatin1()))) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                book.WriteNumber(Row, Col, d);
                return;
            }
        }
        if (book.WriteText(Row, Col, v))
            ++result.CutValues;
    };
    const auto cell = [&](int Row, int Col, qsizetype Record, int Field) {
        const TWay way = ways[size_t(Field)];
        if (way == TWay::Value)
            return valueCell(Row, Col, Record, Field);
        const QByteArrayView raw = Data.bytesView(Record, Field);
        if (raw.data() == nullptr)
            return;  // NULL makes no cell
        switch (way) {
        case TWay::Digits:
            if (!XlsxNumberKeepsDigits(raw)) {
                // An integer or decimal a number cell would round keeps its digits as text.
                book.WriteUtf8(Row, Col, raw);
                return;
            }
            [[fallthrough]];
        case TWay::Float:
            if (double d = 0; ParseDouble(raw, &d)) {
                book.WriteNumber(Row, Col, d);
                return;
            }
            break;
        case TWay::Ascii:
        case TWay::Utf8:
            if (raw.isEmpty())
                return;  // an empty text makes no cell
            if (raw.size() <= TXlsxBook::MaxCellText && (way == TWay::Ascii ? IsAscii(raw) : raw.isValidUtf8())) {
                book.WriteUtf8(Row, Col, raw);
                return;
            }
            break;
        case TWay::Date: {
            char date[96];
            if (const qsizetype n = dates.Write(Data.field(Field), raw, date, sizeof date); n > 0) {
                book.WriteUtf8(Row, Col, QByteArrayView(date, n));
                return;
            }
            break;
        }
        case TWay::Value:
            break;
        }
        valueCell(Row, Col, Record, Field);
    };

    for (int i = 0; i < fields && titles; ++i) {
        if (Options.Horizontal)
            book.WriteText(Options.StartRow + i, Options.StartCol, Options.Titles.value(i));
        else
            book.WriteText(Options.StartRow, Options.StartCol + i, Options.Titles.value(i));
    }
    const int first = titles ? 1 : 0;
    // The records the sheet has room for from the start cell, along the records' direction.
    const qsizetype room = Options.Horizontal ? qsizetype(TXlsxBook::MaxColumns) - Options.StartCol - first
                                              : qsizetype(TXlsxBook::MaxRows) - Options.StartRow - first;
    // The records the data set holds, then those still coming from the server, read into it a
    // block at a time and each block written as it arrives, as the CSV export does: the writing
    // goes on while the server sends the next rows, and the grid keeps the whole result.
    qsizetype n = 0;
    qsizetype total = -1;  // while the count is not known
    const auto write = [&] {
        const qsizetype held = Data.recordCount();
        total = Data.canFetchMore() ? -1 : held;
        for (; n < held && n < room && NextRecord(Progress, n, total, result); ++n) {
            for (int i = 0; i < fields; ++i) {
                if (Options.Horizontal)
                    cell(Options.StartRow + i, Options.StartCol + first + int(n), n, i);
                else
                    cell(Options.StartRow + first + int(n), Options.StartCol + i, n, i);
            }
        }
    };
    write();
    // Rows also arrive while the progress step runs the event loop (the data set reads in idle
    // time): the export ends only when it has written every row held and no more can come.
    while (!result.Interrupted && (n < Data.recordCount() || Data.canFetchMore())) {
        if (n >= Data.recordCount())
            Data.fetchMore(kXlsxFetchBlock);
        if (n >= room && n < Data.recordCount()) {
            // A record past the sheet's last row or column: no workbook claims to hold the
            // result, and a file of that name stays as it was.
            result.Overflow = true;
            break;
        }
        write();
    }
    result.Records = n;
    if (result.Overflow) {
        book.Abandon();
        result.Records = 0;
        return result;
    }
    Report(Progress, n, total);
    const QString e = book.Close();
    if (Error)
        *Error = e;
    return result;
}

TExportResult WriteXlsx(db::DataSet& Data, const QString& FileName, const TXlsxOptions& Options,
                        const TExportProgress& Progress, QString* Error)
{
    if (!Options.FormFile.isEmpty() && QFileInfo(Options.FormFile).isFile()) {
        TXlsxFormBook book(FileName, Options.FormFile, Options.SheetName);
        return FillXlsx(book, Data, Options, Progress, Error);
    }
    // Records as columns come field by field across the sheet's rows, so that direction keeps
    // the sheet in memory (at most 16,384 records); records as rows stream row by row.
    TXlsxBook book(FileName, Options.SheetName, !Options.Horizontal);
    return FillXlsx(book, Data, Options, Progress, Error);
}

QString ExportInterruptedText(qsizetype Records)
{
    return QStringLiteral("出力を中断しました。%1 件を出力済みです。").arg(Records);
}
