#include "dbfixture.h"

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"

#include "support/sandbox.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <thread>

using db::Connection;
using db::DatabaseError;

static QString scalar(Connection& c, const QString& sql)
{
    auto ds = c.openDataSet(sql);
    return ds->isEmpty() ? QString() : ds->value(0, 0).toString();
}

TEST_F(DbTest, Connection_ReportsThreadIdVersionAndCharacterSet)
{
    EXPECT_TRUE(m_conn.isOpen());
    EXPECT_EQ(QString::number(m_conn.threadId()), scalar(m_conn, QStringLiteral("select connection_id()")));
    EXPECT_TRUE(m_conn.serverVersion().contains(QLatin1String("MariaDB"))) << m_conn.serverVersion().toStdString();
    EXPECT_GE(m_conn.serverVersionNumber(), 100000ul);
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select @@character_set_client")), QStringLiteral("utf8mb4"));
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select @@character_set_results")), QStringLiteral("utf8mb4"));
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select database()")), m_database);
    m_conn.ping();
}

TEST_F(DbTest, Connection_ByHostAndPort_BySocket_ByLocalDefault)
{
    const db::ConnectParams tcp = tcpUserParams(QStringLiteral("pässwörd 秘密"));
    if (tcp.port == 0)
        GTEST_SKIP() << "the sandbox has no TCP port";
    Connection byPort;
    byPort.open(tcp);
    EXPECT_EQ(scalar(byPort, QStringLiteral("select database()")), m_database);
    EXPECT_TRUE(scalar(byPort, QStringLiteral("select current_user()")).endsWith(QLatin1String("@127.0.0.1")));

    const testsupport::SandboxServer s = testsupport::sandbox();
    if (s.socket.isEmpty())
        GTEST_SKIP() << "the sandbox has no socket";
    db::ConnectParams p = params();
    p.host.clear();
    p.port = 0;
    p.socket = s.socket;
    Connection bySocket;
    bySocket.open(p);
    EXPECT_EQ(scalar(bySocket, QStringLiteral("select database()")), m_database);

    if (qEnvironmentVariable("MYSQL_UNIX_PORT") != s.socket)
        GTEST_SKIP() << "MYSQL_UNIX_PORT does not name the sandbox (run under scripts/test)";
    p.socket.clear();
    Connection byDefault;
    byDefault.open(p);
    EXPECT_EQ(scalar(byDefault, QStringLiteral("select database()")), m_database);
}

TEST_F(DbTest, Connection_WrongPasswordRaisesAccessDenied)
{
    db::ConnectParams p = tcpUserParams(QStringLiteral("right"));
    if (p.port == 0)
        p = params();
    const QString right = p.password;
    p.password = QStringLiteral("wrong");
    Connection c;
    try {
        c.open(p);
        FAIL() << "connected with a wrong password";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1045u);
        EXPECT_EQ(e.sqlState(), QStringLiteral("28000"));
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Access denied "))) << e.what();
        EXPECT_TRUE(e.isAccessDenied());
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.execute(QStringLiteral("select 1")), DatabaseError);
    p.password = right;
    c.open(p);  // the same object connects once the login is right
    EXPECT_EQ(scalar(c, QStringLiteral("select 1")), QStringLiteral("1"));
}

TEST_F(DbTest, Connection_MissingPrivilegeIsAccessDenied)
{
    const db::ConnectParams p = tcpUserParams(QStringLiteral("pw"));
    if (p.port == 0)
        GTEST_SKIP() << "the sandbox has no TCP port";
    m_conn.execute(QStringLiteral("create table t (a int)"));
    Connection limited;
    limited.open(p);
    try {
        limited.execute(QStringLiteral("delete from t"));
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1142u);
        EXPECT_TRUE(e.isAccessDenied()) << e.what();
    }
    EXPECT_TRUE(limited.isOpen());
}

TEST_F(DbTest, Connection_UnknownDatabase)
{
    db::ConnectParams p = params();
    p.database = QStringLiteral("vlm_db_無い");
    Connection c;
    try {
        c.open(p);
        FAIL() << "connected to a database that does not exist";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1049u);
        EXPECT_TRUE(e.message().contains(QStringLiteral("vlm_db_無い"))) << e.what();
        EXPECT_FALSE(e.isAccessDenied());
    }
    EXPECT_FALSE(c.isOpen());
}

