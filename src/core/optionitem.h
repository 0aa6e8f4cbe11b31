#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <type_traits>
#include <vector>

class TvlRegistry;

// One stored setting: its registry value, how it is stored, its default and the field it
// fills. LoadOptions and SaveOptions walk these tables key by key, so a field's name, default
// and storage are written down once.

enum class TOptionKind {
    Bool,       // 0/1 integer
    Integer,
    LongBool,   // 32-bit Boolean: any non-zero reads as -1
    String,     // an empty stored text yields the default
    Lines,      // string list stored as one text of CR LF separated lines
    DateTime,   // days since 30 December 1899
    ShortCut,   // shortcut text; a missing value yields the default, an empty one no shortcut
    Secret,     // password: kept in the secret service, never in the store
};

enum TOptionFlag : unsigned {
    ofNone = 0,
    ofNoWrite = 1,      // read but never written back: only the store itself sets it
    ofPlainLegacy = 2,  // a password that older settings kept as plain text (not scrambled)
};

struct TOptionItem {
    QString Value;
    TOptionKind Kind = TOptionKind::Integer;
    QVariant Default;
    unsigned Flags = ofNone;
    std::function<QVariant()> Get;
    std::function<void(const QVariant&)> Set;
};

struct TOptionKey {
    QString Key;   // below the settings root; empty for the root itself
    std::vector<TOptionItem> Items;
};

/// Every stored setting of the option records, key by key in load and save order (the root
/// values first, RESERVE not included). Built anew on each call: folder defaults follow the
/// current folders.
std::vector<TOptionKey> OptionKeys();

/// Reads the items of the open key into their fields (`keyPath` names it for secrets).
void LoadOptionItems(TvlRegistry& reg, const QString& keyPath, const std::vector<TOptionItem>& items);
/// Writes the items into the open key; throws ERegistryException when no key is open for writing.
/// An empty password whose keyring read failed in this run is left as it is in the keyring.
void SaveOptionItems(TvlRegistry& reg, const QString& keyPath, const std::vector<TOptionItem>& items);

/// Lines of a stored list text; an empty text is an empty list.
QStringList TextToLines(const QString& text);
/// The stored text of a list: each line followed by CR LF.
QString LinesToText(const QStringList& lines);

// Field binders for the tables.
template <typename T>
TOptionItem OptionItem(const char* value, TOptionKind kind, T& field, const QVariant& def,
                       unsigned flags = ofNone)
{
    TOptionItem item;
    item.Value = QString::fromLatin1(value);
    item.Kind = kind;
    item.Default = def;
    item.Flags = flags;
    if constexpr (std::is_enum_v<T>) {
        // A stored number outside the enumeration (a hand-edited or newer file) reads as the
        // default: it is never converted, as the enumeration cannot hold it. Each stored
        // enumeration declares its last value with OptionEnumLast beside its definition.
        constexpr int last = OptionEnumLast(T{});
        const T fallback = static_cast<T>(def.toInt());
        item.Get = [&field] { return QVariant(static_cast<int>(field)); };
        item.Set = [&field, fallback](const QVariant& v) {
            const int n = v.toInt();
            field = n >= 0 && n <= last ? static_cast<T>(n) : fallback;
        };
    } else {
        item.Get = [&field] { return QVariant::fromValue(field); };
        item.Set = [&field](const QVariant& v) { field = v.value<T>(); };
    }
    return item;
}
