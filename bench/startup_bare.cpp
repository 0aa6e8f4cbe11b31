// The yardstick of the start-up benchmark: a bare main window with an MDI area, no more, sized
// and placed as the program's first window is, leaving at the same point (VLM_EXIT_WHEN_IDLE=1).
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
#include <QTimer>

#include <cstdio>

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
    const qint64 beforeLoop = G_StartClock.elapsed();
    if (qEnvironmentVariableIntValue("VLM_EXIT_WHEN_IDLE") == 1) {
        struct Watcher : QObject {
            qint64 BeforeLoop = 0;
            QWidget* Window = nullptr;
            bool Seen = false;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && !Seen && o->isWidgetType()
                    && static_cast<QWidget*>(o)->window() == Window) {
                    Seen = true;
                    QTimer::singleShot(0, this, [this] {
                        std::fprintf(stderr, "startup: idle after %lld ms (%lld ms before the event loop) at %lld\n",
                                     static_cast<long long>(G_StartClock.elapsed()),
                                     static_cast<long long>(BeforeLoop),
                                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                        QCoreApplication::exit(0);
                    });
                }
                return false;
            }
        };
        auto* watcher = new Watcher;
        watcher->BeforeLoop = beforeLoop;
        watcher->Window = &window;
        watcher->setParent(&window);
        app.installEventFilter(watcher);
    }
    return app.exec();
}
