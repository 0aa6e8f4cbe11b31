#include "db/scriptsplitter.h"
#include "db/textcodec.h"

#include <gtest/gtest.h>

#include <QStringList>

using db::ScriptSplitter;
using db::ScriptStatement;

namespace {

// Each step as "text|delimiter|firstLine-lastLine|endLine:endColumn"; a command as its name, its
// argument in brackets and "?" when the client refuses it as written.
QString step(const ScriptStatement& st)
{
    QString head = st.text;
    if (st.delimiterCommand())
        head = st.commandError ? QStringLiteral("DELIMITER?") : QStringLiteral("DELIMITER");
    else if (st.command == db::ClientCommand::Unknown)
        head = QStringLiteral("unknown[") + st.text + u']';
    else if (st.isCommand())
        head = db::clientCommandName(st.command).section(u' ', 0, 0) + u'[' + st.argument + u']'
               + (st.commandError ? QStringLiteral("?") : QString());
    return QStringLiteral("%1|%2|%3-%4|%5:%6")
        .arg(head, st.delimiter)
        .arg(st.firstLine)
        .arg(st.lastLine)
        .arg(st.endLine)
        .arg(st.endColumn);
}

QStringList steps(const QString& script)
{
    ScriptSplitter s(script);
    ScriptStatement st;
    QStringList out;
    while (s.next(st))
        out << step(st);
    return out;
}

struct SplitCase {
    const char* name;
    const char* script;
    QStringList expected;
};

template <std::size_t N>
void check(const SplitCase (&cases)[N])
{
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steps(QString::fromUtf8(c.script)).join(QLatin1String("\n---\n")).toStdString(),
                  c.expected.join(QLatin1String("\n---\n")).toStdString());
    }
}

}  // namespace

TEST(Issue31_ScriptSplitter, Table)
{
    const SplitCase cases[] = {
        {"three on one line", "select 1; select 2;select 3;",
         {"select 1|;|0-0|0:9", "select 2|;|0-0|0:19", "select 3|;|0-0|0:28"}},
        {"rest without delimiter", "select 1;\nselect 2\n\n", {"select 1|;|0-0|0:9", "select 2||1-1|3:0"}},
        {"blank only", " \n\t\n", {}},
        {"quoted delimiters", "select ';', \"a;b\", `c;d` from t;\nselect 'it''s;', 'x\\';y';",
         {"select ';', \"a;b\", `c;d` from t|;|0-0|0:32", "select 'it''s;', 'x\\';y'|;|1-1|1:25"}},
        {"comments", "select 1 -- a;b\n, 2 # c;d\n, /* e;\nf */ 3;",
         {"select 1 -- a;b\n, 2 # c;d\n, /* e;\nf */ 3|;|0-3|3:7"}},
        {"double dash without blank is no comment", "select 1--1;select 2;",
         {"select 1--1|;|0-0|0:12", "select 2|;|0-0|0:21"}},
        {"multi-line statement", "\n\nupdate t\n set a = 1\n;\nselect 1;",
         {"update t\n set a = 1|;|2-4|4:1", "select 1|;|5-5|5:9"}},
        {"delimiter command",
         "DELIMITER //\ncreate procedure p() begin select 1; select 2; end//\ndelimiter ;\ncall p();",
         {"DELIMITER|//|0-0|0:12", "create procedure p() begin select 1; select 2; end|//|1-1|1:52",
          "DELIMITER|;|2-2|2:11", "call p()|;|3-3|3:9"}},
        {"delimiter word only at a statement's start", "select 1 delimiter x;", {"select 1 delimiter x|;|0-0|0:21"}},
        {"delimiter inside quotes is kept", "delimiter $$\nselect '$$' $$", {"DELIMITER|$$|0-0|0:12", "select '$$'|$$|1-1|1:14"}},
        {"unclosed quote runs to the end", "select 'a;b", {"select 'a;b||0-0|0:11"}},
        {"Japanese text", "select '名前；';\nselect `列;`;", {"select '名前；'|;|0-0|0:13", "select `列;`|;|1-1|1:12"}},
        {"a comment the server runs holds strings", "select 1 /*!40101 + 'x*/;' */;select 2;",
         {"select 1 /*!40101 + 'x*/;' */|;|0-0|0:30", "select 2|;|0-0|0:39"}},
    };
    check(cases);
}

