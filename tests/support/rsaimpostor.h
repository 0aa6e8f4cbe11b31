#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

// A stranger that answers on a server's port as a MySQL 8 server would for an account of
// caching_sha2_password or sha256_password that needs the full exchange, and hands its own RSA
// key to a client that asks for it; and the keys to read what such a client then sends.
namespace testsupport {

/// RSA key pairs made with openssl in a folder of their own, by name.
class RsaKeys {
public:
    /// Whether openssl is there to make them.
    static bool Available();
    /// Makes the pair Name (2048 bits); false when openssl failed.
    bool Make(const QString& Name);
    QString PublicKeyFile(const QString& Name) const;
    QString PrivateKeyFile(const QString& Name) const;
    QByteArray PublicKey(const QString& Name) const;

private:
    QTemporaryDir m_dir;
};

/// Keeps what the client sends, over every connection it takes, until it is destroyed.
class RsaImpostor {
public:
    struct Where {
        /// An IPv4 address of this machine.
        const char* Address = "127.0.0.1";
        /// 0: a free port, taken at once.
        quint16 Port = 0;
        /// When set, the port is bound only once this says so (asked every 10 ms or so):
        /// a stranger that comes after a check the program made.
        std::function<bool()> ListenWhen;
    };

    /// Greets with GreetingPlugin; when SwitchTo is not empty, asks the client to switch to it.
    RsaImpostor(QByteArray GreetingPlugin, QByteArray SwitchTo, QByteArray PublicKey);
    RsaImpostor(QByteArray GreetingPlugin, QByteArray SwitchTo, QByteArray PublicKey, Where At);
    ~RsaImpostor();
    RsaImpostor(const RsaImpostor&) = delete;
    RsaImpostor& operator=(const RsaImpostor&) = delete;

    quint16 Port() const { return m_port; }
    /// The results below are complete once the client's connect attempt has returned: each
    /// stops the impostor first.
    QByteArray Received();
    bool AskedForKey();
    /// What the client sent after the key it got: the password, encrypted to that key.
    QByteArray Sealed();
    int Connections();

    /// The password that the holder of PrivateKeyFile reads from Sealed (the client XORs it with
    /// the impostor's scramble before sealing).
    static QByteArray Unseal(const QString& PrivateKeyFile, const QByteArray& Sealed);

private:
    void Stop();
    void Serve(std::function<bool()> ListenWhen, QByteArray Address);
    void Converse(int Fd);
    bool Read(int Fd, QByteArray& Payload, quint8& Sequence);
    QByteArray Greeting() const;

    QByteArray m_greetingPlugin, m_switchTo, m_key;
    std::atomic<int> m_listener{-1};
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    QByteArray m_received, m_sealed;
    bool m_askedForKey = false;
    int m_connections = 0;
    std::thread m_thread;
};

}  // namespace testsupport
