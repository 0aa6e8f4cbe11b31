/*
 * Checks how column rules turn into SQL text and generated values. A TDataGenModel holds the
 * columns, the key and the mode; it builds insert and update templates whose parameters are listed
 * by column position, and a TValueGenerator over the same model and a seeded TRandomSource fills
 * one row vector per call, one entry per parameter. Fixed seeds make each run repeat the same
 * draws, so the random rules are checked over hundreds of rows by shape and range, and the
 * sequences by exact value. The option, the default locale and the model are prepared before the
 * call that depends on them.
 */
#include "datatools/datagenmodel.h"
#include "datatools/datagenvalues.h"

#include "core/vloption.h"
#include "support/optionguard.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

// Sets name, type and rule; the other fields keep the defaults of TColParams. A case that depends
// on Length, Scale or a bound has to set it itself.
TColParams Column(const QString& Name, const QString& Type, TSetType Kind)
{
    TColParams c;
    c.ColumnName = Name;
    c.DataType = Type;
    c.SetType = Kind;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Enum and set value lists

TEST(DataGenEnumValues, QuotedListKeepsCommasAndDoubledQuotes)
{
    // Splitting has to follow the quotes and not the commas: 'a,b' is one value, '' inside a value
    // is one quote, and '' standing alone is an empty value that keeps its place in the list.
    // Brackets and the words set and enum( inside quotes are plain text, and a line break between
    // two entries is skipped.
    const struct {
        const char* type;
        QStringList values;
    } cases[] = {
        {"enum('a,b','c')", {QStringLiteral("a,b"), QStringLiteral("c")}},
        {"set('x','y,z')", {QStringLiteral("x"), QStringLiteral("y,z")}},
        {"enum('it''s','','(x)')", {QStringLiteral("it's"), QString(), QStringLiteral("(x)")}},
        {"enum('set','enum(')", {QStringLiteral("set"), QStringLiteral("enum(")}},
        {"enum('a',\r\n'b')", {QStringLiteral("a"), QStringLiteral("b")}},
        {"enum('日本','語')", {QStringLiteral("日本"), QStringLiteral("語")}},
    };
    // The literals hold UTF-8 bytes, hence fromUtf8; a Latin-1 conversion would break the Japanese
    // entries before EnumValues saw them.
    for (const auto& c : cases)
        EXPECT_EQ(EnumValues(QString::fromUtf8(c.type)), c.values) << c.type;
}

// ---------------------------------------------------------------------------------------------
// Statement templates

class DataGenTemplate : public ::testing::Test {
protected:
    // UseUpperName is global and is switched off because the expected statements below spell the
    // names in lower case. Schema and table are shared by the fixture's tests, which replace them
    // where they need other names.
    void SetUp() override
    {
        G_Option.UseUpperName = false;
        m.Schema = QStringLiteral("sales");
        m.Table = QStringLiteral("orders");
    }
    // Constructed together with the fixture, so before SetUp changes G_Option. Made any later, it
    // would meet the changed option instead of the one from before the test.
    testsupport::OptionGuard guard;
    TDataGenModel m;
};

TEST_F(DataGenTemplate, OrdersExampleWithGapsInBothStatements)
{
    // The column positions are id 0, note 1, amount 2, memo 3. Markers carry the position and not
    // a running count, so amount is :COL2 although it is the second parameter. The rule stNone
    // drops memo from the statement altogether.
    m.Columns = {Column(QStringLiteral("id"), QStringLiteral("int"), stSeqNum),
                 Column(QStringLiteral("note"), QStringLiteral("varchar(10)"), stVar),
                 Column(QStringLiteral("amount"), QStringLiteral("int"), stRandNum),
                 Column(QStringLiteral("memo"), QStringLiteral("text"), stNone)};
    // An stVar value is SQL text, so it brings its own quotes; it stands in the statement and
    // takes no place in Params.
    m.Columns[1].Variable = {QStringLiteral("'x'")};
    const TStatementTemplate ins = m.BuildInsertSQL();
    EXPECT_EQ(ins.Text(), QStringLiteral("insert into sales.orders(id, note, amount) values (:COL0, 'x', :COL2)"));
    EXPECT_EQ(ins.Params, (QList<int>{0, 2}));

    // The key is named in another case than the column and still matches. The update leaves id
    // out, and amount keeps the marker :COL2 because positions do not move when a column is
    // skipped.
    m.Primary = {QStringLiteral("ID")};
    const TStatementTemplate upd = m.BuildUpdateSQL();
    EXPECT_EQ(upd.Text(), QStringLiteral("update sales.orders set note = 'x', amount = :COL2"));
    EXPECT_EQ(upd.Params, (QList<int>{2}));

    // A given table name stands as it is.
    EXPECT_EQ(m.BuildInsertSQL(QStringLiteral("tmp_orders1214")).Head,
              QStringLiteral("insert into tmp_orders1214(id, note, amount) values "));
    // The dot is neither a reason to quote the name nor to put the schema in front of it.
    EXPECT_EQ(m.BuildUpdateSQL(QStringLiteral("x.y")).Head, QStringLiteral("update x.y set "));
}

TEST_F(DataGenTemplate, FixedValuesOnlyGiveNoParameterAndAreNeverSearchedForMarkers)
{
    // Both columns are fixed text, which makes this the case without any parameter.
    m.Columns = {Column(QStringLiteral("a"), QStringLiteral("int"), stVar),
                 Column(QStringLiteral("b"), QStringLiteral("varchar(20)"), stVar)};
    // Lines joined by a blank, trimmed, one trailing comma dropped; ":COL1" inside is SQL text.
    m.Columns[0].Variable = {QStringLiteral("  now()"), QStringLiteral(" + 0,")};
    // Column b stands at position 1, so its text looks exactly like its own marker. Anything that
    // found parameters by searching the finished statement would take it for one.
    m.Columns[1].Variable = {QStringLiteral("':COL1'")};
    const TStatementTemplate t = m.BuildInsertSQL();
    // The two blanks before the plus sign are intended: one joins the lines, the other is the
    // second line's own leading blank. Trimming affects the ends of the joined text, not its
    // inside.
    EXPECT_EQ(t.Text(), QStringLiteral("insert into sales.orders(a, b) values (now()  + 0, ':COL1')"));
    EXPECT_TRUE(t.Params.isEmpty());
    // With no parameter to split at, the values stay a single piece of text.
    EXPECT_EQ(t.Texts.size(), 1);
}

TEST_F(DataGenTemplate, NoColumnsAndQuotedNames)
{
    // An empty column list still gives the frame of each statement, with empty brackets or nothing
    // after set.
    EXPECT_EQ(m.BuildInsertSQL().Text(), QStringLiteral("insert into sales.orders() values ()"));
    EXPECT_EQ(m.BuildUpdateSQL().Text(), QStringLiteral("update sales.orders set "));

    // Three reasons for quoting: a blank in the schema, a backtick in the table, which is doubled
    // inside the quotes, and a reserved word as column name. The plain names of the other tests
    // stay unquoted.
    m.Schema = QStringLiteral("my db");
    m.Table = QStringLiteral("a`b");
    m.Columns = {Column(QStringLiteral("order"), QStringLiteral("int"), stRandNum)};
    EXPECT_EQ(m.BuildInsertSQL().Text(), QStringLiteral("insert into `my db`.`a``b`(`order`) values (:COL0)"));
}

// ---------------------------------------------------------------------------------------------
// Values

// The values of one column over Rows rows from a fixed seed.
std::vector<QVariant> Generate(const TColParams& Col, int Rows, quint64 Seed = 7)
{
    // The model has one column, so the row vector has one entry. Col must therefore be a rule that
    // gives a parameter; with stVar or stNone the row would have no entry to read.
    TDataGenModel m;
    m.Columns = {Col};
    TRandomSource random(Seed);
    TValueGenerator gen(m, random);
    std::vector<QVariant> out;
    std::vector<QVariant> row;
    // Row numbers start at 0, which is why the first value of a sequence is its NumFrom.
    for (int r = 0; r < Rows; ++r) {
        gen.GenerateValues(r, row);
        // The row vector is used again for the next row, so the value is copied out before the
        // next call.
        out.push_back(row.at(0));
    }
    return out;
}

// UTC has no daylight saving, so each of these times exists once and a step of one day keeps
// midnight at midnight.
QDateTime At(int Y, int M, int D, int H = 0, int Mi = 0)
{
    return QDateTime(QDate(Y, M, D), QTime(H, Mi), Qt::UTC);
}

TEST(DataGenValues, RulesGiveTheirValues)
{
    // The three forms differ in the length of the area part, two, three or four digits, and the
    // middle part shrinks to match: 2+4+4, 3+3+4 and 4+2+4 digits. With two hyphens each has 12
    // characters and fits varchar(13).
    const QRegularExpression phone(QStringLiteral(
        "^(0[346]-\\d{4}-\\d{4}|0\\d{2}-\\d{3}-\\d{4}|0\\d{3}-\\d{2}-\\d{4})$"));
    const QRegularExpression postal(QStringLiteral("^\\d{3}-\\d{4}$"));
    const QRegularExpression mail(QStringLiteral("^[a-z]+@[a-z]+(\\.com|\\.co\\.jp|\\.ne\\.jp|\\.ac\\.jp|\\.jp|\\.net)$"));
    // The permitted full-width characters, ending with the full-width blank. Each is one UTF-16
    // unit, so a value can be checked QChar by QChar and its size() is its number of characters.
    const QString fullWidth = QStringLiteral("０１２３４５６７８９あいうえおかきくけこさしすせそたちつてとなにぬねのはまやらわ"
                                             "アイウエオカキクケコサシスセソタチツテトナニヌネノハマヤラワ　");

    // One rule with two optional checks: exact values for the first rows of a sequence, or a
    // predicate for random values. An empty list or an empty function leaves that check out.
    struct Case {
        const char* name;
        std::function<void(TColParams&)> rule;
        /// The values of rows 0, 1, … in order; empty: not checked.
        std::vector<QVariant> first;
        /// A check of every value of 500 rows.
        std::function<bool(const QVariant&)> each;
    };
    // Each rule assigns a whole new TColParams first, so nothing carries over between cases. Two
    // sequences need care: 95 with step 10 gives 105 although Length is 1, because numbers are not
    // cut, and -5 + 5.1 lies slightly below 0.1 in binary, so the sum has to be rounded to the
    // places of its inputs to read 0.1.
    const Case cases[] = {
        {"NullPar 100 always NULL",
         [](TColParams& c) { c = Column("a", "int", stIn); c.Variable = {"1"}; c.NullPar = 100; },
         {},
         [](const QVariant& v) { return v.isNull(); }},
        {"NullPar 0 never NULL",
         [](TColParams& c) { c = Column("a", "int", stIn); c.Variable = {"1"}; },
         {},
         [](const QVariant& v) { return v == QVariant(QStringLiteral("1")); }},
        {"sequence padded with zeros",
         [](TColParams& c) {
             c = Column("a", "varchar(5)", stSeqNum);
             // StrFull fills up to Length with zeros: row 0 gives 1, written as 00001.
             c.Length = 5, c.NumFrom = "1", c.Marume = "1", c.StrFull = true;
         },
         {QStringLiteral("00001"), QStringLiteral("00002"), QStringLiteral("00003")},
         {}},
        {"sequence with prefix",
         [](TColParams& c) {
             c = Column("a", "varchar(5)", stSeqNum);
             // The prefix counts towards Length: of 5 characters AB takes two, leaving three for
             // the number, hence AB001.
             c.Length = 5, c.NumFrom = "1", c.Marume = "1", c.StrFull = true, c.FlgPrefix = true;
             c.StrPrefix = "AB";
         },
         {QStringLiteral("AB001"), QStringLiteral("AB002")},
         {}},
        {"sequence by tens, never cut",
         [](TColParams& c) { c = Column("a", "int", stSeqNum), c.Length = 1, c.NumFrom = "95", c.Marume = "10"; },
         {QStringLiteral("95"), QStringLiteral("105")},
         {}},
        {"decimal sequence keeps its places",
         [](TColParams& c) { c = Column("a", "decimal(5,1)", stSeqNum), c.NumFrom = "-5", c.Marume = "5.1"; },
         {QStringLiteral("-5"), QStringLiteral("0.1"), QStringLiteral("5.2")},
         {}},
        {"date sequence drops the time",
         [](TColParams& c) { c = Column("a", "datetime", stSeqDate), c.DateFrom = At(2024, 1, 31, 10); },
         {At(2024, 1, 31), At(2024, 2, 1), At(2024, 2, 2)},
         {}},
        {"year sequence",
         [](TColParams& c) { c = Column("a", "year", stSeqDate), c.DateFrom = At(2024, 6, 1, 10); },
         {QStringLiteral("2024"), QStringLiteral("2025")},
         {}},
        {"smallint whole and within its range",
         [](TColParams& c) { c = Column("a", "smallint", stRandNum), c.Length = 5; },
         {},
         [](const QVariant& v) {
             // Length 5 alone would allow 99999; the type's own maximum of 32767 has to win.
             return !v.toString().contains(u'.') && v.toString().toDouble() <= 32767 && v.toString().toDouble() >= 0;
         }},
        {"decimal without a scale is whole",
         [](TColParams& c) { c = Column("a", "decimal", stRandNum), c.Length = 4; },
         {},
         [](const QVariant& v) { return !v.toString().contains(u'.') && v.toString().toDouble() <= 9999; }},
        {"tinyint at most 127",
         [](TColParams& c) { c = Column("a", "tinyint", stRandNum), c.Length = 3; },
         {},
         [](const QVariant& v) { return v.toString().toDouble() <= 127 && v.toString().toDouble() >= 0; }},
        {"tinyint bounded by To",
         [](TColParams& c) { c = Column("a", "tinyint(4)", stRandNum), c.Length = 3, c.NumFrom = "100", c.NumTo = "1000"; },
         {},
         [](const QVariant& v) { return v.toString().toDouble() <= 127 && v.toString().toDouble() >= 100; }},
        {"bit(1) 0 or 1",
         [](TColParams& c) { c = Column("a", "bit(1)", stRandNum), c.Length = 1; },
         {},
         [](const QVariant& v) { return v.typeId() == QMetaType::LongLong && (v.toLongLong() == 0 || v.toLongLong() == 1); }},
        {"decimal with From and To in the C locale",
         [](TColParams& c) {
             // To is an exclusive bound here, so 3.5 itself must not turn up.
             c = Column("a", "decimal(10,2)", stRandNum), c.Length = 10, c.Scale = 2, c.NumFrom = "1.5", c.NumTo = "3.5";
         },
         {},
         [](const QVariant& v) {
             bool ok = false;
             const double d = v.toString().toDouble(&ok);
             return ok && !v.toString().contains(u',') && d >= 1.5 && d < 3.5;
         }},
        {"decimal from a negative bound keeps its places",
         [](TColParams& c) {
             // A negative From is added to a drawn amount, and such a sum can carry a binary tail.
             // The pattern below therefore limits the text to the two places of Scale.
             c = Column("a", "decimal(10,2)", stRandNum), c.Length = 10, c.Scale = 2, c.NumFrom = "-5", c.NumTo = "5";
         },
         {},
         [](const QVariant& v) {
             static const QRegularExpression re(QStringLiteral("^-?\\d+(\\.\\d{1,2})?$"));
             return re.match(v.toString()).hasMatch() && v.toString().toDouble() >= -5 && v.toString().toDouble() < 5;
         }},
        {"rounding unit adds From after rounding, within To",
         [](TColParams& c) { c = Column("a", "int", stRandNum), c.Length = 10, c.NumFrom = "10", c.NumTo = "20", c.Marume = "5"; },
         {},
         [](const QVariant& v) { return v == QVariant(QStringLiteral("10")) || v == QVariant(QStringLiteral("15")); }},
        {"rounding unit with decimals",
         [](TColParams& c) {
             // With From 0, To 1 and unit 0.25 the possible results are 0, 0.25, 0.5 and 0.75. A
             // draw such as 0.9 goes down to 0.75, as 1 is outside the range.
             c = Column("a", "decimal(6,2)", stRandNum), c.Length = 6, c.Scale = 2, c.NumFrom = "0", c.NumTo = "1",
             c.Marume = "0.25";
         },
         {},
         [](const QVariant& v) {
             // The comparison is on text, so it also fixes the form: 0.5 and not 0.50.
             return QStringList{"0", "0.25", "0.5", "0.75"}.contains(v.toString());
         }},
        {"letters of StrDigit at most",
         [](TColParams& c) { c = Column("a", "varchar(20)", stRandStr), c.Length = 20, c.StrDigit = "4"; },
         {},
         [](const QVariant& v) {
             // StrDigit 4 is the tighter limit here, although Length would allow 20 letters.
             // Without StrFull the length varies, but it is at least one.
             static const QRegularExpression re(QStringLiteral("^[A-Z]{1,4}$"));
             return re.match(v.toString()).hasMatch();
         }},
        {"digits of the full length",
         [](TColParams& c) { c = Column("a", "char(6)", stRandStr), c.Length = 6, c.StrType = 1, c.StrFull = true; },
         {},
         [](const QVariant& v) {
             // StrFull asks for exactly Length characters, so the pattern has a fixed count where
             // the cases without it have a range.
             static const QRegularExpression re(QStringLiteral("^\\d{6}$"));
             return re.match(v.toString()).hasMatch();
         }},
        {"alphanumerics",
         [](TColParams& c) { c = Column("a", "varchar(8)", stRandStr), c.Length = 8, c.StrType = 2; },
         {},
         [](const QVariant& v) {
             static const QRegularExpression re(QStringLiteral("^[0-9A-Z]{1,8}$"));
             return re.match(v.toString()).hasMatch();
         }},
        {"full-width characters",
         [](TColParams& c) { c = Column("a", "varchar(5)", stRandStr), c.Length = 5, c.StrType = 3; },
         {},
         [fullWidth](const QVariant& v) {
             const QString s = v.toString();
             // The lower limit matters as much as the upper one: a random string must not come out
             // empty.
             if (s.isEmpty() || s.size() > 5)
                 return false;
             for (QChar ch : s) {
                 if (!fullWidth.contains(ch))
                     return false;
             }
             return true;
         }},
        {"URL cut at 12",
         [](TColParams& c) { c = Column("a", "varchar(12)", stRandStr), c.Length = 12, c.StrType = 4, c.StrFull = true; },
         {},
         [](const QVariant& v) {
             static const QRegularExpression re(QStringLiteral("^www\\.[a-z]{3}\\.[a-z.]{1,4}$"));
             return v.toString().size() <= 12 && re.match(v.toString()).hasMatch();
         }},
        {"e-mail",
         [](TColParams& c) { c = Column("a", "varchar(40)", stRandStr), c.Length = 40, c.StrType = 5; },
         {},
         [mail](const QVariant& v) { return mail.match(v.toString()).hasMatch(); }},
        {"phone forms",
         [](TColParams& c) { c = Column("a", "varchar(13)", stRandStr), c.Length = 13, c.StrType = 6; },
         {},
         [phone](const QVariant& v) {
             // The pattern alone would accept a group of four zeros, so that is ruled out
             // separately, for the middle group as well as the last.
             return phone.match(v.toString()).hasMatch() && !v.toString().contains(QStringLiteral("-0000"));
         }},
        {"postal form",
         [](TColParams& c) { c = Column("a", "char(8)", stRandStr), c.Length = 8, c.StrType = 7; },
         {},
         [postal](const QVariant& v) {
             // Neither half of the code may be all zeros, which the pattern would let through.
             return postal.match(v.toString()).hasMatch() && !v.toString().startsWith(QStringLiteral("000"))
                    && !v.toString().endsWith(QStringLiteral("0000"));
         }},
        {"one-day date range",
         [](TColParams& c) { c = Column("a", "datetime", stRandDate), c.DateFrom = At(2024, 3, 9, 12), c.DateTo = At(2024, 3, 9, 13); },
         {},
         [](const QVariant& v) { return v.toDateTime().date() == QDate(2024, 3, 9); }},
        {"date only at midnight within the range",
         [](TColParams& c) {
             // To is exclusive and 2024 is a leap year, so the possible days are 27, 28 and 29
             // February and 1 March.
             c = Column("a", "date", stRandDate), c.DateType = 1, c.DateFrom = At(2024, 2, 27), c.DateTo = At(2024, 3, 2);
         },
         {},
         [](const QVariant& v) {
             const QDateTime d = v.toDateTime();
             return d.time() == QTime(0, 0) && d.date() >= QDate(2024, 2, 27) && d.date() < QDate(2024, 3, 2);
         }},
        {"random year",
         [](TColParams& c) { c = Column("a", "year", stRandDate), c.DateFrom = At(1999, 1, 1), c.DateTo = At(2001, 12, 31); },
         {},
         [](const QVariant& v) { return QStringList{"1999", "2000", "2001"}.contains(v.toString()); }},
        {"empty list gives '' not NULL",
         [](TColParams& c) { c = Column("a", "varchar(5)", stIn); },
         {},
         [](const QVariant& v) { return !v.isNull() && v.typeId() == QMetaType::QString && v.toString().isEmpty(); }},
        {"empty templates give '' not NULL",
         [](TColParams& c) { c = Column("a", "varchar(5)", stTemplate); },
         {},
         [](const QVariant& v) { return !v.isNull() && v.typeId() == QMetaType::QString && v.toString().isEmpty(); }},
        {"two templates with separator, cut to the length",
         [](TColParams& c) {
             // The separator counts towards the length: 2 + 1 + 8 characters make 11, and the cut
             // at 7 leaves the first name part, the blank, the two characters of the second and
             // ab.
             c = Column("a", "varchar(7)", stTemplate), c.Length = 7, c.Template1 = {"山田"}, c.Template2 = {"太郎abcdef"};
             c.TemplateSep = " ";
         },
         {QStringLiteral("山田 太郎ab")},
         {}},
    };
    for (const Case& c : cases) {
        TColParams col;
        c.rule(col);
        // The rows are generated once and serve both checks. 500 rows give a rare value outside
        // the range a fair chance to show.
        const std::vector<QVariant> values = Generate(col, 500);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(values[i], c.first[i]) << c.name << " row " << i << ": " << values[i].toString().toStdString();
        // Calling an empty std::function would throw, so the cases with exact values alone skip
        // this part.
        if (c.each) {
            for (const QVariant& v : values)
                ASSERT_TRUE(c.each(v)) << c.name << ": " << v.toString().toStdString();
        }
    }
}

// A key column of the sequence kind follows the key row number, the third argument, while other
// sequences follow the row number, the first. Otherwise the second parent's children would repeat
// the keys of the first.
TEST(DataGenValues, Issue107_AKeyOfItsOwnGoesOnWhereTheRowNumberRestarts)
{
    TDataGenModel m;
    TColParams id = Column("id", "int", stSeqNum);
    id.NumFrom = "1", id.Marume = "1";
    TColParams line = Column("line", "int", stSeqNum);
    line.NumFrom = "1", line.Marume = "1";
    m.Columns = {id, line};
    // Being listed here is the one difference between id and line, whose rules are otherwise the
    // same; the match ignores case.
    m.Primary = {QStringLiteral("ID")};
    TRandomSource random(3);
    TValueGenerator gen(m, random);
    QStringList rows;
    std::vector<QVariant> row;
    // Two parents of two children each: the row number restarts, the key row number does not.
    for (const auto& [rowNo, keyNo] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 2}, {1, 3}}) {
        gen.GenerateValues(rowNo, row, keyNo);
        rows << row.at(0).toString() + u'/' + row.at(1).toString();
    }
    // The third call has row 0 and key row 2, so id is 1 + 2 = 3 while line is back at 1 + 0 = 1.
    EXPECT_EQ(rows, QStringList({"1/1", "2/2", "3/1", "4/2"}));
}

