#pragma once

#include <QString>
#include <QStringList>

// The database window's SQL without its widgets: the catalog query by version and the
// CREATE and ALTER DATABASE statement lists (each statement ends with a ";" line).

/// What the definition tab edits; an empty text is a value not given.
struct TDatabaseDef {
    QString CharacterSet;
    QString Collation;
    bool Encryption = false;
    bool ReadOnly = false;
    /// The database's comment (MariaDB from 10.5); no control edits it, it is carried.
    QString Comment;
};

/// The server decides which items exist: encryption from 8.0.16 (not on Aurora or the cloud
/// service), read only from 8.0.22.
struct TDatabaseServer {
    int DBVerEx = 0;
    bool IsOCICloud = false;
    bool IsAurora = false;
    /// How the session reads a backslash in a string (false under NO_BACKSLASH_ESCAPES).
    bool BackslashEscapes = true;
    /// A database has a comment (MariaDB from 10.5).
    bool Comments = false;

    bool EncryptionApplies() const { return DBVerEx > 80015 && !IsOCICloud && !IsAurora; }
    bool ReadOnlyApplies() const { return DBVerEx > 80021; }
};

/// The catalog query (parameter :NAME): character set, collation, encryption, extension options,
/// comment (null where Comments is off).
QString DatabaseQuery(int DBVerEx, bool Comments = false);
QStringList DatabaseCreateScript(const QString& Name, const TDatabaseDef& Def, const TDatabaseServer& Server);
/// Only the items that differ from Loaded; empty when none does.
QStringList DatabaseAlterScript(const QString& Name, const TDatabaseDef& Loaded, const TDatabaseDef& Def,
                                const TDatabaseServer& Server);
