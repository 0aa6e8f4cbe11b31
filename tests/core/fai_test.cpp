/*
 * Runs RunAISQLFormat end to end against small local servers and checks the request it sends, the
 * result it returns and the waiting window it shows. Client and server share one thread: the
 * server's handlers run while RunAISQLFormat processes events, so a test just calls it and
 * inspects the server afterwards. The address travels through the settings store, where SetUrl
 * writes it before the call. The registry pointer, the transport settings and the internet check
 * are global, so the fixture sets them for each test and puts them back.
 */
#include "core/fai.h"

#include "core/inet.h"
#include "core/settingsproblemtest.h"
#include "core/sysinfo.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Texts in failure messages as text rather than bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Expected for an unusable answer, a refused address and a failed TLS check alike. A timeout has
// its own text, and being offline leaves the result empty.
const QString kError = QStringLiteral("APIの実行中にエラーが発生しました。");

// A certificate for 127.0.0.1 made for this run; only the tests' transport trusts it.
struct TestCertificate {
    QSslCertificate Certificate;
    QSslKey Key;
};

// Made on the first call and reused by every test after it. If openssl is missing or fails, no
// files can be read and the certificate stays null, which SetUp reports.
const TestCertificate& Certificate()
{
    static const TestCertificate made = [] {
        static QTemporaryDir dir;
        const QString key = dir.path() + QStringLiteral("/key.pem");
        const QString cert = dir.path() + QStringLiteral("/cert.pem");
        QProcess openssl;
        // -nodes leaves the key unencrypted, so QSslKey can read it without a passphrase. The
        // subjectAltName entry is needed because the tests address the server by IP, and the
        // client matches that against the certificate.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        openssl.waitForFinished(60000);
        TestCertificate t;
        QFile k(key), c(cert);
        if (k.open(QIODevice::ReadOnly))
            t.Key = QSslKey(k.readAll(), QSsl::Rsa);
        if (c.open(QIODevice::ReadOnly))
            t.Certificate = QSslCertificate(c.readAll());
        return t;
    }();
    return made;
}

// An HTTPS server on 127.0.0.1 that keeps each request and answers it with a fixed reply, or
// never answers when the reply is empty.
class FormatServer {
public:
    explicit FormatServer(QByteArray reply) : m_reply(std::move(reply))
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(Certificate().Certificate);
        conf.setPrivateKey(Certificate().Key);
        m_server.setSslConfiguration(conf);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            // Empties the queue, as one signal may stand for several waiting sockets; a null
            // pointer ends the loop.
            while (auto* s = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
                ++Connections;
                // A request may arrive in pieces, so this can run several times before it is
                // complete; each run adds to Request and looks again from the start.
                QObject::connect(s, &QSslSocket::readyRead, s, [this, s] {
                    Request += s->readAll();
                    const qsizetype head = Request.indexOf("\r\n\r\n");
                    if (head < 0)
                        return;
                    // Header names are case-insensitive, hence the search in a lowered copy.
                    // Lowering keeps the length, so the offset also fits Request itself.
                    const QByteArray lengthLine = "content-length:";
                    const qsizetype at = Request.toLower().indexOf(lengthLine);
                    const qsizetype lineEnd = Request.indexOf("\r\n", at);
                    const int length = Request.mid(at + lengthLine.size(), lineEnd - at - lengthLine.size())
                                           .trimmed()
                                           .toInt();
                    // 4 is the length of the blank-line marker. With the marker at offset 120 and
                    // a content length of 60, the handler waits until 184 bytes are there.
                    if (Request.size() - head - 4 < length)
                        return;
                    // Stored before the check for an empty reply, so that a silent server still
                    // shows what reached it.
                    Body = Request.mid(head + 4, length);
                    if (m_reply.isEmpty())
                        return;
                    s->write(m_reply);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Without a port argument the system picks a free one, which Url then reads back.
        m_server.listen(QHostAddress::LocalHost);
    }
    QString Url(const QString& scheme = QStringLiteral("https")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/api/sqlformat").arg(scheme).arg(m_server.serverPort());
    }

    // Request is never cleared between connections, so the head and body found are those of the
    // first request. Use a new server for each request to be inspected.
    int Connections = 0;
    QByteArray Request;
    QByteArray Body;

private:
    QSslServer m_server;
    QByteArray m_reply;
};

// The length is counted in bytes, as HTTP requires: five Japanese characters in a UTF-8 body add
// 15, not 5.
QByteArray Reply(const QByteArray& status, const QByteArray& type, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class AIFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // certificate.
        ASSERT_FALSE(Certificate().Certificate.isNull()) << "openssl made no certificate";
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        saved = G_Registry;
        // Swapped in before the options are loaded, so that they come from this test's store and
        // not from the one in use before.
        G_Registry = new TvlRegistry(store.get());
        ClearOptions();
        LoadOptions(TOptionSecrets::WhenNeeded);   // the stored defaults of an empty store
        SQLFormatAITransport().CaCertificates = {Certificate().Certificate.toPem()};
        SQLFormatAITransport().TimeoutMs = 120000;
        // Keeps the outcome independent of the machine's own network.
        SetInternetCheck([] { return true; });
    }
    void TearDown() override
    {
        SQLFormatAITransport() = TSQLFormatAITransport();
        SetInternetCheck({});
        delete G_Registry;
        G_Registry = saved;
        ClearOptions();
    }
    // Takes effect at the next RunAISQLFormat call. A failed ASSERT here leaves only this helper;
    // the calling test goes on.
    void SetUrl(const QString& url)
    {
        ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT, true));
        G_Registry->WriteString(QStringLiteral("VLApiSqlFormatURL"), url);
        G_Registry->CloseKey();
    }

    // Declared before store, since members are destroyed in reverse order and the folder has to
    // outlive the store in it.
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* saved = nullptr;
};

