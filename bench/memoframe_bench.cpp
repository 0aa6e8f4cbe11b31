// The editor frame's reverse lookup over a large schema, driven by the keys a user presses.
//   memoframe_bench lookup TEXT   start, connect, show a frame, type TEXT into the search box and
//                                 press Enter; exit once the list is filled. Prints the seconds
//                                 from the key to the filled list (latency=) and the rows listed
//   memoframe_bench --sql TEXT    prints the statement that search runs, its values written in,
//                                 for the mysql command-line client
// VLM_BENCH_DB names the login database; the server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST
// and VLM_TEST_PORT), VLM_TEST_USER and VLM_TEST_PASSWORD. Runs on the offscreen platform.
#include "benchwindow.h"
#include "benchsupport.h"

#include "connections/dbversion.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "sqlexec/fmemoframe.h"
#include "support/control.h"
#include "ui/fakes.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

namespace {

// A connection window on a real session: what the frame reads of one.
class BenchConnection : public FakeConnection {
public:
    explicit BenchConnection(const QString& Login) : FakeConnection(1, Login)
    {
        db::ConnectParams p = SandboxParams();
        p.database = Login;
        FConn.open(p);
        FVer = ComparableDBVersion(FConn.serverVersion()).DBVer;
    }
    db::Connection& dbsMain() override { return FConn; }
    int DBVer() const override { return FVer; }

private:
    db::Connection FConn;
    int FVer = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: memoframe_bench lookup TEXT | --sql TEXT\n");
        return 2;
    }
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    const QString text = QString::fromUtf8(argv[2]);
    VlSubInitialize();
    BenchConnection conn(database);
    if (std::strcmp(argv[1], "--sql") == 0) {
        // The values the frame binds, written in with the client library's own escaping; the
        // session is utf8mb4, so the bytes printed are the statement the client sends.
        QString pattern = text;
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        QByteArray sql = TfraMemo::ReferenceSQL(conn.DBVer(), 1).toUtf8();
        sql.replace(":S0", conn.dbsMain().quoteText(database));
        sql.replace(":PATTERN", conn.dbsMain().quoteText(QLatin1Char('%') + pattern.toLower() + QLatin1Char('%')));
        std::printf("%s;\n", sql.constData());
        VlSubFinalize();
        return 0;
    }
    int rows = 0;
    double latency = 0;
    {
        TvlForm form(&conn);
        form.resize(1000, 700);
        auto* frame = new TfraMemo(&form);
        (new QVBoxLayout(&form))->addWidget(frame);
        form.show();
        QApplication::setActiveWindow(&form);
        frame->ShowData();
        frame->actShowPaletteExecute();
        QApplication::processEvents();
        auto* search = testsupport::Control<QLineEdit>(frame, "txtListSearch");
        auto* list = testsupport::Control<TvlListView>(frame, "lstObject");
        search->setFocus();
        QTest::keyClicks(search, text);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(search, Qt::Key_Return);
        QApplication::processEvents();   // the filled list painted once
        latency = clock.nsecsElapsed() / 1e9;
        rows = list->topLevelItemCount();
    }
    std::printf("latency=%.4f rows=%d peak_kib=%ld\n", latency, rows, StatusKiB("VmHWM"));
    VlSubFinalize();
    return rows > 0 ? 0 : 1;
}
