#include "core/programconfirm.h"

#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlsub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include <unistd.h>

static QString DataFolderFile(const QString& Name)
{
    QString folder = G_sDataDir;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/VLM24/");
    return QDir::cleanPath(folder) + u'/' + Name;
}

QString ConfirmedProgramsPath()
{
    return DataFolderFile(QStringLiteral("programs.confirmed"));
}

QString ConfirmedOptionFilesPath()
{
    return DataFolderFile(QStringLiteral("optionfiles.confirmed"));
}

// The list when it is this user's own regular file; anything else confirms nothing.
static QStringList ConfirmedList(const QString& ListPath)
{
    const QFileInfo info(ListPath);
    if (!info.isFile() || info.isSymLink() || info.ownerId() != ::getuid())
        return {};
    QFile file(ListPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

static bool RememberIn(const QString& ListPath, const QString& Path)
{
    // A line break would let one path confirm another.
    if (Path.isEmpty() || Path.contains(QLatin1Char('\n')) || Path.contains(QLatin1Char('\r')))
        return false;
    QStringList list = ConfirmedList(ListPath);
    if (list.contains(Path))
        return true;
    list << Path;
    try {
        QDir().mkpath(QFileInfo(ListPath).absolutePath());
        WritePrivateFile(ListPath, (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const EFileError& e) {
        qWarning("the confirmation was not kept: %s", qPrintable(e.Message()));
        return false;
    }
    return true;
}

bool IsProgramConfirmed(const QString& Path)
{
    return !Path.isEmpty() && ConfirmedList(ConfirmedProgramsPath()).contains(Path);
}

bool RememberConfirmedProgram(const QString& Path)
{
    return RememberIn(ConfirmedProgramsPath(), Path);
}

bool IsOptionFileConfirmed(const QString& Path)
{
    return !Path.isEmpty() && ConfirmedList(ConfirmedOptionFilesPath()).contains(Path);
}

bool RememberConfirmedOptionFile(const QString& Path)
{
    return RememberIn(ConfirmedOptionFilesPath(), Path);
}

// The client's options that send it elsewhere or as someone else, change whom it trusts, or make
// it run or load what the file says.
static const char* const kRiskyOptions[] = {
    "host", "port", "socket", "protocol", "pipe", "shared-memory-base-name", "bind-address", "user", "database",
    "init-command", "plugin-dir", "default-auth", "pager", "tee", "local-infile", "load-data-local-dir", "execute",
    "server-public-key-path", "ssl-verify-server-cert", "ssl-ca", "ssl-capath", "connect-expired-password"};

static bool BeginsOption(const QString& Name, const char* Option)
{
    return !Name.isEmpty() && QLatin1StringView(Option).startsWith(Name);
}

QStringList ClientOptionFileRisks(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An option file is a few lines: a larger one is named by what its first megabyte holds.
    const QStringList lines = QString::fromUtf8(file.read(1 << 20)).split(QLatin1Char('\n'));
    static const QStringList readGroups{QStringLiteral("client"), QStringLiteral("client-server"),
                                        QStringLiteral("client-mariadb"), QStringLiteral("mysql"),
                                        QStringLiteral("mariadb-client")};
    QStringList risks;
    bool inRead = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(QLatin1String("!include"))) {
            risks << line;
            continue;
        }
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            inRead = end > 0 && readGroups.contains(line.mid(1, end - 1).trimmed().toLower());
            continue;
        }
        if (!inRead)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower().replace(u'_', u'-');
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // "loose-" may stand before any option; a switch may be written on or off
        // (skip-ssl-verify-server-cert turns the server's check off).
        if (name.startsWith(QLatin1String("loose-")))
            name = name.mid(6);
        for (const char* prefix : {"enable-", "disable-", "skip-"})
            if (name.startsWith(QLatin1String(prefix)))
                name = name.mid(int(qstrlen(prefix)));
        if (std::none_of(std::begin(kRiskyOptions), std::end(kRiskyOptions),
                         [&name](const char* Option) { return BeginsOption(name, Option); }))
            continue;
        const QString written = (eq < 0 ? line : line.left(eq)).trimmed();
        if (eq < 0 || BeginsOption(name, "password"))
            risks << written;
        else
            risks << written + u'=' + value;
    }
    return risks;
}

bool ConfirmOptionFileBeforeRun(const QString& Path)
{
    if (IsOptionFileConfirmed(Path))
        return true;
    const QStringList risks = ClientOptionFileRisks(Path);
    const int answer = MsgBox(QStringLiteral("次のオプションファイルはこの端末でまだ確認されていません。"
                                             "設定の取込で登録された可能性があります。\r\n\r\n%1\r\n\r\n"
                                             "接続先や実行内容を変えるオプション:\r\n%2\r\n\r\n"
                                             "このファイルを使って実行しますか?")
                                  .arg(Path, risks.isEmpty() ? QStringLiteral("(なし)") : risks.join(QStringLiteral("\r\n"))),
                              MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
    if (answer != IDYES)
        return false;
    RememberConfirmedOptionFile(Path);
    return true;
}

bool ConfirmProgramBeforeRun(const QString& Path)
{
    if (IsProgramConfirmed(Path))
        return true;
    const int answer = MsgBox(QStringLiteral("次のプログラムはこの端末でまだ確認されていません。"
                                             "設定の取込で登録された可能性があります。\r\n\r\n%1\r\n\r\n"
                                             "このプログラムを実行しますか?")
                                  .arg(Path),
                              MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
    if (answer != IDYES)
        return false;
    RememberConfirmedProgram(Path);
    return true;
}
