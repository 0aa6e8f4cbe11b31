#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
struct Field;
}

// Which table a result's edits may reach. The server's description of a column names a WITH
// name or a derived table's alias exactly as it names a real table (with a database), and
// names the inner table of a merged derived table with no database at all: the statement's own
// text settles both.

/// A table a statement reads, as written: Database is empty when the name is not qualified.
struct TTableReference {
    QString Database;
    QString Table;
    bool operator==(const TTableReference&) const = default;
};

/// The names a statement defines for itself and the tables it reads.
struct TStatementTables {
    /// WITH names, and the aliases of derived tables and table functions: never a table.
    QStringList Defined;
    QList<TTableReference> Tables;
};

/// Reads a SELECT (or any statement with FROM and JOIN clauses) at every depth: quoted names
/// lose their quotes, literals and comments are skipped. Text it cannot follow leaves the lists
/// short, never wrong about what it found.
TStatementTables ScanStatementTables(const QString& SQL);

/// Takes out of Fields the origins no edit may reach: a table the statement defines itself,
/// and a table without a database unless the statement names that table with exactly one
/// qualifier. Returns why no column is left to write to, or empty when one is (or none had an
/// origin to start with).
QString ResolveFieldOrigins(QList<db::Field>& Fields, const TStatementTables& Tables);

/// The key reads (db::DataSet::keyQuery) of the tables a statement reads, to send behind it:
/// the first four it names, in its order, an unqualified one in CurrentDatabase (left out when
/// that is empty); names the statement defines are no tables.
QList<QByteArray> KeyQueriesFor(const db::Connection& Connection, const TStatementTables& Tables,
                                const QString& CurrentDatabase);
