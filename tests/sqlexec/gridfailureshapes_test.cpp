// Generated failure shapes of the result grid, judged by a second session against what the window
// said: the rows as they are, the grid session's InnoDB transaction (the server's live list) and
// every statement the session sent (the general log). The tables live in a database of their own, with
// same-named decoys in the login one that must stay as they were.
//   - A key the server moves at the grid's own write (a BEFORE UPDATE trigger, an ON UPDATE
//     CURRENT_TIMESTAMP(n) key column): the box names the old key and the column that moved it,
//     and no later edit, paste or delete of that record sends anything, while another session's
//     row under the old key stays as it was.
//   - A paste of N records of which record k breaks a CHECK, a unique key, a foreign key or a
//     NOT NULL: which record the server refuses is found by the judge replaying the records on a
//     copy of the table; the box names that record, what stands and what was never sent.
// Each shape runs on InnoDB, MyISAM and Aria, in autocommit, with autocommit off and inside the
// user's open transaction. The gate takes one seeded draw of each shape; VLM_PROPERTY=whole takes
// several draws from a seed of its own (support/property.h).
#include "sqlexec/gridframefixture.h"

#include "core/vloption.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/property.h"
#include "ui/vldbgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using testsupport::Control;

namespace {

enum class Engine { InnoDB, MyISAM, Aria };
// How the grid's session stands when the user edits: autocommit on; autocommit off with nothing
// open; the user's own change pending in an open transaction (the grid then commits nothing).
enum class Session { Autocommit, Manual, Pending };

const Engine kEngines[] = {Engine::InnoDB, Engine::MyISAM, Engine::Aria};
const Session kSessions[] = {Session::Autocommit, Session::Manual, Session::Pending};

QString engineName(Engine e)
{
    switch (e) {
    case Engine::InnoDB:
        return QStringLiteral("InnoDB");
    case Engine::MyISAM:
        return QStringLiteral("MyISAM");
    case Engine::Aria:
        return QStringLiteral("Aria");
    }
    return {};
}

QString sessionName(Session s)
{
    switch (s) {
    case Session::Autocommit:
        return QStringLiteral("autocommit");
    case Session::Manual:
        return QStringLiteral("autocommit off");
    case Session::Pending:
        return QStringLiteral("open transaction");
    }
    return {};
}

// Draws per shape in a whole run; the gate takes one.
constexpr std::uint32_t kDraws = 6;
// The shapes run in shards (the test's parameter), each a test of its own, so that each ends far
// inside its limit on a busy machine.
constexpr int kShards = 8;

struct MovedShape;
enum class Break;

class GridFailureShapes : public GridFrameTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        GridFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_other.Error(), QString());
        m_owner.Table = true;
        G_Option.DataColWidthV = 20;
        // The user's own change of the open-transaction shapes.
        Exec(QStringLiteral("CREATE TABLE %1.mine (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB"));
        Exec(QStringLiteral("INSERT INTO %1.mine VALUES (1, 'old')"));
        Exec(QStringLiteral("CREATE TABLE %1.par (id INT PRIMARY KEY) ENGINE=InnoDB"));
        Exec(QStringLiteral("INSERT INTO %1.par VALUES (1)"));
    }

    QString Db() const { return m_other.Name(); }
    void Exec(const QString& SQL) { ASSERT_EQ(Server().Exec(SQL.arg(Db())), QString()) << qPrintable(SQL.arg(Db())); }
    QString Value(const QString& SQL)
    {
        const QString v = Server().Value(SQL);
        EXPECT_EQ(Server().Error(), QString()) << qPrintable(SQL);
        return v;
    }

    void BeginSession(Session s)
    {
        m_conn.setAutocommit(s == Session::Autocommit);
        if (s == Session::Pending)
            m_conn.execute(QStringLiteral("UPDATE %1.mine SET v = 'PEND' WHERE id = 1").arg(Db()));
        G_Option.UpdateToCommit = s != Session::Pending;
    }

    // The user's transaction is as the user left it: without one, the grid left none with
    // changes behind; with one, its change is still pending (seen by its session, not by
    // another) until the user commits it, which the test does here.
    void EndSession(Session s)
    {
        const int rows = GridTrxRows();
        if (s == Session::Pending) {
            EXPECT_GE(rows, 1) << "the user's transaction was ended";
            EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select v from %1.mine").arg(Db()))->value(0, 0).toString(),
                      QStringLiteral("PEND"));
            EXPECT_EQ(Value(QStringLiteral("select v from %1.mine").arg(Db())), QStringLiteral("old"));
        } else {
            EXPECT_LE(rows, 0) << "a transaction with changes was left behind";
        }
        m_conn.commit();
        EXPECT_EQ(Value(QStringLiteral("select v from %1.mine").arg(Db())),
                  s == Session::Pending ? QStringLiteral("PEND") : QStringLiteral("old"));
        Exec(QStringLiteral("UPDATE %1.mine SET v = 'old'"));
        m_conn.setAutocommit(true);
    }

    // The rows the grid session's InnoDB transaction changed (its undo log entries), -1 without
    // one, from the server's live list of transactions in SHOW ENGINE INNODB STATUS: INNODB_TRX is
    // a cache renewed only after 100 ms without a reader, which tests polling it at once keep old.
    int GridTrxRows()
    {
        const testsupport::Rows status = Server().Query(QStringLiteral("SHOW ENGINE INNODB STATUS"));
        EXPECT_FALSE(status.empty()) << qPrintable(Server().Error());
        if (status.empty() || status[0].size() < 3)
            return -1;
        const QString text = status[0][2].value_or(QString());
        const QRegularExpression thread(QStringLiteral("\\b(MySQL|MariaDB) thread id %1,").arg(m_conn.threadId()));
        static const QRegularExpression undo(QStringLiteral("undo log entries (\\d+)"));
        const QStringList transactions = text.split(QStringLiteral("---TRANSACTION "));
        for (qsizetype i = 1; i < transactions.size(); ++i) {
            if (!transactions[i].contains(thread) || transactions[i].contains(QStringLiteral(", not started")))
                continue;
            const QRegularExpressionMatch m = undo.match(transactions[i]);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        }
        return -1;
    }

    // Where the general log of a shape begins: the grid's session is the same in every shape.
    void MarkLog() { m_since = Value(QStringLiteral("select now(6)")); }

    // What the grid session sent to change Table since MarkLog(), in the order sent (the general log).
    QStringList Writes(const QString& Table)
    {
        QStringList out;
        for (const auto& row : Server().Query(
                 QStringLiteral("select convert(argument using utf8mb4) from mysql.general_log where thread_id = %1 and event_time >= '%3' and "
                                "command_type = 'Query' and argument regexp '^[[:space:]]*(insert|update|delete|replace)' and "
                                "argument like %2 order by event_time")
                     .arg(m_conn.threadId())
                     .arg(Server().Literal(QStringLiteral("%`") + Db() + QStringLiteral("`.`") + Table + QStringLiteral("`%")))
                     .arg(m_since)))
            out << row[0].value_or(QString());
        return out;
    }


    QString Checksum(const QString& Table)
    {
        const testsupport::Rows rows = Server().Query(QStringLiteral("checksum table ") + Table);
        EXPECT_EQ(Server().Error(), QString());
        return rows.empty() ? QString() : rows[0][1].value_or(QStringLiteral("(null)"));
    }

    void RunMovedShape(const MovedShape& Shape, Engine E, Session S, std::mt19937& Rng);
    void RunPasteShape(Break Kind, bool Keyed, Engine E, Session S, std::mt19937& Rng);

    testsupport::ScratchDatabase m_other{QStringLiteral("vlm_gfs")};
    QString m_since;
};

