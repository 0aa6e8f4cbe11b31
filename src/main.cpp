#include "core/vlsub.h"
#include "mainwin/cmdline.h"
#include "mainwin/fmain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // A password given on the command line must not stay readable by every user through ps.
    TakeCommandLine(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora for MySQL"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora for MySQL"));
    VlSubInitialize();
    int rc = 0;
    {
        TfrmMain window;
        window.show();
        rc = app.exec();
    }
    VlSubFinalize();
    return rc;
}
