#include "db/scriptsplitter.h"

#include <QRegularExpression>

#include <cstring>

namespace db {

namespace {

struct CommandInfo {
    ClientCommand command;
    const char* name;
    char shortForm;
    bool takesParams;
};

// The client's commands in the order of its own table: where two share a short form ("\q"), the
// first is the one it runs.
constexpr CommandInfo kCommands[] = {
    {ClientCommand::Help, "?", '?', true},           {ClientCommand::Clear, "clear", 'c', false},
    {ClientCommand::Connect, "connect", 'r', true},  {ClientCommand::Delimiter, "delimiter", 'd', true},
    {ClientCommand::Edit, "edit", 'e', false},       {ClientCommand::Ego, "ego", 'G', false},
    {ClientCommand::Quit, "exit", 'q', false},       {ClientCommand::Go, "go", 'g', false},
    {ClientCommand::Help, "help", 'h', true},        {ClientCommand::NoPager, "nopager", 'n', false},
    {ClientCommand::NoTee, "notee", 't', false},     {ClientCommand::Pager, "pager", 'P', true},
    {ClientCommand::Print, "print", 'p', false},     {ClientCommand::Prompt, "prompt", 'R', true},
    {ClientCommand::Quit, "quit", 'q', false},       {ClientCommand::Rehash, "rehash", '#', false},
    {ClientCommand::Sandbox, "sandbox", '-', false}, {ClientCommand::Source, "source", '.', true},
    {ClientCommand::Status, "status", 's', false},   {ClientCommand::System, "system", '!', true},
    {ClientCommand::Tee, "tee", 'T', true},          {ClientCommand::Use, "use", 'u', true},
    {ClientCommand::Charset, "charset", 'C', true},  {ClientCommand::Warnings, "warnings", 'W', false},
    {ClientCommand::NoWarning, "nowarning", 'w', false},
};

// The client's delimiter is held in 16 bytes with their terminator.
constexpr qsizetype kDelimiterMax = 15;

// Blanks as the client reads them (its character sets agree on these, and only on these).
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// What the client's end-of-statement cleanup leaves: no blank or control character at the end.
QStringView withoutTrailingControls(QStringView s)
{
    qsizetype e = s.size();
    while (e > 0 && (s[e - 1].unicode() <= ' ' || s[e - 1].unicode() == 0x7F))
        --e;
    return s.left(e);
}

bool equalsAsciiNoCase(QStringView s, const char* word)
{
    const qsizetype n = qsizetype(std::strlen(word));
    if (s.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = s[i].unicode();
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + ('a' - 'A'));
        if (c != char16_t(word[i]))
            return false;
    }
    return true;
}

// The client's test for a DELIMITER line: its first nine characters, whatever follows them.
bool isDelimiterWord(QStringView s)
{
    return s.size() >= 9 && equalsAsciiNoCase(s.left(9), "delimiter");
}

// The client's reading of a command's argument: after the command word (or the backslash and
// its character), the first word up to a blank, or a quoted text without its quotes, where a
// backslash takes the next character as it stands (and, in the long form, a doubled quote
// stands for one). False when there is none.
bool commandArgument(QStringView line, QString* argument)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isSpace(line[i]))
        ++i;
    const bool shortForm = i < n && line[i] == u'\\';
    if (shortForm)
        i += 2;
    else
        while (i < n && !isSpace(line[i]))
            ++i;
    if (i >= n)
        return false;
    while (i < n && isSpace(line[i]))
        ++i;
    QChar quote;
    if (i < n && (line[i] == u'\'' || line[i] == u'"' || line[i] == u'`'))
        quote = line[i++];
    const qsizetype start = i;
    QString word;
    for (; i < n; ++i) {
        const QChar c = line[i];
        if ((c == u'\\' && i + 1 < n) || (!shortForm && !quote.isNull() && c == quote && i + 1 < n && line[i + 1] == quote)) {
            word += line[++i];
            continue;
        }
        if (c == (quote.isNull() ? QChar(u' ') : quote)) {
            quote = QChar();
            break;
        }
        word += c;
    }
    if (i == start || !quote.isNull())
        return false;
    if (argument)
        *argument = word;
    return true;
}

