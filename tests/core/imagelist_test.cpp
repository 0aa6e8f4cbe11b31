#include "core/imagelist.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QImage Picture(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool HasVisiblePixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

TEST(ImageList, EveryNumberLoadsAPictureAtListAndToolBarSizes)
{
    const QList<int> indexes = ImageIndexes();
    ASSERT_FALSE(indexes.isEmpty());
    for (int index : indexes) {
        SCOPED_TRACE(index);
        const QIcon icon = ImageIcon(index);
        ASSERT_FALSE(icon.isNull());
        // 16 for list rows, tree nodes and menus, 20 for the tool bars.
        for (int size : {16, 20}) {
            const QImage image = Picture(icon, size);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(size, size));
            EXPECT_TRUE(HasVisiblePixels(image));
        }
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    }
}

TEST(ImageList, NumbersTheWindowsUseAreThereAndKindsLookApart)
{
    // Object type codes and the images the main window, the connection window, the logon
    // dialog and the SSH dialog name.
    const int used[] = {0,  1,  2,  4,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15,  16,  17,  18,
                        19, 20, 21, 22, 23, 24, 25, 26, 27, 28,  29,  36,  37,  42,  46,  47,  48,
                        52, 53, 58, 67, 70, 76, 77, 89, 92, 95,  96,  99,  106, 107, 108, 120, 121,
                        131, 139, 143, 151, 158, 180, 181};
    for (int index : used) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(ImageName(index).isEmpty());
    }
    // Object kinds side by side in a list or the tree must not share a picture: the database
    // kinds (login and other), the server, the seven object types and the column.
    const int kinds[] = {1, 2, 46, 47, 48, 52, 53, 58, 67, 139, 180};
    for (int a : kinds)
        for (int b : kinds)
            if (a < b) {
                SCOPED_TRACE(QStringLiteral("%1 / %2").arg(a).arg(b).toStdString());
                EXPECT_NE(Picture(ImageIcon(a), 16), Picture(ImageIcon(b), 16));
            }
}

TEST(ImageList, NumbersWithoutAPictureGiveANullIcon)
{
    for (int index : {-1, 5, 72, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(ImageName(index).isEmpty());
        EXPECT_TRUE(ImageIcon(index).isNull());
    }
}

TEST(ImageList, MessageBoxSymbolsAreDistinctPictures)
{
    const QString kinds[] = {QStringLiteral("information"), QStringLiteral("question"),
                             QStringLiteral("warning"), QStringLiteral("error")};
    QList<QImage> seen;
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        const QImage image = Picture(MessageBoxIcon(kind), 32);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(HasVisiblePixels(image));
        EXPECT_FALSE(seen.contains(image));
        seen.append(image);
    }
    EXPECT_TRUE(MessageBoxIcon(QStringLiteral("stop")).isNull());
}

}  // namespace
