// The table and column browser's table list and the comment check, timed in one process.
//   field_bench --tables    ShowWindow on VLM_BENCH_DB: the schema list and the table list filled
//   field_bench --sql       prints the browser's table statement for VLM_BENCH_DB (for mysql -B)
//   field_bench --comment   the comment check of every routine of VLM_BENCH_DB, scripts by
//                           the routine window's own writer, as in the program
// Prints the wall seconds, the process's own CPU seconds and the rows. The server comes from
// VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and VLM_TEST_PASSWORD.
#include "benchwindow.h"
#include "connections/fcomment.h"
#include "connections/ffield.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "editors/routine/fsource.h"
#include "db/dataset.h"
#include "support/control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A settings folder kept from run to run (VLM_BENCH_HOME) makes every run but the first a
    // start as users see it; a fresh one writes every default setting first.
    QTemporaryDir temporary;
    const QString home = qEnvironmentVariable("VLM_BENCH_HOME", temporary.path());
    qputenv("XDG_CONFIG_HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    QApplication app(argc, argv);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--sql")) {
        std::printf("select table_name, table_type, table_comment from information_schema.tables where table_type in"
                    " ('BASE TABLE', 'SYSTEM VIEW','VIEW') and table_schema = '%s'\n",
                    qPrintable(database));
        return 0;
    }
    VlSubInitialize();
    // As the program starts: the secret service is asked only when a password is needed.
    LoadOptions(TOptionSecrets::WhenNeeded);
    TfrmObject* w = OpenSandboxWindow(database);
    int rows = 0;
    double seconds = 0;
    double cpu = 0;
    if (mode == QLatin1String("--tables")) {
        const double cpuStart = CpuNow();
        QElapsedTimer clock;
        clock.start();
        TfrmField* f = TfrmField::ShowWindow(*w, database, QString());
        seconds = clock.nsecsElapsed() / 1e9;
        cpu = CpuNow() - cpuStart;
        rows = testsupport::Control<QListWidget>(f, "lstTable")->count();
    } else if (mode == QLatin1String("--comment")) {
        TfrmSource::Register();
        QList<TCommentProgram> programs;
        db::DataSet& list = w->OpenSQL(QStringLiteral("select routine_name, routine_type from information_schema.routines"
                                                      " where routine_schema = :S order by routine_name"),
                                       {database});
        list.fetchAll();
        for (qsizetype r = 0; r < list.recordCount(); ++r)
            programs.append({list.value(r, 0).toString(), database, list.value(r, 1).toString(),
                             ObjectTypeCode(list.value(r, 1).toString()), {}});
        w->CloseSQL();
        const double cpuStart = CpuNow();
        QElapsedTimer clock;
        clock.start();
        TfrmComment* form = TfrmComment::Create(*w, programs);
        seconds = clock.nsecsElapsed() / 1e9;
        cpu = CpuNow() - cpuStart;
        rows = testsupport::Control<QTableWidget>(form, "grdComment")->rowCount();
    } else {
        std::fprintf(stderr, "field_bench: --tables, --sql or --comment\n");
        return 2;
    }
    std::printf("seconds=%.3f cpu=%.3f rows=%d\n", seconds, cpu, rows);
    delete w;
    VlSubFinalize();
    return 0;
}
