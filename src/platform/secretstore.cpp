#include "platform/secretstore.h"

#include "platform/keychainmodule.h"
#include "platform/vlmodule.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QSet>

#include <optional>

namespace platform {

namespace {

bool s_serviceMissing = false;
QString s_serviceName = QStringLiteral("VLM24");
QString s_lastError;
QString s_readFailureForTesting;
QString s_moduleFile = QStringLiteral(VLM_KEYCHAIN_MODULE_FILE);
// Entry keys whose last read failed: their passwords are unknown.
QSet<QString> s_readFailed;

// A secret service that is registered on the bus but never answers (a locked keyring waiting
// for a prompt nobody sees) must not freeze the program.
constexpr int kAnswerTimeoutMs = 30000;

// The keychain module, opened at the first call. When it cannot be opened every call fails
// with the reason: the password is then not kept, never kept elsewhere in clear text.
IKeychainModule* keychain()
{
    static QString error;
    static IKeychainModule* const module = [] {
        const QFunctionPointer entry = ModuleEntry(s_moduleFile, VLM_KEYCHAIN_MODULE_ENTRY, &error);
        return entry ? reinterpret_cast<IKeychainModule* (*)()>(entry)() : nullptr;
    }();
    if (!module)
        s_lastError = QStringLiteral("パスワードを保管するモジュールを開けません: ") + error;
    return module;
}

TKeychainAnswer runJob(IKeychainModule::TJob job, const QString& key, const QString& text = QString())
{
    return keychain()->Run(job, s_serviceName, key, text, kAnswerTimeoutMs);
}

SecretStore::Status classify(const TKeychainAnswer& r)
{
    using R = TKeychainAnswer::TResult;
    switch (r.Result) {
    case R::NoAnswer:
        s_lastError = QStringLiteral("secret service did not answer");
        s_serviceMissing = true;
        return SecretStore::Status::NoService;
    case R::Ok:
        s_lastError.clear();
        return SecretStore::Status::Ok;
    case R::NotFound:
        s_lastError.clear();
        return SecretStore::Status::NotFound;
    case R::NoBackend:
        s_lastError = r.ErrorText;
        s_serviceMissing = true;
        return SecretStore::Status::NoService;
    case R::Other:
        // A session bus without a secret service, or no session bus at all, ends up here.
        s_lastError = r.ErrorText;
        if (r.ErrorText.contains(QLatin1String("org.freedesktop.secrets")) ||
            r.ErrorText.contains(QLatin1String("ServiceUnknown")) ||
            r.ErrorText.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
            r.ErrorText.contains(QLatin1String("DBus"), Qt::CaseInsensitive)) {
            s_serviceMissing = true;
            return SecretStore::Status::NoService;
        }
        return SecretStore::Status::Failed;
    case R::Failed:
        break;
    }
    s_lastError = r.ErrorText;
    return SecretStore::Status::Failed;
}

// The keychain library answers "not found" also when the entry is there but its collection is
// locked (the unlock prompt nobody can answer was dismissed). Only the secret service itself
// saying it has no such item, locked or not, makes the entry absent.
enum class Presence { Absent, Present, Unknown };

Presence askPresence(const QString& key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Presence::Unknown;
    using Attributes = QMap<QString, QString>;
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                       QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("SearchItems"));
    // The attributes the keychain library files its entries under.
    call << QVariant::fromValue(Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), s_serviceName}});
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return Presence::Unknown;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return unlocked.isEmpty() && locked.isEmpty() ? Presence::Absent : Presence::Present;
}

// Why a call cannot go to the service; none when it can.
std::optional<SecretStore::Status> preflight()
{
    if (s_serviceMissing)
        return SecretStore::Status::NoService;
    if (!QCoreApplication::instance()) {
        s_lastError = QStringLiteral("no application object");
        return SecretStore::Status::NoService;
    }
    if (!keychain())
        return SecretStore::Status::Failed;
    return std::nullopt;
}

}  // namespace

QString SecretStore::serviceName()
{
    return s_serviceName;
}

void SecretStore::setServiceName(const QString& name)
{
    s_serviceName = name;
}

QString SecretStore::entryKey(const QString& keyPath, const QString& valueName)
{
    QString path = keyPath;
    if (!path.startsWith(QLatin1Char('\\')))
        path.prepend(QLatin1Char('\\'));
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path + QLatin1Char('\\') + valueName;
}

SecretStore::Status SecretStore::store(const QString& keyPath, const QString& valueName,
                                       const QString& password)
{
    if (const auto refused = preflight())
        return *refused;
    const Status status = classify(runJob(IKeychainModule::TJob::Write, entryKey(keyPath, valueName), password));
    if (status == Status::Ok)
        s_readFailed.remove(entryKey(keyPath, valueName));
    return status;
}

SecretStore::Status SecretStore::read(const QString& keyPath, const QString& valueName,
                                      QString* password)
{
    if (password)
        password->clear();
    const QString key = entryKey(keyPath, valueName);
    if (const auto refused = preflight()) {
        if (*refused == Status::Failed)
            s_readFailed.insert(key);
        return *refused;
    }
    if (!s_readFailureForTesting.isEmpty()) {
        s_lastError = s_readFailureForTesting;
        s_readFailed.insert(key);
        return Status::Failed;
    }
    const TKeychainAnswer answer = runJob(IKeychainModule::TJob::Read, key);
    Status status = classify(answer);
    if (status == Status::NotFound) {
        switch (askPresence(key)) {
        case Presence::Absent:
            break;
        case Presence::Present:
            s_lastError = QStringLiteral("the entry exists but could not be read (the keyring is locked)");
            status = Status::Failed;
            break;
        case Presence::Unknown:
            s_lastError = QStringLiteral("the secret service did not confirm that the entry is absent");
            status = Status::Failed;
            break;
        }
    }
    if (status == Status::Ok && password)
        *password = answer.Text;
    if (status == Status::Failed)
        s_readFailed.insert(key);
    else if (status != Status::NoService)
        s_readFailed.remove(key);
    return status;
}

SecretStore::Status SecretStore::remove(const QString& keyPath, const QString& valueName)
{
    if (const auto refused = preflight())
        return *refused;
    const Status status = classify(runJob(IKeychainModule::TJob::Delete, entryKey(keyPath, valueName)));
    if (status == Status::Ok || status == Status::NotFound)
        s_readFailed.remove(entryKey(keyPath, valueName));
    return status;
}

bool SecretStore::readFailed(const QString& keyPath, const QString& valueName)
{
    return s_readFailed.contains(entryKey(keyPath, valueName));
}

void SecretStore::setReadFailureForTesting(const QString& why)
{
    s_readFailureForTesting = why;
}

void SecretStore::setModuleFileForTesting(const QString& File)
{
    s_moduleFile = File;
}

bool SecretStore::serviceKnownMissing()
{
    return s_serviceMissing;
}

QString SecretStore::lastError()
{
    return s_lastError;
}

void SecretStore::resetServiceState()
{
    s_serviceMissing = false;
    s_lastError.clear();
}

}  // namespace platform