// Where the mysql client reads its DELIMITER command: as the first word of a line whenever only
// blanks and the comments it drops stand since the last statement, and as a whole statement
// before a delimiter, its argument up to the first blank (which may be on the next line).
TEST(Issue126_ScriptSplitter, DelimiterWhereverAStatementMayStart)
{
    const SplitCase cases[] = {
        {"after comment lines of every kind",
         "-- Triggers\n# more\n/* a\n block */\nDELIMITER ;;\ncreate trigger t before insert on x for each row "
         "begin set new.a = 1; end ;;\nDELIMITER ;\nselect 1;",
         {"DELIMITER|;;|4-4|4:12", "create trigger t before insert on x for each row begin set new.a = 1; end|;;|5-5|5:76",
          "DELIMITER|;|6-6|6:11", "select 1|;|7-7|7:9"}},
        {"after a statement and a comment on its line", "select 1; -- done\ndelimiter //\nselect 2//",
         {"select 1|;|0-0|0:9", "DELIMITER|//|1-1|1:12", "select 2|//|2-2|2:10"}},
        {"indented, in any case, with a comment after it", "  DeLiMiTeR $$ # new one\nselect 3$$",
         {"DELIMITER|$$|0-0|0:24", "select 3|$$|1-1|1:10"}},
        {"its short form", "\\d //\nselect 4//", {"DELIMITER|//|0-0|0:5", "select 4|//|1-1|1:10"}},
        {"a quoted delimiter loses its quotes", "delimiter ':'\nselect 5:", {"DELIMITER|:|0-0|0:13", "select 5|:|1-1|1:9"}},
        {"the word up to a blank, a semicolon included", "DeLiMiTeR A;\nSELECT 1 A;\ndelimiter ;",
         {"DELIMITER|A;|0-0|0:12", "SELECT 1|A;|1-1|1:11", "DELIMITER|;|2-2|2:11"}},
        {"a line end of CR LF is no part of it", "delimiter //\r\nselect 6//\r\n",
         {"DELIMITER|//|0-0|0:13", "select 6|//|1-1|1:10"}},
        {"no delimiter given: refused, the old one stays", "delimiter\nselect 7;",
         {"DELIMITER?|;|0-0|0:9", "select 7|;|1-1|1:9"}},
        {"a backslash takes the next character as it stands", "delimiter a\\b\nselect 8ab",
         {"DELIMITER|ab|0-0|0:13", "select 8|ab|1-1|1:10"}},
        {"a backslash that stays in it is refused", "delimiter a\\\\b\nselect 8;",
         {"DELIMITER?|;|0-0|0:14", "select 8|;|1-1|1:9"}},
        {"after a block comment on its line, a statement of its own that names a delimiter",
         "/* x */ delimiter //\nselect 9;\nselect 10//select",
         {"DELIMITER|//\nselect|0-1|1:9", "select 10//select||2-2|2:17"}},
        {"after a statement on its line, the same", "select 1; delimiter //\nselect 2;",
         {"select 1|;|0-0|0:9", "DELIMITER|//select|0-1|1:9"}},
        {"not inside a statement", "select 1\ndelimiter //\n;", {"select 1\ndelimiter //|;|0-2|2:1"}},
        {"delimiters is another word", "delimiters x;", {"delimiters x|;|0-0|0:13"}},
        {"comments alone at the end are no statement", "select 1;\n-- end\n/* really */\n", {"select 1|;|0-0|0:9"}},
        {"comments alone before a delimiter send nothing", "-- c\n;select 2;", {"|;|0-1|1:1", "select 2|;|1-1|1:10"}},
        {"an executable comment is a statement", "/*!40101 SET @x = 1 */;", {"/*!40101 SET @x = 1 */|;|0-0|0:23"}},
        {"a comment left open at the end is nothing", "select 1;\n/* open", {"select 1|;|0-0|0:9"}},
    };
    check(cases);
}

