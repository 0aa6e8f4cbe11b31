/*
 * Compares the text FormatSQL returns with the exact layout expected, without a server. Six of the
 * nine tests are tables handed to RunCases, which formats each entry under its own options; Lines
 * builds the expected text and With derives options from the defaults. The sample test compares
 * one longer text directly. The other two work differently: one looks for a fragment in output
 * whose whitespace is collapsed, the other takes the layout of "--" comments as the expectation
 * for "#" comments.
 */
#include "sqltext/vlformat.h"

#include "formatoption.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Joins with CRLF and puts none after the last line, so an expected text ends without a line
// break. Blanks at the end of an item count: "DELETE " and "DELETE" are different expectations.
QString Lines(std::initializer_list<const char*> lines)
{
    QStringList l;
    for (const char* s : lines)
        l << QString::fromUtf8(s);
    return l.join(QStringLiteral("\r\n"));
}

// Returns std::string because gtest prints that readably when a comparison fails, and the UTF-8
// round trip keeps text that is not ASCII.
std::string Format(const char* text, const TFormatOption& o = TestFormatOption())
{
    return FormatSQL(QString::fromUtf8(text), o).toStdString();
}

struct FormatCase {
    const char* name;
    const char* text;
    QString expected;
    // An entry that leaves this out is formatted with the default test options; only entries about
    // a setting name their own.
    TFormatOption option = TestFormatOption();
};

void RunCases(const std::vector<FormatCase>& cases)
{
    for (const FormatCase& c : cases) {
        // The name identifies the entry in a failure message. EXPECT does not stop the loop, so
        // one wrong layout does not hide the entries after it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Format(c.text, c.option), c.expected.toStdString());
    }
}

// Changes a fresh copy of the defaults, so no entry's settings reach another. The parameter is a
// plain function pointer, which accepts a lambda only if it captures nothing.
TFormatOption With(void (*change)(TFormatOption&))
{
    TFormatOption o = TestFormatOption();
    change(o);
    return o;
}

}  // namespace

TEST(FormatSQL, SampleTextWithDefaultSettings)
{
    const QString sample = QString::fromUtf8(
        "/* 表示サンプル */\r\nBEGIN SELECT s01.col01, s01.col02 FROM sample01 s01, sample02 s02 WHERE "
        "s01.col01 = s02.col1 and s01.col2 IS NOT NULL GROUP BY col1 HAVING col1 > 1 AND col2 IS NOT "
        "NULL ORDER BY col1, col2 DESC; END;");
    // The first word of a clause is right-aligned in six columns, so FROM gets two blanks and
    // WHERE one, on top of the block's indent of four. A leading comma takes the column just
    // before the items, which keeps them aligned: after "SELECT " the items start at column 11 and
    // the comma stands at column 10. The blank after "DESC;" is part of the expected text.
    const QString expected = Lines({
        "/* 表示サンプル */",
        "BEGIN",
        "    SELECT s01.col01",
        "          ,s01.col02",
        "      FROM sample01 s01",
        "          ,sample02 s02",
        "     WHERE s01.col01 = s02.col1",
        "       AND s01.col2 IS NOT NULL",
        "     GROUP BY col1",
        "    HAVING col1 > 1",
        "       AND col2 IS NOT NULL",
        "     ORDER BY col1",
        "             ,col2 DESC; ",
        "END;",
    });
    EXPECT_EQ(FormatSQL(sample, TestFormatOption()).toStdString(), expected.toStdString());
}

