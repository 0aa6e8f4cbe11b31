// The main window with the tablespace editor on a new tablespace (as on MySQL 8.0.30, where
// every control of the kind applies), for docs/tablespace-editor.png. Not a test: run it under
// xvfb-run with the sandbox environment and the output file as argument.
#include "admin/ftbs.h"
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "db/connectparams.h"
#include "mainwin/fmain.h"
#include "ui/vlgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tablespace-editor.png");
    VlSubInitialize();
    TfrmTBS::Register();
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
    main.resize(1000, 640);
    main.show();
    int rc = 1;
    QTimer::singleShot(400, [&] {
        dismiss.stop();
        try {
            TfrmObject* w = TfrmObject::Create(&main, p.user, p.password, QString(), 3306, QString(),
                                               QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            w->SetVersion(800, 80030);
            TfrmTBS* tbs = TfrmTBS::Create(*w, QString(), omDefine);
            tbs->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("ts1"));
            tbs->findChild<TvlStringGrid*>(QStringLiteral("grdFile"))->SetCells(0, 1, QStringLiteral("ts1.ibd"));
            tbs->findChild<QComboBox*>(QStringLiteral("cmbAutoExtend"))->setCurrentText(QStringLiteral("8M"));
            tbs->findChild<QLineEdit*>(QStringLiteral("txtFileBlock"))->setText(QStringLiteral("16"));
            tbs->findChild<QComboBox*>(QStringLiteral("cmbFBlockSize"))->setCurrentText(QStringLiteral("KB"));
            qobject_cast<QMdiSubWindow*>(tbs->parentWidget())->showMaximized();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        QTimer::singleShot(800, [&] {
            rc = main.grab().save(out) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
