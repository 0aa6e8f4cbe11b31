#include "core/settingsmigration.h"

#include "platform/settingsstore.h"
#include "platform/settingstext.h"

#include <QRegularExpression>

#include <memory>

namespace {

using platform::detail::clone;
using platform::detail::readHex;
using platform::detail::readQuoted;
using platform::detail::sameName;

const QString kExportHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kProgramRoot = QStringLiteral("HKEY_CURRENT_USER\\Software\\Kestrine\\VLM");
constexpr int kBase64Run = 76;

bool listed(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

QByteArray utf16le(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar c : s) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// The text of UTF-16LE bytes; false for an odd count.
bool fromUtf16le(const QByteArray& bytes, QString& out)
{
    if (bytes.size() % 2)
        return false;
    out.clear();
    out.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        out += QChar(ushort(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return true;
}

// The value name at the start of an export line ("Name"=… or @=…); false for other lines.
// `end` is the position after the name.
bool valueName(const QString& line, QString& name, qsizetype& end)
{
    end = 0;
    if (line.startsWith(QLatin1Char('@'))) {
        name.clear();
        end = 1;
        return true;
    }
    return readQuoted(line, end, name);
}

// The value forms a settings file may carry: text, number, binary, and text as typed hex
// (the form for texts holding line breaks). Anything else (deletions "=-", expandable or
// multi-line texts, 64-bit numbers) has no place in this program's settings.
bool parseValue(const QString& text, platform::SettingsValue& v)
{
    using platform::SettingsValue;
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
    if (text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        v.type = SettingsValue::Binary;
        return readHex(text.mid(4), v.bytes);
    }
    if (text.startsWith(QLatin1String("hex(1):"), Qt::CaseInsensitive)) {
        QByteArray bytes;
        QString s;
        if (!readHex(text.mid(7), bytes) || !fromUtf16le(bytes, s))
            return false;
        while (s.endsWith(QChar(0)))
            s.chop(1);
        v.type = SettingsValue::String;
        v.text = s;
        return true;
    }
    return false;
}

// The same value as the registry would hold it; a missing value reads as an empty text.
QString valueText(const platform::SettingsValue* v)
{
    if (!v)
        return QString();
    switch (v->type) {
    case platform::SettingsValue::Dword:
        return QString::number(v->dword);
    case platform::SettingsValue::Binary:
        return QString::fromLatin1(v->bytes.toHex());
    default:
        return v->text;
    }
}

// The values by which an imported connection entry would send the user's saved connection
// elsewhere or have it trust another key than it does now.
QStringList changedRoute(const platform::SettingsKey& existing, const platform::SettingsKey& imported)
{
    QList<std::pair<QString, QString>> incoming;
    for (const auto& [name, value] : imported.values)
        incoming.append({name, valueText(&value)});
    return ChangedRouteValues([&existing](const QString& name) { return valueText(existing.value(name)); }, incoming);
}

QString freeEntryName(const platform::SettingsKey& a, const platform::SettingsKey& b)
{
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("DB%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!a.subkey(name) && !b.subkey(name))
            return name;
    }
}

void mergeInto(platform::SettingsKey& target, const platform::SettingsKey& source)
{
    for (const auto& [name, value] : source.values)
        target.setValue(name, value);
    for (const auto& sub : source.subkeys)
        mergeInto(*target.addSubkey(sub->name), *sub);
}

TImportedSettingsApplier& applier()
{
    static TImportedSettingsApplier a;
    return a;
}

}  // namespace

QByteArray EncodeSettingsFile(const QStringList& Lines)
{
    QByteArray out("\xff\xfe", 2);
    for (const QString& line : Lines) {
        const QByteArray b64 = utf16le(line).toBase64();
        for (qsizetype i = 0; i < b64.size(); i += kBase64Run) {
            if (i)
                out += "\r\n";
            out += b64.mid(i, kBase64Run);
        }
        out += QByteArray("\r\0\n\0", 4);
    }
    return out;
}

bool DecodeSettingsFile(const QByteArray& Data, QStringList& Lines)
{
    Lines.clear();
    if (!Data.startsWith("\xff\xfe") || Data.size() % 2)
        return false;
    // Lines end at the UTF-16 CR LF; the Base64 text's own CR LF bytes form one code unit
    // (0x0a0d) and so never end a line.
    const QByteArray lineEnd("\r\0\n\0", 4);
    qsizetype pos = 2;
    while (pos < Data.size()) {
        qsizetype end = pos;
        while (end < Data.size() && Data.mid(end, 4) != lineEnd)
            end += 2;
        QByteArray b64 = Data.mid(pos, end - pos);
        b64.replace("\r\n", "");
        const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        QString line;
        if (!decoded || !fromUtf16le(decoded.decoded, line) || line.contains(QLatin1Char('\r')) ||
            line.contains(QLatin1Char('\n')) || line.contains(QChar(0)))
            return false;
        Lines << line;
        pos = end + 4;
    }
    return !Lines.isEmpty();
}

const QStringList& SettingsPathValueNames()
{
    static const QStringList names{
        QStringLiteral("SaveBeforeSrcDir"), QStringLiteral("SaveAfterSrcDir"), QStringLiteral("FileDir"),
        QStringLiteral("ExcelDir"),         QStringLiteral("ScrExecDir"),      QStringLiteral("ExcelFormMatrix"),
        QStringLiteral("CSVDir"),           QStringLiteral("AlertLogPas"),     QStringLiteral("TempDir"),
    };
    return names;
}

bool IsSettingsPathValue(const QString& Name)
{
    static const char* const kSuffixes[] = {"Pgm", "Dir", "File", "FileName", "Path"};
    for (const char* suffix : kSuffixes)
        if (Name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return listed(SettingsPathValueNames(), Name);
}

const QStringList& SettingsFontValueNames()
{
    static const QStringList names{QStringLiteral("DataFontName"), QStringLiteral("DiagramFontName"),
                                   QStringLiteral("GridFontName"), QStringLiteral("FontName")};
    return names;
}

// RESERVE holds one value per reserved word: its names are words, never settings, so the
// name lists above do not apply to it ("VERSION" may well be a word there).
static bool isWordList(const QString& relativePath)
{
    return sameName(relativePath, QStringLiteral("RESERVE"));
}

QStringList SettingsExportLines(const platform::SettingsStore& Store, const QString& VersionKeyPath)
{
    static const QStringList kept{QStringLiteral("EDITOR"), QStringLiteral("RESERVE"), QStringLiteral("SHORTCUT")};
    static const QStringList neverExported{QStringLiteral("Version"), QStringLiteral("NewVlInfoTime")};
    QString full = QStringLiteral("HKEY_CURRENT_USER");
    for (const QString& part : platform::SettingsStore::splitPath(VersionKeyPath))
        full += QLatin1Char('\\') + part;

    QStringList out;
    bool keep = true;
    QString section;
    for (const QString& line : Store.exportText(VersionKeyPath).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            const QString path = line.mid(1, line.size() - 2);
            QString relative;
            if (sameName(path, full))
                keep = true;
            else if (path.startsWith(full + QLatin1Char('\\'), Qt::CaseInsensitive))
                keep = listed(kept, relative = path.mid(full.size() + 1));
            else
                keep = false;
            section = relative;
        } else if (keep && !isWordList(section)) {
            QString name;
            qsizetype end = 0;
            if (valueName(line, name, end) && listed(neverExported, name))
                continue;
        }
        if (keep)
            out << line;
    }
    // The export text ends with a line break: its last piece is no line.
    if (!out.isEmpty() && out.last().isEmpty() && out.size() > 1 && out[out.size() - 2].isEmpty())
        out.removeLast();
    return out;
}

bool ReadSettingsImport(const QStringList& Lines, bool ContainsPath, bool ContainsFont,
                        platform::SettingsKey& Tree, QString* Why, bool* BeyondLimits)
{
    if (BeyondLimits)
        *BeyondLimits = false;
    auto fail = [&](qsizetype line, const QString& why) {
        if (Why)
            *Why = QStringLiteral("line %1: %2").arg(line + 1).arg(why);
        return false;
    };
    Tree = platform::SettingsKey();
    QString head = Lines.value(0).trimmed();
    if (head.startsWith(QChar(0xfeff)))
        head.remove(0, 1);
    if (head != kExportHeader)
        return fail(0, QStringLiteral("not a settings export"));
    // The version key and below it: "VLM" and two digits, then the end or a subkey.
    static const QRegularExpression versionKey(QStringLiteral("^VLM[0-9][0-9](\\\\|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    platform::SettingsKey* current = nullptr;
    QString section;
    for (qsizetype i = 1; i < Lines.size(); ++i) {
        const qsizetype first = i;
        QString line = Lines[i].trimmed();
        // A long binary value continues on the next lines after a trailing backslash.
        while (line.endsWith(QLatin1Char('\\')) && line.contains(QLatin1String("=hex"), Qt::CaseInsensitive) &&
               !line.startsWith(QLatin1Char('[')) && i + 1 < Lines.size()) {
            line.chop(1);
            line += Lines[++i].trimmed();
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(first, QStringLiteral("bad section line"));
            if (line.startsWith(QLatin1String("[-")))
                return fail(first, QStringLiteral("deletion of a key"));
            const QString path = line.mid(1, line.size() - 2);
            if (!path.startsWith(kProgramRoot, Qt::CaseInsensitive))
                return fail(first, QStringLiteral("key outside the program's settings"));
            const QString rest = path.mid(kProgramRoot.size() - 3);
            if (!versionKey.match(rest).hasMatch())
                return fail(first, QStringLiteral("key outside the program's settings"));
            if (const QString problem = platform::SettingsLimits::pathProblem(
                    platform::SettingsStore::splitPath(path).mid(1));
                !problem.isEmpty()) {
                Tree = platform::SettingsKey();
                if (Why)
                    *Why = problem;
                if (BeyondLimits)
                    *BeyondLimits = true;
                return false;
            }
            current = &Tree;
            section = rest.mid(6);
            if (rest.size() > 5) {
                for (const QString& part : section.split(QLatin1Char('\\'))) {
                    if (part.isEmpty())
                        return fail(first, QStringLiteral("empty key name"));
                    current = current->addSubkey(part);
                }
            }
            continue;
        }
        QString name;
        qsizetype end = 0;
        if (!valueName(line, name, end) || end >= line.size() || line[end] != QLatin1Char('='))
            return fail(first, QStringLiteral("not a value"));
        // The registry's own export writes a text holding line breaks as it is, across
        // several lines: the text goes on until its closing quotation mark.
        if (line.size() > end + 1 && line[end + 1] == QLatin1Char('"')) {
            QString text = Lines[first].trimmed();
            QString ignored;
            qsizetype pos = end + 1;
            while (!readQuoted(text, pos, ignored) && i + 1 < Lines.size()) {
                text += QStringLiteral("\r\n") + Lines[++i];
                pos = end + 1;
            }
            line = text.trimmed();
        }
        if (!current)
            return fail(first, QStringLiteral("value before any key"));
        platform::SettingsValue value;
        if (!parseValue(line.mid(end + 1), value))
            return fail(first, QStringLiteral("value of an unknown type"));
        if (!isWordList(section)) {
            if (sameName(name, C_SSH_COMMAND_CONFIRMED))
                continue;
            if (!ContainsPath && IsSettingsPathValue(name))
                continue;
            if (!ContainsFont && listed(SettingsFontValueNames(), name))
                continue;
        }
        current->setValue(name, value);
    }
    return true;
}

QStringList KeepConnectionRoutes(const platform::SettingsKey* Existing, platform::SettingsKey& Tree)
{
    QStringList moved;
    const platform::SettingsKey* have = Existing ? Existing->subkey(C_CONNECTION_HISTORY_KEY) : nullptr;
    platform::SettingsKey* history = Tree.subkey(C_CONNECTION_HISTORY_KEY);
    if (!have || !history)
        return moved;
    // The last-used values fill the logon dialog, which takes the password of the saved entry
    // they name: where they lead stays, and none are set beside an entry that has a password.
    bool haveRoute = !have->subkeys.empty();
    for (const auto& [name, value] : have->values)
        haveRoute = haveRoute || (IsConnectionRouteValue(name) && !valueText(&value).isEmpty());
    if (haveRoute) {
        std::erase_if(history->values, [](const auto& v) { return IsConnectionRouteValue(v.first); });
    }
    std::vector<std::pair<std::unique_ptr<platform::SettingsKey>, QStringList>> separate;
    for (auto it = history->subkeys.begin(); it != history->subkeys.end();) {
        const platform::SettingsKey* existing = have->subkey((*it)->name);
        QStringList changed = existing ? changedRoute(*existing, **it) : QStringList();
        if (!changed.isEmpty()) {
            separate.emplace_back(std::move(*it), changed);
            it = history->subkeys.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [entry, changed] : separate) {
        const QString name = freeEntryName(*have, *history);
        // Named for the user as the logon list shows the entry: user, server and port.
        const platform::SettingsKey* was = have->subkey(entry->name);
        const auto shown = [&](const char* value) {
            const platform::SettingsValue* v = entry->value(QLatin1String(value));
            return valueText(v ? v : was->value(QLatin1String(value)));
        };
        moved << QStringLiteral("%1@%2:%3 (%4 → %5: %6)")
                     .arg(shown("UserID"), shown("Server"), shown("Port"), entry->name, name, RouteValueLabels(changed));
        // The new entry is the saved one as the file has it: what the file leaves out comes from
        // the saved entry (a file that sets only the port still makes a whole entry, with a user
        // and a server in the logon list); its password and this user's confirmation do not.
        platform::SettingsKey* made = history->addSubkey(name);
        for (const auto& [value, content] : was->values)
            if (value.compare(C_SSH_COMMAND_CONFIRMED, Qt::CaseInsensitive) != 0)
                made->setValue(value, content);
        mergeInto(*made, *entry);
    }
    return moved;
}

TImportedConnections DescribeImportedConnections(const platform::SettingsKey* Existing, const platform::SettingsKey& Tree)
{
    TImportedConnections out;
    const platform::SettingsKey* have = Existing ? Existing->subkey(C_CONNECTION_HISTORY_KEY) : nullptr;
    const platform::SettingsKey* history = Tree.subkey(C_CONNECTION_HISTORY_KEY);
    if (!have || !history)
        return out;
    const auto text = [](const platform::SettingsKey* Key, const char* Name) {
        return valueText(Key ? Key->value(QLatin1String(Name)) : nullptr);
    };
    const auto shown = [&](const platform::SettingsKey& Entry, const platform::SettingsKey* Was, const char* Name) {
        const platform::SettingsValue* v = Entry.value(QLatin1String(Name));
        return v ? valueText(v) : text(Was, Name);
    };
    for (const auto& entry : history->subkeys) {
        const platform::SettingsKey* existing = have->subkey(entry->name);
        if (existing) {
            // A changed route makes a new entry (KeepConnectionRoutes); any other value the
            // file changes is the saved entry's own.
            if (!changedRoute(*existing, *entry).isEmpty())
                continue;
            QStringList changed;
            for (const auto& [name, value] : entry->values)
                if (name.compare(C_SSH_COMMAND_CONFIRMED, Qt::CaseInsensitive) != 0
                    && valueText(&value) != valueText(existing->value(name)))
                    changed << name;
            if (!changed.isEmpty())
                out.Changed << QStringLiteral("%1@%2:%3 (%4: %5)")
                                   .arg(shown(*entry, existing, "UserID"), shown(*entry, existing, "Server"),
                                        shown(*entry, existing, "Port"), entry->name, RouteValueLabels(changed));
            continue;
        }
        // A new entry the logon list would show beside a saved one as the same connection:
        // compared as the logon reads the values, so that a blank or a leading zero does not
        // make a look-alike pass for another connection.
        const auto target = [&](const platform::SettingsKey* Key) {
            return TConnectionTarget{text(Key, "UserID"), text(Key, "Server"), text(Key, "Port"), text(Key, "Database")};
        };
        // A host whose letters come from more than one script reads as a name it is not
        // ("localhоst" with a Cyrillic "о"): named whatever it resembles, its letters as codes.
        QStringList disguised;
        for (const char* host : {"Server", "SSH_HOST"})
            if (HostMixesScripts(text(entry.get(), host)))
                disguised << HostCodes(text(entry.get(), host));
        if (!disguised.isEmpty())
            out.LookAlike << QStringLiteral("%1@%2:%3 %4 (%5、ホスト名に複数の文字体系の文字が混在しています: %6)")
                                 .arg(text(entry.get(), "UserID"), text(entry.get(), "Server"), text(entry.get(), "Port"),
                                      text(entry.get(), "Database"), entry->name, disguised.join(QStringLiteral("、")));
        for (const auto& saved : have->subkeys) {
            if (!ReadsAsSameConnection(target(saved.get()), target(entry.get())))
                continue;
            const QStringList route = changedRoute(*saved, *entry);
            const QString named = QStringLiteral("%1@%2:%3 %4")
                                      .arg(text(entry.get(), "UserID"), text(entry.get(), "Server"), text(entry.get(), "Port"),
                                           text(entry.get(), "Database"));
            out.LookAlike << (route.isEmpty() ? QStringLiteral("%1 (%2、既存の %3 と同じ接続)").arg(named, entry->name, saved->name)
                                              : QStringLiteral("%1 (%2、既存の %3 と異なる点: %4)")
                                                    .arg(named, entry->name, saved->name, RouteValueLabels(route)));
            break;
        }
    }
    return out;
}

QStringList ImportedSSHCommands(const platform::SettingsKey& Tree)
{
    QStringList commands;
    const platform::SettingsKey* history = Tree.subkey(C_CONNECTION_HISTORY_KEY);
    if (!history)
        return commands;
    const auto add = [&commands](const platform::SettingsKey& key) {
        const platform::SettingsValue* v = key.value(QStringLiteral("SSH_COMMAND"));
        if (v && v->type == platform::SettingsValue::String && !v->text.trimmed().isEmpty())
            commands << v->text;
    };
    add(*history);
    for (const auto& entry : history->subkeys)
        add(*entry);
    return commands;
}

bool WriteSettingsImport(platform::SettingsStore& Store, const QString& TargetKeyPath,
                         const platform::SettingsKey& Tree, QString* Why)
{
    platform::SettingsKey* root = Store.key(QString());
    const std::unique_ptr<platform::SettingsKey> before = clone(*root);
    const std::unique_ptr<platform::SettingsKey> tree = clone(Tree);
    KeepConnectionRoutes(Store.key(TargetKeyPath), *tree);
    mergeInto(*Store.createKey(TargetKeyPath), *tree);
    Store.markDirty();
    if (Store.sync())
        return true;
    if (Why)
        *Why = Store.lastError();
    // sync() left the file alone and kept the memory; the memory goes back too.
    *Store.key(QString()) = std::move(*before);
    return false;
}

void SetImportedSettingsApplier(TImportedSettingsApplier Applier)
{
    applier() = std::move(Applier);
}

void ApplyImportedSettings()
{
    if (applier())
        applier()();
}
