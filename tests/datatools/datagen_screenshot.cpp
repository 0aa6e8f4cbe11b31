// The generator window with a random-number rule shown, for docs/datagen-window.png.
// Not a test: run it under xvfb-run with the sandbox environment (eval "$(scripts/sandbox env)")
// and the output file as argument. It creates the database vlm_shot_gen and drops it again.
#include "connections/fobject.h"
#include "core/vlsub.h"
#include "datatools/fdatagen.h"
#include "mainwin/fmain.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using testsupport::Control;

// Runs as a chain of nested single-shot timers inside one event loop: after 400 ms connect and
// create the table, 600 ms later fill in the rule, 300 ms later take the picture, clean up and
// quit. The lambdas capture locals by reference, which holds because those locals live in the
// block that waits in app.exec() until the last step.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before QApplication and VlSubInitialize, so that paths resolved from these variables
    // fall into the temporary folder.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("datagen-window.png");
    VlSubInitialize();
    int rc = 1;
    {
        // The inner block destroys the main window before VlSubFinalize runs.
        TfrmMain main;
        const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
        // The MySQL client library takes its default socket path from MYSQL_UNIX_PORT.
        if (!socket.isEmpty())
            qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
        // A modal dialog runs its own event loop, in which this timer still fires, so a dialog
        // with this cancel button is closed within about 20 ms and does not hold up the chain.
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
        TfrmDataGenerate* g = nullptr;
        QTimer::singleShot(400, [&] {
            dismiss.stop();
            try {
                w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                                       QString(), 3306, QString(), QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
                // The leading drop clears a database that an interrupted run left behind.
                for (const char* sql :
                     {"drop database if exists vlm_shot_gen", "create database vlm_shot_gen",
                      "create table vlm_shot_gen.orders (id int primary key, customer varchar(40) not null, "
                      "amount decimal(10,2), ordered datetime, status enum('new','paid','sent'), note text)"})
                    w->ExecuteSQL(QString::fromUtf8(sql));
                g = TfrmDataGenerate::CreateWindow(w, QStringLiteral("vlm_shot_gen"), QStringLiteral("orders"));
                g->show();
            } catch (const std::exception& ex) {
                // After a failure g stays null, so the later steps skip the window and the exit
                // code is 1; if w was created, the database is still dropped.
                qWarning("%s", ex.what());
            }
            QTimer::singleShot(600, [&] {
                if (g) {
                    auto* list = Control<QTreeWidget>(g, "lstColumn");
                    // Items count from zero, so 2 is the third column, the decimal amount, in
                    // table order.
                    list->setCurrentItem(list->topLevelItem(2));
                    Control<QLineEdit>(g, "txtNumFrom")->setText(QStringLiteral("100"));
                    Control<QLineEdit>(g, "txtNumTo")->setText(QStringLiteral("50000"));
                    Control<QLineEdit>(g, "txtMarume")->setText(QStringLiteral("10"));
                    Control<QWidget>(g, "txtCount")->setFocus();
                    Control<QLineEdit>(g, "txtCount")->setText(QStringLiteral("1000"));
                }
                QTimer::singleShot(300, [&] {
                    rc = g && g->grab().save(out) ? 0 : 1;
                    if (g)
                        g->close();
                    if (w)
                        w->ExecuteSQL(QStringLiteral("drop database vlm_shot_gen"));
                    app.quit();
                });
            });
        });
        app.exec();
    }
    VlSubFinalize();
    return rc;
}
