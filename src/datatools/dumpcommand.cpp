/*
 * Turns an export request and a connection's settings into argument lists for the dump program,
 * and makes two texts that go with them: the line that selects a database and a printable command
 * line. DumpServerOf supplies the TDumpServer whose arguments BuildDumpRuns joins with the
 * request's switches into TDumpRun entries. Nothing here starts a process or writes a file. The
 * runs must be carried out in list order, because the later ones append to the output the first
 * one begins.
 */
#include "datatools/dumpcommand.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

// The pairs (a, t1), (b, t2), (a, t3) give a with t1 and t3, then b with t2. Names are compared
// case-sensitively, and a repeated pair keeps its table twice.
QList<QPair<QString, QStringList>> GroupTablesByDatabase(const QList<QPair<QString, QString>>& Pairs)
{
    QList<QPair<QString, QStringList>> groups;
    for (const auto& [database, table] : Pairs) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == database; });
        if (it == groups.end())
            groups.append({database, {table}});
        else
            it->second.append(table);
    }
    return groups;
}

static QStringList SwitchArguments(const TDumpRequest& Request)
{
    const TExpOption& o = Request.Options;
    QStringList a;
    if (!o.TableData)
        a << QStringLiteral("--no-data");
    if (!o.TableDefine)
        a << QStringLiteral("--no-create-info");
    if (!o.Trigger)
        a << QStringLiteral("--skip-triggers");
    if (o.Stored)
        a << QStringLiteral("--routines");
    // Both states are spelled out, here and for the table drops below, so the dump program's own
    // default never decides.
    a << (o.Tablespace ? QStringLiteral("--all-tablespaces") : QStringLiteral("--no-tablespaces"));
    if (o.DropDb)
        a << QStringLiteral("--add-drop-database");
    a << (o.DropTable ? QStringLiteral("--add-drop-table") : QStringLiteral("--skip-add-drop-table"));
    if (o.DropTrigger)
        a << QStringLiteral("--add-drop-trigger");
    if (!o.CreateDb)
        a << QStringLiteral("--no-create-db");
    if (o.SkipError)
        a << QStringLiteral("--force");
    // Quick mode is on by default in the dump program, so only turning it off needs a switch.
    if (o.SkipQuick)
        a << QStringLiteral("--skip-quick");
    if (o.OutputCharset) {
        // "utf8" would be the three-byte set and turn every four-byte character into "?".
        const QString charset = Request.Charset.trimmed();
        // A charset of nothing but spaces is trimmed to empty and also gives utf8mb4.
        a << QStringLiteral("--default-character-set=") + (charset.isEmpty() ? QStringLiteral("utf8mb4") : charset);
    } else {
        a << QStringLiteral("--no-set-names");
    }
    // These come after the switches above, so a repeated option takes the value typed here. Double
    // quotes hold a word together: --where="id < 5" becomes the single argument --where=id < 5.
    for (const QString& line : Request.ExtraLines)
        if (!line.trimmed().isEmpty())
            a << QProcess::splitCommand(line);
    return a;
}

