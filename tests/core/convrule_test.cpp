/*
 * Checks how SQL text is turned into source lines of a programming language and back, and how
 * user-made rules for this are stored. ConvertToSource and ConvertToSQL work from a TRuleDetails
 * alone, so their tests take built-in rules directly. TConvertRules lists the built-in rules at
 * positions 0 to 10 and the user rules after them; it must be loaded first and keeps its rules
 * through G_Registry. Its tests therefore run in a fixture with a temporary store, and a
 * DialogAnswers object answers the message boxes in the order they appear.
 */
#include "core/convrule.h"

#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"
#include "support/modalanswer.h"

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::DialogAnswers;

struct ConvCase {
    const char* Name;
    TRuleType Rule;
    QString Sql;
    QString Source;
};

TEST(Issue22ConvertRules, BuiltInRulesWriteTheSourceOfEachLine)
{
    // Whether a blank is added is decided once for the whole text: if one line lacks a leading
    // blank, all lines get one. So " a" and " b" stay as they are, but an empty line between them
    // turns them into "  a" and "  b". Input lines may end in CR, LF or CR LF; output lines are
    // joined with CR LF. In Ruby a # is escaped only before {, @ or $, so #a is left alone.
    const QList<ConvCase> cases = {
        {"first rule, leading blank, backslash doubled", rtJAVA, QStringLiteral("select \\"),
         QStringLiteral("sql = sql + \" select \\\\\";")},
        {"VB.net doubles the quote, no row end", rtVB, QStringLiteral("a\"b"),
         QStringLiteral("sql = sql & \" a\"\"b\"")},
        {"Delphi doubles the apostrophe", rtDELPHI, QStringLiteral("it's"),
         QStringLiteral("sql := sql + ' it''s';")},
        {"StringBuilder has no blank", rtJAVA_BUILDER, QStringLiteral("x\r\ny"),
         QStringLiteral("sb.Append(\"x\");\r\nsb.Append(\"y\");")},
        {"every line starts with a blank: none added", rtJAVA, QStringLiteral(" a\n b"),
         QStringLiteral("sql = sql + \" a\";\r\nsql = sql + \" b\";")},
        {"an empty line counts as not blank", rtC, QStringLiteral(" a\r\n\r\n b"),
         QStringLiteral("sql = sql + \"  a\";\r\nsql = sql + \" \";\r\nsql = sql + \"  b\";")},
        {"final break gives a final CR LF; lone CR ends a line", rtJAVA, QStringLiteral("a\rb\n"),
         QStringLiteral("sql = sql + \" a\";\r\nsql = sql + \" b\";\r\n")},
        {"Ruby escapes what it substitutes", rtRUBY, QStringLiteral("#{x} #@y #$z #a"),
         QStringLiteral("sql = sql + \" \\#{x} \\#@y \\#$z #a\"")},
        {"PHP escapes the dollar", rtPHP, QStringLiteral("where a = '$x' and b = @v"),
         QStringLiteral("$sql = $sql . \" where a = '\\$x' and b = @v\";")},
        {"Perl escapes dollar and at", rtPERL, QStringLiteral("$x @v \\"),
         QStringLiteral("$sql = $sql . \" \\$x \\@v \\\\\";")},
    };
    for (const ConvCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRuleDetails rule = BuiltInRule(c.Rule);
        EXPECT_EQ(ConvertToSource(c.Sql, rule), c.Source);
    }
}

TEST(Issue22ConvertRules, BackToSqlUndoesEscapesAndKeepsTheAddedBlank)
{
    EXPECT_EQ(ConvertToSQL(QStringLiteral("sql = sql + \" select \\\\\";"), BuiltInRule(rtJAVA)),
              QStringLiteral(" select \\"));
    // Round trips through each rule keep every character, line breaks become CR LF.
    const QString sql = QStringLiteral("select \"a\\\", 'it''s', $x, @v, #{y}\n  from t where c = '\\\\$'\n");
    // The text mixes both quote kinds, backslashes and interpolation marks, so a rule that escapes
    // one of them without undoing it, or in the wrong order, shows up here.
    for (int i = 0; i < C_BUILTIN_RULE_COUNT; ++i) {
        const TRuleDetails rule = BuiltInRule(TRuleType(i));
        SCOPED_TRACE(rule.sRuleNm.toStdString());
        QString back = ConvertToSQL(ConvertToSource(sql, rule), rule);
        QString expected;
        // The first line has no leading blank, so both lines gain one, and ConvertToSQL cannot
        // tell it from the text's own blanks.
        for (const QString& line : SplitTextLines(sql))
            expected += QStringLiteral(" ") + line + QStringLiteral("\r\n");
        // Rules without the added blank give the lines back unchanged, so it is taken out again:
        // the second line goes from three blanks to its original two.
        if (!rule.bHdSpaceOn)
            expected.replace(QStringLiteral(" select"), QStringLiteral("select"))
                .replace(QStringLiteral("\r\n   from"), QStringLiteral("\r\n  from"));
        EXPECT_EQ(back, expected);
    }
    // A line without the string symbol is kept whole.
    EXPECT_EQ(ConvertToSQL(QStringLiteral("no literal"), BuiltInRule(rtJAVA)), QStringLiteral("no literal"));
}

