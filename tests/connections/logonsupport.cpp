/*
 * Gives the logon tests throw-away resources of their own: an sshd, a database account, a guard
 * against unanswered dialogs, and probes for ports and processes. The objects own what they set up
 * and undo it in their destructors. A failed setup is kept as error text instead of being thrown,
 * so a caller checks Ok() before it uses User(), the keys or LocalForward(). QueryOne is the
 * exception and throws. The key files and known_hosts lie in the temporary folder of PrivateSshd,
 * so paths taken from it hold only while that object lives.
 */
#include "logonsupport.h"

#include "support/freeport.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "support/sshsetting.h"

#include <gtest/gtest.h>

#include <mysql.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <stdexcept>
#include <unistd.h>

namespace logontest {

quint16 FreePort()
{
    return testsupport::FreePort();
}

// Waits at most 500 ms. The probe is a real connection that closes with the local socket, so the
// listener sees a client that connects and leaves.
bool PortAccepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(500);
}

QList<qint64> ProcessesWith(const QString& needle)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        // Only the numeric folder names under /proc are processes; names such as "self" or
        // "meminfo" fail the conversion.
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process may end between the listing and this open, so a failure here just skips it.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray cmd = f.readAll();
        // The kernel separates the arguments with NUL bytes. With spaces instead, a needle can
        // span several arguments, such as "-D -e".
        cmd.replace('\0', ' ');
        if (QString::fromLocal8Bit(cmd).contains(needle))
            found << pid;
    }
    return found;
}

// The timer also fires inside a modal dialog's own event loop, which is how a blocked test gets
// released. With the default of 10000 ms and a 200 ms poll, a dialog goes a little over ten
// seconds after it was first noticed.
ModalWatchdog::ModalWatchdog(int LimitMs)
{
    auto* timer = new QTimer;
    m_timer = timer;
    // Both values must outlive the constructor, so the lambda shares their ownership. The QPointer
    // clears itself when its widget is destroyed, so a later dialog at the same address still
    // counts as new.
    auto watched = std::make_shared<QPointer<QWidget>>();
    auto since = std::make_shared<QElapsedTimer>();
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, timer, [watched, since, LimitMs] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            *watched = nullptr;
            return;
        }
        // A different dialog restarts the clock, so in a sequence each one gets the full limit.
        if (*watched != w) {
            *watched = w;
            since->start();
            return;
        }
        if (since->elapsed() > LimitMs) {
            ADD_FAILURE() << "a dialog nobody answered was closed: " << qPrintable(w->windowTitle());
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
            *watched = nullptr;
        }
    });
    timer->start();
}

ModalWatchdog::~ModalWatchdog()
{
    delete m_timer;
}

// Fails on a program that does not start, runs over 20 s, crashes or returns non-zero. Standard
// error is merged into the output, so the text in `error` holds the program's own message.
static bool Run(const QString& program, const QStringList& args, QString* error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

// Works in order: the separation folder, the keys, the authorized key, then the server. Each early
// return leaves m_ok false and the reason in m_error.
PrivateSshd::PrivateSshd()
{
    const QString d = m_dir.path();
    // sshd refuses to start without its privilege-separation folder.
    if (!QDir(QStringLiteral("/run/sshd")).exists() && !QDir().mkpath(QStringLiteral("/run/sshd"))) {
        m_error = QStringLiteral("cannot create /run/sshd");
        return;
    }
    for (const char* name : {"host_key", "user_key", "stranger_key"})
        if (!Run(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-f"), d + u'/' + QLatin1String(name)},
                 &m_error))
            return;
    // Only this public key is authorized, which is why a login with stranger_key is refused.
    if (!QFile::copy(d + QStringLiteral("/user_key.pub"), d + QStringLiteral("/authorized_keys"))) {
        m_error = QStringLiteral("cannot write authorized_keys");
        return;
    }
    // An empty return means that sshd accepts connections, other text is the failure. Config file
    // and process are made afresh on each call, so the callback can be run again with another
    // port.
    m_error = testsupport::StartOnFreePort([&](quint16 Port) -> QString {
        m_port = Port;
        QFile config(d + QStringLiteral("/sshd_config"));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write sshd_config");
        // StrictModes is off because sshd would otherwise check the owner and modes of the folders
        // above the key file, and those lie under the temp path.
        config.write(QStringLiteral("Port %1\n"
                                    "ListenAddress 127.0.0.1\n"
                                    "HostKey %2/host_key\n"
                                    "PidFile %2/sshd.pid\n"
                                    "AuthorizedKeysFile %2/authorized_keys\n"
                                    "StrictModes no\n"
                                    "UsePAM no\n"
                                    "PermitRootLogin prohibit-password\n"
                                    "PubkeyAuthentication yes\n"
                                    "PasswordAuthentication no\n"
                                    "KbdInteractiveAuthentication no\n"
                                    "AllowTcpForwarding yes\n")
                         .arg(m_port)
                         .arg(d)
                         .toLocal8Bit());
        config.close();

        m_sshd = std::make_unique<QProcess>();
        m_sshd->setProcessChannelMode(QProcess::MergedChannels);
        // A test killed from outside must not leave its sshd behind.
        m_sshd->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // With -D sshd stays in the foreground, so the QProcess follows the server itself; -e
        // sends its log to the output read for the messages below.
        m_sshd->start(QStringLiteral("/usr/sbin/sshd"),
                      {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config.fileName()});
        if (!m_sshd->waitForStarted(5000))
            return QStringLiteral("sshd did not start: ") + m_sshd->errorString();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (m_sshd->state() == QProcess::NotRunning)
                return QStringLiteral("sshd ended: ") + QString::fromLocal8Bit(m_sshd->readAll());
            if (PortAccepts(m_port))
                return QString();
            // Serves as the pause between probes and notices at once when sshd exits.
            m_sshd->waitForFinished(50);
        }
        return QStringLiteral("sshd did not listen within 10 s: ") + QString::fromLocal8Bit(m_sshd->readAll());
    });
    m_ok = m_error.isEmpty();
}

