/*
 * Keeps a tree of settings keys and values in memory and stores it as registry-export text.
 * Loading parses the file into m_root and keeps a copy in m_base; sync() later takes a file lock,
 * reads the file again, merges the differences between m_base and m_root into it and replaces the
 * file. Text goes out through exportKey and comes back through parseText, so the two must agree on
 * quoting and hex forms. Subkeys are kept sorted by name without regard to case, and lookups
 * depend on that order. sync() does nothing unless m_dirty is set, as createKey and deleteKey do
 * when they change the tree.
 */
#include "platform/settingsstore.h"
#include "platform/settingstext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace detail {

// parseText compares the first line that is not blank with this text exactly, so changing it makes
// existing files count as broken.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kRootName = QStringLiteral("HKEY_CURRENT_USER");
// The last line of every file this store writes; a file without it was cut off.
const QString kEndMarker = QStringLiteral("; end of settings");

// The sort order of subkeys. It has to agree with sameName and with the folded names ParseIndex
// sorts by, or the binary searches miss keys that are there.
bool lessNoCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Puts a backslash before backslashes and quotes, so the three characters a\b are written as
// "a\\b"; readQuoted undoes it by taking the character after a backslash as it is.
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

// Two lower-case digits per byte, separated by commas: the bytes 1 and 255 give 01,ff. readHex
// refuses parts of another length.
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

// Writes the low byte of a character first and ends with a zero character: "A" gives 41 00 00 00.
// parseValue drops the zero characters at the end again.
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

// parseText splits the text at line breaks before it looks at quotes, so a break inside a quoted
// value would cut the value in two.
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

// Writes the key's own section, then its subkeys depth first. A key that holds nothing but subkeys
// gets no section, since parseText creates the parents of a path anyway; a key with neither values
// nor subkeys gets one, or it would be lost on reading. An empty path stands for the root, whose
// section appears only when it has values.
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
            // A backslash as the last character has nothing to escape, so the text counts as
            // unterminated, like one without a closing quote.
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
    // No digits at all is a valid empty list: an empty binary value is written as a bare "hex:"
    // and has to read back.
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

// Tells the form of a value by its prefix. When the result is false, v may be partly filled and
// must not be used.
bool parseValue(const QString& text, SettingsValue& v)
{
    if (text.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        v.type = SettingsValue::String;
        // Anything after the closing quote makes the value bad, hence the check that pos reached
        // the end.
        return readQuoted(text, pos, v.text) && pos == text.size();
    }
    if (text.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString h = text.mid(6);
        bool ok = false;
        v.type = SettingsValue::Dword;
        v.dword = h.toUInt(&ok, 16);
        // Exactly eight digits are required, as valueText writes them: dword:0000000a reads as 10,
        // dword:a is refused.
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
        // Both types hold UTF-16 text, low byte first: 41,00,42,00,00,00 gives "AB" once the zero
        // character at the end is dropped. An odd number of bytes cannot form whole characters and
        // is refused.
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
        // Four bytes, lowest first: 0a,00,00,00 reads as 10.
        if (type == 4) {
            if (bytes.size() != 4)
                return false;
            v.type = SettingsValue::Dword;
            v.dword = quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8 |
                      quint32(uchar(bytes[2])) << 16 | quint32(uchar(bytes[3])) << 24;
            return true;
        }
        // Other type numbers keep their bytes as Binary. The number itself is not kept, so a later
        // export writes such a value as plain "hex:".
        v.type = SettingsValue::Binary;
        v.bytes = bytes;
        return true;
    }
    return false;
}

}  // namespace detail

using namespace detail;

// Binary search that needs subkeys in lessNoCase order. lower_bound gives the first name not less
// than n, which may be another name, so equality is checked as well. The parent still owns the key
// that is returned.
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

// A name that differs only in letter case returns the existing child with its first spelling. A
// new child goes in at its sorted place; the keys sit behind unique_ptr, so pointers to its
// siblings stay valid when the list shifts.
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

// Destroys the child with everything below it, so pointers into that branch must not be used
// afterwards.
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

// An existing value is replaced in place and keeps its position and first spelling; a new one goes
// to the end. The export writes values in this order.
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

