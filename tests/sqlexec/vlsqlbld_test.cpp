// The builder's design without a server: boxes are given their names and columns by hand, the
// grid is filled through SetCell as the grid widget does, and the SQL is compared as whole texts
// at the default format options.
#include "sqlexec/vlsqlbld.h"

#include "sqldesigndump.h"
#include "support/optionguard.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Joined with CRLF and no break after the last entry, so comparing with a whole text also proves
// that the builder ends its SQL without a trailing line break.
QString Lines(const QStringList& L)
{
    return L.join(QStringLiteral("\r\n"));
}

// Every test starts with its own empty design. Box and Row fill it, and the SQL comes back through
// the writer callback into Editor, where only the last text is kept.
class SQLDesignTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The defaults must be restored before the single settings below, because this assignment
        // replaces the whole option object. The expected texts depend on these exact values.
        G_FormatOption = TFormatOption();
        G_FormatOption.Indent = 4;
        G_FormatOption.ItemTrans = 2;
        G_Option.UseUpperName = false;
        // The callback writes into the fixture itself, so a test sees each text the design sends
        // out, including those sent by SetCell or SetAlias without an explicit DesignToSQL.
        D.SetSQLWriter([this](const QString& Text) {
            Editor = Text;
            ++Writes;
        });
    }

    // A box as AddTable makes it from the catalog.
    int Box(const QString& Schema, const QString& Table, const QString& Alias, const QStringList& Columns,
            const QStringList& Keys = {})
    {
        const int i = D.AddTable(Table, Alias);
        TvlSQLBuildTable& t = D.Table(i);
        t.TableSchema = Schema;
        t.TableName = Table;
        // The star takes item 0 here, so a box's first column is item 1 in SELECT and CREATE VIEW
        // but item 0 in the other kinds. AddColumns takes these item numbers, and the statement
        // kind has to be set before Box is called.
        if (D.SQLType() == sqltSelect || D.SQLType() == sqltCreateView)
            t.Items.push_back({QStringLiteral("*")});
        for (const QString& c : Columns)
            t.Items.push_back({c, Keys.contains(c)});
        // Read only after TableName is set, because a box without an alias answers its table name
        // here.
        t.PrevAliasName = t.Alias();
        return i;
    }
    // A grid row put into the entry row as a whole, the way reading SQL fills it: no SQL is
    // written (which would renumber sort positions) until the test asks for it.
    void Row(const QStringList& Cells)
    {
        // The last row is the entry row. Its index is taken once, since filling it appends a new
        // entry row and the remaining cells must still go to the old one. Cells come in the order
        // expression, alias, show, sort direction, sort position, grouping, condition; for INSERT
        // and UPDATE the second cell holds the value.
        const int r = int(D.Rows().size()) - 1;
        D.SetSQLDesign(true);
        for (int c = 0; c < Cells.size(); ++c) {
            // Empty cells are skipped except show. SetCell can turn show on by itself when a row
            // gets its expression, so an explicit empty text is needed to keep a row that only
            // groups or filters out of the select list. A list that ends before show leaves that
            // cell as SetCell made it.
            if (!Cells[c].isEmpty() || c == gcShow)
                D.SetCell(r, c, Cells[c]);
        }
        // Must follow each switch to true: while the flag is set, DesignToSQL returns false and
        // writes nothing.
        D.SetSQLDesign(false);
    }

    // Declared first, so it is constructed before SetUp changes the global options and destroyed
    // after the design.
    testsupport::OptionGuard Options;
    TvlSQLDesign D;
    QString Editor;
    // Counts the calls of the writer set in SetUp. The table-driven test installs a writer of its
    // own that doesn't count.
    int Writes = 0;
};

// Build receives the fixture for Box and Row and the design for direct calls such as AddConnect.
// Expected holds the lines without their CRLF.
struct DesignCase {
    const char* Name;
    TvlSQLType Kind;
    std::function<void(SQLDesignTest&, TvlSQLDesign&)> Build;
    QStringList Expected;
};

}  // namespace

