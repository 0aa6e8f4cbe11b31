#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The connection window's object list without its window: which catalog statement lists a
// tree node's objects, which columns show them, and how a catalog row becomes a list row.

/// Turns a value into an SQL string literal. The window passes the session's own escaping;
/// QuoteString (the default) serves where no session is at hand.
using TSqlQuote = std::function<QString(const QString&)>;

/// The server fields the statements depend on.
struct TObjectListServer {
    bool IsTiDB = false;
    int DBVerEx = 0;
    bool MariaDB = false;  ///< by the version text: its table types (TableTypesSQL)
};

/// The schema clause: "%" (every schema) gives "in (...)" of Shown when Disp is 2 and Shown is
/// not empty, else "like '%'"; any other schema is compared exactly ("= 'name'"), since "_" and
/// "%" are wildcards of LIKE and occur in schema names.
QString BuildSchemaClause(const QString& Schema, int Disp, const QStringList& Shown,
                          const TSqlQuote& Quote = {});

/// The catalog statement of a list. TypeName is TABLE, VIEW, INDEX, TRIGGER, PROCEDURE,
/// FUNCTION or CONSTRAINT; any other name (in practice "%") gives the all-types union.
/// NamePattern is a LIKE pattern, compared with the upper-cased object names.
QString BuildObjectListSQL(const QString& SchemaClause, const QString& NamePattern,
                           const QString& TypeName, bool Detailed, const TObjectListServer& Server,
                           const TSqlQuote& Quote = {});

struct TObjectListColumn {
    QString Caption;
    int Width = 0;
    bool RightAligned = false;
};

/// A column layout; its widths are stored as the values Prefix + column index (0-based).
struct TObjectListLayout {
    QString Prefix;
    QList<TObjectListColumn> Columns;
};

/// The layout that shows TypeName's list (the all-types layout SOURCE for any other name).
TObjectListLayout ObjectListLayout(const QString& TypeName, bool Detailed);

/// One row of the list.
struct TObjectRow {
    QString Caption;
    int ImageIndex = -1;
    QStringList SubItems;   ///< catalog columns 2 .. last; [0] schema, [1] type name
    bool Clustered = false; ///< the row's clustered marker reads "clustered"
};

/// A catalog row (each column as text, NULL as empty) as a list row. Layout is the prefix of
/// the list's layout: the clustered marker is read from column 8 of the index, constraint and
/// all-types lists and from column 10 of any list that has one.
TObjectRow ObjectRowFromRecord(const QStringList& Record, const QString& Layout);

/// Which sub-item holds the parent table of an INDEX (47), TRIGGER (58) or CONSTRAINT (67) row
/// in a list of layout Layout; -1 for other types.
int ParentTableSubItem(const QString& Layout, int ImageIndex);

/// The name pattern of a search text: "%" when Text is blank; otherwise the trimmed text,
/// wrapped as %text% when FindAuto is on and the text holds no "%".
QString ObjectNamePattern(const QString& Text, bool FindAuto);

/// Puts Text at the top of a search history, moving an equal entry (letter case counts) there
/// instead of adding it twice.
void PushFindHistory(QStringList& History, const QString& Text);
