#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// The statements and row texts of the database list, apart from the window so they are checked
// on their text.

/// The schema list for the server version DBVerEx: name, character set and collation; from
/// 80016 the default encryption, from 80022 the options of schemata_extensions.
QString SchemaListSQL(int DBVerEx);

/// The captions of the list's columns for DBVerEx (three, four or five).
QStringList SchemaListCaptions(int DBVerEx);

/// The shown text of the encryption value: "有効" only for exactly "YES".
QString EncryptionText(const QString& Value);
/// The shown text of the options value: "有効" when it holds "READ ONLY=1" (case counts).
QString ReadOnlyText(const QString& Options);

/// The image of a row: 1 for the login database (the connection's database parameter with its
/// backtick quoting taken off, compared exactly), 2 for every other.
int SchemaRowImage(const QString& Name, const QString& LoginParameter);

/// The option switches of the list's menu.
enum class TDatabaseToggle { ReadOnlyOn, ReadOnlyOff, EncryptionOn, EncryptionOff };

/// The question asked before Toggle.
QString DatabaseToggleQuestion(TDatabaseToggle Toggle);
/// The statement of Toggle for Database; CollationLiteral is the row's collation as a string
/// literal already escaped for the session (the read-only forms carry it).
QString DatabaseToggleSQL(TDatabaseToggle Toggle, const QString& Database, const QString& CollationLiteral);

/// Text as a string literal escaped by the client library for Session (its character set and
/// sql_mode), as text to splice into a statement sent on that session.
QString SessionStringLiteral(const db::Connection& Session, const QString& Text);

/// The names handed to the export window: each followed by CR LF.
QString DatabaseExportText(const QStringList& Names);
