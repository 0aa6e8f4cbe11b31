/*
 * Checks which :name markers ParamScanner::scan finds in SQL text, without a server. Markers come
 * back in text order with repeats kept, their names in upper case unless written in backticks;
 * distinctNames then folds the repeats. String literals, comments, := and :: must yield no marker.
 */
#include "db/databaseerror.h"
#include "db/paramscanner.h"

#include <gtest/gtest.h>

using db::ParamScanner;

static QStringList names(const QString& sql)
{
    QStringList out;
    for (const db::ParamMarker& m : ParamScanner::scan(sql))
        out << m.name;
    return out;
}

struct ScanCase {
    const char* name;
    const char* sql;
    QStringList expected;
};

TEST(ParamScanner, FindsMarkers_Table)
{
    // Two rows are easy to misread. In the backslash row the SQL is 'a\' :no', so the escaped
    // quote does not end the string and :no lies inside it. In 1--:a the dashes are two minus
    // signs, because MySQL starts a comment at -- only when a blank or control character follows.
    const ScanCase cases[] = {
        {"plain", "select * from t where a = :a and b = :Bc", {"A", "BC"}},
        {"repeated", "select :x, :X, :y", {"X", "X", "Y"}},
        {"single quotes", "select ':no', 'it''s :no', :yes", {"YES"}},
        {"backslash escape", "select 'a\\' :no', :yes", {"YES"}},
        {"double quotes", "select \":no\", :yes", {"YES"}},
        {"backtick name", "select `a:no` from t where x = :yes", {"YES"}},
        {"line comment", "select 1 -- :no\n, :yes", {"YES"}},
        {"double dash without blank is minus", "select 1--:a", {"A"}},
        {"hash comment", "select 1 # :no\n, :yes", {"YES"}},
        {"block comment", "select /* :no \n :no */ :yes", {"YES"}},
        {"assignment", "set @a := 1; select @a:=2, :yes", {"YES"}},
        {"double colon", "select a::b, :yes", {"YES"}},
        {"colon alone", "select ': ', 1 : 2, :yes", {"YES"}},
        {"dot allowed", "select :a.b", {"A.B"}},
        {"dollar and hash", "select :a$b#c", {"A$B#C"}},
        {"digits", "select :p1, :2", {"P1", "2"}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(QString::fromUtf8(c.sql)), c.expected);
    }
}

TEST(ParamScanner, JapaneseNamesWithFullWidthDigits)
{
    EXPECT_EQ(names(QStringLiteral("select :名前１, :番号１２")),
              (QStringList{QStringLiteral("名前１"), QStringLiteral("番号１２")}));
    // Full-width letters are folded to upper case as ASCII ones are; the full-width digit stays.
    EXPECT_EQ(names(QStringLiteral("select :ａｂｃ１")), QStringList{QStringLiteral("ＡＢＣ１")});
    EXPECT_EQ(names(QStringLiteral("where a=:名前１,b")), QStringList{QStringLiteral("名前１")});
    EXPECT_EQ(names(QStringLiteral("where a=:名前１ b")), QStringList{QStringLiteral("名前１")});
    // The full-width space (U+3000) ends a name just as the comma and the ASCII blank above do.
    EXPECT_EQ(names(QStringLiteral("where a=:名前１　b")), QStringList{QStringLiteral("名前１")});
    // A letter outside the basic plane (U+20B9F) continues the name.
    EXPECT_EQ(names(QStringLiteral("where a=:𠮟る")), QStringList{QStringLiteral("𠮟る")});
}

TEST(ParamScanner, MarkerPositionsCoverTheName)
{
    const QString sql = QStringLiteral("select :abc, 1");
    const QList<db::ParamMarker> m = ParamScanner::scan(sql);
    ASSERT_EQ(m.size(), 1);
    // "select " takes indexes 0 to 6, so the colon is at 7. The length counts the colon: 1 + 3 =
    // 4.
    EXPECT_EQ(m[0].start, 7);
    EXPECT_EQ(m[0].length, 4);
}

TEST(ParamScanner, QuotedNameKeptAsWritten)
{
    const QList<db::ParamMarker> m = ParamScanner::scan(QStringLiteral("select :`my name`, 1"));
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].name, QStringLiteral("my name"));
    EXPECT_TRUE(m[0].quoted);
    // The colon, two backticks and seven characters of name: 1 + 2 + 7 = 10, although the name
    // itself comes without the backticks.
    EXPECT_EQ(m[0].length, 10);
}

TEST(ParamScanner, NameOf255Accepted_256Refused)
{
    const QString ok = QStringLiteral("select :") + QString(255, QLatin1Char('a'));
    // value(0) gives an empty marker when nothing was found, so that case fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(ParamScanner::scan(ok).value(0).name.size(), 255);
    const QString tooLong = QStringLiteral("select :") + QString(256, QLatin1Char('a'));
    try {
        ParamScanner::scan(tooLong);
        FAIL() << "no error";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 323u);
        EXPECT_EQ(e.message(), QStringLiteral("識別子が長すぎます (255 を越えています)"));
    }
    // The limit holds for names in backticks as well.
    const QString quotedTooLong = QStringLiteral("select :`") + QString(256, QLatin1Char('a')) + QLatin1Char('`');
    EXPECT_THROW(ParamScanner::scan(quotedTooLong), db::DatabaseError);
}

TEST(ParamScanner, DistinctNamesIgnoreCase)
{
    const auto m = ParamScanner::scan(QStringLiteral("select :a, :b, :A, :`b`"));
    // The quoted b keeps its lower case in the scan but still counts as the B seen before it.
    EXPECT_EQ(ParamScanner::distinctNames(m), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(ParamScanner, NoBackslashEscapesMode)
{
    db::detail::LexOptions o;
    o.backslashEscapes = false;
    // The SQL is 'C:\', :yes. With escapes off, the quote after the backslash closes the string
    // and :yes is a marker; with them on, the string would run on over it.
    const auto m = ParamScanner::scan(QStringLiteral("select 'C:\\', :yes"), o);
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].name, QStringLiteral("YES"));
}
