#pragma once

#include "admin/userdefinition.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

// The privileges of one account as plain values: its global privileges (each granted or not,
// with or without the grant option), its table and routine privileges, the catalog queries that
// read them, and the GRANT and REVOKE statements the account editor writes from them.

/// The global privilege names the editor lists for the server, in the list's order: 55 below
/// 8.0, up to 72 by version from there.
QStringList UserSysPrivilegeNames(const TUserServer& Server);

/// The one-row query over information_schema.user_privileges (parameter :GRANTEE): column i
/// counts the grant of Names[i], column Names.size() + i its grant with the grant option. The
/// parts are joined by line breaks.
QString UserSysPrivilegeQuery(const QStringList& Names);

/// The table and routine privileges (parameters :GRANTEE, then :HOST and :USER except on TiDB):
/// object type, privilege, schema, object name, grantable indicator.
QString UserObjPrivilegeQuery(const TUserServer& Server);

/// The account as the catalog writes grantees: 'user'@'host' with the parts as they are (the
/// catalog doubles no quote). A value for :GRANTEE, never a piece of SQL text.
QString UserGranteeText(const QString& User, const QString& Host);

/// One global privilege: the left check (granted) and the right one (with the grant option).
struct TUserSysGrant {
    bool Granted = false;
    bool Grantable = false;
    bool operator==(const TUserSysGrant&) const = default;
};

/// One table or routine privilege: "PRIVILEGE ON object", held with the grant option or not.
struct TUserObjGrant {
    QString Text;
    bool Grantable = false;
    bool operator==(const TUserObjGrant&) const = default;
};

/// The checks from the row of UserSysPrivilegeQuery for Count names; all unticked without a
/// row. A right check needs its left one.
std::vector<TUserSysGrant> UserSysGrantsFromRow(const QStringList* Row, int Count);

/// The items of the rows of UserObjPrivilegeQuery, in row order: a table privilege as one item;
/// a routine's privilege set upper-cased, sorted and split into one item per privilege, its
/// grant element left out.
std::vector<TUserObjGrant> UserObjGrantsFromRows(const std::vector<QStringList>& Rows);

/// Reads the global privileges of User@Host for Names. Throws db::DatabaseError.
std::vector<TUserSysGrant> ReadUserSysGrants(db::Connection& Connection, const QStringList& Names,
                                             const QString& User, const QString& Host);
/// Reads the table and routine privileges of User@Host. Throws db::DatabaseError.
std::vector<TUserObjGrant> ReadUserObjGrants(db::Connection& Connection, const TUserServer& Server,
                                             const QString& User, const QString& Host);

/// The grants of a new account's CREATE text, each closed by a ";" line: every ticked global
/// privilege on *.*, then every table and routine privilege, to Account (UserAccountText).
QStringList BuildUserGrantScript(const QString& Account, const QStringList& Names,
                                 const std::vector<TUserSysGrant>& Sys, const std::vector<TUserObjGrant>& Obj);

/// The GRANT and REVOKE statements that bring the global privileges from Saved (the snapshot)
/// to Now; LoadedGrantable is the right check of each item as read from the server (empty for a
/// new account). Empty when no check changed. When no right check is left at all, the grant
/// option on *.* is revoked as well.
QStringList BuildUserSysAlterScript(const QString& Account, const QStringList& Names,
                                    const std::vector<TUserSysGrant>& Saved, const std::vector<TUserSysGrant>& Now,
                                    const std::vector<bool>& LoadedGrantable);

/// "revoke <item> from <account>": one statement of the object privilege list's revoke.
QString UserRevokeStatement(const QString& Account, const TUserObjGrant& Item);
