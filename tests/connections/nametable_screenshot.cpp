// The script-name table window with a filled table, for the picture in docs/. Not a test: run it
// under xvfb-run with the sandbox environment and the output file as its argument.
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "sqlexec/fnametbl.h"
#include "ui/fsoption.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("name-table.png");
    VlSubInitialize();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The client library reads this variable when a connection names no socket, so it has to be
    // set before Create connects.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    // Stays 1 unless the picture is written, so an exception or a window that never appeared also
    // ends in a failure code.
    int rc = 1;
    try {
        TfrmObject* w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                           QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
        // The order matters: a database left by an aborted run goes first, and the table exists
        // before the view that selects from it. The last table has the four name columns that the
        // window shows.
        for (const char* sql :
             {"drop database if exists vlm_shot58", "create database vlm_shot58",
              "create table vlm_shot58.orders (id int primary key, customer_id int, total int, key ix_customer (customer_id))",
              "create view vlm_shot58.big_orders as select id, total from vlm_shot58.orders where total > 1000",
              "create table vlm_shot58.script_names (db varchar(255) collate utf8mb4_bin, object_name varchar(255) collate utf8mb4_bin,"
              " object_type varchar(255) collate utf8mb4_bin, script_name varchar(255) collate utf8mb4_bin) character set = utf8mb4",
              "insert into vlm_shot58.script_names values ('vlm_shot58', 'orders', 'TABLE', '010_orders.sql'),"
              " ('vlm_shot58', 'PRIMARY(orders)', 'INDEX', 'PRIMARY(orders).SQL'),"
              " ('vlm_shot58', 'ix_customer(orders)', 'INDEX', '011_ix_customer.sql'),"
              " ('vlm_shot58', 'big_orders', 'VIEW', '100_big_orders.sql'),"
              " ('vlm_shot58', 'script_names', 'TABLE', 'script_names.SQL')",
              "commit"})
            w->ExecuteSQL(QString::fromUtf8(sql));
        // The entry is filed under the login database but names a table in another one, so it
        // carries the schema. It must be in place before the window opens.
        SetNameTableEntry(G_ScriptOption.NameTable, w->LoginDatabase(), QStringLiteral("vlm_shot58.script_names"));
        // Armed before ShowWindow because it fires in the event loop that runs while the modal
        // window is open. Without a modal window after 800 ms nothing is saved.
        QTimer::singleShot(800, [&] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                // Wide enough for the four columns.
                window->resize(900, 420);
                // Lets the new size be laid out before the grab.
                QApplication::processEvents();
                rc = window->grab().save(out) ? 0 : 1;
                // Closing the window lets ShowWindow return, after which the database is dropped.
                window->close();
            }
        });
        TfrmNameTable::ShowWindow(w);
        w->ExecuteSQL(QStringLiteral("drop database vlm_shot58"));
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
    VlSubFinalize();
    return rc;
}
