// Formatter and parser throughput on generated MySQL scripts.
//   sqlformat_bench [benchmark flags]            run the benchmarks
//   sqlformat_bench write-script FILE KB         write the script the formatter benchmark uses
//   sqlformat_bench format FILE [OUT]            format FILE once untimed, then once timed; prints
//                                                {"bytes":…,"seconds":…,"cpu_seconds":…,"out_bytes":…,
//                                                "out_sha1":…} and writes the output to OUT if given

#include "sqlformat_script.h"

#include "core/vloption.h"
#include "sqltext/vlformat.h"
#include "sqltext/vlsqlparse.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Measures the SQL formatter and the lenient parser on generated scripts, either under the
// benchmark library or as single command-line runs. main takes its own two subcommands first and
// hands every other command line to the library. The formatter benchmark and the format subcommand
// share DefaultFormat, and write-script uses the same generator as that benchmark, so their
// figures describe comparable work.
constexpr qsizetype kKB = 1024;
constexpr qsizetype kMB = 1024 * kKB;

TFormatOption DefaultFormat()
{
    TFormatOption o;
    o.Indent = 4;
    o.ItemTrans = 2;
    return o;
}

void BM_FormatSQL(benchmark::State& state)
{
    // Built before the loop, so generation stays out of the timing. Arg(5) asks the generator for
    // 5 * 1024 * 1024 = 5242880.
    const QString script = GenerateMySQLScript(state.range(0) * kMB);
    const TFormatOption option = DefaultFormat();
    qsizetype outSize = 0;
    for (auto _ : state) {
        const QString formatted = FormatSQL(script, option);
        outSize = formatted.size();
        // Makes the size observable, so the compiler can't discard the formatting as unused work.
        benchmark::DoNotOptimize(outSize);
    }
    state.SetBytesProcessed(state.iterations() * script.size());
    state.counters["out_MB"] = double(outSize) / double(kMB);
}
BENCHMARK(BM_FormatSQL)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParseSQLLenient(benchmark::State& state)
{
    int expectedTables = 0;
    const QString script = GenerateParserStatements(int(state.range(0)), &expectedTables);
    for (auto _ : state) {
        // Declared inside the loop so that each pass starts with empty lists and the count checked
        // below belongs to one parse; their construction is timed too.
        TvlParseList columns, tables, orderBy;
        QStringList where, groupBy, having;
        QString viewName;
        try {
            ParseSQL(script, columns, tables, orderBy, where, groupBy, having, QString(), viewName);
        } catch (const ESQLParseError&) {
            state.SkipWithError("the script did not parse to its end");
            // SkipWithError only marks the run as failed; the break is what ends the loop.
            break;
        }
        // A parse that stops early without throwing would look fast, so the table count must match
        // what the generator reported.
        if (tables.Count() != expectedTables) {
            state.SkipWithError("the parse missed tables");
            break;
        }
    }
    // One item is one requested statement. With 20000 and 40000 statements, a linear parser keeps
    // about the same items per second while its time doubles.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseSQLLenient)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "write-script") == 0) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        // The size is given in units of 1024: 5120 gives 5242880, the same request as the
        // benchmark's Arg(5).
        f.write(GenerateMySQLScript(std::atoll(argv[3]) * kKB).toUtf8());
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "format") == 0) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        const QByteArray bytes = f.readAll();
        const QString script = QString::fromUtf8(bytes);
        const TFormatOption option = DefaultFormat();
        // The untimed first pass takes one-time costs such as first memory use, so the timed pass
        // below runs warm.
        benchmark::DoNotOptimize(FormatSQL(script, option).size());
        const auto cpuNow = [] {
            timespec t{};
            // Process CPU time adds up all threads, so it can exceed the wall time if work runs in
            // parallel.
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        };
        QElapsedTimer clock;
        // CPU is read before the wall clock starts and again after it is read, so its interval
        // encloses the wall interval.
        const double cpu0 = cpuNow();
        clock.start();
        const QString formatted = FormatSQL(script, option);
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double cpuSeconds = cpuNow() - cpu0;
        // The output's digest lets the driver prove that a faster formatter writes the same text.
        const QByteArray out = formatted.toUtf8();
        if (argc == 4) {
            QFile o(QString::fromLocal8Bit(argv[3]));
            // A short write counts as failure too, not just an error return.
            if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate) || o.write(out) != out.size()) {
                std::fprintf(stderr, "cannot write %s\n", argv[3]);
                return 1;
            }
        }
        std::printf("{\"bytes\":%lld,\"seconds\":%.6f,\"cpu_seconds\":%.6f,\"out_bytes\":%lld,\"out_sha1\":\"%s\"}\n",
                    static_cast<long long>(bytes.size()), seconds, cpuSeconds, static_cast<long long>(out.size()),
                    QCryptographicHash::hash(out, QCryptographicHash::Sha1).toHex().constData());
        return 0;
    }
    // Reached when neither subcommand matched in name and argument count; Initialize takes the
    // library's own flags out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
