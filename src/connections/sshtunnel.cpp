#include "connections/sshtunnel.h"

#include "connections/fobject.h"
#include "core/netmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static QStringList s_clientOptions;
static int s_waitTimeoutMs = 20000;

// ssh gives up on an unreachable host before the wait does, so its own message is shown.
static const int C_SSH_CONNECT_TIMEOUT_S = 15;
// Only the tail of ssh's messages goes into the error: the first lines are its warnings.
static const int C_ERROR_TEXT_LIMIT = 4096;
// Inherited by everything a tunnel starts; its value tells one tunnel's processes from another's.
static const char C_MARK_NAME[] = "VELMORA_SSH_TUNNEL";

ESSHTunnelError::ESSHTunnelError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

bool IsPortText(const QString& Text)
{
    if (Text.isEmpty() || Text.size() > 5)
        return false;
    for (QChar c : Text)
        if (c < u'0' || c > u'9')
            return false;
    const int n = Text.toInt();
    return n >= 1 && n <= 65535;
}

// A value that ssh takes as a single word: no option look-alike, nothing that splits it.
static bool IsPlainWord(const QString& text)
{
    if (text.isEmpty() || text.startsWith(u'-'))
        return false;
    for (QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// The host part of a forwarding argument; an IPv6 address needs its brackets there.
static QString ForwardHost(const QString& host)
{
    return host.contains(u':') ? u'[' + host + u']' : host;
}

TvlSSHEndpoint SSHConnectEndpoint(const TvlSSHSetting& setting, const QString& dbHost,
                                  const QString& dbPort)
{
    if (!setting.UseSSH || setting.Mode == smDirect)
        return {dbHost, dbPort};
    if (setting.ForwardType == ftLocal)
        return {QStringLiteral("127.0.0.1"), setting.WaitPort};
    return {setting.WaitHost, setting.WaitPort};
}

QStringList SSHTunnelArguments(const TvlSSHSetting& setting, const QString& dbHost,
                               const QString& dbPort)
{
    if (!IsPlainWord(setting.Host))
        throw ESSHTunnelError(QStringLiteral("SSHホストの指定が正しくありません。"));
    if (!setting.User.isEmpty() && !IsPlainWord(setting.User))
        throw ESSHTunnelError(QStringLiteral("SSHユーザーの指定が正しくありません。"));
    if (!setting.SSHPort.isEmpty() && !IsPortText(setting.SSHPort))
        throw ESSHTunnelError(QStringLiteral("SSHポートには1～65535の整数を入力してください。"));
    if (!IsPortText(setting.WaitPort))
        throw ESSHTunnelError(QStringLiteral("待受ポートには1～65535の整数を入力してください。"));
    if (setting.ForwardType != ftLocal && !IsPlainWord(setting.WaitHost))
        throw ESSHTunnelError(QStringLiteral("待受ホストの指定が正しくありません。"));
    if (!IsPlainWord(dbHost))
        throw ESSHTunnelError(QStringLiteral("サーバーの指定が正しくありません。"));
    if (!IsPortText(dbPort))
        throw ESSHTunnelError(QStringLiteral("ポート番号は 1 ～ 65535 の範囲で指定してください。"));

    QStringList args = s_clientOptions;
    args << QStringLiteral("-o") << QStringLiteral("StrictHostKeyChecking=accept-new")
         << QStringLiteral("-o") << QStringLiteral("ExitOnForwardFailure=yes")
         // Nobody can answer a passphrase or password prompt: fail at once instead.
         << QStringLiteral("-o") << QStringLiteral("BatchMode=yes")
         << QStringLiteral("-o") << QStringLiteral("ConnectTimeout=%1").arg(C_SSH_CONNECT_TIMEOUT_S);
    if (!setting.PrivateKey.isEmpty())
        args << QStringLiteral("-i") << setting.PrivateKey;
    args << QStringLiteral("-N");
    const QString target = ForwardHost(dbHost) + u':' + dbPort;
    if (setting.ForwardType == ftLocal)
        args << QStringLiteral("-L") << QStringLiteral("127.0.0.1:") + setting.WaitPort + u':' + target;
    else
        args << QStringLiteral("-R") << ForwardHost(setting.WaitHost) + u':' + setting.WaitPort + u':' + target;
    if (!setting.SSHPort.isEmpty())
        args << QStringLiteral("-p") << setting.SSHPort;
    if (!setting.User.isEmpty())
        args << QStringLiteral("-l") << setting.User;
    args << QStringLiteral("--") << setting.Host;
    return args;
}

QString SSHDirectCommand(const TvlSSHSetting& setting)
{
    QString command = setting.Command;
    command.replace(QLatin1String("\r\n"), QLatin1String(" "));
    command.replace(u'\n', u' ');
    command.replace(u'\r', u' ');
    return command;
}

static bool Accepts(const QString& host, quint16 port, int timeoutMs)
{
    INetModule* net = NetModule();
    return net && net->Accepts(host, port, timeoutMs);
}

// A process of the group that has not ended yet (zombies do not count).
static bool GroupAlive(pid_t Group)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        if (e.isEmpty() || !e[0].isDigit())
            continue;
        QFile f(QStringLiteral("/proc/") + e + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == Group && fields[0] != "Z")
            return true;
    }
    return false;
}

