#include "core/vlsub.h"
#include "mainwin/cmdline.h"
#include "mainwin/fmain.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

// Started before main() so that the figure below counts the whole of start-up after loading.
static const QElapsedTimer G_StartClock = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();

// VLM_EXIT_WHEN_IDLE=1: the start-up benchmark's hook. Once the main window has painted and the
// event loop has gone idle, prints the time since start and the wall clock in milliseconds (so
// that the caller can count from launch) and leaves without saving anything.
static void ExitWhenIdleIfAsked(QWidget* window)
{
    if (qEnvironmentVariableIntValue("VLM_EXIT_WHEN_IDLE") != 1)
        return;
    struct Watcher : QObject {
        qint64 BeforeLoop = G_StartClock.elapsed();
        QWidget* Window = nullptr;
        bool Seen = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The first paint of any of the window's widgets: all of one pass are painted before
            // the timer below runs.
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
    watcher->Window = window;
    watcher->setParent(window);
    qApp->installEventFilter(watcher);
}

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
        ExitWhenIdleIfAsked(&window);
        rc = app.exec();
    }
    VlSubFinalize();
    return rc;
}
