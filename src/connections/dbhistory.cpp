#include "connections/dbhistory.h"

#include "core/connectionroute.h"
#include "core/optionitem.h"
#include "core/scramble.h"
#include "core/settingsmigration.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/secretstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::SecretStore;

static const QString C_PASSWORD = QStringLiteral("Password");
static const QString C_SORT = QStringLiteral("Sort");
// Where the mark of a command the user typed or confirmed is kept, beside SSH_COMMAND.
static const QString& C_COMMAND_CONFIRMED = C_SSH_COMMAND_CONFIRMED;
constexpr qsizetype kMarkKeySize = 32;

static QString EntryPath(const QString& KeyName)
{
    return C_HISTORY_KEY + u'\\' + KeyName;
}

static bool ContainsAscii(const QStringList& List, const QString& Name)
{
    for (const QString& s : List)
        if (SameIgnoringAsciiCase(s, Name))
            return true;
    return false;
}

bool SameConnection(const TvlHistoryEntry& A, const TvlHistoryEntry& B)
{
    return ReadsAsSameConnection({A.UserID, A.Server, A.Port, A.Database}, {B.UserID, B.Server, B.Port, B.Database});
}

QString SSHCommandKeyPath()
{
    QString folder = G_sDataDir;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/VLM24/");
    return QDir::cleanPath(folder) + QStringLiteral("/sshcommand.key");
}

// The key file's bytes when it is this user's own, private, regular file of the right size.
static QByteArray ReadMarkKey(const QByteArray& Path)
{
    const int fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    QByteArray key(kMarkKeySize, Qt::Uninitialized);
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                    (st.st_mode & 077) == 0 && st.st_size == kMarkKeySize &&
                    ::read(fd, key.data(), size_t(kMarkKeySize)) == kMarkKeySize;
    ::close(fd);
    return ok ? key : QByteArray();
}

// The secret that marks a command as confirmed by this user on this machine: random bytes in a
// 0600 file of the user's data folder, made on first use. No settings file carries it, so a
// mark that came with one never verifies. Empty when it can be neither read nor made: then no
// command counts as confirmed and each is asked for.
static QByteArray MarkKey()
{
    const QByteArray path = QFile::encodeName(SSHCommandKeyPath());
    if (QByteArray key = ReadMarkKey(path); !key.isEmpty())
        return key;
    QDir().mkpath(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EEXIST ? ReadMarkKey(path) : QByteArray();  // made meanwhile by another instance
    std::array<quint32, kMarkKeySize / sizeof(quint32)> words;
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray key(reinterpret_cast<const char*>(words.data()), kMarkKeySize);
    const bool written = ::write(fd, key.constData(), size_t(kMarkKeySize)) == kMarkKeySize && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.constData());
        return {};
    }
    return key;
}

QString SSHCommandFingerprint(const QString& Command)
{
    const QByteArray key = MarkKey();
    if (key.isEmpty())
        return {};
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(Command.toUtf8(), key, QCryptographicHash::Sha256).toHex());
}

// A two-valued setting stored as a number: Match reads as Match, any other number as Other.
template <class T>
static TOptionItem ChoiceItem(const char* Value, T& Field, T Match, T Other)
{
    TOptionItem item;
    item.Value = QString::fromLatin1(Value);
    item.Kind = TOptionKind::Integer;
    item.Default = 0;
    item.Get = [&Field] { return QVariant(int(Field)); };
    item.Set = [&Field, Match, Other](const QVariant& v) { Field = v.toInt() == int(Match) ? Match : Other; };
    return item;
}

// Every value of the history, each with its name and default once; the last-used values and
// the entries take their lists from here, in the order they are written.
struct THistoryItems {
    TOptionItem UserID, Server, Port, Database, Comment, CharSet;
    std::vector<TOptionItem> Colours, SSH, SSL;
};

