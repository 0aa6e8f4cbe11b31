#pragma once

#include "editors/routine/debugrunner.h"

#include <QThread>

#include <functional>
#include <memory>

/// Runs the target call of a debugging run on a thread of its own: the call blocks inside the
/// server whenever the debugger holds the program. It touches no window itself; the keep-alive,
/// the warnings and the error display are handed to the interface thread and waited for.
/// Deletes itself after OnTerminate has run.
class TtrdExec : public QThread {
    Q_OBJECT
public:
    /// Sets the runner's status to esRunning. CanOpen: the call returns rows (a function).
    TtrdExec(IDebugRunner& OwnerForm, std::unique_ptr<IDebugTarget> Query, bool CanOpen);
    ~TtrdExec() override;

    /// The runner's completion handler, run on the interface thread once the body has returned.
    /// Set it before start().
    std::function<void()> OnTerminate;

protected:
    void run() override;

private:
    IDebugRunner* FOwner;
    std::unique_ptr<IDebugTarget> FQuery;
    bool FCanOpen;
};