// Counts one separator for each name: names of 3 and 5 characters make 4 + 6 = 10. A path exactly
// at a limit passes, and an empty result means there is no problem.
QString SettingsLimits::pathProblem(const QStringList& names)
{
    if (names.size() > maxDepth)
        return QStringLiteral("キーの階層が深すぎます (%1 階層まで)。").arg(maxDepth);
    qsizetype length = 0;
    for (const QString& name : names)
        length += name.size() + 1;
    if (length > maxPathLength)
        return QStringLiteral("キーのパスが長すぎます (%1 文字まで)。").arg(maxPathLength);
    return QString();
}

QString SettingsLimits::sizeProblem(qint64 bytes)
{
    // Shifting the limit right by 20 bits divides it by 1048576, which gives the MB shown in the
    // message.
    if (bytes > maxFileBytes)
        return QStringLiteral("ファイルが大きすぎます (%1 MB まで)。").arg(maxFileBytes >> 20);
    return QString();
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
    // The path is fixed when the store is built at the first call, so setGlobalFile has to run
    // before that to have an effect here.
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

// Marks the store as changed only when a key is really added, so opening an existing path causes
// no write.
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
    // A path without names means the root, which cannot be deleted.
    if (parts.isEmpty())
        return false;
    const QString last = parts.takeLast();
    SettingsKey* parent = key(parts.join(QLatin1Char('\\')));
    if (!parent || !parent->removeSubkey(last))
        return false;
    m_dirty = true;
    return true;
}

// An unknown path gives the header alone. The text carries no end marker, so parseText accepts it
// but readFile would call it cut off; sync() adds the marker itself.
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

namespace detail {

// Name lookups while parsing. Inserting each key into its parent's sorted vector would move
// the vector's tail every time (quadratic in the number of siblings); instead keys are
// appended, found through a hash of their folded names and sorted once at the end.
class ParseIndex {
public:
    // Finds or appends a child by its folded name. Until finish() has run the list is unsorted, so
    // SettingsKey::subkey must not be used on a tree that is being parsed.
    SettingsKey* subkey(SettingsKey& parent, const QString& name)
    {
        Entry& e = entry(parent);
        const QString folded = name.toCaseFolded();
        if (SettingsKey* found = e.subkeys.value(folded))
            return found;
        auto key = std::make_unique<SettingsKey>();
        key->name = name;
        SettingsKey* added = key.get();
        parent.subkeys.push_back(std::move(key));
        e.subkeys.insert(folded, added);
        e.appended = true;
        return added;
    }

    void setValue(SettingsKey& key, const QString& name, const SettingsValue& v)
    {
        // Most keys hold a few values: a scan costs less than a hash per key.
        if (key.values.size() < kScanLimit) {
            key.setValue(name, v);
            return;
        }
        Entry& e = entry(key);
        // The hash is filled once, when a key already holds kScanLimit values, and maps folded
        // names to positions. The positions stay right because parsing replaces or appends values
        // and removes none.
        if (e.values.isEmpty())
            for (std::size_t i = 0; i < key.values.size(); ++i)
                e.values.insert(key.values[i].first.toCaseFolded(), i);
        const QString folded = name.toCaseFolded();
        const auto it = e.values.constFind(folded);
        if (it != e.values.constEnd()) {
            key.values[*it].second = v;
            return;
        }
        e.values.insert(folded, key.values.size());
        key.values.emplace_back(name, v);
    }

    // Restores the sorted order of every key that got new subkeys. Sorting by the folded
    // names gives the order of lessNoCase without folding again in every comparison.
    void finish()
    {
        for (auto& [key, e] : m_entries) {
            if (!e.appended)
                continue;
            // Each child is moved out beside its folded name, sorted and moved back into the same
            // slots, so the list keeps its size and the keys keep their addresses.
            std::vector<std::pair<QString, std::unique_ptr<SettingsKey>>> byName;
            byName.reserve(key->subkeys.size());
            for (auto& sub : key->subkeys)
                byName.emplace_back(sub->name.toCaseFolded(), std::move(sub));
            std::sort(byName.begin(), byName.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < byName.size(); ++i)
                key->subkeys[i] = std::move(byName[i].second);
        }
    }

private:
    struct Entry {
        QHash<QString, SettingsKey*> subkeys;
        QHash<QString, std::size_t> values;
        // Set when a child was put at the end of the list, so finish() sorts those lists and skips
        // the others.
        bool appended = false;
    };

    static constexpr std::size_t kScanLimit = 16;

