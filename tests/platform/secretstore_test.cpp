#include "platform/secretstore.h"

#include "core/keyringtest.h"

#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using platform::SecretStore;
using Status = platform::SecretStore::Status;

namespace {

// What the desktop's own tool finds under the entry, or a null string when nothing.
QString LookupWithSecretTool(const QString& entryKey)
{
    QProcess p;
    p.start(QStringLiteral("secret-tool"),
            {QStringLiteral("lookup"), QStringLiteral("server"), SecretStore::serviceName(),
             QStringLiteral("user"), entryKey});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(SecretStore, EntryKeyIsTheValuePath)
{
    EXPECT_EQ(SecretStore::entryKey(QStringLiteral("\\Software\\Kestrine\\VLM24\\EXPORT"), QStringLiteral("Pass")),
              QStringLiteral("\\Software\\Kestrine\\VLM24\\EXPORT\\Pass"));
    EXPECT_EQ(SecretStore::entryKey(QStringLiteral("Software\\X\\"), QStringLiteral("P")),
              QStringLiteral("\\Software\\X\\P"));
}

TEST(SecretStore, StoreReadRemoveThroughTheService)
{
    VLM_REQUIRE_KEYRING();
    const QString key = QStringLiteral("\\Test\\") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString password = QStringLiteral("pä$$ wörd 日本");

    ASSERT_EQ(SecretStore::store(key, QStringLiteral("Pass"), password), Status::Ok)
        << qPrintable(SecretStore::lastError());
    QString read;
    EXPECT_EQ(SecretStore::read(key, QStringLiteral("Pass"), &read), Status::Ok);
    EXPECT_EQ(read, password);
    EXPECT_EQ(LookupWithSecretTool(SecretStore::entryKey(key, QStringLiteral("Pass"))), password);

    // A second value of the same key is a separate entry.
    EXPECT_EQ(SecretStore::read(key, QStringLiteral("Other"), &read), Status::NotFound);
    EXPECT_TRUE(read.isEmpty());

    EXPECT_EQ(SecretStore::remove(key, QStringLiteral("Pass")), Status::Ok);
    EXPECT_EQ(SecretStore::read(key, QStringLiteral("Pass"), &read), Status::NotFound);
    EXPECT_TRUE(LookupWithSecretTool(SecretStore::entryKey(key, QStringLiteral("Pass"))).isNull());
}

}  // namespace
