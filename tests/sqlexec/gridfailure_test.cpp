// What the result grid leaves at the server after a failure, judged by a second session and the
// server's own tables: a multi-record delete that one row refuses, a keyless row after the
// program's own write, and a result closed while the server still sends rows past the budget.
#include "sqlexec/gridframefixture.h"

#include "core/vloption.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vldbgrid.h"
#include "../ui/fakes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using testsupport::Control;

namespace {

class Issue144Grid : public GridFrameTest {
protected:
    void SetUp() override
    {
        GridFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_owner.Table = true;
        G_Option.DataColWidthV = 20;
    }

    // Ctrl+click in the indicator column on each record, as the user selects them.
    static void SelectRecords(TvlDBGridV* Grid, std::initializer_list<int> Records)
    {
        for (int record : Records) {
            const QRect r = Grid->visualRect(Grid->DataModel()->index(record, 0));
            QTest::mouseClick(Grid->verticalHeader()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              QPoint(3, r.center().y()));
        }
    }

    // Whether a second session can lock the rows of Table that Where names at once (no lock of
    // another session holds them).
    bool RowsFree(const QString& Table, const QString& Where)
    {
        std::unique_ptr<db::Connection> other = secondConnection();
        other->execute(QStringLiteral("START TRANSACTION"));
        try {
            other->openDataSet(QStringLiteral("select * from %1 where %2 for update nowait").arg(Table, Where))->fetchAll();
        } catch (const db::DatabaseError&) {
            return false;
        }
        other->execute(QStringLiteral("ROLLBACK"));
        return true;
    }
};

// --- a multi-record delete stands whole or not at all ---------------------------------------------

struct TDeleteCase {
    // "autocommit", "manual" (autocommit off), "pending" (manual, a change open), "aria" (manual,
    // the transaction has read a table that takes no savepoint)
    const char* Session;
    int Refused;  // the id a child row keeps from going
};

TEST_F(Issue144Grid, AMultiRecordDeleteThatOneRowRefusesDeletesNoneAndNamesIt)
{
    const TDeleteCase cases[] = {
        {"autocommit", 3}, {"autocommit", 4}, {"autocommit", 2}, {"manual", 3},
        {"manual", 4},     {"pending", 3},    {"pending", 2}, {"aria", 3},
    };
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE other (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE ar (id INT) ENGINE=Aria TRANSACTIONAL=1")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO other VALUES (1, 'old')")), QString());
    for (const TDeleteCase& c : cases) {
        SCOPED_TRACE(std::string(c.Session) + " refused " + std::to_string(c.Refused));
        const QString session = QString::fromLatin1(c.Session);
        ASSERT_EQ(Server().Exec(QStringLiteral("DROP TABLE IF EXISTS ch, p")), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB")), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE ch (pid INT, FOREIGN KEY (pid) REFERENCES p (id)) ENGINE=InnoDB")),
                  QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO p SELECT seq, concat('r', seq) FROM seq_1_to_5")), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO ch VALUES (%1)").arg(c.Refused)), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("UPDATE other SET v = 'old'")), QString());

        m_conn.setAutocommit(session == QLatin1String("autocommit"));
        if (session == QLatin1String("pending"))
            m_conn.execute(QStringLiteral("UPDATE other SET v = 'PEND' WHERE id = 1"));
        if (session == QLatin1String("aria"))
            m_conn.openDataSet(QStringLiteral("select * from ar"))->fetchAll();
        // The grid commits only what it wrote itself, and only when all of it stands.
        G_Option.UpdateToCommit = session != QLatin1String("pending");
        auto frame = OpenFrame(QStringLiteral("select id, v from p order by id"));
        auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
        SelectRecords(grid, {1, 2, 3});
        ASSERT_EQ(grid->SelectedRows()->Count(), 3);
        bool boxTellsLocks = false;
        {
            testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
            QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
            ASSERT_EQ(answers.Answered(), 2);
            const QString& box = answers.Texts[1];
            EXPECT_TRUE(box.contains(QStringLiteral("どの行も削除していません"))) << qPrintable(box);
            if (session == QLatin1String("aria")) {
                // No scope to take a refusal back: nothing is tried.
                EXPECT_TRUE(box.contains(QStringLiteral("まとめて取り消せる形で始められなかった"))) << qPrintable(box);
            } else {
                EXPECT_TRUE(box.contains(QStringLiteral("id=%1").arg(c.Refused))) << qPrintable(box);
                EXPECT_TRUE(box.contains(QStringLiteral("foreign key constraint fails"))) << qPrintable(box);
            }
            boxTellsLocks = box.contains(QStringLiteral("COMMIT か ROLLBACK までロックされたまま"));
        }
        // The server holds every row, and no deletion waits in the session for a COMMIT.
        EXPECT_EQ(Scalar(QStringLiteral("select group_concat(id order by id) from p")), QStringLiteral("1,2,3,4,5"));
        if (session == QLatin1String("pending")) {
            // The user's own change is still there, still pending, and the rows the delete
            // locked stay locked until it ends, as the box says; committing deletes nothing.
            EXPECT_TRUE(boxTellsLocks);
            EXPECT_FALSE(RowsFree(QStringLiteral("p"), QStringLiteral("id = 4")));
            EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select v from other"))->value(0, 0).toString(), QStringLiteral("PEND"));
        } else {
            // The batch's own transaction is gone, and its row locks with it.
            EXPECT_TRUE(RowsFree(QStringLiteral("p"), QStringLiteral("id in (2, 3, 4)")));
        }
        m_conn.commit();
        EXPECT_TRUE(RowsFree(QStringLiteral("p"), QStringLiteral("id in (2, 3, 4)")));
        EXPECT_EQ(Scalar(QStringLiteral("select group_concat(id order by id) from p")), QStringLiteral("1,2,3,4,5"));
        EXPECT_EQ(Scalar(QStringLiteral("select v from other")),
                  session == QLatin1String("pending") ? QStringLiteral("PEND") : QStringLiteral("old"));
        // The grid shows what the server holds.
        ASSERT_TRUE(frame->Active());
        frame->Data()->fetchAll();
        EXPECT_EQ(frame->Data()->recordCount(), 5);
        frame.reset();
        m_conn.rollback();
    }
}

