// The main window with the trigger window of a table's second trigger on its definition tab,
// for the screenshot in docs/. Not a test: run it under xvfb-run with the sandbox environment and the
// output file as argument; a second argument "cross" shows the 相関 tab instead. It creates the
// database vlm_trigger_shot and drops it at the end.
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "editors/trigger/ftrigger.h"
#include "mainwin/fmain.h"
#include "sqlexec/fmemoframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    const bool cross = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("cross");
    VlSubInitialize();
    TfrmTrigger::Register();
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.socket = socket;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection admin;
    admin.open(p);
    admin.execute(QStringLiteral("drop database if exists vlm_trigger_shot"));
    admin.execute(QStringLiteral("create database vlm_trigger_shot"));
    admin.execute(QString::fromUtf8(
        "create table vlm_trigger_shot.`受注` (受注番号 int not null auto_increment comment '受注の番号',"
        " 顧客コード varchar(10) not null comment '顧客マスタのコード', 受注日 date not null,"
        " 金額 decimal(12,2) unsigned not null default 0 comment '税込金額',"
        " 状態 enum('受付','出荷','完了') not null default '受付', 備考 varchar(200) default '',"
        " 更新日時 timestamp not null default current_timestamp on update current_timestamp,"
        " primary key (受注番号), key idx_顧客 (顧客コード, 受注日)) comment '受注ヘッダ'"));
    admin.execute(QString::fromUtf8("create trigger vlm_trigger_shot.trg_受注日 before insert on vlm_trigger_shot.`受注`"
                                    " for each row set new.受注日 = coalesce(new.受注日, curdate())"));
    admin.execute(QString::fromUtf8("create trigger vlm_trigger_shot.trg_金額 before insert on vlm_trigger_shot.`受注`"
                                    " for each row follows trg_受注日\n"
                                    "begin\n  if new.金額 < 0 then\n    set new.金額 = 0;\n  end if;\nend"));

    TfrmMain main;
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            for (auto* b : modal->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("キャンセル"))
                    b->click();
        }
    });
    dismiss.start(20);
    main.resize(1200, 720);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306,
                                               QStringLiteral("vlm_trigger_shot"), QStringLiteral("utf8mb4"),
                                               0x00C0FFC0, {});
            QWidget* table = w->OpenObject(otTrigger, QStringLiteral("vlm_trigger_shot"), QString::fromUtf8("trg_金額"),
                                           omDefine, false, 0, QString());
            if (table) {
                qobject_cast<QMdiSubWindow*>(table->parentWidget())->showMaximized();
                // The body with the palette closed, as a user writing a trigger keeps it.
                if (auto* body = table->findChild<TfraMemo*>(QStringLiteral("fraBodyMemo")); body && body->PaletteShown())
                    body->actHidePaletteExecute();
                auto* pages = table->findChild<QTabWidget*>(QStringLiteral("pagObject"));
                auto* tab = table->findChild<QWidget*>(QStringLiteral("tabCross"));
                if (cross && pages && tab)
                    pages->setCurrentWidget(tab);
            }
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    admin.execute(QStringLiteral("drop database if exists vlm_trigger_shot"));
    VlSubFinalize();
    return rc;
}
