#include "platform/secretstore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

bool s_serviceMissing = false;
QString s_serviceName = QStringLiteral("VLM24");
QString s_lastError;
QString s_readFailureForTesting;
// Entry keys whose last read failed: their passwords are unknown.
QSet<QString> s_readFailed;

// A secret service that is registered on the bus but never answers (a locked keyring waiting
// for a prompt nobody sees) must not freeze the program.
constexpr int kAnswerTimeoutMs = 30000;

struct JobResult {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Runs the job to its end in a local event loop. The job deletes itself when it finishes;
// after a time-out it is left to finish (and delete itself) on its own.
std::shared_ptr<JobResult> runJob(QKeychain::Job* job)
{
    auto result = std::make_shared<JobResult>();
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [result, loopGuard](QKeychain::Job* j) {
        result->done = true;
        result->error = j->error();
        result->errorString = j->errorString();
        if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            result->text = r->textData();
        if (loopGuard)
            loopGuard->quit();
    });
    QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!result->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

SecretStore::Status classify(const JobResult& r)
{
    if (!r.done) {
        s_lastError = QStringLiteral("secret service did not answer");
        s_serviceMissing = true;
        return SecretStore::Status::NoService;
    }
    switch (r.error) {
    case QKeychain::NoError:
        s_lastError.clear();
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        s_lastError.clear();
        return SecretStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        s_lastError = r.errorString;
        s_serviceMissing = true;
        return SecretStore::Status::NoService;
    case QKeychain::OtherError:
        // A session bus without a secret service, or no session bus at all, ends up here.
        s_lastError = r.errorString;
        if (r.errorString.contains(QLatin1String("org.freedesktop.secrets")) ||
            r.errorString.contains(QLatin1String("ServiceUnknown")) ||
            r.errorString.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive) ||
            r.errorString.contains(QLatin1String("DBus"), Qt::CaseInsensitive)) {
            s_serviceMissing = true;
            return SecretStore::Status::NoService;
        }
        return SecretStore::Status::Failed;
    default:
        s_lastError = r.errorString;
        return SecretStore::Status::Failed;
    }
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

bool preflight()
{
    if (s_serviceMissing)
        return false;
    if (!QCoreApplication::instance()) {
        s_lastError = QStringLiteral("no application object");
        return false;
    }
    return true;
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
    if (!preflight())
        return Status::NoService;
    auto* job = new QKeychain::WritePasswordJob(serviceName());
    job->setKey(entryKey(keyPath, valueName));
    job->setTextData(password);
    const Status status = classify(*runJob(job));
    if (status == Status::Ok)
        s_readFailed.remove(entryKey(keyPath, valueName));
    return status;
}

SecretStore::Status SecretStore::read(const QString& keyPath, const QString& valueName,
                                      QString* password)
{
    if (password)
        password->clear();
    if (!preflight())
        return Status::NoService;
    const QString key = entryKey(keyPath, valueName);
    if (!s_readFailureForTesting.isEmpty()) {
        s_lastError = s_readFailureForTesting;
        s_readFailed.insert(key);
        return Status::Failed;
    }
    auto* job = new QKeychain::ReadPasswordJob(serviceName());
    job->setKey(key);
    const auto result = runJob(job);
    Status status = classify(*result);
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
        *password = result->text;
    if (status == Status::Failed)
        s_readFailed.insert(key);
    else if (status != Status::NoService)
        s_readFailed.remove(key);
    return status;
}

SecretStore::Status SecretStore::remove(const QString& keyPath, const QString& valueName)
{
    if (!preflight())
        return Status::NoService;
    auto* job = new QKeychain::DeletePasswordJob(serviceName());
    job->setKey(entryKey(keyPath, valueName));
    const Status status = classify(*runJob(job));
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
