#pragma once

// Network access lives in a module of its own (velmora_net.so beside the program), opened at the
// first use: Qt Network and what it brings (Kerberos, the proxy library) took a noticeable part
// of start-up, and the first window uses none of it. This interface carries only Qt Core types.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

/// One HTTP request.
struct TNetRequest {
    QByteArray Method = "GET";  ///< "GET", "HEAD" or "POST"
    QUrl Url;
    QByteArray ContentType;  ///< for a body
    QByteArray Body;
    /// The longest wait for the connection and for each part of the answer; 0: no limit.
    int TimeoutMs = 0;
    /// Follow redirects that keep the scheme as safe (https stays https); otherwise a redirect
    /// is the answer.
    bool FollowRedirects = false;
    /// PEM certificates trusted in place of the system's authorities; empty: the system's.
    /// Certificates are always verified.
    QList<QByteArray> CaCertificates;
};

/// Its answer. The system's proxy settings applied to the request.
struct TNetAnswer {
    bool Ok = false;        ///< no error of any kind, the status included
    bool TimedOut = false;  ///< the time limit ended it (or it was cancelled)
    int HttpStatus = 0;     ///< 0 when no answer came
    QByteArray ContentType;
    /// -1 when the header is missing or not a number.
    qint64 ContentLength = -1;
    QDateTime LastModified;  ///< invalid when missing
    QByteArray Body;
};

class INetModule {
public:
    virtual ~INetModule() = default;
    /// A network interface other than loopback is up, running and has an address.
    virtual bool IsInternetConnected() = 0;
    /// Something accepts a TCP connection at Host:Port within TimeoutMs (blocks).
    virtual bool Accepts(const QString& Host, quint16 Port, int TimeoutMs) = 0;
    /// Host (an address, or a name looked up, blocking) is this machine: a loopback address or
    /// one of its interfaces'.
    virtual bool IsLocalAddress(const QString& Host) = 0;
    /// Sends Request; Done is called once with the answer, on the calling thread's event loop.
    /// The returned object, a child of Parent, carries the request: deleting it first cancels the
    /// request without calling Done.
    virtual QObject* Send(const TNetRequest& Request, QObject* Parent, std::function<void(const TNetAnswer&)> Done) = 0;
};

/// The module, opened on the first call; nullptr when it cannot be (NetModuleError() tells why).
/// Looked for beside the executable, then in the build folder (test programs live below it).
INetModule* NetModule();
QString NetModuleError();

/// The file name of the module and of its entry point, for the module's own source.
#define VLM_NET_MODULE_FILE "velmora_net.so"
#define VLM_NET_MODULE_ENTRY "VelmoraNetModule"
