#pragma once

#include "core/vlsub.h"

#include <QString>

// Constants that several subsystems share: the object type codes and the settings keys that
// more than one window reads or writes. A key used by one file only stays in that file.

/// The object type code of a server object. It is also the object's image index in the main
/// image list, the value stored for workspace entries and the tag of the new-object commands,
/// so the numbers are fixed. Unscoped, so that a code passes wherever an image index or a stored
/// integer is taken.
enum TObjectType : int {
    otLoginDatabase = 1,      ///< a schema: the login database (in the tree)
    otDatabase = 2,           ///< a schema: any other (in the tree)
    otUser = 3,               ///< an account
    otUserAccount = 4,        ///< an account: the account window's type and the list's icon
    otTable = 46,
    otIndex = 47,
    otView = 48,
    otJavaSource = 49,
    otJavaClass = 50,
    otJavaResource = 51,
    otProcedure = 52,
    otFunction = 53,
    otPackage = 54,
    otPackageBody = 55,
    otType = 56,
    otTypeBody = 57,
    otTrigger = 58,
    otSequence = 59,
    otCluster = 60,
    otSynonym = 61,
    otMaterializedView = 62,
    otMaterializedViewLog = 63,
    otRefreshGroup = 64,
    otDatabaseLink = 65,
    otLibrary = 66,
    otConstraint = 67,
    otProfile = 68,
    otRole = 69,
    otTablespace = 70,
    otRollbackSegment = 71,
    otDirectory = 73,
    otTablePartition = 74,
    otIndexPartition = 75,
    otInvisibleIndex = 116,   ///< an index the table window shows as invisible; scripted as otIndex
    otTableSubpartition = 130,
    otResourceGroups = 131,   ///< the resource group list
    otResourceGroup = 132,
    otColumn = 139,
};

/// The layout key of a window or dialog: GUI\<Name> below the settings root.
inline QString GuiKey(const QString& Name)
{
    return C_REG_ROOT + QStringLiteral("\\GUI\\") + Name;
}

/// The connection windows' layout and object-list column widths.
inline const QString C_GUI_OBJECT_KEY = GuiKey(QStringLiteral("OBJECT"));

/// The database tree's settings of one login database or connection (SID): OBJECTTREE\<Name>.
/// "Disp" (the tree's filter) is kept per login database, "Database" (the shown list) per SID.
inline QString ObjectTreeKey(const QString& Name)
{
    return C_REG_ROOT + QStringLiteral("\\OBJECTTREE\\") + Name;
}
