// A table's script with its rows as INSERT statements, written as the script output writes one
// table's file: a connection window, the table window's script writer, one statement per row.
//   tablescript_bench FOLDER TABLE   writes FOLDER/TABLE.sql (CREATE text) and the rows into the
//                                    data file FOLDER/<database>/DATA/TABLE.SQL; prints the
//                                    in-process seconds and the file sizes
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD, the database from VLM_BENCH_DB. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/table/ftable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tablescript_bench FOLDER TABLE\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString table = QString::fromLocal8Bit(argv[2]);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmTable::Register();
    TfrmObject* w = OpenSandboxWindow(database);
    G_Option.Encoding = 2;
    G_ScriptOption.Insert = true;
    G_ScriptOption.InsertMode = 1;
    G_ScriptOption.OneScript = false;
    G_ScriptOption.Index = false;
    // Names without the schema: the files are run into another database.
    G_ScriptOption.Owner = 2;
    G_ScriptOption.Path = folder + u'/';
    QElapsedTimer t;
    t.start();
    QFile script(folder + u'/' + table + QStringLiteral(".sql"));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    w->OutputScript(otTable, database, table, script, QString(), QString(), QString());
    script.close();
    const double seconds = t.elapsed() / 1000.0;
    const qint64 data = QFileInfo(folder + u'/' + database + QStringLiteral("/DATA/") + table + QStringLiteral(".SQL")).size();
    std::printf("seconds=%.3f script=%lld data=%lld\n", seconds, static_cast<long long>(script.size()),
                static_cast<long long>(data));
    delete w;
    VlSubFinalize();
    return data > 0 ? 0 : 3;
}
