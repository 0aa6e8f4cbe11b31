#pragma once

#include <QStringView>

namespace db::detail {

/// How the server reads quoted text: its sql_mode decides.
struct LexOptions {
    bool backslashEscapes = true;  ///< off under NO_BACKSLASH_ESCAPES
    bool ansiQuotes = false;       ///< "..." is a name under ANSI_QUOTES (skipped either way)
};

/// When a quoted string ('...', "..."), a backtick name or a comment (-- , #, /* */) starts at
/// index `i` of `sql`, returns the index just after it (the end of the text when it is not
/// closed); otherwise returns `i`. A "--" starts a comment only before a blank, a control
/// character or the end, as on the server; a comment the server runs ("/*!…*/", "/*M!…*/")
/// ends at the first "*/" outside its quoted strings.
qsizetype skipQuotedOrComment(QStringView sql, qsizetype i, const LexOptions& options = {});

/// When an executable comment ("/*!", "/*!50700 ", "/*M!100500 ") starts at index `i`, returns
/// the index of its text, which the server reads as SQL up to the next "*/"; otherwise `i`.
/// `conditional`, when given, tells whether the server's version or kind decides that (a version
/// number or "M").
qsizetype executableCommentText(QStringView sql, qsizetype i, bool* conditional = nullptr);

/// True for a character that may continue a word of SQL (letters of any script, digits, _ $).
bool isWordChar(char32_t c);

}  // namespace db::detail
