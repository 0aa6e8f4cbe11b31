// The load-test window driving N users (VLM_BENCH_USERS, 100), each running the statements of a
// script file once (the file given as argument, one statement per ";" line), as the window's
// command grid holds them after スクリプト読み込み.
//   dbtest_bench FILE     prints seconds (from 実行 to the last user's end), users, done, and the
//                         interface thread's event-loop delay (p50, p99, max in ms, measured by a
//                         10 ms timer while the test runs)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD; the database from VLM_BENCH_DB. Runs on the offscreen platform.
#include "benchwindow.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "monitor/dbtesttext.h"
#include "mainwin/fmain.h"
#include "monitor/fdbtest.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dbtest_bench FILE\n");
        return 2;
    }
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dbtest_bench: cannot read %s\n", argv[1]);
        return 2;
    }
    const QStringList statements = ReadDBTestScript(QString::fromUtf8(file.readAll()));
    const int users = qEnvironmentVariableIsSet("VLM_BENCH_USERS") ? qEnvironmentVariableIntValue("VLM_BENCH_USERS")
                                                                   : 100;
    TfrmDBTest::Register();
    // The window lives in the main window as a user opens it (without one it closes itself).
    TfrmMain* main = ShowMainWindow();
    main->setAttribute(Qt::WA_DeleteOnClose);
    TfrmObject* owner = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"), main);
    if (!owner) {
        std::fprintf(stderr, "dbtest_bench: no connection\n");
        return 1;
    }
    testsupport::Control<QAction>(main, "actToolDBTest")->trigger();
    QPointer<TfrmDBTest> w = main->findChild<TfrmDBTest*>();
    if (!w) {
        std::fprintf(stderr, "dbtest_bench: the window did not open\n");
        return 1;
    }
    auto* grid = testsupport::Control<TvlStringGrid>(w, "grdCommand");
    grid->SetRowCount(int(statements.size()) + 2);
    // Cells written directly, the last through the edit path, which numbers the rows and enables 実行.
    for (int i = 0; i + 1 < statements.size(); ++i)
        grid->SetCells(1, i + 1, statements[i]);
    if (!statements.isEmpty())
        grid->SetEditText(1, int(statements.size()), statements.last());
    testsupport::Control<TvlNumEdit>(w, "txtSesCount")->setText(QString::number(users));
    testsupport::Control<QSpinBox>(w, "spnTime")->setValue(0);
    testsupport::Control<QCheckBox>(w, "chkError")->setChecked(true);

    std::vector<qint64> delays;
    QElapsedTimer beat;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        delays.push_back(std::max<qint64>(0, beat.elapsed() - 10));
        beat.restart();
    });
    QElapsedTimer clock;
    clock.start();
    testsupport::Control<QAction>(w, "actExec")->trigger();
    beat.start();
    probe.start();
    double seconds = -1;
    int done = 0;
    QString error;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const TDBTestRun* run = w->Run();
        if (run && run->Done() >= users) {
            seconds = clock.nsecsElapsed() / 1e9;
            done = run->Done();
            error = run->FirstError();
            // Quitting closes the windows.
            app.quit();
        }
    });
    poll.start();
    app.exec();
    probe.stop();
    std::sort(delays.begin(), delays.end());
    const auto pct = [&](double p) {
        return delays.empty() ? 0 : delays[std::min(delays.size() - 1, size_t(p * double(delays.size())))];
    };
    std::printf("seconds=%.3f users=%d done=%d delay_p50_ms=%lld delay_p99_ms=%lld delay_max_ms=%lld%s%s\n", seconds,
                users, done, (long long)pct(0.5), (long long)pct(0.99),
                (long long)(delays.empty() ? 0 : delays.back()), error.isEmpty() ? "" : " error=",
                qPrintable(error.simplified()));
    std::fflush(stdout);
    VlSubFinalize();
    return error.isEmpty() && seconds >= 0 ? 0 : 1;
}
