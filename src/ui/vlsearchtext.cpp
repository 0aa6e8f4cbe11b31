/*
 * Turns a search text into a regular expression, looks for it forwards or backwards from a
 * position, and measures text in UTF-8 bytes.
 */
#include "ui/vlsearchtext.h"

static bool IsBlank(QChar C)
{
    return C == QChar(' ') || C == QChar('\t') || C == QChar('\r') || C == QChar('\n') || C == QChar(0x3000);
}

QRegularExpression SearchPattern(const QString& Value, TSearchOptions Options)
{
    QString pattern;
    if (Options & (sfrIncludeCRLF | sfrIncludeSpace)) {
        qsizetype i = 0;
        while (i < Value.size()) {
            if (IsBlank(Value[i])) {
                while (i < Value.size() && IsBlank(Value[i]))
                    ++i;
                // One class with a plus stands for the whole run, so two spaces in Value also
                // match a single line break.
                pattern += QStringLiteral("[ \\t\\r\\n\\x{3000}]+");
                continue;
            }
            qsizetype j = i;
            while (j < Value.size() && !IsBlank(Value[j]))
                ++j;
            pattern += QRegularExpression::escape(Value.mid(i, j - i));
            i = j;
        }
    } else {
        pattern = QRegularExpression::escape(Value);
    }
    // Lookarounds keep the neighbouring characters out of the hit and its length.
    if (Options & sfrWholeWord)
        pattern = QStringLiteral("(?<![\\w])(?:") + pattern + QStringLiteral(")(?![\\w])");
    QRegularExpression::PatternOptions po = QRegularExpression::UseUnicodePropertiesOption;
    if (!(Options & sfrMatchCase))
        po |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, po);
}

std::optional<TSearchHit> FindInText(const QString& Text, const QRegularExpression& Pattern, TSearchOptions Options,
                                     qsizetype From)
{
    if (Options & sfrDown) {
        // The whole text is passed with an offset, not a cut piece, so the whole-word lookbehind
        // still sees the character before From.
        const QRegularExpressionMatch m = Pattern.match(Text, std::clamp<qsizetype>(From, 0, Text.size()));
        if (!m.hasMatch())
            return std::nullopt;
        return TSearchHit{m.capturedStart(), m.capturedLength()};
    }
    std::optional<TSearchHit> last;
    // Matches come in ascending order, so the scan can stop at the first one ending past From:
    // looking for ab in "ab ab ab" with From 5 yields start 3.
    QRegularExpressionMatchIterator it = Pattern.globalMatch(Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedEnd() > From)
            break;
        last = TSearchHit{m.capturedStart(), m.capturedLength()};
    }
    return last;
}

qsizetype Utf8Length(QStringView Text)
{
    qsizetype n = 0;
    for (const QChar c : Text) {
        // A surrogate pair takes 4 bytes, all counted at its high half; the low half adds 0.
        const char16_t u = c.unicode();
        if (u < 0x80)
            n += 1;
        else if (u < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(u))
            n += 4;
        else if (QChar::isLowSurrogate(u))
            n += 0;
        else
            n += 3;
    }
    return n;
}
