// The account value's statements without a server: the catalog query of each server family,
// the reading of a catalog row, CREATE, ALTER and DROP USER by version, the checks in their
// order, and the masking of passwords in what is shown.
#include "admin/userdefinition.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks the text and values the account code produces, with no server involved. Most tests start
// from NewAccount() or Loaded(), change a few fields and compare the resulting script, a list of
// lines, with the exact text expected for one of the server constants. The query test and the row
// test belong together, because the row is read by the column positions the query lays down. The
// PrintTo overloads make GoogleTest show strings and lists as readable text when a comparison
// fails.
inline void PrintTo(const QString& S, std::ostream* Out)
{
    *Out << '"' << S.toStdString() << '"';
}
// Both overloads stay outside the anonymous namespace: GoogleTest finds PrintTo by
// argument-dependent lookup, which searches the global namespace where the Qt types live.
inline void PrintTo(const QStringList& L, std::ostream* Out)
{
    *Out << '"' << L.join(QStringLiteral(" | ")).toStdString() << '"';
}

namespace {

// The first two numbers are the version in short and long form, then come the TiDB and the MariaDB
// flag. 80018, 80019 and 80021 are chosen around the points where the text changes: 80019 brings
// the failed-login data, 80021 the comment and the attributes.
const TUserServer kMy57{507, 50744, false, false, true};
const TUserServer kMy80{800, 80018, false, false, true};
const TUserServer kMy8019{800, 80019, false, false, true};
const TUserServer kMy8021{800, 80021, false, false, true};
const TUserServer kTiDB{507, 50725, true, false, true};
const TUserServer kMaria{507, 50799, false, true, true};

// The smallest account that passes the checks for a new one: name, host and two equal passwords.
// The rest keeps the defaults of TUserDef, which the scripts show as "require none", limits of 0,
// default expiry and "account unlock".
TUserDef NewAccount()
{
    TUserDef d;
    d.User = QStringLiteral("app");
    d.Host = QStringLiteral("%");
    d.Password1 = d.Password2 = QStringLiteral("pw");
    return d;
}

// An account as the catalog gave it: the password boxes hold the placeholder.
TUserDef Loaded()
{
    // The placeholder means "password not changed". The credential itself is in AuthString, which
    // is optional: a test resets it to stand for an account whose credential is not known.
    TUserDef d = NewAccount();
    d.Password1 = d.Password2 = C_UNCHANGED_PASSWORD;
    d.Plugin = QStringLiteral("mysql_native_password");
    d.AuthString = QByteArray("*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19");
    return d;
}

// All four limits are written even when they are 0, so this line is expected in every complete
// CREATE script below.
const QString kLimits0 = QStringLiteral(
    "with max_queries_per_hour 0 max_updates_per_hour 0 max_connections_per_hour 0 max_user_connections 0");

}  // namespace

