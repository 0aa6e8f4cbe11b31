#pragma once

#include <QString>
#include <QStringList>

// The pieces of table DDL that depend only on one grid row's cells, kept apart from the window
// so that the text rules can be read on their own. Cells are the ten texts of a column-grid row
// (0 key, 1 name, 2 type, 3 length, 4 not null, 5 default, 6 generated kind, 7 collation,
// 8 visible, 9 comment); a check-box cell is "1" when checked.

/// Which statement a column definition is written for: the CREATE column line, ALTER … ADD,
/// ALTER … MODIFY, or the CHANGE that takes auto_increment away.
enum class TColumnClause { Create, Add, Modify, Change };

/// True when a generated-kind cell holds "row start" or "row end": the row start or end column of
/// a system-versioned table, written "generated always as row start".
bool IsRowPeriodKind(const QString& Generated);

/// True when a default cell asks for auto_increment (any letter case).
bool IsAutoIncrementCell(const QString& Default);

/// Whether a type cell names a binary string type (binary, varbinary, a blob).
bool IsBinaryStringType(const QString& Type);

/// " default …" for a column of type Type (the whole type cell), or "" for an empty cell and
/// auto_increment. A default goes out as typed when it is SQL already: a call or an expression
/// in parentheses, current_timestamp, a literal already in single quotes, or a text holding
/// " on update " (the loader writes defaults with an update rule that way). A number's or bit's
/// default goes out as typed, as does a binary string's hex literal (0x41FF); every other
/// type's default is quoted. Quotes are written for
/// a session that reads backslashes as BackslashEscapes says (false under NO_BACKSLASH_ESCAPES).
QString DefaultClause(const QString& Type, const QString& Default, bool BackslashEscapes = true);

/// The column definition after the name: type, length, unsigned, zerofill, then NOT NULL,
/// default, invisible, auto_increment and collation (or, for a generated column, collation,
/// the expression, NOT NULL and invisible), then the comment. KeepAutoIncrement writes
/// auto_increment into a MODIFY (the column has it and keeps it); CREATE and ADD write it
/// whenever the default cell asks for it, CHANGE never. Invisible is written only when the
/// server has InvisibleColumns. Quoted texts (enum and set members, default, comment) are
/// written for a session that reads backslashes as BackslashEscapes says.
/// TypeAttributes (COMPRESSED) follow the type's own words.
QString ColumnDefinition(const QStringList& Cells, bool InvisibleColumns, TColumnClause Clause, bool KeepAutoIncrement = false,
                         bool BackslashEscapes = true, const QStringList& TypeAttributes = {});

/// The start of a CREATE column line: four blanks and the quoted name, padded with blanks to a
/// display width of 31 units, and at least one blank.
QString CreateColumnHead(const QString& QuotedName);

/// Whether the option DefaultAutoQuote puts the default cell of this row in quotes: a default
/// that is not quoted yet, no number, no auto_increment, of an ordinary column.
bool NeedsAutoQuote(const QStringList& Cells);

/// Lines of a CREATE body joined as a column list: a comma after every line but the last.
QStringList JoinCreateBody(const QStringList& Lines);