// Each statement kind and the edge cases of the writer, including the three mended outputs:
// outer joins as LEFT/RIGHT JOIN … ON, derived tables unquoted, ORDER BY positions by number.
TEST_F(SQLDesignTest, DesignToSQL_WritesEveryKind)
{
    const DesignCase cases[] = {
        {"SelectWithJoinGroupingConditionAndSort", sqltSelect,
         [](SQLDesignTest& T, TvlSQLDesign& D) {
             T.Box("", "orders", "a", {"id", "customer_id", "amount"}, {"id"});
             T.Box("", "customers", "b", {"id", "name"}, {"id"});
             // The numbers are box indexes in the order of the Box calls, here orders 0 and
             // customers 1. A line left at its default is an inner equality and comes out in
             // WHERE, with the tables separated by commas.
             D.AddConnect(0, 1, "customer_id", "id");
             T.Row({"b.name", "customer", "1"});
             T.Row({"a.amount", "total", "1", "", "", "sum"});
             T.Row({"b.name", "", "", "", "", "group by"});
             // This row has a condition but no grouping, so it goes to WHERE. In the view case
             // below, the condition stands on a grouped row and goes to HAVING.
             T.Row({"a.amount", "", "", "", "", "", "> 10"});
             T.Row({"b.name", "", "", "降順", "1"});
         },
         {"SELECT b.name customer", "      ,sum(a.amount) total", "  FROM orders a", "      ,customers b",
          " WHERE a.customer_id = b.id", "   AND a.amount > 10", " GROUP BY b.name", " ORDER BY b.name DESC"}},
        {"SelectWithoutOutputRows", sqltSelect,
         [](SQLDesignTest& T, TvlSQLDesign&) { T.Box("", "orders", "a", {"id"}); },
         {"SELECT ", "  FROM orders a"}},
        {"Issue64_LeftAndRightOuterJoinsInFrom", sqltSelect,
         [](SQLDesignTest& T, TvlSQLDesign& D) {
             T.Box("", "orders", "a", {"id", "customer_id"});
             T.Box("", "customers", "b", {"id"});
             T.Box("", "lines", "c", {"order_id"});
             T.Box("", "notes", "d", {"order_id"});
             // The outer line runs from box 0 to box 1, so orders keeps its rows and customers is
             // attached with LEFT JOIN.
             D.SetConnect(D.AddConnect(0, 1, "customer_id", "id"), ctEQ, jtLeftOuter);
             // From the later box to the earlier: the later one keeps its rows.
             D.SetConnect(D.AddConnect(2, 0, "order_id", "id"), ctGE, jtLeftOuter);
             // An inner line beside outer ones: the table is attached with JOIN instead of a
             // comma, while its condition stays in WHERE.
             D.AddConnect(3, 0, "order_id", "id");
             T.Row({"a.id", "", "1"});
         },
         {"SELECT a.id", "  FROM orders a", "  LEFT JOIN customers b ON a.customer_id = b.id",
          " RIGHT JOIN `lines` c ON c.order_id >= a.id", "  JOIN notes d", " WHERE d.order_id = a.id"}},
        {"Issue64_RightOuterJoinAndNotEqual", sqltSelect,
         [](SQLDesignTest& T, TvlSQLDesign& D) {
             T.Box("", "orders", "a", {"id"});
             T.Box("", "customers", "b", {"id"});
             D.SetConnect(D.AddConnect(0, 1, "id", "id"), ctNE, jtRightOuter);
             T.Row({"a.*", "", "1"});
         },
         {"SELECT a.*", "  FROM orders a", " RIGHT JOIN customers b ON a.id != b.id"}},
        {"Issue64_DerivedTableIsNotQuoted", sqltSelect,
         [](SQLDesignTest& T, TvlSQLDesign&) {
             // A table name that is a parenthesised query is written as SQL and laid out by the
             // formatter, not put in backquotes as one identifier.
             T.Box("", "(select id from orders)", "a", {"id"});
             T.Row({"a.id", "", "1"});
         },
         {"SELECT a.id", "  FROM (", "SELECT id", "  FROM orders) a"}},
        {"OtherSchemaAndQuotedNames", sqltSelect,
         [](SQLDesignTest& T, TvlSQLDesign&) {
             // Schema and table are quoted separately, one for its space and the other because
             // ORDER is a reserved word.
             T.Box("sales db", "Order", "a", {"id"});
             T.Row({"a.id", "", "1"});
         },
         {"SELECT a.id", "  FROM `sales db`.`Order` a"}},
        {"Issue64_OrderByPositionsAsNumbers", sqltSelect,
         [](SQLDesignTest& T, TvlSQLDesign&) {
             T.Box("", "t", "a", {"p", "q", "r", "s", "u", "v"});
             // Compared as text, 100000 would come before 20000 and 20000 before 3. As numbers the
             // order is 3, 20000, 100000, so a.p follows a.q and a.s.
             T.Row({"a.p", "", "1", "", "100000"});
             T.Row({"a.q", "", "1", "", "20000"});
             // Only the digits count, so x3y is position 3. It ties with a.s and comes first
             // because its row is higher in the grid.
             T.Row({"a.r", "", "1", "降順", "x3y"});
             T.Row({"a.s", "", "1", "", "3"});
             // Neither digits nor a direction, so a.u is not sorted at all. The next row has a
             // direction without a position and is sorted last.
             T.Row({"a.u", "", "1", "", "none"});
             T.Row({"a.v", "", "1", "昇順", ""});
         },
         {"SELECT a.p", "      ,a.q", "      ,a.r", "      ,a.s", "      ,a.u", "      ,a.v", "  FROM t a",
          " ORDER BY a.r DESC", "         ,a.s", "         ,a.q", "         ,a.p", "         ,a.v"}},
        {"Insert", sqltInsert,
         [](SQLDesignTest& T, TvlSQLDesign&) {
             T.Box("", "orders", "", {"id", "amount"});
             T.Row({"id", "1"});
             T.Row({"amount", "'2.5'"});
             // A row without a value is left out of both the column list and VALUES.
             T.Row({"ignored", ""});
         },
         {"INSERT INTO orders", "       (id", "       ,amount) ", "VALUES (1", "       ,'2.5')"}},
        {"UpdateLinesAndOuterJoinAsCondition", sqltUpdate,
         [](SQLDesignTest& T, TvlSQLDesign& D) {
             T.Box("", "orders", "", {"id", "amount", "note"});
             T.Box("", "customers", "c", {"id"});
             D.SetConnect(D.AddConnect(0, 1, "id", "id"), ctEQ, jtLeftOuter);
             T.Row({"amount", "amount + 1"});
             T.Row({"note", "'x'"});
             // With its value cell empty, the row adds nothing to SET and serves only as a
             // condition.
             T.Row({"id", "", "", "", "", "", "between 1 and 5"});
         },
         {"UPDATE orders", "   SET amount = amount + 1", "      ,note = 'x'", " WHERE id = c.id",
          "   AND id BETWEEN 1 AND 5"}},
        {"DeleteWithTwoConditions", sqltDelete,
         [](SQLDesignTest& T, TvlSQLDesign&) {
             T.Box("", "orders", "o", {"id", "amount"});
             T.Row({"o.id", "", "", "", "", "", "> 1"});
             T.Row({"o.amount", "", "", "", "", "", "is null"});
         },
         {"DELETE ", "  FROM orders o", " WHERE o.id > 1", "   AND o.amount IS NULL"}},
        {"CreateViewWithHaving", sqltCreateView,
         [](SQLDesignTest& T, TvlSQLDesign& D) {
             D.SetViewName("v_totals");
             T.Box("", "orders", "a", {"customer_id", "amount"});
             // Shown, grouped and filtered at once: the same expression appears in the select
             // list, in GROUP BY and in HAVING.
             T.Row({"a.customer_id", "", "1", "", "", "group by", "> 3"});
             T.Row({"a.amount", "", "1", "", "", "count"});
         },
         {"CREATE VIEW v_totals AS ", "SELECT a.customer_id", "      ,count(a.amount)", "  FROM orders a",
          " GROUP BY a.customer_id", "HAVING a.customer_id > 3"}},
    };
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh design keeps one case from leaking into the next, but it also replaces the one
        // SetUp gave a writer, so the writer has to be set again.
        D = TvlSQLDesign();
        D.SetSQLWriter([this](const QString& Text) { Editor = Text; });
        // Has to come before Build: a change of kind clears the design, and Box looks at the kind
        // to decide on the star item.
        D.SetSQLType(c.Kind);
        c.Build(*this, D);
        // A failure here ends the whole loop, while a differing text below is reported and the
        // remaining cases still run.
        ASSERT_TRUE(D.DesignToSQL());
        EXPECT_EQ(Editor.toStdString(), Lines(c.Expected).toStdString());
        EXPECT_EQ(D.SaveSQL(), Editor);
    }
}

