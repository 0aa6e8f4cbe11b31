// The test-data generator's values alone, with no statement and no server round trip: the rows
// of the insert-run benchmark (a sequence key, three random numbers, three random strings, a
// date, a list and a link), made in batches as a run makes them.
//   datagen_bench [ROWS]                 prints wall and CPU seconds, rows per second and peak
//                                        memory (KiB)
//   datagen_bench ROWS FILE              also writes the rows tab-separated to FILE (not timed),
//                                        for the LOAD DATA peer of bench/datagen.sh
//   datagen_bench ROWS insert            an insert run instead: the same rows sent as the
//                                        generator's run sends them (one multi-row INSERT of
//                                        escaped literals per batch of 5,000, a commit after
//                                        each) into table b, timed whole (bench/datagen_run.sh)
// The link table (column v of table l) is read from the sandbox, database VLM_BENCH_DB.
#include "datatools/datagenmodel.h"
#include "datatools/datagenvalues.h"

#include "core/vloption.h"
#include "db/connection.h"
#include "db/databaseerror.h"

#include "benchsupport.h"
#include "datagen_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>

namespace {

QByteArray Cell(const QVariant& V)
{
    if (V.isNull())
        return QByteArrayLiteral("\\N");
    if (V.typeId() == QMetaType::QDateTime)
        return V.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    return V.toString().toUtf8();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int batch = 5000;
    G_Option.UseUpperName = false;
    try {
        db::ConnectParams p = SandboxParams();
        p.database = qEnvironmentVariable("VLM_BENCH_DB");
        db::Connection connection;
        connection.open(p);
        TDataGenModel model = BenchModel(p.database);
        TLinkTables links;
        links.Open(model.Columns, connection);
        TRandomSource random(1);
        TValueGenerator gen(model, random, &links);
        std::vector<std::vector<QVariant>> values(batch);

        if (argc > 2 && QByteArray(argv[2]) == "insert") {
            connection.setAutocommit(false);
            const TStatementTemplate statement = model.BuildInsertSQL();
            QElapsedTimer t;
            t.start();
            qint64 buildNs = 0, execNs = 0;
            for (qint64 done = 0; done < rows;) {
                const int n = int(std::min<qint64>(batch, rows - done));
                std::vector<std::vector<QVariant>> rowsOfBatch{size_t(n)};
                for (int i = 0; i < n; ++i)
                    gen.GenerateValues(done + i, rowsOfBatch[size_t(i)]);
                QElapsedTimer b;
                b.start();
                const QByteArray sql = BuildInsertBatch(statement, rowsOfBatch, connection);
                buildNs += b.nsecsElapsed();
                b.restart();
                connection.executeRaw(sql);
                execNs += b.nsecsElapsed();
                connection.execute(QStringLiteral("commit"));
                done += n;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            std::printf("insert rows=%lld seconds=%.3f rows_per_s=%.0f build_seconds=%.3f server_seconds=%.3f peak_kib=%ld\n",
                        static_cast<long long>(rows), seconds, double(rows) / seconds, double(buildNs) / 1e9,
                        double(execNs) / 1e9, StatusKiB("VmHWM"));
            return 0;
        }
        QFile out;
        if (argc > 2) {
            out.setFileName(QString::fromLocal8Bit(argv[2]));
            if (!out.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
                return 1;
            }
        }
        qint64 generatedNs = 0;
        timespec cpu0{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        double cpuSeconds = 0;
        for (qint64 done = 0; done < rows;) {
            const int n = int(std::min<qint64>(batch, rows - done));
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i)
                gen.GenerateValues(done + i, values[size_t(i)]);
            generatedNs += t.nsecsElapsed();
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            cpuSeconds += double(cpu.tv_sec - cpu0.tv_sec) + double(cpu.tv_nsec - cpu0.tv_nsec) / 1e9;
            if (out.isOpen()) {
                QByteArray text;
                for (int i = 0; i < n; ++i) {
                    for (size_t k = 0; k < values[size_t(i)].size(); ++k) {
                        if (k)
                            text += '\t';
                        text += Cell(values[size_t(i)][k]);
                    }
                    text += '\n';
                }
                out.write(text);
            }
            done += n;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        }
        const double seconds = double(generatedNs) / 1e9;
        std::printf("generate rows=%lld seconds=%.3f cpu_seconds=%.3f rows_per_s=%.0f peak_kib=%ld\n",
                    static_cast<long long>(rows), seconds, cpuSeconds, double(rows) / seconds, StatusKiB("VmHWM"));
    } catch (const db::DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
