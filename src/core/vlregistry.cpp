/*
 * Gives a settings store the shape of a registry: one current key, kept as a path, with typed
 * reads and writes below it. Current looks that path up in the store on each use, so no key
 * pointer is held between calls. Writes go through Put, which changes the store in memory and sets
 * m_changed; CloseKey then passes a changed key on to Write, which syncs at once or, inside a
 * batch, leaves the sync to the outermost EndBatch. Doubles, currency amounts and date-times are
 * stored as 8-byte binary values.
 */
#include "core/vlregistry.h"

#include "core/vlmsg.h"
#include "platform/settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <cmath>
#include <cstring>

using platform::SettingsKey;
using platform::SettingsStore;
using platform::SettingsValue;

// The text is held as UTF-8, the form Message() decodes, so Japanese messages survive the round
// trip.
ERegistryException::ERegistryException(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

void ReportSettingsProblem(const QString& Kind, const QString& Text)
{
    static QSet<QString> shown;
    qWarning("%s", qPrintable(Text));
    // The cast gives null without an application object or with one that has no widgets. Kind is
    // not marked as shown then, so a later report can still open the box.
    if (shown.contains(Kind) || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Marked before the box runs its own event loop, where another write may fail too.
    shown.insert(Kind);
    MsgBox(Text, MB_ICONWARNING | MB_OK);
}

// The usual causes in the user's words; the system's text follows as detail.
static QString LikelyCause(const QString& File)
{
    QString folder = QFileInfo(File).absolutePath();
    // Climbs to the nearest folder that exists, since the volume and the write permission can be
    // asked only of a real one. With just /a present, /a/b/c.ini goes from /a/b to /a. A root is
    // its own parent, which ends the loop.
    while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.isReadOnly())
        return QStringLiteral("保存先のドライブが読み取り専用です。");
    // An invalid volume reports -1 bytes, which would pass for a full disk without the isValid
    // test.
    if (volume.isValid() && volume.bytesAvailable() < 64 * 1024)
        return QStringLiteral("保存先のディスクに空きがありません。");
    // A file that does not exist yet is judged by its folder alone.
    if (!QFileInfo(folder).isWritable() || (QFileInfo::exists(File) && !QFileInfo(File).isWritable()))
        return QStringLiteral("保存先に書き込む権限がありません。");
    return QString();
}

void ReportSettingsNotSaved(const QString& File, const QString& Why)
{
    const QString cause = LikelyCause(File);
    // Both arguments go into one arg call, so a "%2" inside the path is not taken for the second
    // placeholder. The fixed Kind lets all failed saves share one box per run.
    ReportSettingsProblem(QStringLiteral("not saved"),
                          QStringLiteral("設定を保存できません。\n") + (cause.isEmpty() ? QString() : cause + QLatin1Char('\n')) +
                              QStringLiteral("\n保存先: %1\n詳細: %2\n\n"
                                             "このまま作業を続けられます。保存できるようになるまで、変更した設定は"
                                             "このプログラムの中だけに保たれます。")
                                  .arg(QDir::toNativeSeparators(File), Why));
}

// The store is borrowed, not owned: it must outlive this object.
TvlRegistry::TvlRegistry(SettingsStore* store) : m_store(store ? store : &SettingsStore::global()) {}

TvlRegistry::~TvlRegistry()
{
    // Saves a changed key that was left open. The result can be dropped because Write has already
    // reported a failure.
    CloseKey();
}

QString TvlRegistry::Resolve(const QString& path) const
{
    // Without an open key a relative path counts as absolute. With A\B open, "C" gives A\B\C,
    // while "\C" starts again from the root.
    if (path.startsWith(QLatin1Char('\\')) || !m_open)
        return SettingsStore::splitPath(path).join(QLatin1Char('\\'));
    const QStringList rel = SettingsStore::splitPath(path);
    if (rel.isEmpty())
        return m_currentPath;
    // An open root has an empty path, and a separator in front of the parts would be wrong there.
    return m_currentPath.isEmpty() ? rel.join(QLatin1Char('\\'))
                                   : m_currentPath + QLatin1Char('\\') + rel.join(QLatin1Char('\\'));
}

SettingsKey* TvlRegistry::Current() const
{
    return m_open ? m_store->key(m_currentPath) : nullptr;
}

bool TvlRegistry::OpenKey(const QString& path, bool canCreate)
{
    // Must come before CloseKey, which clears the path that a relative name is resolved against.
    const QString full = Resolve(path);
    CloseKey();
    SettingsKey* key = m_store->key(full);
    if (!key && canCreate && !(Access == KEY_READ)) {
        key = m_store->createKey(full);
        // A new key counts as a change, so closing it writes the store even when no value was put
        // into it.
        m_changed = true;
    }
    // The former key is already closed here, so a failed open leaves no current key.
    if (!key)
        return false;
    m_open = true;
    m_currentPath = full;
    return true;
}

bool TvlRegistry::OpenKeyReadOnly(const QString& path)
{
    const QString full = Resolve(path);
    CloseKey();
    // Access keeps this value after the key is closed: a later OpenKey creates nothing and Put
    // throws until the caller sets Access again.
    Access = KEY_READ;
    SettingsKey* key = m_store->key(full);
    if (!key)
        return false;
    m_open = true;
    m_currentPath = full;
    return true;
}

bool TvlRegistry::CloseKey()
{
    // The flag is saved and the state cleared before Write, whose warning box may run an event
    // loop; by then this object already has no open key. An unchanged key returns true without a
    // sync.
    const bool changed = m_changed;
    m_open = false;
    m_currentPath.clear();
    m_changed = false;
    return !changed || Write();
}

bool TvlRegistry::Write()
{
    // True means postponed here, not saved; the real outcome comes from EndBatch.
    if (m_batch > 0) {
        m_batchWrite = true;
        return true;
    }
    if (m_store->sync())
        return true;
    ReportSettingsNotSaved(m_store->filePath(), m_store->lastError());
    return false;
}

bool TvlRegistry::EndBatch()
{
    // Batches nest: after two BeginBatch calls the first EndBatch lowers the count to 1 and
    // returns, and the second reaches 0 and may write. Testing for 0 first keeps an unmatched call
    // from making the count negative.
    if (m_batch == 0 || --m_batch > 0 || !m_batchWrite)
        return true;
    m_batchWrite = false;
    return Write();
}

bool TvlRegistry::KeyExists(const QString& path) const
{
    return m_store->key(Resolve(path)) != nullptr;
}

bool TvlRegistry::ValueExists(const QString& name) const
{
    const SettingsKey* key = Current();
    return key && key->value(name);
}

bool TvlRegistry::DeleteKey(const QString& path)
{
    const QString full = Resolve(path);
    if (Access == KEY_READ)
        return false;
    // Deleting the open key (or one above it) leaves no current key.
    if (m_open && (m_currentPath.compare(full, Qt::CaseInsensitive) == 0 ||
                   m_currentPath.startsWith(full + QLatin1Char('\\'), Qt::CaseInsensitive))) {
        // The prefix test above ends in a backslash, so deleting A\B does not close an open A\BC.
        m_open = false;
        m_currentPath.clear();
    }
    if (!m_store->deleteKey(full))
        return false;
    Write();
    return true;
}

bool TvlRegistry::DeleteValue(const QString& name)
{
    SettingsKey* key = Current();
    if (!key || Access == KEY_READ)
        return false;
    if (!key->removeValue(name))
        return false;
    // The value was removed on the key directly, so the store has to be told. m_changed is this
    // object's own note for CloseKey.
    m_store->markDirty();
    m_changed = true;
    return true;
}

QStringList TvlRegistry::GetKeyNames() const
{
    // The names are copied, so a caller may delete subkeys while walking the list.
    QStringList names;
    if (const SettingsKey* key = Current())
        for (const auto& k : key->subkeys)
            names << k->name;
    return names;
}

QStringList TvlRegistry::GetValueNames() const
{
    QStringList names;
    if (const SettingsKey* key = Current())
        for (const auto& [name, v] : key->values)
            names << name;
    return names;
}

// No conversion takes place: a value of another type throws just as a missing one does. The result
// refers to the key's own entry, so the Read methods copy what they need from it at once.
const SettingsValue& TvlRegistry::Value(const QString& name, int type) const
{
    const SettingsKey* key = Current();
    if (!key)
        throw ERegistryException(QStringLiteral("No key is open to read \"%1\"").arg(name));
    const SettingsValue* v = key->value(name);
    if (!v)
        throw ERegistryException(QStringLiteral("Value \"%1\" does not exist").arg(name));
    if (v->type != type)
        throw ERegistryException(QStringLiteral("Invalid data type for \"%1\"").arg(name));
    return *v;
}

const SettingsValue* TvlRegistry::Find(const QString& name, int type) const
{
    const SettingsKey* key = Current();
    const SettingsValue* v = key ? key->value(name) : nullptr;
    return v && v->type == type ? v : nullptr;
}

void TvlRegistry::Put(const QString& name, const SettingsValue& value)
{
    // Null is possible even with m_open set, when the key was deleted elsewhere. The write then
    // throws instead of creating the key again.
    SettingsKey* key = Current();
    if (!key)
        throw ERegistryException(QStringLiteral("No key is open to write \"%1\"").arg(name));
    if (Access == KEY_READ)
        throw ERegistryException(QStringLiteral("The key is open read-only: \"%1\"").arg(name));
    key->setValue(name, value);
    m_store->markDirty();
    m_changed = true;
}

bool TvlRegistry::ReadBool(const QString& name) const
{
    return ReadInteger(name) != 0;
}

int TvlRegistry::ReadInteger(const QString& name) const
{
    return static_cast<int>(Value(name, SettingsValue::Dword).dword);
}

QString TvlRegistry::ReadString(const QString& name) const
{
    return Value(name, SettingsValue::String).text;
}

QByteArray TvlRegistry::ReadBinaryData(const QString& name) const
{
    return Value(name, SettingsValue::Binary).bytes;
}

double TvlRegistry::ReadDouble(const QString& name) const
{
    const QByteArray b = ReadBinaryData(name);
    // The length has to be checked before the copy, which reads exactly 8 bytes.
    if (b.size() != 8)
        throw ERegistryException(QStringLiteral("Invalid data type for \"%1\"").arg(name));
    double d;
    std::memcpy(&d, b.constData(), 8);
    return d;
}

double TvlRegistry::ReadFloat(const QString& name) const
{
    return ReadDouble(name);
}

double TvlRegistry::ReadCurrency(const QString& name) const
{
    const QByteArray b = ReadBinaryData(name);
    if (b.size() != 8)
        throw ERegistryException(QStringLiteral("Invalid data type for \"%1\"").arg(name));
    qint64 v;
    std::memcpy(&v, b.constData(), 8);
    // Currency is a 64-bit count of ten-thousandths: 12345678 reads as 1234.5678. The stored type
    // is plain Binary, so nothing tells it from a double, and the reader has to match the writer.
    return static_cast<double>(v) / 10000.0;
}

QDateTime TvlRegistry::ReadDateTime(const QString& name) const
{
    const QDateTime dt = DoubleToDateTime(ReadDouble(name));
    if (!dt.isValid())
        throw ERegistryException(QStringLiteral("Invalid date for \"%1\"").arg(name));
    return dt;
}

QDate TvlRegistry::ReadDate(const QString& name) const
{
    return ReadDateTime(name).date();
}

QTime TvlRegistry::ReadTime(const QString& name) const
{
    return ReadDateTime(name).time();
}

void TvlRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TvlRegistry::WriteInteger(const QString& name, int value)
{
    SettingsValue v;
    v.type = SettingsValue::Dword;
    // A negative number wraps and ReadInteger's cast undoes it: -1 is stored as 4294967295 and
    // comes back as -1.
    v.dword = static_cast<quint32>(value);
    Put(name, v);
}

void TvlRegistry::WriteString(const QString& name, const QString& value)
{
    SettingsValue v;
    v.type = SettingsValue::String;
    v.text = value;
    Put(name, v);
}

void TvlRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    SettingsValue v;
    v.type = SettingsValue::Binary;
    v.bytes = value;
    Put(name, v);
}

