// The data tab's SELECT text: terms, their order, the sort renumbering and the automatic
// quoting of condition values, without a window.
#include "editors/common/dataselect.h"

#include <gtest/gtest.h>

namespace {

// Only the listed cells are filled; the others stay as TWhereRow leaves them. The name is stored
// first, and each pair's column number is then used directly as an index into Cells, so a column
// listed twice would keep its last text.
TWhereRow Row(const QString& name, std::initializer_list<std::pair<int, QString>> cells)
{
    TWhereRow r;
    r.Cells[TWhereRow::wcName] = name;
    for (const auto& [col, text] : cells)
        r.Cells[size_t(col)] = text;
    return r;
}

// Already quoted: the expected texts hold it unchanged after "from".
const QString kFrom = QStringLiteral("`db`.`t`");

struct SelectCase {
    const char* name;
    std::vector<TWhereRow> rows;
    QString freeWhere;
    QString expected;
};

TEST(BuildDataSelectText, TermsAndFreeText)
{
    // The second name holds a backtick, which has to come out doubled inside its quotes: a`b
    // becomes `a``b`. In the field list even the plain id is quoted, while the where terms below
    // write id bare.
    const QStringList fields{QStringLiteral("id"), QStringLiteral("a`b")};
    const QString head = QStringLiteral("select `id`, `a``b` from `db`.`t`");
    // The blanks are part of what is compared: a text ending in a grid term has a trailing blank,
    // one ending in free text has none. With both, the parentheses keep an "or" inside its own
    // condition. Without them, "id = 1 and x > 1 or y = 2" would also return rows with y = 2 and
    // another id.
    const std::vector<SelectCase> cases = {
        {"nothing", {Row("id", {})}, {}, head},
        {"both bounds give one between", {Row("id", {{TWhereRow::wcLower, "1"}, {TWhereRow::wcUpper, "3"}})}, {},
         head + " where id between 1 and 3 "},
        {"lower bound alone", {Row("id", {{TWhereRow::wcLower, "1"}})}, {}, head + " where id >= 1 "},
        {"upper bound alone", {Row("id", {{TWhereRow::wcUpper, "9"}})}, {}, head + " where id <= 9 "},
        {"term order whatever the grid order",
         {Row("n", {{TWhereRow::wcLike, "'a%'"}, {TWhereRow::wcNotEqual, "'b'"}, {TWhereRow::wcEqual, "'a'"},
                    {TWhereRow::wcUpper, "'z'"}})},
         {}, head + " where n = 'a' and n <> 'b' and n like 'a%' and n <= 'z' "},
        {"rows joined by and, names quoted where needed",
         {Row("id", {{TWhereRow::wcEqual, "1"}}), Row("a`b", {{TWhereRow::wcEqual, "2"}})}, {},
         head + " where id = 1 and `a``b` = 2 "},
        {"free text alone", {Row("id", {})}, "x > 1", head + " where x > 1"},
        {"free text after terms has two blanks and its parentheses", {Row("id", {{TWhereRow::wcEqual, "1"}})},
         "x > 1 or y = 2", head + " where id = 1  and (x > 1 or y = 2)"},
    };
    // Each case is copied because the call may rewrite the sort cells of the rows it gets, and the
    // table of cases is const.
    for (SelectCase c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildDataSelectText(fields, TSelectNames::Backtick, kFrom, c.rows, c.freeWhere), c.expected);
    }
}

TEST(BuildDataSelectText, ViewNamesOnlyQuotedWhereNeeded)
{
    // A named vector even though it is empty, since the function takes the rows to write to.
    std::vector<TWhereRow> rows;
    EXPECT_EQ(BuildDataSelectText({QStringLiteral("id"), QStringLiteral("my col")}, TSelectNames::IfNeeded,
                                  QStringLiteral("v"), rows, QString()),
              QStringLiteral("select id, `my col` from v"));
}