// The file name of "source": everything after the first blank of the line, blanks and control
// characters at its end left out. False when the line has no blank.
bool sourceArgument(QStringView line, QString* argument)
{
    qsizetype i = 0;
    while (i < line.size() && isSpace(line[i]))
        ++i;
    const qsizetype blank = line.indexOf(u' ', i);
    if (blank < 0)
        return false;
    qsizetype b = blank;
    while (b < line.size() && isSpace(line[b]))
        ++b;
    *argument = withoutTrailingControls(line.mid(b)).toString();
    return true;
}

const CommandInfo* shortCommand(QChar c)
{
    for (const CommandInfo& info : kCommands)
        if (c == QLatin1Char(info.shortForm))
            return &info;
    return nullptr;
}

}  // namespace

// The command a word names: an entry of the table above, kept out of sight of the header.
struct ScriptSplitter::Found {
    const void* entry;
    const CommandInfo* info() const { return static_cast<const CommandInfo*>(entry); }
};

QString clientCommandName(ClientCommand Command)
{
    if (Command == ClientCommand::NulByte)
        return QStringLiteral("\\0");
    // "help" and "quit" rather than their other names "?" and "exit".
    const CommandInfo* found = nullptr;
    for (const CommandInfo& info : kCommands)
        if (info.command == Command && (!found || found->name[0] == '?' || std::strcmp(found->name, "exit") == 0))
            found = &info;
    return found ? QLatin1String(found->name) + QStringLiteral(" (\\") + QLatin1Char(found->shortForm) + u')' : QString();
}

ScriptSplitter::ScriptSplitter(QStringView script, const detail::LexOptions& options)
    : m_text(script), m_options(options)
{
}

ScriptSplitter::ScriptSplitter(const detail::LexOptions& options) : m_final(false), m_options(options) {}

void ScriptSplitter::feed(QStringView piece, bool last)
{
    dropRead();
    m_owned.append(piece);
    m_text = m_owned;
    m_final = last;
}

void ScriptSplitter::feed(QString&& piece, bool last)
{
    dropRead();
    // Nothing left of the earlier pieces: the new one is taken as it is, not copied.
    if (m_owned.isEmpty())
        m_owned = std::move(piece);
    else
        m_owned.append(piece);
    m_text = m_owned;
    m_final = last;
}

void ScriptSplitter::dropRead()
{
    // Only the line being read and what follows it are still needed.
    const qsizetype keep = m_inLine ? m_lineStart : m_pos;
    m_owned.remove(0, keep);
    m_base += keep;
    m_pos -= keep;
    m_lineStart -= keep;
    m_lineEnd -= keep;
    m_lineNext -= keep;
}

void ScriptSplitter::discardPending()
{
    clearStatement();
}

void ScriptSplitter::clearStatement()
{
    // Emptied, not freed: the next statement needs about as much room; but the room of a very
    // large one goes back.
    constexpr qsizetype kKeep = 1 << 20;
    if (m_bare.capacity() > kKeep)
        m_bare = QString();
    m_bare.truncate(0);
    m_bareShared = false;
    m_bareFrom = 0;
    m_bareFlushed = 0;
    if (m_sent.capacity() > kKeep)
        m_sent = QString();
    m_sent.truncate(0);
    m_sentStart = -1;
    m_sendBare = false;
}

void ScriptSplitter::unshareBare()
{
    if (!m_bareShared)
        return;
    m_bare = m_sent.mid(m_bareFrom);
    m_bareShared = false;
}

void ScriptSplitter::appendBoth(QStringView text)
{
    if (bareEmpty()) {
        noteBare();
        // The client's text and the one sent grow alike until a comment or a blank of the
        // client's own parts them: until then one is the end of the other.
        m_bareShared = true;
        m_bareFrom = m_sent.size();
        m_bare.truncate(0);
    }
    if (!m_bareShared)
        m_bare += text;
    appendSent(text);
}

void ScriptSplitter::appendSentOnly(QStringView text)
{
    unshareBare();
    appendSent(text);
}

