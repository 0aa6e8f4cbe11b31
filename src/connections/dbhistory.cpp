#include "connections/dbhistory.h"

#include "core/scramble.h"
#include "core/vlregistry.h"
#include "platform/secretstore.h"

#include <QCryptographicHash>

using platform::SecretStore;

static const QString C_PASSWORD = QStringLiteral("Password");
// Where the fingerprint of a command the user typed or confirmed is kept, beside SSH_COMMAND.
static const QString C_COMMAND_CONFIRMED = QStringLiteral("SSH_COMMAND_CONFIRMED");

static QString EntryPath(const QString& KeyName)
{
    return C_HISTORY_KEY + u'\\' + KeyName;
}

// Only ASCII letters fold: the rule the stored entries were matched by.
static bool SameTextAscii(const QString& A, const QString& B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A[i].unicode(), b = B[i].unicode();
        if (a >= u'A' && a <= u'Z')
            a += 32;
        if (b >= u'A' && b <= u'Z')
            b += 32;
        if (a != b)
            return false;
    }
    return true;
}

static bool ContainsAscii(const QStringList& List, const QString& Name)
{
    for (const QString& s : List)
        if (SameTextAscii(s, Name))
            return true;
    return false;
}

bool SameConnection(const TvlHistoryEntry& A, const TvlHistoryEntry& B)
{
    return A.UserID == B.UserID && SameTextAscii(A.Server, B.Server) && SameTextAscii(A.Port, B.Port) &&
           SameTextAscii(A.Database, B.Database);
}

