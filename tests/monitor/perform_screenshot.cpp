// The performance window's table tab with two snapshots and increments, for docs/perform.png.
// Not a test: run it under xvfb-run with the sandbox environment and the output file as argument.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"
#include "monitor/fperform.h"
#include "support/control.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::Control;

// Opens the performance window on the server's own mysql schema, saves twice, switches increments
// on and pictures the main window. It creates no database, so there is nothing to drop at the end;
// the temporary folder goes when main returns. As the timers are nested, the 600 ms before the
// grab count from the end of the work.
int main(int argc, char** argv)
{
    // Snapshots go to a data folder of the run's own.
    QTemporaryDir home;
    // Set before the application and its windows exist, so that no data path is worked out from
    // the user's real folder first.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("perform.png");
    VlSubInitialize();
    TfrmPerform::Register();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1200, 720);
    main.show();
    // Stays 1 unless the image is written, so a loop that ends early reports failure.
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QStringLiteral("mysql"),
                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            Control<QAction>(&main, "actAdminPerform")->trigger();
            auto* form = main.findChild<TfrmPerform*>();
            qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
            Control<TvlRadioGroup>(form, "rdoGrouping")->SetItemIndex(1);
            // Both saves come before the reload, which then has two snapshots to show and compare.
            form->SaveExecute(true);
            form->SaveExecute(true);
            Control<QCheckBox>(form, "chkInc")->setChecked(true);
            // Runs after the grouping and the check box are set, so the rows are loaded with both
            // choices in force.
            form->Reload(form);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
