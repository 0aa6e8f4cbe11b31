#include "core/inet.h"

#include "core/netmodule.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"

#include <QEventLoop>
#include <QTimer>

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

TUrlHeadInfo GetUrlHeadInfo(const QString& URL, int TimeoutMs)
{
    TUrlHeadInfo info;
    const QUrl url(URL);
    INetModule* net = NetModule();
    if (!url.isValid() || url.isRelative() || !net)
        return info;
    TNetRequest request;
    request.Method = "HEAD";
    request.Url = url;
    request.FollowRedirects = true;
    QEventLoop loop;
    bool answered = false;
    TNetAnswer answer;
    QObject* pending = net->Send(request, nullptr, [&](const TNetAnswer& a) {
        answer = a;
        answered = true;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(TimeoutMs);
    if (!answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Still running when the time is up: cancelled.
    delete pending;

    if (answered && answer.Ok && answer.HttpStatus >= 200 && answer.HttpStatus < 300
        && answer.LastModified.isValid() && answer.ContentLength >= 0) {
        info.LastModified = answer.LastModified.toLocalTime();
        info.ContentLength = answer.ContentLength;
    }
    return info;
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
