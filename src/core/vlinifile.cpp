#include "core/vlinifile.h"

#include "core/vlfileutil.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

TvlIniFile::TvlIniFile(const QString& FileName) : FFileName(FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(0)))
        return;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            FSections.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || FSections.empty() || trimmed.startsWith(u';'))
            continue;
        FSections.back().Values.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    FLoaded = true;
}

const TvlIniFile::Section* TvlIniFile::FindSection(const QString& Name) const
{
    for (const Section& s : FSections) {
        if (s.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

const QString* TvlIniFile::FindValue(const QString& SectionName, const QString& Name) const
{
    const Section* s = FindSection(SectionName);
    if (!s)
        return nullptr;
    for (const auto& [k, v] : s->Values) {
        if (k.compare(Name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

QString TvlIniFile::ReadString(const QString& Section, const QString& Name, const QString& Default) const
{
    const QString* v = FindValue(Section, Name);
    return v ? *v : Default;
}

int TvlIniFile::ReadInteger(const QString& Section, const QString& Name, int Default) const
{
    const QString* v = FindValue(Section, Name);
    if (!v)
        return Default;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? n : Default;
}

void TvlIniFile::WriteString(const QString& SectionName, const QString& Name, const QString& Value)
{
    // A line break would end the value and start a line of its own in the file.
    QString value = Value;
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    if (QString* existing = const_cast<QString*>(FindValue(SectionName, Name))) {
        *existing = value;
        return;
    }
    Section* s = const_cast<Section*>(FindSection(SectionName));
    if (!s) {
        FSections.push_back({SectionName, {}});
        s = &FSections.back();
    }
    s->Values.emplace_back(Name, value);
}

void TvlIniFile::WriteInteger(const QString& Section, const QString& Name, int Value)
{
    WriteString(Section, Name, QString::number(Value));
}

void TvlIniFile::UpdateFile() const
{
    QByteArray out;
    for (const Section& s : FSections) {
        out += '[' + s.Name.toUtf8() + "]\n";
        for (const auto& [k, v] : s.Values)
            out += k.toUtf8() + '=' + v.toUtf8() + '\n';
    }
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw EFileError(QStringLiteral("ファイル「%1」に書き込めません。(%2)").arg(FFileName, file.errorString()));
}
