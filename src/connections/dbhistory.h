#pragma once

#include "connections/vlsshsetting.h"
#include "connections/vlsslsetting.h"
#include "core/vlcolor.h"
#include "core/vlsub.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class SettingsStore;
}

// The connection history: the key DATABASE with the values of the last successful logon and
// the order `Sort`, and one subkey DB000, DB001, … per stored connection. Passwords live in
// the desktop's secret service under the entry's key path and the value name "Password"; the
// store never holds them (an older scrambled "Password" value is still read, and removed when
// the entry is written). Every function takes the settings store to use, the program's own
// when null. Interface thread only.

inline const QString C_HISTORY_KEY = C_REG_ROOT + QStringLiteral("\\DATABASE");

/// One stored connection, or the values of the logon dialog's fields.
struct TvlHistoryEntry {
    QString UserID;
    QString Server;
    QString Port = QStringLiteral("3306");  ///< kept as text: a stored non-number stays visible
    QString Database;
    QString Comment;
    QString Password;                        ///< plain text, held in memory only
    QString CharSet = QStringLiteral("utf8");
    QString KeyName;                         ///< "DB003"; empty for values not stored as an entry
    TColor ForegroundColor = 0;
    TColor BackgroundColor = clBtnFace;
    TvlSSHSetting SSHSetting;
    TvlSSLSetting SSLSetting;
    /// The direct-mode command was typed or confirmed by this user (its mark verifies under this
    /// user's key). False for a command that reached the store any other way (a connection-list
    /// or settings import), which must be shown and confirmed before it runs.
    bool CommandConfirmed = false;
};

/// The same connection as the logon reads the values (ReadsAsSameConnection): user names equal
/// exactly, server and database ignoring the case of ASCII letters, the port as a number, each
/// without the blanks around it.
bool SameConnection(const TvlHistoryEntry& A, const TvlHistoryEntry& B);

/// The route values (IsConnectionRouteValue: user, server, port, SSH, and with WithSSL the SSL
/// values) in which Incoming would send the connection elsewhere than Stored does: their value
/// names in the order the store keeps them; empty when both lead the same way.
QStringList RouteChanges(const TvlHistoryEntry& Stored, const TvlHistoryEntry& Incoming, bool WithSSL);

/// The entry key names in list order: `Sort` (stale names dropped, a name listed twice kept at
/// its last place), then the entries `Sort` does not name, in the store's order.
QStringList LoadHistoryOrder(platform::SettingsStore* Store = nullptr);
/// The entries in list order, passwords read from the secret service.
QList<TvlHistoryEntry> LoadConnectionHistory(platform::SettingsStore* Store = nullptr);
/// The values of the last successful logon (no password, no key name). False, with Values
/// untouched, when there is no history key.
bool LoadLastLogon(TvlHistoryEntry& Values, platform::SettingsStore* Store = nullptr);

/// "DB" and the smallest number from 0 ("%.3d") that names no entry, ignoring case.
QString NewHistoryKeyName(platform::SettingsStore* Store = nullptr);

/// Stores the history after a logon (AfterLogon) or before an import. Always writes `Sort` from
/// Rows' key names; after a logon also the last-used values of Fields. With Save the first row
/// that is the same connection as Fields is updated from Fields (its user and database keep their
/// spelling); without such a row, and only after a logon, a new entry is created under the
/// smallest free name. Returns the key name written, or empty. Throws ERegistryException when
/// the store cannot be written. *PasswordKept (when given) is false when an entry was written
/// and its password could not be kept in the secret service.
QString SaveConnectionHistory(const QList<TvlHistoryEntry>& Rows, const TvlHistoryEntry& Fields,
                              bool AfterLogon, bool Save, platform::SettingsStore* Store = nullptr,
                              bool* PasswordKept = nullptr);

/// The entries under another history key (another edition's DATABASE key beside ours), in the
/// store's order; each password from the secret service under that entry's key path, else from
/// its scrambled "Password" value.
QList<TvlHistoryEntry> LoadForeignHistory(const QString& HistoryKey, platform::SettingsStore* Store = nullptr);

/// Writes an entry that came from outside this history (a connection-list file, another
/// edition) into entry KeyName: with Create it is a new entry and gets Entry's user and
/// database, otherwise these keep their stored values. WithSSH writes the tunnel values; a
/// direct command that differs from the stored one loses its mark of confirmation, so it is
/// asked for before it runs. An empty password leaves the stored one alone; another is kept as
/// every history password is. SSL values are not touched. False when the password could not
/// be kept in the secret service. Throws ERegistryException when the store cannot be written.
bool ImportHistoryEntry(const TvlHistoryEntry& Entry, const QString& KeyName, bool Create, bool WithSSH,
                        platform::SettingsStore* Store = nullptr);

/// The password that a scrambled text carries; empty when it carries none or anything but
/// printable text (a text scrambled from other bytes than a password).
QString UnscrambledPassword(const QString& Scrambled);

/// Deletes an entry and its password. `Sort` is left as it is.
void DeleteHistoryEntry(const QString& KeyName, platform::SettingsStore* Store = nullptr);

/// Keeps the password of entry KeyName in the secret service (an empty password removes it).
/// False when no secret service took it: the password is then not kept anywhere.
bool StoreHistoryPassword(const QString& KeyName, const QString& Password);

/// The mark of a direct-mode command, stored beside it once the user typed or confirmed it: an
/// HMAC-SHA256 of the command under a random key of this user's kept in a 0600 file of the
/// data folder (SSHCommandKeyPath), made on first use. Empty when that key can be neither read
/// nor made; no command then counts as confirmed.
QString SSHCommandFingerprint(const QString& Command);
/// The file of that key: "sshcommand.key" in the data folder.
QString SSHCommandKeyPath();
