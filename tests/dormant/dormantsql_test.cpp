// The profile, role and database-link statements and catalog queries on their exact text, by
// version and account kind: the server they are written for cannot be reached, so none is asked.
#include "dormant/dblinksql.h"
#include "dormant/dormantcatalog.h"
#include "dormant/profilesql.h"
#include "dormant/rolesql.h"

#include "core/vloption.h"
#include "support/optionguard.h"

#include <gtest/gtest.h>

namespace {

QString Lines(const QStringList& SQL)
{
    // No newline follows the last line, and an empty list gives an empty string. Expected texts
    // therefore end at their final ";" and "no statement at all" compares equal to "".
    return SQL.join(QLatin1Char('\n'));
}

// Fixture for the statement tests. Members are built before the constructor's body runs, so
// m_options already exists when UseUpperName is changed. The option is set because the expected
// texts depend on how names are written: REMOTE.WORLD appears in backquotes, x without them.
class DormantSqlTest : public ::testing::Test {
protected:
    DormantSqlTest() { G_Option.UseUpperName = false; }
    testsupport::OptionGuard m_options;
};

TEST_F(DormantSqlTest, Issue95_CatalogTexts)
{
    EXPECT_EQ(ProfileQuery(), QStringLiteral("SELECT RESOURCE_NAME,LIMIT FROM DBA_PROFILES WHERE PROFILE = :NAME"));
    // The flag picks the view: true reads DBA_DB_LINKS, false ALL_DB_LINKS, with the same columns
    // and binds.
    EXPECT_EQ(DBLinkQuery(true), QStringLiteral("SELECT USERNAME, HOST FROM DBA_DB_LINKS WHERE OWNER = :OWNER AND DB_LINK = :NAME"));
    EXPECT_EQ(DBLinkQuery(false), QStringLiteral("SELECT USERNAME, HOST FROM ALL_DB_LINKS WHERE OWNER = :OWNER AND DB_LINK = :NAME"));
    EXPECT_EQ(DBLinkDomainQuery(), QStringLiteral("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'db_domain'"));
    EXPECT_EQ(DBLinkTestQuery(QStringLiteral("REMOTE.WORLD")), QStringLiteral("SELECT COUNT(*) FROM DUAL@`REMOTE.WORLD`"));

    // 120000 lies just below the version from which the TYPE column is read; 120100 further down
    // is on the other side.
    const TRoleQueries old = RoleQueries(120000);
    EXPECT_EQ(old.User, QStringLiteral("SELECT PASSWORD_REQUIRED from DBA_ROLES WHERE ROLE = :NAME"));
    EXPECT_EQ(old.Role, QStringLiteral("SELECT ROLE FROM DBA_ROLES ORDER BY ROLE"));
    EXPECT_EQ(old.UserRole, QStringLiteral("SELECT GRANTED_ROLE, ADMIN_OPTION FROM DBA_ROLE_PRIVS WHERE GRANTEE = :NAME ORDER BY "
                                           "GRANTED_ROLE"));
    EXPECT_EQ(old.Sys, QStringLiteral("SELECT NAME FROM SYSTEM_PRIVILEGE_MAP ORDER BY NAME"));
    EXPECT_EQ(old.UserSys,
              QStringLiteral("SELECT PRIVILEGE, ADMIN_OPTION FROM DBA_SYS_PRIVS WHERE GRANTEE = :NAME ORDER BY PRIVILEGE"));
    // Below 120100 the type is worked out from the privilege: READ and WRITE mean a directory. The
    // result keeps the name TYPE and the fifth place, so RoleObjectPrivilege can take rows of
    // either query.
    EXPECT_EQ(old.UserObj, QStringLiteral("SELECT OWNER, TABLE_NAME, RPAD(PRIVILEGE, 10), GRANTABLE, CASE WHEN TRIM(PRIVILEGE) "
                                          "IN ('READ', 'WRITE') THEN 'DIRECTORY' ELSE '' END AS TYPE FROM DBA_TAB_PRIVS WHERE "
                                          "GRANTEE = :NAME ORDER BY OWNER, TABLE_NAME, PRIVILEGE"));
    EXPECT_EQ(RoleQueries(120100).UserObj,
              QStringLiteral("SELECT OWNER, TABLE_NAME, RPAD(PRIVILEGE, 10), GRANTABLE, TYPE FROM DBA_TAB_PRIVS WHERE GRANTEE = "
                             ":NAME ORDER BY OWNER, TABLE_NAME, PRIVILEGE"));
    // A MySQL server's version number lies below both thresholds.
    EXPECT_EQ(RoleQueries(804).UserObj, old.UserObj);
}

TEST_F(DormantSqlTest, Issue95_ProfileRowsAndLines)
{
    // Rows are laid over a default definition. PRIVATE_SGA is turned from bytes into K, 1536 /
    // 1024 = 1.5; an unlimited verify function becomes NULL; ".5" gets its leading zero; a
    // resource name that is not known is passed over.
    const TProfileDef def = ProfileFromRows(TProfileDef(), {{"PRIVATE_SGA", "1536"},
                                                            {"PASSWORD_VERIFY_FUNCTION", "UNLIMITED"},
                                                            {"PASSWORD_ROLLOVER_TIME", ".5"},
                                                            {"NOT_A_LIMIT", "7"}});
    EXPECT_EQ(def.Limits[plPrivateSGA], QStringLiteral("1.5"));
    EXPECT_EQ(def.Limits[plVerifyFunction], QStringLiteral("NULL"));
    EXPECT_EQ(def.Limits[plRollover], QStringLiteral("0.5"));
    // A limit without a row keeps the value of the definition passed in.
    EXPECT_EQ(def.Limits[0], QStringLiteral("DEFAULT"));

    // The text of the limit decides on the suffix: 1024 gets a K, while UNLIMITED and 0 are
    // written as they stand.
    const struct {
        const char* text;
        const char* line;
    } sga[] = {{"1024", "PRIVATE_SGA 1024K"}, {"1.5", "PRIVATE_SGA 1.5"}, {"UNLIMITED", "PRIVATE_SGA UNLIMITED"}, {"0", "PRIVATE_SGA 0"}};
    for (const auto& c : sga) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProfileLimitLine(plPrivateSGA, QString::fromLatin1(c.text)), QString::fromLatin1(c.line));
    }

    // Password limits from 80000, the rollover from 210000; an empty limit never.
    TProfileDef all;
    all.Name = QStringLiteral("app");
    all.Limits[3] = QString();
    all.Limits[plRollover] = QStringLiteral("1");
    QStringList sql;
    BuildProfileCreate(all, 210000, sql);
    // One heading line, the limits, one closing ";". There are 17 limits at this version and
    // number 3, IDLE_TIME, was emptied, which leaves 16.
    EXPECT_EQ(sql.size(), 1 + 16 + 1);
    EXPECT_FALSE(sql.join(u'\n').contains(QStringLiteral("IDLE_TIME")));
    // The rollover is the last limit, so it stands just before the closing ";".
    EXPECT_EQ(sql[sql.size() - 2], QStringLiteral("PASSWORD_ROLLOVER_TIME 1"));
    sql.clear();
    BuildProfileCreate(all, 80000, sql);
    // Without the rollover one line fewer: 15 limits.
    EXPECT_EQ(sql.size(), 1 + 15 + 1);
    sql.clear();
    BuildProfileCreate(all, 79999, sql);
    // Below 80000 the seven other password limits go as well: 15 - 7 = 8, the nine resource limits
    // less the emptied one.
    EXPECT_EQ(sql.size(), 1 + 8 + 1);
}

