/*
 * Produces the definition sheet of one table or view from a template workbook.
 * WriteDefinitionWorkbook opens the template or a new book, has FillDefinitionSheet fill the
 * active sheet, and saves last. The fill takes its measures from DefinitionSheetLayout, and its
 * cell positions have to agree with the row total computed there. Its order matters: the body
 * block is copied while still unfilled, then the header cells are written, then the body goes in
 * as one rectangle. HeaderValue and BodyValue turn an item's table row into the value to write.
 */
#include "core/xlsdefsheet.h"

#include "core/heading.h"
#include "platform/xlsxworkbook.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <vector>

using platform::XlsxValue;
using platform::XlsxWorkbook;

namespace {

// The item rows of the report item table the fill acts on.
enum {
    itSeq = 5, itSchema = 7, itComment = 10, itTableName = 11, itStorageType = 12, itPartKey = 13,
    itCross = 14, itCoverCross = 15, itViewName = 16, itDdl = 17, itColumnName = 20, itDataType = 21,
    itLength = 22, itScale = 23, itNotNull = 24, itDefault = 25, itPK = 26, itConstName = 27, itConstValue = 28
};

// The template copies columns 1 to 255 of its body block.
constexpr int kBlockColumns = 255;

// A text as a cell value: an empty text empties the cell.
XlsxValue Text(const QString& Value)
{
    if (Value.isEmpty())
        return std::monostate();
    return Value;
}

// A length or scale that is a plain count goes in as a number, as a spreadsheet reads a typed
// "10"; anything else (a value list, a size the server wrote in words) stays text.
XlsxValue Count(const QString& Value)
{
    // Trimming serves the test and the number; text that fails goes in untrimmed. Fifteen digits
    // is the limit because a double holds any such integer exactly. " 2" becomes the number 2,
    // while "10,2" stays text.
    const QString count = Value.trimmed();
    bool isCount = !count.isEmpty() && count.size() <= 15;
    for (const QChar c : count)
        isCount = isCount && c >= u'0' && c <= u'9';
    return isCount ? XlsxValue(count.toDouble()) : Text(Value);
}

// "p, s" splits at its first comma, except the value list of set and enum.
bool SplitsLength(const TDefinitionSheetColumn& Column)
{
    // The whole type name is compared, in any letter case. For set and enum the comma separates
    // values, so their list must reach the length cell uncut.
    const QString type = Column.Type.toLower();
    return Column.Length.contains(QLatin1Char(',')) && type != QLatin1String("set") && type != QLatin1String("enum");
}

// Seq is the column's number from 1. An item that has no meaning for a column yields an empty
// value, which clears its cell rather than leaving the template's text there.
XlsxValue BodyValue(int Item, const TDefinitionSheetColumn& Column, int Seq, bool View)
{
    switch (Item) {
    case itSeq:
        return double(Seq);
    case itComment:
        return View ? XlsxValue() : Text(Column.Comment);
    case itColumnName:
        return Text(Column.Name);
    case itDataType:
        return Text(Column.Type);
    case itLength:
        return Count(SplitsLength(Column) ? Column.Length.section(QLatin1Char(','), 0, 0) : Column.Length);
    case itScale:
        // For "10, 2" the length item gets "10" and this one " 2", whose blank Count trims away.
        // Without a split the scale cell is emptied.
        return SplitsLength(Column) ? Count(Column.Length.mid(Column.Length.indexOf(QLatin1Char(',')) + 1)) : XlsxValue();
    case itNotNull:
        return Column.NotNull ? XlsxValue(QStringLiteral("Y")) : XlsxValue();
    case itDefault:
        return Text(Column.Default);
    case itPK:
        return View || Column.PK <= 0 ? XlsxValue() : XlsxValue(double(Column.PK));
    default:
        return XlsxValue();
    }
}

// The header value of Item; none for an item the object's kind does not write.
std::optional<QString> HeaderValue(int Item, const TDefinitionSheetData& Data)
{
    // No value and an empty text differ: for no value the caller leaves the template's cell alone,
    // for an empty text it still writes. Items common to both kinds are settled here, before the
    // view and table cases part.
    switch (Item) {
    case itSchema:
        return Data.Schema;
    case itCross:
    case itCoverCross:
        if (!Data.CrossText)
            return std::nullopt;
        return Data.CrossText(Item == itCoverCross);
    default:
        break;
    }
    if (Data.View) {
        switch (Item) {
        case itViewName:
            return Data.Name;
        case itDdl: {
            QString ddl;
            for (const QString& line : Data.Ddl)
                ddl += line + QStringLiteral("\r\n");
            return ddl;
        }
        default:
            return std::nullopt;
        }
    }
    switch (Item) {
    case itComment:
        return Data.Comment;
    case itTableName:
        return Data.Name;
    case itStorageType:
        return Data.StorageType;
    case itPartKey:
        return Data.PartKey;
    default:
        return std::nullopt;
    }
}

int MaxRow(const QList<TXlsDefItem>& Items)
{
    // Starts at 1, unlike TXlsDefinition::RecordHeight, so an empty block still gives a height
    // that the layout can multiply by and divide with.
    int height = 1;
    for (const TXlsDefItem& item : Items)
        height = std::max(height, item.Row);
    return height;
}

// Consecutive constraints of one kind form a group.
int GroupCount(const QList<TDefinitionSheetConstraint>& Constraints)
{
    // Changes of kind are counted, not distinct kinds: the sequence 1, 1, 2, 1 makes three groups.
    int groups = 0;
    for (qsizetype i = 0; i < Constraints.size(); ++i) {
        if (i == 0 || Constraints[i].Group != Constraints[i - 1].Group)
            ++groups;
    }
    return groups;
}

}  // namespace