static bool HasMark(const QString& pid, const QByteArray& mark)
{
    QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return ('\0' + f.readAll() + '\0').contains('\0' + mark + '\0');
}

// The processes that carry the mark in the environment they started with: the tunnel's
// process and whatever it started, also what left the process group (setsid, `ssh -f`).
// A process that has ended shows no environment, even before its parent collects it.
static QList<pid_t> MarkedProcesses(const QByteArray& mark)
{
    QList<pid_t> found;
    if (mark.isEmpty())
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const pid_t pid = e.toInt(&ok);
        if (ok && pid != ::getpid() && HasMark(e, mark))
            found << pid;
    }
    return found;
}

static void SignalMarked(const QByteArray& mark, int sig)
{
    for (pid_t pid : MarkedProcesses(mark)) {
        const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) {
            if (errno == ENOSYS)
                ::kill(pid, sig);
            continue;
        }
        // The id may have passed to another process since the scan; the descriptor holds on
        // to whichever process has it now, so look again before signalling.
        if (HasMark(QString::number(pid), mark))
            ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0);
        ::close(fd);
    }
}

static bool WaitMarkedGone(const QByteArray& mark, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!MarkedProcesses(mark).isEmpty()) {
        if (elapsed.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Inodes of this machine's TCP sockets that listen on `port`, on any address.
static QList<quint64> ListeningSockets(quint16 port)
{
    QList<quint64> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "0A")
                continue;
            bool ok = false;
            const QByteArray& local = fields[1];
            if (local.mid(local.lastIndexOf(':') + 1).toUShort(&ok, 16) == port && ok)
                inodes << fields[9].toULongLong();
        }
    }
    return inodes;
}

static QSet<quint64> SocketsOf(pid_t pid)
{
    QSet<quint64> inodes;
    const QByteArray dir = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return inodes;
    while (const dirent* e = ::readdir(d)) {
        char target[64];
        const QByteArray link = dir + '/' + e->d_name;
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QByteArray t(target, n);
        if (t.startsWith("socket:[") && t.endsWith(']'))
            inodes << t.mid(8, t.size() - 9).toULongLong();
    }
    ::closedir(d);
    return inodes;
}

enum class TListener { None, Ours, Foreign };

// Who listens on a port of this machine: nobody, only processes carrying the mark, or also
// someone else, who would then receive (some of) the connections.
static TListener ListenerOf(quint16 port, const QByteArray& mark)
{
    const QList<quint64> listening = ListeningSockets(port);
    if (listening.isEmpty())
        return TListener::None;
    QSet<quint64> held;
    for (pid_t pid : MarkedProcesses(mark))
        held.unite(SocketsOf(pid));
    for (quint64 inode : listening)
        if (!held.contains(inode))
            return TListener::Foreign;
    return TListener::Ours;
}

