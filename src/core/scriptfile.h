#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// Script files written for the user: the object windows' and the list windows' script output
// open every file by one rule.

/// How a script file is opened by the script option SameName: created anew (emptied) when
/// SameName is on or the file does not exist; otherwise opened for reading and writing, and
/// the script goes at its end.
QIODevice::OpenMode GetScriptFileMode(const QString& FileName);

/// Opens File on FileName in Mode (as GetScriptFileMode gives it) and moves to its end.
/// Throws EFileError with the system's reason when it cannot be opened.
void OpenScriptFile(QFile& File, const QString& FileName, QIODevice::OpenMode Mode);
