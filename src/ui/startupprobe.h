#pragma once

// The start-up benchmark's hook, shared by the program and the bare window it is compared with
// (bench/startup_bare.cpp), so that both stop and measure at exactly the same point. Header only:
// the bare window links nothing of ours.

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

/// With VLM_EXIT_WHEN_IDLE=1: once Window has painted and the event loop has gone idle, prints
/// the time on Clock (started before main()), the time before the event loop and the wall clock
/// in milliseconds (so that the caller can count from launch), and leaves the event loop. Call
/// right after Window is first shown.
inline void ExitWhenIdleIfAsked(QWidget* Window, const QElapsedTimer& Clock)
{
    if (qEnvironmentVariableIntValue("VLM_EXIT_WHEN_IDLE") != 1)
        return;
    struct Watcher : QObject {
        const QElapsedTimer* Clock = nullptr;
        qint64 BeforeLoop = 0;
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
                                 static_cast<long long>(Clock->elapsed()), static_cast<long long>(BeforeLoop),
                                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                    QCoreApplication::exit(0);
                });
            }
            return false;
        }
    };
    auto* watcher = new Watcher;
    watcher->Clock = &Clock;
    watcher->BeforeLoop = Clock.elapsed();
    watcher->Window = Window;
    watcher->setParent(Window);
    qApp->installEventFilter(watcher);
}
