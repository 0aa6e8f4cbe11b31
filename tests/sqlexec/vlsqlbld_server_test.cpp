// The builder's design against the sandbox: boxes read from the catalog of a second database,
// statements read back into designs (compared as designs and as the SQL written from them),
// and designs that go to SQL, run on the server and come back to the same design.
#include "sqlexec/vlsqlbld.h"

#include "../db/dbfixture.h"
#include "db/databaseerror.h"
#include "sqldesigndump.h"
#include "support/optionguard.h"

#include <QRegularExpression>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Joins expected lines with CR LF, the line end of the SQL that the design writes. A list with one
// empty string gives empty text, which is what the refused statements expect.
QString Lines(const QStringList& L)
{
    return L.join(QStringLiteral("\r\n"));
}

// Gives each test a design, D, connected to the login database, while most of its tables live in a
// second one. This shows whether names get a schema prefix when needed. SQL that D writes by
// itself arrives in Editor.
class SQLDesignServerTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the session is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The expected texts compare line breaks, indents and letter case exactly, so the layout
        // options are set to fixed values instead of whatever the process holds.
        G_FormatOption = TFormatOption();
        G_FormatOption.Indent = 4;
        G_FormatOption.ItemTrans = 2;
        G_Option.UseUpperName = false;
        // The tables live in a second database; the login database holds one of its own.
        m_second.emplace(QStringLiteral("vlm_bld"));
        // Stops here on failure, since every statement below needs the name of the second
        // database.
        ASSERT_EQ(m_second->Error(), QString());
        B = m_second->Name();
        // The primary key of `order lines` names line_no before order_id, while the columns stand
        // the other way round, so a list in key order would differ from one in column order.
        // local_t has no %1 and goes to the login database; arg() is left out for it because Qt
        // warns when there is no marker to replace.
        for (const QString& sql : {
                 QStringLiteral("create table %1.orders (id int primary key, customer_id int, amount decimal(10,2), "
                                "placed date)"),
                 QStringLiteral("create table %1.customers (id int primary key, name varchar(40), city varchar(40))"),
                 QStringLiteral("create table %1.`order lines` (qty int, order_id int, line_no int, "
                                "primary key (line_no, order_id))"),
                 QStringLiteral("insert into %1.orders values (1, 1, 2.5, null), (2, 3, 7, null)"),
                 QStringLiteral("insert into %1.customers values (1, 'a', 'Tokyo'), (2, 'b', 'Osaka')"),
                 QStringLiteral("create table local_t (k int primary key, v int)"),
             })
            m_conn.execute(sql.contains(QStringLiteral("%1")) ? sql.arg(B) : sql);
        D.SetDatabase(&m_conn);
        // The design hands over its SQL through this callback. The lambda keeps this, which is
        // valid as long as D because both belong to the same fixture.
        D.SetSQLWriter([this](const QString& Text) { Editor = Text; });
    }
    void TearDown() override
    {
        // The session is closed before the second database is let go, so that it cannot hold a
        // metadata lock there. TearDown also runs after a skipped SetUp; m_second is then still
        // empty and reset does nothing.
        m_conn.close();
        m_second.reset();
        DbTest::TearDown();
    }

    // The scratch names vary from run to run; "B" and "L" stand for them in expected texts.
    QString Normal(QString S) const { return S.replace(B, QStringLiteral("B")).replace(m_database, QStringLiteral("L")); }

    testsupport::OptionGuard m_options;
    // Optional because it can only be made in SetUp, after the base class has set up its side.
    std::optional<testsupport::ScratchDatabase> m_second;
    QString B;
    TvlSQLDesign D;
    QString Editor;
};

}  // namespace

