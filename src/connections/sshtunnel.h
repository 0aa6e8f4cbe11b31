#pragma once

#include "connections/vlsshsetting.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

class QProcess;

/// A tunnel that could not be started or did not come up; the message is for the user.
class ESSHTunnelError : public std::runtime_error {
public:
    explicit ESSHTunnelError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

/// A TCP port as text: digits only, 1 to 65535.
bool IsPortText(const QString& Text);

/// Where the database connection goes: the server itself or the near end of the tunnel.
struct TvlSSHEndpoint {
    QString Server;
    QString Port;
    /// The endpoint is on this machine and every socket listening there is held by the
    /// tunnel's own processes. Only then does the link count as the tunnel's: a remote
    /// forwarding's listener, or anything not verified, is whoever answers there.
    bool OwnListener = false;
};

/// The endpoint a setting leads to, without starting anything: the logon's server and port
/// without a tunnel or in direct mode; 127.0.0.1 and WaitPort for a local forwarding;
/// WaitHost and WaitPort for a remote one.
TvlSSHEndpoint SSHConnectEndpoint(const TvlSSHSetting& setting, const QString& dbHost,
                                  const QString& dbPort);

/// The ssh arguments of a detail-mode tunnel. Every field is checked first, since the values
/// may come from an imported file: ports must be 1 to 65535, names may not start with "-" nor
/// hold blanks or control characters. Throws ESSHTunnelError naming the first bad field.
QStringList SSHTunnelArguments(const TvlSSHSetting& setting, const QString& dbHost,
                               const QString& dbPort);

/// The user's own tunnel command of direct mode as it runs: line breaks become blanks.
QString SSHDirectCommand(const TvlSSHSetting& setting);

/// One running tunnel of a connection window. Interface thread only.
///
/// Start runs ssh (detail mode) or the user's command through /bin/sh (direct mode) in a
/// process group of its own, with a mark of this tunnel in its environment. An endpoint on this
/// machine counts as up only once every socket listening on its port is held by a marked
/// process: something else that took the port would otherwise receive the database login.
/// An endpoint elsewhere (remote forwarding) is up once it accepts TCP connections. Terminate
/// (and the destructor) ends the process group and then every marked process, so neither ssh
/// nor what a command left running detached (`ssh -f`) keeps the port.
class TvlSSHTunnel {
public:
    TvlSSHTunnel() = default;
    ~TvlSSHTunnel();
    TvlSSHTunnel(const TvlSSHTunnel&) = delete;
    TvlSSHTunnel& operator=(const TvlSSHTunnel&) = delete;

    /// Without UseSSH returns the logon's server and port and starts nothing. Otherwise starts
    /// the tunnel and waits (bounded by WaitTimeoutMs) until the endpoint is up. Throws
    /// ESSHTunnelError when the fields are invalid, the process cannot start, ends before the
    /// endpoint is up (with ssh's own message), another process listens on a local endpoint's
    /// port or the wait runs out; nothing is left running then.
    TvlSSHEndpoint Start(const TvlSSHSetting& setting, const QString& dbHost, const QString& dbPort);
    /// Ends the tunnel's processes. Does nothing when none runs.
    void Terminate();

    /// True while the tunnel's process or anything it started still runs.
    bool IsRunning() const;
    /// The process id of the tunnel's process, 0 when none runs.
    qint64 ProcessId() const;

    /// Options put in front of every ssh command line, e.g. "-o UserKnownHostsFile=…" for a
    /// private known-hosts file. Program-wide; empty by default.
    static void SetClientOptions(const QStringList& options);
    static QStringList ClientOptions();
    /// How long Start waits for the endpoint, in milliseconds (default 20000).
    static void SetWaitTimeoutMs(int ms);
    static int WaitTimeoutMs();

private:
    void WaitForEndpoint(const QString& host, quint16 port, bool local);
    [[noreturn]] void FailAndTerminate(const QString& message);

    QProcess* FProcess = nullptr;
    // The environment entry ("name=value") that the tunnel's processes inherit; empty when
    // none was started.
    QByteArray FMark;
};

/// Lets connection windows start their tunnels through TvlSSHTunnel (G_StartSSHTunnel). Safe
/// to call more than once; a starter set before is replaced.
void InstallSSHTunnelStarter();
