#include "dormant/rolesql.h"

#include "core/vlstrutil.h"
#include "dormant/dormantcatalog.h"

TRoleQueries RoleQueries(int DBVer)
{
    TRoleQueries q;
    q.User = QStringLiteral("SELECT PASSWORD_REQUIRED from DBA_ROLES WHERE ROLE = :NAME");
    q.Role = QStringLiteral("SELECT ROLE FROM DBA_ROLES ORDER BY ROLE");
    q.UserRole = QStringLiteral(
        "SELECT GRANTED_ROLE, ADMIN_OPTION FROM DBA_ROLE_PRIVS WHERE GRANTEE = :NAME ORDER BY GRANTED_ROLE");
    q.Sys = QStringLiteral("SELECT NAME FROM SYSTEM_PRIVILEGE_MAP ORDER BY NAME");
    q.UserSys = QStringLiteral("SELECT PRIVILEGE, ADMIN_OPTION FROM DBA_SYS_PRIVS WHERE GRANTEE = :NAME ORDER BY PRIVILEGE");
    if (DBVer < C_ROLE_OBJECT_TYPE_VER)
        q.UserObj = QStringLiteral(
            "SELECT OWNER, TABLE_NAME, RPAD(PRIVILEGE, 10), GRANTABLE, CASE WHEN TRIM(PRIVILEGE) IN ('READ', 'WRITE') "
            "THEN 'DIRECTORY' ELSE '' END AS TYPE FROM DBA_TAB_PRIVS WHERE GRANTEE = :NAME ORDER BY OWNER, TABLE_NAME, "
            "PRIVILEGE");
    else
        q.UserObj = QStringLiteral("SELECT OWNER, TABLE_NAME, RPAD(PRIVILEGE, 10), GRANTABLE, TYPE FROM DBA_TAB_PRIVS "
                                   "WHERE GRANTEE = :NAME ORDER BY OWNER, TABLE_NAME, PRIVILEGE");
    return q;
}

TRoleObjectPrivilege RoleObjectPrivilege(const QStringList& Row)
{
    const QString privilege = Row.value(2).trimmed();
    const QString type = Row.value(4);
    TRoleObjectPrivilege p;
    if (type == QLatin1String("DIRECTORY"))
        p.Text = privilege + QStringLiteral(" ON ") + type + QLatin1Char(' ') + QuoteIdentifierIfNeeded(Row.value(1));
    else
        p.Text = privilege + QStringLiteral(" ON ") + QuoteIdentifierIfNeeded(Row.value(0)) + QLatin1Char('.')
                 + QuoteIdentifierIfNeeded(Row.value(1));
    p.Grantable = Row.value(3) == QLatin1String("YES");
    return p;
}

QList<TRoleObjectPrivilege> ReadRoleObjectPrivileges(IDormantCatalog& Catalog, const TRoleQueries& Queries,
                                                     const QString& Name)
{
    QList<TRoleObjectPrivilege> list;
    for (const QStringList& row : Catalog.Rows(Queries.UserObj, {Name}))
        list << RoleObjectPrivilege(row);
    return list;
}

QStringList ReadNameList(IDormantCatalog& Catalog, const QString& SQL)
{
    QStringList names;
    for (const QStringList& row : Catalog.Rows(SQL, {}))
        names << row.value(0);
    return names;
}

// Ticks the entries the rows (name, ADMIN_OPTION) grant; the list's lookup ignores letter case.
static void ApplyGrants(QList<TRoleGrant>& List, const std::vector<QStringList>& Rows)
{
    for (TRoleGrant& g : List)
        g.Granted = g.Admin = false;
    for (const QStringList& row : Rows)
        for (TRoleGrant& g : List)
            if (g.Name.compare(row.value(0), Qt::CaseInsensitive) == 0) {
                g.Granted = true;
                g.Admin = row.value(1) == QLatin1String("YES");
                break;
            }
}

std::optional<TRoleDef> ReadRole(IDormantCatalog& Catalog, const TRoleQueries& Queries, const QString& Name,
                                 const TRoleDef& Base)
{
    const std::vector<QStringList> user = Catalog.Rows(Queries.User, {Name});
    if (user.empty())
        return std::nullopt;
    TRoleDef def = Base;
    def.Name = Name;
    def.Password.clear();
    const QString required = user.front().value(0);
    def.Auth = required == QLatin1String("YES")        ? raPassword
               : required == QLatin1String("EXTERNAL") ? raExternal
               : required == QLatin1String("GLOBAL")   ? raGlobal
                                                       : raNone;
    ApplyGrants(def.Roles, Catalog.Rows(Queries.UserRole, {Name}));
    ApplyGrants(def.Privileges, Catalog.Rows(Queries.UserSys, {Name}));
    def.Objects = ReadRoleObjectPrivileges(Catalog, Queries, Name);
    return def;
}

