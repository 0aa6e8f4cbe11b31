#pragma once

#include "db/sqllexer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>

#include <optional>

namespace db {

/// A command of the mysql command-line client, as it reads one in a script. None of them is
/// sent to the server as it stands.
enum class ClientCommand : quint8 {
    None,  ///< the step is a statement
    Help,  ///< "help", "?", "\h", "\?"
    Clear,
    Connect,
    Delimiter,
    Edit,
    Ego,  ///< "\G" with nothing to send, or "ego" on a line of its own
    Quit,  ///< "quit", "exit", "\q": the script ends here
    Go,  ///< "\g" with nothing to send, or "go" on a line of its own
    NoPager,
    NoTee,
    Pager,
    Print,
    Prompt,
    Rehash,
    Source,
    Status,
    System,
    Tee,
    Use,
    Charset,
    Warnings,
    NoWarning,
    Sandbox,  ///< "\-": from here on the client refuses what reaches the file system
    Unknown,  ///< a backslash and a character that names no command: "\z"
    NulByte,  ///< not a command: a line holding a byte 0, where the client stops reading
};

/// The bytes from 0x80 up (index byte - 0x80) that a character set of the client counts as no
/// visible character: the client strips them from a statement's end with its blanks and control
/// characters, as its own character tables say.
using HighBlanks = std::array<bool, 128>;
/// Those of the client's character set `characterSet`; null for a set that has none.
const HighBlanks* highBlanksOf(const QString& characterSet);

/// The command's name and short form as the client's help lists them ("use (\u)").
QString clientCommandName(ClientCommand Command);

/// One step of a script splitter: a statement, or a client command. S is the script's text: a
/// QString for text the program holds, a QByteArray for a file's bytes.
template <typename S>
struct BasicScriptStatement {
    /// A statement: what the client sends (comments kept, line ends as the client reads them,
    /// blanks and control characters at its end removed); empty when it held only comments and
    /// blanks, and nothing is sent. A command: the command as written.
    S text;
    /// A statement: what ended it (the delimiter, "\g" or "\G"); empty at the end of the script.
    /// A DELIMITER command: the delimiter in force after it.
    S delimiter;
    S trailingComment;  ///< with setTrailingComments: a "#" or "-- " comment after the
                        ///< delimiter on its line, with the blanks around the delimiter
    ClientCommand command = ClientCommand::None;
    /// A command's argument as the client reads it: the file of "source" (the rest of its line),
    /// the name of "use" and "charset", the delimiter of "delimiter".
    S argument;
    /// The client refuses the command as written: a DELIMITER without a delimiter or with a
    /// backslash in it (the delimiter stays as it was), a "use", "charset" or "source" without
    /// an argument, an unknown "\z".
    bool commandError = false;
    qsizetype start = 0;    ///< where the step's own text begins in the script
    int firstLine = 0;      ///< 0-based line of the step's first character
    int lastLine = 0;       ///< 0-based line of its last character (delimiter included)
    /// A statement: 0-based line of its first character the client keeps (comments before it
    /// left out), the line the client names the statement by.
    int statementLine = 0;
    int endLine = 0;        ///< where the step stopped: line and 0-based column just after
    int endColumn = 0;      ///< the delimiter or the command
    bool isCommand() const { return command != ClientCommand::None; }
    bool delimiterCommand() const { return command == ClientCommand::Delimiter; }
};

namespace detail {
template <typename S>
struct ScriptUnits;
template <>
struct ScriptUnits<QString> {
    using View = QStringView;
    using Unit = QChar;
    static constexpr QChar unit(char c) { return QChar(QLatin1Char(c)); }
    static constexpr unsigned code(QChar c) { return c.unicode(); }
};
template <>
struct ScriptUnits<QByteArray> {
    using View = QByteArrayView;
    using Unit = char;
    static constexpr char unit(char c) { return c; }
    static constexpr unsigned code(char c) { return static_cast<unsigned char>(c); }
};
}  // namespace detail

/// Reads a script as the mysql command-line client reads it, line by line: a delimiter (";" at
/// first) ends a statement outside quoted strings, backtick names and comments; "\g" and "\G"
/// end one too; a CR before a line's LF is no part of it; the client's commands are recognised
/// where it recognises them (a command word such as "use", "source", "delimiter", "go" or
/// "quit" as the first word of a line while no statement is open, the same words as a whole
/// statement before a delimiter, a backslash command such as "\u", "\." or "\c" anywhere
/// outside quoted text and block comments) and come as steps of their own. Statements keep their
/// comments, which the client drops unless asked to keep them; where a statement begins and
/// whether a command counts is decided as the client decides it when it drops them.
///
/// The same rules read text (ScriptSplitter, over QString: positions count UTF-16 units) and a
/// file's bytes (ScriptBytesSplitter, over QByteArray: positions count bytes, and the statements
/// are exactly the bytes of the file, as the client reads them). In bytes, a multibyte character
/// set such as cp932, whose characters may hold a backslash or a quote byte, is read by its own
/// rule (setMultibyteLength). Linear in the script's length; nothing is sent.
template <typename S>
class BasicScriptSplitter {
public:
    using View = typename detail::ScriptUnits<S>::View;
    using Unit = typename detail::ScriptUnits<S>::Unit;
    using Statement = BasicScriptStatement<S>;

