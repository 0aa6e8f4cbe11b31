#include "dbfixture.h"

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

using db::Connection;
using db::DatabaseError;

namespace {

const QString kUndone = QStringLiteral("開いていたトランザクションはサーバーでロールバックされ");
const QString kNothing = QStringLiteral("COMMIT していない変更はなく、失われたものはありません。");
const QString kMaybe = QStringLiteral("失われた可能性があります");
const QString kRolledBack = QStringLiteral("サーバーはこのトランザクション全体をロールバックしました。");
const QString kPending = QStringLiteral("まだ COMMIT されていません");

// Objects in a second database, and a decoy of the same names in the login one that writes
// nothing: every statement names the second database, and only its rows count.
void makeWriters(testsupport::AdminSession& admin, const QString& db, bool decoy)
{
    const auto exec = [&](const QString& sql) {
        const QString error = admin.Exec(sql.arg(db));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    };
    exec(QStringLiteral("create table %1.kept (id int auto_increment primary key, n int) engine=InnoDB"));
    exec(QStringLiteral("create table %1.src (id int) engine=InnoDB"));
    exec(QStringLiteral("create table %1.bulk (id int) engine=InnoDB"));
    exec(QStringLiteral("create table %1.lockt (id int primary key, v int) engine=InnoDB"));
    exec(QStringLiteral("insert into %1.lockt values (1, 0), (2, 0), (3, 0)"));
    if (decoy) {
        exec(QStringLiteral("create function %1.f_side() returns int deterministic return 0"));
        exec(QStringLiteral("create procedure %1.p_quiet() begin end"));
        return;
    }
    exec(QStringLiteral("create function %1.f_side() returns int modifies sql data "
                        "begin insert into %1.kept (n) values (1); return 1; end"));
    exec(QStringLiteral("create function %1.f_read() returns int reads sql data return (select count(*) from %1.kept)"));
    exec(QStringLiteral("create procedure %1.p_rows() begin insert into %1.kept (n) values (1); select 7; end"));
    exec(QStringLiteral("create procedure %1.p_quiet() insert into %1.kept (n) values (1)"));
    exec(QStringLiteral("create trigger %1.src_ai after insert on %1.src for each row insert into %1.kept (n) values (1)"));
}

struct Writer {
    const char* sql;  // %1: the second database
    bool writes;      // one row of kept
};

const Writer kWriters[] = {
    {"select %1.f_side()", true},
    {"set @x = %1.f_side()", true},
    {"do %1.f_side()", true},
    {"call %1.p_rows()", true},
    {"call %1.p_quiet()", true},
    {"insert into %1.src values (1)", true},
    {"select %1.f_read()", false},
    {"select * from %1.kept", false},
};

// How the session's transaction stands before the statements.
enum class Trx { Autocommit, Started, AutocommitOff };

QString trxName(Trx t)
{
    switch (t) {
    case Trx::Autocommit:
        return QStringLiteral("autocommit");
    case Trx::Started:
        return QStringLiteral("start transaction");
    case Trx::AutocommitOff:
        return QStringLiteral("autocommit off");
    }
    return {};
}

void begin(Connection& c, Trx t)
{
    c.setAutocommit(t != Trx::AutocommitOff);
    if (t == Trx::Started)
        c.execute(QStringLiteral("start transaction"));
}

// How a user's statement runs: for its counts, for its rows, or for its rows with the program's
// own reads sent behind it (as the SQL window reads the keys of the table the rows come from).
enum class Way { Executed, Rows, RowsWithOwnBehind };

QString wayName(Way w)
{
    switch (w) {
    case Way::Executed:
        return QStringLiteral("executed");
    case Way::Rows:
        return QStringLiteral("rows read");
    case Way::RowsWithOwnBehind:
        return QStringLiteral("rows read, own reads behind");
    }
    return {};
}

void run(Connection& c, const QString& sql, Way way)
{
    switch (way) {
    case Way::Executed:
        c.execute(sql);
        break;
    case Way::Rows:
        c.openDataSet(sql);
        break;
    case Way::RowsWithOwnBehind:
        c.openDataSetRaw(c.encode(sql), db::FetchOptions(), {QByteArrayLiteral("SELECT @@sql_mode"), QByteArrayLiteral("SHOW WARNINGS")});
        break;
    }
}

}  // namespace

class SessionStateTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_other.Error().isEmpty()) << m_other.Error().toStdString();
        makeWriters(Server(), m_other.Name(), false);
        makeWriters(Server(), m_database, true);
    }
    int kept() { return Server().Value(QStringLiteral("select count(*) from %1.kept").arg(m_other.Name())).toInt(); }
    // The session is killed once the server has answered it whole (as a user's kill comes), and
    // the server has let it go.
    void killAndWait(quint64 id)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return Server().Value(QStringLiteral("select command from information_schema.processlist where id = %1").arg(id))
                == QLatin1String("Sleep");
        }, 30000));
        Server().Exec(QStringLiteral("KILL %1").arg(id));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return Server().Value(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id))
                == QLatin1String("0");
        }, 30000));
    }
    // Kills the session and returns what its next statement tells of the loss.
    QString killAndTell(Connection& conn)
    {
        killAndWait(conn.threadId());
        try {
            conn.execute(QStringLiteral("select 1"));
            ADD_FAILURE() << "the killed session still answers";
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QString();
    }

    // The server's InnoDB transactions as INNODB_TRX shows them now: the server fills it from a
    // cache that it renews only when nobody has read it for 100 ms, so reads are spaced, and a
    // marker transaction begun first proves that the rows are not older than it. `columns` of the
    // transaction of session `id` (null when it has none) and, after "|", those of `waiting` when
    // given and in LOCK WAIT.
    QString innodbTrx(const QString& columns, quint64 id)
    {
        auto marker = secondConnection();
        marker->execute(QStringLiteral("start transaction"));
        marker->execute(QStringLiteral("insert into %1.bulk values (0)").arg(m_other.Name()));
        QString row;
        QElapsedTimer spacing;
        const bool fresh = QTest::qWaitFor([&] {
            if (spacing.isValid() && !spacing.hasExpired(150))
                return false;
            spacing.start();
            const testsupport::Rows rows = Server().Query(
                QStringLiteral("select (select count(*) from information_schema.innodb_trx where trx_mysql_thread_id = %1), "
                               "(select concat_ws(' ', %2) from information_schema.innodb_trx where trx_mysql_thread_id = %3)")
                    .arg(marker->threadId())
                    .arg(columns)
                    .arg(id));
            if (rows.empty() || rows[0][0].value_or(QString()) != QLatin1String("1"))
                return false;
            row = rows[0][1].value_or(QString());
            return true;
        }, 30000);
        EXPECT_TRUE(fresh) << "the server's transaction list was not renewed";
        marker->rollback();
        return row;
    }
    // Waits (reads spaced as above) until session `id` waits for a lock.
    bool waitsForLock(quint64 id)
    {
        QElapsedTimer spacing;
        return QTest::qWaitFor([&] {
            if (spacing.isValid() && !spacing.hasExpired(150))
                return false;
            spacing.start();
            return Server().Value(QStringLiteral("select count(*) from information_schema.innodb_trx "
                                                 "where trx_mysql_thread_id = %1 and trx_state = 'LOCK WAIT'").arg(id))
                == QLatin1String("1");
        }, 30000);
    }

    testsupport::ScratchDatabase m_other{QStringLiteral("vlm_trk144")};
};

// A loss says what the server took back, as the server tracks it: a function, a procedure or a
// trigger writes behind SELECT, SET, DO, CALL and INSERT into another table alike. The judge is
// the second database's rows read by another session after the kill: the text claims a loss
// exactly when rows the session wrote are gone, never says "may have been lost" on a server
// that tracks the transaction, and names the statement that wrote.
TEST_F(SessionStateTest, Issue144_TheLossTellsWhatTheServerTookBackWhateverTheStatementsFirstWord)
{
    const QString db = m_other.Name();
    for (const Writer& w : kWriters) {
        for (Trx t : {Trx::Autocommit, Trx::Started, Trx::AutocommitOff}) {
            for (const char* after : {"", "select id from %1.kept limit 1", "commit"}) {
                for (Way way : {Way::Executed, Way::Rows, Way::RowsWithOwnBehind}) {
                    const QString sql = QString::fromLatin1(w.sql).arg(db);
                    const QString then = QString::fromLatin1(after).replace(QLatin1String("%1"), db);
                    SCOPED_TRACE(QStringLiteral("%1 | %2 | then %3 | %4")
                                     .arg(trxName(t), sql, then,
                                          wayName(way))
                                     .toStdString());
                    Server().Exec(QStringLiteral("delete from %1.kept").arg(db));
                    Connection conn;
                    conn.open(params());
                    begin(conn, t);
                    run(conn, sql, way);
                    if (!then.isEmpty())
                        run(conn, then, way);
                    const QString told = killAndTell(conn);
                    const bool lost = kept() < (w.writes ? 1 : 0);
                    EXPECT_EQ(told.contains(kUndone), lost) << told.toStdString();
                    EXPECT_EQ(told.contains(kNothing), !lost) << told.toStdString();
                    EXPECT_FALSE(told.contains(kMaybe)) << told.toStdString();
                    if (lost)
                        EXPECT_TRUE(told.contains(sql)) << "what it held: " << told.toStdString();
                    // The decoy of the login database was never written.
                    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept")), QStringLiteral("0"));
                }
            }
        }
    }
}

