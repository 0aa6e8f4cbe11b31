#include "core/wherehistory.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>
#include <utility>
#include <vector>

static const QString kSection = QStringLiteral("WHERE");
static constexpr int kMaxEntries = 20;

namespace {
// The ini form the history files use: sections of name=value lines in file order; names
// compare without case. Lines of other shapes are dropped on rewrite.
struct IniSection {
    QString name;
    std::vector<std::pair<QString, QString>> values;
};
using IniFile = std::vector<IniSection>;
}  // namespace

// Nothing when the file is missing, unreadable or not UTF-8 text.
static std::optional<IniFile> ReadIni(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    IniFile ini;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            ini.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || ini.empty() || trimmed.startsWith(u';'))
            continue;
        ini.back().values.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return ini;
}

static IniSection* FindSection(IniFile& ini, const QString& name)
{
    for (IniSection& s : ini) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

static QString* FindValue(IniSection& section, const QString& key)
{
    for (auto& [k, v] : section.values) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

static QString KeyName(int i)
{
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
    std::optional<IniFile> ini = ReadIni(WhereHistoryFileName(Prefix, ObjectName));
    if (!ini)
        return;
    IniSection* section = FindSection(*ini, kSection);
    if (!section)
        return;
    for (int i = 0; i < kMaxEntries; ++i) {
        const QString* value = FindValue(*section, KeyName(i));
        if (value && !value->isEmpty())
            List.append(*value);
    }
}

void SaveWhereHistory(const QString& Prefix, const QString& ObjectName, const QStringList& List)
{
    if (!QDir().mkpath(G_Option.TempDir))
        throw EFileError(QStringLiteral("フォルダ「%1」を作成できません。").arg(G_Option.TempDir));
    const QString path = WhereHistoryFileName(Prefix, ObjectName);
    IniFile ini = ReadIni(path).value_or(IniFile());
    IniSection* section = FindSection(ini, kSection);
    if (!section) {
        ini.push_back({kSection, {}});
        section = &ini.back();
    }
    for (int i = 0; i < qMin<qsizetype>(List.size(), kMaxEntries); ++i) {
        // A line break would end the value and start a line of its own in the file.
        QString value = List[i];
        value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        value.replace(u'\r', u' ');
        value.replace(u'\n', u' ');
        if (QString* existing = FindValue(*section, KeyName(i)))
            *existing = value;
        else
            section->values.emplace_back(KeyName(i), value);
    }

    QByteArray out;
    for (const IniSection& s : ini) {
        out += '[' + s.name.toUtf8() + "]\n";
        for (const auto& [k, v] : s.values)
            out += k.toUtf8() + '=' + v.toUtf8() + '\n';
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw EFileError(QStringLiteral("ファイル「%1」に書き込めません。(%2)").arg(path, file.errorString()));
}
