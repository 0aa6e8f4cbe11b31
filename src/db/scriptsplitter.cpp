#include "db/scriptsplitter.h"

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

}  // namespace db
