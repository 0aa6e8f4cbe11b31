#include "datatools/dumprunner.h"

#include "core/clientoptionfile.h"
#include "core/outputlines.h"
#include "core/vlfileutil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

// The output file of one run, made before the dump program writes to it: a dump holds whole
// databases, so the file is the owner's alone (as the option file is), whether it is new or
// replaced. A kind-2 group first gets the statement that selects its database, since the dump
// program writes none for a table list.
static bool PrepareOutput(const TDumpRun& Run, const QString& OutFile, QString* Error)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(OutFile);
    if (!f.open(QIODevice::WriteOnly | (Run.Append ? QIODevice::Append : QIODevice::Truncate), ownerOnly)) {
        *Error = QStringLiteral("%1: %2").arg(OutFile, f.errorString());
        return false;
    }
    // A file that was there keeps the rights it had unless they are taken away here.
    if (!Run.Append && !f.setPermissions(ownerOnly)) {
        *Error = QStringLiteral("%1: %2").arg(OutFile, f.errorString());
        return false;
    }
    if (!Run.UseDatabase.isEmpty() && f.write(UseDatabaseLine(Run.UseDatabase)) < 0) {
        *Error = QStringLiteral("%1: %2").arg(OutFile, f.errorString());
        return false;
    }
    return true;
}

static QIODevice::OpenMode OutputMode(const TDumpRun& Run)
{
    return Run.Append || !Run.UseDatabase.isEmpty() ? QIODevice::Append : QIODevice::Truncate;
}

TDumpResult RunDumpForeground(const QString& Program, const QList<TDumpRun>& Runs, const QString& OutFile,
                              const std::function<void(const QString&)>& AddLine)
{
    TDumpResult result;
    result.Started = true;
    for (const TDumpRun& run : Runs) {
        if (!PrepareOutput(run, OutFile, &result.Error)) {
            result.Started = false;
            return result;
        }
        QProcess process;
        process.setStandardOutputFile(OutFile, OutputMode(run));
        process.setStandardInputFile(QProcess::nullDevice());
        TOutputLines lines(AddLine);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
                         [&] { lines.Feed(process.readAllStandardError()); });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError E) {
            if (E == QProcess::FailedToStart)
                loop.quit();
        });
        process.start(Program, run.Arguments);
        if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
            loop.exec();
        if (process.error() == QProcess::FailedToStart) {
            result.Started = false;
            result.Error = process.errorString();
            return result;
        }
        lines.Feed(process.readAllStandardError());
        lines.Finish();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return result;
    }
    result.Succeeded = true;
    return result;
}

namespace {

// Follows detached runs of the dump program: it is no child of ours, so its end is seen through
// a process descriptor (or, where the system has none, by looking at it twice a second).
class TDumpChain : public QObject {
public:
    TDumpChain(const QString& Program, const QList<TDumpRun>& Runs, const QString& OutFile, const QString& OptionFile)
        : QObject(QCoreApplication::instance()), FProgram(Program), FRuns(Runs), FOutFile(OutFile),
          FOptionFile(OptionFile)
    {
    }
    ~TDumpChain() override
    {
        StopWatching();
        RemoveClientOptionFile(FOptionFile);
    }

    bool StartNext(QString* Error)
    {
        const TDumpRun run = FRuns.takeFirst();
        if (!PrepareOutput(run, FOutFile, Error))
            return false;
        QProcess process;
        process.setProgram(FProgram);
        process.setArguments(run.Arguments);
        process.setStandardOutputFile(FOutFile, OutputMode(run));
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardInputFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!process.startDetached(&pid)) {
            *Error = process.errorString();
            return false;
        }
        Watch(pid_t(pid));
        return true;
    }

private:
    void Watch(pid_t Pid)
    {
        FPid = Pid;
#ifdef SYS_pidfd_open
        FPidFd = int(::syscall(SYS_pidfd_open, Pid, 0));
#endif
        if (FPidFd >= 0) {
            FNotifier = new QSocketNotifier(FPidFd, QSocketNotifier::Read, this);
            connect(FNotifier, &QSocketNotifier::activated, this, [this] { Ended(); });
        } else {
            FTimer = new QTimer(this);
            connect(FTimer, &QTimer::timeout, this, [this] {
                if (!Running(FPid))
                    Ended();
            });
            FTimer->start(500);
        }
    }

    // Its parent is not this program, so the ended process may stay a zombie for a while.
    static bool Running(pid_t Pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!stat.open(QIODevice::ReadOnly))
            return ::kill(Pid, 0) == 0;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close >= 0 && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
    }

    void StopWatching()
    {
        delete FNotifier;
        FNotifier = nullptr;
        delete FTimer;
        FTimer = nullptr;
        if (FPidFd >= 0)
            ::close(FPidFd);
        FPidFd = -1;
    }

    void Ended()
    {
        StopWatching();
        QString error;
        if (FRuns.isEmpty() || !StartNext(&error))
            deleteLater();
    }

    QString FProgram;
    QList<TDumpRun> FRuns;
    QString FOutFile;
    QString FOptionFile;
    pid_t FPid = 0;
    int FPidFd = -1;
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FTimer = nullptr;
};

}  // namespace

bool StartDumpBackground(const QString& Program, const QList<TDumpRun>& Runs, const QString& OutFile,
                         const QString& OptionFile, QString* Error)
{
    auto* chain = new TDumpChain(Program, Runs, OutFile, OptionFile);
    QString error;
    if (Runs.isEmpty() || !chain->StartNext(&error)) {
        delete chain;
        if (Error)
            *Error = error;
        return false;
    }
    return true;
}
