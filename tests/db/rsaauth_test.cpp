#include "db/connection.h"
#include "db/databaseerror.h"
#include "wirehelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kScramble = "abcdefghijklmnopqrst";

// Answers on a port of 127.0.0.1 as a MySQL 8 server would for an account of
// caching_sha2_password or sha256_password that needs the full exchange, and hands its own RSA
// key to a client that asks for it. Keeps what the client sends. Serves one connection.
class Impostor {
public:
    Impostor(QByteArray greetingPlugin, QByteArray switchTo, QByteArray publicKey)
        : m_greetingPlugin(std::move(greetingPlugin)), m_switchTo(std::move(switchTo)), m_key(std::move(publicKey))
    {
        m_listener = wiretest::ListenOnLoopback(m_port);
        if (m_listener < 0)
            return;
        m_thread = std::thread([this] { Serve(); });
    }
    ~Impostor()
    {
        Stop();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    quint16 Port() const { return m_port; }
    /// Complete once the client's connect attempt has returned.
    QByteArray Received() { Stop(); return m_received; }
    bool AskedForKey() { Stop(); return m_askedForKey; }
    /// What the client sent after the key it got: the password, encrypted to that key.
    QByteArray Sealed() { Stop(); return m_sealed; }
    int Connections() { Stop(); return m_connections; }

private:
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    static void Write(int fd, quint8 sequence, const QByteArray& payload)
    {
        const QByteArray p = wiretest::Packet(sequence, payload);
        ::write(fd, p.constData(), size_t(p.size()));
    }

    // One packet of the client within two seconds: its payload and sequence number.
    bool Read(int fd, QByteArray& payload, quint8& sequence)
    {
        QByteArray buffer;
        for (int i = 0; i < 100; ++i) {
            if (buffer.size() >= 4) {
                const int size = uchar(buffer[0]) | uchar(buffer[1]) << 8 | uchar(buffer[2]) << 16;
                if (buffer.size() >= 4 + size) {
                    sequence = quint8(buffer[3]);
                    payload = buffer.mid(4, size);
                    return true;
                }
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            buffer.append(chunk, n);
            m_received.append(chunk, n);
        }
        return false;
    }

    QByteArray Greeting() const
    {
        QByteArray g;
        g.append(char(10)).append("8.0.36").append('\0');
        g.append("\x01\x00\x00\x00", 4);
        g.append(kScramble.left(8)).append('\0');
        g.append("\xff\xf7", 2);  // protocol 4.1, secure connection, no TLS
        g.append(char(255));
        g.append("\x02\x00", 2);
        g.append("\xff\xcf", 2);  // plugin authentication among the upper flags
        g.append(char(21));
        g.append(QByteArray(10, '\0'));
        g.append(kScramble.mid(8)).append('\0');
        g.append(m_greetingPlugin).append('\0');
        return g;
    }

    void Serve()
    {
        pollfd p{m_listener, POLLIN, 0};
        while (!m_stop) {
            if (::poll(&p, 1, 20) != 1)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            ++m_connections;
            Converse(fd);
            ::close(fd);
        }
    }

    void Converse(int fd)
    {
        QByteArray packet;
        quint8 seq = 0;
        Write(fd, 0, Greeting());
        if (!Read(fd, packet, seq))
            return;
        QByteArray plugin = m_greetingPlugin;
        if (!m_switchTo.isEmpty()) {
            Write(fd, seq + 1, QByteArray("\xfe") + m_switchTo + '\0' + kScramble + '\0');
            if (!Read(fd, packet, seq))
                return;
            plugin = m_switchTo;
        }
        if (plugin == "caching_sha2_password") {
            // The proof did not match a cached entry: ask for the whole exchange.
            Write(fd, seq + 1, QByteArray("\x01\x04", 2));
            if (!Read(fd, packet, seq))
                return;
        }
        const QByteArray request = plugin == "caching_sha2_password" ? QByteArray("\x02") : QByteArray("\x01");
        if (packet != request)
            return;
        m_askedForKey = true;
        Write(fd, seq + 1, "\x01" + m_key);
        if (Read(fd, packet, seq))
            m_sealed = packet;
    }

    QByteArray m_greetingPlugin, m_switchTo, m_key;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    QByteArray m_received, m_sealed;
    bool m_askedForKey = false;
    int m_connections = 0;
    std::thread m_thread;
};

class RsaLogon : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_SKIP() << "no openssl to make the impostor's key";
        ASSERT_TRUE(MakeKey(QStringLiteral("impostor")));
        ASSERT_TRUE(MakeKey(QStringLiteral("server")));
    }
    bool MakeKey(const QString& name)
    {
        const QString priv = dir.filePath(name + QStringLiteral(".pem"));
        return QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                                                             QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048"),
                                                             QStringLiteral("-out"), priv}) == 0 &&
               QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), priv, QStringLiteral("-pubout"),
                                                             QStringLiteral("-out"), dir.filePath(name + QStringLiteral(".pub"))}) == 0;
    }
    QByteArray PublicKey(const QString& name) const
    {
        QFile f(dir.filePath(name + QStringLiteral(".pub")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What the impostor reads from a sealed password with its own private key.
    QByteArray Unseal(const QByteArray& sealed) const
    {
        if (sealed.isEmpty())
            return {};
        QProcess p;
        p.start(QStringLiteral("openssl"), {QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"), QStringLiteral("-inkey"),
                                            dir.filePath(QStringLiteral("impostor.pem")), QStringLiteral("-pkeyopt"),
                                            QStringLiteral("rsa_padding_mode:oaep")});
        p.write(sealed);
        p.closeWriteChannel();
        p.waitForFinished(10000);
        QByteArray plain = p.readAllStandardOutput();
        for (qsizetype i = 0; i < plain.size(); ++i)
            plain[i] = char(plain[i] ^ kScramble[i % kScramble.size()]);
        return plain;
    }
    static db::ConnectParams Params(quint16 port)
    {
        db::ConnectParams params;
        params.host = QStringLiteral("127.0.0.1");
        params.port = port;
        params.user = QStringLiteral("victim");
        params.password = QString::fromLatin1(kPassword);
        return params;
    }

    static constexpr const char* kPassword = "Rsa-Secret-55";
    QTemporaryDir dir;
};

}  // namespace

// Without TLS the password goes to no one: not as it is, not to the key the answering side
// offers. The logon is refused with what to do about it.
TEST_F(RsaLogon, Issue55_NoPasswordForAKeyTheServerOffers)
{
    const struct {
        const char* what;
        QByteArray greeting, switchTo;
    } cases[] = {
        {"caching_sha2_password, full exchange", "caching_sha2_password", ""},
        {"switch to caching_sha2_password", "mysql_native_password", "caching_sha2_password"},
        {"switch to sha256_password", "mysql_native_password", "sha256_password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Impostor impostor(c.greeting, c.switchTo, PublicKey(QStringLiteral("impostor")));
        ASSERT_GT(impostor.Port(), 0);
        db::Connection connection;
        try {
            connection.open(Params(impostor.Port()));
            ADD_FAILURE() << "connected";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.errorNumber(), unsigned(db::DatabaseError::InsecureLogon)) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("TLS"))) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("SSL 設定でサーバー公開鍵ファイルを指定"))) << qPrintable(e.message());
        }
        EXPECT_FALSE(impostor.AskedForKey());
        EXPECT_FALSE(Unseal(impostor.Sealed()).contains(kPassword));
        EXPECT_FALSE(impostor.Received().contains(kPassword));
    }
}

