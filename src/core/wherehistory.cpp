/*
 * Keeps a short list of conditions per object in an ini file, with the position in the list as the
 * key. Loading starts from an empty list and ignores a folder that cannot be made, while saving
 * throws.
 */
#include "core/wherehistory.h"

#include "core/vlfileutil.h"
#include "core/vlinifile.h"
#include "core/vloption.h"

#include <QDir>

static const QString kSection = QStringLiteral("WHERE");
static constexpr int kMaxEntries = 20;

static QString KeyName(int i)
{
    // The precision pads with zeros, so 3 becomes "03" and 12 stays "12".
    return QString::asprintf("%.2d", i);
}

QString WhereHistoryFileName(const QString& Prefix, const QString& ObjectName)
{
    return QDir(G_Option.TempDir)
        .filePath(SanitizeFileName(Prefix + u'.' + ObjectName + QStringLiteral(".ini")));
}

void LoadWhereHistory(const QString& Prefix, const QString& ObjectName, QStringList& List)
{
    List.clear();
    if (ObjectName.isEmpty())
        return;
    QDir().mkpath(G_Option.TempDir);
    const TvlIniFile ini(WhereHistoryFileName(Prefix, ObjectName));
    for (int i = 0; i < kMaxEntries; ++i) {
        const QString value = ini.ReadString(kSection, KeyName(i), QString());
        // Gaps close up: with values under "00" and "02" only, the list holds two entries.
        if (!value.isEmpty())
            List.append(value);
    }
}

void SaveWhereHistory(const QString& Prefix, const QString& ObjectName, const QStringList& List)
{
    if (!QDir().mkpath(G_Option.TempDir))
        throw EFileError(QStringLiteral("フォルダ「%1」を作成できません。").arg(G_Option.TempDir));
    TvlIniFile ini(WhereHistoryFileName(Prefix, ObjectName));
    for (int i = 0; i < qMin<qsizetype>(List.size(), kMaxEntries); ++i)
        ini.WriteString(kSection, KeyName(i), List[i]);
    ini.UpdateFile();
}