TEST_F(Issue144Grid, ATableWithoutTransactionsSaysWhichDeletionsStayed)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE m (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=MyISAM")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO m SELECT seq, concat('r', seq) FROM seq_1_to_5")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TRIGGER m_keep BEFORE DELETE ON m FOR EACH ROW "
                                           "IF OLD.id = 3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'row 3 stays'; END IF")),
              QString());
    m_conn.setAutocommit(false);
    auto frame = OpenFrame(QStringLiteral("select id, v from m order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    SelectRecords(grid, {1, 2, 3});
    testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
    QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
    ASSERT_EQ(answers.Answered(), 2);
    // Row 4 went before row 3 refused, and nothing takes a MyISAM deletion back: the box says so.
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(id order by id) from m")), QStringLiteral("1,2,3,5"));
    EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("id=3"))) << qPrintable(answers.Texts[1]);
    EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("先に削除した 1 件は元に戻せず"))) << qPrintable(answers.Texts[1]);
    EXPECT_FALSE(answers.Texts[1].contains(QStringLiteral("どの行も削除していません"))) << qPrintable(answers.Texts[1]);
}

// --- a keyless row after the program's own write ---------------------------------------------------

TEST_F(Issue144Grid, AKeylessRowShowsWhatTheServerStoredAndCanBeEditedAgain)
{
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "CREATE TABLE kl (a INT, b VARCHAR(10), ts TIMESTAMP(6) NOT NULL DEFAULT '2001-01-01 00:00:00' "
                  "ON UPDATE CURRENT_TIMESTAMP(6), d VARCHAR(10) DEFAULT 'dflt', t VARCHAR(20))")),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TRIGGER kl_u BEFORE UPDATE ON kl FOR EACH ROW SET NEW.t = concat('upd:', NEW.b)")),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TRIGGER kl_i BEFORE INSERT ON kl FOR EACH ROW SET NEW.t = concat('ins:', NEW.b)")),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO kl (a, b, d) VALUES (1, 'x', 'd1'), (2, 'x', 'd1')")), QString());
    auto frame = OpenFrame(QStringLiteral("select a, b, ts, d, t from kl order by a"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    db::DataSet* data = frame->Data();
    const auto shown = [&](int Record) {
        QStringList cells;
        for (int f = 0; f < data->fieldCount(); ++f)
            cells << (data->isNull(Record, f) ? QStringLiteral("(null)") : QString::fromUtf8(data->bytes(Record, f)));
        return cells.join(u'|');
    };
    const auto stored = [&](int A) {
        return Scalar(QStringLiteral("select concat_ws('|', a, b, ts, d, t) from kl where a = %1").arg(A));
    };

    // No edit below is refused: a box would name why.
    testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
    // Edit: the trigger's and the ON UPDATE column's values show, and a second edit goes through.
    ASSERT_TRUE(TypeIntoCell(grid, 0, 1, QStringLiteral("y")));
    EXPECT_EQ(shown(0), stored(1));
    EXPECT_TRUE(shown(0).endsWith(QStringLiteral("|upd:y"))) << qPrintable(shown(0));
    ASSERT_TRUE(TypeIntoCell(grid, 0, 1, QStringLiteral("z")));
    EXPECT_EQ(Scalar(QStringLiteral("select t from kl where a = 1")), QStringLiteral("upd:z"));
    EXPECT_EQ(shown(0), stored(1));

    // Insert: the column default and the insert trigger's value show; the row edits again.
    data->last();
    data->append();
    data->setValue(0, 9);
    data->setValue(1, QStringLiteral("n"));
    data->post();
    const int inserted = int(data->recNo());
    EXPECT_EQ(shown(inserted), stored(9));
    EXPECT_TRUE(shown(inserted).contains(QStringLiteral("|dflt|ins:n"))) << qPrintable(shown(inserted));
    data->setRecNo(inserted);
    data->edit();
    data->setValue(1, QStringLiteral("m"));
    data->post();
    EXPECT_EQ(Scalar(QStringLiteral("select t from kl where a = 9")), QStringLiteral("upd:m"));
    // The row alike (a = 2) was never touched.
    EXPECT_EQ(Scalar(QStringLiteral("select concat_ws('|', b, t) from kl where a = 2")), QStringLiteral("x|ins:x"));
    EXPECT_EQ(boxes.Texts, QStringList());
}

TEST_F(Issue144Grid, AKeylessRowThatCannotBeReadBackIsRefusedForThatReason)
{
    // Every column is the trigger's to change: no value written names the row afterwards.
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE kz (a INT, b VARCHAR(10))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "CREATE TRIGGER kz_u BEFORE UPDATE ON kz FOR EACH ROW SET NEW.a = NEW.a + 100, NEW.b = upper(NEW.b)")),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO kz VALUES (1, 'x'), (2, 'x')")), QString());
    auto frame = OpenFrame(QStringLiteral("select a, b from kz order by a"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
    ASSERT_TRUE(TypeIntoCell(grid, 0, 1, QStringLiteral("y")));
    EXPECT_EQ(Scalar(QStringLiteral("select concat_ws('|', a, b) from kz where a > 100")), QStringLiteral("101|Y"));
    ASSERT_EQ(boxes.Texts, QStringList());
    TypeIntoCell(grid, 0, 1, QStringLiteral("w"));
    QApplication::processEvents();
    ASSERT_EQ(boxes.Answered(), 1);
    const QString seen = boxes.Texts[0];
    EXPECT_TRUE(seen.contains(QStringLiteral("読み直せず"))) << qPrintable(seen);
    EXPECT_FALSE(seen.contains(QStringLiteral("他のユーザー"))) << qPrintable(seen);
    // Nothing was written by the refused edit.
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(concat_ws('|', a, b) order by a) from kz")), QStringLiteral("2|x,101|Y"));
}

// --- a row whose key the server moved at the grid's own write -------------------------------------

TEST_F(Issue144Grid, ARowWhoseKeyTheServerMovedIsToldAndNeverWrittenByItsOldKey)
{
    struct TCase {
        const char* Table;     // its key first, then v and w
        const char* Trigger;   // empty: none
        const char* Cause;     // what the box names as having moved the key
        const char* Keys[3];   // the rows' keys
    } const cases[] = {
        {"CREATE TABLE mk (id INT PRIMARY KEY, v VARCHAR(20), w VARCHAR(20))",
         "CREATE TRIGGER mk_u BEFORE UPDATE ON mk FOR EACH ROW IF NEW.v LIKE 'MOVE%' THEN SET NEW.id = NEW.id + 100; END IF",
         "BEFORE トリガー", {"1", "2", "3"}},
        {"CREATE TABLE mk (id TIMESTAMP(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6) ON UPDATE CURRENT_TIMESTAMP(6) PRIMARY KEY, "
         "v VARCHAR(20), w VARCHAR(20))",
         "", "ON UPDATE", {"'2001-01-01 00:00:01'", "'2001-01-01 00:00:02'", "'2001-01-01 00:00:03'"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Table);
        ASSERT_EQ(Server().Exec(QStringLiteral("DROP TABLE IF EXISTS mk")), QString());
        ASSERT_EQ(Server().Exec(QString::fromLatin1(c.Table)), QString());
        if (*c.Trigger)
            ASSERT_EQ(Server().Exec(QString::fromUtf8(c.Trigger)), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO mk (id, v, w) VALUES (%1, 'a', 'a'), (%2, 'b', 'b'), (%3, 'c', 'c')")
                                    .arg(QLatin1String(c.Keys[0]), QLatin1String(c.Keys[1]), QLatin1String(c.Keys[2]))),
                  QString());
        auto frame = OpenFrame(QStringLiteral("select id, v, w from mk order by v"));
        auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
        const QString oldKey = QString::fromUtf8(frame->Data()->bytes(0, 0));
        {
            testsupport::DialogAnswers boxes(QStringList{QStringLiteral("OK")});
            ASSERT_TRUE(TypeIntoCell(grid, 0, 1, QStringLiteral("MOVE1")));
            // The write stands, and the box says the row's key moved and why, not another user.
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from mk where v = 'MOVE1' and id <> %1").arg(Server().Literal(oldKey))),
                      QStringLiteral("1"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Answered() == 1; }, 10000));
            EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("読み直せませんでした"))) << qPrintable(boxes.Texts[0]);
            EXPECT_TRUE(boxes.Texts[0].contains(QString::fromUtf8(c.Cause))) << qPrintable(boxes.Texts[0]);
            EXPECT_FALSE(boxes.Texts[0].contains(QStringLiteral("他のユーザー"))) << qPrintable(boxes.Texts[0]);
        }

        // Another session takes the old key for a row of its own: no edit or delete of the grid's
        // record may reach it.
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO mk (id, v, w) VALUES (%1, 'theirs', 'theirs')").arg(Server().Literal(oldKey))),
                  QString());
        EXPECT_FALSE(TypeIntoCell(grid, 0, 2, QStringLiteral("mine")));
        EXPECT_TRUE(frame->Data()->rowRefusal(0).contains(QStringLiteral("読み直せませんでした"))) << qPrintable(frame->Data()->rowRefusal(0));
        frame->Data()->setRecNo(0);
        {
            testsupport::DialogAnswers del(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
            QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
            ASSERT_EQ(del.Answered(), 2) << qPrintable(del.Texts.join(u'\n'));
            EXPECT_TRUE(del.Texts[1].contains(QStringLiteral("編集・削除できません"))) << qPrintable(del.Texts[1]);
        }
        EXPECT_EQ(Scalar(QStringLiteral("select concat_ws('|', v, w) from mk where id = %1").arg(Server().Literal(oldKey))),
                  QStringLiteral("theirs|theirs"));
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from mk")), QStringLiteral("4"));
        // The general log: the one write that moved the row is the only one that named its old key.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 and "
                                        "(argument like 'UPDATE %%' or argument like 'DELETE %%') and argument like %2")
                             .arg(m_conn.threadId())
                             .arg(Server().Literal(QStringLiteral("%.`mk` %WHERE `id` = '") + oldKey + QStringLiteral("'%")))),
                  QStringLiteral("1"));
        // The record beside it is written by its own key (which an ON UPDATE key then moves too).
        testsupport::DialogAnswers later([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        EXPECT_TRUE(TypeIntoCell(grid, 1, 2, QStringLiteral("next")));
        EXPECT_EQ(Scalar(QStringLiteral("select w from mk where v = 'b'")), QStringLiteral("next"));
        const int told = *c.Trigger ? 0 : 1;
        QTest::qWaitFor([&] { return later.Answered() >= told; }, 10000);
        QApplication::processEvents();
        EXPECT_EQ(later.Answered(), told) << qPrintable(later.Texts.join(u'\n'));
    }
}

