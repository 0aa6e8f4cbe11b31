#include "dbfixture.h"

#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <thread>

using db::DatabaseError;
using db::DataSet;

static int count(db::Connection& c, const QString& sql)
{
    return c.openDataSet(sql)->value(0, 0).toInt();
}

TEST_F(DbTest, DataSet_FieldMetadata)
{
    m_conn.execute(QStringLiteral(
        "create table m (id int unsigned auto_increment primary key, code varchar(20) not null unique,"
        " price decimal(10,2), note text, raw binary(4), b blob, ts datetime(3))"));
    auto ds = m_conn.openDataSet(QStringLiteral("select id, code, price, note, raw, b, ts, 1 + 1 as expr from m"));
    ASSERT_EQ(ds->fieldCount(), 8);
    const db::Field& id = ds->field(0);
    EXPECT_EQ(id.name, QStringLiteral("id"));
    EXPECT_EQ(id.originTable, QStringLiteral("m"));
    EXPECT_EQ(id.database, m_database);
    EXPECT_TRUE(id.primaryKey);
    EXPECT_TRUE(id.autoIncrement);
    EXPECT_TRUE(id.isUnsigned);
    EXPECT_TRUE(id.notNull);
    EXPECT_EQ(id.kind, db::Field::Kind::Integer);
    EXPECT_EQ(id.typeName(), QStringLiteral("INT"));
    const db::Field& code = ds->field(1);
    EXPECT_TRUE(code.uniqueKey);
    EXPECT_TRUE(code.notNull);
    EXPECT_EQ(code.length, 20);
    EXPECT_EQ(code.typeName(), QStringLiteral("VARCHAR"));
    const db::Field& price = ds->field(2);
    EXPECT_EQ(price.kind, db::Field::Kind::Decimal);
    EXPECT_EQ(price.precision, 10);
    EXPECT_EQ(price.scale, 2);
    EXPECT_FALSE(price.notNull);
    EXPECT_EQ(ds->field(3).kind, db::Field::Kind::Text);
    EXPECT_FALSE(ds->field(3).binary);
    EXPECT_TRUE(ds->field(4).binary);
    EXPECT_EQ(ds->field(4).typeName(), QStringLiteral("BINARY"));
    EXPECT_EQ(ds->field(5).typeName(), QStringLiteral("BLOB"));
    EXPECT_EQ(ds->field(6).scale, 3);
    EXPECT_TRUE(ds->field(7).readOnly);
    EXPECT_TRUE(ds->field(7).originTable.isEmpty());
    EXPECT_FALSE(ds->field(0).readOnly);
    EXPECT_EQ(ds->updateTable(), QStringLiteral("m"));
}

TEST_F(DbTest, DataSet_PostIsSeenByOthersOnlyAfterCommit_RollbackDiscards)
{
    m_conn.execute(QStringLiteral("create table t (id int primary key, name varchar(50))"));
    m_conn.execute(QStringLiteral("insert into t values (1, 'one'), (2, 'two')"));
    m_conn.setAutocommit(false);
    auto other = secondConnection();

    auto ds = m_conn.openDataSet(QStringLiteral("select id, name from t order by id"));
    ds->setRecNo(1);
    ds->edit();
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    ds->setValue(QStringLiteral("name"), QStringLiteral("二"));
    EXPECT_EQ(ds->value(1).toString(), QStringLiteral("二"));
    ds->post();
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    EXPECT_EQ(ds->lastStatement(), QStringLiteral("UPDATE `%1`.`t` SET `name` = '二' WHERE `id` = '2'").arg(m_database));
    EXPECT_EQ(count(*other, QStringLiteral("select count(*) from t where name = '二'")), 0);
    m_conn.commit();
    EXPECT_EQ(count(*other, QStringLiteral("select count(*) from t where name = '二'")), 1);

    ds->first();
    ds->edit();
    ds->setValue(1, QStringLiteral("changed"));
    ds->post();
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t where name = 'changed'")), 1);
    m_conn.rollback();
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t where name = 'changed'")), 0);
    EXPECT_EQ(count(*other, QStringLiteral("select count(*) from t where name = 'one'")), 1);
}

