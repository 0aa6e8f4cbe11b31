/*
 * Holds the debugger's helper functions and its depth list to exact results, without opening a
 * connection. One group compares the SQL and PL/SQL texts character by character, so a changed
 * blank or line break fails. The others feed sample server replies and user input to the parsing
 * and formatting functions, and drive TDepthList through growth, shifting and bad indexes. The
 * tests share no state and can run in any order.
 */
#include "dormant/debugsql.h"
#include "dormant/depthlist.h"
#include "editors/routine/debugrunner.h"
#include "ui/vlchklst.h"

#include <gtest/gtest.h>

// Puts a line feed between the items and none after the last, so an expected text ends at "END;".
// Adjacent literals with no comma between them are one item and therefore one line.
static QString Join(std::initializer_list<const char*> Lines)
{
    QStringList out;
    for (const char* l : Lines)
        out << QString::fromUtf8(l);
    return out.join(u'\n');
}

TEST(DebugStatements, FixedTextsExactly)
{
    EXPECT_EQ(DebugSynchronizeSQL(), Join({"DECLARE", "  RUNTIME_INFO DBMS_DEBUG.RUNTIME_INFO;", "BEGIN",
                                           "  :RET := DBMS_DEBUG.SYNCHRONIZE(RUNTIME_INFO, 14);",
                                           "  DBMS_DEBUG.DEFAULT_TIMEOUT := 600;", "END;"}));
    // The bind names are part of the contract: code that runs this block must bind and read the
    // same names, so renaming one here means renaming it there too.
    EXPECT_EQ(DebugContinueSQL(),
              Join({"DECLARE", "  RUNTIME_INFO DBMS_DEBUG.RUNTIME_INFO;", "  RESULT BINARY_INTEGER;", "BEGIN",
                    "  :RET := DBMS_DEBUG.CONTINUE(RUNTIME_INFO, :FLAG, DBMS_DEBUG.INFO_GETSTACKDEPTH + "
                    "DBMS_DEBUG.INFO_GETBREAKPOINT + DBMS_DEBUG.INFO_GETLINEINFO);",
                    "  :LINE := RUNTIME_INFO.LINE#;", "  :TERMINATED := RUNTIME_INFO.TERMINATED;",
                    "  :BREAKPOINT := RUNTIME_INFO.BREAKPOINT;", "  :STACKDEPTH := RUNTIME_INFO.STACKDEPTH;",
                    "  :INTDEPTH := RUNTIME_INFO.INTERPRETERDEPTH;", "  :REASON := RUNTIME_INFO.REASON;",
                    "  :NAMESPACE := RUNTIME_INFO.PROGRAM.NAMESPACE;", "  :NAME := RUNTIME_INFO.PROGRAM.NAME;",
                    "  :OWNER := RUNTIME_INFO.PROGRAM.OWNER;", "  :DBLINK := RUNTIME_INFO.PROGRAM.DBLINK;", "END;"}));
    EXPECT_EQ(DebugSetBreakpointSQL(), Join({"DECLARE", "  PINFO DBMS_DEBUG.PROGRAM_INFO;", "BEGIN",
                                             "  :RET := DBMS_DEBUG.SET_BREAKPOINT(PINFO, :LINENUM, :BREAK);", "END;"}));
    EXPECT_EQ(DebugDeleteBreakpointSQL(), Join({"BEGIN", "  :RET := DBMS_DEBUG.DELETE_BREAKPOINT(:BREAK);", "END;"}));
    // Unlike the blocks above, this one is a single line; its leading blank and the two blanks
    // after sListing count in the comparison.
    EXPECT_EQ(DebugShowBreakpointsSQL(), QStringLiteral(" DECLARE sListing  VARCHAR2(4000); BEGIN "
                                                        "DBMS_DEBUG.SHOW_BREAKPOINTS(sListing); :LISTING := sListing; END;"));
    // Package and type specifications are left out because ALL_SOURCE numbers the lines of
    // specification and body separately; ordered by LINE alone, the two would come out
    // interleaved.
    EXPECT_EQ(DebugSourceSQL(), QStringLiteral("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = :OWNER AND NAME = :NAME AND "
                                               "TYPE NOT IN ('PACKAGE', 'TYPE') ORDER BY LINE"));
    EXPECT_EQ(DebugGetValueByPackageSQL(),
              Join({"DECLARE", "  PHND DBMS_DEBUG.PROGRAM_INFO;", "BEGIN", "  PHND.NAMESPACE := :NAMESPACE;",
                    "  PHND.NAME := :OBJNAME;", "  PHND.OWNER := :SCHEMA;",
                    "  :RET := DBMS_DEBUG.GET_VALUE(:VALNAME, PHND, :PVAR);", "END;"}));
    EXPECT_EQ(DebugGetValueByFrameSQL(), Join({"BEGIN", "  :RET := DBMS_DEBUG.GET_VALUE(:VALNAME, :FRAME, :PVAR);", "END;"}));
    EXPECT_EQ(DebugSetValueByPackageSQL(),
              Join({"DECLARE", "  PHND DBMS_DEBUG.PROGRAM_INFO;", "BEGIN", "  PHND.NAMESPACE := :NAMESPACE;",
                    "  PHND.NAME := :OBJNAME;", "  PHND.OWNER := :SCHEMA;",
                    "  :RET := DBMS_DEBUG.SET_VALUE(PHND, :STATEMENT);", "END;"}));
    // The three blanks before :RET are part of the expected text, where the other blocks have two.
    EXPECT_EQ(DebugSetValueByFrameSQL(), Join({"BEGIN", "   :RET := DBMS_DEBUG.SET_VALUE(:FRAME, :STATEMENT);", "END;"}));
    // The session id stands inside a string literal, not in a bind, so its quote must be doubled:
    // 0A1B'2 becomes '0A1B''2'. The list comparison also fixes the order, with the attach last.
    EXPECT_EQ(DebugAttachSQL(4096, QStringLiteral("0A1B'2")),
              QStringList({QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(4096); END;"),
                           QStringLiteral("BEGIN DBMS_DEBUG.DEFAULT_TIMEOUT := 10; END;"),
                           QStringLiteral("BEGIN DBMS_DEBUG.ATTACH_SESSION('0A1B''2'); END;")}));
    EXPECT_EQ(DebugDetachSQL(), QStringLiteral("BEGIN DBMS_DEBUG.DETACH_SESSION; END;"));
    EXPECT_EQ(DebugKeepAliveSQL(), QStringLiteral("SELECT 1 FROM DUAL"));
}

