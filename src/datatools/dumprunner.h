#pragma once

#include "datatools/dumpcommand.h"

#include <QString>
#include <QStringList>

#include <functional>

/// How a foreground export ended.
struct TDumpResult {
    /// False when a run could not be started (Error tells why); nothing ran after it.
    bool Started = false;
    /// Every run started and ended with exit status 0.
    bool Succeeded = false;
    QString Error;
};

/// Runs the dump program once per run, one after another, writing its standard output to
/// OutFile as it comes (replacing the file for a run that does not append) and passing each line
/// of its error output to AddLine. Waits with the event loop running; stops at the first run that
/// fails.
TDumpResult RunDumpForeground(const QString& Program, const QList<TDumpRun>& Runs, const QString& OutFile,
                              const std::function<void(const QString&)>& AddLine);

/// Starts the runs detached from the program, one after another, each once the one before has
/// ended, with the same output file; removes OptionFile (RemoveClientOptionFile) once the last has
/// ended. False with the reason in *Error when the first run cannot be started; the option file
/// is then removed at once. A run that has not started when the program ends does not run.
bool StartDumpBackground(const QString& Program, const QList<TDumpRun>& Runs, const QString& OutFile,
                         const QString& OptionFile, QString* Error);
