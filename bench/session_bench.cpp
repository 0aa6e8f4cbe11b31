// The session window's list against the command-line client running the same process-list query.
//   session_bench --once      start, connect, open the session window, which fills its list
//                             once; prints the rows and the seconds the window took to open
//   session_bench --sql       prints the window's process-list query (for mariadb -B -e)
//   session_bench --hold N    opens N idle sessions on the sandbox, prints "held=N" and keeps them
//                             until its standard input closes
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in VLM_BENCH_HOME when set (the
// driver keeps one folder for all runs, as a user's settings stay from one start to the next),
// else in a scratch folder. Options are read as the program reads them: the secrets when needed.
#include "benchwindow.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "monitor/fsession.h"
#include "monitor/sessionsql.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

static int Hold(int Count)
{
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    p.host = qEnvironmentVariable("VLM_TEST_HOST");
    p.port = unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT"));
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    std::vector<std::unique_ptr<db::Connection>> held;
    held.reserve(size_t(Count));
    try {
        for (int i = 0; i < Count; ++i) {
            held.push_back(std::make_unique<db::Connection>());
            held.back()->open(p);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "session_bench: session %zu: %s\n", held.size(), e.what());
        return 2;
    }
    std::printf("held=%d\n", Count);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sql") == 0) {
        std::printf("%s\n", qPrintable(SessionListSQL(true, false)));
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--hold") == 0)
        return Hold(std::atoi(argv[2]));
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    if (const QByteArray kept = qgetenv("VLM_BENCH_HOME"); !kept.isEmpty()) {
        qputenv("XDG_CONFIG_HOME", kept);
        qputenv("XDG_DATA_HOME", kept);
    }
    QApplication app(argc, argv);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);
    TfrmObject* owner = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"));
    QElapsedTimer clock;
    clock.start();
    auto* w = new TfrmSession(owner);
    const double seconds = clock.nsecsElapsed() / 1e9;
    auto* list = testsupport::Control<TvlListView>(w, "lstSession");
    std::printf("seconds=%.3f rows=%d\n", seconds, list->topLevelItemCount());
    delete w;
    delete owner;
    VlSubFinalize();
    return 0;
}
