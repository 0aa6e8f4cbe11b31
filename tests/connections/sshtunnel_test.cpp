#include "connections/sshtunnel.h"

#include "logonsupport.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>

using namespace logontest;

static TvlSSHSetting LocalSetting()
{
    TvlSSHSetting s;
    s.UseSSH = true;
    s.User = QStringLiteral("tunnel");
    s.Host = QStringLiteral("gate.example");
    s.SSHPort = QStringLiteral("2222");
    s.PrivateKey = QStringLiteral("/keys/id");
    s.WaitPort = QStringLiteral("13306");
    return s;
}

TEST(SSHTunnelArguments, LocalForwardingListensOnLoopbackAndEndsOptionsBeforeHost)
{
    const QStringList args = SSHTunnelArguments(LocalSetting(), QStringLiteral("db.internal"), QStringLiteral("3306"));
    const QString line = args.join(u' ');
    EXPECT_TRUE(line.contains(QLatin1String("-o StrictHostKeyChecking=accept-new")));
    EXPECT_TRUE(line.contains(QLatin1String("-o ExitOnForwardFailure=yes")));
    EXPECT_TRUE(line.endsWith(QLatin1String("-i /keys/id -N -L 127.0.0.1:13306:db.internal:3306 -p 2222 -l tunnel -- gate.example")))
        << qPrintable(line);
    EXPECT_FALSE(line.contains(QLatin1String("StrictHostKeyChecking=no")));
}

TEST(SSHTunnelArguments, RemoteForwardingNamesWaitHostAndOptionalPiecesAreLeftOut)
{
    TvlSSHSetting s = LocalSetting();
    s.ForwardType = ftRemote;
    s.WaitHost = QStringLiteral("10.0.0.5");
    s.User.clear();
    s.SSHPort.clear();
    s.PrivateKey.clear();
    const QString line = SSHTunnelArguments(s, QStringLiteral("::1"), QStringLiteral("3307")).join(u' ');
    EXPECT_TRUE(line.endsWith(QLatin1String("-N -R 10.0.0.5:13306:[::1]:3307 -- gate.example"))) << qPrintable(line);
}

TEST(SSHTunnelArguments, RefusesFieldsThatCouldChangeTheCommand)
{
    struct Case {
        const char* name;
        std::function<void(TvlSSHSetting&, QString&, QString&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"host as option", [](TvlSSHSetting& s, QString&, QString&) { s.Host = "-oProxyCommand=touch /tmp/x"; }, "SSHホスト"},
        {"empty host", [](TvlSSHSetting& s, QString&, QString&) { s.Host.clear(); }, "SSHホスト"},
        {"host with blank", [](TvlSSHSetting& s, QString&, QString&) { s.Host = "gate -v"; }, "SSHホスト"},
        {"user as option", [](TvlSSHSetting& s, QString&, QString&) { s.User = "-F/tmp/cfg"; }, "SSHユーザー"},
        {"user with newline", [](TvlSSHSetting& s, QString&, QString&) { s.User = "a\nb"; }, "SSHユーザー"},
        {"ssh port 0", [](TvlSSHSetting& s, QString&, QString&) { s.SSHPort = "0"; }, "SSHポート"},
        {"ssh port too big", [](TvlSSHSetting& s, QString&, QString&) { s.SSHPort = "65536"; }, "SSHポート"},
        {"ssh port text", [](TvlSSHSetting& s, QString&, QString&) { s.SSHPort = "22 -v"; }, "SSHポート"},
        {"wait port empty", [](TvlSSHSetting& s, QString&, QString&) { s.WaitPort.clear(); }, "待受ポート"},
        {"wait port signed", [](TvlSSHSetting& s, QString&, QString&) { s.WaitPort = "+3306"; }, "待受ポート"},
        {"remote wait host as option",
         [](TvlSSHSetting& s, QString&, QString&) { s.ForwardType = ftRemote; s.WaitHost = "-x"; }, "待受ホスト"},
        {"remote wait host empty", [](TvlSSHSetting& s, QString&, QString&) { s.ForwardType = ftRemote; }, "待受ホスト"},
        {"db host empty", [](TvlSSHSetting&, QString& h, QString&) { h.clear(); }, "サーバー"},
        {"db port 0", [](TvlSSHSetting&, QString&, QString& p) { p = "0"; }, "ポート番号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvlSSHSetting s = LocalSetting();
        QString host = QStringLiteral("db.internal"), port = QStringLiteral("3306");
        c.change(s, host, port);
        try {
            SSHTunnelArguments(s, host, port);
            ADD_FAILURE() << "accepted";
        } catch (const ESSHTunnelError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << qPrintable(e.Message());
        }
    }
}

TEST(SSHConnectEndpoint, FollowsModeAndForwarding)
{
    TvlSSHSetting s = LocalSetting();
    s.WaitHost = QStringLiteral("10.0.0.5");
    const QString h = QStringLiteral("db"), p = QStringLiteral("3306");
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Port, QStringLiteral("13306"));
    s.ForwardType = ftRemote;
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Server, QStringLiteral("10.0.0.5"));
    s.Mode = smDirect;
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Server, h);
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Port, p);
    s = LocalSetting();
    s.UseSSH = false;
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Server, h);
}

