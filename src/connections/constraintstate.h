#pragma once

#include <QString>

// The statements that switch a check constraint's enforcement and read it back (MySQL 8.0.16
// and later; older servers and MariaDB have neither the clause nor the column).

/// Whether the server switches a check constraint's enforcement: ALTER CONSTRAINT … [NOT] ENFORCED
/// came with MySQL 8.0.19. MariaDB (which reads as 5.7 here) enforces every check and has
/// neither the clause nor the column, so it is never offered there.
bool ConstraintEnforcementSwitchable(int DBVerEx);

/// "alter table schema.table alter constraint name enforced" (or "not enforced"), each name
/// quoted where it needs it.
QString ConstraintEnforceSQL(const QString& TableSchema, const QString& Table, const QString& Constraint,
                             bool Enforce);

/// The query of a constraint's "enforced" flag; binds the schema, the table and the constraint
/// name, in that order.
QString ConstraintStateSQL();

/// The state column's text for the flag the query read: "ENABLED" for "YES", "DISABLED" for
/// anything else, no row (Found false) included.
QString ConstraintStateText(bool Found, const QString& Enforced);
