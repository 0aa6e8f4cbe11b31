// Re-creates a table through the table window after a moved column and reports the time.
//   recreate_bench <table> <column>   opens the table window on VLM_BENCH_DB.<table>, moves
//                                     <column> one place up with the window's command and
//                                     compiles with BackupData on (no preview, the execution
//                                     window closing by itself); prints the wall seconds of the
//                                     compile, the process's own CPU seconds during it and the
//                                     number of messages shown (0 after a clean run)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "app/registerwindows.h"
#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/table/ftable.h"
#include "support/control.h"
#include "ui/vlgrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: recreate_bench <table> <column>\n");
        return 2;
    }
    const QString table = QString::fromLocal8Bit(argv[1]);
    const QString column = QString::fromLocal8Bit(argv[2]);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    G_Option.ShowDDL = false;
    G_Option.CloseDDL = true;
    G_Option.BackupData = true;
    G_Option.SaveBeforeSrc = G_Option.SaveAfterSrc = false;
    RegisterWindows();
    TfrmObject* w = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"));
    auto* t = qobject_cast<TfrmTable*>(w->OpenObject(otTable, qEnvironmentVariable("VLM_BENCH_DB"), table, omDefine, false, 0, QString()));
    if (!t) {
        std::fprintf(stderr, "recreate_bench: no window for %s\n", argv[1]);
        return 2;
    }
    auto* grid = testsupport::Control<TvlStringGrid>(t, "grdColumn");
    int row = -1;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (grid->Cells(TfrmTable::colName, r) == column)
            row = r;
    if (row < 2) {
        std::fprintf(stderr, "recreate_bench: no column %s to move up\n", argv[2]);
        return 2;
    }
    grid->FocusCell(TfrmTable::colName, row);
    testsupport::Control<QAction>(t, "actColUp")->trigger();
    // Any message means the run did not go as it should: it is counted and answered.
    int messages = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        ++messages;
        // What went wrong is named where the driver keeps the run's errors.
        if (auto* text = box->findChild<QLabel*>(QStringLiteral("Message")))
            std::fprintf(stderr, "recreate_bench: message: %s\n", text->text().toUtf8().constData());
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("OK") || b->objectName() == QLatin1String("Yes"))
                b->click();
    });
    answer.start(20);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (TfrmDDLExec* d = TfrmDDLExec::Current(); d && TfrmDDLExec::ErrorCount() > 0)
            d->close();
    });
    closer.start(50);
    const auto cpuNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + ts.tv_nsec / 1e9;
    };
    const double cpuStart = cpuNow();
    QElapsedTimer clock;
    clock.start();
    testsupport::Control<QAction>(t, "actCompile")->trigger();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuNow() - cpuStart;
    std::printf("seconds=%.3f cpu=%.3f messages=%d errors=%d\n", seconds, cpu, messages, TfrmDDLExec::ErrorCount());
    t->SetModified(false);
    delete w;
    VlSubFinalize();
    return messages == 0 ? 0 : 1;
}
