// The server is the judge of formatting: under every option set the formatted statement must
// read to the server as the statement did (its digest and its error), and under the options that
// leave names alone nothing may differ at all. The statements come from the server's own test
// suite, from the statement maker of the token tests and from the cases reported against the
// formatter.

#include "formatdigest.h"
#include "mysqltestcorpus.h"

#include "sqltext/formattokens.h"
#include "sqltext/vlkeyword.h"
#include "sqltext/vlformat.h"

#include "support/property.h"
#include "support/server.h"

#include <QHash>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using formatdigest::Outcome;
using formattokens::Settings;

// Statements that act on the session or the server whatever the account may do, those that only
// wait or loop (no time limit stops a compound statement's loop), and those that read the
// statement history, which the judge's own statements change between two readings.
bool Excluded(const QString& statement)
{
    const QString s = statement.trimmed().toLower();
    for (const char* first : {"kill", "shutdown", "repeat", "while", "loop"}) {
        if (s.startsWith(QLatin1String(first)))
            return true;
    }
    return s.contains(QLatin1String("sleep(")) || s.contains(QLatin1String("benchmark(")) ||
           s.contains(QLatin1String("performance_schema"));
}

class FormatDigestTest : public testsupport::ScratchDatabaseTest {
protected:
    FormatDigestTest() : ScratchDatabaseTest("vlm_fmtdigest") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_judge.emplace(m_database);
        ASSERT_EQ(m_judge->Error().toStdString(), "") << "the judging account cannot be made";
    }

    void TearDown() override
    {
        m_judge.reset();
        ScratchDatabaseTest::TearDown();
    }

    // The server's reading of a statement, asked once per text (a copy: the cache may grow).
    Outcome Read(const QString& statement)
    {
        auto it = m_read.constFind(statement);
        if (it != m_read.constEnd())
            return *it;
        const Outcome o = m_judge->Run(statement);
        m_read.insert(statement, o);
        return o;
    }

    // What differs between the statements of two scripts as the server reads them; empty when
    // nothing does. A script of one statement is sent whole: its ";" may stand inside a body.
    std::string ScriptDifference(const QString& script, const QString& formatted, const Settings& s, bool split)
    {
        const QStringList before = split ? formatdigest::ScriptStatements(script) : QStringList{script};
        const QStringList after = split ? formatdigest::ScriptStatements(formatted) : QStringList{formatted};
        if (before.size() != after.size())
            return "the script is cut into " + std::to_string(before.size()) + " statements, the formatted one into " +
                   std::to_string(after.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (before[i] == after[i])
                continue;
            const std::string diff = formatdigest::Difference(Read(before[i]), Read(after[i]), s.namesChangeCase);
            if (!diff.empty())
                return "statement " + std::to_string(i + 1) + ": " + diff;
        }
        return {};
    }

    // Formats every script under every option set and has the server read both; fails with the
    // first few that read differently.
    void ExpectReadAsWritten(const std::vector<QString>& scripts, bool split,
                             const std::function<formattokens::CaseRule(size_t, bool)>& rule)
    {
        for (const Settings& s : formattokens::SettingsToTry()) {
            SCOPED_TRACE(s.name);
            int changed = 0;
            std::string first;
            for (size_t i = 0; i < scripts.size(); ++i) {
                const QString& script = scripts[i];
                const QString formatted = FormatSQL(script, s.option);
                std::string diff = ScriptDifference(script, formatted, s, split);
                // The server cannot see a literal's text in the digest: the tokens read on
                // their own must be the same too.
                if (diff.empty())
                    diff = formattokens::Difference(script, formatted, rule(i, s.namesChangeCase));
                if (!diff.empty() && ++changed <= 5)
                    first += "--- input:\n" + formattokens::Shown(script).toStdString() + "\n--- formatted:\n" +
                             formattokens::Shown(formatted).toStdString() + "\n" + diff + "\n\n";
            }
            EXPECT_EQ(changed, 0) << "of " << scripts.size() << " scripts\n" << first;
        }
    }

    std::optional<formatdigest::Judge> m_judge;
    QHash<QString, Outcome> m_read;
};

