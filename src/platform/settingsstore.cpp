#include "platform/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace platform {

namespace detail {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kRootName = QStringLiteral("HKEY_CURRENT_USER");
// The last line of every file this store writes; a file without it was cut off.
const QString kEndMarker = QStringLiteral("; end of settings");

bool lessNoCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString quoted(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString hexList(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::asprintf("%02x", static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

QByteArray utf16le(const QString& s)
{
    QByteArray out;
    out.reserve((s.size() + 1) * 2);
    for (QChar c : s) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    out += '\0';
    out += '\0';
    return out;
}

bool hasControlChars(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20; });
}

QString valueText(const SettingsValue& v)
{
    switch (v.type) {
    case SettingsValue::Dword:
        return QString::asprintf("dword:%08x", v.dword);
    case SettingsValue::Binary:
        return QStringLiteral("hex:") + hexList(v.bytes);
    case SettingsValue::String:
        // Texts with line breaks (joined string lists) use the export form's typed hex, which
        // keeps every character; plain texts stay readable.
        if (hasControlChars(v.text))
            return QStringLiteral("hex(1):") + hexList(utf16le(v.text));
        return quoted(v.text);
    }
    return QString();
}

void exportKey(const SettingsKey& key, const QString& path, QString& out)
{
    if (!path.isEmpty() && (!key.values.empty() || key.subkeys.empty())) {
        out += QLatin1Char('[') + path + QStringLiteral("]\n");
        for (const auto& [name, value] : key.values)
            out += (name.isEmpty() ? QStringLiteral("@") : quoted(name)) + QLatin1Char('=') +
                   valueText(value) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    } else if (path.isEmpty() && !key.values.empty()) {
        out += QLatin1Char('[') + kRootName + QStringLiteral("]\n");
        for (const auto& [name, value] : key.values)
            out += (name.isEmpty() ? QStringLiteral("@") : quoted(name)) + QLatin1Char('=') +
                   valueText(value) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    for (const auto& sub : key.subkeys)
        exportKey(*sub, (path.isEmpty() ? kRootName : path) + QLatin1Char('\\') + sub->name, out);
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool readQuoted(const QString& s, qsizetype& pos, QString& out)
{
    if (pos >= s.size() || s[pos] != QLatin1Char('"'))
        return false;
    ++pos;
    out.clear();
    while (pos < s.size()) {
        QChar c = s[pos++];
        if (c == QLatin1Char('\\')) {
            if (pos >= s.size())
                return false;
            out += s[pos++];
        } else if (c == QLatin1Char('"')) {
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

bool readHex(const QString& text, QByteArray& out)
{
    out.clear();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    for (const QString& part : t.split(QLatin1Char(','))) {
        bool ok = false;
        const QString p = part.trimmed();
        if (p.size() != 2)
            return false;
        const uint b = p.toUInt(&ok, 16);
        if (!ok)
            return false;
        out += char(b);
    }
    return true;
}

bool parseValue(const QString& text, SettingsValue& v)
{
    if (text.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        v.type = SettingsValue::String;
        return readQuoted(text, pos, v.text) && pos == text.size();
    }
    if (text.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString h = text.mid(6);
        bool ok = false;
        v.type = SettingsValue::Dword;
        v.dword = h.toUInt(&ok, 16);
        return ok && h.size() == 8;
    }
    QByteArray bytes;
    if (text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        v.type = SettingsValue::Binary;
        return readHex(text.mid(4), v.bytes);
    }
    if (text.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        const qsizetype close = text.indexOf(QLatin1String("):"));
        if (close < 0)
            return false;
        bool ok = false;
        const int type = text.mid(4, close - 4).toInt(&ok, 16);
        if (!ok || !readHex(text.mid(close + 2), bytes))
            return false;
        if (type == 1 || type == 2) {
            if (bytes.size() % 2)
                return false;
            QString s;
            for (int i = 0; i + 1 < bytes.size(); i += 2)
                s += QChar(ushort(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
            while (s.endsWith(QChar(0)))
                s.chop(1);
            v.type = SettingsValue::String;
            v.text = s;
            return true;
        }
        if (type == 4) {
            if (bytes.size() != 4)
                return false;
            v.type = SettingsValue::Dword;
            v.dword = quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8 |
                      quint32(uchar(bytes[2])) << 16 | quint32(uchar(bytes[3])) << 24;
            return true;
        }
        v.type = SettingsValue::Binary;
        v.bytes = bytes;
        return true;
    }
    return false;
}

}  // namespace detail

using namespace detail;

SettingsKey* SettingsKey::subkey(const QString& n) const
{
    auto it = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                               [](const std::unique_ptr<SettingsKey>& k, const QString& s) {
                                   return lessNoCase(k->name, s);
                               });
    if (it != subkeys.end() && sameName((*it)->name, n))
        return it->get();
    return nullptr;
}

SettingsKey* SettingsKey::addSubkey(const QString& n)
{
    if (SettingsKey* existing = subkey(n))
        return existing;
    auto it = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                               [](const std::unique_ptr<SettingsKey>& k, const QString& s) {
                                   return lessNoCase(k->name, s);
                               });
    auto key = std::make_unique<SettingsKey>();
    key->name = n;
    return subkeys.insert(it, std::move(key))->get();
}

bool SettingsKey::removeSubkey(const QString& n)
{
    auto it = std::find_if(subkeys.begin(), subkeys.end(),
                           [&](const std::unique_ptr<SettingsKey>& k) { return sameName(k->name, n); });
    if (it == subkeys.end())
        return false;
    subkeys.erase(it);
    return true;
}

const SettingsValue* SettingsKey::value(const QString& n) const
{
    for (const auto& [name, v] : values)
        if (sameName(name, n))
            return &v;
    return nullptr;
}

void SettingsKey::setValue(const QString& n, const SettingsValue& v)
{
    for (auto& [name, existing] : values) {
        if (sameName(name, n)) {
            existing = v;
            return;
        }
    }
    values.emplace_back(n, v);
}

bool SettingsKey::removeValue(const QString& n)
{
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const auto& p) { return sameName(p.first, n); });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

static QString& globalFile()
{
    static QString file;
    return file;
}

SettingsStore::SettingsStore(const QString& filePath)
    : m_filePath(filePath), m_root(std::make_unique<SettingsKey>())
{
    load();
}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::global()
{
    static SettingsStore store(globalFile().isEmpty() ? defaultFilePath() : globalFile());
    return store;
}

void SettingsStore::setGlobalFile(const QString& filePath)
{
    globalFile() = filePath;
}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kestrine/settings.reg");
}

QStringList SettingsStore::splitPath(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

SettingsKey* SettingsStore::key(const QString& path) const
{
    SettingsKey* k = m_root.get();
    for (const QString& part : splitPath(path)) {
        k = k->subkey(part);
        if (!k)
            return nullptr;
    }
    return k;
}

SettingsKey* SettingsStore::createKey(const QString& path)
{
    SettingsKey* k = m_root.get();
    for (const QString& part : splitPath(path)) {
        SettingsKey* next = k->subkey(part);
        if (!next) {
            next = k->addSubkey(part);
            m_dirty = true;
        }
        k = next;
    }
    return k;
}

bool SettingsStore::deleteKey(const QString& path)
{
    QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return false;
    const QString last = parts.takeLast();
    SettingsKey* parent = key(parts.join(QLatin1Char('\\')));
    if (!parent || !parent->removeSubkey(last))
        return false;
    m_dirty = true;
    return true;
}

QString SettingsStore::exportText(const QString& path) const
{
    QString out = kHeader + QStringLiteral("\n\n");
    const SettingsKey* k = key(path);
    if (!k)
        return out;
    QString full = kRootName;
    for (const QString& part : splitPath(path))
        full += QLatin1Char('\\') + part;
    if (path.isEmpty())
        exportKey(*k, QString(), out);
    else
        exportKey(*k, full, out);
    return out;
}

bool SettingsStore::parseText(const QString& text, SettingsKey& root, QString* error)
{
    auto fail = [&](int line, const QString& why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return false;
    };
    QStringList lines = text.split(QLatin1Char('\n'));
    int i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty())
        ++i;
    QString first = i < lines.size() ? lines[i].trimmed() : QString();
    if (first.startsWith(QChar(0xfeff)))
        first.remove(0, 1);
    if (first != kHeader)
        return fail(i + 1, QStringLiteral("missing header"));
    SettingsKey* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Hex values may continue on following lines after a trailing backslash.
        while (line.endsWith(QLatin1Char('\\')) && !line.trimmed().startsWith(QLatin1Char('[')) &&
               line.contains(QLatin1String("=hex"), Qt::CaseInsensitive) && i + 1 < lines.size()) {
            line.chop(1);
            QString next = lines[++i];
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            line += next.trimmed();
        }
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('['))) {
            if (!t.endsWith(QLatin1Char(']')))
                return fail(lineNo, QStringLiteral("bad key line"));
            QStringList parts = splitPath(t.mid(1, t.size() - 2));
            if (parts.isEmpty() || !sameName(parts.first(), kRootName))
                return fail(lineNo, QStringLiteral("key outside HKEY_CURRENT_USER"));
            parts.removeFirst();
            current = &root;
            for (const QString& part : parts)
                current = current->addSubkey(part);
            continue;
        }
        if (!current)
            return fail(lineNo, QStringLiteral("value before any key"));
        QString name;
        qsizetype pos = 0;
        if (t.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (!readQuoted(t, pos, name)) {
            return fail(lineNo, QStringLiteral("bad value name"));
        }
        if (pos >= t.size() || t[pos] != QLatin1Char('='))
            return fail(lineNo, QStringLiteral("missing '='"));
        SettingsValue v;
        if (!parseValue(t.mid(pos + 1), v))
            return fail(lineNo, QStringLiteral("bad value"));
        current->setValue(name, v);
    }
    return true;
}

void SettingsStore::load()
{
    m_root = std::make_unique<SettingsKey>();
    m_dirty = false;
    m_lastError.clear();
    QFile file(m_filePath);
    if (!file.exists())
        return;
    QString why;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray raw = file.readAll();
        file.close();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(raw);
        QStringList lines = text.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        if (decoder.hasError())
            why = QStringLiteral("not UTF-8 text");
        else if (lines.isEmpty() || lines.last().trimmed() != kEndMarker)
            why = QStringLiteral("the file is cut off");
        else if (parseText(text, *m_root, &why))
            return;
    } else {
        why = file.errorString();
    }
    // Keep the unreadable file for the user to inspect and start from defaults.
    m_root = std::make_unique<SettingsKey>();
    m_setAside = m_filePath + QStringLiteral(".broken-") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (!QFile::rename(m_filePath, m_setAside))
        m_setAside.clear();
    m_lastError = QStringLiteral("Settings file %1 could not be read (%2); defaults are used.")
                      .arg(m_filePath, why);
    if (!m_setAside.isEmpty())
        m_lastError += QStringLiteral(" It was moved to %1.").arg(m_setAside);
    qWarning("%s", qPrintable(m_lastError));
}

void SettingsStore::reload()
{
    load();
}

bool SettingsStore::sync()
{
    if (!m_dirty)
        return true;
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(m_filePath);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = file.errorString();
        return false;
    }
    const QByteArray data = (exportText() + kEndMarker + QLatin1Char('\n')).toUtf8();
    if (file.write(data) != data.size() || !file.commit()) {
        m_lastError = QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString());
        file.cancelWriting();
        return false;
    }
    QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_dirty = false;
    m_lastError.clear();
    return true;
}

}  // namespace platform