    // Only keys that get subkeys or many values have an entry (a hash each would cost more
    // memory than the tree).
    Entry& entry(SettingsKey& key)
    {
        auto [it, inserted] = m_entries.try_emplace(&key);
        // On first use the hash takes in the children already there, so parsing into a tree that
        // is not empty finds them instead of adding doubles.
        if (inserted)
            for (const auto& sub : key.subkeys)
                it->second.subkeys.insert(sub->name.toCaseFolded(), sub.get());
        return it->second;
    }

    // Keys are looked up by address. This works because subkeys sit behind unique_ptr and do not
    // move when their parent's list grows or is sorted.
    std::unordered_map<SettingsKey*, Entry> m_entries;
};

}  // namespace detail

// Adds to root without clearing it: repeated sections are joined and a repeated value replaces the
// earlier one. On failure root keeps what was read before the bad line, so a caller that wants all
// or nothing has to parse into a tree of its own.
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
    // trimmed() leaves a byte order mark in place, and the comparison with the header would then
    // fail.
    if (first.startsWith(QChar(0xfeff)))
        first.remove(0, 1);
    if (first != kHeader)
        return fail(i + 1, QStringLiteral("missing header"));
    ParseIndex index;
    // Keys read so far keep their sorted order even when the text turns out bad half-way.
    struct Finish {
        ParseIndex& index;
        // Declared after index, this object is destroyed before it, so the sorting runs on each
        // way out of the function while the index still exists.
        ~Finish() { index.finish(); }
    } finish{index};
    SettingsKey* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        // Taken before continuation lines are joined, so an error in a long hex value names the
        // line where the value starts.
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
            // The root name is required in front, in either letter case, and is then dropped. A
            // section with the root name alone selects the root itself.
            if (parts.isEmpty() || !sameName(parts.first(), kRootName))
                return fail(lineNo, QStringLiteral("key outside HKEY_CURRENT_USER"));
            parts.removeFirst();
            if (const QString problem = SettingsLimits::pathProblem(parts); !problem.isEmpty())
                return fail(lineNo, problem);
            current = &root;
            for (const QString& part : parts)
                current = index.subkey(*current, part);
            continue;
        }
        if (!current)
            return fail(lineNo, QStringLiteral("value before any key"));
        QString name;
        qsizetype pos = 0;
        // The value without a name; name stays empty, which exportKey writes as @ again.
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
        index.setValue(*current, name, v);
    }
    return true;
}

namespace detail {

// Missing counts as an empty store. Broken means the content cannot be used, and both load() and
// sync() move such a file aside. Unreadable means the file could not be opened: load() tries to
// move it aside too, while sync() gives up and leaves it in place.
enum class FileState { Missing, Ok, Broken, Unreadable };

// Reads the file into `root` (which must be empty). `why` says what is wrong for Broken and
// Unreadable.
FileState readFile(const QString& path, SettingsKey& root, QString* why)
{
    QFile file(path);
    if (!file.exists())
        return FileState::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return FileState::Unreadable;
    }
    // Checked before reading, so an oversized file is not taken into memory first.
    if (const QString problem = SettingsLimits::sizeProblem(file.size()); !problem.isEmpty()) {
        *why = problem;
        return FileState::Broken;
    }
    const QByteArray raw = file.readAll();
    file.close();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(raw);
    if (decoder.hasError()) {
        *why = QStringLiteral("not UTF-8 text");
        return FileState::Broken;
    }
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), end - 1) + 1;
    // A file cut off between two lines would still parse without an error and silently lack the
    // rest of its settings. The marker on the last line that is not blank rules that out before
    // parsing starts.
    if (QStringView(text).mid(lineStart, end - lineStart).trimmed() != kEndMarker) {
        *why = QStringLiteral("the file is cut off");
        return FileState::Broken;
    }
    if (!SettingsStore::parseText(text, root, why))
        return FileState::Broken;
    return FileState::Ok;
}

// Copies the whole branch, so later edits of one tree do not reach the other. Subkeys are copied
// in order and stay sorted.
std::unique_ptr<SettingsKey> clone(const SettingsKey& key)
{
    auto copy = std::make_unique<SettingsKey>();
    copy->name = key.name;
    copy->values = key.values;
    copy->subkeys.reserve(key.subkeys.size());
    for (const auto& sub : key.subkeys)
        copy->subkeys.push_back(clone(*sub));
    return copy;
}

