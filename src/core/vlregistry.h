#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <stdexcept>

namespace platform {
class SettingsStore;
struct SettingsKey;
struct SettingsValue;
}

// Access masks as the registry names them; only the read-only bit changes behaviour here.
constexpr unsigned KEY_READ = 131097;
constexpr unsigned KEY_ALL_ACCESS = 983103;

/// A failed write or key operation of the settings store.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

/// Tells the user about a settings problem in a warning box, once per Kind in a run: a later
/// report of the same Kind only goes to the log. The run goes on either way. Interface
/// thread; without a widget application it only logs.
void ReportSettingsProblem(const QString& Kind, const QString& Text);
/// The report for settings that could not be written to File (Why: the store's reason).
void ReportSettingsNotSaved(const QString& File, const QString& Why);

/// Access to the settings store with the registry's model: one current key, opened by an
/// absolute path ("\Software\Kestrine\VLM24\GUI") or a path relative to the current key.
/// The Read* members throw ERegistryException on a missing or mistyped value; the Get*
/// readers never throw and return the caller's default instead. A key opened for writing is
/// written to disk when it is closed; a store that cannot be written never stops the caller:
/// the user is told (ReportSettingsNotSaved), the changes stay in memory for the next write
/// and the file stays as it was.
class TvlRegistry {
public:
    explicit TvlRegistry(platform::SettingsStore* store = nullptr);
    ~TvlRegistry();
    TvlRegistry(const TvlRegistry&) = delete;
    TvlRegistry& operator=(const TvlRegistry&) = delete;

    unsigned Access = KEY_ALL_ACCESS;

    bool OpenKey(const QString& path, bool canCreate);
    bool OpenKeyReadOnly(const QString& path);
    /// Closes the current key; writes the store when the key was changed. False when that
    /// write failed (already reported to the user); never throws.
    bool CloseKey();
    bool KeyExists(const QString& path) const;
    bool ValueExists(const QString& name) const;
    /// Removes the key and writes the store (a failed write is reported, the key stays deleted
    /// in memory). False when there is no such key or the access is read-only.
    bool DeleteKey(const QString& path);
    bool DeleteValue(const QString& name);
    QStringList GetKeyNames() const;
    QStringList GetValueNames() const;
    bool HasCurrentKey() const { return m_open; }
    QString CurrentPath() const { return m_currentPath; }
    platform::SettingsStore& Store() const { return *m_store; }
    /// Between BeginBatch and the matching EndBatch, what CloseKey and DeleteKey would write is
    /// written once, by EndBatch (false when that write failed; reported like any other).
    void BeginBatch() { ++m_batch; }
    bool EndBatch();

    // Platform reads: throw on a missing value or one of another type.
    bool ReadBool(const QString& name) const;
    int ReadInteger(const QString& name) const;
    QString ReadString(const QString& name) const;
    QDateTime ReadDateTime(const QString& name) const;
    QDate ReadDate(const QString& name) const;
    QTime ReadTime(const QString& name) const;
    double ReadFloat(const QString& name) const;
    double ReadCurrency(const QString& name) const;
    QByteArray ReadBinaryData(const QString& name) const;

    void WriteBool(const QString& name, bool value);
    void WriteInteger(const QString& name, int value);
    void WriteString(const QString& name, const QString& value);
    void WriteDateTime(const QString& name, const QDateTime& value);
    void WriteDate(const QString& name, const QDate& value);
    void WriteTime(const QString& name, const QTime& value);
    void WriteFloat(const QString& name, double value);
    void WriteCurrency(const QString& name, double value);
    void WriteBinaryData(const QString& name, const QByteArray& value);

    // Readers that never fail.
    bool GetBool(const QString& name, bool def) const;
    int GetInteger(const QString& name, int def) const;
    QString GetString(const QString& name, const QString& def) const;
    QDateTime GetDateTime(const QString& name, const QDateTime& def) const;
    QDate GetDate(const QString& name, const QDate& def) const;
    QTime GetTime(const QString& name, const QTime& def) const;
    double GetFloat(const QString& name, double def) const;
    double GetCurrency(const QString& name, double def) const;

    /// Days since 30 December 1899 with the time of day as fraction (the stored date-time form);
    /// a date-time without a valid date gives 0.
    static double DateTimeToDouble(const QDateTime& dt);
    /// The date-time of a stored number; invalid for a number outside years 1 to 9999.
    static QDateTime DoubleToDateTime(double days);

private:
    QString Resolve(const QString& path) const;
    const platform::SettingsValue& Value(const QString& name, int type) const;
    /// The value of that name and type in the open key; null where Value would throw.
    const platform::SettingsValue* Find(const QString& name, int type) const;
    void Put(const QString& name, const platform::SettingsValue& value);
    void PutDouble(const QString& name, double value);
    double ReadDouble(const QString& name) const;
    /// Writes the store now, or at the batch's end inside one.
    bool Write();

    platform::SettingsStore* m_store;
    /// The open key, looked up again on each use: another TvlRegistry may have deleted it (or
    /// the store may have been reloaded) since it was opened. nullptr when no key is open or
    /// the key is gone.
    platform::SettingsKey* Current() const;

    bool m_open = false;
    QString m_currentPath;
    bool m_changed = false;
    int m_batch = 0;
    bool m_batchWrite = false;
};

/// Writes the registry's changes once, at the end of the scope: a first start creates every
/// options key, and each key's own write is a locked, synced rewrite of the whole file.
class TvlRegistryBatch {
public:
    explicit TvlRegistryBatch(TvlRegistry& reg) : m_reg(reg) { m_reg.BeginBatch(); }
    ~TvlRegistryBatch() { m_reg.EndBatch(); }
    TvlRegistryBatch(const TvlRegistryBatch&) = delete;
    TvlRegistryBatch& operator=(const TvlRegistryBatch&) = delete;

private:
    TvlRegistry& m_reg;
};
