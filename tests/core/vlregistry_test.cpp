/*
 * Checks TvlRegistry, a registry-like layer of keys and typed values over a
 * platform::SettingsStore that keeps them in a settings file. Tests open a key, write through one
 * TvlRegistry, then read back through the same object, a second one on the same store, or a fresh
 * store built from the file, which shows what reached the disk. Reads that cannot be satisfied are
 * expected to return the caller's default, while writes without a usable key are expected to throw
 * ERegistryException. The later tests cover a folder that refuses writes and date numbers outside
 * the calendar.
 */
#include "core/vlregistry.h"

#include "core/settingsproblemtest.h"
#include "platform/settingsstore.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so every one starts with its own temporary
// folder. Member order matters: the store's path comes from dir and reg points at store, and
// destruction runs in reverse, so neither outlives what it depends on.
class TvlRegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::SettingsStore store{dir.path() + QStringLiteral("/settings.reg")};
    TvlRegistry reg{&store};
    const QString key = QStringLiteral("\\Software\\Kestrine\\VLM24");
};

TEST_F(TvlRegistryTest, TypedReadersFallBackToTheDefault)
{
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(QStringLiteral("BoolAsText"), QStringLiteral("1"));
    reg.WriteInteger(QStringLiteral("Five"), 5);
    reg.WriteString(QStringLiteral("EmptyText"), QString());
    reg.WriteInteger(QStringLiteral("IntAsDate"), 42);
    reg.WriteBinaryData(QStringLiteral("FourBytes"), QByteArray(4, '\1'));
    const QDateTime def(QDate(2001, 2, 3), QTime(4, 5, 6));
    // The same text value is read with both defaults. Getting true and then false shows that the
    // default came back and that "1" was not converted.
    EXPECT_TRUE(reg.GetBool(QStringLiteral("BoolAsText"), true));
    EXPECT_FALSE(reg.GetBool(QStringLiteral("BoolAsText"), false));
    EXPECT_TRUE(reg.GetBool(QStringLiteral("Five"), false));
    // A stored empty string counts as no value here, so the default replaces it.
    EXPECT_EQ(reg.GetString(QStringLiteral("EmptyText"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(reg.GetDateTime(QStringLiteral("IntAsDate"), def), def);
    // Date-times and floats are held as 8-byte doubles, so a 4-byte binary value has the wrong
    // size and gives the default.
    EXPECT_EQ(reg.GetDateTime(QStringLiteral("FourBytes"), def), def);
    EXPECT_EQ(reg.GetFloat(QStringLiteral("FourBytes"), 1.5), 1.5);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Missing"), -7), -7);
    EXPECT_EQ(reg.GetCurrency(QStringLiteral("Five"), 2.5), 2.5);
    // The Read methods are strict where the Get methods are lenient: a type mismatch throws
    // instead of falling back.
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("BoolAsText")), ERegistryException);
    reg.CloseKey();
}

TEST_F(TvlRegistryTest, ReadsAfterAFailedOpenGiveDefaults)
{
    // With read-only access OpenKey cannot create the missing key even though its second argument
    // asks for it, so it returns false and leaves no current key.
    reg.Access = KEY_READ;
    EXPECT_FALSE(reg.OpenKey(key + QStringLiteral("\\Nowhere"), true));
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_EQ(reg.GetInteger(QStringLiteral("X"), 3), 3);
    EXPECT_EQ(reg.GetString(QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(reg.GetBool(QStringLiteral("X"), true));
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("X"), 1), ERegistryException);
}

TEST_F(TvlRegistryTest, ValuesRoundTripAndNamesIgnoreCase)
{
    const QDateTime dt(QDate(2026, 12, 13), QTime(13, 45, 21, 500));
    ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\PERFORM"), true));
    reg.WriteDateTime(QStringLiteral("LastSave"), dt);
    reg.WriteFloat(QStringLiteral("F"), 0.1);
    reg.WriteCurrency(QStringLiteral("C"), 1234.5678);
    reg.WriteBool(QStringLiteral("B"), true);
    reg.WriteString(QStringLiteral("S"), QStringLiteral("日本語"));
    reg.CloseKey();

    // A second store loads the file again, so the values below come from disk and not from the
    // first store's memory.
    platform::SettingsStore reread(store.filePath());
    TvlRegistry r2(&reread);
    ASSERT_TRUE(r2.OpenKeyReadOnly(QStringLiteral("\\software\\kestrine\\vlm24\\perform")));
    EXPECT_EQ(r2.GetDateTime(QStringLiteral("lastsave"), QDateTime()), dt);
    EXPECT_EQ(r2.GetFloat(QStringLiteral("f"), 0), 0.1);
    EXPECT_EQ(r2.GetCurrency(QStringLiteral("c"), 0), 1234.5678);
    EXPECT_TRUE(r2.GetBool(QStringLiteral("b"), false));
    EXPECT_EQ(r2.GetString(QStringLiteral("s"), QString()), QStringLiteral("日本語"));
    EXPECT_TRUE(r2.ValueExists(QStringLiteral("LASTSAVE")));
    // Value names come back in the order written and with their original case, although lookups
    // ignore case.
    EXPECT_EQ(r2.GetValueNames(), (QStringList{"LastSave", "F", "C", "B", "S"}));
}

TEST_F(TvlRegistryTest, DateTimeUsesDaysSince1899)
{
    EXPECT_EQ(TvlRegistry::DateTimeToDouble(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // 1 January 1900 is two days after the zero day of 30 December 1899, and 18:00 is three
    // quarters of a day, giving 2.75.
    EXPECT_EQ(TvlRegistry::DateTimeToDouble(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_EQ(TvlRegistry::DoubleToDateTime(45000.5), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
}

TEST_F(TvlRegistryTest, KeysEnumerateDeleteAndResolveRelativePaths)
{
    for (const char* n : {"10", "2", "0", "1"}) {
        // The leading backslash makes the path absolute; without it each pass would open a key
        // below the previous one.
        ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\WORKSPACE\\") + QLatin1String(n), true));
        reg.WriteInteger(QStringLiteral("N"), QByteArray(n).toInt());
    }
    ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\WORKSPACE"), false));
    // Subkeys are listed in text order, not numeric or creation order, so "10" precedes "2".
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"0", "1", "10", "2"}));
    // No leading backslash, so the name is resolved below the current WORKSPACE key.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("10"), false));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Kestrine\\VLM24\\WORKSPACE\\10"));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("N"), 0), 10);
    // The current key, WORKSPACE\10, lies inside the deleted tree, so reg must drop it as well.
    EXPECT_TRUE(reg.DeleteKey(key + QStringLiteral("\\WORKSPACE")));
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_FALSE(reg.KeyExists(key + QStringLiteral("\\WORKSPACE\\2")));
    EXPECT_TRUE(reg.KeyExists(key));
}

TEST_F(TvlRegistryTest, AKeyDeletedByAnotherInstanceReadsAsDefaultsAndRefusesWrites)
{
    ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\GUI\\TABLE"), true));
    reg.WriteInteger(QStringLiteral("Width"), 640);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\GUI\\TABLE"), false));
    TvlRegistry other(&store);
    ASSERT_TRUE(other.DeleteKey(key + QStringLiteral("\\GUI")));
    // reg still has the key open, but both objects share one store, so the deletion shows at once.
    // The defaults 7 and 8 differ from the stored 640 and from each other, so each result can be
    // traced to its own call.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Width"), 7), 7);
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("Width"), 1), ERegistryException);
    store.reload();
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Width"), 8), 8);
    reg.CloseKey();
}

// Returns an empty array when the file cannot be opened, the same as for an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings folder that refuses writes used to make OpenKey throw out of whatever window
// saved (and end the program). Now the user is told once, the work goes on, the file stays
// as it was, and the changes reach it once the folder takes writes again.
TEST(Issue13, UnwritableStoreIsToldOnceAndTheFileStays)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Kestrine");
    testsupport::UnwritableFolder unwritable(folder);
    const QString file = folder + QStringLiteral("/settings.reg");
    const QString key = QStringLiteral("\\Software\\Kestrine\\VLM24\\GUI\\LOGON");
    platform::SettingsStore store(file);
    {
        TvlRegistry reg(&store);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger(QStringLiteral("Width"), 1);
        ASSERT_TRUE(reg.CloseKey());
    }
    const QByteArray before = FileBytes(file);
    // Without this check, two failed reads would compare equal later and the unchanged-file test
    // would prove nothing.
    ASSERT_FALSE(before.isEmpty());

    // Created once, outside the loop, so the message count covers both ways of blocking the
    // folder.
    testsupport::MessageBoxWatcher boxes;
    int blocked = 0;
    for (const auto mode : {testsupport::UnwritableFolder::ReadOnly, testsupport::UnwritableFolder::Full}) {
        SCOPED_TRACE(mode == testsupport::UnwritableFolder::ReadOnly ? "read-only" : "full");
        if (!unwritable.Block(mode))
            continue;
        ++blocked;
        TvlRegistry reg(&store);
        ASSERT_TRUE(reg.OpenKey(key, true));
        // The value changes on each pass, 701 and then 702, so there is always something new to
        // save.
        reg.WriteInteger(QStringLiteral("Width"), 700 + blocked);
        // Opening the next key writes the first one: the write that failed here used to throw.
        ASSERT_TRUE(reg.OpenKey(key + QStringLiteral("\\ColWidth"), true));
        reg.WriteInteger(QStringLiteral("UserID"), 80);
        EXPECT_FALSE(reg.CloseKey());
        EXPECT_EQ(FileBytes(file), before);
        unwritable.Unblock();
    }
    if (blocked == 0)
        GTEST_SKIP() << "this machine cannot make a folder refuse writes";
    ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("設定を保存できません。"))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains(file)) << boxes.Texts[0].toStdString();

    // This uses the same store, which still holds the unsaved values, so saving Height also
    // carries Width and UserID to the file.
    TvlRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger(QStringLiteral("Height"), 500);
    EXPECT_TRUE(reg.CloseKey());
    platform::SettingsStore again(file);
    TvlRegistry check(&again);
    ASSERT_TRUE(check.OpenKey(key, false));
    EXPECT_EQ(check.GetInteger(QStringLiteral("Width"), 0), 700 + blocked);
    EXPECT_EQ(check.GetInteger(QStringLiteral("Height"), 0), 500);
    ASSERT_TRUE(check.OpenKey(QStringLiteral("ColWidth"), false));
    EXPECT_EQ(check.GetInteger(QStringLiteral("UserID"), 0), 80);
}