// The cases reported against the formatter, each under every option set. The judge must first
// see each kind of change the formatter once made.
TEST_F(FormatDigestTest, Issue122_ReportedStatementsReadAsWritten)
{
    const struct {
        const char* original;
        const char* changed;
    } seen[] = {
        {"select count(*) from log", "SELECT count(*) FROM LOG"},
        {"select count(*) from user", "SELECT count(*) FROM USER"},
        {"select x*/* c */2", "select x * /* c * /2"},
        {"select @'q v'", "select @ 'q v'"},
        {"select y|1e-3", "select y|1e - 3"},
        {"select 0x1F", "select 0X1F"},
        {"select percentile_cont(0.5) within group (order by a) from t",
         "select percentile_cont(0.5) within group by (order by a) from t"},
        {"select 'a  b'", "select 'a b'"},
    };
    for (const auto& c : seen) {
        const QString original = QString::fromUtf8(c.original), changed = QString::fromUtf8(c.changed);
        const std::string server = formatdigest::Difference(Read(original), Read(changed), false);
        const std::string tokens = formattokens::Difference(original, changed, formattokens::CaseRule{{}, {}, true});
        ASSERT_FALSE(server.empty() && tokens.empty()) << c.original << " and " << c.changed << " read alike";
    }
    ASSERT_EQ(formatdigest::Difference(Read(QStringLiteral("select x*/*c*/2")), Read(QStringLiteral("SELECT x */*c*/ 2")),
                                       false),
              "");

    // Keywords are written in upper case here, names in lower case.
    const std::vector<QString> cases = {
        QStringLiteral("SELECT count(*) FROM log"),
        QStringLiteral("SELECT a, new, old FROM user JOIN status ON user.id = status.id WHERE initial = 1"),
        QStringLiteral("SELECT x*/* c */2 FROM t"),
        QStringLiteral("SELECT @'q v', @\"w\", @`a b` FROM t WHERE a = @'q v'"),
        QStringLiteral("SELECT y|1e-3, y&1e-3, y^1e-3 FROM t WHERE a = y|1e-3"),
        QStringLiteral("SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY a) OVER (PARTITION BY b) FROM t"),
        QStringLiteral("SELECT sum(a) OVER (PARTITION BY b ORDER BY c ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT "
                       "ROW EXCLUDE GROUP), count(*) OVER (PARTITION BY b) FROM t GROUP BY a, b"),
        QStringLiteral("SELECT 0x1F, y|0x1F, X'1F' FROM t WHERE b = 0x1F"),
        QStringLiteral("SELECT 1;\nDELIMITER $$\nSELECT a FROM t$$\nDELIMITER ;\nSELECT 2"),
        QStringLiteral("SELECT 1; -- c\n-- routines\nDELIMITER $$\nSELECT a FROM t WHERE b = 1$$\n-- back\n  DELIMITER ;\n"
                       "\\d //\nSELECT 2//"),
        QStringLiteral("CREATE USER 'u'@'h'"),
        QStringLiteral("SELECT count(*), count (a), max (b) FROM t WHERE c = max(d) GROUP BY e HAVING sum (f) > 1"),
        QStringLiteral("INSERT INTO t SET a = now(), b = CAST(1 AS CHAR(1)), c = now ()"),
        // END closes a CASE only at the CASE's own depth and never in a CASE statement's branch.
        QStringLiteral("UPDATE t SET a = CASE WHEN end != 1 THEN (SELECT DISTINCT 'x' end, 'y' t FROM u) ELSE 1 END"),
        QStringLiteral("SELECT a FROM t WHERE x = CASE WHEN a THEN b ELSE NULL END &CASE WHEN c THEN name ELSE 1 END"),
        QStringLiteral("DELIMITER $$\nCREATE PROCEDURE p() BEGIN CASE WHEN a THEN SELECT b end FROM t; END CASE; "
                       "END$$\nDELIMITER ;"),
    };
    ExpectReadAsWritten(cases, true, [&](size_t i, bool namesChangeCase) {
        formattokens::CaseRule rule;
        for (const formattokens::Token& t : formattokens::ServerTokens(cases[i])) {
            if (t.kind == formattokens::Kind::Word && t.text == t.text.toUpper() && t.text != t.text.toLower())
                rule.keywordAt.insert(t.pos);
        }
        rule.namesChangeCase = namesChangeCase;
        return rule;
    });
}

