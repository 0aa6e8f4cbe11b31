// The statistics dialog "統計情報" in single-table mode on a small scratch database, for the
// picture in docs/. Not a test: run it under xvfb-run with the sandbox environment and the
// output file as argument. The connection is read as 8.0 so that the histogram modes show.
#include "connections/fanalyze.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("analyze.png");
    VlSubInitialize();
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
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        TfrmObject* w = nullptr;
        try {
            w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                   QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            for (const char* sql : {"drop database if exists vlm_shot94", "create database vlm_shot94",
                                    "create table vlm_shot94.customers (id int primary key, name varchar(40))",
                                    "create table vlm_shot94.orders (id int primary key, customer_id int,"
                                    " ordered_at datetime, total decimal(10,2), status varchar(10))"})
                w->ExecuteSQL(QString::fromUtf8(sql));
            w->SetVersion(800, 80000);
            // The dialog comes up with the row of the table selected, as from the object list.
            G_Option.ShowLevel0 = G_Option.ShowTable = true;
            auto* tree = Control<QTreeWidget>(w, "lstTree");
            tree->setCurrentItem(tree->topLevelItem(0));
            w->ShowObject(false);
            auto* list = w->ObjectList();
            for (QTreeWidgetItem* row : list->findItems(QStringLiteral("orders"), Qt::MatchExactly))
                if (row->text(1) == QLatin1String("vlm_shot94"))
                    row->setSelected(true);
            QTimer::singleShot(400, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (dialog && dialog->objectName() == QLatin1String("frmAnalyze")) {
                    Control<QRadioButton>(dialog, "rdoCreateHistogram")->click();
                    auto* columns = Control<TvlListView>(dialog, "lstColumn");
                    for (const char* c : {"customer_id", "ordered_at"})
                        for (QTreeWidgetItem* item : columns->findItems(QString::fromLatin1(c), Qt::MatchExactly))
                            item->setCheckState(0, Qt::Checked);
                    QTimer::singleShot(300, [&, dialog] {
                        rc = dialog->grab().save(out) ? 0 : 1;
                        Control<QAbstractButton>(dialog, "btnCancel")->click();
                    });
                }
            });
            TfrmAnalyze::ShowWindow(*w, QStringLiteral("vlm_shot94"), QStringLiteral("orders"));
            w->ExecuteSQL(QStringLiteral("drop database vlm_shot94"));
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        app.quit();
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
