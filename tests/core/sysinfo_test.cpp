/*
 * Checks what the program reports about the system it runs on. Some tests feed made-up input:
 * os-release text, user ids with group lists, and small hand-built library headers. Others compare
 * with live sources such as /proc/meminfo, so their expected values are worked out at run time.
 * The tests share no fixture, and the one global they change, the application version, is put back
 * by the test that sets it.
 */
#include "core/sysinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, OsReleaseValuesLoseTheirQuoting)
{
    // Surrounding quotes of either kind are dropped, \" inside a value becomes a plain quote, and
    // blanks around a line don't count, so the indented ID line still gives debian.
    const QString text = QStringLiteral(
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID=12\n"
        "PRETTY_NAME=\"Debian \\\"bookworm\\\" 12\"\n"
        "VARIANT='Server Edition'\n"
        "  ID=debian  \n");
    EXPECT_EQ(OsReleaseValue(text, QStringLiteral("NAME")), QStringLiteral("Debian GNU/Linux"));
    EXPECT_EQ(OsReleaseValue(text, QStringLiteral("VERSION_ID")), QStringLiteral("12"));
    EXPECT_EQ(OsReleaseValue(text, QStringLiteral("PRETTY_NAME")), QStringLiteral("Debian \"bookworm\" 12"));
    EXPECT_EQ(OsReleaseValue(text, QStringLiteral("VARIANT")), QStringLiteral("Server Edition"));
    EXPECT_EQ(OsReleaseValue(text, QStringLiteral("ID")), QStringLiteral("debian"));
    // A key must match whole: VERSION finds nothing although VERSION_ID begins with it.
    EXPECT_EQ(OsReleaseValue(text, QStringLiteral("VERSION")), QString());
}

TEST(SystemInfo, DistributionAndKernelFacts)
{
    QFile osRelease(QStringLiteral("/etc/os-release"));
    if (osRelease.open(QIODevice::ReadOnly)) {
        const QString pretty = OsReleaseValue(QString::fromUtf8(osRelease.readAll()), QStringLiteral("PRETTY_NAME"));
        if (!pretty.isEmpty()) {
            EXPECT_EQ(GetWindowsProductName(QStringLiteral("Unknown")), pretty);
            EXPECT_EQ(GetSystemInfoText(4, QString()), pretty);
        }
    }
    const QString kernel = QSysInfo::kernelVersion();
    const QString dotted = GetSystemInfoText(9, QStringLiteral("Unknown"));
    // The reported version is a leading part of the kernel's own string, so 6.1.0 would pass for
    // 6.1.0-18-amd64. It also equals items 2, 3 and 1 joined by dots, in that order.
    EXPECT_TRUE(kernel.startsWith(dotted)) << kernel.toStdString() << " / " << dotted.toStdString();
    EXPECT_EQ(dotted, GetSystemInfoText(2, {}) + u'.' + GetSystemInfoText(3, {}) + u'.' + GetSystemInfoText(1, {}));
    EXPECT_EQ(GetSystemInfoText(0, {}), sizeof(void*) == 8 ? QStringLiteral("64ビット") : QStringLiteral("32ビット"));
    EXPECT_EQ(GetSystemInfoText(5, {}), QStringLiteral("Linux"));
    EXPECT_EQ(GetSystemInfoText(7, {}), QStringLiteral("該当なし"));
    EXPECT_EQ(GetSystemInfoText(10, QStringLiteral("x")), QString());
    EXPECT_EQ(GetUACState(), QStringLiteral("未実装"));
}

