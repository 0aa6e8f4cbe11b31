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
