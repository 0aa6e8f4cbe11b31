// The slow-query capture or the table-access matrix after 表示, for docs/sqlcatch.png and
// docs/sqlcrud.png. Not a test: run it under xvfb-run with the sandbox environment, once the
// server's log holds some statements:
//   monitor_capture_screenshot sqlcatch|sqlcrud <output file> [database]
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "monitor/fsqlcatch.h"
#include "monitor/fsqlcrud.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QTimer>

using testsupport::Control;

// Opens the main window on a database connection, triggers the menu action of one of two monitor
// windows and saves a picture of the whole main window. The work after show() runs from timers
// inside app.exec(): the connection and the monitor window come at 400 ms, the grab 600 ms after
// that handler is done. The timer lambdas use locals of main by reference, which holds because
// those locals outlive exec(). The exit code is 0 only when the image was written.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool catchWindow = argc < 2 || QString::fromLocal8Bit(argv[1]) != QLatin1String("sqlcrud");
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("capture.png");
    const QString database = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    VlSubInitialize();
    TfrmSQLCatch::Register();
    TfrmSQLCRUD::Register();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // This has to precede the connection, since the MySQL client library takes its default socket
    // path from the variable.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    QTimer dismiss;
    // A modal dialog runs its own event loop, in which this timer still fires. It stays active
    // until the grab, so a message with OK raised by the refresh is closed too.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル") || b->text() == QStringLiteral("OK"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1200, 760);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        try {
            TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                               QString(), 3306, database, QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            QWidget* form = nullptr;
            if (catchWindow) {
                Control<QAction>(&main, "actViewSQLCatch")->trigger();
                form = main.findChild<TfrmSQLCatch*>();
                Control<QCheckBox>(form, "chkFrom")->setChecked(false);
            } else {
                Control<QAction>(&main, "actViewSQLCRUD")->trigger();
                form = main.findChild<TfrmSQLCRUD*>();
                Control<QCheckBox>(form, "chkFromDate")->setChecked(false);
            }
            qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
            Control<QAction>(form, "actRefresh")->trigger();
        } catch (const std::exception& e) {
            // The grab below still follows an exception, so the exit code speaks for the saved
            // file and not for the steps above.
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            dismiss.stop();
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
