// The object-list report of a connection window against libxlsxwriter writing the same cells.
//   objectreport_bench OUTDIR   the TABLE node of VLM_BENCH_DB listed; then one untimed round of
//                               each side and VLM_BENCH_RUNS (5) timed pairs A B, each round with
//                               every row selected anew:
//     A  WriteObjectListReport into OUTDIR/a.xlsx, as the report menu runs it: the definition
//        and its template read, the catalog's times and comments read once per schema, the
//        template filled and saved.
//     B  the peer on its own client-library connection, made before the clock starts: the same
//        catalog query (creation and change times, comments of the schema's base tables, in name
//        order) and libxlsxwriter writing the same cells into OUTDIR/b.xlsx (constant-memory
//        mode, texts inline as ours are).
// Reading the catalog is part of the user's action, so both timed parts hold it: a peer that
// gets its cells for free would make the ratio compare a query with a file write. The peer's
// query time is printed apart (its median) so that the writing alone can be judged too.
// Prints each pair's seconds and ratio, the medians, the median of the pair ratios and the
// verdict against the goal A/B <= 2. The files stay in OUTDIR for bench/objectreport.sh, which
// compares their cells.
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "core/xlsobjectlist.h"
#include "platform/xlsxworkbook.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <mysql.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QByteArray Env(const char* Name, const char* Default)
{
    const QByteArray v = qgetenv(Name);
    return v.isEmpty() ? QByteArray(Default) : v;
}

// The peer: one connection of the client library, opened once as the window's is.
struct Peer {
    MYSQL* Db = nullptr;
    QByteArray Query;
    double QuerySeconds = 0;

