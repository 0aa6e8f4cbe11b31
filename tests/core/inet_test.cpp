#include "core/inet.h"

#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A one-answer HTTP server on 127.0.0.1 that replies to every request with a fixed head.
class HeadServer {
public:
    explicit HeadServer(QByteArray response) : m_response(std::move(response))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (m_request.contains("\r\n\r\n")) {
                        s->write(m_response);
                        s->disconnectFromHost();
                    }
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/tips.html").arg(m_server.serverPort()); }
    QByteArray Request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};

TEST(GetUrlHeadInfo, ReadsModificationTimeAndSizeWithoutTheBody)
{
    HeadServer server("HTTP/1.1 200 OK\r\nLast-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\n"
                      "Content-Length: 12345\r\nConnection: close\r\n\r\n");
    const TUrlHeadInfo info = GetUrlHeadInfo(server.Url(), 10000);
    EXPECT_TRUE(server.Request().startsWith("HEAD /tips.html HTTP/1.1")) << server.Request().constData();
    EXPECT_EQ(info.ContentLength, 12345);
    EXPECT_EQ(info.LastModified, QDateTime(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC));
    EXPECT_EQ(info.LastModified.timeSpec(), Qt::LocalTime);
}

TEST(GetUrlHeadInfo, MissingHeaderErrorPageOrNoServerGiveNothing)
{
    const QByteArray responses[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n",
        "HTTP/1.1 200 OK\r\nLast-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\nConnection: close\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\nLast-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\n"
        "Content-Length: 9\r\nConnection: close\r\n\r\n",
    };
    for (const QByteArray& response : responses) {
        SCOPED_TRACE(response.constData());
        HeadServer server(response);
        const TUrlHeadInfo info = GetUrlHeadInfo(server.Url(), 10000);
        EXPECT_FALSE(info.LastModified.isValid());
        EXPECT_EQ(info.ContentLength, 0);
    }

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const TUrlHeadInfo none = GetUrlHeadInfo(QStringLiteral("http://127.0.0.1:%1/").arg(port), 10000);
    EXPECT_FALSE(none.LastModified.isValid());
    EXPECT_EQ(none.ContentLength, 0);
    EXPECT_EQ(GetUrlHeadInfo(QStringLiteral("not a url")).ContentLength, 0);
}

// Each case reads and writes a settings store of its own.
class AISqlFormatURLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        m_store = std::make_unique<platform::SettingsStore>(m_dir.path() + QStringLiteral("/settings.reg"));
        m_saved = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
    }
    void TearDown() override
    {
        delete G_Registry;
        G_Registry = m_saved;
        VlSubFinalize();
    }
    void SetValue(const QString& value)
    {
        ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT, true));
        G_Registry->WriteString(QStringLiteral("VLApiSqlFormatURL"), value);
        G_Registry->CloseKey();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_saved = nullptr;
};

TEST_F(AISqlFormatURLTest, SettingOverridesTheBuiltInAddress)
{
    // The host is a build setting, empty unless the build names one.
    if (!DefaultAISqlFormatURL().isEmpty()) {
        EXPECT_TRUE(DefaultAISqlFormatURL().endsWith(QStringLiteral("/api/sqlformat")));
        EXPECT_TRUE(DefaultAISqlFormatURL().startsWith(QStringLiteral("https://")));
    }
    EXPECT_EQ(GetAISqlFormatURL(), DefaultAISqlFormatURL());
    SetValue(QString());
    EXPECT_EQ(GetAISqlFormatURL(), DefaultAISqlFormatURL());
    SetValue(QStringLiteral("https://fmt.example.org/api/sqlformat"));
    EXPECT_EQ(GetAISqlFormatURL(), QStringLiteral("https://fmt.example.org/api/sqlformat"));
}

TEST_F(AISqlFormatURLTest, LeavesTheRegistryAsItFoundIt)
{
    G_Registry->Access = KEY_ALL_ACCESS;
    ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\GUI"), true));
    GetAISqlFormatURL();
    EXPECT_EQ(G_Registry->Access, KEY_ALL_ACCESS);
    EXPECT_FALSE(G_Registry->HasCurrentKey());

    // The program's key does not exist: the built-in address, and a read creates nothing.
    ASSERT_TRUE(G_Registry->DeleteKey(C_REG_ROOT));
    ASSERT_FALSE(G_Registry->KeyExists(C_REG_ROOT));
    G_Registry->Access = KEY_READ;
    EXPECT_EQ(GetAISqlFormatURL(), DefaultAISqlFormatURL());
    EXPECT_EQ(G_Registry->Access, KEY_READ);
    EXPECT_FALSE(G_Registry->HasCurrentKey());
    EXPECT_FALSE(G_Registry->KeyExists(C_REG_ROOT));
}

}  // namespace
