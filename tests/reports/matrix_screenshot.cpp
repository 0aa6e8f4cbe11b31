// The relation matrix on its "OBJECT＼参照" tab over a small scratch database, for the screenshot
// in docs/. Not a test: run it under xvfb-run with the sandbox environment and the output file as
// argument.
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "reports/fmatrix.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

// Everything after the main window appears runs from timers inside app.exec(): connection and
// tables at 400 ms, selection and matrix 600 ms later, the picture after another 800 ms. The exit
// code starts at 1 and becomes 0 only when the picture has been saved.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("relation-matrix.png");
    VlSubInitialize();
    G_Option.TreeSort = 0;
    G_Option.ShowLevel1 = true;
    TfrmMain main;
    // The MySQL client library reads its default socket path from MYSQL_UNIX_PORT, so the variable
    // has to be set before Create connects.
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    QTimer dismiss;
    // A modal dialog runs an event loop of its own, so this timer keeps firing while one blocks
    // the code below. Every 20 ms it clicks the buttons with the Cancel text or the object name
    // "OK", since nobody is there to answer.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル") || b->objectName() == QLatin1String("OK"))
                    b->click();
    });
    dismiss.start(20);
    main.resize(1100, 700);
    main.show();
    int rc = 1;
    TfrmObject* w = nullptr;
    // The callbacks capture by reference; w, rc and out stay alive because main does not return
    // before app.exec() ends.
    QTimer::singleShot(400, [&] {
        try {
            w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                   QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            // The leading drop clears what an interrupted run may have left; otherwise "create
            // database" would fail.
            for (const char* sql :
                 {"drop database if exists shop_matrix", "create database shop_matrix",
                  "create table shop_matrix.customers (id int primary key, name varchar(40), index ix_name (name))",
                  "create table shop_matrix.orders (id int primary key, customer_id int, total int,"
                  " index ix_customer (customer_id), index ix_total (total))",
                  "create table shop_matrix.order_lines (order_id int, line_no int, item varchar(20),"
                  " primary key (order_id, line_no))",
                  "create trigger shop_matrix.orders_bi before insert on shop_matrix.orders for each row set new.total = 0",
                  "create trigger shop_matrix.lines_bi before insert on shop_matrix.order_lines for each row set new.item = ''"})
                w->ExecuteSQL(QString::fromUtf8(sql));
            w->ShowTree();
            auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("lstTree"));
            for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
                if (tree->topLevelItem(0)->child(i)->text(0) == QLatin1String("shop_matrix"))
                    tree->setCurrentItem(tree->topLevelItem(0)->child(i));
            w->ShowObject(false);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        // The list fills again once the tree's node is current: the selection comes after.
        QTimer::singleShot(600, [&] {
            TvlListView* list = w->ObjectList();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QString name = list->topLevelItem(i)->text(0);
                // The suffix "_bi" takes in both triggers, orders_bi and lines_bi, so five objects
                // are selected along with their tables.
                list->topLevelItem(i)->setSelected(name == QLatin1String("customers") || name == QLatin1String("orders")
                                                   || name == QLatin1String("order_lines") || name.endsWith(QLatin1String("_bi")));
            }
            TfrmMatrix* matrix = TfrmMatrix::Create(*w);
            // The matrix sits inside an MDI subwindow, and that parent is what has to be
            // maximized.
            qobject_cast<QMdiSubWindow*>(matrix->parentWidget())->showMaximized();
            matrix->findChild<QTabWidget*>(QStringLiteral("pagMatrix"))->setCurrentIndex(1);
            QTimer::singleShot(800, [&] {
                dismiss.stop();
                // The picture is taken while the scratch database still exists; the drop follows
                // it.
                rc = main.grab().save(out) ? 0 : 1;
                w->ExecuteSQL(QStringLiteral("drop database shop_matrix"));
                app.quit();
            });
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
