#include "mainwin/fmain.h"

#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "support/control.h"

#include <QAction>

#include <gtest/gtest.h>

using testsupport::Control;

namespace {

class MainWindowShortCuts : public ::testing::Test {
protected:
    void SetUp() override { VlSubInitialize(); }
    void TearDown() override
    {
        G_Registry->DeleteKey(C_REG_ROOT + QStringLiteral("\\SHORTCUT"));
        VlSubFinalize();
    }
};

// The stored keys reach the main window's actions when it is made, the editing commands
// included (disabled while no editor has the focus, they keep their key all the same).
TEST_F(MainWindowShortCuts, StoredKeysLandOnTheActions)
{
    ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\SHORTCUT"), true));
    G_Registry->WriteString(QStringLiteral("EditIndentF"), QStringLiteral("Shift+Ctrl+I"));
    G_Registry->WriteString(QStringLiteral("DBCommit"), QStringLiteral("Shift+Ctrl+F9"));
    G_Registry->CloseKey();
    TfrmMain main;
    auto* indent = Control<QAction>(&main, "actEditIndentF");
    EXPECT_EQ(indent->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I));
    EXPECT_FALSE(indent->isEnabled());
    EXPECT_EQ(Control<QAction>(&main, "actDBCommit")->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F9));
    EXPECT_EQ(Control<QAction>(&main, "actEditRedo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
}

}  // namespace
