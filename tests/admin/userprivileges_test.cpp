// The account's privileges and the account list without a server: the global privilege items by
// version, the catalog queries on their exact text, the reading of their rows, the GRANT and
// REVOKE statements, the account quoting of the list's statements and its script file names.
#include "admin/userlist.h"
#include "admin/userprivileges.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& S, std::ostream* Out)
{
    *Out << '"' << S.toStdString() << '"';
}
inline void PrintTo(const QStringList& L, std::ostream* Out)
{
    *Out << '"' << L.join(QStringLiteral(" | ")).toStdString() << '"';
}

namespace {

const TUserServer kMy57{507, 50744, false, false, true};
const TUserServer kMy80{800, 80000, false, false, true};
const TUserServer kMy8031{800, 80031, false, false, true};
const TUserServer kTiDB{507, 50725, true, false, true};
const TUserServer kMaria{507, 50799, false, true, true};

const QStringList kAll8031 = {
    "ALL PRIVILEGES", "ALTER", "ALTER ROUTINE", "CREATE", "CREATE ROLE", "CREATE ROUTINE", "CREATE TABLESPACE",
    "CREATE TEMPORARY TABLES", "CREATE USER", "CREATE VIEW", "DELETE", "DROP", "DROP ROLE", "EVENT", "EXECUTE", "FILE",
    "GRANT OPTION", "INDEX", "INSERT", "LOCK TABLES", "PROCESS", "PROXY", "REFERENCES", "RELOAD", "REPLICATION CLIENT",
    "REPLICATION SLAVE", "SELECT", "SHOW DATABASES", "SHOW VIEW", "SHUTDOWN", "SUPER", "TRIGGER", "UPDATE", "USAGE",
    "APPLICATION_PASSWORD_ADMIN", "AUDIT_ABORT_EXEMPT", "AUDIT_ADMIN", "AUTHENTICATION_POLICY_ADMIN", "BACKUP_ADMIN",
    "BINLOG_ADMIN", "BINLOG_ENCRYPTION_ADMIN", "CLONE_ADMIN", "CONNECTION_ADMIN", "ENCRYPTION_KEY_ADMIN",
    "FIREWALL_ADMIN", "FIREWALL_EXEMPT", "FIREWALL_USER", "FLUSH_OPTIMIZER_COSTS", "FLUSH_STATUS", "FLUSH_TABLES",
    "FLUSH_USER_RESOURCES", "GROUP_REPLICATION_ADMIN", "INNODB_REDO_LOG_ENABLE", "INNODB_REDO_LOG_ARCHIVE",
    "NDB_STORED_USER", "PASSWORDLESS_USER_ADMIN", "PERSIST_RO_VARIABLES_ADMIN", "REPLICATION_APPLIER",
    "REPLICATION_SLAVE_ADMIN", "RESOURCE_GROUP_ADMIN", "RESOURCE_GROUP_USER", "ROLE_ADMIN",
    "SENSITIVE_VARIABLES_OBSERVER", "SESSION_VARIABLES_ADMIN", "SET_USER_ID", "SHOW_ROUTINE", "SKIP_QUERY_REWRITE",
    "SYSTEM_USER", "SYSTEM_VARIABLES_ADMIN", "TABLE_ENCRYPTION_ADMIN", "VERSION_TOKEN_ADMIN", "XA_RECOVER_ADMIN"};

// The items marked with the release that brings them.
const QStringList kFrom80 = {"CREATE ROLE", "DROP ROLE"};
const QStringList kFromRelease = {"AUDIT_ABORT_EXEMPT", "AUTHENTICATION_POLICY_ADMIN", "FIREWALL_EXEMPT",
                                  "FLUSH_OPTIMIZER_COSTS", "FLUSH_STATUS", "FLUSH_TABLES", "FLUSH_USER_RESOURCES",
                                  "INNODB_REDO_LOG_ENABLE", "PASSWORDLESS_USER_ADMIN", "SENSITIVE_VARIABLES_OBSERVER",
                                  "SESSION_VARIABLES_ADMIN", "SHOW_ROUTINE", "SKIP_QUERY_REWRITE", "SYSTEM_USER",
                                  "TABLE_ENCRYPTION_ADMIN"};

QStringList Without(QStringList Names, const QStringList& Gone)
{
    for (const QString& g : Gone)
        Names.removeAll(g);
    return Names;
}

}  // namespace

