/*
 * Tests the stored connection list: its order, its numbering, what a logon writes and what comes
 * back on loading. Each saved connection is a subkey such as DB000 of C_HISTORY_KEY, while the
 * last-used values and the Sort list are values of that key itself. A test seeds the store with
 * raw values or through SaveConnectionHistory, loads rows with LoadConnectionHistory, and hands
 * those rows back to the next save, which looks for a matching entry among them. Raw reads then
 * check what was really stored, since passwords go to the secret service and confirmed SSH
 * commands are stored as keyed marks.
 */
#include "connections/dbhistory.h"

#include "core/keyringtest.h"
#include "core/scramble.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

using platform::SecretStore;

// Gives each test an empty settings file of its own and a secret service name of its own. Entry
// names repeat from test to test, so with a shared service name a password kept for DB000 in one
// test could turn up in another.
class ConnectionHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        // The service name is static state of SecretStore, not part of the store object, so a
        // fresh settings file alone would not separate the passwords. The random part also keeps
        // simultaneous or aborted runs apart.
        SecretStore::setServiceName(QStringLiteral("VLM24-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    // The name outlives the fixture, so it is set back for whatever runs next in this process.
    void TearDown() override { SecretStore::setServiceName(QStringLiteral("VLM24")); }

    // Writes an entry past SaveConnectionHistory, with four values and no password, SSH, SSL or
    // colour values; loading must supply those itself. Database is "app" as in Fields, so the user
    // and server decide whether an entry matches such fields.
    void PutEntry(const QString& name, const QString& user, const QString& server = QStringLiteral("srv"))
    {
        TvlRegistry reg(store.get());
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(reg.OpenKey(C_HISTORY_KEY + u'\\' + name, true));
        reg.WriteString(QStringLiteral("UserID"), user);
        reg.WriteString(QStringLiteral("Server"), server);
        reg.WriteString(QStringLiteral("Port"), QStringLiteral("3306"));
        reg.WriteString(QStringLiteral("Database"), QStringLiteral("app"));
    }
    // Sets one raw value. The key may be an entry's or C_HISTORY_KEY itself, which holds Sort and
    // the last-used values.
    void PutValue(const QString& key, const QString& name, const QString& value)
    {
        TvlRegistry reg(store.get());
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    }
    // Returns a marker for a missing key and another for a missing value, so that a test can tell
    // both from a value stored as an empty string.
    QString GetValue(const QString& key, const QString& name)
    {
        TvlRegistry reg(store.get());
        if (!reg.OpenKeyReadOnly(key))
            return QStringLiteral("<no key>");
        return reg.ValueExists(name) ? reg.ReadString(name) : QStringLiteral("<none>");
    }
    // Names of the entry subkeys in the store's own order, not in that of Sort; a missing history
    // key gives an empty list.
    QStringList EntryNames()
    {
        TvlRegistry reg(store.get());
        return reg.OpenKeyReadOnly(C_HISTORY_KEY) ? reg.GetKeyNames() : QStringList();
    }
    // The raw bytes on disk. Searching them for a password covers every key and value at once,
    // wherever it might have been written.
    QByteArray StoreFile()
    {
        QFile f(store->filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What a logon form would hand to a save: KeyName stays unset, so the entry has to be found by
    // its connection values. The blanks around the password show up any trimming on the way to the
    // secret service and back.
    static TvlHistoryEntry Fields(const QString& user, const QString& server)
    {
        TvlHistoryEntry e;
        e.UserID = user;
        e.Server = server;
        e.Database = QStringLiteral("app");
        e.Password = QStringLiteral(" secret pw ");
        e.Comment = QStringLiteral("本番");
        e.BackgroundColor = 14474460;
        return e;
    }

    // Declared before store, so it is destroyed after it: the folder is still there while the
    // store shuts down.
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
};

TEST_F(ConnectionHistory, OrderDropsStaleAndRepeatedNamesAndAppendsUnnamedEntries)
{
    for (const char* n : {"DB000", "DB001", "DB002"})
        PutEntry(QString::fromLatin1(n), QStringLiteral("u"));
    EXPECT_EQ(LoadHistoryOrder(store.get()), (QStringList{"DB000", "DB001", "DB002"})) << "no Sort: the store's order";

    // Traced: DB009 has no subkey and is dropped; DB002 stands twice and its last place counts;
    // db000 matches the key DB000 without regard to case and keeps the spelling of Sort. That
    // leaves db000, DB002, and DB001, which Sort does not name, goes to the end.
    PutValue(C_HISTORY_KEY, QStringLiteral("Sort"), QStringLiteral("DB002\r\ndb000\r\nDB009\r\nDB002\r\n"));
    EXPECT_EQ(LoadHistoryOrder(store.get()), (QStringList{"db000", "DB002", "DB001"}));
    // The rows come in the order just checked, so DB002 is at index 1.
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory(store.get());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].KeyName, QStringLiteral("DB002"));
    EXPECT_EQ(rows[1].SSHSetting.SSHPort, QStringLiteral("22")) << "stored without an SSH port";
}

TEST_F(ConnectionHistory, NewEntryTakesSmallestFreeNumber)
{
    struct Case {
        QStringList existing;
        QString expected;
    };
    // A gap is filled before the list grows: with 000, 001 and 003 taken the answer is 002. Case
    // does not make a name free, as db000 occupies number 0. The longer DB1000 does not occupy
    // DB000.
    const Case cases[] = {
        {{}, "DB000"},
        {{"DB000", "DB001", "DB003"}, "DB002"},
        {{"db000"}, "DB001"},
        {{"DB001", "DB1000"}, "DB000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.existing.join(u',')));
        {
            // Each case starts without the entries of the one before. The inner block closes this
            // registry object before PutEntry opens its own.
            TvlRegistry reg(store.get());
            reg.DeleteKey(C_HISTORY_KEY);
        }
        for (const QString& n : c.existing)
            PutEntry(n, QStringLiteral("u"));
        EXPECT_EQ(NewHistoryKeyName(store.get()), c.expected);
    }
}

TEST_F(ConnectionHistory, RegisteredLogonKeepsPasswordInSecretServiceOnly)
{
    VLM_REQUIRE_KEYRING();
    // The numbers leave a gap at 2, so the new entry must become DB002 and not DB004.
    PutEntry(QStringLiteral("DB000"), QStringLiteral("other"));
    PutEntry(QStringLiteral("DB001"), QStringLiteral("other2"));
    PutEntry(QStringLiteral("DB003"), QStringLiteral("other3"));
    TvlHistoryEntry f = Fields(QStringLiteral("alice"), QStringLiteral("Db.Example"));
    f.SSHSetting.UseSSH = true;
    f.SSHSetting.Host = QStringLiteral("gate");
    // Loaded before the save, which compares the fields with these rows. No row has the user
    // alice, so a new entry is made.
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory(store.get());

    EXPECT_EQ(SaveConnectionHistory(rows, f, true, true, store.get()), QStringLiteral("DB002"));

    const QString key = C_HISTORY_KEY + QStringLiteral("\\DB002");
    EXPECT_EQ(GetValue(key, QStringLiteral("UserID")), QStringLiteral("alice"));
    EXPECT_EQ(GetValue(key, QStringLiteral("Password")), QStringLiteral("<none>"));
    QString kept;
    // The secret is filed under the entry's full key path and the value name Password, the same
    // pair that would address it in the settings file.
    ASSERT_EQ(SecretStore::read(key, QStringLiteral("Password"), &kept), SecretStore::Status::Ok);
    EXPECT_EQ(kept, QStringLiteral(" secret pw ")) << "blanks around the password are part of it";
    EXPECT_FALSE(StoreFile().contains("secret pw"));
    // Sort is written from the rows passed in, with a line break after the last name too. DB002
    // still loads as the last row below, because entries that Sort does not name are appended.
    EXPECT_EQ(GetValue(C_HISTORY_KEY, QStringLiteral("Sort")), QStringLiteral("DB000\r\nDB001\r\nDB003\r\n"))
        << "a new entry is not added to Sort";
    // The same save also records the last-used values directly under the history key.
    EXPECT_EQ(GetValue(C_HISTORY_KEY, QStringLiteral("UserID")), QStringLiteral("alice"));
    EXPECT_EQ(GetValue(C_HISTORY_KEY, QStringLiteral("SSH_HOST")), QStringLiteral("gate"));

    const QList<TvlHistoryEntry> again = LoadConnectionHistory(store.get());
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again.last().KeyName, QStringLiteral("DB002"));
    EXPECT_EQ(again.last().Password, QStringLiteral(" secret pw "));
    EXPECT_EQ(again.last().BackgroundColor, 14474460);
    EXPECT_TRUE(again.last().SSHSetting.UseSSH);

    // Deleting an entry has to remove its secret as well; otherwise the next connection to take
    // the free number DB002 would find a stranger's password.
    DeleteHistoryEntry(QStringLiteral("DB002"), store.get());
    EXPECT_FALSE(EntryNames().contains(QStringLiteral("DB002")));
    // NotFound means the store answered and holds no such secret, which a failed read would not
    // prove.
    EXPECT_EQ(SecretStore::read(key, QStringLiteral("Password"), &kept), SecretStore::Status::NotFound);
}

// A password that could not be read (locked keyring) leaves the field empty; saving the entry
// again must not take that for a cleared password and delete the stored one.
TEST_F(ConnectionHistory, Issue13_UnreadablePasswordIsNotDeletedBySavingTheEntry)
{
    VLM_REQUIRE_KEYRING();
    const TvlHistoryEntry f = Fields(QStringLiteral("alice"), QStringLiteral("Db.Example"));
    EXPECT_EQ(SaveConnectionHistory({}, f, true, true, store.get()), QStringLiteral("DB000"));
    const QString key = C_HISTORY_KEY + QStringLiteral("\\DB000");

    // The simulated failure covers the load alone. It is lifted before the save, so the store is
    // then able to delete the password and its survival comes from the save's own decision.
    SecretStore::setReadFailureForTesting(QStringLiteral("The collection is locked."));
    QList<TvlHistoryEntry> rows = LoadConnectionHistory(store.get());
    SecretStore::setReadFailureForTesting(QString());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].Password.isEmpty());
    // The fields as the form would return them: the same connection, with the password empty
    // because it could not be read.
    TvlHistoryEntry again = f;
    again.Password.clear();
    SaveConnectionHistory(rows, again, true, true, store.get());

    QString kept;
    ASSERT_EQ(SecretStore::read(key, QStringLiteral("Password"), &kept), SecretStore::Status::Ok);
    EXPECT_EQ(kept, QStringLiteral(" secret pw "));
}

