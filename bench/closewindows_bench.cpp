// Closing a connection window that has many table windows open: every one of them goes with it.
//   closewindows_bench --close N   opens the connection window in the main window, then the table
//                                  windows of t001..tN of VLM_BENCH_DB, closes the connection
//                                  window and prints the seconds of the close alone
//   closewindows_bench --keep N    the same up to the close, which it leaves out (the baseline of
//                                  a whole-process pair: the difference is the close)
// Both end with _Exit, so that neither pays for tearing down what the other keeps. The server
// comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER, VLM_TEST_PASSWORD.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/table/ftable.h"
#include "mainwin/fmain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "--close") != 0 && std::strcmp(argv[1], "--keep") != 0)) {
        std::fprintf(stderr, "usage: closewindows_bench --close|--keep N\n");
        return 2;
    }
    const bool close = std::strcmp(argv[1], "--close") == 0;
    const int count = std::atoi(argv[2]);
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmTable::Register();
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    // The main window's first activation asks for a logon; the connection comes from below.
    TfrmMain* main = ShowMainWindow();
    TfrmObject* w = TfrmObject::Create(main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                       socket.isEmpty() ? qEnvironmentVariable("VLM_TEST_HOST") : QString(),
                                       qEnvironmentVariableIntValue("VLM_TEST_PORT"), database, QStringLiteral("utf8mb4"), 0, {});
    if (!w) {
        std::fprintf(stderr, "closewindows_bench: no connection\n");
        std::_Exit(1);
    }
    QList<QPointer<QWidget>> opened;
    for (int i = 1; i <= count; ++i) {
        QWidget* form = w->OpenObject(otTable, database, QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), omDefine,
                                      false, 0, QString());
        if (form)
            opened << form;
        QApplication::processEvents();
    }
    if (opened.size() != count) {
        std::fprintf(stderr, "closewindows_bench: %d of %d windows opened\n", int(opened.size()), count);
        std::_Exit(1);
    }
    if (!close) {
        std::printf("windows=%d\n", count);
        std::fflush(stdout);
        std::_Exit(0);
    }
    QPointer<QMdiSubWindow> sub = w->SubWindow();
    QElapsedTimer t;
    t.start();
    sub->close();
    QDeadlineTimer deadline(120000);
    // No event loop runs here, so the windows' deferred deletions are sent by hand.
    while (sub && !deadline.hasExpired()) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double seconds = t.elapsed() / 1000.0;
    int left = 0;
    for (const QPointer<QWidget>& form : opened)
        left += form ? 1 : 0;
    std::printf("windows=%d close_seconds=%.3f left=%d subwindows=%d\n", count, seconds, left,
                int(main->findChild<QMdiArea*>()->subWindowList().size()));
    std::fflush(stdout);
    std::_Exit(left == 0 ? 0 : 1);
}
