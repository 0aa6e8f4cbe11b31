// The main window with a stored procedure's window ("routine") or with the execution window
// after a run ("exec"), for the screenshots in docs/. Not a test: run it under xvfb-run with the
// sandbox environment, the mode and the output file as arguments. It creates the database
// vlm_routine_shot and drops it at the end.
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "editors/routine/fexecproc.h"
#include "editors/routine/fsource.h"
#include "mainwin/fmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>

// Prepares a scratch database over its own connection, then does all window work inside
// app.exec(): one timer opens the requested window, a second one grabs the main window and quits.
// The lambdas capture locals by reference, which holds because main stays in the event loop until
// quit.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("routine");
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("screenshot.png");
    VlSubInitialize();
    TfrmSource::Register();
    TfrmExecProc::Register();
    // The window created below is given no socket path, so a custom socket is also exported
    // through MYSQL_UNIX_PORT, which the MySQL client library reads as its default.
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    // Clears what an interrupted run left behind; otherwise the create would fail on the existing
    // database.
    admin.execute(QStringLiteral("drop database if exists vlm_routine_shot"));
    admin.execute(QStringLiteral("create database vlm_routine_shot"));
    admin.execute(QString::fromUtf8(
        "create procedure vlm_routine_shot.`受注集計`(in `顧客コード` int, out `件数` int, inout `税率` int)"
        " comment '顧客別の受注件数'\n"
        "begin\n"
        "  -- 税率の既定値\n"
        "  if `税率` is null then\n"
        "    set `税率` = 10;\n"
        "  end if;\n"
        "  set `件数` = `顧客コード` mod 7;\n"
        "end"));

    TfrmMain main;
    QTimer dismiss;
    // A modal dialog would hold up the opening code until someone answered it. Timers keep firing
    // in the dialog's nested event loop, so every 20 ms this clicks the matching buttons of the
    // active one.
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
    // Stays 1, a failure exit code, unless the image is saved.
    int rc = 1;
    QTimer::singleShot(400, [&] {
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306,
                                               QStringLiteral("vlm_routine_shot"), QStringLiteral("utf8mb4"),
                                               0x00C0FFC0, {});
            if (mode == QLatin1String("exec")) {
                TfrmExecProc* form = TfrmExecProc::Create(*w, QStringLiteral("vlm_routine_shot"),
                                                          QString::fromUtf8("受注集計"), otProcedure);
                auto* list = form->findChild<QTreeWidget*>(QStringLiteral("lstParam"));
                // Rows follow the parameter order in, out, inout, so row 1 is the out parameter
                // and gets no input. With 1001 the procedure computes 1001 mod 7 = 0, and 8 stays
                // as it is because only null is replaced by 10.
                list->topLevelItem(0)->setText(2, QStringLiteral("1001"));
                list->topLevelItem(2)->setText(2, QStringLiteral("8"));
                list->setCurrentItem(list->topLevelItem(1));
                form->btnExecClick();
                qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
            } else {
                QWidget* source = w->OpenObject(otProcedure, QStringLiteral("vlm_routine_shot"),
                                                QString::fromUtf8("受注集計"), omSource, false, 0, QString());
                if (source)
                    qobject_cast<QMdiSubWindow*>(source->parentWidget())->showMaximized();
            }
        } catch (const std::exception& e) {
            // Exceptions must not escape into Qt's event loop. After the warning the grab is still
            // scheduled, so the program always reaches quit.
            qWarning("%s", e.what());
        }
        // Scheduled once opening has finished, so the 800 ms count from there and leave the event
        // loop time to lay out and paint.
        QTimer::singleShot(800, [&] {
            dismiss.stop();
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    admin.execute(QStringLiteral("drop database if exists vlm_routine_shot"));
    VlSubFinalize();
    return rc;
}
