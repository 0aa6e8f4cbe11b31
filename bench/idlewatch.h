#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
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
    QHash<QString, long> ThreadWakeups;  // "name/tid" -> voluntary switches of the threads alive now
};

inline TIdleUsage IdleUsageNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    TIdleUsage out{double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
                   u.ru_nvcsw, {}};
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QString name;
        long switches = 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                switches = line.mid(24).trimmed().toLong();
        }
        out.ThreadWakeups.insert(name + u'/' + tid, switches);
    }
    return out;
}

/// "name/tid=n/s; …", most first, over Seconds: which threads woke between Before and After; a
/// thread that ended or began in between is marked, its count is the process's total's share.
inline QString ThreadWakeupSummary(const TIdleUsage& Before, const TIdleUsage& After, double Seconds)
{
    std::vector<std::pair<long, QString>> list;
    long known = 0;
    for (auto it = After.ThreadWakeups.begin(); it != After.ThreadWakeups.end(); ++it) {
        const auto was = Before.ThreadWakeups.constFind(it.key());
        const long n = it.value() - (was == Before.ThreadWakeups.constEnd() ? 0 : was.value());
        known += n;
        list.emplace_back(n, it.key() + (was == Before.ThreadWakeups.constEnd() ? QStringLiteral(" (new)") : QString()));
    }
    for (auto it = Before.ThreadWakeups.begin(); it != Before.ThreadWakeups.end(); ++it)
        if (!After.ThreadWakeups.contains(it.key()))
            list.emplace_back(-1, it.key() + QStringLiteral(" (ended)"));
    const long rest = (After.Wakeups - Before.Wakeups) - known;
    if (rest != 0)
        list.emplace_back(rest, QStringLiteral("ended threads"));
    std::sort(list.rbegin(), list.rend());
    QString out;
    for (const auto& [count, name] : list)
        out += (out.isEmpty() ? QString() : QStringLiteral("; ")) + name
               + (count < 0 ? QString() : u'=' + QString::number(count / Seconds, 'f', 2) + QStringLiteral("/s"));
    return out;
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
