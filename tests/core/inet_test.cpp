/*
 * Checks that GetAISqlFormatURL prefers a non-empty VLApiSqlFormatURL setting and otherwise gives
 * the built-in address, and what the read does to the shared registry object. The function reads
 * through G_Registry, so the fixture points that at a registry over a temporary store and restores
 * the old pointer afterwards.
 */
#include "core/inet.h"

#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each case reads and writes a settings store of its own.
class AISqlFormatURLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before G_Registry is saved; TearDown mirrors this, restoring the pointer before
        // VlSubFinalize so that it never meets the deleted test registry.
        VlSubInitialize();
        m_store = std::make_unique<platform::SettingsStore>(m_dir.path() + QStringLiteral("/settings.reg"));
        m_saved = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
    }
    void TearDown() override
    {
        delete G_Registry;
        G_Registry = m_saved;
        VlSubFinalize();
    }
    void SetValue(const QString& value)
    {
        ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT, true));
        G_Registry->WriteString(QStringLiteral("VLApiSqlFormatURL"), value);
        G_Registry->CloseKey();
    }

    // Has to outlive m_store, whose file lies in it, so it is declared first.
    QTemporaryDir m_dir;
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_saved = nullptr;
};

TEST_F(AISqlFormatURLTest, SettingOverridesTheBuiltInAddress)
{
    // The host is a build setting, empty unless the build names one.
    if (!DefaultAISqlFormatURL().isEmpty()) {
        EXPECT_TRUE(DefaultAISqlFormatURL().endsWith(QStringLiteral("/api/sqlformat")));
        EXPECT_TRUE(DefaultAISqlFormatURL().startsWith(QStringLiteral("https://")));
    }
    EXPECT_EQ(GetAISqlFormatURL(), DefaultAISqlFormatURL());
    // An empty value counts as no setting.
    SetValue(QString());
    EXPECT_EQ(GetAISqlFormatURL(), DefaultAISqlFormatURL());
    SetValue(QStringLiteral("https://fmt.example.org/api/sqlformat"));
    EXPECT_EQ(GetAISqlFormatURL(), QStringLiteral("https://fmt.example.org/api/sqlformat"));
}

TEST_F(AISqlFormatURLTest, LeavesTheRegistryAsItFoundIt)
{
    G_Registry->Access = KEY_ALL_ACCESS;
    // Another key is open on entry: the call restores Access but leaves no key open, so a caller
    // must reopen its own.
    ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\GUI"), true));
    GetAISqlFormatURL();
    EXPECT_EQ(G_Registry->Access, KEY_ALL_ACCESS);
    EXPECT_FALSE(G_Registry->HasCurrentKey());

    // The program's key does not exist: the built-in address, and a read creates nothing.
    ASSERT_TRUE(G_Registry->DeleteKey(C_REG_ROOT));
    ASSERT_FALSE(G_Registry->KeyExists(C_REG_ROOT));
    // A second access value shows that the caller's own is restored, not a fixed one.
    G_Registry->Access = KEY_READ;
    EXPECT_EQ(GetAISqlFormatURL(), DefaultAISqlFormatURL());
    EXPECT_EQ(G_Registry->Access, KEY_READ);
    EXPECT_FALSE(G_Registry->HasCurrentKey());
    EXPECT_FALSE(G_Registry->KeyExists(C_REG_ROOT));
}

}  // namespace