TEST_F(DbTest, DataSet_DeleteByKeyRemovesExactlyOneRow)
{
    m_conn.execute(QStringLiteral("create table t (a int, b int, v varchar(10), primary key (a, b))"));
    m_conn.execute(QStringLiteral("insert into t values (1, 1, 'x'), (1, 2, 'x'), (2, 1, 'x')"));
    auto ds = m_conn.openDataSet(QStringLiteral("select v, b, a from t order by a, b"));
    ds->setRecNo(1);
    ds->deleteRecord();
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t")), 2);
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t where a = 1 and b = 2")), 0);
    EXPECT_FALSE(ds->lastStatement().contains(QLatin1String("LIMIT")));
}

TEST_F(DbTest, DataSet_TableWithoutKeyUpdatesByAllColumnsOnlyWhenOneRowMatches)
{
    m_conn.execute(QStringLiteral("create table t (a int, b varchar(10), c double, n int)"));
    m_conn.execute(QStringLiteral("insert into t values (1, 'same', 0.5, null), (1, 'same', 0.5, null), (2, 'x', 0.1, null), (3, 'y', 1, 3)"));
    auto ds = m_conn.openDataSet(QStringLiteral("select * from t order by a"));
    ds->first();
    ds->edit();
    ds->setValue(QStringLiteral("b"), QStringLiteral("one"));
    try {
        ds->post();
        ADD_FAILURE() << "two equal rows: the edit must not reach either";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), unsigned(DatabaseError::AmbiguousRecord));
    }
    ds->cancel();
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t where b = 'same'")), 2);
    ds->setRecNo(2);
    ds->edit();
    ds->setValue(QStringLiteral("b"), QStringLiteral("two"));
    ds->post();
    EXPECT_TRUE(ds->lastStatement().contains(QLatin1String("`n` <=> NULL"))) << ds->lastStatement().toStdString();
    EXPECT_TRUE(ds->lastStatement().contains(QLatin1String("CAST(`c` AS CHAR) <=> '0.1'"))) << ds->lastStatement().toStdString();
    EXPECT_TRUE(ds->lastStatement().endsWith(QLatin1String("LIMIT 1")));
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t where b = 'two'")), 1);
    ds->last();
    ds->deleteRecord();
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t")), 3);
    ds->first();
    EXPECT_THROW(ds->deleteRecord(), DatabaseError);
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t")), 3);
}

// Numbers and dates are kept packed: every reader still gets the text the server sent (CONCAT
// of a column is that text), extremes and texts that do not pack alike, and an edit finds its
// row by the original values.
TEST_F(DbTest, DataSet_NumberAndDateCellsReadAsTheServerSentThem)
{
    m_conn.execute(QStringLiteral(
        "create table p (i int, u bigint unsigned, z int(5) zerofill, d decimal(20,4), f double, fl float,"
        " y year, dt date, ts datetime(6), tm timestamp(2) null, n varchar(10))"));
    m_conn.execute(QStringLiteral(
        "insert into p values"
        " (-2147483648, 18446744073709551615, 42, -1234567890123456.7891, 1e300, 0.1, 2024, '2024-02-29',"
        "  '2024-02-29 23:59:59.000001', '2030-01-01 00:00:00.5', 'a'),"
        " (0, 0, 0, 0, -0.5, -3.25, 1901, '1000-01-01', '1000-01-01 00:00:00', '2030-06-30 12:00:00', 'b'),"
        " (7, 9223372036854775808, 123456, 0.0001, 142857.1429, 3e-8, 2155, '9999-12-31', '9999-12-31 23:59:59.999999',"
        "  null, 'c'),"
        " (null, null, null, null, null, null, null, null, null, null, null)"));
    const QStringList columns = {"i", "u", "z", "d", "f", "fl", "y", "dt", "ts", "tm"};
    QString sql = QStringLiteral("select *");
    for (const QString& c : columns)
        sql += QStringLiteral(", concat(%1)").arg(c);
    auto ds = m_conn.openDataSet(sql + QStringLiteral(" from p order by n is null, n"));
    ASSERT_EQ(ds->recordCount(), 4);
    for (qsizetype r = 0; r < 4; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(columns[c]).toStdString());
            const int text = 11 + c;
            EXPECT_EQ(ds->isNull(r, c), ds->isNull(r, text));
            EXPECT_EQ(ds->bytes(r, c), ds->bytes(r, text));
            EXPECT_EQ(ds->bytesView(r, c), ds->bytesView(r, text));
        }
    }
    EXPECT_EQ(ds->value(0, 0), QVariant(qlonglong(-2147483648LL)));
    EXPECT_EQ(ds->value(0, 1), QVariant(qulonglong(18446744073709551615ULL)));
    EXPECT_EQ(ds->bytes(0, 2), "00042");
    EXPECT_EQ(ds->value(0, 7), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(ds->value(1, 4), QVariant(-0.5));

    // Without a key, the row is found by all its columns' original text.
    ds->setRecNo(2);
    ds->edit();
    ds->setValue(QStringLiteral("n"), QStringLiteral("changed"));
    ds->post();
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from p where n = 'changed' and i = 7")), 1);
    EXPECT_EQ(ds->bytes(2, 3), "0.0001");
    EXPECT_EQ(ds->bytes(2, 8), "9999-12-31 23:59:59.999999");
}

