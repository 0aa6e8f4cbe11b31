#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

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

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.path() + QStringLiteral("/Kestrine/settings.reg"); }
};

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

}  // namespace
