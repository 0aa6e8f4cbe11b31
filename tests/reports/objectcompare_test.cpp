// The comparison's parts without a server: qualifier removal, the catalog query and the pairing.
#include "core/vlconst.h"
#include "reports/objectcompare.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectCompare, Issue92_RemovesOnlyQualifiersOutsideLiteralsAndComments)
{
    struct Case {
        const char* script;
        const char* database;
        const char* expected;
    };
    const Case cases[] = {
        {"select `test`.`t`.`test_id` from `test`.`t`", "test", "select `t`.`test_id` from `t`"},
        {"select test.t.a from test.t", "test", "select t.a from t"},
        {"select TEST.t.a from Test.t", "test", "select t.a from t"},
        // The name inside a literal, a comment, another identifier or a longer name stays.
        {"select 'test' as `test`, test_id, `test2`.x from test2.t -- test.t", "test",
         "select 'test' as `test`, test_id, `test2`.x from test2.t -- test.t"},
        {"select 'it''s test.t' /* test.t */ from test.t", "test", "select 'it''s test.t' /* test.t */ from t"},
        {"select \"test.t\" from `test`.`t`", "test", "select \"test.t\" from `t`"},
        // A name after a "." is a table or a column, never the database.
        {"select t.test.x, `a`.`test`.`c` from t", "test", "select t.test.x, `a`.`test`.`c` from t"},
        // A database whose name needs backticks, and one that is all digits.
        {"select `my db`.`t`.a from `my db`.`t`", "my db", "select `t`.a from `t`"},
        {"select `a``b`.t from `a``b`.t", "a`b", "select t from t"},
        {"select 1.5 + `1`.t.a from `1`.t", "1", "select 1.5 + t.a from t"},
        // A name and "." at the end, or before something that is no identifier, stays.
        {"select test. from test.", "test", "select test. from test."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveSchemaQualifiers(QString::fromUtf8(c.script), QString::fromUtf8(c.database)).toStdString(),
                  c.expected)
            << c.script;
}

TEST(ObjectCompare, Issue92_CatalogQueryBindsTheDatabaseAndOrdersRoutineParameters)
{
    const QString all = BuildCatalogQuery({}, false);
    for (const char* kind : {"'TABLE'", "'INDEX'", "'VIEW'", "'PROCEDURE'", "'FUNCTION'", "'TRIGGER'"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(kind))) << kind;
    EXPECT_EQ(all.count(QStringLiteral("union all")), 5);
    EXPECT_FALSE(all.contains(u':'));
    // Every group_concat of the signature is ordered.
    EXPECT_EQ(all.count(QStringLiteral("group_concat(")), 6);
    EXPECT_EQ(all.count(QStringLiteral("order by ordinal_position")), 6);

    const QString index = BuildCatalogQuery({otIndex}, true);
    EXPECT_FALSE(index.contains(QStringLiteral("union all")));
    EXPECT_EQ(index.count(QStringLiteral("select ")), 1);
    EXPECT_TRUE(index.contains(QStringLiteral("index_schema = :DB")));
    EXPECT_TRUE(index.endsWith(QStringLiteral("order by 1, 2, 3")));
}

TEST(ObjectCompare, Issue92_PairingByKeyWithAndWithoutDatabase)
{
    const QList<TCompEntry> side1 = {
        {QStringLiteral("db1"), QStringLiteral("t"), QStringLiteral("TABLE"), {}},
        {QStringLiteral("db2"), QStringLiteral("t"), QStringLiteral("TABLE"), {}},
        {QStringLiteral("db1"), QStringLiteral("ix"), QStringLiteral("INDEX"), QStringLiteral("t")},
        {QStringLiteral("db1"), QStringLiteral("p"), QStringLiteral("PROCEDURE"), QStringLiteral("INa int")},
    };
    const QList<TCompEntry> side2 = {
        {QStringLiteral("db2"), QStringLiteral("t"), QStringLiteral("TABLE"), {}},
        {QStringLiteral("db1"), QStringLiteral("ix"), QStringLiteral("INDEX"), QStringLiteral("u")},
        {QStringLiteral("db1"), QStringLiteral("p"), QStringLiteral("PROCEDURE"), QStringLiteral("ININab intint")},
        {QStringLiteral("db1"), QStringLiteral("T"), QStringLiteral("TABLE"), {}},
    };
    std::vector<int> only1, only2;
    // With databases: db2.t pairs with db2.t only; an index on another table, a routine with
    // other parameters and a name in other letter case are other objects.
    std::vector<TCompPair> pairs = PairCompEntries(side1, side2, false, &only1, &only2);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].Index1, 1);
    EXPECT_EQ(pairs[0].Index2, 0);
    EXPECT_EQ(only1, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(only2, (std::vector<int>{1, 2, 3}));
    // Without: the last side-1 entry of a key takes the last side-2 entry of it; each only once.
    only1.clear();
    only2.clear();
    pairs = PairCompEntries(side1, side2, true, &only1, &only2);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].Index1, 1);
    EXPECT_EQ(only1, (std::vector<int>{0, 2, 3}));
}

}  // namespace
