/*
 * Builds the statements, captions and cell texts of a database list from plain values, keeping no
 * state between calls. The server version picks both the query and the captions, so the two must
 * be asked with the same number. A toggle picks both a question and an ALTER DATABASE statement.
 * Nothing here runs a statement; the session is used only to escape and decode text.
 */
#include "admin/dblistsql.h"

#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "db/connection.h"

QString SchemaListSQL(int DBVerEx)
{
    // The highest version is tested first, since 80022 also passes the 80016 test: 80018 falls to
    // the four-column query, 80011 to the three-column one.
    if (DBVerEx >= 80022)
        return QStringLiteral("select a.schema_name, a.default_character_set_name, a.default_collation_name, "
                              "a.default_encryption, b.options from information_schema.schemata a inner join "
                              "information_schema.schemata_extensions b on a.schema_name = b.schema_name");
    if (DBVerEx >= 80016)
        return QStringLiteral("select schema_name, default_character_set_name, default_collation_name, "
                              "default_encryption from information_schema.schemata");
    return QStringLiteral(
        "select schema_name, default_character_set_name, default_collation_name from information_schema.schemata");
}

QStringList SchemaListCaptions(int DBVerEx)
{
    // Captions follow the select order of SchemaListSQL by position, so a column added there needs
    // its caption here under the same version limit.
    QStringList captions{QStringLiteral("データベース名"), QStringLiteral("キャラクタセット"), QStringLiteral("照合順序")};
    if (DBVerEx >= 80016)
        captions << QStringLiteral("暗号化");
    if (DBVerEx >= 80022)
        captions << QStringLiteral("読取専用");
    return captions;
}

QString EncryptionText(const QString& Value)
{
    // Any other value, an empty one included, reads as disabled.
    return Value == QLatin1String("YES") ? QStringLiteral("有効") : QStringLiteral("無効");
}

QString ReadOnlyText(const QString& Options)
{
    return Options.contains(QLatin1String("READ ONLY=1")) ? QStringLiteral("有効") : QStringLiteral("無効");
}

int SchemaRowImage(const QString& Name, const QString& LoginParameter)
{
    return Name == UnquoteIdentifier(LoginParameter) ? otLoginDatabase : otDatabase;
}

QString DatabaseToggleQuestion(TDatabaseToggle Toggle)
{
    switch (Toggle) {
    case TDatabaseToggle::ReadOnlyOn:
        return QStringLiteral("読取専用オプションを有効化しますか？");
    case TDatabaseToggle::ReadOnlyOff:
        return QStringLiteral("読取専用オプションを無効化しますか？");
    case TDatabaseToggle::EncryptionOn:
        return QStringLiteral("暗号化オプションを有効化しますか？");
    // Leaves the switch for the return below, which also covers a value outside the enum.
    case TDatabaseToggle::EncryptionOff:
        break;
    }
    return QStringLiteral("暗号化オプションを無効化しますか？");
}

QString DatabaseToggleSQL(TDatabaseToggle Toggle, const QString& Database, const QString& CollationLiteral)
{
    const QString head = QStringLiteral("alter database ") + QuoteIdentifierIfNeeded(Database);
    switch (Toggle) {
    case TDatabaseToggle::ReadOnlyOn:
        // The literal is spliced in unchanged, so it must bring its own quotes.
        return head + QStringLiteral(" read only=1 default collate ") + CollationLiteral;
    case TDatabaseToggle::ReadOnlyOff:
        return head + QStringLiteral(" read only=0 default collate ") + CollationLiteral;
    case TDatabaseToggle::EncryptionOn:
        return head + QStringLiteral(" default encryption = 'Y'");
    case TDatabaseToggle::EncryptionOff:
        break;
    }
    return head + QStringLiteral(" default encryption = 'N'");
}

QString SessionStringLiteral(const db::Connection& Session, const QString& Text)
{
    const QByteArray literal = Session.quoteText(Text);
    // The statement goes out in the session's set again, so these very bytes reach the server.
    return Session.decode(literal.constData(), literal.size());
}

QString DatabaseExportText(const QStringList& Names)
{
    QString text;
    // The last name gets its line end too; an empty list gives an empty text.
    for (const QString& name : Names)
        text += name + QStringLiteral("\r\n");
    return text;
}