// What the server holds after the kill, whatever the statements' words: a savepoint as the first
// statement tracked (a change undone with ROLLBACK TO is no loss), a DELETE that matched no row and
// LOCK TABLES (no change), a prepared XA transaction (it outlives the session), a procedure that
// committed halfway (what it wrote before its COMMIT stands). Each statement that writes puts rows
// of its own markers into kept; the judge is a second session after the kill: which markers stand,
// and what XA RECOVER lists. The account claims a loss exactly when an expected marker is gone,
// names exactly the statements whose rows are gone, and says what stands of a statement of which
// some rows stand.
TEST_F(SessionStateTest, Issue157_TheLossTellsWhatTheServerHolds)
{
    const QString db = m_other.Name();
    Server().Exec(QStringLiteral("create procedure %1.p_half(a int, b int) begin insert into %1.kept (n) values (a); commit; "
                                 "insert into %1.kept (n) values (b); end")
                      .arg(db));
    const QString xid = QStringLiteral("'%1x'").arg(db);
    struct Step {
        const char* sql;  // %1: the second database, %2: the XA id
        QList<int> markers;
    };
    struct Shape {
        const char* name;
        QList<Trx> trx;
        QList<Step> steps;
        QList<int> expected;  // the markers that would stand had the session committed
        bool prepared = false;
    };
    const Shape shapes[] = {
        {"a change undone to a first savepoint", {Trx::AutocommitOff, Trx::Started},
         {{"savepoint a", {}}, {"insert into %1.kept (n) values (2)", {2}}, {"rollback to savepoint a", {}}}, {}},
        {"a change after one undone to a first savepoint", {Trx::AutocommitOff, Trx::Started},
         {{"savepoint a", {}}, {"insert into %1.kept (n) values (2)", {2}}, {"rollback to savepoint a", {}},
          {"insert into %1.kept (n) values (3)", {3}}},
         {3}},
        {"a delete that matched no row", {Trx::AutocommitOff, Trx::Started}, {{"delete from %1.kept where 1 = 0", {}}}, {}},
        {"a delete that matched no row, then a change", {Trx::AutocommitOff, Trx::Started},
         {{"delete from %1.kept where 1 = 0", {}}, {"update %1.kept set n = n where 1 = 0", {}}, {"call %1.p_rows()", {1}}},
         {1}},
        {"LOCK TABLES", {Trx::AutocommitOff, Trx::Autocommit}, {{"lock tables %1.kept write", {}}}, {}},
        {"LOCK TABLES, then a change", {Trx::AutocommitOff}, {{"lock tables %1.kept write", {}}, {"insert into %1.kept (n) values (2)", {2}}},
         {2}},
        {"a prepared XA transaction", {Trx::Autocommit},
         {{"xa start %2", {}}, {"insert into %1.kept (n) values (2)", {2}}, {"xa end %2", {}}, {"xa prepare %2", {}}},
         {2},
         true},
        {"an XA transaction not prepared", {Trx::Autocommit},
         {{"xa start %2", {}}, {"insert into %1.kept (n) values (2)", {2}}, {"xa end %2", {}}},
         {2}},
        {"a procedure that committed halfway", {Trx::Started, Trx::AutocommitOff},
         {{"insert into %1.kept (n) values (2)", {2}}, {"call %1.p_half(3, 4)", {3, 4}}},
         {2, 3, 4}},
    };
    for (const Shape& shape : shapes) {
        for (Trx t : shape.trx) {
            for (Way way : {Way::Executed, Way::Rows}) {
                SCOPED_TRACE(QStringLiteral("%1 | %2 | %3").arg(QString::fromLatin1(shape.name), trxName(t), wayName(way)).toStdString());
                Server().Exec(QStringLiteral("delete from %1.kept").arg(db));
                Connection conn;
                conn.open(params());
                begin(conn, t);
                QStringList texts;
                for (const Step& step : shape.steps) {
                    texts << QString::fromLatin1(step.sql).replace(QLatin1String("%1"), db).replace(QLatin1String("%2"), xid);
                    run(conn, texts.last(), way);
                }
                const QString told = killAndTell(conn);
                // What the server holds, asked of another session.
                QList<int> present;
                for (const auto& row : Server().Query(QStringLiteral("select n from %1.kept").arg(db)))
                    present << row[0]->toInt();
                bool held = false;
                for (const auto& row : Server().Query(QStringLiteral("xa recover format='SQL'")))
                    held = held || row[3].value_or(QString()) == xid;
                if (held)
                    Server().Exec(QStringLiteral("xa rollback %1").arg(xid));
                EXPECT_EQ(held, shape.prepared);
                QList<int> lost;
                for (int m : shape.expected)
                    if (!present.contains(m) && !held)
                        lost << m;
                EXPECT_EQ(told.contains(kUndone), !lost.isEmpty()) << told.toStdString();
                EXPECT_FALSE(told.contains(kMaybe)) << told.toStdString();
                if (held)
                    EXPECT_TRUE(told.contains(QStringLiteral("XA トランザクション %1 はサーバーに残っていて").arg(xid))) << told.toStdString();
                // Named as undone: exactly the statements whose rows are gone; one of which some
                // rows stand, with what stands of it.
                const QString undone = told.mid(told.indexOf(QStringLiteral("取り消された変更:")));
                for (qsizetype i = 0; i < shape.steps.size(); ++i) {
                    const QList<int>& markers = shape.steps[i].markers;
                    const bool gone = std::any_of(markers.begin(), markers.end(), [&](int m) { return lost.contains(m); });
                    const bool partly = gone && std::any_of(markers.begin(), markers.end(), [&](int m) { return present.contains(m); });
                    const qsizetype at = told.contains(kUndone) ? undone.indexOf(texts[i]) : -1;
                    EXPECT_EQ(at >= 0, gone) << texts[i].toStdString() << "\n" << told.toStdString();
                    if (partly && at >= 0)
                        EXPECT_TRUE(undone.mid(at + texts[i].size()).startsWith(QStringLiteral(" (この文の中の COMMIT か ROLLBACK より後の変更)")))
                            << told.toStdString();
                }
            }
        }
    }
}

