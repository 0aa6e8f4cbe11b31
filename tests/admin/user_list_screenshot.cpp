// The account list with the sandbox's accounts, or (with "privileges" as second argument) the
// account editor's privilege panels for a new account, for the pictures in docs/. Not a test:
// run it under xvfb-run with the sandbox environment and the output file as first argument.
#include "admin/fuser.h"
#include "admin/fuserlist.h"
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "support/server.h"
#include "ui/vlchklst.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTimer>

using testsupport::Control;

// Creates three accounts on the test server, shows the main window and leaves the rest to two
// nested single-shot timers. The first opens a connection and then either the account editor or
// the account list; the second grabs the window, drops the accounts and ends the event loop. The
// lambdas capture locals by reference, which holds because app.exec() runs inside this function.
// The exit code is 0 only if the picture was saved.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("user-list.png");
    const bool privileges = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("privileges");
    VlSubInitialize();
    TfrmUser::Register();
    TfrmUserList::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The MySQL client library reads its default socket path from MYSQL_UNIX_PORT, so this has to
    // come before the first connection.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    // A few accounts to list: one locked, one whose password ages.
    const QStringList made = {QStringLiteral("'app_reader'@'%'"), QStringLiteral("'app_reader'@'localhost'"),
                              QStringLiteral("'batch'@'10.0.0.%'")};
    {
        // The inner block closes this session before the window opens; the cleanup at the end uses
        // a session of its own.
        testsupport::AdminSession admin;
        // "if not exists" lets a run go on when an interrupted one left its accounts behind; the
        // two alter statements then apply to those.
        for (const QString& account : made)
            admin.Exec(QStringLiteral("create user if not exists %1 identified by 'example'").arg(account));
        admin.Exec(QStringLiteral("alter user 'batch'@'10.0.0.%' account lock"));
        admin.Exec(QStringLiteral("alter user 'app_reader'@'localhost' password expire interval 90 day"));
    }

    TfrmMain main;
    QTimer dismiss;
    // Timers keep firing inside a modal dialog's own event loop, so a dialog that opens at startup
    // is cancelled within about 20 ms instead of holding up the run.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
        }
    });
    dismiss.start(20);
    main.resize(1100, privileges ? 1000 : 640);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QString(),
                                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            if (privileges) {
                TfrmUser* user = TfrmUser::Create(*w, QString(), omDefine);
                Control<QLineEdit>(user, "txtName")->setText(QStringLiteral("app_writer"));
                Control<QLineEdit>(user, "txtHost")->setText(QStringLiteral("%"));
                auto* sys = Control<TvlCheckListBox>(user, "chkSys");
                // The names must match a row exactly, since first() needs a non-empty result.
                for (const QString& name : {QStringLiteral("INSERT"), QStringLiteral("SELECT"), QStringLiteral("UPDATE")})
                    sys->ToggleL(sys->row(sys->findItems(name, Qt::MatchExactly).first()));
                sys->ToggleR(sys->row(sys->findItems(QStringLiteral("PROCESS"), Qt::MatchExactly).first()));
                qobject_cast<QMdiSubWindow*>(user->parentWidget())->showMaximized();
            } else {
                // The action is triggered as a click would do it, and the list must be a child of
                // the main window by the time trigger() returns.
                Control<QAction>(&main, "actAdminUser")->trigger();
                auto* list = main.findChild<TfrmUserList*>();
                qobject_cast<QMdiSubWindow*>(list->parentWidget())->showMaximized();
            }
        } catch (const std::exception& e) {
            // A failure is only logged; the picture then shows how far the window got.
            qWarning("%s", e.what());
        }
        // Armed outside the try block, so the accounts are dropped and the loop ends after a
        // caught exception too. The 800 ms let the maximized page be laid out and painted.
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            testsupport::AdminSession admin;
            for (const QString& account : made)
                admin.Exec(QStringLiteral("drop user if exists %1").arg(account));
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
