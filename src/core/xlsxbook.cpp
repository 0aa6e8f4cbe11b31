#include "core/xlsxbook.h"

#include <xlsxwriter.h>

struct TXlsxBook::TPrivate {
    lxw_workbook* Book = nullptr;
    lxw_worksheet* Sheet = nullptr;
    lxw_format* Text = nullptr;
    lxw_format* TextCell = nullptr;
    QString Error;

    void Check(lxw_error e)
    {
        if (e != LXW_NO_ERROR && Error.isEmpty())
            Error = QString::fromUtf8(lxw_strerror(e));
    }
};

TXlsxBook::TXlsxBook(const QString& FileName, const QString& SheetName, bool ConstantMemory) : d(std::make_unique<TPrivate>())
{
    lxw_workbook_options options{};
    options.constant_memory = ConstantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = FileName.toUtf8();
    d->Book = workbook_new_opt(file.constData(), &options);
    if (!d->Book) {
        d->Error = QStringLiteral("cannot create the workbook");
        return;
    }
    const QByteArray sheet = SheetName.toUtf8();
    d->Sheet = workbook_add_worksheet(d->Book, SheetName.isEmpty() ? nullptr : sheet.constData());
    if (!d->Sheet) {
        d->Error = QStringLiteral("invalid sheet name");
        return;
    }
    d->Text = workbook_add_format(d->Book);
    format_set_num_format(d->Text, "@");
    d->TextCell = d->Text;
}

TXlsxBook::~TXlsxBook()
{
    if (d->Book)
        workbook_close(d->Book);
}

bool TXlsxBook::IsOpen() const
{
    return d->Book && d->Sheet;
}

void TXlsxBook::SetColumn(int Column, double Width, bool Text)
{
    if (!IsOpen())
        return;
    d->Check(worksheet_set_column(d->Sheet, lxw_col_t(Column), lxw_col_t(Column), Width, Text ? d->Text : nullptr));
}

void TXlsxBook::SetTextRow(int Row)
{
    if (!IsOpen())
        return;
    d->Check(worksheet_set_row(d->Sheet, lxw_row_t(Row), LXW_DEF_ROW_HEIGHT, d->Text));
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
    d->Check(worksheet_write_string(d->Sheet, lxw_row_t(Row), lxw_col_t(Column), utf8.constData(), d->TextCell));
    return cut;
}

void TXlsxBook::WriteNumber(int Row, int Column, double Value)
{
    if (!IsOpen())
        return;
    d->Check(worksheet_write_number(d->Sheet, lxw_row_t(Row), lxw_col_t(Column), Value, nullptr));
}

QString TXlsxBook::Close()
{
    if (!d->Book)
        return d->Error;
    d->Check(workbook_close(d->Book));
    d->Book = nullptr;
    d->Sheet = nullptr;
    return d->Error;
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