TEST_F(AIFormatTest, PostsTheSettingsInOrderAndReturnsTheFormattedText)
{
    // In this raw string \r\n is a JSON escape, not line-break bytes; the parser turns it into the
    // real CR LF expected in result.Message.
    const QByteArray answer = R"({"MessageID":"OK","Message":"SELECT\r\n      1 -- 整形"})";
    FormatServer server(Reply("200 OK", "application/json; charset=utf-8", answer));
    SetUrl(server.Url());

    // The waiting window as the user sees it while the request runs.
    std::optional<QSize> size;
    QString label;
    bool frameless = false;
    QTimer look;
    look.setInterval(5);
    // RunAISQLFormat returns only after the window is gone, so a timer looks at it from inside the
    // call. The !size condition keeps the first sighting and ignores later ticks.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* w = QApplication::activeModalWidget(); w && w->isVisible() && !size) {
            size = w->size();
            frameless = w->windowFlags().testFlag(Qt::FramelessWindowHint);
            if (auto* l = w->findChild<QLabel*>(QStringLiteral("lblGPT")))
                label = l->text();
        }
    });
    look.start();
    const TSQLFormatAIResult result = RunAISQLFormat(QStringLiteral("select 1"));
    look.stop();

    EXPECT_EQ(result.MessageID, QStringLiteral("OK"));
    EXPECT_EQ(result.Message, QStringLiteral("SELECT\r\n      1 -- 整形"));
    EXPECT_TRUE(server.Request.startsWith("POST /api/sqlformat HTTP/1.1\r\n")) << server.Request.constData();
    EXPECT_TRUE(server.Request.contains("Content-Type: application/json; charset=UTF-8\r\n"));
    const QByteArray version =
        GetFileVersionString(QCoreApplication::applicationFilePath(), 3, QStringLiteral("Unknown")).toUtf8();
    // Compared byte for byte rather than as parsed JSON, so the order of the members counts. The
    // option numbers are the defaults loaded in SetUp; the version is computed so that the test
    // holds for each build.
    EXPECT_EQ(server.Body, R"({"VLVer":")" + version +
                               R"(","LanguageType":1,"Option":{"ItemReturn":0,"CommaPos":0,"AndPos":0,)"
                               R"("ReserveTrans":0,"ItemTrans":2,"ReservePos":0,"Indent":4},"Sql":"select 1"})");
    // Fatal, because the next line dereferences size.
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, QSize(216, 125));
    EXPECT_TRUE(frameless);
    EXPECT_EQ(label, QStringLiteral("SQLを整形中です。しばらくお待ちください。"));
}