// A join shows the moved row in two records: neither names it by its old key again.
TEST_F(Issue144Grid, EveryRecordShowingAMovedRowRefusesItsOldKey)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE mj (id INT PRIMARY KEY, v VARCHAR(20))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TRIGGER mj_u BEFORE UPDATE ON mj FOR EACH ROW "
                                           "IF NEW.v LIKE 'MOVE%' THEN SET NEW.id = NEW.id + 100; END IF")),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE oj (mid INT, n INT PRIMARY KEY)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO mj VALUES (1, 'a'), (2, 'b')")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO oj VALUES (1, 1), (1, 2), (2, 3)")), QString());
    auto frame = OpenFrame(QStringLiteral("select mj.id, mj.v, oj.n from mj join oj on oj.mid = mj.id order by oj.n"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    testsupport::DialogAnswers boxes(QStringList{QStringLiteral("OK")});
    ASSERT_TRUE(TypeIntoCell(grid, 0, 1, QStringLiteral("MOVE1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Answered() == 1; }, 10000));
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO mj VALUES (1, 'theirs')")), QString());
    for (int record : {0, 1})
        EXPECT_FALSE(frame->Data()->rowRefusal(record).isEmpty()) << record;
    EXPECT_TRUE(frame->Data()->rowRefusal(2).isEmpty());
    EXPECT_FALSE(TypeIntoCell(grid, 1, 1, QStringLiteral("mine")));
    EXPECT_EQ(Scalar(QStringLiteral("select v from mj where id = 1")), QStringLiteral("theirs"));
}

// Pasted records whose keys an insert trigger moves: one box tells of all of them, and none of
// them is written again by the key it was sent with.
TEST_F(Issue144Grid, PastedRecordsWhoseKeysMovedAreToldOnceAndRefused)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE mi (id INT PRIMARY KEY, v VARCHAR(20))")), QString());
    // A row holds the first key the paste sends, so reading that record back by it finds another row.
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO mi VALUES (1, 'a')")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TRIGGER mi_i BEFORE INSERT ON mi FOR EACH ROW SET NEW.id = NEW.id + 100")), QString());
    auto frame = OpenFrame(QStringLiteral("select id, v from mi order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(0, 1)).center());
    QGuiApplication::clipboard()->setText(QStringLiteral("1\tp\r\n2\tq\r\n3\tr\r\n"));
    testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
    frame->findChild<QAction*>(QStringLiteral("mnuPaste"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Answered() >= 1; }, 10000));
    QApplication::processEvents();
    ASSERT_EQ(boxes.Answered(), 1) << qPrintable(boxes.Texts.join(u'\n'));
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("BEFORE トリガー"))) << qPrintable(boxes.Texts[0]);
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("ほかに 2 件"))) << qPrintable(boxes.Texts[0]);
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(concat(id, v) order by id) from mi")), QStringLiteral("1a,101p,102q,103r"));
    // The three pasted records refuse; the row read from the table does not, and still shows itself.
    EXPECT_EQ(frame->Data()->value(frame->Data()->recordCount() - 1, 1).toString(), QStringLiteral("a"));
    int refused = 0;
    for (qsizetype r = 0; r < frame->Data()->recordCount(); ++r)
        refused += frame->Data()->rowRefusal(r).isEmpty() ? 0 : 1;
    EXPECT_EQ(refused, 3);
}

