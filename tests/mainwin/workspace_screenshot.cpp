// The main window with its workspace docked on the left in the details view, holding objects of
// the sandbox's sample database, for the screenshot in docs/. Not a test: run it under xvfb-run
// with the sandbox environment, a scratch HOME and the output file as argument.
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "core/workspace.h"
#include "mainwin/fmain.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("workspace.png");
    VlSubInitialize();
    G_WorkSpace.clear();
    SaveWorkspace();
    TfrmMain main;
    G_Option.ShowTable = G_Option.ShowView = G_Option.ShowProc = true;
    G_Option.ShowLevel0 = G_Option.ShowLevel1 = true;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());

    // The first activation offers a logon; the connection below is opened directly.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
        }
    });
    dismiss.start(20);
    main.resize(1100, 700);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"),
                                               qEnvironmentVariable("VLM_TEST_PASSWORD"), QString(), 3306,
                                               QStringLiteral("velmora_sample"), QStringLiteral("utf8mb4"),
                                               0x00C0FFC0, {});
            // Every object of the sample database, three of them put into the workspace.
            auto* tree = Control<TvlTreeView>(w, "lstTree");
            QTreeWidgetItem* server = tree->topLevelItem(0);
            for (int i = 0; i < server->childCount(); ++i)
                if (server->child(i)->text(0) == QStringLiteral("velmora_sample"))
                    tree->setCurrentItem(server->child(i));
            w->ShowObject(false);
            auto* list = Control<TvlListView>(w, "lstObject");
            for (int i = 0; i < list->topLevelItemCount() && i < 5; ++i)
                list->topLevelItem(i)->setSelected(true);
            main.lstWorkSpaceDragDrop(list);
            Control<QAction>(&main, "mnuWorkSpaceLeft")->trigger();
            Control<QAction>(&main, "mnuWorkSpaceList")->trigger();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
