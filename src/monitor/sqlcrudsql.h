#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The statements and the text rules of the table-access window, apart from the window so they
// are checked on their own.

/// The statement with every number replaced by "0" and every string literal emptied (''),
/// comments and back-quoted names left as they are; double quotes have no meaning.
QString NormalizeStatement(const QString& Statement);

/// Whether Statement mentions the bare table name Table (ASCII letters compared without case):
/// as a word or a back-quoted name of the statement, outside its strings and comments, however
/// it is punctuated.
bool StatementUsesTable(const QString& Table, const QString& Statement);

/// The access kind of a statement by its verb, the first word after blanks, comments, opening
/// parentheses and a WITH clause: 'C' insert and replace, 'R' select and show, 'U' update,
/// 'D' delete; no kind (a null QChar) for anything else, CALL included.
QChar StatementKind(const QString& Statement);

/// What a statement does to each name it mentions (upper-cased in ASCII letters, without its
/// database): 'C' to the table an INSERT or REPLACE writes, 'U' to the tables an UPDATE assigns
/// columns of, 'D' to the tables a DELETE removes rows from, 'R' to every other name; empty for a
/// statement without a kind. Columns (table → its columns, upper case) tells which table of a
/// multiple-table UPDATE a column named alone belongs to.
QHash<QString, QChar> StatementAccess(const QString& Statement, const QHash<QString, QSet<QString>>& Columns = {});

/// The statement with the password literals it types replaced by '***', for display and
/// output of statements logged for other sessions.
QString MaskLoggedPasswords(const QString& Statement);

/// The reading of Table (mysql.general_log): every logged argument in the server's order,
/// decoded as utf8mb4; From, when set, hides what was logged before it.
QString GeneralLogQuery(const QString& Table, const std::optional<QDateTime>& From);

/// The views of a database (its name as a quoted literal): name and definition.
QString AccessViewQuery(const QString& DatabaseLiteral);
/// The routines of a database (its name as a quoted literal): name and body.
QString AccessRoutineQuery(const QString& DatabaseLiteral);
/// The columns of the tables of a database (its name as a quoted literal): table and column.
QString AccessColumnQuery(const QString& DatabaseLiteral);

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
    /// For each table in order, each statement in order that uses it and has a kind, marked by
    /// what the statement does to that table (StatementAccess). Views (name → definition) carry
    /// a statement on to the tables they read; Routines (name → body) let a CALL reach the
    /// tables of the body's statements, each with its own kind; Columns (table → its columns)
    /// place a multiple-table UPDATE's columns named alone.
    QList<TAccessRow> Rows(const QStringList& Tables, const QHash<QString, QString>& Views = {},
                           const QHash<QString, QString>& Routines = {},
                           const QHash<QString, QStringList>& Columns = {}) const;

private:
    bool FNormalize;
    QStringList FStatements;
    QSet<QString> FSeen;
};
