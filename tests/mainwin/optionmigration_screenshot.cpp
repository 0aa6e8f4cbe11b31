// The settings transfer window on its import page, for the picture in docs/. Not a test: run it
// under xvfb-run with a throw-away HOME and the output file as argument.
#include "core/vlsub.h"
#include "mainwin/foptionmigration.h"
#include "support/control.h"
#include "ui/vlctrls.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("option-migration.png");
    VlSubInitialize();
    int rc = 1;
    {
        TfrmOptionMigration frm(nullptr);
        frm.FillVersionList();
        Control<QTabWidget>(&frm, "pagOption")->setCurrentWidget(Control<QWidget>(&frm, "tabInput"));
        // A fixed path, so the picture does not show the throw-away home of the run.
        Control<TvlStrEdit>(&frm, "txtInputFile")->setText(QStringLiteral("/home/user/Documents/VLM24/Velmora for MySQL 24.vldat"));
        Control<TvlStrEdit>(&frm, "txtInputFile")->setCursorPosition(0);
        frm.show();
        QTimer::singleShot(600, [&] {
            rc = frm.grab().save(out) ? 0 : 1;
            app.quit();
        });
        app.exec();
    }
    VlSubFinalize();
    return rc;
}
