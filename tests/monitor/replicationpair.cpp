/*
 * Runs a pair of MariaDB servers in a temporary folder and controls replication between them. The
 * constructor creates both data folders, starts the source and then the replica on free ports, and
 * fills them with accounts and a table; at the first failure it stops with a message in m_error
 * and m_ok still false. The sessions in m_admin, opened by Start, carry all later statements, so
 * the methods that use them need Ok() first. StartReplication resets the replica, points it at the
 * source's current position and polls ReplicaStatus through WaitFor.
 */
#include "replicationpair.h"

#include "db/dataset.h"
#include "support/freeport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// A socket path must stay under the kernel's limit: the folder goes to /tmp when the temporary
// folder's path is long.
QString PairFolderTemplate()
{
    // A base of 60 characters plus 16 for the folder name and 15 for "/replica/s.sock" gives 91,
    // below the 108 bytes Linux allows for a socket path.
    const QString base = QDir::tempPath().size() > 60 ? QStringLiteral("/tmp") : QDir::tempPath();
    return base + QStringLiteral("/vlm-repl-XXXXXX");
}

}  // namespace

TReplicationPair::TReplicationPair() : m_dir(PairFolderTemplate())
{
    if (QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty()) {
        m_error = QStringLiteral("mariadbd or mariadb-install-db is missing");
        m_missing = true;
        return;
    }
    // The installers run side by side. Each process is waited for by its own id because a bare
    // wait returns 0 whatever the jobs did; with set -e one failed installer makes the whole
    // script fail.
    const char* script = R"sh(set -e
cd "$1"
pids=""
for d in source replica; do
  mkdir -p $d/tmp
  # A folder of its own for each: a starting server removes every "#sql*" file in its tmpdir.
  TMPDIR="$1/$d/tmp" mariadb-install-db --no-defaults --datadir="$1/$d/data" --user="$(id -un)" --auth-root-authentication-method=normal --skip-test-db >$d/install.log 2>&1 &
  pids="$pids $!"
done
for p in $pids; do wait $p; done
)sh";
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("bash"), m_dir.path()});
    if (!setup.waitForFinished(180000) || setup.exitCode() != 0) {
        m_error = QStringLiteral("creating the data folders in %1 failed (%2): ").arg(m_dir.path(), setup.errorString())
                  + QString::fromLocal8Bit(setup.readAll().right(2000));
        for (const char* name : {"source/install.log", "replica/install.log"}) {
            QFile log(m_dir.filePath(QLatin1String(name)));
            if (log.open(QIODevice::ReadOnly))
                m_error += u'\n' + QString::fromLocal8Bit(log.readAll().right(1500));
        }
        return;
    }
    m_error = testsupport::StartOnFreePort([this](quint16 Port) {
        return Start(0, Port, {QStringLiteral("--server-id=1"), QStringLiteral("--log-bin=") + m_dir.filePath(QStringLiteral("source/binlog")),
                               QStringLiteral("--binlog-format=ROW")});
    });
    // Both --report-port and --port must carry the port of the current attempt, so the list is
    // built anew inside the callback. --skip-slave-start leaves starting replication to
    // StartReplication.
    if (m_error.isEmpty())
        m_error = testsupport::StartOnFreePort([this](quint16 Port) {
            return Start(1, Port, {QStringLiteral("--server-id=2"), QStringLiteral("--report-host=127.0.0.1"),
                                   QStringLiteral("--report-port=%1").arg(Port),
                                   QStringLiteral("--relay-log=") + m_dir.filePath(QStringLiteral("replica/relay")),
                                   QStringLiteral("--skip-slave-start")});
        });
    if (!m_error.isEmpty())
        return;
    try {
        // Each server gets its own copy. StartReplication later begins at the source's then
        // current position, so the replica does not replay these statements and fail on objects it
        // already has.
        for (db::Connection* c : {m_admin[0].get(), m_admin[1].get()}) {
            c->execute(QStringLiteral("create user 'vlm'@'127.0.0.1' identified by 'Vlm-Test-78'"));
            c->execute(QStringLiteral("grant all privileges on *.* to 'vlm'@'127.0.0.1' with grant option"));
            c->execute(QStringLiteral("create database vlm_repl"));
            c->execute(QStringLiteral("create table vlm_repl.t (id int primary key)"));
        }
        // Written out for the default sql_mode of this session: Rp\'x-78.
        Source().execute(QStringLiteral(R"(create user 'repl'@'127.0.0.1' identified by 'Rp\\\'x-78')"));
        Source().execute(QStringLiteral("grant replication slave on *.* to 'repl'@'127.0.0.1'"));
    } catch (const std::exception& e) {
        m_error = QStringLiteral("preparing the servers failed: ") + QString::fromUtf8(e.what());
        return;
    }
    m_ok = true;
}