// Writing the SQL also normalises the grid: sorted rows are renumbered from 1 in their sort order,
// and a missing direction becomes ascending. Here y keeps 1, x keeps 2, and z, which has only a
// direction, gets 3.
TEST_F(SQLDesignTest, DesignToSQL_RewritesSortCells)
{
    Box("", "t", "a", {"x", "y", "z", "w"});
    Row({"a.x", "", "1", "", "2"});
    Row({"a.y", "", "1", "", "1"});
    Row({"a.z", "", "1", "降順", ""});
    Row({"a.w", "", "1", "", "none"});
    D.DesignToSQL();
    EXPECT_TRUE(Editor.endsWith(QStringLiteral(" ORDER BY a.y\r\n         ,a.x\r\n         ,a.z DESC")));
    const auto& r = D.Rows();
    EXPECT_EQ(r[0][gcSort], QStringLiteral("昇順"));
    EXPECT_EQ(r[0][gcSortOrder], QStringLiteral("2"));
    EXPECT_EQ(r[1][gcSort], QStringLiteral("昇順"));
    EXPECT_EQ(r[1][gcSortOrder], QStringLiteral("1"));
    EXPECT_EQ(r[2][gcSort], QStringLiteral("降順"));
    EXPECT_EQ(r[2][gcSortOrder], QStringLiteral("3"));
    // No digits and no direction: the position is dropped.
    EXPECT_EQ(r[3][gcSort], QString());
    EXPECT_EQ(r[3][gcSortOrder], QString());
}

