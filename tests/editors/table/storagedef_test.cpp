#include "editors/table/storagedef.h"

#include <gtest/gtest.h>

TEST(Issue39StorageDef, CharsetEndsAtAnyWhiteSpace)
{
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"blank", QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin"), QStringLiteral("utf8mb4")},
        {"end", QStringLiteral(") ENGINE=MyISAM DEFAULT CHARSET=latin1"), QStringLiteral("latin1")},
        {"line break", QStringLiteral(") DEFAULT CHARSET=latin1\n PARTITION BY HASH (`id`)"), QStringLiteral("latin1")},
        {"case", QStringLiteral(") default charset=UJIS\r\n"), QStringLiteral("ujis")},
        {"absent", QStringLiteral(") ENGINE=InnoDB"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharsetOfCreateTable(c.text), c.expected);
    }
}

TEST(Issue39StorageDef, PartitionClauseOfBothServersForms)
{
    EXPECT_EQ(PartitionClauseOfCreateTable(QStringLiteral("CREATE TABLE `t` (\n  `a` int\n) ENGINE=InnoDB\n"
                                                           " PARTITION BY RANGE  COLUMNS(`a`)\n(PARTITION `p0` VALUES LESS THAN (1))")),
              QStringLiteral("PARTITION BY RANGE  COLUMNS(`a`)\n(PARTITION `p0` VALUES LESS THAN (1))"));
    EXPECT_EQ(PartitionClauseOfCreateTable(QStringLiteral("CREATE TABLE `t` (\n  `a` int\n) ENGINE=InnoDB\n"
                                                           "/*!50500 PARTITION BY LIST  COLUMNS(a)\n(PARTITION p0 VALUES IN (1) ENGINE = InnoDB) */")),
              QStringLiteral("PARTITION BY LIST  COLUMNS(a)\n(PARTITION p0 VALUES IN (1) ENGINE = InnoDB)"));
    // The words inside a comment on the column line are no clause.
    EXPECT_EQ(PartitionClauseOfCreateTable(QStringLiteral("CREATE TABLE `t` (\n  `a` int COMMENT 'PARTITION BY x'\n) ENGINE=InnoDB")),
              QString());
}

TEST(Issue39StorageDef, KindsOfCatalogMethods)
{
    struct Case {
        const char* method;
        const char* sub;
        TStorageType kind;
    };
    const Case cases[] = {
        {"RANGE", "LINEAR KEY", ptSubRangeLinearKey}, {"RANGE", "", ptRange}, {" list ", "key", ptSubListKey},
        {"LINEAR HASH", "", ptLinearHash},          {"KEY", "", ptKey},      {"RANGE COLUMNS", "", ptNormal},
        {"LIST COLUMNS", "HASH", ptNormal},          {"SYSTEM_TIME", "", ptNormal}, {"", "", ptNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + "/" + c.sub);
        EXPECT_EQ(StorageTypeOfMethods(QString::fromLatin1(c.method), QString::fromLatin1(c.sub)), c.kind);
    }
    EXPECT_EQ(StorageMethodWords(ptSubRangeLinearKey), std::make_pair(QStringLiteral("range"), QStringLiteral("linear key")));
    EXPECT_EQ(StorageTypeOfCaption(QStringLiteral("レンジ・リニアキーパーティション")), ptSubRangeLinearKey);
}

TEST(Issue39StorageDef, StatsOfCreateOptions)
{
    const TStatsOptions s = StatsOfCreateOptions(QStringLiteral("stats_persistent=1 STATS_AUTO_RECALC=0 stats_sample_pages=25"));
    EXPECT_TRUE(s.Persistent);
    EXPECT_FALSE(s.AutoRecalc);
    EXPECT_EQ(s.SamplePages, 25);
    EXPECT_EQ(StatsOfCreateOptions(QStringLiteral("partitioned")).SamplePages, 0);
}

TEST(Issue39StorageDef, RangeHashClauseWithSubpartitionsAndComments)
{
    const std::vector<TPartitionLine> parts = {{QStringLiteral("p0"), QStringLiteral("2000"), {}, false},
                                               {QStringLiteral("p1"), QStringLiteral("maxvalue"), {}, false},
                                               {QString(), QString(), QString(), false}};
    const std::vector<TSubPartitionLine> subs = {{QStringLiteral("p0"), QStringLiteral("s0"), {}, false},
                                                 {QStringLiteral("p0"), QStringLiteral("s1"), QStringLiteral("x"), false},
                                                 {QStringLiteral("p1"), QStringLiteral("s2"), {}, false},
                                                 {QStringLiteral("p1"), QStringLiteral("sx"), {}, true}};
    const QStringList expected = {
        "partition by range(year(d))",
        "subpartition by hash(id)",
        "(",
        "    partition p0 values less than (2000)",
        "    (",
        "        subpartition s0,",
        "        subpartition s1 comment = 'x'",
        "    ),",
        "    partition p1 values less than (maxvalue)",
        "    (",
        "        subpartition s2,",
        "        subpartition sx comment = ''",
        "    )",
        ")",
    };
    EXPECT_EQ(PartitionClauseLines(ptSubRangeHash, QStringLiteral("year(d)"), QStringLiteral("id"), parts, subs), expected);
}