TEST_F(SQLDesignServerTest, AddTable_ReadsColumnsInOrdinalOrderWithKeys)
{
    // The blanks, the line end and the backquotes around the name must not reach the box: the dump
    // shows plain "order lines". The returned number is the index into Tables().
    const int lines = D.AddTable(QStringLiteral("  %1.`order lines`\r\n").arg(B));
    const int local = D.AddTable(QStringLiteral("local_t"));
    const int quoted = D.AddTable(QStringLiteral("`%1`.`customers`").arg(B));
    // Boxes get the aliases a, b and c in the order they are added, and a SELECT box starts with a
    // "*" item. The last line is the empty grid row that ends every design: seven empty cells, six
    // separators.
    EXPECT_EQ(Normal(DumpDesign(D)).toStdString(), "kind 1 view ''\n"
                                                   "box B.order lines alias 'a' [* qty order_id! line_no! ]\n"
                                                   "box L.local_t alias 'b' [* k! v ]\n"
                                                   "box B.customers alias 'c' [* id! name city ]\n"
                                                   "row ||||||\n");
    // The current database is written without prefix, another one with it.
    EXPECT_EQ(D.GetSchema(D.Tables()[local]), QString());
    EXPECT_EQ(D.GetSchema(D.Tables()[lines]), B + u'.');
    EXPECT_EQ(D.GetSchema(D.Tables()[quoted]), B + u'.');
    // Outside SELECT no "*" and no alias.
    D.SetSQLType(sqltDelete);
    // Changing the kind has emptied the design, so this box stands alone in the next dump,
    // although three were there before.
    D.AddTable(QStringLiteral("local_t"));
    EXPECT_EQ(Normal(DumpDesign(D)).toStdString(), "kind 4 view ''\n"
                                                   "box L.local_t alias '' [k! v ]\n"
                                                   "row ||||||\n");
}

TEST_F(SQLDesignServerTest, AddTable_DerivedTableListsItsQueryColumns)
{
    // The box takes its items from the query's result columns: an alias gives "who", and an
    // expression without one is listed by its text, "1 + 1". A derived table has no schema, hence
    // the bare "." in front of it in the dump.
    D.AddTable(QStringLiteral("(select id, name as who, 1 + 1 from %1.customers)").arg(B));
    // customers has no such column, so the query cannot run. Unlike the lost connection in the
    // next test this is no error for the caller: the box stays, with "*" as its only item.
    D.AddTable(QStringLiteral("(select nothing from %1.customers)").arg(B));
    EXPECT_EQ(Normal(DumpDesign(D)).toStdString(),
              "kind 1 view ''\n"
              "box .(select id, name as who, 1 + 1 from B.customers) alias 'a' [* id who 1 + 1 ]\n"
              "box .(select nothing from B.customers) alias 'b' [* ]\n"
              "row ||||||\n");
}

TEST_F(SQLDesignServerTest, AddTable_CatalogErrorReachesTheCaller)
{
    // Another session ends this one on the server while m_conn still looks open on the client, so
    // the failure shows up only at the catalog query inside AddTable.
    EXPECT_EQ(Server().Exec(QStringLiteral("KILL CONNECTION %1").arg(m_conn.threadId())), QString());
    EXPECT_THROW(D.AddTable(QStringLiteral("%1.orders").arg(B)), db::DatabaseError);
    // The box was made before the catalog failed.
    ASSERT_EQ(D.Tables().size(), 1u);
    EXPECT_EQ(D.Tables()[0].AliasText, QStringLiteral("a"));
}

