#pragma once

#include <QString>

#include <functional>

namespace db {
class Connection;
}

// The context a view, trigger or routine records when it is created: the sql_mode its text was
// read under, the character set its text came in (character_set_client) and the collation its
// literals take (collation_connection). Compiled again under another context the same text
// compares, converts and parses differently, so a compile runs under the object's own.

struct TCreationContext {
    /// Each null when the session's own applies.
    QString SqlMode;
    QString CharacterSetClient;
    QString CollationConnection;
    bool IsNull() const { return SqlMode.isNull() && CharacterSetClient.isNull() && CollationConnection.isNull(); }
};

/// The context the server records for Kind ("VIEW", "TRIGGER", "PROCEDURE", "FUNCTION")
/// Schema.Name, as SHOW CREATE gives it; all null when the server shows no such object. Throws
/// db::DatabaseError.
TCreationContext ReadCreationContext(db::Connection& Connection, const QString& Kind, const QString& Schema,
                                     const QString& Name);

/// Runs Work with the session under Context and puts the session's own context back afterwards,
/// also when Work throws. The text Work sends goes out in Context's character set (the session
/// speaks it meanwhile), so a character that set cannot hold is refused before it is sent.
/// Throws db::DatabaseError.
void RunUnderContext(db::Connection& Connection, const TCreationContext& Context, const std::function<void()>& Work);
