/*
 * Finds where quoted text, comments and prefixed literals begin and end in SQL, by looking at
 * single characters and keeping no state between calls. At gives a zero character for positions
 * outside the text, so the look-ahead needs no bounds tests of its own. The search for the end of
 * an executable comment uses QuotedEnd to jump over quoted text inside it.
 */
#include "sqltext/vlsqllex.h"

static char16_t At(QStringView s, qsizetype p)
{
    return p >= 0 && p < s.size() ? s[p].unicode() : 0;
}

bool IsDashCommentAt(QStringView s, qsizetype p)
{
    if (At(s, p) != u'-' || At(s, p + 1) != u'-')
        return false;
    if (p + 2 >= s.size())
        return true;
    const char16_t next = At(s, p + 2);
    return next <= u' ' || next == 0x7f;
}

qsizetype QuotedEnd(QStringView s, qsizetype p)
{
    const char16_t quote = At(s, p);
    const qsizetype n = s.size();
    qsizetype q = p + 1;
    while (q < n) {
        const char16_t c = s[q].unicode();
        if (c == u'\\' && quote != u'`') {
            // Steps over the escaped character as well, so an escaped quote does not close the
            // text. A backslash at the very end moves q past n; the loop then ends and n is
            // returned.
            q += 2;
            continue;
        }
        if (c == quote) {
            // In 'a''b' the quote at 2 is followed by another, so the scan goes on at 4; the quote
            // at 5 ends the text and the result is 6.
            if (At(s, q + 1) != quote)
                return q + 1;
            q += 2;
            continue;
        }
        ++q;
    }
    return n;
}

qsizetype ExecutableCommentEnd(QStringView s, qsizetype p)
{
    if (At(s, p) != u'/' || At(s, p + 1) != u'*')
        return -1;
    qsizetype q = p + 2;
    if (At(s, q) == u'M')
        ++q;
    if (At(s, q) != u'!')
        return -1;
    const qsizetype n = s.size();
    ++q;
    while (q < n) {
        const char16_t c = s[q].unicode();
        if (c == u'*' && At(s, q + 1) == u'/')
            return q + 2;
        if (c == u'\'' || c == u'"' || c == u'`')
            q = QuotedEnd(s, q);
        else
            ++q;
    }
    return n;
}

static bool IsNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' ||
           c >= 0x80;
}

bool IsLiteralPrefix(QStringView text, char16_t quote)
{
    // Only the name the server reads right before the quote counts: in "\n'a'" it is "n".
    qsizetype start = text.size();
    while (start > 0 && IsNameChar(text[start - 1].unicode()))
        --start;
    const QStringView word = text.sliced(start);
    if (word.size() == 1 && quote == u'\'') {
        switch (word[0].unicode()) {
        case u'x': case u'X': case u'b': case u'B': case u'n': case u'N':
            return true;
        default:
            return false;
        }
    }
    if (word.size() < 2 || word[0] != u'_' || (quote != u'\'' && quote != u'"'))
        return false;
    for (QChar c : word.sliced(1)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}
