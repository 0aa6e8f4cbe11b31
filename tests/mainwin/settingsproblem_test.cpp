#include "connections/flogon.h"
#include "core/settingsproblemtest.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "platform/settingsstore.h"
#include "support/control.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using testsupport::Control;

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers every logon dialog with a click on Cancel.
class LogonCanceller {
public:
    LogonCanceller()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* dlg = qobject_cast<TfrmLogon*>(QApplication::activeModalWidget()); dlg && dlg->isVisible())
                QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Cancel in the logon dialog saves its layout; with a read-only settings folder that write
// used to throw out of the dialog and end the program. The exit's save that follows fails as
// well but is not told a second time, and the file stays as it was.
TEST(Issue13, LogonCancelAndExitOnAReadOnlyStoreTellTheUserOnce)
{
    const QString file = platform::SettingsStore::defaultFilePath();
    testsupport::UnwritableFolder folder(QFileInfo(file).absolutePath());
    VlSubInitialize();
    const auto finalize = qScopeGuard([] { VlSubFinalize(); });
    ASSERT_EQ(platform::SettingsStore::global().filePath(), file);
    testsupport::MessageBoxWatcher boxes;
    TfrmMain main;
    ASSERT_TRUE(QFile::exists(file));
    const QByteArray before = FileBytes(file);
    if (!folder.Block(testsupport::UnwritableFolder::ReadOnly))
        GTEST_SKIP() << "this machine cannot make a folder refuse writes";

    TfrmLogon dlg(&main);
    dlg.Prepare(TvlLogonValues{});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(Control<QPushButton>(&dlg, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("設定を保存できません。"))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("読み取り専用"))) << boxes.Texts[0].toStdString();

    EXPECT_TRUE(main.close());
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(FileBytes(file), before);
}

// Problems found while starting (here: the documents folder is taken by a file) are shown
// when the main window first comes up, before the logon dialog.
TEST(Issue13, StartupProblemsAreShownWhenTheMainWindowOpens)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString blocker = documents + QStringLiteral("/VLM24");
    QDir(blocker).removeRecursively();
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    VlSubInitialize();
    const auto finalize = qScopeGuard([&] {
        VlSubFinalize();
        QFile::remove(blocker);
    });
    ASSERT_FALSE(VlSubStartupProblems().isEmpty());

    testsupport::MessageBoxWatcher boxes;
    const LogonCanceller cancel;
    TfrmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Texts.size() == qsizetype(1); }, 20000)) << "waited for: boxes.Texts.size() == qsizetype(1)";
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("フォルダを作成できません"))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains(blocker)) << boxes.Texts[0].toStdString();
    main.close();
}

// A settings file that cannot be read is moved aside; the window says so, in Japanese, with
// the place the old file went, instead of a line on stderr nobody sees.
TEST(Issue14, DamagedSettingsFileIsToldWithWhereItWent)
{
    const QString file = platform::SettingsStore::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02 not a settings file\n[HKEY_CURRENT_USER\\Software");
    }
    // The program reads its settings file once, when the store is first used; an earlier test
    // of this program may have been first, so the file is read again as at a start.
    platform::SettingsStore::global().reload();
    VlSubInitialize();
    const auto finalize = qScopeGuard([] { VlSubFinalize(); });
    const QString aside = G_Registry->Store().setAsidePath();
    ASSERT_FALSE(aside.isEmpty()) << "the damaged file was not set aside";
    EXPECT_TRUE(QFileInfo::exists(aside));

    testsupport::MessageBoxWatcher boxes;
    const LogonCanceller cancel;
    TfrmMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Texts.size() == qsizetype(1); }, 20000)) << "waited for: boxes.Texts.size() == qsizetype(1)";
    EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("設定ファイルが壊れていた"))) << boxes.Texts[0].toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains(aside)) << boxes.Texts[0].toStdString();
    main.close();
}

}  // namespace
