// The lock window with a holder and a waiter, and the server information window, for
// docs/lock.png and docs/server.png. Not a test: run it under xvfb-run with the sandbox
// environment and the two output files as arguments.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "db/query.h"
#include "mainwin/fmain.h"
#include "monitor/flock.h"
#include "monitor/fserverinfo.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

#include <thread>

using testsupport::Control;

// Stages a lock wait on one row with two connections, pictures the lock window while it lasts,
// then ends the wait and pictures the server window. The waiting query blocks its own thread, so
// the event loop stays free to draw. Three nested timers order the steps, and cleanup follows once
// app.exec() has returned.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString lockOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("lock.png");
    const QString serverOut = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("server.png");
    VlSubInitialize();
    TfrmLock::Register();
    TfrmServer::Register();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection holder;
    holder.open(p);
    holder.execute(QStringLiteral("create database if not exists vlm_shot_lock"));
    holder.execute(QStringLiteral("create table if not exists vlm_shot_lock.orders (id int primary key, qty int) engine=InnoDB"));
    // Rows left by an interrupted run are skipped here instead of failing on the duplicate key.
    holder.execute(QStringLiteral("insert ignore into vlm_shot_lock.orders values (1, 5), (2, 7)"));
    // With autocommit the row lock would end with the select itself; the open transaction keeps it
    // until the rollback below.
    holder.startTransaction();
    db::Query(holder, QStringLiteral("select qty from vlm_shot_lock.orders where id = 1 for update")).open();
    db::Connection waiter;
    waiter.open(p);
    // Blocks on row 1 until holder rolls back or the server's lock wait timeout expires. The
    // timeout arrives as an exception, which is caught because one leaving a std::thread would
    // terminate the program.
    std::thread waiting([&waiter] {
        try {
            db::Query(waiter, QStringLiteral("select qty from vlm_shot_lock.orders where id = 1 for update")).open();
        } catch (const std::exception&) {
        }
    });
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1100, 700);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        // From here on a modal dialog is no longer cancelled, so those opened by the commands
        // below stay up.
        dismiss.stop();
        try {
            TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QString(), QStringLiteral("utf8mb4"),
                               0x00C0FFC0, {});
            Control<QAction>(&main, "actAdminLock")->trigger();
            auto* lock = main.findChild<TfrmLock*>();
            qobject_cast<QMdiSubWindow*>(lock->parentWidget())->showMaximized();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            rc = main.grab().save(lockOut) ? 0 : 1;
            // Comes after the first grab, since it ends the wait being pictured. Without it the
            // join below would sit until the lock wait timeout.
            holder.execute(QStringLiteral("rollback"));
            try {
                Control<QAction>(&main, "actAdminServer")->trigger();
                auto* server = main.findChild<TfrmServer*>();
                qobject_cast<QMdiSubWindow*>(server->parentWidget())->showMaximized();
            } catch (const std::exception& e) {
                qWarning("%s", e.what());
            }
            QTimer::singleShot(600, [&] {
                // Either failed save makes the exit code 1: with the first saved (0) and the
                // second not (1), 0 | 1 gives 1.
                rc |= main.grab().save(serverOut) ? 0 : 1;
                app.quit();
            });
        });
    });
    app.exec();
    // The thread uses waiter, so it has to finish before this thread runs a statement on the same
    // connection.
    waiting.join();
    // A transaction still open on waiter would keep a metadata lock on orders, and the drop below
    // would wait for it.
    waiter.execute(QStringLiteral("rollback"));
    holder.execute(QStringLiteral("drop database if exists vlm_shot_lock"));
    VlSubFinalize();
    return rc;
}
