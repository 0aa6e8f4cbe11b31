#include "connections/objectcommands.h"

#include "core/iconnectionwindow.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"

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

bool RenameObject(IConnectionWindow& Connection, const TObjectItem& Item, const QString& NewName)
{
    const QString sql = RenameObjectSQL(Item, NewName);
    if (sql.isEmpty())
        return false;
    Connection.ExecuteSQL(sql);
    return true;
}