// Asked to verify the server, the client does not talk to one without TLS at all.
TEST_F(RsaLogon, Issue55_AServerToVerifyWithoutTlsGetsNothing)
{
    Impostor impostor("mysql_native_password", "caching_sha2_password", PublicKey(QStringLiteral("impostor")));
    db::ConnectParams params = Params(impostor.Port());
    params.tlsVerifyServer = true;
    params.tlsCa = dir.filePath(QStringLiteral("server.pub"));
    db::Connection connection;
    EXPECT_THROW(connection.open(params), db::DatabaseError);
    EXPECT_FALSE(impostor.Received().contains("victim"));
    EXPECT_FALSE(impostor.AskedForKey());
}

// A server key the user set is the only key the password goes to: the impostor is never asked
// for its own and cannot read what it gets. A key file that cannot be read stops the logon
// before anything is sent.
TEST_F(RsaLogon, Issue55_TheKeyTheUserSetIsTheOnlyKeyUsed)
{
    {
        Impostor impostor("caching_sha2_password", "", PublicKey(QStringLiteral("impostor")));
        db::ConnectParams params = Params(impostor.Port());
        params.serverPublicKey = dir.filePath(QStringLiteral("server.pub"));
        db::Connection connection;
        EXPECT_THROW(connection.open(params), db::DatabaseError);
        EXPECT_FALSE(impostor.AskedForKey());
        EXPECT_FALSE(impostor.Received().contains(kPassword));
        EXPECT_FALSE(Unseal(impostor.Sealed()).contains(kPassword));
    }
    for (const QString& file : {dir.filePath(QStringLiteral("missing.pub")), dir.filePath(QStringLiteral("server.pem"))}) {
        SCOPED_TRACE(qPrintable(file));
        Impostor impostor("caching_sha2_password", "", PublicKey(QStringLiteral("impostor")));
        db::ConnectParams params = Params(impostor.Port());
        params.serverPublicKey = file;
        db::Connection connection;
        try {
            connection.open(params);
            ADD_FAILURE() << "connected";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.errorNumber(), unsigned(db::DatabaseError::InsecureLogon));
            EXPECT_TRUE(e.message().contains(file)) << qPrintable(e.message());
        }
        EXPECT_EQ(impostor.Connections(), 0);
    }
}