// The generated Perl, run by perl, yields the SQL: "@v" and "$x" stay text.
TEST(Issue22ConvertRules, PerlSourceEvaluatesToTheSql)
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    if (perl.isEmpty())
        GTEST_SKIP() << "perl is not installed";
    // In a double-quoted Perl string an unescaped @{[ 1 ]} would be evaluated and print 1, and $x
    // would print as nothing, so a missing escape changes the output.
    const QString sql = QStringLiteral("select * from t where a = '$x' and b = @v\nand c = \"q\\\" -- @{[ 1 ]}");
    const QString program = QStringLiteral("$sql = '';\n") + ConvertToSource(sql, BuiltInRule(rtPERL))
                            + QStringLiteral("\nprint $sql;\n");
    QProcess p;
    p.start(perl, {QStringLiteral("-e"), program});
    // False also when perl could not be started, so the exit code is read only after a finished
    // run.
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QString expected;
    // No line break is expected between the lines: breaks separate the generated statements and
    // are not part of their strings.
    for (const QString& line : SplitTextLines(sql))
        expected += QStringLiteral(" ") + line;
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), expected);
}

// Gives each test an empty store of its own and points the global G_Registry at it, so that rules
// made in one test are not seen by another or written to the user's settings.
class Issue22UserRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        saved = G_Registry;
        G_Registry = new TvlRegistry(store.get());
    }
    void TearDown() override
    {
        // The registry object holds a plain pointer to the store, so it is deleted here, while the
        // fixture still owns the store.
        delete G_Registry;
        G_Registry = saved;
    }
    // Makes a rule whose string symbol is a backquote, escaped as \`. Only the row start differs
    // between calls, which makes it the mark that tells stored rules apart. The rule name stays
    // empty, as AddRuleNamed supplies it.
    static TRuleDetails Boxes(const QString& RowSt)
    {
        TRuleDetails r;
        r.sRowSt = RowSt;
        r.sRowEd = QStringLiteral(";");
        r.sStrChar = QStringLiteral("`");
        r.bHdSpaceOn = true;
        r.sBefore3 = QStringLiteral("`");
        r.sAfter3 = QStringLiteral("\\`");
        return r;
    }

    // Declared before the store so that it is destroyed after it; the directory must outlive the
    // file kept in it.
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* saved = nullptr;
};

// Load on an empty store creates the keys USER_RULE0 to USER_RULE29. Empty slots do not appear in
// Entries, which therefore equals the built-in names.
TEST_F(Issue22UserRules, LoadingCreatesTheKeysAndSelectsTheFirstRule)
{
    TConvertRules rules;
    rules.Load();
    EXPECT_EQ(rules.Entries(), BuiltInRuleNames());
    EXPECT_EQ(rules.ItemIndex(), 0);
    for (int n = 0; n < C_USER_RULE_MAX; ++n)
        EXPECT_NE(store->key(C_REG_ROOT + QStringLiteral("\\EDITOR\\USER_RULE%1").arg(n)), nullptr) << n;
    EXPECT_EQ(store->key(C_REG_ROOT + QStringLiteral("\\EDITOR\\USER_RULE30")), nullptr);
}

TEST_F(Issue22UserRules, ThirtyRulesAreKeptAndTheThirtyFirstIsRefused)
{
    TConvertRules rules;
    rules.Load();
    {
        // One OK for the message after each added rule. The inner blocks end one set of answers
        // before the next begins.
        DialogAnswers answers(QStringList(30, QStringLiteral("OK")));
        // The result is the position in the list, not the slot: rule 0 goes to slot 0 and is
        // returned as 11.
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(rules.AddRuleNamed(QStringLiteral("rule %1").arg(i), Boxes(QString::number(i))), 11 + i);
        EXPECT_EQ(answers.Texts.count(QStringLiteral("ルールを追加しました。")), 30);
    }
    {
        DialogAnswers answers({QStringLiteral("OK")});
        EXPECT_EQ(rules.AddRule(Boxes(QStringLiteral("x"))), -1);   // refused before asking a name
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("ルールの追加は最大30件です。")});
    }
    // A fresh list reads the slots back from the store, with the last selection.
    TConvertRules again;
    again.Load();
    ASSERT_EQ(again.Entries().size(), 41);
    EXPECT_EQ(again.Entries().last(), QStringLiteral("rule 29"));
    // 11 built-in and 30 user rules make 41 entries, so the rule added last is at 40; adding a
    // rule also selects it.
    EXPECT_EQ(again.ItemIndex(), 40);
    TRuleDetails shown = again.Select(11 + 7, {});
    TRuleDetails want = Boxes(QStringLiteral("7"));
    want.sRuleNm = QStringLiteral("rule 7");
    EXPECT_EQ(shown, want);
    EXPECT_TRUE(again.UserRuleSelected());
}