TEST(DataGenValues, DrawsCoverTheirRange)
{
    // bit(1), the phone forms and the list entries all turn up, so no branch is dead.
    TColParams bit = Column("a", "bit(1)", stRandNum);
    bit.Length = 1;
    // Sets drop repeats, so comparing them shows which values occurred, not how often. The fixed
    // seed keeps this from failing by chance.
    std::set<qint64> bits;
    for (const QVariant& v : Generate(bit, 200))
        bits.insert(v.toLongLong());
    EXPECT_EQ(bits, (std::set<qint64>{0, 1}));

    TColParams phone = Column("a", "varchar(13)", stRandStr);
    phone.StrType = 6;
    // The position of the first hyphen tells the three phone forms apart: 2, 3 or 4 digits stand
    // before it.
    std::set<int> lengths;
    for (const QVariant& v : Generate(phone, 500))
        lengths.insert(int(v.toString().indexOf(u'-')));
    EXPECT_EQ(lengths, (std::set<int>{2, 3, 4}));

    TColParams list = Column("a", "varchar(5)", stIn);
    list.Variable = {"x", "y", "z"};
    std::set<QString> seen;
    for (const QVariant& v : Generate(list, 200))
        seen.insert(v.toString());
    EXPECT_EQ(seen.size(), 3u);
}

