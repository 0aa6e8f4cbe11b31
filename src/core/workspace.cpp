#include "core/workspace.h"

#include "core/vlregistry.h"
#include "core/vlsub.h"

std::vector<TvlWorkSpace> G_WorkSpace;

static QString WorkspacePath()
{
    return C_REG_ROOT + QStringLiteral("\\WORKSPACE");
}

void LoadWorkspace()
{
    TvlRegistry& reg = *G_Registry;
    reg.OpenKey(WorkspacePath(), true);
    const QStringList names = reg.GetKeyNames();
    try {
        reg.CloseKey();   // writes the key it created; reading goes on when that fails
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }

    G_WorkSpace.assign(names.size(), TvlWorkSpace());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!reg.OpenKey(WorkspacePath() + QLatin1Char('\\') + names[i], false))
            continue;
        TvlWorkSpace& w = G_WorkSpace[i];
        w.ObjectType = reg.GetInteger(QStringLiteral("ObjectType"), C_WORKSPACE_DEFAULT_TYPE);
        w.Title = reg.GetString(QStringLiteral("Title"), QString());
        w.Schema = reg.GetString(QStringLiteral("Schema"), QString());
        w.ObjectName = reg.GetString(QStringLiteral("ObjectName"), QString());
        w.Connect = reg.GetString(QStringLiteral("Connect"), QString());
        w.ParentName = reg.GetString(QStringLiteral("ParentName"), QString());
        reg.CloseKey();
    }
}

void SaveWorkspace()
{
    TvlRegistry& reg = *G_Registry;
    reg.OpenKey(C_REG_ROOT, true);
    reg.DeleteKey(WorkspacePath());
    reg.CloseKey();
    for (size_t i = 0; i < G_WorkSpace.size(); ++i) {
        const TvlWorkSpace& w = G_WorkSpace[i];
        const QString path = WorkspacePath() + QLatin1Char('\\') + QString::number(i);
        if (!reg.OpenKey(path, true))
            throw ERegistryException(QStringLiteral("設定を保存できません: ") + path);
        reg.WriteInteger(QStringLiteral("ObjectType"), w.ObjectType);
        reg.WriteString(QStringLiteral("Title"), w.Title);
        reg.WriteString(QStringLiteral("Schema"), w.Schema);
        reg.WriteString(QStringLiteral("ObjectName"), w.ObjectName);
        reg.WriteString(QStringLiteral("Connect"), w.Connect);
        reg.WriteString(QStringLiteral("ParentName"), w.ParentName);
        reg.CloseKey();
    }
}