// Statements read into the design: the design, then the SQL written back from it, which runs.
TEST_F(SQLDesignServerTest, SQLToDesign_ReadsStatements)
{
    // SQL is written with B for the second database, and Design and Written are compared after the
    // real name has been turned back into B. Name also decides the expected message, see the check
    // below.
    struct Case {
        const char* Name;
        QString SQL;
        const char* Design;
        QStringList Written;
        // False for a statement that reads well but that the server would reject, such as the one
        // with the column a.nothere.
        bool Runs = true;
    };
    // A row's cells are column, alias, output mark, sort direction, sort number, grouping and
    // condition. In the first case "order by who desc, o.id" gives c.name 降順 and 1, and o.id 昇順
    // and 2, although o.id is the upper row; c.city occurs only in WHERE and so has a condition
    // but no output mark. In a line, "left" keeps the rows of the box it starts from: b.id(+) <
    // a.id starts at box 1 and reads "right", which keeps box 0 just as the "left" line above it
    // does.
    const Case cases[] = {
        {"AliasesJoinConditionAndOrderNumbers",
         "select o.id, c.name who from B.orders o, B.customers c\r\n"
         "where o.customer_id = c.id and c.city = 'Tokyo' order by who desc, o.id",
         "kind 1 view ''\n"
         "box B.orders alias 'o' [* id! customer_id amount placed ]\n"
         "box B.customers alias 'c' [* id! name city ]\n"
         "line 0.customer_id = 1.id inner\n"
         "row o.id||1|昇順|2||\n"
         "row c.name|who|1|降順|1||\n"
         "row c.city||||||= 'Tokyo'\n"
         "row ||||||\n",
         {"SELECT o.id", "      ,c.name who", "  FROM B.orders o", "      ,B.customers c", " WHERE o.customer_id = c.id",
          "   AND c.city = 'Tokyo'", " ORDER BY who DESC", "         ,o.id"}},
        {"Issue64_PlusMarkersOnEitherSide",
         "select a.id from B.orders a, B.customers b where a.customer_id = b.id(+) and b.id(+) < a.id",
         "kind 1 view ''\n"
         "box B.orders alias 'a' [* id! customer_id amount placed ]\n"
         "box B.customers alias 'b' [* id! name city ]\n"
         "line 0.customer_id = 1.id left\n"
         "line 1.id < 0.id right\n"
         "row a.id||1||||\n"
         "row ||||||\n",
         {"SELECT a.id", "  FROM B.orders a", "  LEFT JOIN B.customers b ON a.customer_id = b.id", "   AND b.id < a.id"}},
        {"Issue64_LeftJoinAndWhere",
         "select a.id, b.name from B.orders a left join B.customers b on a.customer_id = b.id and b.id < a.id "
         "where a.amount > 5",
         "kind 1 view ''\n"
         "box B.orders alias 'a' [* id! customer_id amount placed ]\n"
         "box B.customers alias 'b' [* id! name city ]\n"
         "line 0.customer_id = 1.id left\n"
         "line 1.id < 0.id right\n"
         "row a.id||1||||\n"
         "row b.name||1||||\n"
         "row a.amount||||||> 5\n"
         "row ||||||\n",
         {"SELECT a.id", "      ,b.name", "  FROM B.orders a",
          "  LEFT JOIN B.customers b ON a.customer_id = b.id", "   AND b.id < a.id", " WHERE a.amount > 5"}},
        {"Issue64_RightOuterJoinWithAThirdTable",
         "select * from B.orders a right outer join B.customers b on b.id = a.customer_id, B.`order lines` c "
         "where c.order_id = a.id",
         "kind 1 view ''\n"
         "box B.orders alias 'a' [* id! customer_id amount placed ]\n"
         "box B.customers alias 'b' [* id! name city ]\n"
         "box B.order lines alias 'c' [* qty order_id! line_no! ]\n"
         "line 1.id = 0.customer_id left\n"
         "line 2.order_id = 0.id inner\n"
         "row *||1||||\n"
         "row ||||||\n",
         {"SELECT *", "  FROM B.orders a", " RIGHT JOIN B.customers b ON b.id = a.customer_id", "  JOIN B.`order lines` c",
          " WHERE c.order_id = a.id"}},
        {"NotEqualAndColumnOutsideTheBox",
         "select a.id from B.orders a, B.customers b where a.id <> b.id and a.nothere = b.id",
         "kind 1 view ''\n"
         "box B.orders alias 'a' [* id! customer_id amount placed ]\n"
         "box B.customers alias 'b' [* id! name city ]\n"
         "line 0.id != 1.id inner\n"
         "row a.id||1||||\n"
         "row a.nothere||||||= b.id\n"
         "row ||||||\n",
         {"SELECT a.id", "  FROM B.orders a", "      ,B.customers b", " WHERE a.id != b.id", "   AND a.nothere = b.id"},
         false},
        {"BetweenOrCommentsAndASecondStatement",
         "-- the orders\r\nselect a.id /* key */, a.amount from B.orders a\r\n"
         "where a.amount between 1 and 10 and a.id = 1 or a.id = 2 and (a.id > 0 or a.id < 0) # end\r\n"
         "; select x from y",
         "kind 1 view ''\n"
         "box B.orders alias 'a' [* id! customer_id amount placed ]\n"
         "row a.id||1||||= 1 or a.id = 2\n"
         "row a.amount||1||||between 1 and 10\n"
         "row ||||||(a.id > 0 or a.id < 0)\n"
         "row ||||||\n",
         {"SELECT a.id", "      ,a.amount", "  FROM B.orders a", " WHERE a.id = 1", "    OR a.id = 2",
          "   AND a.amount BETWEEN 1 AND 10", "   AND (a.id > 0 OR a.id < 0)"}},
        {"QuotedQualifiedNamesAndAs",
         "select c.qty, o.id from `B`.`order lines` as c, B.orders AS o where c.qty > 0",
         "kind 1 view ''\n"
         "box B.order lines alias 'c' [* qty order_id! line_no! ]\n"
         "box B.orders alias 'o' [* id! customer_id amount placed ]\n"
         "row c.qty||1||||> 0\n"
         "row o.id||1||||\n"
         "row ||||||\n",
         {"SELECT c.qty", "      ,o.id", "  FROM B.`order lines` c", "      ,B.orders o", " WHERE c.qty > 0"}},
        {"FullWidthBlanks", "select\u3000a.id\u3000from\u3000B.orders\u3000a",
         "kind 1 view ''\n"
         "box B.orders alias 'a' [* id! customer_id amount placed ]\n"
         "row a.id||1||||\n"
         "row ||||||\n",
         {"SELECT a.id", "  FROM B.orders a"}},
        {"AggregatesGroupByAndHaving",
         "select c.city, count(c.id) n, MAX(c.name) from B.customers c group by c.city, c.name "
         "having c.city > 'A' order by n desc",
         "kind 1 view ''\n"
         "box B.customers alias 'c' [* id! name city ]\n"
         "row c.city||1|||group by|> 'A'\n"
         "row c.id|n|1|降順|1|count|\n"
         "row c.name||1|||max|\n"
         "row c.name|||||group by|\n"
         "row ||||||\n",
         {"SELECT c.city", "      ,count(c.id) n", "      ,max(c.name)", "  FROM B.customers c", " GROUP BY c.city",
          "         ,c.name", "HAVING c.city >'A'", " ORDER BY n DESC"}},
        {"UnionIsRefused", "select id from B.orders union select id from B.customers", "kind 1 view ''\nrow ||||||\n",
         {""}},
        // The design has no row limit: read without it, a design written back would lose it.
        {"Issue124_LimitIsRefused", "select * from B.orders limit 3", "kind 1 view ''\nrow ||||||\n", {""}},
        {"Issue124_LimitAfterOrderIsRefused", "select id from B.orders o where o.id > 0 order by id desc limit 2, 1",
         "kind 1 view ''\nrow ||||||\n", {""}},
        {"Insert", "insert into B.orders (id, amount) values (10, 2.5)",
         "kind 2 view ''\n"
         "box B.orders alias '' [id! customer_id amount placed ]\n"
         "row id|10|||||\n"
         "row amount|2.5|||||\n"
         "row ||||||\n",
         {"INSERT INTO B.orders", "       (id", "       ,amount) ", "VALUES (10", "       ,2.5)"}},
        {"UpdateWithCondition", "update B.orders set amount = amount * 2, placed = null where id = 1",
         "kind 3 view ''\n"
         "box B.orders alias '' [id! customer_id amount placed ]\n"
         "row amount|amount * 2|||||\n"
         "row placed|null|||||\n"
         "row id||||||= 1\n"
         "row ||||||\n",
         {"UPDATE B.orders", "   SET amount = amount * 2", "      ,placed = NULL", " WHERE id = 1"}},
        {"CreateView", "create view v1 as select a.id from B.orders a",
         "kind 5 view 'v1'\n"
         "box B.orders alias 'a' [* id! customer_id amount placed ]\n"
         "row a.id||1||||\n"
         "row ||||||\n",
         {"CREATE VIEW v1 AS ", "SELECT a.id", "  FROM B.orders a"}},
    };
    // Each case gets a design of its own, but the tables are shared and the written INSERT, UPDATE
    // and CREATE VIEW really run. A further case must therefore not insert id 10 or create v1
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TvlSQLDesign design;
        design.SetDatabase(&m_conn);
        QString editor;
        design.SetSQLWriter([&editor](const QString& Text) { editor = Text; });
        // The two replacements don't meet: in `B`. a backquote stands between the letter and the
        // dot, so the second one passes over it. Both respect case, which leaves the alias in
        // "b.id" alone.
        const QString sql =
            QString(c.SQL).replace(QStringLiteral("`B`"), u'`' + B + u'`').replace(QStringLiteral("B."), B + u'.');
        const QString message = design.SQLToDesign(sql);
        // The end of the case name picks the expectation: a name ending in "IsRefused" wants the
        // message that the builder can't show this SQL, any other wants none. A new refused
        // statement has to be named that way.
        EXPECT_EQ(message, std::string(c.Name).ends_with("IsRefused")
                               ? QStringLiteral("この SQL は、SQLビルダ上に表示する事は出来ません。")
                               : QString());
        // For a refused statement this is an empty design of kind 1: nothing read before the
        // refusal may remain as a box or row.
        EXPECT_EQ(Normal(DumpDesign(design)).toStdString(), c.Design);
        // The statement is kept word for word, with its comments and even when it was refused,
        // while the text from DesignToSQL is laid out anew.
        EXPECT_EQ(design.SaveSQL(), sql);
        // The result is not checked because a refused statement leaves nothing to write; editor
        // then stays empty and matches the one empty line of Written.
        design.DesignToSQL();
        EXPECT_EQ(Normal(editor).toStdString(), Lines(c.Written).toStdString());
        // Empty text is left out because the server answers an empty query with an error.
        if (c.Runs && !editor.isEmpty()) {
            EXPECT_NO_THROW(m_conn.execute(editor)) << editor.toStdString();
        }
    }
}

