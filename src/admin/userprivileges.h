#pragma once

#include "admin/userdefinition.h"
#include "db/sqllexer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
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

/// The schema, table, column and routine privileges, the proxy grants and the roles of an
/// account (parameters as UserObjPrivilegeParams gives them): object type, privilege (a
/// routine's privilege set; a proxied user or a role), schema, object name (a proxied or role
/// host), grantable indicator, column name.
QString UserObjPrivilegeQuery(const TUserServer& Server);
/// The values of UserObjPrivilegeQuery's parameters, one per name in the order of first use.
QStringList UserObjPrivilegeParams(const TUserServer& Server, const QString& User, const QString& Host);

/// The account as the catalog writes grantees: 'user'@'host' with the parts as they are (the
/// catalog doubles no quote). A value for :GRANTEE, never a piece of SQL text.
QString UserGranteeText(const QString& User, const QString& Host);

/// One global privilege: the left check (granted) and the right one (with the grant option).
struct TUserSysGrant {
    bool Granted = false;
    bool Grantable = false;
    bool operator==(const TUserSysGrant&) const = default;
};

/// One privilege below the global level or one role: "PRIVILEGE ON object" (a schema, table,
/// column list, routine or proxied account), or the role's name; held with the grant (for a
/// role: admin) option or not.
struct TUserObjGrant {
    QString Text;
    bool Grantable = false;
    bool Role = false;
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

/// The statements that bring the global privileges from Saved (the snapshot) to Now, at most
/// two: one GRANT of every privilege ticked or given its right check (" with grant option" while
/// any right check is ticked) and one REVOKE of every privilege unticked, with the grant option
/// when no right check is left. The server keeps the grant option for the whole level, not per
/// privilege: a right check taken off on its own needs no statement, and no privilege is taken
/// away to be given again. Empty when no check changed.
struct TUserSysChange {
    QString Grant;
    /// Takes back exactly what Grant added (privileges not held before, the option when it was
    /// not held before); empty when it added nothing.
    QString Undo;
    QString Revoke;
};
TUserSysChange BuildUserSysChange(const QString& Account, const QStringList& Names,
                                  const std::vector<TUserSysGrant>& Saved, const std::vector<TUserSysGrant>& Now);
/// Why Now cannot be made: a right check taken off while another one stays ticked, which the
/// server cannot do as the option is the level's; empty when it can.
QString UserSysChangeRefusal(const std::vector<TUserSysGrant>& Saved, const std::vector<TUserSysGrant>& Now);

/// A global grant line of SHOW GRANTS without the clauses MariaDB writes there of the account
/// itself (credential, TLS requirement, resource limits), which its CREATE USER carries; the
/// grant option stays. Any other line is returned as it is.
QString GlobalGrantWithoutAccountClauses(const QString& Line);
/// SHOW GRANTS lines as statements of a CREATE text, each closed by a ";" line.
QStringList UserGrantScriptFromShowGrants(const QStringList& Lines);
/// Every grant the server holds for User@Host, as SHOW GRANTS writes them, without the grants
/// of the roles a role holds (which SHOW GRANTS for a role writes too). Throws db::DatabaseError.
QStringList ReadUserShowGrants(db::Connection& Connection, const QString& User, const QString& Host);

/// The account as the server itself writes it, to tell what a run changed: SHOW CREATE USER
/// (a role on MariaDB has none), its own SHOW GRANTS lines sorted (their order follows when each
/// grant was made) and, for a role, the grant of it to each account that holds it. Throws
/// db::DatabaseError.
QStringList ReadAccountServerText(db::Connection& Connection, const TUserServer& Server, const QString& User,
                                  const QString& Host, bool Role);
/// The privileges User@Host holds on Object, one by one as the catalog lists them (names in
/// capitals), for an object written as SHOW GRANTS writes it: "`db`.*" or "`db`.`t`"; for "*.*",
/// where the caller knows ALL is held, every privilege SHOW PRIVILEGES names (but USAGE, GRANT
/// OPTION and PROXY, which ALL does not give); nullopt for any other object or when the catalog
/// lists none there. Throws db::DatabaseError.
std::optional<QSet<QString>> ReadUserHeldPrivileges(db::Connection& Connection, const QString& User, const QString& Host,
                                                    const QString& Object, const db::detail::LexOptions& Options);
/// Lines for the execution log after a failed run, from the account's server text before the run
/// and now: that it is unchanged (TookBack: put back as it was), or each line that went ("- ")
/// and came ("+ ").
QStringList AccountRunReport(const QStringList& Before, const QStringList& Now, bool TookBack);

/// "revoke <item> from <account>": one statement of the object privilege list's revoke.
QString UserRevokeStatement(const QString& Account, const TUserObjGrant& Item);

/// The privileges a grant on one schema can give, in the schema grant dialog's order.
QStringList UserSchemaPrivilegeNames(const TUserServer& Server);
/// "grant <privileges> on `<schema>`.* to <account>" with " with grant option" when Grantable;
/// empty without a privilege or a schema.
QString BuildUserSchemaGrant(const QString& Account, const QString& Schema, const QStringList& Privileges, bool Grantable);