TEST_F(DbTest, Connection_SyntaxErrorKeepsTheSession)
{
    try {
        m_conn.execute(QStringLiteral("selec 1"));
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1064u);
        EXPECT_EQ(e.sqlState(), QStringLiteral("42000"));
        EXPECT_TRUE(e.message().contains(QLatin1String("selec 1"))) << e.what();
    }
    EXPECT_TRUE(m_conn.isOpen());
    try {
        m_conn.openDataSet(QStringLiteral("select * from 存在しない表"));
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1146u);
        EXPECT_TRUE(e.message().contains(QStringLiteral("存在しない表"))) << e.what();
    }
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select 2")), QStringLiteral("2"));
}

// An error number is read as the session's server gives it: 4031 on MariaDB is a trigger that
// names a missing one (MySQL 8's number for a closed idle session), and the session stays. The
// judge is the server's process list, read by another session.
TEST_F(DbTest, Issue155_AnErrorIsReadAsTheSessionsServerGivesIt)
{
    ASSERT_EQ(m_conn.serverFamily(), db::ServerFamily::MariaDB);
    m_conn.execute(QStringLiteral("create table t155 (id int)"));
    m_conn.execute(QStringLiteral("create trigger t155_a before insert on t155 for each row set @a = 1"));
    const quint64 id = m_conn.threadId();
    try {
        m_conn.execute(QStringLiteral("create trigger t155_b before insert on t155 for each row follows no_such_trigger set @b = 1"));
        FAIL() << "the trigger was made";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 4031u) << e.what();
        EXPECT_FALSE(e.isConnectionLost()) << e.what();
    }
    EXPECT_TRUE(m_conn.isOpen());
    EXPECT_FALSE(m_conn.isLost());
    EXPECT_EQ(m_conn.threadId(), id);
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select connection_id()")), QString::number(id));
    auto other = secondConnection();
    EXPECT_EQ(scalar(*other, QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id)),
              QStringLiteral("1"));
}

TEST_F(DbTest, Connection_TwoStatementsInOneTextAreRefused)
{
    EXPECT_THROW(m_conn.execute(QStringLiteral("select 1; select 2")), DatabaseError);
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select 3")), QStringLiteral("3"));
}

// The program's own statements go in one call; the session takes one statement per text again
// right after it, also after a statement of the call failed.
TEST_F(DbTest, Connection_BatchOfOwnStatementsThenOneStatementPerTextAgain)
{
    auto sets = m_conn.openBatchRaw({"select 1 as a", "select 'x', 'y' union all select 'z', null", "select 3"});
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0]->value(0, 0).toString(), QStringLiteral("1"));
    ASSERT_EQ(sets[1]->recordCount(), 2);
    EXPECT_EQ(sets[1]->value(1, 0).toString(), QStringLiteral("z"));
    EXPECT_TRUE(sets[1]->isNull(1, 1));
    EXPECT_EQ(sets[2]->value(0, 0).toString(), QStringLiteral("3"));
    EXPECT_THROW(m_conn.execute(QStringLiteral("select 1; select 2")), DatabaseError);

    // A failing statement stops the call: what ran before it comes back, nothing after it runs.
    std::optional<DatabaseError> failed;
    sets = m_conn.openBatchRaw({"select 4", "select * from no_such_table_of_batch", "set @vlm_batch_after = 1"}, &failed);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->errorNumber(), 1146u);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->value(0, 0).toString(), QStringLiteral("4"));
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select @vlm_batch_after is null")), QStringLiteral("1"));
    EXPECT_THROW(m_conn.execute(QStringLiteral("select 1; select 2")), DatabaseError);
    EXPECT_THROW(m_conn.openBatchRaw({"select 5", "select * from no_such_table_of_batch"}), DatabaseError);
    EXPECT_THROW(m_conn.execute(QStringLiteral("select 1; select 2")), DatabaseError);
    EXPECT_TRUE(m_conn.isOpen());
}

