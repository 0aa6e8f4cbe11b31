// The connection window's text search over every object of one database, as a user runs it:
// the database node selected, 全文検索 clicked, the GREP dialog answered with the text and the
// scope "現在選択中のデータベース、タイプで再検索したオブジェクト", the completion message
// confirmed.
//   grep_bench TEXT     searches VLM_BENCH_DB for TEXT (case off); prints the in-process
//                       seconds of the search, whether it completed and the rows found; with
//                       VLM_BENCH_PROFILE set, also the scripts and seconds of each writer class
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Offscreen, settings in a scratch folder, every object window's script
// writer registered as the program registers them.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/routine/fsource.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <map>

using testsupport::Control;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: grep_bench TEXT\n");
        return 2;
    }
    const QString text = QString::fromLocal8Bit(argv[1]);
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmTable::Register();
    TfrmTrigger::Register();
    TfrmIndex::Register();
    TfrmConst::Register();
    TfrmSource::Register();
    TfrmView::Register();
    struct TClassTime {
        int Scripts = 0;
        qint64 Nanoseconds = 0;
    };
    std::map<QString, TClassTime> profile;
    if (qEnvironmentVariableIsSet("VLM_BENCH_PROFILE")) {
        for (const char* name : {"TfrmTable", "TfrmTrigger", "TfrmIndex", "TfrmConst", "TfrmSource", "TfrmView"}) {
            const QString cls = QString::fromLatin1(name);
            TObjectWindowClass timed = *FindObjectWindowClass(cls);
            const auto write = timed.GetScript;
            timed.GetScript = [&profile, cls, write](TfrmObject& owner, const TObjectScriptArgs& args, QIODevice& stream) {
                QElapsedTimer t;
                t.start();
                const auto count = qScopeGuard([&] {
                    profile[cls].Scripts += 1;
                    profile[cls].Nanoseconds += t.nsecsElapsed();
                });
                write(owner, args, stream);
            };
            RegisterObjectWindowClass(cls, timed);
        }
    }
    TfrmObject* w = OpenSandboxWindow(database);
    auto* lstTree = Control<TvlTreeView>(w, "lstTree");
    auto* lstObject = Control<TvlListView>(w, "lstObject");
    QTreeWidgetItem* server = lstTree->topLevelItem(0);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; server && i < server->childCount(); ++i) {
        if (server->child(i)->text(0) == database)
            node = server->child(i);
    }
    if (!node) {
        std::fprintf(stderr, "grep_bench: database %s not in the tree\n", qPrintable(database));
        return 2;
    }
    w->show();
    {
        const QSignalBlocker quiet(lstTree);
        lstTree->setCurrentItem(node);
    }
    int searched = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal->objectName() == QLatin1String("frmGrep")) {
            Control<QLineEdit>(modal, "txtGrepWord")->setText(text);
            Control<TvlRadioGroup>(modal, "rdoObject")->SetItemIndex(2);
            Control<QAbstractButton>(modal, "btnOk")->click();
            return;
        }
        // The completion message: every candidate was searched.
        searched = 1;
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
            if (b->isVisible()) {
                b->click();
                break;
            }
        }
    });
    answer.start(1);
    QElapsedTimer clock;
    clock.start();
    Control<QToolButton>(w, "btnGrep")->click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    answer.stop();
    for (const auto& [cls, time] : profile)
        std::fprintf(stderr, "%s: %d scripts, %.3f s\n", qPrintable(cls), time.Scripts, time.Nanoseconds / 1e9);
    std::printf("seconds=%.3f completed=%d rows=%d\n", seconds, searched, lstObject->topLevelItemCount());
    delete w;
    VlSubFinalize();
    return searched ? 0 : 3;
}
