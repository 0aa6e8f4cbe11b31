/*
 * Checks how filter conditions are stored in one ini file per database and object name, and how
 * column type names map to field types. The fixture points G_Option.TempDir into a temporary
 * folder, so the save and load functions work on files that the tests can also plant and read as
 * raw bytes. A typical case saves or plants a file, loads it back and compares the list. The type
 * mapping test stands apart and uses no files.
 */
#include "core/datatypemap.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/wherehistory.h"
#include "support/optionguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WhereHistoryTest : public ::testing::Test {
protected:
    // The folder is named here but not created, so a first save has to make it. The trailing slash
    // matters because file names are simply appended.
    void SetUp() override { G_Option.TempDir = m_dir.path() + QStringLiteral("/temp/"); }

    QString FilePath(const QString& name) const { return G_Option.TempDir + name; }
    QByteArray FileBytes(const QString& name) const
    {
        QFile f(FilePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(G_Option.TempDir);
        QFile f(FilePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    testsupport::OptionGuard m_options;
    QTemporaryDir m_dir;
};

TEST_F(WhereHistoryTest, KeepsTheNewestTwentyInKeys00To19)
{
    QStringList conditions;
    // Twenty-five conditions exceed the limit: entries 0 to 19 get keys 00 to 19, and 20 to 24 are
    // dropped from the tail.
    for (int i = 0; i < 25; ++i)
        conditions.append(QStringLiteral("id = %1 and name = '名前'").arg(i));
    SaveWhereHistory(QStringLiteral("db"), QStringLiteral("t"), conditions);

    const QByteArray bytes = FileBytes(QStringLiteral("db.t.ini"));
    EXPECT_TRUE(bytes.startsWith("[WHERE]\n00=id = 0 and name = '名前'\n01=")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\n19=id = 19 and"));
    EXPECT_FALSE(bytes.contains("\n20="));

    QStringList loaded{QStringLiteral("stale")};
    LoadWhereHistory(QStringLiteral("db"), QStringLiteral("t"), loaded);
    EXPECT_EQ(loaded, conditions.mid(0, 20));
}

TEST_F(WhereHistoryTest, ShorterListKeepsLaterKeysAndOtherSections)
{
    // The planted file has a byte order mark, CRLF line ends and a lower-case section name. Saving
    // one condition overwrites key 00 in that section, leaves 01 and 02, and writes the file back
    // without the mark and with LF ends.
    WriteFile(QStringLiteral("db.t.ini"),
              "\xEF\xBB\xBF[Other]\r\nx=1\r\n[where]\r\n00=old0\r\n01=old1\r\n02=old2\r\n");
    SaveWhereHistory(QStringLiteral("db"), QStringLiteral("t"), {QStringLiteral("new0")});
    QStringList loaded;
    LoadWhereHistory(QStringLiteral("db"), QStringLiteral("t"), loaded);
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("new0"), QStringLiteral("old1"), QStringLiteral("old2")}));
    EXPECT_TRUE(FileBytes(QStringLiteral("db.t.ini")).startsWith("[Other]\nx=1\n"));
}

TEST_F(WhereHistoryTest, SkipsEmptyValuesAndReadsDamagedFilesAsEmpty)
{
    WriteFile(QStringLiteral("db.gap.ini"), "[WHERE]\n00=a\n01=b\n02=c\n03=\n04=e\ngarbage line\n");
    QStringList loaded;
    LoadWhereHistory(QStringLiteral("db"), QStringLiteral("gap"), loaded);
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")}));

    // The first literal is split so that the hex escape ends before "bad", whose letters are hex
    // digits. QByteArrayLiteral takes its length from the array, which keeps the leading zero byte
    // of the second case.
    const QByteArray damaged[] = {
        QByteArrayLiteral("[WHERE]\n00=\xFF\xFE" "bad\n"),
        QByteArrayLiteral("\x00\x01\x02[WHERE]\n00=x\n"),
        QByteArray("00=no section\n"),
    };
    for (const QByteArray& bytes : damaged) {
        WriteFile(QStringLiteral("db.bad.ini"), bytes);
        // Refilled on each pass, or an empty list left by the previous case would hide a load that
        // changes nothing.
        loaded = {QStringLiteral("stale")};
        LoadWhereHistory(QStringLiteral("db"), QStringLiteral("bad"), loaded);
        EXPECT_TRUE(loaded.isEmpty()) << bytes.toHex().constData();
    }
    // A damaged file is replaced by the next save.
    SaveWhereHistory(QStringLiteral("db"), QStringLiteral("bad"), {QStringLiteral("x = 1")});
    LoadWhereHistory(QStringLiteral("db"), QStringLiteral("bad"), loaded);
    EXPECT_EQ(loaded, QStringList{QStringLiteral("x = 1")});
}

