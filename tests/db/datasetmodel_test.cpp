/*
 * Exercises a Qt item model laid over a live data set, against a real table in each test. Edits
 * enter from both sides: through the model's setData, submit and revert, and directly on the data
 * set, after which the model's row count must follow. The first test covers block-wise fetching
 * and a rejected write; the second runs inserts, an abandoned append and a delete under Qt's model
 * tester.
 */
#include "dbfixture.h"

#include "db/dataset.h"
#include "db/datasetmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

TEST_F(DbTest, DataSetModel_FetchesInBlocksAndEdits)
{
    m_conn.execute(QStringLiteral("create table t (id int primary key, name varchar(20) unique)"));
    m_conn.execute(QStringLiteral("insert into t select seq, concat('n', seq) from seq_1_to_2500"));
    auto ds = m_conn.openDataSet(QStringLiteral("select id, name from t order by id"), db::FetchOptions{100, 0});
    db::DataSetModel model;
    // The model gets a raw pointer while ds keeps ownership; declaring ds first means the model is
    // destroyed before it.
    model.setDataSet(ds.get());
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.setFetchBlockSize(1000);
    model.fetchMore(QModelIndex());
    // The new block size applies to the next fetch: 100 rows already loaded plus 1000 gives 1100,
    // so zero-based row 1099 holds n1100.
    EXPECT_EQ(model.rowCount(), 1100);
    EXPECT_EQ(model.data(model.index(1099, 1)).toString(), QStringLiteral("n1100"));
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(model.setData(model.index(3, 1), QStringLiteral("四")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("四"));
    EXPECT_TRUE(model.submit());
    // Reads the row back through a separate query, proving submit reached the table and not just
    // the model's buffer.
    auto check = m_conn.openDataSet(QStringLiteral("select name from t where id = 4"));
    EXPECT_EQ(check->value(0, 0).toString(), QStringLiteral("四"));
    // The check above read the rest of the rows first; the model follows.
    EXPECT_EQ(model.rowCount(), 2500);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));

    QSignalSpy errors(&model, &db::DataSetModel::errorOccurred);
    // Row 0 already holds n1, so the unique index rejects this; setData still succeeds because the
    // conflict surfaces only on submit.
    ASSERT_TRUE(model.setData(model.index(5, 1), QStringLiteral("n1")));
    EXPECT_FALSE(model.submit());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).value<db::DatabaseError>().errorNumber(), 1062u);
    // The failed submit leaves the edit pending, and revert restores n6.
    model.revert();
    EXPECT_EQ(model.data(model.index(5, 1)).toString(), QStringLiteral("n6"));

    EXPECT_TRUE(model.data(model.index(0, 0), db::DataSetModel::IsNullRole).isValid());
    ds->setRecNo(0);
    ds->deleteRecord();
    EXPECT_EQ(model.rowCount(), 2499);
}

TEST_F(DbTest, DataSetModel_StaysConsistentThroughEdits)
{
    m_conn.execute(QStringLiteral("create table t (id int auto_increment primary key, name varchar(20))"));
    m_conn.execute(QStringLiteral("insert into t (name) select concat('n', seq) from seq_1_to_50"));
    auto ds = m_conn.openDataSet(QStringLiteral("select id, name from t order by id"));
    db::DataSetModel model;
    model.setDataSet(ds.get());
    // Created after the reset: the tester calls fetchMore() while a reset is still in flight.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds->setRecNo(10);
    // The new record takes zero-based row 10, which the edit below addresses.
    ds->insert();
    EXPECT_EQ(model.rowCount(), 51);
    ASSERT_TRUE(model.setData(model.index(10, 1), QStringLiteral("挿入")));
    EXPECT_TRUE(model.submit());
    // The AUTO_INCREMENT value came back into the record.
    EXPECT_GT(model.data(model.index(10, 0)).toInt(), 50);
    // Adds a 52nd row that revert must remove again, returning to 51.
    ds->append();
    model.revert();
    EXPECT_EQ(model.rowCount(), 51);
    ds->setRecNo(0);
    ds->deleteRecord();
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("n2"));
}
