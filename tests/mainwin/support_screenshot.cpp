// The support-information window with this machine's facts, for the picture in docs/. Not a
// test: run it under xvfb-run with a throw-away HOME and the output file as argument.
#include "core/vlsub.h"
#include "mainwin/fsupport.h"
#include "mainwin/supportinfo.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("support.png");
    VlSubInitialize();
    bool saved = false;
    {
        TfrmSupport frm(nullptr, CollectSupportFacts());
        frm.show();
        QEventLoop loop;
        QTimer::singleShot(600, [&] {
            saved = frm.grab().save(file);
            loop.quit();
        });
        loop.exec();
    }
    VlSubFinalize();
    return saved ? 0 : 1;
}
