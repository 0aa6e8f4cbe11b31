#pragma once

#include <QString>

// Programs named in the settings (the export and import tools) that this user confirmed on this
// machine. The list is a private file of the user's data folder, never part of the settings, so
// a settings file cannot bring a confirmation with it: a program path that came with an import
// is asked for before its first run, as an imported SSH command is.

/// The file that lists the confirmed program paths, one a line.
QString ConfirmedProgramsPath();

/// True when this exact path was confirmed here before.
bool IsProgramConfirmed(const QString& Path);

/// Adds the path to the list (the user picked or confirmed it). False when the list cannot be
/// written; the program is then asked for again next time.
bool RememberConfirmedProgram(const QString& Path);

/// Before a program named in the settings runs: true when it was confirmed here before or the
/// user confirms it now (then remembered); false when the user declines.
bool ConfirmProgramBeforeRun(const QString& Path);