TDefinitionSheetLayout DefinitionSheetLayout(const TXlsDefinition& Definition, const TDefinitionSheetData& Data)
{
    TDefinitionSheetLayout l;
    const QList<TXlsDefItem>& header = Definition.Blocks[xbHeader];
    const QList<TXlsDefItem>& body = Definition.Blocks[xbBody];
    // A view's sheet has no constraint records: its BODY2 items are not read at all.
    const QList<TXlsDefItem> body2 = Data.View ? QList<TXlsDefItem>() : Definition.Blocks[xbBody2];
    // Header items widen the body rectangle too, so the body write also covers columns in which
    // only the header has an item.
    for (const QList<TXlsDefItem>* block : {&header, &body, &body2}) {
        for (const TXlsDefItem& item : *block)
            l.Width = std::max(l.Width, item.Col);
    }
    l.RecordHeight = MaxRow(body);
    l.ConstraintHeight = MaxRow(body2);
    const int columns = body.isEmpty() ? 0 : int(Data.Columns.size());
    const int constraints = body2.isEmpty() ? 0 : int(Data.Constraints.size());
    const int groups = body2.isEmpty() ? 0 : GroupCount(Data.Constraints);
    // Each group adds one empty row in front of it, the first included. Five columns and
    // constraints of kinds 1, 1, 2, all one row high, need 5 + 3 + 2 = 10 rows.
    l.BodyRows = columns * l.RecordHeight + constraints * l.ConstraintHeight + groups;
    // A file without a body block of its own (none, or a hand-made 0) counts one row.
    const int count = std::max(1, Definition.BodyCount);
    if (Data.View) {
        // For a view BodyCount counts records, for a table it counts sheet rows. With a count of
        // 10 and records two rows high, a view of 25 columns has a block of 20 rows and (25 + 9) /
        // 10 - 1 = 2 copies; the 1 taken off is the block the template already holds.
        l.BlockRows = count * l.RecordHeight;
        l.Copies = columns > 0 ? (columns + count - 1) / count - 1 : 0;
    } else {
        l.BlockRows = count;
        l.Copies = l.BodyRows > 0 ? (l.BodyRows + count - 1) / count - 1 : 0;
    }
    return l;
}