TEST(FormatSQL, StatementLayout)
{
    // Lists are laid out by where they stand: a VALUES list gets one item per line, while an IN
    // list in a condition stays on its line as "IN(1 , 2)". A comment written after AND moves in
    // front of it, to the end of the condition before, because AND starts the next line. Text
    // without any clause keeps its inner blanks and loses only those at the start of a line.
    RunCases({
        {"InsertWithColumnList", "INSERT INTO t (a, b) VALUES (1, 2)",
         Lines({"INSERT INTO t", "       (a", "       ,b)", "VALUES (1", "       ,2)"})},
        {"ConditionBufferSpacing", "SELECT a FROM t WHERE x IN (1, 2)",
         Lines({"SELECT a", "  FROM t", " WHERE x IN(1 , 2)"})},
        {"UpdateSetList", "UPDATE t SET a = 1, b = b + 1 WHERE id = 3",
         Lines({"UPDATE t", "   SET a = 1", "      ,b = b + 1", " WHERE id = 3"})},
        {"JoinsAndOn", "SELECT a FROM t1 LEFT JOIN t2 ON t1.id = t2.id",
         Lines({"SELECT a", "  FROM t1", "  LEFT JOIN t2 ON t1.id = t2.id"})},
        {"CaseBranches", "SELECT CASE WHEN a = 1 THEN 2 ELSE 3 END c FROM t",
         Lines({"SELECT CASE ", "           WHEN a = 1 THEN 2 ", "           ELSE 3 ", "       END c",
                "  FROM t"})},
        {"SemicolonAloneStaysAlone", "SELECT 1\r\n;", Lines({"SELECT 1", ";"})},
        {"LeadingCommentKeptAsWritten", "/* Select it's */ select a from t",
         Lines({"/* Select it's */ ", "SELECT a", "  FROM t"})},
        {"TrailingCommentsStayWithTheirItem", "SELECT a -- first\r\n, b\r\nFROM t -- tab\r\nWHERE x = 1 AND -- why\r\ny = 2",
         Lines({"SELECT a -- first", "      ,b", "  FROM t -- tab", " WHERE x = 1 -- why", "   AND y = 2"})},
        {"BareExpressionDropsLeadingBlanks", "a  +  b\r\n   c", Lines({"a  +  b", "c"})},
        {"Empty", "", QString()},
    });
}

TEST(FormatSQL, StoredProgramBlocks)
{
    // The first LOOP completes the WHILE line and shares its END LOOP. The second follows that END
    // LOOP, so it must open a block of its own instead of joining a line. In the last case Indent
    // moves only the nesting, to two and four blanks; FROM is still right-aligned under SELECT.
    RunCases({
        {"LoopAfterCompletedWhileLoopStartsItsOwnLine",
         "BEGIN\r\nWHILE i < 10 LOOP\r\ni := i + 1;\r\nEND LOOP;\r\nLOOP\r\nEXIT;\r\nEND LOOP;\r\nEND;",
         Lines({"BEGIN", "    WHILE i < 10 LOOP", "        i := i + 1;", "    END LOOP; ", "    LOOP",
                "        EXIT;", "    END LOOP; ", "END;"})},
        {"IfElse", "BEGIN IF a THEN b; ELSE c; END IF; END;",
         Lines({"BEGIN", "    IF a THEN", "        b; ", "    ELSE", "        c; ", "    END IF;", "END;"})},
        {"IndentStep", "BEGIN\r\nIF a THEN\r\nSELECT x FROM t;\r\nEND IF;\r\nEND;",
         Lines({"BEGIN", "  IF a THEN", "    SELECT x", "      FROM t;", "  END IF; ", "END;"}),
         With([](TFormatOption& o) { o.Indent = 2; })},
    });
}