TEST(Issue126_ScriptSplitter, TrailingLineCommentsGoWithTheirStatementWhenAsked)
{
    // "--x" after a statement begins the next one, where the client reads it as a comment.
    const QString script = QStringLiteral("select 1; -- one\r\nselect 2 ;#two\nselect 3; /* no */\nselect 4;--x\n");
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        ScriptSplitter s(script);
        s.setTrailingComments(asked);
        ScriptStatement st;
        QStringList out;
        while (s.next(st))
            out << st.text + QLatin1Char('|') + st.trailingComment;
        EXPECT_EQ(out, asked ? QStringList({QStringLiteral("select 1| -- one"), QStringLiteral("select 2| #two"),
                                            QStringLiteral("select 3|"), QStringLiteral("/* no */\nselect 4|")})
                             : QStringList({QStringLiteral("select 1|"), QStringLiteral("-- one\nselect 2|"),
                                            QStringLiteral("#two\nselect 3|"), QStringLiteral("/* no */\nselect 4|")}));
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

// The client's commands as it reads them: where each counts as one, what it takes as its argument
// and what it does to the statement around it; in quotes and comments the same words are text.
// (Each case as the mysql client of MariaDB 10.11 reads it.)
TEST(Issue135_ScriptSplitter, ClientCommandsAsTheClientReadsThem)
{
    const SplitCase cases[] = {
        {"\\g and \\G end a statement, also within a line",
         "insert into log(v) values ('g1')\\g\ninsert into log(v) values ('g2');\nselect 1 \\G select 2;",
         {"insert into log(v) values ('g1')|\\g|0-0|0:34", "insert into log(v) values ('g2')|;|1-1|1:33", "select 1|\\G|2-2|2:11",
          "select 2|;|2-2|2:21"}},
        {"go and ego on a line of their own send nothing more; as a statement they are SQL",
         "select 1;\ngo\n  EGO  \ngo;\nselect 5\ngo\n;",
         {"select 1|;|0-0|0:9", "go[]||1-1|1:2", "ego[]||2-2|2:7", "go|;|3-3|3:3", "select 5\ngo|;|4-6|6:1"}},
        {"clear drops the statement begun, inside a line or as a line of its own",
         "select 1 \\c select 2;\nselect 3\nclear\n;\nclear\n",
         {"clear[]||0-0|0:11", "select 2|;|0-0|0:21", "select 3\nclear|;|1-3|3:1", "clear[]||4-4|4:5"}},
        {"use as a line, as a statement and as a backslash command inside a line",
         "use db1\nuse `my db`;\n\\u db3\nselect 1; \\u db4; select 2;\nuse\n",
         {"use[db1]||0-0|0:7", "use[my db]||1-1|1:12", "use[db3]||2-2|2:6", "select 1|;|3-3|3:9", "use[db4;]||3-3|3:17",
          "select 2|;|3-3|3:27", "use[]?||4-4|4:3"}},
        {"source takes the rest of its line; its backslash form is skipped up to the delimiter",
         "source inc.sql\n\\. inc.sql; select 1;\nselect 2; \\. x.sql\nsource a b.sql ;\nsource\n",
         {"source[inc.sql]||0-0|0:14", "source[inc.sql; select 1;]||1-1|1:11", "select 1|;|1-1|1:21", "select 2|;|2-2|2:9",
          "source[x.sql]||2-2|2:18", "source[a b.sql]||3-3|3:16", "source[]?||4-4|4:6"}},
        {"a statement open at a source stays for the reader to drop", "insert into t values ('e') \\. inc.sql\n;",
         {"source[inc.sql]||0-0|0:37", "insert into t values ('e')|;|0-1|1:1"}},
        {"quit ends the script; what is open is sent", "select 1;\nquit\nselect 2;", {"select 1|;|0-0|0:9", "quit[]||1-1|1:4"}},
        {"quit inside a statement", "select 1 \\q select 2;", {"quit[]||0-0|0:11", "select 1||0-0|0:21"}},
        {"quit as a statement is sent when the script ends there", "quit;\nselect 2;", {"quit[]||0-0|0:5", "quit||0-0|0:5"}},
        {"an unknown command stays in its statement", "select 1 \\z;", {"unknown[\\z]||0-0|0:11", "select 1 \\z|;|0-0|0:12"}},
        {"commands the client shows things with", "\\W\nselect 1 \\p;\nwarnings;\nhelp contents\n\\! ls -l; select 3;",
         {"warnings[]||0-0|0:2", "print[]||1-1|1:11", "select 1|;|1-1|1:12", "warnings[]||2-2|2:9", "help[contents]||3-3|3:13",
          "system[ls -l; select 3;]||4-4|4:9", "select 3|;|4-4|4:19"}},
        {"in quotes and comments they are text",
         "select 'a\\gb', `c\\gd`, \"\\q\" -- \\g\n/* \\c */ # \\. x\n;",
         {"select 'a\\gb', `c\\gd`, \"\\q\" -- \\g\n/* \\c */ # \\. x|;|0-2|2:1"}},
        // The server would end the comment at its first "*/": the statement goes as the client
        // sends it, without the comment.
        {"a /*! inside a comment keeps the comment open past its */", "select 1 /* x /*! y */ z; */ + 1 as a;",
         {"select 1  + 1 as a|;|0-0|0:38"}},
        {"a comment inside a /*! comment ends it for the client", "/*!50000 /* c */ select 8 */; select 9;",
         {"/*!50000|;|0-0|0:29", "select 9|;|0-0|0:39"}},
        {"the sandbox command in a comment the server skips", "/*M!999999\\- enable the sandbox mode */ \nselect 1;",
         {"sandbox[]||0-0|0:12", "/*M!999999 enable the sandbox mode */ \nselect 1|;|0-1|1:9"}},
        {"charset", "\\C cp932\ncharset utf8mb4;\nselect 1;",
         {"charset[cp932]||0-0|0:8", "charset[utf8mb4]||1-1|1:16", "select 1|;|2-2|2:9"}},
        {"CR LF line ends, a CR of its own, a backslash at a line's end",
         "insert into t values ('a\r\nb');\r\nselect 'x\ry';\r\nselect 'ab\\\ncd' \\\n;",
         {"insert into t values ('a\nb')|;|0-1|1:4", "select 'x\ry'|;|2-2|2:13", "select 'ab\ncd'|;|3-5|5:1"}},
    };
    check(cases);
}

TEST(Issue135_ScriptSplitter, AByteZeroEndsTheReading)
{
    const QString script = QStringLiteral("select 1;\nselect 'a") + QChar(0) + QStringLiteral("b';\nselect 2;");
    EXPECT_EQ(steps(script).join(QLatin1String("\n---\n")).toStdString(),
              QStringLiteral("select 1|;|0-0|0:9\n---\n\\0[]?||1-1|1:0").toStdString());
}

// A script read in pieces, each ending after a line end, gives the steps the whole one gives:
// what a piece leaves open (a statement, a quote, a comment, a delimiter just set) goes on in the
// next.
TEST(Issue135_ScriptSplitter, PiecesReadAsTheWhole)
{
    const QString text = QStringLiteral(
        "select 1; select 'a;\nb';\n/* open\ncomment */ delimiter //\nselect 2//\ndelimiter ;\n\\u db\n"
        "insert into t values (1)\n, (2);\n-- end\nselect 3");
    // Also ending in a line end, where the last piece is empty.
    for (const QString& script : {text, text + u'\n'}) {
        SCOPED_TRACE(script.endsWith(u'\n'));
        QStringList whole;
        {
            ScriptSplitter s(script);
            ScriptStatement st;
            while (s.next(st))
                whole << step(st) + QString::number(s.position());
        }
        const QStringList lines = script.split(u'\n');
        for (int size = 1; size <= 3; ++size) {
            SCOPED_TRACE(size);
            ScriptSplitter s{db::detail::LexOptions()};
            ScriptStatement st;
            QStringList pieces;
            for (qsizetype i = 0; i < lines.size(); i += size) {
                const bool last = i + size >= lines.size();
                QString piece = lines.mid(i, size).join(u'\n');
                if (!last)
                    piece += u'\n';
                s.feed(piece, last);
                while (s.next(st))
                    pieces << step(st) + QString::number(s.position());
                EXPECT_EQ(s.needsInput(), !last);
            }
            EXPECT_EQ(pieces.join(u'\n').toStdString(), whole.join(u'\n').toStdString());
        }
    }
}

// In a script of bytes in a character set whose characters may hold a backslash or a quote byte
// (cp932), those characters are read whole, as the client reads them in that set.
TEST(Issue135_ScriptSplitter, MultibyteCharactersOfTheScriptsSet)
{
    // 表 is 95 5C in cp932: its second byte is a backslash.
    const QByteArray bytes("select '\x95\\';\nselect 2;");
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set);
        db::ScriptBytesSplitter s(bytes);
        if (set)
            s.setMultibyteLength(db::detail::TextCodec::multibyteLengthOf(QStringLiteral("cp932")));
        db::ScriptBytesStatement st;
        QByteArrayList texts;
        while (s.next(st))
            texts << st.text;
        EXPECT_EQ(texts, set ? QByteArrayList({"select '\x95\\'", "select 2"}) : QByteArrayList({"select '\x95\\';\nselect 2;"}));
    }
    EXPECT_EQ(db::detail::TextCodec::multibyteLengthOf(QStringLiteral("utf8mb4")), nullptr);
}