// --- a paste of several records stands whole or not at all ----------------------------------------

TEST_F(Issue144Grid, APasteThatOneRecordBreaksWritesNoneOrNamesWhatStands)
{
    struct TCase {
        const char* Engine;
        const char* Session;  // "autocommit", "manual" (autocommit off), "pending" (manual, a change open)
    } const cases[] = {
        {"InnoDB", "autocommit"}, {"InnoDB", "manual"}, {"InnoDB", "pending"}, {"MyISAM", "autocommit"}, {"MyISAM", "manual"},
    };
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE other (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO other VALUES (1, 'old')")), QString());
    for (const TCase& c : cases) {
        const QString session = QString::fromLatin1(c.Session);
        const bool keeps = QLatin1String(c.Engine) == QLatin1String("MyISAM");
        SCOPED_TRACE(std::string(c.Engine) + " " + c.Session);
        ASSERT_EQ(Server().Exec(QStringLiteral("DROP TABLE IF EXISTS pc")), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE pc (id INT PRIMARY KEY, v INT CHECK (v < 100)) ENGINE=%1")
                                    .arg(QLatin1String(c.Engine))),
                  QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO pc VALUES (1, 1), (2, 2)")), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("UPDATE other SET v = 'old'")), QString());
        m_conn.setAutocommit(session == QLatin1String("autocommit"));
        if (session == QLatin1String("pending"))
            m_conn.execute(QStringLiteral("UPDATE other SET v = 'PEND' WHERE id = 1"));
        G_Option.UpdateToCommit = session != QLatin1String("pending");
        auto frame = OpenFrame(QStringLiteral("select id, v from pc order by id"));
        auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(1, 1)).center());
        // The third record breaks the CHECK.
        QGuiApplication::clipboard()->setText(QStringLiteral("11\t1\r\n12\t2\r\n13\t500\r\n14\t4\r\n15\t5\r\n"));
        QString box;
        {
            testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK")});
            frame->findChild<QAction*>(QStringLiteral("mnuPaste"))->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 1; }, 10000));
            box = answers.Texts[0];
        }
        EXPECT_TRUE(box.contains(QStringLiteral("5 件のうち 3 件目"))) << qPrintable(box);
        EXPECT_TRUE(box.contains(QStringLiteral("CONSTRAINT"))) << qPrintable(box);
        EXPECT_TRUE(box.contains(QStringLiteral("3 件目より後の 2 件は送っていません"))) << qPrintable(box);
        const QString pasted = QStringLiteral("select ifnull(group_concat(id order by id), '-') from pc where id > 10");
        if (keeps) {
            // Nothing takes a MyISAM insert back: the server holds the first two, and the box
            // names exactly those.
            EXPECT_EQ(Scalar(pasted), QStringLiteral("11,12"));
            EXPECT_TRUE(box.contains(QStringLiteral("先に書き込んだ 2 件 (1, 2 件目)"))) << qPrintable(box);
            EXPECT_FALSE(box.contains(QStringLiteral("どのレコードも書き込んでいません"))) << qPrintable(box);
        } else {
            EXPECT_EQ(Scalar(pasted), QStringLiteral("-"));
            EXPECT_TRUE(box.contains(QStringLiteral("どのレコードも書き込んでいません"))) << qPrintable(box);
            if (session == QLatin1String("pending")) {
                EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select v from other"))->value(0, 0).toString(), QStringLiteral("PEND"));
            } else {
                // No transaction of the paste is left behind with the rows it wrote.
                EXPECT_EQ(Scalar(QStringLiteral("select count(*) from information_schema.innodb_trx where trx_mysql_thread_id = %1 "
                                                "and trx_rows_modified > 0")
                                     .arg(m_conn.threadId())),
                          QStringLiteral("0"));
            }
        }
        // A later COMMIT makes nothing of the paste stand that the box did not name.
        m_conn.commit();
        EXPECT_EQ(Scalar(pasted), keeps ? QStringLiteral("11,12") : QStringLiteral("-"));
        // The grid shows what the server holds.
        QStringList shown;
        for (qsizetype r = 0; r < frame->Data()->recordCount(); ++r)
            shown << frame->Data()->value(r, 0).toString();
        shown.sort();
        EXPECT_EQ(shown.join(u','), keeps ? QStringLiteral("1,11,12,2") : QStringLiteral("1,2"));
        EXPECT_EQ(frame->Data()->state(), db::DataSet::State::Browse);
        frame.reset();
        m_conn.rollback();
    }
}