    /// Which commands are read: all of them, or only DELIMITER (and "\d"), everything else being
    /// text of the statements, for the program's own statement lists and the formatter.
    enum class Commands { All, DelimiterOnly };

    /// The whole script (the view must outlive the splitter).
    explicit BasicScriptSplitter(View script, const detail::LexOptions& options = {});
    /// A script given in pieces by feed().
    explicit BasicScriptSplitter(const detail::LexOptions& options);

    /// Adds the next piece of a script given in pieces (copied); a piece that is not the last
    /// ends just after a line end.
    void feed(View piece, bool last);
    void feed(S&& piece, bool last);

    /// The next step; false when the script has ended, or when the pieces so far are read and
    /// the next one is needed (needsInput()).
    bool next(Statement& out);
    bool needsInput() const { return !m_final; }

    /// The script given at construction is the text of `script`: a statement that stands in it
    /// as it is sent (no line end or comment of it changed or left out) and holds at least
    /// kShareFrom units is handed over sharing the script's storage instead of a copy of it
    /// (a dump's single INSERT may hold hundreds of megabytes). Nothing changes when `script`
    /// is not the text the splitter reads.
    void shareStatementsOf(const S& script);
    static constexpr qsizetype kShareFrom = qsizetype(1) << 16;

    void setCommands(Commands commands) { m_commands = commands; }
    S delimiter() const { return m_delimiter; }
    /// Goes on with the delimiter an earlier script had set (a file read by "source" leaves it
    /// to the one that read it).
    void setDelimiter(const S& delimiter) { m_delimiter = delimiter; }
    /// How the server now reads backslashes in quotes (the session's NO_BACKSLASH_ESCAPES may
    /// change between two statements, and the client follows it).
    void setBackslashEscapes(bool on) { m_options.backslashEscapes = on; }
    /// Whether the server now reads "…" as a name (ANSI_QUOTES), inside which the client takes a
    /// backslash as it stands.
    void setAnsiQuotes(bool on) { m_options.ansiQuotes = on; }
    /// A line comment after a statement's delimiter on the same line goes with that statement
    /// (trailingComment), as the mysql client sends it when it keeps comments; otherwise it is
    /// the start of the next statement's text.
    void setTrailingComments(bool on) { m_trailingComments = on; }
    /// For a script of bytes: the length of the multibyte character at `start` in the client's
    /// character set (0 when none starts there), as the client library reads it; null for a set
    /// whose multibyte characters hold no ASCII byte (UTF-8, EUC-JP).
    using MultibyteLength = unsigned (*)(const char* start, const char* end);
    void setMultibyteLength(MultibyteLength length) { m_multibyteLength = length; }
    /// For a script of bytes read in UTF-8: the client takes each well-formed multibyte
    /// character whole before it looks for a delimiter, so a delimiter that begins with one
    /// ("DELIMITER 終") is never found where such a character stands.
    void setUtf8(bool on) { m_utf8 = on; }
    /// For a script of bytes: the high bytes the client's character set strips from a
    /// statement's end (highBlanksOf()); null for none.
    void setHighBlanks(const HighBlanks* blanks) { m_highBlanks = blanks; }
    /// Drops the statement begun so far, as the client does when it starts reading a file of
    /// "source".
    void discardPending();
    /// Units of the script consumed so far (after a step: just after what it took).
    qsizetype position() const { return m_base + m_pos; }

private:
    struct Found;
    void dropRead();
    bool startLine();
    bool readLine(Statement& out);
    void endLine();
    bool endOfScript(Statement& out);
    bool delimiterAt(qsizetype i) const;
    qsizetype multibyteAt(qsizetype i) const;
    std::optional<Found> findCommand(View name) const;
    void commandStep(Statement& out, const Found& found, View line, qsizetype start);
    void statementStep(Statement& out, const S& ender);
    // Text for both the client's statement and the one sent; for the sent one only (a comment
    // the client drops); one character of the statement outside comments.
    void appendBoth(View text);
    void appendSentOnly(View text);
    void appendChar(View c);
    void unshareBare();
    View bare() const
    {
        return m_bareShared ? sent().sliced(std::min(m_bareFrom, sentSize())) : View(m_bare);
    }
    qsizetype bareSize() const { return m_bareShared ? sentSize() - m_bareFrom : m_bare.size(); }
    bool bareEmpty() const { return bareSize() == 0; }
    void noteCommentAfterDashes();
    void noteBare()
    {
        if (bareEmpty())
            m_bareFirstLine = m_line;
    }
    void appendSent(View text);
    // The sent text, wherever it is held; holdSent() copies it out of the script into m_sent.
    View sent() const { return m_sentInScript ? m_text.sliced(m_sentFrom, m_sentLength) : View(m_sent); }
    qsizetype sentSize() const { return m_sentInScript ? m_sentLength : m_sent.size(); }
    void holdSent();
    void clearStatement();
    void stepEnd(Statement& out, qsizetype start, int firstLine, int lastLine) const;
    int lineOf(qsizetype i) const { return i >= m_lineStart ? m_line : m_line - 1; }

