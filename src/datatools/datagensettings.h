#pragma once

#include "datatools/datagenmodel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

struct TVLDocElement;

// The generator's settings document: per table name, the run settings and the column rules of
// the last run, kept as DATAGEN/<name>.prm in the data folder and offered again when the
// generator next opens on a table of that name. Interface thread only (G_sDataDir).

/// The run settings a document holds besides the rules, as the window's controls give them.
struct TDataGenRunSettings {
    TGenMode Mode = gmNormal;
    qint64 Count = 0;
    QString MasterOwner;
    QString MasterTable;
    qint64 CountFrom = 0;
    qint64 CountTo = 0;
    QStringList UpdateWhere;
};

/// What reading a document brought. Reading stops at the first column element that lacks one
/// of its text attributes: the columns before it are applied, MODE is then not read.
struct TDataGenSettingsRead {
    /// The run settings were read (Settings then holds them, Mode excepted).
    bool HasSettings = false;
    TDataGenRunSettings Settings;
    /// MODE was read; Mode holds its number, which may be none of the three modes.
    bool HasMode = false;
    qint64 Mode = 0;
};

/// The document name of Table: the table name made one harmless file name, so that a table
/// named "../x" or "a/b" keeps its file inside the DATAGEN folder.
QString DataGenSettingsName(const QString& Table);
/// The path the settings of Table are read from and written to.
QString DataGenSettingsPath(const QString& Table);

/// The DATAGEN element: the run settings, then one COL<n> element per column with its 21
/// attributes in their fixed order.
TVLDocElement DataGenSettingsElement(const TDataGenRunSettings& Settings, const std::vector<TColParams>& Columns);
/// Writes the settings of Table, replacing the file. Silent: a failure only leaves the file
/// unwritten.
void SaveDataGenSettings(const QString& Table, const TDataGenRunSettings& Settings,
                         const std::vector<TColParams>& Columns);

/// Applies a settings document to Columns (matched by exact name; a file of version 1 names
/// the column by the element's name) and returns the rest. Silent: a document that does not
/// parse, has another root or a version above 2 applies nothing.
TDataGenSettingsRead ApplyDataGenSettings(const QByteArray& Bytes, std::vector<TColParams>& Columns);

/// A date as the settings write it: ISO 8601 in local time; a null date-time as an empty text.
QString DataGenDateText(const QDateTime& Value);
/// A date of the settings: ISO 8601, "yyyy/MM/dd H:mm:ss" or "yyyy/MM/dd" (files written by
/// another installation); anything else, and 30 December 1899 (the zero date), is a null
/// date-time.
QDateTime DataGenDateValue(const QString& Text);
