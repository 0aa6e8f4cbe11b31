#include "db/scriptsplitter.h"

#include <gtest/gtest.h>

#include <QStringList>

using db::ScriptSplitter;
using db::ScriptStatement;

namespace {

// Each step as "text|delimiter|firstLine-lastLine|endLine:endColumn".
QStringList steps(const QString& script)
{
    ScriptSplitter s(script);
    ScriptStatement st;
    QStringList out;
    while (s.next(st))
        out << QStringLiteral("%1|%2|%3-%4|%5:%6")
                   .arg(st.commandError       ? QStringLiteral("DELIMITER?")
                        : st.delimiterCommand ? QStringLiteral("DELIMITER")
                                              : st.text,
                        st.delimiter)
                   .arg(st.firstLine)
                   .arg(st.lastLine)
                   .arg(st.endLine)
                   .arg(st.endColumn);
    return out;
}

struct SplitCase {
    const char* name;
    const char* script;
    QStringList expected;
};

}  // namespace

TEST(Issue31_ScriptSplitter, Table)
{
    const SplitCase cases[] = {
        {"three on one line", "select 1; select 2;select 3;",
         {"select 1|;|0-0|0:9", "select 2|;|0-0|0:19", "select 3|;|0-0|0:28"}},
        {"rest without delimiter", "select 1;\nselect 2\n\n",
         {"select 1|;|0-0|0:9", "select 2\n\n||1-1|3:0"}},
        {"blank only", " \n\t\n", {}},
        {"quoted delimiters", "select ';', \"a;b\", `c;d` from t;\nselect 'it''s;', 'x\\';y';",
         {"select ';', \"a;b\", `c;d` from t|;|0-0|0:32", "select 'it''s;', 'x\\';y'|;|1-1|1:25"}},
        {"comments", "select 1 -- a;b\n, 2 # c;d\n, /* e;\nf */ 3;",
         {"select 1 -- a;b\n, 2 # c;d\n, /* e;\nf */ 3|;|0-3|3:7"}},
        {"double dash without blank is no comment", "select 1--1;select 2;",
         {"select 1--1|;|0-0|0:12", "select 2|;|0-0|0:21"}},
        {"multi-line statement", "\n\nupdate t\n set a = 1\n;\nselect 1;",
         {"update t\n set a = 1\n|;|2-4|4:1", "select 1|;|5-5|5:9"}},
        {"delimiter command",
         "DELIMITER //\ncreate procedure p() begin select 1; select 2; end//\ndelimiter ;\ncall p();",
         {"DELIMITER|//|0-0|0:12", "create procedure p() begin select 1; select 2; end|//|1-1|1:52",
          "DELIMITER|;|2-2|2:11", "call p()|;|3-3|3:9"}},
        {"delimiter word only at a statement's start", "select 1 delimiter x;", {"select 1 delimiter x|;|0-0|0:21"}},
        {"delimiter inside quotes is kept", "delimiter $$\nselect '$$' $$", {"DELIMITER|$$|0-0|0:12", "select '$$' |$$|1-1|1:14"}},
        {"unclosed quote runs to the end", "select 'a;b", {"select 'a;b||0-0|0:11"}},
        {"Japanese text", "select '名前；';\nselect `列;`;", {"select '名前；'|;|0-0|0:13", "select `列;`|;|1-1|1:12"}},
        {"a comment the server runs holds strings", "select 1 /*!40101 + 'x*/;' */;select 2;",
         {"select 1 /*!40101 + 'x*/;' */|;|0-0|0:30", "select 2|;|0-0|0:39"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steps(QString::fromUtf8(c.script)).join(QLatin1String("\n---\n")).toStdString(),
                  c.expected.join(QLatin1String("\n---\n")).toStdString());
    }
}

// Where the mysql client reads its DELIMITER command: as the first word of a line whenever only
// blanks and the comments it drops stand since the last statement.
TEST(Issue126_ScriptSplitter, DelimiterWhereverAStatementMayStart)
{
    const SplitCase cases[] = {
        {"after comment lines of every kind",
         "-- Triggers\n# more\n/* a\n block */\nDELIMITER ;;\ncreate trigger t before insert on x for each row "
         "begin set new.a = 1; end ;;\nDELIMITER ;\nselect 1;",
         {"DELIMITER|;;|4-4|4:12", "create trigger t before insert on x for each row begin set new.a = 1; end |;;|5-5|5:76",
          "DELIMITER|;|6-6|6:11", "select 1|;|7-7|7:9"}},
        {"after a statement and a comment on its line", "select 1; -- done\ndelimiter //\nselect 2//",
         {"select 1|;|0-0|0:9", "DELIMITER|//|1-1|1:12", "select 2|//|2-2|2:10"}},
        {"indented, in any case, with a comment after it", "  DeLiMiTeR $$ # new one\nselect 3$$",
         {"DELIMITER|$$|0-0|0:24", "select 3|$$|1-1|1:10"}},
        {"its short form", "\\d //\nselect 4//", {"DELIMITER|//|0-0|0:5", "select 4|//|1-1|1:10"}},
        {"a quoted delimiter loses its quotes", "delimiter ':'\nselect 5:", {"DELIMITER|:|0-0|0:13", "select 5|:|1-1|1:9"}},
        {"the word up to a blank, a semicolon included", "DeLiMiTeR A;\nSELECT 1 A;\ndelimiter ;",
         {"DELIMITER|A;|0-0|0:12", "SELECT 1 |A;|1-1|1:11", "DELIMITER|;|2-2|2:11"}},
        {"a line end of CR LF is no part of it", "delimiter //\r\nselect 6//\r\n",
         {"DELIMITER|//|0-0|0:13", "select 6|//|1-1|1:10"}},
        {"no delimiter given: refused, the old one stays", "delimiter\nselect 7;",
         {"DELIMITER?|;|0-0|0:9", "select 7|;|1-1|1:9"}},
        {"a backslash in it is refused", "delimiter a\\b\nselect 8;", {"DELIMITER?|a\\b|0-0|0:13", "select 8|;|1-1|1:9"}},
        {"not after a comment on its own line", "/* x */ delimiter //\nselect 9;",
         {"/* x */ delimiter //\nselect 9|;|0-1|1:9"}},
        {"not after a statement on its own line", "select 1; delimiter //\nselect 2;",
         {"select 1|;|0-0|0:9", "delimiter //\nselect 2|;|0-1|1:9"}},
        {"not inside a statement", "select 1\ndelimiter //\n;", {"select 1\ndelimiter //\n|;|0-2|2:1"}},
        {"delimiters is another word", "delimiters x;", {"delimiters x|;|0-0|0:13"}},
        {"comments alone at the end are no statement", "select 1;\n-- end\n/* really */\n", {"select 1|;|0-0|0:9"}},
        {"comments alone before a delimiter send nothing", "-- c\n;select 2;", {"|;|0-1|1:1", "select 2|;|1-1|1:10"}},
        {"an executable comment is a statement", "/*!40101 SET @x = 1 */;", {"/*!40101 SET @x = 1 */|;|0-0|0:23"}},
        {"a comment left open is a step without delimiter", "select 1;\n/* open", {"select 1|;|0-0|0:9", "||1-1|1:7"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steps(QString::fromUtf8(c.script)).join(QLatin1String("\n---\n")).toStdString(),
                  c.expected.join(QLatin1String("\n---\n")).toStdString());
    }
}

TEST(Issue126_ScriptSplitter, TrailingLineCommentsGoWithTheirStatementWhenAsked)
{
    // "--x" is no comment: the server reads "--" as one only before a blank.
    const QString script = QStringLiteral("select 1; -- one\r\nselect 2;#two\nselect 3; /* no */\nselect 4;--x\n");
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        ScriptSplitter s(script);
        s.setTrailingComments(asked);
        ScriptStatement st;
        QStringList out;
        while (s.next(st))
            out << st.text + QLatin1Char('|') + st.trailingComment;
        EXPECT_EQ(out, asked ? QStringList({QStringLiteral("select 1| -- one"), QStringLiteral("select 2|#two"),
                                            QStringLiteral("select 3|"), QStringLiteral("/* no */\nselect 4|"),
                                            QStringLiteral("--x\n|")})
                             : QStringList({QStringLiteral("select 1|"), QStringLiteral("-- one\r\nselect 2|"),
                                            QStringLiteral("#two\nselect 3|"), QStringLiteral("/* no */\nselect 4|"),
                                            QStringLiteral("--x\n|")}));
    }
}

TEST(Issue126_ScriptSplitter, BackslashesFollowTheSession)
{
    // A dump sets NO_BACKSLASH_ESCAPES before a trigger whose body ends a string in a backslash;
    // the runner tells the splitter once the server has switched.
    ScriptSplitter s(QStringLiteral("set sql_mode = 'NO_BACKSLASH_ESCAPES';\nselect 'C:\\';\nselect 2;"));
    ScriptStatement st;
    ASSERT_TRUE(s.next(st));
    s.setBackslashEscapes(false);
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.text, QStringLiteral("select 'C:\\'"));
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.text, QStringLiteral("select 2"));
}

