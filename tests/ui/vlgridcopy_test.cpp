/*
 * Checks how grid values are written as tab-separated text and read back. Tables of cases drive
 * QuoteGridValue and ParseGridPaste one by one; a round trip then quotes awkward values, joins
 * them with tabs and expects the parser to return the same list. IsTabularPaste is tested for
 * which texts count as grid text. The tests work on plain strings and keep no state between them.
 */
#include "ui/vlgridcopy.h"

#include <gtest/gtest.h>

// The clipboard text format on its own: what the copy writes must be what the paste reads.

TEST(QuoteGridValue, QuotesOnlyValuesWithTabLineBreakOrQuote)
{
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"plain", QStringLiteral("abc"), QStringLiteral("abc")},
        {"blanks and commas stay bare", QStringLiteral("  a, b  "), QStringLiteral("  a, b  ")},
        {"empty", QString(), QString()},
        {"tab", QStringLiteral("a\tb"), QStringLiteral("\"a\tb\"")},
        {"line breaks kept inside the quotes", QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("\"a\r\nb\rc\nd\"")},
        {"quote doubled", QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
    };
    // The cases share one assertion, so the trace is what tells which of them failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteGridValue(c.in), c.out);
    }
}

// Each inner brace list is one record and its strings are the fields: {{"a", "b"}, {"c", "d"}}
// gives two records of two fields.
static std::vector<QStringList> Records(std::initializer_list<QStringList> List)
{
    return std::vector<QStringList>(List);
}

TEST(ParseGridPaste, ValuesFieldsAndLineEnds)
{
    const struct {
        const char* name;
        QString in;
        std::vector<QStringList> out;
    } cases[] = {
        {"one line without line end", QStringLiteral("a\tb"), Records({{"a", "b"}})},
        {"CR LF and LF both end a record", QStringLiteral("a\tb\r\nc\td\ne\tf\r\n"),
         Records({{"a", "b"}, {"c", "d"}, {"e", "f"}})},
        {"lone CR stays in the value", QStringLiteral("a\rb\tc\r\n"), Records({{"a\rb", "c"}})},
        {"blanks kept", QStringLiteral(" a \t b \r\n"), Records({{" a ", " b "}})},
        {"empty values", QStringLiteral("\t\r\n"), Records({{"", ""}})},
        {"one value", QStringLiteral("x\r\n"), Records({{"x"}})},
        {"quoted tab", QStringLiteral("\"a\tb\"\tc\r\n"), Records({{"a\tb", "c"}})},
        {"quoted doubled quote", QStringLiteral("\"a\"\"b\"\r\n"), Records({{"a\"b"}})},
        {"quote inside a bare value is text", QStringLiteral("a\"b\tc\r\n"), Records({{"a\"b", "c"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseGridPaste(c.in), c.out);
    }
}

TEST(ParseGridPaste, Issue20_ReadsBackEveryValueTheCopyQuotes)
{
    // The old paste closed a quoted value at its first inner quote, so a value holding a quote
    // and a TAB came back split into extra fields.
    const QStringList values = {
        QStringLiteral("he said \"x\"\tthen\nleft"), QStringLiteral("\""), QStringLiteral("\"\""),
        QStringLiteral("\"\t\""), QStringLiteral("a\"\r\nb"), QStringLiteral(" 日本語 😀 "), QString(),
    };
    QStringList quoted;
    for (const QString& v : values)
        quoted << QuoteGridValue(v);
    const QString line = quoted.join(QLatin1Char('\t'));
    // The first copy ends in CR LF and the second in nothing, so both ends of a record are read.
    // One value holds a CR LF of its own; taken as a record end it would give more than the two
    // records asserted next.
    const std::vector<QStringList> back = ParseGridPaste(line + QStringLiteral("\r\n") + line);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], values);
    EXPECT_EQ(back[1], values);
}

TEST(IsTabularPaste, NeedsTabOrCrLf)
{
    EXPECT_TRUE(IsTabularPaste(QStringLiteral("a\tb")));
    EXPECT_TRUE(IsTabularPaste(QStringLiteral("a\r\n")));
    // A lone LF does not make a text tabular, although ParseGridPaste ends a record at one:
    // ordinary text of several lines must not count as grid data.
    EXPECT_FALSE(IsTabularPaste(QStringLiteral("a\nb")));
    EXPECT_FALSE(IsTabularPaste(QStringLiteral("plain")));
}
