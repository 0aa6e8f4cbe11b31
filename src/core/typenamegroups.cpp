/*
 * Answers which groups a MySQL type name belongs to, from one table that is built once and then
 * only read. Each predicate fetches that table and searches a single list in it for the whole
 * name, so the five answers are independent of each other. The groups overlap: a name can be in
 * two lists, and a name found in none gets false from every predicate.
 */
#include "core/typenamegroups.h"

// The reference stays valid until static destruction at program exit, so callers may keep it
// without copying the lists.
const TTypeNameGroups& TypeNameGroups()
{
    // Built on the first call, and the language makes that thread-safe. The lists are matched to
    // the struct's fields by position alone: strings, sized, numeric, date, spatial. Swapping two
    // here or in the struct would still compile and give wrong answers.
    static const TTypeNameGroups groups{
        {QStringLiteral("char"), QStringLiteral("nchar"), QStringLiteral("varchar"), QStringLiteral("nvarchar"),
         QStringLiteral("binary"), QStringLiteral("varbinary"), QStringLiteral("blob"), QStringLiteral("tinyblob"),
         QStringLiteral("mediumblob"), QStringLiteral("longblob"), QStringLiteral("text"), QStringLiteral("tinytext"),
         QStringLiteral("mediumtext"), QStringLiteral("longtext"), QStringLiteral("enum"), QStringLiteral("set"),
         QStringLiteral("json")},
        {QStringLiteral("bit"), QStringLiteral("tinyint"), QStringLiteral("tinyint unsigned"),
         QStringLiteral("tinyint unsigned zerofill"), QStringLiteral("smallint"), QStringLiteral("smallint unsigned"),
         QStringLiteral("smallint unsigned zerofill"), QStringLiteral("mediumint"), QStringLiteral("mediumint unsigned"),
         QStringLiteral("mediumint unsigned zerofill"), QStringLiteral("int"), QStringLiteral("int unsigned"),
         QStringLiteral("int unsigned zerofill"), QStringLiteral("bigint"), QStringLiteral("bigint unsigned"),
         QStringLiteral("bigint unsigned zerofill"), QStringLiteral("decimal"), QStringLiteral("float"),
         QStringLiteral("double"), QStringLiteral("datetime"), QStringLiteral("timestamp"), QStringLiteral("time"),
         QStringLiteral("char"), QStringLiteral("nchar"), QStringLiteral("binary"), QStringLiteral("varbinary"),
         QStringLiteral("blob"), QStringLiteral("text"), QStringLiteral("varchar"), QStringLiteral("nvarchar"),
         QStringLiteral("year"), QStringLiteral("vector"), QStringLiteral("set"), QStringLiteral("enum")},
        {QStringLiteral("int"), QStringLiteral("int unsigned"), QStringLiteral("int unsigned zerofill"),
         QStringLiteral("smallint"), QStringLiteral("smallint unsigned"), QStringLiteral("smallint unsigned zerofill"),
         QStringLiteral("tinyint"), QStringLiteral("tinyint unsigned"), QStringLiteral("tinyint unsigned zerofill"),
         QStringLiteral("mediumint"), QStringLiteral("mediumint unsigned"), QStringLiteral("mediumint unsigned zerofill"),
         QStringLiteral("bigint"), QStringLiteral("bigint unsigned"), QStringLiteral("bigint unsigned zerofill"),
         QStringLiteral("decimal"), QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("bit"),
         QStringLiteral("bool"), QStringLiteral("boolean")},
        {QStringLiteral("date"), QStringLiteral("datetime"), QStringLiteral("timestamp"), QStringLiteral("time"),
         QStringLiteral("year")},
        {QStringLiteral("geometry"), QStringLiteral("point"), QStringLiteral("linestring"), QStringLiteral("polygon")},
    };
    return groups;
}

// True for "json" and "enum" as well as the char, text and blob names.
bool IsStringTypeName(const QString& TypeName)
{
    return TypeNameGroups().StringTypes.contains(TypeName);
}

// Cuts across the other groups: "varchar" is also a string type, "int" numeric and "datetime" a
// date type, while "date", "json" and "bool" are absent.
bool IsSizedTypeName(const QString& TypeName)
{
    return TypeNameGroups().SizedTypes.contains(TypeName);
}

// Signed, unsigned and zerofill integers are separate entries, so a new variant needs its own.
bool IsNumericTypeName(const QString& TypeName)
{
    return TypeNameGroups().NumericTypes.contains(TypeName);
}

// "year" counts as a date type here and is in the sized list too.
bool IsDateTypeName(const QString& TypeName)
{
    return TypeNameGroups().DateTypes.contains(TypeName);
}

// The one group that shares no name with the others.
bool IsSpatialTypeName(const QString& TypeName)
{
    return TypeNameGroups().SpatialTypes.contains(TypeName);
}