// Forty rows are used because common std::sort implementations handle short ranges by insertion
// sort, which keeps equal items in order. A short list could therefore pass even with an unstable
// sort.
TEST_F(SQLDesignTest, Issue64_EqualSortPositionsKeepGridOrder)
{
    Box("", "t", "a", {"x"});
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        // Padded to two digits, so 1 gives c01.
        const QString name = QStringLiteral("c%1").arg(i, 2, 10, QChar(u'0'));
        // The first row sorts last; all others share one position.
        Row({name, "", "1", "", i == 0 ? "9" : "5"});
        if (i > 0)
            expected << name;
    }
    expected << QStringLiteral("c00");
    D.DesignToSQL();
    const qsizetype orderBy = Editor.indexOf(QStringLiteral("ORDER BY "));
    // Stops here if the clause is missing, since the offset below would then cut the text at a
    // meaningless place.
    ASSERT_GE(orderBy, 0);
    // Skips the nine characters of the keyword and its space, leaving one sort item per line, each
    // but the first with indentation and a leading comma.
    QStringList items = Editor.mid(orderBy + 9).split(QStringLiteral("\r\n"));
    for (QString& item : items)
        item = item.trimmed().remove(u',');
    EXPECT_EQ(items.join(u' ').toStdString(), expected.join(u' ').toStdString());
}

