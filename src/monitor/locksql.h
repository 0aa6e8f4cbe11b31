#pragma once

#include <QString>
#include <QStringList>

// The statements of the lock window, apart from the window so they are checked on their text.

/// Which catalog the lock list reads.
enum class TLockCatalog {
    /// performance_schema.data_locks with threads (version 8.0 and later).
    DataLocks,
    /// TiDB's transaction table (TiDB before 8.0).
    TiDBTrx,
    /// InnoDB's transaction and lock tables (any other server before 8.0, MariaDB among them).
    InnoDB,
};

/// The catalog of a server of version DBVer (major × 100 + minor).
TLockCatalog LockCatalogFor(int DBVer, bool TiDB);

/// The lock query of Catalog. Only the data_locks query follows the filter buttons (user
/// sessions, background sessions); both off reads as both on. Twelve fields, one per column.
/// MariaDB (told by the server's version text) fills InnoDB's rows as data_locks does: GRANTED
/// or WAITING (a lock InnoDB's lock waits name as requested), the session's user and host from
/// the process list; with MetadataLocks (its metadata_lock_info plugin loaded) the metadata locks
/// on tables and routines follow, granted, their kind and mode in タイプ and リクエスト.
QString LockListSQL(TLockCatalog Catalog, bool UserSessions, bool BackgroundSessions, bool MariaDB = false,
                    bool MetadataLocks = false);
/// Whether the metadata_lock_info plugin is loaded, asked of a MariaDB server.
QString MetadataLockPluginSQL();

/// InnoDB's lock table name (`db`.`table`, each part in backticks) as database and table: the
/// parts before the first and after the last "." outside backticks, each unquoted. A name
/// without such a "." is both.
QStringList SplitLockTableName(const QString& LockTable);
