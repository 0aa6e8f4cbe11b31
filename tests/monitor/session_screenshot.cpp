// The session window with a selected running statement, for docs/session.png. Not a test: run
// it under xvfb-run with the sandbox environment and the output file as argument.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "db/query.h"
#include "mainwin/fmain.h"
#include "monitor/fsession.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

#include <thread>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("session.png");
    VlSubInitialize();
    TfrmSession::Register();
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    p.database = QStringLiteral("mysql");
    db::Connection busy;
    busy.open(p);
    const quint64 busyID = busy.threadId();
    std::thread running([&busy] {
        try {
            db::Query(busy, QStringLiteral("select count(*) from information_schema.columns c\n"
                                           "where sleep(0.02) = 0\n  and c.table_schema = 'mysql'"))
                .open();
        } catch (const std::exception&) {
        }
    });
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
    TfrmObject* w = nullptr;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QString(), QStringLiteral("utf8mb4"),
                                   0x00C0FFC0, {});
            Control<QAction>(&main, "actAdminSession")->trigger();
            auto* form = main.findChild<TfrmSession*>();
            qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
            auto* list = Control<TvlListView>(form, "lstSession");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == QString::number(busyID))
                    list->setCurrentItem(list->topLevelItem(i));
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            db::Connection::cancelQuery(p, busyID);
            app.quit();
        });
    });
    app.exec();
    running.join();
    VlSubFinalize();
    return rc;
}
