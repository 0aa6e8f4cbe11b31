// The test-data generator's own insert run, as a user starts it: the connection window on the
// sandbox, the generator opened on table b of VLM_BENCH_DB with the rules of its last run (the
// rows of bench/datagen_model.h, written as that run's settings file and read back when the
// window asks "前回の設定値を読み込みますか？"), 生成 clicked and its question answered. The
// process is timed whole by bench/datagen_window.sh.
//   datagen_window_bench ROWS [BATCH]   BATCH: the option DataGenCommit (default 5,000): rows per
//                                       INSERT, a commit after each
// Prints seconds (the run from the click to its end) and the rows the log reports; exits 1 when
// the log does not end with the run's end line.
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "datagen_model.h"

#include "core/vloption.h"
#include "core/vlsub.h"
#include "datatools/datagensettings.h"
#include "datatools/fdatagen.h"
#include "db/connection.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: datagen_window_bench ROWS [BATCH]\n");
        return 2;
    }
    const qint64 rows = QByteArray(argv[1]).toLongLong();
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    G_Option.DataGenCommit = argc > 2 ? QByteArray(argv[2]).toInt() : 5000;
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    TfrmObject* main = OpenSandboxWindow(database);
    // The sandbox logs every statement for the tests; a user's server does not, and it would
    // copy the run's statement text (150 MB a million rows) where the peer's one statement
    // costs nothing. The peer's session turns it off too (both keep it with VLM_BENCH_GENERAL_LOG=1).
    if (qEnvironmentVariable("VLM_BENCH_GENERAL_LOG") != QLatin1String("1"))
        main->dbsMain().execute(QStringLiteral("set session sql_log_off = 1"));

    TDataGenRunSettings settings;
    settings.Mode = gmNormal;
    settings.Count = rows;
    SaveDataGenSettings(QStringLiteral("b"), settings, BenchModel(database).Columns);

    // Every question is answered yes, as the user who started the run does.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() == QLatin1String("frmDataGenerate"))
            return;
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("Yes"))
                b->click();
    });
    answer.start(5);

    QPointer<TfrmDataGenerate> g = TfrmDataGenerate::CreateWindow(main, database, QStringLiteral("b"));
    if (!g)
        return 1;
    g->show();
    // The settings are read once the window is up: every row then shows its rule.
    auto* list = testsupport::Control<QTreeWidget>(g, "lstColumn");
    while (g->Model().Columns.empty() || g->Model().Columns.back().SetType != stLink
           || list->topLevelItem(0)->text(3).isEmpty())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    QElapsedTimer t;
    t.start();
    testsupport::Control<QToolButton>(g, "btnExec")->click();
    const double seconds = t.nsecsElapsed() / 1e9;
    const QString log = testsupport::Control<TvlMemo>(g, "txtLog")->text();
    std::printf("seconds=%.3f\n", seconds);
    const bool ended = log.trimmed().endsWith(QStringLiteral("データ作成処理が終了しました。"));
    if (!ended)
        std::fprintf(stderr, "the run did not end: %s\n", qPrintable(log.right(400)));
    g->close();
    delete main;
    return ended ? 0 : 1;
}
