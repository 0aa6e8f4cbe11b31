// Exports one database as the export window's foreground run does and reports the time.
//   dumpexport_bench <database> <file>   the option file, the argument list of the window's
//                                        defaults (kind 1) and the run with its messages passed
//                                        line by line; prints wall seconds, the file's size and
//                                        the program's own peak memory (the dump program's apart)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD; the dump program from the PATH. Exits 1 when the run failed.
#include "core/clientoptionfile.h"
#include "datatools/dumpcommand.h"
#include "datatools/dumprunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: dumpexport_bench <database> <file>\n");
        return 2;
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mariadb-dump"));
    const QString file = QString::fromLocal8Bit(argv[2]);
    TDumpRequest request;
    request.Mode = 1;
    request.Databases = {QString::fromLocal8Bit(argv[1])};
    TExpOption& o = request.Options;
    o.TableData = o.TableDefine = o.Trigger = o.DropTable = o.CreateDb = true;
    const TDumpServer server{qEnvironmentVariable("VLM_TEST_SOCKET").isEmpty() ? qEnvironmentVariable("VLM_TEST_HOST")
                                                                               : QString(),
                             unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT")),
                             qEnvironmentVariable("VLM_TEST_SOCKET")};
    QElapsedTimer clock;
    clock.start();
    const QString options = WriteClientOptionFile(qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"));
    qsizetype messages = 0;
    const TDumpResult r = RunDumpForeground(tool, BuildDumpRuns(options, server, request), file,
                                            [&messages](const QString&) { ++messages; });
    RemoveClientOptionFile(options);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("seconds=%.3f bytes=%lld messages=%lld self_peak_mib=%.1f self_cpu_s=%.2f\n", clock.nsecsElapsed() / 1e9,
                static_cast<long long>(QFileInfo(file).size()), static_cast<long long>(messages), self.ru_maxrss / 1024.0,
                double(self.ru_utime.tv_sec + self.ru_stime.tv_sec) + (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6);
    return r.Succeeded ? 0 : 1;
}
