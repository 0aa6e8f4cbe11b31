// The editor frame with its palette open on a small sample database, for the screenshot in
// docs/. Not a test: run it under xvfb-run with the sandbox's settings in the environment
// (eval "$(scripts/sandbox env)") and the output file as argument. It creates the database
// vlm_shot_sales and drops it again.
#include "core/editorsettings.h"
#include "core/vlsub.h"
#include "sqlexec/fmemoframe.h"
#include "sqltext/vlkeyword.h"
#include "sqlshot.h"
#include "support/control.h"
#include "ui/vlforms.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the sample schema over one connection, shows the editor form over a second one, saves a
// grab of it as an image and removes the schema. The steps run straight down, and the form and its
// connection live in an inner block that ends before the cleanup. The exit code is 2 without an
// argument, 1 when the image cannot be saved and 0 otherwise.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString db = QStringLiteral("vlm_shot_sales");
    db::Connection admin;
    admin.open(ShotParams(QString()));
    // Order matters: the first drop clears what an interrupted run left, and the view needs orders
    // to exist. Names are qualified because this connection was opened without a database.
    for (const char* sql : {"DROP DATABASE IF EXISTS vlm_shot_sales", "CREATE DATABASE vlm_shot_sales",
                            "CREATE TABLE vlm_shot_sales.customer (customer_id INT PRIMARY KEY, name VARCHAR(40), "
                            "prefecture VARCHAR(10), created_at DATETIME)",
                            "CREATE TABLE vlm_shot_sales.orders (order_id INT PRIMARY KEY, customer_id INT, "
                            "ordered_on DATE, amount DECIMAL(10,2))",
                            "CREATE VIEW vlm_shot_sales.v_monthly AS SELECT customer_id, SUM(amount) AS total "
                            "FROM vlm_shot_sales.orders GROUP BY customer_id"})
        admin.execute(QString::fromLatin1(sql));
    // Declared outside the block so that the result outlives the form and still reaches the return
    // after the cleanup.
    int rc = 0;
    {
        VlSubInitialize();
        LoadMySQLKeywords(G_EditorProp.ReserveWordList);
        ShotConnection conn(db);
        // Declared after conn, so it is destroyed first and its pointer to the connection stays
        // valid.
        TvlForm form(&conn);
        form.setWindowTitle(QStringLiteral("SQL - vlm_shot_sales"));
        form.resize(1100, 640);
        auto* frame = new TfraMemo(&form);
        (new QVBoxLayout(&form))->addWidget(frame);
        form.show();
        frame->ShowData();
        frame->actShowPaletteExecute();
        auto* memo = testsupport::Control<TvlMemo>(frame, "txtSQL");
        memo->setText(QStringLiteral("select c.customer_id, c.name, o.ordered_on, o.amount\n"
                                     "  from customer c\n"
                                     " inner join orders o on o.customer_id = c.customer_id\n"
                                     " where o.ordered_on >= '2026-04-01'\n"
                                     " order by o.ordered_on;\n"));
        // The items are reached by position and without null checks, so the tree must already be
        // filled here.
        QTreeWidgetItem* login = frame->trvObject->topLevelItem(0)->child(0);
        QTreeWidgetItem* tables = login->child(0);
        tables->setExpanded(true);
        QTreeWidgetItem* customer = tables->child(0);
        customer->setExpanded(true);
        login->child(1)->setExpanded(true);
        frame->trvObject->clearSelection();
        customer->child(0)->setSelected(true);
        customer->child(1)->setSelected(true);
        // Keeps the event loop running for 300 ms, so that pending layout and paint events are
        // handled before the grab.
        QTest::qWait(300);
        // QPixmap picks the image format from the file name's suffix; a failed save still goes on
        // to the drop below.
        rc = form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS vlm_shot_sales"));
    VlSubFinalize();
    return rc;
}
