#pragma once

#include <QString>
#include <QStringList>

/// What the program's command line asks for: "/U=user[/password][@database]", "/CHARSET=",
/// "/V=" (prefixes in any letter case; a later parameter replaces an earlier one of its kind).
struct TvlCommandLine {
    QString User;
    QString Password;
    QString Database;
    QString CharSet;
    /// The "/V=" number; 0 when not given, not a number, zero or negative.
    int VersionOverride = 0;
};

/// Parses the arguments after the program name.
TvlCommandLine ParseCommandLine(const QStringList& args);

/// Keeps the arguments after the program name for CommandLineArguments(), then overwrites
/// the password of every "/U=" in the process's own argument memory, where ps and
/// /proc/<pid>/cmdline read it: "/U=user/secret@db" shows as "/U=user/x@db". Call once,
/// right after QApplication took its own options out of argv (Qt reads argv again later).
void TakeCommandLine(int argc, char** argv);
/// The arguments TakeCommandLine kept; without it, QCoreApplication's.
QStringList CommandLineArguments();