TEST_F(DbTest, Connection_LostWhenItsSessionIsKilled)
{
    auto killer = secondConnection();
    killer->execute(QStringLiteral("KILL %1").arg(m_conn.threadId()));
    try {
        m_conn.execute(QStringLiteral("select 1"));
        FAIL() << "the killed session still answers";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.errorNumber() << " " << e.what();
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(m_conn.isOpen());
    EXPECT_EQ(m_conn.threadId(), 0u);
    try {
        m_conn.execute(QStringLiteral("select 1"));
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), unsigned(DatabaseError::NotConnected));
    }
    m_conn.open(params());
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select 4")), QStringLiteral("4"));
}

// A session the server ends (KILL from another session) is told in full, in the words the
// windows show: gone, a transaction it had open rolled back, log on again; by every error of the
// action that finds it (a check before its statement may swallow the first), and after that
// action only a short reminder, never the client library's bare text. A loss found while nobody
// waited (rows read in idle time) is told in full by the next statement.
TEST_F(DbTest, Issue119_ALostSessionIsToldInFullOnceThenReminded)
{
    const QString gone = QStringLiteral("サーバーとの接続が切断されました。");
    const QString rolledBack = QStringLiteral("開いていたトランザクションはサーバーでロールバックされ");
    const QString logOn = QStringLiteral("作業を続けるには、もう一度ログオンしてください。");
    const QString reminder = QStringLiteral("サーバーとの接続は切断されています。作業を続けるには、もう一度ログオンしてください。");
    struct Case {
        const char* name;
        bool transaction;
        bool background;
    };
    const Case cases[] = {
        {"in a transaction, found by a statement", true, false},
        {"in autocommit, found by a statement", false, false},
        {"in a transaction, found while reading rows in idle time", true, true},
    };
    m_conn.execute(QStringLiteral("create table kept (id int primary key)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Connection conn;
        conn.open(params());
        if (c.transaction) {
            conn.setAutocommit(false);
            conn.execute(QStringLiteral("insert into kept values (1)"));
        }
        std::unique_ptr<db::DataSet> rows;
        if (c.background)
            rows = conn.openDataSet(QStringLiteral("select seq, repeat('x', 200) from seq_1_to_100000"), db::FetchOptions{10, 0});
        const quint64 id = conn.threadId();
        // Nothing is read while the session dies.
        Server().Exec(QStringLiteral("KILL %1").arg(id));
        if (c.background)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !conn.isOpen(); }, 30000));
        // The server has let the session go.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return Server().Value(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id))
                == QLatin1String("0");
        }, 30000));
        QStringList told;
        const auto tell = [&] {
            try {
                conn.execute(QStringLiteral("select 1"));
                ADD_FAILURE() << "the killed session still answers";
            } catch (const DatabaseError& e) {
                told << e.message();
            }
        };
        // One action: its first error goes unshown, the one it shows tells all.
        tell();
        tell();
        // The next action.
        QCoreApplication::processEvents();
        tell();
        ASSERT_EQ(told.size(), 3);
        for (int i : {0, 1}) {
            EXPECT_TRUE(told[i].startsWith(gone)) << told[i].toStdString();
            EXPECT_EQ(told[i].contains(rolledBack), c.transaction) << told[i].toStdString();
            EXPECT_TRUE(told[i].contains(logOn)) << told[i].toStdString();
        }
        EXPECT_EQ(told[2], reminder);
        // What the server rolled back is gone for good.
        EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept")), QStringLiteral("0"));
    }
}