TEST(UserSysPrivileges, Issue70_ItemsFollowTheServerVersionInTheirOrder)
{
    EXPECT_EQ(UserSysPrivilegeNames(kMy8031), kAll8031);
    EXPECT_EQ(kAll8031.size(), 72);
    const QStringList below80 = Without(Without(kAll8031, kFrom80), kFromRelease);
    EXPECT_EQ(below80.size(), 55);
    EXPECT_EQ(UserSysPrivilegeNames(kMy57), below80);
    // The sandbox reads as 5.7; the unmarked dynamic privileges stay listed, and MariaDB's own
    // follow them.
    EXPECT_EQ(UserSysPrivilegeNames(kMaria),
              below80 + QStringList({"BINLOG ADMIN", "BINLOG MONITOR", "BINLOG REPLAY", "CONNECTION ADMIN",
                                     "DELETE HISTORY", "FEDERATED ADMIN", "READ_ONLY ADMIN", "REPLICATION MASTER ADMIN",
                                     "REPLICATION SLAVE ADMIN", "SET USER", "SLAVE MONITOR"}));
    EXPECT_TRUE(below80.contains(QStringLiteral("BACKUP_ADMIN")));
    EXPECT_EQ(UserSysPrivilegeNames(kMy80), Without(kAll8031, kFromRelease));
    const QStringList at8027 = UserSysPrivilegeNames({800, 80027, false, false, true});
    EXPECT_TRUE(at8027.contains(QStringLiteral("FIREWALL_EXEMPT")));
    EXPECT_FALSE(at8027.contains(QStringLiteral("AUDIT_ABORT_EXEMPT")));
    EXPECT_FALSE(at8027.contains(QStringLiteral("SKIP_QUERY_REWRITE")));
}

TEST(UserSysPrivileges, Issue70_QueryHasTwoColumnsPerItemOnItsExactText)
{
    EXPECT_EQ(UserSysPrivilegeQuery({QStringLiteral("ALTER"), QStringLiteral("SELECT")}),
              QStringLiteral("select \n"
                             "sum(case when privilege_type = 'ALTER' then 1 else 0 end), \n"
                             "sum(case when privilege_type = 'SELECT' then 1 else 0 end), \n"
                             "sum(case when is_grantable = 'YES' then (case when privilege_type = 'ALTER' then 1 else 0 "
                             "end) else 0 end), \n"
                             "sum(case when is_grantable = 'YES' then (case when privilege_type = 'SELECT' then 1 else 0 "
                             "end) else 0 end) \n"
                             "from information_schema.user_privileges where grantee = :GRANTEE"));
    for (const TUserServer& server : {kMy57, kMy8031}) {
        const QStringList names = UserSysPrivilegeNames(server);
        QString expected = QStringLiteral("select ");
        for (const QString& n : names)
            expected += QStringLiteral("\nsum(case when privilege_type = '%1' then 1 else 0 end), ").arg(n);
        for (const QString& n : names)
            expected += QStringLiteral("\nsum(case when is_grantable = 'YES' then (case when privilege_type = '%1' then 1 "
                                       "else 0 end) else 0 end), ")
                            .arg(n);
        expected.chop(2);
        expected += QStringLiteral(" \nfrom information_schema.user_privileges where grantee = :GRANTEE");
        SCOPED_TRACE(server.DBVerEx);
        EXPECT_EQ(UserSysPrivilegeQuery(names), expected);
    }
}

TEST(UserSysPrivileges, Issue70_RowGivesChecksAndARightCheckNeedsItsLeft)
{
    const QStringList row{"1", "0", "2", "1", "1", "0"};
    const std::vector<TUserSysGrant> grants = UserSysGrantsFromRow(&row, 3);
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_EQ(grants[0], (TUserSysGrant{true, true}));
    EXPECT_EQ(grants[1], (TUserSysGrant{false, false}));
    // A count other than 1 is not read as granted.
    EXPECT_EQ(grants[2], (TUserSysGrant{false, false}));
    EXPECT_EQ(UserSysGrantsFromRow(nullptr, 2), std::vector<TUserSysGrant>(2));
}

