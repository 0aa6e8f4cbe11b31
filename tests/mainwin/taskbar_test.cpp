/*
 * Checks the task bar widget without a main window: how a caption is shortened, which colours a
 * tab is painted in, and which form the mouse is over. The caption check calls a static function;
 * the other two show a real bar and wait until it is exposed before using tab rectangles.
 */
#include "mainwin/taskbar.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

TEST(TvlTaskBar, CaptionKeepsSixteenCharactersAndCutsLongerOnes)
{
    // The limit counts characters, not bytes: 16 pass unchanged, while 17 become the first 14 plus
    // an ellipsis, 15 in all. The Japanese caption has 20 characters and is cut the same way.
    const struct {
        QString caption;
        QString shown;
    } cases[] = {
        {QStringLiteral("root@db/:3306"), QStringLiteral("root@db/:3306")},
        {QStringLiteral("0123456789abcdef"), QStringLiteral("0123456789abcdef")},
        {QStringLiteral("0123456789abcdefg"), QStringLiteral("0123456789abcd…")},
        {QStringLiteral("オブジェクトリスト - root @ s"), QStringLiteral("オブジェクトリスト - ro…")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(TvlTaskBar::TaskCaption(c.caption), c.shown);
    }
}

TEST(TvlTaskBar, TabsAreDrawnInTheirConnectionsColours)
{
    TvlTaskBar bar;
    // The pair is background first, then text; the pixels below are compared with the background.
    bar.SetColorLookup([](int formId) {
        return formId == 1 ? std::pair{QColor(Qt::red), QColor(Qt::white)}
                           : std::pair{QColor(Qt::blue), QColor(Qt::yellow)};
    });
    bar.AddTab(1, QStringLiteral("A"), QStringLiteral("window A"));
    bar.AddTab(2, QStringLiteral("B"), QStringLiteral("window B"));
    bar.resize(400, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // The tab added last is current, so tab 0 serves as the inactive one.
    ASSERT_EQ(bar.currentIndex(), 1);
    const QImage image = bar.grab().toImage();
    const QRect inactive = bar.tabRect(0);
    const QRect active = bar.tabRect(1);
    // The inactive tab is filled edge to edge; the active one inside its dotted frame.
    EXPECT_EQ(QColor(image.pixel(inactive.left() + 1, inactive.center().y())), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(active.right() - 5, active.bottom() - 4)), QColor(Qt::blue));
    EXPECT_NE(QColor(image.pixel(active.left() + 1, active.top() + 1)), QColor(Qt::blue));
}

TEST(TvlTaskBar, ForgetsTheHoveredTabWhenItsWindowCloses)
{
    TvlTaskBar bar;
    bar.AddTab(11, QStringLiteral("A"), QString());
    bar.AddTab(22, QStringLiteral("B"), QString());
    bar.resize(300, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QPointF over = bar.tabRect(0).center();
    // Sent straight to the bar, so the result does not depend on the real pointer.
    QMouseEvent move(QEvent::MouseMove, over, bar.mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    EXPECT_EQ(bar.MouseOverFormId(), 11);
    bar.RemoveTab(22);
    EXPECT_EQ(bar.MouseOverFormId(), 11);
    // No mouse event follows, so the removal itself must reset the id to 0.
    bar.RemoveTab(11);
    EXPECT_EQ(bar.MouseOverFormId(), 0);
    EXPECT_EQ(bar.count(), 0);
}
