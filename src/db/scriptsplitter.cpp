#include "db/scriptsplitter.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <type_traits>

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

// A unit of text or of bytes as a number: a byte's value, a UTF-16 unit's.
unsigned code(QChar c)
{
    return c.unicode();
}
unsigned code(char c)
{
    return static_cast<unsigned char>(c);
}

template <typename View>
View mid(View v, qsizetype pos, qsizetype n = -1)
{
    pos = std::clamp<qsizetype>(pos, 0, v.size());
    const qsizetype rest = v.size() - pos;
    return v.sliced(pos, n < 0 || n > rest ? rest : n);
}

// Whether View holds Ascii (a literal of ASCII characters) at pos.
template <typename View>
bool asciiAt(View v, qsizetype pos, const char* ascii)
{
    const qsizetype n = qsizetype(std::strlen(ascii));
    if (pos < 0 || pos + n > v.size())
        return false;
    for (qsizetype k = 0; k < n; ++k)
        if (code(v[pos + k]) != static_cast<unsigned char>(ascii[k]))
            return false;
    return true;
}

template <typename View>
qsizetype indexOfAscii(View v, const char* ascii)
{
    for (qsizetype i = 0; i < v.size(); ++i)
        if (asciiAt(v, i, ascii))
            return i;
    return -1;
}

