// The main window with a connection window whose object menu and its report submenu are open,
// for the picture in docs/. Not a test: run it under xvfb-run with the sandbox environment, a
// throw-away HOME and the output file as argument.
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "mainwin/fmain.h"
#include "support/control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("reportmenu.png");
    VlSubInitialize();
    // Lives until main returns and then deletes the directory with its contents, so what is
    // written under G_sDataDir does not outlast the run.
    QTemporaryDir data;
    G_sDataDir = data.path() + u'/';
    const struct {
        const char* Name;
        const char* Type;
        int OutputType;
    } definitions[] = {{"オブジェクト一覧", "OBJECT", 0}, {"テーブル定義書", "TABLE", 0},
                       {"テーブル定義書（シート別）", "TABLE", 1}, {"ビュー定義書", "VIEW", 0}};
    // Two definitions share the type TABLE and differ in OutputType. The names hold Japanese text
    // and need fromUtf8; the types are plain ASCII.
    for (const auto& d : definitions) {
        TXlsDefinition def;
        def.Type = QString::fromLatin1(d.Type);
        def.OutputType = d.OutputType;
        def.BodyTop = 3;
        def.BodyCount = 1;
        WriteXlsDefinition(QString::fromUtf8(d.Name), def);
    }
    TfrmMain main;
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The MySQL client library takes its default socket from this variable, so it must be set
    // before Create connects.
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    // The first activation offers a logon; the connection below is opened directly.
    QTimer dismiss;
    // A modal dialog runs its own event loop, in which this timer keeps firing, so the button gets
    // pressed while the dialog blocks its caller.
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
        TfrmObject* w = nullptr;
        try {
            main.SetReportList();
            w = TfrmObject::Create(&main, qEnvironmentVariable("VLM_TEST_USER"),
                                   qEnvironmentVariable("VLM_TEST_PASSWORD"), QString(),
                                   qEnvironmentVariableIntValue("VLM_TEST_PORT"), QStringLiteral("mysql"),
                                   QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
            w->SubWindow()->showMaximized();
            TvlTreeView* tree = Control<TvlTreeView>(w, "lstTree");
            QTreeWidgetItem* server = tree->topLevelItem(0);
            // An empty tree gives a null server, which the loop condition catches.
            for (int i = 0; server && i < server->childCount(); ++i) {
                if (server->child(i)->text(0) == QStringLiteral("mysql"))
                    tree->setCurrentItem(server->child(i)->child(0));
            }
            w->ShowObject(false);
            TvlListView* list = Control<TvlListView>(w, "lstObject");
            for (int i = 0; i < std::min(3, list->topLevelItemCount()); ++i)
                list->topLevelItem(i)->setSelected(true);
            // setSelected does not emit itemClicked, so it is sent by hand to run whatever is
            // connected to a click.
            if (list->topLevelItemCount() > 0)
                emit list->itemClicked(list->topLevelItem(0), 0);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
        // Still null when Create threw: the program ends with rc at 1. An exception after that
        // leaves w set, and the picture is taken all the same.
        if (!w) {
            app.quit();
            return;
        }
        QMenu* object = Control<QMenu>(w, "mnuObject");
        QMenu* report = Control<QMenu>(w, "mnuReport");
        const QPoint at = main.mapToGlobal(QPoint(260, 160));
        // popup returns at once, unlike exec, so the steps below can be timed from here.
        object->popup(at);
        // The two menu pointers are captured by value because they are locals of a lambda that has
        // returned by the time this one runs. What is taken by reference belongs to main and lives
        // through app.exec.
        QTimer::singleShot(400, [&, object, report] {
            object->setActiveAction(report->menuAction());
            report->popup(object->mapToGlobal(object->actionGeometry(report->menuAction()).topRight()));
            QTimer::singleShot(400, [&, object, report] {
                // Open menus are windows of their own and are missing from main.grab. Each is
                // grabbed separately and painted where it stands on the screen, converted to the
                // main window's coordinates.
                QPixmap shot = main.grab();
                QPainter p(&shot);
                p.drawPixmap(main.mapFromGlobal(object->mapToGlobal(QPoint(0, 0))), object->grab());
                p.drawPixmap(main.mapFromGlobal(report->mapToGlobal(QPoint(0, 0))), report->grab());
                // The painter must let go of the pixmap before it is saved.
                p.end();
                rc = shot.save(out) ? 0 : 1;
                report->close();
                object->close();
                app.quit();
            });
        });
    });
    app.exec();
    VlSubFinalize();
    return rc;
}
