/*
 * Walks SQL text once from left to right and records where each parameter marker lies and what it
 * is called, while the lexer steps over quoted text and comments. Nothing is kept between calls,
 * so the result depends on the text and the lexer options alone. Markers come out in ascending
 * order without overlap, which Query relies on when it cuts the text at their start and length.
 */
#include "db/paramscanner.h"

#include "db/databaseerror.h"

#include <QChar>

namespace db {

static bool isNameChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '$' || c == '#' || c == '.';
    if (c >= 0xFF10 && c <= 0xFF19)  // full-width digits
        return true;
    return QChar::isLetter(c);
}

// Joins a surrogate pair so that an ideograph beyond U+FFFF is tested as one letter; a lone
// surrogate is no letter and ends the name.
static char32_t codePointAt(QStringView s, qsizetype i, int* units)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    *units = 1;
    return c.unicode();
}

[[noreturn]] static void nameTooLong()
{
    throw DatabaseError(DatabaseError::IdentifierTooLong, QStringLiteral("HY000"),
                        QStringLiteral("識別子が長すぎます (255 を越えています)"));
}

QList<ParamMarker> ParamScanner::scan(QStringView sql, const detail::LexOptions& options)
{
    QList<ParamMarker> markers;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        // An unchanged index means that no quoted text or comment begins here.
        const qsizetype skipped = detail::skipQuotedOrComment(sql, i, options);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (sql[i] != QLatin1Char(':')) {
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            ++i;
            continue;
        }
        const QChar next = sql[i + 1];
        // Both characters are passed together, or the second ':' of "::x" would start a marker.
        if (next == QLatin1Char(':') || next == QLatin1Char('=')) {
            i += 2;
            continue;
        }
        ParamMarker marker;
        marker.start = i;
        if (next == QLatin1Char('`') || (options.ansiQuotes && next == QLatin1Char('"'))) {
            const qsizetype close = sql.indexOf(next, i + 2);
            // An unclosed quoted name runs to the end of the text.
            const qsizetype end = close < 0 ? n : close;
            if (end - (i + 2) > kMaxNameLength)
                nameTooLong();
            marker.name = sql.mid(i + 2, end - (i + 2)).toString();
            marker.quoted = true;
            marker.length = (close < 0 ? n : close + 1) - i;
        } else {
            qsizetype j = i + 1;
            int count = 0;
            while (j < n) {
                int units = 1;
                const char32_t c = codePointAt(sql, j, &units);
                if (!isNameChar(c))
                    break;
                if (++count > kMaxNameLength)
                    nameTooLong();
                j += units;
            }
            // A ':' with no name after it is ordinary text.
            if (j == i + 1) {
                ++i;
                continue;
            }
            // In "a = :id" the marker starts at 4 and j stops at 7: name "ID", length 3.
            marker.name = sql.mid(i + 1, j - (i + 1)).toString().toUpper();
            marker.length = j - i;
        }
        i += marker.length;
        markers.append(marker);
    }
    return markers;
}

QStringList ParamScanner::distinctNames(const QList<ParamMarker>& markers)
{
    QStringList names;
    for (const ParamMarker& m : markers) {
        // A quoted :`id` and a plain :ID are one parameter, under the spelling met first.
        if (!names.contains(m.name, Qt::CaseInsensitive))
            names.append(m.name);
    }
    return names;
}

}  // namespace db
