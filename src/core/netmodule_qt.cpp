// The network module (velmora_net.so): INetModule over Qt Network. Built apart from the program
// and linked with nothing of it, so that Qt Network is loaded only with this module.
#include "core/netmodule.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>

namespace {

// The desktop's proxy settings (environment or desktop configuration) for every request.
class TSystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

// One request in flight: its own access manager and reply, gone with it.
class TPending : public QObject {
public:
    TPending(const TNetRequest& R, QObject* Parent, std::function<void(const TNetAnswer&)> Done)
        : QObject(Parent), FDone(std::move(Done))
    {
        auto* manager = new QNetworkAccessManager(this);
        manager->setProxyFactory(new TSystemProxyFactory);
        QNetworkRequest request(R.Url);
        if (!R.ContentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(R.ContentType));
        if (!R.CaCertificates.isEmpty()) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            QList<QSslCertificate> authorities;
            for (const QByteArray& pem : R.CaCertificates)
                authorities += QSslCertificate::fromData(pem, QSsl::Pem);
            ssl.setCaCertificates(authorities);
            request.setSslConfiguration(ssl);
        }
        if (R.TimeoutMs > 0)
            request.setTransferTimeout(R.TimeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             R.FollowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                               : QNetworkRequest::ManualRedirectPolicy);
        if (R.Method == "HEAD")
            FReply = manager->head(request);
        else if (R.Method == "POST")
            FReply = manager->post(request, R.Body);
        else if (R.Method == "GET")
            FReply = manager->get(request);
        else
            FReply = manager->sendCustomRequest(request, R.Method, R.Body);
        connect(FReply, &QNetworkReply::finished, this, &TPending::Finished);
    }

    ~TPending() override
    {
        if (FReply) {
            FReply->disconnect(this);
            FReply->abort();
        }
    }

private:
    void Finished()
    {
        QNetworkReply* reply = FReply;
        FReply = nullptr;
        TNetAnswer a;
        const QNetworkReply::NetworkError error = reply->error();
        a.Ok = error == QNetworkReply::NoError;
        a.TimedOut = error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError;
        a.HttpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.ContentType = reply->rawHeader("Content-Type");
        bool lengthOk = false;
        const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthOk);
        if (reply->hasRawHeader("Content-Length") && lengthOk && length >= 0)
            a.ContentLength = length;
        a.LastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
        a.Body = reply->readAll();
        reply->deleteLater();
        FDone(a);
    }

    std::function<void(const TNetAnswer&)> FDone;
    QPointer<QNetworkReply> FReply;
};

class TNetModule : public INetModule {
public:
    bool IsInternetConnected() override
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

    bool Accepts(const QString& Host, quint16 Port, int TimeoutMs) override
    {
        QTcpSocket socket;
        socket.connectToHost(Host, Port);
        const bool ok = socket.waitForConnected(TimeoutMs);
        socket.abort();
        return ok;
    }

    bool IsLocalAddress(const QString& Host) override
    {
        QList<QHostAddress> addresses{QHostAddress(Host)};
        if (addresses[0].isNull())
            addresses = QHostInfo::fromName(Host).addresses();
        const QList<QHostAddress> own = QNetworkInterface::allAddresses();
        for (const QHostAddress& a : addresses)
            if (a.isLoopback() || own.contains(a))
                return true;
        return false;
    }

    QObject* Send(const TNetRequest& Request, QObject* Parent, std::function<void(const TNetAnswer&)> Done) override
    {
        return new TPending(Request, Parent, std::move(Done));
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT INetModule* VelmoraNetModule()
{
    static TNetModule module;
    return &module;
}
