/*
 * Text helpers for SQL names and literals, Japanese character widths, invisible characters, script
 * lines and number display. For names, IdentifierNeedsQuotes decides and QuoteIdentifier does the
 * quoting. Both width conversions rest on the same kana and sign tables, so they stay in step.
 * VisibleControls spells invisible characters as codes such as <U+200B>, and
 * InvisibleControlsFromCodes turns back just the codes it would write. Most functions return a new
 * string, while RemoveEmptyLines and StripRemarkLines edit the caller's list; a few read the
 * global options or the default locale.
 */
#include "core/vlstrutil.h"

#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "sqltext/vlkeyword.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

// Positions count from 1 and To is included: 2 to 4 of "abcdef" gives "bcd". A To before From
// gives an empty string.
QString CopyRange(const QString& S, int From, int To)
{
    const int count = To - From + 1;
    if (count <= 0)
        return QString();
    return S.mid(qMax(From, 1) - 1, count);
}

int PosFrom(const QByteArray& SubStr, const QByteArray& S, int Offset)
{
    if (Offset < 1)
        Offset = 1;
    if (S.size() < Offset || SubStr.isEmpty())
        return 0;
    // Converts between the 1-based positions used here and Qt's 0-based ones: "b" in "abcb" from
    // position 3 is found at index 3 and returned as 4. Qt's -1 for no match becomes 0.
    return static_cast<int>(S.indexOf(SubStr, Offset - 1)) + 1;
}

