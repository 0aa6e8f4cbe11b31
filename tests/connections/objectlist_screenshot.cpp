// The main window with a connection window on the sandbox's sample database, its tree and a
// filled table list, for the screenshot in docs/. Not a test: run it under xvfb-run with the
// sandbox environment and the output file as argument.
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    VlSubInitialize();
    TfrmMain main;
    G_Option.ShowTable = G_Option.ShowIndex = G_Option.ShowView = G_Option.ShowProc = true;
    G_Option.ShowFunc = G_Option.ShowTrigger = G_Option.ShowConst = true;
    G_Option.ShowLevel0 = G_Option.ShowLevel1 = true;
    G_Option.Find = true;
    G_Option.TreeData = true;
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
            w->SubWindow()->showMaximized();
            // Every database, so the login database's picture stands beside the others'.
            Control<QComboBox>(w, "cmbTree")->setCurrentIndex(0);
            Control<QComboBox>(w, "cmbTree")->activated(0);
            QTreeWidgetItem* server = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0);
            for (int i = 0; i < server->childCount(); ++i) {
                if (server->child(i)->text(0) == QStringLiteral("velmora_sample"))
                    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(server->child(i)->child(0));
            }
            w->ShowObject(false);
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
