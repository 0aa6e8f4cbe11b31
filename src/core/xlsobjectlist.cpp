/*
 * Writes the object list report, a workbook with one sheet for each group of objects sharing type
 * and schema. GroupObjectListEntries sorts the entries and cuts them into groups;
 * WriteObjectListWorkbook then settles the sheet names, opens the template, makes one copy of its
 * sheet per further group and lets FillGroupSheet fill them in turn. All copies precede the first
 * fill, so each group starts from the bare template. DefinitionTemplateExtension stands apart and
 * reads a definition file's raw text for the kind of template it names.
 */
#include "core/xlsobjectlist.h"

#include "core/vldoc.h"
#include "core/vlfileutil.h"
#include "platform/xlsxworkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

using platform::XlsxValue;
using platform::XlsxWorkbook;

namespace {

// The item rows of the report item table the object list acts on.
enum { itObjectType = 4, itSeq = 5, itObjectName = 6, itSchema = 7, itCreated = 8, itChanged = 9, itComment = 10 };

// The template copies columns 1 to 255 of its body block.
constexpr int kBlockColumns = 255;

XlsxValue Text(const QString& Value)
{
    if (Value.isEmpty())
        return std::monostate();
    return Value;
}

// Seq starts at 1 on each sheet. The object type is no body item: it falls to the default and
// empties the cell.
XlsxValue BodyValue(int Item, const TObjectListEntry& Entry, int Seq)
{
    switch (Item) {
    case itSeq:
        return double(Seq);
    case itObjectName:
        return Text(Entry.Name);
    case itSchema:
        return Text(Entry.Schema);
    case itCreated:
        return Text(Entry.Created);
    case itChanged:
        return Text(Entry.Changed);
    case itComment:
        return Text(Entry.Comment);
    default:
        return std::monostate();
    }
}

// Returns false so that a caller can set the message and leave in one statement; a null Error is
// allowed.
bool Fail(QString* Error, const QString& Text)
{
    if (Error)
        *Error = Text;
    return false;
}

bool FillGroupSheet(XlsxWorkbook& Book, int Sheet, const TXlsDefinition& Definition, const TObjectListGroup& Group,
                    QString* Error)
{
    const QList<TXlsDefItem>& body = Definition.Blocks[xbBody];
    const QList<TXlsDefItem>& header = Definition.Blocks[xbHeader];
    int bodyRows = 1;
    int width = 1;
    for (const TXlsDefItem& item : body) {
        bodyRows = std::max(bodyRows, item.Row);
        width = std::max(width, item.Col);
    }
    for (const TXlsDefItem& item : header)
        width = std::max(width, item.Col);
    // An item to the right of the last possible column is left out by the range test in the cell
    // loop instead of widening the block.
    width = std::min(width, XlsxWorkbook::MaxColumns);
    const int top = std::max(Definition.BodyTop, 1) - 1;
    const int perBlock = std::max(Definition.BodyCount, 1);
    const int n = int(Group.Objects.size());
    // BodyCount counts records here, so the block is that many record heights tall. Both factors
    // come from the definition file, and the 64-bit product keeps large ones from overflowing
    // before the limit is tested.
    const qint64 blockRows = qint64(perBlock) * bodyRows;
    // Rounds up: 25 objects at 10 per block need (25 + 9) / 10 = 3 blocks, the template's own and
    // two copies.
    const int blocks = (n + perBlock - 1) / perBlock;
    // The template's block counts even when there are no objects. Passing this test is also what
    // lets the row positions below be narrowed to int.
    if (top + qint64(std::max(blocks, 1)) * blockRows > XlsxWorkbook::MaxRows)
        return Fail(Error, QStringLiteral("%1: 行数がシートに収まりません。").arg(Group.SheetName));
    for (int p = 1; p < blocks; ++p) {
        if (!Book.copyBlock(Sheet, top, 0, int(blockRows), kBlockColumns, top + int(p * blockRows), 0, Error))
            return false;
    }
    if (n > 0) {
        std::vector<XlsxValue> cells(size_t(n) * size_t(bodyRows) * size_t(width));
        for (int k = 0; k < n; ++k) {
            for (const TXlsDefItem& item : body) {
                const int row = item.Row - 1;
                const int col = item.Col - 1;
                if (row < 0 || row >= bodyRows || col < 0 || col >= width)
                    continue;
                // Record, row within the record and column become one index. With records of 2
                // rows and a width of 6, the fourth object (k = 3), row 1, column 2 gives (3 * 2 +
                // 1) * 6 + 2 = 44.
                cells[(size_t(k) * size_t(bodyRows) + size_t(row)) * size_t(width) + size_t(col)] =
                    BodyValue(item.Item(), Group.Objects[k], k + 1);
            }
        }
        if (!Book.writeBlock(Sheet, top, 0, n * bodyRows, width, cells, Error))
            return false;
    }
    // Written after the body, so a header cell lying inside the body rectangle keeps its text; the
    // other way round, the block write would replace it.
    for (const TXlsDefItem& item : header) {
        if (item.Row < 1 || item.Col < 1 || item.Row > XlsxWorkbook::MaxRows || item.Col > XlsxWorkbook::MaxColumns)
            continue;
        if (item.Item() == itObjectType)
            Book.writeText(Sheet, item.Row - 1, item.Col - 1, Group.Type);
        else if (item.Item() == itSchema)
            Book.writeText(Sheet, item.Row - 1, item.Col - 1, Group.Schema);
    }
    // Each fill activates its own sheet, so the last group's sheet is the active one when the
    // workbook is saved.
    Book.setActiveSheet(Sheet);
    Book.setSelectedCell(Sheet, 0, 0);
    return true;
}

}  // namespace

