#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace db {
class Connection;
}

// What a view, routine or trigger was made under, as the server recorded it: its body is read
// under that sql_mode, its strings in that connection collation. A script that makes the object
// again sets them around its text, and puts the session's own back after it.

struct TRecordedContext {
    /// Empty for a view: the server keeps no sql_mode for it.
    QString SqlMode;
    bool HasSqlMode = false;
    QString CharacterSetClient;
    QString CollationConnection;
};

/// The recorded contexts of the views, routines and triggers of schemas, read once a schema
/// (three catalog queries) the first time one of its objects is asked for.
class TCreationContexts {
public:
    explicit TCreationContexts(db::Connection& Connection) : FConnection(&Connection) {}
    /// The context of the object, or nothing when the catalog shows no such object. ObjectType
    /// is the list's code (view, procedure, function, trigger). Throws db::DatabaseError.
    const TRecordedContext* Find(int ObjectType, const QString& Schema, const QString& Name);

private:
    void Read(const QString& Schema);
    db::Connection* FConnection;
    QSet<QString> FRead;
    QHash<QString, TRecordedContext> FContexts;
};

/// The object's text (ending in a line break) set in its context: before it the session's own
/// settings kept in user variables and the object's set, after it the session's put back, each
/// a statement ended by a ";" line. A compound statement (Compound) is written between two
/// lines of the client's DELIMITER, with a delimiter the text does not hold, so that the
/// server's client and the program's script runner both send it whole. FileCharset is what the
/// file is read in ("utf8mb4", "cp932"): the object's own character_set_client is set only when
/// the file's bytes of the text mean the same characters in it.
QString TextInCreationContext(const QString& Text, const TRecordedContext& Context, bool Compound, const QString& FileCharset);

/// The text between DELIMITER lines of a delimiter it does not hold (ending in a line break).
QString TextWithOwnDelimiter(const QString& Text);

/// Whether a file of FileCharset's bytes, read by a session whose character_set_client is
/// Charset, gives Text as it is.
bool ClientCharsetReadsText(const QString& Charset, const QString& FileCharset, const QString& Text);
