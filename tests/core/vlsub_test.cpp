#include "core/vlsub.h"

#include "core/settingsproblemtest.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Points home, data and config folders somewhere of the test's choosing for one start-up.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved.push_back(qgetenv(name));
    }
    void TearDown() override
    {
        VlSubFinalize();
        int i = 0;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            qputenv(name, saved[i++]);
    }
    void PointAt(const QString& home, const QString& data, const QString& config)
    {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        configDir = config;
    }
    // Starts up, then gives the registry a store in this case's configuration folder: the
    // process-wide store keeps the file of the first case that opened it, so later cases in the
    // same process would otherwise read and write an earlier case's settings.
    void Initialize()
    {
        VlSubInitialize();
        ASSERT_NE(G_Registry, nullptr);
        store = std::make_unique<platform::SettingsStore>(configDir + QStringLiteral("/Kestrine/settings.reg"));
        delete G_Registry;
        G_Registry = new TvlRegistry(store.get());
    }

    QTemporaryDir dir;
    QList<QByteArray> saved;
    QString configDir;
    std::unique_ptr<platform::SettingsStore> store;
};

TEST_F(StartupTest, CreatesTheDocumentsAndPrivateDataFolders)
{
    PointAt(dir.path() + QStringLiteral("/home"), dir.path() + QStringLiteral("/home/.local/share"),
            dir.path() + QStringLiteral("/home/.config"));
    Initialize();

    EXPECT_EQ(G_sDocumentDir, dir.path() + QStringLiteral("/home/Documents/VLM24/"));
    EXPECT_EQ(G_sDataDir, dir.path() + QStringLiteral("/home/.local/share/VLM24/"));
    EXPECT_TRUE(QFileInfo(G_sDocumentDir).isDir());
    ASSERT_TRUE(QFileInfo(G_sDataDir).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(G_sDataDir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(G_sProgramDir.endsWith(QLatin1Char('/')));
    EXPECT_NE(G_Registry, nullptr);
    EXPECT_TRUE(VlSubStartupProblems().isEmpty());
    EXPECT_FALSE(G_OSVersionInfo.Platform.isEmpty());
    EXPECT_GT(G_OSVersionInfo.MajorVersion, 0);

    // A second call changes nothing; the matching finalisation keeps the globals alive.
    TvlRegistry* reg = G_Registry;
    VlSubInitialize();
    EXPECT_EQ(G_Registry, reg);
    VlSubFinalize();
    EXPECT_EQ(G_Registry, reg);
    VlSubFinalize();
    EXPECT_EQ(G_Registry, nullptr);
    EXPECT_TRUE(G_sDataDir.isEmpty());
}

TEST_F(StartupTest, UnwritableHomeIsReportedAndTheRunGoesOnWithDefaults)
{
    // Below a regular file nothing can be created, not even by root.
    const QString file = dir.path() + QStringLiteral("/plain-file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    PointAt(file + QStringLiteral("/home"), file + QStringLiteral("/data"), file + QStringLiteral("/config"));

    Initialize();
    EXPECT_EQ(G_sDocumentDir, file + QStringLiteral("/home/Documents/VLM24/"));
    EXPECT_EQ(VlSubStartupProblems().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(G_sDataDir));

    testsupport::MessageBoxWatcher boxes;
    EXPECT_NO_THROW(LoadOptions());
    EXPECT_EQ(G_Option.Encoding, 2);
    EXPECT_EQ(G_Option.TempDir, G_sDataDir + QStringLiteral("temp/"));
    EXPECT_EQ(G_slReserveWord.size(), 758);
    // Settings that cannot be written are told once, and saving goes on.
    EXPECT_NO_THROW(SaveOptions());
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("設定を保存できません。")));
}

TEST(ReadOSVersionInfo, KernelAndDistribution)
{
    const TOSVersionInfo info = ReadOSVersionInfo(
        QStringLiteral("NAME=\"Debian GNU/Linux\"\n# comment\nID=debian\nVERSION_ID=\"12\"\n"
                       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
        QStringLiteral("Linux"), QStringLiteral("6.1.0-18-amd64"));
    EXPECT_EQ(info.MajorVersion, 6);
    EXPECT_EQ(info.MinorVersion, 1);
    EXPECT_EQ(info.BuildNumber, 0);
    EXPECT_EQ(info.Platform, QStringLiteral("Linux"));
    EXPECT_EQ(info.CSDVersion, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(info.DistributionId, QStringLiteral("debian"));
    EXPECT_EQ(info.DistributionVersion, QStringLiteral("12"));

    const TOSVersionInfo bare = ReadOSVersionInfo(QStringLiteral("NAME=Alpine\nVERSION=3.19\n"),
                                                  QStringLiteral("Linux"), QStringLiteral("garbage"));
    EXPECT_EQ(bare.MajorVersion, 0);
    EXPECT_EQ(bare.CSDVersion, QStringLiteral("Alpine 3.19"));
}

}  // namespace
