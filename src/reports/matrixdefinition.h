#pragma once

#include <QList>
#include <QString>

// What a stored view or routine definition refers to, read from its text with the project's SQL
// parser: the relation matrix's form for a server whose catalog keeps no usage tables (MariaDB).

/// A table or view a definition names: its database and name, unquoted.
struct TMatrixName {
    QString Database;
    QString Name;
    bool operator==(const TMatrixName&) const = default;
};

/// The tables and views the statements of Definition read or change (a view's SELECT, or every
/// statement of a routine body), each once, in the order first named; a name without database
/// is in Database. Names a statement defines itself (aliases, derived tables) are not told
/// apart from tables here: the caller keeps only what the catalog knows.
QList<TMatrixName> DefinitionTables(const QString& Definition, const QString& Database);

/// Whether Definition, stored in database DefinitionDatabase, calls the stored function
/// Database.Function: the function's name, qualified by its database or (in DefinitionDatabase)
/// bare, directly followed by "(" outside literals and comments.
bool DefinitionCallsFunction(const QString& Definition, const QString& DefinitionDatabase, const QString& Database,
                             const QString& Function);

/// A view as the relation matrix reads it from a definition: its database and name, what it
/// names, and its text (for the functions it calls).
struct TMatrixViewUse {
    TMatrixName View;
    QString Definition;
    QList<TMatrixName> Tables;
};
