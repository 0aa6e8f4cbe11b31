// The storage list's tablespace page with the rows of a MySQL server (listed as literal selects
// on the sandbox), bars drawn, for docs/storage-list.png. Not a test: run it under xvfb-run with
// the sandbox environment and the output file as argument.
#include "admin/fstorage.h"
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("storage-list.png");
    VlSubInitialize();
    TfrmStorage::Register();
    TfrmStorage::SetListQuery([](TStoragePage) {
        return QStringLiteral(
            "select 'app_data','General','InnoDB','73400320','104857600','31457280','normal','N','1048576','100','0','0','0' "
            "union all select 'innodb_system','System','InnoDB','12582912','12582912','0','normal','N','','','','','' "
            "union all select 'innodb_undo_001','Undo','InnoDB','16777216','16777216','0','active','N','','','','','' "
            "union all select 'innodb_undo_002','Undo','InnoDB','0','16777216','16777216','empty','N','','','','','' "
            "union all select 'shop/orders','Single','InnoDB','9437184','11534336','2097152','normal','Y','','','','','' "
            "union all select 'shop/customers','Single','InnoDB','131072','458752','327680','normal','N','','','','',''");
    });
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");

    TfrmMain main;
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1200, 640);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QString(),
                                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            w->SetVersion(800, 80030);
            Control<QAction>(&main, "actAdminStorage")->trigger();
            auto* form = main.findChild<TfrmStorage*>();
            qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
            auto* list = Control<TvlListView>(form, "lstObject");
            if (list->topLevelItemCount() > 0)
                list->topLevelItem(0)->setSelected(true);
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
