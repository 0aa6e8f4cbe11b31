// Deletes records one by one through a db::DataSet holding a large result and weighs the
// client's work against the server's: the same DELETE statements are timed on their own over
// the same session, and every change is rolled back.
//   dataset_delete_bench [rows] [deletes]        (defaults 1000000 and 10000)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD (eval "$(scripts/sandbox env)"). A scratch database is made and dropped.
// Also reported: bookmark look-ups after the deletes, and the memory of the rows against the
// size of their text (as `mysql -B` writes it: each value and one separator).
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"

#include "benchsupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

struct DataSetPass {
    double seconds = 0;
    double lookupMicros = 0;
    QList<QByteArray> statements;
};

// Deletes the records at `positions` (taken in turn, each counted among the records left) and
// then looks up bookmarks of records that stayed.
static DataSetPass deleteThroughDataSet(db::Connection& c, const std::vector<qsizetype>& positions, bool keep)
{
    DataSetPass pass;
    std::unique_ptr<db::DataSet> ds = c.openDataSet(QStringLiteral("select * from d"));
    // Bookmarks of every 97th record, before the deletes change positions.
    QList<QByteArray> marks;
    for (qsizetype r = 0; r < ds->recordCount(); r += 97)
        marks << ds->bookmark(r);
    QElapsedTimer clock;
    clock.start();
    for (qsizetype p : positions) {
        ds->setRecNo(p);
        ds->deleteRecord();
        if (keep)
            pass.statements << c.encode(ds->lastStatement());
    }
    pass.seconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    qsizetype found = 0;
    for (const QByteArray& m : std::as_const(marks))
        found += ds->bookmarkRow(m) >= 0;
    pass.lookupMicros = clock.nsecsElapsed() / 1e3 / double(marks.size());
    if (found < marks.size() - qsizetype(positions.size()))
        std::fprintf(stderr, "dataset_delete_bench: %lld bookmarks lost\n", static_cast<long long>(marks.size() - found));
    c.rollback();
    return pass;
}

static double deleteDirectly(db::Connection& c, const QList<QByteArray>& statements)
{
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& sql : statements)
        c.executeRaw(sql);
    const double seconds = clock.nsecsElapsed() / 1e9;
    c.rollback();
    return seconds;
}

int main(int argc, char** argv)
{
    const qsizetype rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const qsizetype deletes = argc > 2 ? std::atoll(argv[2]) : 10000;
    const QString database = QStringLiteral("vlm_del_bench_%1").arg(QRandomGenerator::global()->bounded(1u << 30));
    db::Connection c;
    try {
        c.open(SandboxParams());
        c.execute(QStringLiteral("create database `%1` character set utf8mb4").arg(database));
        c.execute(QStringLiteral("use `%1`").arg(database));
        c.execute(QStringLiteral(
            "create table d (id int primary key, qty int, price decimal(12,2), code varchar(20),"
            " name varchar(60), made datetime)"));
        c.execute(QStringLiteral(
            "insert into d select seq, seq % 1000, (seq % 100000) / 100, concat('C', lpad(seq, 9, '0')),"
            " concat('品名 ', seq, ' テスト'), '2024-01-01 00:00:00' + interval seq second from seq_1_to_%1").arg(rows));
        c.setAutocommit(false);

        // Positions spread over the whole set, in no order, each valid among the records left.
        std::vector<qsizetype> positions;
        QRandomGenerator random(13);
        for (qsizetype i = 0; i < deletes; ++i)
            positions.push_back(qsizetype(random.bounded(quint64(rows - i))));

        // Memory of the rows: the process's growth while one data set holds them all.
        const long rssBefore = StatusKiB("VmRSS");
        qsizetype textBytes = 0, storeBytes = 0;
        long rssHeld = 0;
        {
            std::unique_ptr<db::DataSet> ds = c.openDataSet(QStringLiteral("select * from d"));
            rssHeld = StatusKiB("VmRSS");
            storeBytes = ds->memoryBytes();
            for (qsizetype r = 0; r < ds->recordCount(); ++r) {
                for (int f = 0; f < ds->fieldCount(); ++f)
                    textBytes += ds->bytes(r, f).size() + 1;
            }
        }

        DataSetPass best = deleteThroughDataSet(c, positions, true);
        const QList<QByteArray> statements = best.statements;
        double direct = deleteDirectly(c, statements);
        for (int run = 0; run < 2; ++run) {
            const DataSetPass pass = deleteThroughDataSet(c, positions, false);
            if (pass.seconds < best.seconds)
                best.seconds = pass.seconds;
            best.lookupMicros = std::min(best.lookupMicros, pass.lookupMicros);
            direct = std::min(direct, deleteDirectly(c, statements));
        }
        c.execute(QStringLiteral("drop database `%1`").arg(database));

        const double client = best.seconds - direct;
        std::printf("rows %lld, deletes %lld (best of 3, rolled back)\n", static_cast<long long>(rows),
                    static_cast<long long>(deletes));
        std::printf("DataSet::deleteRecord total  %.3f s  (%.1f us each)\n", best.seconds, best.seconds * 1e6 / double(deletes));
        std::printf("server DELETEs on their own  %.3f s  (%.1f us each)\n", direct, direct * 1e6 / double(deletes));
        std::printf("client's share               %.3f s  (%.1f us each) = %.2f x the server's (goal <= 1)\n",
                    client, client * 1e6 / double(deletes), client / direct);
        std::printf("bookmark look-up after the deletes: %.2f us each\n", best.lookupMicros);
        std::printf("memory: text %.1f MiB; row store %.1f MiB = %.2f x text; process growth %.1f MiB = %.2f x text (goal <= 1.5)\n",
                    double(textBytes) / 1048576.0, double(storeBytes) / 1048576.0, double(storeBytes) / double(textBytes),
                    double(rssHeld - rssBefore) / 1024.0, double(rssHeld - rssBefore) * 1024.0 / double(textBytes));
        return 0;
    } catch (const db::DatabaseError& e) {
        std::fprintf(stderr, "dataset_delete_bench: %s\n", e.what());
        if (c.isOpen())
            c.execute(QStringLiteral("drop database if exists `%1`").arg(database));
        return 1;
    }
}
