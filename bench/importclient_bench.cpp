// Imports one SQL file as the import window does and reports the time.
//   importclient_bench <database> <file> <log>   the option file, the window's argument list for
//                                                the connection's user and the run, waiting for
//                                                the client's end; prints wall seconds
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD; the client from the PATH. Exits 1 when the client failed or wrote anything.
#include "core/clientoptionfile.h"
#include "datatools/importcommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: importclient_bench <database> <file> <log>\n");
        return 2;
    }
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    TImportRequest request;
    request.Server = {socket.isEmpty() ? qEnvironmentVariable("VLM_TEST_HOST") : QString(),
                      unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT")), socket};
    request.Database = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer clock;
    clock.start();
    request.OptionFile = WriteClientOptionFile(qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"));
    const QString log = QString::fromLocal8Bit(argv[3]);
    const TImportResult r = RunImportClient(QStandardPaths::findExecutable(QStringLiteral("mariadb")),
                                            BuildImportArguments(request), QString::fromLocal8Bit(argv[2]), log);
    RemoveClientOptionFile(request.OptionFile);
    std::printf("seconds=%.3f exit=%d log=%lld\n", clock.nsecsElapsed() / 1e9, r.ExitCode,
                static_cast<long long>(QFileInfo(log).size()));
    return r.Started && !r.Crashed && r.ExitCode == 0 && QFileInfo(log).size() == 0 ? 0 : 1;
}