// --- the delete question ---------------------------------------------------------------------------

TEST_F(Issue144Grid, TheDeleteQuestionAsksAboutEverySelectedRecord)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE dq (id INT PRIMARY KEY)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO dq SELECT seq FROM seq_1_to_6")), QString());
    auto frame = OpenFrame(QStringLiteral("select id from dq order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    const auto ask = [&] {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("Cancel")});
        QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
        return answers.Texts.value(0);
    };
    EXPECT_EQ(ask(), QStringLiteral("レコードを削除しますか？"));
    SelectRecords(grid, {0, 1, 2, 3, 4});
    ASSERT_EQ(grid->SelectedRows()->Count(), 5);
    EXPECT_EQ(ask(), QStringLiteral("選択されたレコードをすべて削除してよいですか？"));
    // Cancel deletes nothing.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from dq")), QStringLiteral("6"));
}

// --- views the grid cannot write through -----------------------------------------------------------

TEST_F(Issue144Grid, AViewTheServerWillNotWriteThroughRefusesTypingWithItsReason)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE hv (id INT PRIMARY KEY, v INT) WITH SYSTEM VERSIONING")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO hv VALUES (1, 1)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("UPDATE hv SET v = 2")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE VIEW sv AS SELECT * FROM hv FOR SYSTEM_TIME ALL")), QString());
    struct TCase {
        const char* Select;
        const char* Reason;
    } const cases[] = {
        // MariaDB's account view: its definer may only read the table behind it.
        {"select user, host from mysql.user order by user, host", "定義者"},
        // A view of a table's history, as the table read with the same clause is.
        {"select id, v from sv order by v", "FOR SYSTEM_TIME"},
    };
    m_conn.setAutocommit(false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Select);
        // What a write of the typed 9 would leave: an account with it (other tests make and drop
        // accounts meanwhile, so the accounts are not counted), or a row of the history.
        const QString written = QStringLiteral("select count(*) from mysql.user where '9' in (user, host)");
        const QString before = Scalar(written) + u'/' + Scalar(QStringLiteral("select group_concat(v) from hv for system_time all"));
        auto frame = OpenFrame(QString::fromLatin1(c.Select));
        auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
        testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        // No editor opens: the reason is known before anything is typed, and no box tells
        // another (a savepoint the engine lacks, a READ lock).
        EXPECT_FALSE(TypeIntoCell(grid, 0, 1, QStringLiteral("9")));
        EXPECT_EQ(boxes.Texts, QStringList());
        EXPECT_FALSE(frame->Data()->canModify());
        EXPECT_TRUE(frame->Data()->writeRefusal().contains(QString::fromUtf8(c.Reason)))
            << qPrintable(frame->Data()->writeRefusal());
        EXPECT_EQ(Scalar(written) + u'/' + Scalar(QStringLiteral("select group_concat(v) from hv for system_time all")), before);
        frame.reset();
        m_conn.rollback();
    }
}

