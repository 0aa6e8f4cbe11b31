// The relation matrix's 項目＼表 over every table of a database, as the user gets it: the tables
// selected in the object list (the database's TABLE node), the matrix opened, its third tab clicked (the first tab's
// reload, which MariaDB's catalog refuses, has its message answered).
//   matrix_bench     prints the in-process seconds of the column view's reload, its rows and columns
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD, the database from VLM_BENCH_DB. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "reports/fmatrix.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    G_Option.TreeSort = 0;
    G_Option.ShowLevel1 = true;
    G_Option.Find = false;
    TfrmObject* w = OpenSandboxWindow(database);
    w->SetVersion(800, 80013);
    auto* tree = w->findChild<TvlTreeView*>(QStringLiteral("lstTree"));
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; tree && i < tree->topLevelItem(0)->childCount(); ++i)
        if (tree->topLevelItem(0)->child(i)->text(0) == database)
            node = tree->topLevelItem(0)->child(i);
    // The database's TABLE node: its list holds the tables alone.
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == QLatin1String("TABLE")) {
            node = node->child(i);
            break;
        }
    if (!node)
        return 3;
    tree->setCurrentItem(node);
    w->ShowObject(false);
    w->findChild<TvlListView*>(QStringLiteral("lstObject"))->selectAll();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
                if (b->objectName() == QLatin1String("OK"))
                    b->click();
    });
    answer.start(5);
    TfrmMatrix* matrix = TfrmMatrix::Create(*w);
    QElapsedTimer t;
    t.start();
    matrix->findChild<QTabWidget*>(QStringLiteral("pagMatrix"))->setCurrentIndex(2);
    const double seconds = t.elapsed() / 1000.0;
    const int rows = matrix->Table().DataRowCount();
    const int cols = matrix->Table().DataColCount();
    std::printf("seconds=%.3f rows=%d columns=%d\n", seconds, rows, cols);
    delete matrix;
    delete w;
    VlSubFinalize();
    return rows > 0 ? 0 : 4;
}
