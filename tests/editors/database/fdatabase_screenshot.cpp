// The main window with the database window on its privilege tab, for the screenshot in docs/.
// Not a test: run it under xvfb-run with the sandbox environment and the output file as argument.
// It creates the database vlm_database_shot and two accounts, and drops them at the end.
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "editors/database/fdatabase.h"
#include "mainwin/fmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

// Prepares a database with two differently privileged accounts over its own admin connection,
// opens the database window inside the main window and saves a picture of it. The work after
// show() runs from timers inside app.exec(): at 400 ms the windows are opened, about 200 ms later
// the database window is maximized, and about 800 ms after opening the picture is taken and the
// loop ends. The exit code is 0 when the picture was saved.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    VlSubInitialize();
    TfrmDatabase::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The connection window below is opened without a socket path; the client library takes its
    // default socket from MYSQL_UNIX_PORT, so it must be set before any connection is made.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    const QStringList accounts{QStringLiteral("'vlm_shot_sales'@'%'"), QStringLiteral("'vlm_shot_batch'@'localhost'")};
    const auto cleanup = [&] {
        admin.execute(QStringLiteral("drop database if exists vlm_database_shot"));
        for (const QString& a : accounts)
            admin.execute(QStringLiteral("drop user if exists ") + a);
    };
    // Clears what an interrupted earlier run left behind, since the plain create statements below
    // fail on existing names.
    cleanup();
    admin.execute(QStringLiteral("create database vlm_database_shot character set utf8mb4 collate utf8mb4_unicode_ci"));
    for (const QString& a : accounts)
        admin.execute(QStringLiteral("create user ") + a);
    admin.execute(QStringLiteral("grant select, insert, update, delete on vlm_database_shot.* to ") + accounts[0]);
    admin.execute(QStringLiteral("grant all on vlm_database_shot.* to ") + accounts[1] + QStringLiteral(" with grant option"));

    TfrmMain main;
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        // A modal dialog runs its own event loop, in which this timer keeps firing; that is how a
        // dialog opened during show() gets its cancel click.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
        }
    });
    dismiss.start(20);
    main.resize(1200, 720);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306,
                                               QStringLiteral("vlm_database_shot"), QStringLiteral("utf8mb4"),
                                               0x00C0FFC0, {});
            QWidget* form = w->OpenObject(otDatabase, QStringLiteral("vlm_database_shot"),
                                          QStringLiteral("vlm_database_shot"), omGrant, false, 0, QString());
            // The database window is shown after the connection window: bring it to the front.
            QTimer::singleShot(200, [form] {
                // The form sits inside an MDI subwindow, so the walk goes up the parents until it
                // meets one. The form is captured by value because the local variable is gone when
                // this timer fires.
                for (QWidget* w = form; w; w = w->parentWidget())
                    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                        sub->showMaximized();
                        if (sub->mdiArea())
                            sub->mdiArea()->setActiveSubWindow(sub);
                        break;
                    }
            });
        } catch (const std::exception& e) {
            // The exception stops here instead of passing through Qt's event loop, and the timer
            // below still starts, without which app.quit() would not be reached.
            qWarning("%s", e.what());
        }
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    cleanup();
    VlSubFinalize();
    return rc;
}
