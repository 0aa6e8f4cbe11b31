// Formatting lays text out and changes nothing the server reads: over generated statements, the
// tokens as the server's lexer sees them (comments and blanks dropped) are the same before and
// after, apart from the letter case of the words the statement maker wrote as keywords (never
// the words it wrote as names, even those that are keywords elsewhere).
#include "sqltext/formattokens.h"
#include "support/property.h"

#include <gtest/gtest.h>

using namespace formattokens;

// The server's reading that the comparison relies on.
TEST(FormatSQLTokens, TheTestLexerReadsAsTheServer)
{
    const auto texts = [](const QString& s) {
        QStringList l;
        for (const Token& t : ServerTokens(s))
            l << t.text;
        return l.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(texts(QStringLiteral("select 'it''s' 'ok', \"a\\\"b\" from `x``y`.t")),
              "select|'it''s'|'ok'|,|\"a\\\"b\"|from|`x``y`|.|t");
    EXPECT_EQ(texts(QStringLiteral("a<=>b # c\rd\ne -- f\ng--1 /* h */ 1.5e3 1abc")),
              "a|<=>|b|e|g|-|-|1|1.5e3|1abc");
    EXPECT_EQ(texts(QStringLiteral("x := 1 -- ")), "x|:=|1");
    EXPECT_EQ(texts(QStringLiteral("x'41' X'4a' 0x41 0X41 b'01' 0b01 0b2 N'a''b' _utf8mb4'x' _latin1 'y' n 'z'")),
              "x'41'|X'4a'|0x41|0X41|b'01'|0b01|0b2|N'a''b'|_utf8mb4'x'|_latin1|'y'|n|'z'");
    EXPECT_EQ(texts(QStringLiteral("a or/*!50001 b --1*/c /*M!100100 d*/ /* e */--\tf")),
              "a|or|/*!50001|b|-|-|1|*/|c|/*M!100100|d|*/");
}

// Cases that changed statements before: each stays what it was.
TEST(FormatSQLTokens, KnownChangesOfMeaning)
{
    const char* const cases[] = {
        "delete t from t left join u on u.id = t.id where u.id is null",
        "update t left join u on u.id = t.id set t.a = 1 where u.id is null",
        "select 'it''s' 'ok'",
        "select 'a\r\nb\n  c' from t",
        "insert into t (a) values ('x\r\n  y')",
        "update t set a = 'p\r\n    q' where id = 1",
        "select a # note\rfrom t\nfrom u",
        "select a -- note\rwhere b\nfrom u",
        "select a from t where b = 'x' 'y' and c = \"p\" \"q\"",
        "select a from t where x = case when a then b else c end - - 1",
        "select a from t where (b between 0 and c)",
        "select 2.5E-2, 1e-3 from t",
        "select a\n/\nb from t",
        "select * from t where id = 1 or --1",
        "select a from t where b = 1 or --1 and c = 'it''s -- ok' or d = --x",
        "update t set a = 1--1, b = 2---- x\n where c = 3",
        "select x'41', X'4a', b'01', N'abc', _utf8mb4'日本', 0x41, 0b01 from t where a = x'41' and b = n'x'",
        "update t set a = N'x', b = _latin1\"y\" where c = b'1'",
        "select a from t where b = 1 OR/*!50001 c = 2 AND*/ d = 3",
        "select/*!40001 SQL_NO_CACHE*/a from t where b = 1 and/*M!100100 c = 2 or*/d = 4",
        "select a from t group /*!50001 by*/ a order/*M! by */b",
        "select a from t where b = \\n\r'x' or c = \\n'y'",
        "select a from t where b = 1 or -- no more",
        "insert into t (a) values (1) -- ; insert\ninto u (a) values (2)",
        // A THEN or ELSE that is no branch of IF or CASE (the CASE is in a comment): the word after
        // it is a name.
        "select a -- c, case when x\n<= b then name end from t",
        "select a from t where b else status",
        "select a from t where b loop status",
        "select a from t where b repeat status",
    };
    // The keywords of the statements above; every other word is a name or a literal's prefix.
    CaseRule rule;
    for (const char* k : {"AND", "BETWEEN", "BY", "CASE", "DELETE", "ELSE", "END", "FROM", "GROUP", "INSERT", "INTO", "IS",
                          "JOIN", "LEFT", "NULL", "ON", "OR", "ORDER", "SELECT", "SET", "THEN", "UPDATE", "VALUES",
                          "WHEN", "WHERE"})
        rule.keywords.insert(QString::fromLatin1(k));
    for (const Settings& s : SettingsToTry()) {
        rule.namesChangeCase = s.namesChangeCase;
        for (const char* c : cases) {
            const QString text = QString::fromUtf8(c);
            const std::string diff = Difference(text, FormatSQL(text, s.option), rule);
            EXPECT_TRUE(diff.empty()) << s.name << "\n" << diff;
        }
    }
}

// Generated scripts under three settings: none changes its tokens. A fixed share of the 5,000 in
// the test run; all of them, from a new seed, in the property run.
TEST(FormatSQLTokens, GeneratedStatementsKeepTheirTokens)
{
    const testsupport::PropertyCases run("FormatSQLTokens.GeneratedStatementsKeepTheirTokens", 5000);
    const std::vector<std::uint32_t> seeds = run.Seeds(5000, 500);
    for (const Settings& s : SettingsToTry()) {
        SCOPED_TRACE(s.name);
        int changed = 0;
        std::string first;
        for (const std::uint32_t seed : seeds) {
            StatementMaker maker{seed};
            const QString text = maker.Script();
            const std::string diff = Difference(text, FormatSQL(text, s.option), maker.Rule(s.namesChangeCase));
            if (!diff.empty() && ++changed <= 3)
                first += "seed " + std::to_string(seed) + ": " + diff + "\n";
        }
        EXPECT_EQ(changed, 0) << "of " << seeds.size() << " scripts\n" << first;
    }
}