// A THEN or ELSE begins a statement, whose first word is a keyword, only in a branch of IF,
// ELSEIF, CASE or ELSE; elsewhere the word after it keeps its case (it may be a name).
TEST(FormatSQL, Issue130_OnlyABranchOrALoopsOpeningBeginsAStatement)
{
    // The second field is a fragment of the output, not of the input. Where "begin" starts a
    // statement it must come out as BEGIN; where no branch or loop is open, "status" and "name"
    // must stay in lower case. In the entry with "-- c, CASE WHEN x" the CASE is comment text up
    // to the line feed, so the THEN after it belongs to no CASE.
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"BEGIN IF a THEN begin SELECT 1; end; END IF; END;", "BEGIN SELECT"},
        {"BEGIN IF a THEN SELECT 1; ELSEIF b THEN begin SELECT 2; end; END IF; END;", "BEGIN SELECT 2"},
        {"BEGIN IF a THEN SELECT 1; ELSE begin SELECT 2; end; END IF; END;", "BEGIN SELECT 2"},
        {"BEGIN CASE a WHEN 1 THEN begin SELECT 1; end; END CASE; END;", "BEGIN SELECT 1"},
        {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW IF new.a THEN begin SET new.a = 1; end; END IF",
         "BEGIN SET"},
        {"SELECT a -- c, CASE WHEN x\n<= b THEN name END FROM t", "THEN name"},
        {"SELECT a FROM t WHERE b ELSE status", "ELSE status"},
        // The same for the word after LOOP or REPEAT: only a loop's opening begins a statement.
        {"BEGIN lbl: LOOP begin SELECT 1; end; END LOOP; END;", "LOOP BEGIN SELECT"},
        {"BEGIN WHILE i < 10 LOOP begin SELECT 1; end; END LOOP; END;", "LOOP BEGIN SELECT"},
        {"BEGIN REPEAT begin SELECT 1; end; UNTIL a END REPEAT; END;", "REPEAT BEGIN SELECT"},
        {"SELECT a FROM t WHERE b LOOP status", "LOOP status"},
        {"SELECT a FROM t WHERE b REPEAT status", "REPEAT status"},
    };
    for (const auto& c : cases) {
        // Collapsing each run of whitespace to one blank lets a fragment such as "LOOP BEGIN
        // SELECT" match across line breaks and indents. The test therefore says nothing about
        // where lines break.
        const QString out = FormatSQL(QString::fromUtf8(c.text), TestFormatOption()).simplified();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.kept))) << c.text << "\n" << out.toStdString();
    }
}

TEST(FormatSQL, EachSettingChangesItsPart)
{
    // With ReservePos at 1 the keywords start at column 0 and the items at column 7; GROUP BY is
    // too long for that gutter, so its item simply follows after one blank. CommaPos and AndPos at
    // 1 move the comma or the AND to the end of the line before.
    RunCases({
        {"ItemReturnKeepsItemsOnTheKeywordLine", "SELECT a, b, c FROM t",
         Lines({"SELECT a, b, c", "  FROM t"}), With([](TFormatOption& o) { o.ItemReturn = 1; })},
        {"ReservePosLeftAlignsTheGutter", "SELECT a FROM t WHERE x = 1 AND y = 2 GROUP BY a",
         Lines({"SELECT a", "FROM   t", "WHERE  x = 1", "AND    y = 2", "GROUP BY a"}),
         With([](TFormatOption& o) { o.ReservePos = 1; })},
        {"CommaPosAtLineEnd", "SELECT a, b FROM t", Lines({"SELECT a,", "       b", "  FROM t"}),
         With([](TFormatOption& o) { o.CommaPos = 1; })},
        {"AndPosAtLineEnd", "SELECT a FROM t WHERE x = 1 AND y = 2",
         Lines({"SELECT a", "  FROM t", " WHERE x = 1 AND", "       y = 2"}),
         With([](TFormatOption& o) { o.AndPos = 1; })},
        {"KeywordsLowerItemsUpper", "Select col From tab", Lines({"select COL", "  from TAB"}),
         With([](TFormatOption& o) {
             // Here 1 writes keywords in lower case, and 0 below writes names in upper case.
             o.ReserveTrans = 1;
             o.ItemTrans = 0;
         })},
        {"KeywordsUnchangedItemsLower", "Select Col, MAX(x) From Tab Where Col Is Null",
         Lines({"Select col", "      ,max(x)", "  From tab", " Where col Is Null"}),
         With([](TFormatOption& o) {
             // 2 leaves keywords as typed, so "Is Null" keeps its mixed case while names, the
             // function MAX among them, go to lower case.
             o.ReserveTrans = 2;
             o.ItemTrans = 1;
         })},
    });
}

