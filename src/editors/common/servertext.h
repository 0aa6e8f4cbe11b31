#pragma once

#include "db/sqllexer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}
struct TCreationContext;

// Definitions as the object windows read them from the server and send them back: whole (no
// character lost to the session's character set), cut into statements as the session's
// sql_mode reads quotes, and put back in their own schema after a failed change.

/// ReadCatalogRows read so that no character is lost on the way: under a session whose
/// character set cannot hold every character, the query's results come as the server's own
/// UTF-8 (character_set_results = binary for the query, put back afterwards). Throws
/// db::DatabaseError.
std::vector<QStringList> ReadWholeCatalogRows(db::Connection& Connection, const QString& SQL,
                                              const QStringList& Params = {});

/// How the session's sql_mode reads quotes, for reading its statements word by word.
db::detail::LexOptions SessionLexOptions(db::Connection& Connection);

/// The context the server records for Kind ("VIEW", "TRIGGER", "PROCEDURE", "FUNCTION")
/// Schema.Name, as SHOW CREATE gives it; all null when the server shows no such object. Throws
/// db::DatabaseError.
TCreationContext ReadCreationContext(db::Connection& Connection, const QString& Kind, const QString& Schema,
                                     const QString& Name);
/// How a text is read under SqlMode (an object's own sql_mode, as the catalog gives it).
db::detail::LexOptions SqlModeLexOptions(const QString& SqlMode);
/// Text cut into its statements as SessionStatements does, with quotes read by Options.
QStringList TextStatements(const QString& Text, const db::detail::LexOptions& Options);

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
/// RunCreateInSchema where a null Schema keeps the session's default database.
void RunInSchemaAndMode(db::Connection& Connection, const QString& Schema, const QString& SqlMode, const QString& Text);
/// RunInSchemaAndMode under a whole creation context: sql_mode, the text's character set and the
/// collation of its literals.
void RunInSchemaAndContext(db::Connection& Connection, const QString& Schema, const TCreationContext& Context,
                           const QString& Text);

/// A catalog query of one object (its first parameter the schema, the others the object's
/// keys, each compared with "and <column> = :P") read for a whole schema at once.
struct TCatalogQuery {
    /// The query's text exactly as its reader passes it to ReadWholeCatalogRows.
    QString PerObject;
    /// The columns compared with the second and further parameters, in their order.
    QStringList KeyColumns;
};

/// One catalog read of an object's window: Query with the parameters up to its key columns
/// (with no key columns, every parameter). With key columns the rows of every key are read at
/// once, as a schema-wide read does, but within the object Params name.
struct TCatalogRead {
    TCatalogQuery Query;
    QStringList Params;
};

/// The catalog rows of many objects read with one query per schema and query, where each
/// object's window or writer would send its own. While it lives, ReadWholeCatalogRows on its
/// connection answers a query it holds for a schema it read from those rows (none when the
/// schema has no such object); any other query goes to the server once and is then answered
/// from memory (a script run reads a catalog that stands still). Interface thread only;
/// prefetches may nest and end in any order.
class TCatalogPrefetch {
public:
    /// Reads every query for every schema. Throws db::DatabaseError.
    TCatalogPrefetch(db::Connection& Connection, const QList<TCatalogQuery>& Queries, const QStringList& Schemas);
    /// Reads what one object's window is about to read, in one call to the server
    /// (db::Connection::openBatchRaw; nothing is sent for fewer than three reads, nor inside a
    /// live prefetch on the connection, whose run has read at once what it could). A read
    /// whose statement failed, or came after one that failed, is left to go to the server when
    /// the window reads it, so that its error arises where it always did. Any other read is
    /// remembered as above. Throws db::DatabaseError when the session is lost.
    TCatalogPrefetch(db::Connection& Connection, const QList<TCatalogRead>& Reads);
    ~TCatalogPrefetch();
    TCatalogPrefetch(const TCatalogPrefetch&) = delete;
    TCatalogPrefetch& operator=(const TCatalogPrefetch&) = delete;

    /// The rows the per-object query would give, or null when the prefetch does not hold it.
    const std::vector<QStringList>* Find(const db::Connection& Connection, const QString& SQL,
                                         const QStringList& Params) const;
    /// The schema-wide form of a per-object query: the key columns first in the select list,
    /// their comparisons gone. Empty when a key column is not compared as the form requires.
    static QString SchemaWideQuery(const TCatalogQuery& Query);
private:
    friend std::vector<QStringList> ReadWholeCatalogRows(db::Connection&, const QString&, const QStringList&);
    db::Connection* FConnection;
    QHash<QString, std::vector<QStringList>> FRows;
    /// Query text, unit separator, schema: the pairs read, with the query's number of keys.
    QHash<QString, qsizetype> FRead;
    /// Any other read on the connection while the prefetch lives, by query and parameters.
    QHash<QString, std::vector<QStringList>> FMemo;
    TCatalogPrefetch* FOuter;
};