// A large result of numbers read in: each row's index entry and each packed number come back
// as the server's own text (its CONCAT of the column), for numbers on either side of every size
// the store packs them in (magnitudes of 2^k - 2 .. 2^k + 2 for k up to 29, both signs), ids,
// small counts, fractions (kept another way) and texts, across the index's chunks and the
// store's blocks.
TEST_F(DbTest, DataSet_ManyNumberRowsReadAsTheServerSentThem)
{
    constexpr int kRows = 300000;
    auto ds = m_conn.openDataSet(
        QStringLiteral("select a, b, c, d, e, concat(a), concat(b), concat(c), concat(d) from"
                       " (select (s % 2 * 2 - 1) * (cast(1 << (s % 30) as signed) + s % 5 - 2) a, s b, s % 1000 c,"
                       " s / 100 d, concat('v', s) e from (select cast(seq as signed) s from seq_1_to_%1) q) t")
            .arg(kRows));
    ds->fetchAll();
    ASSERT_EQ(ds->recordCount(), kRows);
    for (int c = 0; c < 4; ++c)
        ASSERT_NE(ds->field(c).kind, db::Field::Kind::Text) << c;
    for (qsizetype r = 0; r < kRows; ++r) {
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(ds->bytesView(r, c), ds->bytesView(r, 5 + c)) << "row " << r << " column " << c;
        ASSERT_EQ(ds->bytesView(r, 4), QByteArray("v" + QByteArray::number(r + 1))) << r;
    }
}

TEST_F(DbTest, DataSet_UniqueNotNullKeyServesWithoutPrimaryKey)
{
    m_conn.execute(QStringLiteral("create table t (u varchar(10) not null, v int, unique key (u))"));
    m_conn.execute(QStringLiteral("insert into t values ('a', 1), ('b', 1)"));
    auto ds = m_conn.openDataSet(QStringLiteral("select u, v from t order by u"));
    ds->edit();
    ds->setValue(1, 5);
    ds->post();
    EXPECT_EQ(ds->lastStatement(), QStringLiteral("UPDATE `%1`.`t` SET `v` = '5' WHERE `u` = 'a'").arg(m_database));
}

TEST_F(DbTest, DataSet_ChangedElsewhereRaisesRecordNotFoundWithStatement)
{
    m_conn.execute(QStringLiteral("create table t (a int, b int)"));
    m_conn.execute(QStringLiteral("insert into t values (1, 1)"));
    auto ds = m_conn.openDataSet(QStringLiteral("select a, b from t"));
    m_conn.execute(QStringLiteral("update t set b = 2"));
    ds->edit();
    ds->setValue(0, 9);
    try {
        ds->post();
        FAIL() << "posted over a changed record";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), unsigned(DatabaseError::RecordNotFound));
        EXPECT_TRUE(e.statement().startsWith(QLatin1String("UPDATE "))) << e.statement().toStdString();
    }
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    ds->cancel();
    EXPECT_EQ(ds->value(0).toInt(), 1);
}

TEST_F(DbTest, DataSet_ServerErrorOnPostCarriesTheStatement)
{
    m_conn.execute(QStringLiteral("create table t (id int primary key, v int not null)"));
    m_conn.execute(QStringLiteral("insert into t values (1, 1), (2, 2)"));
    auto ds = m_conn.openDataSet(QStringLiteral("select * from t order by id"));
    ds->edit();
    ds->setValue(0, 2);
    try {
        ds->post();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1062u);
        EXPECT_EQ(e.statement(), QStringLiteral("UPDATE `%1`.`t` SET `id` = '2' WHERE `id` = '1'").arg(m_database));
    }
}

