#include "core/programconfirm.h"

#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlsub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

QString ConfirmedProgramsPath()
{
    QString folder = G_sDataDir;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/VLM24/");
    return QDir::cleanPath(folder) + QStringLiteral("/programs.confirmed");
}

// The list when it is this user's own regular file; anything else confirms nothing.
static QStringList ConfirmedPrograms()
{
    const QString path = ConfirmedProgramsPath();
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.ownerId() != ::getuid())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

bool IsProgramConfirmed(const QString& Path)
{
    return !Path.isEmpty() && ConfirmedPrograms().contains(Path);
}

bool RememberConfirmedProgram(const QString& Path)
{
    // A line break would let one path confirm another.
    if (Path.isEmpty() || Path.contains(QLatin1Char('\n')) || Path.contains(QLatin1Char('\r')))
        return false;
    QStringList list = ConfirmedPrograms();
    if (list.contains(Path))
        return true;
    list << Path;
    try {
        QDir().mkpath(QFileInfo(ConfirmedProgramsPath()).absolutePath());
        WritePrivateFile(ConfirmedProgramsPath(), (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const EFileError& e) {
        qWarning("the confirmed program was not kept: %s", qPrintable(e.Message()));
        return false;
    }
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
