// The program left alone: the main window with a connection window and an SQL window holding a
// large script, its editor focused, as a user leaves it to read. Prints the CPU the whole process
// took while nobody touched it, how often its threads woke, and (on standard error) the timers
// that woke it.
//   idle_bench FILE SECONDS
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD, the database from VLM_BENCH_DB. Run it on a real X server (bench/idle.sh
// starts one): the offscreen platform paints nothing.
#include "app/registerwindows.h"
#include "benchwindow.h"
#include "idlewatch.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "sqlexec/fsql.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// An event loop for a while, as the program's own waits for the user (QCoreApplication::quit
// would close the windows).
static void RunEventLoop(int Ms)
{
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: idle_bench FILE SECONDS\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int seconds = std::atoi(argv[2]);
    VlSubInitialize();
    RegisterWindows();
    TfrmMain* main = ShowMainWindow();
    G_Option.Encoding = 2;  // the script is UTF-8
    TfrmObject* w = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"), main);
    if (!w) {
        std::fprintf(stderr, "idle_bench: no connection\n");
        std::_Exit(1);
    }
    auto* sql = new TfrmSQL(w);
    sql->DropFiles({file});
    const qsizetype length = sql->Editor()->length();
    // As a user clicks into the text: the window active, the editor focused.
    main->activateWindow();
    QTest::qWaitForWindowActive(main);
    sql->Editor()->setFocus(Qt::MouseFocusReason);
    // Whatever opening set off (painting, the first lexing of the text) settles first.
    RunEventLoop(3000);
    if (QApplication::focusWidget() != sql->Editor())
        std::fprintf(stderr, "idle_bench: the focus is on %s\n",
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // The program's own event loop: QTest::qWait would poll and sleep in turns, which costs CPU
    // of its own.
    const TIdleUsage before = IdleUsageNow();
    TTimerCount timers;
    RunEventLoop(seconds * 1000);
    const TIdleUsage after = IdleUsageNow();
    const double used = after.CpuSeconds - before.CpuSeconds;
    std::printf("editor_bytes=%lld focused=%d idle_seconds=%d cpu_seconds=%.3f cpu_percent=%.3f wakeups_per_s=%.2f\n",
                static_cast<long long>(length), QApplication::focusWidget() == sql->Editor() ? 1 : 0, seconds, used,
                100.0 * used / seconds, double(after.Wakeups - before.Wakeups) / seconds);
    std::fprintf(stderr, "timers: %s\n", qPrintable(timers.Summary(seconds)));
    std::fprintf(stderr, "threads: %s\n", qPrintable(ThreadWakeupSummary(before, after, seconds)));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(length > 0 ? 0 : 1);
}
