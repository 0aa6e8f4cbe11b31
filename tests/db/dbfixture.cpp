/*
 * Gives each test an open connection to its scratch database and cleans up the account a test may
 * have added. SetUp lets the base class go first and then opens m_conn with params(), which is
 * serverParams() plus m_database. TearDown goes the other way: close the connection, drop the
 * extra user, then let the base class finish.
 */
#include "dbfixture.h"

#include "support/sandbox.h"

db::ConnectParams DbTest::serverParams()
{
    const testsupport::SandboxServer s = testsupport::sandbox();
    db::ConnectParams p;
    // The socket when there is one: the sandbox's root account is set up for it.
    if (!s.socket.isEmpty()) {
        p.socket = s.socket;
    } else {
        p.host = s.host.isEmpty() ? QStringLiteral("127.0.0.1") : s.host;
        p.port = unsigned(s.port);
    }
    p.user = s.user;
    p.password = s.password;
    p.connectTimeout = 10;
    return p;
}

db::ConnectParams DbTest::params() const
{
    db::ConnectParams p = serverParams();
    p.database = m_database;
    return p;
}

void DbTest::SetUp()
{
    ScratchDatabaseTest::SetUp();
    // Returning from the base SetUp after a skip or fatal failure does not leave this method, so
    // both are checked before connecting.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_conn.open(params());
}

db::ConnectParams DbTest::tcpUserParams(const QString& password)
{
    const testsupport::SandboxServer s = testsupport::sandbox();
    if (s.port <= 0)
        return db::ConnectParams();
    if (m_tcpUser.isEmpty()) {
        // Set before the account is made, so TearDown drops it even if a statement below throws.
        // Later calls in the same test skip this block and must pass the same password again.
        m_tcpUser = m_database;
        db::Connection admin;
        admin.open(serverParams());
        // One arg() call fills both places, so a %1 inside the password is not replaced in turn.
        admin.execute(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY %2")
                          .arg(m_tcpUser, admin.decode(admin.quoteText(password))));
        admin.execute(QStringLiteral("GRANT SELECT, INSERT ON `%1`.* TO '%1'@'127.0.0.1'").arg(m_tcpUser));
    }
    db::ConnectParams p;
    p.host = s.host.isEmpty() ? QStringLiteral("127.0.0.1") : s.host;
    p.port = unsigned(s.port);
    p.user = m_tcpUser;
    p.password = password;
    p.database = m_database;
    p.connectTimeout = 10;
    return p;
}

void DbTest::TearDown()
{
    m_conn.close();  // its open transaction would hold the tables' metadata locks
    if (!m_tcpUser.isEmpty()) {
        testsupport::AdminSession admin;
        EXPECT_EQ(admin.Exec(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(m_tcpUser)), QString());
    }
    ScratchDatabaseTest::TearDown();
}

std::unique_ptr<db::Connection> DbTest::secondConnection() const
{
    auto c = std::make_unique<db::Connection>();
    c->open(params());
    return c;
}
