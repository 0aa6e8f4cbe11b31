#include "connections/objectcommands.h"

#include "core/iconnectionwindow.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"

#include <algorithm>

QString RenameObjectSQL(const TObjectItem& Item, const QString& NewName)
{
    const QString database = QuoteIdentifierIfNeeded(Item.Database) + QLatin1Char('.');
    switch (Item.ObjectType) {
    case otTable:
        return QStringLiteral("rename table ") + database + QuoteIdentifierIfNeeded(Item.Name) +
               QStringLiteral(" to ") + database + QuoteIdentifierIfNeeded(NewName);
    case otIndex:
        return QStringLiteral("alter table ") + database + QuoteIdentifierIfNeeded(Item.ParentTable) +
               QStringLiteral(" rename index ") + QuoteIdentifierIfNeeded(Item.Name) +
               QStringLiteral(" to ") + QuoteIdentifierIfNeeded(NewName);
    default:
        return QString();
    }
}

QString DropObjectSQL(const TObjectItem& Item, int DBVerEx)
{
    const QString qualified = QuoteIdentifierIfNeeded(Item.Database) + QLatin1Char('.') + QuoteIdentifierIfNeeded(Item.Name);
    const QString name = QuoteIdentifierIfNeeded(Item.Name);
    const QString table = QStringLiteral("alter table ") + QuoteIdentifierIfNeeded(Item.Database) + QLatin1Char('.') +
                          QuoteIdentifierIfNeeded(Item.ParentTable);
    switch (Item.ObjectType) {
    case otTable: return QStringLiteral("drop table ") + qualified;
    case otIndex:
        return QStringLiteral("drop index ") + name + QStringLiteral(" on ") + QuoteIdentifierIfNeeded(Item.Database) +
               QLatin1Char('.') + QuoteIdentifierIfNeeded(Item.ParentTable);
    case otView: return QStringLiteral("drop view ") + qualified;
    case otProcedure: return QStringLiteral("drop procedure ") + qualified;
    case otFunction: return QStringLiteral("drop function ") + qualified;
    case otTrigger: return QStringLiteral("drop trigger ") + qualified;
    case otConstraint:
        if (DBVerEx >= 80019)
            return table + QStringLiteral(" drop constraint ") + name;
        if (Item.ConstraintKind == QLatin1String("PRIMARY KEY"))
            return table + QStringLiteral(" drop primary key");
        if (Item.ConstraintKind == QLatin1String("FOREIGN KEY"))
            return table + QStringLiteral(" drop foreign key ") + name;
        // Servers below 8.0.16 that list CHECK constraints are MariaDB, which read as 5.7 and
        // know only DROP CONSTRAINT for them; MySQL 8.0.16 to 8.0.18 know only DROP CHECK.
        if (Item.ConstraintKind == QLatin1String("CHECK"))
            return table + (DBVerEx < 80016 ? QStringLiteral(" drop constraint ") : QStringLiteral(" drop check ")) + name;
        if (Item.ConstraintKind == QLatin1String("UNIQUE"))
            return table + QStringLiteral(" drop key ") + name;
        return QString();
    default: return QString();
    }
}

bool RenameObject(IConnectionWindow& Connection, const TObjectItem& Item, const QString& NewName)
{
    const QString sql = RenameObjectSQL(Item, NewName);
    if (sql.isEmpty())
        return false;
    Connection.ExecuteSQL(sql);
    return true;
}

bool IsListObjectType(int ObjectType)
{
    switch (ObjectType) {
    case otTable:
    case otIndex:
    case otView:
    case otProcedure:
    case otFunction:
    case otTrigger:
    case otConstraint:
        return true;
    default:
        return false;
    }
}

QString RowParentTable(const TObjectItem& Item)
{
    return Item.ObjectType == otIndex || Item.ObjectType == otConstraint ? Item.ParentTable : QString();
}

bool CanDeleteObjects(const QList<TObjectItem>& Selected)
{
    return !Selected.isEmpty() && std::none_of(Selected.begin(), Selected.end(), [](const TObjectItem& Item) {
        return Item.Clustered && (Item.ObjectType == otIndex || Item.ObjectType == otConstraint);
    });
}
