#include "core/xlsxbook.h"

#include "db/runtimelib.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef VLM_XLSX_LIBRARY
#error "VLM_XLSX_LIBRARY (the workbook library's file name) is set by src/core/CMakeLists.txt"
#endif

namespace {

// The workbook library is opened at the first workbook: it brings a crypto library whose loading
// and relocation were a noticeable part of start-up.
#define VLM_XLSX_FUNCTIONS(X)                                                                      \
    X(workbook_new_opt) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close)        \
    X(format_set_num_format) X(worksheet_set_column) X(worksheet_set_row)                         \
    X(worksheet_write_string) X(worksheet_write_number) X(lxw_strerror)

struct TXlsxLibrary {
#define VLM_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    VLM_XLSX_FUNCTIONS(VLM_XLSX_MEMBER)
#undef VLM_XLSX_MEMBER
    QString Error;
};

const TXlsxLibrary& Xlsx()
{
    static const TXlsxLibrary lib = [] {
        TXlsxLibrary l;
#define VLM_XLSX_ENTRY(name) VLM_RUNTIME_FUNCTION(l, name)
        l.Error = db::loadFunctions(VLM_XLSX_LIBRARY, {VLM_XLSX_FUNCTIONS(VLM_XLSX_ENTRY)});
#undef VLM_XLSX_ENTRY
        return l;
    }();
    return lib;
}

}  // namespace

struct TXlsxBook::TPrivate {
    lxw_workbook* Book = nullptr;
    lxw_worksheet* Sheet = nullptr;
    lxw_format* Text = nullptr;
    lxw_format* TextCell = nullptr;
    QString Error;
    std::string Scratch;  // a text cell's bytes with their terminating NUL
    QString Target;      // the name the workbook takes once it is whole
    QString Part;        // where the library writes it until then

    // Ends the library's workbook and removes what it wrote: a file of the target's name stays
    // as it was.
    void Discard()
    {
        if (Book)
            Xlsx().workbook_close(Book);
        Book = nullptr;
        Sheet = nullptr;
        if (!Part.isEmpty())
            QFile::remove(Part);
        Part.clear();
    }

    void Check(lxw_error e)
    {
        if (e != LXW_NO_ERROR) [[unlikely]]
            Fail(e);
    }
    Q_DECL_COLD_FUNCTION void Fail(lxw_error e)
    {
        if (Error.isEmpty())
            Error = QString::fromUtf8(Xlsx().lxw_strerror(e));
    }
};

TXlsxBook::TXlsxBook(const QString& FileName, const QString& SheetName, bool ConstantMemory) : d(std::make_unique<TPrivate>())
{
    if (!Xlsx().Error.isEmpty()) {
        d->Error = Xlsx().Error;
        return;
    }
    // The library writes the whole file at the close: it writes beside the target and the
    // workbook takes its name only when it is whole, so a workbook given up or failing leaves a
    // file of that name as it was. Made first as the owner's alone, the file keeps that mode
    // through the library's writing, as the program's other exports of the user's data do.
    d->Target = FileName;
    QTemporaryFile part(FileName + QStringLiteral(".XXXXXX"));
    part.setAutoRemove(false);
    if (!part.open()) {
        d->Error = part.errorString();
        return;
    }
    d->Part = part.fileName();
    part.close();
    lxw_workbook_options options{};
    options.constant_memory = ConstantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(d->Part);
    d->Book = Xlsx().workbook_new_opt(file.constData(), &options);
    if (!d->Book) {
        d->Error = QStringLiteral("cannot create the workbook");
        return;
    }
    const QByteArray sheet = SheetName.toUtf8();
    d->Sheet = Xlsx().workbook_add_worksheet(d->Book, SheetName.isEmpty() ? nullptr : sheet.constData());
    if (!d->Sheet) {
        d->Error = QStringLiteral("invalid sheet name");
        return;
    }
    d->Text = Xlsx().workbook_add_format(d->Book);
    Xlsx().format_set_num_format(d->Text, "@");
    d->TextCell = d->Text;
}

TXlsxBook::~TXlsxBook()
{
    d->Discard();
}

void TXlsxBook::Abandon()
{
    d->Discard();
}

bool TXlsxBook::IsOpen() const
{
    return d->Book && d->Sheet;
}

