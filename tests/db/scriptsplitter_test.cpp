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
                   .arg(st.delimiterCommand ? QStringLiteral("DELIMITER") : st.text, st.delimiter)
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
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steps(QString::fromUtf8(c.script)).join(QLatin1String("\n---\n")).toStdString(),
                  c.expected.join(QLatin1String("\n---\n")).toStdString());
    }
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
