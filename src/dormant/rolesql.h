#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A role of another database server as a plain value: its catalog queries, its authentication
// and granted roles and privileges as the role window shows them, and the CREATE, ALTER and DROP
// ROLE, GRANT and REVOKE statements made from them. Nothing here sends them: no server this
// program reaches has such roles.

class IDormantCatalog;

/// The version from which global authentication exists, and the one whose catalog lists the
/// kind of each object privilege.
constexpr int C_ROLE_GLOBAL_VER = 80000;
constexpr int C_ROLE_OBJECT_TYPE_VER = 120100;

enum TRoleAuth { raNone, raPassword, raExternal, raGlobal };

/// A role or system privilege of the server's list: granted (left box) and with ADMIN OPTION
/// (right box).
struct TRoleGrant {
    QString Name;
    bool Granted = false;
    bool Admin = false;
    bool operator==(const TRoleGrant&) const = default;
};

/// An object privilege the role holds, as GRANT and REVOKE name it.
struct TRoleObjectPrivilege {
    QString Text;
    bool Grantable = false;
    bool operator==(const TRoleObjectPrivilege&) const = default;
};

struct TRoleDef {
    QString Name;
    TRoleAuth Auth = raNone;
    /// The typed password; empty when none was typed (a stored one is never read back).
    QString Password;
    /// Every role and system privilege of the server, in list order.
    QList<TRoleGrant> Roles;
    QList<TRoleGrant> Privileges;
    QList<TRoleObjectPrivilege> Objects;
};

struct TRoleQueries {
    QString User;
    QString Role;
    QString UserRole;
    QString Sys;
    QString UserSys;
    QString UserObj;
};
TRoleQueries RoleQueries(int DBVer);

/// An object privilege's text from its catalog row (OWNER, TABLE_NAME, PRIVILEGE, GRANTABLE, TYPE).
TRoleObjectPrivilege RoleObjectPrivilege(const QStringList& Row);
/// The role's object privileges.
QList<TRoleObjectPrivilege> ReadRoleObjectPrivileges(IDormantCatalog& Catalog, const TRoleQueries& Queries,
                                                     const QString& Name);
/// The role Name onto Base, whose lists hold every role and system privilege of the server
/// (grants of names not in them are left out); nothing when the catalog does not list the role.
std::optional<TRoleDef> ReadRole(IDormantCatalog& Catalog, const TRoleQueries& Queries, const QString& Name,
                                 const TRoleDef& Base);
/// The first column of every row of SQL, in order.
QStringList ReadNameList(IDormantCatalog& Catalog, const QString& SQL);

/// "NOT IDENTIFIED", "IDENTIFIED BY pw" ("IDENTIFIED BY" alone without a typed password),
/// "IDENTIFIED EXTERNALLY" or "IDENTIFIED GLOBALLY".
QString RoleIdentification(const TRoleDef& Def);
void BuildRoleCreate(const TRoleDef& Def, QStringList& SQL);
/// The changes from Saved (the role as loaded) to Def: ALTER ROLE when the authentication or the
/// password changed, then GRANT and REVOKE for each changed role and system privilege.
void BuildRoleAlter(const TRoleDef& Saved, const TRoleDef& Def, QStringList& SQL);
void BuildRoleDrop(const QString& Name, QStringList& SQL);
/// The delete command's statement.
QString RoleDropStatement(const QString& Name);
/// The revoke of one object privilege, with the options the user ticked.
QString RoleRevokeStatement(const QString& Name, const QString& Privilege, bool CascadeConstraints, bool Force);

/// A check of the password boxes before a compile from the definition page.
struct TRoleCheck {
    QString Message;
    const char* Control;
};
/// Empty first, then empty confirmation, then a mismatch; only for password authentication.
std::optional<TRoleCheck> CheckRolePasswords(TRoleAuth Auth, const QString& Password1, const QString& Password2);
