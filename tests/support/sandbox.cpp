#include "support/sandbox.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>

namespace testsupport {

SandboxServer sandbox()
{
    SandboxServer s;
    s.host = qEnvironmentVariable("VLM_TEST_HOST");
    s.port = qEnvironmentVariableIntValue("VLM_TEST_PORT");
    s.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    s.user = qEnvironmentVariable("VLM_TEST_USER");
    s.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    s.available = !s.user.isEmpty() && (!s.socket.isEmpty() || s.port > 0);
    return s;
}

QString RunClientScript(const SandboxServer& Server, const QString& FileName, const QString& Database, const QStringList& Options)
{
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    if (client.isEmpty())
        return QStringLiteral("no mariadb or mysql client");
    QStringList args;
    if (!Server.socket.isEmpty())
        args << QStringLiteral("--socket=") + Server.socket;
    else
        args << QStringLiteral("--host=") + Server.host << QStringLiteral("--port=") + QString::number(Server.port);
    args << QStringLiteral("--user=") + Server.user << QStringLiteral("--default-character-set=utf8mb4")
         << QStringLiteral("--binary-mode") << Options << Database;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), Server.password);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(FileName);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(client, args);
    if (!p.waitForFinished(120000))
        return QStringLiteral("the client did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAll()) + QStringLiteral(" (exit ") + QString::number(p.exitCode()) + u')';
    return QString();
}

bool serverRequired()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

}  // namespace testsupport
