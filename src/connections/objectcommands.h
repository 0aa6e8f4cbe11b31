#pragma once

#include "core/vloption.h"

#include <QList>
#include <QString>

class IConnectionWindow;

// The commands of the connection window's object list, apart from the window: each works on a
// connection window through its interface and on the selected objects as values. The window
// reads its selection into these values and keeps one-line handlers.

/// One object of the list as the commands see it.
struct TObjectItem {
    int ObjectType = -1;  ///< TObjectType code, the row's image index
    QString Database;     ///< the schema
    QString Name;         ///< the name as the server knows it
    QString ParentTable;  ///< the table of an index, trigger or constraint row; else empty
    QString ConstraintKind;  ///< a constraint row's "PRIMARY KEY", "UNIQUE", "FOREIGN KEY" or "CHECK"
    bool Clustered = false;  ///< the catalog marked the row a clustered primary key (TiDB)
};

/// Whether the delete command may act on these selected rows: some are selected and none is an
/// index or constraint row of a clustered primary key, which the server cannot drop.
bool CanDeleteObjects(const QList<TObjectItem>& Selected);

/// True for the types the object list shows and the list's commands act on: tables, indexes,
/// views, procedures, functions, triggers and constraints.
bool IsListObjectType(int ObjectType);
/// The table an index or constraint row belongs to; other rows have none (a trigger's window
/// finds its table itself).
QString RowParentTable(const TObjectItem& Item);

/// The statement that renames Item to NewName, both names qualified with Item's database (a
/// window of the same session may have changed its current database): RENAME TABLE for a
/// table, ALTER TABLE … RENAME INDEX for an index. Empty for every other type.
QString RenameObjectSQL(const TObjectItem& Item, const QString& NewName);

/// The statement that drops Item, qualified with its database: DROP for tables, indexes, views,
/// routines and triggers; for a constraint ALTER TABLE … DROP CONSTRAINT from server version
/// DBVerEx 80019 on, below it the form of the constraint's kind. Empty for every other type
/// (or a constraint of unknown kind on an older server).
QString DropObjectSQL(const TObjectItem& Item, int DBVerEx);

/// Runs RenameObjectSQL on Connection. False, and nothing run, when Item's type cannot be
/// renamed; server errors leave as db::DatabaseError.
bool RenameObject(IConnectionWindow& Connection, const TObjectItem& Item, const QString& NewName);
