// The privilege frame's statements and box rules, and the cross-reference frame's statements,
// without a window or a server.
#include "core/vlconst.h"
#include "editors/common/crossdef.h"
#include "editors/common/grantdef.h"

#include <gtest/gtest.h>

namespace {

TGrantAccount Account(const QString& User, const QString& Host, QStringList Loaded, QStringList Current)
{
    // The braces fill Current before Loaded, the reverse of this helper's parameter order.
    // Swapping them would turn each expected grant into a revoke.
    return {User, Host, Current, Loaded, true};
}

// Builds one mark per privilege of Level, by position in GrantPrivileges(Level): "*" is granted,
// "G" is granted with the grant option, and an empty string is not held. Every index in Set must
// be below that list's size, because the list is filled first and assigning to an index does not
// lengthen it.
QStringList Marks(int Level, std::initializer_list<std::pair<int, const char*>> Set)
{
    QStringList m;
    for (size_t j = 0; j < GrantPrivileges(Level).size(); ++j)
        m.append(QString());
    for (const auto& [j, mark] : Set)
        m[j] = QString::fromLatin1(mark);
    return m;
}

// A quote or backslash inside a name is doubled, while a backtick needs no escape in a string
// literal. Only a host that is exactly % is dropped; 10.0.0.% keeps its host part.
TEST(GrantSource, Issue43_AccountsAreStringLiteralsAndPercentHostIsLeftOut)
{
    const struct {
        const char* user;
        const char* host;
        const char* expected;
    } cases[] = {
        {"o'neil", "10.0.0.%", "'o''neil'@'10.0.0.%'"},
        {"b`q", "localhost", "'b`q'@'localhost'"},
        {"u", "%", "'u'"},
        {"a\\b", "%.example.com", "'a\\\\b'@'%.example.com'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(GrantAccountText(QString::fromLatin1(c.user), QString::fromLatin1(c.host)), QString::fromLatin1(c.expected));
    }
}

TEST(GrantSource, RevokeGrantAgainAndGrantOption)
{
    // SELECT revoked, INSERT granted, UPDATE stays, DELETE given the grant option.
    const int sel = 8, ins = 6, upd = 11, del = 3;
    const std::vector<TGrantAccount> accounts = {
        Account("u", "%", Marks(otTable, {{sel, "*"}, {upd, "*"}, {del, "*"}}),
                Marks(otTable, {{ins, "*"}, {upd, "*"}, {del, "G"}})),
        Account("n", "h", Marks(otTable, {}), Marks(otTable, {})),
    };
    // Statements follow privilege position, not the kind of change: 3 (delete), 6 (insert), 8
    // (select), 11 (update). The unchanged UPDATE mark is still granted again, and account n, with
    // no marks before or after, adds nothing. Each statement is followed by its own ";" entry.
    EXPECT_EQ(GrantSource(otTable, "db", "t-1", accounts),
              QStringList({"grant delete on db.`t-1` to 'u' with grant option", ";",
                           "grant insert on db.`t-1` to 'u'", ";",
                           "revoke select on db.`t-1` from 'u'", ";",
                           "grant update on db.`t-1` to 'u'", ";"}));
}

// Going from "G" to "*" yields a plain grant for each privilege, which does not take the option
// away, so one revoke of the grant option follows for the account as a whole.
TEST(GrantSource, GrantOptionDroppedEverywhereRevokesIt)
{
    const std::vector<TGrantAccount> accounts = {
        Account("u", "h", Marks(otProcedure, {{0, "G"}, {1, "G"}}), Marks(otProcedure, {{0, "*"}, {1, "*"}}))};
    EXPECT_EQ(GrantSource(otProcedure, "db", "p", accounts),
              QStringList({"grant execute on procedure db.p to 'u'@'h'", ";",
                           "grant alter routine on procedure db.p to 'u'@'h'", ";",
                           "revoke grant option on procedure db.p from 'u'@'h'", ";"}));
}

TEST(GrantSource, Targets)
{
    // At database level the object name is ignored: "x" does not appear in the target.
    EXPECT_EQ(GrantTarget(otDatabase, "d b", "x"), "`d b`.*");
    EXPECT_EQ(GrantTarget(otView, "db", "v"), "db.v");
    EXPECT_EQ(GrantTarget(otFunction, "db", "f"), "function db.f");
    EXPECT_EQ(GrantPrivileges(otDatabase).size(), 18u);
    EXPECT_EQ(GrantPrivileges(otView).size(), 12u);
    EXPECT_EQ(GrantPrivileges(otFunction).size(), 2u);
    // Marks are matched to privileges by position, so reordering this list would change what the
    // fixed indexes in these tests mean.
    EXPECT_EQ(GrantPrivileges(otTable)[1].Name, "CREATE VIEW");
}

TEST(GrantQuery, Issue43_RoutineQueryFiltersByRoutineType)
{
    EXPECT_TRUE(GrantQuery(otProcedure).contains("routine_type = :ROUTINE_TYPE"));
    // A procedure and a function may share a name within one schema, so the routine type goes in
    // as a third parameter after schema and name.
    EXPECT_EQ(GrantQueryParams(otProcedure, "s", "r"), QStringList({"s", "r", "PROCEDURE"}));
    EXPECT_EQ(GrantQueryParams(otFunction, "s", "r"), QStringList({"s", "r", "FUNCTION"}));
    EXPECT_EQ(GrantQueryParams(otDatabase, "s", ""), QStringList({"s"}));
    EXPECT_TRUE(GrantQuery(otIndex).isEmpty());
}

TEST(GrantQuery, SplitsCatalogGrantee)
{
    QString user, host;
    // The catalog form leaves the inner quote of o'neil undoubled, unlike the text
    // GrantAccountText builds, so it cannot be read as an escaped SQL literal.
    ASSERT_TRUE(SplitGrantee("'o'neil'@'10.0.0.%'", user, host));
    EXPECT_EQ(user, "o'neil");
    EXPECT_EQ(host, "10.0.0.%");
    EXPECT_FALSE(SplitGrantee("root", user, host));
}

TEST(GrantBoxes, GreyedWhenSomeSelectedHoldAndKeptOnApply)
{
    TGrantAccount a = Account("a", "h", {}, {"G", "*", "", ""});
    TGrantAccount b = Account("b", "h", {}, {"*", "", "", "G"});
    // The states come from Current alone; Loaded is empty here. For privilege 0 the marks are "G"
    // and "*": both accounts hold it, so Granted is checked, but one of two has the option, so
    // Option is greyed.
    const std::vector<TGrantBoxes> boxes = GrantBoxStates({&a, &b}, 4);
    EXPECT_EQ(boxes[0].Granted, TGrantBox::Checked);
    EXPECT_EQ(boxes[0].Option, TGrantBox::Grayed);
    EXPECT_EQ(boxes[1].Granted, TGrantBox::Grayed);
    EXPECT_EQ(boxes[2].Granted, TGrantBox::Unchecked);
    EXPECT_EQ(boxes[3].Option, TGrantBox::Grayed);

    // The user checks privilege 2's box; the greyed boxes stay as each account had them.
    std::vector<TGrantBoxes> clicked = boxes;
    clicked[2].Granted = TGrantBox::Checked;
    ApplyGrantBoxes({&a, &b}, clicked);
    // Privilege 0 keeps its "G" although its Granted box is checked and its Option box greyed: a
    // checked Granted box does not reduce an existing option to "*".
    EXPECT_EQ(a.Current, QStringList({"G", "*", "*", ""}));
    EXPECT_EQ(b.Current, QStringList({"*", "", "*", "G"}));

    // Checking the greyed box grants to both; checking an option box gives both the option.
    clicked[1].Granted = TGrantBox::Checked;
    clicked[0].Option = TGrantBox::Checked;
    // The boxes are not recalculated between the two calls, so privilege 3 is still greyed and the
    // accounts keep "" and "G" there. For b, privilege 0 rises from "*" to "G" and privilege 1
    // from "" to "*".
    ApplyGrantBoxes({&a, &b}, clicked);
    EXPECT_EQ(a.Current, QStringList({"G", "*", "*", ""}));
    EXPECT_EQ(b.Current, QStringList({"G", "*", "*", "G"}));
}

TEST(CrossSql, ExactStatementsByType)
{
    EXPECT_EQ(CrossReferencesSQL(otTrigger),
              " select event_object_schema,       event_object_table from    information_schema.triggers"
              " where trigger_schema = :TRIGGER_SCHEMA and  trigger_name = :TRIGGER_NAME");
    // Both halves of the union use the same two parameter names, and the third column tells
    // tables, views and functions apart for CrossRowType.
    EXPECT_EQ(CrossReferencesSQL(otView),
              " select v.table_schema,       v.table_name,       t.table_type from"
              "    information_schema.view_table_usage v inner join    information_schema.tables t"
              " on binary v.table_schema = binary t.table_schema and binary v.table_name = binary t.table_name"
              " where v.view_schema = :VIEW_SCHEMA and  v.view_name = :VIEW_NAME union all"
              " select f.specific_schema,       f.specific_name,       'FUNCTION' from"
              "    information_schema.view_routine_usage f inner join    information_schema.tables t2"
              " on binary f.table_schema = binary t2.table_schema and binary f.table_name = binary t2.table_name"
              " where f.table_schema = :VIEW_SCHEMA and  f.table_name = :VIEW_NAME");
    EXPECT_EQ(CrossReferencedBySQL(otTable),
              " select view_schema,       view_name,       'VIEW'  from    information_schema.view_table_usage"
              " where table_schema = :TABLE_SCHEMA and  table_name = :TABLE_NAME union all"
              " select trigger_schema,       trigger_name,       'TRIGGER'  from    information_schema.triggers"
              " where event_object_schema = :TABLE_SCHEMA and  event_object_table = :TABLE_NAME");
    // Unlike the query for a table, this one has no type column, since it reads a single source,
    // view_table_usage.
    EXPECT_EQ(CrossReferencedBySQL(otView),
              " select view_schema,       view_name from    information_schema.view_table_usage"
              " where table_schema = :TABLE_SCHEMA and  table_name = :TABLE_NAME");
    EXPECT_EQ(CrossReferencedBySQL(otFunction),
              " select table_schema,       table_name from    information_schema.view_routine_usage"
              " where specific_schema = :SPECIFIC_SCHEMA and  specific_name = :SPECIFIC_NAME");
    for (int type : {otIndex, otProcedure})
        EXPECT_TRUE(CrossReferencesSQL(type).isEmpty() && CrossReferencedBySQL(type).isEmpty());
    EXPECT_TRUE(CrossReferencedBySQL(otTrigger).isEmpty());
}

TEST(CrossSql, RowTypes)
{
    // The first argument is true for objects referred to and false for objects that refer to this
    // one. With an empty type text, a table's row counts as an index.
    EXPECT_EQ(CrossRowType(true, otTable, ""), otIndex);
    EXPECT_EQ(CrossRowType(true, otView, "VIEW"), otView);
    EXPECT_EQ(CrossRowType(true, otView, "FUNCTION"), otFunction);
    EXPECT_EQ(CrossRowType(true, otView, "BASE TABLE"), otTable);
    // The type text may carry a trailing blank and must still match.
    EXPECT_EQ(CrossRowType(false, otTable, "TRIGGER "), otTrigger);
    EXPECT_EQ(CrossRowType(false, otTable, "VIEW "), otView);
}

}  // namespace
