// One piece of work a user waits for after the logon, with the client->server round trips it
// costs when the server is reached through bench/rtproxy.py (bench/roundtrip.sh drives both).
//   roundtrip_bench logon      the connection window opened in the main window on VLM_BENCH_DB,
//                              handshake included, up to its tree and its object list
//   roundtrip_bench table      the table window on VLM_BENCH_DB.t, as the object list opens it
//   roundtrip_bench objects    the object list filled with the tables of VLM_BENCH_DB
//   roundtrip_bench sql        a new SQL window's first run of "select * from t order by id"
//   roundtrip_bench complete   Ctrl+Space after "select * from t x where x." in a new SQL window
// Prints "work=NAME seconds=… cpu=… round_trips=…" (round_trips only with VLM_RT_CONTROL, the
// proxy's control socket: the sum over every connection of the process, logons of connections
// the work opens included) and what the work showed, for the script's check. Wall and CPU are
// the work's own, in process, after the connection window is open (for the logon: after the
// main window is).
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "db/dataset.h"
#include "editors/table/ftable.h"
#include "sqlexec/fradata.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The proxy's round trips so far, summed over this process's connections; -1 without a proxy.
long RoundTrips()
{
    const QByteArray path = qgetenv("VLM_RT_CONTROL");
    if (path.isEmpty())
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || write(fd, "counts\n", 7) != 7) {
        std::fprintf(stderr, "roundtrip_bench: the proxy's control socket does not answer\n");
        std::exit(2);
    }
    QByteArray line;
    char buf[4096];
    while (!line.endsWith('\n')) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, n);
    }
    close(fd);
    long sum = 0;
    // "connection:after logon:at logon" per connection.
    for (const QByteArray& conn : line.trimmed().split(' ')) {
        const QList<QByteArray> parts = conn.split(':');
        if (parts.size() == 3)
            sum += parts[1].toLong() + parts[2].toLong();
    }
    return sum;
}

// Runs Work and prints its wall and CPU seconds and round trips.
void Measure(const char* Name, const std::function<void()>& Work)
{
    const long before = RoundTrips();
    const double cpu = CpuNow();
    QElapsedTimer clock;
    clock.start();
    Work();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double used = CpuNow() - cpu;
    const long after = RoundTrips();
    std::printf("work=%s seconds=%.4f cpu=%.4f", Name, seconds, used);
    if (before >= 0)
        std::printf(" round_trips=%ld", after - before);
    std::printf("\n");
}

// The logon as the user meets it: the connection window made in the main window, which shows
// its tree and the login database's object list before it returns.
int Logon(const QString& Database)
{
    TfrmMain* main = ShowMainWindow();
    TfrmObject* w = nullptr;
    Measure("logon", [&] {
        w = OpenSandboxWindow(Database, main);
        QApplication::processEvents();
    });
    if (!w) {
        std::fprintf(stderr, "roundtrip_bench: no connection window\n");
        return 2;
    }
    QStringList names;
    auto* lstObject = testsupport::Control<TvlListView>(w, "lstObject");
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i)
        names << lstObject->topLevelItem(i)->text(0);
    names.sort();
    std::printf("shown: tree=%s objects=%s\n", TablesNode(w, Database) ? "yes" : "no", qPrintable(names.join(u' ')));
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    const QByteArray work = argc > 1 ? argv[1] : "";
    if (work != "logon" && work != "table" && work != "objects" && work != "sql" && work != "complete") {
        std::fprintf(stderr, "usage: roundtrip_bench logon|table|objects|sql|complete\n");
        return 2;
    }
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts; the scratch settings folder is empty: every option at its default
    TfrmTable::Register();
    if (work == "logon")
        return Logon(database);
    TfrmObject* w = OpenSandboxWindow(database);
    w->show();
    QApplication::processEvents();

    if (work == "table") {
        TfrmTable* t = nullptr;
        Measure("table", [&] {
            t = qobject_cast<TfrmTable*>(w->OpenObject(otTable, database, QStringLiteral("t"), omDefine, false, 0, QString()));
            QApplication::processEvents();
        });
        if (!t) {
            std::fprintf(stderr, "roundtrip_bench: no table window\n");
            return 2;
        }
        // The grid keeps a header row and one empty row for a new column.
        const int columns = testsupport::Control<TvlStringGrid>(t, "grdColumn")->RowCount() - 2;
        auto* tree = testsupport::Control<TvlTreeView>(t, "lstConst");
        const auto count = [tree](int root) { return tree->topLevelItem(root) ? tree->topLevelItem(root)->childCount() : -1; };
        std::printf("shown: columns=%d consts=%d indexes=%d triggers=%d\n", columns, count(0), count(1), count(2));
        for (int root = 0; root < 3; ++root)
            for (int i = 0; i < count(root); ++i) {
                auto* node = static_cast<TvlTreeNode*>(tree->topLevelItem(root)->child(i));
                std::printf("dependent: %s %s %s\n", qPrintable(node->text(0)), qPrintable(node->SubItems().value(0)),
                            qPrintable(node->SubItems().value(1)));
            }
    } else if (work == "objects") {
        auto* lstTree = testsupport::Control<TvlTreeView>(w, "lstTree");
        auto* lstObject = testsupport::Control<TvlListView>(w, "lstObject");
        QTreeWidgetItem* tables = TablesNode(w, database);
        if (!tables) {
            std::fprintf(stderr, "roundtrip_bench: database %s not in the tree\n", qPrintable(database));
            return 2;
        }
        Measure("objects", [&] {
            {
                // Selected without the tree's delayed change handler, so the one fill is the timed one.
                const QSignalBlocker quiet(lstTree);
                lstTree->setCurrentItem(tables);
            }
            w->ShowObject(false);
            QApplication::processEvents();
        });
        QStringList names;
        for (int i = 0; i < lstObject->topLevelItemCount(); ++i)
            names << lstObject->topLevelItem(i)->text(0);
        names.sort();
        std::printf("shown: %s\n", qPrintable(names.join(u' ')));
    } else if (work == "sql") {
        TfrmSQL* sql = nullptr;
        Measure("sql", [&] {
            sql = new TfrmSQL(w);
            sql->Editor()->setText(QStringLiteral("select * from t order by id"));
            testsupport::Control<QToolButton>(sql, "btnExec")->click();
            QApplication::processEvents();
        });
        auto* pages = testsupport::Control<QTabWidget>(sql, "pagData");
        TfraData* frame = pages->count() ? pages->widget(0)->findChild<TfraData*>() : nullptr;
        std::printf("shown: rows=%lld\n", frame && frame->Data() ? static_cast<long long>(frame->Data()->recordCount()) : -1LL);
    } else {
        auto* sql = new TfrmSQL(w);
        QApplication::processEvents();
        TvlMemo* memo = sql->Editor();
        const QString text = QStringLiteral("select * from t x where x.");
        memo->setText(text);
        memo->setCursorPosition(0, int(text.size()));
        memo->setFocus();
        Measure("complete", [&] { QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier); });
        auto* popup = qobject_cast<QTreeWidget*>(memo->CodeAssist.data());
        QStringList names;
        for (int i = 0; popup && i < popup->topLevelItemCount(); ++i)
            names << popup->topLevelItem(i)->text(0);
        std::printf("shown: %s\n", qPrintable(names.join(u' ')));
    }
    std::fflush(stdout);
    delete w;
    VlSubFinalize();
    return 0;
}
