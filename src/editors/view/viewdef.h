#pragma once

#include "sqltext/vlformat.h"

#include <QString>
#include <QStringList>

// The text side of the view window: the CREATE OR REPLACE text written from the catalog, the
// template of a new view and the renaming of the qualified name in typed text. Plain functions
// so that the exact text can be checked without a window.

/// One row of information_schema.views.
struct TViewSource {
    QString Definition;
    QString Definer;
    QString SecurityType;
    /// "UNDEFINED", "MERGE", "TEMPTABLE"; empty when not known.
    QString Algorithm;
    /// "NONE", "CASCADED", "LOCAL"; empty when not known.
    QString CheckOption;
};

/// The CREATE OR REPLACE VIEW lines. QualifiedName is already prefixed and quoted; Columns
/// null writes no column list. The definition goes through the formatter with lower-case
/// keywords and is followed by an empty line, then ";". An algorithm other than UNDEFINED and a
/// check option are written too: the view compiled again keeps them.
QStringList BuildViewCreateText(const TViewSource& Source, const QString& QualifiedName, const QStringList* Columns,
                                const TFormatOption& Format);

/// The column list lines "    (a,b,...)", wrapped once a line grows beyond 70 characters.
/// Every name goes through QuoteIdentifierIfNeeded, so the list can be run again.
QStringList ViewColumnListLines(const QStringList& Columns);

/// The two lines a new view starts from.
QStringList ViewTemplate(const QString& QualifiedName);

/// Replaces the old schema ("old.") or name (".old"), quoted where needed, by the new one: the
/// first occurrence, ignoring letter case, in the first line that holds it with its case. False
/// when no line holds it.
bool ReplaceViewName(QStringList& Lines, bool IsName, const QString& OldValue, const QString& NewValue);

/// Definition (as the catalog holds it: names in backticks) with every qualification by Schema
/// ("`shop`." before a table or column) taken off, so that the view reads the tables of the
/// database it is made in. Quoted strings and other schemas' names stay as written.
QString ViewDefinitionWithoutSchema(const QString& Definition, const QString& Schema);
