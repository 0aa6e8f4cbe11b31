#include "connections/sshtunnel.h"

#include "logonsupport.h"
#include "support/sandbox.h"
#include "support/sshsetting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace logontest;

TEST(SSHTunnelArguments, LocalForwardingListensOnLoopbackAndEndsOptionsBeforeHost)
{
    const QStringList args = SSHTunnelArguments(testsupport::SshSetting(), QStringLiteral("db.internal"), QStringLiteral("3306"));
    const QString line = args.join(u' ');
    EXPECT_TRUE(line.contains(QLatin1String("-o StrictHostKeyChecking=accept-new")));
    EXPECT_TRUE(line.contains(QLatin1String("-o ExitOnForwardFailure=yes")));
    EXPECT_TRUE(line.endsWith(QLatin1String("-i /keys/id -N -L 127.0.0.1:13306:db.internal:3306 -p 2222 -l tunnel -- gate.example")))
        << qPrintable(line);
    EXPECT_FALSE(line.contains(QLatin1String("StrictHostKeyChecking=no")));
}

TEST(SSHTunnelArguments, RemoteForwardingNamesWaitHostAndOptionalPiecesAreLeftOut)
{
    TvlSSHSetting s = testsupport::SshSetting();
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
        TvlSSHSetting s = testsupport::SshSetting();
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
    TvlSSHSetting s = testsupport::SshSetting();
    s.WaitHost = QStringLiteral("10.0.0.5");
    const QString h = QStringLiteral("db"), p = QStringLiteral("3306");
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Port, QStringLiteral("13306"));
    s.ForwardType = ftRemote;
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Server, QStringLiteral("10.0.0.5"));
    s.Mode = smDirect;
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Server, h);
    EXPECT_EQ(SSHConnectEndpoint(s, h, p).Port, p);
    s = testsupport::SshSetting();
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
        // Generous: a loaded machine can take seconds to finish a key exchange, and a case
        // that expects ssh's own message must not get the wait's timeout message instead.
        TvlSSHTunnel::SetWaitTimeoutMs(90000);
        waitPort = FreePort();
    }
    void TearDown() override
    {
        TvlSSHTunnel::SetClientOptions({});
        // A failed test must not leave a detached ssh holding the port.
        for (qint64 pid : ProcessesWith(QStringLiteral(":%1:").arg(waitPort)))
            ::kill(pid_t(pid), SIGKILL);
    }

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

    // A direct-mode setting whose command runs ssh with `options` and a local forwarding.
    TvlSSHSetting DirectSetting(const QString& options) const
    {
        TvlSSHSetting s = Setting();
        s.Mode = smDirect;
        QStringList parts{QStringLiteral("ssh")};
        for (const QString& o : sshd->ClientOptions())
            parts << o;
        parts << QStringLiteral("-o StrictHostKeyChecking=accept-new -o BatchMode=yes -i") << sshd->UserKey()
              << options << QStringLiteral("-N -L 127.0.0.1:%1:127.0.0.1:%2").arg(waitPort).arg(DBPort())
              << QStringLiteral("-p %1 -l %2 127.0.0.1").arg(sshd->Port()).arg(sshd->User());
        s.Command = parts.join(u' ');
        return s;
    }

    std::unique_ptr<PrivateSshd> sshd;
    std::unique_ptr<ScratchAccount> account;
    quint16 waitPort = 0;
};

// A stranger on the tunnel's waiting port: listens on 127.0.0.1:port at once, or as soon as a
// process whose command line holds `after` appears (an ssh still authenticating), and counts
// the connections it receives.
class Impostor {
public:
    Impostor(quint16 port, const QString& after)
        : m_thread([this, port, after] { Run(port, after); })
    {
    }
    ~Impostor()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Listened() const { return m_listened; }
    int Connections() const { return m_connections; }

private:
    void Run(quint16 port, const QString& after)
    {
        while (!m_stop && !after.isEmpty() && ProcessesWith(after).isEmpty())
            ::usleep(500);
        // Another program's socket: the tunnel's processes must not inherit it from the test.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listened = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0;
        while (m_listened && !m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c >= 0) {
                    ++m_connections;
                    ::close(c);
                }
            }
        }
        ::close(fd);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listened{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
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
    TvlSSHSetting s = DirectSetting(QString());
    s.Command += QStringLiteral(" &\r\nwait");
    TvlSSHTunnel tunnel;
    const TvlSSHEndpoint e = tunnel.Start(s, QStringLiteral("127.0.0.1"), QString::number(waitPort));
    const qint64 pid = tunnel.ProcessId();
    EXPECT_EQ(SelectOne(e), QStringLiteral("1"));
    ASSERT_FALSE(ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty());
    tunnel.Terminate();
    ExpectGone(pid);
}

// `ssh -f` leaves the process group (it calls setsid) and its parent ends at once.
TEST_F(TunnelThroughSshd, Issue13_DetachedDirectCommandIsEndedWithTheTunnel)
{
    const TvlSSHSetting s = DirectSetting(QStringLiteral("-o ExitOnForwardFailure=yes -f"));
    TvlSSHTunnel tunnel;
    const TvlSSHEndpoint e = tunnel.Start(s, QStringLiteral("127.0.0.1"), QString::number(waitPort));
    EXPECT_EQ(SelectOne(e), QStringLiteral("1"));
    EXPECT_TRUE(tunnel.IsRunning());
    ASSERT_FALSE(ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty());
    tunnel.Terminate();
    EXPECT_FALSE(tunnel.IsRunning());
    EXPECT_TRUE(ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty());
    EXPECT_FALSE(PortAccepts(waitPort));
}

// Whoever holds the waiting port when the program connects receives the database login.
TEST_F(TunnelThroughSshd, Issue13_StrangerOnTheWaitPortIsRefused)
{
    struct Case {
        const char* name;
        bool direct;
        // Listen once an ssh forwarding the port runs (it is still authenticating), or at once.
        bool race;
    };
    const Case cases[] = {
        {"binds while ssh authenticates", false, true},
        {"holds the port a direct command forwards", true, false},
    };
    bool raceStaged = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The race is staged again when ssh binds the port before the impostor does (a slow
        // build, a busy machine): that attempt proves nothing either way.
        for (int attempt = 0; attempt < 10; ++attempt) {
            waitPort = FreePort();
            const QString forwarding = QStringLiteral(":%1:").arg(waitPort);
            Impostor impostor(waitPort, c.race ? forwarding : QString());
            while (!c.race && !impostor.Listened())
                QThread::msleep(5);
            TvlSSHTunnel tunnel;
            bool up = false;
            try {
                if (c.direct)
                    tunnel.Start(DirectSetting(QString()), QStringLiteral("127.0.0.1"), QString::number(waitPort));
                else
                    tunnel.Start(Setting(), QStringLiteral("127.0.0.1"), DBPort());
                up = true;
            } catch (const ESSHTunnelError& e) {
                SUCCEED() << qPrintable(e.Message());
            }
            if (!impostor.Listened()) {
                tunnel.Terminate();
                continue;
            }
            if (c.race)
                raceStaged = true;
            EXPECT_FALSE(up) << "the tunnel counted as up";
            EXPECT_EQ(impostor.Connections(), 0);
            EXPECT_FALSE(tunnel.IsRunning());
            EXPECT_TRUE(ProcessesWith(forwarding).isEmpty());
            break;
        }
    }
    if (!raceStaged)
        GTEST_SKIP() << "ssh bound the port before the impostor in every attempt; the race could not be staged";
}