bool sameValue(const SettingsValue& a, const SettingsValue& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case SettingsValue::Dword:
        return a.dword == b.dword;
    case SettingsValue::String:
        return a.text == b.text;
    case SettingsValue::Binary:
        return a.bytes == b.bytes;
    }
    return false;
}

// Value lookup by name for keys with many values (the reserved-word list has hundreds).
class ValueNames {
public:
    // The index points into the key's values, so the key must not change while this object is in
    // use. A null key is allowed and finds nothing, which merge uses for keys that have no base.
    explicit ValueNames(const SettingsKey* key) : m_key(key)
    {
        if (key && key->values.size() > 16)
            for (const auto& [name, v] : key->values)
                m_index.insert(name.toCaseFolded(), &v);
    }
    const SettingsValue* find(const QString& name) const
    {
        if (!m_key)
            return nullptr;
        // An empty index means the key has at most 16 values, where a plain scan does.
        if (m_index.isEmpty())
            return m_key->value(name);
        return m_index.value(name.toCaseFolded());
    }

private:
    const SettingsKey* m_key;
    QHash<QString, const SettingsValue*> m_index;
};

// True when `cur` or anything below it differs from `base`.
bool differs(const SettingsKey& base, const SettingsKey& cur)
{
    // With equal counts the loops below need to check one direction only: names are unique within
    // a key, so if base has each name of cur, it has no others.
    if (base.values.size() != cur.values.size() || base.subkeys.size() != cur.subkeys.size())
        return true;
    const ValueNames baseValues(&base);
    for (const auto& [name, v] : cur.values) {
        const SettingsValue* was = baseValues.find(name);
        if (!was || !sameValue(*was, v))
            return true;
    }
    // Both lists are sorted by the same rule, so equal sets of names stand at equal positions.
    for (std::size_t i = 0; i < cur.subkeys.size(); ++i)
        if (!sameName(base.subkeys[i]->name, cur.subkeys[i]->name) ||
            differs(*base.subkeys[i], *cur.subkeys[i]))
            return true;
    return false;
}

// Applies to `disk` what changed from `base` (the tree as last read or written; nullptr for a
// key this instance created) to `cur` (the tree in memory). Whatever this instance did not
// touch stays as another instance left it.
void merge(SettingsKey& disk, const SettingsKey* base, const SettingsKey& cur)
{
    const ValueNames baseValues(base);
    for (const auto& [name, v] : cur.values) {
        // A value is written only when it is new or differs from the base. With base 1, memory 1
        // and disk 2, the disk keeps 2; with base 1, memory 3 and disk 2, it becomes 3.
        const SettingsValue* was = baseValues.find(name);
        if (!was || !sameValue(*was, v))
            disk.setValue(name, v);
    }
    if (base) {
        // A name that is in the base but not in memory was removed here, so it goes from disk too,
        // even when another instance has changed its value since.
        const ValueNames curValues(&cur);
        for (const auto& [name, v] : base->values)
            if (!curValues.find(name))
                disk.removeValue(name);
    }
    for (const auto& sub : cur.subkeys) {
        const SettingsKey* was = base ? base->subkey(sub->name) : nullptr;
        SettingsKey* target = disk.subkey(sub->name);
        if (!target) {
            // Another instance deleted the key: it comes back only for what changed here.
            if (was && !differs(*was, *sub))
                continue;
            // The key comes back empty. If it was in the base, the merge below fills in just what
            // changed here, not its former content.
            target = disk.addSubkey(sub->name);
        }
        merge(*target, was, *sub);
    }
    // A key deleted here goes from disk with its whole branch, including what another instance has
    // added below it since.
    if (base)
        for (const auto& sub : base->subkeys)
            if (!cur.subkey(sub->name))
                disk.removeSubkey(sub->name);
}