TEST_F(DbTest, DataSet_InsertTakesAutoIncrementAndDefaults)
{
    m_conn.execute(QStringLiteral(
        "create table t (id int auto_increment primary key, name varchar(20), d varchar(10) default 'def')"));
    auto ds = m_conn.openDataSet(QStringLiteral("select id, name, d from t"));
    EXPECT_TRUE(ds->isEmpty());
    ds->append();
    EXPECT_EQ(ds->state(), DataSet::State::Insert);
    EXPECT_EQ(ds->recordCount(), 1);
    ds->setValue(1, QStringLiteral("新規"));
    ds->post();
    EXPECT_EQ(ds->value(0).toInt(), 1);
    EXPECT_EQ(ds->value(2).toString(), QStringLiteral("def"));
    ds->insert();
    ds->cancel();
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from t where name = '新規' and d = 'def'")), 1);
}

static int selectsRun(db::Connection& c)
{
    return c.openDataSet(QStringLiteral("show session status like 'Com_select'"))->value(0, 1).toInt();
}

// Records posted in bulk show what the server stored (auto-increment, default, a trigger's
// change, a key in another spelling) after a few SELECTs, not one per record.
TEST_F(DbTest, Issue20_BulkPostReadsTheRecordsBackInBlocks)
{
    m_conn.execute(QStringLiteral(
        "create table t (id int auto_increment primary key, name varchar(20), d varchar(10) default 'def',"
        " up varchar(20))"));
    m_conn.execute(QStringLiteral("create trigger t_up before insert on t for each row set new.up = upper(new.name)"));
    m_conn.execute(QStringLiteral("create table k (id int primary key, v decimal(6,2))"));
    auto ds = m_conn.openDataSet(QStringLiteral("select id, name, d, up from t"));
    auto dk = m_conn.openDataSet(QStringLiteral("select id, v from k"));
    const int before = selectsRun(m_conn);
    ds->beginBulkPost();
    dk->beginBulkPost();
    for (int i = 0; i < 1500; ++i) {
        ds->append();
        ds->setValue(1, QStringLiteral("name%1").arg(i));
        ds->post();
    }
    // '007' is stored as 7: its row does not match by bytes and is read on its own.
    const char* keys[][2] = {{"007", "1.5"}, {"8", "2"}};
    for (const auto& [id, v] : keys) {
        dk->append();
        dk->setValue(0, QString::fromLatin1(id));
        dk->setValue(1, QString::fromLatin1(v));
        dk->post();
    }
    EXPECT_EQ(ds->value(1499, 2).toString(), QString()) << "read back before the bulk ended";
    ds->endBulkPost();
    dk->endBulkPost();
    // Each table's key lookup, 1500 records in two blocks, the k records in one block plus the
    // one that did not match.
    EXPECT_EQ(selectsRun(m_conn) - before, 6);
    ASSERT_EQ(ds->recordCount(), 1500);
    for (qsizetype r : {qsizetype(0), qsizetype(999), qsizetype(1000), qsizetype(1499)}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ds->value(r, 0).toInt(), r + 1);
        EXPECT_EQ(ds->value(r, 2).toString(), QStringLiteral("def"));
        EXPECT_EQ(ds->value(r, 3).toString(), QStringLiteral("NAME%1").arg(r));
    }
    EXPECT_EQ(dk->bytes(0, 0), QByteArray("7"));
    EXPECT_EQ(dk->bytes(0, 1), QByteArray("1.50"));
    EXPECT_EQ(dk->bytes(1, 1), QByteArray("2.00"));
    // Outside a bulk post a record is read back at once.
    ds->append();
    ds->setValue(1, QStringLiteral("x"));
    ds->post();
    EXPECT_EQ(ds->value(1500, 3).toString(), QStringLiteral("X"));
}

TEST_F(DbTest, DataSet_ReadOnlyCases)
{
    m_conn.execute(QStringLiteral("create table t (a int primary key)"));
    m_conn.execute(QStringLiteral("insert into t values (1)"));
    auto expr = m_conn.openDataSet(QStringLiteral("select 1 + 1"));
    EXPECT_FALSE(expr->canModify());
    EXPECT_THROW(expr->edit(), DatabaseError);
    auto ds = m_conn.openDataSet(QStringLiteral("select a, a * 2 as twice from t"));
    ds->edit();
    EXPECT_THROW(ds->setValue(1, 5), DatabaseError);
    ds->cancel();
    ds->setReadOnly(true);
    EXPECT_THROW(ds->edit(), DatabaseError);
    EXPECT_THROW(ds->setValue(0, 1), DatabaseError);
}

