#pragma once

#include <QStringView>

// How the server reads the pieces of SQL text that decide where a token, a literal or a comment
// begins and ends, for the text routines that lay out or take apart SQL without a parse tree.
// Positions are 0-based indexes into the text; default sql_mode (backslash escapes, "…" a string).

/// "--" at `p` starts a comment only when a blank, a control character or the end of the text
/// follows it: "1--1" is one minus minus one.
bool IsDashCommentAt(QStringView s, qsizetype p);

/// A comment whose text the server runs as SQL ("/*!", "/*!50001", MariaDB's "/*M!100100") at
/// `p`: the position after its "*/", or the end of an unclosed one. -1 for anything else. Quoted
/// text inside it is skipped, as the server reads it as tokens.
qsizetype ExecutableCommentEnd(QStringView s, qsizetype p);

/// True when `text` written right before a `quote` ends in a name that makes one literal with
/// it: hexadecimal x'41', bit b'01', national N'abc' (single quotes only) and a character set
/// introducer _utf8mb4'…'. Only the run of name characters at the end of `text` counts.
bool IsLiteralPrefix(QStringView text, char16_t quote);

/// The position after the quoted text ('…', "…" or `…`) that starts at `p`, or the end of the
/// text when it is not closed. A doubled quote stands for itself; a backslash escapes the next
/// character except in backtick names.
qsizetype QuotedEnd(QStringView s, qsizetype p);