void TXlsxBook::SetColumn(int Column, double Width, bool Text)
{
    if (!IsOpen())
        return;
    d->Check(Xlsx().worksheet_set_column(d->Sheet, lxw_col_t(Column), lxw_col_t(Column), Width, Text ? d->Text : nullptr));
}

void TXlsxBook::SetTextRow(int Row)
{
    if (!IsOpen())
        return;
    d->Check(Xlsx().worksheet_set_row(d->Sheet, lxw_row_t(Row), LXW_DEF_ROW_HEIGHT, d->Text));
}

bool TXlsxBook::WriteText(int Row, int Column, const QString& Text)
{
    if (!IsOpen())
        return false;
    bool cut = false;
    QByteArray utf8;
    if (Text.size() > MaxCellText) {
        // Do not leave half of a surrogate pair at the end.
        qsizetype n = MaxCellText;
        if (Text[n - 1].isHighSurrogate())
            --n;
        utf8 = Text.left(n).toUtf8();
        cut = true;
    } else {
        utf8 = Text.toUtf8();
    }
    // An empty text cell is no cell at all in a workbook.
    if (utf8.isEmpty())
        return cut;
    d->Check(Xlsx().worksheet_write_string(d->Sheet, lxw_row_t(Row), lxw_col_t(Column), utf8.constData(), d->TextCell));
    return cut;
}

void TXlsxBook::WriteUtf8(int Row, int Column, QByteArrayView Text)
{
    if (!IsOpen())
        return;
    // The library reads a C string: the bytes are copied behind a terminating NUL.
    d->Scratch.assign(Text.data(), size_t(Text.size()));
    d->Check(Xlsx().worksheet_write_string(d->Sheet, lxw_row_t(Row), lxw_col_t(Column), d->Scratch.c_str(), d->TextCell));
}

void TXlsxBook::WriteNumber(int Row, int Column, double Value)
{
    if (!IsOpen())
        return;
    d->Check(Xlsx().worksheet_write_number(d->Sheet, lxw_row_t(Row), lxw_col_t(Column), Value, nullptr));
}

QString TXlsxBook::Close()
{
    if (!d->Book) {
        d->Discard();
        return d->Error.isEmpty() ? QStringLiteral("the workbook was given up") : d->Error;
    }
    d->Check(Xlsx().workbook_close(d->Book));
    d->Book = nullptr;
    d->Sheet = nullptr;
    if (d->Error.isEmpty()) {
        // rename() replaces a file of the target's name in one step.
        if (::rename(QFile::encodeName(d->Part).constData(), QFile::encodeName(d->Target).constData()) == 0)
            d->Part.clear();
        else
            d->Error = QString::fromLocal8Bit(std::strerror(errno));
    }
    d->Discard();
    return d->Error;
}

bool XlsxNumberKeepsDigits(QByteArrayView Decimal)
{
    // At most 15 characters hold at most 15 digits: most numbers end here.
    if (Decimal.size() <= 15)
        return true;
    const char* p = Decimal.data();
    const char* const end = p + Decimal.size();
    if (*p == '-' || *p == '+')
        ++p;
    const char* point = nullptr;
    const char* first = nullptr;  // the first and last digits other than 0
    const char* last = nullptr;
    for (; p < end; ++p) {
        if (*p >= '1' && *p <= '9') {
            if (!first)
                first = p;
            last = p;
        } else if (*p == '.' && !point) {
            point = p;
        } else if (*p != '0') {
            return true;
        }
    }
    if (!first)
        return true;
    const qsizetype significant = last - first + 1 - (point && first < point && point < last ? 1 : 0);
    if (significant <= 15)
        return true;
    // More than 15 significant digits: only an integer within 2^53 is sure to be held exactly.
    static constexpr char Limit[] = "9007199254740992";
    const char* const whole = point ? point : end;
    if (last > whole)
        return false;
    return whole - first == qsizetype(sizeof Limit - 1) && std::memcmp(first, Limit, sizeof Limit - 1) <= 0;
}

QString XlsxColumnName(int Column)
{
    QString out;
    int n = Column + 1;
    while (n > 0) {
        const int r = (n - 1) % 26;
        out.prepend(QChar(u'A' + r));
        n = (n - 1) / 26;
    }
    return out;
}

QString MakeWayForWorkbook(const QString& FileName)
{
    const QFileInfo info(FileName);
    if (info.exists() && !QFile::remove(FileName))
        return QStringLiteral("既存のファイルを削除できません。");
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("フォルダを作成できません。");
    return QString();
}