// A view that joins two tables: the server names each column by its base table, so no key of
// the view names a row. Typing into it is refused with that reason, on the status bar, and
// nothing reaches the server.
TEST_F(Issue144Grid, AJoinViewRefusesTypingAndSaysItJoinsTables)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE ja (id INT PRIMARY KEY, x VARCHAR(10))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE jb (id INT PRIMARY KEY, y VARCHAR(10))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO ja VALUES (1, 'a1'), (2, 'a2')")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO jb VALUES (1, 'b1'), (2, 'b2')")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE VIEW jv AS SELECT ja.id, ja.x, jb.y FROM ja JOIN jb ON ja.id = jb.id")), QString());
    FakeMainWindow mainWindow;
    auto frame = OpenFrame(QStringLiteral("select id, x, y from jv order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    mainWindow.Status.clear();
    testsupport::DialogAnswers boxes([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(0, 1)).center());
    QTest::keyClicks(grid, QStringLiteral("z"));
    QApplication::processEvents();
    EXPECT_TRUE(mainWindow.Status.contains(QStringLiteral("結合したビュー"))) << qPrintable(mainWindow.Status);
    EXPECT_TRUE(mainWindow.Status.contains(QStringLiteral("ja, jb"))) << qPrintable(mainWindow.Status);
    EXPECT_EQ(boxes.Texts, QStringList());
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(concat(ja.x, jb.y) order by ja.id) from ja join jb using (id)")),
              QStringLiteral("a1b1,a2b2"));
}