// The select lists share one column order, and a value that is not read from a server is selected
// as null to hold its place. The failed-login data is therefore in slot 17 (counted from 0) for
// 80019 and 80021 alike. 80021 adds the attributes in slot 19, and MariaDB the statement time in
// slot 20.
TEST(UserAccountQuery, TextPerServerFamily)
{
    const QString tail = QStringLiteral(" from mysql.user where Host = :HOST and User = :USER");
    const QString base57 = QStringLiteral(
        "select Host, User, plugin, ssl_type, x509_issuer, x509_subject, ssl_cipher, max_questions, max_updates, "
        "max_connections, max_user_connections, account_locked, password_expired, ");
    EXPECT_EQ(UserAccountQuery(kMy57), base57 + QStringLiteral("null, null, null, null, null, null") + tail);
    // 80018 still gets the 5.7 text; the first difference comes at 80019.
    EXPECT_EQ(UserAccountQuery(kMy80), UserAccountQuery(kMy57));
    EXPECT_EQ(UserAccountQuery(kMy8019),
              base57 + QStringLiteral("null, null, null, null, User_attributes->>\"$.Password_locking\", null") + tail);
    EXPECT_EQ(UserAccountQuery(kTiDB),
              QStringLiteral("select Host, User, plugin, null, null, null, null, null, null, null, null, account_locked, "
                             "password_expired, null, null, null, null, null, null")
                  + tail);
    // Both joined tables have host and user columns, so the names need the aliases a and b.
    EXPECT_EQ(UserAccountQuery(kMy8021),
              QStringLiteral(
                  "select a.Host, a.User, a.plugin, a.ssl_type, a.x509_issuer, a.x509_subject, a.ssl_cipher, "
                  "a.max_questions, a.max_updates, a.max_connections, a.max_user_connections, a.account_locked, "
                  "a.password_expired, a.password_lifetime, a.Password_reuse_history, a.Password_reuse_time, "
                  "a.Password_require_current, a.User_attributes->>\"$.Password_locking\", "
                  "b.ATTRIBUTE->>\"$.comment\", ATTRIBUTE from mysql.user a inner join "
                  "information_schema.user_attributes b on a.Host = b.HOST and a.User = b.USER where a.Host = :HOST "
                  "and a.User = :USER"));
    // TiDB from 8.0.21 on takes the first row of the table, as any server does.
    EXPECT_EQ(UserAccountQuery({800, 80021, true, false, true}), UserAccountQuery(kMy8021));
    // MariaDB keeps the lock, the lifetime and the statement time in the JSON column Priv of
    // mysql.global_priv. The query brings them into the MySQL form: the lock becomes 'Y' or 'N',
    // and a lifetime of '-1' becomes null, so it is not taken for a number of days.
    EXPECT_EQ(UserAccountQuery(kMaria),
              QStringLiteral("select Host, User, plugin, ssl_type, x509_issuer, x509_subject, ssl_cipher, max_questions, "
                             "max_updates, max_connections, max_user_connections, (select case when "
                             "json_value(p.Priv, '$.account_locked') in ('true', '1') then 'Y' else 'N' end from "
                             "mysql.global_priv p where p.Host = u.Host and p.User = u.User), password_expired, "
                             "(select nullif(json_value(p.Priv, '$.password_lifetime'), '-1') from mysql.global_priv p "
                             "where p.Host = u.Host and p.User = u.User), null, null, null, null, null, null, "
                             "(select json_value(p.Priv, '$.max_statement_time') from mysql.global_priv p where p.Host = "
                             "u.Host and p.User = u.User) from mysql.user u where Host = :HOST and User = :USER"));
}

