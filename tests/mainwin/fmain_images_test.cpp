/*
 * Compares what the main window paints with the pictures and colours it should carry. Actions name
 * their picture by the number in their "ImageIndex" property, and the tests render both the shown
 * icon and the image list entry to pixels to compare them. The tool bars and the task bar are
 * judged by the colour that covers most of a grabbed image. Each test makes its own TfrmMain
 * between the fixture's VlSubInitialize and VlSubFinalize, so the window is destroyed before the
 * shared state goes.
 */
#include "mainwin/fmain.h"

#include "core/imagelist.h"
#include "core/vlsub.h"
#include "support/blankbuttons.h"
#include "support/control.h"
#include "support/modalanswer.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

using testsupport::Control;

namespace {

// QIcon has no equality, so icons are compared as images; converting to one pixel format keeps a
// format difference from counting as a picture difference.
QImage Picture(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour covering most of a widget as it paints itself.
QColor BackgroundOf(QWidget* w)
{
    const QImage image = w->grab().toImage();
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    // Starting below zero lets the first colour counted win; an image with no pixels leaves best
    // at 0, which is black.
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

class MainWindowImages : public ::testing::Test {
protected:
    void SetUp() override { VlSubInitialize(); }
    void TearDown() override { VlSubFinalize(); }
};

TEST_F(MainWindowImages, Issue14_ToolBarButtonsAndMenuCommandsShowTheirImages)
{
    TfrmMain main;
    EXPECT_FALSE(main.windowIcon().isNull());
    int buttons = 0;
    for (QToolBar* bar : main.findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            // Separators and actions shown by some other kind of widget have no tool button to
            // examine.
            if (a->isSeparator() || !button)
                continue;
            SCOPED_TRACE(a->objectName().toStdString());
            ++buttons;
            const int image = a->property("ImageIndex").toInt();
            ASSERT_GE(image, 0);
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            ASSERT_FALSE(button->icon().isNull());
            EXPECT_EQ(Picture(button->icon(), 20), Picture(ImageIcon(image), 20));
        }
    }
    // Logon, logoff, commit, rollback, four edit, three view, nine admin, four tool, seven new.
    EXPECT_EQ(buttons, 31);

    // Every menu command that has an image number shows that picture beside its caption.
    int withImage = 0;
    for (QMenu* menu : main.menuBar()->findChildren<QMenu*>()) {
        for (QAction* a : menu->actions()) {
            const QVariant image = a->property("ImageIndex");
            // Validity has to be asked first: an action without the property would otherwise read
            // as image 0.
            if (!image.isValid() || image.toInt() < 0)
                continue;
            SCOPED_TRACE(a->objectName().toStdString());
            ++withImage;
            EXPECT_EQ(Picture(a->icon(), 16), Picture(ImageIcon(image.toInt()), 16));
            EXPECT_FALSE(a->icon().isNull());
        }
    }
    EXPECT_GT(withImage, 30);
}

TEST_F(MainWindowImages, Issue56_NoToolButtonIsBlank)
{
    TfrmMain main;
    EXPECT_EQ(testsupport::BlankToolButtonNames(&main).toStdString(), "");
}

TEST_F(MainWindowImages, Issue14_ToolBarsAndTaskBarShowTheSameLightBlue)
{
    TfrmMain main;
    // Showing the window brings up the logon dialog, which has to be answered before the bars can
    // be grabbed.
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(&main));
    // The colour value E7E2C9 is blue E7, green E2, red C9. The style shades a tool bar's
    // background by a unit or so; swapped channels would be 30 apart in red and blue.
    const QColor expected(0xC9, 0xE2, 0xE7);
    // Accepts red 198 to 204, green 223 to 229 and blue 228 to 234.
    const auto near = [&](const QColor& c) {
        return std::abs(c.red() - expected.red()) <= 3 && std::abs(c.green() - expected.green()) <= 3
               && std::abs(c.blue() - expected.blue()) <= 3;
    };
    for (QToolBar* bar : {Control<QToolBar>(&main, "pnlDB"), Control<QToolBar>(&main, "pnlEdit"), Control<QToolBar>(&main, "pnlTool"), Control<QToolBar>(&main, "pnlAdmin"), Control<QToolBar>(&main, "pnlTool2"), Control<QToolBar>(&main, "pnlNewObj")}) {
        const QColor c = BackgroundOf(bar);
        EXPECT_TRUE(near(c)) << bar->objectName().toStdString() << " " << c.name().toStdString();
    }
    const QColor task = BackgroundOf(Control<QWidget>(&main, "pnlTaskBar"));
    EXPECT_TRUE(near(task)) << task.name().toStdString();
}

}  // namespace
