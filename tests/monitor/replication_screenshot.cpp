// The replication window on a replica and the replication source dialog in edit mode, for
// docs/replication.png and docs/changesource.png. Not a test: run it under xvfb-run with the two
// output files as arguments; it starts its own source and replica servers.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "monitor/freplication.h"
#include "replicationpair.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString windowOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("replication.png");
    const QString dialogOut = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("changesource.png");
    TReplicationPair pair;
    // StartReplication runs only after Ok(), because it uses the administrator sessions, which a
    // failed constructor can leave null.
    if (!pair.Ok() || !pair.StartReplication()) {
        std::fprintf(stderr, "%s\n", qPrintable(pair.Error()));
        return 1;
    }
    for (int id = 1; id <= 3; ++id)
        pair.Source().execute(QStringLiteral("insert into vlm_repl.t values (%1)").arg(id));
    VlSubInitialize();
    TfrmReplication::Register();
    // Starts as failure: a run that quits before the first picture is saved returns 1.
    int rc = 1;
    {
        // The inner scope destroys the main window before VlSubFinalize and before the servers in
        // pair stop.
        TfrmMain main;
        QTimer dismiss;
        // Looks every 20 ms for a modal dialog and presses its cancel button, since such a dialog
        // would otherwise hold up an unattended run.
        QObject::connect(&dismiss, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget())
                for (auto* b : modal->findChildren<QAbstractButton*>())
                    if (b->text() == QStringLiteral("キャンセル"))
                        b->click();
        });
        dismiss.start(20);
        main.resize(1100, 700);
        main.show();
        QTimer::singleShot(400, [&] {
            // The dismisser has to stop here, or it would cancel the source dialog before its
            // picture is taken.
            dismiss.stop();
            TfrmReplication* window = nullptr;
            try {
                TfrmObject::Create(&main, TReplicationPair::User(), TReplicationPair::Password(),
                                   QStringLiteral("127.0.0.1"), pair.ReplicaPort(), TReplicationPair::Database(),
                                   QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
                Control<QAction>(&main, "actAdminReplication")->trigger();
                window = main.findChild<TfrmReplication*>();
                qobject_cast<QMdiSubWindow*>(window->parentWidget())->showMaximized();
            } catch (const std::exception& e) {
                qWarning("%s", e.what());
                app.quit();
                return;
            }
            // window is captured by value because it is a local of the outer handler, which has
            // returned by the time this one runs; the rest lives in main().
            QTimer::singleShot(800, [&, window] {
                rc = main.grab().save(windowOut) ? 0 : 1;
                auto* list = Control<TvlListView>(window, "lstSource");
                if (list->topLevelItemCount() > 0)
                    list->topLevelItem(0)->setSelected(true);
                // Armed before the action is triggered: a modal dialog keeps trigger() from
                // returning, and this timer then fires inside the dialog's own event loop.
                QTimer::singleShot(800, [&] {
                    if (QWidget* dialog = QApplication::activeModalWidget()) {
                        // Combining with |= keeps a failed window picture from being hidden by a
                        // good dialog picture.
                        rc |= dialog->grab().save(dialogOut) ? 0 : 1;
                        dialog->close();
                    }
                    app.quit();
                });
                Control<QAction>(window, "actChangeSource")->trigger();
            });
        });
        app.exec();
    }
    VlSubFinalize();
    return rc;
}
