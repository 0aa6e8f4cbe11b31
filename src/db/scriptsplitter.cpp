#include "db/scriptsplitter.h"

#include <QRegularExpression>

namespace db {

ScriptSplitter::ScriptSplitter(QStringView script, const detail::LexOptions& options)
    : m_script(script), m_options(options)
{
}

// Moves the read position forward, counting the line ends it passes.
void ScriptSplitter::advanceTo(qsizetype to)
{
    for (qsizetype i = m_pos; i < to; ++i) {
        if (m_script[i] == QLatin1Char('\n')) {
            ++m_line;
            m_lineStart = i + 1;
        }
    }
    m_pos = to;
}

static bool isBlank(QChar c)
{
    return c.unicode() <= ' ';
}

// A comment the mysql client leaves out of what it sends: "--" before a blank, "#", and "/* */"
// unless it is one the server reads ("/*!", "/*M!") or an optimizer hint ("/*+").
static qsizetype skipPlainComment(QStringView s, qsizetype i, const detail::LexOptions& options)
{
    const qsizetype n = s.size();
    if (i >= n)
        return i;
    const QChar c = s[i];
    if (c == QLatin1Char('/') && i + 2 < n && s[i + 1] == QLatin1Char('*')
        && (s[i + 2] == QLatin1Char('!') || s[i + 2] == QLatin1Char('+')
            || (s[i + 2] == QLatin1Char('M') && i + 3 < n && s[i + 3] == QLatin1Char('!'))))
        return i;
    if (c != QLatin1Char('#') && c != QLatin1Char('-') && c != QLatin1Char('/'))
        return i;
    return detail::skipQuotedOrComment(s, i, options);
}

// The first character from i on that is neither blank nor such a comment; `open` tells whether
// the text ended inside a "/*" comment.
static qsizetype skipBlanksAndComments(QStringView s, qsizetype i, const detail::LexOptions& options,
                                       bool& open)
{
    const qsizetype n = s.size();
    open = false;
    for (;;) {
        while (i < n && isBlank(s[i]))
            ++i;
        const qsizetype skipped = skipPlainComment(s, i, options);
        if (skipped == i)
            return i;
        open = skipped == n && s[i] == QLatin1Char('/') && s.indexOf(QLatin1String("*/"), i + 2) < 0;
        i = skipped;
    }
}

// Whether only blanks stand before p on its line; `midLine`: the text's first line is the rest of
// a line begun elsewhere.
static bool firstOnItsLine(QStringView s, qsizetype p, bool midLine)
{
    qsizetype i = p;
    while (i > 0 && s[i - 1] != QLatin1Char('\n')) {
        --i;
        if (s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('\t'))
            return false;
    }
    return i > 0 || !midLine;
}

// The client's command "DELIMITER xx" (or its short form "\d xx") at p, the first word of its
// line: its argument as the client reads it (a quoted one without its quotes, else up to the next
// blank), an empty one when it has none, nullopt when p holds no such command.
static std::optional<QString> delimiterCommandAt(QStringView s, qsizetype p, qsizetype& lineEnd)
{
    static const QLatin1String keyword("delimiter");
    const qsizetype n = s.size();
    qsizetype i;
    if (n - p >= keyword.size() && s.mid(p, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0)
        i = p + keyword.size();
    else if (n - p >= 2 && s[p] == QLatin1Char('\\') && s[p + 1] == QLatin1Char('d'))
        i = p + 2;
    else
        return std::nullopt;
    lineEnd = s.indexOf(QLatin1Char('\n'), i);
    if (lineEnd < 0)
        lineEnd = n;
    // The word must end there: "delimiters" or "\dx" is something else.
    if (i < lineEnd && !isBlank(s[i]))
        return std::nullopt;
    while (i < lineEnd && isBlank(s[i]))
        ++i;
    qsizetype end = lineEnd;
    while (end > i && isBlank(s[end - 1]))
        --end;
    const QStringView rest = s.mid(i, end - i);
    if (rest.isEmpty())
        return QString();
    const QChar q = rest[0];
    if (q == QLatin1Char('\'') || q == QLatin1Char('"') || q == QLatin1Char('`')) {
        // Inside quotes a doubled quote stands for one; an unclosed quote names no delimiter.
        QString word;
        for (qsizetype k = 1; k < rest.size(); ++k) {
            if (rest[k] == q) {
                if (k + 1 < rest.size() && rest[k + 1] == q) {
                    word += q;
                    ++k;
                    continue;
                }
                return word;
            }
            word += rest[k];
        }
        return QString();
    }
    qsizetype w = 0;
    while (w < rest.size() && !isBlank(rest[w]))
        ++w;
    return rest.left(w).toString();
}

bool ScriptSplitter::next(ScriptStatement& out)
{
    const qsizetype n = m_script.size();
    qsizetype i = m_pos;
    while (i < n && isBlank(m_script[i]))
        ++i;
    advanceTo(i);
    // The client drops comments before a statement, so a command line after them is still its
    // first line; a script that ends in comments has no statement left.
    // (A comment left open at the end is a step without a delimiter, so that a caller reading the
    // script in pieces reads it again with the next piece.)
    bool open = false;
    const qsizetype first = skipBlanksAndComments(m_script, m_pos, m_options, open);
    if (first >= n && !open) {
        advanceTo(n);
        return false;
    }

    out = ScriptStatement();
    qsizetype lineEnd = n;
    if (firstOnItsLine(m_script, first, m_midLine)) {
        if (const std::optional<QString> word = delimiterCommandAt(m_script, first, lineEnd)) {
            advanceTo(first);
            out.firstLine = m_line;
            out.delimiterCommand = true;
            // The client refuses an empty delimiter and one with a backslash, and keeps its own.
            if (word->isEmpty() || word->contains(QLatin1Char('\\')))
                out.commandError = true;
            else
                m_delimiter = *word;
            out.delimiter = word->isEmpty() ? m_delimiter : *word;
            out.lastLine = m_line;
            advanceTo(lineEnd);
            out.endLine = m_line;
            out.endColumn = int(m_pos - m_lineStart);
            return true;
        }
    }
    out.firstLine = m_line;

    const qsizetype start = m_pos;
    const QChar delimiterFirst = m_delimiter[0];
    const qsizetype dlen = m_delimiter.size();
    qsizetype j = start;
    qsizetype stmtEnd = n;
    qsizetype stepEnd = n;
    while (j < n) {
        const qsizetype skipped = detail::skipQuotedOrComment(m_script, j, m_options);
        if (skipped != j) {
            j = skipped;
            continue;
        }
        if (m_script[j] == delimiterFirst && (dlen == 1 || m_script.mid(j, dlen) == m_delimiter)) {
            stmtEnd = j;
            stepEnd = j + dlen;
            out.delimiter = m_delimiter;
            break;
        }
        ++j;
    }
    // Comments alone before a delimiter are no statement: the client sends none.
    if (first < stmtEnd)
        out.text = m_script.mid(start, stmtEnd - start).toString();
    // The last line is that of the last character the step took.
    qsizetype last = stepEnd - 1;
    while (last > start && isBlank(m_script[last]))
        --last;
    advanceTo(last);
    out.lastLine = m_line;
    advanceTo(stepEnd);
    out.endLine = m_line;
    out.endColumn = int(m_pos - m_lineStart);
    if (m_trailingComments && !out.text.isEmpty() && stepEnd < n) {
        // Blanks and a line comment after the delimiter, on its line.
        qsizetype k = stepEnd;
        while (k < n && (m_script[k] == QLatin1Char(' ') || m_script[k] == QLatin1Char('\t')))
            ++k;
        const bool comment = k < n
                             && (m_script[k] == QLatin1Char('#')
                                 || (m_script[k] == QLatin1Char('-') && k + 2 < n && m_script[k + 1] == QLatin1Char('-')
                                     && isBlank(m_script[k + 2])));
        if (comment) {
            qsizetype end = m_script.indexOf(QLatin1Char('\n'), k);
            if (end < 0)
                end = n;
            // A CR of a CR LF line end is the line's, not the comment's.
            const qsizetype keep = end > k && m_script[end - 1] == QLatin1Char('\r') ? end - 1 : end;
            out.trailingComment = m_script.mid(stepEnd, keep - stepEnd).toString();
            advanceTo(end);
        }
    }
    return true;
}

static bool endsStatement(const QString& line, bool blanksAround)
{
    if (line == QLatin1String(";"))
        return true;
    if (!blanksAround)
        return false;
    // Blanks and control characters around it, as the statement-list runners have read it.
    qsizetype b = 0, e = line.size();
    while (b < e && isBlank(line[b]))
        ++b;
    while (e > b && isBlank(line[e - 1]))
        --e;
    return e - b == 1 && line[b] == QLatin1Char(';');
}

qsizetype statementLinesEnd(const QStringList& lines, qsizetype from, const detail::LexOptions& options,
                            bool blanksAround)
{
    // The lines so far, joined as they will be sent; scanned up to the start of each new line to
    // learn whether a quote or comment is still open there.
    QString text;
    qsizetype scanned = 0;
    qsizetype open = -1;  // start of a quote or comment that reached the end of the text
    for (qsizetype k = from; k < lines.size(); ++k) {
        const QString& line = lines[k];
        const qsizetype start = k == from ? 0 : text.size() + 1;
        if (k > from)
            text += QLatin1Char('\n');
        text += line;
        if (open >= 0) {
            // It may go on into this line: read it again with the line in place.
            scanned = open;
            open = -1;
        }
        while (scanned < start) {
            const qsizetype skipped = detail::skipQuotedOrComment(text, scanned, options);
            if (skipped == scanned) {
                ++scanned;
                continue;
            }
            if (skipped >= text.size())
                open = scanned;
            scanned = skipped;
        }
        if (scanned == start && endsStatement(line, blanksAround))
            return k;
    }
    return lines.size();
}

// Whether the statement starting at lines[k] is a DELIMITER command as ScriptSplitter reads it,
// after any blank and comment lines.
static bool startsWithDelimiterCommand(const QStringList& lines, qsizetype k, const detail::LexOptions& options)
{
    // Joined only as far as the blanks and comments at the start reach.
    QString text;
    for (qsizetype m = k; m < lines.size(); ++m) {
        if (m > k)
            text += QLatin1Char('\n');
        text += lines[m];
        bool open = false;
        const qsizetype first = skipBlanksAndComments(text, 0, options, open);
        if (first < text.size()) {
            qsizetype lineEnd = 0;
            return firstOnItsLine(text, first, false) && delimiterCommandAt(text, first, lineEnd);
        }
    }
    return false;
}

std::optional<bool> backslashEscapesAfter(QStringView Statement)
{
    static const QRegularExpression set(
        QStringLiteral("^\\s*set\\s+(?:session\\s+|local\\s+|@@session\\.|@@local\\.|@@)?sql_mode\\s*=\\s*'([^'\\\\]*)'\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = set.match(Statement);
    if (!m.hasMatch())
        return std::nullopt;
    for (const QStringView mode : m.capturedView(1).split(QLatin1Char(',')))
        if (mode.trimmed().compare(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QStringList splitStatementLines(const QStringList& lines, const detail::LexOptions& given, bool blanksAround)
{
    detail::LexOptions options = given;
    QStringList out;
    qsizetype k = 0;
    while (k < lines.size()) {
        if (startsWithDelimiterCommand(lines, k, options)) {
            const QString rest = lines.mid(k).join(QLatin1Char('\n'));
            ScriptSplitter splitter(rest, options);
            ScriptStatement step;
            while (splitter.next(step)) {
                if (!step.delimiterCommand && !step.text.trimmed().isEmpty())
                    out << step.text;
            }
            break;
        }
        const qsizetype end = statementLinesEnd(lines, k, options, blanksAround);
        const QStringList statement = lines.mid(k, end - k);
        QString text = statement.join(QLatin1Char('\n'));
        if (const std::optional<bool> escapes = backslashEscapesAfter(text))
            options.backslashEscapes = *escapes;
        if (!text.trimmed().isEmpty())
            out << std::move(text);
        k = end + 1;
    }
    return out;
}

}  // namespace db
