// The debugger window stopped on a breakpoint of a replayed debug session, for docs/debugger.png.
// Not a test: run it under xvfb-run with the output file as its argument. No server is needed.
#include "debugfixture.h"

#include "core/vlsub.h"
#include "ui/vlgrid.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("debugger.png");
    VlSubInitialize();
    int rc = 1;
    {
        DebugSession s(QStringLiteral("screenshot"));
        if (s.Form) {
            auto* grid = s.Form->findChild<TvlStringGrid*>(QStringLiteral("grdVariable"));
            grid->FocusCell(1, 1);
            QTimer::singleShot(600, [&] {
                rc = s.Form->grab().save(out) ? 0 : 1;
                // quit() would first close every window, and the debugger answers a close with
                // "デバッグを終了しますか？", which nobody answers here: the loop ends without
                // closing, and the session closes the window as its runner does.
                app.exit(rc);
            });
            app.exec();
        }
    }
    VlSubFinalize();
    return rc;
}
