#pragma once

#include "connections/vlsshsetting.h"

#include <QString>
#include <QStringList>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace logontest {

/// A port on 127.0.0.1 that nothing listens on right now.
quint16 FreePort();
/// True when something accepts TCP connections at 127.0.0.1:port.
bool PortAccepts(quint16 port);
/// Ids of the running processes whose command line contains `needle`.
QList<qint64> ProcessesWith(const QString& needle);

/// Rejects any modal dialog that stays open longer than LimitMs, so that a test whose
/// expected dialog sequence breaks fails instead of hanging. Lives as long as the object.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int LimitMs = 10000);
    ~ModalWatchdog();

private:
    QObject* m_timer;
};

/// An sshd of the test's own on 127.0.0.1: generated host key, a user key pair whose public
/// half is the only authorized key, forwarding allowed. The client side gets a private
/// known_hosts through TvlSSHTunnel's client options. Stopped by the destructor.
class PrivateSshd {
public:
    PrivateSshd();
    ~PrivateSshd();
    bool Ok() const { return m_ok; }
    QString Error() const { return m_error; }
    quint16 Port() const { return m_port; }
    QString UserKey() const;
    /// A key pair that the server does not accept.
    QString StrangerKey() const;
    QString User() const;
    /// Options for the ssh client: no user config, the private known_hosts file.
    QStringList ClientOptions() const;
    QString Dir() const { return m_dir.path(); }
    /// A local forwarding through this sshd that listens on WaitPort.
    TvlSSHSetting LocalForward(quint16 WaitPort) const;

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vlmsshd-XXXXXX")};
    std::unique_ptr<QProcess> m_sshd;
    quint16 m_port = 0;
    bool m_ok = false;
    QString m_error;
};

/// A login of the test's own on the sandbox server for TCP connections from 127.0.0.1, made
/// through the socket with the sandbox's administrator and dropped by the destructor.
class ScratchAccount {
public:
    explicit ScratchAccount(const QString& password);
    /// The account User (empty: a unique name) at Host, granted SELECT on *.* as well.
    ScratchAccount(const QString& password, const QString& host, const QString& user = QString());
    ~ScratchAccount();
    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    QString User() const { return m_user; }
    QString Password() const { return m_password; }
    QString Host() const { return m_host; }

private:
    QString m_user;
    QString m_password;
    QString m_host = QStringLiteral("127.0.0.1");
    QString m_error;
};

/// Connects over TCP and returns the first column of the first row of `sql`, or throws
/// std::runtime_error with the client library's message.
QString QueryOne(const QString& host, quint16 port, const QString& user, const QString& password,
                 const QString& sql);

}  // namespace logontest
