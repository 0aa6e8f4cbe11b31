// The comment check window and the table and column browser on a small scratch database, for
// the screenshots in docs/. Not a test: run it under xvfb-run with the sandbox environment and
// two output files as arguments. Scripts come from SHOW CREATE (the routine windows' own
// writers register elsewhere).
#include "connections/fcomment.h"
#include "connections/ffield.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "db/dataset.h"
#include "mainwin/fmain.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTimer>

using testsupport::Control;

namespace {

void ShowCreateScript(TfrmObject& owner, const TObjectScriptArgs& args, QIODevice& stream)
{
    const QString kind = args.ObjectType == otProcedure ? QStringLiteral("procedure")
                         : args.ObjectType == otTrigger  ? QStringLiteral("trigger")
                                                         : QStringLiteral("view");
    db::DataSet& data = owner.OpenSQL(QStringLiteral("show create ") + kind + u' ' + QuoteIdentifierIfNeeded(args.Database)
                                      + u'.' + QuoteIdentifierIfNeeded(args.ObjectName));
    WriteScriptText(stream, data.value(0, args.ObjectType == otView ? 1 : 2).toString().replace(u'\n', QStringLiteral("\r\n"))
                                + QStringLiteral("\r\n;\r\n"));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString commentOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("comment.png");
    const QString fieldOut = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("field.png");
    VlSubInitialize();
    TfrmMain main;
    for (const char* cls : {"TfrmSource", "TfrmTrigger", "TfrmView"})
        RegisterObjectWindowClass(QString::fromLatin1(cls), {{}, ShowCreateScript});
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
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
            w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                   QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            for (const char* sql :
                 {"drop database if exists vlm_shot47", "create database vlm_shot47",
                  "create table vlm_shot47.customers (id int primary key, name varchar(40) default 'n/a',"
                  " kind enum('retail','trade'), credit decimal(10,2) unsigned)",
                  "create table vlm_shot47.orders (id int primary key, customer_id int, total int)",
                  "create view vlm_shot47.big_orders as select id, total from vlm_shot47.orders where total > 1000",
                  "create procedure vlm_shot47.close_month(in m int)\nbegin\n  /* Moves the month's orders\n"
                  "     to the archive. */\n  declare n int default 0;\n\tselect count(*) into n from vlm_shot47.orders; -- "
                  "before\n  select '--not a comment', n;\nend",
                  "create trigger vlm_shot47.orders_bi before insert on vlm_shot47.orders for each row\n"
                  "begin\n  set new.total = ifnull(new.total, 0); -- no nulls\nend"})
                w->ExecuteSQL(QString::fromUtf8(sql));
            auto* form = TfrmComment::Create(
                *w, {{QStringLiteral("close_month"), QStringLiteral("vlm_shot47"), QStringLiteral("PROCEDURE"), otProcedure, {}},
                     {QStringLiteral("big_orders"), QStringLiteral("vlm_shot47"), QStringLiteral("VIEW"), otView, {}},
                     {QStringLiteral("orders_bi"), QStringLiteral("vlm_shot47"), QStringLiteral("TRIGGER"), otTrigger,
                      QStringLiteral("orders")}});
            qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(600, [&] {
            rc = main.grab().save(commentOut) ? 0 : 1;
            TfrmField* f = TfrmField::ShowWindow(*w, QStringLiteral("vlm_shot47"), QStringLiteral("customers"));
            f->resize(560, 360);
            QTimer::singleShot(400, [&, f] {
                rc |= f->grab().save(fieldOut) ? 0 : 1;
                w->ExecuteSQL(QStringLiteral("drop database vlm_shot47"));
                app.quit();
            });
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