// The layout must never change what the statement means or the data it carries.
TEST(FormatSQL, NamesLiteralsAndOperatorsSurvive)
{
    // ItemTrans 0 turns t.col into T.COL but must not touch a name in backticks. If the backslash
    // in 'it\'s' were not honoured, the literal would end too early and the "from" of the next one
    // would be read as a keyword. The second line of a multi-line literal keeps exactly its two
    // blanks, since indenting it would change the data. The break after "-- c" has to stay, or ",
    // b)" would become part of the comment.
    RunCases({
        {"BacktickNamesAreNotKeywordsAndKeepTheirCase",
         "SELECT `order date`, `user`.`status`, t.col FROM `user` t WHERE `from` = 1 ORDER BY `order`",
         Lines({"SELECT `order date`", "      ,`user`.`status`", "      ,T.COL", "  FROM `user` T",
                " WHERE `from` = 1", " ORDER BY `order`"}),
         With([](TFormatOption& o) { o.ItemTrans = 0; })},
        {"BackslashEscapedQuoteStaysInsideTheLiteral", "INSERT INTO t VALUES ('it\\'s', 'from here')",
         Lines({"INSERT INTO t", "VALUES ('it\\'s'", "       ,'from here')"})},
        {"MultiLineLiteralKeepsItsLines", "UPDATE t SET a = 'x\r\n  y' WHERE b = 'p\r\n  q'",
         Lines({"UPDATE t", "   SET a = 'x", "  y'", " WHERE b = 'p", "  q'"})},
        {"CompoundOperatorsStayWhole", "UPDATE t SET a = b >= c, d = e != f WHERE g <=> h AND i <> j",
         Lines({"UPDATE t", "   SET a = b >= c", "      ,d = e != f", " WHERE g <=> h", "   AND i <> j"})},
        {"LineCommentNeverSwallowsTheNextLine", "SELECT f(a -- c\r\n, b) FROM t",
         Lines({"SELECT f(a -- c", ", b)", "  FROM t"})},
    });
}

// "#" comments out the rest of its line just as "--" does.
TEST(FormatSQL, Issue13_HashComments)
{
    // The line break that ends a "#" comment must survive: joined to it, LIMIT 1 would be
    // commented out and the DELETE would no longer be limited to one row. In the second entry the
    // comma moves down to lead the next line and the comment follows it, so b needs a line of its
    // own. A "#" inside quotes, backticks or a block comment starts no comment.
    RunCases({
        {"LimitAfterTheCommentStaysCode", "DELETE FROM t WHERE a = 1 # only one\r\nLIMIT 1",
         Lines({"DELETE ", "  FROM t", " WHERE a = 1 # only one", "       LIMIT 1"})},
        {"ItemAfterTheCommentSurvives", "SELECT a, # note\r\nb FROM t",
         Lines({"SELECT a", "      , # note", "       b", "  FROM t"})},
        {"WordsInTheCommentKeepTheirCase", "select a # select from where\r\nfrom t",
         Lines({"SELECT A # select from where", "  FROM T"}), With([](TFormatOption& o) { o.ItemTrans = 0; })},
        {"NoBlankNeeded", "SELECT a#x\r\nFROM t", Lines({"SELECT a#x", "  FROM t"})},
        {"HashInLiteralsAndNamesIsData", "SELECT '#a', \"#b\", `#c` FROM t WHERE d = '#'",
         Lines({"SELECT '#a'", "      ,\"#b\"", "      ,`#c`", "  FROM t", " WHERE d = '#'"})},
        {"HashInBlockCommentEndsNothing", "SELECT a /* # */ FROM t",
         Lines({"SELECT a /* # */", "  FROM t"})},
        {"StoredProgram", "BEGIN\r\n# if a then\r\nx := 1;\r\nEND;",
         Lines({"BEGIN", "    # if a then", "    x := 1;", "END;"})},
    });
}

