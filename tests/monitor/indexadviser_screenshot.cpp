// The index adviser with both trees filled, for docs/indexadviser.png. Not a test: run it under
// xvfb-run with the sandbox environment and the output file as argument.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"
#include "monitor/findexadviser.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

using testsupport::Control;

// Builds a scratch table as sample data, opens the adviser on it in a real main window and saves a
// picture of that window. The work runs from nested timers inside app.exec(): 400 ms for startup,
// then the query, then 600 ms before the grab. The lambdas capture main's locals by reference,
// which holds because app.exec() keeps main on the stack until quit().
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("indexadviser.png");
    VlSubInitialize();
    TfrmIndexAdviser::Register();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // TfrmObject::Create below gets no socket path, so the MySQL client library has to find it in
    // this variable, set before any connection opens.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    admin.execute(QStringLiteral("create database if not exists vlm_shot_advice"));
    admin.execute(QStringLiteral("create table if not exists vlm_shot_advice.orders (id int primary key, customer int, "
                                 "item int, placed date, qty int, key ix_customer (customer))"));
    // Modal dialogs run their own event loop, in which this timer still fires, so a dialog is
    // cancelled within about 20 ms instead of blocking the run.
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
        dismiss.stop();
        // An exception must not leave a slot called by Qt's event loop. After the warning the grab
        // still runs, so the exit code tells whether the image was saved, not whether the adviser
        // worked.
        try {
            TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QStringLiteral("vlm_shot_advice"),
                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            Control<QAction>(&main, "actToolIndexAdviser")->trigger();
            auto* adviser = main.findChild<TfrmIndexAdviser*>();
            qobject_cast<QMdiSubWindow*>(adviser->parentWidget())->showMaximized();
            adviser->Editor()->setText(QStringLiteral(
                "select * from orders o\nwhere o.customer = 10 and o.placed >= '2026-01-01' and o.item = 3\n   or qty > 5"));
            adviser->actExecExecute();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    admin.execute(QStringLiteral("drop database if exists vlm_shot_advice"));
    VlSubFinalize();
    return rc;
}