// Returns an empty string once an administrator session is open, otherwise a message with the end
// of the server's log. It may run several times for one Index, each time with another Port.
QString TReplicationPair::Start(int Index, quint16 Port, const QStringList& Extra)
{
    m_port[Index] = Port;
    const QString name = Index == 0 ? QStringLiteral("source") : QStringLiteral("replica");
    const QString dir = m_dir.filePath(name);
    const QString socket = dir + QStringLiteral("/s.sock");
    QProcess& server = m_server[Index];
    // A log of this start alone: what it says decides whether another port is tried.
    QFile::remove(dir + QStringLiteral("/error.log"));
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec; the setting survives the exec, so the kernel
    // signals the server when its parent goes away.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The server accepts --no-defaults only as its first argument; it keeps the machine's option
    // files from changing the setup.
    server.start(QStandardPaths::findExecutable(QStringLiteral("mariadbd")),
                 QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + dir + QStringLiteral("/data"),
                             QStringLiteral("--socket=") + socket, QStringLiteral("--port=%1").arg(m_port[Index]),
                             QStringLiteral("--bind-address=127.0.0.1"), QStringLiteral("--skip-name-resolve"),
                             QStringLiteral("--user=") + qEnvironmentVariable("USER", QStringLiteral("root")),
                             QStringLiteral("--tmpdir=") + dir + QStringLiteral("/tmp"),
                             QStringLiteral("--pid-file=") + dir + QStringLiteral("/s.pid"),
                             QStringLiteral("--log-error=") + dir + QStringLiteral("/error.log"),
                             QStringLiteral("--innodb-buffer-pool-size=32M"), QStringLiteral("--character-set-server=utf8mb4")}
                     + Extra);
    server.waitForStarted(10000);
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        db::ConnectParams p;
        p.socket = socket;
        p.user = QStringLiteral("root");
        try {
            // Each try uses a new connection, and only one that opened is moved into m_admin; a
            // failed one is destroyed here.
            auto c = std::make_unique<db::Connection>();
            c->open(p);
            m_admin[Index] = std::move(c);
            return QString();
        } catch (const db::DatabaseError&) {
        }
        QThread::msleep(100);
    }
    QFile log(dir + QStringLiteral("/error.log"));
    log.open(QIODevice::ReadOnly);
    return QStringLiteral("the %1 server did not start: ").arg(name) + QString::fromLocal8Bit(log.readAll().right(2000));
}

// Also works after a failed constructor: null sessions and servers that never ran are passed over.
// The servers end here in the body, before m_dir, declared first and so destroyed last, removes
// the files they use.
TReplicationPair::~TReplicationPair()
{
    for (auto& a : m_admin)
        a.reset();
    for (QProcess& server : m_server) {
        if (server.state() == QProcess::NotRunning)
            continue;
        server.terminate();
        if (!server.waitForFinished(30000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
}

QString TReplicationPair::SourceLogFile()
{
    return Source().openDataSet(QStringLiteral("show master status"))->value(0, 0).toString();
}

qulonglong TReplicationPair::SourceLogPos()
{
    // A separate query from the one in SourceLogFile, so the two results belong together only
    // while nothing writes to the source.
    return Source().openDataSet(QStringLiteral("show master status"))->value(0, 1).toULongLong();
}

QHash<QString, QString> TReplicationPair::ReplicaStatus()
{
    QHash<QString, QString> row;
    std::unique_ptr<db::DataSet> data = Replica().openDataSet(QStringLiteral("show slave status"));
    if (data->isEmpty())
        return row;
    // Null becomes an empty string, just as a lookup of an absent column does, so callers need no
    // separate test.
    for (int f = 0; f < data->fieldCount(); ++f)
        row.insert(data->field(f).name.toLower(), data->isNull(0, f) ? QString() : data->value(0, f).toString());
    return row;
}

void TReplicationPair::ResetReplica()
{
    // Named connections too: a test that made one and failed leaves it behind.
    Replica().execute(QStringLiteral("stop all slaves"));
    std::unique_ptr<db::DataSet> connections = Replica().openDataSet(QStringLiteral("show all slaves status"));
    QStringList names;
    for (qsizetype r = 0; r < connections->recordCount(); ++r)
        names << connections->value(r, 0).toString();
    // name is a copy because replace changes it in place. Backslashes and quotes are doubled:
    // a\b'c is sent as a\\b''c.
    for (QString name : names)
        Replica().execute(QStringLiteral("reset slave all for channel '%1'")
                              .arg(name.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''"))));
}

bool TReplicationPair::StartReplication()
{
    // The reset comes first because the server refuses to change the master while its replication
    // threads run.
    ResetReplica();
    Replica().execute(QStringLiteral("change master to master_host = '127.0.0.1', master_port = %1, master_user = 'repl', "
                                     "master_password = 'Rp\\\\\\'x-78', master_log_file = '%2', master_log_pos = %3")
                          .arg(SourcePort())
                          .arg(SourceLogFile())
                          .arg(SourceLogPos()));
    Replica().execute(QStringLiteral("start slave"));
    // Both threads report "Yes" before the I/O thread has met the source; its first events still
    // rotate the relay log. Only once the replica idles on a drained relay log do the status's
    // file names stay put for a test to compare against.
    return WaitFor([this] {
        // Without a status row all values are empty and the two positions would compare equal; the
        // checks for "Yes" reject that case.
        const auto s = ReplicaStatus();
        return s.value(QStringLiteral("slave_io_running")) == QLatin1String("Yes")
               && s.value(QStringLiteral("slave_sql_running")) == QLatin1String("Yes")
               && s.value(QStringLiteral("slave_io_state")).startsWith(QLatin1String("Waiting for master to send event"))
               && s.value(QStringLiteral("slave_sql_running_state")).contains(QLatin1String("read all relay log"))
               && s.value(QStringLiteral("read_master_log_pos")) == s.value(QStringLiteral("exec_master_log_pos"));
    });
}

// Condition is tested before the deadline, so it runs at least once even with a timeout of 0.
bool TReplicationPair::WaitFor(const std::function<bool()>& Condition, int TimeoutMs)
{
    const QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}
