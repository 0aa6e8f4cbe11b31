#include "connections/constraintstate.h"

#include "core/vlstrutil.h"

bool ConstraintEnforcementSwitchable(int DBVerEx)
{
    return DBVerEx >= 80019;
}

QString ConstraintEnforceSQL(const QString& TableSchema, const QString& Table, const QString& Constraint,
                             bool Enforce)
{
    return QStringLiteral("alter table ") + QuoteIdentifierIfNeeded(TableSchema) + QLatin1Char('.') +
           QuoteIdentifierIfNeeded(Table) + QStringLiteral(" alter constraint ") + QuoteIdentifierIfNeeded(Constraint) +
           (Enforce ? QStringLiteral(" enforced") : QStringLiteral(" not enforced"));
}

QString ConstraintStateSQL()
{
    return QStringLiteral("select enforced from information_schema.table_constraints where table_schema = :SCHEMA"
                          " and table_name = :TABLE and constraint_name = :NAME");
}

QString ConstraintStateText(bool Found, const QString& Enforced)
{
    return Found && Enforced == QLatin1String("YES") ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED");
}
