#include "core/clientoptionfile.h"

#include "core/vlfileutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

// Option values are read up to a comment sign or the line end and lose their surrounding
// blanks; inside double quotes the client library turns these escapes back into the characters.
static QByteArray OptionFileValue(const QString& Value)
{
    QByteArray out = "\"";
    for (const char c : Value.toUtf8()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + '"';
}

// Files made and not yet removed: whatever a background run leaves goes when the program ends.
static QSet<QString>& PendingOptionFiles()
{
    static QSet<QString> files;
    return files;
}

static void RemovePendingOptionFiles()
{
    for (const QString& path : std::as_const(PendingOptionFiles()))
        QFile::remove(path);
    PendingOptionFiles().clear();
}

QString WriteClientOptionFile(const QString& User, const QString& Password)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::tempPath();
    // QTemporaryFile makes the file 0600 under a name no other file has.
    QTemporaryFile file(dir + QStringLiteral("/velmora-client-XXXXXX.cnf"));
    file.setAutoRemove(false);
    if (!file.open())
        throw EFileError(QStringLiteral("%1: %2").arg(file.fileTemplate(), file.errorString()));
    const QString path = file.fileName();
    const QByteArray text = "[client]\nuser=" + OptionFileValue(User) + "\npassword=" + OptionFileValue(Password) + "\n";
    if (file.write(text) != text.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(path);
        throw EFileError(QStringLiteral("%1: %2").arg(path, reason));
    }
    file.close();
    static const bool cleanupAtExit = [] {
        qAddPostRoutine(RemovePendingOptionFiles);
        return true;
    }();
    Q_UNUSED(cleanupAtExit);
    PendingOptionFiles().insert(path);
    return path;
}

void RemoveClientOptionFile(const QString& Path)
{
    if (Path.isEmpty())
        return;
    QFile::remove(Path);
    PendingOptionFiles().remove(Path);
}
