#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace db {
class Connection;
}
class IConnectionWindow;
class QWidget;

/// How a run of the stored-program runner ended: running, ended normally (or given up in the
/// debugger), or failed.
enum TExecStatus { esRunning, esEndComplite, esEndError };

/// What the stored-program debugger and its target thread use of the runner that started them.
/// The runner implements it; tests give small fakes. RunStatus is written by the target thread
/// and by the debugger's abort on the interface thread; every other member is for the interface
/// thread, except DebugErrors, which only the target thread writes while it runs.
class IDebugRunner {
public:
    virtual ~IDebugRunner() = default;
    virtual std::atomic<TExecStatus>& RunStatus() = 0;
    /// The lines of the error text the debugged block reported.
    virtual QStringList& DebugErrors() = 0;
    /// The debugging package's version as major + minor / 10; 0 when it could not be read.
    virtual double DebugVersion() const = 0;
    /// Stops the connection window's keep-alive while the target holds the main connection.
    virtual void StopKeepAlive() = 0;
    /// Applies the keep-alive options to the connection window's timer again.
    virtual void ApplyKeepAlive() = 0;
};

// The runner's statements of a debugging run, for the other server's debugging package. Lines
// are joined by "\n"; parameters are named with a colon.
QString DebugProbeVersionSQL();
QString DebugInfoFlagSQL();
QString DebugOutputEnableSQL(int OutputBuf);
QString DebugInitializeSQL();
QString DebugDefaultTimeoutSQL();
QString DebugOnSQL();
QString DebugOffSQL();
/// The package version from the probe's MAJOR and MINOR.
double DebugVersionOf(int Major, int Minor);

/// The target call of a debugging run, on the connection window's main connection. Used by the
/// target thread alone while it runs. Errors leave as exceptions.
class IDebugTarget {
public:
    virtual ~IDebugTarget() = default;
    /// Runs the call as a query that returns rows (the function form) and reads them.
    virtual void Open() = 0;
    /// Runs the call as a block.
    virtual void Execute() = 0;
    /// The block's VL_DEBUG_ERROR after Execute; throws when the call has no such parameter.
    virtual QString DebugErrorText() = 0;
    /// Ends the debug mode of the target's session.
    virtual void DebugOff() = 0;
};

/// The target over Connection: SQL with Binds (by name); VL_DEBUG_ERROR is read back as the
/// parameter of that name.
std::unique_ptr<IDebugTarget> NewQueryDebugTarget(db::Connection& Connection, const QString& SQL,
                                                  const QList<QPair<QString, QVariant>>& Binds);

/// Starts the debugger of a prepared run: the target thread (OnTerminate installed before it
/// starts, run on the interface thread once it has ended), then the debugger window, which it
/// returns (Window null when that could not be made). Set by the debugger's layer; null while that
/// layer is not part of the program.
struct TDebugSession {
    QWidget* Window = nullptr;
    /// Closes the window past its refusal of close requests.
    std::function<void()> Close;
};
using TDebugSessionStarter =
    std::function<TDebugSession(IDebugRunner& Runner, IConnectionWindow& OwnerForm, std::unique_ptr<IDebugTarget> Target,
                           bool CanOpen, const QString& Serial, std::function<void()> OnTerminate)>;
void SetDebugSessionStarter(TDebugSessionStarter Starter);
const TDebugSessionStarter& DebugSessionStarter();

/// Recompiles a program unit with debug information: ObjectType as the other server names it
/// ("PROCEDURE", "FUNCTION", "PACKAGE"), ObjectName qualified.
QString DebugRecompileSQL(const QString& ObjectType, const QString& ObjectName);
/// The stored program units a unit depends on (OWNER, NAME): REFERENCED_OWNER, REFERENCED_NAME,
/// REFERENCED_TYPE.
QString DebugDependenciesSQL();
/// The target call as a block: the procedure with the parameters :0.. (nodes in order), whose
/// error text goes to VL_DEBUG_ERROR.
QString DebugTargetBlockSQL(const QString& ObjectName, int ParamCount);
/// The target call of a function as a query of its result, arguments :1.. (node 0 the result).
QString DebugTargetQuerySQL(const QString& ObjectName, int ParamCount);
