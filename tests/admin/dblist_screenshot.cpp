// The database list with two rows selected, for docs/database-list.png. Not a test: run it
// under xvfb-run with the sandbox environment and the output file as argument.
#include "admin/fdblist.h"
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "editors/database/fdatabase.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("database-list.png");
    VlSubInitialize();
    TfrmDatabaseList::Register();
    TfrmDatabase::Register();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    const QStringList scratch{QStringLiteral("shop_sales"), QStringLiteral("shop_stock"), QStringLiteral("legacy_latin1")};
    for (const QString& name : scratch)
        admin.execute(QStringLiteral("create database if not exists `%1`").arg(name));
    admin.execute(QStringLiteral("alter database legacy_latin1 character set latin1 collate latin1_swedish_ci"));
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1000, 640);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QStringLiteral("shop_sales"),
                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            Control<QAction>(&main, "actAdminDatabase")->trigger();
            auto* form = main.findChild<TfrmDatabaseList*>();
            qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
            auto* list = Control<TvlListView>(form, "lstObject");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0).startsWith(QLatin1String("shop_")))
                    list->topLevelItem(i)->setSelected(true);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    for (const QString& name : scratch)
        admin.execute(QStringLiteral("drop database if exists `%1`").arg(name));
    VlSubFinalize();
    return rc;
}
