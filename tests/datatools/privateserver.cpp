/*
 * Runs a throwaway MariaDB server inside a temporary folder. The constructor does all the work in
 * order: find the programs, create the data folder, start the server on a free port, then add a
 * login and a database through a root session. A failing step leaves its text in m_error and ends
 * the constructor without throwing, so Error() has to be checked before the server is used. The
 * destructor stops the process before the folder is removed.
 */
#include "privateserver.h"

#include "db/connection.h"
#include "db/connectparams.h"
#include "support/freeport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// A short base: the socket path must stay within the kernel's limit.
QString FolderTemplate()
{
    // With a base of 60 characters the socket path has 60 + 16 + 7 = 83, under Linux's 108 bytes
    // for ASCII names.
    const QString base = QDir::tempPath().size() > 60 ? QStringLiteral("/tmp") : QDir::tempPath();
    return base + QStringLiteral("/vlm-load-XXXXXX");
}

}  // namespace

TPrivateServer::TPrivateServer(bool WithFileFolder, const QStringList& ServerOptions) : m_dir(FolderTemplate())
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("mariadbd"));
    const QString install = QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db"));
    if (server.isEmpty() || install.isEmpty()) {
        m_missing = true;
        m_error = QStringLiteral("mariadbd or mariadb-install-db is missing");
        return;
    }
    const QString dir = m_dir.path();
    QDir(dir).mkpath(QStringLiteral("tmp"));
    QDir(dir).mkpath(QStringLiteral("files"));
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A folder of its own: a starting server removes every "#sql*" file in its tmpdir.
    env.insert(QStringLiteral("TMPDIR"), dir + QStringLiteral("/tmp"));
    setup.setProcessEnvironment(env);
    // The "normal" method gives root an empty password, which the root login below relies on.
    setup.start(install, {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + dir + QStringLiteral("/data"),
                          QStringLiteral("--user=") + qEnvironmentVariable("USER", QStringLiteral("root")),
                          QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")});
    if (!setup.waitForFinished(180000) || setup.exitCode() != 0) {
        m_error = QStringLiteral("creating the data folder failed: ") + QString::fromLocal8Bit(setup.readAll().right(2000));
        return;
    }
    const QString socket = dir + QStringLiteral("/s.sock");
    // Declared outside the lambda because the session that proves the server is up also runs the
    // setup statements.
    db::Connection admin;
    m_error = testsupport::StartOnFreePort([&](quint16 Port) {
        m_port = Port;
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + dir + QStringLiteral("/data"),
                         QStringLiteral("--socket=") + socket, QStringLiteral("--port=%1").arg(m_port),
                         QStringLiteral("--bind-address=127.0.0.1"), QStringLiteral("--skip-name-resolve"),
                         QStringLiteral("--user=") + qEnvironmentVariable("USER", QStringLiteral("root")),
                         QStringLiteral("--tmpdir=") + dir + QStringLiteral("/tmp"),
                         QStringLiteral("--pid-file=") + dir + QStringLiteral("/s.pid"),
                         QStringLiteral("--log-error=") + dir + QStringLiteral("/error.log"),
                         QStringLiteral("--innodb-buffer-pool-size=32M"), QStringLiteral("--character-set-server=utf8mb4")};
        if (WithFileFolder) {
            m_folder = dir + QStringLiteral("/files/");
            args << QStringLiteral("--secure-file-priv=") + m_folder;
        }
        // Appended last, so an option repeated here overrides the one above.
        args << ServerOptions;
        // A log of this start alone: what it says decides whether another port is tried.
        QFile::remove(dir + QStringLiteral("/error.log"));
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // Runs in the child before exec, and the setting survives it. Linux ties the signal to the
        // thread that started the child, so that thread must outlive the server.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start(server, args);
        m_server.waitForStarted(10000);
        const QDeadlineTimer deadline(60000);
        db::ConnectParams p;
        // The socket lies in the private folder, so a login through it cannot reach another server
        // that happens to hold the port.
        p.socket = socket;
        p.user = QStringLiteral("root");
        while (!deadline.hasExpired() && m_server.state() == QProcess::Running && !admin.isOpen()) {
            try {
                admin.open(p);
            } catch (const db::DatabaseError&) {
                // Refused logins are expected while the server starts up; with this pause, 60
                // seconds allow at most about 600 tries.
                QThread::msleep(100);
            }
        }
        if (admin.isOpen())
            return QString();
        QFile log(dir + QStringLiteral("/error.log"));
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(log.readAll().right(2000));
    });
    if (!m_error.isEmpty())
        return;
    try {
        // With name resolution off, a TCP client is matched by address, hence the account at
        // 127.0.0.1.
        for (const QString& sql :
             {QStringLiteral("create user '%1'@'127.0.0.1' identified by '%2'").arg(User(), Password()),
              QStringLiteral("grant all on *.* to '%1'@'127.0.0.1'").arg(User()),
              QStringLiteral("create database ") + Database()})
            admin.execute(sql);
    } catch (const db::DatabaseError& e) {
        m_error = e.message();
    }
}

TPrivateServer::~TPrivateServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGTERM lets the server shut down in order; it is killed only after 30 seconds.
    m_server.terminate();
    if (!m_server.waitForFinished(30000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}
