/*
 * Resolves which data set field each grid line shows and keeps the link's display defaults, change
 * mark and commit bracket. SetDataSet starts a new link and empties the field map; AddMapping then
 * fills it one line at a time through TFieldBinding::Field, and FieldMapEntry reads it back.
 * Around a user action, BeginAction notes the data set's write count and EndAction compares with
 * it to decide on a commit.
 */
#include "ui/gridfieldbinding.h"

#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/field.h"
#include "ui/vldbgrid.h"

#include <mysql.h>

#include <algorithm>

int TFieldBinding::Field(const db::DataSet& DataSet) const
{
    // The name check catches a position left over from another result. In "1 as a, 2 as a" the
    // binding (1, "a") stays on the second field, where a search by name would give the first.
    if (FIndex >= 0 && FIndex < DataSet.fieldCount() && DataSet.field(FIndex).name == FName)
        return FIndex;
    return FName.isEmpty() ? -1 : DataSet.fieldIndex(FName);
}

int DefaultDisplayWidth(const db::Field& Field)
{
    using K = db::Field::Kind;
    switch (Field.kind) {
    case K::Integer:
        return std::max(Field.precision, 1);
    case K::Decimal:
        return std::max(Field.precision + 2, 1);
    case K::Float:
        return 10;
    case K::Date:
        return 10;
    case K::DateTime:
        return 18;
    case K::Time:
        // A declared fraction of seconds adds its point and digits.
        return 10 + (Field.scale > 0 ? Field.scale + 1 : 0);
    case K::Year:
        return 4;
    case K::Bytes:
        return 10;
    case K::Text:
        break;
    }
    // TEXT and longer strings show as memo fields do, ten characters wide.
    if (Field.mysqlType == MYSQL_TYPE_BLOB || Field.mysqlType == MYSQL_TYPE_MEDIUM_BLOB
        || Field.mysqlType == MYSQL_TYPE_LONG_BLOB || Field.mysqlType == MYSQL_TYPE_TINY_BLOB
        || Field.mysqlType == MYSQL_TYPE_JSON)
        return 10;
    // A length of 0 gives 1 and one of 1000 gives 255; the clamp works in 64 bits, so a huge
    // length cannot overflow the int.
    return int(std::clamp<qint64>(Field.length, 1, 255));
}

// --- TGridDataLink ------------------------------------------------------------------------------

void TGridDataLink::SetDataSet(db::DataSet* DataSet)
{
    FDataSet = DataSet;
    FModified = false;
    ClearMapping();
    FDisplay.clear();
    if (!DataSet)
        return;
    FDisplay.reserve(size_t(DataSet->fieldCount()));
    for (const db::Field& f : DataSet->fields()) {
        TFieldDisplay d;
        d.DisplayLabel = f.name;
        using K = db::Field::Kind;
        if (f.kind == K::Integer || f.kind == K::Decimal || f.kind == K::Float || f.kind == K::Year)
            d.Alignment = Qt::AlignRight;
        d.DisplayWidth = DefaultDisplayWidth(f);
        FDisplay.push_back(d);
    }
}

bool TGridDataLink::AddMapping(const TFieldBinding& Binding)
{
    if (FFieldCount >= MaxMapSize)
        FailGridOperation(SGridColumnLimit);
    int field = -1;
    if (FDataSet) {
        field = Binding.Field(*FDataSet);
        if (field < 0 && !FSparseMap)
            FDataSet->value(Binding.FieldName());  // raises the data set's own field-not-found error
    }
    if (size_t(FFieldCount) >= FFieldMap.size()) {
        size_t grow = FFieldMap.empty() ? 8 : FFieldMap.size() * 2;
        // The room grows 8, 16, 32 and so on up to MaxMapSize. FFieldMap may thus be longer than
        // FFieldCount, which alone bounds the valid entries.
        grow = std::clamp<size_t>(grow, size_t(FFieldCount) + 1, size_t(MaxMapSize));
        FFieldMap.resize(grow);
    }
    FFieldMap[size_t(FFieldCount++)] = field;
    return true;
}

void TGridDataLink::ClearMapping()
{
    FFieldCount = 0;
    FFieldMap.clear();
}

int TGridDataLink::FieldMapEntry(int Index) const
{
    return Index >= 0 && Index < FFieldCount ? FFieldMap[size_t(Index)] : -1;
}

bool TGridDataLink::DefaultFields() const
{
    if (!FDataSet)
        return true;
    if (FSparseMap) {
        for (int i = 0; i < FFieldCount; ++i) {
            if (FFieldMap[size_t(i)] < 0)
                return false;
        }
    }
    return true;
}

void TGridDataLink::Reset()
{
    FModified = false;
    if (FDataSet)
        FDataSet->cancel();
}

void TGridDataLink::BeginAction()
{
    // Brackets may nest: the outermost one takes the count, so writes of inner actions are judged
    // and committed once, at the outer end.
    if (FActionDepth++ == 0)
        FWritesAtBegin = FDataSet ? FDataSet->writeCount() : 0;
}

bool TGridDataLink::EndAction()
{
    // An EndAction without a begin is ignored.
    if (FActionDepth == 0 || --FActionDepth > 0)
        return false;
    // Only what this action wrote is committed: a key or click that changed nothing must not
    // commit work the user may still mean to roll back.
    if (!G_Option.UpdateToCommit || !FDataSet || FDataSet->writeCount() == FWritesAtBegin)
        return false;
    db::Connection* connection = FDataSet->connection();
    if (!connection)
        return false;
    // The depth is already 0 here, so an error from commit leaves no bracket open.
    connection->commit();
    return true;
}

