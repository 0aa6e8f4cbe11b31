/*
 * Converts report definitions between their stored documents and TXlsDefinition, and tells which
 * items a definition may offer and where its template lies. Reading goes through LoadVLDoc and
 * sorts the child elements into Blocks by element name; writing builds the same element tree and
 * hands it to WriteVLDoc. Both directions share XlsBlockElement and the attribute name constants,
 * so a name changed there changes for both. Item and kind keywords stay text in the structure and
 * become table rows only when Item() or Kind() is asked, so an unknown keyword survives a read and
 * a write.
 */
#include "core/xlsdef.h"

#include "core/heading.h"

#include <algorithm>

static const QString kRow = QStringLiteral("ROW");
static const QString kCol = QStringLiteral("COL");
static const QString kName = QStringLiteral("NAME");

int TXlsDefItem::Item() const
{
    return XlsHeadingLookup(Name, 1);
}

int TXlsDefinition::Kind() const
{
    return XlsHeadingLookup(Type, 1);
}

int TXlsDefinition::RecordHeight(TXlsBlock Block) const
{
    // Rows without an item still count: items on rows 1 and 3 make a record three rows high.
    int height = 0;
    for (const TXlsDefItem& item : Blocks[Block])
        height = std::max(height, item.Row);
    return height;
}

QString XlsBlockElement(TXlsBlock Block)
{
    switch (Block) {
    case xbHeader:
        return QStringLiteral("HEADER");
    case xbBody:
        return QStringLiteral("BODY");
    case xbBody2:
        break;
    }
    return QStringLiteral("BODY") + QString::number(2);
}

TXlsDefinition ReadXlsDefinition(const QString& Name, TVLDocMissingVersion Missing)
{
    const std::optional<TVLDocElement> e = LoadVLDoc(TVLDocKind::XlsDef, Name, Missing);
    TXlsDefinition definition;
    if (!e)
        return definition;
    definition.XlsFile = e->Attribute(QStringLiteral("XLSFILE"));
    definition.BodyTop = VLDocInt(e->Attribute(QStringLiteral("BODYTOP")));
    definition.BodyCount = VLDocInt(e->Attribute(QStringLiteral("BODYCOUNT")));
    definition.OutputType = VLDocInt(e->Attribute(QStringLiteral("OUTPUTTYPE")));
    definition.Type = e->Attribute(QStringLiteral("TYPE"));
    for (const TVLDocElement& child : e->Children) {
        for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
            // The match is exact; a child with any other name is passed over and is gone once the
            // definition is written back.
            if (child.Name == XlsBlockElement(TXlsBlock(b))) {
                definition.Blocks[b].append({child.Attribute(kName), VLDocInt(child.Attribute(kRow)),
                                             VLDocInt(child.Attribute(kCol))});
                break;
            }
        }
    }
    return definition;
}

TVLDocElement XlsDefinitionElement(const TXlsDefinition& Definition)
{
    TVLDocElement e{VLDocKindElement(TVLDocKind::XlsDef), {}, {}};
    e.Attributes = {{QStringLiteral("XLSFILE"), Definition.XlsFile},
                    {QStringLiteral("BODYTOP"), QString::number(Definition.BodyTop)},
                    {QStringLiteral("BODYCOUNT"), QString::number(Definition.BodyCount)},
                    {QStringLiteral("OUTPUTTYPE"), QString::number(Definition.OutputType)},
                    {QStringLiteral("TYPE"), Definition.Type}};
    // Blocks go out whole, one after another, so items that stood interleaved in a file are
    // regrouped when it is written again.
    for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
        for (const TXlsDefItem& item : Definition.Blocks[b]) {
            e.Children.append({XlsBlockElement(TXlsBlock(b)),
                               {{kName, item.Name}, {kRow, QString::number(item.Row)}, {kCol, QString::number(item.Col)}},
                               {}});
        }
    }
    return e;
}

void WriteXlsDefinition(const QString& Name, const TXlsDefinition& Definition)
{
    WriteVLDoc(TVLDocKind::XlsDef, Name, XlsDefinitionElement(Definition));
}

QStringList ListXlsDefinitions()
{
    return ListVLDocs(TVLDocKind::XlsDef);
}

QString XlsTemplatePath(const QString& XlsFile)
{
    if (XlsFile.isEmpty())
        return QString();
    if (XlsFile.contains(QLatin1Char('/')))
        return XlsFile;
    // Plain concatenation, so the folder text has to end in its separator.
    return VLDocFolder(TVLDocKind::XlsDef) + XlsFile;
}

QList<int> XlsOfferedItems(int Kind, TXlsBlock Block)
{
    static const QList<int> kOffered[3][C_XLS_BLOCK_COUNT] = {
        // OBJECT: object type and database; one record per object
        {{4, 7}, {5, 6, 7, 8, 9, 10}, {}},
        // TABLE: database, comment, name, storage, partition key, references; columns; constraints
        {{7, 10, 11, 12, 13, 14, 15}, {5, 10, 20, 21, 22, 23, 24, 25, 26}, {5, 27, 28}},
        // VIEW: database, comment, references, name, DDL; columns
        {{7, 10, 14, 15, 16, 17}, {5, 10, 20, 21, 22, 23, 24, 25, 26}, {}},
    };
    // xkIndex is 3 and would index past the table's three rows, so it gets the empty list here.
    // Block is not checked and must be one of the enumerators.
    if (Kind < xkObject || Kind > xkView)
        return {};
    return kOffered[Kind][Block];
}
