#include "ui/vlappstyle.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionToolBar>
#include <QMainWindow>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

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

// The tool-bar panel Style draws for Bar in that area and row, on an image of Background.
QImage DrawPanel(const QStyle* Style, QToolBar* Bar, Qt::ToolBarArea Area, QStyleOptionToolBar::ToolBarPosition Line,
                 const QColor& Background)
{
    QStyleOptionToolBar option;
    option.initFrom(Bar);
    option.rect = QRect(0, 0, 1500, 30);
    option.state |= QStyle::State_Horizontal;
    option.toolBarArea = Area;
    option.positionOfLine = Line;
    option.palette.setColor(QPalette::Window, QColor(0xC9, 0xE2, 0xE7));
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Background);
    QPainter painter(&image);
    Style->drawControl(QStyle::CE_ToolBar, &option, &painter, Bar);
    painter.end();
    return image;
}

// Threads of this process now (the painting pool's among them once started).
int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The main window's tool bars look exactly as under the platform's Fusion style, in every row
// of the top and bottom areas; a window too wide for them gets its first paint without the
// painting threads that stroking the bars' translucent lines started.
TEST(TvlAppStyle, ToolBarsLookAsFusionDrawsThemAndTheirFirstPaintStartsNoThread)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_TRUE(fusion);
    QApplication::setStyle(QStringLiteral("fusion"));
    InstallAppStyle();
    auto* ours = qobject_cast<TvlAppStyle*>(QApplication::style());
    ASSERT_TRUE(ours);

    // The first paint of a wide window with bars in two rows and one at the bottom.
    const int before = ThreadCount();
    {
        QMainWindow window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xC9, 0xE2, 0xE7));
        for (int i = 0; i < 3; ++i) {
            auto* bar = new QToolBar(QStringLiteral("bar%1").arg(i), &window);
            bar->setPalette(palette);
            bar->addAction(QStringLiteral("コマンド"));
            if (i == 1)
                window.addToolBarBreak();
            window.addToolBar(i == 2 ? Qt::BottomToolBarArea : Qt::TopToolBarArea, bar);
        }
        window.resize(1800, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_LE(ThreadCount(), before);
    }

    const QColor background(0x40, 0x80, 0xC0);
    QMainWindow host;
    QToolBar bar(&host);
    using Pos = QStyleOptionToolBar;
    for (Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea}) {
        for (Pos::ToolBarPosition line : {Pos::Beginning, Pos::Middle, Pos::End, Pos::OnlyOne}) {
            SCOPED_TRACE(testing::Message() << "area " << area << " row " << line);
            const QImage expected = DrawPanel(fusion.get(), &bar, area, line, background);
            EXPECT_NE(expected.pixel(10, 15), background.rgb()) << "the panel was drawn";
            EXPECT_EQ(DrawPanel(ours, &bar, area, line, background), expected);
        }
    }
    // Not a main window's bar: no panel, as under Fusion.
    QWidget plainParent;
    QToolBar loose(&plainParent);
    EXPECT_EQ(DrawPanel(ours, &loose, Qt::TopToolBarArea, Pos::OnlyOne, background).pixel(50, 0), background.rgb());
}

// Qt's own dialogs speak Japanese whatever the system locale: the file dialog's labels and the
// standard buttons.
TEST(TvlAppStyle, QtsOwnDialogsSpeakJapanese)
{
    QTranslator* translator = InstallQtTranslation();
    ASSERT_NE(translator, nullptr) << "qtbase_ja is not installed (qt6-translations-l10n)";
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(lookIn && fileName && buttons);
    QStringList texts{lookIn->text(), fileName->text()};
    for (QAbstractButton* b : buttons->buttons())
        texts << b->text();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    for (const QString& english : {QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("&Save"),
                                   QStringLiteral("Save"), QStringLiteral("Cancel")})
        EXPECT_FALSE(texts.contains(english)) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.join(QLatin1Char('|')).toStdString();
}

}  // namespace
