/*
 * Checks the text functions behind the load test without a window or a server: cleaning up a
 * command cell, splitting a script, reading statements out of a trace, decoding the trace's bytes,
 * writing a script and wording the summary. Each case compares a literal input with the exact
 * result, so line breaks and blanks count. Statements of several lines come out with CRLF whatever
 * the input used.
 */
#include "monitor/dbtesttext.h"

#include "core/vlfileutil.h"

#include <gtest/gtest.h>

TEST(DBTestCommandText, Issue77_UpToTwoFinalSemicolonsGoAndBlanksAfterOneKeepIt)
{
    struct Case {
        const char* cell;
        const char* sent;
    };
    const Case cases[] = {
        {"select 1", "select 1"},
        {"select 1;", "select 1"},
        {"select 1;;", "select 1"},
        {"select 1;;;", "select 1;"},
        {"select 1; ", "select 1; "},
        {"select 1;\n", "select 1"},
        {"select\n1;\r\n;", "select\r\n1"},
        {"select\n1\n;\n;", "select\r\n1"},
        {"select ';'", "select ';'"},
    };
    // Of three final semicolons two go, so "select 1;;;" keeps one. A line break at the end is
    // dropped, but a blank after the semicolon shields it, as in "select 1; ".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(DBTestCommandText(QString::fromUtf8(c.cell)), QString::fromUtf8(c.sent));
    }
}

TEST(ReadDBTestScript, Issue77_SemicolonLinesSplitAndBlankStatementsAreSkipped)
{
    // Nothing stands between the two separator lines, so no empty entry appears; b counts although
    // no separator follows it.
    EXPECT_EQ(ReadDBTestScript(QStringLiteral("a\n;\n;\nb\n")), (QStringList{"a", "b"}));
    // A separator may have blanks around it, while a semicolon inside a line, as in the quoted
    // one, does not split.
    EXPECT_EQ(ReadDBTestScript(QStringLiteral("select\r\n  1\r\n  ;  \r\n\r\n\r\n;\r\nupdate t set v = ';'")),
              (QStringList{"select\r\n  1", "update t set v = ';'"}));
    EXPECT_EQ(ReadDBTestScript(QStringLiteral(" \n;\n")), QStringList());
}

TEST(ReadDBTestTrace, Issue77_CursorBlocksInFileOrderUpToEndOfStatement)
{
    // The middle block lacks the PARSING IN CURSOR line and yields nothing, and the last one is
    // closed by the end of the text instead of END OF STMT.
    const QString trace = QStringLiteral(
        "header\n"
        "=====================\n"
        "PARSING IN CURSOR #1 len=8 dep=0\n"
        "select 1\n"
        "from dual\n"
        "END OF STMT\n"
        "PARSE #1:c=0\n"
        "=====================\n"
        "something else\n"
        "update t\n"
        "=====================\n"
        "PARSING IN CURSOR #2 len=6 dep=0\n"
        "select 'ｱ日本'\n");
    EXPECT_EQ(ReadDBTestTrace(trace), (QStringList{"select 1\r\nfrom dual", QStringLiteral("select 'ｱ日本'")}));
}

TEST(DecodeDBTestTrace, Issue77_Utf8WhenValidElseTheJapaneseCodePage)
{
    const QString text = QStringLiteral("select '日本語'");
    EXPECT_EQ(DecodeDBTestTrace(text.toUtf8()), text);
    EXPECT_EQ(DecodeDBTestTrace(TvlTextEncoding(0).Encode(text)), text);
}

TEST(DBTestScriptText, Issue77_EachCommandWithoutItsSemicolonThenASeparatorLine)
{
    // Entries that are empty or hold just semicolons write neither text nor separator, so five
    // entries give two statements.
    EXPECT_EQ(DBTestScriptText({"select 1;", ";", "", "  update t set v = 1  ", ";;"}),
              QStringLiteral("select 1\r\n;\r\nupdate t set v = 1\r\n;\r\n"));
}

TEST(DBTestSummaryText, Issue77_LinesByState)
{
    TDBTestSummary s;
    s.Sessions = QStringLiteral("20");
    EXPECT_EQ(DBTestSummaryText(s), QStringLiteral("セッション作成中…"));
    s.Measuring = true;
    s.ElapsedSeconds = 3;
    s.Done = 7;
    EXPECT_EQ(DBTestSummaryText(s), QStringLiteral("負荷テスト実行中...\n"
                                                   "----------------------------\n"
                                                   "経過時間         : 3秒\n"
                                                   "接続セッション数 : 20\n"
                                                   "  うち処理完了数 : 7\n"
                                                   "----------------------------"));
    // Measuring is still true here: Finished takes precedence over it.
    s.Finished = true;
    s.DBAMode = true;
    s.LockWaitMs = 1500;
    // A negative time is shown as 0 seconds.
    s.ElapsedSeconds = -1;
    EXPECT_EQ(DBTestSummaryText(s), QStringLiteral("負荷テストが完了しました。\n"
                                                   "----------------------------\n"
                                                   "経過時間         : 0秒\n"
                                                   "接続セッション数 : 20\n"
                                                   "  うち処理完了数 : 7\n"
                                                   "ロック待ち時間 : 1500ミリ秒\n"
                                                   "----------------------------"));
    // Cancelled changes the heading even though Finished is set as well.
    s.Cancelled = true;
    EXPECT_TRUE(DBTestSummaryText(s).startsWith(QStringLiteral("負荷テストを中断しました。\n")));
}
