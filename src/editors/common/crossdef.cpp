#include "editors/common/crossdef.h"

#include "core/vlconst.h"
#include "core/vlstrutil.h"

#include <initializer_list>

namespace {
// A fragment joins the text after a blank, or after a comma when it is a column after the first.
struct TFragment {
    const char* Text;
    bool Comma = false;
};

QString Build(std::initializer_list<TFragment> Fragments)
{
    QString sql;
    for (const TFragment& f : Fragments)
        sql += (f.Comma ? QStringLiteral(",") : QStringLiteral(" ")) + QString::fromLatin1(f.Text);
    return sql;
}
}  // namespace

QString CrossReferencesSQL(int ObjectType)
{
    switch (ObjectType) {
    case otTable:
        return Build({{"select index_schema"}, {"       index_name", true}, {"from"},
                      {"   information_schema.statistics"}, {"where table_schema = :TABLE_SCHEMA"},
                      {"and  table_name = :TABLE_NAME"}, {"and  seq_in_index = 1"}});
    case otView:
        return Build({{"select v.table_schema"}, {"       v.table_name", true}, {"       t.table_type", true},
                      {"from"}, {"   information_schema.view_table_usage v"}, {"inner join"},
                      {"   information_schema.tables t"},
                      {"on binary v.table_schema = binary t.table_schema and binary v.table_name = binary t.table_name"},
                      {"where v.view_schema = :VIEW_SCHEMA"}, {"and  v.view_name = :VIEW_NAME"}, {"union all"},
                      {"select f.specific_schema"}, {"       f.specific_name", true}, {"       'FUNCTION'", true},
                      {"from"}, {"   information_schema.view_routine_usage f"}, {"inner join"},
                      {"   information_schema.tables t2"},
                      {"on binary f.table_schema = binary t2.table_schema and binary f.table_name = binary t2.table_name"},
                      {"where f.table_schema = :VIEW_SCHEMA"}, {"and  f.table_name = :VIEW_NAME"}});
    case otTrigger:
        return Build({{"select event_object_schema"}, {"       event_object_table", true}, {"from"},
                      {"   information_schema.triggers"}, {"where trigger_schema = :TRIGGER_SCHEMA"},
                      {"and  trigger_name = :TRIGGER_NAME"}});
    default:
        return QString();
    }
}

QString CrossReferencedBySQL(int ObjectType)
{
    switch (ObjectType) {
    case otTable:
        return Build({{"select view_schema"}, {"       view_name", true}, {"       'VIEW' ", true}, {"from"},
                      {"   information_schema.view_table_usage"}, {"where table_schema = :TABLE_SCHEMA"},
                      {"and  table_name = :TABLE_NAME"}, {"union all"}, {"select trigger_schema"},
                      {"       trigger_name", true}, {"       'TRIGGER' ", true}, {"from"},
                      {"   information_schema.triggers"}, {"where event_object_schema = :TABLE_SCHEMA"},
                      {"and  event_object_table = :TABLE_NAME"}});
    case otView:
        return Build({{"select view_schema"}, {"       view_name", true}, {"from"},
                      {"   information_schema.view_table_usage"}, {"where table_schema = :TABLE_SCHEMA"},
                      {"and  table_name = :TABLE_NAME"}});
    case otFunction:
        return Build({{"select table_schema"}, {"       table_name", true}, {"from"},
                      {"   information_schema.view_routine_usage"}, {"where specific_schema = :SPECIFIC_SCHEMA"},
                      {"and  specific_name = :SPECIFIC_NAME"}});
    default:
        return QString();
    }
}

int CrossRowType(bool References, int ObjectType, const QString& Third)
{
    if (References) {
        switch (ObjectType) {
        case otTable:
            return otIndex;
        case otView:
            if (Third == QLatin1String("VIEW"))
                return otView;
            if (Third == QLatin1String("FUNCTION"))
                return otFunction;
            return otTable;
        case otTrigger:
            return otTable;
        default:
            return -1;
        }
    }
    switch (ObjectType) {
    case otTable:
        // The literals carry a trailing blank.
        return ObjectTypeCode(Third.trimmed());
    case otView:
    case otFunction:
        return otView;
    default:
        return -1;
    }
}
