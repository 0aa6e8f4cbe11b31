#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>

#include <mysql.h>

#include <memory>

namespace {

// A MariaDB server of this test's own, with TLS from certificates made here by openssl: an
// authority, the server's certificate for 127.0.0.1 signed by it, and a second authority that
// signed nothing of the server's.
class TlsServer {
public:
    TlsServer()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("mariadbd"));
        if (server.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty()) {
            m_error = QStringLiteral("mariadbd, mariadb-install-db or openssl is missing");
            m_missing = true;
            return;
        }
        const char* script = R"sh(set -e
cd "$1"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=vlm-test-ca
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1
printf 'subjectAltName=IP:127.0.0.1\n' > san.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.ext
openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj /CN=vlm-other-ca
mkdir tmp
mariadb-install-db --no-defaults --datadir="$1/data" --user="$(id -un)" --auth-root-authentication-method=normal --skip-test-db
)sh";
        QProcess setup;
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("bash"), m_dir.path()});
        if (!setup.waitForFinished(120000) || setup.exitCode() != 0) {
            m_error = QStringLiteral("setting up failed: ") + QString::fromLocal8Bit(setup.readAll().right(2000));
            return;
        }
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            m_port = probe.serverPort();
        }
        m_socket = m_dir.filePath(QStringLiteral("s.sock"));
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(server, {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir.filePath(QStringLiteral("data")),
                                QStringLiteral("--socket=") + m_socket, QStringLiteral("--port=%1").arg(m_port),
                                QStringLiteral("--bind-address=127.0.0.1"), QStringLiteral("--skip-name-resolve"),
                                QStringLiteral("--user=") + qEnvironmentVariable("USER", QStringLiteral("root")),
                                QStringLiteral("--tmpdir=") + m_dir.filePath(QStringLiteral("tmp")),
                                QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("s.pid")),
                                QStringLiteral("--ssl-ca=") + File("ca.pem"), QStringLiteral("--ssl-cert=") + File("server.pem"),
                                QStringLiteral("--ssl-key=") + File("server.key"), QStringLiteral("--innodb-buffer-pool-size=32M")});
        m_server.waitForStarted(10000);
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
            if (Admin(QStringLiteral("CREATE USER 'tls55'@'127.0.0.1' IDENTIFIED BY 'Tls-Secret-55'"))) {
                m_ok = true;
                return;
            }
            QThread::msleep(100);
        }
        m_error = QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(m_server.readAll().right(2000));
    }
    ~TlsServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(30000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
    }
    bool Ok() const { return m_ok; }
    /// The programs to make such a server are not installed.
    bool Missing() const { return m_missing; }
    QString Error() const { return m_error; }
    QString File(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    db::ConnectParams Params() const
    {
        db::ConnectParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_port;
        p.user = QStringLiteral("tls55");
        p.password = QStringLiteral("Tls-Secret-55");
        return p;
    }

private:
    // A statement as root over the socket (no password there yet).
    bool Admin(const QString& sql)
    {
        db::ConnectParams p;
        p.socket = m_socket;
        p.user = QStringLiteral("root");
        try {
            db::Connection c;
            c.open(p);
            c.execute(sql);
            return true;
        } catch (const db::DatabaseError&) {
            return false;
        }
    }

    // The installer cannot take a path with blanks (the default template holds the program's name).
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vlm-tls-XXXXXX")};
    QProcess m_server;
    QString m_socket;
    quint16 m_port = 0;
    bool m_ok = false;
    bool m_missing = false;
    QString m_error;
};

QString Cipher(const db::Connection& c)
{
    const char* cipher = mysql_get_ssl_cipher(c.handle());
    return cipher ? QString::fromLatin1(cipher) : QString();
}

}  // namespace

