#pragma once

#include <QString>
#include <QStringList>

// The text of the support-information window, built from a value so that it can be checked
// against facts of the caller's choosing.

/// The facts the support text reports. Texts are shown as they stand ("Unknown" where a fact
/// could not be read); MemoryMB of 0 or less reads "Unknown".
struct TvlSupportFacts {
    QString ProductName;
    QString FileVersion;
    QString Edition;
    QString Bitness;
    QString ProgramPath;
    QString OSName;
    QString OSBitness;
    QString OSVersion;
    QString ServicePack;
    QString UserGroup;
    QString UAC;
    double MemoryMB = 0;
    QString ClientLibraryPath;
    QString Path;  ///< the PATH variable's value; empty when it is empty or missing
};

/// The facts of this program and machine, each read by its system-fact routine.
TvlSupportFacts CollectSupportFacts();

/// The support text line by line: the program, the system, the client library and one line per
/// piece of PATH cut at every ":" (an empty piece, also a trailing one, gives an empty line).
QStringList SupportLines(const TvlSupportFacts& Facts);
