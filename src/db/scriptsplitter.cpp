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

bool ScriptSplitter::next(ScriptStatement& out)
{
    const qsizetype n = m_script.size();
    qsizetype i = m_pos;
    while (i < n && isBlank(m_script[i]))
        ++i;
    advanceTo(i);
    if (m_pos >= n)
        return false;

    out = ScriptStatement();
    out.firstLine = m_line;

    // The mysql client reads "delimiter" only as the first word of a statement's first line.
    static const QLatin1String keyword("delimiter");
    if (m_pos == m_lineStart && n - m_pos > keyword.size()
        && m_script.mid(m_pos, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0
        && (m_script[m_pos + keyword.size()] == QLatin1Char(' ')
            || m_script[m_pos + keyword.size()] == QLatin1Char('\t'))) {
        qsizetype eol = m_script.indexOf(QLatin1Char('\n'), m_pos);
        if (eol < 0)
            eol = n;
        const QString rest = m_script.mid(m_pos + keyword.size(), eol - m_pos - keyword.size())
                                 .toString().trimmed();
        const QString word = rest.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)
                                 .section(QLatin1Char('\t'), 0, 0);
        if (!word.isEmpty()) {
            m_delimiter = word;
            out.delimiterCommand = true;
            out.delimiter = word;
            out.lastLine = m_line;
            advanceTo(eol);
            out.endLine = m_line;
            out.endColumn = int(m_pos - m_lineStart);
            return true;
        }
    }

    const qsizetype start = m_pos;
    const QChar first = m_delimiter[0];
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
        if (m_script[j] == first && (dlen == 1 || m_script.mid(j, dlen) == m_delimiter)) {
            stmtEnd = j;
            stepEnd = j + dlen;
            out.delimiter = m_delimiter;
            break;
        }
        ++j;
    }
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

static bool isDelimiterCommand(const QString& line)
{
    // As ScriptSplitter reads it: the first word of the line, at its very start.
    static const QLatin1String keyword("delimiter");
    const QStringView l(line);
    return l.size() > keyword.size() && l.left(keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0
           && (l[keyword.size()] == QLatin1Char(' ') || l[keyword.size()] == QLatin1Char('\t'));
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
        qsizetype first = k;
        while (first < lines.size() && QStringView(lines[first]).trimmed().isEmpty())
            ++first;
        if (first < lines.size() && isDelimiterCommand(lines[first])) {
            const QString rest = lines.mid(first).join(QLatin1Char('\n'));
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
