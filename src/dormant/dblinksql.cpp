#include "dormant/dblinksql.h"

#include "core/vlstrutil.h"
#include "dormant/dormantcatalog.h"

QString DBLinkQuery(bool DBAMODE)
{
    return DBAMODE ? QStringLiteral("SELECT USERNAME, HOST FROM DBA_DB_LINKS WHERE OWNER = :OWNER AND DB_LINK = :NAME")
                   : QStringLiteral("SELECT USERNAME, HOST FROM ALL_DB_LINKS WHERE OWNER = :OWNER AND DB_LINK = :NAME");
}

std::optional<TDBLinkDef> ReadDBLink(IDormantCatalog& Catalog, bool DBAMODE, const TDBLinkDef& Base)
{
    const auto rows = Catalog.Rows(DBLinkQuery(DBAMODE), {Base.Schema, Base.Name});
    if (rows.empty())
        return std::nullopt;
    TDBLinkDef def = Base;
    def.User = rows.front().value(0);
    def.Password.clear();
    def.Using = rows.front().value(1);
    return def;
}

bool IsCurrentUser(const QString& User)
{
    return User.trimmed() == QLatin1String("CURRENT_USER");
}

void BuildDBLinkCreate(const TDBLinkDef& Def, QStringList& SQL)
{
    SQL << (Def.Public ? QStringLiteral("CREATE PUBLIC DATABASE LINK ") : QStringLiteral("CREATE DATABASE LINK "))
               + QuoteIdentifierIfNeeded(Def.Name);
    if (!Def.User.isEmpty()) {
        SQL << QStringLiteral("CONNECT TO ") + QuoteIdentifierIfNeeded(Def.User);
        // A stored password is never read back: without a typed one the clause stays open.
        if (!IsCurrentUser(Def.User))
            SQL << (Def.Password.isEmpty() ? QStringLiteral("IDENTIFIED BY")
                                           : QStringLiteral("IDENTIFIED BY ") + QuoteIdentifierIfNeeded(Def.Password));
    }
    if (!Def.Using.isEmpty())
        SQL << QStringLiteral("USING ") + QuoteString(Def.Using);
    SQL << QStringLiteral(";");
}

QString DBLinkDropStatement(const TDBLinkDef& Def)
{
    return (Def.Schema == QLatin1String("PUBLIC") ? QStringLiteral("DROP PUBLIC DATABASE LINK ")
                                                   : QStringLiteral("DROP DATABASE LINK "))
           + QuoteIdentifierIfNeeded(Def.Name);
}

void BuildDBLinkDrop(const TDBLinkDef& Def, QStringList& SQL)
{
    SQL << DBLinkDropStatement(Def) << QStringLiteral(";");
}

QString DBLinkTestQuery(const QString& Name)
{
    return QStringLiteral("SELECT COUNT(*) FROM DUAL@") + QuoteIdentifierIfNeeded(Name);
}

QString DBLinkDomainQuery()
{
    return QStringLiteral("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'db_domain'");
}

static QString AsciiUpper(const QString& S)
{
    QString out = S;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString DBLinkFullName(const QString& Name, const QString& Domain)
{
    if (Name.contains(QLatin1Char('.')))
        return Name;
    const QString name = AsciiUpper(Name.trimmed());
    return Domain.isEmpty() ? name : name + QLatin1Char('.') + Domain.toUpper();
}
