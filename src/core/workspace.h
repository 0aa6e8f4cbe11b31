#pragma once

#include "core/vlconst.h"

#include <QString>

#include <vector>

/// One entry of the user's list of frequently used objects (key WORKSPACE).
struct TvlWorkSpace {
    int ObjectType = 0;      // object type code, also the image index of its icon
    QString Title;           // "object (database)" when added; the user may rename it
    QString Schema;          // database that holds the object
    QString ObjectName;
    QString Connect;         // "account @ server id" of the connection it belongs to
    QString ParentName;      // table of an index or constraint; empty otherwise
};

/// Object type code of a table, the default of a stored entry.
constexpr int C_WORKSPACE_DEFAULT_TYPE = otTable;

/// The workspace entries; windows change it directly and then call SaveWorkspace.
extern std::vector<TvlWorkSpace> G_WorkSpace;

/// Two entries name the same object: type, name, schema, connection and parent table equal
/// (exact text); the title is the user's and does not count.
bool SameWorkSpaceObject(const TvlWorkSpace& A, const TvlWorkSpace& B);
/// The index in G_WorkSpace of the first entry naming Entry's object; -1 when none does.
int FindWorkSpaceEntry(const TvlWorkSpace& Entry);
/// A new entry for an object, titled "name (schema)".
TvlWorkSpace NewWorkSpaceEntry(int ObjectType, const QString& Schema, const QString& ObjectName,
                               const QString& Connect, const QString& ParentName);

/// Replaces G_WorkSpace with the stored entries, in the store's order of the subkeys.
void LoadWorkspace();
/// Replaces the stored entries with G_WorkSpace (subkeys "0", "1", ...); throws
/// ERegistryException when a write fails.
void SaveWorkspace();