// An exclusive advisory lock on a file beside the settings, held while it lives. The settings
// file itself cannot carry the lock: each write replaces it with a new file.
class WriteLock {
public:
    explicit WriteLock(const QString& path)
    {
        const QByteArray p = QFile::encodeName(path);
        // A lock file that cannot be opened for writing is tried read-only next, since flock()
        // needs a descriptor but no write access.
        m_fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            m_fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        int rc;
        // A signal can interrupt the wait for the lock, which is then taken up again. The wait
        // itself has no time limit.
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(m_fd);
            // Makes locked() answer false and keeps the destructor from closing the descriptor a
            // second time.
            m_fd = -1;
        }
    }
    // Closing the descriptor releases the lock. The lock file stays: if it were deleted, one
    // process could hold the old file while another locks a new one of the same name.
    ~WriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool locked() const { return m_fd >= 0; }
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// The name is exact to the second. QFile::rename does not replace an existing file, so a second
// move within the same second fails and leaves the first copy alone.
QString setAsideName(const QString& path)
{
    return path + QStringLiteral(".broken-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

}  // namespace detail

// For settings.reg this gives .settings.reg.lock in the same folder. Instances exclude one another
// only if they arrive at the same lock file.
QString SettingsStore::lockFilePath() const
{
    const QFileInfo info(m_filePath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

// Replaces both trees: changes not yet synced are dropped, and key pointers obtained earlier
// become invalid. Without a usable file m_base stays empty, so a later merge treats whatever is in
// memory as new.
void SettingsStore::load()
{
    m_root = std::make_unique<SettingsKey>();
    m_base = std::make_unique<SettingsKey>();
    m_dirty = false;
    m_lastError.clear();
    QString why;
    switch (readFile(m_filePath, *m_root, &why)) {
    case FileState::Missing:
        return;
    case FileState::Ok:
        m_base = clone(*m_root);
        return;
    case FileState::Broken:
    case FileState::Unreadable:
        break;
    }
    // Keep the unreadable file for the user to inspect and start from defaults.
    m_root = std::make_unique<SettingsKey>();
    m_setAside = setAsideName(m_filePath);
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

// On failure the trees and m_dirty stay as they were, so a later call can try again. On success
// m_root is replaced by the merged tree, and pointers from key() or createKey() must be fetched
// anew.
bool SettingsStore::sync()
{
    if (!m_dirty)
        return true;
    const QFileInfo info(m_filePath);
    // This comes before the lock, because the lock file lies in the same folder and could not be
    // created without it.
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    // Another instance may have written since this one read: take the file as it is now and
    // apply only this instance's own changes to it.
    const WriteLock lock(lockFilePath());
    if (!lock.locked()) {
        m_lastError = QStringLiteral("cannot lock %1: %2").arg(lockFilePath(), lock.error());
        return false;
    }
    // The file is read while the lock is held, so another instance using the lock cannot write
    // between this reading and the replacement below.
    auto disk = std::make_unique<SettingsKey>();
    QString why;
    switch (readFile(m_filePath, *disk, &why)) {
    case FileState::Missing:
    case FileState::Ok:
        break;
    // The file may hold settings this process cannot see, so the write is given up instead of
    // replacing them.
    case FileState::Unreadable:
        m_lastError = QStringLiteral("cannot read %1: %2").arg(m_filePath, why);
        return false;
    case FileState::Broken: {
        // Parsing may have filled part of the tree before it failed, and merge needs an empty one
        // to start from.
        disk = std::make_unique<SettingsKey>();
        const QString aside = setAsideName(m_filePath);
        if (!QFile::rename(m_filePath, aside)) {
            m_lastError = QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(m_filePath, why);
            return false;
        }
        m_setAside = aside;
        qWarning("settings file %s was damaged (%s); moved to %s", qPrintable(m_filePath), qPrintable(why),
                 qPrintable(aside));
        break;
    }
    }
    merge(*disk, m_base.get(), *m_root);

    QSaveFile file(m_filePath);
    // QSaveFile writes a temporary file and renames it over the old one in commit(). Without the
    // fallback, a folder that allows no temporary file makes open() fail instead of having the
    // settings overwritten in place.
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write that fails only when commit() flushes it (a full disk)
    // still has the half-written file renamed over the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_lastError = QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString());
        return false;
    }
    QString text = kHeader + QStringLiteral("\n\n");
    exportKey(*disk, QString(), text);
    const QByteArray data = (text + kEndMarker + QLatin1Char('\n')).toUtf8();
    // A short write stops before commit(), so the old file stays as it was.
    if (file.write(data) != data.size() || !file.commit()) {
        m_lastError = QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString());
        file.cancelWriting();
        return false;
    }
    // Comes after commit(), because the file at this path is now a new one.
    QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Memory takes over the merged tree, so changes of other instances become visible here. The
    // new base is a copy of it, so the next sync() compares against what was just written.
    m_root = std::move(disk);
    m_base = clone(*m_root);
    m_dirty = false;
    m_lastError.clear();
    return true;
}

}  // namespace platform
