#include "connections/fobjectfixture.h"

#include "mainwin/fmain.h"
#include "support/control.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using testsupport::Control;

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000)) << "waited for: !logonText.isEmpty() && !QApplication::activeModalWidget()";
    TfrmObject* first = OpenWindow();
    TfrmObject* second = OpenWindow();
    for (TfrmObject* w : {first, second}) {
        ASSERT_GT(Control<TvlListView>(w, "lstObject")->columnCount(), 1);
        ASSERT_GT(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 0);
        EXPECT_TRUE(ShowsReportStyle(Control<TvlListView>(w, "lstObject")));
    }
    EXPECT_TRUE(Control<QAction>(m_main.get(), "mnuDispReport")->isChecked());
    const QList<int> widths = Widths(Control<TvlListView>(first, "lstObject"));

    ClickMenuItem(*m_main, Control<QAction>(m_main.get(), "mnuDispList"));
    EXPECT_TRUE(Control<QAction>(m_main.get(), "mnuDispList")->isChecked());
    EXPECT_FALSE(Control<QAction>(m_main.get(), "mnuDispReport")->isChecked());
    for (TfrmObject* w : {first, second}) {
        EXPECT_TRUE(ShowsListStyle(Control<TvlListView>(w, "lstObject")));
        EXPECT_GT(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 0);
    }

    // A refill brings its columns back hidden, and the hidden widths are not stored as the user's.
    Control<QMdiArea>(m_main.get(), "mdiMain")->setActiveSubWindow(first->SubWindow());
    ClickMenuItem(*m_main, Control<QAction>(m_main.get(), "mnuReload"));
    EXPECT_TRUE(ShowsListStyle(Control<TvlListView>(first, "lstObject")));
    EXPECT_GT(Control<TvlListView>(first, "lstObject")->topLevelItemCount(), 0);

    // A window opened now starts in the chosen style.
    TfrmObject* third = OpenWindow();
    EXPECT_TRUE(ShowsListStyle(Control<TvlListView>(third, "lstObject")));

    ClickMenuItem(*m_main, Control<QAction>(m_main.get(), "mnuDispReport"));
    EXPECT_TRUE(Control<QAction>(m_main.get(), "mnuDispReport")->isChecked());
    EXPECT_FALSE(Control<QAction>(m_main.get(), "mnuDispList")->isChecked());
    for (TfrmObject* w : {first, second, third})
        EXPECT_TRUE(ShowsReportStyle(Control<TvlListView>(w, "lstObject")));
    EXPECT_EQ(Widths(Control<TvlListView>(first, "lstObject")), widths);
    ClickMenuItem(*m_main, Control<QAction>(m_main.get(), "mnuReload"));
    EXPECT_EQ(Widths(Control<TvlListView>(first, "lstObject")), widths);
}
