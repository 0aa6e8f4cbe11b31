/*
 * Keeps the list of workspace entries and copies it to and from the settings registry, one
 * numbered subkey per entry. Loading and saving go through the same item table, so both use the
 * same value names and defaults. Both dereference G_Registry, so they must run between
 * VlSubInitialize and VlSubFinalize.
 */
#include "core/workspace.h"

#include "core/optionitem.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"

std::vector<TvlWorkSpace> G_WorkSpace;

// The values of an entry, each with its name and default once for reading and writing.
static std::vector<TOptionItem> EntryItems(TvlWorkSpace& W)
{
    using K = TOptionKind;
    return {OptionItem("ObjectType", K::Integer, W.ObjectType, C_WORKSPACE_DEFAULT_TYPE),
            OptionItem("Title", K::String, W.Title, QString()),
            OptionItem("Schema", K::String, W.Schema, QString()),
            OptionItem("ObjectName", K::String, W.ObjectName, QString()),
            OptionItem("Connect", K::String, W.Connect, QString()),
            OptionItem("ParentName", K::String, W.ParentName, QString())};
}

static QString WorkspacePath()
{
    return C_REG_ROOT + QStringLiteral("\\WORKSPACE");
}

void LoadWorkspace()
{
    TvlRegistry& reg = *G_Registry;
    reg.OpenKey(WorkspacePath(), true);
    // The names are collected while the key is still open, since the loop below opens other keys
    // on the same registry object.
    const QStringList names = reg.GetKeyNames();
    try {
        reg.CloseKey();   // writes the key it created; reading goes on when that fails
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }

    G_WorkSpace.assign(names.size(), TvlWorkSpace());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = WorkspacePath() + QLatin1Char('\\') + names[i];
        // An entry whose key does not open keeps its place with default values, so the list stays
        // as long as the list of names.
        if (!reg.OpenKey(path, false))
            continue;
        LoadOptionItems(reg, path, EntryItems(G_WorkSpace[i]));
        reg.CloseKey();
    }
}

void SaveWorkspace()
{
    TvlRegistry& reg = *G_Registry;
    reg.OpenKey(C_REG_ROOT, true);
    // The whole branch goes first: when five entries shrink to three, subkeys 3 and 4 would
    // otherwise come back at the next load.
    reg.DeleteKey(WorkspacePath());
    reg.CloseKey();
    for (size_t i = 0; i < G_WorkSpace.size(); ++i) {
        const QString path = WorkspacePath() + QLatin1Char('\\') + QString::number(i);
        if (!reg.OpenKey(path, true))
            throw ERegistryException(QStringLiteral("設定を保存できません: ") + path);
        SaveOptionItems(reg, path, EntryItems(G_WorkSpace[i]));
        reg.CloseKey();
    }
}

bool SameWorkSpaceObject(const TvlWorkSpace& A, const TvlWorkSpace& B)
{
    // Title is left out, so entries that differ only in their caption count as the same object.
    return A.ObjectType == B.ObjectType && A.ObjectName == B.ObjectName && A.Schema == B.Schema &&
           A.Connect == B.Connect && A.ParentName == B.ParentName;
}

int FindWorkSpaceEntry(const TvlWorkSpace& Entry)
{
    for (size_t i = 0; i < G_WorkSpace.size(); ++i)
        if (SameWorkSpaceObject(G_WorkSpace[i], Entry))
            return int(i);
    // Callers must test for -1 before using the result as an index; with duplicates the lowest
    // index is returned.
    return -1;
}

TvlWorkSpace NewWorkSpaceEntry(int ObjectType, const QString& Schema, const QString& ObjectName,
                               const QString& Connect, const QString& ParentName)
{
    // The values follow the member order of TvlWorkSpace. The title is built from name and schema:
    // "orders" in "shop" gives "orders (shop)".
    return {ObjectType, ObjectName + QStringLiteral(" (") + Schema + QLatin1Char(')'), Schema, ObjectName, Connect,
            ParentName};
}