TEST_F(DormantSqlTest, Issue95_ProfileAlterLeavesEmptiedLimitsOut)
{
    TProfileDef saved;
    saved.Name = QStringLiteral("APP");
    TProfileDef now = saved;
    // ALTER compares the two definitions and writes the differences. Of the three changes made
    // here one reaches the text: 3 is a resource limit with a new value, 0 is empty, and 10 is a
    // password limit while the version is 70000.
    now.Limits[3] = QStringLiteral("30");
    now.Limits[0] = QString();                       // emptied: not written, as CREATE leaves it out
    now.Limits[10] = QStringLiteral("5");            // a password limit below its version
    QStringList sql;
    BuildProfileAlter(saved, now, 70000, sql);
    EXPECT_EQ(Lines(sql), QStringLiteral("ALTER PROFILE `APP` LIMIT\nIDLE_TIME 30\n;"));
    sql.clear();
    // With limit 3 back at its saved value the definitions still differ in 0 and 10, but neither
    // can be written. The heading must then be left out too, or a bare ALTER PROFILE would be
    // sent.
    now.Limits[3] = saved.Limits[3];
    BuildProfileAlter(saved, now, 70000, sql);
    EXPECT_TRUE(sql.isEmpty());
    EXPECT_EQ(ProfileDropStatement(QStringLiteral("APP"), true), QStringLiteral("DROP PROFILE `APP` CASCADE"));
}

