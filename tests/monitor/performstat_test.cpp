#include "monitor/performstat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TStatRow Row(const QString& Schema, const QString& Object, const QString& Item, const QString& Value, int Snapshots)
{
    TStatRow row{Schema, Object, QStringLiteral("TABLE"), Item, Value};
    for (int i = 0; i < Snapshots; ++i)
        row << QString();
    return row;
}

void Touch(const QString& Path)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Path.toStdString();
}

}  // namespace

TEST(PerformStat, Issue73_SnapshotNamesOfThisConnectionOnly)
{
    const QString conn = StatConnName(QStringLiteral("db/host:330"));
    EXPECT_EQ(conn, QStringLiteral("dbhost330"));
    struct Case {
        const char* name;
        bool matches;
    } const cases[] = {
        {"MEMSTATdbhost330202612142310.log", true},
        {"MEMSTATdbhost33020261214231001.log", true},
        // Another kind, or a name that is not one of ours.
        {"FILSTATdbhost330202612142310.log", false},
        {"MEMSTATdbhost330202612142310.txt", false},
        {"MEMSTATdbhost33020261214231.log", false},
        {"MEMSTATdbhost330202612142310001.log", false},
        {"MEMSTATdbhost3302026121423x0.log", false},
        // The SID "db/host:3306" extends this one by a digit.
        {"MEMSTATdbhost3306202612142310.log", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSnapshotFileName(QString::fromLatin1(c.name), QStringLiteral("MEMSTAT"), conn), c.matches);
    }
    // Extended by two digits ("…:33" and "…:3306") the digits count as the optional number.
    EXPECT_FALSE(IsSnapshotFileName(QStringLiteral("MEMSTATdbhost3306202612142310.log"), QStringLiteral("MEMSTAT"),
                                    QStringLiteral("dbhost33")));

    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    for (const char* name : {"MEMSTATdbhost33020261214231001.log", "MEMSTATdbhost330202612142310.log",
                             "MEMSTATdbhost330202512010000.log", "MEMSTATdbhost3306202612142310.log"})
        Touch(folder + QLatin1String(name));
    const QStringList files = SnapshotFiles(folder, QStringLiteral("MEMSTAT"), conn);
    EXPECT_EQ(files, (QStringList{"MEMSTATdbhost330202512010000.log", "MEMSTATdbhost330202612142310.log",
                                  "MEMSTATdbhost33020261214231001.log"}));
    EXPECT_EQ(NewestSnapshots(files, 2), files.mid(1));
    EXPECT_EQ(NewestSnapshots(files, 10), files);
    EXPECT_TRUE(NewestSnapshots(files, 0).isEmpty());
    EXPECT_EQ(SnapshotFileDate(files[2], conn), QStringLiteral("26/12/14 23:10"));

    // A save in a minute that has one already takes the next free number.
    const QDateTime at(QDate(2026, 12, 14), QTime(23, 10, 41));
    EXPECT_EQ(NewSnapshotPath(folder, QStringLiteral("MEMSTAT"), conn, at),
              folder + QStringLiteral("MEMSTATdbhost33020261214231002.log"));
    EXPECT_EQ(NewSnapshotPath(folder, QStringLiteral("FILSTAT"), conn, at),
              folder + QStringLiteral("FILSTATdbhost330202612142310.log"));
}

TEST(PerformStat, Issue73_FileFormatRoundTrips)
{
    const QList<TSnapshotLine> lines{{QStringLiteral("データベースt1TABLECOUNT_READ"), QStringLiteral("12")},
                                     {QStringLiteral("k2"), QStringLiteral("a\tb")}};
    const QByteArray bytes = SnapshotFileBytes(lines);
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + QStringLiteral("データベースt1TABLECOUNT_READ").toUtf8() +
                         "\t12\r\nk2\ta\tb\r\n");
    const QList<TSnapshotLine> back = ParseSnapshot(bytes);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].Key, lines[0].Key);
    EXPECT_EQ(back[0].Value, QStringLiteral("12"));
    EXPECT_EQ(back[1].Key, QStringLiteral("k2"));
    EXPECT_EQ(back[1].Value, QStringLiteral("a\tb"));
    // LF-only lines and a line without a TAB (whole line as value, no key).
    const QList<TSnapshotLine> loose = ParseSnapshot("k\t1\nplain");
    ASSERT_EQ(loose.size(), 2);
    EXPECT_EQ(loose[0].Value, QStringLiteral("1"));
    EXPECT_TRUE(loose[1].Key.isEmpty());
    EXPECT_EQ(loose[1].Value, QStringLiteral("plain"));

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/stat/SEGSTALx202612142310.log");
    ASSERT_EQ(WriteSnapshotFile(path, lines), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST(PerformStat, Issue73_ValuesGoToTheRowOfTheirKey)
{
    QList<TStatRow> rows{Row("d", "a", "COUNT_READ", "5", 2), Row("d", "a", "COUNT_WRITE", "6", 2),
                         Row("d", "b", "COUNT_READ", "7", 2)};
    const TStatKeyIndex index(rows, 4);
    // As many lines as rows, in another order: each row still gets its own value.
    index.Fill(rows, 5,
               SnapshotFileBytes({{QStringLiteral("dbTABLECOUNT_READ"), QStringLiteral("70")},
                                  {QStringLiteral("daTABLECOUNT_READ"), QStringLiteral("50")},
                                  {QStringLiteral("daTABLECOUNT_WRITE"), QStringLiteral("60")}}));
    EXPECT_EQ(rows[0][5], QStringLiteral("50"));
    EXPECT_EQ(rows[1][5], QStringLiteral("60"));
    EXPECT_EQ(rows[2][5], QStringLiteral("70"));
    // Lines without a row are skipped; rows without a line stay empty.
    index.Fill(rows, 6, "dgoneTABLECOUNT_READ\t1\r\ndbTABLECOUNT_READ\t2\r\n");
    EXPECT_EQ((QStringList{rows[0][6], rows[1][6], rows[2][6]}), (QStringList{"", "", "2"}));

    // Rows whose leading cells run together to the same key take that key's lines in order.
    QList<TStatRow> twins{Row("ab", "c", "X", "1", 1), Row("a", "bc", "X", "2", 1)};
    TStatKeyIndex(twins, 4).Fill(twins, 5, "abcTABLEX\t10\r\nabcTABLEX\t20\r\n");
    EXPECT_EQ(twins[0][5], QStringLiteral("10"));
    EXPECT_EQ(twins[1][5], QStringLiteral("20"));
}

TEST(PerformStat, Issue73_IncrementsAgainstTheRightNeighbour)
{
    // 現在値, newest, middle, oldest.
    QList<TStatRow> rows{{"k", "", "", "", "100", "70", "40", "25"},
                         {"k", "", "", "", "9", "", "x", "3"},
                         {"k", "", "", "", "18446744073709551615", "1", "0", "0"}};
    ApplyIncrements(rows, 4, 8);
    EXPECT_EQ(rows[0].mid(4), (QStringList{"30", "30", "15", "25"}));
    EXPECT_EQ(rows[1].mid(4), (QStringList{"9", "0", "-3", "3"}));
    // Beyond the 64-bit signed range a text counts as 0, as any non-number does.
    EXPECT_EQ(rows[2].mid(4), (QStringList{"-1", "1", "0", "0"}));
}
