#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

// The statements and the text rules of the table-access window, apart from the window so they
// are checked on their own.

/// The statement with every number replaced by "0" and every string literal emptied (''),
/// comments and back-quoted names left as they are; double quotes have no meaning.
QString NormalizeStatement(const QString& Statement);

/// Whether Statement reads or changes the bare table name Table (ASCII letters compared without
/// case) where a table stands in it (StatementAccess), however it is punctuated.
bool StatementUsesTable(const QString& Table, const QString& Statement);

/// The access kind of a statement by its verb, the first word after blanks, comments, opening
/// parentheses and a WITH clause: 'C' insert and replace, 'R' select and show, 'U' update,
/// 'D' delete; no kind (a null QChar) for anything else, CALL included.
QChar StatementKind(const QString& Statement);

/// What a statement does to each table it names where a table stands (upper-cased in ASCII
/// letters, without its database): 'C' to the table an INSERT, REPLACE or CREATE TABLE … SELECT
/// writes, 'U' to the tables an UPDATE assigns columns of, 'D' to the tables a DELETE removes rows
/// from, 'R' to the other tables of its table lists (FROM, JOIN, subqueries, an UPDATE's tables)
/// and to the table of SHOW COLUMNS, SHOW INDEX, SHOW CREATE or TABLE. A name anywhere else (a
/// function, a column, an alias) is no table. Empty for a statement that runs no table's rows (a
/// definition, EXPLAIN). Columns (table → its columns, upper case) tells which table of a
/// multiple-table UPDATE a column named alone belongs to.
QHash<QString, QChar> StatementAccess(const QString& Statement, const QHash<QString, QSet<QString>>& Columns = {});

/// The statement with the password literals it types replaced by '***', for display and
/// output of statements logged for other sessions.
QString MaskLoggedPasswords(const QString& Statement);

/// The reading of Table (mysql.general_log): every logged argument in the server's order,
/// decoded as utf8mb4; From, when set, hides what was logged before it.
QString GeneralLogQuery(const QString& Table, const std::optional<QDateTime>& From);

/// A trigger as the matrix follows it: the table whose rows fire it, the event (INSERT, UPDATE
/// or DELETE) and the statement it runs.
struct TAccessTrigger {
    QString Table;
    QString Event;
    QString Body;
};

/// What the matrix reads of a database besides the log, keyed by name as the catalog writes it:
/// views (→ definition), procedures and stored functions (→ body), tables (→ their columns),
/// and the triggers.
struct TAccessCatalog {
    QHash<QString, QString> Views;
    QHash<QString, QString> Procedures;
    QHash<QString, QString> Functions;
    QHash<QString, QStringList> Columns;
    QList<TAccessTrigger> Triggers;
};

/// Database's views, routines, columns and triggers. Throws db::DatabaseError.
TAccessCatalog ReadAccessCatalog(db::Connection& Connection, const QString& Database);

/// The settings the general-log window switches and puts back.
struct TGeneralLogOption {
    QString LogOutput = QStringLiteral("FILE");
    QString GeneralLog = QStringLiteral("OFF");
};

QStringList GeneralLogStartSQL();
/// Off, then log_output back; with Whole (the values from before the window's own start) the
/// general log on again when it was on. Values escaped for a session with BackslashEscapes.
QStringList GeneralLogStopSQL(const TGeneralLogOption& Restore, bool Whole, bool BackslashEscapes);

/// One row of the matrix: the table, its kind's column, the statement as collected.
struct TAccessRow {
    QString Table;
    QChar Kind;
    QString Statement;
};

/// Collects the distinct statements of a log (letter case ignored, first spelling and first
/// appearance kept; normalised when Normalize) and matches them against the tables.
class TAccessCollector {
public:
    explicit TAccessCollector(bool Normalize) : FNormalize(Normalize) {}
    void Add(const QString& Argument);
    const QStringList& Statements() const { return FStatements; }
    /// For each table in order, each statement in order that reads or changes it, marked by
    /// what the statement does to that table (StatementAccess). The catalog's views carry a
    /// statement on to the tables they read; a CALL, and a call of a stored function, reach the
    /// tables of the routine's statements, each with its own kind (routines they call in turn
    /// included); a write fires the table's triggers of its event, whose statements reach their
    /// tables in turn; the columns place a multiple-table UPDATE's columns named alone.
    QList<TAccessRow> Rows(const QStringList& Tables, const TAccessCatalog& Catalog = {}) const;

private:
    bool FNormalize;
    QStringList FStatements;
    QSet<QString> FSeen;
};