TEST_F(DbTest, DataSet_FetchesInBlocksWithALimit)
{
    auto ds = m_conn.openDataSet(QStringLiteral("select seq, concat('row ', seq) from seq_1_to_10000"),
                                 db::FetchOptions{100, 0});
    EXPECT_EQ(ds->recordCount(), 100);
    EXPECT_TRUE(ds->canFetchMore());
    EXPECT_EQ(ds->fetchMore(250), 250);
    EXPECT_EQ(ds->recordCount(), 350);
    // Another statement on the session reads the rest first.
    EXPECT_EQ(count(m_conn, QStringLiteral("select 7")), 7);
    EXPECT_EQ(ds->recordCount(), 10000);
    EXPECT_FALSE(ds->canFetchMore());
    EXPECT_EQ(ds->value(9999, 1).toString(), QStringLiteral("row 10000"));

    auto limited = m_conn.openDataSet(QStringLiteral("select seq from seq_1_to_10000"), db::FetchOptions{-1, 500});
    EXPECT_EQ(limited->recordCount(), 500);
    EXPECT_TRUE(limited->isLimited());
    auto exact = m_conn.openDataSet(QStringLiteral("select seq from seq_1_to_500"), db::FetchOptions{-1, 500});
    EXPECT_FALSE(exact->isLimited());

    // Navigation fetches as it goes.
    auto walk = m_conn.openDataSet(QStringLiteral("select seq from seq_1_to_2500"), db::FetchOptions{10, 0});
    int seen = 0;
    for (walk->first(); !walk->eof(); walk->next())
        ++seen;
    EXPECT_EQ(seen, 2500);
}

TEST_F(DbTest, DataSet_BookmarksSurviveInsertsAndDeletes)
{
    m_conn.execute(QStringLiteral("create table t (id int primary key)"));
    m_conn.execute(QStringLiteral("insert into t select seq from seq_1_to_10"));
    auto ds = m_conn.openDataSet(QStringLiteral("select id from t order by id"));
    ds->setRecNo(5);
    const QByteArray six = ds->bookmark();
    ds->setRecNo(2);
    const QByteArray three = ds->bookmark();
    EXPECT_LT(DataSet::compareBookmarks(three, six), 0);
    ds->first();
    ds->insert();
    ds->setValue(0, 100);
    ds->post();
    const QByteArray inserted = ds->bookmark();
    EXPECT_GT(DataSet::compareBookmarks(inserted, six), 0);
    ASSERT_TRUE(ds->gotoBookmark(six));
    EXPECT_EQ(ds->value(0).toInt(), 6);
    EXPECT_EQ(ds->recNo(), 6);
    ds->gotoBookmark(three);
    ds->deleteRecord();
    EXPECT_FALSE(ds->bookmarkValid(three));
    EXPECT_FALSE(ds->gotoBookmark(three));
    EXPECT_TRUE(ds->bookmarkValid(six));
    EXPECT_TRUE(ds->gotoBookmark(inserted));
    EXPECT_EQ(ds->value(0).toInt(), 100);
}

