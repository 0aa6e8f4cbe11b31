#pragma once

#include <QString>

// information_schema.columns.column_default as MySQL reports it, whichever server was read.
// MariaDB (told by the server's version text) reports it as SQL text: 'abc' for a literal,
// NULL for no default, current_timestamp() for the function; MySQL reports the value itself.

/// One column's default as MySQL reports it: Value null for no default; Literal when Value is
/// a constant rather than an expression or CURRENT_TIMESTAMP[(n)].
struct TColumnDefault {
    QString Value;
    bool Literal = false;
};

/// Default is column_default as read (null for SQL NULL).
TColumnDefault ReadColumnDefault(const QString& Default, bool MariaDB);

/// The default of one column as the table window's column grid shows it:
/// - a literal as its value, an empty string as '' (so that it stays apart from no default);
/// - current_timestamp as CURRENT_TIMESTAMP, other expressions as they are;
/// - with "on update" in Extra, SQL text: the default as SQL (NULL, a quoted literal or the
///   expression), " on update " and the update expression, so a column written back keeps both.
QString ColumnDefaultText(const QString& Default, const QString& Extra, bool MariaDB);
