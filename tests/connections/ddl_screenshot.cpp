// The statement preview and an execution log stopped on an error, for the screenshots in docs/.
// Not a test: run it under xvfb-run with the sandbox environment and two output files as
// arguments (preview, log).
#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString previewFile = QString::fromLocal8Bit(argv[1]);
    const QString logFile = QString::fromLocal8Bit(argv[2]);
    VlSubInitialize();
    G_Option.ShowDDL = true;
    G_Option.CloseDDL = true;
    // The MySQL client library takes its default socket from MYSQL_UNIX_PORT, so the variable has
    // to be set before the window below connects.
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    TfrmObject* w = TfrmObject::Create(nullptr, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                       QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    w->ExecuteSQL(QStringLiteral("create database if not exists vlm_shot"));
    w->ExecuteSQL(QStringLiteral("use vlm_shot"));
    // An entry holding just ";" ends a statement, so the list holds four. The second insert names
    // 受注明細, which nothing here creates, so the run stops there with the error the log is meant to
    // show, and the drop is not reached.
    QStringList sql{"create table 受注 (", "  id int primary key,", "  顧客 varchar(40) not null comment '-- 名前'", ")", ";",
                    "insert into 受注 values (1, 'Kestrine')", ";", "insert into 受注明細 values (1, 1)", ";",
                    "drop table 受注"};
    bool ok = true;
    // Armed before ShowWindow, whose modal loop blocks until btnOK is clicked; the callback runs
    // inside that loop.
    QTimer::singleShot(500, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        ok = preview && preview->grab().save(previewFile);
        if (preview)
            testsupport::Control<QAbstractButton>(preview, "btnOK")->click();
    });
    if (TfrmDDLPreview::ShowWindow(sql, QStringLiteral("vlm_shot"), QStringLiteral("受注"))) {
        TfrmDDLExec::ShowWindow(w, sql, false);
        // This one fires from app.exec() below, after the log's ShowWindow has returned. Testing
        // ok first preserves a failed preview grab, and the database is dropped while w still
        // exists.
        QTimer::singleShot(500, [&] {
            TfrmDDLExec* log = TfrmDDLExec::Current();
            ok = ok && log && log->grab().save(logFile);
            w->ExecuteSQL(QStringLiteral("drop database vlm_shot"));
            app.quit();
        });
        app.exec();
    }
    delete w;
    VlSubFinalize();
    return ok ? 0 : 1;
}