static THistoryItems HistoryItems(TvlHistoryEntry& E)
{
    using K = TOptionKind;
    TvlSSHSetting& s = E.SSHSetting;
    return {OptionItem("UserID", K::String, E.UserID, QString()),
            OptionItem("Server", K::String, E.Server, QString()),
            OptionItem("Port", K::String, E.Port, QStringLiteral("3306")),
            OptionItem("Database", K::String, E.Database, QString()),
            OptionItem("Comment", K::String, E.Comment, QString()),
            OptionItem("CharSet", K::String, E.CharSet, QStringLiteral("utf8")),
            {OptionItem("ForegroundColor", K::Integer, E.ForegroundColor, 0),
             OptionItem("BackgroundColor", K::Integer, E.BackgroundColor, clBtnFace)},
            {OptionItem("UseSSH", K::Bool, s.UseSSH, false),
             ChoiceItem("SSH_MODE", s.Mode, smDirect, smDetail),
             ChoiceItem("SSH_FORWARD", s.ForwardType, ftLocal, ftRemote),
             OptionItem("SSH_USER", K::String, s.User, QString()),
             OptionItem("SSH_HOST", K::String, s.Host, QString()),
             OptionItem("SSH_PORT", K::String, s.SSHPort, QStringLiteral("22")),
             OptionItem("SSH_PRIVATE_KEY", K::String, s.PrivateKey, QString()),
             OptionItem("SSH_WAIT_HOST", K::String, s.WaitHost, QString()),
             OptionItem("SSH_WAIT_PORT", K::String, s.WaitPort, QString()),
             OptionItem("SSH_COMMAND", K::String, s.Command, QString())},
            {OptionItem("SSL_VERIFY_SERVER", K::Bool, E.SSLSetting.VerifyServer, false),
             OptionItem("SSL_CA", K::String, E.SSLSetting.CAFile, QString()),
             OptionItem("SSL_SERVER_PUBLIC_KEY", K::String, E.SSLSetting.ServerPublicKey, QString())}};
}

static void Append(std::vector<TOptionItem>& Items, const std::vector<TOptionItem>& More)
{
    Items.insert(Items.end(), More.begin(), More.end());
}

// The last-used values at the history key. Their colours are written but not read back, and
// a comment there (an import may write one) is read but not written.
static std::vector<TOptionItem> LastLogonItems(TvlHistoryEntry& E, bool Writing)
{
    THistoryItems h = HistoryItems(E);
    std::vector<TOptionItem> items{h.UserID, h.Server, h.Port, h.Database, h.CharSet};
    if (Writing)
        Append(items, h.Colours);
    else
        items.push_back(h.Comment);
    Append(items, h.SSH);
    Append(items, h.SSL);
    return items;
}

// An entry: what it takes from the dialog whether new or updated, after the user and the
// database it is created with (WithIdentity). An import leaves out what it does not bring.
static std::vector<TOptionItem> EntryItems(TvlHistoryEntry& E, bool WithIdentity, bool WithSSH = true,
                                           bool WithSSL = true)
{
    THistoryItems h = HistoryItems(E);
    std::vector<TOptionItem> items;
    if (WithIdentity)
        items = {h.UserID, h.Database};
    Append(items, {h.Server, h.Port, h.Comment, h.CharSet});
    Append(items, h.Colours);
    if (WithSSH)
        Append(items, h.SSH);
    if (WithSSL)
        Append(items, h.SSL);
    return items;
}

QStringList RouteChanges(const TvlHistoryEntry& Stored, const TvlHistoryEntry& Incoming, bool WithSSL)
{
    // Both sides as the store would give them back, value by value: an empty text reads as the
    // value's default (an SSH port left empty is 22).
    const auto texts = [WithSSL](const TvlHistoryEntry& Entry) {
        TvlHistoryEntry e = Entry;
        QList<std::pair<QString, QString>> values;
        for (const TOptionItem& item : EntryItems(e, true, true, WithSSL)) {
            const QString text = item.Get().toString();
            values.append({item.Value, text.isEmpty() && item.Kind == TOptionKind::String ? item.Default.toString() : text});
        }
        return values;
    };
    const QList<std::pair<QString, QString>> stored = texts(Stored);
    return ChangedRouteValues(
        [&stored](const QString& Name) {
            for (const auto& [name, text] : stored)
                if (name == Name)
                    return text;
            return QString();
        },
        texts(Incoming));
}

// The fingerprint of a confirmed direct-mode command, beside SSH_COMMAND.
static void ReadCommandConfirmed(const TvlRegistry& Reg, TvlHistoryEntry& E)
{
    const QString& command = E.SSHSetting.Command;
    const QString mark = Reg.GetString(C_COMMAND_CONFIRMED, QString());
    E.CommandConfirmed = !command.isEmpty() && !mark.isEmpty() && mark == SSHCommandFingerprint(command);
}

