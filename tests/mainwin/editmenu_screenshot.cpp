// The main window with its Edit menu open over an editor, for the picture in docs/. Not a test:
// run it under xvfb-run with a throw-away HOME and the output file as argument.
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("editmenu.png");
    VlSubInitialize();
    bool ok = false;
    {
        TfrmMain main;
        main.resize(900, 640);
        main.show();
        // The logon dialog of the first activation is dismissed.
        QTimer::singleShot(800, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                if (auto* dlg = qobject_cast<QDialog*>(modal))
                    dlg->reject();
        });
        auto* child = new QWidget;
        child->setWindowTitle(QStringLiteral("SQL"));
        auto* memo = new TvlMemo(child);
        ApplyControlOptions(memo);
        (new QVBoxLayout(child))->addWidget(memo);
        memo->setText(QStringLiteral("select o.id, o.amount\r\n  from sales.orders o\r\n where o.amount > 100\r\n"));
        memo->setSelection(1, 7, 1, 19);
        QMdiSubWindow* sub = main.AddWindow(child);
        sub->setGeometry(290, 10, 560, 360);
        sub->show();
        QEventLoop loop;
        QTimer::singleShot(1500, [&] {
            main.activateWindow();
            QApplication::setActiveWindow(&main);
            memo->setFocus();
            QMenu* edit = Control<QMenu>(&main, "mnuEdit");
            main.menuBar()->setActiveAction(edit->menuAction());
            QTimer::singleShot(600, [&, edit] {
                QPixmap shot = main.grab();
                QPainter p(&shot);
                p.drawPixmap(main.mapFromGlobal(edit->mapToGlobal(QPoint(0, 0))), edit->grab());
                p.end();
                ok = shot.save(file);
                edit->close();
                loop.quit();
            });
        });
        loop.exec();
    }
    VlSubFinalize();
    return ok ? 0 : 1;
}
