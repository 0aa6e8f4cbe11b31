#include "support/server.h"

#include "support/sandbox.h"

#include <mysql.h>

#include <QRandomGenerator>

namespace testsupport {

AdminSession::AdminSession(const QString& Database)
{
    const SandboxServer s = sandbox();
    m_mysql = mysql_init(nullptr);
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    unsigned timeout = 10;
    mysql_options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const QByteArray host = s.host.isEmpty() ? QByteArray("127.0.0.1") : s.host.toUtf8();
    const QByteArray user = s.user.toUtf8(), password = s.password.toUtf8(), socket = s.socket.toLocal8Bit(),
                     database = Database.toUtf8();
    // The sandbox's administrator is set up for the socket; TCP only where there is none.
    if (!mysql_real_connect(m_mysql, socket.isEmpty() ? host.constData() : "localhost", user.constData(),
                            password.constData(), Database.isEmpty() ? nullptr : database.constData(),
                            unsigned(s.port), socket.isEmpty() ? nullptr : socket.constData(), 0)) {
        m_error = QString::fromUtf8(mysql_error(m_mysql));
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

AdminSession::~AdminSession()
{
    if (m_mysql)
        mysql_close(m_mysql);
}

bool AdminSession::Run(const QString& Sql)
{
    if (!m_mysql)
        return false;
    m_error.clear();
    const QByteArray q = Sql.toUtf8();
    if (mysql_real_query(m_mysql, q.constData(), q.size()) == 0)
        return true;
    m_error = QString::fromUtf8(mysql_error(m_mysql));
    return false;
}

QString AdminSession::Exec(const QString& Sql)
{
    if (!Run(Sql))
        return m_error;
    if (MYSQL_RES* res = mysql_store_result(m_mysql))
        mysql_free_result(res);
    return QString();
}

Rows AdminSession::Query(const QString& Sql)
{
    Rows rows;
    MYSQL_RES* res = Run(Sql) ? mysql_store_result(m_mysql) : nullptr;
    if (!res)
        return rows;
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        std::vector<std::optional<QString>> cells;
        for (unsigned i = 0; i < n; ++i) {
            if (row[i])
                cells.emplace_back(QString::fromUtf8(row[i], qsizetype(lengths[i])));
            else
                cells.emplace_back(std::nullopt);
        }
        rows.push_back(std::move(cells));
    }
    mysql_free_result(res);
    return rows;
}

QString AdminSession::Value(const QString& Sql)
{
    const Rows rows = Query(Sql);
    return rows.empty() || rows[0].empty() ? QString() : rows[0][0].value_or(QString());
}

QString AdminSession::Literal(const QString& Value) const
{
    const QByteArray in = Value.toUtf8();
    QByteArray out(in.size() * 2 + 1, '\0');
    const unsigned long n = m_mysql ? mysql_real_escape_string(m_mysql, out.data(), in.constData(), in.size())
                                    : mysql_escape_string(out.data(), in.constData(), in.size());
    return u'\'' + QString::fromUtf8(out.constData(), qsizetype(n)) + u'\'';
}

ScratchDatabase::ScratchDatabase(const QString& Prefix)
    : m_name(QStringLiteral("%1_%2").arg(Prefix).arg(QRandomGenerator::global()->bounded(1u << 30)))
{
    AdminSession admin;
    m_error = admin.Error();
    if (m_error.isEmpty())
        m_error = admin.Exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
    m_created = m_error.isEmpty();
}

ScratchDatabase::~ScratchDatabase()
{
    if (!m_created)
        return;
    AdminSession admin;
    const QString error = admin.IsOpen() ? admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name))
                                         : admin.Error();
    if (!error.isEmpty())
        ADD_FAILURE() << "dropping the scratch database " << m_name.toStdString() << " failed: " << error.toStdString();
}

void ScratchDatabaseTest::SetUp()
{
    VLM_REQUIRE_SERVER();
    m_scratch.emplace(m_prefix);
    ASSERT_EQ(m_scratch->Error().toStdString(), "") << "the scratch database cannot be made";
    m_database = m_scratch->Name();
}

void ScratchDatabaseTest::TearDown()
{
    m_server.reset();
    m_scratch.reset();
}

AdminSession& ScratchDatabaseTest::Server()
{
    if (!m_server) {
        m_server = std::make_unique<AdminSession>(m_database);
        EXPECT_TRUE(m_server->IsOpen()) << m_server->Error().toStdString();
    }
    return *m_server;
}

}  // namespace testsupport
