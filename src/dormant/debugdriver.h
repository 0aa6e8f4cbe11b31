#pragma once

#include "dormant/debugsql.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace db {
class Connection;
struct ConnectParams;
}

/// The debug session's side of the other server's debugging package, as the debugger window
/// uses it: each call runs one of the fixed statements (debugsql.h) on the debug session and
/// hands back its results. Errors leave as exceptions (db::DatabaseError from a server).
/// Interface thread only.
class IDebugDriver {
public:
    virtual ~IDebugDriver() = default;

    virtual bool Connected() const = 0;
    /// Opens the debug session; throws when it cannot.
    virtual void Connect() = 0;
    /// Runs a statement of its own (set-up and detach).
    virtual void Execute(const QString& SQL) = 0;
    /// RET of the synchronise statement.
    virtual int Synchronize() = 0;
    /// RET of the continue statement; Info gets the position it reports.
    virtual int Continue(int Flag, TRInfo& Info) = 0;
    /// RET of the set-breakpoint statement; Break gets the breakpoint number.
    virtual int SetBreakpoint(int LineNum, int& Break) = 0;
    virtual int DeleteBreakpoint(int Break) = 0;
    /// The LISTING of the breakpoint listing.
    virtual QString ShowBreakpoints() = 0;
    /// The TEXT column of the source query, row by row.
    virtual QStringList SourceRows(const QString& Owner, const QString& Name) = 0;
    virtual int GetValueByFrame(int Frame, const QString& ValName, QString& Value) = 0;
    virtual int GetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema, const QString& ValName,
                                  QString& Value) = 0;
    virtual int SetValueByFrame(int Frame, const QString& Statement) = 0;
    virtual int SetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema,
                                  const QString& Statement) = 0;
    /// The raw first column of every row of the name query SQL with Params bound.
    virtual QList<QByteArray> VariableNames(const QString& SQL, const QMap<QString, QString>& Params) = 0;
    /// Runs the keep-alive query.
    virtual void KeepAlive() = 0;
};

/// The driver over a session of its own, opened with the connection window's parameters. It
/// binds the input parameters, sends the statement and reads the output parameters from the
/// first row of its answer, by their names; a server that does not know the package answers
/// with its error, which leaves as db::DatabaseError.
std::unique_ptr<IDebugDriver> NewConnectionDebugDriver(const db::ConnectParams& Params);
