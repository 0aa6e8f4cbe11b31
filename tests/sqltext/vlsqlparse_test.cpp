#include "sqltext/vlsqlparse.h"

#include "datatypeprint.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// StripSQLComments

TEST(StripSQLComments, CleansLinesAsDocumented)
{
    struct Case {
        const char* name;
        QStringList in;
        bool firstOnly;
        QStringList out;
    };
    const Case cases[] = {
        {"RemarkAndBlankLinesAtBothEnds",
         {"", "REM header", "  rem", "select 1", "REM inner", "REMOVE x", "REMARK x", "\t", "REM"},
         false,
         {"select 1", "REM inner", "REMOVE x"}},
        {"LineCommentOutsideLiterals", {"select 'a--b', 'c/*d' -- note"}, false, {"select 'a--b', 'c/*d' "}},
        {"InlineBlockComment", {"select 1 /* x */ from t"}, false, {"select 1  from t"}},
        {"BlockCommentOverThreeLines", {"select 1 /* a", "b", "c */ from t"}, false, {"select 1 ", "", " from t"}},
        {"FirstStatementOnly", {"select 1; select 2", "select 3"}, true, {"select 1"}},
        {"SemicolonInsideLiteralDoesNotCut", {"select 'a;b'; x", "y"}, true, {"select 'a;b'"}},
        {"LiteralSpanningLines", {"select 'a--", "b' -- x"}, false, {"select 'a--", "b' "}},
        {"LinesAreTrimmed", {"  select 1  ", "\tfrom t\t"}, false, {"select 1", "from t"}},
        {"DashesNeedNoBlank", {"select 1--x"}, false, {"select 1"}},
        {"ApostropheInCommentIsNoLiteral", {"select /* it's */ 1 -- end"}, false, {"select  1 "}},
        {"ManyCommentsOnOneLine", {"a/**/b/**/c/* */d"}, false, {"abcd"}},
        // Removing a comment can bring two characters together into a comment marker.
        {"JoinedDashesStartLineComment", {"a -/* x */- b"}, false, {"a "}},
        {"JoinedSlashStarStartsBlock", {"a //* x */* y */ b"}, false, {"a  b"}},
        {"OnlyComments", {"-- a", "/* b */"}, false, {"", ""}},
        {"Empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.in;
        StripSQLComments(lines, c.firstOnly);
        EXPECT_EQ(lines, c.out);
    }
}

// "#" comments out the rest of its line as "--" does; a backtick name may hold either marker.
TEST(StripSQLComments, Issue13_HashCommentsAndBacktickNames)
{
    struct Case {
        const char* name;
        QStringList in;
        QStringList out;
    };
    const Case cases[] = {
        {"HashToLineEnd", {"delete from t where a = 1 # only one", "limit 1"}, {"delete from t where a = 1 ", "limit 1"}},
        {"NoBlankNeeded", {"select a,#note", "b from t"}, {"select a,", "b from t"}},
        {"WholeLine", {"select a", "# from x", "from t"}, {"select a", "", "from t"}},
        {"HashInLiterals", {"select '#a', \"#b\" # c"}, {"select '#a', \"#b\" "}},
        {"HashInsideBlockComment", {"select /* # */ a"}, {"select  a"}},
        {"MarkersInBacktickNames", {"select `a#b`, `c--d`, `e/*f` -- x"}, {"select `a#b`, `c--d`, `e/*f` "}},
        {"BacktickNameOverTwoLines", {"select `a", "#b` # c"}, {"select `a", "#b` "}},
        {"QuoteInBacktickNameOpensNoLiteral", {"select `it's` # c"}, {"select `it's` "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.in;
        StripSQLComments(lines, false);
        EXPECT_EQ(lines, c.out);
    }
    QStringList lines{"select 1 # ; not here", "; select 2"};
    StripSQLComments(lines, true);
    EXPECT_EQ(lines, (QStringList{"select 1 ", ""}));
}

// ---------------------------------------------------------------------------------------------
// ParseDataType

TEST(ParseDataType, SplitsColumnTypes)
{
    struct Case {
        const char* text;
        TDataType want;  // name, precision, scale, has length, has scale, unsigned, zerofill, list
    };
    const Case cases[] = {
        {"decimal(10,2) unsigned zerofill", {"decimal", 10, 2, true, true, true, true, ""}},
        {"varchar(255)", {"varchar", 255, 0, true, false, false, false, ""}},
        {"datetime", {"datetime", 0, 0, false, false, false, false, ""}},
        {"enum('a','b')", {"enum", 0, 0, false, false, false, false, "('a','b')"}},
        {"float(7,abc)", {"float", 7, 0, true, true, false, false, ""}},
        {"int unsigned", {"int unsigned", 0, 0, false, false, false, false, ""}},
        {"INT(11) UNSIGNED", {"INT", 11, 0, true, false, true, false, ""}},
        {"double(22, 4)", {"double", 22, 4, true, true, false, false, ""}},
        {" bit(5) ", {"bit", 5, 0, true, false, false, false, ""}},
        {"char()", {"char", 0, 0, true, false, false, false, ""}},
        // The value list keeps words that contain the type name.
        {"enum('reset','enumerate')", {"enum", 0, 0, false, false, false, false, "('reset','enumerate')"}},
        {"set('a','set','b,c')", {"set", 0, 0, false, false, false, false, "('a','set','b,c')"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDataType(QString::fromUtf8(c.text)), c.want);
    }
}

// ---------------------------------------------------------------------------------------------
// TvlParseList

TEST(TvlParseList, GrowsInStepsAndKeepsCapacityOnDelete)
{
    TvlParseList list;
    EXPECT_EQ(list.Capacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(QString::number(i), QString());
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    list.Delete(0);
    EXPECT_EQ(list.Count(), 99);
    EXPECT_EQ(list.Capacity(), 118);
    EXPECT_EQ(list.ObjectName(0), QStringLiteral("1"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(TvlParseList, IndexOfMatchesBothStringsWithCase)
{
    TvlParseList list;
    list.Add(QStringLiteral("t"), QStringLiteral("a"));
    list.Add(QStringLiteral("t"), QStringLiteral("b"));
    list.Insert(0, QStringLiteral("u"), QString());
    EXPECT_EQ(list.IndexOf(QStringLiteral("t"), QStringLiteral("b")), 2);
    EXPECT_EQ(list.IndexOf(QStringLiteral("T"), QStringLiteral("b")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("u"), QString()), 0);
    list.SetAlias(0, QStringLiteral("x"));
    EXPECT_EQ(list.Alias(0), QStringLiteral("x"));
}

TEST(TvlParseList, IndexOutsideTheListThrows)
{
    TvlParseList list;
    list.Add(QStringLiteral("a"), QString());
    EXPECT_THROW(list.ObjectName(1), std::out_of_range);
    EXPECT_THROW(list.SetAlias(-1, QString()), std::out_of_range);
    EXPECT_THROW(list.Insert(3, QString(), QString()), std::out_of_range);
    try {
        list.Alias(5);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("リストのインデックスが範囲を超えています (5)"));
    }
}

// ---------------------------------------------------------------------------------------------
// ParseSQL

namespace {

QString Pairs(const TvlParseList& l)
{
    QStringList parts;
    for (int i = 0; i < l.Count(); ++i)
        parts << l.ObjectName(i) + u'|' + l.Alias(i);
    return parts.join(u',');
}

struct Parsed {
    TvlSQLType kind = sqltNone;
    TvlParseList columns, tables, orderBy;
    QStringList where, groupBy, having;
    QString viewName;

    // One line per list, so a failing comparison shows which list differs.
    QString Describe() const
    {
        return QStringLiteral("kind=%1\nC[%2]\nT[%3]\nW[%4]\nG[%5]\nH[%6]\nO[%7]\nV[%8]")
            .arg(int(kind))
            .arg(Pairs(columns), Pairs(tables), where.join(u','), groupBy.join(u','),
                 having.join(u','), Pairs(orderBy), viewName);
    }
};

const QString kStrict = QStringLiteral("解析できません");

void Parse(Parsed& p, const QString& sql, const QString& message)
{
    p.kind = ParseSQL(sql, p.columns, p.tables, p.orderBy, p.where, p.groupBy, p.having, message,
                      p.viewName);
}

QString Describe(const char* sql, const QString& message = kStrict)
{
    Parsed p;
    Parse(p, QString::fromUtf8(sql), message);
    return p.Describe();
}

QString Expect(int kind, const char* c, const char* t, const char* w, const char* g,
               const char* h, const char* o, const char* v = "")
{
    return QStringLiteral("kind=%1\nC[%2]\nT[%3]\nW[%4]\nG[%5]\nH[%6]\nO[%7]\nV[%8]")
        .arg(kind)
        .arg(QString::fromUtf8(c), QString::fromUtf8(t), QString::fromUtf8(w), QString::fromUtf8(g),
             QString::fromUtf8(h), QString::fromUtf8(o), QString::fromUtf8(v));
}

}  // namespace

TEST(ParseSQL, StrictModeTakesStatementsApart)
{
    struct Case {
        const char* sql;
        QString expected;
    };
    const Case cases[] = {
        {"SELECT a, b x, count(*) cnt FROM t1 a1, t2 WHERE a1.id = t2.id AND t2.v IN (1,2) "
         "ORDER BY a DESC, b",
         Expect(1, "a|,b|x,count(*)|cnt", "t1|a1,t2|", "a1.id,=,t2.id,AND,t2.v,IN,(1,2)", "", "",
                "a|DESC,b|")},
        {"UPDATE t SET a = 1, b = 'x' WHERE id = 3",
         Expect(3, "a|1,b|'x'", "t|", "id,=,3", "", "", "")},
        {"INSERT INTO t (a, b) VALUES (1, 'x')", Expect(2, "a|1,b|'x'", "t|", "", "", "", "")},
        {"SELECT * FROM a LEFT OUTER JOIN b x ON a.id = x.id GROUP BY a.k HAVING count(*) > 1",
         Expect(1, "*|", "a|,b|x", "a.id,=,x.id", "a.k", "count,(*),>,1", "")},
        {"", Expect(0, "", "", "", "", "", "")},
        {"show tables", Expect(0, "", "", "", "", "", "")},
        {"select 1;", Expect(1, "1;|", "", "", "", "", "")},
        {"xSELECTED a", Expect(1, "ED|a", "", "", "", "", "")},
        {"SELECT a, f(b, c) FROM t", Expect(1, "a|,f(b, c)|", "t|", "", "", "", "")},
        {"SELECT a FROM t WHERE x IN (SELECT y FROM u)",
         Expect(1, "a|", "t|", "x,IN,(SELECT y FROM u)", "", "", "")},
        {"INSERT INTO t VALUES (1, 2)", Expect(2, "|1,|2", "t|", "", "", "", "")},
        {"INSERT INTO t(a,b) VALUES (1, 2), (3, 4)", Expect(2, "a|3,b|4", "t|", "", "", "", "")},
        {"DELETE FROM t WHERE a<=b", Expect(4, "", "t|", "a,<=,b", "", "", "")},
        {"SELECT a FROM t WHERE x = 'it''s'", Expect(1, "a|", "t|", "x,=,'it','s'", "", "", "")},
        {"SELECT a FROM t GROUP BY a HAVING count(*)>1",
         Expect(1, "a|", "t|", "", "a", "count,(*),>1", "")},
        {"SELECT `my col` FROM t", Expect(1, "`my|col`", "t|", "", "", "", "")},
        {"SELECT a FROM t u\r\n/\r\nSELECT b FROM v", Expect(1, "a|", "t|u", "", "", "", "")},
        {"SELECT a FROM t1 JOIN t2 ON t1.id = t2.id JOIN t3 ON t2.k = t3.k WHERE z = 1",
         Expect(1, "a|", "t1|,t2|", "t1.id,=,t2.id,JOIN,t3,ON,t2.k,=,t3.k,z,=,1", "", "", "")},
        {"CREATE VIEW v AS SELECT a FROM t", Expect(5, "a|", "t|", "", "", "", "", "v")},
        {"create view v as\r\nselect a from t", Expect(5, "a|", "t|", "", "", "", "", "v")},
        {"CREATE VIEW v  AS SELECT a FROM t", Expect(5, "a|", "t|", "", "", "", "", "v ")},
        {"CREATE VIEW \"v\" AS SELECT a FROM t", Expect(5, "a|", "t|", "", "", "", "", "\"v\"")},
        // LIMIT ends the item before it: no table, condition or order item takes it in.
        {"select * from t limit 3", Expect(1, "*|", "t|", "", "", "", "")},
        {"SELECT a FROM t u WHERE x = 1 ORDER BY a DESC LIMIT 5 OFFSET 2",
         Expect(1, "a|", "t|u", "x,=,1", "", "", "a|DESC")},
        {"SELECT a FROM t GROUP BY a HAVING count(*) > 1 LIMIT 1", Expect(1, "a|", "t|", "", "a", "count,(*),>,1", "")},
        {"SELECT a FROM t WHERE x IN (SELECT y FROM u LIMIT 1) LIMIT 2",
         Expect(1, "a|", "t|", "x,IN,(SELECT y FROM u LIMIT 1)", "", "", "")},
        {"DELETE FROM t WHERE a = 1 LIMIT 10", Expect(4, "", "t|", "a,=,1", "", "", "")},
        {"SELECT 1 LIMIT 1", Expect(1, "1|", "", "", "", "", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Describe(c.sql).toStdString(), c.expected.toStdString());
    }
}

// Text with comments parses as the same text with the comments stripped.
TEST(ParseSQL, Issue13_CommentsCountAsWhiteSpace)
{
    struct Case {
        const char* sql;
        QString expected;
    };
    const Case cases[] = {
        {"SELECT a, # note\r\nb FROM t", Expect(1, "a|,b|", "t|", "", "", "", "")},
        {"DELETE FROM t WHERE a = 1 # only one\r\nLIMIT 1", Expect(4, "", "t|", "a,=,1", "", "", "")},
        {"SELECT a#x\r\nFROM t", Expect(1, "a|", "t|", "", "", "", "")},
        {"SELECT a -- from u\r\nFROM t", Expect(1, "a|", "t|", "", "", "", "")},
        {"SELECT a /* FROM u */ FROM t /* x\r\n y */ WHERE b = 1", Expect(1, "a|", "t|", "b,=,1", "", "", "")},
        {"SELECT a FROM t # WHERE ( 'open", Expect(1, "a|", "t|", "", "", "", "")},
        {"SELECT '#a' x, `#b` FROM t WHERE c = '-- no' AND d = \"x # y\"",
         Expect(1, "'#a'|x,`#b`|", "t|", "c,=,'-- no',AND,d,=,\"x # y\"", "", "", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Describe(c.sql).toStdString(), c.expected.toStdString());
        EXPECT_EQ(Describe(c.sql, QString()).toStdString(), c.expected.toStdString());
    }
}

TEST(ParseSQL, ErrorsCarryTheCallersMessageAndKeepWhatCameBefore)
{
    const char* failing[] = {
        "SELECT a FROM t)",
        "SELECT a FROM t WHERE a IN (1, 2",
        "SELECT a FROM t WHERE a = 1, b = 2",
        "SELECT a WHERE b = 1",
        "SELECT a GROUP BY a",
        "SELECT a FROM t ORDER BY a HAVING b",
        "SELECT a HAVING b",
        "SELECT a FROM t FOR UPDATE",
        "SELECT a FROM t UNION SELECT b FROM u",
        "SELECT a FROM t WHERE b = 'x",
        "INSERT INTO t (a, b) VALUES (1)",
    };
    for (const char* sql : failing) {
        SCOPED_TRACE(sql);
        Parsed p;
        try {
            Parse(p, QString::fromUtf8(sql), kStrict);
            ADD_FAILURE() << "no error";
        } catch (const ESQLParseError& e) {
            EXPECT_EQ(e.Message(), kStrict);
        }
    }
    Parsed p;
    EXPECT_THROW(Parse(p, QStringLiteral("SELECT a, b FROM t WHERE x = 1 UNION SELECT c"), kStrict),
                 ESQLParseError);
    EXPECT_EQ(Pairs(p.columns), QStringLiteral("a|,b|"));
    EXPECT_EQ(Pairs(p.tables), QStringLiteral("t|"));
    EXPECT_EQ(p.where.join(u','), QStringLiteral("x,=,1"));
}

TEST(ParseSQL, LenientModeCollectsTablesFromUnfinishedText)
{
    EXPECT_EQ(Describe("SELECT x. FROM customer c WHERE", QString()).toStdString(),
              Expect(1, "x.|", "customer|c", "", "", "", "").toStdString());
    // Later statements go into the same lists; the kind is that of the first.
    EXPECT_EQ(Describe("UPDATE a SET x = 1\r\nSELECT e. FROM emp e, dept d WHERE e.id = d.id (", QString())
                  .toStdString(),
              Expect(3, "x|1,e.|", "a|,emp|e,dept|d", "e.id,=,d.id,(", "", "", "").toStdString());
    // A row limit after the table is no alias of it.
    EXPECT_EQ(Describe("SELECT c. FROM customer LIMIT 10", QString()).toStdString(),
              Expect(1, "c.|", "customer|", "", "", "", "").toStdString());
    // Open parentheses are accepted; white space and commas count inside them.
    EXPECT_EQ(Describe("SELECT f(a, b FROM t", QString()).toStdString(),
                      Expect(1, "f|(a,b|", "t|", "", "", "", "").toStdString());
    Parsed p;
    try {
        Parse(p, QStringLiteral("SELECT a FROM t x WHERE y = 'open"), QString());
        ADD_FAILURE() << "no error";
    } catch (const ESQLParseError& e) {
        EXPECT_TRUE(e.Message().isEmpty());
    }
    EXPECT_EQ(Pairs(p.tables), QStringLiteral("t|x"));
}

TEST(ParseSQL, LenientScriptOfManyStatementsNeedsNoDeepStack)
{
    QString script;
    for (int i = 0; i < 20000; ++i)
        script += QStringLiteral("select c%1 from t%1 a%1 where a%1.id = %1;\r\n").arg(i);
    Parsed p;
    bool thrown = false;
    // A small stack fails loudly if each statement nested a further call.
    QThread* worker = QThread::create([&] {
        try {
            Parse(p, script, QString());
        } catch (const ESQLParseError&) {
            thrown = true;
        }
    });
    worker->setStackSize(256 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    delete worker;
    EXPECT_FALSE(thrown);
    EXPECT_EQ(p.kind, sqltSelect);
    ASSERT_EQ(p.tables.Count(), 20000);
    EXPECT_EQ(p.tables.ObjectName(19999), QStringLiteral("t19999"));
    EXPECT_EQ(p.tables.Alias(19999), QStringLiteral("a19999"));
    EXPECT_EQ(p.where.size(), 60000);
    EXPECT_EQ(p.where.last(), QStringLiteral("19999;"));
}