QList<TObjectListGroup> GroupObjectListEntries(QList<TObjectListEntry> Entries)
{
    // Each key is built once: built inside the comparison, the keys of thousands of objects
    // were a third of the report's own work (outside the server) at 5,000 objects.
    std::vector<std::pair<QString, qsizetype>> order;
    order.reserve(size_t(Entries.size()));
    for (qsizetype i = 0; i < Entries.size(); ++i) {
        const TObjectListEntry& e = Entries.at(i);
        // The index leads back to the entry, since only the keys are sorted and Entries keeps its
        // order.
        order.emplace_back(e.Type + u',' + e.Schema + u',' + e.Name, i);
    }
    // Letter case is ignored, and the stable sort keeps entries with equal keys in the order they
    // came in.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    QList<TObjectListGroup> groups;
    QString type, schema;
    for (const auto& [key, i] : order) {
        TObjectListEntry& e = Entries[i];
        // The same type and schema as the entry before give the same sheet.
        if (groups.isEmpty() || e.Type != type || e.Schema != schema) {
            // Copies are kept because the entry itself is moved away below and could not be
            // compared with the next one.
            type = e.Type;
            schema = e.Schema;
            const QString sheet = SanitizeFileName(type + u'.' + schema);
            // Different schemas can become the same name once sanitized. Neighbours of that sort
            // share a group, which keeps the type and schema of its first entry.
            if (groups.isEmpty() || groups.constLast().SheetName != sheet)
                groups.append({sheet, type, schema, {}});
        }
        groups.last().Objects.append(std::move(e));
    }
    return groups;
}

bool WriteObjectListWorkbook(const TXlsDefinition& Definition, const QList<TObjectListGroup>& Groups,
                             const QString& FileName, QString* Error)
{
    // "type.schema" may pass the 31 characters a sheet name holds (a schema name may have 64),
    // and two schemas differing only in case give names a workbook takes as one: such names
    // are cut and numbered as the one-sheet-per-object run does.
    QStringList wanted;
    for (const TObjectListGroup& group : Groups)
        wanted << group.SheetName;
    QStringList sheetNames;
    if (!UniqueSheetNames(wanted, &sheetNames))
        return Fail(Error, QStringLiteral("シート名を設定できませんでした。"));
    XlsxWorkbook book;
    bool opened = false;
    if (!OpenDefinitionTemplate(Definition, FileName, book, &opened, Error))
        return false;
    if (!opened)
        book.createNew();
    if (!Groups.isEmpty()) {
        // The copies are taken before any body block is added, each in front of the first group's
        // sheet: the tabs read second group, third, ..., last, first.
        const int form = book.activeSheet();
        // The sheet is tracked by name because each copy put in front of it shifts its index; the
        // index is looked up again at each use.
        const QString& first = sheetNames.constFirst();
        if (!book.renameSheet(form, first, Error))
            return false;
        for (qsizetype g = 1; g < Groups.size(); ++g) {
            if (!book.copySheet(book.sheetIndex(first), book.sheetIndex(first), sheetNames.at(g), Error))
                return false;
        }
        for (qsizetype g = 0; g < Groups.size(); ++g) {
            if (!FillGroupSheet(book, book.sheetIndex(sheetNames.at(g)), Definition, Groups.at(g), Error))
                return false;
        }
    }
    if (!QDir().mkpath(QFileInfo(FileName).absolutePath()))
        return Fail(Error, QStringLiteral("%1: フォルダを作成できません。").arg(QFileInfo(FileName).absolutePath()));
    return book.save(FileName, Error);
}

bool UniqueSheetNames(const QStringList& Names, QStringList* Result)
{
    QStringList names;
    names.reserve(Names.size());
    // Cutting comes before the comparison, since two long names may differ only behind the cut.
    for (const QString& name : Names)
        names << SanitizeFileName(name).left(XlsxWorkbook::MaxSheetName);
    // Looks through the whole list, later names included, so a numbered name cannot collide with
    // one not yet reached. One pass over the pairs is therefore enough.
    const auto taken = [&names](const QString& Name) {
        return std::any_of(names.cbegin(), names.cend(),
                           [&Name](const QString& n) { return n.compare(Name, Qt::CaseInsensitive) == 0; });
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = i + 1; j < names.size(); ++j) {
            if (names[j].compare(names[i], Qt::CaseInsensitive) != 0)
                continue;
            // Five characters make room for "_0001", so a name of full length stays within the
            // limit. Shorter names lose them as well: "TABLE.DB" after "TABLE.db" becomes
            // "TAB_0001". The minimum is needed because chopped() must not be asked for more
            // characters than there are.
            const QString stem = names[j].chopped(std::min<qsizetype>(5, names[j].size()));
            int number = 1;
            while (number < 9999 && taken(stem + QStringLiteral("_%1").arg(number, 4, 10, QLatin1Char('0'))))
                ++number;
            // The search stops at 9999 without trying it, so 9998 is the highest number given out.
            // On failure *Result is left as it was.
            if (number >= 9999)
                return false;
            names[j] = stem + QStringLiteral("_%1").arg(number, 4, 10, QLatin1Char('0'));
        }
    }
    *Result = names;
    return true;
}

QString DefinitionTemplateExtension(const QString& RepName, const QString& ExcelExt)
{
    QFile file(VLDocPath(TVLDocKind::XlsDef, RepName));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Lines are searched as raw bytes, without loading the document, and the first line that
    // matches decides. The closing quote in each pattern pins the extension to the end of a value,
    // so ".xls" does not also match ".xlsx" or ".xlsm".
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains(".xlsx\"") || line.contains(".xls\""))
            return ExcelExt;
        if (line.contains(".xlsm\""))
            return QStringLiteral(".xlsm");
    }
    return QString();
}