// --- a key the server moves -----------------------------------------------------------------------

struct MovedShape {
    QString name;
    QString create;           // %1: the table, %2: its engine; columns v and w after the key
    QString trigger;          // %1: the table, %2: its database; empty: none
    QStringList key;          // the key's columns, first in the select list
    QString moving;           // the key column the server sets, and why, as the box names them
    QString cause;
    QList<QStringList> rows;  // three rows' key values (SQL literals), in the key's order
    bool neighbourCollides;   // another record's write may move its key onto the first one's new key
};

// The shapes of one draw: key values, the trigger's arithmetic and the fractional seconds come
// from Seed.
QList<MovedShape> MovedShapes(std::uint32_t Seed)
{
    std::mt19937 rng(Seed);
    const auto draw = [&](int Low, int High) { return Low + int(rng() % unsigned(High - Low + 1)); };
    const QString trigger = QStringLiteral("CREATE TRIGGER %2.mk_mv BEFORE UPDATE ON %1 FOR EACH ROW IF NEW.v LIKE 'MOVE%' THEN ");
    const QString cols = QStringLiteral(", v VARCHAR(20), w VARCHAR(20)");
    const QString byTrigger = QStringLiteral("BEFORE トリガー");
    const QString id = QStringLiteral("id");
    // Far enough that a moved key meets no other row's.
    const int delta = draw(3, 900);
    const int base = draw(1, 50);
    const QList<QStringList> ints{{QString::number(base)}, {QString::number(base + 1)}, {QString::number(base + 2)}};
    const auto table = [&](const QString& Columns) { return QStringLiteral("CREATE TABLE %1 (") + Columns + QStringLiteral(") ENGINE=%2"); };
    const QString plus = trigger + QStringLiteral("SET NEW.id = NEW.id + %1; END IF").arg(delta);
    QList<MovedShape> out;
    out.append({QStringLiteral("trigger, INT key"), table(QStringLiteral("id INT PRIMARY KEY") + cols), plus, {id}, id, byTrigger, ints,
                false});
    const quint64 top = 18446744073709551615ull - quint64(draw(0, 1000));
    out.append({QStringLiteral("trigger, BIGINT UNSIGNED key near its top"), table(QStringLiteral("id BIGINT UNSIGNED PRIMARY KEY") + cols),
                trigger + QStringLiteral("SET NEW.id = NEW.id - %1; END IF").arg(delta), {id}, id, byTrigger,
                {{QString::number(top)}, {QString::number(top - 1)}, {QString::number(top - 2)}}, false});
    out.append({QStringLiteral("trigger, VARCHAR key"), table(QStringLiteral("id VARCHAR(30) PRIMARY KEY") + cols),
                trigger + QStringLiteral("SET NEW.id = CONCAT(NEW.id, '-%1'); END IF").arg(delta), {id}, id, byTrigger,
                {{QStringLiteral("'k%1'").arg(base)}, {QStringLiteral("'k%1'").arg(base + 1)}, {QStringLiteral("'k%1'").arg(base + 2)}},
                false});
    out.append({QStringLiteral("trigger, second part of a two-column key"),
                table(QStringLiteral("g INT, id INT") + cols + QStringLiteral(", PRIMARY KEY (g, id)")), plus, {QStringLiteral("g"), id}, id,
                byTrigger,
                {{QStringLiteral("7"), QString::number(base)}, {QStringLiteral("7"), QString::number(base + 1)},
                 {QStringLiteral("8"), QString::number(base)}},
                false});
    out.append({QStringLiteral("trigger, a unique key and no primary one"), table(QStringLiteral("id INT NOT NULL UNIQUE") + cols), plus, {id},
                id, byTrigger, ints, false});
    const int fsp = draw(0, 6);
    const QString f = fsp ? QStringLiteral("(%1)").arg(fsp) : QString();
    const QString frac = fsp ? QStringLiteral(".5") : QString();
    const QString onUpdate = QStringLiteral(" NOT NULL DEFAULT CURRENT_TIMESTAMP") + f + QStringLiteral(" ON UPDATE CURRENT_TIMESTAMP") + f;
    const int day = draw(1, 7);
    QList<QStringList> times;
    for (int i = 0; i < 3; ++i)
        times.append({QStringLiteral("'2001-01-0%1 00:00:0%2%3'").arg(day + i % 2).arg(i + 1).arg(frac)});
    const QString ts = QStringLiteral("ts");
    for (const char* type : {"TIMESTAMP", "DATETIME"}) {
        const QString t = QLatin1String(type) + f;
        out.append({QStringLiteral("ON UPDATE CURRENT_TIMESTAMP%1 key of %2").arg(f, t),
                    table(QStringLiteral("ts ") + t + onUpdate + QStringLiteral(" PRIMARY KEY") + cols), QString(), {ts}, ts,
                    QStringLiteral("ON UPDATE"), times, true});
    }
    out.append({QStringLiteral("ON UPDATE CURRENT_TIMESTAMP%1, second part of a two-column key").arg(f),
                table(QStringLiteral("id INT, ts TIMESTAMP") + f + onUpdate + cols + QStringLiteral(", PRIMARY KEY (id, ts)")), QString(),
                {id, ts}, ts, QStringLiteral("ON UPDATE"),
                {{QString::number(base), times[0][0]}, {QString::number(base + 1), times[0][0]}, {QString::number(base + 2), times[0][0]}},
                false});
    return out;
}

