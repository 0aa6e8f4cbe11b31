// The main window with the account editor on a new account, for the screenshot in docs/. Not a
// test: run it under xvfb-run with the sandbox environment and the output file as argument.
#include "admin/fuser.h"
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>

// Shows the main window, opens a connection and an account editor 400 ms later, fills in some of
// its boxes, and saves a picture of the window after another 800 ms. The editor's input is never
// submitted here, so no account is created and nothing has to be cleaned up on the server. The
// exit code stays 1 unless the picture was written.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("user-editor.png");
    VlSubInitialize();
    TfrmUser::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // Must be set before TfrmObject::Create connects, because the MySQL client library takes its
    // default socket from this variable.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");

    TfrmMain main;
    QTimer dismiss;
    // Presses the cancel button of any modal dialog that appears during startup; the timer stops
    // before the connection is opened, so later dialogs are left alone.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
        }
    });
    dismiss.start(20);
    main.resize(1100, 820);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QString(),
                                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            TfrmUser* user = TfrmUser::Create(*w, QString(), omDefine);
            // The boxes are found by object name, and findChild gives null for an unknown one, so
            // renaming a control in the editor means changing it here as well.
            user->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("app_reader"));
            user->findChild<QLineEdit*>(QStringLiteral("txtHost"))->setText(QStringLiteral("%"));
            user->findChild<QLineEdit*>(QStringLiteral("txtPassword1"))->setText(QStringLiteral("example"));
            user->findChild<QLineEdit*>(QStringLiteral("txtPassword2"))->setText(QStringLiteral("example"));
            user->findChild<QComboBox*>(QStringLiteral("cmbSSL"))->setCurrentIndex(1);
            user->findChild<QLineEdit*>(QStringLiteral("txtResourceUser"))->setText(QStringLiteral("10"));
            // The editor sits inside an MDI subwindow; that frame is what has to be maximized to
            // fill the main window.
            qobject_cast<QMdiSubWindow*>(user->parentWidget())->showMaximized();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        // Runs after a caught exception as well, so the event loop always gets its quit() and the
        // program ends.
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
