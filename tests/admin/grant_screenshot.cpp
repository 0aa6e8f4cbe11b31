// The object-privilege window on two tables of a demo database, one account selected, for the
// picture in docs/. Not a test: run it under xvfb-run with the sandbox environment and the output
// file as first argument.
#include "admin/fgrant.h"
#include "admin/fuser.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "support/server.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>

using testsupport::Control;

// Everything that needs windows runs from timers inside app.exec(): the first shot opens the
// privilege window, and a second one, started at its end, takes the picture, removes the demo data
// and quits. The lambdas capture main's locals by reference, which holds because main stays in
// app.exec() until then.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("object-grant.png");
    VlSubInitialize();
    TfrmUser::Register();
    TfrmGrant::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The MySQL client library reads MYSQL_UNIX_PORT for its default socket, so this has to be set
    // before the first connection. Without a socket in the environment the library default stays.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    const QString database = QStringLiteral("vlm_grant_demo");
    // Already quoted as user and host, because the text goes unchanged into both the create and
    // the drop statements.
    const QStringList made = {QStringLiteral("'app_reader'@'%'"), QStringLiteral("'batch'@'10.0.0.%'")};
    {
        // The block ends this session before the windows open. The "if not exists" forms let a run
        // start over what an aborted one left behind.
        testsupport::AdminSession admin;
        admin.Exec(QStringLiteral("create database if not exists ") + database);
        admin.Exec(QStringLiteral("create table if not exists %1.orders (id int primary key)").arg(database));
        admin.Exec(QStringLiteral("create table if not exists %1.customers (id int primary key)").arg(database));
        for (const QString& account : made)
            admin.Exec(QStringLiteral("create user if not exists %1 identified by 'example'").arg(account));
        // The grants differ per table on purpose: app_reader holds select on both tables but
        // insert on orders only, so the boxes over the two tables do not all look alike.
        admin.Exec(QStringLiteral("grant select, insert on %1.orders to 'app_reader'@'%' with grant option").arg(database));
        admin.Exec(QStringLiteral("grant select on %1.customers to 'app_reader'@'%'").arg(database));
        admin.Exec(QStringLiteral("grant update on %1.orders to 'batch'@'10.0.0.%'").arg(database));
    }

    TfrmMain main;
    QTimer dismiss;
    // A modal dialog runs its own event loop, in which this timer still fires, so it can be
    // cancelled without a user. The button is found by its exact caption.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
        }
    });
    dismiss.start(20);
    main.resize(1000, 720);
    main.show();
    // Stays 1 unless the picture is saved.
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        // An exception must not pass through Qt's event loop. After the catch the second timer is
        // still started, so the demo data is removed either way.
        try {
            G_Option.ShowLevel0 = G_Option.ShowLevel1 = G_Option.ShowTable = true;
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, database,
                                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            auto* tree = Control<QTreeWidget>(w, "lstTree");
            QTreeWidgetItem* node = tree->topLevelItem(0);
            // Goes down one level per text, first the database, then TABLE. When a level has no
            // match, node becomes null and the remaining passes do nothing.
            for (const QString& text : {database, QStringLiteral("TABLE")}) {
                QTreeWidgetItem* next = nullptr;
                for (int i = 0; node && i < node->childCount(); ++i)
                    if (node->child(i)->text(0) == text)
                        next = node->child(i);
                node = next;
            }
            if (node) {
                tree->setCurrentItem(node);
                w->ShowObject(false);
            }
            // Both tables have to be selected before the privilege window is created from this
            // one.
            w->ObjectList()->selectAll();
            TfrmGrant* grant = TfrmGrant::Create(*w);
            auto* users = Control<TvlListView>(grant, "lstUser");
            const QList<QTreeWidgetItem*> found = users->findItems(QStringLiteral("app_reader"), Qt::MatchExactly, 0);
            if (!found.isEmpty())
                users->setCurrentItem(found.first());
            qobject_cast<QMdiSubWindow*>(grant->parentWidget())->showMaximized();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        // The wait gives the event loop time to lay out and paint the maximized window before it
        // is grabbed.
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            testsupport::AdminSession admin;
            for (const QString& account : made)
                admin.Exec(QStringLiteral("drop user if exists %1").arg(account));
            admin.Exec(QStringLiteral("drop database if exists ") + database);
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
