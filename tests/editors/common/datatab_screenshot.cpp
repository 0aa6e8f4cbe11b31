// The table window's data tab with conditions, the column chooser and the table picker, for the
// screenshots in docs/. Not a test: run it under xvfb-run with the sandbox environment and the
// output folder as argument. It creates the database vlm_data_shot and drops it at the end.
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "ui/ftablelist.h"
#include "editors/table/ftable.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vlgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    VlSubInitialize();
    TfrmTable::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The MySQL client library takes its default socket from this variable. The admin connection
    // gets the path through p.socket, but the call that creates the object window passes none.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    // Clears what an interrupted run left behind, so that the create below does not fail.
    admin.execute(QStringLiteral("drop database if exists vlm_data_shot"));
    admin.execute(QStringLiteral("create database vlm_data_shot"));
    admin.execute(QString::fromUtf8("create table vlm_data_shot.`受注` (受注番号 int primary key, 顧客コード varchar(10),"
                                    " 受注日 date, 金額 decimal(12,2), 備考 varchar(200))"));
    admin.execute(QString::fromUtf8("insert into vlm_data_shot.`受注` values (1,'C001','2024-01-05',1200,'初回'),"
                                    "(2,'C002','2024-01-09',5400,''),(3,'C001','2024-02-01',800,'再注文'),"
                                    "(4,'C003','2024-02-11',15000,'大口'),(5,'C001','2024-03-02',2300,'')"));
    admin.execute(QStringLiteral("create view vlm_data_shot.v_order as select 1 as a"));
    admin.execute(QStringLiteral("create table vlm_data_shot.customer (a int)"));

    // Set before any window is built, so the values are in place when the main and table windows
    // are created.
    G_Option.InitShowDataGrid = true;
    G_Option.ShowWhereGrid = true;
    TfrmMain main;
    QTimer dismiss;
    // A modal dialog runs its own event loop, in which this timer still fires, so a dialog that
    // comes up during startup is cancelled instead of blocking the run.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1200, 720);
    main.show();
    int rc = 0;
    QTimer::singleShot(400, [&] {
        // Must stop before the chooser and the picker open: at 20 ms it could cancel them long
        // before their picture is taken at 400 ms.
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306,
                                               QStringLiteral("vlm_data_shot"), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            QWidget* table = w->OpenObject(otTable, QStringLiteral("vlm_data_shot"), QString::fromUtf8("受注"), omData,
                                           false, 0, QString());
            qobject_cast<QMdiSubWindow*>(table->parentWidget())->showMaximized();
            auto* grid = Control<TvlStringGrid>(table, "grdWhere");
            // The arguments are column, then row, and the rows follow the table's columns from 1:
            // 2 is 顧客コード, 3 受注日, 4 金額. Together with the free text below, orders 1 and 5 remain,
            // since order 3 has only 800, and the descending sort puts order 5 (2300) first.
            grid->SetCells(1, 2, QStringLiteral("'C001'"));
            grid->SetCells(3, 3, QStringLiteral("'2024-01-01'"));
            grid->SetCells(4, 3, QStringLiteral("'2024-03-31'"));
            grid->SetCells(6, 4, QStringLiteral("1 desc"));
            Control<QComboBox>(table, "cmbWhere")->setEditText(QString::fromUtf8("金額 >= 1000"));
            Control<QToolButton>(table, "btnExec")->click();
            // The delay lets the event loop run and paint the result before the grab. w and table
            // are copied because the enclosing lambda has returned by then; the references are to
            // locals of main, which live until exec returns.
            QTimer::singleShot(600, [&, w, table] {
                // Or-ing keeps a failure: once one save has failed, later successes leave rc at 1.
                rc |= main.grab().save(dir + QStringLiteral("/datatab.png")) ? 0 : 1;
                const auto grabModal = [&](const QString& name) {
                    // Scheduled before the dialog is opened, because the call that opens it does
                    // not return while it is up. The timer fires inside the dialog's loop, and
                    // name is copied since grabModal has ended by then.
                    QTimer::singleShot(400, [&, name] {
                        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                            rc |= d->grab().save(dir + name) ? 0 : 1;
                            // Ends the dialog's loop, which lets the blocked caller go on to the
                            // next picture.
                            d->reject();
                        }
                    });
                };
                grabModal(QStringLiteral("/fieldlist.png"));
                Control<QToolButton>(table, "btnField")->click();
                grabModal(QStringLiteral("/tablelist.png"));
                QStringList picked;
                TfrmTableList::ShowWindow(w, picked);
                app.quit();
            });
        } catch (const std::exception& e) {
            // Quitting here makes exec return, so the database is still dropped and the exit code
            // is 1.
            qWarning("%s", e.what());
            rc = 1;
            app.quit();
        }
    });
    app.exec();
    admin.execute(QStringLiteral("drop database if exists vlm_data_shot"));
    VlSubFinalize();
    return rc;
}