// Scripts of the token tests' statement maker: every literal, comment and operator form, names
// that are keywords elsewhere, window functions, stored programs between DELIMITER lines. A fixed
// share of the 1,500 in the test run; all of them, from a new seed, in the property run.
TEST_F(FormatDigestTest, Issue122_GeneratedScriptsReadAsWritten)
{
    const testsupport::PropertyCases run("FormatDigestTest.Issue122_GeneratedScriptsReadAsWritten", 142);
    std::vector<QString> scripts;
    std::vector<formattokens::StatementMaker> makers;
    for (const std::uint32_t seed : run.Seeds(1500, 600)) {
        makers.emplace_back(seed);
        scripts.push_back(makers.back().Script());
    }
    ExpectReadAsWritten(scripts, true, [&](size_t i, bool namesChangeCase) { return makers[i].Rule(namesChangeCase); });
}

// Every word of the keyword list written as a name: where the formatter changes its case, the
// server must refuse the word as a name wherever a name can stand.
TEST_F(FormatDigestTest, Issue122_KeywordsChangeCaseOnlyWhereNoNameCanStand)
{
    const char* const positions[] = {"SELECT a FROM %1", "SELECT %1 FROM t", "SELECT a FROM t %1",
                                     "SELECT a FROM t WHERE %1 = 1", "UPDATE t SET %1 = 1",
                                     "INSERT INTO %1 (a) VALUES (1)", "CREATE TABLE t (%1 INT)"};
    const char* const names[] = {"CREATE TABLE %1 (a INT)", "SELECT 1 AS %1", "SELECT a FROM t %1",
                                 "CREATE TABLE t9 (%1 INT)", "SELECT %1.a FROM t %1"};
    QHash<QString, bool> refused;
    const auto refusedAsName = [&](const QString& word) {
        auto it = refused.constFind(word);
        if (it != refused.constEnd())
            return *it;
        bool all = true;
        for (const char* n : names)
            all = all && Read(QString::fromLatin1(n).arg(word)).error == 1064;
        refused.insert(word, all);
        return all;
    };
    QStringList keywords;
    LoadMySQLKeywords(keywords);
    std::string wrong;
    int count = 0;
    for (const Settings& s : formattokens::SettingsToTry()) {
        if (s.namesChangeCase)
            continue;
        for (const QString& keyword : keywords) {
            // Written in the case the keyword case setting would not give it.
            const QString word = s.option.ReserveTrans == 1 ? keyword : keyword.toLower();
            for (const char* p : positions) {
                const QString statement = QString::fromLatin1(p).arg(word);
                const QString formatted = FormatSQL(statement, s.option);
                bool changed = false;
                for (const formattokens::Token& t : formattokens::ServerTokens(formatted))
                    changed = changed || (t.text.compare(word, Qt::CaseInsensitive) == 0 && t.text != word);
                if (changed && !refusedAsName(keyword) && ++count <= 20)
                    wrong += std::string(s.name) + ": " + formatted.toStdString() + "\n";
            }
        }
    }
    EXPECT_EQ(count, 0) << "names whose case the formatter changed, the first ones:\n" << wrong;
}

// Statements of the server's own test suite, sampled with a fixed seed; in the property run, or
// with VLM_FORMAT_CORPUS=all (bench/sqlformat_corpus.sh), every one of them.
TEST_F(FormatDigestTest, Issue122_SuiteStatementsReadAsWritten)
{
    const testsupport::PropertyCases run("FormatDigestTest.Issue122_SuiteStatementsReadAsWritten", 122);
    const bool every = run.Whole() || qEnvironmentVariable("VLM_FORMAT_CORPUS") == QLatin1String("all");
    // The suite is some 8,000 files; the share is drawn from a share of them, which is all it reads.
    const QStringList files = mysqltestcorpus::Files(mysqltestcorpus::DefaultRoot());
    QStringList read;
    for (const size_t i : run.Take(size_t(files.size()), every ? size_t(files.size()) : 200))
        read << files[qsizetype(i)];
    const std::vector<QString> all = mysqltestcorpus::Statements(read);
    ASSERT_FALSE(all.empty()) << "the server's test suite is not installed under "
                              << mysqltestcorpus::DefaultRoot().toStdString() << " (scripts/setup installs mariadb-test-data)";
    std::vector<QString> usable;
    for (const QString& s : all) {
        if (!Excluded(s))
            usable.push_back(s);
    }
    const std::vector<QString> sample = mysqltestcorpus::Sample(usable, every ? usable.size() : 600, run.Seed());
    // Which words are keywords is the server's to say here: the tokens' check leaves case alone.
    ExpectReadAsWritten(sample, false, [](size_t, bool) { return formattokens::CaseRule{{}, {}, true}; });
}

}  // namespace