bool FillDefinitionSheet(XlsxWorkbook& Book, int Sheet, const TXlsDefinition& Definition,
                         const TDefinitionSheetData& Data, QString* Error)
{
    const TDefinitionSheetLayout l = DefinitionSheetLayout(Definition, Data);
    const int top = std::max(1, Definition.BodyTop) - 1;
    // The source is the template's own block each time, and copy k lands k block heights below it.
    // Copying after the values are written would repeat them in each copy.
    for (int k = 1; k <= l.Copies; ++k) {
        if (!Book.copyBlock(Sheet, top, 0, l.BlockRows, kBlockColumns, top + k * l.BlockRows, 0, Error))
            return false;
    }

    for (const TXlsDefItem& item : Definition.Blocks[xbHeader]) {
        if (item.Row < 1 || item.Col < 1 || item.Row > XlsxWorkbook::MaxRows || item.Col > XlsxWorkbook::MaxColumns)
            continue;
        if (const std::optional<QString> value = HeaderValue(item.Item(), Data))
            Book.writeText(Sheet, item.Row - 1, item.Col - 1, *value);
    }

    if (l.BodyRows > 0) {
        // One flat vector, row after row. Cells that no item sets stay empty values and clear what
        // the template has there.
        std::vector<XlsxValue> cells(size_t(l.BodyRows) * size_t(l.Width));
        const auto put = [&](int Row, int Col, XlsxValue Value) {
            // The column test matters as much as the row test: a column past Width would land in
            // the next row of the flat vector.
            if (Row >= 0 && Row < l.BodyRows && Col >= 0 && Col < l.Width)
                cells[size_t(Row) * size_t(l.Width) + size_t(Col)] = std::move(Value);
        };
        const QList<TXlsDefItem>& body = Definition.Blocks[xbBody];
        if (!body.isEmpty()) {
            for (const TXlsDefItem& item : body) {
                for (int k = 0; k < Data.Columns.size(); ++k)
                    put(item.Row - 1 + k * l.RecordHeight, item.Col - 1,
                        BodyValue(item.Item(), Data.Columns[k], k + 1, Data.View));
            }
        }
        if (!Data.View && !Definition.Blocks[xbBody2].isEmpty()) {
            const int columnRows = body.isEmpty() ? 0 : int(Data.Columns.size()) * l.RecordHeight;
            for (const TXlsDefItem& item : Definition.Blocks[xbBody2]) {
                // Rows count from 0 here while item.Row counts from 1, and leaving out the usual -
                // 1 makes the empty row before the first group. After five column rows, a first
                // constraint with item row 1 lands on row 6 and row 5 stays empty.
                int row = columnRows + item.Row;
                for (int n = 0; n < Data.Constraints.size(); ++n) {
                    const TDefinitionSheetConstraint& c = Data.Constraints[n];
                    // The second empty row of the example: kinds 1, 1, 2 land on rows 6, 7 and 9,
                    // and 9 is the last of the 10 rows the layout counted.
                    if (n > 0 && c.Group != Data.Constraints[n - 1].Group)
                        ++row;
                    switch (item.Item()) {
                    case itSeq:
                        // The number runs on through all constraints and does not restart with a
                        // group.
                        put(row, item.Col - 1, double(n + 1));
                        break;
                    case itConstName:
                        put(row, item.Col - 1, Text(c.Name));
                        break;
                    case itConstValue:
                        put(row, item.Col - 1, Text(c.Value));
                        break;
                    default:
                        break;
                    }
                    row += l.ConstraintHeight;
                }
            }
        }
        if (!Book.writeBlock(Sheet, top, 0, l.BodyRows, l.Width, cells, Error))
            return false;
    }
    Book.setSelectedCell(Sheet, 0, 0);
    return true;
}

bool OpenDefinitionTemplate(const TXlsDefinition& Definition, const QString& FileName, XlsxWorkbook& Book,
                            bool* Opened, QString* Error)
{
    *Opened = false;
    const QString form = XlsTemplatePath(Definition.XlsFile);
    if (form.isEmpty())
        return true;
    const QFileInfo info(form);
    // For the template "form.xls" and an output ending in ".xlsx" this gives "form.xlsx" in the
    // same folder. completeBaseName cuts only the last suffix, so "a.b.xls" keeps "a.b".
    const QString sameKind =
        info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + QFileInfo(FileName).suffix();
    for (const QString& candidate : {sameKind, form}) {
        if (QFileInfo(candidate).isFile()) {
            // The first candidate that exists decides: if it cannot be read, the other one is not
            // tried.
            if (!Book.open(candidate, Error))
                return false;
            *Opened = true;
            return true;
        }
    }
    return true;
}

bool WriteDefinitionWorkbook(const TXlsDefinition& Definition, const TDefinitionSheetData& Data,
                             const QString& FileName, QString* Error)
{
    XlsxWorkbook book;
    bool opened = false;
    if (!OpenDefinitionTemplate(Definition, FileName, book, &opened, Error))
        return false;
    if (!opened)
        book.createNew();
    // The fill comes before the folder is made, so a failed fill leaves nothing on disk.
    if (!FillDefinitionSheet(book, book.activeSheet(), Definition, Data, Error))
        return false;
    if (!QDir().mkpath(QFileInfo(FileName).absolutePath())) {
        if (Error)
            *Error = QStringLiteral("%1: フォルダを作成できません。").arg(QFileInfo(FileName).absolutePath());
        return false;
    }
    return book.save(FileName, Error);
}
