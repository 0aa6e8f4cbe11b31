#include "ui/vlappstyle.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The overflow button's picture, looked up late, is the very picture the platform's style gives.
TEST(TvlAppStyle, TheOverflowButtonShowsThePlatformStylesPicture)
{
    const QString kind = QApplication::style()->name();
    InstallAppStyle();
    ASSERT_TRUE(qobject_cast<TvlAppStyle*>(QApplication::style()));
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(kind));
    ASSERT_TRUE(plain);

    for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(int(which));
        const QIcon expected = plain->standardIcon(which);
        const QIcon shown = QApplication::style()->standardIcon(which);
        ASSERT_FALSE(expected.isNull());
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(shown.availableSizes(), expected.availableSizes());
        for (int size : {8, 16, 32}) {
            EXPECT_EQ(shown.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size)));
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                EXPECT_EQ(shown.pixmap(size, mode).toImage(), expected.pixmap(size, mode).toImage()) << size << " " << mode;
        }
    }

    // On a bar too narrow for its buttons the overflow button appears with that picture.
    QMainWindow window;
    auto* bar = window.addToolBar(QStringLiteral("bar"));
    for (int i = 0; i < 20; ++i)
        bar->addAction(QStringLiteral("コマンド%1").arg(i));
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_TRUE(overflow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overflow->isVisible(); }));
    const int side = overflow->iconSize().width();
    EXPECT_EQ(overflow->icon().pixmap(side).toImage(),
              plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(side).toImage());
}

}  // namespace
