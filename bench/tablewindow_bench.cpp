// Opens the table window on one table as a user does from the object list, then closes the
// program: what the server's catalog costs at opening is what bench/tablewindow.sh compares.
//   tablewindow_bench TABLE   opens the window on VLM_BENCH_DB.TABLE; prints the in-process
//                             seconds of the opening, the counts of the columns, constraints,
//                             indexes and triggers shown, and one "const:" line per constraint
//                             (name and text as the window shows them)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/table/ftable.h"
#include "support/control.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tablewindow_bench TABLE\n");
        return 2;
    }
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    const QString table = QString::fromLocal8Bit(argv[1]);
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmTable::Register();
    TfrmObject* w = OpenSandboxWindow(database);
    QElapsedTimer clock;
    clock.start();
    auto* t = qobject_cast<TfrmTable*>(w->OpenObject(otTable, database, table, omDefine, false, 0, QString()));
    if (!t) {
        std::fprintf(stderr, "tablewindow_bench: no window for %s\n", argv[1]);
        return 2;
    }
    QApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The grid keeps a header row and one empty row for a new column.
    const int columns = testsupport::Control<TvlStringGrid>(t, "grdColumn")->RowCount() - 2;
    auto* tree = testsupport::Control<TvlTreeView>(t, "lstConst");
    const auto count = [tree](int root) { return tree->topLevelItem(root) ? tree->topLevelItem(root)->childCount() : -1; };
    std::printf("seconds=%.3f columns=%d consts=%d indexes=%d triggers=%d\n", seconds, columns, count(0), count(1), count(2));
    for (int i = 0; i < count(0); ++i) {
        auto* node = static_cast<TvlTreeNode*>(tree->topLevelItem(0)->child(i));
        std::printf("const: %s %s\n", qPrintable(node->text(0)), qPrintable(node->SubItems().value(1)));
    }
    delete w;
    VlSubFinalize();
    return 0;
}
