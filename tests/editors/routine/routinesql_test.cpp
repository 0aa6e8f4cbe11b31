// What the routine windows build without a server: the rename rule, the template and the
// statements of a run.
#include "core/vlconst.h"
#include "editors/routine/routinesql.h"
#include "support/optionguard.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplaceRoutineName, FirstQualifiedLineThenBottomUpUntilEnd)
{
    // A new routine's template: the name goes in the first line only, the bottom pass stops at "end;".
    QStringList lines = RoutineTemplate(otProcedure, QStringLiteral("s"), QStringLiteral("p_old"));
    ASSERT_TRUE(ReplaceRoutineName(lines, true, QStringLiteral("p_old"), QStringLiteral("p_new")));
    EXPECT_EQ(lines.join(u'\n'), QString::fromUtf8("create procedure s.p_new() /* (引数, 引数...) */\nbegin\nend;"));

    // Below the end, a line naming the routine as written is renamed at its first match in any case.
    lines = QStringList{QStringLiteral("create procedure s.p_old()"), QStringLiteral("begin"), QStringLiteral("end;"),
                        QStringLiteral("-- see P_OLD and p_old")};
    ASSERT_TRUE(ReplaceRoutineName(lines, true, QStringLiteral("p_old"), QStringLiteral("order")));
    EXPECT_EQ(lines.join(u'\n'), QStringLiteral("create procedure s.`order`()\nbegin\nend;\n-- see `order` and p_old"));

    lines = QStringList{QStringLiteral("create procedure `a-b`.p()"), QStringLiteral("end;")};
    ASSERT_TRUE(ReplaceRoutineName(lines, false, QStringLiteral("a-b"), QStringLiteral("c")));
    EXPECT_EQ(lines[0], QStringLiteral("create procedure c.p()"));

    lines = QStringList{QStringLiteral("create procedure q()")};
    EXPECT_FALSE(ReplaceRoutineName(lines, true, QStringLiteral("p"), QStringLiteral("r")));
    EXPECT_EQ(lines[0], QStringLiteral("create procedure q()"));
}

// A template written before the name (or the schema) was typed names nothing: the part typed
// goes in beside the other one, in the head only.
TEST(ReplaceRoutineName, Issue149_EmptyNameOfATemplateIsFilledIn)
{
    for (const bool quoteAll : {true, false}) {
        SCOPED_TRACE(quoteAll);
        const testsupport::OptionGuard options;
        G_Option.UseUpperName = quoteAll;
        QStringList lines = RoutineTemplate(otProcedure, QStringLiteral("db"), QString());
        lines.insert(1, QStringLiteral("-- db.x"));
        ASSERT_TRUE(ReplaceRoutineName(lines, true, QString(), QStringLiteral("p_new"), QStringLiteral("db")));
        EXPECT_EQ(lines.join(u'\n'), (quoteAll ? QStringLiteral("create procedure `db`.`p_new`()") : QStringLiteral("create procedure db.p_new()"))
                                         + QString::fromUtf8(" /* (引数, 引数...) */\n-- db.x\nbegin\nend;"));
        lines = RoutineTemplate(otFunction, QString(), QStringLiteral("f"));
        ASSERT_TRUE(ReplaceRoutineName(lines, false, QString(), QStringLiteral("db"), QStringLiteral("f")));
        EXPECT_TRUE(lines[0].startsWith(quoteAll ? QStringLiteral("create function `db`.`f`()") : QStringLiteral("create function db.f()")))
            << lines[0].toStdString();
    }
}

