#include "core/programconfirm.h"

#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlsub.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

static QString OptionFileLine(const QString& Path, const ClientOptionFileReading& Reading)
{
    return Path + u'\t' + QString::fromLatin1(Reading.Digest.toHex());
}

bool IsOptionFileConfirmed(const QString& Path, const ClientOptionFileReading& Reading)
{
    return !Path.isEmpty() && Reading.Error.isEmpty()
           && ConfirmedList(ConfirmedOptionFilesPath()).contains(OptionFileLine(Path, Reading));
}

bool RememberConfirmedOptionFile(const QString& Path, const ClientOptionFileReading& Reading)
{
    if (!Reading.Error.isEmpty() || Path.contains(u'\t'))
        return false;
    return RememberIn(ConfirmedOptionFilesPath(), OptionFileLine(Path, Reading));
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

// "--name[=value]" as the reader prints it, named for the question when it is one of the risky
// options (the password's value never shown); empty otherwise.
static QString RiskShown(const QString& Option)
{
    const QString line = Option.startsWith(QLatin1String("--")) ? Option.mid(2) : Option;
    const qsizetype eq = line.indexOf(u'=');
    QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower().replace(u'_', u'-');
    // "loose-" may stand before any option; a switch may be written on or off
    // (skip-ssl-verify-server-cert turns the server's check off).
    if (name.startsWith(QLatin1String("loose-")))
        name = name.mid(6);
    for (const char* prefix : {"enable-", "disable-", "skip-"})
        if (name.startsWith(QLatin1String(prefix)))
            name = name.mid(int(qstrlen(prefix)));
    if (std::none_of(std::begin(kRiskyOptions), std::end(kRiskyOptions),
                     [&name](const char* Name) { return BeginsOption(name, Name); }))
        return QString();
    if (eq < 0 || BeginsOption(name, "password"))
        return line.left(eq < 0 ? line.size() : eq);
    return line;
}

// The client library's own reader of option files, beside the client first.
static QString OptionReaderProgram(const QString& ClientProgram)
{
    const QString name = QStringLiteral("my_print_defaults");
    if (!ClientProgram.isEmpty()) {
        const QString beside = QStandardPaths::findExecutable(name, {QFileInfo(ClientProgram).absolutePath()});
        if (!beside.isEmpty())
            return beside;
    }
    return QStandardPaths::findExecutable(name);
}

ClientOptionFileReading ReadClientOptionFile(const QString& Path, const QString& ClientProgram)
{
    ClientOptionFileReading r;
    // Opened without waiting (a FIFO would hold the window until someone writes to it) and
    // judged by what was opened, not by the name, which may change in between.
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.Error = QStringLiteral("オプションファイル %1 を開けません: %2").arg(Path, QString::fromLocal8Bit(::strerror(errno)));
        return r;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    r.Regular = regular;
    if (!regular) {
        r.Error = QStringLiteral("オプションファイル %1 は通常のファイルではありません。").arg(Path);
        return r;
    }
    const QString reader = OptionReaderProgram(ClientProgram);
    if (reader.isEmpty()) {
        r.Error = QStringLiteral("オプションファイルを読むための my_print_defaults が見つかりません。");
        return r;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(reader, {QStringLiteral("--defaults-file=") + Path, QStringLiteral("mysql"), QStringLiteral("mariadb-client"),
                           QStringLiteral("client"), QStringLiteral("client-server"), QStringLiteral("client-mariadb")});
    // An include of a FIFO or a device would keep the reader waiting: it is stopped.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        process.kill();
        process.waitForFinished(1000);
        r.Error = QStringLiteral("オプションファイル %1 を読めませんでした。%2").arg(Path, why);
        return r;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    r.Options = out.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& option : std::as_const(r.Options))
        if (const QString shown = RiskShown(option); !shown.isEmpty())
            r.Risks << shown;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QFile::encodeName(Path));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(out.toUtf8());
    r.Digest = hash.result();
    return r;
}

bool ConfirmOptionFileBeforeRun(const QString& Path, const QString& ClientProgram, const QStringList& Written, bool Ask)
{
    const ClientOptionFileReading reading = ReadClientOptionFile(Path, ClientProgram);
    // The user's own file is theirs to use even where it cannot be read here, but the client
    // must not wait on a FIFO.
    if (!Ask && reading.Regular) {
        RememberConfirmedOptionFile(Path, reading);
        return true;
    }
    if (!reading.Error.isEmpty()) {
        MsgBox(reading.Error, MB_ICONWARNING);
        return false;
    }
    if (IsOptionFileConfirmed(Path, reading))
        return true;
    const QString none = QStringLiteral("(なし)");
    const int answer = MsgBox(QStringLiteral("次のオプションファイルはこの内容ではこの端末でまだ確認されていません。"
                                             "設定の取込で登録されたか、確認後に書き換えられた可能性があります。\r\n\r\n%1\r\n\r\n"
                                             "接続先や実行内容を変えるオプション (取り込まれるファイルを含む):\r\n%2\r\n\r\n"
                                             "実行で書き込むファイル:\r\n%3\r\n\r\n"
                                             "このファイルを使って実行しますか?")
                                  .arg(Path, reading.Risks.isEmpty() ? none : reading.Risks.join(QStringLiteral("\r\n")),
                                       Written.isEmpty() ? none : Written.join(QStringLiteral("\r\n"))),
                              MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
    if (answer != IDYES)
        return false;
    RememberConfirmedOptionFile(Path, reading);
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
