// The yardstick of the start-up benchmark: a bare main window with an MDI area, no more, sized
// and placed as the program's first window is, leaving at the same point (VLM_EXIT_WHEN_IDLE=1).
#include "ui/startupprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>

static const QElapsedTimer G_StartClock = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        const QSize size = QSize(852, 995).expandedTo(desk.size() * 0.8).boundedTo(desk.size());
        window.resize(size);
        window.move(desk.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    window.show();
    ExitWhenIdleIfAsked(&window, G_StartClock);
    return app.exec();
}