// After a statement fails in the user's transaction, the message says what the server did with
// the transaction: a deadlock's victim is rolled back whole, and the message says so and names
// what it held; a lock wait that timed out undid only the statement, and the message says that
// the earlier changes are kept and still pending (not the server's "try restarting
// transaction"); a refused row leaves the transaction as it was. The judge is a second session:
// whether the server still has the session's transaction, and, after the session commits, whether
// the rows it wrote before the failure stand.
TEST_F(SessionStateTest, Issue144_AFailureSaysWhetherTheTransactionWasRolledBackOrKept)
{
    const QString db = m_other.Name();
    enum class Kind { Deadlock, LockWait, Duplicate };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Deadlock, "deadlock"}, {Kind::LockWait, "lock wait timeout"}, {Kind::Duplicate, "duplicate key"}};
    const Writer writers[] = {
        {"", false}, {"insert into %1.kept (n) values (1)", true}, {"select %1.f_side()", true}, {"call %1.p_quiet()", true}};
    for (const auto& [kind, kindName] : kinds) {
        for (const Writer& w : writers) {
            for (Trx t : {Trx::Started, Trx::AutocommitOff}) {
                const QString writer = QString::fromLatin1(w.sql).arg(db);
                SCOPED_TRACE(QStringLiteral("%1 | %2 | %3").arg(QString::fromLatin1(kindName), trxName(t), writer).toStdString());
                Server().Exec(QStringLiteral("delete from %1.kept").arg(db));
                Connection conn;
                conn.open(params());
                begin(conn, t);
                if (!writer.isEmpty())
                    run(conn, writer, Way::Executed);
                auto other = secondConnection();
                const QString held = QStringLiteral("update %1.lockt set v = 1 where id = 1").arg(db);
                QString told;
                unsigned number = 0;
                const auto fails = [&](const QString& sql) {
                    try {
                        conn.execute(sql);
                        ADD_FAILURE() << "no error";
                    } catch (const DatabaseError& e) {
                        told = e.message();
                        number = e.errorNumber();
                    }
                };
                switch (kind) {
                case Kind::Deadlock: {
                    conn.execute(held);
                    // The other transaction weighs more: the session under test is the victim.
                    other->execute(QStringLiteral("start transaction"));
                    other->execute(QStringLiteral("insert into %1.bulk select seq from seq_1_to_50").arg(db));
                    other->execute(QStringLiteral("update %1.lockt set v = 2 where id = 2").arg(db));
                    other->sendAhead(QStringLiteral("update %1.lockt set v = 2 where id = 1").arg(db).toUtf8());
                    ASSERT_TRUE(waitsForLock(other->threadId()));
                    fails(QStringLiteral("update %1.lockt set v = 1 where id = 2").arg(db));
                    EXPECT_EQ(number, 1213u);
                    break;
                }
                case Kind::LockWait:
                    other->execute(QStringLiteral("start transaction"));
                    other->execute(QStringLiteral("update %1.lockt set v = 2 where id = 3").arg(db));
                    conn.execute(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
                    fails(QStringLiteral("update %1.lockt set v = 1 where id = 3").arg(db));
                    EXPECT_EQ(number, 1205u);
                    break;
                case Kind::Duplicate:
                    fails(QStringLiteral("insert into %1.lockt values (1, 9)").arg(db));
                    EXPECT_EQ(number, 1062u);
                    break;
                }
                // What the server holds of the session's transaction now, and what stands of it.
                const bool alive = !innodbTrx(QStringLiteral("trx_state"), conn.threadId()).isEmpty();
                if (kind == Kind::Deadlock)
                    other->finishSent();
                other->rollback();
                conn.commit();
                const bool rolledBack = told.contains(kRolledBack);
                if (rolledBack)
                    EXPECT_FALSE(alive) << told.toStdString();
                if (w.writes) {
                    const bool lost = kept() == 0;
                    EXPECT_EQ(rolledBack, lost) << told.toStdString();
                    EXPECT_EQ(rolledBack, !alive) << told.toStdString();
                    // What it held, or what is still pending, is named.
                    if (lost || kind == Kind::LockWait)
                        EXPECT_TRUE(told.contains(writer)) << told.toStdString();
                    if (kind == Kind::LockWait) {
                        EXPECT_TRUE(told.contains(kPending)) << told.toStdString();
                        EXPECT_FALSE(told.contains(QStringLiteral("try restarting transaction"))) << told.toStdString();
                    }
                }
                if (kind == Kind::Deadlock) {
                    EXPECT_TRUE(rolledBack) << told.toStdString();
                    EXPECT_TRUE(told.contains(held)) << told.toStdString();
                    EXPECT_FALSE(alive);
                }
                if (kind == Kind::Duplicate)
                    EXPECT_FALSE(rolledBack) << told.toStdString();
            }
        }
    }
}