QStringList ClientConnectionArguments(const TDumpServer& Server)
{
    QStringList head;
    // No host, or "localhost", is the local socket for the client library as for the program:
    // the named one, else the default both take (MYSQL_UNIX_PORT or the built-in path).
    if (Server.Host.isEmpty() || Server.Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        head << (Server.Socket.isEmpty() ? QStringLiteral("--protocol=SOCKET") : QStringLiteral("--socket=") + Server.Socket);
    } else {
        head << QStringLiteral("--host=") + Server.Host;
        // Port 0 means none was given, and the client then picks its default.
        if (Server.Port != 0)
            head << QStringLiteral("--port=") + QString::number(Server.Port);
        head << QStringLiteral("--protocol=TCP");
    }
    const QList<QPair<const char*, QString>> files{{"--ssl-ca=", Server.TlsCa},         {"--ssl-capath=", Server.TlsCaPath},
                                                   {"--ssl-cert=", Server.TlsCert},     {"--ssl-key=", Server.TlsKey},
                                                   {"--ssl-cipher=", Server.TlsCipher}, {"--ssl-crl=", Server.TlsCrl}};
    // Any one TLS setting is enough to turn TLS on, even a lone cipher or CA path.
    bool tls = Server.TlsRequired || Server.TlsVerifyServer;
    for (const auto& [option, value] : files)
        tls = tls || !value.isEmpty();
    if (tls) {
        head << QStringLiteral("--ssl");
        for (const auto& [option, value] : files)
            if (!value.isEmpty())
                head << QLatin1String(option) + value;
        if (Server.TlsVerifyServer)
            head << QStringLiteral("--ssl-verify-server-cert");
    }
    return head;
}

TDumpServer DumpServerOf(const db::ConnectParams& Params)
{
    TDumpServer s;
    s.Host = Params.host;
    s.Port = Params.port;
    s.Socket = Params.socket;
    s.TlsRequired = Params.tlsRequired;
    s.TlsVerifyServer = Params.tlsVerifyServer;
    s.TlsCa = Params.tlsCa;
    s.TlsCaPath = Params.tlsCaPath;
    s.TlsCert = Params.tlsCert;
    s.TlsKey = Params.tlsKey;
    s.TlsCipher = Params.tlsCipher;
    s.TlsCrl = Params.tlsCrl;
    return s;
}

QList<TDumpRun> BuildDumpRuns(const QString& OptionFile, const TDumpServer& Server, const TDumpRequest& Request)
{
    // The client programs accept --defaults-file only as the very first argument, so it must stay
    // ahead of the connection switches.
    const QStringList head = QStringList{QStringLiteral("--defaults-file=") + OptionFile} + ClientConnectionArguments(Server);
    const QStringList switches = SwitchArguments(Request);
    QList<TDumpRun> runs;
    // With --tables the first name is the database and the rest are its tables, so each database
    // needs its own run. Empty Groups give an empty list.
    if (Request.Mode == 2) {
        for (const auto& [database, tables] : Request.Groups) {
            TDumpRun run;
            // The names follow "--": a name that begins with "-" is never read as a switch.
            run.Arguments = head + switches + QStringList{QStringLiteral("--tables"), QStringLiteral("--"), database} + tables;
            // False for the first group only: PrepareOutput truncates the file for that run and
            // keeps what is there for the others.
            run.Append = !runs.isEmpty();
            run.UseDatabase = database;
            runs.append(run);
        }
        return runs;
    }
    TDumpRun run;
    run.Arguments = head;
    if (Request.Mode == 0)
        run.Arguments << QStringLiteral("--all-databases") << switches;
    else
        run.Arguments << QStringLiteral("--databases") << switches << QStringLiteral("--") << Request.Databases;
    runs.append(run);
    return runs;
}

QByteArray UseDatabaseLine(const QString& Database)
{
    QString name = Database;
    // A backtick inside a quoted identifier is written twice, otherwise it would end the name
    // early.
    name.replace(u'`', QStringLiteral("``"));
    return QStringLiteral("USE `%1`;\n").arg(name).toUtf8();
}

QString ShellQuotedCommand(const QString& Program, const QStringList& Arguments)
{
    // The + demands at least one character, so an empty argument falls through to the quoting and
    // shows as '' instead of vanishing.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    QStringList words;
    for (const QString& a : QStringList{Program} + Arguments) {
        if (plain.match(a).hasMatch()) {
            words << a;
        } else {
            QString q = a;
            // A single quote cannot be escaped inside single quotes, so the quoting is closed, an
            // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
            q.replace(u'\'', QStringLiteral("'\\''"));
            words << u'\'' + q + u'\'';
        }
    }
    return words.join(u' ');
}