TEST(UserObjPrivileges, Issue70_QueryByServerOnItsExactText)
{
    const QString common = QStringLiteral(
        "select 'TABLE' object_type, PRIVILEGE_TYPE, TABLE_SCHEMA, TABLE_NAME, IS_GRANTABLE, '' COLUMN_NAME from "
        "information_schema.table_privileges where GRANTEE = :GRANTEE and PRIVILEGE_TYPE != 'USAGE' union select "
        "'SCHEMA', PRIVILEGE_TYPE, TABLE_SCHEMA, '', IS_GRANTABLE, '' from information_schema.schema_privileges where "
        "GRANTEE = :GRANTEE and PRIVILEGE_TYPE != 'USAGE' union select 'COLUMN', PRIVILEGE_TYPE, TABLE_SCHEMA, "
        "TABLE_NAME, IS_GRANTABLE, COLUMN_NAME from information_schema.column_privileges where GRANTEE = :GRANTEE ");
    const QString routines = QStringLiteral(
        "union select Routine_type, Proc_priv, Db, Routine_name, case when Proc_priv like '%Grant%' then 'Y' else 'N' "
        "end, '' from mysql.procs_priv where Host = :HOST and User = :USER union select 'PROXY', Proxied_user, '', "
        "Proxied_host, case when With_grant then 'Y' else 'N' end, '' from mysql.proxies_priv where Host = :HOST and "
        "User = :USER ");
    const QString order = QStringLiteral("\norder by 3, 4, 2");
    EXPECT_EQ(UserObjPrivilegeQuery(kTiDB), common + order);
    EXPECT_EQ(UserObjPrivilegeQuery(kMy57), common + routines + order);
    EXPECT_EQ(UserObjPrivilegeQuery(kMy80), common + routines
                                                + QStringLiteral("union select 'ROLE', FROM_USER, '', FROM_HOST, "
                                                                 "WITH_ADMIN_OPTION, '' from mysql.role_edges where "
                                                                 "TO_HOST = :HOST and TO_USER = :USER ")
                                                + order);
    EXPECT_EQ(UserObjPrivilegeQuery(kMaria), common + routines
                                                 + QStringLiteral("union select 'ROLE', Role, '', '', Admin_option, '' "
                                                                  "from mysql.roles_mapping where Host = :HOST and "
                                                                  "User = :USER ")
                                                 + order);
    // One value per parameter name.
    EXPECT_EQ(UserObjPrivilegeParams(kTiDB, QStringLiteral("u"), QStringLiteral("h")), QStringList({"'u'@'h'"}));
    EXPECT_EQ(UserObjPrivilegeParams(kMaria, QStringLiteral("u"), QStringLiteral("h")), QStringList({"'u'@'h'", "h", "u"}));
    // The catalog's grantee form: quotes inside a name stay single.
    EXPECT_EQ(UserGranteeText(QStringLiteral("o'n"), QStringLiteral("h%")), QStringLiteral("'o'n'@'h%'"));
}

TEST(UserObjPrivileges, Issue70_RowsGiveItemsRoutinesSplitWithoutTheirGrant)
{
    const std::vector<TUserObjGrant> items = UserObjGrantsFromRows({
        {"TABLE", "SELECT ", "app", "t1", "YES"},
        {"TABLE", "UPDATE", "my db", "select", "NO"},
        {"PROCEDURE", "Execute,Grant", "app", "p1", "Y"},
        {"FUNCTION", "Execute,Alter Routine", "app", "f`1", "N"},
        {"SCHEMA", "INSERT", "shop", "", "YES"},
        {"COLUMN", "UPDATE", "shop", "kind", "NO", "na me"},
        {"PROXY", "", "", "%", "Y"},
        {"ROLE", "admin", "", "", "Y"},
        {"ROLE", "r1", "", "%", "N"},
    });
    const std::vector<TUserObjGrant> expected = {
        {"SELECT ON app.t1", true},
        {"UPDATE ON `my db`.`select`", false},
        {"EXECUTE ON PROCEDURE app.p1", true},
        {"ALTER ROUTINE ON FUNCTION app.`f``1`", false},
        {"EXECUTE ON FUNCTION app.`f``1`", false},
        {"INSERT ON shop.*", true},
        {"UPDATE (`na me`) ON shop.kind", false},
        {"PROXY ON ''@`%`", true},
        {"`admin`", true, true},
        {"r1@`%`", false, true},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i], expected[i]) << i << " " << items[i].Text.toStdString();
}

