// The main window with a view's window on its source tab, for the screenshot in docs/. Not a
// test: run it under xvfb-run with the sandbox environment and the output file as argument. It
// creates the database vlm_view_shot and drops it at the end.
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "editors/view/fview.h"
#include "mainwin/fmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    VlSubInitialize();
    TfrmView::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    admin.execute(QStringLiteral("drop database if exists vlm_view_shot"));
    admin.execute(QStringLiteral("create database vlm_view_shot"));
    admin.execute(QString::fromUtf8("create table vlm_view_shot.`受注` (`受注番号` int primary key, `顧客コード` int, "
                                    "`金額` decimal(10,2), `受注日` date)"));
    admin.execute(QString::fromUtf8("create view vlm_view_shot.`顧客別受注` as select `顧客コード`, count(*) as `件数`, "
                                    "sum(`金額`) as `合計金額` from vlm_view_shot.`受注` where `受注日` >= '2024-01-01' "
                                    "group by `顧客コード`"));

    TfrmMain main;
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル") || b->objectName() == QStringLiteral("OK")
                    || b->text() == QStringLiteral("OK"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1200, 720);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        try {
            G_Option.ShowColumnSource = true;
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306,
                                               QStringLiteral("vlm_view_shot"), QStringLiteral("utf8mb4"),
                                               0x00C0FFC0, {});
            QWidget* view = w->OpenObject(otView, QStringLiteral("vlm_view_shot"), QString::fromUtf8("顧客別受注"),
                                          omSource, false, 0, QString());
            if (view) {
                // The editor's tool palette would cover the text.
                if (auto* hide = view->findChild<QAction*>(QStringLiteral("actHidePalette")))
                    hide->trigger();
                qobject_cast<QMdiSubWindow*>(view->parentWidget())->showMaximized();
            }
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(800, [&] {
            dismiss.stop();
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    admin.execute(QStringLiteral("drop database if exists vlm_view_shot"));
    VlSubFinalize();
    return rc;
}
