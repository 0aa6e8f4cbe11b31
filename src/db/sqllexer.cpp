#include "db/sqllexer.h"

#include <QChar>
#include <QString>

namespace db::detail {

static qsizetype skipQuoted(QStringView sql, qsizetype i, QChar quote, bool backslashEscapes)
{
    const qsizetype n = sql.size();
    ++i;
    while (i < n) {
        const QChar c = sql[i];
        if (backslashEscapes && c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < n && sql[i + 1] == quote) {  // a doubled quote stands for itself
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

static qsizetype toLineEnd(QStringView sql, qsizetype i)
{
    const qsizetype nl = sql.indexOf(QLatin1Char('\n'), i);
    return nl < 0 ? sql.size() : nl + 1;
}

qsizetype skipQuotedOrComment(QStringView sql, qsizetype i, const LexOptions& options)
{
    const qsizetype n = sql.size();
    if (i >= n)
        return i;
    const QChar c = sql[i];
    switch (c.unicode()) {
    case '\'':
    case '"':
        return skipQuoted(sql, i, c, options.backslashEscapes);
    case '`':
        return skipQuoted(sql, i, c, false);
    case '#':
        return toLineEnd(sql, i);
    case '-':
        if (i + 1 < n && sql[i + 1] == QLatin1Char('-')
            && (i + 2 == n || sql[i + 2].unicode() <= ' '))
            return toLineEnd(sql, i);
        return i;
    case '/':
        if (i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            // The server runs the text of "/*!…*/" and MariaDB's "/*M!…*/": a "*/" inside one of
            // its quoted strings does not end it.
            qsizetype j = i + 2;
            if (j < n && sql[j] == QLatin1Char('M'))
                ++j;
            if (j < n && sql[j] == QLatin1Char('!')) {
                ++j;
                while (j < n) {
                    const QChar q = sql[j];
                    if (q == QLatin1Char('*') && j + 1 < n && sql[j + 1] == QLatin1Char('/'))
                        return j + 2;
                    if (q == QLatin1Char('\'') || q == QLatin1Char('"'))
                        j = skipQuoted(sql, j, q, options.backslashEscapes);
                    else if (q == QLatin1Char('`'))
                        j = skipQuoted(sql, j, q, false);
                    else
                        ++j;
                }
                return n;
            }
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            return end < 0 ? n : end + 2;
        }
        return i;
    default:
        return i;
    }
}

qsizetype executableCommentText(QStringView sql, qsizetype i, bool* conditional)
{
    const qsizetype n = sql.size();
    if (i + 2 >= n || sql[i] != QLatin1Char('/') || sql[i + 1] != QLatin1Char('*'))
        return i;
    const bool mariadbOnly = sql[i + 2] == QLatin1Char('M');
    qsizetype j = i + (mariadbOnly ? 3 : 2);
    if (j >= n || sql[j] != QLatin1Char('!'))
        return i;
    const qsizetype digits = ++j;
    while (j < n && sql[j].isDigit())
        ++j;
    if (conditional)
        *conditional = mariadbOnly || j > digits;
    return j;
}

bool isWordChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '$';
    return QChar::isLetterOrNumber(c);
}

}  // namespace db::detail
