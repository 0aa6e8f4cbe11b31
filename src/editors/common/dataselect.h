#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The SELECT of a table's or view's data tab, built from the columns chosen, the condition grid
// and the free WHERE text. Plain functions, no widgets: the table and view windows move their
// grid cells into TWhereRow values and back.

/// One row of the condition grid: the column name, then "=", "<>", lower bound, upper bound,
/// LIKE and the sort cell, as the user typed them.
struct TWhereRow {
    enum { wcName, wcEqual, wcNotEqual, wcLower, wcUpper, wcLike, wcSort, wcCount };
    std::array<QString, wcCount> Cells;
};

/// How the owner writes the names of its select list: the table window always in backticks,
/// the view window only where a name needs them.
enum class TSelectNames { Backtick, IfNeeded };

/// Name in backticks with every backtick inside doubled.
QString BacktickName(const QString& Name);

/// True when the row-limit text is refused: not empty, and 0 or no integer at all ("1.5").
bool RowLimitRefused(const QString& Text);

/// The SELECT of ShowFld from FromTarget (already quoted, e.g. `db`.`t`) with the terms of
/// Rows and the free text FreeWhere (as typed; in parentheses after the terms). Condition and sort names go through
/// QuoteIdentifierIfNeeded; condition values go in as they stand. Every sort cell is emptied
/// and the cells that take part get their new position 1, 2, ... (plus " desc").
QString BuildDataSelectText(const QStringList& ShowFld, TSelectNames Names, const QString& FromTarget,
                            std::vector<TWhereRow>& Rows, const QString& FreeWhere);

/// Puts Text at the top of the history Items, removing an equal entry (exact comparison).
void AddWhereHistory(QStringList& Items, const QString& Text);

/// One column of the object: its name and its type word from the column grid ("varchar").
using TWhereColumn = QPair<QString, QString>;

/// New condition rows for Columns, each taking the cells of the first old row with the same
/// name (exact comparison); with AutoQuote, values of character and date-time columns that
/// do not start with "'" become string literals (a date_format(...) expression stays), written
/// for a session that reads backslashes as BackslashEscapes says (false under NO_BACKSLASH_ESCAPES).
std::vector<TWhereRow> RefreshWhereRows(const std::vector<TWhereRow>& Old, const QList<TWhereColumn>& Columns,
                                        bool AutoQuote, bool BackslashEscapes = true);

/// Drops from ShowFld the names no longer among Columns; an emptied list gets all Columns.
void PruneShowFields(QStringList& ShowFld, const QStringList& Columns);
