#include "connections/fobjectfixture.h"

#include "mainwin/fmain.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using ObjectListViewStyle = ObjectWindowTest;

// Opens the menu holding Item from the main window's menu bar and clicks Item, as a user does.
static void ClickMenuItem(TfrmMain& main, QAction* item)
{
    QMenuBar* bar = main.menuBar();
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->actions().contains(item))
            title = a;
    ASSERT_NE(title, nullptr);
    QMenu* menu = title->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    ASSERT_TRUE(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
}

static QList<int> Widths(const TvlListView* list)
{
    QList<int> widths;
    for (int c = 0; c < list->columnCount(); ++c)
        widths << list->columnWidth(c);
    return widths;
}

// Only the captions: no header, no detail column.
static bool ShowsListStyle(const TvlListView* list)
{
    if (!list->isHeaderHidden() || list->isColumnHidden(0))
        return false;
    for (int c = 1; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c))
            return false;
    return true;
}

static bool ShowsReportStyle(const TvlListView* list)
{
    if (list->isHeaderHidden())
        return false;
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->isColumnHidden(c))
            return false;
    return true;
}

TEST_F(ObjectListViewStyle, Issue14_ListAndDetailsMenuItemsRestyleEveryObjectList)
{
    Admin(QStringLiteral("create table `%1`.uk_items (id int primary key)").arg(m_database));
    // The main window's first activation offers a logon: the user declines it.
    QString logonText;
    testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
    m_main->show();
    QTRY_VERIFY_WITH_TIMEOUT(!logonText.isEmpty() && !QApplication::activeModalWidget(), 5000);
    TfrmObject* first = OpenWindow();
    TfrmObject* second = OpenWindow();
    for (TfrmObject* w : {first, second}) {
        ASSERT_GT(w->lstObject->columnCount(), 1);
        ASSERT_GT(w->lstObject->topLevelItemCount(), 0);
        EXPECT_TRUE(ShowsReportStyle(w->lstObject));
    }
    EXPECT_TRUE(m_main->mnuDispReport->isChecked());
    const QList<int> widths = Widths(first->lstObject);

    ClickMenuItem(*m_main, m_main->mnuDispList);
    EXPECT_TRUE(m_main->mnuDispList->isChecked());
    EXPECT_FALSE(m_main->mnuDispReport->isChecked());
    for (TfrmObject* w : {first, second}) {
        EXPECT_TRUE(ShowsListStyle(w->lstObject));
        EXPECT_GT(w->lstObject->topLevelItemCount(), 0);
    }

    // A refill brings its columns back hidden, and the hidden widths are not stored as the user's.
    m_main->mdiMain->setActiveSubWindow(first->SubWindow());
    ClickMenuItem(*m_main, m_main->mnuReload);
    EXPECT_TRUE(ShowsListStyle(first->lstObject));
    EXPECT_GT(first->lstObject->topLevelItemCount(), 0);

    // A window opened now starts in the chosen style.
    TfrmObject* third = OpenWindow();
    EXPECT_TRUE(ShowsListStyle(third->lstObject));

    ClickMenuItem(*m_main, m_main->mnuDispReport);
    EXPECT_TRUE(m_main->mnuDispReport->isChecked());
    EXPECT_FALSE(m_main->mnuDispList->isChecked());
    for (TfrmObject* w : {first, second, third})
        EXPECT_TRUE(ShowsReportStyle(w->lstObject));
    EXPECT_EQ(Widths(first->lstObject), widths);
    ClickMenuItem(*m_main, m_main->mnuReload);
    EXPECT_EQ(Widths(first->lstObject), widths);
}