// One shape: the first edit moves the key; another session inserts its own row under the old key
// (where the moved row's lock lets it: not inside the user's InnoDB transaction); then an edit, a
// paste and a delete of the moved record, and an edit of a record beside it.
void GridFailureShapes::RunMovedShape(const MovedShape& Shape, Engine E, Session S, std::mt19937& Rng)
{
    const QString table = QStringLiteral("`%1`.`mk`").arg(Db());
    const QString decoy = QStringLiteral("`%1`.`mk`").arg(m_database);
    Exec(QStringLiteral("DROP TABLE IF EXISTS %1.mk"));
    ASSERT_EQ(Server().Exec(QStringLiteral("DROP TABLE IF EXISTS ") + decoy), QString());
    ASSERT_EQ(Server().Exec(Shape.create.arg(table, engineName(E))), QString());
    ASSERT_EQ(Server().Exec(Shape.create.arg(decoy, engineName(E))), QString());
    if (!Shape.trigger.isEmpty()) {
        ASSERT_EQ(Server().Exec(Shape.trigger.arg(table, QStringLiteral("`%1`").arg(Db()))).toStdString(), "");
    }
    const QString keys = Shape.key.join(QStringLiteral(", "));
    QStringList values;
    for (int r = 0; r < 3; ++r)
        values << QStringLiteral("(%1, '%2', '%2')").arg(Shape.rows[r].join(QStringLiteral(", "))).arg(QChar(u'a' + r));
    for (const QString& t : {table, decoy})
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO %1 (%2, v, w) VALUES %3").arg(t, keys, values.join(QStringLiteral(", ")))), QString());
    const QString decoyBefore = Checksum(decoy);
    MarkLog();

    const int record = int(Rng() % 3);
    const int neighbour = (record + 1 + int(Rng() % 2)) % 3;
    // A trigger moves the key only for what it is told; ON UPDATE for a write of any column.
    const int kc = int(Shape.key.size());
    const int typedColumn = kc + (Shape.trigger.isEmpty() && Rng() % 2 ? 1 : 0);
    const QString typed = typedColumn == kc ? QStringLiteral("MOVE%1").arg(Rng() % 1000) : QStringLiteral("w%1").arg(Rng() % 1000);
    SCOPED_TRACE(QStringLiteral("record %1, typed %2 into column %3, neighbour %4").arg(record).arg(typed).arg(typedColumn).arg(neighbour).toStdString());
    // The old key as the server reads it, and as the judge and the box name it.
    QStringList oldWhere;
    for (int i = 0; i < kc; ++i)
        oldWhere << Shape.key[i] + QStringLiteral(" = ") + Shape.rows[record][i];
    const QString old = oldWhere.join(QStringLiteral(" AND "));
    // Where another session can look: the grid's writes inside the user's InnoDB transaction are
    // seen only after its COMMIT.
    const bool seenNow = !(S == Session::Pending && E == Engine::InnoDB);

    BeginSession(S);
    auto frame = OpenFrame(QStringLiteral("select %1, v, w from %2 order by v").arg(keys, table));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    db::DataSet* data = frame->Data();
    ASSERT_EQ(data->recordCount(), 3);
    QStringList shownKey, sentTerms;
    for (int i = 0; i < kc; ++i) {
        const QString v = QString::fromUtf8(data->bytes(record, i));
        shownKey << Shape.key[i] + u'=' + v;
        sentTerms << QStringLiteral("`%1` = '%2'").arg(Shape.key[i], v);
    }
    const QString oldKey = shownKey.join(QStringLiteral(", "));

    // The move: the write stands, and the box names the old key and the column the server set.
    {
        testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        ASSERT_TRUE(TypeIntoCell(grid, record, typedColumn, typed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Answered() >= 1; }, 10000)) << "the move was not told";
        QApplication::processEvents();
        ASSERT_EQ(boxes.Answered(), 1) << qPrintable(boxes.Texts.join(u'\n'));
        const QString& box = boxes.Texts[0];
        EXPECT_TRUE(box.contains(QStringLiteral("読み直せませんでした"))) << qPrintable(box);
        EXPECT_TRUE(box.contains(u'(' + oldKey + u')')) << qPrintable(box);
        EXPECT_TRUE(box.contains(Shape.moving + QStringLiteral(" (") + Shape.cause + u')')) << qPrintable(box);
        EXPECT_FALSE(box.contains(QStringLiteral("他のユーザー"))) << qPrintable(box);
    }
    const QString typedAt = typedColumn == kc ? QStringLiteral("v") : QStringLiteral("w");
    const QString moved = QStringLiteral("select count(*) from %1 where %2 = '%3' and not (%4)").arg(table, typedAt, typed, old);
    if (seenNow) {
        EXPECT_EQ(Value(moved), QStringLiteral("1"));
        EXPECT_EQ(Value(QStringLiteral("select count(*) from %1 where %2").arg(table, old)), QStringLiteral("0"));
    }
    const bool theirs = seenNow;
    if (theirs) {
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO %1 (%2, v, w) VALUES (%3, 'theirs', 'theirs')")
                                    .arg(table, keys, Shape.rows[record].join(QStringLiteral(", ")))),
                  QString());
    }

    // Every later write of the record is refused by the old key's reason and sends nothing.
    EXPECT_TRUE(data->rowRefusal(record).contains(oldKey)) << qPrintable(data->rowRefusal(record));
    {
        testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        EXPECT_FALSE(TypeIntoCell(grid, record, kc + 1, QStringLiteral("mine")));
        if (data->state() != db::DataSet::State::Browse)
            data->cancel();
        EXPECT_FALSE(PasteIntoCell(grid, record, kc, QStringLiteral("MOVEmine")));
        if (data->state() != db::DataSet::State::Browse)
            data->cancel();
        QApplication::processEvents();
        EXPECT_EQ(boxes.Texts, QStringList());
    }
    {
        data->setRecNo(record);
        testsupport::DialogAnswers del(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
        QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
        ASSERT_EQ(del.Answered(), 2) << qPrintable(del.Texts.join(u'\n'));
        EXPECT_TRUE(del.Texts[1].contains(QStringLiteral("編集・削除できません"))) << qPrintable(del.Texts[1]);
        EXPECT_TRUE(del.Texts[1].contains(oldKey)) << qPrintable(del.Texts[1]);
    }
    EXPECT_EQ(data->recordCount(), 3);

    // The record beside it is still written, by its own key.
    const QString next = QStringLiteral("next%1").arg(Rng() % 1000);
    const QString neighbourV = QString(QChar(u'a' + neighbour));
    if (!Shape.neighbourCollides) {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        EXPECT_TRUE(TypeIntoCell(grid, neighbour, kc + 1, next));
        // An ON UPDATE key moves with every write, and is told again.
        const int told = Shape.trigger.isEmpty() ? 1 : 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.Answered() >= told; }, 10000));
        QApplication::processEvents();
        EXPECT_EQ(boxes.Answered(), told) << qPrintable(boxes.Texts.join(u'\n'));
        if (seenNow) {
            EXPECT_EQ(Value(QStringLiteral("select w from %1 where v = '%2'").arg(table, neighbourV)), next);
        }
    }

    // What the session sent: the move was the only write that named the old key, nothing was
    // deleted, and the only other write is the neighbour's.
    const QStringList writes = Writes(QStringLiteral("mk"));
    int naming = 0;
    for (const QString& w : writes) {
        naming += std::all_of(sentTerms.begin(), sentTerms.end(), [&](const QString& t) { return w.contains(t); }) ? 1 : 0;
        EXPECT_FALSE(w.trimmed().startsWith(QStringLiteral("DELETE"), Qt::CaseInsensitive)) << qPrintable(w);
    }
    EXPECT_EQ(naming, 1) << qPrintable(writes.join(u'\n'));
    EXPECT_EQ(writes.size(), Shape.neighbourCollides ? 1 : 2) << qPrintable(writes.join(u'\n'));
    if (theirs) {
        EXPECT_EQ(Value(QStringLiteral("select concat_ws('|', v, w) from %1 where %2").arg(table, old)), QStringLiteral("theirs|theirs"));
    }

    frame.reset();
    EndSession(S);
    // After the user's COMMIT every write stands as the grid made it.
    EXPECT_EQ(Value(moved), QStringLiteral("1"));
    if (!Shape.neighbourCollides) {
        EXPECT_EQ(Value(QStringLiteral("select w from %1 where v = '%2'").arg(table, neighbourV)), next);
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from ") + table), theirs ? QStringLiteral("4") : QStringLiteral("3"));
    EXPECT_EQ(Checksum(decoy), decoyBefore);
}

