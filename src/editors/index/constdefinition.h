#pragma once

#include "editors/common/servertext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

// One constraint of a table as a plain value, what the catalog holds for it, and the ALTER TABLE
// statements that add, drop, replace or enforce it. Names of every kind (constraint, key
// columns, referenced columns) go through the identifier quoting.

/// Item indexes of the constraint-type list.
enum TConstKind { ckPrimary = 0, ckUnique = 1, ckForeign = 2, ckCheck = 3 };

/// Rule item indexes ("CASCADE" … "SET NULL"); -1 writes no rule.
enum TConstRule { crNone = -1, crCascade = 0, crNoAction = 1, crRestrict = 2, crSetDefault = 3, crSetNull = 4 };

struct TConstPart {
    QString Column;
    bool Desc = false;
    bool operator==(const TConstPart&) const = default;
};

struct TConstDef {
    QString Schema;
    QString Table;
    QString Name;
    TConstKind Kind = ckPrimary;
    bool Hash = false;
    /// Primary and unique keys, in key order.
    std::vector<TConstPart> Columns;
    /// Foreign keys: the constrained columns and the referenced ones, pairwise.
    QStringList FkColumns;
    QString RefSchema;
    QString RefTable;
    QString RefIndex;
    QStringList RefColumns;
    int OnUpdate = crNone;
    int OnDelete = crNone;
    /// Check constraints.
    QString CheckClause;
    bool Enforced = true;
    /// A CHECK written in a column's definition, named after the column (MariaDB): it has no
    /// constraint of its own to drop, the column's definition holds it.
    bool ColumnLevel = false;
    /// Primary and unique keys: the storage type is written (an existing key writes it only
    /// where the server's CREATE TABLE text does), and the key's other options as written there.
    bool WriteStorage = true;
    QString KeyOptions;
    bool operator==(const TConstDef&) const = default;
};

/// The rule texts by item index; crNone and unknown texts give crNone.
int ConstRuleIndex(const QString& Rule);

/// "alter table T add constraint" and the definition, closed by a ";" line. RefSchemaPrefix
/// qualifies the referenced table of a foreign key.
QStringList BuildConstCreateScript(const TConstDef& Def, const QString& SchemaPrefix, const QString& RefSchemaPrefix);
/// The drop clause without "alter table" ("primary key", "foreign key N", "index N", "check N"
/// or "constraint N"): servers before 8.0.19 know only the type's own forms, except that MariaDB
/// drops a CHECK constraint with DROP CONSTRAINT.
QString ConstDropClause(const TConstDef& Def, int DBVerEx, bool MariaDB);
/// "alter table T drop …" closed by a ";" line.
QStringList BuildConstDropScript(const TConstDef& Def, const QString& SchemaPrefix, int DBVerEx, bool MariaDB);
/// "alter table T alter constraint N [not] enforced" closed by ";"; empty before 8.0.19 and on
/// MariaDB, where the server has no such statement.
QStringList BuildConstEnforceScript(const TConstDef& Def, const QString& SchemaPrefix, int DBVerEx);

/// What a replacement's statements depend on besides the two definitions.
struct TConstChangeContext {
    int DBVerEx = 0;
    bool MariaDB = false;
    /// Foreign keys: the table has an index under the key's name.
    bool OldIndexExists = false;
    /// Foreign keys: an index other than the one under the key's name begins with the new key's
    /// columns, so the server needs no index of its own for it.
    bool NewColumnsIndexed = false;
    /// Foreign keys that keep their name: the name the new key stands under meanwhile.
    QString TempName;
};
/// Replaces Old by Def without a moment in which the old definition is gone and the new one not
/// yet there. One ALTER TABLE holding the drop and the add, so that a refused definition leaves
/// the old one. A foreign key that keeps its name cannot be dropped and added in one statement
/// (InnoDB refuses the name), so the first statement drops the old key and adds the new one
/// under TempName, the second gives it the name back; some key stands between the tables
/// throughout. When its columns change, the index under the key's name follows them.
struct TConstChange {
    QStringList Script;
    /// The statements depend on each other: the run stops at the first failure and is not left
    /// half done.
    bool TwoSteps = false;
};
TConstChange BuildConstChangeScript(const TConstDef& Old, const TConstDef& Def, const QString& SchemaPrefix,
                                    const QString& RefSchemaPrefix, const TConstChangeContext& Context);

/// The catalog queries of ReadConstDefinition, each taking the schema, the table and the
/// constraint (KeyColumns: the index; Engine: only schema and table, the engine the window's
/// storage choice follows). Foreign and Check are empty where Head carries their columns.
struct TConstQueries {
    QString Head;
    QString Foreign;
    QString Check;
    QString ForeignColumns;
    QString KeyColumns;
    QString Engine;
};
TConstQueries ConstDefinitionQueries(int DBVerEx);
/// The queries of Queries as a script run reads them for whole schemas.
QList<TCatalogQuery> ConstPrefetchQueries(const TConstQueries& Queries);

/// Def as the constraint window holds it once loaded on a server of DBVer / DBVerEx for a
/// table of Engine (null: not known): the storage choice the engine allows (MariaDB's as from
/// 8.0; LongUniqueHash: a unique key may be HASH on any engine), a foreign key's missing rule as
/// NO ACTION, a check enforced where the server cannot say otherwise.
TConstDef ConstDefinitionAsEdited(const TConstDef& Def, int DBVer, int DBVerEx, bool TiDB, const QString& Engine,
                                  bool MariaDB = false, bool LongUniqueHash = false);

/// A column-level CHECK (Def.ColumnLevel) changed to Clause, or dropped when Clause is empty:
/// "alter table T modify column" and the column's definition as the server's CREATE TABLE
/// text (CreateTable, its strings read as BackslashEscapes says) writes it, its CHECK clause
/// alone replaced; closed by a ";" line. Empty when the text shows no such column with a CHECK.
QStringList BuildColumnCheckScript(const TConstDef& Def, const QString& SchemaPrefix, const QString& CreateTable,
                                   const QString& Clause, bool BackslashEscapes);

/// Reads constraint Name of Schema.Table; nullopt when the catalog has none. Throws DatabaseError.
std::optional<TConstDef> ReadConstDefinition(db::Connection& Connection, const QString& Schema, const QString& Table,
                                             const QString& Name, int DBVerEx);
/// True when Schema.Table has an index called Name.
bool TableHasIndex(db::Connection& Connection, const QString& Schema, const QString& Table, const QString& Name);
/// True when an index of Schema.Table other than Except begins with Columns, in their order.
bool TableHasIndexOn(db::Connection& Connection, const QString& Schema, const QString& Table, const QStringList& Columns,
                     const QString& Except);