// A grid write the program refuses (a row changed elsewhere, a value that does not fit, a view's
// CHECK OPTION, two rows alike) goes back to its savepoint inside the user's transaction, which
// the program cannot end, and that releases no lock it took: the message says that the session
// holds locks until COMMIT or ROLLBACK exactly when the server says so, and does whenever
// another session is kept from the row. Under autocommit the write's own transaction is rolled
// back and nothing stays locked. The judge is a second session: INNODB_TRX, and an UPDATE of the
// row that waits a second for its lock.
TEST_F(SessionStateTest, Issue144_ARefusedGridWriteSaysThatTheSessionKeepsItsLocks)
{
    const QString notice = QStringLiteral("ロックは COMMIT か ROLLBACK まで");
    enum class Refusal { ChangedElsewhere, TooLong, CheckOption, Ambiguous };
    const std::pair<Refusal, const char*> refusals[] = {{Refusal::ChangedElsewhere, "a row changed elsewhere"},
                                                        {Refusal::TooLong, "a value that does not fit"},
                                                        {Refusal::CheckOption, "a CHECK OPTION refusal"},
                                                        {Refusal::Ambiguous, "an ambiguous row"}};
    enum class User { Autocommit, ReadOpen, PendingWrite };
    const std::pair<User, const char*> users[] = {{User::Autocommit, "autocommit"},
                                                  {User::ReadOpen, "a transaction a read opened"},
                                                  {User::PendingWrite, "a transaction with a pending write"}};
    m_conn.execute(QStringLiteral("create table pend (id int primary key) engine=InnoDB"));
    for (const auto& [refusal, refusalName] : refusals) {
        for (const auto& [user, userName] : users) {
            SCOPED_TRACE(QStringLiteral("%1 | %2").arg(QString::fromLatin1(refusalName), QString::fromLatin1(userName)).toStdString());
            Server().Exec(QStringLiteral("drop view if exists tv"));
            Server().Exec(QStringLiteral("drop table if exists t, nokey"));
            Server().Exec(QStringLiteral("delete from pend"));
            Server().Exec(QStringLiteral("create table t (id int primary key, v int, s varchar(3)) engine=InnoDB"));
            Server().Exec(QStringLiteral("insert into t values (1, 0, 'a'), (2, 0, 'b')"));
            Server().Exec(QStringLiteral("create view tv as select * from t where v < 10 with check option"));
            Server().Exec(QStringLiteral("create table nokey (a int, b int) engine=InnoDB"));
            Server().Exec(QStringLiteral("insert into nokey values (1, 1), (1, 1)"));
            Connection conn;
            conn.open(params());
            conn.setAutocommit(user == User::Autocommit);
            if (user == User::ReadOpen)
                conn.openDataSet(QStringLiteral("select count(*) from pend"));
            if (user == User::PendingWrite)
                conn.execute(QStringLiteral("insert into pend values (1)"));
            std::unique_ptr<db::DataSet> rows = conn.openDataSet(
                refusal == Refusal::Ambiguous     ? QStringLiteral("select * from nokey")
                : refusal == Refusal::CheckOption ? QStringLiteral("select * from tv where id = 1")
                                                  : QStringLiteral("select * from t where id = 1"));
            // A row found by its key alone is written whatever else changed: located by every
            // column, the change elsewhere refuses the write.
            if (refusal == Refusal::ChangedElsewhere) {
                rows->setLocateByAllFields(true);
                Server().Exec(QStringLiteral("update t set v = 5 where id = 1"));
            }
            rows->first();
            rows->edit();
            switch (refusal) {
            case Refusal::ChangedElsewhere:
                rows->setValue(QStringLiteral("s"), QStringLiteral("c"));
                break;
            case Refusal::TooLong:
                rows->setValue(QStringLiteral("s"), QStringLiteral("abcdef"));
                break;
            case Refusal::CheckOption:
                rows->setValue(QStringLiteral("v"), 20);
                break;
            case Refusal::Ambiguous:
                rows->setValue(QStringLiteral("b"), 2);
                break;
            }
            QString told;
            try {
                rows->post();
                ADD_FAILURE() << "the write stood";
            } catch (const DatabaseError& e) {
                told = e.message();
            }
            rows->cancel();
            const QString locked = innodbTrx(QStringLiteral("trx_rows_locked, trx_tables_locked"), conn.threadId());
            const bool holds = !locked.isEmpty() && locked != QLatin1String("0 0");
            auto other = secondConnection();
            other->execute(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
            bool blocked = false;
            try {
                other->execute(refusal == Refusal::Ambiguous ? QStringLiteral("update nokey set b = b where a = 1")
                                                             : QStringLiteral("update t set s = s where id = 1"));
            } catch (const DatabaseError& e) {
                EXPECT_EQ(e.errorNumber(), 1205u) << e.what();
                blocked = true;
            }
            EXPECT_EQ(told.contains(notice), holds) << told.toStdString() << " (rows and tables locked: " << locked.toStdString() << ")";
            if (blocked)
                EXPECT_TRUE(told.contains(notice)) << told.toStdString();
            if (user == User::Autocommit)
                EXPECT_FALSE(blocked);
            if (refusal != Refusal::Ambiguous && user != User::Autocommit)
                EXPECT_TRUE(blocked) << "the refused write took no lock";
            // The user's ROLLBACK releases them.
            conn.rollback();
            other->execute(QStringLiteral("update t set s = s where id = 1"));
        }
    }
}