TEST_P(GridFailureShapes, AKeyTheServerMovedIsNamedAndNeverWrittenAgain)
{
    const testsupport::PropertyCases run("Shards/GridFailureShapes.AKeyTheServerMovedIsNamedAndNeverWrittenAgain", 157);
    int n = 0;
    for (const std::uint32_t seed : run.Seeds(kDraws, 1)) {
        for (const MovedShape& shape : MovedShapes(seed)) {
            for (const Engine engine : kEngines) {
                for (const Session session : kSessions) {
                    if (n++ % kShards != GetParam())
                        continue;
                    SCOPED_TRACE(QStringLiteral("seed %1 | %2 | %3 | %4")
                                     .arg(seed)
                                     .arg(shape.name, engineName(engine), sessionName(session))
                                     .toStdString());
                    std::mt19937 rng(seed * 7919u + unsigned(n));
                    RunMovedShape(shape, engine, session, rng);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// --- a paste that one record breaks ---------------------------------------------------------------

enum class Break { Check, UniqueOfATableRow, UniqueOfAnEarlierRecord, ForeignKey, NotNull };

QString breakName(Break b)
{
    switch (b) {
    case Break::Check:
        return QStringLiteral("CHECK");
    case Break::UniqueOfATableRow:
        return QStringLiteral("unique key, a row of the table");
    case Break::UniqueOfAnEarlierRecord:
        return QStringLiteral("unique key, an earlier record");
    case Break::ForeignKey:
        return QStringLiteral("foreign key");
    case Break::NotNull:
        return QStringLiteral("NOT NULL");
    }
    return {};
}

// N records, record k breaking the table's rule; the judge replays the records on a copy of the
// table made by the same statement to learn which one the server refuses first (MyISAM and Aria
// keep no foreign key, so there none is), then holds the window to it. A table without a key
// holds beforehand a twin of an earlier record (a row of the same values), which must not pass
// for that record once the paste was taken back.
void GridFailureShapes::RunPasteShape(Break Kind, bool Keyed, Engine E, Session S, std::mt19937& Rng)
{
    const auto draw = [&](int Low, int High) { return Low + int(Rng() % unsigned(High - Low + 1)); };
    const int count = draw(2, 7);
    const int k = draw(Kind == Break::UniqueOfAnEarlierRecord ? 2 : 1, count);
    const int dup = draw(1, std::max(1, k - 1));
    const int at = draw(0, 1);
    // u is the only column a twin must leave out (unique), and it may not be the one record k repeats.
    int twin = Keyed || k == 1 ? 0 : draw(1, k - 1);
    if (twin && Kind == Break::UniqueOfAnEarlierRecord && twin == dup)
        twin = 0;
    SCOPED_TRACE(QStringLiteral("%1 records, record %2 breaks, pasted at record %3, twin of record %4 in the table")
                     .arg(count)
                     .arg(k)
                     .arg(at)
                     .arg(twin)
                     .toStdString());
    const QString create = QStringLiteral("CREATE TABLE %1 (id INT%4, u INT UNIQUE, c INT CHECK (c < 100), f INT, n INT NOT NULL, "
                                          "FOREIGN KEY (f) REFERENCES `%2`.par (id)) ENGINE=%3");
    const QString table = QStringLiteral("`%1`.`pp`").arg(Db());
    const QString copy = QStringLiteral("`%1`.`pp_judge`").arg(Db());
    const QString decoy = QStringLiteral("`%1`.`pp`").arg(m_database);
    for (const QString& t : {table, copy, decoy}) {
        ASSERT_EQ(Server().Exec(QStringLiteral("DROP TABLE IF EXISTS ") + t), QString());
        ASSERT_EQ(Server().Exec(t == decoy ? QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, u INT, c INT, f INT, n INT)").arg(t)
                                           : create.arg(t, Db(), engineName(E), Keyed ? QStringLiteral(" PRIMARY KEY") : QString())),
                  QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO %1 VALUES (1, 1, 1, 1, 1), (2, 2, 2, 1, 2)").arg(t)), QString());
    }
    const QString decoyBefore = Checksum(decoy);
    MarkLog();

    // The records: id 9000+i, u 5000+i, c i, f 1, n i; record k breaks its rule.
    QStringList clip;
    QList<QStringList> literals;
    for (int i = 1; i <= count; ++i) {
        QStringList r{QString::number(9000 + i), QString::number(5000 + i), QString::number(i), QStringLiteral("1"), QString::number(i)};
        if (i == twin)
            r[1] = QString();
        if (i == k) {
            switch (Kind) {
            case Break::Check:
                r[2] = QStringLiteral("500");
                break;
            case Break::UniqueOfATableRow:
                r[1] = QStringLiteral("1");
                break;
            case Break::UniqueOfAnEarlierRecord:
                r[1] = QString::number(5000 + dup);
                break;
            case Break::ForeignKey:
                r[3] = QStringLiteral("99");
                break;
            case Break::NotNull:
                r[4] = QString();
                break;
            }
        }
        clip << r.join(u'\t');
        QStringList l;
        for (const QString& v : r)
            l << (v.isEmpty() ? QStringLiteral("NULL") : v);
        literals << l;
    }
    if (twin) {
        for (const QString& t : {table, copy})
            ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(t, literals[twin - 1].join(QStringLiteral(", ")))), QString());
    }
    int refused = 0;
    for (int i = 1; i <= count && !refused; ++i) {
        if (!Server().Exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(copy, literals[i - 1].join(QStringLiteral(", ")))).isEmpty())
            refused = i;
    }
    EXPECT_EQ(refused, E != Engine::InnoDB && Kind == Break::ForeignKey ? 0 : k) << "the generated record breaks nothing";
    const bool transactional = E == Engine::InnoDB;
    // Aria takes no savepoint once the user's transaction has read it (the grid's own SELECT):
    // a refusal halfway could not be taken back, so nothing is tried, and the box says so.
    const bool notStarted = E == Engine::Aria && S == Session::Pending;
    // What stands once the user's transaction ends, by position in the paste.
    QList<int> stands;
    for (int i = 1; i <= count && !notStarted; ++i) {
        if (!refused || (!transactional && i < refused))
            stands << i;
    }
    // The pasted records' ids the table holds, with the twin's.
    const auto ids = [&](const QList<int>& Records) {
        QList<int> in = Records;
        if (twin)
            in << twin;
        std::sort(in.begin(), in.end());
        QStringList out;
        for (int i : in)
            out << QString::number(9000 + i);
        return out.join(u',');
    };

    BeginSession(S);
    auto frame = OpenFrame(QStringLiteral("select id, u, c, f, n from %1 order by id").arg(table));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(at, 1)).center());
    QGuiApplication::clipboard()->setText(clip.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QStringList boxes;
    {
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        frame->findChild<QAction*>(QStringLiteral("mnuPaste"))->trigger();
        if (refused || notStarted) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() >= 1; }, 10000));
        }
        QApplication::processEvents();
        boxes = answers.Texts;
    }
    // The window's word: the record refused, what stands of the paste and what was never sent.
    ASSERT_EQ(boxes.size(), refused || notStarted ? 1 : 0) << qPrintable(boxes.join(u'\n'));
    if (notStarted) {
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("貼り付ける %1 件の書き込みを").arg(count))) << qPrintable(boxes[0]);
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("どのレコードも書き込んでいません"))) << qPrintable(boxes[0]);
    } else if (refused) {
        const QString& box = boxes[0];
        EXPECT_TRUE(box.contains(QStringLiteral("%1 件のうち %2 件目").arg(count).arg(refused))) << qPrintable(box);
        EXPECT_EQ(box.contains(QStringLiteral("%1 件目より後の %2 件は送っていません").arg(refused).arg(count - refused)), refused < count)
            << qPrintable(box);
        QStringList standing;
        for (int i : stands)
            standing << QString::number(i);
        if (stands.isEmpty()) {
            EXPECT_TRUE(box.contains(QStringLiteral("どのレコードも書き込んでいません"))) << qPrintable(box);
        } else {
            EXPECT_TRUE(box.contains(QStringLiteral("先に書き込んだ %1 件 (%2 件目)").arg(stands.size()).arg(standing.join(QStringLiteral(", ")))))
                << qPrintable(box);
        }
    }
    // What the session sent: the records up to the refused one, none after it, and no other write.
    const QStringList writes = Writes(QStringLiteral("pp"));
    for (int i = 1; i <= count; ++i) {
        // The id as a number of its own: the scratch database's random name in each statement
        // may hold its digits.
        const QRegularExpression id(QStringLiteral("\\b%1\\b").arg(9000 + i));
        const bool sent = std::any_of(writes.begin(), writes.end(), [&](const QString& w) { return w.contains(id); });
        if (notStarted || (refused && i > refused)) {
            EXPECT_FALSE(sent) << "record " << i << " was sent after the refusal";
        } else if (!refused || i < refused) {
            EXPECT_TRUE(sent) << "record " << i << " was not sent";
        }
    }
    for (const QString& w : writes)
        EXPECT_TRUE(w.trimmed().startsWith(QStringLiteral("INSERT"), Qt::CaseInsensitive)) << qPrintable(w);
    const QString pasted = QStringLiteral("select ifnull(group_concat(id order by id), '') from %1 where id > 9000").arg(table);
    EXPECT_EQ(Value(pasted), ids(S == Session::Pending && transactional ? QList<int>() : stands));
    // The grid shows what the server holds.
    QList<int> shown;
    for (qsizetype r = 0; r < frame->Data()->recordCount(); ++r)
        shown << frame->Data()->value(r, 0).toInt();
    std::sort(shown.begin(), shown.end());
    QList<int> expected{1, 2};
    for (int i : stands)
        expected << 9000 + i;
    if (twin)
        expected << 9000 + twin;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(frame->Data()->state(), db::DataSet::State::Browse);
    frame.reset();
    EndSession(S);
    EXPECT_EQ(Value(pasted), ids(stands));
    EXPECT_EQ(Checksum(decoy), decoyBefore);
}

TEST_P(GridFailureShapes, APasteThatOneRecordBreaksStandsWholeOrNamesWhatStands)
{
    const testsupport::PropertyCases run("Shards/GridFailureShapes.APasteThatOneRecordBreaksStandsWholeOrNamesWhatStands", 1157);
    int n = 0;
    for (const std::uint32_t seed : run.Seeds(kDraws, 1)) {
        for (const Break kind : {Break::Check, Break::UniqueOfATableRow, Break::UniqueOfAnEarlierRecord, Break::ForeignKey, Break::NotNull}) {
            for (const bool keyed : {true, false}) {
                for (const Engine engine : kEngines) {
                    for (const Session session : kSessions) {
                        if (n++ % kShards != GetParam())
                            continue;
                        SCOPED_TRACE(QStringLiteral("seed %1 | %2 | %3 | %4 | %5")
                                         .arg(seed)
                                         .arg(breakName(kind), keyed ? QStringLiteral("keyed") : QStringLiteral("no key"), engineName(engine),
                                              sessionName(session))
                                         .toStdString());
                        std::mt19937 rng(seed * 7919u + unsigned(n));
                        RunPasteShape(kind, keyed, engine, session, rng);
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, GridFailureShapes, testing::Range(0, kShards));

}  // namespace
