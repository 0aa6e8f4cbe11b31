// Fills a connection window's object list with the tables of one database and reports the time.
//   objectlist_bench --once     one fill of the TABLE node of VLM_BENCH_DB; prints seconds and rows
//   objectlist_bench --sql      prints the catalog statement of that fill (for mysql -B)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "connections/fobject.h"
#include "connections/objectcatalog.h"
#include "core/vloption.h"
#include "core/vlsub.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    if (argc > 1 && std::strcmp(argv[1], "--sql") == 0) {
        std::printf("%s\n", qPrintable(BuildObjectListSQL(BuildSchemaClause(database, 0, {}), QStringLiteral("%"),
                                                          QStringLiteral("TABLE"), false, {})));
        return 0;
    }
    VlSubInitialize();
    G_Option.ShowTable = true;
    G_Option.TreeData = false;
    G_Option.Progress = false;
    G_Option.Find = false;
    G_nVersionOverride = 507;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    TfrmObject* w = TfrmObject::Create(nullptr, qEnvironmentVariable("VLM_TEST_USER"),
                                       qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                       socket.isEmpty() ? qEnvironmentVariable("VLM_TEST_HOST") : QString(),
                                       qEnvironmentVariableIntValue("VLM_TEST_PORT"), database,
                                       QStringLiteral("utf8mb4"), 0, {});
    QTreeWidgetItem* server = w->lstTree->topLevelItem(0);
    QTreeWidgetItem* tables = nullptr;
    for (int i = 0; server && i < server->childCount(); ++i) {
        if (server->child(i)->text(0) == database)
            tables = server->child(i)->child(0);
    }
    if (!tables) {
        std::fprintf(stderr, "objectlist_bench: database %s not in the tree\n", qPrintable(database));
        return 2;
    }
    w->lstTree->setCurrentItem(tables);
    QElapsedTimer clock;
    clock.start();
    w->ShowObject(false);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("seconds=%.3f rows=%d\n", seconds, w->lstObject->topLevelItemCount());
    delete w;
    VlSubFinalize();
    return 0;
}