TEST_F(DormantSqlTest, Issue95_RoleStatements)
{
    TRoleDef saved;
    saved.Name = QStringLiteral("OPS");
    // The first flag says whether the role is granted, the second whether with the admin option.
    // R2 is a box that is not ticked: it belongs to the list but yields no GRANT.
    saved.Roles = {{QStringLiteral("R1"), true, true}, {QStringLiteral("R2"), false, false}, {QStringLiteral("R3"), true, false}};
    saved.Privileges = {{QStringLiteral("CREATE SESSION"), true, false}, {QStringLiteral("CREATE TABLE"), false, false}};
    saved.Objects = {{QStringLiteral("SELECT ON `SCOTT`.`EMP`"), true}};

    // One edit made to the saved role, and the whole text the ALTER must then have.
    struct Case {
        const char* name;
        std::function<void(TRoleDef&)> edit;
        const char* expected;
    };
    // Taking away the admin option needs two statements: the role is revoked, then granted without
    // the option. The other order would leave the role revoked. Adding a privilege with the option
    // takes a single GRANT, and an unchanged definition gives no text, so ticking and clearing a
    // box sends nothing.
    const Case cases[] = {
        {"admin option taken away", [](TRoleDef& d) { d.Roles[0].Admin = false; },
         "REVOKE `R1` FROM `OPS`\n;\nGRANT `R1` TO `OPS`\n;"},
        {"left box cleared", [](TRoleDef& d) { d.Roles[2] = {QStringLiteral("R3"), false, false}; }, "REVOKE `R3` FROM `OPS`\n;"},
        {"privilege with admin option", [](TRoleDef& d) { d.Privileges[1] = {QStringLiteral("CREATE TABLE"), true, true}; },
         "GRANT CREATE TABLE TO `OPS` WITH ADMIN OPTION\n;"},
        {"ticked and cleared again", [](TRoleDef&) {}, ""},
        {"external", [](TRoleDef& d) { d.Auth = raExternal; }, "ALTER ROLE `OPS`\nIDENTIFIED EXTERNALLY\n;"},
        {"password typed", [](TRoleDef& d) { d.Auth = raPassword, d.Password = QStringLiteral("tiger"); },
         "ALTER ROLE `OPS`\nIDENTIFIED BY tiger\n;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy; otherwise the edits of earlier cases would add to the
        // expected text.
        TRoleDef now = saved;
        c.edit(now);
        QStringList sql;
        BuildRoleAlter(saved, now, sql);
        EXPECT_EQ(Lines(sql), QString::fromUtf8(c.expected));
    }

    QStringList sql;
    // CREATE writes the identification first, then the roles, the system privileges and the object
    // privileges, since a grant needs the role to exist. R2 and CREATE TABLE are not granted and
    // do not appear. The flag of an object privilege gives WITH GRANT OPTION, not WITH ADMIN
    // OPTION.
    BuildRoleCreate(saved, sql);
    EXPECT_EQ(Lines(sql), QStringLiteral("CREATE ROLE `OPS`\nNOT IDENTIFIED\n;\nGRANT `R1` TO `OPS` WITH ADMIN OPTION\n;\n"
                                         "GRANT `R3` TO `OPS`\n;\nGRANT CREATE SESSION TO `OPS`\n;\n"
                                         "GRANT SELECT ON `SCOTT`.`EMP` TO `OPS` WITH GRANT OPTION\n;"));
    // A stored password is never read back: the clause is left without one, never with blanks.
    saved.Auth = raPassword;
    EXPECT_EQ(RoleIdentification(saved), QStringLiteral("IDENTIFIED BY"));

    // The row has the column order of the UserObj query. The blanks come from its RPAD to 10 and
    // must go. A directory is written with the word DIRECTORY and without its owner, SYS; the
    // table below keeps its owner.
    EXPECT_EQ(RoleObjectPrivilege({"SYS", "DATA_DIR", "READ      ", "NO", "DIRECTORY"}).Text,
              QStringLiteral("READ ON DIRECTORY `DATA_DIR`"));
    EXPECT_EQ(RoleObjectPrivilege({"SCOTT", "EMP", "SELECT    ", "YES", ""}).Text, QStringLiteral("SELECT ON `SCOTT`.`EMP`"));
    // With both flags set the two clauses follow the grantee in this order.
    EXPECT_EQ(RoleRevokeStatement(QStringLiteral("OPS"), QStringLiteral("READ ON DIRECTORY `DATA_DIR`"), true, true),
              QStringLiteral("REVOKE READ ON DIRECTORY `DATA_DIR` FROM `OPS` CASCADE CONSTRAINTS FORCE"));
}

TEST_F(DormantSqlTest, Issue95_DBLinkStatements)
{
    // CREATE and DROP are built from the same definition, so both must agree on the name and on
    // PUBLIC.
    struct Case {
        const char* name;
        TDBLinkDef def;
        const char* create;
        const char* drop;
    };
    // The fields are owner, name, public flag, user, password and connect string. Empty ones drop
    // their clause: no user means neither CONNECT TO nor IDENTIFIED BY, no connect string means no
    // USING. HR without a password keeps a bare IDENTIFIED BY, while CURRENT_USER gets none. A
    // quote inside the connect string is doubled, it's becoming 'it''s'.
    const Case cases[] = {
        {"private", {"SCOTT", "REMOTE.WORLD", false, "HR", "tiger", "orcl"},
         "CREATE DATABASE LINK `REMOTE.WORLD`\nCONNECT TO `HR`\nIDENTIFIED BY tiger\nUSING 'orcl'\n;",
         "DROP DATABASE LINK `REMOTE.WORLD`\n;"},
        {"public", {"PUBLIC", "PUB", true, "CURRENT_USER", "", "pubdb"},
         "CREATE PUBLIC DATABASE LINK `PUB`\nCONNECT TO `CURRENT_USER`\nUSING 'pubdb'\n;", "DROP PUBLIC DATABASE LINK `PUB`\n;"},
        {"no user, quoted connect string", {"SCOTT", "x", false, "", "", "it's"}, "CREATE DATABASE LINK x\nUSING 'it''s'\n;",
         "DROP DATABASE LINK x\n;"},
        {"password not typed", {"SCOTT", "x", false, "HR", "", ""}, "CREATE DATABASE LINK x\nCONNECT TO `HR`\nIDENTIFIED BY\n;",
         "DROP DATABASE LINK x\n;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList create, drop;
        BuildDBLinkCreate(c.def, create);
        BuildDBLinkDrop(c.def, drop);
        EXPECT_EQ(Lines(create), QString::fromUtf8(c.create));
        EXPECT_EQ(Lines(drop), QString::fromUtf8(c.drop));
    }
    // A name without a dot is trimmed, put in upper case and given the domain; without a domain
    // nothing is appended. A name that has a dot counts as complete and keeps its case, so
    // remote.x does not become REMOTE.X.EXAMPLE.COM.
    EXPECT_EQ(DBLinkFullName(QStringLiteral(" remote "), QStringLiteral("example.com")), QStringLiteral("REMOTE.EXAMPLE.COM"));
    EXPECT_EQ(DBLinkFullName(QStringLiteral("remote"), QString()), QStringLiteral("REMOTE"));
    EXPECT_EQ(DBLinkFullName(QStringLiteral("remote.x"), QStringLiteral("example.com")), QStringLiteral("remote.x"));
}

TEST_F(DormantSqlTest, Issue95_PasswordsMaskedInShownCopies)
{
    // The mask must cover the whole password: one with a blank in backquotes, a bare word, and
    // 'a''b', where the doubled quote does not end the string. With nothing after BY the search
    // must stop at the line's end, or USING on the next line would be masked. The case of the
    // keywords is kept, and IDENTIFIED EXTERNALLY holds no password.
    const struct {
        const char* statement;
        const char* shown;
    } cases[] = {
        {"ALTER ROLE `OPS`\nIDENTIFIED BY `Se cret`\n;", "ALTER ROLE `OPS`\nIDENTIFIED BY '***'\n;"},
        {"CONNECT TO `HR`\nIDENTIFIED BY tiger\nUSING 'orcl'", "CONNECT TO `HR`\nIDENTIFIED BY '***'\nUSING 'orcl'"},
        {"identified by 'a''b'", "identified by '***'"},
        {"CONNECT TO `HR`\nIDENTIFIED BY\nUSING 'orcl'", "CONNECT TO `HR`\nIDENTIFIED BY\nUSING 'orcl'"},
        {"IDENTIFIED EXTERNALLY", "IDENTIFIED EXTERNALLY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(MaskIdentifiedBy(QString::fromUtf8(c.statement)), QString::fromUtf8(c.shown));
    }
}

}  // namespace