TEST(SSHDirectCommand, LineBreaksBecomeBlanks)
{
    TvlSSHSetting s;
    s.Command = QStringLiteral("ssh -N\r\n-L 1:h:2\nhost");
    EXPECT_EQ(SSHDirectCommand(s), QStringLiteral("ssh -N -L 1:h:2 host"));
}

TEST(TvlSSHTunnel, WithoutSSHStartsNothing)
{
    TvlSSHTunnel tunnel;
    const TvlSSHEndpoint e = tunnel.Start(TvlSSHSetting{}, QStringLiteral("db"), QStringLiteral("3306"));
    EXPECT_EQ(e.Server, QStringLiteral("db"));
    EXPECT_EQ(e.Port, QStringLiteral("3306"));
    EXPECT_FALSE(tunnel.IsRunning());
    EXPECT_EQ(tunnel.ProcessId(), 0);
}

// Tunnels through a private sshd to the sandbox server's TCP port.
class TunnelThroughSshd : public ::testing::Test {
protected:
    void SetUp() override
    {
        VLM_REQUIRE_SERVER();
        ASSERT_GT(testsupport::sandbox().port, 0) << "the sandbox server has no TCP port";
        sshd = std::make_unique<PrivateSshd>();
        ASSERT_TRUE(sshd->Ok()) << qPrintable(sshd->Error());
        account = std::make_unique<ScratchAccount>(QStringLiteral("tunnel pw"));
        ASSERT_TRUE(account->Ok()) << qPrintable(account->Error());
        TvlSSHTunnel::SetClientOptions(sshd->ClientOptions());
        TvlSSHTunnel::SetWaitTimeoutMs(15000);
        waitPort = FreePort();
    }
    void TearDown() override { TvlSSHTunnel::SetClientOptions({}); }

    TvlSSHSetting Setting() const { return sshd->LocalForward(waitPort); }
    QString DBPort() const { return QString::number(testsupport::sandbox().port); }
    QString SelectOne(const TvlSSHEndpoint& e) const
    {
        return QueryOne(e.Server, e.Port.toUShort(), account->User(), account->Password(), QStringLiteral("select 1"));
    }
    void ExpectGone(qint64 pid) const
    {
        EXPECT_NE(::kill(pid_t(pid), 0), 0) << "process " << pid << " still runs";
        EXPECT_TRUE(ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty());
        EXPECT_FALSE(PortAccepts(waitPort));
    }

    std::unique_ptr<PrivateSshd> sshd;
    std::unique_ptr<ScratchAccount> account;
    quint16 waitPort = 0;
};

