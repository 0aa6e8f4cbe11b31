#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace platform {

/// A typed value of the settings store, as the registry keeps it.
struct SettingsValue {
    enum Type { Dword = 4, String = 1, Binary = 3 };
    Type type = String;
    quint32 dword = 0;
    QString text;
    QByteArray bytes;
};

/// One key of the store: named values (creation order) and subkeys (names without case).
struct SettingsKey {
    QString name;
    std::vector<std::pair<QString, SettingsValue>> values;
    std::vector<std::unique_ptr<SettingsKey>> subkeys;   // kept sorted without case

    SettingsKey* subkey(const QString& name) const;
    SettingsKey* addSubkey(const QString& name);
    bool removeSubkey(const QString& name);
    const SettingsValue* value(const QString& name) const;
    void setValue(const QString& name, const SettingsValue& value);
    bool removeValue(const QString& name);
};

/// Limits of every settings text read (the store's own file, an imported settings file): a
/// tree this deep or paths this long have no place in the program's settings, and walking them
/// would exhaust the stack or the memory. A text beyond them is refused as a whole.
struct SettingsLimits {
    static constexpr int maxDepth = 32;            ///< key levels below HKEY_CURRENT_USER
    static constexpr int maxPathLength = 1024;     ///< characters of a key path
    static constexpr qint64 maxFileBytes = 64 << 20;
    /// Why a key path (its names below HKEY_CURRENT_USER) breaks the limits, in Japanese for
    /// the user; empty when it does not.
    static QString pathProblem(const QStringList& names);
    /// Why a file of that many bytes is refused, in Japanese; empty when it is not.
    static QString sizeProblem(qint64 bytes);
};

/// Hierarchical settings with the registry's model, kept in one text file in the registry's
/// export form. The tree is held in memory; sync() replaces the file atomically, so a crash
/// leaves either the previous file or the new one. A file that cannot be parsed is renamed
/// aside (never overwritten) and the store starts empty.
///
/// Several programs may share the file. sync() takes an advisory lock (flock on a hidden
/// file beside it), reads the file again and applies only the values and keys this store
/// changed, created or deleted since it last read or wrote the file; the memory then holds
/// the merged tree. Of two stores changing the same value, the later sync wins.
///
/// Paths are backslash-separated from the root (HKEY_CURRENT_USER); names compare without case.
/// Not thread-safe: used from the interface thread only.
class SettingsStore {
public:
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();

    /// The process-wide store. Its file is `$XDG_CONFIG_HOME/Kestrine/settings.reg` unless
    /// setGlobalFile() chose another before the first call.
    static SettingsStore& global();
    static void setGlobalFile(const QString& filePath);
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }
    /// The file that an unreadable store was moved to at load, or empty.
    QString setAsidePath() const { return m_setAside; }
    /// Why the last load or sync failed, or empty.
    QString lastError() const { return m_lastError; }

    /// The key at `path`, or nullptr. An empty path is the root.
    SettingsKey* key(const QString& path) const;
    /// The key at `path`, created with its missing parents.
    SettingsKey* createKey(const QString& path);
    /// Removes the key with all its subkeys; false when it does not exist or is the root.
    bool deleteKey(const QString& path);

    void markDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    /// Merges this store's changes into the file when anything changed. False (with
    /// lastError()) when it could not be written; the file is then untouched and the store
    /// keeps its changes (still dirty) for the next sync. Keys may be replaced: look them up
    /// again after a sync.
    bool sync();
    /// Discards the memory, unsynced changes included, and reads the file again.
    void reload();

    /// The registry text-export form of the whole tree (or of the key at `path`).
    QString exportText(const QString& path = QString()) const;
    /// Parses export text into the tree. False with `error` set when the text is not valid.
    static bool parseText(const QString& text, SettingsKey& root, QString* error);

    static QStringList splitPath(const QString& path);

private:
    void load();
    QString lockFilePath() const;

    QString m_filePath;
    QString m_setAside;
    QString m_lastError;
    std::unique_ptr<SettingsKey> m_root;
    /// The tree as last read from or written to the file: what sync() compares against.
    std::unique_ptr<SettingsKey> m_base;
    bool m_dirty = false;
};

}  // namespace platform