// A fetch that fails inside openDataSet (query or session killed while the first rows stream)
// must leave nothing of the data set behind in the connection: closing or destroying the
// connection afterwards touched the freed data set (seen by AddressSanitizer).
TEST_F(DbTest, Issue13_DataSetWhoseFirstFetchIsKilledLeavesTheConnectionClean)
{
    struct Case {
        const char* name;
        const char* kill;
        bool sessionSurvives;
    };
    const Case cases[] = {
        {"query killed", "KILL QUERY %1", true},
        {"session killed", "KILL %1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = std::make_unique<db::Connection>();
        conn->open(params());
        const quint64 victim = conn->threadId();
        // Rows of 1 KB go out until the last one sleeps, so the client is inside its fetch when
        // the kill comes.
        std::thread killer([&] {
            db::Connection admin;
            admin.open(params());
            const QDeadlineTimer deadline(20000);
            while (!deadline.hasExpired()) {
                auto state = admin.openDataSet(QStringLiteral(
                    "select 1 from information_schema.processlist where id = %1 and state = 'User sleep'").arg(victim));
                if (!state->isEmpty())
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            admin.execute(QString::fromLatin1(c.kill).arg(victim));
        });
        try {
            conn->openDataSet(QStringLiteral(
                "select seq, repeat('x', 1000), if(seq = 3000, sleep(30), 0) from seq_1_to_3000"));
            ADD_FAILURE() << "the fetch was not interrupted";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.isConnectionLost(), !c.sessionSurvives) << e.errorNumber() << " " << e.what();
        }
        killer.join();
        EXPECT_EQ(conn->isOpen(), c.sessionSurvives);
        if (c.sessionSurvives) {
            // The session is free again: no data set claims its stream.
            EXPECT_EQ(count(*conn, QStringLiteral("select 8")), 8);
            auto next = conn->openDataSet(QStringLiteral("select seq from seq_1_to_5"), db::FetchOptions{2, 0});
            EXPECT_EQ(next->recordCount(), 2);
        }
        conn->close();
        conn.reset();
    }
}

// The server's word on a session: its command in the process list ("Sleep" once a statement
// has ended), or empty once the session is gone.
static QString SessionCommand(testsupport::AdminSession& Admin, quint64 Id)
{
    return Admin.Value(QStringLiteral("select command from information_schema.processlist where id = %1").arg(Id));
}

// A result left on its first block: the server blocks writing the rest and, after its
// net_write_timeout, ends the session, rolling back what it held. Left to an event loop, the
// data set reads the rest itself, and the session outlives the timeout with its transaction.
// A read that fails there is told by the next fetch, once.
TEST_F(DbTest, Issue119_APartlyReadResultIsReadWhileIdleAndTheSessionKeepsItsTransaction)
{
    m_conn.execute(QStringLiteral("create table kept (id int primary key)"));
    // Far more than the socket's buffers hold: the server has to wait for the client.
    m_conn.execute(QStringLiteral("create table big (id int primary key, s varchar(200)) "
                                  "select seq as id, repeat('x', 200) as s from seq_1_to_60000"));
    m_conn.setAutocommit(false);
    m_conn.execute(QStringLiteral("insert into kept values (1)"));
    m_conn.execute(QStringLiteral("set session net_write_timeout = 5"));
    const quint64 id = m_conn.threadId();

    auto ds = m_conn.openDataSet(QStringLiteral("select id, s from big order by id"), db::FetchOptions{1000, 0});
    ASSERT_EQ(ds->recordCount(), 1000);
    // Until the statement has ended (Sleep) or the server has ended the session (gone).
    QString command;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        command = SessionCommand(Server(), id);
        return command.isEmpty() || command == QLatin1String("Sleep");
    }, 60000));
    EXPECT_EQ(command, QStringLiteral("Sleep"));
    // The last rows may still wait in the socket's buffers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ds->canFetchMore(); }, 60000));
    EXPECT_EQ(ds->recordCount(), 60000);
    EXPECT_EQ(ds->value(59999, 0).toInt(), 60000);
    // The transaction is the session's still: unseen by others until it commits.
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept")), QStringLiteral("0"));
    m_conn.commit();
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept")), QStringLiteral("1"));

    // The subquery gives two rows at id 3000: the server fails there, while nobody reads.
    auto failing = m_conn.openDataSet(
        QStringLiteral("select id, (select 1 union select 2 from dual where id = 3000) from big order by id"),
        db::FetchOptions{10, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return failing->recordCount() >= 2999; }, 60000));
    ASSERT_TRUE(failing->canFetchMore());
    try {
        failing->fetchMore(100);
        ADD_FAILURE() << "the failed read was not told";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1242u) << e.what();
    }
    EXPECT_FALSE(failing->canFetchMore());
    EXPECT_EQ(failing->fetchMore(100), 0);
    EXPECT_EQ(count(m_conn, QStringLiteral("select 9")), 9);
}

