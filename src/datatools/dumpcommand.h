#pragma once

#include "core/vloption.h"
#include "db/connectparams.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/// How the dump program reaches the server: the way the connection reached it (a socket, or
/// host and port; the local end of an SSH tunnel is such a host and port).
struct TDumpServer {
    QString Host;
    unsigned Port = 0;
    QString Socket;
    /// The connection's own TLS settings, passed on so the tool's link is protected as the
    /// program's is; nothing is asked when the connection asks nothing.
    bool TlsRequired = false;
    bool TlsVerifyServer = false;
    QString TlsCa, TlsCaPath, TlsCert, TlsKey, TlsCipher, TlsCrl;
};

/// The server and TLS settings of a connection.
TDumpServer DumpServerOf(const db::ConnectParams& Params);

/// What one export asks of the dump program.
struct TDumpRequest {
    /// 0 all databases, 1 the databases in Databases, 2 the tables in Groups.
    int Mode = 0;
    QStringList Databases;
    /// Kind 2: one entry per database, with its tables in list order.
    QList<QPair<QString, QStringList>> Groups;
    /// The switches of the options record (TableData ... SkipQuick, OutputCharset).
    TExpOption Options;
    /// The text of the character-set box.
    QString Charset;
    /// The lines of the extra-options editor as typed.
    QStringList ExtraLines;
};

/// One run of the dump program: its arguments, whether its output is appended to the export
/// file, and for kind 2 the database its output must be read in (the program names none there).
struct TDumpRun {
    QStringList Arguments;
    bool Append = false;
    QString UseDatabase;
};

/// The database groups of kind 2 from "database" / "table" pairs in list order: one group per
/// distinct database, in the order each first appears.
QList<QPair<QString, QStringList>> GroupTablesByDatabase(const QList<QPair<QString, QString>>& Pairs);

/// The arguments by which the server's client programs reach Server: the socket, or host, port
/// and "--protocol=TCP" (a host name alone would let the client take the local socket), then the
/// connection's TLS switches.
QStringList ClientConnectionArguments(const TDumpServer& Server);

/// The runs of an export: one for kinds 0 and 1, one per database group for kind 2. Every
/// argument list starts with "--defaults-file=" + OptionFile (the file that holds user and
/// password and keeps every other option file out), then the connection, the objects, the
/// switches in the options record's order, the character-set switch, and each non-empty line of
/// the extra options split as a command line is.
QList<TDumpRun> BuildDumpRuns(const QString& OptionFile, const TDumpServer& Server, const TDumpRequest& Request);

/// The statement that selects Database ahead of a kind-2 group's output.
QByteArray UseDatabaseLine(const QString& Database);

/// The command line as a shell would take it, each argument quoted where it needs to be: the
/// log's first line. It never holds a password (the option file carries it).
QString ShellQuotedCommand(const QString& Program, const QStringList& Arguments);