// The loss says that uncommitted changes were undone only when the session sent one since it
// last had no transaction open; with autocommit off a plain SELECT opens a transaction too, and
// then nothing was lost. The server, read by a second session, is the judge: the text claims a
// loss exactly when rows the session wrote are gone.
TEST_F(DbTest, Issue131_TheLossTellsOfUndoneChangesOnlyWhenThereWereSome)
{
    const QString undone = QStringLiteral("開いていたトランザクションはサーバーでロールバックされ");
    const QString nothing = QStringLiteral("COMMIT していない変更はなく、失われたものはありません。");
    struct Case {
        const char* name;
        bool autocommit;
        QStringList statements;
        int written;  // rows of kept the statements wrote
    };
    const Case cases[] = {
        {"a plain select", false, {"select * from kept"}, 0},
        {"an insert", false, {"insert into kept values (1)"}, 1},
        {"an insert, then a select", false, {"insert into kept values (1)", "select * from kept"}, 1},
        {"an insert committed, then a select", false, {"insert into kept values (1)", "commit", "select * from kept"}, 1},
        {"an insert rolled back", false, {"insert into kept values (1)", "rollback"}, 0},
        {"an insert, then DDL that commits it", false, {"insert into kept values (1)", "create table other (id int)"}, 1},
        {"an insert under autocommit", true, {"insert into kept values (1)"}, 1},
        {"a call of a procedure that inserts", false, {"call put()"}, 1},
        {"a select after a committed insert in a new transaction", false,
         {"insert into kept values (1)", "commit", "insert into kept values (2)", "rollback", "select 1"}, 1},
    };
    m_conn.execute(QStringLiteral("create table kept (id int primary key)"));
    m_conn.execute(QStringLiteral("create procedure put() insert into kept values (1)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server().Exec(QStringLiteral("delete from kept"));
        Server().Exec(QStringLiteral("drop table if exists other"));
        db::Connection conn;
        conn.open(params());
        conn.setAutocommit(c.autocommit);
        for (const QString& sql : c.statements)
            conn.execute(sql);
        const quint64 id = conn.threadId();
        Server().Exec(QStringLiteral("KILL %1").arg(id));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return Server().Value(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id))
                == QLatin1String("0");
        }, 30000));
        QString told;
        try {
            conn.execute(QStringLiteral("select 1"));
            ADD_FAILURE() << "the killed session still answers";
        } catch (const DatabaseError& e) {
            told = e.message();
        }
        const int kept = Server().Value(QStringLiteral("select count(*) from kept")).toInt();
        const bool lost = kept < c.written;
        EXPECT_EQ(told.contains(undone), lost) << told.toStdString() << " (rows kept " << kept << " of " << c.written << ")";
        EXPECT_EQ(told.contains(nothing), !lost) << told.toStdString();
    }
}

// A result left partly read (a grid's first block) is read in the program's idle time; a
// statement of another session that runs longer than the server's net_write_timeout holds the
// event loop, and the server, unable to write, used to end the first session (rolling back its
// transaction) and leave its result short. The statement's wait reads the rows on: every row
// arrives, and the session lives with its transaction. Past a memory budget the rows read during
// that wait are dropped as idle reading drops them, and the dropping is told.
TEST_F(DbTest, Issue131_AStatementOfAnotherSessionLeavesNoResultUnreadTooLong)
{
    constexpr int rows = 300000;
    m_conn.execute(QStringLiteral("create table kept (id int primary key)"));
    struct Case {
        const char* name;
        qint64 memoryBudget;  // 0: none; 1: spent already, only the first block is kept
    };
    const Case cases[] = {{"every row kept", 0}, {"past the memory budget", 1}};
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Connection reader;
        reader.open(params());
        reader.setAutocommit(false);
        reader.execute(QStringLiteral("set session net_write_timeout = 2"));
        reader.execute(QStringLiteral("insert into kept values (%1)").arg(++id));
        const quint64 thread = reader.threadId();
        db::FetchOptions options{1000, 0};
        options.memoryBudget = c.memoryBudget;
        std::unique_ptr<db::DataSet> result = reader.openDataSet(
            QStringLiteral("select seq, repeat('x', 100) from seq_1_to_%1").arg(rows), options);
        ASSERT_EQ(result->recordCount(), 1000);
        int dropsTold = 0;
        QObject::connect(result.get(), &db::DataSet::rowsDropped, [&] { ++dropsTold; });
        // Longer than the reader's timeout, on a session of its own: nothing else runs meanwhile.
        auto other = secondConnection();
        other->execute(QStringLiteral("select sleep(5)"));
        if (c.memoryBudget > 0) {
            EXPECT_GT(result->droppedRows(), 0) << "no row was read during the wait, or none dropped";
            EXPECT_TRUE(QTest::qWaitFor([&] { return dropsTold > 0; }, 10000)) << "the dropping was never told";
            EXPECT_EQ(result->recordCount(), result->keptRows());
        }
        result->fetchAll();
        EXPECT_FALSE(result->isIncomplete());
        EXPECT_FALSE(result->isReading());
        if (c.memoryBudget > 0) {
            EXPECT_LT(result->keptRows(), rows / 10);  // the first block of the store only
            EXPECT_EQ(result->recordCount(), result->keptRows());
            EXPECT_EQ(result->keptRows() + result->droppedRows(), rows);
            EXPECT_EQ(result->value(result->keptRows() - 1, 0).toLongLong(), result->keptRows());
        } else {
            EXPECT_EQ(result->recordCount(), rows);
            EXPECT_EQ(result->value(rows - 1, 0).toInt(), rows);
        }
        ASSERT_TRUE(reader.isOpen());
        EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(thread)),
                  QStringLiteral("1"));
        // Its transaction is whole: the row it wrote is its own until it commits.
        EXPECT_EQ(scalar(reader, QStringLiteral("select count(*) from kept where id = %1").arg(id)), QStringLiteral("1"));
        EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept where id = %1").arg(id)), QStringLiteral("0"));
        reader.commit();
        EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept where id = %1").arg(id)), QStringLiteral("1"));
    }
}