TEST_F(SQLDesignServerTest, SQLToDesign_LeavesItsOwnTextAndEmptyTextAlone)
{
    D.AddTable(QStringLiteral("%1.orders").arg(B));
    // Index 1 is id, as "*" holds index 0 in a SELECT box. Adding the column already writes the
    // SQL into Editor, without a call of DesignToSQL.
    D.AddColumns(0, {1}, false);
    const QString written = Editor;
    // The text the design wrote last is recognised and accepted without a message, and the box
    // stays.
    EXPECT_EQ(D.SQLToDesign(written), QString());
    EXPECT_EQ(D.Tables().size(), 1u);
    // Moves away from SELECT, so that the next check can tell a kind left alone, 3, from one set
    // back to 1.
    D.SetSQLType(sqltUpdate);
    // Text made of comments alone counts as empty: it gives no message and does not change the
    // kind.
    EXPECT_EQ(D.SQLToDesign(QStringLiteral("-- nothing\r\n/* at all */")), QString());
    EXPECT_EQ(DumpDesign(D), QStringLiteral("kind 3 view ''\nrow ||||||\n"));
}

// Designs written as SQL, run on the server, and read back into the same design.
TEST_F(SQLDesignServerTest, RoundTrip_DesignSQLDesign)
{
    // Build fills a design that already has its database and its kind.
    struct Case {
        const char* Name;
        TvlSQLType Kind;
        std::function<void(TvlSQLDesign&)> Build;
    };
    // The lambdas below take this and cell by reference, which holds because they are called only
    // inside this function.
    const QString b = B;
    // Row comes first and counts from 0. The text goes through UTF-8 because the sort directions
    // are Japanese words.
    auto cell = [](TvlSQLDesign& d, int row, int column, const char* text) { d.SetCell(row, column, QString::fromUtf8(text)); };
    const Case cases[] = {
        {"Issue64_InnerLeftAndRightJoins", sqltSelect,
         [&](TvlSQLDesign& d) {
             d.AddTable(b + QStringLiteral(".orders"));
             d.AddTable(b + QStringLiteral(".customers"));
             d.AddTable(b + QStringLiteral(".`order lines`"));
             // Read back, the ON conditions come in FROM order and before those of WHERE.
             d.SetConnect(d.AddConnect(0, 1, "customer_id", "id"), ctEQ, jtLeftOuter);
             // A second line between the same two boxes with the same join type: it becomes a
             // further condition of that ON, not another join.
             d.SetConnect(d.AddConnect(0, 1, "amount", "id"), ctLT, jtLeftOuter);
             // Starts at the last box and keeps that box's rows. As `order lines` stands after
             // orders in FROM, this has to be written as a RIGHT JOIN.
             d.SetConnect(d.AddConnect(2, 0, "order_id", "id"), ctGE, jtLeftOuter);
             // An inner line ends up in WHERE, so it is added last: read back, it comes after the
             // ON conditions, and the dump compares lines in order.
             d.SetConnect(d.AddConnect(1, 2, "id", "qty"), ctNE, jtInner);
             // Fills rows 0 and 1 with id and amount; the next call puts the customers' name into
             // row 2, which the cells below refer to.
             d.AddColumns(0, {1, 3}, false);
             d.AddColumns(1, {2}, false);
             cell(d, 2, gcAlias, "who");
             // Only the direction is set. Reading ORDER BY back also yields a number, so the dumps
             // agree only if the design fills in the 1 itself.
             cell(d, 2, gcSort, "降順");
             cell(d, 1, gcCondition, "> 1");
         }},
        {"GroupByWithHaving", sqltSelect,
         [&](TvlSQLDesign& d) {
             d.AddTable(b + QStringLiteral(".customers"));
             // Gives city in row 0 and id in row 1: rows follow the order of the list, not that of
             // the columns in the box.
             d.AddColumns(0, {3, 1}, false);
             cell(d, 0, gcGrouping, "group by");
             // On a grouped row the condition belongs to HAVING, not to WHERE.
             cell(d, 0, gcCondition, "<> 'Kyoto'");
             cell(d, 1, gcGrouping, "count");
             cell(d, 1, gcAlias, "n");
             // The reverse of the first case: the number is given and the direction left open,
             // which reading back turns into 昇順.
             cell(d, 1, gcSortOrder, "1");
         }},
        {"Issue64_DerivedTable", sqltSelect,
         [&](TvlSQLDesign& d) {
             d.AddTable(QStringLiteral("(select id, city from %1.customers)").arg(b));
             d.AddTable(b + QStringLiteral(".orders"));
             d.SetConnect(d.AddConnect(0, 1, "id", "customer_id"), ctEQ, jtLeftOuter);
             // The items of the derived table are "*", id and city, so index 2 is city.
             d.AddColumns(0, {2}, false);
             cell(d, 0, gcCondition, "<> 'x'");
         }},
        {"Insert", sqltInsert,
         [&](TvlSQLDesign& d) {
             d.AddTable(b + QStringLiteral(".orders"));
             // Without "*" the indexes start at the first column: 0 is id and 2 is amount. In an
             // INSERT the alias cell holds the value to be written.
             d.AddColumns(0, {0, 2}, false);
             cell(d, 0, gcAlias, "100");
             cell(d, 1, gcAlias, "1.5");
         }},
        {"Update", sqltUpdate,
         [&](TvlSQLDesign& d) {
             d.AddTable(b + QStringLiteral(".orders"));
             d.AddColumns(0, {2, 0}, false);
             cell(d, 0, gcAlias, "amount + 1");
             // Row 1, id, has a condition but no value, so it goes to WHERE and not into the SET
             // list.
             cell(d, 1, gcCondition, "> 2");
         }},
        {"Delete", sqltDelete,
         [&](TvlSQLDesign& d) {
             d.AddTable(b + QStringLiteral(".orders"));
             d.AddColumns(0, {3}, false);
             cell(d, 0, gcCondition, "<= 2");
         }},
        {"CreateView", sqltCreateView,
         [&](TvlSQLDesign& d) {
             d.SetViewName(QStringLiteral("v_orders"));
             d.AddTable(b + QStringLiteral(".orders"));
             // A view's box has the "*" item like that of a SELECT, so 1 and 3 are id and amount.
             d.AddColumns(0, {1, 3}, false);
             cell(d, 1, gcAlias, "amt");
             cell(d, 1, gcSort, "降順");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TvlSQLDesign design;
        design.SetDatabase(&m_conn);
        QString editor;
        design.SetSQLWriter([&editor](const QString& Text) { editor = Text; });
        // The kind has to be set before Build: changing it empties the design, and it decides
        // whether "*" shifts the item indexes by one.
        design.SetSQLType(c.Kind);
        c.Build(design);
        // Fatal, because without SQL there is nothing to run or to read back.
        ASSERT_TRUE(design.DesignToSQL());
        // Caught by hand so that the failure shows the server's message next to the statement; the
        // comparison below still runs.
        try {
            m_conn.execute(editor);
        } catch (const db::DatabaseError& e) {
            ADD_FAILURE() << e.what() << "\n" << editor.toStdString();
        }
        // A second design is needed: the first would recognise its own text and leave itself as it
        // is, and the comparison would prove nothing.
        TvlSQLDesign back;
        back.SetDatabase(&m_conn);
        EXPECT_EQ(back.SQLToDesign(editor), QString());
        // The formatter lays out a derived table's query anew; its words and order stay.
        auto dump = [](const TvlSQLDesign& d) {
            QString s = DumpDesign(d);
            // Takes the text between "box .(" and the first ") alias". The dot has to match line
            // ends too, because the formatter breaks the query into several lines.
            static const QRegularExpression derived(QStringLiteral("box \\.\\((.*?)\\) alias"),
                                                    QRegularExpression::DotMatchesEverythingOption);
            // The matches run over their own copy of the text, so s may change inside the loop.
            // Replacing by text instead of position keeps this right when s gets shorter.
            for (auto m = derived.globalMatch(s); m.hasNext();) {
                const auto match = m.next();
                // Both "select id, city" and "SELECT id", line end, ",city" become
                // "selectid,city".
                s.replace(match.captured(1), match.captured(1).toLower().remove(QRegularExpression(QStringLiteral("\\s"))));
            }
            return s.toStdString();
        };
        // No Normal here, as both dumps hold the same real names.
        EXPECT_EQ(dump(back), dump(design)) << editor.toStdString();
        QString again;
        back.SetSQLWriter([&again](const QString& Text) { again = Text; });
        back.DesignToSQL();
        // The text has to match to the letter, layout included: writing a design that was read
        // back must not change the statement again.
        EXPECT_EQ(again, editor);
    }
}