// A server slow to produce the rest (here it sleeps at row 100) must not hold up the program:
// the idle-time reading waits for the session's socket rather than inside the client library,
// so the event loop goes on while the server sleeps; a reader who asks completes the row begun
// and reads on.
TEST_F(DbTest, Issue119_ASlowServerDoesNotHoldUpTheEventLoop)
{
    // Rows of 2 KB fill the server's network buffer, which it sends before it sleeps.
    auto ds = m_conn.openDataSet(QStringLiteral("select seq, repeat('x', 2000), if(seq = 100, sleep(6), 0) from seq_1_to_200"),
                                 db::FetchOptions{10, 0});
    const QString state = QStringLiteral("select state from information_schema.processlist where id = %1").arg(m_conn.threadId());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return ds->recordCount() >= 60 && Server().Value(state) == QLatin1String("User sleep");
    }, 30000));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 30000));
    // The loop turned while the server still slept.
    EXPECT_EQ(Server().Value(state), QStringLiteral("User sleep"));
    ds->fetchAll();
    ASSERT_EQ(ds->recordCount(), 200);
    for (const qsizetype row : {0, 59, 98, 99, 199})
        EXPECT_EQ(ds->value(row, 0).toInt(), row + 1);
    EXPECT_EQ(ds->bytes(150, 1), QByteArray(2000, 'x'));
    EXPECT_EQ(count(m_conn, QStringLiteral("select 8")), 8);
}

// A write located by all fields names its row by every column of the table the result shows:
// each kind of column finds its own row again by the value the server sent (a BIT as its number,
// FLOAT and DOUBLE as the server's text, long values by their MD5, NULLs), with a key and without
// one, and the second session sees the one cell changed.
TEST_F(DbTest, Issue132_EveryKindOfColumnFindsItsRow)
{
    const QString columns = QStringLiteral(
        "b bit(10), bl bit(1), g geometry, j json, f float, d double, n decimal(20,6), dt datetime(6), tm time(3),"
        " y year, e enum('a','b'), s set('x','y'), bn binary(4), vb varbinary(10), lb longblob, lt longtext,"
        " c char(5), z varchar(10)");
    const QString rows = QStringLiteral(
        "(%1b'1000000001', b'1', point(1, 2), '{\"a\": [1, 2]}', 1e-7, 1.5e300, -0.000001, '2024-02-29 23:59:59.000001',"
        " '-12:00:00.5', 2155, 'b', 'x,y', 'ab', x'00ff', repeat(x'00ff', 3000), repeat('長い', 3000), 'c  ', 'z'),"
        " (%2null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, 'z')");
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "primary key" : "no key");
        m_conn.execute(QStringLiteral("drop table if exists k"));
        m_conn.execute(keyed ? QStringLiteral("create table k (id int primary key, %1)").arg(columns)
                             : QStringLiteral("create table k (%1)").arg(columns));
        m_conn.execute(QStringLiteral("insert into k values ") + rows.arg(keyed ? QStringLiteral("1, ") : QString(),
                                                                         keyed ? QStringLiteral("2, ") : QString()));
        auto ds = m_conn.openDataSet(QStringLiteral("select * from k order by %1").arg(keyed ? QStringLiteral("id") : QStringLiteral("b is null")));
        ds->setLocateByAllFields(true);
        const int z = ds->fieldCount() - 1;
        for (qsizetype r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            ds->setRecNo(r);
            ds->edit();
            ds->setValue(z, QStringLiteral("w%1").arg(r));
            EXPECT_NO_THROW(ds->post()) << ds->lastStatement().left(400).toStdString();
            ds->cancel();
        }
        EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from k where z = 'w0' and b is not null")), 1);
        EXPECT_EQ(count(m_conn, QStringLiteral("select count(*) from k where z = 'w1' and b is null")), 1);
        // A long value is found by its MD5, not sent back whole.
        EXPECT_LT(ds->lastStatement().size(), 1000);
    }
}

