/*
 * Translates MySQL column type names into parameter field types by a single lookup in a constant
 * table.
 */
#include "core/datatypemap.h"

#include <QHash>

// Signed and unsigned names share a field type, so the sign is lost here: "int unsigned" and "int"
// both give ftInteger. A caller that must tell them apart has to keep the type name.
TFieldType DataTypeToFieldType(const QString& TypeName)
{
    // Built on the first call and only read afterwards; C++ runs this initialisation once even
    // when several threads make the first call together.
    static const QHash<QString, TFieldType> map = {
        {QStringLiteral("tinyint"), ftShortint},
        {QStringLiteral("tinyint unsigned"), ftShortint},
        {QStringLiteral("smallint"), ftSmallint},
        {QStringLiteral("smallint unsigned"), ftSmallint},
        {QStringLiteral("int"), ftInteger},
        {QStringLiteral("int unsigned"), ftInteger},
        {QStringLiteral("mediumint"), ftInteger},
        {QStringLiteral("mediumint unsigned"), ftInteger},
        {QStringLiteral("bigint"), ftLargeint},
        {QStringLiteral("bigint unsigned"), ftLargeint},
        {QStringLiteral("decimal"), ftFloat},
        {QStringLiteral("numeric"), ftFloat},
        {QStringLiteral("float"), ftFloat},
        {QStringLiteral("double"), ftFloat},
        {QStringLiteral("char"), ftFixedWideChar},
        {QStringLiteral("nchar"), ftFixedWideChar},
        {QStringLiteral("varchar"), ftWideString},
        {QStringLiteral("nvarchar"), ftWideString},
        {QStringLiteral("blob"), ftBlob},
        {QStringLiteral("tinyblob"), ftBlob},
        {QStringLiteral("mediumblob"), ftBlob},
        {QStringLiteral("longblob"), ftBlob},
        {QStringLiteral("text"), ftWideMemo},
        {QStringLiteral("tinytext"), ftWideMemo},
        {QStringLiteral("mediumtext"), ftWideMemo},
        {QStringLiteral("longtext"), ftWideMemo},
        {QStringLiteral("binary"), ftBytes},
        {QStringLiteral("varbinary"), ftVarBytes},
        {QStringLiteral("date"), ftDate},
        {QStringLiteral("year"), ftDate},
        {QStringLiteral("datetime"), ftDateTime},
        {QStringLiteral("timestamp"), ftTimeStamp},
        {QStringLiteral("time"), ftTime},
    };
    // A name without an entry, such as "json" or "INT", gives ftUnknown rather than an error.
    return map.value(TypeName, ftUnknown);
}
