#pragma once

#include <QString>

struct TScriptOption;

// Where the script output of the selected objects puts each file, below the output folder of
// the options (Path, ending in "/"). Names from the server become path components: schema and
// type names pass SanitizeFileName; a file name that the user's script-name table gives is the
// whole name and is refused when it names a path (a separator, or only dots). Every result is
// checked to lie inside the output folder; an empty result means the object is not written.

/// The folders of the tree order: DatabasesFirst, the schema and then the type name; otherwise
/// the type name and then the schema.
struct TScriptPlace {
    bool DatabasesFirst = true;
    QString Schema;
    QString TypeName;
    /// The caption with ".SQL", or the script-name table's name.
    QString FileName;
    /// True when FileName came from the script-name table.
    bool NamedByTable = false;
};

/// The object's script file: the output folder, with Dir on the two folders of the tree order,
/// and the file name. Empty when the name would leave the output folder.
QString ScriptFilePath(const TScriptOption& Option, const TScriptPlace& Place);

/// The object's grant file for GrantMode 1 (the file name in a GRANT folder: schema/GRANT/ when
/// databases come first, GRANT/schema/ otherwise, whatever Dir says) and 2 ("_GRANT.SQL" in the
/// output folder, with Dir on in its folder of the schema, or of the type name when types come
/// first). Empty for other modes and when the name would leave the output folder.
QString GrantFilePath(const TScriptOption& Option, const TScriptPlace& Place);

/// A folder component named after server text: SanitizeFileName, never empty ("_" instead).
QString ScriptFolderName(const QString& Name);
/// Path when it lies inside the folder Base (ending in "/"), else empty.
QString PathInsideFolder(const QString& Base, const QString& Path);
