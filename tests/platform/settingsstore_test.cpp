#include "platform/settingsstore.h"

#include "support/property.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SettingsStore;
using platform::SettingsValue;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

SettingsValue text(const QString& s)
{
    SettingsValue v;
    v.type = SettingsValue::String;
    v.text = s;
    return v;
}

SettingsValue number(quint32 n)
{
    SettingsValue v;
    v.type = SettingsValue::Dword;
    v.dword = n;
    return v;
}

// Every key and value of a tree as "path=value" lines (values as the file writes them).
QStringList dump(const platform::SettingsKey& key, const QString& path = QString())
{
    QStringList out;
    if (key.values.empty() && key.subkeys.empty() && !path.isEmpty())
        out << path + QStringLiteral(" (empty key)");
    for (const auto& [name, v] : key.values)
        out << path + QLatin1Char('|') + name + QLatin1Char('=') +
                   (v.type == SettingsValue::Dword ? QString::number(v.dword) : v.text);
    for (const auto& sub : key.subkeys)
        out << dump(*sub, path.isEmpty() ? sub->name : path + QLatin1Char('\\') + sub->name);
    return out;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.path() + QStringLiteral("/Kestrine/settings.reg"); }
    QStringList onDisk() const
    {
        SettingsStore s(file());
        EXPECT_TRUE(s.lastError().isEmpty()) << s.lastError().toStdString();
        return dump(*s.key(QString()));
    }
};

using Issue13 = SettingsStoreTest;