TEST(BuildDataSelectText, SortCellsOrderAndRenumber)
{
    // The cells are out of order on purpose. " 1 DESC " must be read despite its blanks and
    // capitals, which puts b before a, and "x" is no sort position, so c takes no part in the
    // order.
    std::vector<TWhereRow> rows = {Row("a", {{TWhereRow::wcSort, "2"}}), Row("b", {{TWhereRow::wcSort, " 1 DESC "}}),
                                   Row("c", {{TWhereRow::wcSort, "x"}})};
    EXPECT_EQ(BuildDataSelectText({QStringLiteral("a")}, TSelectNames::Backtick, kFrom, rows, QString()),
              QStringLiteral("select `a` from `db`.`t` order by b desc,a"));
    // The cells are checked after the call because it writes the order it used back into the rows:
    // b is tidied to "1 desc", a keeps 2, and the unreadable cell of c is emptied.
    EXPECT_EQ(rows[0].Cells[TWhereRow::wcSort], QStringLiteral("2"));
    EXPECT_EQ(rows[1].Cells[TWhereRow::wcSort], QStringLiteral("1 desc"));
    EXPECT_EQ(rows[2].Cells[TWhereRow::wcSort], QString());
}

TEST(BuildDataSelectText, SortKeysCompareAsText)
{
    // "desc" alone is key 00000; 100000 sorts before 20000 as text.
    std::vector<TWhereRow> rows = {Row("a", {{TWhereRow::wcSort, "20000"}}), Row("b", {{TWhereRow::wcSort, "100000"}}),
                                   Row("c", {{TWhereRow::wcSort, "desc"}})};
    // As numbers, 20000 would come before 100000; as text "1" is below "2", so b precedes a. The
    // cells then receive their places 1, 2 and 3 instead of the old keys, and c keeps its desc
    // beside the new number.
    EXPECT_EQ(BuildDataSelectText({QStringLiteral("a")}, TSelectNames::Backtick, kFrom, rows, QString()),
              QStringLiteral("select `a` from `db`.`t` order by c desc,b,a"));
    EXPECT_EQ(rows[0].Cells[TWhereRow::wcSort], QStringLiteral("3"));
    EXPECT_EQ(rows[1].Cells[TWhereRow::wcSort], QStringLiteral("2"));
    EXPECT_EQ(rows[2].Cells[TWhereRow::wcSort], QStringLiteral("1 desc"));
}

TEST(RowLimitRefused, ZeroAndNonIntegers)
{
    // An empty limit is accepted, but zero is not. The last value is all digits and still refused:
    // it is above 2147483647, the largest 32-bit integer.
    EXPECT_FALSE(RowLimitRefused(QString()));
    EXPECT_FALSE(RowLimitRefused(QStringLiteral("100")));
    EXPECT_TRUE(RowLimitRefused(QStringLiteral("0")));
    EXPECT_TRUE(RowLimitRefused(QStringLiteral("1.5")));
    EXPECT_TRUE(RowLimitRefused(QStringLiteral("9999999999")));
}