QString SSHCommandFingerprint(const QString& Command)
{
    return QString::fromLatin1(QCryptographicHash::hash(Command.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The SSH values and colours shared by the last-used values and the entries.
static void ReadSSH(const TvlRegistry& Reg, TvlHistoryEntry& E)
{
    TvlSSHSetting& s = E.SSHSetting;
    s.UseSSH = Reg.GetBool(QStringLiteral("UseSSH"), false);
    s.Mode = Reg.GetInteger(QStringLiteral("SSH_MODE"), 0) == smDirect ? smDirect : smDetail;
    s.ForwardType = Reg.GetInteger(QStringLiteral("SSH_FORWARD"), 0) == ftLocal ? ftLocal : ftRemote;
    s.User = Reg.GetString(QStringLiteral("SSH_USER"), QString());
    s.Host = Reg.GetString(QStringLiteral("SSH_HOST"), QString());
    s.SSHPort = Reg.GetString(QStringLiteral("SSH_PORT"), QStringLiteral("22"));
    s.PrivateKey = Reg.GetString(QStringLiteral("SSH_PRIVATE_KEY"), QString());
    s.WaitHost = Reg.GetString(QStringLiteral("SSH_WAIT_HOST"), QString());
    s.WaitPort = Reg.GetString(QStringLiteral("SSH_WAIT_PORT"), QString());
    s.Command = Reg.GetString(QStringLiteral("SSH_COMMAND"), QString());
    E.CommandConfirmed = !s.Command.isEmpty() &&
                         Reg.GetString(C_COMMAND_CONFIRMED, QString()) == SSHCommandFingerprint(s.Command);
}

static void WriteSSH(TvlRegistry& Reg, const TvlHistoryEntry& E)
{
    const TvlSSHSetting& s = E.SSHSetting;
    Reg.WriteBool(QStringLiteral("UseSSH"), s.UseSSH);
    Reg.WriteInteger(QStringLiteral("SSH_MODE"), s.Mode);
    Reg.WriteInteger(QStringLiteral("SSH_FORWARD"), s.ForwardType);
    Reg.WriteString(QStringLiteral("SSH_USER"), s.User);
    Reg.WriteString(QStringLiteral("SSH_HOST"), s.Host);
    Reg.WriteString(QStringLiteral("SSH_PORT"), s.SSHPort);
    Reg.WriteString(QStringLiteral("SSH_PRIVATE_KEY"), s.PrivateKey);
    Reg.WriteString(QStringLiteral("SSH_WAIT_HOST"), s.WaitHost);
    Reg.WriteString(QStringLiteral("SSH_WAIT_PORT"), s.WaitPort);
    Reg.WriteString(QStringLiteral("SSH_COMMAND"), s.Command);
    if (E.CommandConfirmed && !s.Command.isEmpty())
        Reg.WriteString(C_COMMAND_CONFIRMED, SSHCommandFingerprint(s.Command));
    else
        Reg.DeleteValue(C_COMMAND_CONFIRMED);
}

static void WriteColours(TvlRegistry& Reg, const TvlHistoryEntry& E)
{
    Reg.WriteInteger(QStringLiteral("ForegroundColor"), E.ForegroundColor);
    Reg.WriteInteger(QStringLiteral("BackgroundColor"), E.BackgroundColor);
}

QStringList LoadHistoryOrder(platform::SettingsStore* Store)
{
    TvlRegistry reg(Store);
    if (!reg.OpenKeyReadOnly(C_HISTORY_KEY))
        return {};
    QStringList keys = reg.GetKeyNames();
    QStringList order = reg.GetString(QStringLiteral("Sort"), QString()).split(QStringLiteral("\r\n"));
    order.removeAll(QString());
    if (order.isEmpty())
        order = keys;
    reg.CloseKey();

    // From the last line up, so that of a name listed twice only its last place survives.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        bool found = false;
        for (qsizetype k = 0; k < keys.size(); ++k)
            if (SameTextAscii(keys[k], order[i])) {
                keys.removeAt(k);
                found = true;
                break;
            }
        if (!found)
            order.removeAt(i);
    }
    return order + keys;
}

static QString ReadPassword(const TvlRegistry& Reg, const QString& KeyName)
{
    QString password;
    if (SecretStore::read(EntryPath(KeyName), C_PASSWORD, &password) == SecretStore::Status::Ok)
        return password;
    // Entries written before passwords moved to the secret service, or by an import.
    return UnscramblePassword(Reg.GetString(C_PASSWORD, QString()));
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
        e.UserID = reg.GetString(QStringLiteral("UserID"), QString());
        e.Server = reg.GetString(QStringLiteral("Server"), QString());
        e.Port = reg.GetString(QStringLiteral("Port"), QStringLiteral("3306"));
        e.Database = reg.GetString(QStringLiteral("DataBase"), QString());
        e.Comment = reg.GetString(QStringLiteral("Comment"), QString());
        e.Password = ReadPassword(reg, name);
        e.CharSet = reg.GetString(QStringLiteral("CharSet"), QStringLiteral("utf8"));
        e.ForegroundColor = reg.GetInteger(QStringLiteral("ForegroundColor"), 0);
        e.BackgroundColor = reg.GetInteger(QStringLiteral("BackgroundColor"), clBtnFace);
        ReadSSH(reg, e);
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
    Values.UserID = reg.GetString(QStringLiteral("UserID"), QString());
    Values.Database = reg.GetString(QStringLiteral("Database"), QString());
    Values.Comment = reg.GetString(QStringLiteral("Comment"), QString());
    Values.Server = reg.GetString(QStringLiteral("Server"), QString());
    Values.Port = reg.GetString(QStringLiteral("Port"), QStringLiteral("3306"));
    Values.CharSet = reg.GetString(QStringLiteral("CharSet"), QStringLiteral("utf8"));
    ReadSSH(reg, Values);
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

// The values an entry takes from the dialog, whether it is new or updated.
static void WriteEntryValues(TvlRegistry& Reg, const QString& KeyName, const TvlHistoryEntry& Fields)
{
    Reg.WriteString(QStringLiteral("Server"), Fields.Server);
    Reg.WriteString(QStringLiteral("Port"), Fields.Port);
    // The password goes to the secret service; whatever the store held for it is dropped, so
    // that neither a stale nor a scrambled copy stays behind.
    StoreHistoryPassword(KeyName, Fields.Password);
    Reg.DeleteValue(C_PASSWORD);
    Reg.WriteString(QStringLiteral("Comment"), Fields.Comment);
    Reg.WriteString(QStringLiteral("CharSet"), Fields.CharSet);
    WriteColours(Reg, Fields);
    WriteSSH(Reg, Fields);
}

QString SaveConnectionHistory(const QList<TvlHistoryEntry>& Rows, const TvlHistoryEntry& Fields,
                              bool AfterLogon, bool Save, platform::SettingsStore* Store)
{
    TvlRegistry reg(Store);
    reg.OpenKey(C_HISTORY_KEY, true);
    if (AfterLogon) {
        reg.WriteString(QStringLiteral("UserID"), Fields.UserID);
        reg.WriteString(QStringLiteral("Server"), Fields.Server);
        reg.WriteString(QStringLiteral("Port"), Fields.Port);
        reg.WriteString(QStringLiteral("Database"), Fields.Database);
        reg.WriteString(QStringLiteral("CharSet"), Fields.CharSet);
        WriteColours(reg, Fields);
        WriteSSH(reg, Fields);
    }
    QString sort;
    for (const TvlHistoryEntry& row : Rows)
        sort += row.KeyName + QStringLiteral("\r\n");
    reg.WriteString(QStringLiteral("Sort"), sort);
    reg.CloseKey();

    if (!Save)
        return {};
    for (const TvlHistoryEntry& row : Rows) {
        if (!SameConnection(row, Fields))
            continue;
        reg.OpenKey(EntryPath(row.KeyName), true);
        WriteEntryValues(reg, row.KeyName, Fields);
        reg.CloseKey();
        return row.KeyName;
    }
    if (!AfterLogon)
        return {};
    const QString name = NewHistoryKeyName(Store);
    reg.OpenKey(EntryPath(name), true);
    reg.WriteString(QStringLiteral("UserID"), Fields.UserID);
    reg.WriteString(QStringLiteral("Database"), Fields.Database);
    WriteEntryValues(reg, name, Fields);
    reg.CloseKey();
    return name;
}

void DeleteHistoryEntry(const QString& KeyName, platform::SettingsStore* Store)
{
    TvlRegistry reg(Store);
    reg.OpenKey(C_HISTORY_KEY, true);
    reg.DeleteKey(KeyName);
    reg.CloseKey();
    StoreHistoryPassword(KeyName, QString());
}