static void WriteCommandConfirmed(TvlRegistry& Reg, const TvlHistoryEntry& E)
{
    const QString& command = E.SSHSetting.Command;
    const QString mark = E.CommandConfirmed && !command.isEmpty() ? SSHCommandFingerprint(command) : QString();
    if (!mark.isEmpty())
        Reg.WriteString(C_COMMAND_CONFIRMED, mark);
    else
        Reg.DeleteValue(C_COMMAND_CONFIRMED);
}

QStringList LoadHistoryOrder(platform::SettingsStore* Store)
{
    TvlRegistry reg(Store);
    if (!reg.OpenKeyReadOnly(C_HISTORY_KEY))
        return {};
    QStringList keys = reg.GetKeyNames();
    QStringList order = reg.GetString(C_SORT, QString()).split(QStringLiteral("\r\n"));
    order.removeAll(QString());
    if (order.isEmpty())
        order = keys;
    reg.CloseKey();

    // From the last line up, so that of a name listed twice only its last place survives.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        bool found = false;
        for (qsizetype k = 0; k < keys.size(); ++k)
            if (SameIgnoringAsciiCase(keys[k], order[i])) {
                keys.removeAt(k);
                found = true;
                break;
            }
        if (!found)
            order.removeAt(i);
    }
    return order + keys;
}

QString UnscrambledPassword(const QString& Scrambled)
{
    const QString plain = UnscramblePassword(Scrambled);
    for (const QChar c : plain)
        if (!c.isPrint() || c == QChar::ReplacementCharacter)
            return {};
    return plain;
}

static QString ReadPassword(const TvlRegistry& Reg, const QString& EntryKey)
{
    QString password;
    if (SecretStore::read(EntryKey, C_PASSWORD, &password) == SecretStore::Status::Ok)
        return password;
    // Entries written before passwords moved to the secret service, or by an import.
    return UnscrambledPassword(Reg.GetString(C_PASSWORD, QString()));
}

QList<TvlHistoryEntry> LoadConnectionHistory(platform::SettingsStore* Store)
{
    QList<TvlHistoryEntry> rows;
    TvlRegistry reg(Store);
    for (const QString& name : LoadHistoryOrder(Store)) {
        if (!reg.OpenKeyReadOnly(EntryPath(name)))
            continue;
        TvlHistoryEntry e;
        e.KeyName = name;
        LoadOptionItems(reg, EntryPath(name), EntryItems(e, true));
        e.Password = ReadPassword(reg, EntryPath(name));
        ReadCommandConfirmed(reg, e);
        reg.CloseKey();
        rows << e;
    }
    return rows;
}

bool LoadLastLogon(TvlHistoryEntry& Values, platform::SettingsStore* Store)
{
    TvlRegistry reg(Store);
    if (!reg.OpenKeyReadOnly(C_HISTORY_KEY))
        return false;
    LoadOptionItems(reg, C_HISTORY_KEY, LastLogonItems(Values, false));
    ReadCommandConfirmed(reg, Values);
    return true;
}

QString NewHistoryKeyName(platform::SettingsStore* Store)
{
    TvlRegistry reg(Store);
    QStringList keys;
    if (reg.OpenKeyReadOnly(C_HISTORY_KEY))
        keys = reg.GetKeyNames();
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("DB%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!ContainsAscii(keys, name))
            return name;
    }
}

bool StoreHistoryPassword(const QString& KeyName, const QString& Password)
{
    // An empty field whose stored password could not be read (a locked or refusing keyring)
    // is not a cleared password: the stored one stays.
    if (Password.isEmpty() && SecretStore::readFailed(EntryPath(KeyName), C_PASSWORD))
        return true;
    const auto status = Password.isEmpty() ? SecretStore::remove(EntryPath(KeyName), C_PASSWORD)
                                           : SecretStore::store(EntryPath(KeyName), C_PASSWORD, Password);
    if (status == SecretStore::Status::Ok || (Password.isEmpty() && status == SecretStore::Status::NotFound))
        return true;
    if (status != SecretStore::Status::NoService)
        qWarning("the password of %s was not kept: %s", qPrintable(KeyName),
                 qPrintable(SecretStore::lastError()));
    return false;
}

