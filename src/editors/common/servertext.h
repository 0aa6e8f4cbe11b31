#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

// Definitions as the object windows read them from the server and send them back: whole (no
// character lost to the session's character set), cut into statements as the session's
// sql_mode reads quotes, and put back in their own schema after a failed change.

/// ReadCatalogRows read so that no character is lost on the way: under a session whose
/// character set cannot hold every character, the query's results come as the server's own
/// UTF-8 (character_set_results = binary for the query, put back afterwards). Throws
/// db::DatabaseError.
std::vector<QStringList> ReadWholeCatalogRows(db::Connection& Connection, const QString& SQL,
                                              const QStringList& Params = {});

/// A user's text (an editor's) cut into its statements: a line that is ";" between blanks ends
/// one unless it stands inside a quoted string, backtick name or comment as the session's
/// sql_mode reads them; a DELIMITER line switches to the mysql client's rules. Each statement
/// is its lines exactly as they stand.
QStringList SessionStatements(db::Connection& Connection, const QString& Text);

/// Empty when the session's character set can carry every statement; otherwise the message
/// that refuses the change, naming Object and the set, before anything is sent.
QString UncarriedTextMessage(db::Connection& Connection, const QString& Object, const QStringList& Statements);

/// Runs a CREATE text the server wrote without the object's schema (SHOW CREATE …) in Schema
/// and, when SqlMode is not null, under that sql_mode (the object's own): both are set on the
/// session for the statement and put back afterwards, also when it fails. Throws
/// db::DatabaseError.
void RunCreateInSchema(db::Connection& Connection, const QString& Schema, const QString& SqlMode,
                       const QString& Text);
