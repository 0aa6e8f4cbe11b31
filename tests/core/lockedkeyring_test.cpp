#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "support/sandbox.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using platform::SecretStore;

namespace {

// Locking the keyring must not lock the one every other test program shares: this program runs
// in a D-Bus session and with a gnome-keyring of its own, set up the way scripts/test sets up
// the shared one. It starts itself again inside them before main (so that nothing has touched
// the bus yet); listing the tests needs neither.
struct OwnKeyring {
    OwnKeyring()
    {
        if (std::getenv("VLM_OWN_KEYRING"))
            return;
        std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(cmdline, arg, '\0');)
            args.push_back(arg);
        for (const std::string& arg : args)
            if (arg == "--gtest_list_tests")
                return;
        char folder[] = "/tmp/vlm-keyring-XXXXXX";
        if (args.empty() || !::mkdtemp(folder))
            return;
        ::setenv("VLM_OWN_KEYRING", folder, 1);
        const char* script =
            "export HOME=\"$VLM_OWN_KEYRING\" XDG_DATA_HOME=\"$VLM_OWN_KEYRING/.local/share\"\n"
            "mkdir -p \"$XDG_DATA_HOME/keyrings\"\n"
            "eval \"$(printf 'test\\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)\"\n"
            "export GNOME_KEYRING_CONTROL\n"
            "\"$@\"; rc=$?\n"
            "rm -rf \"$VLM_OWN_KEYRING\"\n"
            "exit $rc\n";
        char self[4096];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return;
        self[length] = '\0';
        std::vector<std::string> line{"dbus-run-session", "--", "sh", "-c", script, "sh", self};
        line.insert(line.end(), args.begin() + 1, args.end());
        std::vector<char*> argv;
        for (std::string& s : line)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        // No dbus-run-session: the test finds no keyring of its own and says so.
        ::rmdir(folder);
        ::unsetenv("VLM_OWN_KEYRING");
    }
} ownKeyring;

QDBusMessage SecretCall(const QString& Path, const QString& Interface, const QString& Method, const QVariantList& Args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), Path, Interface, Method);
    call.setArguments(Args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

const QString kService = QStringLiteral("org.freedesktop.Secret.Service");

// Items of the secret service filed under our attributes: unlocked and locked.
std::pair<int, int> ItemsFor(const QString& Service, const QString& Key)
{
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    const QDBusMessage reply =
        SecretCall(QStringLiteral("/org/freedesktop/secrets"), kService, QStringLiteral("SearchItems"),
                   {QVariant::fromValue(Attributes{{QStringLiteral("user"), Key}, {QStringLiteral("server"), Service}})});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return {-1, -1};
    return {int(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)).size()),
            int(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1)).size())};
}

}  // namespace

// A keyring locked at start reads as "unknown", not "absent": the save at exit keeps the stored
// password, and only an entry the secret service says it does not have reads as absent.
TEST(Issue55, ALockedKeyringKeepsItsPasswords)
{
    if (!std::getenv("VLM_OWN_KEYRING")) {
        if (testsupport::serverRequired())
            FAIL() << "dbus-run-session and gnome-keyring-daemon are needed";
        GTEST_SKIP() << "no D-Bus session of this test's own";
    }
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path() + QStringLiteral("/settings.reg"));
    TvlRegistry* savedRegistry = G_Registry;
    G_Registry = new TvlRegistry(&store);
    const QString service = QStringLiteral("VLM24-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SecretStore::setServiceName(service);
    ClearOptions();

    const QString keyPath = C_REG_ROOT + QStringLiteral("\\EXPORT");
    const QString entry = SecretStore::entryKey(keyPath, QStringLiteral("Pass"));
    ASSERT_EQ(SecretStore::store(keyPath, QStringLiteral("Pass"), QStringLiteral("kept-55")), SecretStore::Status::Ok)
        << qPrintable(SecretStore::lastError());
    ASSERT_EQ(ItemsFor(service, entry), std::make_pair(1, 0));

    // Lock the collection the entry went to, as a screen lock or a log-in without the
    // keyring's password leaves it.
    const QDBusMessage alias = SecretCall(QStringLiteral("/org/freedesktop/secrets"), kService,
                                          QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    ASSERT_EQ(alias.type(), QDBusMessage::ReplyMessage) << qPrintable(alias.errorMessage());
    const QDBusObjectPath collection = qdbus_cast<QDBusObjectPath>(alias.arguments().at(0));
    const QDBusMessage lock = SecretCall(QStringLiteral("/org/freedesktop/secrets"), kService, QStringLiteral("Lock"),
                                         {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
    ASSERT_EQ(lock.type(), QDBusMessage::ReplyMessage) << qPrintable(lock.errorMessage());
    ASSERT_EQ(ItemsFor(service, entry), std::make_pair(0, 1));

    QString password = QStringLiteral("left over");
    EXPECT_EQ(SecretStore::read(keyPath, QStringLiteral("Pass"), &password), SecretStore::Status::Failed);
    EXPECT_TRUE(password.isEmpty());
    EXPECT_TRUE(SecretStore::readFailed(keyPath, QStringLiteral("Pass")));
    // What the service says it does not have is absent, locked collection or not.
    EXPECT_EQ(SecretStore::read(keyPath, QStringLiteral("Never"), &password), SecretStore::Status::NotFound);
    EXPECT_FALSE(SecretStore::serviceKnownMissing());

    // Start with the keyring locked, then the save at exit.
    LoadOptions();
    EXPECT_TRUE(G_ExpOption.Pass.isEmpty());
    SaveOptions();
    EXPECT_EQ(ItemsFor(service, entry), std::make_pair(0, 1)) << "the stored password was deleted";

    ClearOptions();
    delete G_Registry;
    G_Registry = savedRegistry;
    SecretStore::setServiceName(QStringLiteral("VLM24"));
}