void TvlRegistry::PutDouble(const QString& name, double value)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &value, 8);
    WriteBinaryData(name, b);
}

void TvlRegistry::WriteFloat(const QString& name, double value)
{
    PutDouble(name, value);
}

void TvlRegistry::WriteCurrency(const QString& name, double value)
{
    // Digits past the fourth decimal are rounded away: 1.23456 is stored as 12346 and reads back
    // as 1.2346.
    const qint64 scaled = qRound64(value * 10000.0);
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &scaled, 8);
    WriteBinaryData(name, b);
}

void TvlRegistry::WriteDateTime(const QString& name, const QDateTime& value)
{
    PutDouble(name, DateTimeToDouble(value));
}

void TvlRegistry::WriteDate(const QString& name, const QDate& value)
{
    PutDouble(name, DateTimeToDouble(QDateTime(value, QTime(0, 0))));
}

void TvlRegistry::WriteTime(const QString& name, const QTime& value)
{
    // The zero day leaves just the fraction: 18:00 is stored as 0.75.
    PutDouble(name, DateTimeToDouble(QDateTime(QDate(1899, 12, 30), value)));
}

// Has to stay above the two limits, which are computed from it as the file's statics initialise in
// order.
static const qint64 kEpochJulian = QDate(1899, 12, 30).toJulianDay();
// Stored date-times are kept within years 1..9999; anything beyond is a damaged value.
static const double kFirstDay = double(QDate(1, 1, 1).toJulianDay() - kEpochJulian);
// The added day makes this an exclusive bound, so any time on 31 December 9999 still passes.
static const double kLastDay = double(QDate(9999, 12, 31).toJulianDay() - kEpochJulian) + 1;

