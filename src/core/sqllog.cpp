#include "core/sqllog.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlsub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const QByteArray kBom("\xEF\xBB\xBF");

static QString SystemError(int Code, const QString& Path)
{
    return QStringLiteral("%1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(Code)));
}

QString SQLLogFolder()
{
    QString dir = G_Option.TempDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString SQLLogPath(const QString& Name)
{
    const QString folder = SQLLogFolder();
    const QString exact = folder + Name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList hits = QDir(folder).entryList({Name}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& hit : hits) {
        if (hit.compare(Name, Qt::CaseInsensitive) == 0)
            return folder + hit;
    }
    return exact;
}

void ForceSQLLogFolder()
{
    const QString folder = QDir::cleanPath(SQLLogFolder());
    // Every missing level, outermost first: they are made here and so are ours to close.
    QStringList missing;
    for (QString p = folder; !p.isEmpty() && !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    for (const QString& p : std::as_const(missing)) {
        const QByteArray path = QFile::encodeName(p);
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            throw EFileError(SystemError(errno, p));
        ::chmod(path.constData(), 0700);
    }
    if (!QFileInfo(folder).isDir())
        throw EFileError(SystemError(ENOTDIR, folder));
}

bool ReadSQLLogText(const QString& Name, QString& Text)
{
    Text.clear();
    QFile file(SQLLogPath(Name));
    if (Name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.startsWith(kBom))
        bytes.remove(0, kBom.size());
    QStringDecoder decoder(QStringDecoder::Utf8);
    Text = decoder.decode(bytes);
    return true;
}

bool ReadSQLLogLines(const QString& Name, QStringList& Lines)
{
    Lines.clear();
    QString text;
    if (!ReadSQLLogText(Name, text))
        return false;
    if (text.isEmpty())
        return true;
    Lines = text.split(QLatin1Char('\n'));
    for (QString& line : Lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (text.endsWith(QLatin1Char('\n')))
        Lines.removeLast();
    return true;
}

void WriteSQLLogLines(const QString& Name, const QStringList& Lines, bool ByteOrderMark)
{
    QByteArray bytes;
    if (ByteOrderMark)
        bytes = kBom;
    for (const QString& line : Lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    const QString path = SQLLogPath(Name);
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EFileError(SystemError(errno, path));
    // A file left by an older version or another program may be wider open than that.
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            throw EFileError(SystemError(code, path));
        }
        done += n;
    }
    if (::close(fd) != 0)
        throw EFileError(SystemError(errno, path));
}

static void LoadList(const QString& Name, QStringList& List)
{
    List.clear();
    QStringList lines;
    if (ReadSQLLogLines(Name, lines))
        List = lines;
}

void LoadSQLLogLists()
{
    LoadList(C_SQLLogIdxName, G_slSQLLogIdx);
    LoadList(C_SQLLogFIdxName, G_slSQLLogFIdx);
}

void SaveSQLLogIdx()
{
    ForceSQLLogFolder();
    WriteSQLLogLines(C_SQLLogIdxName, G_slSQLLogIdx);
}

void SaveSQLLogFIdx()
{
    ForceSQLLogFolder();
    WriteSQLLogLines(C_SQLLogFIdxName, G_slSQLLogFIdx);
}

int RecordSQLLog(const QStringList& Lines, bool ByteOrderMark)
{
    const int limit = G_Option.SQLBuf;
    if (limit <= 0)
        return 0;
    if (G_slSQLLogIdx.size() >= limit)
        G_slSQLLogIdx.removeLast();
    ForceSQLLogFolder();
    for (int n = 1; n <= limit; ++n) {
        const QString name = QStringLiteral("SQLLOG%1.SQL").arg(n);
        if (G_slSQLLogIdx.contains(name, Qt::CaseInsensitive))
            continue;
        G_slSQLLogIdx.prepend(name);
        WriteSQLLogLines(name, Lines, ByteOrderMark);
        SaveSQLLogIdx();
        return n;
    }
    return 0;
}

QString SQLLogFavoriteFile(const QString& Line)
{
    const qsizetype at = Line.indexOf(QLatin1String(".SQL"), 0, Qt::CaseInsensitive);
    return at < 0 ? Line : Line.left(at + 4);
}

static QString TrimBlanks(QString Text)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    while (!Text.isEmpty() && blank(Text.front()))
        Text.remove(0, 1);
    while (!Text.isEmpty() && blank(Text.back()))
        Text.chop(1);
    return Text;
}

QString SQLLogFavoriteTitle(const QString& Line)
{
    const qsizetype at = Line.indexOf(QLatin1String(".SQL"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    return TrimBlanks(Line.mid(at + 5));
}

QString SQLLogEntryFile(bool Favorite, int Index)
{
    if (!Favorite)
        return G_slSQLLogIdx.value(Index);
    return SQLLogFavoriteFile(G_slSQLLogFIdx.value(Index));
}

void RegisterSQLLogFavorite(int Index)
{
    ForceSQLLogFolder();
    const QString all = G_slSQLLogFIdx.join(QStringLiteral("\r\n"));
    int n = 1;
    // "SQLLOGF1.SQL" is no part of "SQLLOGF11.SQL": the dot after the number keeps them apart.
    while (all.contains(QStringLiteral("SQLLOGF%1.SQL").arg(n), Qt::CaseInsensitive))
        ++n;
    const QString name = QStringLiteral("SQLLOGF%1.SQL").arg(n);
    QStringList lines;
    if (!ReadSQLLogLines(G_slSQLLogIdx.value(Index), lines))
        throw EFileError(SQLLogPath(G_slSQLLogIdx.value(Index)));
    G_slSQLLogFIdx.prepend(name + QLatin1Char(' ') + C_SQLLogFavoriteTitle);
    try {
        WriteSQLLogLines(name, lines);
    } catch (const EFileError&) {
        // No line may name a favourite whose file was never written.
        G_slSQLLogFIdx.removeFirst();
        throw;
    }
    SaveSQLLogFIdx();
}
