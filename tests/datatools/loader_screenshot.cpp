// The load window's unload page on a small scratch database, for docs/loader-unload.png.
// Not a test: run it under xvfb-run with the sandbox environment (eval "$(scripts/sandbox env)")
// and the output file as argument. It creates the database vlm_shot_load and drops it again.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "datatools/floader.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("loader-unload.png");
    VlSubInitialize();
    TfrmLoader::Register();
    int rc = 1;
    {
        TfrmMain main;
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
        main.resize(1000, 720);
        main.show();
        TfrmObject* w = nullptr;
        QTimer::singleShot(400, [&] {
            dismiss.stop();
            try {
                w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                       QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
                for (const char* sql : {"drop database if exists vlm_shot_load", "create database vlm_shot_load",
                                        "create table vlm_shot_load.customers (id int primary key, name varchar(40))",
                                        "create table vlm_shot_load.orders (id int primary key, customer int)"})
                    w->ExecuteSQL(QString::fromUtf8(sql));
                TfrmLoader* e = TfrmLoader::ShowWindow(w, QStringLiteral("vlm_shot_load\r\nvlm_shot_load\r\n"),
                                                       QStringLiteral("customers\r\norders\r\n"));
                qobject_cast<QMdiSubWindow*>(e->parentWidget())->showMaximized();
                // CSV shows the group of its parameters.
                Control<TvlRadioGroup>(e, "rdoFormatTo")->Button(1)->click();
            } catch (const std::exception& ex) {
                qWarning("%s", ex.what());
            }
            QTimer::singleShot(600, [&] {
                rc = main.grab().save(out) ? 0 : 1;
                if (w)
                    w->ExecuteSQL(QStringLiteral("drop database vlm_shot_load"));
                app.quit();
            });
        });
        app.exec();
    }
    VlSubFinalize();
    return rc;
}
