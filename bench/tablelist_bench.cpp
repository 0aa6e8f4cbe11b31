// Opens the table picker on one schema and reports the time until its list is filled and shown.
//   tablelist_bench --once     one opening on VLM_BENCH_DB (both kinds listed, no find text); prints
//                              the wall seconds, the process's own CPU seconds and the rows listed
//   tablelist_bench --sql      prints the picker's catalog statement for that schema (for mysql -B)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "ui/ftablelist.h"
#include "support/control.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    if (argc > 1 && std::strcmp(argv[1], "--sql") == 0) {
        QString sql = TfrmTableList::TableListSQL(true, true, true);
        sql.replace(QStringLiteral(":OWNER"), QLatin1Char('\'') + database + QLatin1Char('\''));
        std::printf("%s\n", qPrintable(sql));
        return 0;
    }
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmObject* w = OpenSandboxWindow(database);
    w->show();
    QApplication::processEvents();
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    };
    double seconds = 0, cpu = 0;
    int rows = -1;
    const double cpuStart = cpuNow();
    QElapsedTimer clock;
    clock.start();
    // The first turn of the dialog's own event loop: the list is filled and the dialog shown.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        seconds = clock.nsecsElapsed() / 1e9;
        cpu = cpuNow() - cpuStart;
        if (dialog) {
            rows = testsupport::Control<QListWidget>(dialog, "lstTable")->count();
            dialog->reject();
        }
    });
    QStringList picked;
    TfrmTableList::ShowWindow(w, picked);
    std::printf("seconds=%.3f cpu=%.3f rows=%d\n", seconds, cpu, rows);
    delete w;
    VlSubFinalize();
    return rows >= 0 ? 0 : 2;
}