// A statement of a script of bytes that goes as the script holds it is handed over sharing the
// script's storage, not copied (a dump's single INSERT may hold hundreds of megabytes); where the
// client changes or drops anything of it (a CR before a line end, a comment it leaves out) it is
// a text of its own. Every step is the one the splitter gives without sharing.
TEST(Issue159_ScriptSplitter, LargeStatementsShareTheScriptsBytes)
{
    const QByteArray rows = [] {
        QByteArray out;
        for (int i = 0; i < 8000; ++i)
            out += (i ? ",\n(" : "(") + QByteArray::number(i) + ",'a;\\' -- b /* c */')";
        return out;
    }();
    struct Case {
        const char* name;
        QByteArray script;
        QList<bool> shared;  // for each statement
    };
    const Case cases[] = {
        {"LF lines", "insert into t values\n" + rows + ";\nselect 1;\n", {true, false}},
        {"after a comment line and blanks", "-- lead\n  \ninsert into t values " + rows + " ;  -- done\n", {true}},
        {"at the end without a delimiter", "select 1;\ninsert into t values " + rows + "\n\n", {false, true}},
        {"two on one line", "insert into t values " + rows + "; insert into t values " + rows + ";", {true, true}},
        {"CR LF lines", "insert into t values\r\n" + QByteArray(rows).replace("\n", "\r\n") + ";\r\n", {false}},
        {"a comment the client drops before dashes", "insert into t values " + rows + " --/* c */ , (1, 'x');\n", {false}},
        {"a comment left open", "insert into t values " + rows + "\n/* open", {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray script = c.script;
        const auto run = [&](bool share) {
            db::ScriptBytesSplitter s{QByteArrayView(script)};
            s.setTrailingComments(true);
            if (share)
                s.shareStatementsOf(script);
            QList<db::ScriptBytesStatement> out;
            db::ScriptBytesStatement st;
            while (s.next(st))
                out << st;
            return out;
        };
        const QList<db::ScriptBytesStatement> copied = run(false);
        const QList<db::ScriptBytesStatement> shared = run(true);
        ASSERT_EQ(shared.size(), c.shared.size());
        ASSERT_EQ(copied.size(), shared.size());
        for (qsizetype i = 0; i < shared.size(); ++i) {
            EXPECT_EQ(shared[i].text, copied[i].text) << i;
            EXPECT_EQ(shared[i].trailingComment, copied[i].trailingComment) << i;
            EXPECT_EQ(shared[i].delimiter, copied[i].delimiter) << i;
            EXPECT_EQ(shared[i].start, copied[i].start) << i;
            EXPECT_EQ(shared[i].statementLine, copied[i].statementLine) << i;
            EXPECT_EQ(shared[i].lastLine, copied[i].lastLine) << i;
            EXPECT_EQ(shared[i].endColumn, copied[i].endColumn) << i;
            const char* at = shared[i].text.constData();
            const bool inScript = at >= script.constData() && at < script.constData() + script.size();
            EXPECT_EQ(inScript, c.shared[i]) << i;
            EXPECT_FALSE(copied[i].text.constData() >= script.constData() && copied[i].text.constData() < script.constData() + script.size());
        }
    }
}