TEST_F(TunnelThroughSshd, LocalForwardCarriesQueriesAndTerminateEndsSsh)
{
    TvlSSHTunnel tunnel;
    const TvlSSHEndpoint e = tunnel.Start(Setting(), QStringLiteral("127.0.0.1"), DBPort());
    EXPECT_EQ(e.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(e.Port.toUShort(), waitPort);
    const qint64 pid = tunnel.ProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(SelectOne(e), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(sshd->Dir() + QStringLiteral("/known_hosts"))) << "host key was not recorded";
    tunnel.Terminate();
    EXPECT_FALSE(tunnel.IsRunning());
    ExpectGone(pid);
}

TEST_F(TunnelThroughSshd, RemoteForwardConnectsToWaitHost)
{
    TvlSSHSetting s = Setting();
    s.ForwardType = ftRemote;
    s.WaitHost = QStringLiteral("127.0.0.1");
    qint64 pid = 0;
    {
        TvlSSHTunnel tunnel;
        const TvlSSHEndpoint e = tunnel.Start(s, QStringLiteral("127.0.0.1"), DBPort());
        pid = tunnel.ProcessId();
        EXPECT_EQ(SelectOne(e), QStringLiteral("1"));
    }
    ExpectGone(pid);
}

TEST_F(TunnelThroughSshd, FailuresCarrySshMessageAndLeaveNoProcess)
{
    struct Case {
        const char* name;
        std::function<void(TvlSSHSetting&)> change;
        const char* message;
    };
    const quint16 deadPort = FreePort();
    const Case cases[] = {
        {"key not authorized", [this](TvlSSHSetting& s) { s.PrivateKey = sshd->StrangerKey(); }, "Permission denied"},
        {"nothing listens", [deadPort](TvlSSHSetting& s) { s.SSHPort = QString::number(deadPort); }, "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvlSSHSetting s = Setting();
        c.change(s);
        TvlSSHTunnel tunnel;
        try {
            tunnel.Start(s, QStringLiteral("127.0.0.1"), DBPort());
            ADD_FAILURE() << "started";
        } catch (const ESSHTunnelError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("SSHトンネルを開始できませんでした。")));
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << qPrintable(e.Message());
        }
        EXPECT_FALSE(tunnel.IsRunning());
        EXPECT_TRUE(ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty());
    }
}

TEST_F(TunnelThroughSshd, RefusesWaitPortThatSomethingElseHolds)
{
    TvlSSHTunnel first;
    first.Start(Setting(), QStringLiteral("127.0.0.1"), DBPort());
    TvlSSHTunnel second;
    EXPECT_THROW(second.Start(Setting(), QStringLiteral("127.0.0.1"), DBPort()), ESSHTunnelError);
    EXPECT_FALSE(second.IsRunning());
    EXPECT_TRUE(first.IsRunning());
}

// A user's command may start ssh as a child of the shell; ending the tunnel must end it too.
TEST_F(TunnelThroughSshd, DirectCommandIsEndedWithEverythingItStarted)
{
    TvlSSHSetting s = Setting();
    s.Mode = smDirect;
    QStringList parts{QStringLiteral("ssh")};
    for (const QString& o : sshd->ClientOptions())
        parts << o;
    parts << QStringLiteral("-o StrictHostKeyChecking=accept-new -o BatchMode=yes -i") << sshd->UserKey()
          << QStringLiteral("-N -L 127.0.0.1:%1:127.0.0.1:%2").arg(waitPort).arg(DBPort())
          << QStringLiteral("-p %1 -l %2 127.0.0.1 &\r\nwait").arg(sshd->Port()).arg(sshd->User());
    s.Command = parts.join(u' ');
    TvlSSHTunnel tunnel;
    const TvlSSHEndpoint e = tunnel.Start(s, QStringLiteral("127.0.0.1"), QString::number(waitPort));
    const qint64 pid = tunnel.ProcessId();
    EXPECT_EQ(SelectOne(e), QStringLiteral("1"));
    ASSERT_FALSE(ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty());
    tunnel.Terminate();
    ExpectGone(pid);
}