TEST_F(Issue22UserRules, NamesAreCheckedAndDeletingFreesTheSlot)
{
    TConvertRules rules;
    rules.Load();
    {
        DialogAnswers answers({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")});
        // A refused name gives -1 and stores nothing, so the next rule still gets position 11.
        // Names are compared without outer blanks, which makes " mine " a duplicate of "mine",
        // though the message shows it as typed.
        EXPECT_EQ(rules.AddRuleNamed(QStringLiteral("  "), Boxes(QStringLiteral("a"))), -1);
        EXPECT_EQ(rules.AddRuleNamed(QStringLiteral("mine"), Boxes(QStringLiteral("a"))), 11);
        EXPECT_EQ(rules.AddRuleNamed(QStringLiteral(" mine "), Boxes(QStringLiteral("b"))), -1);
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("ルール名の空白は指定できません。"),
                                              QStringLiteral("ルールを追加しました。"),
                                              QStringLiteral("ルール名【 mine 】は既に登録されています。")}));
    }
    // A user rule may carry a built-in rule's name; the user rule is the one it selects.
    {
        DialogAnswers answers({QStringLiteral("OK")});
        ASSERT_EQ(rules.AddRuleNamed(QStringLiteral("PHP"), Boxes(QStringLiteral("php!"))), 12);
    }
    EXPECT_EQ(rules.Select(12, {}).sRowSt, QStringLiteral("php!"));

    // The update asks first; No keeps the slot.
    rules.Select(11, {});
    {
        DialogAnswers answers({QStringLiteral("No")});
        EXPECT_FALSE(rules.UpdateRule(Boxes(QStringLiteral("changed"))));
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("ルール【mine】を更新しますか？")});
    }
    {
        // Yes answers the question, OK the message that follows the update.
        DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        EXPECT_TRUE(rules.UpdateRule(Boxes(QStringLiteral("changed"))));
    }
    TRuleDetails boxes;
    {
        DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        // After deleting, the selection falls back to the first rule, and its details are written
        // into boxes for display.
        EXPECT_TRUE(rules.DeleteRule(boxes));
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("ルール【mine】を削除しますか？"),
                                              QStringLiteral("ルールを削除しました。")}));
    }
    EXPECT_EQ(rules.ItemIndex(), 0);
    EXPECT_EQ(boxes, BuiltInRule(rtJAVA));
    EXPECT_FALSE(rules.UserRuleSelected());
    TConvertRules stored;
    stored.Load();
    EXPECT_EQ(stored.ItemIndex(), 0);
    // A deleted slot is stored as a default TRuleDetails and the later slots do not move up. PHP
    // stays in slot 1 but now stands at list position 11, so position minus 11 is not the slot
    // number once there is a gap.
    EXPECT_EQ(stored.RuleInf().wRuleDtl[0], TRuleDetails());
    EXPECT_EQ(stored.Entries().mid(11), QStringList{QStringLiteral("PHP")});
    // The freed first slot is reused, asked for by the input box.
    {
        DialogAnswers answers([](QWidget* dlg) {
            // AddRule opens two dialogs in turn. The one with the field named Edit asks for the
            // rule name; the other is the closing message and needs just OK.
            if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("Edit"))) {
                edit->setText(QStringLiteral("again"));
                testsupport::ClickButton(dlg, QStringLiteral("OK"));
            } else {
                testsupport::ClickButton(dlg, QStringLiteral("OK"));
            }
        });
        // The new rule fills slot 0 but is appended to the list behind PHP, hence 12.
        EXPECT_EQ(stored.AddRule(Boxes(QStringLiteral("z"))), 12);
    }
    EXPECT_EQ(stored.RuleInf().wRuleDtl[0].sRuleNm, QStringLiteral("again"));
}

// The working rule keeps the built-in rule's interpolation escapes, a user rule has none.
TEST_F(Issue22UserRules, WorkingRuleCarriesTheInterpolationEscapesOfTheBuiltInRule)
{
    TConvertRules rules;
    rules.Load();
    // The TRuleType value serves as the list position, since the built-in rules come first in the
    // same order.
    const TRuleDetails perl = rules.Select(rtPERL, {});
    EXPECT_EQ(ConvertToSource(QStringLiteral("@v"), rules.WorkingRule(perl)),
              QStringLiteral("$sql = $sql . \" \\@v\";"));
    {
        DialogAnswers answers({QStringLiteral("OK")});
        rules.AddRuleNamed(QStringLiteral("my perl"), perl);
    }
    // The same details now give another result, because WorkingRule goes by the current selection,
    // and AddRuleNamed has just moved it to the user rule.
    EXPECT_TRUE(rules.WorkingRule(perl).Interpolation.isEmpty());
}

}  // namespace
