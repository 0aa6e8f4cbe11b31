// An account's or role's source page turned into the statements that make it what the edited text
// says without dropping it: checked as text, the statements and what takes each back.
#include "admin/accountsource.h"

#include <gtest/gtest.h>

namespace {

std::string Steps(const TAccountChange& C)
{
    std::string out;
    for (const TAccountStep& s : C.Steps)
        out += s.SQL.toStdString() + "  <-  " + s.Undo.join(QStringLiteral(" | ")).toStdString() + "\n";
    return out;
}

const QStringList kRole = {
    QStringLiteral("create role r with admin `a`@`localhost`"),
    QStringLiteral("grant r to `m`@`%`"),
    QStringLiteral("GRANT USAGE ON *.* TO `r`"),
    QStringLiteral("GRANT SELECT, INSERT ON `db`.* TO `r`"),
    QStringLiteral("GRANT SELECT (`a`, `b`) ON `db`.`t` TO `r`"),
};

TEST(AccountSourceChange, Issue133_UnchangedTextChangesNothing)
{
    EXPECT_EQ(Steps(BuildAccountSourceChange(kRole, kRole, QStringLiteral("r"), QString(), true)), "");
    // Blanks, comments and the letter case of keywords are no change.
    QStringList same = kRole;
    same[3] = QStringLiteral("grant  select,insert on `db`.* /* x */ to `r`");
    EXPECT_EQ(Steps(BuildAccountSourceChange(kRole, same, QStringLiteral("r"), QString(), true)), "");
}

TEST(AccountSourceChange, Issue133_RoleKeptWhileGrantsAndMembersChange)
{
    QStringList edited = kRole;
    edited[0] = QStringLiteral("create role r");                                   // a keeps r, without admin
    edited[1] = QStringLiteral("grant r to `m`@`%` with admin option");             // m now administers it
    edited[3] = QStringLiteral("GRANT SELECT, UPDATE ON `db`.* TO `r`");            // INSERT out, UPDATE in
    edited[4] = QStringLiteral("GRANT SELECT (`a`) ON `db`.`t` TO `r`");            // column b out
    edited << QStringLiteral("grant r to n@localhost");                              // a new member
    const TAccountChange c = BuildAccountSourceChange(kRole, edited, QStringLiteral("r"), QString(), true);
    EXPECT_TRUE(c.Refusal.isEmpty());
    // What is added first, each taken back exactly; what is taken away last, never given back.
    EXPECT_EQ(Steps(c),
              "GRANT SELECT, UPDATE ON `db`.* TO `r`  <-  revoke UPDATE on `db`.* from `r`\n"
              "grant r to `m`@`%` with admin option  <-  revoke admin option for r from `m`@`%`\n"
              "grant r to n@localhost  <-  revoke r from n@localhost\n"
              "revoke INSERT on `db`.* from `r`  <-  \n"
              "revoke SELECT (`b`) on `db`.`t` from `r`  <-  \n"
              "revoke r from `a`@`localhost`  <-  \n");
}

TEST(AccountSourceChange, Issue133_AccountClausesByAlterUserPasswordOnlyWhenChanged)
{
    const QStringList current = {
        QStringLiteral("create user `u`@`localhost`\nidentified by password '*AB'\nrequire none\n"
                       "with max_queries_per_hour 0 max_updates_per_hour 0 max_connections_per_hour 0 "
                       "max_user_connections 0 max_statement_time 2.500000\npassword expire DEFAULT \naccount unlock"),
        QStringLiteral("GRANT USAGE ON *.* TO `u`@`localhost`"),
        QStringLiteral("GRANT ALL PRIVILEGES ON `db`.* TO `u`@`localhost` WITH GRANT OPTION"),
    };
    QStringList edited = current;
    edited[0].replace(QStringLiteral("max_user_connections 0"), QStringLiteral("max_user_connections 3"));
    EXPECT_EQ(Steps(BuildAccountSourceChange(current, edited, QStringLiteral("u"), QStringLiteral("localhost"), false)),
              "alter user `u`@`localhost`\nrequire none\nwith max_queries_per_hour 0 max_updates_per_hour 0 "
              "max_connections_per_hour 0 max_user_connections 3 max_statement_time 2.500000\npassword expire DEFAULT "
              "\naccount unlock  <-  \n");
    edited = current;
    edited[0].replace(QStringLiteral("'*AB'"), QStringLiteral("'*CD'"));
    edited[2] = QStringLiteral("GRANT SELECT ON `db`.* TO `u`@`localhost`");
    const std::string steps =
        Steps(BuildAccountSourceChange(current, edited, QStringLiteral("u"), QStringLiteral("localhost"), false));
    EXPECT_EQ(steps.substr(0, steps.find('\n')), "alter user `u`@`localhost`") << steps;
    EXPECT_NE(steps.find("identified by password '*CD'\nrequire none"), std::string::npos) << steps;
    // Told nothing of what ALL holds, ALL goes and what the text keeps comes again, after the
    // account's own clauses.
    EXPECT_NE(steps.find("account unlock  <-  \n"
                         "revoke all privileges on `db`.* from `u`@`localhost`  <-  \n"
                         "GRANT SELECT ON `db`.* TO `u`@`localhost`  <-  \n"
                         "revoke grant option on `db`.* from `u`@`localhost`  <-  \n"),
              std::string::npos)
        << steps;
    // Told what ALL holds there, the rest is taken away by name: SELECT is never taken away.
    const TAccountHeld held = [](const QString& Object) -> std::optional<QSet<QString>> {
        if (Object != QLatin1String("`db`.*"))
            return std::nullopt;
        return QSet<QString>{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("DELETE HISTORY")};
    };
    edited[0] = current[0];
    const std::string named =
        Steps(BuildAccountSourceChange(current, edited, QStringLiteral("u"), QStringLiteral("localhost"), false, {}, held));
    EXPECT_EQ(named, "revoke DELETE HISTORY, INSERT on `db`.* from `u`@`localhost`  <-  \n"
                     "revoke grant option on `db`.* from `u`@`localhost`  <-  \n");
}

// A grant of ALL over privileges held before cannot be taken back exactly: it is sent with the
// account's own clauses, after what can be.
TEST(AccountSourceChange, Issue143_AllOverHeldPrivilegesIsNotTakenBackByRevokingAll)
{
    const QStringList current = {QStringLiteral("create role r"), QStringLiteral("GRANT SELECT ON `db`.* TO `r`"),
                                 QStringLiteral("GRANT SELECT ON `db2`.* TO `r`")};
    QStringList edited = current;
    edited[1] = QStringLiteral("GRANT ALL PRIVILEGES ON `db`.* TO `r`");
    edited << QStringLiteral("GRANT INSERT ON `db3`.* TO `r`");
    edited.removeAt(2);
    EXPECT_EQ(Steps(BuildAccountSourceChange(current, edited, QStringLiteral("r"), QString(), true)),
              "GRANT INSERT ON `db3`.* TO `r`  <-  revoke INSERT on `db3`.* from `r`\n"
              "GRANT ALL PRIVILEGES ON `db`.* TO `r`  <-  \n"
              "revoke SELECT on `db2`.* from `r`  <-  \n");
}

// SHOW GRANTS for a role writes the grants of the roles it holds as well; the role's own are
// those whose grantee is the role itself.
TEST(AccountSourceChange, Issue143_OwnGrantsAreThoseGivenToTheAccount)
{
    const QStringList outer = {
        QStringLiteral("GRANT `r_w` TO `r_outer`"),
        QStringLiteral("GRANT USAGE ON *.* TO `r_outer`"),
        QStringLiteral("GRANT SELECT (`v`) ON `xr`.`t` TO `r_outer`"),
        QStringLiteral("GRANT USAGE ON *.* TO `r_w`"),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE ON `xr`.`t` TO `r_w`"),
        QStringLiteral("GRANT EXECUTE ON PROCEDURE `xr`.`p` TO `r_w`"),
        QStringLiteral("GRANT `r_x` TO `r_w` WITH ADMIN OPTION"),
        // A user of the role's name is another account.
        QStringLiteral("GRANT SELECT ON `xr`.* TO `r_outer`@`%`"),
    };
    EXPECT_EQ(OwnGrantStatements(outer, QStringLiteral("r_outer"), QString()), outer.mid(0, 3));
    const QStringList user = {
        QStringLiteral("GRANT `r_outer` TO `hx`@`%` WITH ADMIN OPTION"),
        QStringLiteral("GRANT USAGE ON *.* TO `hx`@`%` IDENTIFIED BY PASSWORD '*B69027D44F6E5EDC07F1AEAD1477967B16F28227'"),
        QStringLiteral("GRANT PROXY ON ''@'%' TO 'hx'@'%'"),
        QStringLiteral("SET DEFAULT ROLE `r_outer` FOR `hx`@`%`"),
        QStringLiteral("GRANT SELECT ON `to`.`to` TO `hx`@`%` WITH GRANT OPTION"),
    };
    EXPECT_EQ(OwnGrantStatements(user, QStringLiteral("hx"), QStringLiteral("%")), user);
    // The host in any letter case; another host is another account.
    EXPECT_EQ(OwnGrantStatements({QStringLiteral("GRANT SELECT ON *.* TO `u`@`Box`"), QStringLiteral("GRANT SELECT ON *.* TO `u`@`box2`")},
                                 QStringLiteral("u"), QStringLiteral("box")),
              QStringList{QStringLiteral("GRANT SELECT ON *.* TO `u`@`Box`")});
}

TEST(AccountSourceChange, Issue133_TextItCannotTakeBackStaysOrIsRefused)
{
    const QStringList current = {QStringLiteral("create role r"), QStringLiteral("GRANT USAGE ON *.* TO `r`"),
                                 QStringLiteral("SET DEFAULT ROLE `x` FOR `r`"), QStringLiteral("do 1")};
    QStringList edited = current;
    edited.removeLast();
    const TAccountChange refused = BuildAccountSourceChange(current, edited, QStringLiteral("r"), QString(), true);
    EXPECT_TRUE(refused.Refusal.contains(QStringLiteral("do 1"))) << refused.Refusal.toStdString();
    // A statement of its own runs as written, last; a default role taken out is set to none.
    edited = current;
    edited.removeAt(2);
    edited << QStringLiteral("create user other@localhost");
    EXPECT_EQ(Steps(BuildAccountSourceChange(current, edited, QStringLiteral("r"), QString(), true)),
              "create user other@localhost  <-  \n"
              "set default role none for `r`  <-  \n");
}

}  // namespace
