/*
 * Reads test scripts line by line and returns the SQL statements in them, distinct and in a
 * repeatable order, with a seeded sample as the last step. A line either starts a command or,
 * while a statement is pending, adds to it; a finished statement is then kept, stripped of a
 * command prefix or dropped. Line position, delimiter and open quote are shared by these steps, so
 * a delimiter command or a skipped block changes how later lines are read. Bytes are decoded only
 * after the split.
 */
#include "mysqltestcorpus.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <random>

namespace mysqltestcorpus {

namespace {

// The test driver's own commands: a statement starting with one of these is not SQL.
bool IsDriverCommand(const QByteArray& word)
{
    // Entries are lower case because FirstWord lowers the word. Only the enable_ and disable_
    // families match by prefix.
    static const QSet<QByteArray> kCommands = {
        "append_file", "cat_file", "change_user", "character_set", "chmod", "connect", "connection",
        "copy_file", "copy_files_wildcard", "dec", "delimiter", "diff_files", "die", "dirty_close",
        "disconnect", "echo", "end_timer", "error", "eval", "evalp", "exec", "exec_in_background",
        "execw", "exit", "expr", "file_exists", "force-cpdir", "force-rmdir", "horizontal_results", "if",
        "inc", "let", "list_files", "list_files_append_file", "list_files_write_file", "lowercase_result",
        "mkdir", "move_file", "output", "partially_sorted_result", "perl", "ping", "query_get_value",
        "real_sleep", "reap", "remove_file", "remove_files_wildcard", "replace_column", "replace_regex",
        "replace_result", "reset_connection", "result_format", "rmdir", "save_master_pos", "send_eval",
        "send_quit", "send_shutdown", "shutdown_server", "skip", "sleep", "sorted_result", "source",
        "start_timer", "sync_slave_with_master", "sync_with_master", "vertical_results",
        "wait_for_slave_to_stop", "while", "write_file", "write_line"};
    return kCommands.contains(word) || word.startsWith("enable_") || word.startsWith("disable_");
}

// Text such as "(SELECT 1)" gives an empty word, which matches no command, so it is kept as SQL.
// Without the cast, a non-ASCII byte could reach isalnum as a negative value, which is undefined.
QByteArray FirstWord(const QByteArray& s)
{
    qsizetype i = 0;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '-'))
        ++i;
    return s.left(i).toLower();
}

// Commands whose lines after them are data up to an end marker ("EOF" unless given).
bool TakesDataBlock(const QByteArray& word)
{
    return word == "perl" || word == "write_file" || word == "append_file";
}

// State machine for one text and a single Run. An empty m_pending means the next line starts a
// command; otherwise a statement is still open.
class Reader {
public:
    explicit Reader(const QByteArray& text) : m_lines(text.split('\n')) {}