TEST_F(SQLDesignTest, SetCell_KeepsSortCellsPairedAndAnEntryRow)
{
    Box("", "t", "a", {"x"});
    // Filling the entry row turns it into a normal shown row and appends a new empty one, so the
    // grid always ends with a place to type.
    D.SetCell(0, gcExpression, QStringLiteral("a.x"));
    ASSERT_EQ(D.Rows().size(), 2u);
    EXPECT_EQ(D.Rows()[0][gcShow], QStringLiteral("1"));
    EXPECT_EQ(D.Rows()[1], TvlSQLBuildRow());
    // Direction and position are filled and cleared together: a direction alone gets the next
    // position, a position alone becomes ascending, and emptying either one empties the other.
    D.SetCell(0, gcSort, QStringLiteral("降順"));
    EXPECT_EQ(D.Rows()[0][gcSortOrder], QStringLiteral("1"));
    D.SetCell(0, gcSort, QString());
    EXPECT_EQ(D.Rows()[0][gcSortOrder], QString());
    // Only the direction is checked afterwards, because writing the SQL renumbers positions.
    D.SetCell(0, gcSortOrder, QStringLiteral("4"));
    EXPECT_EQ(D.Rows()[0][gcSort], QStringLiteral("昇順"));
    D.SetCell(0, gcSortOrder, QString());
    EXPECT_EQ(D.Rows()[0][gcSort], QString());
    // No DesignToSQL call was needed: outside a synchronisation, a changed cell writes the SQL at
    // once.
    EXPECT_EQ(Editor.toStdString(), Lines({"SELECT a.x", "  FROM t a"}).toStdString());
    // The same text again is no change: nothing is written.
    const int writes = Writes;
    D.SetCell(0, gcExpression, QStringLiteral("a.x"));
    EXPECT_EQ(Writes, writes);
    // An alias typed into the entry row makes it a row of its own, shown.
    D.SetCell(1, gcAlias, QStringLiteral("k"));
    ASSERT_EQ(D.Rows().size(), 3u);
    EXPECT_EQ(D.Rows()[1][gcShow], QStringLiteral("1"));
}

TEST_F(SQLDesignTest, NextFreeAlias_SkipsUsedAliasesAndTableNames)
{
    EXPECT_EQ(D.NextFreeAlias(), QStringLiteral("a"));
    // A box without alias answers its table name.
    D.SetSQLType(sqltInsert);
    Box("", "a", "", {"x"});
    EXPECT_EQ(D.NextFreeAlias(), QStringLiteral("b"));
    // The change of kind drops the box named a, so the loop below starts from an empty design and
    // can use all 26 letters.
    D.SetSQLType(sqltSelect);
    for (char c = 'a'; c <= 'z'; ++c)
        Box("", "t", QString(QChar(c)), {"x"});
    EXPECT_EQ(D.NextFreeAlias(), QStringLiteral("aa"));
    Box("", "t", "aa", {"x"});
    Box("", "t", "ab", {"x"});
    Box("", "t", "ac", {"x"});
    EXPECT_EQ(D.NextFreeAlias(), QStringLiteral("ad"));
    // Completes aa to az. The search then lengthens the prefix and goes on with aaa, not with ba.
    for (char c = 'd'; c <= 'z'; ++c)
        Box("", "t", QStringLiteral("a") + QChar(c), {"x"});
    EXPECT_EQ(D.NextFreeAlias(), QStringLiteral("aaa"));
    // Without a catalog AddTable still gives the next alias.
    EXPECT_EQ(D.Tables()[D.AddTable(QStringLiteral("t"))].AliasText, QStringLiteral("aaa"));
    EXPECT_EQ(D.NextFreeAlias(), QStringLiteral("aab"));
}

TEST_F(SQLDesignTest, AddTable_PlacesBoxesBesideAndBelow)
{
    // Width and box size must be set before the boxes are added. The second box starts at 16 + 120
    // + 30 = 166. A third beside it would start at 316, beyond the width of 300, so it goes to the
    // next row at 16 + 150 + 26 = 192.
    D.SetCanvasWidth(300);
    D.SetBoxSize(QSize(120, 150));
    for (int i = 0; i < 4; ++i)
        D.AddTable(QStringLiteral("t"));
    EXPECT_EQ(D.Tables()[0].Bounds.topLeft(), QPoint(16, 16));
    EXPECT_EQ(D.Tables()[1].Bounds.topLeft(), QPoint(166, 16));
    EXPECT_EQ(D.Tables()[2].Bounds.topLeft(), QPoint(16, 192));
    EXPECT_EQ(D.Tables()[3].Bounds.topLeft(), QPoint(166, 192));
    // A box moved away frees its place for the next one.
    D.Table(0).Bounds.moveTo(600, 600);
    EXPECT_EQ(D.Tables()[D.AddTable(QStringLiteral("t"))].Bounds.topLeft(), QPoint(16, 16));
}

