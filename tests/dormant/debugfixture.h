#pragma once

#include "../ui/fakes.h"
#include "dormant/fdebug.h"
#include "editors/routine/debugrunner.h"
#include "replaydriver.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

// The runner as the debugger and its target thread see it.
class FakeRunner : public IDebugRunner {
public:
    std::atomic<TExecStatus>& RunStatus() override { return Status; }
    QStringList& DebugErrors() override { return Errors; }
    double DebugVersion() const override { return Version; }
    void StopKeepAlive() override
    {
        ++Stops;
        OnInterfaceThread = OnInterfaceThread && QThread::currentThread() == qApp->thread();
    }
    void ApplyKeepAlive() override
    {
        ++Applies;
        OnInterfaceThread = OnInterfaceThread && QThread::currentThread() == qApp->thread();
    }

    std::atomic<TExecStatus> Status{esRunning};
    QStringList Errors;
    double Version = DebugVersionOf(2, 2);
    int Stops = 0;
    int Applies = 0;
    bool OnInterfaceThread = true;
};

// A connection window of the other server's version 12.
class DebugConnection : public FakeConnection {
public:
    DebugConnection() : FakeConnection(7, QStringLiteral("scott")) {}
    int DBVer() const override { return Ver; }
    int Ver = 120000;
};

// The fixture of Name with the members of "units" (the sources and the listing) where it has none.
inline QJsonObject DebugFixture(const QString& Name)
{
    QJsonObject fixture = ReplayDriver::Fixture(QStringLiteral("debug.json"), Name);
    const QJsonObject units = ReplayDriver::Fixture(QStringLiteral("debug.json"), QStringLiteral("units"));
    for (auto it = units.begin(); it != units.end(); ++it)
        if (!fixture.contains(it.key()))
            fixture.insert(it.key(), it.value());
    return fixture;
}

// A debugger window on a replayed session; closed as the runner closes it.
struct DebugSession {
    explicit DebugSession(const QString& FixtureName, const QString& SubPrgName = QString())
    {
        Form = TfrmDebug::Create(Runner, Connection, QStringLiteral("0007000B0001"), SubPrgName,
                                 std::make_unique<ReplayDriver>(DebugFixture(FixtureName), &Calls));
    }
    ~DebugSession()
    {
        if (Form) {
            Form->RemoveCloseQuery();
            Form->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The calls that begin with Prefix.
    QStringList CallsOf(const QString& Prefix) const { return Calls.filter(QRegularExpression(u'^' + Prefix)); }

    DebugConnection Connection;
    FakeRunner Runner;
    QStringList Calls;
    QPointer<TfrmDebug> Form;
};
