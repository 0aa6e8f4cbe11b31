// The main window with the index window, then with the constraint window, for the screenshots
// in docs/. Not a test: run it under xvfb-run with the sandbox environment and the two output
// files as arguments. It creates the database vlm_index_shot and drops it at the end.
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "mainwin/fmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

// Builds a throwaway database with two related tables, opens the main window on it and saves two
// pictures: one with an index open, one with a foreign key open. The work runs as a chain of
// single-shot timers inside the event loop, each step starting the next, and the last one quits
// the application. The timer lambdas capture locals of main by reference, which holds because
// exec() does not return until that quit. The exit code is 0 only if both pictures were saved.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString indexOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("index.png");
    const QString constOut = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("const.png");
    VlSubInitialize();
    TfrmIndex::Register();
    TfrmConst::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The MySQL client library takes its default socket from this variable, so connections that
    // name no socket reach the same server as admin.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    // A run that was cut short leaves the database behind, and the create below would then fail.
    admin.execute(QStringLiteral("drop database if exists vlm_index_shot"));
    admin.execute(QStringLiteral("create database vlm_index_shot"));
    admin.execute(QString::fromUtf8("create table vlm_index_shot.`顧客` (顧客コード varchar(10) not null primary key,"
                                    " 氏名 varchar(60))"));
    // The referenced table has to exist first. 顧客コード leads idx_顧客, so that index also serves the
    // foreign key and the server adds none of its own.
    admin.execute(QString::fromUtf8(
        "create table vlm_index_shot.`受注` (受注番号 int not null primary key, 顧客コード varchar(10) not null,"
        " 受注日 date not null, 備考 varchar(200), key idx_顧客 (顧客コード, 備考(20)) comment '顧客別の受注',"
        " constraint fk_顧客 foreign key (顧客コード) references vlm_index_shot.`顧客` (顧客コード) on delete cascade)"));

    TfrmMain main;
    QTimer dismiss;
    // A modal dialog runs its own event loop, in which this timer still fires, so a dialog that
    // would block the run is cancelled within about 20 ms.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
        }
    });
    dismiss.start(20);
    main.resize(1100, 680);
    main.show();
    int rc = 1;
    TfrmObject* w = nullptr;
    QTimer::singleShot(400, [&] {
        // From here on dialogs are no longer cancelled automatically.
        dismiss.stop();
        try {
            w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QStringLiteral("vlm_index_shot"),
                                   QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            QWidget* index = w->OpenObject(otIndex, QStringLiteral("vlm_index_shot"), QString::fromUtf8("idx_顧客"),
                                           omDefine, false, 0, QString::fromUtf8("受注"));
            if (index)
                qobject_cast<QMdiSubWindow*>(index->parentWidget())->showMaximized();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        // Going back to the event loop for 800 ms lets the maximized window be laid out and
        // painted before the grab.
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(indexOut) ? 0 : 1;
            try {
                QWidget* cons = w ? w->OpenObject(otConstraint, QStringLiteral("vlm_index_shot"),
                                                  QString::fromUtf8("fk_顧客"), omDefine, false, 0,
                                                  QString::fromUtf8("受注"))
                                  : nullptr;
                if (cons)
                    qobject_cast<QMdiSubWindow*>(cons->parentWidget())->showMaximized();
            } catch (const std::exception& e) {
                qWarning("%s", e.what());
            }
            QTimer::singleShot(800, [&] {
                // Only a failure is recorded here, so a good second picture cannot hide a failed
                // first one.
                if (!main.grab().save(constOut))
                    rc = 1;
                app.quit();
            });
        });
    });
    app.exec();
    admin.execute(QStringLiteral("drop database if exists vlm_index_shot"));
    VlSubFinalize();
    return rc;
}
