// The table window's catalog queries by server version and the grid text of catalog defaults.
#include "editors/table/tabledefinition.h"

#include <gtest/gtest.h>

namespace {

// Both outer joins are needed: a primary or unique key has no row in referential_constraints or
// check_constraints, so an inner join would drop it. With them it comes back with nulls in those
// columns. The nine columns keep the same places in kConst1Old, which fills the joined ones with
// null and enforced with 'YES', so a result can be read by position whichever text was sent.
const char* const kConst1New =
    "select t.constraint_name, t.constraint_type, c.check_clause, r.unique_constraint_schema, "
    "r.unique_constraint_name, r.referenced_table_name, r.update_rule, r.delete_rule, t.enforced from "
    "information_schema.table_constraints t left outer join information_schema.referential_constraints r on "
    "t.constraint_schema = r.constraint_schema and t.constraint_name = r.constraint_name left outer join "
    "information_schema.check_constraints c on t.constraint_schema = c.constraint_schema and t.constraint_name = "
    "c.constraint_name where t.table_schema = :OWNER and t.table_name = :NAME";
// Before 8.0.16 each catalog view is read on its own, filtered on its own schema and table
// columns: a join would make the server open every table of every database.
const char* const kConst1Old =
    "select constraint_name, constraint_type, null, null, null, null, null, null, 'YES' from "
    "information_schema.table_constraints where table_schema = :OWNER and table_name = :NAME";
// Supplies what kConst1Old returns as null for a foreign key. constraint_name is the column the
// two results share, and the five after it come in the same order as in kConst1New.
const char* const kConstForeign =
    "select constraint_name, unique_constraint_schema, unique_constraint_name, referenced_table_name, update_rule, "
    "delete_rule from information_schema.referential_constraints where constraint_schema = :OWNER and table_name = "
    ":NAME";
// seq_in_index = 1 keeps one row per index however many parts it has: an index on (b, c) has two
// rows in statistics and only the one for b is returned. The expression is therefore that of the
// first part.
const char* const kConst2Expr =
    "select index_schema, index_name, non_unique, index_type, is_visible, expression from "
    "information_schema.statistics where table_schema = :OWNER and table_name = :NAME and seq_in_index = 1 "
    "order by index_name";
// For a server with is_visible but no expression column; the null holds the sixth place so that
// all three index queries have the same shape.
const char* const kConst2Visible =
    "select index_schema, index_name, non_unique, index_type, is_visible, null from information_schema.statistics "
    "where table_schema = :OWNER and table_name = :NAME and seq_in_index = 1 order by index_name";
// Naming a column the server lacks would fail the whole query, so the constant 'YES' stands in for
// is_visible and every index reads as visible.
const char* const kConst2Old =
    "select index_schema, index_name, non_unique, index_type, 'YES', null from information_schema.statistics "
    "where table_schema = :OWNER and table_name = :NAME and seq_in_index = 1 order by index_name";

TEST(Issue36_TableQueries, VersionGatesGiveTheTabledTexts)
{
    struct Case {
        int ver;
        const char* const1;
        const char* const2;
    };
    // The versions sit in pairs around each change: 80012 and 80013 for the index expression,
    // 80015 and 80016 for the joined constraint query. At 80013 and 80015 the new index text goes
    // with the old constraint text, which shows that the two gates are independent.
    const Case cases[] = {
        {50799, kConst1Old, kConst2Old},       {80012, kConst1Old, kConst2Visible},
        {80013, kConst1Old, kConst2Expr},      {80015, kConst1Old, kConst2Expr},
        {80016, kConst1New, kConst2Expr},      {80023, kConst1New, kConst2Expr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ver);
        const TTableQueries q = TableQueries(c.ver, false);
        EXPECT_EQ(q.Const1, QString::fromUtf8(c.const1));
        // From 80016 the join in Const1 already brings the foreign key columns, so a second read
        // would be redundant and the text is empty.
        EXPECT_EQ(q.ConstForeign, c.ver >= 80016 ? QString() : QString::fromUtf8(kConstForeign));
        EXPECT_EQ(q.ConstCheck, QString());
        EXPECT_EQ(q.Const2, QString::fromUtf8(c.const2));
        EXPECT_EQ(q.Table, QStringLiteral("select table_comment from information_schema.tables where table_schema = "
                                          ":OWNER and table_name = :NAME"));
        EXPECT_EQ(q.Column,
                  QStringLiteral("select column_name, column_type, is_nullable, column_default, extra, collation_name, "
                                 "null, column_comment, generation_expression from information_schema.columns where "
                                 "table_schema = :OWNER and table_name = :NAME order by ordinal_position"));
        EXPECT_EQ(q.Const3, QStringLiteral("select trigger_schema, trigger_name from information_schema.triggers "
                                           "where event_object_schema = :OWNER and event_object_table = :NAME order "
                                           "by trigger_name"));
        // Looks from the other side: keys that point at the table, not keys the table declares.
        // The filter is on the schema the key itself belongs to.
        EXPECT_EQ(q.ConstRef, QStringLiteral("select constraint_schema, constraint_name from "
                                             "information_schema.referential_constraints where constraint_schema = "
                                             ":OWNER and referenced_table_name = :NAME"));
    }
    // MariaDB reads as 5.7 and has its own check view, with the level of each check.
    EXPECT_EQ(TableQueries(50799, false, true).ConstCheck,
              QStringLiteral("select constraint_name, check_clause, level from information_schema.check_constraints "
                             "where constraint_schema = :OWNER and table_name = :NAME"));
    EXPECT_EQ(TableQueries(50799, false, true).Const1, QString::fromUtf8(kConst1Old));
    // The extra column is appended after table_comment, so the comment stays first in either form.
    EXPECT_EQ(TableQueries(80023, true).Table,
              QStringLiteral("select table_comment, tidb_pk_type from information_schema.tables where table_schema "
                             "= :OWNER and table_name = :NAME"));
}

// MariaDB reports SQL text, MySQL the value; both must read alike, and an empty-string default
// must stay apart from no default.
TEST(Issue36_ColumnDefault, MariaDBAndMySQLReadAlike)
{
    struct Case {
        const char* name;
        QString mariaDefault;
        QString mysqlDefault;
        QString extraMaria;
        QString extraMySQL;
        QString expected;  // null: no default
    };
    // A null QString stands for SQL NULL in the result, while "" in the table below becomes an
    // empty but non-null string.
    const QString none;
    // A plain literal loses its SQL quoting: 'a''b\\c' reads as a'b\c. With an on update clause
    // the default stays SQL text instead, so the date keeps its quotes and both servers end at
    // MariaDB's lower-case current_timestamp() spelling. DEFAULT_GENERATED from MySQL's extra
    // never reaches the result.
    const Case cases[] = {
        {"literal", "'abc'", "abc", "", "", "abc"},
        {"quotes and backslash", "'a''b\\\\c'", "a'b\\c", "", "", "a'b\\c"},
        {"empty string", "''", "", "", "", "''"},
        {"no default, nullable", "NULL", none, "", "", none},
        {"no default, not null", none, none, "", "", none},
        {"number", "0", "0", "", "", "0"},
        {"current timestamp", "current_timestamp()", "CURRENT_TIMESTAMP", "", "DEFAULT_GENERATED", "CURRENT_TIMESTAMP"},
        {"current timestamp(3)", "current_timestamp(3)", "CURRENT_TIMESTAMP(3)", "", "", "CURRENT_TIMESTAMP(3)"},
        {"on update", "current_timestamp()", "CURRENT_TIMESTAMP", "on update current_timestamp()",
         "DEFAULT_GENERATED on update CURRENT_TIMESTAMP", "current_timestamp() on update current_timestamp()"},
        {"on update, no default", "NULL", none, "on update current_timestamp(3)", "on update CURRENT_TIMESTAMP(3)",
         "NULL on update current_timestamp(3)"},
        {"on update, literal", "'2020-01-01 00:00:00'", "2020-01-01 00:00:00", "on update current_timestamp()",
         "on update CURRENT_TIMESTAMP", "'2020-01-01 00:00:00' on update current_timestamp()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString maria = ColumnDefaultText(c.mariaDefault, c.extraMaria, true);
        const QString mysql = ColumnDefaultText(c.mysqlDefault, c.extraMySQL, false);
        EXPECT_EQ(maria, c.expected);
        EXPECT_EQ(mysql, c.expected);
        // QString's == treats null and empty as equal, so the comparisons above cannot tell "no
        // default" from an empty text; isNull is checked separately.
        EXPECT_EQ(maria.isNull(), c.expected.isNull());
        EXPECT_EQ(mysql.isNull(), c.expected.isNull());
    }
}

TEST(Issue36_ColumnRow, VisibleColumnOnlyWhereTheServerHasInvisibleColumns)
{
    TColumnRow row;
    // The indexes follow the select list of the Column query: 0 name, 1 type, 2 is_nullable, 4
    // extra.
    row.Values[0] = "c";
    row.Values[1] = "int";
    row.Values[2] = "YES";
    row.Values[4] = "INVISIBLE";
    EXPECT_EQ(ColumnRowCells(row, false, false)[8], QString());
    EXPECT_EQ(ColumnRowCells(row, true, false)[8], QString());
    row.Values[4] = "";
    EXPECT_EQ(ColumnRowCells(row, false, false)[8], QString());
    // Only this combination gives "1". An empty cell means either an invisible column or a server
    // without the feature, so the cell alone does not tell which.
    EXPECT_EQ(ColumnRowCells(row, true, false)[8], QStringLiteral("1"));
}

TEST(Issue42_InvisibleColumns, MySqlFromEightZeroTwentyThreeMariaDbFromTenThree)
{
    struct Case {
        int verEx;  // the gate number, as the connection window keeps it
        const char* text;
        bool expected;
    };
    // The two 50799 rows for 10.2.44 and 10.3.0 differ only in their text, so for MariaDB the
    // answer has to come from the version string. 10.11.19 requires the minor number to be
    // compared as a number: as text, "11" would sort before "3".
    const Case cases[] = {
        {80022, "8.0.22", false},
        {80023, "8.0.23", true},
        {80400, "8.4.0-log", true},
        {50744, "5.7.44", false},
        // MariaDB's gate number is 5.7's whatever its release.
        {50799, "10.2.44-MariaDB", false},
        {50799, "10.3.0-MariaDB", true},
        {50799, "10.11.19-MariaDB-0+deb12u1", true},
        {80011, "8.0.11-TiDB-v7.5.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasInvisibleColumns(c.verEx, QString::fromLatin1(c.text)), c.expected) << c.text;
}

}  // namespace