// A date-time without a date is stored as the zero day; a stored number no calendar date can
// have reads as the caller's default.
TEST(Issue13, DateTimesOutOfRangeAreNeverConverted)
{
    EXPECT_EQ(TvlRegistry::DateTimeToDouble(QDateTime()), 0.0);
    // The time is dropped too: 1:02 without a date gives 0.0, not about 0.043.
    EXPECT_EQ(TvlRegistry::DateTimeToDouble(QDateTime(QDate(), QTime(1, 2))), 0.0);
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path() + QStringLiteral("/settings.reg"));
    TvlRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\PERFORM"), true));
    const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
    // 3e6 days lands beyond the year 10000 and -7e5 falls before year 1, so finite numbers are
    // rejected as well as huge ones and NaN.
    for (const double days : {1e300, -1e300, std::nan(""), 3e6, -7e5}) {
        SCOPED_TRACE(days);
        // Writing the raw 8 bytes bypasses WriteDateTime and has the right size, so only the
        // number itself can cause the default.
        QByteArray bytes(8, '\0');
        std::memcpy(bytes.data(), &days, 8);
        reg.WriteBinaryData(QStringLiteral("LastAutoSave"), bytes);
        EXPECT_EQ(reg.GetDateTime(QStringLiteral("LastAutoSave"), def), def);
    }
}

}  // namespace