// A server that offers TLS gets a TLS session without anything set; asked to verify, the
// certificate must come from the authority named, or no session starts.
TEST(Issue55, TlsWhenOfferedAndTheCertificateVerifiedWhenAsked)
{
    const TlsServer server;
    if (server.Missing() && !testsupport::serverRequired())
        GTEST_SKIP() << qPrintable(server.Error());
    ASSERT_TRUE(server.Ok()) << qPrintable(server.Error());
    {
        db::Connection c;
        c.open(server.Params());
        EXPECT_FALSE(Cipher(c).isEmpty()) << "no TLS although the server offers it";
    }
    {
        db::ConnectParams p = server.Params();
        p.tlsVerifyServer = true;
        p.tlsCa = server.File("ca.pem");
        db::Connection c;
        c.open(p);
        EXPECT_FALSE(Cipher(c).isEmpty());
    }
    {
        db::ConnectParams p = server.Params();
        p.tlsVerifyServer = true;
        p.tlsCa = server.File("other.pem");
        db::Connection c;
        EXPECT_THROW(c.open(p), db::DatabaseError);
        EXPECT_FALSE(c.isOpen());
    }
}

// Rows read in idle time over TLS, where the client library's non-blocking calls lose rows: the
// server is never left waiting to send (the statement ends while nobody reads), a server slow to
// produce the rows does not hold up the event loop, and every row comes whole and in order.
TEST(Issue119, RowsReadInIdleTimeOverTlsComeWholeWithoutHoldingUpTheProgram)
{
    const TlsServer server;
    if (server.Missing() && !testsupport::serverRequired())
        GTEST_SKIP() << qPrintable(server.Error());
    ASSERT_TRUE(server.Ok()) << qPrintable(server.Error());
    db::Connection c;
    c.open(server.Params());
    ASSERT_FALSE(Cipher(c).isEmpty());
    db::Connection watch;
    watch.open(server.Params());
    const auto command = [&](const char* Column) {
        auto d = watch.openDataSet(QStringLiteral("select %1 from information_schema.processlist where id = %2")
                                       .arg(QLatin1String(Column))
                                       .arg(c.threadId()));
        return d->isEmpty() ? QString() : d->value(0, 0).toString();
    };
    // Rows without a table the account could read: MariaDB stops a recursion at 1,000 by default.
    c.execute(QStringLiteral("set session max_recursive_iterations = 200000"));
    const QString rows = QStringLiteral("with recursive r (n) as (select 1 union all select n + 1 from r where n < 100000) ");

    auto ds = c.openDataSet(rows + QStringLiteral("select n, concat(repeat('x', 200), n) from r"), db::FetchOptions{100, 0});
    ASSERT_TRUE(ds->canFetchMore());
    EXPECT_TRUE(QTest::qWaitFor([&] { return command("command") == QLatin1String("Sleep"); }, 60000));
    ds->fetchAll();
    ASSERT_EQ(ds->recordCount(), 100000);
    for (const qsizetype row : {0, 99, 100, 4096, 50000, 99999}) {
        EXPECT_EQ(ds->value(row, 0).toLongLong(), row + 1);
        EXPECT_EQ(ds->value(row, 1).toString(), QString(200, u'x') + QString::number(row + 1));
    }

    // Rows of 2 KB fill the server's network buffer, which it sends before it sleeps at row 100.
    auto slow = c.openDataSet(rows + QStringLiteral("select n, repeat('y', 2000), if(n = 100, sleep(6), 0) from r where n <= 200"),
                              db::FetchOptions{10, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->recordCount() >= 40 && command("state") == QLatin1String("User sleep"); },
                                30000));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 30000));
    EXPECT_EQ(command("state"), QStringLiteral("User sleep"));
    slow->fetchAll();
    ASSERT_EQ(slow->recordCount(), 200);
    EXPECT_EQ(slow->value(199, 0).toInt(), 200);
    EXPECT_EQ(slow->bytes(150, 1), QByteArray(2000, 'y'));
    EXPECT_EQ(c.openDataSet(QStringLiteral("select 5"))->value(0, 0).toInt(), 5);
}