double TvlRegistry::DateTimeToDouble(const QDateTime& dt)
{
    // No date at all is stored as the zero day, the value that means "never".
    if (!dt.date().isValid())
        return 0;
    // 1 January 1900 at 06:00 gives 2 whole days plus 21600000 / 86400000, so 2.25.
    const double days = static_cast<double>(dt.date().toJulianDay() - kEpochJulian);
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime TvlRegistry::DoubleToDateTime(double days)
{
    // NaN fails both comparisons, so it needs the isfinite test to be kept away from the integer
    // cast below.
    if (!std::isfinite(days) || days < kFirstDay || days >= kLastDay)
        return QDateTime();
    const double whole = days < 0 ? -std::floor(-days) : std::floor(days);
    const double frac = std::abs(days - whole);
    const QDate date = QDate::fromJulianDay(kEpochJulian + static_cast<qint64>(whole));
    const int ms = static_cast<int>(qRound64(frac * 86400000.0));
    // A fraction just below 1 can round up to 86400000 ms, and addMSecs would wrap that to
    // midnight at the start of the same day. The cap holds it at 23:59:59.999.
    return QDateTime(date, QTime(0, 0).addMSecs(qMin(ms, 86399999)));
}

// The platform read inside a guard: any failure gives the caller's default.
template <typename T, typename F>
static T Guarded(F&& read, const T& def)
{
    try {
        // Read errors, wrong lengths and invalid dates all arrive as ERegistryException; other
        // exceptions pass through.
        return read();
    } catch (const ERegistryException&) {
        return def;
    }
}

// The three kinds the options are read as look the value up rather than catch the read's
// exception: loading the options asks for hundreds of values a new settings file does not hold
// yet, and each thrown exception cost start-up tens of microseconds.
bool TvlRegistry::GetBool(const QString& name, bool def) const
{
    const SettingsValue* v = Find(name, SettingsValue::Dword);
    return v ? v->dword != 0 : def;
}

int TvlRegistry::GetInteger(const QString& name, int def) const
{
    const SettingsValue* v = Find(name, SettingsValue::Dword);
    return v ? static_cast<int>(v->dword) : def;
}

QString TvlRegistry::GetString(const QString& name, const QString& def) const
{
    const SettingsValue* v = Find(name, SettingsValue::String);
    // A stored empty string also gives the default, unlike ReadString, which returns it.
    return v && !v->text.isEmpty() ? v->text : def;
}

QDateTime TvlRegistry::GetDateTime(const QString& name, const QDateTime& def) const
{
    return Guarded<QDateTime>([&] { return ReadDateTime(name); }, def);
}

QDate TvlRegistry::GetDate(const QString& name, const QDate& def) const
{
    return Guarded<QDate>([&] { return ReadDate(name); }, def);
}

QTime TvlRegistry::GetTime(const QString& name, const QTime& def) const
{
    return Guarded<QTime>([&] { return ReadTime(name); }, def);
}

double TvlRegistry::GetFloat(const QString& name, double def) const
{
    return Guarded<double>([&] { return ReadFloat(name); }, def);
}

double TvlRegistry::GetCurrency(const QString& name, double def) const
{
    return Guarded<double>([&] { return ReadCurrency(name); }, def);
}