TEST_F(ConnectionHistory, SameConnectionUpdatesAndCaseOfUserMakesANewEntry)
{
    VLM_REQUIRE_KEYRING();
    PutEntry(QStringLiteral("DB000"), QStringLiteral("alice"), QStringLiteral("db.example"));
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory(store.get());

    // The server differs in case alone, so this is DB000 again; the entry takes over the new
    // spelling.
    EXPECT_EQ(SaveConnectionHistory(rows, Fields(QStringLiteral("alice"), QStringLiteral("DB.EXAMPLE")), true, true,
                                    store.get()),
              QStringLiteral("DB000"));
    EXPECT_EQ(EntryNames(), QStringList{QStringLiteral("DB000")});
    EXPECT_EQ(GetValue(C_HISTORY_KEY + QStringLiteral("\\DB000"), QStringLiteral("Server")), QStringLiteral("DB.EXAMPLE"));

    // The rows still date from before the first save, with the server in lower case. User names
    // compare exactly, so Alice is another connection than alice and gets the next number.
    EXPECT_EQ(SaveConnectionHistory(rows, Fields(QStringLiteral("Alice"), QStringLiteral("db.example")), true, true,
                                    store.get()),
              QStringLiteral("DB001"));
}

TEST_F(ConnectionHistory, UnregisteredLogonWritesOnlyLastUsedValuesAndOrder)
{
    PutEntry(QStringLiteral("DB000"), QStringLiteral("bob"));
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory(store.get());
    TvlHistoryEntry f = Fields(QStringLiteral("alice"), QStringLiteral("srv"));

    // The third argument lets the save record a logon, the fourth asks for the entry to be
    // registered. Without the fourth no entry is written and the returned name is empty.
    EXPECT_TRUE(SaveConnectionHistory(rows, f, true, false, store.get()).isEmpty());
    EXPECT_EQ(EntryNames(), QStringList{QStringLiteral("DB000")});
    TvlHistoryEntry last;
    ASSERT_TRUE(LoadLastLogon(last, store.get()));
    EXPECT_EQ(last.UserID, QStringLiteral("alice"));
    // The last-used values carry no password, whether or not the logon is registered.
    EXPECT_TRUE(last.Password.isEmpty());
    EXPECT_FALSE(StoreFile().contains("secret pw"));

    // Before an import: a matching entry is updated, an unknown one is not created.
    EXPECT_TRUE(SaveConnectionHistory(rows, f, false, true, store.get()).isEmpty());
    // The stored entry belongs to bob, so alice's fields match nothing and the list stays as it
    // was.
    EXPECT_EQ(EntryNames(), QStringList{QStringLiteral("DB000")});
}