TEST_F(AIFormatTest, FailedAnswersGiveTheErrorText)
{
    // An empty MessageID marks an exchange that failed, while a refusal by the service keeps its
    // own id and text. The 500 case carries a body that would pass as success, so it shows that
    // the status counts too.
    const struct {
        const char* what;
        QByteArray reply;
        TSQLFormatAIResult expected;
    } cases[] = {
        {"HTML page", Reply("200 OK", "text/html", "<html><body>proxy error</body></html>"), {QString(), kError}},
        {"server error with a JSON body", Reply("500 Internal Server Error", "application/json",
                                                R"({"MessageID":"OK","Message":"select 1"})"),
         {QString(), kError}},
        {"redirect", "HTTP/1.1 307 Temporary Redirect\r\nLocation: https://127.0.0.2/\r\nContent-Length: 0\r\n\r\n",
         {QString(), kError}},
        {"member missing", Reply("200 OK", "application/json", R"({"MessageID":"OK"})"), {QString(), kError}},
        {"service's own refusal", Reply("200 OK", "application/json", R"({"MessageID":"E01","Message":"長すぎます"})"),
         {QStringLiteral("E01"), QStringLiteral("長すぎます")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FormatServer server(c.reply);
        SetUrl(server.Url());
        const TSQLFormatAIResult result = RunAISQLFormat(QStringLiteral("select 1"));
        EXPECT_EQ(result.MessageID, c.expected.MessageID);
        EXPECT_EQ(result.Message, c.expected.Message);
        // Exactly one connection: a failed answer is not tried again.
        EXPECT_EQ(server.Connections, 1);
    }
}

TEST_F(AIFormatTest, TheTextGoesOnlyToAVerifiedHttpsAddress)
{
    // A reply that would count as success, so an error in the certificate case cannot come from
    // the answer itself.
    const QByteArray ok = Reply("200 OK", "application/json", R"({"MessageID":"OK","Message":"x"})");
    {
        SCOPED_TRACE("http override");
        SQLFormatAITransport().TimeoutMs = 3000;   // bounds the wait should a request go out
        QTcpServer plain;
        ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
        SetUrl(QStringLiteral("http://127.0.0.1:%1/api/sqlformat").arg(plain.serverPort()));
        const TSQLFormatAIResult result = RunAISQLFormat(QStringLiteral("select 'secret'"));
        EXPECT_EQ(result.Message, kError);
        EXPECT_TRUE(result.MessageID.isEmpty());
        // Lets the plain server take in a connection still waiting in the event queue; without
        // this the next check could pass merely because nothing had been processed.
        QCoreApplication::processEvents();
        EXPECT_FALSE(plain.hasPendingConnections());
    }
    {
        SCOPED_TRACE("certificate nobody vouches for");
        // With the list empty, nothing vouches for the self-signed certificate. The empty Body
        // below shows that the SQL was held back, not just that an error came out.
        SQLFormatAITransport().CaCertificates.clear();
        FormatServer server(ok);
        SetUrl(server.Url());
        const TSQLFormatAIResult result = RunAISQLFormat(QStringLiteral("select 'secret'"));
        EXPECT_EQ(result.Message, kError);
        EXPECT_TRUE(server.Body.isEmpty());
    }
    {
        SCOPED_TRACE("no address built in");
        SetUrl(QString());
        // An empty setting falls back to the built-in address, so in a build that has one this
        // call would go out to a real host.
        if (DefaultAISqlFormatURL().isEmpty()) {
            EXPECT_EQ(RunAISQLFormat(QStringLiteral("select 1")).Message, kError);
        }
    }
}

TEST_F(AIFormatTest, BlankTextAndSilentServer)
{
    // Braces are needed: with parentheses this would declare a function.
    FormatServer silent{QByteArray()};
    SetUrl(silent.Url());
    // Whitespace alone succeeds with an empty text and without contacting the server.
    const TSQLFormatAIResult blank = RunAISQLFormat(QStringLiteral(" \r\n\t "));
    EXPECT_EQ(blank.MessageID, QStringLiteral("OK"));
    EXPECT_TRUE(blank.Message.isEmpty());
    EXPECT_EQ(silent.Connections, 0);

    // Shortened only for the call that has to run into the limit.
    SQLFormatAITransport().TimeoutMs = 1000;
    const TSQLFormatAIResult result = RunAISQLFormat(QStringLiteral("select 1"));
    EXPECT_TRUE(result.MessageID.isEmpty());
    EXPECT_EQ(result.Message,
              QStringLiteral("APIがタイムアウトとなりました。\r\nしばらく待ってからもう一度実行してください。"));
    EXPECT_EQ(silent.Connections, 1);
    EXPECT_FALSE(silent.Body.isEmpty()) << "the request reached the server before it fell silent";
}

TEST_F(AIFormatTest, OfflineShowsTheMessageAndOpensNoWindow)
{
    SetInternetCheck([] { return false; });
    testsupport::MessageBoxWatcher boxes;
    const TSQLFormatAIResult result = RunAISQLFormat(QStringLiteral("select 1"));
    // An empty MessageID tells this apart from blank input, which gives OK with an equally empty
    // text.
    EXPECT_TRUE(result.MessageID.isEmpty());
    EXPECT_TRUE(result.Message.isEmpty());
    // Comparing the whole list also proves that only one box appeared.
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("インターネットに接続できないため、実行することができません。")});
}

}  // namespace