TEST(Issue31_ScriptSplitter, NoBackslashEscapes)
{
    db::detail::LexOptions o;
    o.backslashEscapes = false;
    ScriptSplitter s(QStringLiteral("select 'C:\\';select 2;"), o);
    ScriptStatement st;
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.text, QStringLiteral("select 'C:\\'"));
    ASSERT_TRUE(s.next(st));
    EXPECT_EQ(st.text, QStringLiteral("select 2"));
    EXPECT_FALSE(s.next(st));
}

TEST(Issue54_StatementLines, EndsOnlyAtASemicolonLineOutsideQuotesAndComments)
{
    struct Case {
        const char* name;
        QStringList lines;
        bool backslashEscapes;
        bool blanksAround;
        QStringList statements;
    };
    const Case cases[] = {
        {"a ; line ends, the last needs none", {"select 1", ";", "select 2"}, true, false, {"select 1", "select 2"}},
        {"an entry holding ; lines stays whole",
         {"alter table t comment 'note\n;\ndrop table victim\n;'", ";"}, true, false,
         {"alter table t comment 'note\n;\ndrop table victim\n;'"}},
        {"a string over several lines holds its ; line",
         {"alter table t comment 'note", ";", "drop table victim", ";", "'", ";", "select 2"}, true, false,
         {"alter table t comment 'note\n;\ndrop table victim\n;\n'", "select 2"}},
        {"a backtick name over lines", {"select 1 as `a", ";", "b`", ";"}, true, false, {"select 1 as `a\n;\nb`"}},
        {"a block comment over lines", {"select 1 /* x", ";", "*/", ";", "select 2"}, true, false,
         {"select 1 /* x\n;\n*/", "select 2"}},
        {"a line comment ends at its line", {"select 1 -- it's", ";", "select 2"}, true, false,
         {"select 1 -- it's", "select 2"}},
        {"under NO_BACKSLASH_ESCAPES a final backslash closes nothing",
         {"alter table t comment 'C:\\'", ";", "select 2"}, false, false, {"alter table t comment 'C:\\'", "select 2"}},
        {"with backslash escapes the same quote is escaped", {"select 'C:\\'", ";", "'", ";"}, true, false,
         {"select 'C:\\'\n;\n'"}},
        {"line ends stay as they are", {"create view v as", "select 1 as `a\r\nb`\r", ";"}, true, false,
         {"create view v as\nselect 1 as `a\r\nb`\r"}},
        {"\" ;\" ends a statement only with blanks around allowed", {"select 1", " ;\r", "select 2"}, true, true,
         {"select 1", "select 2"}},
        {"\" ;\" is text otherwise", {"select 1", " ;", "select 2"}, true, false, {"select 1\n ;\nselect 2"}},
        {"blank statements are left out", {";", "", ";", "select 1", ";", "  "}, true, false, {"select 1"}},
        {"a literal sql_mode changes how the later quotes read",
         {"set session sql_mode = 'NO_BACKSLASH_ESCAPES'", ";", "create trigger tr before update on t for each row set new.a = '\\'",
          ";", "set session sql_mode = 'ANSI_QUOTES,STRICT_ALL_TABLES'", ";", "select 'C:\\'", ";", "'", ";"},
         true, false,
         {"set session sql_mode = 'NO_BACKSLASH_ESCAPES'", "create trigger tr before update on t for each row set new.a = '\\'",
          "set session sql_mode = 'ANSI_QUOTES,STRICT_ALL_TABLES'", "select 'C:\\'\n;\n'"}},
        {"a mode that is not a literal changes nothing",
         {"set sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", ";", "select 'C:\\'", ";", "'", ";"}, true, false,
         {"set sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", "select 'C:\\'\n;\n'"}},
        {"DELIMITER after comment lines hands the rest over too",
         {"select 1", ";", "-- routines", "/* p", "*/", "  delimiter //", "create procedure p() begin select ';'; end//"},
         true, true, {"select 1", "create procedure p() begin select ';'; end"}},
        {"DELIMITER hands the rest to the client's rules",
         {"select 1", ";", "delimiter //", "create procedure p() begin select ';'; end//", "delimiter ;",
          "select 2; select 3;"},
         true, true, {"select 1", "create procedure p() begin select ';'; end", "select 2", "select 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::detail::LexOptions options;
        options.backslashEscapes = c.backslashEscapes;
        EXPECT_EQ(db::splitStatementLines(c.lines, options, c.blanksAround), c.statements);
    }
}