// A host that is (or whose name leads to) this machine, where who holds the port can be
// looked up.
static bool IsLocalAddress(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    INetModule* net = NetModule();
    return net && net->IsLocalAddress(host);
}

TvlSSHTunnel::~TvlSSHTunnel()
{
    Terminate();
}

void TvlSSHTunnel::SetClientOptions(const QStringList& options)
{
    s_clientOptions = options;
}

QStringList TvlSSHTunnel::ClientOptions()
{
    return s_clientOptions;
}

void TvlSSHTunnel::SetWaitTimeoutMs(int ms)
{
    s_waitTimeoutMs = ms;
}

int TvlSSHTunnel::WaitTimeoutMs()
{
    return s_waitTimeoutMs;
}

bool TvlSSHTunnel::IsRunning() const
{
    return (FProcess && FProcess->state() != QProcess::NotRunning) || !MarkedProcesses(FMark).isEmpty();
}

qint64 TvlSSHTunnel::ProcessId() const
{
    return FProcess && FProcess->state() != QProcess::NotRunning ? FProcess->processId() : 0;
}

TvlSSHEndpoint TvlSSHTunnel::Start(const TvlSSHSetting& setting, const QString& dbHost,
                                   const QString& dbPort)
{
    Terminate();
    TvlSSHEndpoint endpoint = SSHConnectEndpoint(setting, dbHost, dbPort);
    if (!setting.UseSSH)
        return endpoint;

    // With remote forwarding the listener belongs to the ssh server's side, not to us.
    const bool local = (setting.Mode == smDirect || setting.ForwardType == ftLocal) &&
                       IsLocalAddress(endpoint.Server);
    QString program;
    QStringList args;
    if (setting.Mode == smDirect) {
        const QString command = SSHDirectCommand(setting).trimmed();
        if (command.isEmpty())
            throw ESSHTunnelError(QStringLiteral("SSHコマンドを入力してください。"));
        program = QStringLiteral("/bin/sh");
        args << QStringLiteral("-c") << command;
    } else {
        args = SSHTunnelArguments(setting, dbHost, dbPort);
        program = QStandardPaths::findExecutable(QStringLiteral("ssh"));
        if (program.isEmpty())
            throw ESSHTunnelError(QStringLiteral("ssh コマンドが見つかりません。"));
        // Something already answering there would take the connection in place of the tunnel.
        const quint16 port = endpoint.Port.toUShort();
        if (local ? !ListeningSockets(port).isEmpty() : Accepts(endpoint.Server, port, 1000))
            throw ESSHTunnelError(QStringLiteral("待受ポート %1 は既に使用されています。").arg(endpoint.Port));
    }

    QRandomGenerator* random = QRandomGenerator::system();
    const QString token = QString::number(random->generate64(), 16) + QString::number(random->generate64(), 16);
    FMark = QByteArray(C_MARK_NAME) + '=' + token.toLatin1();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(C_MARK_NAME), token);
    FProcess = new QProcess;
    FProcess->setProcessEnvironment(environment);
    FProcess->setProgram(program);
    FProcess->setArguments(args);
    FProcess->setStandardInputFile(QProcess::nullDevice());
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    // A group of its own, so that ending the tunnel also ends what a user's command started;
    // and the tunnel ends with the program even when the program cannot close it (except
    // what detached itself: the death signal is not inherited).
    FProcess->setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    FProcess->start();
    if (!FProcess->waitForStarted(5000))
        FailAndTerminate(QStringLiteral("SSHトンネルを開始できませんでした。\n%1").arg(FProcess->errorString()));

    // In direct mode the user's command decides where the tunnel listens; without a server
    // name (the client library's local socket) there is nothing to wait for.
    if (!endpoint.Server.isEmpty()) {
        const int port = endpoint.Port.toInt();
        if (port < 1 || port > 65535)
            FailAndTerminate(QStringLiteral("ポート番号は 1 ～ 65535 の範囲で指定してください。"));
        WaitForEndpoint(endpoint.Server, quint16(port), local);
        endpoint.OwnListener = local;
    }
    return endpoint;
}

