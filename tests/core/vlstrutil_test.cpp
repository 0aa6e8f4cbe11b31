#include "core/vlstrutil.h"

#include "core/typedname.h"

#include "core/vloption.h"
#include "support/optionguard.h"

#include <QLocale>
#include <QSet>

#include <optional>

#include <unicode/uchar.h>

#include <gtest/gtest.h>

namespace {

using testsupport::OptionGuard;

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(QuoteIdentifierIfNeeded, QuotesOnlyWhatTheServerWouldNotReadBackBare)
{
    OptionGuard guard;
    G_Option.UseUpperName = false;
    const TextCase cases[] = {
        {"plain_name", "plain_name"},
        {"t1", "t1"},
        {"$cost", "$cost"},
        // Bare, the server splits them under cp932, sjis, gbk or big5.
        {"日本語テーブル", "`日本語テーブル`"},
        {"ｶﾞｷﾞ", "`ｶﾞｷﾞ`"},
        {"café", "`café`"},
        {"", ""},
        {"Mixed", "`Mixed`"},
        {"ａｂＣ", "`ａｂＣ`"},
        {"a-b", "`a-b`"},
        {"with blank", "`with blank`"},
        {" lead", "` lead`"},
        {"a@b", "`a@b`"},
        {"a=b", "`a=b`"},
        {"f(x)", "`f(x)`"},
        {"全角（括弧）", "`全角（括弧）`"},
        {"semi;colon", "`semi;colon`"},
        {"dot.name", "`dot.name`"},
        {"it's", "`it's`"},
        {"back\\slash", "`back\\slash`"},
        {"tick`in", "`tick``in`"},
        {"`quoted`", "```quoted```"},
        {"Up`per", "`Up``per`"},
        {"１２３", "`１２３`"},
        {"123", "`123`"},
        {"1e5", "`1e5`"},
        {"0x1f", "`0x1f`"},
        {"0b01", "`0b01`"},
        {"123abc", "123abc"},
        {"order", "`order`"},
        {"select", "`select`"},
        // Reserved by MariaDB only.
        {"current_role", "`current_role`"},
        {"page_checksum", "`page_checksum`"},
        {"portion", "`portion`"},
        {"tab\there", "`tab\there`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(QuoteIdentifierIfNeeded(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(QuoteIdentifierIfNeeded, UseUpperNameQuotesEveryName)
{
    OptionGuard guard;
    G_Option.UseUpperName = true;
    EXPECT_EQ(QuoteIdentifierIfNeeded(QStringLiteral("plain")), QStringLiteral("`plain`"));
    EXPECT_EQ(QuoteIdentifierIfNeeded(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
}

TEST(UnquoteIdentifier, UndoesTheQuoting)
{
    const TextCase cases[] = {
        {"`Up``per`", "Up`per"},
        {"`a`.`b`", "a"},
        {"plain", "plain"},
        {"`open", "open"},
        {"```quoted```", "`quoted`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(UnquoteIdentifier(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
    for (const char* name : {"Mixed", "tick`in", "`x`", "a b"})
        EXPECT_EQ(UnquoteIdentifier(QuoteIdentifierIfNeeded(QString::fromUtf8(name))), QString::fromUtf8(name));
}

TEST(QuoteString, DoublesQuotesAndBackslashes)
{
    const TextCase cases[] = {
        {"abc", "'abc'"},
        {"it's", "'it''s'"},
        {"ends\\", "'ends\\\\'"},
        {"\\'; drop table t; --", "'\\\\''; drop table t; --'"},
        {"", "''"},
        {"日本語", "'日本語'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(QuoteString(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(QuoteString, Issue54_UnderNoBackslashEscapesABackslashStaysSingle)
{
    const TextCase cases[] = {
        {"e\\f", "'e\\f'"},
        {"ends\\", "'ends\\'"},
        {"it's \\", "'it''s \\'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(QuoteString(QString::fromUtf8(c.input), false), QString::fromUtf8(c.expected));
        EXPECT_EQ(QuoteString(QString::fromUtf8(c.input), true), QuoteString(QString::fromUtf8(c.input)));
    }
}

TEST(BacktickUserHost, QuotesUserAndHostEachOnTheirOwn)
{
    const TextCase cases[] = {
        {"'root'@'localhost'", "`root`@`localhost`"},
        {"'app'@'%'", "`app`@`%`"},
        {"'o''neil'@'h'", "`o'neil`@`h`"},
        {"'a'b'@'h'", "`a'b`@`h`"},
        {"'tick`u'@'h`x'", "`tick``u`@`h``x`"},
        {"root@localhost", "root@localhost"},
        {"'root'", "'root'"},
        {"`root`@`h`", "`root`@`h`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(BacktickUserHost(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(TextHelpers, TrimmingRangesAndMembership)
{
    EXPECT_EQ(TrimWhite(QStringLiteral("\f\t a \r\n")), QStringLiteral("\f\t a"));
    EXPECT_EQ(TrimTrailingChar(QStringLiteral(" abc; "), u';'), QStringLiteral("abc"));
    EXPECT_EQ(TrimTrailingChar(QStringLiteral("abc;;"), u';'), QStringLiteral("abc;"));
    EXPECT_EQ(TrimTrailingChar(QString(), u';'), QString());
    EXPECT_EQ(CopyRange(QStringLiteral("abcdef"), 2, 4), QStringLiteral("bcd"));
    EXPECT_EQ(CopyRange(QStringLiteral("abcdef"), 4, 3), QString());
    EXPECT_EQ(CopyRange(QStringLiteral("abc"), 2, 10), QStringLiteral("bc"));
    EXPECT_EQ(PosFrom("b", "abcb", 1), 2);
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("b", "abcb", 5), 0);
    EXPECT_EQ(PosFrom("x", "abcb", 1), 0);
    const QStringList items = {QStringLiteral("AB"), QString(), QStringLiteral("cd")};
    EXPECT_TRUE(IsInStringArray(QStringLiteral("AB"), items));
    EXPECT_FALSE(IsInStringArray(QStringLiteral("ab"), items));
    EXPECT_TRUE(IsInStringArrayEx(QStringLiteral("xcdx"), items, false));
    EXPECT_FALSE(IsInStringArrayEx(QStringLiteral("xyz"), items, false));
    EXPECT_FALSE(IsInStringArrayEx(QStringLiteral("xcdx"), items, true));
}

TEST(DisplayWidth, CountsHalfAndFullWidthUnits)
{
    EXPECT_EQ(DisplayWidth(QStringLiteral("ｱｲｳ")), 3);
    EXPECT_EQ(DisplayWidth(QStringLiteral("アイウ")), 6);
    EXPECT_EQ(DisplayWidth(QStringLiteral("a b")), 3);
    EXPECT_EQ(DisplayWidth(QStringLiteral("\t")), 2);
}

TEST(StrToHexBytes, CutsOrPadsToTheLimit)
{
    EXPECT_EQ(StrToHexBytes(QStringLiteral("A"), -1), QStringLiteral("4100"));
    EXPECT_EQ(StrToHexBytes(QStringLiteral("A"), 1), QStringLiteral("41"));
    EXPECT_EQ(StrToHexBytes(QStringLiteral("A"), 3), QStringLiteral("410000"));
    EXPECT_EQ(StrToHexBytes(QStringLiteral("あ"), -1), QStringLiteral("4230"));
}

TEST(FullHalfWidth, MapsAsciiBlankAndKatakanaWithSoundMarks)
{
    const TextCase pairs[] = {
        // half width, full width
        {"Az09!~", "Ａｚ０９！～"},
        {"a b", "ａ\u3000ｂ"},
        {"ｱｲｳ", "アイウ"},
        {"ｶﾞｷﾞﾊﾟﾎﾟｳﾞﾜﾞｦﾞ", "ガギパポヴヷヺ"},
        {"ｯｬｰ｡｢｣､･", "ッャー。「」、・"},
        {"\\", "＼"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.input);
        const QString half = QString::fromUtf8(p.input);
        const QString full = QString::fromUtf8(p.expected);
        EXPECT_EQ(ToFullWidth(half), full);
        EXPECT_EQ(ToHalfWidth(full), half);
    }
    // Marks without a base that takes them stay separate; text without a counterpart stays.
    EXPECT_EQ(ToFullWidth(QStringLiteral("ｱﾞﾞ")), QStringLiteral("ア゛゛"));
    EXPECT_EQ(ToHalfWidth(QStringLiteral("ひらがな漢字ヶ")), QStringLiteral("ひらがな漢字ヶ"));
    EXPECT_EQ(ToHalfWidth(QStringLiteral("カ\u3099")), QStringLiteral("ｶﾞ"));
    // The half-width form may be longer than its source.
    EXPECT_EQ(ToHalfWidth(QStringLiteral("ガ")).size(), 2);
}

TEST(StripRemarkLines, DropsRemarksAndUntabsSelects)
{
    QStringList lines = {QStringLiteral("REM head"), QString(), QStringLiteral("  select\ta"),
                         QStringLiteral("from\tt"), QStringLiteral("remark tail"),
                         QStringLiteral("REM")};
    StripRemarkLines(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("  select a"), QStringLiteral("from t")}));

    QStringList notSelect = {QStringLiteral("REMOVE\tx"), QStringLiteral("create\tview")};
    StripRemarkLines(notSelect);
    EXPECT_EQ(notSelect, (QStringList{QStringLiteral("REMOVE\tx"), QStringLiteral("create\tview")}));

    QStringList onlyRemarks = {QStringLiteral("rem\tx"), QStringLiteral(" \t"), QStringLiteral("REMARK")};
    StripRemarkLines(onlyRemarks);
    EXPECT_TRUE(onlyRemarks.isEmpty());
}

TEST(RemoveEmptyLines, FollowsTheScriptOption)
{
    OptionGuard guard;
    const QStringList source = {QStringLiteral("a"), QString(), QStringLiteral(" "), QString()};
    QStringList lines = source;
    G_ScriptOption.NullLine = false;
    RemoveEmptyLines(lines);
    EXPECT_EQ(lines, source);
    G_ScriptOption.NullLine = true;
    RemoveEmptyLines(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral(" ")}));
}

TEST(ObjectType, CodesAndNamesShareOneTable)
{
    EXPECT_EQ(ObjectTypeCode(QStringLiteral("table")), 46);
    EXPECT_EQ(ObjectTypeCode(QStringLiteral("Materialized View Log")), 63);
    EXPECT_EQ(ObjectTypeCode(QStringLiteral("EVENT")), -1);
    EXPECT_EQ(ObjectTypeName(139), QStringLiteral("COLUMN"));
    EXPECT_EQ(ObjectTypeName(4), QStringLiteral("USER"));
    EXPECT_EQ(ObjectTypeName(72), QString());
    for (int code = 0; code < 200; ++code) {
        const QString name = ObjectTypeName(code);
        if (!name.isEmpty() && code != 4) {
            EXPECT_EQ(ObjectTypeCode(name), code) << name.toStdString();
        }
    }
}

TEST(FormatNumberString, GroupsIntegersAndKeepsDecimals)
{
    // Expected texts are written with "," "." "-" and turned into the locale's signs.
    const QLocale locale;
    auto localized = [&](const char* text) {
        QString r;
        for (const char* c = text; *c; ++c) {
            if (*c == ',')
                r += locale.groupSeparator();
            else if (*c == '.')
                r += locale.decimalPoint();
            else if (*c == '-')
                r += locale.negativeSign();
            else
                r += QLatin1Char(*c);
        }
        return r;
    };
    const TextCase numbers[] = {
        {"1234567", "1,234,567"},
        {"-1234.5", "-1,234.5"},
        {"1234.125", "1,234.125"},
        {"1.50", "1.50"},
        {"12.0000", "12.0000"},
        {"-0.000", "0.000"},
        {"-0.010", "-0.010"},
        {"+999", "999"},
        {"0012", "12"},
        {".5", "0.5"},
        {"12345678901234567890123.0001", "12,345,678,901,234,567,890,123.0001"},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(FormatNumberString(QString::fromUtf8(c.input)), localized(c.expected));
    }
    for (const char* text : {"abc", "1e5", "", ".", "1,000", "12a", " 1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormatNumberString(QString::fromUtf8(text)), QString::fromUtf8(text));
    }
}

TEST(VarConversions, FallBackToTheDefault)
{
    EXPECT_EQ(VarToFloatDef(QVariant(QStringLiteral("2.5")), 1), 2.5);
    EXPECT_EQ(VarToFloatDef(QVariant(QStringLiteral("x")), 1), 1);
    EXPECT_EQ(VarToFloatDef(QVariant(), 1), 1);
    EXPECT_EQ(VarToIntDef(QVariant(42), 0), 42);
    EXPECT_EQ(VarToIntDef(QVariant(QStringLiteral("4x")), 7), 7);
    EXPECT_EQ(VarToIntDef(QVariant(QMetaType(QMetaType::Int)), 7), 7);
    const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(VarToDateTimeDef(QVariant(QStringLiteral("2024/02/29 13:14:15")), def),
              QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    EXPECT_EQ(VarToDateTimeDef(QVariant(QStringLiteral("2024-02-30")), def), def);
    EXPECT_EQ(VarToDateTimeDef(QVariant(2.5), def), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
}

}  // namespace

// What Unicode says reads as nothing or as something else, asked in a way the code under test
// does not: Qt's own character tables for the format characters and the separators, and the
// characters' names (ICU's name table) for the default-ignorable marks and letters that are
// neither — the variation selectors, the fillers, the grapheme joiner, the Khmer inherent vowels
// and the tags. Unassigned code points are not judged (nil: no answer).
static std::optional<bool> UnicodeReadsAsNothing(char32_t C)
{
    const QChar::Category category = QChar::category(C);
    if (category == QChar::Other_NotAssigned || category == QChar::Other_Surrogate)
        return std::nullopt;
    if (category == QChar::Other_Format || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
        return true;
    char name[128] = {};
    UErrorCode error = U_ZERO_ERROR;
    u_charName(UChar32(C), U_UNICODE_CHAR_NAME, name, sizeof name, &error);
    const QByteArray n(name);
    return n.contains("VARIATION SELECTOR") || (n.startsWith("HANGUL") && n.contains("FILLER")) || n.contains("HALFWIDTH HANGUL FILLER") || n == "COMBINING GRAPHEME JOINER"
           || n.startsWith("KHMER VOWEL INHERENT") || n.startsWith("TAG ");
}

// The character itself (QString::fromUcs4 would take U+FEFF first for a byte-order mark).
static QString Ch(char32_t C)
{
    if (C < 0x10000)
        return QString(QChar(char16_t(C)));
    const QChar pair[2] = {QChar(QChar::highSurrogate(C)), QChar(QChar::lowSurrogate(C))};
    return QString(pair, 2);
}

static QString CodeOf(char32_t C)
{
    return QStringLiteral("<U+%1>").arg(uint(C), 4, 16, QLatin1Char('0')).toUpper();
}

// Every character Unicode reads as nothing — in every plane, a pair of surrogates read as the
// character it makes — shows as "<U+XXXX>"; every other assigned character stays as it is, and a
// name without one comes back unchanged. The issue's own cases are among them.
TEST(VisibleControls, Issue158_EveryCharacterUnicodeReadsAsNothingShowsItsCode)
{
    int shown = 0;
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        const std::optional<bool> invisible = UnicodeReadsAsNothing(c);
        if (!invisible)
            continue;
        const QString name = QStringLiteral("a") + Ch(c) + QStringLiteral("b");
        if (*invisible) {
            ++shown;
            EXPECT_EQ(VisibleControls(name), QStringLiteral("a") + CodeOf(c) + QStringLiteral("b")) << std::hex << uint(c);
        } else if (VisibleControls(name) != name) {
            ADD_FAILURE() << "shown as a control: " << std::hex << uint(c);
        }
    }
    EXPECT_GE(shown, 400);  // the format characters, 256 variation selectors, 97 tags, the fillers
    for (const char32_t c : {0x00AD, 0x034F, 0x115F, 0x1160, 0x3164, 0xFFA0, 0x2028, 0x2029, 0xFE00, 0xFE0F, 0x180B,
                             0x17B4, 0x17B5, 0x202E, 0x200B, 0xE0100, 0xE0041})
        EXPECT_EQ(VisibleControls(QStringLiteral("x") + Ch(c)), QStringLiteral("x") + CodeOf(c));
    EXPECT_EQ(VisibleControls(QStringLiteral("inv\u202Egpj.exe")), QStringLiteral("inv<U+202E>gpj.exe"));
    EXPECT_EQ(VisibleControls(QStringLiteral("表😀 a`b")), QStringLiteral("表😀 a`b"));
}

// A typed name is asked about for the blanks at its ends (by Qt's own test of a blank) and for
// every character Unicode reads as nothing anywhere in it (judged as above, every plane); the
// answer はい takes exactly those away. A blank inside a name and every other character are the
// name's own: "sta<U+00AD>ff" is asked about, "sta ff" is not.
TEST(TypedName, Issue158_BlanksAtTheEndsAndCharactersThatReadAsNothingAreAskedAbout)
{
    int blanks = 0;
    int controls = 0;
    for (char32_t c = 0x01; c <= 0x10FFFF; ++c) {
        const std::optional<bool> invisible = UnicodeReadsAsNothing(c);
        if (!invisible)
            continue;
        const QString ch = Ch(c);
        const QString inside = QStringLiteral("a") + ch + QStringLiteral("b");
        const QString around = ch + QStringLiteral("ab") + ch;
        SCOPED_TRACE(std::to_string(uint(c)));
        if (*invisible) {
            ++controls;
            EXPECT_EQ(UndisguisedName(inside), QStringLiteral("ab"));
            EXPECT_EQ(UndisguisedName(around), QStringLiteral("ab"));
            EXPECT_EQ(TypedNameQuestion(QStringLiteral("テーブル名"), inside),
                      QStringLiteral("テーブル名「%1」に見えない文字が含まれています。見えない文字を取り除きますか？")
                          .arg(QStringLiteral("a") + CodeOf(c) + QStringLiteral("b")));
        } else if (c < 0x10000 && QChar(char16_t(c)).isSpace()) {
            ++blanks;
            EXPECT_EQ(UndisguisedName(inside), inside);
            EXPECT_EQ(TypedNameQuestion(QStringLiteral("テーブル名"), inside), QString());
            EXPECT_EQ(UndisguisedName(around), QStringLiteral("ab"));
            EXPECT_EQ(TypedNameQuestion(QStringLiteral("テーブル名"), around),
                      QStringLiteral("テーブル名「%1」の前後に空白があります。空白を取り除きますか？").arg(around));
        } else if (UndisguisedName(around) != around || !TypedNameQuestion(QStringLiteral("テーブル名"), around).isEmpty()) {
            ADD_FAILURE() << "asked about";
        }
    }
    EXPECT_GE(controls, 400);
    EXPECT_GE(blanks, 18);  // the ASCII blanks, NBSP, the ideographic space and the other spaces
    // Both at once: a blank behind a zero-width space is still a blank at the end.
    const QString both = QStringLiteral(" n\u200B ");
    EXPECT_EQ(UndisguisedName(both), QStringLiteral("n"));
    EXPECT_EQ(TypedNameQuestion(QStringLiteral("列名"), both),
              QStringLiteral("列名「 n<U+200B> 」の前後に空白があり、見えない文字が含まれています。空白と見えない文字を取り除きますか？"));
}

// A box that showed a name's codes reads back the name: untouched, the name itself; edited, the
// edit with each code VisibleControls writes read as its character (every character Unicode
// reads as nothing, judged as above, every plane), so that an edit never sends the letters of a
// code. Text that is no such code stays letters: other code points, other spellings, and every
// box whose name had none.
TEST(NameBehindShown, Issue158_AnEditReadsTheCodesOfItsNameBackAsTheirCharacters)
{
    int read = 0;
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        const std::optional<bool> invisible = UnicodeReadsAsNothing(c);
        if (!invisible || !*invisible)
            continue;
        ++read;
        const QString name = QStringLiteral("a") + Ch(c) + QStringLiteral("b");
        const QString shown = VisibleControls(name);
        ASSERT_EQ(NameBehindShown(shown, name), name) << std::hex << uint(c);
        ASSERT_EQ(NameBehindShown(shown + QStringLiteral("2"), name), name + QStringLiteral("2")) << std::hex << uint(c);
        ASSERT_EQ(InvisibleControlsFromCodes(shown), name) << std::hex << uint(c);
    }
    EXPECT_GE(read, 400);
    const QString rlo = QStringLiteral("inv\u202Egpj.exe");
    const struct {
        QString Shown, Real, Name;
    } cases[] = {
        // a code that is no invisible character, or not as VisibleControls writes one
        {QStringLiteral("x<U+0041>"), rlo, QStringLiteral("x<U+0041>")},
        {QStringLiteral("x<U+00200B>"), rlo, QStringLiteral("x<U+00200B>")},
        {QStringLiteral("x<u+200b>"), rlo, QStringLiteral("x<u+200b>")},
        {QStringLiteral("x<U+200B"), rlo, QStringLiteral("x<U+200B")},
        // two codes, and a code beside letters that look like one
        {QStringLiteral("<U+200B>x<U+202E>"), rlo, QStringLiteral("\u200Bx\u202E")},
        {QStringLiteral("<U+<U+200B>>"), rlo, QStringLiteral("<U+\u200B>")},
        // the byte-order mark as a name's first character
        {QStringLiteral("<U+FEFF>t"), rlo, QStringLiteral("\uFEFFt")},
        // a box whose name had no such character keeps what is typed as letters
        {QStringLiteral("t<U+202E>x"), QStringLiteral("t"), QStringLiteral("t<U+202E>x")},
        {QStringLiteral("t<U+202E>x"), QString(), QStringLiteral("t<U+202E>x")},
        // a box untouched whose name holds the letters of a code as well as a character
        {VisibleControls(QStringLiteral("<U+0041>\u202E")), QStringLiteral("<U+0041>\u202E"), QStringLiteral("<U+0041>\u202E")},
    };
    for (const auto& t : cases)
        EXPECT_EQ(NameBehindShown(t.Shown, t.Real), t.Name) << t.Shown.toStdString();
}
