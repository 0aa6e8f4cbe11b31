/*
 * Builds the SQL for a database's properties: the query that reads them, and the scripts that
 * create or alter the database. The query suits the server version, while the scripts take what
 * the server supports from TDatabaseServer. Both scripts come as lines closed by a separate ";"
 * line.
 */
#include "editors/database/databasedef.h"

#include "core/vlstrutil.h"

// Each form returns the same five columns in the same order, with null for what it does not read,
// so a reader can go by position. Comments counts only in the last form.
QString DatabaseQuery(int DBVerEx, bool Comments)
{
    // The higher limit must be tested first: 80022 passes both tests and takes this form, 80021
    // takes the second, 80015 the last.
    if (DBVerEx > 80021)
        return QStringLiteral("select a.default_character_set_name, a.default_collation_name, a.default_encryption, "
                              "b.options, null from information_schema.schemata a inner join "
                              "information_schema.schemata_extensions b on a.schema_name = b.schema_name "
                              "where a.schema_name = :NAME");
    if (DBVerEx > 80015)
        return QStringLiteral("select default_character_set_name, default_collation_name, default_encryption, null, null "
                              "from information_schema.schemata where schema_name = :NAME");
    return QStringLiteral("select default_character_set_name, default_collation_name, null, null, ")
           + (Comments ? QStringLiteral("schema_comment") : QStringLiteral("null"))
           + QStringLiteral(" from information_schema.schemata where schema_name = :NAME");
}

static QString YesNo(bool Value)
{
    return Value ? QStringLiteral("'Y'") : QStringLiteral("'N'");
}

QStringList DatabaseCreateScript(const QString& Name, const TDatabaseDef& Def, const TDatabaseServer& Server)
{
    QStringList lines{QStringLiteral("create database ") + QuoteIdentifierIfNeeded(Name)};
    if (!Def.CharacterSet.isEmpty())
        lines << QStringLiteral("character set ") + QuoteString(Def.CharacterSet, Server.BackslashEscapes);
    if (!Def.Collation.isEmpty())
        lines << QStringLiteral("collate ") + QuoteString(Def.Collation, Server.BackslashEscapes);
    // Written for false too, as 'N', so the new database does not depend on the server's default.
    if (Server.EncryptionApplies())
        lines << QStringLiteral("encryption ") + YesNo(Def.Encryption);
    if (Server.Comments && !Def.Comment.isEmpty())
        lines << QStringLiteral("comment ") + QuoteString(Def.Comment, Server.BackslashEscapes);
    lines << QStringLiteral(";");
    return lines;
}

// Writes only what differs from Loaded, with the values of Def. The two share a type, so swapping
// them compiles but writes the old values back.
QStringList DatabaseAlterScript(const QString& Name, const TDatabaseDef& Loaded, const TDatabaseDef& Def,
                                const TDatabaseServer& Server)
{
    QStringList items;
    // An emptied character set or collation writes nothing, as there is no name to set.
    if (Def.CharacterSet != Loaded.CharacterSet && !Def.CharacterSet.isEmpty())
        items << QStringLiteral("character set ") + QuoteString(Def.CharacterSet, Server.BackslashEscapes);
    if (Def.Collation != Loaded.Collation && !Def.Collation.isEmpty())
        items << QStringLiteral("collate ") + QuoteString(Def.Collation, Server.BackslashEscapes);
    if (Server.EncryptionApplies() && Def.Encryption != Loaded.Encryption)
        items << QStringLiteral("encryption ") + YesNo(Def.Encryption);
    if (Server.ReadOnlyApplies() && Def.ReadOnly != Loaded.ReadOnly)
        items << QStringLiteral("read only ") + (Def.ReadOnly ? QStringLiteral("1") : QStringLiteral("0"));
    // Unlike the character set, an emptied comment is written, as an empty string that clears the
    // old one.
    if (Server.Comments && Def.Comment != Loaded.Comment)
        items << QStringLiteral("comment ") + QuoteString(Def.Comment, Server.BackslashEscapes);
    // No difference gives an empty list rather than an "alter database" without options.
    if (items.isEmpty())
        return {};
    return QStringList{QStringLiteral("alter database ") + QuoteIdentifierIfNeeded(Name)} + items
           + QStringList{QStringLiteral(";")};
}