TEST(UserPrivilegeScript, Issue107_ShowGrantsLinesLoseOnlyTheAccountsOwnClauses)
{
    const struct {
        const char* Line;
        const char* Statement;
    } cases[] = {
        {"GRANT BINLOG MONITOR ON *.* TO `a`@`%` IDENTIFIED BY PASSWORD '*66' REQUIRE SSL WITH GRANT OPTION "
         "MAX_QUERIES_PER_HOUR 5",
         "GRANT BINLOG MONITOR ON *.* TO `a`@`%` WITH GRANT OPTION"},
        {"GRANT USAGE ON *.* TO `a`@`%` IDENTIFIED VIA ed25519 USING 'x WITH y' OR unix_socket REQUIRE SUBJECT '/CN= WITH'",
         "GRANT USAGE ON *.* TO `a`@`%`"},
        {"GRANT USAGE ON *.* TO `a b`@`%` WITH MAX_USER_CONNECTIONS 2", "GRANT USAGE ON *.* TO `a b`@`%`"},
        // Anything that is not the global line stays as the server wrote it.
        {"GRANT SELECT, INSERT ON `shop`.* TO `a`@`%` WITH GRANT OPTION",
         "GRANT SELECT, INSERT ON `shop`.* TO `a`@`%` WITH GRANT OPTION"},
        {"GRANT PROXY ON ''@'%' TO 'a'@'%' WITH GRANT OPTION", "GRANT PROXY ON ''@'%' TO 'a'@'%' WITH GRANT OPTION"},
        {"GRANT `r` TO `a`@`%` WITH ADMIN OPTION", "GRANT `r` TO `a`@`%` WITH ADMIN OPTION"},
        {"SET DEFAULT ROLE `r` FOR `a`@`%`", "SET DEFAULT ROLE `r` FOR `a`@`%`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalGrantWithoutAccountClauses(QLatin1String(c.Line)), QLatin1String(c.Statement)) << c.Line;
    EXPECT_EQ(UserGrantScriptFromShowGrants({"GRANT `r` TO `a`@`%`", "", "GRANT USAGE ON *.* TO `a`@`%` REQUIRE SSL"}),
              QStringList({"GRANT `r` TO `a`@`%`", ";", "GRANT USAGE ON *.* TO `a`@`%`", ";"}));
}

TEST(UserPrivilegeScript, Issue107_SchemaGrantAndRoleAdminOption)
{
    EXPECT_EQ(BuildUserSchemaGrant(QStringLiteral("a@`%`"), QStringLiteral("my`db"), {"SELECT", "DELETE HISTORY"}, true),
              QStringLiteral("grant SELECT, DELETE HISTORY on `my``db`.* to a@`%` with grant option"));
    EXPECT_TRUE(BuildUserSchemaGrant(QStringLiteral("a"), QStringLiteral("db"), {}, false).isEmpty());
    EXPECT_TRUE(BuildUserSchemaGrant(QStringLiteral("a"), QString(), {"SELECT"}, false).isEmpty());
    EXPECT_EQ(BuildUserGrantScript(QStringLiteral("a"), {}, {}, {{"`r`", true, true}, {"`s`", false, true}}),
              QStringList({"grant `r` to a with admin option", ";", "grant `s` to a", ";"}));
}

TEST(UserPrivilegeScript, Issue70_NewAccountGetsAGrantPerTickedItem)
{
    const QStringList names{"PROCESS", "RELOAD", "SELECT"};
    EXPECT_EQ(BuildUserGrantScript(QStringLiteral("app@`%`"), names, {{true, true}, {false, false}, {true, false}},
                                   {{"SELECT ON app.t1", true}, {"EXECUTE ON PROCEDURE app.p", false}}),
              QStringList({"grant PROCESS on *.* to app@`%` with grant option", ";", "grant SELECT on *.* to app@`%`", ";",
                           "grant SELECT ON app.t1 to app@`%` with grant option", ";",
                           "grant EXECUTE ON PROCEDURE app.p to app@`%`", ";"}));
}

// The global changes as one GRANT and one REVOKE: nothing held is taken away to be given again
// (the server keeps the grant option for the whole level), and the grant's undo takes back only
// what it added.
TEST(UserPrivilegeScript, Issue143_ChangedChecksGiveOneGrantAndOneRevoke)
{
    const QStringList names{"PROCESS", "RELOAD", "SELECT"};
    const QString a = QStringLiteral("app@`%`");
    struct Case {
        const char* name;
        std::vector<TUserSysGrant> saved;
        std::vector<TUserSysGrant> now;
        const char* grant;
        const char* undo;
        const char* revoke;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"unchanged", {{true, true}, {false, false}, {true, false}}, {{true, true}, {false, false}, {true, false}}, "", "", "",
         false},
        {"right check taken off the only one",
         {{true, true}, {false, false}, {false, false}},
         {{true, false}, {false, false}, {false, false}},
         "", "", "revoke grant option on *.* from app@`%`", false},
        {"right check taken off while another keeps one",
         {{true, true}, {false, false}, {true, true}},
         {{true, false}, {false, false}, {true, true}},
         "", "", "", true},
        {"right check added",
         {{false, false}, {false, false}, {true, false}},
         {{false, false}, {false, false}, {true, true}},
         "grant SELECT on *.* to app@`%` with grant option", "revoke grant option on *.* from app@`%`", "", false},
        {"left check taken off, its right one ignored",
         {{true, true}, {true, false}, {false, false}},
         {{true, true}, {false, true}, {false, false}},
         "", "", "revoke RELOAD on *.* from app@`%`", false},
        {"left check added without any right check",
         {{false, false}, {false, false}, {false, false}},
         {{false, false}, {true, false}, {false, false}},
         "grant RELOAD on *.* to app@`%`", "revoke RELOAD on *.* from app@`%`", "revoke grant option on *.* from app@`%`",
         false},
        {"two given, two taken with the last option",
         {{true, true}, {false, false}, {true, true}},
         {{false, false}, {true, false}, {false, false}},
         "grant RELOAD on *.* to app@`%`", "revoke RELOAD on *.* from app@`%`",
         "revoke PROCESS, SELECT, grant option on *.* from app@`%`", false},
        {"given beside an option held",
         {{true, true}, {false, false}, {false, false}},
         {{true, true}, {false, false}, {true, false}},
         "grant SELECT on *.* to app@`%` with grant option", "revoke SELECT on *.* from app@`%`", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TUserSysChange change = BuildUserSysChange(a, names, c.saved, c.now);
        EXPECT_EQ(change.Grant, QString::fromUtf8(c.grant));
        EXPECT_EQ(change.Undo, QString::fromUtf8(c.undo));
        EXPECT_EQ(change.Revoke, QString::fromUtf8(c.revoke));
        EXPECT_EQ(!UserSysChangeRefusal(c.saved, c.now).isEmpty(), c.refused);
    }
}

TEST(UserAccountQuoting, Issue70_EachPartQuotedOnItsOwn)
{
    const struct {
        const char* user;
        const char* host;
        const char* expected;
    } cases[] = {
        {"app", "localhost", "app@localhost"},
        {"app", "%", "app@`%`"},
        {"o'neil", "10.0.0.1", "`o'neil`@`10.0.0.1`"},
        {"a`b", "h", "`a``b`@h"},
        {"a@b", "c@d", "`a@b`@`c@d`"},
        {"app", "", "app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(UserAccountText(c.user, c.host), QString::fromUtf8(c.expected));
        EXPECT_EQ(UserListAlterStatement(c.user, c.host, QStringLiteral(" account lock")),
                  QStringLiteral("alter user ") + QString::fromUtf8(c.expected) + QStringLiteral(" account lock"));
        EXPECT_EQ(UserRevokeStatement(UserAccountText(c.user, c.host), {QStringLiteral("SELECT ON app.t"), false}),
                  QStringLiteral("revoke SELECT ON app.t from ") + QString::fromUtf8(c.expected));
    }
}

TEST(UserList, Issue70_QueryByServerOnItsExactText)
{
    const QString expired = QStringLiteral(
        ", password_lifetime, case when password_expired = 'Y' or ifnull(password_lifetime, "
        "@@global.default_password_lifetime) > 0 and password_last_changed + interval ifnull(password_lifetime, "
        "@@global.default_password_lifetime) day <= now() then 'Y' else 'N' end from mysql.user");
    // The expiry by the lifetime that applies: the account's own, else the server's default.
    const QString expiry = QStringLiteral(
        "select user, host, account_locked, case when ifnull(password_lifetime, @@global.default_password_lifetime) > 0 "
        "then password_last_changed + interval ifnull(password_lifetime, @@global.default_password_lifetime) day end, ");
    EXPECT_EQ(UserListSQL(kMy57), expiry + QStringLiteral("null") + expired);
    EXPECT_EQ(UserListSQL(kMy80), expiry + QStringLiteral("User_attributes->>\"$.metadata\"") + expired);
    const QString maria = UserListSQL(kMaria);
    EXPECT_TRUE(maria.endsWith(QLatin1String("from mysql.global_priv"))) << maria.toStdString();
    EXPECT_FALSE(maria.contains(QLatin1String("->>"))) << maria.toStdString();
}

TEST(UserList, Issue70_RowTextsGiveStateAndComment)
{
    const struct {
        QStringList fields;
        bool comment;
        QStringList expected;
    } cases[] = {
        {{"app", "%", "Y", "2026-01-01 00:00:00", ""}, false, {"app", "%", "LOCKED", "2026-01-01 00:00:00"}},
        {{"app", "%", "N", "", ""}, false, {"app", "%", "OPEN", ""}},
        {{"app", "%", "N", "", R"({"comment": "経理の x"})"}, true, {"app", "%", "OPEN", "", "経理の x"}},
        {{"app", "%", "N", "", R"({"other": 1})"}, true, {"app", "%", "OPEN", "", ""}},
        {{"app", "%", "N", "", ""}, true, {"app", "%", "OPEN", "", ""}},
        {{"app", "%", "N", "", "not json"}, true, {"app", "%", "OPEN", "", ""}},
        // PASSWORD EXPIRE NEVER: a lifetime of 0 days.
        {{"app", "%", "N", "2026-01-01 00:00:00", "", "0", "N"}, false, {"app", "%", "OPEN", "NEVER"}},
        {{"app", "%", "N", "2026-01-31 00:00:00", "", "30", "N"}, false, {"app", "%", "OPEN", "2026-01-31 00:00:00"}},
        // An expired password, whatever its lifetime; a lock is told first.
        {{"app", "%", "N", "", "", "-1", "Y"}, false, {"app", "%", "EXPIRED", "EXPIRED"}},
        {{"app", "%", "N", "1970-01-01 00:00:00", "", "0", "Y"}, false, {"app", "%", "EXPIRED", "EXPIRED"}},
        {{"app", "%", "Y", "1970-01-06 00:00:00", "", "5", "Y"}, true, {"app", "%", "LOCKED", "EXPIRED", ""}},
    };
    for (const auto& c : cases) {
        QStringList values = c.fields;
        UserListRowTexts(values, c.comment);
        EXPECT_EQ(values, c.expected);
    }
}

TEST(UserList, Issue70_ScriptFileNamesTellHostsApartAndStaySafe)
{
    EXPECT_EQ(UserScriptFileName(QStringLiteral("app"), QStringLiteral("%")), QStringLiteral("app@%"));
    EXPECT_EQ(UserScriptFileName(QStringLiteral("app"), QStringLiteral("localhost")), QStringLiteral("app@localhost"));
    EXPECT_EQ(UserScriptFileName(QStringLiteral("../x"), QStringLiteral("..")), QStringLiteral("..x@_.."));
}