TEST(DataGenValues, NumbersIgnoreTheUsersLocale)
{
    // A default-constructed QLocale takes over the current default, so it must be made before
    // setDefault to be of use for restoring.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TColParams c = Column("a", "decimal(10,2)", stRandNum);
    c.Length = 10, c.Scale = 2, c.NumFrom = "0,5", c.NumTo = "9.5";  // a comma is no number: From 0
    const std::vector<QVariant> values = Generate(c, 200);
    // Called while German is the default, where locale-aware formatting would put a comma before
    // the 25.
    const QString big = DataGenNumberText(1234567.25);
    // The default locale is shared by the whole process, so it goes back before the checks and
    // before any later test.
    QLocale::setDefault(before);
    EXPECT_EQ(big, QStringLiteral("1234567.25"));
    // Whole numbers have no separator at all, so the comma check would pass without proving
    // anything. At least one value must have a fraction.
    bool fraction = false;
    for (const QVariant& v : values) {
        EXPECT_FALSE(v.toString().contains(u',')) << v.toString().toStdString();
        fraction = fraction || v.toString().contains(u'.');
    }
    EXPECT_TRUE(fraction);
}

TEST(DataGenValues, NumberTextIsTheGeneralFormInTheCLocale)
{
    // The edges of the general form with 15 significant digits: minus zero loses its sign, 0.1 +
    // 0.2 loses its binary tail, and very small or large values change to an exponent of at least
    // two digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},          {-0.0, "0"},     {5, "5"},          {-5.25, "-5.25"},     {0.1, "0.1"},
        {0.05, "0.05"},    {0.1 + 0.2, "0.3"}, {2147483647, "2147483647"}, {1234567.125, "1234567.125"},
        {1e-7, "1e-07"},   {1.5e17, "1.5e+17"}, {-99999999.99, "-99999999.99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataGenNumberText(c.value).toStdString(), c.text) << c.value;
    // Values of up to six places read back exactly and as the general form writes them.
    TRandomSource random(9);
    for (int i = 0; i < 20000; ++i) {
        const int places = int(random.Random(7));
        // A whole number of at most ten digits is divided by a power of ten, for example 1234567
        // with three places gives 1234.567. That stays well inside 15 digits, so reading the text
        // back must give the same double.
        const double v = double(random.Random(2000000000) - 1000000000) / std::pow(10.0, places);
        const QString text = DataGenNumberText(v);
        ASSERT_EQ(text.toDouble(), v) << text.toStdString();
        // Below 1e-4 the general form changes to an exponent, so there the value read back is the
        // only check.
        if (std::fabs(v) >= 1e-4 || v == 0)
            ASSERT_EQ(text, QString::number(v, 'g', 15)) << v;
    }
}

TEST(DataGenValues, SameSeedSameRowsAndParametersInStatementOrder)
{
    TDataGenModel m;
    m.Columns = {Column("id", "int", stSeqNum), Column("fixed", "int", stVar), Column("skip", "int", stNone),
                 Column("s", "varchar(9)", stRandStr), Column("n", "int", stRandNum)};
    m.Columns[0].NumFrom = "1", m.Columns[0].Marume = "1";
    m.Columns[1].Variable = {"3"};
    m.Columns[3].Length = 9;
    m.Columns[4].Length = 5, m.Columns[4].NullPar = 50;
    // Each generator has its own source. Sharing one would let the draws of the first shift those
    // of the second, and the rows would differ.
    TRandomSource r1(42), r2(42);
    TValueGenerator g1(m, r1), g2(m, r2);
    // The parameters are id, s and n. The fixed value is part of the SQL text and the skipped
    // column appears nowhere, so the row vector has three entries at positions 0 to 2.
    EXPECT_EQ(g1.ParamCount(), 3);
    std::vector<QVariant> a, b;
    bool nulls = false;
    for (int row = 0; row < 100; ++row) {
        g1.GenerateValues(row, a);
        g2.GenerateValues(row, b);
        ASSERT_EQ(a, b);
        ASSERT_EQ(a.size(), 3u);
        // Sequence numbers are delivered as text, so the expected value is a string as well.
        EXPECT_EQ(a[0], QVariant(QString::number(row + 1)));
        EXPECT_EQ(a[1].typeId(), QMetaType::QString);
        nulls = nulls || a[2].isNull();
    }
    EXPECT_TRUE(nulls);

    // An update leaves the key out of both the statement and the values.
    m.Mode = gmUpdate;
    m.Primary = {"ID"};
    // Made after Mode and Primary have changed, so that the count reflects the update. It falls
    // from 3 to 2 because id is now the key, and s and n keep their column positions 3 and 4.
    TValueGenerator g3(m, r1);
    EXPECT_EQ(g3.ParamCount(), 2);
    EXPECT_EQ(m.BuildUpdateSQL().Params, (QList<int>{3, 4}));
}

TEST(DataGenValues, ParentValuesByColumnPosition)
{
    TDataGenModel m;
    m.Mode = gmMaster;
    // LinkColumn is looked up in this list without regard to case, and the position found selects
    // the entry of the parent row: PID gives position 0, so 17.
    m.MasterColumns = {"pid", "Name"};
    m.Columns = {Column("a", "int", stMaster), Column("b", "varchar(9)", stMaster)};
    m.Columns[0].LinkColumn = "PID";
    m.Columns[1].LinkColumn = "name";
    TRandomSource random(1);
    TValueGenerator gen(m, random);
    const QStringList parent{"17", QString()};
    // The generator is given a pointer, so the parent row has to stay alive and in place while
    // rows are generated from it.
    gen.SetParentRow(&parent);
    std::vector<QVariant> row;
    gen.GenerateValues(0, row);
    // A null parent text must come out as text without content. QString treats null and empty as
    // equal, so the comparison does not tell these two apart.
    EXPECT_EQ(row, (std::vector<QVariant>{QStringLiteral("17"), QStringLiteral("")}));
}

}  // namespace