    std::vector<QByteArray> Run()
    {
        while (m_line < m_lines.size()) {
            if (m_pending.isEmpty()) {
                StartCommand();
            } else {
                // Counted before it is read, so that a block skipped from Settle starts at the
                // following line.
                ++m_line;
                Continue(m_lines[m_line - 1]);
            }
        }
        return std::move(m_out);
    }

private:
    // At a line that starts a command: single-line forms are settled here, a statement starts.
    void StartCommand()
    {
        const QByteArray line = m_lines[m_line];
        const QByteArray trimmed = line.trimmed();
        ++m_line;
        if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('{') || trimmed.startsWith('}'))
            return;
        // These commands end with their line and need no delimiter. Those not named below, such as
        // "--echo x", are dropped.
        if (trimmed.startsWith("--")) {
            const QByteArray command = trimmed.mid(2).trimmed();
            const QByteArray word = FirstWord(command);
            if (word == "delimiter")
                m_delimiter = command.mid(word.size()).trimmed();
            else if (TakesDataBlock(word))
                SkipDataBlock(word, command.mid(word.size()));
            else if (word == "disable_parsing")
                SkipUntilParsing();
            return;
        }
        const QByteArray word = FirstWord(trimmed);
        // Only this line is dropped. The body is read as ordinary lines, so its statements are
        // taken once, whatever the condition.
        if (word == "if" || word == "while")
            return;  // the condition and the "{" that opens its block
        Continue(line);
    }

    // Adds a line to the statement being read; a delimiter outside quotes ends it, and what
    // follows on the line starts the next one.
    void Continue(QByteArray line)
    {
        // "SELECT 1; SELECT 2;" is cut at 8, then its rest " SELECT 2;" at 9, which gives two
        // statements from one call.
        while (true) {
            const qsizetype end = FindDelimiter(line);
            if (end < 0) {
                m_pending += line;
                m_pending += '\n';
                return;
            }
            m_pending += line.left(end);
            const QByteArray statement = m_pending.trimmed();
            m_pending.clear();
            m_quote = 0;
            // Must come before Settle, which may change m_delimiter: "delimiter |;" is cut by the
            // size of the ";" that ended it, and "|" applies from then on.
            line = line.mid(end + m_delimiter.size());
            Settle(statement);
            // A comment after the delimiter ends with its line.
            const QByteArray rest = line.trimmed();
            if (rest.isEmpty() || rest.startsWith('#') || rest.startsWith("--") || m_skipped)
                return;
        }
    }

    qsizetype FindDelimiter(const QByteArray& line)
    {
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (m_quote) {
                // A backslash hides the next byte, except in backticks. Doubled quotes need no
                // case of their own: in 'it''s' the second quote closes the string and the third
                // opens it again.
                if (c == '\\' && m_quote != '`')
                    ++i;
                else if (c == m_quote)
                    m_quote = 0;
                continue;
            }
            if (c == '\'' || c == '"' || c == '`') {
                m_quote = c;
                continue;
            }
            if (!m_delimiter.isEmpty() && line.mid(i).startsWith(m_delimiter))
                return i;
        }
        return -1;
    }

    void Settle(const QByteArray& statement)
    {
        m_skipped = false;
        const QByteArray word = FirstWord(statement);
        if (statement.isEmpty() || statement.startsWith('#') || statement.startsWith("--"))
            return;
        if (word == "delimiter") {
            m_delimiter = statement.mid(word.size()).trimmed();
            return;
        }
        // "query_vertical SELECT 1" adds "SELECT 1"; a bare "send" adds nothing.
        if (word == "query" || word == "query_vertical" || word == "query_horizontal" || word == "send") {
            const QByteArray rest = statement.mid(word.size()).trimmed();
            if (!rest.isEmpty())
                m_out.push_back(rest);
            return;
        }
        if (TakesDataBlock(word)) {
            SkipDataBlock(word, statement.mid(word.size()));
            m_skipped = true;
            return;
        }
        if (word == "disable_parsing") {
            SkipUntilParsing();
            m_skipped = true;
            return;
        }
        // Only a bare "end" is dropped; a longer statement that starts with it is kept.
        if (IsDriverCommand(word) || (word == "end" && statement.size() == 3))
            return;
        m_out.push_back(statement);
    }

    void SkipDataBlock(const QByteArray& word, const QByteArray& arguments)
    {
        // "perl [END]" and "write_file FILE [END]": the block ends at a line holding END, else EOF.
        const QList<QByteArray> parts = arguments.simplified().split(' ');
        const qsizetype at = word == "perl" ? 0 : 1;
        QByteArray marker = parts.size() > at && !parts[at].isEmpty() ? parts[at] : QByteArray("EOF");
        if (marker.endsWith(';'))
            marker.chop(1);
        while (m_line < m_lines.size() && m_lines[m_line].trimmed() != marker)
            ++m_line;
        // Steps past the marker line. With no marker the rest of the text is consumed and m_line
        // ends beyond the size, which the "<" tests allow for.
        ++m_line;
    }

    void SkipUntilParsing()
    {
        while (m_line < m_lines.size()) {
            const QByteArray t = m_lines[m_line++].trimmed();
            if (t.startsWith("--enable_parsing") || t.startsWith("enable_parsing"))
                return;
        }
    }

    QList<QByteArray> m_lines;
    qsizetype m_line = 0;
    QByteArray m_delimiter = ";";
    QByteArray m_pending;
    // The open quote character, or 0 outside quotes. It lasts across lines, so a delimiter inside
    // a multi-line string does not end the statement.
    char m_quote = 0;
    // Tells Continue that Settle moved m_line past a block, so the rest of its current line is
    // dropped.
    bool m_skipped = false;
    std::vector<QByteArray> m_out;
};

}  // namespace

QString DefaultRoot()
{
    return QStringLiteral("/usr/share/mysql/mysql-test");
}

std::vector<QString> StatementsOfText(const QByteArray& Text)
{
    std::vector<QString> out;
    for (const QByteArray& s : Reader(Text).Run()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(s);
        // Decoding happens while the QString is built, so the error flag can be tested only after
        // that.
        if (!utf8.hasError())
            out.push_back(text);
    }
    return out;
}

QStringList Files(const QString& Root)
{
    QStringList files;
    QDirIterator it(Root, {QStringLiteral("*.test")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The directory iterator promises no order; a fixed one keeps the statement list, and so what
    // a seed picks, repeatable.
    files.sort();
    return files;
}

std::vector<QString> Statements(const QStringList& files)
{
    std::vector<QString> out;
    QSet<QString> seen;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (QString& s : StatementsOfText(f.readAll())) {
            if (!seen.contains(s)) {
                // Inserted before the move, which empties the value needed as key. Matching is
                // exact, so "select 1" and "SELECT 1" both stay.
                seen.insert(s);
                out.push_back(std::move(s));
            }
        }
    }
    return out;
}

std::vector<QString> Sample(const std::vector<QString>& List, size_t Count, unsigned Seed)
{
    if (Count >= List.size())
        return List;
    // A partial Fisher-Yates shuffle on indexes: the draws of mt19937 are the same everywhere.
    std::vector<size_t> index(List.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = i;
    std::mt19937 rng(Seed);
    std::vector<QString> out;
    out.reserve(Count);
    for (size_t i = 0; i < Count; ++i) {
        // With 5 indexes and Count 2, j is drawn from 0..4 and then from 1..4, so a taken index
        // cannot come back. The early return above keeps the divisor above zero.
        const size_t j = i + size_t(rng() % (index.size() - i));
        std::swap(index[i], index[j]);
        out.push_back(List[index[i]]);
    }
    return out;
}

}  // namespace mysqltestcorpus
