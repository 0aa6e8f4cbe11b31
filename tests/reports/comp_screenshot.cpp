// The object comparison window after a run over two small scratch databases, for the screenshot
// in docs/. Not a test: run it under xvfb-run with the sandbox environment and the output file as
// argument.
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/routine/fsource.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "mainwin/fmain.h"
#include "reports/fcomp.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>

using testsupport::Control;

// Builds two slightly different schemas, compares them in the real main window and saves a picture
// of the result. Setup runs in main, but the work happens inside the event loop in two chained
// single-shot timers: the first connects, fills the databases and starts the comparison, the
// second grabs the window, drops the databases and quits. The connection w and the result rc live
// in main so that both steps can share them. A repeating timer clicks away modal dialogs
// meanwhile.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("object-compare.png");
    VlSubInitialize();
    TfrmTable::Register();
    TfrmIndex::Register();
    TfrmConst::Register();
    TfrmView::Register();
    TfrmSource::Register();
    TfrmTrigger::Register();
    TfrmMain main;
    // The MySQL client library takes its default socket path from MYSQL_UNIX_PORT, so this has to
    // be set before the connection is created.
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        // A modal dialog runs its own event loop, so this timer keeps firing while the code that
        // opened the dialog is blocked, and the click lets that code go on.
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル") || b->objectName() == QLatin1String("OK"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1100, 700);
    main.show();
    // Stays 1 unless the image is written, so a failed save shows in the exit code.
    int rc = 1;
    TfrmObject* w = nullptr;
    QTimer::singleShot(400, [&] {
        try {
            w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                   QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            // Both schemas share customers and close_month. They differ in orders.total (int
            // against decimal(12,2)) and the big_orders limit (1000 against 5000), while tax
            // exists only in shop_dev and audit_log only in shop_prod.
            for (const char* db : {"shop_dev", "shop_prod"}) {
                const QString d = QString::fromLatin1(db);
                const bool prod = d == QLatin1String("shop_prod");
                // Order matters: the drop clears leftovers of an earlier run, and orders must
                // exist before its index and view.
                for (const QString& sql :
                     {QStringLiteral("drop database if exists ") + d, QStringLiteral("create database ") + d,
                      QStringLiteral("create table %1.customers (id int primary key, name varchar(40))").arg(d),
                      QStringLiteral("create table %1.orders (id int primary key, customer_id int, total %2)")
                          .arg(d, prod ? QStringLiteral("decimal(12,2)") : QStringLiteral("int")),
                      QStringLiteral("create index ix_customer on %1.orders (customer_id)").arg(d),
                      QStringLiteral("create view %1.big_orders as select id, total from %1.orders where total > %2")
                          .arg(d, prod ? QStringLiteral("5000") : QStringLiteral("1000")),
                      QStringLiteral("create procedure %1.close_month(in m int) select m").arg(d),
                      prod ? QStringLiteral("create table %1.audit_log (id int)").arg(d)
                           : QStringLiteral("create function %1.tax(x int) returns int deterministic return x / 10").arg(d)})
                    w->ExecuteSQL(sql);
            }
            TfrmComp* comp = TfrmComp::Create(*w);
            // lineEdit() is null unless the combo box is editable.
            Control<QComboBox>(comp, "cmbSchema1")->lineEdit()->setText(QStringLiteral("shop_dev"));
            Control<QComboBox>(comp, "cmbSchema2")->lineEdit()->setText(QStringLiteral("shop_prod"));
            qobject_cast<QMdiSubWindow*>(comp->parentWidget())->showMaximized();
            Control<QToolButton>(comp, "btnExec")->click();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        // Counted from the end of the step above, this leaves the event loop 600 ms to paint
        // before the grab.
        QTimer::singleShot(600, [&] {
            dismiss.stop();
            // QPixmap picks the image format from the file suffix.
            rc = main.grab().save(out) ? 0 : 1;
            w->ExecuteSQL(QStringLiteral("drop database shop_dev"));
            w->ExecuteSQL(QStringLiteral("drop database shop_prod"));
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
