#include "db/connection.h"
#include "db/databaseerror.h"
#include "support/wirehelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Something that answers on a server's port like a MariaDB server, takes the client's reply to
// its greeting, then asks to switch to another authentication plugin and keeps every byte the
// client sends. Serves one connection.
class PluginSwitcher {
public:
    explicit PluginSwitcher(QByteArray switchRequest)
        : m_switch(std::move(switchRequest))
    {
        m_listener = wiretest::ListenOnLoopback(m_port);
        if (m_listener < 0)
            return;
        m_thread = std::thread([this] { Serve(); });
    }
    ~PluginSwitcher()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    quint16 Port() const { return m_port; }
    /// Everything the client sent; complete once the client's connect attempt has returned.
    QByteArray Received()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    static QByteArray Greeting()
    {
        QByteArray g;
        g.append(char(10)).append("5.5.5-10.11.0-MariaDB").append('\0');
        g.append("\x01\x00\x00\x00", 4);                 // connection id
        g.append("abcdefgh").append('\0');               // first part of the scramble
        g.append("\xdf\xf7", 2);                         // protocol 4.1, secure connection; no TLS
        g.append(char(33));                              // utf8_general_ci
        g.append("\x02\x00", 2);                         // autocommit
        g.append("\x0f\x00", 2);                         // multi results, plugin authentication
        g.append(char(21));
        g.append(QByteArray(10, '\0'));
        g.append("ijklmnopqrst").append('\0');
        g.append("mysql_native_password").append('\0');
        return g;
    }

    // Reads what arrives within `timeoutMs`; false once the client has closed.
    bool ReadSome(int fd, int timeoutMs)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return true;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_received.append(buffer, n);
        return true;
    }

    void Serve()
    {
        pollfd p{m_listener, POLLIN, 0};
        while (!m_stop && ::poll(&p, 1, 20) != 1) {
        }
        if (m_stop)
            return;
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        const QByteArray greeting = wiretest::Packet(0, Greeting());
        ::write(fd, greeting.constData(), size_t(greeting.size()));
        for (int i = 0; i < 250 && m_received.isEmpty() && ReadSome(fd, 20); ++i) {
        }
        const QByteArray switchRequest = wiretest::Packet(2, m_switch);
        ::write(fd, switchRequest.constData(), size_t(switchRequest.size()));
        // A client that sent the password waits for an answer that never comes: hang up on it.
        for (int i = 0; i < 100 && ReadSome(fd, 20); ++i) {
        }
        ::close(fd);
    }

    QByteArray m_switch;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    QByteArray m_received;
    std::thread m_thread;
};

// A tunnel's port taken by someone else, or a hostile server, must not get the password by
// asking for a plugin that sends it as it is.
TEST(Issue13, ClearTextPluginIsRefusedWithoutTls)
{
    struct Case {
        const char* name;
        QByteArray switchRequest;
    };
    const Case cases[] = {
        {"mysql_clear_password", QByteArray("\xfemysql_clear_password\0", 22)},
        {"dialog asking for the password", QByteArray("\xfe" "dialog\0\x04Password: ", 19)},
    };
    const QByteArray password = "Clear-Text-Secret-13";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginSwitcher server(c.switchRequest);
        ASSERT_GT(server.Port(), 0);
        db::ConnectParams params;
        params.host = QStringLiteral("127.0.0.1");
        params.port = server.Port();
        params.user = QStringLiteral("victim");
        params.password = QString::fromLatin1(password);
        db::Connection connection;
        try {
            connection.open(params);
            ADD_FAILURE() << "connected";
        } catch (const db::DatabaseError& e) {
            SUCCEED() << qPrintable(e.message());
        }
        const QByteArray received = server.Received();
        EXPECT_TRUE(received.contains("victim")) << "the client never answered the greeting";
        EXPECT_FALSE(received.contains(password));
    }
}