// Blanks as the client reads them (its character sets agree on these, and only on these).
template <typename Unit>
bool isSpace(Unit c)
{
    const unsigned u = code(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// What the client's end-of-statement cleanup leaves: no blank or control character at the end,
// nor a byte its character set counts as no visible character (`high`, from 0x80 up).
template <typename View>
View withoutTrailingControls(View s, const std::array<bool, 128>* high = nullptr)
{
    qsizetype e = s.size();
    while (e > 0) {
        const unsigned u = code(s[e - 1]);
        if (u > ' ' && u != 0x7F && !(high && u >= 0x80 && u < 0x100 && (*high)[u - 0x80]))
            break;
        --e;
    }
    return s.first(e);
}

// The bytes from 0x80 up that the client's character set marks as no visible character, as the
// client's own tables mark them (read from the client: a statement ending in each byte, run in
// each set). Sets whose every such byte is a character of their own are not listed.
struct HighBlankSet {
    const char* names;   // the set's names, each followed by a blank
    const char* ranges;  // "lo-hi" and single bytes, in hexadecimal
};
constexpr HighBlankSet kHighBlankSets[] = {
    {"utf8 utf8mb3 utf8mb4 euckr cp850 ", "FF"},
    {"cp932 sjis ", "FD-FF"},
    {"ujis eucjpms ", "81-8D 90-A0 FF"},
    {"gbk gb2312 ", "81-A0 FF"},
    {"big5 ", "81-A0 FA-FF"},
    {"latin1 ", "81 8D 8F 90 9D A0"},
    {"latin2 latin5 armscii8 dec8 ", "81-A0"},
    {"binary ascii ", "80-FF"},
};

std::array<bool, 128> highBlanksFrom(const char* ranges)
{
    std::array<bool, 128> blanks{};
    for (const QString& range : QString::fromLatin1(ranges).split(u' ')) {
        const QStringList ends = range.split(u'-');
        const int lo = ends.first().toInt(nullptr, 16);
        const int hi = ends.last().toInt(nullptr, 16);
        for (int b = lo; b <= hi; ++b)
            blanks[size_t(b - 0x80)] = true;
    }
    return blanks;
}

template <typename View>
bool equalsAsciiNoCase(View s, const char* word)
{
    const qsizetype n = qsizetype(std::strlen(word));
    if (s.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        unsigned c = code(s[i]);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (c != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

// The client's test for a DELIMITER line: its first nine characters, whatever follows them.
template <typename View>
bool isDelimiterWord(View s)
{
    return s.size() >= 9 && equalsAsciiNoCase(s.first(9), "delimiter");
}

template <typename S>
constexpr auto unitOf(char c)
{
    return detail::ScriptUnits<S>::unit(c);
}

// A view's text as a string of its own.
QString copyOf(QStringView v)
{
    return v.toString();
}
QByteArray copyOf(QByteArrayView v)
{
    return v.toByteArray();
}

// A part of a script sharing its storage: nothing is copied until one of them is changed.
template <typename S>
S shared(S& script, qsizetype from, qsizetype n)
{
    typename S::DataPointer d = script.data_ptr();
    d.ptr += from;
    d.size = n;
    return S(std::move(d));
}

// The client's reading of a command's argument: after the command word (or the backslash and
// its character), the first word up to a blank, or a quoted text without its quotes, where a
// backslash takes the next character as it stands (and, in the long form, a doubled quote
// stands for one). False when there is none.
template <typename View, typename S>
bool commandArgument(View line, S* argument)
{
    using Unit = std::remove_cv_t<std::remove_reference_t<decltype(line[0])>>;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isSpace(line[i]))
        ++i;
    const bool shortForm = i < n && code(line[i]) == '\\';
    if (shortForm)
        i += 2;
    else
        while (i < n && !isSpace(line[i]))
            ++i;
    if (i >= n)
        return false;
    while (i < n && isSpace(line[i]))
        ++i;
    unsigned quote = 0;
    if (i < n && (code(line[i]) == '\'' || code(line[i]) == '"' || code(line[i]) == '`'))
        quote = code(line[i++]);
    const qsizetype start = i;
    S word;
    for (; i < n; ++i) {
        const Unit c = line[i];
        if ((code(c) == '\\' && i + 1 < n) || (!shortForm && quote && code(c) == quote && i + 1 < n && code(line[i + 1]) == quote)) {
            word += line[++i];
            continue;
        }
        if (code(c) == (quote ? quote : unsigned(' '))) {
            quote = 0;
            break;
        }
        word += c;
    }
    if (i == start || quote)
        return false;
    if (argument)
        *argument = word;
    return true;
}

// The file name of "source": everything after the first blank of the line, blanks and control
// characters at its end left out. False when the line has no blank.
template <typename View, typename S>
bool sourceArgument(View line, S* argument)
{
    qsizetype i = 0;
    while (i < line.size() && isSpace(line[i]))
        ++i;
    qsizetype blank = i;
    while (blank < line.size() && code(line[blank]) != ' ')
        ++blank;
    if (blank >= line.size())
        return false;
    qsizetype b = blank;
    while (b < line.size() && isSpace(line[b]))
        ++b;
    *argument = copyOf(withoutTrailingControls(line.sliced(b)));
    return true;
}

template <typename Unit>
const CommandInfo* shortCommand(Unit c)
{
    for (const CommandInfo& info : kCommands)
        if (code(c) == static_cast<unsigned char>(info.shortForm))
            return &info;
    return nullptr;
}

// The length of the well-formed UTF-8 character at Text[i] (one byte per unit), as the client
// library checks it; 0 when none starts there.
template <typename View>
qsizetype utf8LengthAt(View text, qsizetype i, qsizetype end)
{
    const auto at = [&](qsizetype k) { return k < end ? code(text[k]) : 0u; };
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

// A byte-order mark at the start of a script: U+FEFF in text, its three UTF-8 bytes in a file.
qsizetype byteOrderMark(QStringView s)
{
    return !s.isEmpty() && s[0] == QChar(0xFEFF) ? 1 : 0;
}
qsizetype byteOrderMark(QByteArrayView s)
{
    return asciiAt(s, 0, "\xEF\xBB\xBF") ? 3 : 0;
}

}  // namespace

// The command a word names: an entry of the table above, kept out of sight of the header.
template <typename S>
struct BasicScriptSplitter<S>::Found {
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

template <typename S>
BasicScriptSplitter<S>::BasicScriptSplitter(View script, const detail::LexOptions& options)
    : m_text(script), m_options(options)
{
}

template <typename S>
BasicScriptSplitter<S>::BasicScriptSplitter(const detail::LexOptions& options) : m_final(false), m_options(options)
{
}

template <typename S>
void BasicScriptSplitter<S>::feed(View piece, bool last)
{
    dropRead();
    m_owned.append(piece);
    m_text = m_owned;
    m_final = last;
}

template <typename S>
void BasicScriptSplitter<S>::feed(S&& piece, bool last)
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

template <typename S>
void BasicScriptSplitter<S>::shareStatementsOf(const S& script)
{
    m_sharing = m_final && m_base == 0 && m_text.data() == View(script).data() && m_text.size() == script.size();
    if (m_sharing)
        m_script = script;  // shallow: its storage, not a copy
}

template <typename S>
void BasicScriptSplitter<S>::dropRead()
{
    // The pieces move under the reading: the sent text is held apart from them first.
    holdSent();
    // Only the line being read and what follows it are still needed.
    const qsizetype keep = m_inLine ? m_lineStart : m_pos;
    m_owned.remove(0, keep);
    m_base += keep;
    m_pos -= keep;
    m_lineStart -= keep;
    m_lineEnd -= keep;
    m_lineNext -= keep;
}

template <typename S>
void BasicScriptSplitter<S>::discardPending()
{
    clearStatement();
}

template <typename S>
void BasicScriptSplitter<S>::clearStatement()
{
    // Emptied, not freed: the next statement needs about as much room; but the room of a very
    // large one goes back.
    constexpr qsizetype kKeep = 1 << 20;
    if (m_bare.capacity() > kKeep)
        m_bare = S();
    m_bare.truncate(0);
    m_bareShared = false;
    m_bareFrom = 0;
    m_bareFlushed = 0;
    if (m_sent.capacity() > kKeep)
        m_sent = S();
    m_sent.truncate(0);
    m_sentInScript = false;
    m_sentLength = 0;
    m_sentStart = -1;
    m_sendBare = false;
}

template <typename S>
void BasicScriptSplitter<S>::unshareBare()
{
    if (!m_bareShared)
        return;
    m_bare = copyOf(mid(sent(), m_bareFrom));
    m_bareShared = false;
}

template <typename S>
void BasicScriptSplitter<S>::appendBoth(View text)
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
        m_bare.append(text);
    appendSent(text);
}

template <typename S>
void BasicScriptSplitter<S>::appendSentOnly(View text)
{
    unshareBare();
    appendSent(text);
}

template <typename S>
void BasicScriptSplitter<S>::appendChar(View c)
{
    // The client's blank where it dropped a block comment between two words.
    if (m_needSpace && !isSpace(c[0])) {
        if (bareEmpty())
            noteBare();
        unshareBare();
        m_bare += unitOf<S>(' ');
    }
    m_needSpace = false;
    appendBoth(c);
}

template <typename S>
void BasicScriptSplitter<S>::holdSent()
{
    if (!m_sentInScript)
        return;
    m_sentInScript = false;
    // Room for the rest of the line too: a long one goes on into it.
    const qsizetype rest = m_inLine ? std::max<qsizetype>(0, m_lineEnd - m_sentFrom - m_sentLength) : 0;
    m_sent.reserve(m_sentLength + rest + 1);
    m_sent.append(m_text.sliced(m_sentFrom, m_sentLength));
    m_sentLength = 0;
}

template <typename S>
void BasicScriptSplitter<S>::appendSent(View text)
{
    const qsizetype size = sentSize();
    if (size == 0) {
        m_sentStart = position();
        m_sentFirstLine = m_line;
    }
    // Units that follow the sent text where it stands in the script lengthen it there.
    const auto* at = text.data();
    if (m_sentInScript && at == m_text.data() + m_sentFrom + m_sentLength) {
        m_sentLength += text.size();
    } else if (m_sharing && size == 0 && !text.isEmpty() && quintptr(at) >= quintptr(m_text.data())
               && quintptr(at + text.size()) <= quintptr(m_text.data() + m_text.size())) {
        m_sentInScript = true;
        m_sentFrom = at - m_text.data();
        m_sentLength = text.size();
    } else {
        holdSent();
        m_sent.append(text);
    }
    if (m_sentLastLine != m_line)
        for (const Unit c : text)
            if (code(c) > ' ') {
                m_sentLastLine = m_line;
                break;
            }
}

template <typename S>
bool BasicScriptSplitter<S>::delimiterAt(qsizetype i) const
{
    const qsizetype n = m_delimiter.size();
    if (m_utf8 && code(m_text[i]) >= 0x80 && utf8LengthAt(m_text, i, m_lineEnd) > 1)
        return false;
    return i + n <= m_lineEnd && m_text[i] == m_delimiter[0] && (n == 1 || m_text.sliced(i, n) == View(m_delimiter));
}

template <typename S>
qsizetype BasicScriptSplitter<S>::multibyteAt(qsizetype i) const
{
    if (!m_multibyteLength || code(m_text[i]) < 0x80)
        return 0;
    // The longest character of the client's sets takes four bytes.
    char bytes[4];
    const qsizetype n = std::min<qsizetype>(4, m_lineEnd - i);
    for (qsizetype k = 0; k < n; ++k)
        bytes[k] = char(code(m_text[i + k]));
    const unsigned length = m_multibyteLength(bytes, bytes + n);
    return length > 1 ? std::min<qsizetype>(length, n) : 0;
}

// The client's search for a command named by a line (or by the statement before a delimiter):
// its first word, when no "\g" and no delimiter stand in it (but for DELIMITER), with an
// argument only for a command that takes one.
template <typename S>
auto BasicScriptSplitter<S>::findCommand(View name) const -> std::optional<Found>
{
    qsizetype b = 0;
    while (b < name.size() && isSpace(name[b]))
        ++b;
    name = name.sliced(b);
    // The first word, up to a blank or a tab, names the command; the longest name has 9 letters.
    qsizetype length = 0;
    while (length < name.size() && length <= 9 && code(name[length]) != ' ' && code(name[length]) != '\t')
        ++length;
    const CommandInfo* named = nullptr;
    for (const CommandInfo& info : kCommands) {
        if (m_commands == Commands::DelimiterOnly && info.command != ClientCommand::Delimiter)
            continue;
        if (equalsAsciiNoCase(name.first(length), info.name)) {
            named = &info;
            break;
        }
    }
    if (!named || indexOfAscii(name, "\\g") >= 0 || (name.contains(View(m_delimiter)) && !isDelimiterWord(name)))
        return std::nullopt;
    qsizetype k = length;
    while (k < name.size() && isSpace(name[k]))
        ++k;
    const bool arguments = k < name.size();
    if (arguments && !(named->takesParams && commandArgument<View, S>(name, nullptr)))
        return std::nullopt;
    return Found{named};
}

// Fills a command step and carries out what the client's reading of the script itself does:
// a new delimiter, an emptied statement, the end of the reading.
template <typename S>
void BasicScriptSplitter<S>::commandStep(Statement& out, const Found& found, View line, qsizetype start)
{
    out = Statement();
    out.command = found.info()->command;
    qsizetype b = 0, e = line.size();
    while (b < e && isSpace(line[b]))
        ++b;
    while (e > b && isSpace(line[e - 1]))
        --e;
    out.text = copyOf(line.sliced(b, e - b));
    out.start = start;
    S argument;
    switch (out.command) {
    case ClientCommand::Delimiter:
        if (!commandArgument(line, &argument) || argument.isEmpty() || argument.contains(unitOf<S>('\\')))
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

template <typename S>
void BasicScriptSplitter<S>::noteCommentAfterDashes()
{
    // The client puts a line end (or a blank) where it drops a comment: after two dashes that
    // the statement holds, the server then reads a comment of its own, which it would not read
    // with the dropped comment still in place ("x --/* c */ y", "---- x"). Such a statement goes
    // as the client sends it.
    const View b = bare();
    if (asciiAt(b, b.size() - 2, "--"))
        m_sendBare = true;
}

template <typename S>
void BasicScriptSplitter<S>::statementStep(Statement& out, const S& ender)
{
    out = Statement();
    out.statementLine = bareEmpty() ? m_line : m_bareFirstLine;
    if (!withoutTrailingControls(bare(), m_highBlanks).isEmpty()) {
        // Handed over rather than copied: a statement may hold many megabytes.
        if (m_sentInScript && !(m_sendBare && !m_bareShared)) {
            if (m_sendBare) {  // the client's text is the end of the sent one
                m_sentFrom += m_bareFrom;
                m_sentLength -= m_bareFrom;
            }
            m_sentLength = withoutTrailingControls(sent(), m_highBlanks).size();
            out.text = m_sentLength >= kShareFrom ? shared(m_script, m_sentFrom, m_sentLength) : copyOf(sent());
        } else {
            S* text = &m_sent;
            if (m_sendBare && !m_bareShared) {
                text = &m_bare;
            } else {
                holdSent();
                if (m_sendBare)
                    m_sent.remove(0, m_bareFrom);  // the client's text is the end of the sent one
            }
            text->truncate(withoutTrailingControls(View(*text), m_highBlanks).size());
            out.text = std::move(*text);
            *text = S();
        }
    }
    out.delimiter = ender;
    out.start = m_sentStart >= 0 ? m_sentStart : position();
    out.firstLine = m_sentStart >= 0 ? m_sentFirstLine : m_line;
    out.lastLine = ender.isEmpty() ? (m_sentStart >= 0 ? m_sentLastLine : m_line) : m_line;
    clearStatement();
}

template <typename S>
void BasicScriptSplitter<S>::stepEnd(Statement& out, qsizetype start, int firstLine, int lastLine) const
{
    out.start = start;
    out.firstLine = firstLine;
    out.lastLine = lastLine;
    out.endLine = m_line;
    out.endColumn = int(m_pos - m_lineStart);
}

template <typename S>
bool BasicScriptSplitter<S>::startLine()
{
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return false;
    const qsizetype nl = m_text.indexOf(unitOf<S>('\n'), m_pos);
    if (nl < 0 && !m_final)
        return false;
    m_lineStart = m_pos;
    m_lineNext = nl < 0 ? n : nl + 1;
    m_lineEnd = nl < 0 ? n : nl;
    // The client reads a line up to its LF, the CR of a CR LF left out.
    if (nl >= 0 && m_lineEnd > m_lineStart && code(m_text[m_lineEnd - 1]) == '\r')
        --m_lineEnd;
    ++m_line;
    // A long line goes into the statement whole, but for its comments: room for it at once
    // rather than by doubling (a dump's INSERT may be one line of many megabytes).
    const qsizetype length = m_lineEnd - m_lineStart;
    if (length > 4096) {
        if (!m_bareShared && !m_bare.isEmpty())
            m_bare.reserve(m_bare.size() + length + 1);
        // Text the script holds as it stands is not copied while it is shared.
        if (!m_sharing || !m_sent.isEmpty())
            m_sent.reserve(m_sent.size() + length + 1);
    }
    m_ssComment = false;
    m_needSpace = false;
    m_bareFlushed = bareSize();
    m_inLine = true;
    // A byte-order mark before the first line is no part of it.
    if (m_line == 0)
        m_pos += byteOrderMark(mid(m_text, m_pos, m_lineEnd - m_pos));
    return true;
}

template <typename S>
void BasicScriptSplitter<S>::endLine()
{
    // The client ends the line it holds with a line end, but not a DELIMITER line (whose
    // argument would otherwise take the line end along) outside quotes and comments.
    const bool delimiterLine = !code(m_inString) && !m_mlComment && isDelimiterWord(mid(bare(), m_bareFlushed));
    if (m_bareShared && m_mlComment && !delimiterLine)
        unshareBare();
    if (!m_bareShared && !m_bare.isEmpty() && !m_mlComment && !delimiterLine)
        m_bare += unitOf<S>('\n');
    if (sentSize() && !delimiterLine) {
        // The script's own line end, where it follows the sent text, lengthens it there.
        const qsizetype after = m_sentFrom + m_sentLength;
        if (m_sentInScript && after < m_text.size() && code(m_text[after]) == '\n')
            ++m_sentLength;
        else {
            holdSent();
            m_sent += unitOf<S>('\n');
        }
    }
    m_bareFlushed = bareSize();
    m_pos = m_lineNext;
    m_inLine = false;
}

template <typename S>
bool BasicScriptSplitter<S>::endOfScript(Statement& out)
{
    if (m_inLine)
        m_pos = m_lineEnd;
    if (m_sendRest) {
        m_sendRest = false;
        // What is open at the end is sent as a statement of its own, as the client sends it: a
        // comment left open goes with it no more than the client sends it (the server would
        // refuse the statement for it).
        if (m_mlComment)
            m_sendBare = true;
        if (!withoutTrailingControls(bare(), m_highBlanks).isEmpty()) {
            statementStep(out, S());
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

template <typename S>
bool BasicScriptSplitter<S>::next(Statement& out)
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
            const View line = m_text.sliced(m_pos, m_lineEnd - m_pos);
            if (line.contains(unitOf<S>(0))) {
                // The client stops reading at a byte 0 and sends nothing more.
                out = Statement();
                out.command = ClientCommand::NulByte;
                out.commandError = true;
                out.text = copyOf(withoutTrailingControls(line));
                m_quit = true;
                m_sendRest = false;
                stepEnd(out, position(), m_line, m_line);
                return true;
            }
            // A command word as the first word of a line while no statement is open (the
            // comments before it are no statement either).
            if (bareEmpty() && !m_mlComment && !code(m_inString)) {
                if (const std::optional<Found> found = findCommand(line)) {
                    qsizetype b = 0;
                    while (b < line.size() && isSpace(line[b]))
                        ++b;
                    const qsizetype start = position() + b;
                    clearStatement();
                    commandStep(out, *found, line, start);
                    // The step ends at the line's end; the line end itself is read with it.
                    m_pos = m_lineNext > m_lineEnd && code(m_text[m_lineNext - 1]) == '\n' ? m_lineNext - 1 : m_lineEnd;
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
template <typename S>
bool BasicScriptSplitter<S>::readLine(Statement& out)
{
    const View s = m_text;
    const qsizetype e = m_lineEnd;
    const auto at = [&](qsizetype i) { return i < e ? code(s[i]) : 0u; };
    while (m_pos < e) {
        const qsizetype i = m_pos;
        // Characters that change nothing of the reading go to the statement as one run.
        if ((m_mlComment || (!bareEmpty() && !m_needSpace))) {
            const unsigned quote = code(m_inString);
            const unsigned delimiter = code(m_delimiter[0]);
            const bool multibyte = m_multibyteLength != nullptr;
            qsizetype j = i;
            for (; j < e; ++j) {
                const unsigned u = code(s[j]);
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
                const View run = s.sliced(i, j - i);
                if (m_mlComment)
                    appendSentOnly(run);
                else
                    appendBoth(run);
                m_pos = j;
                continue;
            }
        }
        const Unit c = s[i];
        const unsigned cc = code(c);
        const unsigned quote = code(m_inString);
        // Blanks before a statement are none of it.
        if (isSpace(c) && bareEmpty()) {
            if (sentSize())
                appendSent(s.sliced(i, 1));
            ++m_pos;
            continue;
        }
        if (const qsizetype length = multibyteAt(i)) {
            if (m_mlComment)
                appendSentOnly(s.sliced(i, length));
            else
                appendBoth(s.sliced(i, length));
            m_pos += length;
            continue;
        }
        const unsigned next = at(i + 1);
        if (!m_mlComment && cc == '\\' && quote != '`' && !(quote == '"' && m_options.ansiQuotes)
            && !(quote && !m_options.backslashEscapes)) {
            if (i + 1 >= e) {
                // The client's line reader drops a backslash that ends a line.
                if (m_commands == Commands::DelimiterOnly)
                    appendBoth(s.sliced(i, 1));
                m_pos = e;
                break;
            }
            const CommandInfo* info = !quote && next != 'N' ? shortCommand(s[i + 1]) : nullptr;
            if (info && m_commands == Commands::DelimiterOnly && info->command != ClientCommand::Delimiter)
                info = nullptr;
            if (!info) {
                // Inside quotes, "\N" (NULL), or no command: the two characters are text. The
                // client reports an unknown one and keeps it.
                const bool unknown = !quote && next != 'N' && m_commands == Commands::All;
                appendBoth(s.sliced(i, 2));
                m_pos += 2;
                if (unknown) {
                    out = Statement();
                    out.command = ClientCommand::Unknown;
                    out.commandError = true;
                    out.text = copyOf(s.sliced(i, 2));
                    stepEnd(out, position() - 2, m_line, m_line);
                    return true;
                }
                continue;
            }
            m_bareFlushed = bareSize();
            const qsizetype start = position();
            if (info->command == ClientCommand::Go || info->command == ClientCommand::Ego) {
                m_pos += 2;
                const S ender = copyOf(s.sliced(i, 2));
                if (!withoutTrailingControls(bare(), m_highBlanks).isEmpty()) {
                    statementStep(out, ender);
                    stepEnd(out, out.start, out.firstLine, m_line);
                    return true;
                }
                // Nothing to send: comments alone are no statement.
                clearStatement();
                out = Statement();
                out.command = info->command;
                out.text = ender;
                stepEnd(out, start, m_line, m_line);
                return true;
            }
            // The command sees the rest of its line; then the client skips its argument up to
            // the delimiter now in force (inside a comment the server reads, up to its end).
            commandStep(out, Found{info}, s.sliced(i, e - i), start);
            if (!info->takesParams) {
                m_pos += 2;
            } else if (m_ssComment) {
                const qsizetype close = indexOfAscii(s.sliced(i + 2, e - i - 2), "*/");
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
        if (!m_mlComment && !quote && delimiterAt(i)) {
            m_pos = i + m_delimiter.size();
            S trailing;
            if (m_trailingComments) {
                qsizetype k = m_pos;
                while (k < e && isSpace(s[k]))
                    ++k;
                if (k < e && (code(s[k]) == '#' || (code(s[k]) == '-' && at(k + 1) == '-' && k + 2 < e && isSpace(s[k + 2])))) {
                    trailing = copyOf(s.sliced(m_pos, e - m_pos));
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
                const S text = copyOf(bare());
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
                trailing.prepend(copyOf(mid(sent(), withoutTrailingControls(sent(), m_highBlanks).size())));
            // A statement that goes as the client sends it goes without the comment too.
            const bool bare = m_sendBare;
            statementStep(out, m_delimiter);
            if (!bare)
                out.trailingComment = trailing;
            stepEnd(out, out.start, out.firstLine, m_line);
            return true;
        }
        if (!m_mlComment && !quote && (cc == '#' || (cc == '-' && next == '-' && (i + 2 >= e || isSpace(s[i + 2]) || bareEmpty())))) {
            // A comment to the end of the line. The server reads "--" as a comment only before a
            // blank or a control character: a line the client drops at a statement's start for its
            // two dashes alone ("--x", "-----", "--" and a full-width blank) stays out of what is
            // sent, or the server would read it as the statement's first words.
            m_bareFlushed = bareSize();
            noteCommentAfterDashes();
            if (cc == '#' || i + 2 >= e || code(s[i + 2]) <= ' ' || code(s[i + 2]) == 0x7F)
                appendSentOnly(s.sliced(i, e - i));
            m_pos = e;
            break;
        }
        const unsigned after = at(i + 2);
        if (!quote && cc == '/' && next == '*' && !(after == '!' || (after == 'M' && at(i + 3) == '!'))) {
            if (!m_mlComment)
                noteCommentAfterDashes();
            // Inside a comment the server reads ("/*!50000 /* c */ …"), the client ends that
            // comment at this one's "*/" and drops what follows up to the next: the server, given
            // the comments, would read them otherwise. The statement goes as the client sends it.
            if (m_ssComment)
                m_sendBare = true;
            appendSentOnly(s.sliced(i, 2));
            m_mlComment = true;
            m_bareFlushed = bareSize();
            m_pos += 2;
            continue;
        }
        if (m_mlComment && !m_ssComment && cc == '*' && next == '/') {
            appendSentOnly(s.sliced(i, 2));
            m_mlComment = false;
            m_bareFlushed = bareSize();
            m_needSpace = true;
            m_pos += 2;
            continue;
        }
        if (!quote && cc == '/' && next == '*' && after == '!') {
            // The same inside a comment: its "*/" ends the inner one for the client.
            if (m_mlComment)
                m_sendBare = true;
            m_ssComment = true;
        }
        else if (!quote && m_ssComment && cc == '*' && next == '/')
            m_ssComment = false;
        if (quote && cc == quote)
            m_inString = Unit();
        else if (!m_mlComment && !quote && (cc == '\'' || cc == '"' || cc == '`'))
            m_inString = c;
        if (m_mlComment)
            appendSentOnly(s.sliced(i, 1));
        else
            appendChar(s.sliced(i, 1));
        ++m_pos;
    }
    endLine();
    return false;
}

template struct BasicScriptStatement<QString>;
template struct BasicScriptStatement<QByteArray>;
template class BasicScriptSplitter<QString>;
template class BasicScriptSplitter<QByteArray>;

const HighBlanks* highBlanksOf(const QString& characterSet)
{
    static const std::vector<std::array<bool, 128>> tables = [] {
        std::vector<std::array<bool, 128>> out;
        for (const HighBlankSet& set : kHighBlankSets)
            out.push_back(highBlanksFrom(set.ranges));
        return out;
    }();
    const QString name = characterSet.trimmed().toLower();
    for (size_t i = 0; i < std::size(kHighBlankSets); ++i)
        if (QString::fromLatin1(kHighBlankSets[i].names).split(u' ', Qt::SkipEmptyParts).contains(name))
            return &tables[i];
    return nullptr;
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
