#include "core/inet.h"

#include "core/netmodule.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"

// The service's host is a build setting (VELMORA_AI_FORMAT_HOST), empty unless a deployment
// names one; a site overrides the whole address with VLApiSqlFormatURL.
#ifndef VLM_AI_FORMAT_HOST
#define VLM_AI_FORMAT_HOST ""
#endif

bool IsInternetConnected()
{
    INetModule* net = NetModule();
    return net && net->IsInternetConnected();
}

QString DefaultAISqlFormatURL()
{
    const QString host = QString::fromUtf8(VLM_AI_FORMAT_HOST).trimmed();
    if (host.isEmpty())
        return QString();
    return QStringLiteral("https://") + host + QStringLiteral("/api/sqlformat");
}

QString GetAISqlFormatURL()
{
    const QString builtIn = DefaultAISqlFormatURL();
    if (!G_Registry)
        return builtIn;
    TvlRegistry& reg = *G_Registry;
    try {
        reg.CloseKey();
    } catch (const ERegistryException&) {
        // The caller's pending change stays in memory for its next write; reading goes on.
    }
    const unsigned access = reg.Access;
    reg.Access = KEY_READ;
    QString url = builtIn;
    if (reg.OpenKey(C_REG_ROOT, false))
        url = reg.GetString(QStringLiteral("VLApiSqlFormatURL"), builtIn);
    reg.Access = access;
    reg.CloseKey();
    return url;
}
