// The menu of the active window, and only that one, stands in the main window's menu bar: the
// connection window's object-list menu, a list window's, and an editor's opened from that list.
#include "admin/fuser.h"
#include "admin/fuserlist.h"
#include "mainwin/programwindowtest.h"
#include "mainwin/fmain.h"
#include "support/control.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using testsupport::Control;

namespace {

class WindowMenuTest : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_own = m_main->menuBar()->actions();
    }

    // The menus in the bar beyond the main window's own, each with its window's class, as often
    // as each stands there.
    QStringList WindowMenus() const
    {
        QStringList shown;
        for (QAction* a : m_main->menuBar()->actions()) {
            if (m_own.contains(a))
                continue;
            const QObject* owner = a->menu() ? a->menu()->parent() : nullptr;
            shown << QString::fromLatin1(owner ? owner->metaObject()->className() : "?") + u':' + a->text();
        }
        return shown;
    }
    static QString Entry(QWidget* Window)
    {
        return QString::fromLatin1(Window->metaObject()->className()) + u':'
            + Control<QMenu>(Window, "mnuObject")->menuAction()->text();
    }

    QList<QAction*> m_own;
};

TEST_F(WindowMenuTest, OnlyTheActiveWindowsMenuStandsInTheMenuBarFromItsFirstActivation)
{
    TfrmObject* connection = OpenWindow();
    ASSERT_NE(connection, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(WindowMenus(), QStringList{Entry(connection)});
    EXPECT_EQ(Control<QMenu>(connection, "mnuObject")->title(), QStringLiteral("オブジェクトリスト(&O)"));

    Control<QAction>(m_main.get(), "actAdminUser")->trigger();
    auto* list = m_main->findChild<TfrmUserList*>();
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(WindowMenus(), QStringList{Entry(list)});

    // 新規 from the list: the editor's menu is there at once, without a second activation.
    Control<QAction>(list, "actNew")->trigger();
    TfrmUser* editor = nullptr;
    for (TvlForm* f : TvlForm::OpenForms())
        if (auto* u = qobject_cast<TfrmUser*>(f))
            editor = u;
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(WindowMenus(), QStringList{Entry(editor)});

    // Back to the connection window, then the editor closed: the list's own comes back.
    auto* area = m_main->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    area->setActiveSubWindow(connection->SubWindow());
    QApplication::processEvents();
    EXPECT_EQ(WindowMenus(), QStringList{Entry(connection)});
    QMdiSubWindow* listSub = qobject_cast<QMdiSubWindow*>(list->parentWidget());
    ASSERT_NE(listSub, nullptr);
    area->setActiveSubWindow(listSub);
    QApplication::processEvents();
    EXPECT_EQ(WindowMenus(), QStringList{Entry(list)});
    // Closed, its menu goes with it; the window that becomes active shows its own alone.
    const QString listEntry = Entry(list);
    listSub->close();
    QApplication::processEvents();
    EXPECT_FALSE(WindowMenus().contains(listEntry));
    EXPECT_EQ(WindowMenus().size(), 1) << WindowMenus().join(u' ').toStdString();
}

}  // namespace
