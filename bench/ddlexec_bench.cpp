// Runs a statement file through the statement execution window and reports the time.
//   ddlexec_bench <file>   the file's lines as the window's statement list (a line ";" ends a
//                          statement), the window shown with its log; prints wall seconds, the
//                          process's own CPU seconds during the run, statements and failures
// The server and database come from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT),
// VLM_TEST_USER, VLM_TEST_PASSWORD and VLM_BENCH_DB. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ddlexec_bench <statement file>\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ddlexec_bench: cannot read %s\n", argv[1]);
        return 2;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    G_Option.CloseDDL = true;
    TfrmObject* w = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"));
    int statements = 0;
    for (const QString& line : lines)
        statements += line == QLatin1String(";") ? 1 : 0;
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    };
    const double cpuStart = cpuNow();
    QElapsedTimer clock;
    clock.start();
    TfrmDDLExec::ShowWindow(w, lines, false);
    TfrmDDLExec::WaitProc();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuNow() - cpuStart;
    std::printf("seconds=%.3f cpu=%.3f statements=%d errors=%d\n", seconds, cpu, statements, TfrmDDLExec::ErrorCount());
    delete w;
    VlSubFinalize();
    return 0;
}