// --- closing a result the memory budget cut -----------------------------------------------------

TEST_F(Issue144Grid, ClosingACutResultStopsItsStatementAtTheServer)
{
    // Past the first rows the server waits in SLEEP for every row: only a kill ends the statement.
    G_Option.ResultMemoryMB = 1;
    const QString marker = QStringLiteral("vlm144_%1").arg(m_conn.threadId());
    auto frame = OpenFrame(QStringLiteral("select seq, repeat('%1', 20) from seq_1_to_1000000000 "
                                          "where seq <= 50000 or sleep(600) = 1")
                               .arg(marker));
    ASSERT_TRUE(frame->Active());
    const QString running = QStringLiteral("select count(*) from information_schema.processlist where id = %1 "
                                           "and info like '%%%2%%' and state = 'User sleep'")
                                .arg(m_conn.threadId())
                                .arg(marker);
    // The idle reading drops the rows past the budget until the server sleeps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Scalar(running) == QLatin1String("1"); }, 30000));
    EXPECT_TRUE(frame->Data()->isDroppingRows());

    // A watchdog of the test's own ends the statement should the close wait for it.
    std::mutex closing;
    std::condition_variable closedSignal;
    bool closed = false;
    std::atomic<bool> watchdogKilled{false};
    const quint64 id = m_conn.threadId();
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(closing);
        if (!closedSignal.wait_for(lock, std::chrono::seconds(60), [&] { return closed; })) {
            testsupport::AdminSession admin;
            admin.Exec(QStringLiteral("KILL QUERY %1").arg(id));
            watchdogKilled = true;
        }
    });
    frame->Close();
    {
        std::lock_guard<std::mutex> lock(closing);
        closed = true;
    }
    closedSignal.notify_one();
    watchdog.join();
    EXPECT_FALSE(watchdogKilled) << "the close waited for the statement until the test killed it";
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from information_schema.processlist where info like '%%%1%%' "
                                    "and id <> connection_id()")
                         .arg(marker)),
              QStringLiteral("0"));
    // The session goes on.
    EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select 41 + 1"))->value(0, 0).toInt(), 42);
}

}  // namespace
