#include "core/scramble.h"

#include <gtest/gtest.h>

namespace {

TEST(ScramblePassword, LengthsFollowThePaddedSize)
{
    struct Case {
        QByteArray password;
        qsizetype length;
    };
    for (const Case& c : {Case{"secret12", 132}, Case{QByteArray(64, 'x'), 132},
                          Case{QByteArray(65, 'x'), 134}, Case{QByteArray(100, 'p'), 204},
                          Case{"", 0}}) {
        const QByteArray s = ScramblePassword(c.password);
        EXPECT_EQ(s.size(), c.length) << c.password.size();
        EXPECT_EQ(UnscramblePassword(s), c.password);
    }
}

TEST(ScramblePassword, TwoScramblesDifferAndBothComeBack)
{
    const QByteArray pw = "Tiger!23";
    QByteArray first = ScramblePassword(pw);
    // The key and the fillers are random; a few tries rule out a chance match.
    bool differs = false;
    for (int i = 0; i < 5 && !differs; ++i) {
        const QByteArray again = ScramblePassword(pw);
        EXPECT_EQ(UnscramblePassword(again), pw);
        differs = again != first;
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(UnscramblePassword(first), pw);
    // Only the sixteen symbols appear.
    QByteArray symbols;
    for (int i = 0; i < 50; ++i)
        for (char c : ScramblePassword(QByteArray(70, char(i * 5))))
            if (!symbols.contains(c))
                symbols.append(c);
    EXPECT_EQ(symbols.size(), 16);
}

TEST(ScramblePassword, EveryByteValueRoundTrips)
{
    QByteArray all;
    for (int b = 33; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(UnscramblePassword(ScramblePassword(all)), all);
}

TEST(UnscramblePassword, EdgeCases)
{
    EXPECT_EQ(UnscramblePassword(QByteArray()), QByteArray());
    EXPECT_EQ(UnscramblePassword(QByteArray("Gk3Rw")), QByteArray());
    EXPECT_EQ(UnscramblePassword(ScramblePassword(QByteArray(" pw "))), QByteArray("pw"));
}

// A value typed into the store by hand is read by the same layout as a scrambled one: the key at
// the middle, each byte from the symbols either side of it; symbols outside the alphabet count 0.
TEST(UnscramblePassword, HandTypedTextGivesTheBytesItsLayoutSpells)
{
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray expected;
    };
    const Case cases[] = {
        // No symbol of the alphabet: key 0, every half (0 - 0 - i) mod 16.
        {"no alphabet symbol", "zzzzzzzz", "\xEE\xDD"},
        // Key G (1); bytes 0x12 from R and w, 0xE2 from k and T; the leading control byte goes.
        {"alphabet symbols", "zkRGzwTz", "\xE2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnscramblePassword(c.text), c.expected);
    }
}

TEST(ScramblePassword, TextGoesThroughTheJapaneseCodePage)
{
    const QString pw = QStringLiteral("パスワード1");
    const QString s = ScramblePassword(pw);
    // Each character is two bytes in the code page: 11 bytes, padded to 64.
    EXPECT_EQ(s.size(), 132);
    EXPECT_EQ(UnscramblePassword(s), pw);
}

}  // namespace
