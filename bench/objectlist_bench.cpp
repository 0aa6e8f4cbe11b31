// Fills a connection window's object list with the tables of one database and reports the time.
//   objectlist_bench --once     one fill of the TABLE node of VLM_BENCH_DB, the window shown and the
//                               options at their defaults (progress repaints on); prints the wall
//                               seconds, the process's own CPU seconds during the fill, and rows
//   objectlist_bench --sql      prints the catalog statement of that fill (for mysql -B)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "connections/objectcatalog.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTemporaryDir>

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
        std::printf("%s\n", qPrintable(BuildObjectListSQL(BuildSchemaClause(database, 0, {}), QStringLiteral("%"),
                                                          QStringLiteral("TABLE"), false, {})));
        return 0;
    }
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts; the scratch settings folder is empty: every option at its default
    TfrmObject* w = OpenSandboxWindow(database);
    TvlTreeView* lstTree = testsupport::Control<TvlTreeView>(w, "lstTree");
    TvlListView* lstObject = testsupport::Control<TvlListView>(w, "lstObject");
    QTreeWidgetItem* tables = TablesNode(w, database);
    if (!tables) {
        std::fprintf(stderr, "objectlist_bench: database %s not in the tree\n", qPrintable(database));
        return 2;
    }
    w->show();
    QApplication::processEvents();  // the first paint
    {
        // Selected without the tree's delayed change handler, so the one fill is the timed one.
        const QSignalBlocker quiet(lstTree);
        lstTree->setCurrentItem(tables);
    }
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    };
    const double cpuStart = cpuNow();
    QElapsedTimer clock;
    clock.start();
    w->ShowObject(false);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuNow() - cpuStart;
    std::printf("seconds=%.3f cpu=%.3f rows=%d progress=%d\n", seconds, cpu, lstObject->topLevelItemCount(),
                int(G_Option.Progress));
    delete w;
    VlSubFinalize();
    return 0;
}
