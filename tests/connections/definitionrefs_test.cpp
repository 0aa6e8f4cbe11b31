// The names a stored definition's text holds, as the server stores views and routines: every
// table of a FROM, JOIN or USING list at any depth, with and without AS, and the functions called.
#include "connections/definitionrefs.h"

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// TDefinedName, outside the unnamed one below. Without it a failed comparison would print the raw
// bytes of the names.
void PrintTo(const TDefinedName& Name, std::ostream* Out)
{
    *Out << Name.Database.toStdString() << '.' << Name.Name.toStdString();
}

namespace {

TEST(DefinitionNames, Issue123_TablesAtAnyDepthWithAndWithoutAs)
{
    // The expected lists are compared in order, so they pin the order of first appearance in the
    // text: s1 in the select list comes before s2 in the FROM. A table named twice is listed once,
    // as n1 is in "delete from n1 using n1, n2". Aliases, index names and partition names must not
    // appear, which is why the rows hold x1, x2, i, j and p0.
    const struct {
        const char* what;
        const char* definition;
        QList<TDefinedName> tables;
    } cases[] = {
        {"a view of four tables as MariaDB keeps it: each join in its own parenthesis",
         "select `d`.`a`.`id` AS `id` from (((`d`.`a` join `d`.`b` on(`d`.`b`.`id` = `d`.`a`.`id`)) left join `o`.`c` "
         "`x` on(`x`.`id` = `d`.`b`.`id`)) join `d`.`e` on(`d`.`e`.`id` = `x`.`id`)) where 1",
         {{"d", "a"}, {"d", "b"}, {"o", "c"}, {"d", "e"}}},
        {"a procedure's joins with AS, aliases named like other tables",
         "BEGIN\n  SELECT o.id FROM orders AS o JOIN client AS c ON c.id = o.client_id, items AS orders\n"
         "    WHERE o.id > 0;\nEND",
         {{"d", "orders"}, {"d", "client"}, {"d", "items"}}},
        {"comma lists, straight_join, natural and cross joins, using, index hints and partitions",
         "select 1 from t1 a, t2 use index (i) force key for join (j), t3 partition (p0) straight_join t4 natural "
         "left outer join t5 cross join t6 b using (id) join (t7) on t7.x = (select max(y) from t8)",
         {{"d", "t1"}, {"d", "t2"}, {"d", "t3"}, {"d", "t4"}, {"d", "t5"}, {"d", "t6"}, {"d", "t7"}, {"d", "t8"}}},
        {"a derived table and a union, subqueries in ON, WHERE and the select list",
         "select (select count(*) from s1), x.a from ((select a from s2) union (select b from s3)) x join s4 on "
         "s4.a in (select a from s5) where exists (select 1 from s6 as s)",
         {{"d", "s1"}, {"d", "s2"}, {"d", "s3"}, {"d", "s4"}, {"d", "s5"}, {"d", "s6"}}},
        {"a derived table first in a parenthesised join, as MariaDB keeps it",
         "select 1 AS `c` from ((`d`.`t6` join ((select `o`.`u1`.`id` AS `id` from `o`.`u1`) `t1` join `o`.`u2` `t4`))"
         " left join `o`.`u3` on(1 = 1))",
         {{"d", "t6"}, {"o", "u1"}, {"o", "u2"}, {"o", "u3"}}},
        {"a CTE is no table, but the same name qualified is",
         "with recursive c (n) as (select 1 union all select n + 1 from c where n < 3), k as (select * from `k2`)"
         "select * from c join k join `d`.`c` as real_c",
         {{"d", "k2"}, {"d", "c"}}},
        {"the FROM of functions lists nothing",
         "select trim(leading 'x' from q), extract(year from w), substring(z from 2 for 3) from t",
         {{"d", "t"}}},
        {"statement targets of a routine body",
         "begin insert low_priority ignore into `o`.`log` (m) select 'x;y' from src; replace r values (1);\n"
         "update u1 as a join u2 b on a.id = b.id set a.v = b.v; delete from gone where id = 1;\n"
         "delete x1, x2 from m1 x1 join m2 x2 using (id); delete from n1 using n1, n2; truncate table tr;\n"
         "insert into ins(a) values (insert('abc', 1, 1, 'z')) on duplicate key update a = replace(a, 'b', 'c');\nend",
         {{"o", "log"}, {"d", "src"}, {"d", "r"}, {"d", "u1"}, {"d", "u2"}, {"d", "gone"}, {"d", "m1"}, {"d", "m2"},
          {"d", "n1"}, {"d", "n2"}, {"d", "tr"}, {"d", "ins"}}},
        {"a cursor, select into, comments and literals",
         "begin declare c cursor for select a from cur_t; -- from not_this\n select b into @v from sel_t /* join no */ "
         "where b = 'from nor_this' for update; end",
         {{"d", "cur_t"}, {"d", "sel_t"}}},
        {"system time and dual", "select * from `d`.`h` FOR SYSTEM_TIME ALL join dual_t; select 1 from dual",
         {{"d", "h"}, {"d", "dual_t"}}},
        {"quoted names with a backtick and a dot", "select 1 from `a``b`.`c.d`", {{"a`b", "c.d"}}},
        {"no statement", "return 1 + 2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument is the database given to unqualified names, so "orders" is expected
        // as d.orders while `o`.`log` keeps its own.
        EXPECT_EQ(DefinitionTables(QString::fromUtf8(c.definition), QStringLiteral("d")), c.tables);
    }
}

TEST(DefinitionNames, Issue123_CallsOutsideTableNames)
{
    // Each name tests one way to tell a call: f is qualified, g has a space before its
    // parenthesis, k stands inside an ON condition. The 'h(3)' is a string and m(1) a comment, so
    // neither may count.
    const TDefinitionNames names =
        ReadDefinitionNames(QStringLiteral("select `o`.`f`(1), g (2), 'h(3)' from t1 join t2 on t2.a = k(t1.a) "
                                           "-- m(1)\n where t1.b in (select 1 from t3)"),
                            QStringLiteral("d"));
    EXPECT_TRUE(names.Calls.contains(TDefinedName{"o", "f"}));
    EXPECT_TRUE(names.Calls.contains(TDefinedName{"d", "g"}));
    EXPECT_TRUE(names.Calls.contains(TDefinedName{"d", "k"}));
    // The three tables are checked as well as the string and the comment, since t1 to t3 are read
    // by the same pass that gathers the calls.
    for (const char* absent : {"h", "m", "t1", "t2", "t3"})
        EXPECT_FALSE(names.Calls.contains(TDefinedName{"d", absent})) << absent;
    // An insert's column list is no call of its table.
    EXPECT_FALSE(ReadDefinitionNames(QStringLiteral("insert into t (a) values (1)"), QStringLiteral("d"))
                     .Calls.contains(TDefinedName{"d", "t"}));
    // A call needs the whole name, in any letter case, followed by a parenthesis, in the right
    // database. Hence F (1) counts, while ff(1) and f_2(1) are other names, `o`.`f`(1) is another
    // database's function, and `d`.`f` without a parenthesis is a column reference.
    const struct {
        const char* definition;
        bool calls;
    } calls[] = {
        {"select `d`.`f`(`d`.`t`.`a`) AS `c` from `d`.`t`", true},
        {"select F (1)", true},
        {"select `o`.`f`(1)", false},
        {"select 'f(1)', `d`.`f` from t", false},
        {"select ff(1), f_2(1) -- f(1)\n", false},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(DefinitionCallsFunction(QString::fromUtf8(c.definition), QStringLiteral("d"), QStringLiteral("d"),
                                          QStringLiteral("f")),
                  c.calls);
    }
    // With "d" for both database arguments the unqualified F (1) above counts as a call. Here the
    // two differ, so the unqualified f belongs to one database and the function asked for to the
    // other, and the same kind of text must give false.
    EXPECT_FALSE(DefinitionCallsFunction(QStringLiteral("select f(1)"), QStringLiteral("e"), QStringLiteral("d"),
                                         QStringLiteral("f")));
}

}  // namespace