TEST_F(DbTest, Connection_KilledWhileStreamingRows)
{
    auto ds = m_conn.openDataSet(QStringLiteral("select seq from seq_1_to_10000000"), db::FetchOptions{10, 0});
    EXPECT_EQ(ds->recordCount(), 10);
    auto killer = secondConnection();
    killer->execute(QStringLiteral("KILL %1").arg(m_conn.threadId()));
    try {
        ds->fetchAll();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.errorNumber() << " " << e.what();
    }
    // Whatever arrived before stays readable; the session reports itself closed.
    EXPECT_GE(ds->recordCount(), 10);
    EXPECT_EQ(ds->value(0, 0).toLongLong(), 1);
    EXPECT_FALSE(ds->canFetchMore());
    EXPECT_THROW(m_conn.execute(QStringLiteral("select 1")), DatabaseError);
    EXPECT_FALSE(m_conn.isOpen());
}

TEST_F(DbTest, Connection_SleepCancelledFromSecondConnection)
{
    const quint64 id = m_conn.threadId();
    std::optional<DatabaseError> error;
    QString result;
    QElapsedTimer clock;
    qint64 finishedAt = -1;
    clock.start();
    std::thread worker([&] {
        try {
            auto ds = m_conn.openDataSet(QStringLiteral("select sleep(30)"));
            result = ds->value(0, 0).toString();
        } catch (const DatabaseError& e) {
            error = e;
        }
        finishedAt = clock.elapsed();
    });
    // Cancel once the server runs the sleep, not after a guess at how long that takes.
    auto watcher = secondConnection();
    const QString running = QStringLiteral("select count(*) from information_schema.processlist where id = %1 "
                                           "and info like 'select sleep%'").arg(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scalar(*watcher, running) == QStringLiteral("1"); }, 20000))
        << "the sleep never started";
    Connection::cancelQuery(params(), id);
    worker.join();
    ASSERT_GE(finishedAt, 0);
    // Not cancelled, the statement would take its whole 30 seconds.
    EXPECT_LT(finishedAt, 25000) << "the sleep ran " << finishedAt << " ms";
    // MariaDB ends an interrupted SLEEP() with error 1317, MySQL with the value 1.
    if (error)
        EXPECT_EQ(error->errorNumber(), 1317u) << error->what();
    else
        EXPECT_EQ(result, QStringLiteral("1"));
    EXPECT_TRUE(m_conn.isOpen());
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select 5")), QStringLiteral("5"));
}

