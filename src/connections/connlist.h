#pragma once

#include "connections/dbhistory.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {
class SettingsStore;
}

// The connection-list file: the connection history as an XML document that travels between
// installations and users. Its passwords are scrambled, which is not encryption.

/// An export: the document and how many passwords it leaves out because they would not come
/// back as they are (a character the scramble's Japanese code page lacks, blanks at an end).
struct TvlConnectionListText {
    QByteArray Xml;
    int PasswordsLeftOut = 0;
};

/// The document for Rows in their order: UTF-8 with its declaration, root VLCON, one CONDEF
/// per row. Without WithPasswords every CONPASSWORD is empty.
TvlConnectionListText ConnectionListXml(const QList<TvlHistoryEntry>& Rows, bool WithPasswords);

/// What reading a connection-list file found.
struct TvlConnectionList {
    enum TStatus { Ok, Malformed, Unsupported, BadEntry };
    TStatus Status = Ok;
    /// For BadEntry: the entry and attribute at fault, for the user.
    QString Why;
    /// The entries in document order (empty unless Ok); passwords in plain text, empty where
    /// the file has none or none that unscrambles to printable text.
    QList<TvlHistoryEntry> Entries;
};

/// Reads a document: Malformed when it is not well-formed XML, Unsupported unless its root is
/// VLCON of edition "VLM" and version at most 1.0, BadEntry when a CONDEF's colour is not an
/// integer. Every entry is checked before any is handed back.
TvlConnectionList ParseConnectionList(const QByteArray& Xml);

/// What an import did.
struct TvlConnectionImport {
    int Added = 0;
    int Overwritten = 0;
    int Skipped = 0;
    /// Passwords that the secret service did not keep.
    int PasswordsNotKept = 0;
    /// The entries (among Added) that name a saved connection but lead elsewhere, for the user:
    /// "user@server:port/database (DB000 → DB003: SSHの種別、待受ポート)".
    QStringList Rerouted;
    /// The entries whose server or SSH host mixes scripts (HostMixesScripts) and so reads as
    /// a name it is not: "user@server:port/database (<U+0430>…)", the host's letters as codes.
    QStringList Disguised;
};

/// Writes Entries into the history: an entry that is the same connection as a row of History
/// (the list as loaded before the import) and leads the same way (RouteChanges) overwrites that
/// row's entry when Overwrite, else is skipped; any other entry becomes a new one under the
/// smallest free name, so that no file changes where a saved connection, and its password,
/// goes. `Sort` is not changed. Throws ERegistryException when the store cannot be written.
TvlConnectionImport ImportConnectionList(const QList<TvlHistoryEntry>& History, const QList<TvlHistoryEntry>& Entries,
                                         bool Overwrite, platform::SettingsStore* Store = nullptr);
