#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Copying objects from one object list and pasting them under new names: the program-wide copy
// list and the rewriting of an object's script into the script of its copy. No widgets.

/// One copied object.
struct TCopyObjectList {
    QString FDatabase;    ///< the object's schema
    QString FObjectName;  ///< its name as the server knows it
    int FObjectType = 0;  ///< its type code
    /// The table of an index or constraint; empty for other types. A check constraint is
    /// pasted onto the same-named table of the target database.
    QString FTableName;
};

/// The objects of the last copy in any connection window. A copy replaces them; the closing of
/// any connection window empties the list. Interface thread only.
extern QList<TCopyObjectList> G_CopyObjectList;

/// What the paste of one object changes in its script.
struct TCopyRename {
    int ObjectType = 0;
    QString OldDatabase;
    QString OldName;
    QString NewDatabase;
    QString NewName;
    /// A check constraint's table (the copy goes onto the same-named table of NewDatabase).
    QString TableName;
    /// The table's indexes other than PRIMARY and their new names, pairwise.
    QStringList OldIndexNames;
    QStringList NewIndexNames;
    /// A table: the copy is filled from the original, then committed.
    bool IncludeData = false;
};

/// Rewrites Lines, the script of Rename's object as the script writers produce it with every
/// name qualified by its schema, into the script of the copy. Names are compared and written in
/// the form QuoteIdentifierIfNeeded gives them and matched only as whole names, so that a name
/// inside a longer one, or a part of a quoted name, is never taken. False when the script lacks
/// the line that names the object (a routine's or trigger's header, a check constraint's two
/// lines) or a trigger's table line: such a script would create or change the original, or put
/// a trigger on a table of another schema, and must not run.
bool RewriteCopyScript(QStringList& Lines, const TCopyRename& Rename);