    View m_text;            // the script, or what is left of the pieces
    S m_owned;              // the pieces' text from the current line on
    qsizetype m_base = 0;   // position of m_text[0] in the script
    bool m_final = true;    // m_text holds the end of the script
    detail::LexOptions m_options;
    Commands m_commands = Commands::All;
    bool m_trailingComments = false;
    MultibyteLength m_multibyteLength = nullptr;
    bool m_utf8 = false;
    const HighBlanks* m_highBlanks = nullptr;

    // Where the reading stands: the line being read, its content (without the CR of a CR LF)
    // and the next line's start, all indexes into m_text.
    qsizetype m_pos = 0;
    qsizetype m_lineStart = 0;
    qsizetype m_lineEnd = 0;
    qsizetype m_lineNext = 0;
    int m_line = -1;
    bool m_inLine = false;
    bool m_quit = false;    // a quit command or a byte 0 ended the reading
    bool m_sendRest = true;  // after the end: the open statement is sent (not after a byte 0)

    // The client's state.
    S m_delimiter = S(1, detail::ScriptUnits<S>::unit(';'));
    Unit m_inString{};       // the quote of the open string or name; 0 when none
    bool m_mlComment = false;
    bool m_ssComment = false;  // in a comment the server reads ("/*!"), on this line
    bool m_needSpace = false;  // a dropped block comment stands between two words
    // The statement as the client holds it when it drops comments (what decides where
    // statements and commands are), and as it is sent (comments kept). m_bareFlushed: where in
    // m_bare the characters of the current line begin (the client's own line buffer).
    S m_bare;
    // While the two have not parted, m_bare is not kept: the client's statement is the end of
    // the sent one from m_bareFrom on (a statement of many megabytes is then held once).
    bool m_bareShared = false;
    qsizetype m_bareFrom = 0;
    qsizetype m_bareFlushed = 0;
    int m_bareFirstLine = 0;
    S m_sent;
    // With shareStatementsOf(), while the sent text is the script's own units m_text[m_sentFrom,
    // m_sentFrom + m_sentLength) it is not copied into m_sent.
    S m_script;
    bool m_sharing = false;
    bool m_sentInScript = false;
    qsizetype m_sentFrom = 0;
    qsizetype m_sentLength = 0;
    qsizetype m_sentStart = -1;  // where the sent text begins in the script
    int m_sentFirstLine = 0;
    int m_sentLastLine = 0;
    bool m_sendBare = false;  // the statement goes without its comments (noteCommentAfterDashes)
};

extern template struct BasicScriptStatement<QString>;
extern template struct BasicScriptStatement<QByteArray>;
extern template class BasicScriptSplitter<QString>;
extern template class BasicScriptSplitter<QByteArray>;

using ScriptStatement = BasicScriptStatement<QString>;
using ScriptSplitter = BasicScriptSplitter<QString>;
/// A script of bytes, as a file holds it (see BasicScriptSplitter).
using ScriptBytesStatement = BasicScriptStatement<QByteArray>;
using ScriptBytesSplitter = BasicScriptSplitter<QByteArray>;

/// Statement lists: the program's statements as a list of lines, where an entry that is ";"
/// ends a statement. An entry may hold line breaks of its own (a comment, a body read from the
/// server): they stay inside it, and a ";" line inside an entry never ends anything.

/// The index of the entry that ends the statement starting at lines[from]: the first entry that
/// is ";" (with `blanksAround`, ";" between blanks also counts) and does not stand inside a
/// quoted string, backtick name or comment opened by an earlier entry; lines.size() when the
/// list ends first.
qsizetype statementLinesEnd(const QStringList& lines, qsizetype from, const detail::LexOptions& options = {},
                            bool blanksAround = false);

/// Whether the server reads backslashes in quotes after Statement, when Statement sets the
/// session's sql_mode to a literal list ("set session sql_mode = '…'"); null for any other.
std::optional<bool> backslashEscapesAfter(QStringView Statement);

/// Every statement of a list, each its entries joined by "\n" exactly as they are (no line end
/// is added or changed); statements holding only blanks are left out. A statement that sets
/// sql_mode to a literal list changes how the quotes of the ones after it are read, as the
/// server's reading changes. An entry "DELIMITER xx"
/// at the start of a statement hands the rest of the list to ScriptSplitter (the mysql client's
/// rules for its DELIMITER command; other commands are text there), as a user's script may do.
QStringList splitStatementLines(const QStringList& lines, const detail::LexOptions& options = {},
                                bool blanksAround = false);

}  // namespace db
