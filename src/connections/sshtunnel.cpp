#include "connections/sshtunnel.h"

#include "connections/fobject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

static QStringList s_clientOptions;
static int s_waitTimeoutMs = 20000;

// ssh gives up on an unreachable host before the wait does, so its own message is shown.
static const int C_SSH_CONNECT_TIMEOUT_S = 15;
// Only the tail of ssh's messages goes into the error: the first lines are its warnings.
static const int C_ERROR_TEXT_LIMIT = 4096;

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
    QTcpSocket socket;
    socket.connectToHost(host, port);
    const bool ok = socket.waitForConnected(timeoutMs);
    socket.abort();
    return ok;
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
    return FProcess && FProcess->state() != QProcess::NotRunning;
}

qint64 TvlSSHTunnel::ProcessId() const
{
    return IsRunning() ? FProcess->processId() : 0;
}

TvlSSHEndpoint TvlSSHTunnel::Start(const TvlSSHSetting& setting, const QString& dbHost,
                                   const QString& dbPort)
{
    Terminate();
    const TvlSSHEndpoint endpoint = SSHConnectEndpoint(setting, dbHost, dbPort);
    if (!setting.UseSSH)
        return endpoint;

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
        if (Accepts(endpoint.Server, endpoint.Port.toUShort(), 1000))
            throw ESSHTunnelError(QStringLiteral("待受ポート %1 は既に使用されています。").arg(endpoint.Port));
    }

    FProcess = new QProcess;
    FProcess->setProgram(program);
    FProcess->setArguments(args);
    FProcess->setStandardInputFile(QProcess::nullDevice());
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    // A group of its own, so that ending the tunnel also ends what a user's command started;
    // and the tunnel ends with the program even when the program cannot close it.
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
        WaitForEndpoint(endpoint.Server, quint16(port));
    }
    return endpoint;
}

void TvlSSHTunnel::WaitForEndpoint(const QString& host, quint16 port)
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
        if (Accepts(host, port, 250))
            return;
        if (!processEnded)
            FProcess->waitForFinished(100);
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
    if (!FProcess)
        return;
    if (FProcess->state() != QProcess::NotRunning) {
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
}

// A connection window's view of its tunnel.
class TvlSSHTunnelLink : public IvlSSHTunnel {
public:
    QString Server() const override { return FEndpoint.Server; }
    int Port() const override { return FEndpoint.Port.toInt(); }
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
