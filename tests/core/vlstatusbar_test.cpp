/*
 * Sends one action's status tip to a plain main window and to one with a TvlStatusBar, checking
 * that only the plain bar displays it.
 */
#include "core/vlstatusbar.h"

#include <QAction>
#include <QMainWindow>
#include <QStatusTipEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(TvlStatusBar, ActionHintsNeverReachIt)
{
    QAction action(QStringLiteral("実行"));
    action.setStatusTip(QStringLiteral("SQLを実行します。"));

    // A plain status bar shows the hint: the check below would catch a hint that got through.
    QMainWindow plain;
    // The first call creates the bar; without one the window would drop the hint.
    plain.statusBar();
    plain.show();
    action.showStatusText(&plain);
    EXPECT_EQ(plain.statusBar()->currentMessage(), QStringLiteral("SQLを実行します。"));

    QMainWindow window;
    auto* bar = new TvlStatusBar;
    // The window takes ownership, so bar is never deleted here.
    window.setStatusBar(bar);
    const int panel = bar->AddPanel(120);
    bar->AddPanel(0);
    window.show();
    bar->SetPanelText(panel, QStringLiteral("接続中"));
    action.showStatusText(&window);
    EXPECT_EQ(bar->currentMessage(), QString());
    EXPECT_EQ(bar->PanelText(panel), QStringLiteral("接続中"));
    EXPECT_EQ(bar->PanelCount(), 2);
    // Index 5 is past the two panels and yields an empty string.
    EXPECT_EQ(bar->PanelText(5), QString());
}

}  // namespace
