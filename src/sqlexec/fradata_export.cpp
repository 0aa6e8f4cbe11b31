#include "sqlexec/fradata_export.h"

#include "core/vldatetime.h"
#include "core/vlfileutil.h"
#include "core/xlsxbook.h"
#include "db/dataset.h"
#include "db/field.h"
#include "platform/xlsxworkbook.h"
#include "sqlexec/fradata.h"
#include "ui/vldbgrid.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
    case db::Field::Kind::Year:
    case db::Field::Kind::Time:
        // The server's own digits: exact, and no detour through a variant.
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

TExportResult WriteCSV(db::DataSet& Data, const QString& FileName, const TCSVOptions& Options,
                       const TExportProgress& Progress)
{
    const QString lineBreak = Options.CRLF ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const TvlTextEncoding encoding(Options.Encoding);
    QString buffer;
    if (!Options.Titles.isEmpty()) {
        for (qsizetype i = 0; i < Options.Titles.size(); ++i) {
            if (i > 0)
                buffer += u',';
            AppendQuoted(buffer, Options.Titles[i]);
        }
        buffer += lineBreak;
    }
    Report(Progress, 0, 0);
    Data.fetchAll();
    const qsizetype total = Data.recordCount();
    const std::vector<TDataFieldType> types = FieldTypes(Data);
    const int fields = Data.fieldCount();

    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(file.errorString());
    // Every block ends at a record's line break, so each encodes on its own to the same bytes
    // as the whole text would (UTF-7 leaves its shifted state at every line break).
    auto flush = [&] {
        if (buffer.isEmpty())
            return;
        const QByteArray bytes = encoding.Encode(buffer);
        if (file.write(bytes) != bytes.size())
            throw EFileError(file.errorString());
        // Keep the room for the next block.
        buffer.resize(0);
    };

    TExportResult result;
    qsizetype k = 0;
    for (;;) {
        const bool end = k >= total;
        const bool stop = !end && Cancelled(Progress, k);
        if (k % 65536 == 0 || end || stop) {
            flush();
            if (end || stop) {
                result.Interrupted = stop;
                break;
            }
        }
        if (k % 1024 == 0)
            Report(Progress, k, total);
        for (int i = 0; i < fields; ++i) {
            if (i > 0)
                buffer += u',';
            const QString v = ValueText(Data, k, i, types[size_t(i)]);
            const bool quote = Options.Quotation == 0 || (Options.Quotation == 1 && IsCharacterType(types[size_t(i)]))
                || (Options.Quotation == 2 && CSVNeedsQuotes(v));
            if (quote)
                AppendQuoted(buffer, v);
            else
                buffer += v;
        }
        buffer += lineBreak;
        ++k;
    }
    Report(Progress, k, total);
    if (!file.flush())
        throw EFileError(file.errorString());
    file.close();
    result.Records = k;
    return result;
}

// The most UTF-16 code units a value's clipboard text can take, from the bytes the server
// sent: a byte never gives more than one code unit, quoting adds two and doubles each '"';
// texts that the program formats itself get room for their own form.
static qsizetype ClipboardBound(const db::DataSet& Data, qsizetype Row, int Field, TDataFieldType Type)
{
    if (Type == TDataFieldType::ftBlob || Type == TDataFieldType::ftMemo)
        return 0;
    const QByteArrayView bytes = Data.bytesView(Row, Field);
    if (IsBinaryType(Type))
        return bytes.size() * 2;
    qsizetype n = bytes.size() + 2;
    for (char c : bytes) {
        if (c == '"')
            ++n;
    }
    switch (Data.field(Field).kind) {
    case db::Field::Kind::Float:
    case db::Field::Kind::Date:
    case db::Field::Kind::DateTime:
        return std::max<qsizetype>(n, 40);
    default:
        return n;
    }
}

QString ClipboardExportText(db::DataSet& Data, QChar Separator, const QStringList& Titles,
                            const TExportProgress& Progress, TExportResult* Result)
{
    QString titleLine;
    if (!Titles.isEmpty())
        titleLine = Titles.join(Separator) + QStringLiteral("\r\n");
    Report(Progress, 0, 0);
    Data.fetchAll();
    const qsizetype total = Data.recordCount();
    const std::vector<TDataFieldType> types = FieldTypes(Data);
    const int fields = Data.fieldCount();

    TExportResult result;
    qsizetype size = titleLine.size();
    qsizetype measured = 0;
    while (measured < total) {
        if (Cancelled(Progress, measured)) {
            result.Interrupted = true;
            break;
        }
        for (int i = 0; i < fields; ++i)
            size += ClipboardBound(Data, measured, i, types[size_t(i)]) + 1;
        size += 2;
        ++measured;
    }

    QString text;
    text.reserve(size);
    text += titleLine;
    qsizetype n = 0;
    while (n < measured) {
        if (Cancelled(Progress, n)) {
            result.Interrupted = true;
            break;
        }
        if (n % 1024 == 0)
            Report(Progress, n, total);
        for (int i = 0; i < fields; ++i) {
            if (i > 0)
                text += Separator;
            AppendClipboardQuoted(text, ValueText(Data, n, i, types[size_t(i)]));
        }
        text += QLatin1String("\r\n");
        ++n;
    }
    Report(Progress, n, total);
    result.Records = n;
    if (Result)
        *Result = result;
    return text;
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
    void WriteNumber(int Row, int Column, double Value)
    {
        if (FSheet >= 0)
            FBook.writeNumber(FSheet, Row, Column, Value);
    }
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

// Writes the records into Book, a new workbook (TXlsxBook) or a template (TXlsxFormBook).
template <class TBook>
static TExportResult FillXlsx(TBook& book, db::DataSet& Data, const TXlsxOptions& Options,
                              const TExportProgress& Progress, QString* Error)
{
    TExportResult result;
    Report(Progress, 0, 0);
    Data.fetchAll();
    const qsizetype total = Data.recordCount();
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

    auto cell = [&](int Row, int Col, qsizetype Record, int Field) {
        const QString v = ValueText(Data, Record, Field, types[size_t(Field)]);
        if (kinds[size_t(Field)] == TCellKind::Number && !v.isEmpty()) {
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

    for (int i = 0; i < fields && titles; ++i) {
        if (Options.Horizontal)
            book.WriteText(Options.StartRow + i, Options.StartCol, Options.Titles.value(i));
        else
            book.WriteText(Options.StartRow, Options.StartCol + i, Options.Titles.value(i));
    }
    const int first = titles ? 1 : 0;
    qsizetype n = 0;
    for (; n < total; ++n) {
        if (Cancelled(Progress, n)) {
            result.Interrupted = true;
            break;
        }
        if (n % 1024 == 0)
            Report(Progress, n, total);
        for (int i = 0; i < fields; ++i) {
            if (Options.Horizontal)
                cell(Options.StartRow + i, Options.StartCol + first + int(n), n, i);
            else
                cell(Options.StartRow + first + int(n), Options.StartCol + i, n, i);
        }
    }
    Report(Progress, n, total);
    result.Records = n;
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
