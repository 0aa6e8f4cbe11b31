#include "core/sysinfo.h"

#include "db/clientlib.h"
#include "db/databaseerror.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <dlfcn.h>
#include <grp.h>
#include <unistd.h>

#include <vector>

static const QString kProductName = QStringLiteral("Velmora for MySQL");

QString GetFileVersionString(const QString& FileName, int Item, const QString& Default)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (self.isEmpty() || QFileInfo(FileName).canonicalFilePath() != self)
        return Default;
    const QString version = QCoreApplication::applicationVersion();
    QString value;
    switch (Item) {
    case 2:
    case 9: value = kProductName; break;
    case 3:
    case 10: value = version; break;
    default: break;
    }
    value = value.trimmed();
    return value.isEmpty() ? Default : value;
}

QString OsReleaseValue(const QString& Text, const QString& Key)
{
    for (const QString& raw : Text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.startsWith(Key + u'='))
            continue;
        QString value = line.mid(Key.size() + 1);
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
            && value.back() == value.front()) {
            const bool doubleQuoted = value.front() == u'"';
            value = value.mid(1, value.size() - 2);
            if (doubleQuoted) {
                QString out;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    if (value[i] == u'\\' && i + 1 < value.size())
                        ++i;
                    out += value[i];
                }
                value = out;
            }
        }
        return value;
    }
    return QString();
}

static QString ReadOsRelease()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return QString();
}

QString GetWindowsProductName(const QString& Default)
{
    const QString text = ReadOsRelease();
    QString name = OsReleaseValue(text, QStringLiteral("PRETTY_NAME"));
    if (name.isEmpty()) {
        name = OsReleaseValue(text, QStringLiteral("NAME"));
        const QString version = OsReleaseValue(text, QStringLiteral("VERSION"));
        if (!name.isEmpty() && !version.isEmpty())
            name += u' ' + version;
    }
    return name.isEmpty() ? Default : name;
}

// The leading numbers of the kernel release ("6.1.0-18-amd64" gives 6, 1, 0).
static std::vector<QString> KernelNumbers()
{
    std::vector<QString> numbers;
    const QString release = QSysInfo::kernelVersion();
    QString current;
    for (QChar c : release) {
        if (c.isDigit() && c.unicode() < 0x80) {
            current += c;
        } else {
            if (current.isEmpty())
                break;
            numbers.push_back(current);
            current.clear();
            if (c != u'.')
                break;
        }
    }
    if (!current.isEmpty())
        numbers.push_back(current);
    while (!numbers.empty() && numbers.size() < 3)
        numbers.push_back(QStringLiteral("0"));
    return numbers;
}

QString GetSystemInfoText(int Kind, const QString& Default)
{
    const std::vector<QString> kernel = KernelNumbers();
    const bool haveKernel = kernel.size() >= 3;
    switch (Kind) {
    case 0: {
        const QString arch = QSysInfo::currentCpuArchitecture();
        if (arch.isEmpty())
            return Default;
        return arch.contains(QLatin1String("64")) ? QStringLiteral("64ビット") : QStringLiteral("32ビット");
    }
    case 1: return haveKernel ? kernel[2] : Default;
    case 2: return haveKernel ? kernel[0] : Default;
    case 3: return haveKernel ? kernel[1] : Default;
    case 4: return GetWindowsProductName(QStringLiteral("Unknown"));
    case 5: return QStringLiteral("Linux");
    case 6:
    case 7:
    case 8: return QStringLiteral("該当なし");
    case 9: return haveKernel ? kernel[0] + u'.' + kernel[1] + u'.' + kernel[2] : Default;
    default: return QString();
    }
}

QString GetUACState()
{
    return QStringLiteral("未実装");
}

QString UserGroupNameOf(unsigned Uid, const QStringList& Groups, const QString& Default)
{
    auto member = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (Groups.contains(QLatin1String(n)))
                return true;
        }
        return false;
    };
    if (Uid == 0 || member({"root", "sudo", "wheel", "admin"}))
        return QStringLiteral("Administrator");
    if (Uid == 65534)
        return QStringLiteral("Guests");
    if (member({"users"}) || Uid >= 1000)
        return QStringLiteral("Users");
    return Default;
}

QString GetUserGroupName(const QString& Default)
{
    const int count = getgroups(0, nullptr);
    if (count < 0)
        return Default;
    std::vector<gid_t> gids(size_t(count) + 1);
    const int got = getgroups(count + 1, gids.data());
    if (got < 0)
        return Default;
    gids.resize(size_t(got));
    gids.push_back(getegid());
    QStringList names;
    for (gid_t g : gids) {
        if (const group* gr = getgrgid(g))
            names.append(QString::fromLocal8Bit(gr->gr_name));
    }
    return UserGroupNameOf(unsigned(geteuid()), names, Default);
}

double GetTotalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return double(pages) * double(pageSize) / 1048576.0;
}

QString GetDllBitness(const QString& FileName)
{
    const QString unknown = QStringLiteral("Unknown");
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return unknown;
    const QByteArray head = f.read(4096);
    if (head.size() >= 5 && head.startsWith("\x7F" "ELF")) {
        switch (head[4]) {
        case 1: return QStringLiteral("32ビット");
        case 2: return QStringLiteral("64ビット");
        default: return unknown;
        }
    }
    // A PE image: "PE\0\0" at the offset stored at 0x3C, followed by the machine type.
    if (head.size() >= 0x40 && head.startsWith("MZ")) {
        const quint32 pe = quint8(head[0x3C]) | (quint8(head[0x3D]) << 8) | (quint8(head[0x3E]) << 16)
                           | (quint32(quint8(head[0x3F])) << 24);
        if (pe + 6 <= quint32(head.size()) && head.mid(pe, 4) == QByteArray("PE\0\0", 4)) {
            const quint16 machine = quint8(head[pe + 4]) | (quint8(head[pe + 5]) << 8);
            if (machine == 0x014C)
                return QStringLiteral("32ビット");
            if (machine == 0x8664 || machine == 0xAA64)
                return QStringLiteral("64ビット");
        }
    }
    return unknown;
}

QString GetDllBitnessA(const QString& FileName)
{
    return GetDllBitness(FileName);
}

QString GetClientLibraryPath()
{
    Dl_info info{};
    try {
        if (dladdr(reinterpret_cast<void*>(db::client().mysql_get_client_info), &info) == 0 || !info.dli_fname)
            return QString();
    } catch (const db::DatabaseError&) {
        return QString();
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}
