#pragma once

#include "core/vloption.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

class QWidget;

namespace db {
class Connection;
class DataSet;
}

/// What the windows of the lower subsystems use of a connection window. The connection window
/// implements it; tests give small fakes. Interface thread only.
///
/// The SQL services share one result slot: a data set returned by OpenSQL stays valid only
/// until the next ExecuteSQL, OpenSQL or catalog reader of the same connection window. Server
/// errors leave these operations as db::DatabaseError.
class IConnectionWindow {
public:
    virtual ~IConnectionWindow() = default;

    /// The window itself (lifetime tracking, activation).
    virtual QWidget* Widget() = 0;

    /// The program-unique handle of the connection: its key in G_ConectionMgr and the identity
    /// by which the main window's connection combo is searched. Not the server's connection id,
    /// which two servers can share.
    virtual int MYSID() const = 0;
    /// Login database, server and port: the name of the connection.
    virtual QString SID() const = 0;
    /// major × 100 + minor.
    virtual int DBVer() const = 0;
    /// major × 10000 + minor × 100 + patch.
    virtual int DBVerEx() const = 0;
    /// The login account is privileged.
    virtual bool DBAMODE() const = 0;
    virtual bool IsTiDB() const = 0;
    /// The "Database" parameter of the main connection: the database named at logon.
    virtual QString LoginDatabase() const = 0;
    /// The main connection of the server.
    virtual db::Connection& dbsMain() = 0;

    virtual void ExecuteSQL(const QString& SQLText) = 0;
    /// Runs a statement list: a line that is ";" after trimming ends a statement unless it
    /// stands inside a quoted string, backtick name or comment; statements are sent as their
    /// lines joined by "\n".
    virtual void ExecuteSQL(const QStringList& SQLText, bool IgnoreError) = 0;
    virtual db::DataSet& OpenSQL(const QString& SQLText) = 0;
    /// Binds ParamData[i] to the i-th ":NAME" marker of the text.
    virtual db::DataSet& OpenSQL(const QString& SQLText, const QStringList& ParamData) = 0;

    virtual void GetDatabase(QStringList& ListData) = 0;
    virtual void GetObject(QStringList& ListData, const QString& Database,
                           const QString& ObjectType, const QString& ParentObjectName) = 0;
    /// Opens the window of an object by its type code; null when none opened (also when the
    /// object's window was already open and is brought to the front instead).
    virtual QWidget* OpenObject(int ObjectType, const QString& Database, const QString& ObjectName,
                                TOpenMode OpenMode, bool ShowRefObject, int DefTopRecord,
                                const QString& TableName) = 0;
    virtual void ShowTree() = 0;
    virtual void SetOptionKeepAlive() = 0;
};

Q_DECLARE_METATYPE(IConnectionWindow*)