void TvlSSHTunnel::WaitForEndpoint(const QString& host, quint16 port, bool local)
{
    QElapsedTimer elapsed;
    elapsed.start();
    bool processEnded = false;
    while (elapsed.elapsed() < s_waitTimeoutMs) {
        if (!processEnded && FProcess->state() == QProcess::NotRunning) {
            processEnded = true;
            // A command that puts ssh in the background ends at once with success; the forward
            // may still come up. Any other end is the tunnel's failure.
            if (FProcess->exitStatus() != QProcess::NormalExit || FProcess->exitCode() != 0) {
                const QString text = QString::fromLocal8Bit(FProcess->readAllStandardError()).trimmed();
                FailAndTerminate(QStringLiteral("SSHトンネルを開始できませんでした。") +
                                 (text.isEmpty() ? QStringLiteral("\n終了コード %1").arg(FProcess->exitCode())
                                                 : u'\n' + text.right(C_ERROR_TEXT_LIMIT)));
            }
        }
        if (local) {
            // No probe connection: the forward is up once its socket listens, and a probe
            // would also reach whoever else took the port.
            switch (ListenerOf(port, FMark)) {
            case TListener::Ours:
                return;
            case TListener::Foreign:
                FailAndTerminate(QStringLiteral("待受ポート %1 は既に使用されています。").arg(port));
            case TListener::None:
                break;
            }
        } else if (Accepts(host, port, 250)) {
            return;
        }
        if (!processEnded)
            FProcess->waitForFinished(100);
        else
            QThread::msleep(50);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    FailAndTerminate(QStringLiteral("SSHトンネルの待受先 %1:%2 に %3 秒以内に接続できませんでした。")
                         .arg(host)
                         .arg(port)
                         .arg(s_waitTimeoutMs / 1000));
}

void TvlSSHTunnel::FailAndTerminate(const QString& message)
{
    Terminate();
    throw ESSHTunnelError(message);
}

void TvlSSHTunnel::Terminate()
{
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        const pid_t group = pid_t(FProcess->processId());
        // The leader's id is the group's id (setsid in the child); signal only while the
        // leader lives, so a long-gone id that was reused is never hit.
        if (group > 0) {
            ::kill(-group, SIGTERM);
            if (!FProcess->waitForFinished(3000)) {
                ::kill(-group, SIGKILL);
                FProcess->waitForFinished(3000);
            }
            // What the leader started may outlive it by a moment; the port is free only once
            // the whole group is gone.
            QElapsedTimer elapsed;
            elapsed.start();
            while (GroupAlive(group) && elapsed.elapsed() < 3000)
                QThread::msleep(20);
            if (GroupAlive(group))
                ::kill(-group, SIGKILL);
        } else {
            FProcess->kill();
            FProcess->waitForFinished(3000);
        }
    }
    delete FProcess;
    FProcess = nullptr;
    // What detached itself from the group (a daemonising `ssh -f`) still carries the mark.
    if (!FMark.isEmpty()) {
        SignalMarked(FMark, SIGTERM);
        if (!WaitMarkedGone(FMark, 3000)) {
            SignalMarked(FMark, SIGKILL);
            WaitMarkedGone(FMark, 3000);
        }
        FMark.clear();
    }
}

// A connection window's view of its tunnel.
class TvlSSHTunnelLink : public IvlSSHTunnel {
public:
    QString Server() const override { return FEndpoint.Server; }
    int Port() const override { return FEndpoint.Port.toInt(); }
    bool OwnListener() const override { return FEndpoint.OwnListener; }
    void Terminate() override { FTunnel.Terminate(); }

    TvlSSHTunnel FTunnel;
    TvlSSHEndpoint FEndpoint;
};

void InstallSSHTunnelStarter()
{
    G_StartSSHTunnel = [](const TvlSSHSetting& setting, const QString& server, int port) {
        auto link = std::make_unique<TvlSSHTunnelLink>();
        link->FEndpoint = link->FTunnel.Start(setting, server, QString::number(port));
        return std::unique_ptr<IvlSSHTunnel>(std::move(link));
    };
}
