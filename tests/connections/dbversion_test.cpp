/*
 * Checks the numbers a server's version text is read into: DBVer is major times 100 plus minor,
 * and DBVerEx is major times 10000 plus minor times 100 plus patch, so 5.7.44 gives 507 and 50744.
 * A text that does not begin with three numbers gives 9999 and 999999, above the real versions
 * listed here. ComparableDBVersion gives the same pairs except where the text names MariaDB.
 */
#include "connections/dbversion.h"

#include <gtest/gtest.h>

TEST(ParseDBVersion, GivesBothNumbersOrTheFallback)
{
    struct Case {
        const char* text;
        int ver;
        int verEx;
    };
    const Case cases[] = {
        {"8.0.35", 800, 80035},
        {"5.7.44-log", 507, 50744},
        {"5.7.25-TiDB-v7.5.1", 507, 50725},
        {"10.11.19-MariaDB-0+deb12u1", 1011, 101119},
        {"8.0.mysql_aurora.3.05.2", 9999, 999999},
        {"8", 9999, 999999},
        {"8.0", 9999, 999999},
        {"", 9999, 999999},
        {"x.y.z", 9999, 999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TvlDBVersion v = ParseDBVersion(QString::fromLatin1(c.text));
        EXPECT_EQ(v.DBVer, c.ver);
        EXPECT_EQ(v.DBVerEx, c.verEx);
    }
}

TEST(ParseDBVersion, FlavourByTextIgnoresCase)
{
    EXPECT_TRUE(VersionTextIsTiDB(QStringLiteral("5.7.25-tidb-v7.5.1")));
    EXPECT_FALSE(VersionTextIsTiDB(QStringLiteral("8.0.35")));
    EXPECT_TRUE(VersionTextIsOCICloud(QStringLiteral("8.0.35-cloud")));
}

// MariaDB's own release numbers would pass every MySQL 8 gate; its catalog is MySQL 5.7's.
TEST(ComparableDBVersion, MariaDbReadsAsMysql57)
{
    struct Case {
        const char* text;
        int ver;
        int verEx;
    };
    // 5.5.5-10.6.16-MariaDB begins with numbers that would read as 505, yet the name in the text
    // still yields 507 and 50799, patch 99 of 5.7. TiDB keeps its own leading 5.7.25.
    const Case cases[] = {
        {"10.11.19-MariaDB-0+deb12u1", 507, 50799},
        {"11.4.2-mariadb-log", 507, 50799},
        {"5.5.5-10.6.16-MariaDB", 507, 50799},
        {"8.0.35", 800, 80035},
        {"5.7.25-TiDB-v7.5.1", 507, 50725},
        {"8.0.mysql_aurora.3.05.2", 9999, 999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TvlDBVersion v = ComparableDBVersion(QString::fromLatin1(c.text));
        EXPECT_EQ(v.DBVer, c.ver);
        EXPECT_EQ(v.DBVerEx, c.verEx);
    }
    EXPECT_FALSE(VersionTextIsMariaDB(QStringLiteral("8.0.35-cloud")));
}
