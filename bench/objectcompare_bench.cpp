// The object comparison of two databases on one connection, as the user runs it: the window on
// the connection, both database combos typed, 実行 clicked and the closing message answered.
//   objectcompare_bench DB1 DB2    prints the in-process seconds, the rows by result and the message
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Offscreen, settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/routine/fsource.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "reports/fcomp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <map>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: objectcompare_bench DB1 DB2\n");
        return 2;
    }
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmTable::Register();
    TfrmIndex::Register();
    TfrmConst::Register();
    TfrmView::Register();
    TfrmSource::Register();
    TfrmTrigger::Register();
    G_CompOption = {true, true, true, true};
    TfrmObject* w = OpenSandboxWindow(QString::fromLocal8Bit(argv[1]));
    TfrmComp* comp = TfrmComp::Create(*w);
    for (const auto& [combo, db] : {std::pair{"cmbSchema1", argv[1]}, std::pair{"cmbSchema2", argv[2]}})
        comp->findChild<QComboBox*>(QString::fromLatin1(combo))->lineEdit()->setText(QString::fromLocal8Bit(db));
    QString message;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (QLabel* label : modal->findChildren<QLabel*>())
            message += label->text();
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("OK")) {
                b->click();
                return;
            }
    });
    answer.start(5);
    QElapsedTimer t;
    t.start();
    comp->findChild<QToolButton*>(QStringLiteral("btnExec"))->click();
    const double seconds = t.elapsed() / 1000.0;
    auto* list = comp->findChild<QTreeWidget*>(QStringLiteral("lstComp"));
    std::map<QString, int> counts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        ++counts[list->topLevelItem(i)->text(3)];
    std::printf("seconds=%.3f rows=%d", seconds, list->topLevelItemCount());
    for (const auto& [result, n] : counts)
        std::printf(" %s=%d", result.toUtf8().constData(), n);
    std::printf(" message=%s\n", message.simplified().toUtf8().constData());
    const int rows = list->topLevelItemCount();
    delete comp;
    delete w;
    VlSubFinalize();
    return rows > 0 ? 0 : 4;
}