TEST_F(SettingsStoreTest, RoundTripsEveryValueKindThroughTheFile)
{
    {
        SettingsStore s(file());
        auto* k = s.createKey(QStringLiteral("Software\\Kestrine\\VLM24\\GUI"));
        k->setValue(QStringLiteral("Plain"), text(QStringLiteral("ＭＳ ゴシック \"q\" \\ end\\")));
        k->setValue(QStringLiteral("Lines"), text(QStringLiteral("a\r\nb\r\n\tc")));
        k->setValue(QStringLiteral("Empty"), text(QString()));
        SettingsValue d;
        d.type = SettingsValue::Dword;
        d.dword = 0xfffffffe;
        k->setValue(QStringLiteral("Num"), d);
        SettingsValue b;
        b.type = SettingsValue::Binary;
        b.bytes = QByteArray("\x00\x01\xff\x7f", 4);
        k->setValue(QStringLiteral("Bin"), b);
        s.createKey(QStringLiteral("Software\\Kestrine\\VLM24\\EmptyKey"));
        ASSERT_TRUE(s.sync()) << s.lastError().toStdString();
    }
    SettingsStore s(file());
    EXPECT_TRUE(s.lastError().isEmpty()) << s.lastError().toStdString();
    auto* k = s.key(QStringLiteral("software\\KESTRINE\\vlm24\\gui"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->value(QStringLiteral("plain"))->text, QStringLiteral("ＭＳ ゴシック \"q\" \\ end\\"));
    EXPECT_EQ(k->value(QStringLiteral("LINES"))->text, QStringLiteral("a\r\nb\r\n\tc"));
    EXPECT_EQ(k->value(QStringLiteral("Empty"))->text, QString());
    EXPECT_EQ(k->value(QStringLiteral("Num"))->dword, 0xfffffffeu);
    EXPECT_EQ(k->value(QStringLiteral("Bin"))->bytes, QByteArray("\x00\x01\xff\x7f", 4));
    EXPECT_NE(s.key(QStringLiteral("Software\\Kestrine\\VLM24\\EmptyKey")), nullptr);
    EXPECT_EQ(QFile::permissions(file()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(SettingsStoreTest, SubkeysEnumerateInRegistryOrder)
{
    SettingsStore s(file());
    for (const char* n : {"2", "10", "b", "0", "A", "1"})
        s.createKey(QStringLiteral("W\\") + QLatin1String(n));
    QStringList names;
    for (const auto& k : s.key(QStringLiteral("W"))->subkeys)
        names << k->name;
    EXPECT_EQ(names, (QStringList{"0", "1", "10", "2", "A", "b"}));
}

TEST_F(SettingsStoreTest, DeleteKeyRemovesTheWholeSubtree)
{
    SettingsStore s(file());
    s.createKey(QStringLiteral("R\\EDITOR\\USER_RULE0\\X"));
    s.createKey(QStringLiteral("R\\Other"));
    EXPECT_TRUE(s.deleteKey(QStringLiteral("r\\editor")));
    EXPECT_EQ(s.key(QStringLiteral("R\\EDITOR\\USER_RULE0")), nullptr);
    EXPECT_NE(s.key(QStringLiteral("R\\Other")), nullptr);
    EXPECT_FALSE(s.deleteKey(QStringLiteral("R\\EDITOR")));
    EXPECT_FALSE(s.deleteKey(QString()));
}

TEST_F(SettingsStoreTest, UnreadableFileIsSetAsideAndDefaultsAreUsed)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray good;
    {
        SettingsStore s(file());
        s.createKey(QStringLiteral("A\\B"))->setValue(QStringLiteral("V"), text(QStringLiteral("long value text")));
        ASSERT_TRUE(s.sync());
        good = readAll(file());
    }
    const Case cases[] = {
        {"cut in the middle", good.left(good.size() / 2)},
        {"cut before the end marker", good.left(good.lastIndexOf("; end"))},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\x00\x00garbage", 16)},
        {"bad value line", QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\"=bogus\n; end of settings\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + QStringLiteral("/Kestrine")).removeRecursively();
        QDir().mkpath(dir.path() + QStringLiteral("/Kestrine"));
        writeAll(file(), c.content);
        SettingsStore s(file());
        EXPECT_EQ(s.key(QStringLiteral("A\\B")), nullptr);
        EXPECT_FALSE(s.lastError().isEmpty());
        ASSERT_FALSE(s.setAsidePath().isEmpty());
        EXPECT_EQ(readAll(s.setAsidePath()), c.content);
        EXPECT_FALSE(QFile::exists(file()));
    }
}

TEST_F(SettingsStoreTest, WriteFailingHalfWayLeavesThePreviousFile)
{
    {
        SettingsStore s(file());
        s.createKey(QStringLiteral("A"))->setValue(QStringLiteral("V"), text(QStringLiteral("old")));
        ASSERT_TRUE(s.sync());
    }
    const QByteArray before = readAll(file());
    SettingsStore s(file());
    s.key(QStringLiteral("A"))->setValue(QStringLiteral("V"), text(QString(200000, QLatin1Char('x'))));
    s.markDirty();
    // A file-size limit makes the kernel refuse the write part way, like a full disk.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const bool ok = s.sync();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(s.lastError().isEmpty());
    EXPECT_TRUE(s.isDirty());
    EXPECT_EQ(readAll(file()), before);
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/Kestrine")).entryList(QDir::Files), QStringList{"settings.reg"});
    // Once the disk takes it again, the pending change is written.
    EXPECT_TRUE(s.sync());
    SettingsStore again(file());
    EXPECT_EQ(again.key(QStringLiteral("A"))->value(QStringLiteral("V"))->text.size(), 200000);
}

TEST_F(SettingsStoreTest, ParsesRegistryExportWithContinuationAndTypedHex)
{
    const QString t = QStringLiteral(
        "\xfeffWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\X]\r\n"
        "@=\"default\"\r\n"
        "\"Bin\"=hex:01,02,\\\r\n  03\r\n"
        "\"Sz\"=hex(1):61,00,62,00,00,00\r\n"
        "\"D\"=hex(4):01,00,00,00\r\n");
    platform::SettingsKey root;
    QString error;
    ASSERT_TRUE(SettingsStore::parseText(t, root, &error)) << error.toStdString();
    auto* x = root.subkey(QStringLiteral("Software"))->subkey(QStringLiteral("X"));
    EXPECT_EQ(x->value(QString())->text, QStringLiteral("default"));
    EXPECT_EQ(x->value(QStringLiteral("Bin"))->bytes, QByteArray("\x01\x02\x03"));
    EXPECT_EQ(x->value(QStringLiteral("Sz"))->text, QStringLiteral("ab"));
    EXPECT_EQ(x->value(QStringLiteral("D"))->dword, 1u);
    EXPECT_FALSE(SettingsStore::parseText(QStringLiteral("[HKEY_LOCAL_MACHINE\\X]\n"), root, &error));
}

// Two programs on one settings file: each write takes the file as the other left it and
// applies only its own changes and deletions.
TEST_F(Issue13, TwoStoresOnOneFileKeepEachOthersChanges)
{
    {
        SettingsStore seed(file());
        seed.createKey(QStringLiteral("H\\DB000"))->setValue(QStringLiteral("Server"), text(QStringLiteral("a")));
        seed.createKey(QStringLiteral("H\\DB001"))->setValue(QStringLiteral("Server"), text(QStringLiteral("b")));
        seed.createKey(QStringLiteral("GUI"))->setValue(QStringLiteral("Width"), number(1));
        seed.createKey(QStringLiteral("Old"))->setValue(QStringLiteral("X"), number(1));
        ASSERT_TRUE(seed.sync());
    }
    SettingsStore a(file());
    SettingsStore b(file());

    // Different values and keys, created on both sides.
    a.createKey(QStringLiteral("H\\DB002"))->setValue(QStringLiteral("Server"), text(QStringLiteral("c")));
    ASSERT_TRUE(a.sync());
    b.createKey(QStringLiteral("H\\DB003"))->setValue(QStringLiteral("Server"), text(QStringLiteral("d")));
    b.key(QStringLiteral("GUI"))->setValue(QStringLiteral("Width"), number(2));
    b.createKey(QStringLiteral("Empty"));
    b.markDirty();
    ASSERT_TRUE(b.sync());
    // A deleted key and value stay deleted when the other store, which still holds them
    // unchanged, writes; a value the other store changed inside a deleted key comes back alone.
    ASSERT_TRUE(a.deleteKey(QStringLiteral("H\\DB001")));
    ASSERT_TRUE(a.deleteKey(QStringLiteral("Old")));
    a.key(QStringLiteral("GUI"))->setValue(QStringLiteral("Height"), number(5));
    ASSERT_TRUE(a.sync());
    EXPECT_NE(a.key(QStringLiteral("H\\DB003")), nullptr) << "a write brings in the other store's changes";
    b.key(QStringLiteral("GUI"))->removeValue(QStringLiteral("Width"));
    b.key(QStringLiteral("Old"))->setValue(QStringLiteral("Y"), number(7));
    b.markDirty();
    ASSERT_TRUE(b.sync());
    // The same value written by both: the later write wins, and stays after the earlier
    // writer writes something else.
    a.key(QStringLiteral("H\\DB000"))->setValue(QStringLiteral("Server"), text(QStringLiteral("x")));
    a.markDirty();
    b.key(QStringLiteral("H\\DB000"))->setValue(QStringLiteral("Server"), text(QStringLiteral("y")));
    b.markDirty();
    ASSERT_TRUE(a.sync());
    ASSERT_TRUE(b.sync());
    a.createKey(QStringLiteral("GUI"))->setValue(QStringLiteral("Left"), number(3));
    a.markDirty();
    ASSERT_TRUE(a.sync());

    const QStringList expected{
        "Empty (empty key)",  "GUI|Height=5",       "GUI|Left=3",         "H\\DB000|Server=y",
        "H\\DB002|Server=c", "H\\DB003|Server=d", "Old|Y=7",
    };
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(dump(*a.key(QString())), expected);
}

// Writers in separate processes at the same time: without the lock each would write the file
// it read, dropping what the other wrote in between.
TEST_F(Issue13, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWriters = 3;
    constexpr int kValues = 60;
    QDir().mkpath(QFileInfo(file()).absolutePath());
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore s(file());
            bool ok = true;
            for (int i = 0; i < kValues && ok; ++i) {
                s.createKey(QStringLiteral("W%1").arg(w))->setValue(QStringLiteral("V%1").arg(i), number(i));
                s.markDirty();
                ok = s.sync();
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SettingsStore s(file());
    for (int w = 0; w < kWriters; ++w) {
        const auto* k = s.key(QStringLiteral("W%1").arg(w));
        ASSERT_NE(k, nullptr) << w;
        EXPECT_EQ(k->values.size(), std::size_t(kValues)) << w;
    }
}

// A writer killed at any moment (inside the lock, half-way through the new file) leaves a
// file that reads completely, and never a lock that stops the next writer.
TEST_F(Issue13, WriterKilledAtAnyMomentLeavesAReadableFile)
{
    // On a memory file system where there is one: a kill lands only once the writer's sync has
    // ended, so on a busy disk each round waited for a sync, and the syncs were most of the test's
    // time. What a killed process leaves (the rename, the file's bytes) is the same there.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    QTemporaryDir memory(shm.isDir() && shm.isWritable() ? QStringLiteral("/dev/shm/vlmtest-XXXXXX") : dir.filePath(QStringLiteral("m-XXXXXX")));
    ASSERT_TRUE(memory.isValid());
    const auto file = [&] { return memory.filePath(QStringLiteral("Kestrine/settings.reg")); };
    {
        SettingsStore seed(file());
        seed.createKey(QStringLiteral("Keep"))->setValue(QStringLiteral("V"), text(QString(20000, QLatin1Char('k'))));
        ASSERT_TRUE(seed.sync());
    }
    // Each round kills the writer at a moment drawn from its own seed. The test run takes 80 of
    // the 250 rounds (a fork of a sanitized process is costly); the property run takes all 250,
    // from seeds no run tried before.
    const testsupport::PropertyCases run("Issue13.WriterKilledAtAnyMomentLeavesAReadableFile", 13);
    for (const std::uint32_t round : run.Seeds(250, 80)) {
        std::mt19937 random(round);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore s(file());
            for (quint32 n = 0;; ++n) {
                s.createKey(QStringLiteral("Busy"))->setValue(QStringLiteral("N"), number(n));
                s.markDirty();
                s.sync();
            }
        }
        usleep(random() % 4000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        SettingsStore s(file());
        ASSERT_TRUE(s.lastError().isEmpty()) << "round " << round << ": " << s.lastError().toStdString();
        ASSERT_NE(s.key(QStringLiteral("Keep")), nullptr) << "round " << round;
        ASSERT_EQ(s.key(QStringLiteral("Keep"))->value(QStringLiteral("V"))->text.size(), 20000);
    }
    SettingsStore last(file());
    last.createKey(QStringLiteral("After"));
    EXPECT_TRUE(last.sync()) << last.lastError().toStdString();
}

// Keys may come in any order and spelling of case: they read as one sorted tree.
TEST_F(Issue13, KeysInAnyOrderReadAsOneSortedTree)
{
    const QString t = QStringLiteral(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\S\\b]\n\"V\"=dword:00000001\n\n"
        "[HKEY_CURRENT_USER\\S\\C\\x]\n\n"
        "[HKEY_CURRENT_USER\\S\\a]\n\"V\"=dword:00000002\n\n"
        "[HKEY_CURRENT_USER\\S\\B]\n\"v\"=dword:00000003\n\"W\"=dword:00000004\n\n");
    platform::SettingsKey root;
    QString error;
    ASSERT_TRUE(SettingsStore::parseText(t, root, &error)) << error.toStdString();
    EXPECT_EQ(dump(root), (QStringList{"S\\a|V=2", "S\\b|V=3", "S\\b|W=4", "S\\C\\x (empty key)"}));
    EXPECT_NE(root.subkey(QStringLiteral("S"))->subkey(QStringLiteral("c")), nullptr);
}

// A file nested deeper or with longer key paths than any settings need is refused whole and
// set aside, however far down the offending key is; one just within the limits still reads.
TEST(Issue55, KeysBeyondTheLimitsRefuseTheWholeFile)
{
    using platform::SettingsLimits;
    const auto fileWith = [](const QString& path) {
        return QStringLiteral("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Keep]\n\"V\"=dword:00000001\n\n[") +
               path + QStringLiteral("]\n\"V\"=dword:00000002\n\n; end of settings\n");
    };
    const auto nested = [](int levels, const QString& name) {
        QString path = QStringLiteral("HKEY_CURRENT_USER");
        for (int i = 0; i < levels; ++i)
            path += QLatin1Char('\\') + name;
        return path;
    };
    const struct {
        const char* what;
        QString path;
        bool refused;
    } cases[] = {
        {"deepest allowed", nested(SettingsLimits::maxDepth, QStringLiteral("a")), false},
        {"one level deeper", nested(SettingsLimits::maxDepth + 1, QStringLiteral("a")), true},
        {"30,000 levels", nested(30000, QStringLiteral("a")), true},
        {"a long path", nested(5, QString(300, QLatin1Char('n'))), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/settings.reg");
        const QByteArray content = fileWith(c.path).toUtf8();
        writeAll(file, content);
        SettingsStore s(file);
        EXPECT_EQ(s.key(QStringLiteral("Keep")) == nullptr, c.refused);
        EXPECT_EQ(s.setAsidePath().isEmpty(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(readAll(s.setAsidePath()), content);
            EXPECT_TRUE(s.lastError().contains(QStringLiteral("キー"))) << s.lastError().toStdString();
        }
    }
}

}  // namespace
