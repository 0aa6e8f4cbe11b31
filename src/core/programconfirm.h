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

// Option files of the server's command-line client named in the settings (the import tool's
// "CnfFile") are confirmed the same way, in a list of their own: such a file decides where the
// client connects and what it runs before any statement of the user's file.

/// The file that lists the confirmed option files, one a line.
QString ConfirmedOptionFilesPath();

/// True when this exact option file path was confirmed here before.
bool IsOptionFileConfirmed(const QString& Path);

/// Adds the path to the list (the user picked, typed or confirmed it). False when the list
/// cannot be written.
bool RememberConfirmedOptionFile(const QString& Path);

/// The lines of the option file at Path that change where the client connects (host, port,
/// socket, protocol, user, database, …) or what it runs or loads (init-command, plugin-dir,
/// default-auth, pager, local-infile, …), as "option=value" in the file's order, read as the
/// client reads them: only the groups it reads ([client], [client-server], [client-mariadb],
/// [mysql], [mariadb-client]), "-" and "_" alike, with a "loose-", "enable-", "disable-" or "skip-" prefix, and a name
/// that is only the beginning of one of those options. A value is left out where the name could
/// also be the password's. "!include" and "!includedir" lines are named too: they bring other
/// files. Empty when the file holds none or cannot be read.
QStringList ClientOptionFileRisks(const QString& Path);

/// Before the client runs with the option file Path from the settings: true when it was
/// confirmed here before or the user confirms it now, the question naming the file and its
/// ClientOptionFileRisks (then remembered); false when the user declines.
bool ConfirmOptionFileBeforeRun(const QString& Path);