TEST_F(ConnectionHistory, ScrambledPasswordOfOlderEntryMovesToSecretService)
{
    VLM_REQUIRE_KEYRING();
    PutEntry(QStringLiteral("DB000"), QStringLiteral("alice"));
    const QString key = C_HISTORY_KEY + QStringLiteral("\\DB000");
    // Puts the password where older entries have it: scrambled, in the entry's own Password value.
    PutValue(key, QStringLiteral("Password"), ScramblePassword(QStringLiteral("old pw")));
    QList<TvlHistoryEntry> rows = LoadConnectionHistory(store.get());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Password, QStringLiteral("old pw"));

    // Saving the loaded row unchanged is enough to move the password: it goes to the secret
    // service and the scrambled value is removed.
    SaveConnectionHistory(rows, rows[0], true, true, store.get());
    EXPECT_EQ(GetValue(key, QStringLiteral("Password")), QStringLiteral("<none>"));
    // With the value gone from the settings file, this password can come from the secret service
    // alone.
    EXPECT_EQ(LoadConnectionHistory(store.get())[0].Password, QStringLiteral("old pw"));
}

TEST_F(ConnectionHistory, DirectCommandStaysConfirmedOnlyWhileUnchanged)
{
    TvlHistoryEntry f = Fields(QStringLiteral("alice"), QStringLiteral("srv"));
    // With no password to keep, the test needs no keyring.
    f.Password.clear();
    f.SSHSetting.Mode = smDirect;
    f.SSHSetting.Command = QStringLiteral("ssh -N -L 3307:db:3306 gate");
    f.CommandConfirmed = true;
    const QString name = SaveConnectionHistory({}, f, true, true, store.get());
    EXPECT_TRUE(LoadConnectionHistory(store.get())[0].CommandConfirmed);

    // What a connection-list import does to an entry: a new command, nothing else.
    PutValue(C_HISTORY_KEY + u'\\' + name, QStringLiteral("SSH_COMMAND"), QStringLiteral("ssh -oProxyCommand=x gate"));
    // The stored mark is still that of the first command. Loading checks it against the command
    // now in the entry, so the changed command has to be confirmed again.
    EXPECT_FALSE(LoadConnectionHistory(store.get())[0].CommandConfirmed);
}

