#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// What the idle benchmarks measure of their own process while it idles: the CPU it takes, how
// often its threads wake (voluntary context switches: each is a sleep the thread woke from), and
// which objects the timer events went to, the timers that woke it.

struct TIdleUsage {
    double CpuSeconds = 0;
    long Wakeups = 0;
};

inline TIdleUsage IdleUsageNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
            u.ru_nvcsw};
}

/// Counts the timer events of the application's thread by receiver while it is installed.
class TTimerCount : public QObject {
public:
    TTimerCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~TTimerCount() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Timer) {
            QString name = QString::fromLatin1(Watched->metaObject()->className());
            if (!Watched->objectName().isEmpty())
                name += u'(' + Watched->objectName() + u')';
            if (QObject* parent = Watched->parent())
                name += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className());
            ++FCounts[name];
        }
        return false;
    }

    /// "name:count,…", most frequent first, over Seconds: what woke the thread by timer.
    QString Summary(double Seconds) const
    {
        std::vector<std::pair<int, QString>> list;
        for (auto it = FCounts.begin(); it != FCounts.end(); ++it)
            list.emplace_back(it.value(), it.key());
        std::sort(list.rbegin(), list.rend());
        QString out;
        for (const auto& [count, name] : list)
            out += (out.isEmpty() ? QString() : QStringLiteral("; ")) + name + u'=' + QString::number(count / Seconds, 'f', 2)
                   + QStringLiteral("/s");
        return out.isEmpty() ? QStringLiteral("none") : out;
    }

private:
    QHash<QString, int> FCounts;
};