// The head of the server's own text: the parameter list and the result as written, with their
// character sets, AGGREGATE, and a routine of sql_mode ORACLE in its own syntax.
TEST(ReadRoutineHead, Issue143_ParametersAndResultAsTheServerWritesThem)
{
    const QString oracle = QStringLiteral("PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ORACLE,NO_KEY_OPTIONS");
    struct Case {
        const char* Text;
        QString SqlMode;
        bool Aggregate;
        const char* Parameters;
        const char* Returns;
    } cases[] = {
        {"CREATE DEFINER=`root`@`localhost` PROCEDURE `p1`(in x varchar(40) charset utf8mb4 collate utf8mb4_unicode_ci, "
         "out y enum('a)','b') collate utf8mb4_bin)\n    DETERMINISTIC\nbegin set y = x; end",
         QString(), false, "in x varchar(40) charset utf8mb4 collate utf8mb4_unicode_ci, out y enum('a)','b') collate utf8mb4_bin",
         ""},
        {"CREATE DEFINER=`root`@`localhost` FUNCTION `f1`(s varchar(10) /* it's ) */) RETURNS varchar(20) CHARSET latin1 "
         "COLLATE latin1_swedish_ci\n    NO SQL\nreturn concat(s,s)",
         QString(), false, "s varchar(10) /* it's ) */", "returns varchar(20) CHARSET latin1 COLLATE latin1_swedish_ci"},
        {"CREATE DEFINER=`root`@`localhost` AGGREGATE FUNCTION `agg`(x int) RETURNS int(11)\nbegin end", QString(), true,
         "x int", "returns int(11)"},
        {"CREATE DEFINER=\"root\"@\"localhost\" FUNCTION \"fo\"(a VARCHAR2) RETURN varchar(4000) CHARSET latin1\nAS BEGIN "
         "RETURN a || 'x'; END",
         oracle, false, "a VARCHAR2", "return varchar(4000) CHARSET latin1"},
        {"CREATE DEFINER=\"root\"@\"localhost\" PROCEDURE \"p(o\"(a IN VARCHAR2, b OUT NUMBER)\nAS BEGIN NULL; END", oracle,
         false, "a IN VARCHAR2, b OUT NUMBER", ""},
        {"CREATE FUNCTION `e`() RETURNS enum('x\ny','z') CHARSET utf8mb4\nreturn 'z'", QString(), false, "",
         "returns enum('x\ny','z') CHARSET utf8mb4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<TRoutineSource::THead> head = ReadRoutineHead(QString::fromUtf8(c.Text), c.SqlMode);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->Aggregate, c.Aggregate);
        EXPECT_EQ(head->Parameters.toStdString(), c.Parameters);
        EXPECT_EQ((head->ReturnsWord.isEmpty() ? QString() : head->ReturnsWord + u' ' + head->Returns).toStdString(), c.Returns);
    }
    EXPECT_FALSE(ReadRoutineHead(QString(), QString()));
    EXPECT_FALSE(ReadRoutineHead(QStringLiteral("CREATE TABLE t (a int)"), QString()));

    // The CREATE text takes them in place of the catalog's parameters and result.
    TRoutineSource src;
    src.Definer = QStringLiteral("root@localhost");
    src.Definition = QStringLiteral("begin end");
    src.Returns = QStringLiteral("int(11)");
    src.Params = {{QString(), QStringLiteral("x"), QStringLiteral("int(11)")}};
    src.ServerHead = ReadRoutineHead(QString::fromUtf8(cases[2].Text), QString());
    const testsupport::OptionGuard options;
    G_Option.UseUpperName = false;
    EXPECT_EQ(BuildRoutineCreateScript(src, otFunction, QStringLiteral("s."), QStringLiteral("agg")).join(u'\n'),
              QStringLiteral("create definer = root@localhost aggregate function s.agg(x int)\nreturns int(11)\n"
                             "language sql\nbegin end\n;"));
}

TEST(RoutineTemplate, FunctionQuotesSchemaAndName)
{
    EXPECT_EQ(RoutineTemplate(otFunction, QStringLiteral("my db"), QStringLiteral("order")).join(u'\n'),
              QString::fromUtf8("create function `my db`.`order`() /* (引数, 引数...) */\n"
                                "returns -- 戻り値のデータ型\nlanguage sql\ndeterministic\ncontains sql\nbegin\nend;"));
}

TEST(BuildCreateScript, JavaScriptBodyDefinerHostAndQuotedParameters)
{
    TRoutineSource src;
    src.Definer = QStringLiteral("dev@%");
    src.Language = QStringLiteral("JAVASCRIPT");
    src.Deterministic = QStringLiteral("NO");
    src.Definition = QStringLiteral("return a");
    src.Returns = QStringLiteral("int");
    src.Params = {{QString(), QString(), QStringLiteral("int")},
                  {QString(), QStringLiteral("order"), QStringLiteral("int")},
                  {QString(), QStringLiteral("b"), QStringLiteral("char(1)")}};
    EXPECT_EQ(BuildRoutineCreateScript(src, otFunction, QStringLiteral("s."), QStringLiteral("f")).join(u'\n'),
              QStringLiteral("create definer = dev function s.f(`order` int,b char(1))\nreturns int\n"
                             "language javascript\nas\n$$\nreturn a\n$$\n;"));
}

TEST(ExecStatements, ProcedureMarksOutValuesFunctionSkipsResult)
{
    const std::vector<TExecParam> proc = {{"a", "int", imgParamOut, ""}, {"b", "int", imgParamIn, ""},
                                          {"c", "int", imgParamInOut, ""}};
    EXPECT_EQ(BuildProcedureStatements(RoutineObjectName("u", "p"), proc),
              (QStringList{"set @0= :0", "set @2= :2", "call u.p  ( @0, :1, @2  )", "select @0", "select @2"}));
    EXPECT_EQ(BuildProcedureStatements(RoutineObjectName("my db", "p"), {}), (QStringList{"call `my db`.p"}));
    const std::vector<TExecParam> func = {{"RESULT", "int", imgParamResult, ""}, {"x", "int", imgParamIn, ""},
                                          {"y", "int", imgParamIn, ""}};
    EXPECT_EQ(BuildFunctionSelect(RoutineObjectName("s", "f"), func), QStringLiteral("select s.f(:1, :2)"));
    EXPECT_EQ(BuildFunctionSelect(RoutineObjectName("s", "f"), {func[0]}), QStringLiteral("select s.f()"));
}

}  // namespace
