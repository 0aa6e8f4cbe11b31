// The import window's option page, for docs/import-options.png. Not a test: run it under
// xvfb-run with the sandbox environment (eval "$(scripts/sandbox env)") and the output file as
// argument.
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "datatools/fimp.h"
#include "mainwin/fmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("import-options.png");
    VlSubInitialize();
    TfrmImp::Register();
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
        main.resize(900, 600);
        main.show();
        QTimer::singleShot(400, [&] {
            dismiss.stop();
            try {
                TfrmObject* w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"),
                                                   qEnvironmentVariable("VLM_TEST_PASSWORD"), QString(), 3306, QString(),
                                                   QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
                TfrmImp* i = TfrmImp::ShowWindow(w);
                qobject_cast<QMdiSubWindow*>(i->parentWidget())->showMaximized();
            } catch (const std::exception& ex) {
                qWarning("%s", ex.what());
            }
            QTimer::singleShot(600, [&] {
                rc = main.grab().save(out) ? 0 : 1;
                app.quit();
            });
        });
        app.exec();
    }
    VlSubFinalize();
    return rc;
}