TEST(AddWhereHistory, SameTextMovesToTop)
{
    // "a" starts in the middle, so a move gives three items, where a plain insert would give four.
    QStringList items{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
    AddWhereHistory(items, QStringLiteral("a"));
    EXPECT_EQ(items, (QStringList{"a", "b", "c"}));
    // Letter case counts: "A" is a new entry and the older "a" stays below it.
    AddWhereHistory(items, QStringLiteral("A"));
    EXPECT_EQ(items, (QStringList{"A", "a", "b", "c"}));
}

TEST(RefreshWhereRows, CarriesCellsByNameAndQuotesByType)
{
    // The old rows and the columns are six each, so the size check alone would not notice that
    // "gone" was dropped and "new" added; the checks by index do. The result follows the order of
    // the columns, which puts v, second here, at index 0.
    const std::vector<TWhereRow> old = {
        Row("gone", {{TWhereRow::wcEqual, "1"}}),
        Row("v", {{TWhereRow::wcEqual, "abc"}, {TWhereRow::wcLike, "'x%'"}, {TWhereRow::wcSort, "1"}}),
        Row("d", {{TWhereRow::wcLower, "2024-01-01"}, {TWhereRow::wcUpper, "date_format(now(),'%Y')"}}),
        Row("i", {{TWhereRow::wcEqual, "abc"}}),
        Row("tt", {{TWhereRow::wcEqual, "abc"}}),
        Row("b", {{TWhereRow::wcNotEqual, "it's"}}),
    };
    const QList<TWhereColumn> columns = {{"v", "varchar"}, {"d", "datetime"}, {"i", "int"}, {"tt", "tinytext"},
                                         {"b", "blob"}, {"new", "char"}};
    const std::vector<TWhereRow> rows = RefreshWhereRows(old, columns, true);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].Cells[TWhereRow::wcEqual], QStringLiteral("'abc'"));
    // Text that already has its quotes is not quoted again.
    EXPECT_EQ(rows[0].Cells[TWhereRow::wcLike], QStringLiteral("'x%'"));
    EXPECT_EQ(rows[0].Cells[TWhereRow::wcSort], QStringLiteral("1"));
    EXPECT_EQ(rows[1].Cells[TWhereRow::wcLower], QStringLiteral("'2024-01-01'"));
    // A function call on a datetime column has to stay an expression; in quotes the server would
    // compare with its letters.
    EXPECT_EQ(rows[1].Cells[TWhereRow::wcUpper], QStringLiteral("date_format(now(),'%Y')"));
    EXPECT_EQ(rows[2].Cells[TWhereRow::wcEqual], QStringLiteral("abc"));
    EXPECT_EQ(rows[3].Cells[TWhereRow::wcEqual], QStringLiteral("abc"));
    // The quote inside the value is doubled, so it does not end the literal early.
    EXPECT_EQ(rows[4].Cells[TWhereRow::wcNotEqual], QStringLiteral("'it''s'"));
    EXPECT_EQ(rows[5].Cells[TWhereRow::wcName], QStringLiteral("new"));
    EXPECT_EQ(rows[5].Cells[TWhereRow::wcEqual], QString());

    // With the third argument false the cells are still carried over by name, but abc stays bare.
    const std::vector<TWhereRow> plain = RefreshWhereRows(old, columns, false);
    EXPECT_EQ(plain[0].Cells[TWhereRow::wcEqual], QStringLiteral("abc"));
}

// A backslash typed as a value is doubled only for a session that reads it as an escape: under
// NO_BACKSLASH_ESCAPES the doubled one would search for two backslashes.
TEST(RefreshWhereRows, QuotesBackslashesForTheSessionsMode)
{
    // The C++ literal stands for C:\tmp with one backslash, so the two expected texts below hold
    // two backslashes and one.
    const std::vector<TWhereRow> old = {Row("p", {{TWhereRow::wcEqual, "C:\\tmp"}})};
    const QList<TWhereColumn> columns = {{"p", "varchar"}};
    EXPECT_EQ(RefreshWhereRows(old, columns, true, true)[0].Cells[TWhereRow::wcEqual], QStringLiteral("'C:\\\\tmp'"));
    EXPECT_EQ(RefreshWhereRows(old, columns, true, false)[0].Cells[TWhereRow::wcEqual], QStringLiteral("'C:\\tmp'"));
}

TEST(PruneShowFields, DropsGoneNamesAndRefillsWhenEmpty)
{
    // The user's order, b before a, has to survive, and c must not appear merely because the table
    // has it.
    QStringList shown{QStringLiteral("b"), QStringLiteral("gone"), QStringLiteral("a")};
    PruneShowFields(shown, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(shown, (QStringList{"b", "a"}));
    // When no shown name is left, all the columns come back in table order, since a select needs
    // at least one field.
    QStringList none{QStringLiteral("gone")};
    PruneShowFields(none, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(none, (QStringList{"a", "b"}));
}

}  // namespace
