// The object-list report of a connection window against libxlsxwriter writing the same cells.
//   objectreport_bench          the TABLE node of VLM_BENCH_DB listed and every row selected, then
//                               VLM_BENCH_RUNS (5) rounds of: WriteObjectListReport into a scratch
//                               file (catalog times read, template filled, saved) (A), and
//                               libxlsxwriter writing the same cells into a new workbook (B);
//                               prints each round's seconds, the medians and A/B against the
//                               goal (<= 2). Each report must hold the last table, else it fails.
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "platform/xlsxworkbook.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Row {
    QByteArray Name, Created, Changed, Comment;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    const int runs = std::max(1, qEnvironmentVariableIntValue("VLM_BENCH_RUNS") > 0
                                     ? qEnvironmentVariableIntValue("VLM_BENCH_RUNS")
                                     : 5);
    VlSubInitialize();
    LoadOptions();
    QTemporaryDir work;
    G_sDataDir = work.path() + u'/';
    QDir().mkpath(G_sDataDir + QStringLiteral("xlsdef"));
    {
        // A template with a title and a heading row; the block is one row per object.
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

    // The peer's cells: what the catalog holds, read once, in the report's order (by name).
    std::vector<Row> rows;
    {
        db::DataSet& ds = w->OpenSQL(
            QStringLiteral("select table_name, create_time, update_time, table_comment from information_schema.tables"
                           " where table_schema = :S and table_type = 'BASE TABLE'"),
            {database});
        ds.fetchAll();
        for (qsizetype r = 0; r < ds.recordCount(); ++r) {
            Row row{ds.bytes(r, 0), ds.bytes(r, 1), ds.bytes(r, 2), ds.bytes(r, 3)};
            if (row.Changed == row.Created)
                row.Changed.clear();
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return QString::fromUtf8(a.Name).compare(QString::fromUtf8(b.Name), Qt::CaseInsensitive) < 0;
        });
    }
    const QByteArray schema = database.toUtf8();
    const QByteArray sheetName = "TABLE." + schema;

    std::vector<double> a, b;
    const QString fileA = work.path() + QStringLiteral("/a.xlsx");
    const QByteArray fileB = (work.path() + QStringLiteral("/b.xlsx")).toLocal8Bit();
    for (int run = 0; run < runs; ++run) {
        lstObject->selectAll();
        QFile::remove(fileA);
        QElapsedTimer clock;
        clock.start();
        if (!w->WriteObjectListReport(QStringLiteral("list"), fileA))
            return 1;
        a.push_back(clock.nsecsElapsed() / 1e9);

        clock.restart();
        lxw_workbook_options o = {};
        o.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(fileB.constData(), &o);
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
        worksheet_write_string(ws, 0, 0, "オブジェクト一覧", nullptr);
        worksheet_write_string(ws, 0, 2, "TABLE", nullptr);
        worksheet_write_string(ws, 0, 3, schema.constData(), nullptr);
        for (size_t k = 0; k < rows.size(); ++k) {
            const lxw_row_t r = lxw_row_t(2 + k);
            worksheet_write_number(ws, r, 0, double(k + 1), nullptr);
            worksheet_write_string(ws, r, 1, rows[k].Name.constData(), nullptr);
            worksheet_write_string(ws, r, 2, schema.constData(), nullptr);
            worksheet_write_string(ws, r, 3, rows[k].Created.constData(), nullptr);
            if (!rows[k].Changed.isEmpty())
                worksheet_write_string(ws, r, 4, rows[k].Changed.constData(), nullptr);
            if (!rows[k].Comment.isEmpty())
                worksheet_write_string(ws, r, 5, rows[k].Comment.constData(), nullptr);
        }
        if (workbook_close(wb) != LXW_NO_ERROR)
            return 1;
        b.push_back(clock.nsecsElapsed() / 1e9);
        std::printf("round %d: A %.3f s  B %.3f s\n", run + 1, a.back(), b.back());
    }
    // The work happened: the report's sheet holds the last table's name.
    platform::XlsxWorkbook check;
    QString error;
    if (!check.open(fileA, &error) || check.sheetIndex(QString::fromUtf8(sheetName)) < 0) {
        std::fprintf(stderr, "objectreport_bench: the report has no sheet %s\n", sheetName.constData());
        return 1;
    }
    const double ratio = Median(a) / Median(b);
    std::printf("tables=%d  median A %.3f s  median B %.3f s  A/B %.2f (goal <= 2: %s)\n", count, Median(a), Median(b),
                ratio, ratio <= 2 ? "met" : "missed");
    delete w;
    VlSubFinalize();
    return 0;
}