// m_sshd is null when the constructor stopped early. m_dir is declared before it and so is removed
// after the process has ended.
PrivateSshd::~PrivateSshd()
{
    if (m_sshd && m_sshd->state() != QProcess::NotRunning) {
        m_sshd->terminate();
        if (!m_sshd->waitForFinished(5000)) {
            m_sshd->kill();
            m_sshd->waitForFinished(5000);
        }
    }
}

QString PrivateSshd::UserKey() const
{
    return m_dir.path() + QStringLiteral("/user_key");
}

QString PrivateSshd::StrangerKey() const
{
    return m_dir.path() + QStringLiteral("/stranger_key");
}

// The login is the account that runs the test; the result is empty when it has no passwd entry.
QString PrivateSshd::User() const
{
    const passwd* pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QStringList PrivateSshd::ClientOptions() const
{
    return {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
            QStringLiteral("UserKnownHostsFile=") + m_dir.path() + QStringLiteral("/known_hosts"),
            QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null")};
}

TvlSSHSetting PrivateSshd::LocalForward(quint16 WaitPort) const
{
    return testsupport::SshSetting()
        .User(User())
        .Host(QStringLiteral("127.0.0.1"))
        .Port(QString::number(m_port))
        .Key(UserKey())
        .WaitPort(QString::number(WaitPort));
}

ScratchAccount::ScratchAccount(const QString& password) : ScratchAccount(password, QStringLiteral("127.0.0.1")) {}

// The generated name joins the process id and up to five digits of the object's address: process
// 4242 with remainder 71 gives vlm_logon_4242_71.
ScratchAccount::ScratchAccount(const QString& password, const QString& host, const QString& user)
    : m_user(user.isEmpty() ? QStringLiteral("vlm_logon_%1_%2").arg(getpid()).arg(quintptr(this) % 100000) : user),
      m_password(password), m_host(host)
{
    testsupport::AdminSession admin;
    const QString account = admin.Literal(m_user) + u'@' + admin.Literal(m_host);
    m_error = admin.Exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(account, admin.Literal(password)));
    if (m_error.isEmpty())
        m_error = admin.Exec(QStringLiteral("GRANT SELECT ON *.* TO %1").arg(account));
}

ScratchAccount::~ScratchAccount()
{
    // Opens a new administrator session, so none is held during the object's life. IF EXISTS lets
    // the drop pass when the account was never created.
    testsupport::AdminSession admin;
    admin.Exec(QStringLiteral("DROP USER IF EXISTS %1").arg(admin.Literal(m_user) + u'@' + admin.Literal(m_host)));
}

QString QueryOne(const QString& host, quint16 port, const QString& user, const QString& password,
                 const QString& sql)
{
    MYSQL* m = mysql_init(nullptr);
    const QByteArray h = host.toUtf8(), u = user.toUtf8(), p = password.toUtf8(), q = sql.toUtf8();
    unsigned timeout = 10;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (!mysql_real_connect(m, h.constData(), u.constData(), p.constData(), nullptr, port, nullptr, 0) ||
        mysql_real_query(m, q.constData(), q.size()) != 0) {
        // The message belongs to the handle, so it is copied before the handle is closed.
        const std::string e = mysql_error(m);
        mysql_close(m);
        throw std::runtime_error(e);
    }
    QString value;
    // A statement without a result set, an empty result and a NULL in the first column all give an
    // empty string.
    if (MYSQL_RES* res = mysql_store_result(m)) {
        if (MYSQL_ROW row = mysql_fetch_row(res))
            value = QString::fromUtf8(row[0]);
        mysql_free_result(res);
    }
    mysql_close(m);
    return value;
}

}  // namespace logontest
