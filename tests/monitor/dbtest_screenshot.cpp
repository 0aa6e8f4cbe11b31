// The load-test window's 結果 tab after a test of 30 users, for docs/dbtest.png. Not a test: run
// it under xvfb-run with the sandbox environment and the output file as argument.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "monitor/fdbtest.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

using testsupport::Control;

// Runs a real load test in the main window and saves a picture once the test reports its end. One
// timer opens the connection, fills in the load-test window and starts the run; a second one polls
// the log every 100 ms, and form, still null until the window exists, tells it when there is a log
// to read. The grab follows the completion text, and the exit code stays 1 unless the image is
// saved.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dbtest.png");
    VlSubInitialize();
    TfrmDBTest::Register();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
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
    TfrmDBTest* form = nullptr;
    QTimer finished;
    QTimer::singleShot(400, [&] {
        // From here on no dialog is clicked away, so the logon offer has to be gone by now.
        dismiss.stop();
        try {
            TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                               QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            Control<QAction>(&main, "actToolDBTest")->trigger();
            form = main.findChild<TfrmDBTest*>();
            qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
            // Users that end one after another over a few seconds draw a rising line.
            auto* grid = Control<TvlStringGrid>(form, "grdCommand");
            // rand() lies between 0 and 1, so each sleep takes up to 4 seconds and differs from
            // user to user.
            grid->SetEditText(1, 1, QStringLiteral("select sleep(rand() * 4)"));
            grid->SetEditText(1, 2, QStringLiteral("select count(*) from information_schema.tables"));
            Control<TvlNumEdit>(form, "txtSesCount")->setText(QStringLiteral("30"));
            Control<QSpinBox>(form, "spnTime")->setValue(0);
            Control<QAction>(form, "actExec")->trigger();
            Control<QTabWidget>(form, "pagDBTest")->setCurrentIndex(1);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
            // No log would ever report completion after a failed set-up, so the loop ends here
            // with rc still 1.
            app.quit();
        }
    });
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (!form || !Control<QPlainTextEdit>(form, "txtLog")->toPlainText().startsWith(QStringLiteral("負荷テストが完了")))
            return;
        // The completion text stays in the log, so without this stop each further tick would
        // schedule another grab.
        finished.stop();
        QTimer::singleShot(300, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    finished.start(100);
    // Upper limit for a run that never completes: after 60 seconds the loop ends and rc is still
    // 1.
    QTimer::singleShot(60000, &app, &QApplication::quit);
    app.exec();
    VlSubFinalize();
    return rc;
}