// Writes an entry from the dialog's values; the password goes to the secret service, and
// whatever the store held for it is dropped, so that neither a stale nor a scrambled copy
// stays behind.
static bool WriteEntry(TvlRegistry& Reg, const QString& KeyName, const TvlHistoryEntry& Fields, bool WithIdentity)
{
    TvlHistoryEntry values = Fields;
    SaveOptionItems(Reg, EntryPath(KeyName), EntryItems(values, WithIdentity));
    WriteCommandConfirmed(Reg, Fields);
    const bool kept = StoreHistoryPassword(KeyName, Fields.Password);
    Reg.DeleteValue(C_PASSWORD);
    return kept || Fields.Password.isEmpty();
}

QString SaveConnectionHistory(const QList<TvlHistoryEntry>& Rows, const TvlHistoryEntry& Fields,
                              bool AfterLogon, bool Save, platform::SettingsStore* Store, bool* PasswordKept)
{
    if (PasswordKept)
        *PasswordKept = true;
    TvlRegistry reg(Store);
    reg.OpenKey(C_HISTORY_KEY, true);
    if (AfterLogon) {
        TvlHistoryEntry values = Fields;
        SaveOptionItems(reg, C_HISTORY_KEY, LastLogonItems(values, true));
        WriteCommandConfirmed(reg, Fields);
    }
    QString sort;
    for (const TvlHistoryEntry& row : Rows)
        sort += row.KeyName + QStringLiteral("\r\n");
    reg.WriteString(C_SORT, sort);
    reg.CloseKey();

    if (!Save)
        return {};
    for (const TvlHistoryEntry& row : Rows) {
        if (!SameConnection(row, Fields))
            continue;
        reg.OpenKey(EntryPath(row.KeyName), true);
        const bool kept = WriteEntry(reg, row.KeyName, Fields, false);
        if (PasswordKept)
            *PasswordKept = kept;
        reg.CloseKey();
        return row.KeyName;
    }
    if (!AfterLogon)
        return {};
    const QString name = NewHistoryKeyName(Store);
    reg.OpenKey(EntryPath(name), true);
    const bool kept = WriteEntry(reg, name, Fields, true);
    if (PasswordKept)
        *PasswordKept = kept;
    reg.CloseKey();
    return name;
}

QList<TvlHistoryEntry> LoadForeignHistory(const QString& HistoryKey, platform::SettingsStore* Store)
{
    QList<TvlHistoryEntry> rows;
    TvlRegistry reg(Store);
    if (!reg.OpenKeyReadOnly(HistoryKey))
        return rows;
    const QStringList names = reg.GetKeyNames();
    for (const QString& name : names) {
        const QString path = HistoryKey + u'\\' + name;
        if (!reg.OpenKeyReadOnly(path))
            continue;
        TvlHistoryEntry e;
        e.KeyName = name;
        LoadOptionItems(reg, path, EntryItems(e, true));
        e.Password = ReadPassword(reg, path);
        rows << e;
    }
    return rows;
}

bool ImportHistoryEntry(const TvlHistoryEntry& Entry, const QString& KeyName, bool Create, bool WithSSH,
                        platform::SettingsStore* Store)
{
    TvlHistoryEntry values = Entry;
    TvlRegistry reg(Store);
    reg.OpenKey(EntryPath(KeyName), true);
    const QString command = reg.GetString(QStringLiteral("SSH_COMMAND"), QString());
    SaveOptionItems(reg, EntryPath(KeyName), EntryItems(values, Create, WithSSH, false));
    // The mark confirms one command: one brought in from outside is asked for before it runs.
    if (Create || (WithSSH && command != Entry.SSHSetting.Command))
        reg.DeleteValue(C_COMMAND_CONFIRMED);
    bool kept = true;
    if (!Entry.Password.isEmpty()) {
        kept = StoreHistoryPassword(KeyName, Entry.Password);
        if (kept)
            reg.DeleteValue(C_PASSWORD);
    }
    reg.CloseKey();
    return kept;
}

void DeleteHistoryEntry(const QString& KeyName, platform::SettingsStore* Store)
{
    TvlRegistry reg(Store);
    reg.OpenKey(C_HISTORY_KEY, true);
    reg.DeleteKey(KeyName);
    reg.CloseKey();
    StoreHistoryPassword(KeyName, QString());
}