// Narrower than TrimControl, which also cuts the other control characters. Neither touches the
// full-width blank U+3000.
static bool IsWhite(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

QString TrimWhite(const QString& S)
{
    qsizetype b = 0;
    qsizetype e = S.size();
    while (b < e && IsWhite(S[b]))
        ++b;
    while (e > b && IsWhite(S[e - 1]))
        --e;
    return S.mid(b, e - b);
}

// The trimming of the settings and file routines: every character up to the blank goes.
static QString TrimControl(const QString& S)
{
    qsizetype b = 0;
    qsizetype e = S.size();
    while (b < e && S[b].unicode() <= 0x20)
        ++b;
    while (e > b && S[e - 1].unicode() <= 0x20)
        --e;
    return S.mid(b, e - b);
}

static QString TrimControlLeft(const QString& S)
{
    qsizetype b = 0;
    while (b < S.size() && S[b].unicode() <= 0x20)
        ++b;
    return S.mid(b);
}

QString TrimTrailingChar(const QString& S, QChar Ch)
{
    QString t = TrimControl(S);
    // One character goes at most, and after the trimming: "a;; " with a semicolon gives "a;".
    if (!t.isEmpty() && t.back() == Ch)
        t.chop(1);
    return t;
}

bool IsInStringArray(const QString& S, const QStringList& Items)
{
    return Items.contains(S, Qt::CaseSensitive);
}

bool IsInStringArrayEx(const QString& S, const QStringList& Items, bool Exact)
{
    if (Exact)
        return IsInStringArray(S, Items);
    for (const QString& item : Items) {
        // S has to contain the item, not the other way round. An empty item is skipped because
        // every string contains it.
        if (!item.isEmpty() && S.contains(item, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString QuoteString(const QString& S)
{
    // Assumes a server that reads the backslash as an escape character; for the other mode call
    // the overload with false.
    return QuoteString(S, true);
}

QString QuoteString(const QString& S, bool BackslashEscapes)
{
    QString r;
    r.reserve(S.size() + 2);
    r += u'\'';
    for (QChar c : S) {
        // A special character is written twice: a'b\c becomes 'a''b\\c' with BackslashEscapes set.
        // With it clear the backslash stays single, since the server would then read two as two.
        if (c == u'\'' || (BackslashEscapes && c == u'\\'))
            r += c;
        r += c;
    }
    r += u'\'';
    return r;
}

QString QuoteIdentifier(const QString& Name)
{
    QString r = Name;
    // A backtick inside the name is doubled so that it does not end the quoted name: a`b becomes
    // `a``b`.
    r.replace(u'`', QStringLiteral("``"));
    return u'`' + r + u'`';
}

// Characters an unquoted name may hold under every connection character set: ASCII letters,
// digits, _ and $. The server also takes letters beyond ASCII bare, but reads them byte by byte
// in the session's character set: under cp932, sjis, gbk and big5 many characters end in a byte
// of the ASCII range (表 is 0x95 0x5C, 本 0x96 0x7B), and the server then stops the name there
// ("Invalid cp932 character string"). Inside backticks it reads them as whole characters.
static bool IsPlainIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
           || u == u'$';
}

// Words MariaDB reserves that MySQL does not (as of MariaDB 10.11 and 11.x); MySQL's reserved
// words are in the editor's keyword list.
static bool IsMariaDBReservedWord(const QString& Name)
{
    static const QSet<QString> words{
        QStringLiteral("current_role"),     QStringLiteral("delete_domain_id"),
        QStringLiteral("do_domain_ids"),    QStringLiteral("ignore_domain_ids"),
        QStringLiteral("master_demote_to_replica"), QStringLiteral("master_demote_to_slave"),
        QStringLiteral("page_checksum"),    QStringLiteral("parse_vcol_expr"),
        QStringLiteral("portion"),          QStringLiteral("ref_system_id"),
    };
    // The lookup is in lower case, so new words must be added to the set in lower case.
    return words.contains(Name.toLower());
}

// A name the lexer would read as a number: digits only, an exponent form (1e5) or a hex or
// bit literal (0x1f, 0b01).
static bool LooksNumeric(const QString& Name)
{
    // isDigit also accepts digits of other scripts, hence the extra test for ASCII.
    if (Name.isEmpty() || !Name[0].isDigit() || Name[0].unicode() >= 0x80)
        return false;
    qsizetype i = 0;
    while (i < Name.size() && Name[i].unicode() < 0x80 && Name[i].isDigit())
        ++i;
    if (i == Name.size())
        return true;
    const QChar next = Name[i].toLower();
    // What follows the e is not examined, so a name like 1east is quoted too. That costs nothing,
    // as a quoted name means the same.
    if (next == u'e')
        return true;
    // The prefix needs a single leading zero: 0x1f counts, 10x does not.
    return i == 1 && Name[0] == u'0' && (next == u'x' || next == u'b');
}

static bool IdentifierNeedsQuotes(const QString& Name)
{
    // Comes first, so with this option even a plain lower-case name is quoted.
    if (G_Option.UseUpperName)
        return true;
    if (Name.isEmpty())
        return false;
    // One comparison covers two cases: capitals differ from the lowered text ("Abc"), and outer
    // blanks differ from the trimmed text (" abc").
    if (TrimControl(Name) != Name.toLower())
        return true;
    for (QChar c : Name) {
        if (!IsPlainIdentifierChar(c))
            return true;
    }
    return LooksNumeric(Name) || IsMySQLKeyword(Name) || IsMariaDBReservedWord(Name);
}

QString QuoteIdentifierIfNeeded(const QString& Name)
{
    return IdentifierNeedsQuotes(Name) ? QuoteIdentifier(Name) : Name;
}

QString UnquoteIdentifier(const QString& Name)
{
    if (!Name.startsWith(u'`'))
        return Name;
    QString r;
    for (qsizetype i = 1; i < Name.size(); ++i) {
        if (Name[i] == u'`') {
            // A doubled backtick stands for one and the scan goes on; a single one ends the name
            // and whatever follows is dropped. So `a``b`.c gives a`b.
            if (i + 1 < Name.size() && Name[i + 1] == u'`') {
                r += u'`';
                ++i;
                continue;
            }
            break;
        }
        r += Name[i];
    }
    return r;
}

// Reads a single-quoted part starting at S[i] == '\'' with doubled quotes inside.
static bool ReadQuotedPart(const QString& S, qsizetype& i, QString& out)
{
    // On success i stands just behind the closing quote, where the caller goes on. False means the
    // text ended first, and out may then hold a partial result.
    ++i;
    while (i < S.size()) {
        if (S[i] == u'\'') {
            if (i + 1 < S.size() && S[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        out += S[i++];
    }
    return false;
}

QString BacktickUserHost(const QString& S)
{
    // Text that is not in the form 'user'@'host' is returned unchanged.
    if (S.size() < 2 || S.front() != u'\'' || S.back() != u'\''
        || !S.contains(QStringLiteral("'@'")))
        return S;
    QString user;
    QString host;
    qsizetype i = 0;
    // The user part must be followed directly by @ and another quote, and the host part must end
    // the text. 'root'@'%' passes and becomes `root`@`%`.
    bool parsed = ReadQuotedPart(S, i, user) && i + 1 < S.size() && S[i] == u'@'
                  && S[i + 1] == u'\'';
    if (parsed) {
        ++i;
        parsed = ReadQuotedPart(S, i, host) && i == S.size();
    }
    if (!parsed) {
        // Catalog texts such as GRANTEE do not double the quotes of a name: split at the
        // first quoted at sign as written.
        const qsizetype at = S.indexOf(QStringLiteral("'@'"));
        // For 'o'b'@'%' the separator is found at index 4, so the user is the 3 characters from
        // index 1, o'b, and the host is the single character from index 7. Both assignments
        // replace what the failed parse left behind.
        user = S.mid(1, at - 1);
        host = S.mid(at + 3, S.size() - at - 4);
    }
    return QuoteIdentifier(user) + u'@' + QuoteIdentifier(host);
}

int DisplayWidth(const QString& S)
{
    int w = 0;
    for (QChar c : S) {
        const char16_t u = c.unicode();
        // Printable ASCII and half-width katakana take one column, everything else two: "aあ" is 3
        // wide.
        w += ((u >= 0x20 && u <= 0x7E) || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return w;
}

QString StrToHexBytes(const QString& S, int Limit)
{
    QByteArray bytes;
    bytes.reserve(S.size() * 2);
    for (QChar c : S) {
        // Low byte first, so "A" gives 4100.
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    // Limit counts bytes, not characters or hex digits: "A" with 4 is padded to 41000000, and with
    // 1 it is cut to 41. A negative Limit leaves the length alone.
    if (Limit >= 0) {
        if (bytes.size() > Limit)
            bytes.truncate(Limit);
        else
            bytes.append(Limit - bytes.size(), '\0');
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
}

double VarToFloatDef(const QVariant& V, double Default)
{
    if (!V.isValid() || V.isNull())
        return Default;
    bool ok = false;
    const double d = V.toDouble(&ok);
    return ok ? d : Default;
}

qint64 VarToIntDef(const QVariant& V, qint64 Default)
{
    if (!V.isValid() || V.isNull())
        return Default;
    bool ok = false;
    const qint64 n = V.toLongLong(&ok);
    return ok ? n : Default;
}

QDateTime VarToDateTimeDef(const QVariant& V, const QDateTime& Default)
{
    if (!V.isValid() || V.isNull())
        return Default;
    switch (V.typeId()) {
    case QMetaType::QDateTime:
        return V.toDateTime().isValid() ? V.toDateTime() : Default;
    case QMetaType::QDate:
        return V.toDate().isValid() ? V.toDate().startOfDay() : Default;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // A number is taken as days since 30 December 1899, the form the registry stores: 2.5 is
        // noon on 1 January 1900.
        return TvlRegistry::DoubleToDateTime(V.toDouble());
    default:
        break;
    }
    const QString text = V.toString().trimmed();
    static const char* const formats[] = {"yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss",
                                          "yyyy/MM/dd HH:mm", "yyyy-MM-dd HH:mm",
                                          "yyyy/MM/dd", "yyyy-MM-dd"};
    for (const char* f : formats) {
        // The whole text has to match a format, so a text with a time is not accepted as a bare
        // date.
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // Takes the forms the list lacks, such as a T between date and time or milliseconds.
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    return iso.isValid() ? iso : Default;
}

// Full-width counterparts of the half-width katakana block U+FF61..U+FF9F.
static constexpr std::array<char16_t, 0x3F> kHalfKanaToFull = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// Latin-1 and currency signs that have full-width forms at U+FFE0..U+FFE6.
static constexpr std::array<char16_t, 7> kSignsHalf = {0x00A2, 0x00A3, 0x00AC, 0x00AF,
                                                       0x00A6, 0x00A5, 0x20A9};

// Half-width katakana spell a voiced sound as a base character followed by this mark, where
// full-width has a single character. Both marks are also the last two entries of the kana table,
// for use on their own.
static constexpr char16_t kVoicedMark = 0xFF9E;
static constexpr char16_t kSemiVoicedMark = 0xFF9F;

// Voiced form of a full-width katakana, or 0 when it has none.
static char16_t Voiced(char16_t base)
{
    // In these runs each base is followed by its voiced form, so bases sit at even offsets: カ
    // U+30AB gives ガ U+30AC. The small ッ at U+30C3 breaks the rhythm, which is why a second run
    // starts at U+30C4.
    if ((base >= 0x30AB && base <= 0x30C2 && (base - 0x30AB) % 2 == 0)     // カ..ヂ
        || (base >= 0x30C4 && base <= 0x30C8 && (base - 0x30C4) % 2 == 0))  // ツ テ ト
        return base + 1;
    // This row comes in threes, plain, voiced and semi-voiced: ハ U+30CF, バ U+30D0, パ U+30D1.
    if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0)  // ハ ヒ フ ヘ ホ
        return base + 1;
    switch (base) {
    case 0x30A6: return 0x30F4;  // ヴ
    case 0x30EF: return 0x30F7;  // ヷ
    case 0x30F2: return 0x30FA;  // ヺ
    default: return 0;
    }
}

static char16_t SemiVoiced(char16_t base)
{
    if (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0)
        return base + 2;
    return 0;
}

QString ToFullWidth(const QString& S)
{
    QString r;
    r.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t u = S[i].unicode();
        // The blank needs its own case, because the offset used for the rest of ASCII would give
        // U+FF00 and not the full-width blank U+3000.
        if (u == 0x20) {
            r += QChar(0x3000);
        } else if (u >= 0x21 && u <= 0x7E) {
            // Printable ASCII and its full-width forms lie a fixed distance apart: A at U+0041
            // becomes U+FF21.
            r += QChar(char16_t(u + 0xFEE0));
        } else if (u >= 0xFF61 && u <= 0xFF9F) {
            const char16_t full = kHalfKanaToFull[u - 0xFF61];
            const char16_t next = i + 1 < S.size() ? S[i + 1].unicode() : 0;
            // Looks one character ahead: ｶ followed by ﾞ becomes the single ガ, and the mark is
            // skipped. If the base has no such form, joined is 0 and the mark is converted by
            // itself on the next pass.
            const char16_t joined = next == kVoicedMark       ? Voiced(full)
                                    : next == kSemiVoicedMark ? SemiVoiced(full)
                                                              : 0;
            if (joined) {
                r += QChar(joined);
                ++i;
            } else {
                r += QChar(full);
            }
        } else if (auto it = std::find(kSignsHalf.begin(), kSignsHalf.end(), u);
                   it != kSignsHalf.end()) {
            // The position in kSignsHalf is the offset from U+FFE0, so the order of that array
            // matters: the yen sign at index 5 becomes U+FFE5.
            r += QChar(char16_t(0xFFE0 + (it - kSignsHalf.begin())));
        } else {
            r += S[i];
        }
    }
    return r;
}

// Half-width spelling of every full-width katakana and sign that has one.
static const QHash<char16_t, QString>& FullToHalfMap()
{
    // Built once, on first use, from the table and the rules that ToFullWidth uses.
    static const QHash<char16_t, QString> map = [] {
        QHash<char16_t, QString> m;
        for (char16_t i = 0; i < kHalfKanaToFull.size(); ++i) {
            const char16_t half = 0xFF61 + i;
            const char16_t full = kHalfKanaToFull[i];
            m.insert(full, QString(QChar(half)));
            // A voiced or semi-voiced character maps to two: ガ becomes ｶ and ﾞ.
            if (char16_t v = Voiced(full))
                m.insert(v, QString(QChar(half)) + QChar(kVoicedMark));
            if (char16_t p = SemiVoiced(full))
                m.insert(p, QString(QChar(half)) + QChar(kSemiVoicedMark));
        }
        m.insert(0x3099, QString(QChar(kVoicedMark)));  // combining sound marks
        m.insert(0x309A, QString(QChar(kSemiVoicedMark)));
        return m;
    }();
    return map;
}

bool IsInvisibleControl(char32_t C)
{
    // Unicode decides, not a list of spellings: what a renderer draws as nothing when it cannot
    // show it otherwise (default-ignorable: the joiners, the Hangul fillers, the variation
    // selectors, the tags), every format character (the soft hyphen, the bidirectional
    // controls) and the line and paragraph separators, which a list shows as one line.
    const UChar32 c = UChar32(C);
    // The lists ask for every cell they paint: printable ASCII, the most of it, goes first.
    if ((c >= 0x20 && c < 0x7F) || c > 0x10FFFF)
        return false;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR))
        return true;
    const int8_t type = u_charType(c);
    return type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Calls Each with every code point of Text and the length of its UTF-16 form; a lone surrogate
// is a code point of its own. Stops where Each answers true.
template <typename F>
static bool AnyCodePointOf(QStringView Text, F Each)
{
    for (qsizetype i = 0; i < Text.size();) {
        char32_t c = Text[i].unicode();
        qsizetype n = 1;
        // The bounds test keeps a high surrogate at the very end from reading past the text; it is
        // passed on alone.
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
            n = 2;
        }
        if (Each(c, i, n))
            return true;
        i += n;
    }
    return false;
}

bool HasInvisibleControl(QStringView Text)
{
    return AnyCodePointOf(Text, [](char32_t C, qsizetype, qsizetype) { return IsInvisibleControl(C); });
}

QString VisibleControls(const QString& Text)
{
    // A text without one is handed back as it is.
    if (!HasInvisibleControl(Text))
        return Text;
    QString out;
    out.reserve(Text.size() + 16);
    AnyCodePointOf(Text, [&](char32_t C, qsizetype I, qsizetype N) {
        // The code is padded to four digits and written in capitals, so a soft hyphen shows as
        // <U+00AD>. InvisibleControlsFromCodes accepts just this spelling, so the two must be
        // changed together.
        if (IsInvisibleControl(C))
            out += QStringLiteral("<U+%1>").arg(uint(C), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringView(Text).mid(I, N);
        // False keeps the walk going to the end; here the search serves as a plain loop.
        return false;
    });
    return out;
}

// Unlike VisibleControls this loses information: the removed characters cannot be restored from
// the result.
QString WithoutInvisibleControls(const QString& Text)
{
    if (!HasInvisibleControl(Text))
        return Text;
    QString out;
    out.reserve(Text.size());
    AnyCodePointOf(Text, [&](char32_t C, qsizetype I, qsizetype N) {
        if (!IsInvisibleControl(C))
            out += QStringView(Text).mid(I, N);
        return false;
    });
    return out;
}

QString InvisibleControlsFromCodes(const QString& Shown)
{
    static const QRegularExpression code(QStringLiteral("<U\\+([0-9A-F]{4,6})>"));
    QString out;
    qsizetype from = 0;
    for (auto it = code.globalMatch(Shown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const char32_t c = m.captured(1).toUInt(nullptr, 16);
        // Only a code VisibleControls itself writes: "<U+0041>" stays four letters of a name, and
        // so does "<U+00200B>", which it writes as "<U+200B>".
        const auto pair = QChar::fromUcs4(c);  // fromUcs4 on a string would drop a leading U+FEFF
        const QString back = QStringView(pair).toString();
        // A code that is passed over leaves from where it was, so its text is copied along with
        // the next stretch.
        if (!IsInvisibleControl(c) || VisibleControls(back) != m.captured(0))
            continue;
        out += QStringView(Shown).mid(from, m.capturedStart() - from);
        out += back;
        from = m.capturedEnd();
    }
    // Each replacement moves from behind its code, so 0 means that nothing was replaced.
    if (from == 0)
        return Shown;
    out += QStringView(Shown).mid(from);
    return out;
}

QString NameBehindShown(const QString& Shown, const QString& Real)
{
    // An unedited text gives back the exact name, even one that itself contains a spelled-out code
    // such as <U+200B>.
    if (Shown == VisibleControls(Real))
        return Real;
    // After an edit, codes are turned into characters just when the old name had invisible ones.
    // For other names a typed code is kept as ordinary letters.
    return HasInvisibleControl(Real) ? InvisibleControlsFromCodes(Shown) : Shown;
}

QString ToHalfWidth(const QString& S)
{
    const auto& map = FullToHalfMap();
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        const char16_t u = c.unicode();
        if (u == 0x3000) {
            r += u' ';
        } else if (u >= 0xFF01 && u <= 0xFF5E) {
            r += QChar(char16_t(u - 0xFEE0));
        } else if (u >= 0xFFE0 && u <= 0xFFE6) {
            r += QChar(kSignsHalf[u - 0xFFE0]);
        } else if (auto it = map.constFind(u); it != map.constEnd()) {
            // The result can grow here, since one voiced katakana becomes two half-width
            // characters.
            r += *it;
        } else {
            r += c;
        }
    }
    return r;
}

void RemoveEmptyLines(QStringList& Lines)
{
    // Removes strictly empty lines; one that holds a blank stays.
    if (G_ScriptOption.NullLine)
        Lines.removeAll(QString());
}

static bool IsRemarkLine(const QString& line)
{
    const QString t = TrimWhite(line).toUpper();
    // Blank lines count as remarks, so StripRemarkLines drops them at both ends as well.
    if (t.isEmpty())
        return true;
    for (const QString& word : {QStringLiteral("REMARK"), QStringLiteral("REM")}) {
        if (t == word)
            return true;
        // The word has to stand alone: "rem note" is a remark, "REMOTE" is not. The index is in
        // range because the equal case has returned above, so t is longer than the word.
        if (t.startsWith(word) && IsWhite(t[word.size()]))
            return true;
    }
    return false;
}

static bool StartsWithSelect(const QString& line)
{
    return TrimControlLeft(line).startsWith(QStringLiteral("select"), Qt::CaseInsensitive);
}

void StripRemarkLines(QStringList& Lines)
{
    // Remarks are removed from the two ends and stay between other lines. If the first or the last
    // remaining line begins with select, the tabs in all remaining lines become blanks.
    bool select = false;
    while (!Lines.isEmpty() && IsRemarkLine(Lines.first()))
        Lines.removeFirst();
    if (!Lines.isEmpty())
        select = StartsWithSelect(Lines.first());
    while (!Lines.isEmpty() && IsRemarkLine(Lines.last()))
        Lines.removeLast();
    if (!Lines.isEmpty() && StartsWithSelect(Lines.last()))
        select = true;
    if (select) {
        for (QString& line : Lines)
            line.replace(u'\t', u' ');
    }
}

struct ObjectTypeEntry {
    const char* name;
    TObjectType code;
};

static constexpr ObjectTypeEntry kObjectTypes[] = {
    {"USER", otUser}, {"TABLE", otTable}, {"INDEX", otIndex}, {"VIEW", otView},
    {"JAVA SOURCE", otJavaSource}, {"JAVA CLASS", otJavaClass}, {"JAVA RESOURCE", otJavaResource},
    {"PROCEDURE", otProcedure}, {"FUNCTION", otFunction}, {"PACKAGE", otPackage},
    {"PACKAGE BODY", otPackageBody}, {"TYPE", otType}, {"TYPE BODY", otTypeBody},
    {"TRIGGER", otTrigger}, {"SEQUENCE", otSequence}, {"CLUSTER", otCluster},
    {"SYNONYM", otSynonym}, {"MATERIALIZED VIEW", otMaterializedView},
    {"MATERIALIZED VIEW LOG", otMaterializedViewLog}, {"REFRESH GROUP", otRefreshGroup},
    {"DATABASE LINK", otDatabaseLink}, {"LIBRARY", otLibrary}, {"CONSTRAINT", otConstraint},
    {"PROFILE", otProfile}, {"ROLE", otRole}, {"TABLESPACE", otTablespace},
    {"ROLLBACK SEGMENT", otRollbackSegment}, {"DIRECTORY", otDirectory},
    {"TABLE PARTITION", otTablePartition}, {"INDEX PARTITION", otIndexPartition},
    {"TABLE SUBPARTITION", otTableSubpartition}, {"COLUMN", otColumn}};

int ObjectTypeCode(const QString& TypeName)
{
    // Case is ignored, but inner blanks must match the table. An unknown name gives -1.
    const QString upper = QLocale().toUpper(TypeName);
    for (const auto& e : kObjectTypes) {
        if (upper == QLatin1String(e.name))
            return e.code;
    }
    return -1;
}

QString ObjectTypeName(int Code)
{
    // This code is answered outside the table. The way back differs: ObjectTypeCode turns "USER"
    // into otUser.
    if (Code == otUserAccount)
        return QStringLiteral("USER");
    for (const auto& e : kObjectTypes) {
        if (e.code == Code)
            return QString::fromLatin1(e.name);
    }
    return QString();
}

// Works on the digits as text, so a long number loses no precision through a double. With English
// separators "-0001234.50" becomes "-1,234.50".
QString FormatNumberText(const QString& N)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = plain.match(N);
    // The pattern lets both digit groups be empty, so "", "-" and "." match and are sorted out
    // here. They are returned as they came, like text that is no plain number, such as 1e5.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return N;
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");

    const QLocale locale;
    const QString group = locale.groupSeparator();
    QString r;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: in 1234567 before
        // index 1 with 6 left and before index 4 with 3 left, giving 1,234,567.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            r += group;
        r += whole[i];
    }
    // The fraction keeps its trailing zeros, while a bare point as in "5." is dropped.
    if (!fraction.isEmpty())
        r += locale.decimalPoint() + fraction;
    // A zero loses its minus sign, so "-0.00" shows as 0.00. A plus sign is not carried over for
    // any number.
    const bool zero = whole == u"0" && std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == u'0'; });
    if (m.captured(1) == u"-" && !zero)
        r.prepend(locale.negativeSign());
    return r;
}

QString FormatNumberString(const QString& S)
{
    return FormatNumberText(S);
}