    bool Connect(const QByteArray& Schema)
    {
        Db = mysql_init(nullptr);
        mysql_options(Db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const QByteArray socket = qgetenv("VLM_TEST_SOCKET");
        if (!mysql_real_connect(Db, Env("VLM_TEST_HOST", "127.0.0.1").constData(), Env("VLM_TEST_USER", "root").constData(),
                                Env("VLM_TEST_PASSWORD", "").constData(), Schema.constData(),
                                unsigned(Env("VLM_TEST_PORT", "0").toUInt()),
                                socket.isEmpty() ? nullptr : socket.constData(), 0)) {
            std::fprintf(stderr, "objectreport_bench: %s\n", mysql_error(Db));
            return false;
        }
        QByteArray escaped(Schema.size() * 2 + 1, '\0');
        escaped.resize(qsizetype(mysql_real_escape_string(Db, escaped.data(), Schema.constData(), Schema.size())));
        Query = "select table_name, create_time, update_time, table_comment from information_schema.tables"
                " where table_schema = '" + escaped + "' and table_type = 'BASE TABLE' order by table_name";
        return true;
    }
    ~Peer()
    {
        if (Db)
            mysql_close(Db);
    }

    MYSQL_RES* Read()
    {
        if (mysql_real_query(Db, Query.constData(), (unsigned long)Query.size()) != 0) {
            std::fprintf(stderr, "objectreport_bench: %s\n", mysql_error(Db));
            return nullptr;
        }
        return mysql_store_result(Db);
    }

    // The catalog read and the workbook written: what the report's action does, by hand.
    bool Write(const char* File, const QByteArray& Schema)
    {
        QElapsedTimer clock;
        clock.start();
        MYSQL_RES* res = Read();
        if (!res)
            return false;
        QuerySeconds = clock.nsecsElapsed() / 1e9;
        const bool written = WriteRows(File, Schema, res);
        mysql_free_result(res);
        return written;
    }

    // The workbook alone, from rows already read.
    static bool WriteRows(const char* File, const QByteArray& Schema, MYSQL_RES* res)
    {
        mysql_data_seek(res, 0);
        const QByteArray sheetName = "TABLE." + Schema;
        lxw_workbook_options o = {};
        o.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(File, &o);
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
        worksheet_write_string(ws, 0, 0, "オブジェクト一覧", nullptr);
        worksheet_write_string(ws, 0, 2, "TABLE", nullptr);
        worksheet_write_string(ws, 0, 3, Schema.constData(), nullptr);
        lxw_row_t r = 2;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            worksheet_write_number(ws, r, 0, double(r - 1), nullptr);
            worksheet_write_string(ws, r, 1, row[0], nullptr);
            worksheet_write_string(ws, r, 2, Schema.constData(), nullptr);
            if (row[1])
                worksheet_write_string(ws, r, 3, row[1], nullptr);
            // The last change stays empty when it equals the creation, as in the report.
            if (row[2] && !(row[1] && std::strcmp(row[1], row[2]) == 0))
                worksheet_write_string(ws, r, 4, row[2], nullptr);
            if (row[3] && *row[3])
                worksheet_write_string(ws, r, 5, row[3], nullptr);
            ++r;
        }
        return workbook_close(wb) == LXW_NO_ERROR;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: objectreport_bench OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    const int runs = std::max(1, qEnvironmentVariableIntValue("VLM_BENCH_RUNS") > 0
                                     ? qEnvironmentVariableIntValue("VLM_BENCH_RUNS")
                                     : 5);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    QTemporaryDir work;
    G_sDataDir = work.path() + u'/';
    QDir().mkpath(G_sDataDir + QStringLiteral("xlsdef"));
    {
        // A template with a title; the block is one row per object.
        platform::XlsxWorkbook form;
        form.createNew(QStringLiteral("form"));
        form.writeText(0, 0, 0, QStringLiteral("オブジェクト一覧"));
        QString error;
        if (!form.save(G_sDataDir + QStringLiteral("xlsdef/list.xlsx"), &error))
            return 2;
    }
    TXlsDefinition d;
    d.Type = QStringLiteral("OBJECT");
    d.XlsFile = QStringLiteral("list.xlsx");
    d.BodyTop = 3;
    d.BodyCount = 50;
    d.Blocks[xbHeader] = {{QStringLiteral("OBJECTTYPE"), 1, 3}, {QStringLiteral("SCHEMA"), 1, 4}};
    d.Blocks[xbBody] = {{QStringLiteral("SEQ"), 1, 1},   {QStringLiteral("OBJECTNAME"), 1, 2},
                        {QStringLiteral("SCHEMA"), 1, 3}, {QStringLiteral("CDATE"), 1, 4},
                        {QStringLiteral("UDATE"), 1, 5},  {QStringLiteral("COMMENT"), 1, 6}};
    WriteXlsDefinition(QStringLiteral("list"), d);

    // A report that fails shows a box and waits for a click no one gives offscreen: say what it
    // said and stop instead of hanging.
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QStringList texts;
            for (const QLabel* label : box->findChildren<QLabel*>())
                texts << label->text();
            std::fprintf(stderr, "objectreport_bench: a box came up: %s\n", qPrintable(texts.join(u' ')));
            std::exit(1);
        }
    });
    boxWatch.start(200);

    TfrmObject* w = OpenSandboxWindow(database);
    TvlTreeView* lstTree = testsupport::Control<TvlTreeView>(w, "lstTree");
    TvlListView* lstObject = testsupport::Control<TvlListView>(w, "lstObject");
    QTreeWidgetItem* tables = TablesNode(w, database);
    if (!tables) {
        std::fprintf(stderr, "objectreport_bench: database %s not in the tree\n", qPrintable(database));
        return 2;
    }
    lstTree->setCurrentItem(tables);
    w->ShowObject(false);
    const int count = lstObject->topLevelItemCount();

    const QByteArray schema = database.toUtf8();
    Peer peer;
    if (!peer.Connect(schema))
        return 2;
    const QString fileA = out + QStringLiteral("/a.xlsx");
    const QByteArray fileB = QFile::encodeName(out + QStringLiteral("/b.xlsx"));
    const auto runA = [&] {
        lstObject->selectAll();
        QFile::remove(fileA);
        QElapsedTimer clock;
        clock.start();
        if (!w->WriteObjectListReport(QStringLiteral("list"), fileA))
            return -1.0;
        return clock.nsecsElapsed() / 1e9;
    };
    const auto runB = [&] {
        QElapsedTimer clock;
        clock.start();
        if (!peer.Write(fileB.constData(), schema))
            return -1.0;
        return clock.nsecsElapsed() / 1e9;
    };

    if (runA() < 0 || runB() < 0)
        return 1;
    std::vector<double> a, b, ratios, queries;
    for (int run = 0; run < runs; ++run) {
        a.push_back(runA());
        b.push_back(runB());
        if (a.back() < 0 || b.back() < 0)
            return 1;
        queries.push_back(peer.QuerySeconds);
        ratios.push_back(a.back() / b.back());
        std::printf("pair %d: A %.3f s  B %.3f s (its query %.3f s)  A/B %.2f\n", run + 1, a.back(), b.back(),
                    queries.back(), ratios.back());
        std::fflush(stdout);
    }
    const double ratio = Median(ratios);
    std::printf("tables=%d  median A %.3f s  median B %.3f s (its query %.3f s)  median A/B %.2f  (goal <= 2: %s)\n",
                count, Median(a), Median(b), Median(queries), ratio, ratio <= 2 ? "met" : "MISSED");

    // The writing alone, the catalog read once out of the clock for both sides: our sort,
    // grouping, template fill and save from the entries the catalog gave, against the peer's
    // cells from the same rows. Printed beside the goal, not in its place: the user's action
    // holds the catalog read.
    MYSQL_RES* stored = peer.Read();
    if (!stored)
        return 1;
    QList<TObjectListEntry> entries;
    while (MYSQL_ROW row = mysql_fetch_row(stored)) {
        TObjectListEntry e;
        e.Type = QStringLiteral("TABLE");
        e.Schema = database;
        e.Name = QString::fromUtf8(row[0]);
        e.Created = QString::fromUtf8(row[1]);
        e.Changed = QString::fromUtf8(row[2]);
        if (e.Changed == e.Created)
            e.Changed.clear();
        e.Comment = QString::fromUtf8(row[3]);
        entries.append(e);
    }
    const TXlsDefinition definition = ReadXlsDefinition(QStringLiteral("list"), TVLDocMissingVersion::Refused);
    const QString fileWA = out + QStringLiteral("/wa.xlsx");
    const QByteArray fileWB = QFile::encodeName(out + QStringLiteral("/wb.xlsx"));
    const auto writeA = [&] {
        QElapsedTimer clock;
        clock.start();
        QString error;
        if (!WriteObjectListWorkbook(definition, GroupObjectListEntries(entries), fileWA, &error))
            return -1.0;
        return clock.nsecsElapsed() / 1e9;
    };
    const auto writeB = [&] {
        QElapsedTimer clock;
        clock.start();
        if (!Peer::WriteRows(fileWB.constData(), schema, stored))
            return -1.0;
        return clock.nsecsElapsed() / 1e9;
    };
    if (writeA() < 0 || writeB() < 0)
        return 1;
    std::vector<double> wa, wb, wratios;
    for (int run = 0; run < runs; ++run) {
        wa.push_back(writeA());
        wb.push_back(writeB());
        if (wa.back() < 0 || wb.back() < 0)
            return 1;
        wratios.push_back(wa.back() / wb.back());
    }
    mysql_free_result(stored);
    std::printf("writing alone: median A %.3f s  median B %.3f s  median A/B %.2f\n", Median(wa), Median(wb),
                Median(wratios));
    delete w;
    VlSubFinalize();
    return 0;
}
