#pragma once

#include "db/databaseerror.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

// The lists that the connection window's catalog readers hand to other windows, read without a
// window. Each runs its own statement on Connection and returns its rows; server errors leave as
// db::DatabaseError. Values are bound as parameters, never written into the statement.

/// What a connection window learns of its server when it connects.
struct TServerProbe {
    int DBVer = 0;
    int DBVerEx = 0;
    bool IsTiDB = false;
    bool IsOCICloud = false;
    bool IsAurora = false;
    bool IsRDS = false;
    /// The login holds SUPER with the grant option.
    bool DBAMODE = false;
    /// connection_id(); 0 when it could not be read.
    int ServerSessionID = 0;
    /// The user part of current_user(); empty when it could not be read.
    QString UserName;
};

/// What a connection window reads of its server as it opens.
struct TLogonReads {
    TServerProbe Probe;
    /// The schema list as ReadDatabases gives it, or why it could not be read.
    QStringList Databases;
    std::optional<db::DatabaseError> DatabasesError;
    /// @@port when it was asked for and the server gave a positive one, else 0.
    int Port = 0;
};

/// Everything a connection window reads as it opens, in one exchange with the server (the
/// statements sent one after another without waiting): autocommit off, whose failure is thrown;
/// the probe; the schema list. The probe never throws for a server error: whatever cannot be
/// read keeps its default (a server without version() reads as version 0). A VersionOverride
/// above 0 ("/V=") stands for both version numbers and skips the version and flavour probes.
/// The flavour probes go with the rest where the handshake's version text leaves the flavour
/// open, and no Aurora probe where it names MariaDB (Aurora is a MySQL); one that version()'s
/// answer still calls for is asked afterwards. AskPort adds the server's @@port (for a logon
/// through the socket, where the given port tells nothing).
TLogonReads ReadLogon(db::Connection& Connection, int VersionOverride, bool AskPort = false);

/// The user part of current_user(); empty when the server's answer has no "@".
QString ReadMyUserName(db::Connection& Connection);
/// Every schema, in the server's order of schema_name.
QStringList ReadDatabases(db::Connection& Connection);
/// The names of the objects of one type: TABLE (base tables and system views), VIEW or INDEX
/// (first key part only). An empty Database or ParentObjectName stands for every schema or
/// table; a given one is compared exactly. Any other type gives an empty list.
QStringList ReadObjectNames(db::Connection& Connection, const QString& Database,
                            const QString& ObjectType, const QString& ParentObjectName);
/// The accounts as user@host: from information_schema.user_attributes from MySQL 8.0 (DBVer
/// 800), else from mysql.user.
QStringList ReadRoles(db::Connection& Connection, int DBVer);
/// The column data types a definition window offers; "vector" from DBVer 900.
QStringList DataTypeNames(int DBVer);
/// The collations of CharSet (of every character set when empty), after an empty first entry.
QStringList ReadCollations(db::Connection& Connection, const QString& CharSet);
/// The character sets, after an empty first entry.
QStringList ReadCharacterSets(db::Connection& Connection);
/// The kind of a constraint as one letter: P primary key, U unique, C check, R foreign key;
/// empty for any other kind or when there is no such constraint.
QString ReadConstraintType(db::Connection& Connection, const QString& Database,
                           const QString& ConstraintName);
