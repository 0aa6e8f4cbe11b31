// Grid edits reach exactly the row the user sees: the result-data frame of the SQL window on the
// sandbox, its grid driven by keys and clicks, the tables in a database other than the login one.
#include "sqlexec/gridframefixture.h"

#include "../ui/fakes.h"
#include "core/vloption.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/server.h"
#include "ui/vldbgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::Control;

namespace {

class Issue55GridEdit : public GridFrameTest {
protected:
    void SetUp() override
    {
        GridFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Columns wide enough to be clicked one by one.
        G_Option.DataColWidthV = 20;
        m_main.show();
    }

    // The objects live in a database of their own, named in every statement.
    QString Db() const { return m_other.Name(); }
    void Exec(const QString& SQL) { ASSERT_EQ(Server().Exec(SQL.arg(Db())), QString()) << qPrintable(SQL); }
    std::unique_ptr<TfraData> Open(const QString& SQL) { return OpenFrame(SQL.arg(Db())); }
    QString Rows(const QString& SQL) { return Scalar(SQL.arg(Db())); }

    FakeMainWindow m_main;
    testsupport::ScratchDatabase m_other{QStringLiteral("vlm_ge")};
};

}  // namespace

// Rows (1, 1.5) and (1, 2.5) of a table without a key: the FLOAT takes part in the match, so the
// edit and the delete of the second row reach the second row only.
TEST_F(Issue55GridEdit, KeylessRowsWithAFloatChangeOnlyTheRowShown)
{
    Exec(QStringLiteral("CREATE TABLE %1.f (a INT, b FLOAT)"));
    Exec(QStringLiteral("INSERT INTO %1.f VALUES (1, 1.5), (1, 2.5), (1, 0.1)"));
    auto frame = Open(QStringLiteral("select a, b from %1.f order by b"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    ASSERT_TRUE(frame->Data()->canModify());

    ASSERT_TRUE(TypeIntoCell(grid, 2, 0, QStringLiteral("9")));
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(a, ':', b order by b) from %1.f")), QStringLiteral("1:0.1,1:1.5,9:2.5"));
    // 0.1 is no exact FLOAT: the value read back still finds its row.
    ASSERT_TRUE(TypeIntoCell(grid, 0, 0, QStringLiteral("7")));
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(a, ':', b order by b) from %1.f")), QStringLiteral("7:0.1,1:1.5,9:2.5"));

    frame->Data()->setRecNo(1);
    testsupport::AnswerWith(QStringLiteral("OK"));
    QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(a, ':', b order by b) from %1.f")), QStringLiteral("7:0.1,9:2.5"));
}

// Rows that the columns shown do not tell apart (equal rows, FLOATs shown rounded alike): the
// edit and the delete change nothing, and the user is told.
TEST_F(Issue55GridEdit, KeylessMatchOfTwoRowsChangesNothingAndSaysSo)
{
    Exec(QStringLiteral("CREATE TABLE %1.f (a INT, b FLOAT)"));
    Exec(QStringLiteral("INSERT INTO %1.f VALUES (1, 1.2345678), (1, 1.2345679), (2, 5), (2, 5)"));
    auto frame = Open(QStringLiteral("select a, b from %1.f order by a, b"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    const QString before = Rows(QStringLiteral("select group_concat(a, ':', b order by a, b) from %1.f"));

    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    ASSERT_TRUE(TypeIntoCell(grid, 0, 0, QStringLiteral("9")));
    EXPECT_TRUE(seen.contains(QStringLiteral("特定できない"))) << qPrintable(seen);
    frame->Data()->cancel();
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(a, ':', b order by a, b) from %1.f")), before);

    frame->Data()->setRecNo(3);
    {
        // The question, then the answer why nothing was deleted.
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
        QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("特定できない"))) << qPrintable(answers.Texts[1]);
    }
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(a, ':', b order by a, b) from %1.f")), before);
}

// A self-join shows the table twice and a result without the key shows no table row: both are
// read-only at once, say why in the status bar, and no key or click changes a row.
TEST_F(Issue55GridEdit, SelfJoinAndResultWithoutTheKeyAreReadOnlyAndSayWhy)
{
    Exec(QStringLiteral("CREATE TABLE %1.p (id INT PRIMARY KEY, v VARCHAR(10))"));
    Exec(QStringLiteral("INSERT INTO %1.p VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    Exec(QStringLiteral("CREATE TABLE %1.s (id INT PRIMARY KEY, grp INT, v VARCHAR(10))"));
    Exec(QStringLiteral("INSERT INTO %1.s VALUES (1, 1, 'x'), (2, 1, 'x'), (3, 2, 'y')"));
    struct Case {
        const char* Name;
        const char* Select;
        int Column;           // the cell typed into, on the first record
        const char* Reason;   // a part of the status text
    };
    const Case cases[] = {
        {"self-join", "select x.id, x.v, y.id, y.v from %1.p x join %1.p y on y.id = x.id + 1", 3, "複数回"},
        {"key not selected", "select grp, v from %1.s where id = 2", 1, "キー列 (id)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_main.Status.clear();
        auto frame = Open(QString::fromLatin1(c.Select));
        auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
        EXPECT_FALSE(frame->Data()->canModify());
        EXPECT_TRUE(m_main.Status.contains(QString::fromUtf8(c.Reason))) << qPrintable(m_main.Status);
        EXPECT_FALSE(Control<QToolButton>(frame.get(), "btnDel")->isEnabled());
        EXPECT_FALSE(Control<QToolButton>(frame.get(), "btnIns")->isEnabled());
        EXPECT_FALSE(TypeIntoCell(grid, 0, c.Column, QStringLiteral("z")));
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    }
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(id, v order by id) from %1.p")), QStringLiteral("1a,2b,3c"));
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(id, grp, v order by id) from %1.s")), QStringLiteral("11x,21x,32y"));
}

// A result longer than the first block is not read whole at open to learn whether it can be
// written; its rest comes in idle time, and the first change decides: refused with the reason,
// the grid read-only after.
TEST_F(Issue55GridEdit, LongResultWithoutTheKeyRefusesAtTheFirstChange)
{
    Exec(QStringLiteral("CREATE TABLE %1.s (id INT PRIMARY KEY, grp INT, v VARCHAR(10))"));
    Exec(QStringLiteral("INSERT INTO %1.s SELECT seq, seq % 3, 'x' FROM seq_1_to_3000"));
    m_main.Status.clear();
    auto frame = Open(QStringLiteral("select grp, v from %1.s order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    EXPECT_FALSE(m_main.Status.contains(QStringLiteral("キー列 (id)"))) << qPrintable(m_main.Status);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->Data()->canFetchMore(); }));
    EXPECT_FALSE(TypeIntoCell(grid, 0, 1, QStringLiteral("z")));
    EXPECT_TRUE(m_main.Status.contains(QStringLiteral("キー列 (id)"))) << qPrintable(m_main.Status);
    EXPECT_FALSE(frame->Data()->canModify());
    EXPECT_FALSE(TypeIntoCell(grid, 1, 1, QStringLiteral("z")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from %1.s where v <> 'x'")), QStringLiteral("0"));
}

// The key is found by the columns' origin and alias, not by their labels: a label that names
// another column, and the same table joined under one alias, still write the row shown.
TEST_F(Issue55GridEdit, KeyIsTakenByOriginNotByLabel)
{
    Exec(QStringLiteral("CREATE TABLE %1.p (id INT PRIMARY KEY, v VARCHAR(10))"));
    Exec(QStringLiteral("INSERT INTO %1.p VALUES (1, 'a'), (2, 'b')"));
    Exec(QStringLiteral("CREATE TABLE %1.q (id INT PRIMARY KEY, p_id INT)"));
    Exec(QStringLiteral("INSERT INTO %1.q VALUES (1, 2), (2, 1)"));
    auto frame = Open(QStringLiteral("select x.v as id, x.id as v, q.id as qid from %1.p x join %1.q on q.p_id = x.id order by q.id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    ASSERT_TRUE(frame->Data()->canModify());
    ASSERT_TRUE(TypeIntoCell(grid, 0, 0, QStringLiteral("B2")));
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(id, v order by id) from %1.p")), QStringLiteral("1a,2B2"));
    // The other table's column stays read-only.
    TypeIntoCell(grid, 0, 2, QStringLiteral("5"));
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(id, p_id order by id) from %1.q")), QStringLiteral("12,21"));
}

// The grid's update mode chooses how a write names its row: "KeyOnly" by the key alone, so an
// edit or delete goes through when another session changed a column the user did not touch;
// "All" by every column shown as well, so the same write is refused. A table without a key is
// matched by every column whatever the mode, and any write stands only when the server finds
// exactly one row. Judged by the rows at the server, the writing session left without a
// transaction, and a same-named decoy in the login database left alone.
TEST_F(Issue55GridEdit, Issue149_UpdateModeChoosesHowTheRowIsNamed)
{
    struct Case {
        const char* Name;
        const char* Mode;
        bool Keyed;
        const char* Other;  // what another session does after the grid has read the rows
        bool Delete;        // delete record 1, else type A2 into its column a
        bool Refused;       // the write is refused: no row found as named
        const char* Rows;   // the table afterwards
    };
    const char* changeB1 = "UPDATE %1.t SET b = 11 WHERE id = 1";
    const Case cases[] = {
        {"key only: edit after another column changed", "KeyOnly", true, changeB1, false, false, "1:A2:11,2:b:20"},
        {"key only: delete after another column changed", "KeyOnly", true, changeB1, true, false, "2:b:20"},
        {"key only: edit of a row deleted meanwhile", "KeyOnly", true, "DELETE FROM %1.t WHERE id = 1", false, true, "2:b:20"},
        {"all columns: edit refused", "All", true, changeB1, false, true, "1:a:11,2:b:20"},
        {"all columns: delete refused", "All", true, changeB1, true, true, "1:a:11,2:b:20"},
        {"all columns: another row changed", "All", true, "UPDATE %1.t SET b = 21 WHERE id = 2", false, false,
         "1:A2:10,2:b:21"},
        {"keyless under key only: edit refused", "KeyOnly", false, changeB1, false, true, "1:a:11,2:b:20"},
        {"keyless under key only: delete refused", "KeyOnly", false, changeB1, true, true, "1:a:11,2:b:20"},
    };
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, a VARCHAR(10), b INT)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO t VALUES (1, 'a', 10), (2, 'b', 20)")), QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Exec(QStringLiteral("DROP TABLE IF EXISTS %1.t"));
        Exec(c.Keyed ? QStringLiteral("CREATE TABLE %1.t (id INT PRIMARY KEY, a VARCHAR(10), b INT)")
                     : QStringLiteral("CREATE TABLE %1.t (id INT, a VARCHAR(10), b INT)"));
        Exec(QStringLiteral("INSERT INTO %1.t VALUES (1, 'a', 10), (2, 'b', 20)"));
        G_Option.GridUpdateMode = QString::fromLatin1(c.Mode);
        auto frame = Open(QStringLiteral("select id, a, b from %1.t order by id"));
        auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
        ASSERT_TRUE(frame->Data()->canModify());
        Exec(QString::fromLatin1(c.Other));
        QStringList seen;
        {
            testsupport::DialogAnswers answers([&](QWidget* Dialog) {
                seen << testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            });
            if (c.Delete) {
                frame->Data()->setRecNo(0);
                QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
            } else {
                ASSERT_TRUE(TypeIntoCell(grid, 0, 1, QStringLiteral("A2")));
            }
        }
        // The delete asks first; a refused write then says that the row was not found.
        ASSERT_EQ(seen.size(), int(c.Delete) + int(c.Refused)) << qPrintable(seen.join(u'|'));
        if (c.Refused)
            EXPECT_TRUE(seen.last().contains(QStringLiteral("見つかりません"))) << qPrintable(seen.last());
        if (frame->Data()->state() != db::DataSet::State::Browse)
            frame->Data()->cancel();
        const QString rows = Rows(QStringLiteral("select group_concat(id, ':', a, ':', b order by id) from %1.t"));
        EXPECT_EQ(rows, QString::fromLatin1(c.Rows));
        // An edit that went through shows the row as the server holds it, the other session's
        // change included.
        if (!c.Delete && !c.Refused)
            EXPECT_EQ(frame->Data()->value(0, 2).toString(), rows.section(u',', 0, 0).section(u':', 2));
        EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from information_schema.innodb_trx where trx_mysql_thread_id = ")
                                 + QString::number(frame->Data()->connection()->threadId())),
                  QStringLiteral("0"));
    }
    EXPECT_EQ(Server().Value(QStringLiteral("select group_concat(id, ':', a, ':', b order by id) from t")),
              QStringLiteral("1:a:10,2:b:20"));
}

// Typing into the last record and leaving it downwards appends a record; a click on another
// record then drops that untouched record instead of writing a row of NULLs (a table without a
// key or a NOT NULL column would take one silently).
TEST_F(Issue55GridEdit, Issue118_UntouchedAppendedRecordIsDroppedByAClick)
{
    Exec(QStringLiteral("CREATE TABLE %1.n (a INT, b VARCHAR(10))"));
    Exec(QStringLiteral("INSERT INTO %1.n VALUES (1, 'a'), (2, 'b')"));
    auto frame = Open(QStringLiteral("select a, b from %1.n order by a"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    testsupport::DialogAnswers answers([](QWidget* Dialog) {
        ADD_FAILURE() << qPrintable(testsupport::MessageText(Dialog));
        testsupport::ClickButton(Dialog, QStringLiteral("OK"));
    });
    ASSERT_TRUE(TypeIntoCell(grid, 1, 1, QStringLiteral("bb")));
    ASSERT_EQ(grid->DataModel()->rowCount(), 3);  // the appended record
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(0, 1)).center());
    EXPECT_EQ(Rows(QStringLiteral("select group_concat(concat_ws(':', a, b) order by a) from %1.n")), QStringLiteral("1:a,2:bb"));
    EXPECT_EQ(grid->DataModel()->rowCount(), 2);
    EXPECT_EQ(frame->Data()->recNo(), 0);

    // One inserted above the record clicked: the click lands on the record it was shown on.
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(grid->DataModel()->rowCount(), 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(2, 1)).center());
    EXPECT_EQ(grid->DataModel()->rowCount(), 2);
    EXPECT_EQ(frame->Data()->value(1).toString(), QStringLiteral("bb"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from %1.n")), QStringLiteral("2"));
}
