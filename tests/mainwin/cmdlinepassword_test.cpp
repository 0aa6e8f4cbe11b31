#include "support/sandbox.h"
#include "support/server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

// One value from the sandbox as its administrator, over the socket; empty on any error.
static QString AdminValue(const QString& sql)
{
    return testsupport::AdminSession().Value(sql);
}

// ps shows every user the program's arguments: a password given with /U= may stay there only
// until the program has read it.
TEST(Issue13, CommandLinePasswordIsOverwrittenInTheRunningProgram)
{
    VLM_REQUIRE_SERVER();
    const testsupport::SandboxServer s = testsupport::sandbox();
    ASSERT_FALSE(s.socket.isEmpty()) << "the program logs on through the client library's default socket";
    const QString user = QStringLiteral("vlm_cmdline_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("Pw13-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    AdminValue(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '%2'").arg(user, password));
    const auto dropUser = qScopeGuard([&] { AdminValue(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(user)); });

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The sandbox's socket (MYSQL_UNIX_PORT) is inherited; no secret service, so the history
    // write after the logon keeps no password in the test run's shared keyring.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    const QString argument = QStringLiteral("/U=%1/%2@information_schema").arg(user, password);
    program.start(QStringLiteral(VLM_PROGRAM), {argument});
    ASSERT_TRUE(program.waitForStarted(10000)) << qPrintable(program.errorString());
    const auto stop = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(10000);
    });

    // A session of the account proves the program read the password before hiding it.
    const QString sessions = QStringLiteral(
        "select count(*) from information_schema.processlist where user = '%1'").arg(user);
    QElapsedTimer elapsed;
    elapsed.start();
    while (AdminValue(sessions).toInt() == 0 && program.state() == QProcess::Running && elapsed.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_EQ(program.state(), QProcess::Running);
    ASSERT_GT(AdminValue(sessions).toInt(), 0) << "the program did not log on with the command line's password";

    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(program.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> shown = cmdline.readAll().split('\0');
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[1].toStdString(), QStringLiteral("/U=%1/x@information_schema").arg(user).toStdString());
    for (const QByteArray& a : shown)
        EXPECT_FALSE(a.contains(password.toUtf8())) << a.constData();
}