// Every layout that a "--" comment gets, a "#" comment gets too.
TEST(FormatSQL, Issue13_HashCommentLaidOutLikeDashes)
{
    const char* const texts[] = {
        "SELECT a -- first\r\n, b\r\nFROM t -- tab\r\nWHERE x = 1 AND -- why\r\ny = 2",
        "SELECT a, -- c\r\nb FROM t",
        "UPDATE t SET a = 1, -- c\r\nb = 2 -- d\r\nWHERE c = 3 -- e\r\nAND d = 4",
        "INSERT INTO t (a, -- c\r\nb) VALUES (1, -- d\r\n2)",
        "SELECT a FROM t\r\n-- c\r\nWHERE b = 1\r\n-- d\r\nORDER BY a",
        "SELECT a FROM t WHERE b = 1 -- c\r\nGROUP BY a HAVING count(*) > 1 -- d\r\nORDER BY a -- e",
        "SELECT f(a -- c\r\n, b) FROM t",
        "BEGIN\r\n-- c\r\nIF a THEN -- d\r\nSELECT x FROM t; -- e\r\nEND IF;\r\nEND;",
    };
    // Each text runs under the defaults, then with commas and AND at the line end, then with items
    // kept on the line of left-aligned keywords, which makes 24 comparisons for the eight texts.
    const TFormatOption options[] = {
        TestFormatOption(),
        With([](TFormatOption& o) { o.CommaPos = 1; o.AndPos = 1; }),
        With([](TFormatOption& o) { o.ItemReturn = 1; o.ReservePos = 1; }),
    };
    for (const char* text : texts) {
        for (const TFormatOption& o : options) {
            SCOPED_TRACE(text);
            const QString dashes = QString::fromUtf8(text);
            QString hash = dashes;
            // Plain replacement works because "--" occurs in these texts only as the start of a
            // comment. A new text must keep to that and contain no "#" of its own.
            hash.replace(QStringLiteral("--"), QStringLiteral("#"));
            // The expectation is itself formatter output, so this proves only that both comment
            // forms are laid out alike; the exact layouts are fixed by the tables above.
            QString expected = FormatSQL(dashes, o);
            expected.replace(QStringLiteral("--"), QStringLiteral("#"));
            EXPECT_EQ(FormatSQL(hash, o).toStdString(), expected.toStdString());
        }
    }
}

TEST(FormatSQL, Issue13_TabInsideLiteralsAndNamesStaysATab)
{
    // Between words a tab counts as a blank and comes out as the layout's own spacing. Inside
    // single quotes, double quotes or backticks it belongs to the value or the name, so replacing
    // tabs across the whole text would make a = 'x\ty' match other rows.
    RunCases({
        {"SelectList", "SELECT 'a\tb', `c\td`\tFROM\tt", Lines({"SELECT 'a\tb'", "      ,`c\td`", "  FROM t"})},
        {"Conditions", "DELETE FROM t WHERE a = 'x\ty' AND `b\tc` = \"p\tq\"",
         Lines({"DELETE ", "  FROM t", " WHERE a = 'x\ty'", "   AND `b\tc` = \"p\tq\""})},
        {"SetList", "UPDATE t SET a = 'x\ty'", Lines({"UPDATE t", "   SET a = 'x\ty'"})},
        {"StoredProgram", "BEGIN\r\nCALL p('a\tb');\r\nEND;", Lines({"BEGIN", "    CALL p('a\tb');", "END;"})},
        {"TabInCodeIsABlank", "SELECT\ta\tFROM\tt", Lines({"SELECT a", "  FROM t"})},
    });
}
