#include "core/inet.h"

#include "core/vlregistry.h"
#include "core/vlsub.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QTimer>

// The service's host is a build setting (VELMORA_AI_FORMAT_HOST), empty unless a deployment
// names one; a site overrides the whole address with VLApiSqlFormatURL.
#ifndef VLM_AI_FORMAT_HOST
#define VLM_AI_FORMAT_HOST ""
#endif

bool IsInternetConnected()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& ni : interfaces) {
        const auto flags = ni.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        if (!ni.addressEntries().isEmpty())
            return true;
    }
    return false;
}

namespace {
// The desktop's proxy settings (environment or desktop configuration) for every request.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};
}  // namespace

TUrlHeadInfo GetUrlHeadInfo(const QString& URL, int TimeoutMs)
{
    TUrlHeadInfo info;
    const QUrl url(URL);
    if (!url.isValid() || url.isRelative())
        return info;
    QNetworkAccessManager manager;
    manager.setProxyFactory(new SystemProxyFactory);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.head(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(TimeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const QDateTime modified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
        bool lengthOk = false;
        const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthOk);
        if (modified.isValid() && reply->hasRawHeader("Content-Length") && lengthOk && length >= 0) {
            info.LastModified = modified.toLocalTime();
            info.ContentLength = length;
        }
    }
    delete reply;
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
