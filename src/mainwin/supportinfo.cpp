/*
 * Gathers the support facts and formats them as lines of text. CollectSupportFacts reads the
 * system into a struct; SupportLines works from that struct alone, so the same facts give the same
 * lines on any machine. C_UNKNOWN is filled in while collecting, except for the memory size, which
 * stays a number until it is formatted.
 */
#include "mainwin/supportinfo.h"

#include "core/sysinfo.h"

#include <QCoreApplication>

static const QString C_UNKNOWN = QStringLiteral("Unknown");

TvlSupportFacts CollectSupportFacts()
{
    const QString exe = QCoreApplication::applicationFilePath();
    TvlSupportFacts f;
    f.ProductName = GetFileVersionString(exe, 9, C_UNKNOWN);
    f.FileVersion = GetFileVersionString(exe, 3, C_UNKNOWN);
    f.Edition = QStringLiteral("Linux");
    f.Bitness = GetDllBitness(exe);
    // Paths are case-sensitive here: shown as they are.
    f.ProgramPath = exe.isEmpty() ? C_UNKNOWN : exe;
    f.OSName = GetWindowsProductName(C_UNKNOWN);
    f.OSBitness = GetSystemInfoText(0, C_UNKNOWN);
    f.OSVersion = GetSystemInfoText(9, C_UNKNOWN);
    f.ServicePack = GetSystemInfoText(6, C_UNKNOWN);
    f.UserGroup = GetUserGroupName(C_UNKNOWN);
    f.UAC = GetUACState();
    f.MemoryMB = GetTotalMemoryMB();
    f.ClientLibraryPath = GetClientLibraryPath();
    if (f.ClientLibraryPath.isEmpty())
        f.ClientLibraryPath = C_UNKNOWN;
    // A missing PATH gives an empty string, just as an empty one does, and is not replaced by
    // C_UNKNOWN.
    f.Path = qEnvironmentVariable("PATH");
    return f;
}

QStringList SupportLines(const TvlSupportFacts& Facts)
{
    // Rounded to whole megabytes: 7976.6 reads "7977 MB".
    const QString memory = Facts.MemoryMB > 0 ? QString::number(Facts.MemoryMB, 'f', 0) + QStringLiteral(" MB") : C_UNKNOWN;
    // Labels in the first two sections are padded to 16 columns, a full-width character counting
    // as two: "製品名" takes 6 and gets 10 spaces. A new label needs the same width to keep the
    // colons aligned.
    QStringList lines{
        QStringLiteral("【Velmora情報】"),
        QStringLiteral("製品名          ：") + Facts.ProductName,
        QStringLiteral("バージョン      ：") + Facts.FileVersion,
        QStringLiteral("エディション    ：") + Facts.Edition,
        QStringLiteral("ビット数        ：") + Facts.Bitness,
        QStringLiteral("パス            ：") + Facts.ProgramPath,
        QString(),
        QStringLiteral("【OS情報】"),
        QStringLiteral("OS名            ：") + Facts.OSName,
        QStringLiteral("OSのビット数    ：") + Facts.OSBitness,
        QStringLiteral("OSバージョン    ：") + Facts.OSVersion,
        QStringLiteral("OSサービスパック：") + Facts.ServicePack,
        QStringLiteral("OSユーザー権限  ：") + Facts.UserGroup,
        QStringLiteral("UAC             ：") + Facts.UAC,
        QStringLiteral("メモリ          ：") + memory,
        QString(),
        QStringLiteral("【MySQL情報】"),
        QStringLiteral("libmysql.dllのパス        ：") + Facts.ClientLibraryPath,
        QString(),
        QStringLiteral("【PATH環境変数】"),
    };
    // Empty pieces are kept, so an empty PATH still gives one empty line under its heading.
    lines += Facts.Path.split(u':');
    return lines;
}
