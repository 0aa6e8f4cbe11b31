#pragma once

#include <QString>
#include <QStringList>

// Per-object histories of WHERE conditions (and of the connection window's name filter), one
// small UTF-8 ini file per object in the temporary folder of the option TempDir: the file is
// SanitizeFileName(Prefix + "." + ObjectName + ".ini"), section [WHERE], keys "00" (newest)
// to "19".

/// The history file of Prefix and ObjectName in the temporary folder.
QString WhereHistoryFileName(const QString& Prefix, const QString& ObjectName);
/// Clears List and, when ObjectName is not empty, fills it with the non-empty values of keys
/// "00" to "19" in key order. A missing or damaged file gives an empty list.
void LoadWhereHistory(const QString& Prefix, const QString& ObjectName, QStringList& List);
/// Writes the first 20 lines of List as keys "00", "01", ...; keys beyond them keep their
/// stored values. A line break inside a condition is written as a blank. Throws EFileError
/// when the file cannot be written.
void SaveWhereHistory(const QString& Prefix, const QString& ObjectName, const QStringList& List);