// A value another session changed in a column the key does not cover: located by all fields,
// the row is no longer the one shown, so the write finds nothing, says so, and leaves the other
// session's value; located by the key alone (the default), the write goes through and keeps it.
TEST_F(DbTest, Issue132_AColumnChangedElsewhereStopsTheWriteByAllFieldsOnly)
{
    for (const bool allFields : {true, false}) {
        SCOPED_TRACE(allFields ? "all fields" : "key only");
        m_conn.execute(QStringLiteral("drop table if exists t"));
        m_conn.execute(QStringLiteral("create table t (id int primary key, a varchar(10), b varchar(10))"));
        m_conn.execute(QStringLiteral("insert into t values (1, 'a', 'b'), (2, 'a', 'b')"));
        auto ds = m_conn.openDataSet(QStringLiteral("select id, a, b from t order by id"));
        ds->setLocateByAllFields(allFields);
        auto other = secondConnection();
        other->execute(QStringLiteral("update t set a = 'theirs'"));
        for (const bool remove : {false, true}) {
            SCOPED_TRACE(remove ? "delete" : "update");
            try {
                if (remove) {
                    ds->setRecNo(1);
                    ds->deleteRecord();
                } else {
                    ds->setRecNo(0);
                    ds->edit();
                    ds->setValue(2, QStringLiteral("mine"));
                    ds->post();
                }
                EXPECT_FALSE(allFields) << "wrote over a row the user did not see";
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(allFields) << e.message().toStdString();
                EXPECT_EQ(e.errorNumber(), unsigned(DatabaseError::RecordNotFound));
            }
            ds->cancel();
        }
        EXPECT_EQ(count(*other, QStringLiteral("select count(*) from t where a = 'theirs'")), allFields ? 2 : 1);
        EXPECT_EQ(count(*other, QStringLiteral("select count(*) from t where a = 'theirs' and b = 'mine' and id = 1")),
                  allFields ? 0 : 1);
        EXPECT_EQ(ds->recordCount(), allFields ? 2 : 1);
        if (!allFields)  // read back by its key: the other session's value shows
            EXPECT_EQ(ds->value(0, 1).toString(), QStringLiteral("theirs"));
    }
}

// A result far larger than the memory budget: the data set keeps the first rows while the
// process stays under the budget, then reads the rest and drops it, so that the server is never
// kept waiting and the session is free at the end; it tells when the dropping begins and when
// the last row was read. Whoever needs the session first (the next statement) reads and drops
// the rest itself. The rows read at open are kept whatever the budget.
TEST_F(DbTest, Issue136_RowsPastTheMemoryBudgetAreReadAndDroppedAndTheSessionIsFree)
{
    // Rows of 1 KB, about 120 MB in all.
    const QString sql = QStringLiteral("select seq, repeat(char(97 + seq % 26), 1000) from seq_1_to_120000");
    constexpr qsizetype kRows = 120000;
    struct Case {
        const char* name;
        qint64 room;  // bytes the process may still grow by; < 0: a budget already spent
        bool idle;    // read in idle time, else by the next statement
    };
    const Case cases[] = {
        {"read in idle time", qint64(32) << 20, true},
        {"read by the next statement", qint64(32) << 20, false},
        {"budget already spent", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::FetchOptions options;
        options.initialRows = 1000;
        options.memoryBudget = c.room < 0 ? 1 : db::residentBytes() + c.room;
        auto ds = m_conn.openDataSet(sql, options);
        int told = 0;
        QObject::connect(ds.get(), &DataSet::rowsDropped, [&] { ++told; });
        if (c.idle) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !ds->isReading(); }, 120000));
            EXPECT_EQ(SessionCommand(Server(), m_conn.threadId()), QStringLiteral("Sleep"));
            // Once when the dropping began, once when the last row was read.
            EXPECT_EQ(told, 2);
        } else {
            EXPECT_EQ(count(m_conn, QStringLiteral("select 7")), 7);
            EXPECT_EQ(told, 1);
        }
        EXPECT_FALSE(ds->isReading());
        ASSERT_TRUE(ds->isDroppingRows());
        const qsizetype kept = ds->keptRows();
        EXPECT_EQ(ds->recordCount(), kept);
        EXPECT_EQ(kept + ds->droppedRows(), kRows);
        if (c.room < 0) {
            EXPECT_GE(kept, 1000);
            EXPECT_LT(kept, 1100);  // the rest of the first block
        } else {
            EXPECT_GT(kept, 1100);
            // The whole process, whatever of it the rows took.
            EXPECT_LE(db::residentBytes(), options.memoryBudget);
        }
        // The result's first rows, in order.
        for (const qsizetype row : {qsizetype(0), kept / 2, kept - 1}) {
            EXPECT_EQ(ds->value(row, 0).toLongLong(), row + 1);
            EXPECT_EQ(ds->bytes(row, 1), QByteArray(1000, char('a' + (row + 1) % 26)));
        }
        // Nothing more comes, and the last record is the last one kept.
        EXPECT_FALSE(ds->canFetchMore());
        EXPECT_EQ(ds->fetchMore(100), 0);
        ds->last();
        EXPECT_EQ(ds->recNo(), kept - 1);
        EXPECT_EQ(count(m_conn, QStringLiteral("select 8")), 8);
    }
}
