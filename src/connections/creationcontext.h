#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

#include <functional>

// The context a view, trigger or routine records when it is created: the sql_mode its text was
// read under, the character set its text came in (character_set_client) and the collation its
// literals take (collation_connection). Read under another context the same text compares,
// converts and parses differently: a compile runs under the object's own, and a script that makes
// the object again sets them around its text and puts the session's own back after it.

struct TCreationContext {
    /// HasSqlMode is false for a view (the server keeps no sql_mode for it) and when nothing was
    /// read; the session's own then applies. A recorded empty sql_mode is one like any other.
    QString SqlMode;
    bool HasSqlMode = false;
    /// Each null when the session's own applies.
    QString CharacterSetClient;
    QString CollationConnection;
    bool IsNull() const { return !HasSqlMode && CharacterSetClient.isNull() && CollationConnection.isNull(); }
};

/// The context a SHOW CREATE row of Kind ("VIEW", "TRIGGER", "PROCEDURE", "FUNCTION") records:
/// a view's row is name, text, character set, collation; the others' name, sql_mode, text,
/// character set, collation. All null for an empty row (no such object).
TCreationContext CreationContextOfShowCreate(const QString& Kind, const QStringList& Row);

/// Runs Work with the session under Context and puts the session's own context back afterwards,
/// also when Work throws. The text Work sends goes out in Context's character set (the session
/// speaks it meanwhile), so a character that set cannot hold is refused before it is sent.
/// Throws db::DatabaseError.
void RunUnderContext(db::Connection& Connection, const TCreationContext& Context, const std::function<void()>& Work);

/// The recorded contexts of the views, routines and triggers of schemas, read once a schema
/// (three catalog queries) the first time one of its objects is asked for.
class TCreationContexts {
public:
    explicit TCreationContexts(db::Connection& Connection) : FConnection(&Connection) {}
    /// The context of the object, or nothing when the catalog shows no such object. ObjectType
    /// is the list's code (view, procedure, function, trigger). Throws db::DatabaseError.
    const TCreationContext* Find(int ObjectType, const QString& Schema, const QString& Name);

private:
    void Read(const QString& Schema);
    db::Connection* FConnection;
    QSet<QString> FRead;
    QHash<QString, TCreationContext> FContexts;
};

/// The object's text (ending in a line break) set in its context: before it the session's own
/// settings kept in user variables and the object's set, after it the session's put back, each
/// a statement ended by a ";" line. A compound statement (Compound) is written between two
/// lines of the client's DELIMITER, with a delimiter the text does not hold, so that the
/// server's client and the program's script runner both send it whole. FileCharset is what the
/// file is read in ("utf8mb4", "cp932"): the object's own character_set_client is set only when
/// the file's bytes of the text mean the same characters in it.
QString TextInCreationContext(const QString& Text, const TCreationContext& Context, bool Compound, const QString& FileCharset);

/// The text between DELIMITER lines of a delimiter it does not hold (ending in a line break).
QString TextWithOwnDelimiter(const QString& Text);

/// Whether a file of FileCharset's bytes, read by a session whose character_set_client is
/// Charset, gives Text as it is.
bool ClientCharsetReadsText(const QString& Charset, const QString& FileCharset, const QString& Text);