QString RoleIdentification(const TRoleDef& Def)
{
    switch (Def.Auth) {
    case raPassword:
        // A stored password is never read back: without a typed one the clause stays open.
        return Def.Password.isEmpty() ? QStringLiteral("IDENTIFIED BY")
                                      : QStringLiteral("IDENTIFIED BY ") + QuoteIdentifierIfNeeded(Def.Password);
    case raExternal:
        return QStringLiteral("IDENTIFIED EXTERNALLY");
    case raGlobal:
        return QStringLiteral("IDENTIFIED GLOBALLY");
    case raNone:
        break;
    }
    return QStringLiteral("NOT IDENTIFIED");
}

void BuildRoleCreate(const TRoleDef& Def, QStringList& SQL)
{
    const QString role = QuoteIdentifierIfNeeded(Def.Name);
    SQL << QStringLiteral("CREATE ROLE ") + role << RoleIdentification(Def) << QStringLiteral(";");
    for (const TRoleGrant& g : Def.Roles)
        if (g.Granted)
            SQL << QStringLiteral("GRANT ") + QuoteIdentifierIfNeeded(g.Name) + QStringLiteral(" TO ") + role
                       + (g.Admin ? QStringLiteral(" WITH ADMIN OPTION") : QString())
                << QStringLiteral(";");
    for (const TRoleGrant& g : Def.Privileges)
        if (g.Granted)
            SQL << QStringLiteral("GRANT ") + g.Name + QStringLiteral(" TO ") + role
                       + (g.Admin ? QStringLiteral(" WITH ADMIN OPTION") : QString())
                << QStringLiteral(";");
    for (const TRoleObjectPrivilege& p : Def.Objects)
        SQL << QStringLiteral("GRANT ") + p.Text + QStringLiteral(" TO ") + role
                   + (p.Grantable ? QStringLiteral(" WITH GRANT OPTION") : QString())
            << QStringLiteral(";");
}

// GRANT and REVOKE for the entries whose boxes changed; Quote quotes a role, not a privilege.
static void AlterGrants(const QList<TRoleGrant>& Saved, const QList<TRoleGrant>& Now, const QString& Role, bool Quote,
                        QStringList& SQL)
{
    for (int i = 0; i < Now.size(); ++i) {
        const TRoleGrant& g = Now[i];
        const TRoleGrant before = Saved.value(i);
        if (g.Granted == before.Granted && g.Admin == before.Admin)
            continue;
        const QString name = Quote ? QuoteIdentifierIfNeeded(g.Name) : g.Name;
        if (g.Granted) {
            // The admin option is taken away by revoking the grant and granting it again.
            if (!g.Admin && before.Admin)
                SQL << QStringLiteral("REVOKE ") + name + QStringLiteral(" FROM ") + Role << QStringLiteral(";");
            SQL << QStringLiteral("GRANT ") + name + QStringLiteral(" TO ") + Role
                       + (g.Admin ? QStringLiteral(" WITH ADMIN OPTION") : QString());
        } else {
            SQL << QStringLiteral("REVOKE ") + name + QStringLiteral(" FROM ") + Role;
        }
        SQL << QStringLiteral(";");
    }
}

void BuildRoleAlter(const TRoleDef& Saved, const TRoleDef& Def, QStringList& SQL)
{
    const QString role = QuoteIdentifierIfNeeded(Def.Name);
    if (Def.Auth != Saved.Auth || Def.Password != Saved.Password)
        SQL << QStringLiteral("ALTER ROLE ") + role << RoleIdentification(Def) << QStringLiteral(";");
    AlterGrants(Saved.Roles, Def.Roles, role, true, SQL);
    AlterGrants(Saved.Privileges, Def.Privileges, role, false, SQL);
}

void BuildRoleDrop(const QString& Name, QStringList& SQL)
{
    SQL << RoleDropStatement(Name) << QStringLiteral(";");
}

QString RoleDropStatement(const QString& Name)
{
    return QStringLiteral("DROP ROLE ") + QuoteIdentifierIfNeeded(Name);
}

QString RoleRevokeStatement(const QString& Name, const QString& Privilege, bool CascadeConstraints, bool Force)
{
    return QStringLiteral("REVOKE ") + Privilege + QStringLiteral(" FROM ") + QuoteIdentifierIfNeeded(Name)
           + (CascadeConstraints ? QStringLiteral(" CASCADE CONSTRAINTS") : QString())
           + (Force ? QStringLiteral(" FORCE") : QString());
}

std::optional<TRoleCheck> CheckRolePasswords(TRoleAuth Auth, const QString& Password1, const QString& Password2)
{
    if (Auth != raPassword)
        return std::nullopt;
    if (Password1.trimmed().isEmpty())
        return TRoleCheck{QStringLiteral("パスワードを入力して下さい。"), "txtPassword1"};
    if (Password2.trimmed().isEmpty())
        return TRoleCheck{QStringLiteral("パスワードを入力して下さい。"), "txtPassword2"};
    if (Password1 != Password2)
        return TRoleCheck{QStringLiteral("パスワードが一致しません。"), "txtPassword2"};
    return std::nullopt;
}