// One row with every slot filled is read for 80021; copies with single slots changed are then read
// for older versions, to show which slots those ignore.
TEST(ApplyUserAccountRow, ReadsEverySlotAsTheControlsTakeIt)
{
    // The order is that of the 80021 query, 20 values from Host in slot 0 to ATTRIBUTE in slot 19.
    // The code below replaces slots 12 (expired), 13 (lifetime), 16 (require current) and 17
    // (failed-login data) by number, so a new column in between would shift them.
    const QStringList row = {QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("caching_sha2_password"),
                             QStringLiteral("SPECIFIED"), QStringLiteral("/CN=ca"), QStringLiteral("/CN=me"),
                             QStringLiteral("AES"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("30"),
                             QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("N"),
                             QStringLiteral(R"({"failed_login_attempts": 3, "password_lock_time_days": -1})"),
                             QStringLiteral("hello"),
                             QStringLiteral(R"({"comment": "hello", "n": 1, "s": "x\"y", "o": {"k": [1, 2]}})")};
    TUserDef d;
    ApplyUserAccountRow(d, row, kMy8021);
    EXPECT_EQ(d.Password1, C_UNCHANGED_PASSWORD);
    EXPECT_EQ(d.Password2, C_UNCHANGED_PASSWORD);
    EXPECT_EQ(d.Host, QStringLiteral("h"));
    EXPECT_EQ(d.Plugin, QStringLiteral("caching_sha2_password"));
    EXPECT_EQ(d.SSL, usSpecified);
    EXPECT_EQ(d.Issuer + d.Subject + d.Cipher, QStringLiteral("/CN=ca/CN=meAES"));
    EXPECT_EQ(QStringList({d.MaxQueries, d.MaxUpdates, d.MaxConnections, d.MaxUserConnections}),
              QStringList({"1", "2", "3", "4"}));
    EXPECT_TRUE(d.Locked);
    // Slot 12 is "N" and slot 13 is "30": not expired now, but after an interval of 30 days.
    EXPECT_EQ(d.PassExpire, ueInterval);
    EXPECT_EQ(d.PassExpireDays, QStringLiteral("30"));
    EXPECT_EQ(d.PassHistory, uhCount);
    EXPECT_EQ(d.PassHistoryCount, QStringLiteral("5"));
    EXPECT_EQ(d.PassReuse, urDays);
    EXPECT_EQ(d.PassReuseDays, QStringLiteral("7"));
    // "N" in slot 16 means optional and "Y" required; the cases below show that an empty or
    // unknown value means default.
    EXPECT_EQ(d.PassRequire, uqOptional);
    EXPECT_TRUE(d.PassFailed);
    EXPECT_EQ(d.PassFailedCount, QStringLiteral("3"));
    EXPECT_TRUE(d.PassLock);
    // A password_lock_time_days of -1 stands for UNBOUNDED; a positive number such as the 4
    // further down is a count of days.
    EXPECT_EQ(d.PassLockKind, ulUnbounded);
    EXPECT_EQ(d.Comment, QStringLiteral("hello"));
    // Each member keeps its JSON value: numbers stay numbers, nested objects stay whole.
    EXPECT_EQ(d.Attribute, QStringLiteral(R"({"n": 1, "s": "x\"y", "o": {"k":[1,2]}})"));
    // The stored member names are kept so that the ALTER script can tell later which ones were
    // removed.
    EXPECT_EQ(d.AttributeKeys, QStringList({"n", "s", "o"}));

    // Expiry and the other choices by their slots; the locking and attributes only where the
    // version has them.
    struct Case {
        const char* name;
        QString expired, lifetime, require;
        int expire, requireIndex;
    };
    // The expired flag wins over the lifetime: "Y" with "30" gives ueNow, not an interval. With
    // "N", an empty lifetime means default and "0" means never.
    for (const Case& c : {Case{"expired", "Y", "30", "Y", ueNow, uqRequired},
                          Case{"default", "N", "", "", ueDefault, uqDefault},
                          Case{"never", "N", "0", "odd", ueNever, uqDefault}}) {
        SCOPED_TRACE(c.name);
        QStringList r = row;
        r[12] = c.expired;
        r[13] = c.lifetime;
        r[16] = c.require;
        TUserDef e;
        // The row still carries failed-login data, a comment and attributes, but for 5.7 these
        // must be ignored, as the last three checks confirm.
        ApplyUserAccountRow(e, r, kMy57);
        EXPECT_EQ(e.PassExpire, c.expire);
        EXPECT_EQ(e.PassRequire, c.requireIndex);
        EXPECT_FALSE(e.PassFailed);
        EXPECT_TRUE(e.Comment.isEmpty());
        EXPECT_TRUE(e.Attribute.isEmpty());
    }
    TUserDef stored;
    QStringList r = row;
    // Only the lock time is stored, so the failed-login box must stay off while the 4 days are
    // still read.
    r[17] = QStringLiteral(R"({"password_lock_time_days": 4})");
    ApplyUserAccountRow(stored, r, kMy8019);
    EXPECT_FALSE(stored.PassFailed);
    EXPECT_EQ(stored.PassLockKind, ulDays);
    EXPECT_EQ(stored.PassLockDays, QStringLiteral("4"));
}

// Each list entry is one line of the script, and the closing ";" is an entry of its own. The
// password options share a single line.
TEST(BuildUserCreateScript, GoldenTextPerVersion)
{
    TUserDef d = NewAccount();
    d.PassFailed = true;
    d.PassFailedCount = QStringLiteral("3");
    d.PassLock = true;
    d.PassLockKind = ulUnbounded;
    d.Comment = QStringLiteral("it's");
    d.Attribute = QStringLiteral(R"({"a": 1})");
    // Names are quoted only where needed: app stays bare, while % gets backquotes.
    const QStringList head = {QStringLiteral("create user app@`%`"), QStringLiteral("identified by 'pw'"),
                              QStringLiteral("require none"), kLimits0};
    // Failed-login parts, comment and attribute lines follow the boxes; the editor keeps those
    // boxes disabled where the version lacks them.
    TUserDef plain = NewAccount();
    // 5.7 knows only the expiry among the password options. Each option ends with a space, which
    // is why the expected line has one at its end.
    EXPECT_EQ(BuildUserCreateScript(plain, kMy57),
              head + QStringList({"password expire DEFAULT ", "account unlock", ";"}));
    EXPECT_EQ(BuildUserCreateScript(plain, kTiDB), BuildUserCreateScript(plain, kMy57));
    // From 8.0 on, history, reuse interval and require current are written too, as DEFAULT when
    // nothing was chosen.
    EXPECT_EQ(BuildUserCreateScript(plain, kMy80),
              head + QStringList({"password expire DEFAULT password history DEFAULT password reuse interval DEFAULT "
                                  "password require current DEFAULT ",
                                  "account unlock", ";"}));
    // The attributes follow in a second statement, after the ";" of the first, while the comment
    // is part of CREATE USER. The quote in it's is doubled for SQL.
    EXPECT_EQ(BuildUserCreateScript(d, kMy8021),
              head + QStringList({"password expire DEFAULT password history DEFAULT password reuse interval DEFAULT "
                                  "password require current DEFAULT failed_login_attempts 3 password_lock_time "
                                  "UNBOUNDED ",
                                  "account unlock", "comment 'it''s'", ";",
                                  R"(alter user app@`%` attribute '{"a": 1}')", ";"}));

    // Every other choice of the lists.
    TUserDef o = NewAccount();
    o.Plugin = QStringLiteral("mysql_native_password");
    // uaAs writes "as" in place of "by", so the text of the password box is passed on as a stored
    // credential and not as a plain password.
    o.Auth = uaAs;
    o.SSL = usSpecified;
    // In C++ this is /CN=a\b with one backslash; the SQL literal has to double it, and the
    // expected string doubles each of those again.
    o.Subject = QStringLiteral("/CN=a\\b");
    o.Locked = true;
    // ueNow adds no word after "password expire", and neither does uqRequired after "password
    // require current". That leaves the two double spaces in the expected line.
    o.PassExpire = ueNow;
    o.PassHistory = uhCount;
    o.PassHistoryCount = QStringLiteral("4");
    o.PassReuse = urDays;
    o.PassReuseDays = QStringLiteral("9");
    o.PassRequire = uqRequired;
    // The lock time is written without failed_login_attempts here, as each of the two boxes works
    // by itself.
    o.PassLock = true;
    o.PassLockDays = QStringLiteral("2");
    EXPECT_EQ(BuildUserCreateScript(o, kMy8019),
              QStringList({"create user app@`%`", "identified with mysql_native_password as 'pw'",
                           "require subject '/CN=a\\\\b'", kLimits0,
                           "password expire  password history 4 password reuse interval 9 day password require "
                           "current  password_lock_time 2 ",
                           "account lock", ";"}));
    o.SSL = usSpecified;
    o.Subject.clear();
    EXPECT_EQ(BuildUserCreateScript(o, kMy57).value(2), QStringLiteral("require"));
    o.SSL = usX509;
    o.PassLock = false;
    o.PassExpire = ueInterval;
    o.PassExpireDays = QStringLiteral("30");
    // value(n) gives an empty string past the end of the list, so a script that is too short fails
    // the comparison instead of stopping the run.
    EXPECT_EQ(BuildUserCreateScript(o, kMy57).value(2), QStringLiteral("require x509"));
    EXPECT_EQ(BuildUserCreateScript(o, kMy57).value(4), QStringLiteral("password expire interval 30 day "));
}

TEST(BuildUserCreateScript, Issue69_LoadedAccountKeepsItsStoredCredential)
{
    // The placeholder of the password boxes is never written as a password.
    TUserDef d = Loaded();
    // A known credential is written back with "as", so the new account gets the same password
    // without anyone knowing it.
    EXPECT_EQ(BuildUserCreateScript(d, kMy57).value(1),
              QStringLiteral("identified with mysql_native_password as '*2470C0C06DEE42FD1618BB99005ADCA2EC9D1E19'"));
    d.Plugin = QStringLiteral("caching_sha2_password");
    // The length is given because the value holds raw bytes. Its 11 bytes appear in the expected
    // hex literal in order: 24 41 24 30 30 35 24 01 7F 27 78.
    d.AuthString = QByteArray("$A$005$\x01\x7f'x", 11);
    EXPECT_EQ(BuildUserCreateScript(d, kMy8021).value(1),
              QStringLiteral("identified with caching_sha2_password as X'24412430303524017F2778'"));
    // Without a known credential the script starts with a comment line, which moves the other
    // lines down by one. The "identified" clause is left out, and the account is created locked
    // although d.Locked is not set; otherwise it would be open with no password.
    d.AuthString.reset();
    const QStringList unknown = BuildUserCreateScript(d, kMy57);
    EXPECT_TRUE(unknown.value(0).startsWith(QStringLiteral("-- ")));
    EXPECT_EQ(unknown.value(1), QStringLiteral("create user app@`%`"));
    EXPECT_EQ(unknown.value(2), QStringLiteral("require none"));
    EXPECT_EQ(unknown.value(5), QStringLiteral("account lock"));
    EXPECT_FALSE(unknown.join(QLatin1Char('\n')).contains(QStringLiteral("identified")));
}

// The script is the difference between the loaded and the edited account. A clause without a
// change does not appear, and the clauses keep the order they have in CREATE.
TEST(BuildUserAlterScript, OnlyTheChangedParts)
{
    const TUserDef old = Loaded();
    // With no change the list is empty, not a bare "alter user" line, so a caller can take an
    // empty list as nothing to do.
    EXPECT_TRUE(BuildUserAlterScript(old, old, kMy8021).isEmpty());

    TUserDef d = old;
    // The limits are one clause: changing a single one writes all four, the others with the values
    // they already had.
    d.MaxUpdates = QStringLiteral("5");
    EXPECT_EQ(BuildUserAlterScript(old, d, kMy57),
              QStringList({"alter user app@`%`",
                           "with max_queries_per_hour 0 max_updates_per_hour 5 max_connections_per_hour 0 "
                           "max_user_connections 0",
                           ";"}));
    d = old;
    // The new password is written with the plugin of the account, so the account does not fall
    // back to the server's default plugin.
    d.Password1 = d.Password2 = QStringLiteral("n'w");
    d.Locked = true;
    d.PassExpire = ueInterval;
    d.PassExpireDays = QStringLiteral("30");
    EXPECT_EQ(BuildUserAlterScript(old, d, kMy57),
              QStringList({"alter user app@`%`", "identified with mysql_native_password by 'n''w'",
                           "password expire interval 30 day ", "account lock", ";"}));
    d = old;
    d.SSL = usSpecified;
    EXPECT_EQ(BuildUserAlterScript(old, d, kMy57), QStringList({"alter user app@`%`", "require", ";"}));
    d = old;
    d.PassFailed = true;
    d.PassFailedCount = QStringLiteral("2");
    // Unlike the limits, the password options are written one by one: require current and failed
    // attempts appear, while the unchanged expiry, history and reuse interval do not.
    d.PassRequire = uqOptional;
    EXPECT_EQ(BuildUserAlterScript(old, d, kMy8019),
              QStringList({"alter user app@`%`", "password require current OPTIONAL failed_login_attempts 2 ", ";"}));
}

TEST(BuildUserAlterScript, Issue69_ClearedCommentAndAttributesAreWritten)
{
    TUserDef old = Loaded();
    old.Comment = QStringLiteral("note");
    old.Attribute = QStringLiteral(R"({"a": 1, "b": {"c":true}})");
    // These are the names as loaded. They are set by hand here because no row is read in this
    // test.
    old.AttributeKeys = {QStringLiteral("a"), QStringLiteral("b")};
    TUserDef d = old;
    d.Comment.clear();
    // MySQL merges the given attributes into the stored ones, so leaving a member out would keep
    // it. Removing it takes an explicit null, here for both a and b.
    d.Attribute.clear();
    EXPECT_EQ(BuildUserAlterScript(old, d, kMy8021),
              QStringList({"alter user app@`%`", "comment ''", ";",
                           R"(alter user app@`%` attribute '{"a": null, "b": null}')", ";"}));
    // A member taken out of the box is removed too; the others go as typed.
    d = old;
    // b is unchanged, d is new and a is gone, so "a": null is added after the typed members. As
    // nothing else changed, the attribute statement stands alone without a first ALTER.
    d.Attribute = QStringLiteral(R"({"b": {"c":true}, "d": "x"})");
    EXPECT_EQ(BuildUserAlterScript(old, d, kMy8021),
              QStringList({R"(alter user app@`%` attribute '{"b": {"c":true}, "d": "x", "a": null}')", ";"}));
}

// MariaDB signs an account in more than one way (IDENTIFIED VIA a USING … OR b): a new password
// replaces the way it belongs to (the account's plugin) and keeps the others as the server wrote
// them.
TEST(BuildUserAlterScript, Issue143_NewPasswordKeepsTheOtherWaysOfSigningIn)
{
    // In each row the loaded plugin is mysql_native_password, from Loaded(), so that way is the
    // one replaced, even where the box now says ed25519. The ways that stay keep their place and
    // their spelling, as in pam USING 'vlm', while the rewritten part is in lower case.
    const struct {
        const char* stored;
        const char* plugin;  // in the box after the edit
        const char* expected;
    } cases[] = {
        {"IDENTIFIED VIA mysql_native_password USING '*92' OR unix_socket", "mysql_native_password",
         "identified via mysql_native_password using password('n''w') or unix_socket"},
        {"IDENTIFIED VIA unix_socket OR mysql_native_password USING '*B4'", "mysql_native_password",
         "identified via unix_socket or mysql_native_password using password('n''w')"},
        {"IDENTIFIED VIA unix_socket OR mysql_native_password USING '*B4' OR pam USING 'vlm'", "mysql_native_password",
         "identified via unix_socket or mysql_native_password using password('n''w') or pam USING 'vlm'"},
        // Another plugin in the box replaces that way too.
        {"IDENTIFIED VIA unix_socket OR mysql_native_password USING '*B4'", "ed25519",
         "identified via unix_socket or ed25519 using password('n''w')"},
        // One way only, or no plugin named: the password is the whole clause.
        {"IDENTIFIED BY PASSWORD '*B4'", "mysql_native_password",
         "identified via mysql_native_password using password('n''w')"},
        {"IDENTIFIED VIA mysql_native_password USING '*92' OR unix_socket", "", "identified by 'n''w'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TUserDef old = Loaded();
        old.StoredAuth = QString::fromUtf8(c.stored);
        // The copy is taken after StoredAuth is set, so the two accounts differ only in the
        // password and, in some rows, the plugin.
        TUserDef d = old;
        d.Password1 = d.Password2 = QStringLiteral("n'w");
        d.Plugin = QString::fromUtf8(c.plugin);
        EXPECT_EQ(BuildUserAlterScript(old, d, kMaria), QStringList({"alter user app@`%`", QString::fromUtf8(c.expected), ";"}));
    }
    // MySQL has one way per account.
    TUserDef old = Loaded();
    // The same stored clause as in the table, but for MySQL it must have no effect on the text.
    old.StoredAuth = QStringLiteral("IDENTIFIED VIA mysql_native_password USING '*92' OR unix_socket");
    TUserDef d = old;
    d.Password1 = d.Password2 = QStringLiteral("pw");
    EXPECT_EQ(BuildUserAlterScript(old, d, kMy57).value(1), QStringLiteral("identified with mysql_native_password by 'pw'"));
}

// A name containing @ needs backquotes, or it could not be told from the separator before the
// host. With an empty host the separator is left out as well.
TEST(BuildUserDropScript, NamesTheAccount)
{
    EXPECT_EQ(BuildUserDropScript(QStringLiteral("a@b"), QStringLiteral("localhost")),
              QStringList({"drop user `a@b`@localhost", ";"}));
    EXPECT_EQ(UserAccountText(QStringLiteral("x"), QString()), QStringLiteral("x"));
}

// The check returns the first problem it finds, as a message and the name of the control
// concerned, or nothing. Several cases contain two problems, so the expected message also proves
// the order: "expire" lacks the history count too, yet the expiry is reported.
TEST(CheckUserDefinition, MessagesInOrder)
{
    // Each edit changes a valid account. onDefine is false for the source page, where only name
    // and host are checked, and an empty message means the check must find nothing.
    struct Case {
        const char* name;
        std::function<void(TUserDef&)> edit;
        bool isNew;
        bool onDefine;
        QString message;
        QString control;
    };
    // One text serves for both password boxes, so the control name is what tells them apart.
    const QString password = QStringLiteral("パスワードを入力して下さい。");
    const std::vector<Case> cases = {
        {"name", [](TUserDef& d) { d.User = QStringLiteral("  "); d.Host.clear(); }, true, false,
         QStringLiteral("名前を入力して下さい。"), QStringLiteral("txtName")},
        {"host", [](TUserDef& d) { d.Host = QStringLiteral(" "); }, true, false, QStringLiteral("ホストを入力して下さい。"),
         QStringLiteral("txtHost")},
        {"source page skips the rest", [](TUserDef& d) { d.Password1.clear(); }, true, false, QString(), QString()},
        {"new, empty password", [](TUserDef& d) { d.Password1.clear(); d.Password2.clear(); }, true, true, password,
         QStringLiteral("txtPassword1")},
        {"new, empty repeat", [](TUserDef& d) { d.Password2 = QStringLiteral(" "); }, true, true, password,
         QStringLiteral("txtPassword2")},
        {"existing, untouched", [](TUserDef& d) { d.Password1 = d.Password2 = C_UNCHANGED_PASSWORD; }, false, true,
         QString(), QString()},
        {"existing, cleared", [](TUserDef& d) { d.Password1.clear(); d.Password2 = C_UNCHANGED_PASSWORD; }, false,
         true, password, QStringLiteral("txtPassword1")},
        {"existing, plugin only",
         [](TUserDef& d) {
             // A new plugin with untouched password boxes is refused: the placeholder is no
             // password, and the stored credential was made for the old plugin.
             d.Password1 = d.Password2 = C_UNCHANGED_PASSWORD;
             d.Plugin = QStringLiteral("ed25519");
         },
         false, true, password, QStringLiteral("txtPassword1")},
        {"mismatch", [](TUserDef& d) { d.Password2 = QStringLiteral("px"); }, true, true,
         QStringLiteral("パスワードが一致しません。"), QStringLiteral("txtPassword2")},
        {"plugin name", [](TUserDef& d) { d.Plugin = QStringLiteral("x by 'y'"); }, true, true,
         QStringLiteral("プラグイン名には英数字と「_」だけを使用して下さい。"), QStringLiteral("txtPlugin")},
        {"expire", [](TUserDef& d) { d.PassExpire = ueInterval; d.PassHistory = uhCount; }, true, true,
         QStringLiteral("[PASSWORD EXPIRE] 数値を入力してください。"), QStringLiteral("txtPassExpire")},
        {"history", [](TUserDef& d) { d.PassHistory = uhCount; d.PassReuse = urDays; }, true, true,
         QStringLiteral("[PASSWORD HISTORY] 数値を入力してください。"), QStringLiteral("txtPassHistory")},
        {"reuse", [](TUserDef& d) { d.PassReuse = urDays; d.PassFailed = true; }, true, true,
         QStringLiteral("[PASSWORD REUSE INTERVAL] 数値を入力してください。"), QStringLiteral("txtPassReuse")},
        {"failed", [](TUserDef& d) { d.PassFailed = true; d.PassLock = true; }, true, true,
         QStringLiteral("[FAILED_LOGIN_ATTEMPTS] 数値を入力してください。"), QStringLiteral("txtPassFailed")},
        {"lock time", [](TUserDef& d) { d.PassLock = true; }, true, true,
         QStringLiteral("[PASSWORD_LOCK_TIME] 数値を入力してください。"), QStringLiteral("txtPassLock")},
        {"lock unbounded", [](TUserDef& d) { d.PassLock = true; d.PassLockKind = ulUnbounded; }, true, true, QString(),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUserDef d = c.isNew ? NewAccount() : Loaded();
        c.edit(d);
        // A new account has nothing loaded, so an empty value takes that place; for an existing
        // one, the comparison with Loaded() shows whether the plugin was changed.
        const TUserDef loaded = c.isNew ? TUserDef() : Loaded();
        const std::optional<TUserCheck> check = CheckUserDefinition(loaded, d, c.isNew, c.onDefine);
        // A missing result is turned into empty strings, so the cases with and without a message
        // share the same two comparisons.
        EXPECT_EQ(check ? check->Message : QString(), c.message);
        EXPECT_EQ(check ? check->Control : QString(), c.control);
    }
}

TEST(SourceLacksPassword, LineWithNothingButTheWords)
{
    // The line is found at any position in the source and with blanks around the words; any text
    // after them means a password is there.
    EXPECT_TRUE(SourceLacksPassword({QStringLiteral("create user a"), QStringLiteral("  IDENTIFIED BY ")}));
    EXPECT_FALSE(SourceLacksPassword({QStringLiteral("IDENTIFIED BY 'x'")}));
    EXPECT_FALSE(SourceLacksPassword({QStringLiteral("identified by")}));
}

// The password is replaced by three stars whatever its length, so the length does not show either.
// The text around it, including line breaks and the case of the keywords, stays as it was.
TEST(MaskUserPasswords, Issue69_PasswordsShowAsStars)
{
    // The password holds both ways of writing a quote inside a literal, doubled and with a
    // backslash. Ending at either of them would leave the rest of the password readable.
    EXPECT_EQ(MaskUserPasswords(QStringLiteral("alter user a\nidentified by 'se''c\\'ret'\naccount lock")),
              QStringLiteral("alter user a\nidentified by '***'\naccount lock"));
    // A password in double quotes is masked as well, and the result has single quotes.
    EXPECT_EQ(MaskUserPasswords(QStringLiteral("IDENTIFIED WITH caching_sha2_password BY \"x\"")),
              QStringLiteral("IDENTIFIED WITH caching_sha2_password BY '***'"));
    EXPECT_EQ(MaskUserPasswords(QStringLiteral("set password = PASSWORD('p')")),
              QStringLiteral("set password = PASSWORD('***')"));
    // A stored hash follows "as" and not "by", and the text comes back unchanged.
    const QString hash = QStringLiteral("identified with mysql_native_password as '*24'");
    EXPECT_EQ(MaskUserPasswords(hash), hash);
}