TEST_F(SQLDesignTest, SetAlias_RenamesPrefixesInExpressionsAndConditions)
{
    Box("", "orders", "a", {"id", "amount"});
    // The alias data ends in the letter renamed below, so data.id contains a.id. A plain text
    // replacement would damage it; only a whole prefix may be renamed.
    Box("", "t", "data", {"id"});
    Row({"a.id", "", "1"});
    // The upper-case prefix shows that the rename ignores case, and the condition holds both a
    // prefix to keep and one to change.
    Row({"A.amount", "", "1", "", "", "", "> data.id + a.id"});
    Row({"data.id", "", "1"});
    D.AliasEntered(0);
    D.SetAlias(0, QStringLiteral("b"));
    EXPECT_EQ(D.Rows()[0][gcExpression], QStringLiteral("b.id"));
    EXPECT_EQ(D.Rows()[1][gcExpression], QStringLiteral("b.amount"));
    EXPECT_EQ(D.Rows()[1][gcCondition], QStringLiteral("> data.id + b.id"));
    EXPECT_EQ(D.Rows()[2][gcExpression], QStringLiteral("data.id"));
    EXPECT_TRUE(Editor.contains(QStringLiteral("FROM orders b\r\n")));
    // Clearing the field falls back to the table name.
    D.SetAlias(0, QString());
    EXPECT_EQ(D.Rows()[0][gcExpression], QStringLiteral("orders.id"));
    // While design and text are brought in step nothing is renamed.
    D.SetSQLDesign(true);
    D.SetAlias(0, QStringLiteral("c"));
    D.SetSQLDesign(false);
    EXPECT_EQ(D.Rows()[0][gcExpression], QStringLiteral("orders.id"));
}

TEST_F(SQLDesignTest, DeleteTable_RemovesItsLinesAndRows)
{
    Box("", "orders", "a", {"id"});
    Box("", "customers", "b", {"id"});
    Box("", "lines", "c", {"id"});
    D.AddConnect(0, 1, "id", "id");
    D.AddConnect(1, 2, "id", "id");
    D.AddConnect(2, 0, "id", "id");
    Row({"a.id", "", "1"});
    Row({" b.id", "", "1"});
    Row({"B.id", "", "1"});
    Row({"c.id", "", "1"});
    // Removing box 1 moves lines from index 2 to 1, so the remaining line must change from 2 to 0
    // into 1 to 0. The other two lines touched the removed box and go with it.
    D.DeleteTable(1);
    // The row with a leading space is removed although its text doesn't start with the alias,
    // while the row with the upper-case prefix stays. The empty entry row at the end survives too.
    EXPECT_EQ(DumpDesign(D).toStdString(), QStringLiteral("kind 1 view ''\n"
                                            "box .orders alias 'a' [* id ]\n"
                                            "box .lines alias 'c' [* id ]\n"
                                            "line 1.id = 0.id inner\n"
                                            "row a.id||1||||\n"
                                            "row B.id||1||||\n"
                                            "row c.id||1||||\n"
                                            "row ||||||\n").toStdString());
    EXPECT_EQ(Editor.toStdString(), Lines({"SELECT a.id", "      ,B.id", "      ,c.id", "  FROM orders a",
                                           "      ,`lines` c", " WHERE c.id = a.id"})
                                        .toStdString());
}

