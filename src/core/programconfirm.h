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

/// The file that lists the confirmed option files, one a line: the path and, after a TAB, the
/// digest of the options the client read from it (ClientOptionFileReading::Digest).
QString ConfirmedOptionFilesPath();

/// An option file as the client reads it.
struct ClientOptionFileReading {
    /// Why the file cannot be used (not there, not a regular file, the reader failed); empty
    /// when it was read.
    QString Error;
    /// Whether Path is a regular file (what the client can read without waiting on it).
    bool Regular = false;
    /// Every option the client takes from it and the files it includes, "--name=value" as the
    /// client library's own reader prints them, in their order.
    QStringList Options;
    /// Those that change where the client connects (host, port, socket, protocol, user,
    /// database, …) or what it runs or loads (init-command, plugin-dir, default-auth, pager,
    /// local-infile, …), "loose-", "enable-", "disable-", "skip-" and a shortened name read as
    /// the client reads them; a value left out where the name could be the password's.
    QStringList Risks;
    /// SHA-256 over the path and Options: what a confirmation stands for. Any change of the
    /// options the client would use, in the file or in one it includes, makes another digest.
    QByteArray Digest;
};

/// Reads Path as the server's command-line client would with "--defaults-file=Path": only a
/// regular file (checked without waiting on it: a FIFO or a device is refused unopened), read
/// whole with every "!include" and "!includedir" by the client library's option reader
/// (my_print_defaults, looked for beside ClientProgram first), for the groups the client reads
/// ([mysql], [mariadb-client], [client], [client-server], [client-mariadb]). A reader that does
/// not end in a few seconds (an include that never ends) is stopped: an error.
ClientOptionFileReading ReadClientOptionFile(const QString& Path, const QString& ClientProgram = QString());

/// True when this path with exactly these options (Reading.Digest) was confirmed here before.
bool IsOptionFileConfirmed(const QString& Path, const ClientOptionFileReading& Reading);

/// Adds the path with its digest to the list (the user picked, typed or confirmed it). False
/// when the list cannot be written.
bool RememberConfirmedOptionFile(const QString& Path, const ClientOptionFileReading& Reading);

/// Before the client runs with the option file Path: false, after saying why, when it cannot be
/// read (ReadClientOptionFile; without Ask only a file that is not a regular one stops it). When Ask (the path came from the settings) and this content was
/// not confirmed here before, asks, naming the file, its risky options and Written (every file
/// the run will write); a yes remembers it. Without Ask the file is remembered as the user's own.
bool ConfirmOptionFileBeforeRun(const QString& Path, const QString& ClientProgram, const QStringList& Written, bool Ask);
