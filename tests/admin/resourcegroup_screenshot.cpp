// The main window with the resource group editor on its thread page, for the screenshot in
// docs/. The sandbox has no resource groups: the group and its threads are handed to the editor.
// Not a test: run it under xvfb-run with the sandbox environment and the output file as argument.
#include "admin/fresourcegroup.h"
#include "admin/resourcegroupsql.h"
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resource-group.png");
    VlSubInitialize();
    TfrmResourceGroup::Register();
    TfrmResourceGroup::CatalogReader() = [](const QString& SQL, const QStringList&) -> std::vector<QStringList> {
        if (SQL == ResourceThreadsQuery())
            return {{"1", "thread/sql/main", "BACKGROUND", "", "", "", "", "SYS_default"},
                    {"7", "thread/innodb/io_write_thread", "BACKGROUND", "", "", "", "", "SYS_default"},
                    {"41", "thread/sql/one_connection", "FOREGROUND", "12", "app", "10.0.0.5", "shop", "batch"},
                    {"42", "thread/sql/one_connection", "FOREGROUND", "13", "app", "10.0.0.6", "shop", "batch"},
                    {"45", "thread/sql/event_scheduler", "FOREGROUND", "5", "event_scheduler", "localhost", "",
                     "SYS_default"},
                    {"48", "thread/sql/one_connection", "FOREGROUND", "20", "report", "10.0.0.9", "sales", "USR_default"}};
        return {{"batch", "USER", "2-3", "10", "1"}};
    };
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    db::ConnectParams p;
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");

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
    main.resize(1100, 700);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QString(),
                                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            TfrmResourceGroup* group = TfrmResourceGroup::Create(*w, QStringLiteral("batch"), omDefine);
            auto* pages = group->findChild<QTabWidget*>(QStringLiteral("pagObject"));
            pages->setCurrentWidget(group->findChild<QWidget*>(QStringLiteral("tabAssign")));
            auto* threads = group->findChild<QTreeWidget*>(QStringLiteral("lstThreads"));
            threads->topLevelItem(5)->setCheckState(0, Qt::Checked);
            qobject_cast<QMdiSubWindow*>(group->parentWidget())->showMaximized();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    TfrmResourceGroup::CatalogReader() = nullptr;
    VlSubFinalize();
    return rc;
}
