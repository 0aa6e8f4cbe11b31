#pragma once

#include "core/connectionroute.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class SettingsStore;
struct SettingsKey;
}

// Moving the user's settings to another computer: a settings file (".vldat") that holds the
// registry text export of the version key, filtered to the settings worth moving, each line
// Base64-encoded. No widgets here, so the whole round trip can be tested on files.

/// The settings file form: UTF-16LE with a byte-order mark; each line the Base64 of the
/// UTF-16LE bytes of one export line (CR LF after every full run of 76 Base64 characters
/// followed by more), its ASCII bytes taken pairwise as the file line's code units, and a
/// UTF-16 CR LF after every line.
QByteArray EncodeSettingsFile(const QStringList& Lines);
/// The export lines of a settings file; false for a file without the byte-order mark, an
/// odd length, a line that is not Base64 of UTF-16LE text or holds a line break, and for a
/// file without any line.
bool DecodeSettingsFile(const QByteArray& Data, QStringList& Lines);

/// The export lines of the version key at VersionKeyPath ("\Software\Kestrine\VLM24"): the
/// export header, the key's own values without "Version" and "NewVlInfoTime", and the
/// subkeys EDITOR, RESERVE and SHORTCUT (their own values; nothing below them). Every other
/// subkey (window layouts, connection history, workspace, colours, tool settings) stays home.
QStringList SettingsExportLines(const platform::SettingsStore& Store, const QString& VersionKeyPath);

/// The value beside a connection's SSH_COMMAND that marks the command as confirmed by this user
/// on this machine. An import never takes it: a command that came with a settings file is
/// asked for at its first logon.
inline const QString C_SSH_COMMAND_CONFIRMED = QStringLiteral("SSH_COMMAND_CONFIRMED");

/// The subkey of the version key that holds the saved connections (DB000, DB001, …) and, in its
/// own values, the last-used ones.
inline const QString C_CONNECTION_HISTORY_KEY = QStringLiteral("DATABASE");

/// Makes Tree (an import, relative to the version key) leave alone where the saved connections
/// of Existing (the version key, or null) go (IsConnectionRouteValue): an entry that would
/// change an existing entry's route values moves to a new entry name of its own (the saved
/// entry's values with the file's over them, this user's SSH confirmation left out), and route
/// values for the last-used connection are dropped once the history holds a route or an entry
/// (the logon dialog would pair them with that entry's password). Returns the moves as
/// "user@server:port (DB000 → DB003: ポート、SSHホスト)", naming what differs.
QStringList KeepConnectionRoutes(const platform::SettingsKey* Existing, platform::SettingsKey& Tree);

/// What an import (Tree as read, before KeepConnectionRoutes) does to the saved connections
/// beyond the moves, for the question before it. Changed: saved entries whose other values
/// change (database, character set, comment, colours), as "user@server:port (DB002: コメント)".
/// LookAlike: every new entry whose user, server, port and database read as a saved one's
/// (ReadsAsSameConnection), as "user@server:port database (DB005、既存の DB000 と異なる点: …)",
/// or "(DB005、既存の DB000 と同じ接続)" when nothing of its route differs; and every new entry
/// whose server or SSH host mixes scripts (HostMixesScripts), its letters as codes.
struct TImportedConnections {
    QStringList Changed;
    QStringList LookAlike;
};
TImportedConnections DescribeImportedConnections(const platform::SettingsKey* Existing, const platform::SettingsKey& Tree);

/// The SSH commands (non-empty SSH_COMMAND values of the connection history DATABASE and its
/// entries) that an import read by ReadSettingsImport would bring, in the tree's order.
QStringList ImportedSSHCommands(const platform::SettingsKey& Tree);

/// Values that name folders or files of this computer, and fonts it may lack: imported only
/// when the user asks for them.
const QStringList& SettingsPathValueNames();
const QStringList& SettingsFontValueNames();
/// A value naming a program, folder or file: one of SettingsPathValueNames, or a name ending in
/// Pgm, Dir, File, FileName or Path (the export and import tools "ExpPgm", "ImpPgm", …).
bool IsSettingsPathValue(const QString& Name);

/// Reads the export lines of a settings file into Tree, which then holds the settings of the
/// version key (its values and subkeys, relative to it). Refused as a whole (false, Why set):
/// a first line that is not the export header; a section that is a deletion ("[-…]"), or
/// whose key does not start with HKEY_CURRENT_USER\Software\Kestrine\VLM and two digits
/// ending there or at "\"; a value that deletes, has a type other than text, number and
/// binary, or appears before any section; any other line. Sections of any numbered version
/// land in Tree alike. Folder and font values are left out unless ContainsPath or
/// ContainsFont is set; C_SSH_COMMAND_CONFIRMED always. A key nested deeper or with a longer
/// path than the settings limits (platform::SettingsLimits) refuses the file too: Why is then
/// the reason in Japanese, for the user, and BeyondLimits is set.
bool ReadSettingsImport(const QStringList& Lines, bool ContainsPath, bool ContainsFont,
                        platform::SettingsKey& Tree, QString* Why, bool* BeyondLimits = nullptr);

/// Writes Tree below TargetKeyPath in Store, with KeepConnectionRoutes applied against what the
/// store holds there, and writes the store's file. When the file cannot
/// be written, the store in memory is put back as it was before the call (the file was not
/// touched) and Why says what failed.
bool WriteSettingsImport(platform::SettingsStore& Store, const QString& TargetKeyPath,
                         const platform::SettingsKey& Tree, QString* Why);

/// Runs after an import was written and the option records were loaded again: puts the
/// shortcut keys and editor settings that LoadOptions read into the program's actions and
/// open editors. The main window registers it; without one, nothing more happens.
using TImportedSettingsApplier = std::function<void()>;
void SetImportedSettingsApplier(TImportedSettingsApplier Applier);
void ApplyImportedSettings();
