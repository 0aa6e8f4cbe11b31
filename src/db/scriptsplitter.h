#pragma once

#include "db/sqllexer.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace db {

/// One step of ScriptSplitter: a statement, or a DELIMITER command (empty text).
struct ScriptStatement {
    QString text;           ///< the statement without its delimiter and the blanks before it;
                            ///< empty when it held only comments
    QString delimiter;      ///< what ended it; empty at the end of the script
    QString trailingComment;  ///< with setTrailingComments: the blanks and the "#" or "-- "
                              ///< comment after the delimiter on its line
    bool delimiterCommand = false;  ///< a "DELIMITER xx" line, not sent to the server
    bool commandError = false;      ///< a DELIMITER line the client refuses (no delimiter, a
                                    ///< backslash in it): the delimiter stays as it was
    int firstLine = 0;      ///< 0-based line of the statement's first character
    int lastLine = 0;       ///< 0-based line of its last character (delimiter included)
    int endLine = 0;        ///< where the step stopped: line and 0-based column just after
    int endColumn = 0;      ///< the delimiter
};

/// Cuts a script into statements as the mysql client does: a delimiter (";" at first) ends a
/// statement outside quoted strings, backtick names and comments, and a line "DELIMITER xx" (or
/// "\d xx") changes it when it is the first word of its line and only blanks and comments stand
/// between it and the previous statement. Linear in the script's length; nothing is sent.
class ScriptSplitter {
public:
    explicit ScriptSplitter(QStringView script, const detail::LexOptions& options = {});

    /// The next step; false when only blanks are left.
    bool next(ScriptStatement& out);
    QString delimiter() const { return m_delimiter; }
    /// Goes on with the delimiter an earlier part of the same script had set.
    void setDelimiter(const QString& delimiter) { m_delimiter = delimiter; }
    /// The script is the rest of a longer one from the middle of a line: its first characters
    /// stand at no line start (where "DELIMITER" would be read as a command).
    void startMidLine() { m_midLine = true; }
    /// How the server now reads backslashes in quotes (the session's NO_BACKSLASH_ESCAPES may
    /// change between two statements, and the client follows it).
    void setBackslashEscapes(bool On) { m_options.backslashEscapes = On; }
    /// A line comment after a statement's delimiter on the same line goes with that statement
    /// (trailingComment), as the mysql client sends it when it keeps comments; otherwise it is
    /// the start of the next statement's text.
    void setTrailingComments(bool On) { m_trailingComments = On; }
    /// Characters of the script consumed so far (after a step: just after its delimiter).
    qsizetype position() const { return m_pos; }

private:
    void advanceTo(qsizetype to);

    QStringView m_script;
    detail::LexOptions m_options;
    QString m_delimiter = QStringLiteral(";");
    qsizetype m_pos = 0;
    int m_line = 0;
    qsizetype m_lineStart = 0;
    bool m_midLine = false;
    bool m_trailingComments = false;
};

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
/// rules), as a user's script may do.
QStringList splitStatementLines(const QStringList& lines, const detail::LexOptions& options = {},
                                bool blanksAround = false);

}  // namespace db
