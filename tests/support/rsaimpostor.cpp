#include "support/rsaimpostor.h"

#include "support/wirehelpers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <poll.h>
#include <unistd.h>

namespace testsupport {

static const QByteArray kScramble = "abcdefghijklmnopqrst";

bool RsaKeys::Available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

// Runs openssl with Arguments, its progress dots kept out of the test's output.
static bool OpenSsl(const QStringList& Arguments)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("openssl"), Arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool RsaKeys::Make(const QString& Name)
{
    const QString priv = PrivateKeyFile(Name);
    return OpenSsl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("rsa_keygen_bits:2048"), QStringLiteral("-out"), priv}) &&
           OpenSsl({QStringLiteral("pkey"), QStringLiteral("-in"), priv, QStringLiteral("-pubout"), QStringLiteral("-out"),
                    PublicKeyFile(Name)});
}

QString RsaKeys::PublicKeyFile(const QString& Name) const
{
    return m_dir.filePath(Name + QStringLiteral(".pub"));
}

QString RsaKeys::PrivateKeyFile(const QString& Name) const
{
    return m_dir.filePath(Name + QStringLiteral(".pem"));
}

QByteArray RsaKeys::PublicKey(const QString& Name) const
{
    QFile f(PublicKeyFile(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

RsaImpostor::RsaImpostor(QByteArray GreetingPlugin, QByteArray SwitchTo, QByteArray PublicKey)
    : RsaImpostor(std::move(GreetingPlugin), std::move(SwitchTo), std::move(PublicKey), Where())
{
}

RsaImpostor::RsaImpostor(QByteArray GreetingPlugin, QByteArray SwitchTo, QByteArray PublicKey, Where At)
    : m_greetingPlugin(std::move(GreetingPlugin)), m_switchTo(std::move(SwitchTo)), m_key(std::move(PublicKey)),
      m_port(At.Port)
{
    const QByteArray address(At.Address);
    if (!At.ListenWhen) {
        m_listener = wiretest::ListenOnLoopback(m_port, address.constData());
        if (m_listener < 0)
            return;
    }
    m_thread = std::thread([this, when = std::move(At.ListenWhen), address] { Serve(when, address); });
}

RsaImpostor::~RsaImpostor()
{
    Stop();
    if (m_listener >= 0)
        ::close(m_listener);
}

void RsaImpostor::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray RsaImpostor::Received()
{
    Stop();
    return m_received;
}

bool RsaImpostor::AskedForKey()
{
    Stop();
    return m_askedForKey;
}

QByteArray RsaImpostor::Sealed()
{
    Stop();
    return m_sealed;
}

int RsaImpostor::Connections()
{
    Stop();
    return m_connections;
}

QByteArray RsaImpostor::Unseal(const QString& PrivateKeyFile, const QByteArray& Sealed)
{
    if (Sealed.isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"), QStringLiteral("-inkey"),
                                        PrivateKeyFile, QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:oaep")});
    p.write(Sealed);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    QByteArray plain = p.readAllStandardOutput();
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(plain[i] ^ kScramble[i % kScramble.size()]);
    return plain;
}

// One packet of the client within two seconds: its payload and sequence number.
bool RsaImpostor::Read(int Fd, QByteArray& Payload, quint8& Sequence)
{
    QByteArray buffer;
    for (int i = 0; i < 100; ++i) {
        if (buffer.size() >= 4) {
            const int size = uchar(buffer[0]) | uchar(buffer[1]) << 8 | uchar(buffer[2]) << 16;
            if (buffer.size() >= 4 + size) {
                Sequence = quint8(buffer[3]);
                Payload = buffer.mid(4, size);
                return true;
            }
        }
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(Fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
        m_received.append(chunk, n);
    }
    return false;
}

static void Write(int Fd, quint8 Sequence, const QByteArray& Payload)
{
    const QByteArray p = wiretest::Packet(Sequence, Payload);
    if (::write(Fd, p.constData(), size_t(p.size())) != p.size())
        return;
}

QByteArray RsaImpostor::Greeting() const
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

void RsaImpostor::Serve(std::function<bool()> ListenWhen, QByteArray Address)
{
    if (ListenWhen) {
        while (!m_stop && !ListenWhen())
            ::usleep(10000);
        if (m_stop)
            return;
        m_listener = wiretest::ListenOnLoopback(m_port, Address.constData());
        if (m_listener < 0)
            return;
    }
    pollfd p{m_listener, POLLIN, 0};
    while (!m_stop) {
        if (::poll(&p, 1, 20) != 1)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ++m_connections;
        Converse(fd);
        ::close(fd);
    }
}

void RsaImpostor::Converse(int Fd)
{
    QByteArray packet;
    quint8 seq = 0;
    Write(Fd, 0, Greeting());
    if (!Read(Fd, packet, seq))
        return;
    QByteArray plugin = m_greetingPlugin;
    if (!m_switchTo.isEmpty()) {
        Write(Fd, seq + 1, QByteArray("\xfe") + m_switchTo + '\0' + kScramble + '\0');
        if (!Read(Fd, packet, seq))
            return;
        plugin = m_switchTo;
    }
    if (plugin == "caching_sha2_password") {
        // The proof did not match a cached entry: ask for the whole exchange.
        Write(Fd, seq + 1, QByteArray("\x01\x04", 2));
        if (!Read(Fd, packet, seq))
            return;
    }
    const QByteArray request = plugin == "caching_sha2_password" ? QByteArray("\x02") : QByteArray("\x01");
    if (packet != request)
        return;
    m_askedForKey = true;
    Write(Fd, seq + 1, "\x01" + m_key);
    if (Read(Fd, packet, seq))
        m_sealed = packet;
}

}  // namespace testsupport
