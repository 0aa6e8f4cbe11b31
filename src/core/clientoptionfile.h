#pragma once

#include <QString>

/// Makes a new option file of the server's client programs in the per-user runtime folder,
/// readable and writable by its owner only (0600), holding User and Password in its [client]
/// group, and returns its path: a child program gets it as its first argument
/// "--defaults-file=<path>", so the password never stands on a command line. The file is
/// removed by RemoveClientOptionFile, at the latest when the program ends. Throws EFileError.
QString WriteClientOptionFile(const QString& User, const QString& Password);
/// Removes a file made by WriteClientOptionFile; nothing for an empty or already removed path.
void RemoveClientOptionFile(const QString& Path);