TEST_F(SQLDesignTest, SetSQLType_ClearsUnlessKept)
{
    Box("", "orders", "a", {"id"});
    Row({"a.id", "", "1"});
    D.DesignToSQL();
    ASSERT_FALSE(Editor.isEmpty());
    // The same kind clears nothing.
    D.SetSQLType(sqltSelect);
    EXPECT_EQ(D.Tables().size(), 1u);
    // A caller that keeps the design switches between SELECT and CREATE VIEW.
    D.SetSQLDesign(true);
    D.SetSQLType(sqltCreateView);
    D.SetSQLDesign(false);
    EXPECT_EQ(D.Tables().size(), 1u);
    EXPECT_EQ(D.Rows().size(), 2u);
    // Without the flag, the change clears the boxes and leaves a single entry row. The writer gets
    // an empty text, so the old statement doesn't stay in the editor.
    D.SetSQLType(sqltDelete);
    EXPECT_EQ(DumpDesign(D), QStringLiteral("kind 4 view ''\nrow ||||||\n"));
    EXPECT_EQ(Editor, QString());
    EXPECT_EQ(D.SaveSQL(), QString());
}

TEST_F(SQLDesignTest, AddColumns_AddsReferencesOfTheSelectedItems)
{
    const int box = Box("", "orders", "a", {"id", "Order Date"});
    // A sort direction alone doesn't turn the entry row into a normal row, so the first added
    // column still lands in row 0 and keeps this setting.
    D.SetCell(0, gcSort, QStringLiteral("降順"));
    // Item 0 is the star and item 2 the second column. They fill rows 0 and 1, and row 2 becomes
    // the new entry row.
    D.AddColumns(box, {0, 2}, false);
    EXPECT_EQ(D.Rows()[0][gcExpression], QStringLiteral("a.*"));
    EXPECT_EQ(D.Rows()[0][gcSort], QStringLiteral("降順"));
    EXPECT_EQ(D.Rows()[1][gcExpression], QStringLiteral("a.`Order Date`"));
    EXPECT_EQ(D.Rows()[1][gcShow], QStringLiteral("1"));
    EXPECT_EQ(D.Rows().size(), 3u);
    // Offers the star and the columns in item order, already prefixed and quoted as they would be
    // written into an expression.
    EXPECT_EQ(D.PickColumns(), QStringList({"a.*", "a.id", "a.`Order Date`"}));
    EXPECT_EQ(Editor.toStdString(),
              Lines({"SELECT a.*", "      ,a.`Order Date`", "  FROM orders a", " ORDER BY a.* DESC"}).toStdString());
    // A double click during a synchronisation adds nothing; a drop does, and clears sort and grouping.
    D.SetSQLDesign(true);
    D.AddColumns(box, {1}, false);
    EXPECT_EQ(D.Rows().size(), 3u);
    EXPECT_FALSE(D.DesignToSQL());
    D.SetSQLDesign(false);
    // Put into the entry row so that the drop has a leftover grouping to clear. The double click
    // above kept the leftover sort direction.
    D.SetCell(2, gcGrouping, QStringLiteral("max"));
    D.AddColumns(box, {1}, true);
    EXPECT_EQ(D.Rows()[2][gcExpression], QStringLiteral("a.id"));
    EXPECT_EQ(D.Rows()[2][gcGrouping], QString());
    // Without an alias outside SELECT the references have no prefix.
    D.SetSQLType(sqltUpdate);
    // Created after the change to UPDATE, so the box has no star item and item 0 is the id column.
    const int plain = Box("", "orders", "", {"id"});
    D.AddColumns(plain, {0}, false);
    EXPECT_EQ(D.Rows()[0][gcExpression], QStringLiteral("id"));
    // Show stays empty because UPDATE has no select list.
    EXPECT_EQ(D.Rows()[0][gcShow], QString());
}

TEST(SQLDesign, CellUsed_ByStatementKind)
{
    // Columns 0 to 6, "x" where the kind uses the cell.
    const std::pair<TvlSQLType, const char*> kinds[] = {
        {sqltSelect, "xxxxxxx"}, {sqltCreateView, "xxxxxxx"}, {sqltInsert, "xx-----"},
        {sqltUpdate, "xx----x"}, {sqltDelete, "x-----x"},
    };
    // Builds one character per column, so a failure shows the whole pattern of a kind at once
    // instead of a single wrong cell.
    for (const auto& [kind, expected] : kinds) {
        std::string used;
        for (int c = 0; c < gcColumnCount; ++c)
            used += TvlSQLDesign::CellUsed(kind, c) ? 'x' : '-';
        EXPECT_EQ(used, expected) << int(kind);
    }
}