void ScriptSplitter::appendChar(QStringView c)
{
    // The client's blank where it dropped a block comment between two words.
    if (m_needSpace && !isSpace(c[0])) {
        if (bareEmpty())
            noteBare();
        unshareBare();
        m_bare += u' ';
    }
    m_needSpace = false;
    appendBoth(c);
}

void ScriptSplitter::appendSent(QStringView text)
{
    if (m_sent.isEmpty()) {
        m_sentStart = position();
        m_sentFirstLine = m_line;
    }
    m_sent += text;
    if (m_sentLastLine != m_line)
        for (const QChar c : text)
            if (c.unicode() > ' ') {
                m_sentLastLine = m_line;
                break;
            }
}

// The length of the well-formed UTF-8 character at Text[i] (one byte per character), as the
// client library checks it; 0 when none starts there.
static qsizetype utf8LengthAt(QStringView text, qsizetype i, qsizetype end)
{
    const auto at = [&](qsizetype k) { return k < end ? text[k].unicode() : 0u; };
    const auto cont = [&](qsizetype k) { return at(k) >= 0x80 && at(k) <= 0xBF; };
    const unsigned c = at(i);
    if (c >= 0xC2 && c <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned d = at(i + 1);
        if (!cont(i + 1) || !cont(i + 2) || (c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned d = at(i + 1);
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

bool ScriptSplitter::delimiterAt(qsizetype i) const
{
    const qsizetype n = m_delimiter.size();
    if (m_utf8 && m_bytes && m_text[i].unicode() >= 0x80 && utf8LengthAt(m_text, i, m_lineEnd) > 1)
        return false;
    return i + n <= m_lineEnd && m_text[i] == m_delimiter[0] && (n == 1 || m_text.mid(i, n) == m_delimiter);
}

qsizetype ScriptSplitter::multibyteAt(qsizetype i) const
{
    if (!m_multibyteLength || m_text[i].unicode() < 0x80)
        return 0;
    // The longest character of the client's sets takes four bytes.
    char bytes[4];
    const qsizetype n = std::min<qsizetype>(4, m_lineEnd - i);
    for (qsizetype k = 0; k < n; ++k)
        bytes[k] = char(m_text[i + k].unicode());
    const unsigned length = m_multibyteLength(bytes, bytes + n);
    return length > 1 ? qsizetype(length) : 0;
}

// The client's search for a command named by a line (or by the statement before a delimiter):
// its first word, when no "\g" and no delimiter stand in it (but for DELIMITER), with an
// argument only for a command that takes one.
std::optional<ScriptSplitter::Found> ScriptSplitter::findCommand(QStringView name) const
{
    qsizetype b = 0;
    while (b < name.size() && isSpace(name[b]))
        ++b;
    name = name.mid(b);
    // The first word, up to a blank or a tab, names the command; the longest name has 9 letters.
    qsizetype length = 0;
    while (length < name.size() && length <= 9 && name[length] != u' ' && name[length] != u'\t')
        ++length;
    const CommandInfo* named = nullptr;
    for (const CommandInfo& info : kCommands) {
        if (m_commands == Commands::DelimiterOnly && info.command != ClientCommand::Delimiter)
            continue;
        if (equalsAsciiNoCase(name.left(length), info.name)) {
            named = &info;
            break;
        }
    }
    if (!named || name.contains(QLatin1String("\\g")) || (name.contains(m_delimiter) && !isDelimiterWord(name)))
        return std::nullopt;
    qsizetype k = length;
    while (k < name.size() && isSpace(name[k]))
        ++k;
    const bool arguments = k < name.size();
    if (arguments && !(named->takesParams && commandArgument(name, nullptr)))
        return std::nullopt;
    return Found{named};
}

// Fills a command step and carries out what the client's reading of the script itself does:
// a new delimiter, an emptied statement, the end of the reading.
void ScriptSplitter::commandStep(ScriptStatement& out, const Found& found, QStringView line, qsizetype start)
{
    out = ScriptStatement();
    out.command = found.info()->command;
    qsizetype b = 0, e = line.size();
    while (b < e && isSpace(line[b]))
        ++b;
    while (e > b && isSpace(line[e - 1]))
        --e;
    out.text = line.mid(b, e - b).toString();
    out.start = start;
    QString argument;
    switch (out.command) {
    case ClientCommand::Delimiter:
        if (!commandArgument(line, &argument) || argument.isEmpty() || argument.contains(u'\\'))
            out.commandError = true;
        else
            m_delimiter = argument.left(kDelimiterMax);
        out.argument = argument;
        out.delimiter = m_delimiter;
        break;
    case ClientCommand::Use:
    case ClientCommand::Charset:
        out.commandError = !commandArgument(line, &argument) || argument.isEmpty();
        out.argument = argument;
        break;
    case ClientCommand::Source:
    case ClientCommand::System:
        out.commandError = !sourceArgument(line, &argument) || argument.isEmpty();
        out.argument = argument;
        break;
    case ClientCommand::Clear:
        clearStatement();
        break;
    case ClientCommand::Quit:
        m_quit = true;
        break;
    default:
        if (found.info()->takesParams && commandArgument(line, &argument))
            out.argument = argument;
        break;
    }
}

void ScriptSplitter::noteCommentAfterDashes()
{
    // The client puts a line end (or a blank) where it drops a comment: after two dashes that
    // the statement holds, the server then reads a comment of its own, which it would not read
    // with the dropped comment still in place ("x --/* c */ y", "---- x"). Such a statement goes
    // as the client sends it.
    if (bare().endsWith(QLatin1String("--")))
        m_sendBare = true;
}

void ScriptSplitter::statementStep(ScriptStatement& out, const QString& ender)
{
    out = ScriptStatement();
    out.statementLine = bareEmpty() ? m_line : m_bareFirstLine;
    if (!withoutTrailingControls(bare()).isEmpty()) {
        // Handed over rather than copied: a statement may hold many megabytes.
        QString* text = &m_sent;
        if (m_sendBare) {
            if (m_bareShared)
                m_sent.remove(0, m_bareFrom);  // the client's text is the end of the sent one
            else
                text = &m_bare;
        }
        text->truncate(withoutTrailingControls(*text).size());
        out.text = std::move(*text);
        *text = QString();
    }
    out.delimiter = ender;
    out.start = m_sentStart >= 0 ? m_sentStart : position();
    out.firstLine = m_sentStart >= 0 ? m_sentFirstLine : m_line;
    out.lastLine = ender.isEmpty() ? (m_sentStart >= 0 ? m_sentLastLine : m_line) : m_line;
    clearStatement();
}

void ScriptSplitter::stepEnd(ScriptStatement& out, qsizetype start, int firstLine, int lastLine) const
{
    out.start = start;
    out.firstLine = firstLine;
    out.lastLine = lastLine;
    out.endLine = m_line;
    out.endColumn = int(m_pos - m_lineStart);
}

bool ScriptSplitter::startLine()
{
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return false;
    const qsizetype nl = m_text.indexOf(u'\n', m_pos);
    if (nl < 0 && !m_final)
        return false;
    m_lineStart = m_pos;
    m_lineNext = nl < 0 ? n : nl + 1;
    m_lineEnd = nl < 0 ? n : nl;
    // The client reads a line up to its LF, the CR of a CR LF left out.
    if (nl >= 0 && m_lineEnd > m_lineStart && m_text[m_lineEnd - 1] == u'\r')
        --m_lineEnd;
    ++m_line;
    // A long line goes into the statement whole, but for its comments: room for it at once
    // rather than by doubling (a dump's INSERT may be one line of many megabytes).
    const qsizetype length = m_lineEnd - m_lineStart;
    if (length > 4096) {
        if (!m_bareShared && !m_bare.isEmpty())
            m_bare.reserve(m_bare.size() + length + 1);
        m_sent.reserve(m_sent.size() + length + 1);
    }
    m_ssComment = false;
    m_needSpace = false;
    m_bareFlushed = bareSize();
    m_inLine = true;
    if (m_line == 0) {
        // A byte-order mark before the first line is no part of it.
        if (m_bytes && m_text.mid(m_pos, 3) == QStringView(u"\u00EF\u00BB\u00BF"))
            m_pos += 3;
        else if (!m_bytes && m_pos < m_lineEnd && m_text[m_pos] == QChar(0xFEFF))
            ++m_pos;
    }
    return true;
}

void ScriptSplitter::endLine()
{
    // The client ends the line it holds with a line end, but not a DELIMITER line (whose
    // argument would otherwise take the line end along) outside quotes and comments.
    const bool delimiterLine =
        m_inString.isNull() && !m_mlComment && isDelimiterWord(bare().mid(m_bareFlushed));
    if (m_bareShared && m_mlComment && !delimiterLine)
        unshareBare();
    if (!m_bareShared && !m_bare.isEmpty() && !m_mlComment && !delimiterLine)
        m_bare += u'\n';
    if (!m_sent.isEmpty() && !delimiterLine)
        m_sent += u'\n';
    m_bareFlushed = bareSize();
    m_pos = m_lineNext;
    m_inLine = false;
}

bool ScriptSplitter::endOfScript(ScriptStatement& out)
{
    if (m_inLine)
        m_pos = m_lineEnd;
    if (m_sendRest) {
        m_sendRest = false;
        // What is open at the end is sent as a statement of its own, as the client sends it.
        if (!withoutTrailingControls(bare()).isEmpty()) {
            statementStep(out, QString());
            // A script that ends in a line end ends at the start of a line of its own. (Read from
            // the line's bounds: after a piece the text before m_pos may be gone.)
            const bool lineEnded = !m_inLine && m_lineNext > m_lineEnd;
            out.endLine = lineEnded ? m_line + 1 : m_line;
            out.endColumn = lineEnded ? 0 : int(m_pos - m_lineStart);
            return true;
        }
    }
    clearStatement();
    return false;
}

bool ScriptSplitter::next(ScriptStatement& out)
{
    for (;;) {
        if (m_quit)
            return endOfScript(out);
        if (!m_inLine) {
            if (!startLine()) {
                if (!m_final)
                    return false;
                m_quit = true;
                continue;
            }
            const QStringView line = m_text.mid(m_pos, m_lineEnd - m_pos);
            if (line.contains(QChar(0))) {
                // The client stops reading at a byte 0 and sends nothing more.
                out = ScriptStatement();
                out.command = ClientCommand::NulByte;
                out.commandError = true;
                out.text = withoutTrailingControls(line).toString();
                m_quit = true;
                m_sendRest = false;
                stepEnd(out, position(), m_line, m_line);
                return true;
            }
            // A command word as the first word of a line while no statement is open (the
            // comments before it are no statement either).
            if (bareEmpty() && !m_mlComment && m_inString.isNull()) {
                if (const std::optional<Found> found = findCommand(line)) {
                    qsizetype b = 0;
                    while (b < line.size() && isSpace(line[b]))
                        ++b;
                    const qsizetype start = position() + b;
                    clearStatement();
                    commandStep(out, *found, line, start);
                    // The step ends at the line's end; the line end itself is read with it.
                    m_pos = m_lineNext > m_lineEnd && m_text[m_lineNext - 1] == u'\n' ? m_lineNext - 1 : m_lineEnd;
                    stepEnd(out, start, m_line, m_line);
                    return true;
                }
            }
        }
        if (readLine(out))
            return true;
    }
}

// Reads the current line from m_pos as the client's line reader does, until a step is found
// (true) or the line ends (false).
bool ScriptSplitter::readLine(ScriptStatement& out)
{
    const QStringView s = m_text;
    const qsizetype e = m_lineEnd;
    const auto at = [&](qsizetype i) { return i < e ? s[i] : QChar(); };
    while (m_pos < e) {
        const qsizetype i = m_pos;
        // Characters that change nothing of the reading go to the statement as one run.
        if ((m_mlComment || (!bareEmpty() && !m_needSpace))) {
            const char16_t quote = m_inString.unicode();
            const char16_t delimiter = m_delimiter[0].unicode();
            const bool multibyte = m_multibyteLength != nullptr;
            qsizetype j = i;
            for (; j < e; ++j) {
                const char16_t u = s[j].unicode();
                if (multibyte && u >= 0x80)
                    break;
                if (m_mlComment) {
                    // "/*!" inside a comment holds its next "*/" open, as for the client.
                    if (u == '*' || u == '/')
                        break;
                } else if (quote) {
                    if (u == quote || u == '\\')
                        break;
                } else if (u == delimiter || u == '\\' || u == '\'' || u == '"' || u == '`' || u == '#' || u == '-'
                           || u == '/' || u == '*') {
                    break;
                }
            }
            if (j > i) {
                const QStringView run = s.mid(i, j - i);
                if (m_mlComment)
                    appendSentOnly(run);
                else
                    appendBoth(run);
                m_pos = j;
                continue;
            }
        }
        const QChar c = s[i];
        // Blanks before a statement are none of it.
        if (isSpace(c) && bareEmpty()) {
            if (!m_sent.isEmpty())
                appendSent(s.mid(i, 1));
            ++m_pos;
            continue;
        }
        if (const qsizetype length = multibyteAt(i)) {
            if (m_mlComment)
                appendSentOnly(s.mid(i, length));
            else
                appendBoth(s.mid(i, length));
            m_pos += length;
            continue;
        }
        const QChar next = at(i + 1);
        if (!m_mlComment && c == u'\\' && m_inString != u'`' && !(m_inString == u'"' && m_options.ansiQuotes)
            && !(!m_inString.isNull() && !m_options.backslashEscapes)) {
            if (i + 1 >= e) {
                // The client's line reader drops a backslash that ends a line.
                if (m_commands == Commands::DelimiterOnly)
                    appendBoth(s.mid(i, 1));
                m_pos = e;
                break;
            }
            const CommandInfo* info = m_inString.isNull() && next != u'N' ? shortCommand(next) : nullptr;
            if (info && m_commands == Commands::DelimiterOnly && info->command != ClientCommand::Delimiter)
                info = nullptr;
            if (!info) {
                // Inside quotes, "\N" (NULL), or no command: the two characters are text. The
                // client reports an unknown one and keeps it.
                const bool unknown = m_inString.isNull() && next != u'N' && m_commands == Commands::All;
                appendBoth(s.mid(i, 2));
                m_pos += 2;
                if (unknown) {
                    out = ScriptStatement();
                    out.command = ClientCommand::Unknown;
                    out.commandError = true;
                    out.text = s.mid(i, 2).toString();
                    stepEnd(out, position() - 2, m_line, m_line);
                    return true;
                }
                continue;
            }
            m_bareFlushed = bareSize();
            const qsizetype start = position();
            if (info->command == ClientCommand::Go || info->command == ClientCommand::Ego) {
                m_pos += 2;
                const QString ender = s.mid(i, 2).toString();
                if (!withoutTrailingControls(bare()).isEmpty()) {
                    statementStep(out, ender);
                    stepEnd(out, out.start, out.firstLine, m_line);
                    return true;
                }
                // Nothing to send: comments alone are no statement.
                clearStatement();
                out = ScriptStatement();
                out.command = info->command;
                out.text = ender;
                stepEnd(out, start, m_line, m_line);
                return true;
            }
            // The command sees the rest of its line; then the client skips its argument up to
            // the delimiter now in force (inside a comment the server reads, up to its end).
            commandStep(out, Found{info}, s.mid(i, e - i), start);
            if (!info->takesParams) {
                m_pos += 2;
            } else if (m_ssComment) {
                const qsizetype close = s.mid(i + 2, e - i - 2).indexOf(QLatin1String("*/"));
                m_pos = close < 0 ? e : i + 2 + close;
            } else {
                qsizetype j = i + 2;
                while (j < e && !delimiterAt(j))
                    ++j;
                m_pos = j < e ? j + m_delimiter.size() : e;
            }
            stepEnd(out, start, m_line, m_line);
            return true;
        }
        if (!m_mlComment && m_inString.isNull() && delimiterAt(i)) {
            m_pos = i + m_delimiter.size();
            QString trailing;
            if (m_trailingComments) {
                qsizetype k = m_pos;
                while (k < e && isSpace(s[k]))
                    ++k;
                if (k < e && (s[k] == u'#' || (s[k] == u'-' && at(k + 1) == u'-' && isSpace(at(k + 2))))) {
                    trailing = s.mid(m_pos, e - m_pos).toString();
                    m_pos = e;
                }
            }
            m_bareFlushed = bareSize();
            const std::optional<Found> found = findCommand(bare());
            // "go" and "ego" send what the statement holds, their own word.
            const ClientCommand command = found ? found->info()->command : ClientCommand::None;
            if (found && command != ClientCommand::Go && command != ClientCommand::Ego) {
                const qsizetype start = m_sentStart >= 0 ? m_sentStart : position();
                const int firstLine = m_sentStart >= 0 ? m_sentFirstLine : m_line;
                const QString text = bare().toString();
                commandStep(out, *found, text, start);
                // The client keeps what "quit" leaves and sends it when it stops reading.
                if (command != ClientCommand::Quit)
                    clearStatement();
                stepEnd(out, start, firstLine, m_line);
                return true;
            }
            // The client keeping comments sends the blanks before the delimiter and after it with
            // the comment.
            if (!trailing.isEmpty())
                trailing.prepend(m_sent.mid(withoutTrailingControls(m_sent).size()));
            // A statement that goes as the client sends it goes without the comment too.
            const bool bare = m_sendBare;
            statementStep(out, m_delimiter);
            if (!bare)
                out.trailingComment = trailing;
            stepEnd(out, out.start, out.firstLine, m_line);
            return true;
        }
        if (!m_mlComment && m_inString.isNull()
            && (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= e || isSpace(s[i + 2]) || bareEmpty())))) {
            // A comment to the end of the line. The server reads "--" as a comment only before a
            // blank or a control character: a line the client drops at a statement's start for its
            // two dashes alone ("--x", "-----", "--" and a full-width blank) stays out of what is
            // sent, or the server would read it as the statement's first words.
            m_bareFlushed = bareSize();
            noteCommentAfterDashes();
            if (c == u'#' || i + 2 >= e || s[i + 2].unicode() <= ' ' || s[i + 2].unicode() == 0x7F)
                appendSentOnly(s.mid(i, e - i));
            m_pos = e;
            break;
        }
        const QChar after = at(i + 2);
        if (m_inString.isNull() && c == u'/' && next == u'*'
            && !(after == u'!' || (after == u'M' && at(i + 3) == u'!'))) {
            if (!m_mlComment)
                noteCommentAfterDashes();
            appendSentOnly(s.mid(i, 2));
            m_mlComment = true;
            m_bareFlushed = bareSize();
            m_pos += 2;
            continue;
        }
        if (m_mlComment && !m_ssComment && c == u'*' && next == u'/') {
            appendSentOnly(s.mid(i, 2));
            m_mlComment = false;
            m_bareFlushed = bareSize();
            m_needSpace = true;
            m_pos += 2;
            continue;
        }
        if (m_inString.isNull() && c == u'/' && next == u'*' && after == u'!')
            m_ssComment = true;
        else if (m_inString.isNull() && m_ssComment && c == u'*' && next == u'/')
            m_ssComment = false;
        if (c == m_inString)
            m_inString = QChar();
        else if (!m_mlComment && m_inString.isNull() && (c == u'\'' || c == u'"' || c == u'`'))
            m_inString = c;
        if (m_mlComment)
            appendSentOnly(s.mid(i, 1));
        else
            appendChar(s.mid(i, 1));
        ++m_pos;
    }
    endLine();
    return false;
}

// ---- statement lists

static bool isBlank(QChar c)
{
    return c.unicode() <= ' ';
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

// Whether the statement starting at lines[k] is a DELIMITER command as the client reads it: the
// first step of the lines from there, read only as far as that step.
static bool startsWithDelimiterCommand(const QStringList& lines, qsizetype k, const detail::LexOptions& options)
{
    ScriptSplitter splitter(options);
    splitter.setCommands(ScriptSplitter::Commands::DelimiterOnly);
    ScriptStatement step;
    for (qsizetype m = k; m < lines.size(); ++m) {
        const bool last = m + 1 == lines.size();
        splitter.feed(last ? QStringView(lines[m]) : QString(lines[m] + QLatin1Char('\n')), last);
        if (splitter.next(step))
            return step.delimiterCommand();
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
            splitter.setCommands(ScriptSplitter::Commands::DelimiterOnly);
            ScriptStatement step;
            while (splitter.next(step)) {
                if (!step.isCommand() && !step.text.trimmed().isEmpty())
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