TEST(DebugStatements, RunnerTextsExactly)
{
    EXPECT_EQ(DebugProbeVersionSQL(), Join({"BEGIN", "  DBMS_DEBUG.PROBE_VERSION(:MAJOR, :MINOR);", "END;"}));
    EXPECT_EQ(DebugInfoFlagSQL(), QStringLiteral("SELECT DEBUGINFO FROM SYS.ALL_PROBE_OBJECTS WHERE OWNER = :OWNER AND "
                                                 "OBJECT_NAME = :NAME AND OBJECT_TYPE = :TYPE"));
    EXPECT_EQ(DebugOutputEnableSQL(20000), QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(20000); END;"));
    EXPECT_EQ(DebugInitializeSQL(), Join({"BEGIN", "  :RET := DBMS_DEBUG.INITIALIZE;", "END;"}));
    EXPECT_EQ(DebugDefaultTimeoutSQL(), QStringLiteral("BEGIN DBMS_DEBUG.DEFAULT_TIMEOUT := 600; END;"));
    EXPECT_EQ(DebugOnSQL(), QStringLiteral("BEGIN DBMS_DEBUG.DEBUG_ON; END;"));
    EXPECT_EQ(DebugOffSQL(), QStringLiteral("BEGIN DBMS_DEBUG.DEBUG_OFF; END;"));
    // 2.4 has no exact binary form, so the comparison allows a few units of rounding.
    EXPECT_DOUBLE_EQ(DebugVersionOf(2, 4), 2.4);
}

// The query changes at version 120000, and 119999 tests the last value below it. The sub-program
// flag matters only from 120000 on.
TEST(DebugStatements, VariableNameQueryByVersionAndSubProgram)
{
    const QString old = QStringLiteral("SELECT PIECE FROM SYS.ORA_KGLR7_IDL_CHAR WHERE OWNER = :OWNER AND NAME = :NAME AND PART > 0");
    EXPECT_EQ(DebugVariableNamesSQL(119999, false), old);
    EXPECT_EQ(DebugVariableNamesSQL(119999, true), old);
    // Each name gets a closing double quote, which later marks where one name ends once the rows
    // are joined. A function's result has no argument name and position 0, so it is listed as
    // _return.
    const QString head = QStringLiteral(
        "SELECT NAME FROM (SELECT (CASE WHEN (ARGUMENT_NAME IS NULL AND POSITION = 0) THEN '_return' ELSE ARGUMENT_NAME "
        "END) || '\"' AS NAME FROM ALL_ARGUMENTS WHERE OWNER = :OWNER ");
    const QString tail = QStringLiteral(
        "ORDER BY SEQUENCE) UNION ALL SELECT NAME FROM (SELECT NAME || '\"' AS NAME FROM ALL_IDENTIFIERS WHERE OWNER = "
        ":OWNER AND OBJECT_NAME = :NAME AND TYPE = 'VARIABLE' AND USAGE = 'DECLARATION'ORDER BY LINE, COL)");
    EXPECT_EQ(DebugVariableNamesSQL(120000, false), head + QStringLiteral("AND OBJECT_NAME = :NAME ") + tail);
    // For a sub-program :NAME is the package and :SUBNAME the routine, so this form has one more
    // bind to fill. The ALL_IDENTIFIERS half still looks up :NAME alone.
    EXPECT_EQ(DebugVariableNamesSQL(120000, true),
              head + QStringLiteral("AND PACKAGE_NAME = :NAME AND OBJECT_NAME = :SUBNAME ") + tail);
}

TEST(DepthList, GrowsByTheRuleAndKeepsItems)
{
    TDepthList list;
    std::vector<int> capacities;
    // 77 items are just enough to force the last growth step: the 77th no longer fits in 76. A
    // capacity is recorded only when it differs from the one before.
    for (int i = 0; i < 77; ++i) {
        list.Add(i, QStringLiteral("S%1").arg(i), QStringLiteral("O%1").arg(i));
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // Steps of 4 lead up to 12, then steps of 16 up to 76; the next step is a quarter of the
    // capacity, 76 + 19 = 95.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
    EXPECT_EQ(list.Count(), 77);
    EXPECT_EQ(list.GetSchema(76), QStringLiteral("S76"));

    // Inserting at 1 moves the old item 1 to index 2, which is why O1 is looked for there;
    // deleting index 1 brings it back and the count to 77.
    list.Insert(1, 9, QStringLiteral("X"), QStringLiteral("Y"));
    EXPECT_EQ(list.GetNameSpace(1), 9);
    EXPECT_EQ(list.GetObjectName(2), QStringLiteral("O1"));
    list.Delete(1);
    EXPECT_EQ(list.GetObjectName(1), QStringLiteral("O1"));
    EXPECT_EQ(list.Count(), 77);
    // Clear gives up the capacity as well as the items, so a list used again starts growing from
    // 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(DepthList, IndexOutsideRaisesTheListError)
{
    TDepthList list;
    list.Add(1, QString(), QString());
    // With one item only index 0 is valid. The value 1 equals the count and catches a bounds check
    // that is off by one.
    for (int index : {-1, 1, 5}) {
        try {
            list.Delete(index);
            // Reached only if Delete returns normally; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << index;
        } catch (const EListError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
        }
    }
    EXPECT_THROW(list.GetSchema(1), EListError);
    EXPECT_THROW(list.SetObjectName(-1, QString()), EListError);
    // The failed calls must leave the list as it was.
    EXPECT_EQ(list.Count(), 1);
}

TEST(DebugListing, ParsesTheServersListing)
{
    struct Case {
        const char* name;
        QString listing;
        TBreakpoints expected;
    };
    const std::vector<Case> cases{
        {"none set", QStringLiteral("No breakpoints currently set\n2. PROC_A, Line 3 [x]"), {}},
        {"the listing's format",
         QStringLiteral("\r\n 1. PROC_A, Line 4 [enabled]\r\n 2. unused\n 3. PKG_B , Line  12 [disabled]\n"),
         {{1, QStringLiteral("PROC_A"), 3}, {3, QStringLiteral("PKG_B"), 11}}},
        {"no [ after Line", QStringLiteral("5. PROC_A, Line 7"), {{5, QStringLiteral("PROC_A"), -1}}},
        {"no number before the dot", QStringLiteral("x. PROC_A, Line 2 ["), {{-1, QStringLiteral("PROC_A"), 1}}},
        {"no Line", QStringLiteral("6. PROC_A, somewhere [1]"), {{6, QStringLiteral("PROC_A"), -1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseBreakpointListing(c.listing), c.expected) << c.name;
}

// At most one line break goes, a line feed together with a carriage return before it. A lone
// carriage return stays, and "\n\n" keeps its first line feed.
TEST(DebugRules, SourceRowsLoseTheirLineBreakOnly)
{
    EXPECT_EQ(StripSourceRow(QStringLiteral("BEGIN\r\n")), QStringLiteral("BEGIN"));
    EXPECT_EQ(StripSourceRow(QStringLiteral("BEGIN\n")), QStringLiteral("BEGIN"));
    EXPECT_EQ(StripSourceRow(QStringLiteral("BEGIN\r")), QStringLiteral("BEGIN\r"));
    EXPECT_EQ(StripSourceRow(QStringLiteral("END;")), QStringLiteral("END;"));
    EXPECT_EQ(StripSourceRow(QStringLiteral("\n\n")), QStringLiteral("\n"));
}

TEST(DebugRules, NamesDecodeFromUtf16BigEndian)
{
    // "X\"" "社員\"" and a row of blanks, as the name query returns them.
    const QByteArray row1 = QByteArray::fromHex("0058" "0022");
    const QByteArray row2 = QByteArray::fromHex("0020" "793e" "54e1" "0022" "0020");
    EXPECT_EQ(DecodeUtf16BE(row1), QStringLiteral("X\""));
    // The extra byte makes the length odd; half a UTF-16 unit cannot be decoded and is dropped.
    // The blanks around the name survive decoding, so trimming is left to the caller.
    EXPECT_EQ(DecodeUtf16BE(row2 + QByteArray(1, '\x41')), QStringLiteral(" 社員\" "));
    // The trimmed rows join to X"社員" followed by a blank name and its quote. Splitting at the
    // quotes gives two names, and the blank one is left out.
    const QString joined = DecodeUtf16BE(row1).trimmed() + DecodeUtf16BE(row2).trimmed() + QStringLiteral("  \"");
    EXPECT_EQ(VariableNameLines(joined), QStringList({QStringLiteral("X"), QStringLiteral("社員")}));
}

TEST(DebugRules, AssignmentsAndTheirMessages)
{
    EXPECT_EQ(AssignmentStatement(QStringLiteral("v_count"), QStringLiteral("5")), QStringLiteral("v_count := 5;"));
    // Empty input and the text "(null)" both assign NULL.
    EXPECT_EQ(AssignmentStatement(QStringLiteral("v_count"), QString()), QStringLiteral("v_count := NULL;"));
    EXPECT_EQ(AssignmentStatement(QStringLiteral("v_count"), QStringLiteral("(null)")), QStringLiteral("v_count := NULL;"));
    EXPECT_EQ(AssignmentStatement(QStringLiteral("V X"), QStringLiteral("'a'")), QStringLiteral("`V X` := 'a';"));
    EXPECT_EQ(SetValueMessage(7, false), QStringLiteral("値が正しくありません。 "));
    EXPECT_EQ(SetValueMessage(8, true), QStringLiteral("エラーが発生しました。 "));
    EXPECT_EQ(SetValueMessage(17, false), QStringLiteral("その変数に値を書き込むことはできません。"));
    // For the same code 17 the flag selects a different wording. Code 32 below yields an empty
    // text, so a caller can get no message at all.
    EXPECT_EQ(SetValueMessage(17, true), QStringLiteral("その変数には値を設定できません。"));
    EXPECT_EQ(SetValueMessage(32, true), QString());
    EXPECT_TRUE(SetValueStopsSearch(11));
    EXPECT_FALSE(SetValueStopsSearch(17));
    QString schema, object;
    // Only the first dot separates the schema, so PKG.X stays whole.
    SplitPackageFrame(QStringLiteral("SCOTT.PKG.X"), schema, object);
    EXPECT_EQ(schema + u'|' + object, QStringLiteral("SCOTT|PKG.X"));
    // The variables still hold SCOTT and PKG.X from the call before, so this also shows that a
    // name without a dot clears the schema.
    SplitPackageFrame(QStringLiteral("PKG"), schema, object);
    EXPECT_EQ(schema + u'|' + object, QStringLiteral("|PKG"));
}

TEST(DebugRules, TargetErrorWarningAndEnd)
{
    // Both kinds of line break separate lines, and the break at the end adds no empty entry.
    EXPECT_EQ(DebugErrorLines(QStringLiteral("ORA-01476: divisor is equal to zero\r\nORA-06512: at line 4\n")),
              QStringList({QStringLiteral("ORA-01476: divisor is equal to zero"), QStringLiteral("ORA-06512: at line 4")}));
    EXPECT_EQ(DebugErrorWarning({QStringLiteral("E1"), QStringLiteral("E2")}),
              QStringLiteral("デバッグ実行時にエラーが発生しました。\r\nデバッグ実行画面を終了します。\r\n\r\nE1\r\nE2"));
    // The end is recognised by ORA-06543 within a longer message; ORA-06512, which also appears in
    // ordinary error stacks, must not count as one.
    EXPECT_TRUE(IsDebugEndError(QStringLiteral("ORA-06543: PL/SQL: execution abandoned")));
    EXPECT_FALSE(IsDebugEndError(QStringLiteral("ORA-06512")));
}