// The mark of a confirmed command is keyed by a secret of this user's: a mark anyone can
// compute from the command (its plain SHA-256, as files used to hold) or one made under
// another user's key confirms nothing.
TEST_F(ConnectionHistory, Issue55_CommandMarksNeedThisUsersKey)
{
    TvlHistoryEntry f = Fields(QStringLiteral("alice"), QStringLiteral("srv"));
    f.Password.clear();
    f.SSHSetting.UseSSH = true;
    f.SSHSetting.Mode = smDirect;
    f.SSHSetting.Command = QStringLiteral("ssh -N -L 3307:db:3306 gate");
    f.CommandConfirmed = true;
    const QString name = SaveConnectionHistory({}, f, true, true, store.get());
    const QString entry = C_HISTORY_KEY + u'\\' + name;
    const QString mark = GetValue(entry, QStringLiteral("SSH_COMMAND_CONFIRMED"));
    ASSERT_TRUE(LoadConnectionHistory(store.get())[0].CommandConfirmed);

    // The key: 32 bytes in a file only this user may read.
    QFile key(SSHCommandKeyPath());
    ASSERT_TRUE(key.exists()) << qPrintable(key.fileName());
    EXPECT_EQ(key.size(), 32);
    // Masks out reading and writing by the owner and the current user; any bit left over, such as
    // one for the group, for others or for execution, fails the test.
    EXPECT_EQ(key.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0);
    const QString plain = QString::fromLatin1(
        QCryptographicHash::hash(f.SSHSetting.Command.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_NE(mark, plain);

    // The capitals case shows that the mark is compared exactly, although hex digits mean the same
    // in either case.
    const struct {
        const char* what;
        QString mark;
    } forged[] = {{"plain SHA-256 of the command", plain}, {"empty", QString()}, {"the mark in capitals", mark.toUpper()}};
    for (const auto& c : forged) {
        SCOPED_TRACE(c.what);
        PutValue(entry, QStringLiteral("SSH_COMMAND_CONFIRMED"), c.mark);
        // The last-used values have a mark of their own, and LoadLastLogon must refuse a forged
        // one just as the list does.
        PutValue(C_HISTORY_KEY, QStringLiteral("SSH_COMMAND_CONFIRMED"), c.mark);
        EXPECT_FALSE(LoadConnectionHistory(store.get())[0].CommandConfirmed);
        TvlHistoryEntry last;
        ASSERT_TRUE(LoadLastLogon(last, store.get()));
        EXPECT_FALSE(last.CommandConfirmed);
    }

    // Another user's key (another data folder) makes other marks.
    PutValue(entry, QStringLiteral("SSH_COMMAND_CONFIRMED"), mark);
    QTemporaryDir other;
    const QString savedDataDir = G_sDataDir;
    // The key is looked up through G_sDataDir at each use, so changing the folder changes the key
    // at once; a key cached for the whole process would make the next checks fail.
    G_sDataDir = other.path() + QLatin1Char('/');
    EXPECT_FALSE(LoadConnectionHistory(store.get())[0].CommandConfirmed);
    EXPECT_NE(SSHCommandFingerprint(f.SSHSetting.Command), mark);
    // G_sDataDir is global, so it must be restored. The checks since the change are EXPECTs, which
    // do not leave the test early. With the old folder back, the old mark holds again.
    G_sDataDir = savedDataDir;
    EXPECT_TRUE(LoadConnectionHistory(store.get())[0].CommandConfirmed);
}

// Older files and connection-list imports depend on the value names; the order is the order the
// values were first written. Every value reads back as written, an out-of-range SSH mode or
// forwarding number as the choice it always read as.
TEST_F(ConnectionHistory, ValuesKeepTheirNamesOrderAndReadBackAsWritten)
{
    TvlHistoryEntry f = Fields(QStringLiteral("alice"), QStringLiteral("srv"));
    f.Password.clear();
    f.Port = QStringLiteral("3307");
    f.CharSet = QStringLiteral("cp932");
    f.ForegroundColor = 255;
    // Filled by position. The texts all differ, so two fields swapped in saving or loading would
    // show in the comparisons below.
    f.SSHSetting = {true, smDirect, ftRemote, QStringLiteral("u"), QStringLiteral("gate"), QStringLiteral("2222"),
                    QStringLiteral("/k/id"), QStringLiteral("13306"), QStringLiteral("wait"), QStringLiteral("ssh gate")};
    f.SSLSetting = {true, QStringLiteral("/etc/db/ca.pem"), QStringLiteral("/etc/db/server.pub")};
    f.CommandConfirmed = true;
    ASSERT_EQ(SaveConnectionHistory({}, f, true, true, store.get()), QStringLiteral("DB000"));

    // The names that both keys share, in the order they are written. The command's mark comes
    // last, after the SSL values.
    const QStringList ssh{"UseSSH", "SSH_MODE", "SSH_FORWARD", "SSH_USER", "SSH_HOST", "SSH_PORT",
                          "SSH_PRIVATE_KEY", "SSH_WAIT_HOST", "SSH_WAIT_PORT", "SSH_COMMAND", "SSL_VERIFY_SERVER",
                          "SSL_CA", "SSL_SERVER_PUBLIC_KEY", "SSH_COMMAND_CONFIRMED"};
    const QString entryKey = C_HISTORY_KEY + QStringLiteral("\\DB000");
    {
        TvlRegistry reg(store.get());
        ASSERT_TRUE(reg.OpenKeyReadOnly(C_HISTORY_KEY));
        // The two keys differ: the last-used values have Server and Port before Database and no
        // Comment, and Sort follows at the very end. The password was cleared and has no value in
        // either.
        EXPECT_EQ(reg.GetValueNames(), QStringList({"UserID", "Server", "Port", "Database", "CharSet",
                                                    "ForegroundColor", "BackgroundColor"})
                                           + ssh + QStringList{"Sort"});
        ASSERT_TRUE(reg.OpenKeyReadOnly(entryKey));
        EXPECT_EQ(reg.GetValueNames(), QStringList({"UserID", "Database", "Server", "Port", "Comment", "CharSet",
                                                    "ForegroundColor", "BackgroundColor"})
                                           + ssh);
    }

    const QList<TvlHistoryEntry> rows = LoadConnectionHistory(store.get());
    ASSERT_EQ(rows.size(), 1);
    const TvlHistoryEntry& e = rows[0];
    EXPECT_EQ(e.KeyName, QStringLiteral("DB000"));
    EXPECT_EQ(QStringList({e.UserID, e.Server, e.Port, e.Database, e.Comment, e.CharSet}),
              QStringList({f.UserID, f.Server, f.Port, f.Database, f.Comment, f.CharSet}));
    EXPECT_EQ(e.ForegroundColor, f.ForegroundColor);
    EXPECT_EQ(e.BackgroundColor, f.BackgroundColor);
    EXPECT_EQ(e.SSHSetting, f.SSHSetting);
    EXPECT_EQ(e.SSLSetting, f.SSLSetting);
    EXPECT_TRUE(e.CommandConfirmed);

    // The last-used values: the comment is read but never written there, the colours the reverse.
    PutValue(C_HISTORY_KEY, QStringLiteral("Comment"), QStringLiteral("取込み"));
    TvlHistoryEntry last;
    ASSERT_TRUE(LoadLastLogon(last, store.get()));
    EXPECT_EQ(QStringList({last.UserID, last.Server, last.Port, last.Database, last.Comment, last.CharSet}),
              QStringList({f.UserID, f.Server, f.Port, f.Database, QStringLiteral("取込み"), f.CharSet}));
    EXPECT_EQ(last.ForegroundColor, TvlHistoryEntry().ForegroundColor);
    EXPECT_EQ(last.BackgroundColor, TvlHistoryEntry().BackgroundColor);
    EXPECT_EQ(last.SSHSetting, f.SSHSetting);
    EXPECT_EQ(last.SSLSetting, f.SSLSetting);
    EXPECT_TRUE(last.CommandConfirmed);

    {
        TvlRegistry reg(store.get());
        ASSERT_TRUE(reg.OpenKey(entryKey, false));
        // Neither 5 is a valid choice. The mode must read as smDetail and not as the smDirect
        // saved before, the forwarding as ftRemote. The two deleted values must come back as their
        // defaults, 22 and utf8.
        reg.WriteInteger(QStringLiteral("SSH_MODE"), 5);
        reg.WriteInteger(QStringLiteral("SSH_FORWARD"), 5);
        reg.DeleteValue(QStringLiteral("SSH_PORT"));
        reg.DeleteValue(QStringLiteral("CharSet"));
    }
    const TvlHistoryEntry odd = LoadConnectionHistory(store.get())[0];
    EXPECT_EQ(odd.SSHSetting.Mode, smDetail);
    EXPECT_EQ(odd.SSHSetting.ForwardType, ftRemote);
    EXPECT_EQ(odd.SSHSetting.SSHPort, QStringLiteral("22"));
    EXPECT_EQ(odd.CharSet, QStringLiteral("utf8"));
}

// Checks the comparison by itself, without a store. The server and database may differ in ASCII
// case, but the user ID may not.
TEST(SameConnection, UserExactOtherValuesIgnoreAsciiCase)
{
    TvlHistoryEntry a;
    a.UserID = QStringLiteral("root");
    a.Server = QStringLiteral("Db.Example");
    a.Database = QStringLiteral("App");
    TvlHistoryEntry b = a;
    b.Server = QStringLiteral("db.example");
    b.Database = QStringLiteral("APP");
    EXPECT_TRUE(SameConnection(a, b));
    b.UserID = QStringLiteral("Root");
    EXPECT_FALSE(SameConnection(a, b));
    // Takes back the changed user, so that the database is the one difference left.
    b = a;
    // Qt's own case-insensitive comparison would treat these two letters as equal, so it cannot
    // stand in for the ASCII folding expected here.
    a.Database = QStringLiteral("ä");
    b.Database = QStringLiteral("Ä");
    EXPECT_FALSE(SameConnection(a, b)) << "only ASCII letters fold";
}