TEST_F(WhereHistoryTest, FileNamesAreSanitizedAndStayInTheFolder)
{
    EXPECT_EQ(WhereHistoryFileName(QStringLiteral("db"), QStringLiteral("a:b\\c")), FilePath(QStringLiteral("db.abc.ini")));
    EXPECT_EQ(WhereHistoryFileName(QStringLiteral("db"), QStringLiteral("CON")), FilePath(QStringLiteral("db.CON.ini")));
    EXPECT_EQ(WhereHistoryFileName(QStringLiteral("%"), QStringLiteral("%")), FilePath(QStringLiteral("%.%.ini")));
    // Slashes go and dots stay: two dots, the joining dot and four more make seven before the x,
    // with no separator left to climb out of the folder.
    EXPECT_EQ(WhereHistoryFileName(QStringLiteral(".."), QStringLiteral("../../x")), FilePath(QStringLiteral(".......x.ini")));

    // Windows reserves device names by the part before the first dot, so con as the database name
    // gets an underscore, while CON after "db." stays as it is.
    SaveWhereHistory(QStringLiteral("con"), QStringLiteral("t"), {QStringLiteral("a")});
    EXPECT_TRUE(QFileInfo::exists(FilePath(QStringLiteral("_con.t.ini"))));
}

TEST_F(WhereHistoryTest, ALineBreakCannotForgeAnotherKey)
{
    // CRLF and a lone LF each become one space, so the text stays on its own line of the file and
    // 05 is not read as a key.
    SaveWhereHistory(QStringLiteral("db"), QStringLiteral("t"),
                     {QStringLiteral("a = 1\r\n05=forged\nor b = 2"), QStringLiteral("c = 3")});
    QStringList loaded;
    LoadWhereHistory(QStringLiteral("db"), QStringLiteral("t"), loaded);
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("a = 1 05=forged or b = 2"), QStringLiteral("c = 3")}));
}

TEST_F(WhereHistoryTest, EmptyObjectNameLoadsNothingAndUnwritableFolderThrows)
{
    SaveWhereHistory(QStringLiteral("db"), QString(), {QStringLiteral("x")});
    QStringList loaded{QStringLiteral("stale")};
    LoadWhereHistory(QStringLiteral("db"), QString(), loaded);
    EXPECT_TRUE(loaded.isEmpty());

    // A plain file stands where the folder should be, so creating it fails whatever rights the
    // user running the test has.
    WriteFile(QStringLiteral("plainfile"), "x");
    G_Option.TempDir = FilePath(QStringLiteral("plainfile")) + u'/';
    EXPECT_THROW(SaveWhereHistory(QStringLiteral("db"), QStringLiteral("t"), {QStringLiteral("x")}), EFileError);
}

TEST(DataTypeToFieldType, MapsLowerCaseTypeNamesExactly)
{
    // Signed and unsigned forms share a field type. The whole text has to match, so int(11) with
    // its display width gives ftUnknown, just as the empty name does.
    const struct {
        const char* name;
        TFieldType type;
    } cases[] = {
        {"tinyint", ftShortint},        {"tinyint unsigned", ftShortint}, {"smallint unsigned", ftSmallint},
        {"mediumint", ftInteger},       {"int unsigned", ftInteger},      {"bigint unsigned", ftLargeint},
        {"decimal", ftFloat},           {"double", ftFloat},              {"nchar", ftFixedWideChar},
        {"varchar", ftWideString},      {"longblob", ftBlob},             {"mediumtext", ftWideMemo},
        {"binary", ftBytes},            {"varbinary", ftVarBytes},        {"year", ftDate},
        {"datetime", ftDateTime},       {"timestamp", ftTimeStamp},       {"time", ftTime},
        {"INT", ftUnknown},             {"enum", ftUnknown},              {"json", ftUnknown},
        {"int(11)", ftUnknown},         {"", ftUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataTypeToFieldType(QString::fromLatin1(c.name)), c.type);
    }
}

}  // namespace