TEST(SystemInfo, GroupNameFollowsTheFirstMatchingRule)
{
    const QString def = QStringLiteral("Unknown");
    const struct {
        unsigned uid;
        QStringList groups;
        // Uid 0 needs no group, and sudo wins over users in the same list. Uid 1002 counts as a
        // user without the users group, while 120 needs it and otherwise gets the default. 65534
        // is a guest although it is above 1000.
        const char* expected;
    } cases[] = {
        {0, {}, "Administrator"},
        {1000, {QStringLiteral("users"), QStringLiteral("sudo")}, "Administrator"},
        {1001, {QStringLiteral("wheel")}, "Administrator"},
        {1002, {QStringLiteral("staff")}, "Users"},
        {120, {QStringLiteral("users")}, "Users"},
        {65534, {QStringLiteral("nogroup")}, "Guests"},
        {120, {QStringLiteral("daemon")}, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        EXPECT_EQ(UserGroupNameOf(c.uid, c.groups, def), QString::fromLatin1(c.expected));
    }
    EXPECT_FALSE(GetUserGroupName(def).isEmpty());
}

TEST(SystemInfo, MemoryMatchesTheKernelsCount)
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const QString first = QString::fromLatin1(meminfo.readLine());
    ASSERT_TRUE(first.startsWith(QStringLiteral("MemTotal:")));
    // A line "MemTotal: 16384000 kB" leaves 16384000, which is 16000 MB; the result may then be
    // off by 2 percent, here 320 MB.
    const double kib = first.section(u':', 1).trimmed().section(u' ', 0, 0).toDouble();
    EXPECT_NEAR(GetTotalMemoryMB(), kib / 1024.0, kib / 1024.0 * 0.02);
}

TEST(SystemInfo, LibraryBitnessFromItsHeader)
{
    const QString client = GetClientLibraryPath();
    ASSERT_FALSE(client.isEmpty());
    EXPECT_TRUE(client.contains(QStringLiteral("mariadb")) || client.contains(QStringLiteral("mysql")))
        << client.toStdString();
    EXPECT_EQ(GetDllBitness(client), sizeof(void*) == 8 ? QStringLiteral("64ビット") : QStringLiteral("32ビット"));

    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The literal is split after \x7F because E is a hex digit and would be taken into the escape.
    // Byte 4, the ELF class, is 1 for 32-bit.
    QByteArray elf32("\x7F" "ELF\x01\x01\x01", 7);
    elf32.append(57, '\0');
    // The field at 0x3C holds the offset of the PE signature, here 0x40, and the little-endian
    // machine field follows at 0x44: 0x8664 for x64, 0x014C for x86. The explicit lengths keep NUL
    // bytes from ending the literals early.
    QByteArray pe(0x80, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[0x3C] = 0x40;
    pe.replace(0x40, 6, QByteArray("PE\0\0\x64\x86", 6));
    QByteArray pe32 = pe;
    pe32.replace(0x44, 2, QByteArray("\x4C\x01", 2));
    EXPECT_EQ(GetDllBitness(write("lib32.so", elf32)), QStringLiteral("32ビット"));
    EXPECT_EQ(GetDllBitnessA(write("x64.dll", pe)), QStringLiteral("64ビット"));
    EXPECT_EQ(GetDllBitness(write("x86.dll", pe32)), QStringLiteral("32ビット"));
    EXPECT_EQ(GetDllBitness(write("text.txt", "just text\n")), QStringLiteral("Unknown"));
    EXPECT_EQ(GetDllBitness(dir.filePath(QStringLiteral("missing.so"))), QStringLiteral("Unknown"));
}

TEST(SystemInfo, OnlyTheRunningProgramHasVersionItems)
{
    const QString self = QCoreApplication::applicationFilePath();
    // The version is global to the process, so without the restore below later tests would see
    // this one's.
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral(" 1.2.3 "));
    EXPECT_EQ(GetFileVersionString(self, 10, QStringLiteral("d")), QStringLiteral("1.2.3"));
    EXPECT_EQ(GetFileVersionString(self, 9, QStringLiteral("d")), QStringLiteral("Velmora for MySQL"));
    EXPECT_EQ(GetFileVersionString(self, 1, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetFileVersionString(GetClientLibraryPath(), 10, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetFileVersionString(QStringLiteral("/nonexistent"), 3, QStringLiteral("d")), QStringLiteral("d"));
    QCoreApplication::setApplicationVersion(savedVersion);
}

}  // namespace