TEST_F(DbTest, Connection_TransactionsAndAutocommit)
{
    m_conn.execute(QStringLiteral("create table t (a int primary key)"));
    EXPECT_TRUE(m_conn.autocommit());
    m_conn.setAutocommit(false);
    EXPECT_FALSE(m_conn.autocommit());
    m_conn.execute(QStringLiteral("insert into t values (1)"));
    EXPECT_TRUE(m_conn.inTransaction());
    auto other = secondConnection();
    EXPECT_EQ(scalar(*other, QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    m_conn.commit();
    EXPECT_FALSE(m_conn.inTransaction());
    EXPECT_EQ(scalar(*other, QStringLiteral("select count(*) from t")), QStringLiteral("1"));
    m_conn.execute(QStringLiteral("insert into t values (2)"));
    m_conn.rollback();
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select count(*) from t")), QStringLiteral("1"));
    m_conn.setAutocommit(true);
    m_conn.startTransaction();
    m_conn.execute(QStringLiteral("insert into t values (3)"));
    EXPECT_TRUE(m_conn.inTransaction());
    m_conn.rollback();
    EXPECT_EQ(scalar(*other, QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

// A statement sent ahead: its answer (counts or error) comes from finishSent() even when another
// statement ran in between, and an answer nobody took surfaces at the next send ahead.
TEST_F(DbTest, Connection_SentAheadAnswersOnceAndInOrder)
{
    m_conn.execute(QStringLiteral("create table t (a int primary key)"));
    EXPECT_EQ(m_conn.finishSent().affectedRows, 0u);  // nothing was sent ahead
    m_conn.sendAhead(QByteArrayLiteral("insert into t values (1), (2), (3)"));
    EXPECT_EQ(m_conn.finishSent().affectedRows, 3u);
    EXPECT_EQ(m_conn.finishSent().affectedRows, 0u);  // handed over once

    m_conn.sendAhead(QByteArrayLiteral("insert into t values (3)"));
    // Another statement first reads the pending answer and keeps its error for the caller.
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select count(*) from t")), QStringLiteral("3"));
    try {
        m_conn.finishSent();
        FAIL() << "the duplicate key was not reported";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1062u);
    }

    m_conn.sendAhead(QByteArrayLiteral("insert into t values (1)"));
    EXPECT_THROW(m_conn.sendAhead(QByteArrayLiteral("insert into t values (4)")), DatabaseError);
    m_conn.sendAhead(QByteArrayLiteral("insert into t values (4)"));
    EXPECT_EQ(m_conn.finishSent().affectedRows, 1u);
    EXPECT_TRUE(m_conn.isOpen());
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select count(*) from t")), QStringLiteral("4"));

    // A batch call switches the session's options first: the answer still on the wire is read
    // before that switch, not taken for its reply.
    m_conn.sendAhead(QByteArrayLiteral("insert into t values (5)"));
    const auto sets = m_conn.openBatchRaw({QByteArrayLiteral("select count(*) from t"), QByteArrayLiteral("select 7")});
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->value(0, 0).toString(), QStringLiteral("5"));
    EXPECT_EQ(sets[1]->value(0, 0).toString(), QStringLiteral("7"));
    EXPECT_EQ(m_conn.finishSent().affectedRows, 1u);
}

TEST_F(DbTest, Connection_EscapingFollowsTheSession)
{
    const QString nasty = QStringLiteral("x' OR 1=1 -- \\");
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select ") + m_conn.decode(m_conn.quoteText(nasty))), nasty);
    m_conn.execute(QStringLiteral("set sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    EXPECT_FALSE(m_conn.backslashEscapes());
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select ") + m_conn.decode(m_conn.quoteText(nasty))), nasty);
    EXPECT_EQ(m_conn.quoteName(QStringLiteral("a`b")), QByteArray("`a``b`"));
}

// The program's own reads (a table's rows, a sort, a total, a plan) on a session without
// autocommit begin a transaction that holds their tables' metadata locks, and nobody would end
// it: another session's ALTER then waits. An own read ends the transaction it began, as soon as
// its rows have been read (however they end), and leaves alone one the session had open. The
// server, read by a second session, is the judge.
TEST_F(DbTest, Issue131_AnOwnReadEndsTheTransactionItBegan)
{
    m_conn.execute(QStringLiteral("create table big (id int primary key, pad varchar(200)) engine=InnoDB"));
    m_conn.execute(QStringLiteral("insert into big select seq, repeat('x', 200) from seq_1_to_20000"));
    m_conn.execute(QStringLiteral("create table kept (id int primary key) engine=InnoDB"));
    m_conn.commit();
    enum class End { Fetched, ReadWhole, NextStatement, Closed, RowLimit };
    struct Case {
        const char* name;
        bool ownRead;
        bool openBefore;  // the session wrote a row before: its transaction is its own
        const char* sql;
        End end;
        bool fails;
    };
    const char* all = "select * from big";
    const Case cases[] = {
        {"streamed, then fetched to the end", true, false, all, End::Fetched, false},
        {"read whole as it opens", true, false, all, End::ReadWhole, false},
        {"left partly read, then another statement", true, false, all, End::NextStatement, false},
        {"left partly read, then closed", true, false, all, End::Closed, false},
        {"cut at a row limit", true, false, all, End::RowLimit, false},
        {"failing once its table is open", true, false, "select id, (select 1 union select 2) from big", End::ReadWhole, true},
        {"inside the session's own transaction", true, true, all, End::Fetched, false},
        {"written by the user", false, false, all, End::Fetched, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server().Exec(QStringLiteral("delete from kept"));
        Connection conn;
        conn.open(params());
        conn.setAutocommit(false);
        const quint64 id = conn.threadId();
        if (c.openBefore)
            conn.execute(QStringLiteral("insert into kept values (1)"));
        db::FetchOptions options;
        options.ownRead = c.ownRead;
        options.initialRows = c.end == End::ReadWhole ? -1 : 10;
        options.rowLimit = c.end == End::RowLimit ? 100 : 0;
        try {
            std::unique_ptr<db::DataSet> ds = conn.openDataSet(QString::fromLatin1(c.sql), options);
            if (c.end == End::Fetched)
                ds->fetchAll();
            if (c.end == End::NextStatement)
                conn.execute(QStringLiteral("do 1"));
            if (c.end == End::Closed)
                ds.reset();
            if (c.end == End::RowLimit)
                ds->fetchAll();
            EXPECT_FALSE(c.fails);
            if (ds) {
                EXPECT_EQ(ds->recordCount(), c.end == End::RowLimit ? 100 : 20000);
            }
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(c.fails) << e.message().toStdString();
        }
        const QString locks = QStringLiteral("select count(*) from information_schema.metadata_lock_info where thread_id = %1").arg(id);
        const QString trx = QStringLiteral("select count(*) from information_schema.innodb_trx where trx_mysql_thread_id = %1").arg(id);
        // A session left holding its transaction holds the table's lock; one whose read ended it
        // holds nothing (the server runs the ROLLBACK as the rows end, which a close need not wait
        // for on this side).
        const bool keeps = c.openBefore || !c.ownRead;
        if (keeps) {
            EXPECT_NE(Server().Value(locks), QStringLiteral("0"));
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Server().Value(locks) == QLatin1String("0"); }, 10000))
                << "metadata locks left: " << Server().Value(locks).toStdString();
            EXPECT_EQ(Server().Value(trx), QStringLiteral("0"));
        }
        // Once its rows are read the session tells what the server holds (a close asks nothing).
        if (c.end != End::Closed) {
            EXPECT_EQ(conn.inTransaction(), keeps);
        }
        if (c.openBefore) {
            conn.commit();
            EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept")), QStringLiteral("1"))
                << "the session's own write was taken back";
        }
    }
}

// A script's large statement is sent sharing the file's bytes: once answered, nothing of the
// session may hold on to it, or a 500 MB file stays in memory until the next statement.
TEST_F(DbTest, Connection_HoldsNoLargeStatementOnceAnswered)
{
    m_conn.executeRaw("create table big_kept (id int primary key, s longtext)");
    const QByteArray text(200000, 'x');
    const QList<QByteArray> heads = {
        "select length('",
        "insert into big_kept values (1, '",  // a write: its head labels the change
        "insert into big_kept values (1, '",  // a duplicate key: the error's statement
        "select * from no_such_table where s = ('",
    };
    for (const QByteArray& head : heads) {
        QByteArray sql = head + text + "')";  // its only holder, as the file is the runner's
        try {
            m_conn.executeRaw(sql);
        } catch (const DatabaseError&) {
        }
        EXPECT_TRUE(sql.isDetached()) << head.constData();
    }
    EXPECT_EQ(scalar(m_conn, QStringLiteral("select length(s) from big_kept")), QString::number(text.size()));
}
