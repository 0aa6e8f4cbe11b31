// The Edit menu's commands and their keys on the real main window with a sandbox connection:
// each reaches the focused control once, through the control's own command, and is disabled
// where the control has none; shortcuts from the settings reach only the actions they name.
#include "connections/fobjectfixture.h"

#include "core/vloption.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "mainwin/fmain.h"
#include "sqlexec/fradata.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vldbgrid.h"
#include "ui/vlgridedit.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using testsupport::Control;

namespace {

class Issue55EditKeys : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        TfrmSQL::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    }
    void TearDown() override
    {
        ObjectWindowTest::TearDown();
        G_OpenSQLWindow = nullptr;
    }

    void Focus(QWidget* w)
    {
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        w->setFocus();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == w || w->isAncestorOf(QApplication::focusWidget()); }));
        // The enabling rules ran on the focus change; what they posted runs now.
        QCoreApplication::processEvents();
    }
    bool Enabled(const char* name) { return Control<QAction>(m_main.get(), name)->isEnabled(); }

    // Clicks the Edit menu's item as a user does, with the focus on Control; false when the
    // item is disabled (nothing runs). A closed pop-up leaves no focus under the offscreen
    // platform, where a window system keeps it: each click starts from the control.
    bool ClickEditMenu(QWidget* control, const char* name)
    {
        Focus(control);
        return ClickMenu(QStringLiteral("編集(&E)"), name);
    }
    bool ClickMenu(const QString& caption, const char* name)
    {
        QAction* action = Control<QAction>(m_main.get(), name);
        QMenuBar* bar = m_main->menuBar();
        QAction* editMenu = nullptr;
        for (QAction* a : bar->actions())
            if (a->text() == caption)
                editMenu = a;
        if (!editMenu)
            throw std::logic_error("no such menu");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(editMenu).center());
        QMenu* menu = editMenu->menu();
        if (!QTest::qWaitFor([&] { return menu->isVisible(); }))
            throw std::logic_error("the Edit menu did not open");
        const bool enabled = action->isEnabled();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        if (menu->isVisible())
            menu->hide();
        QApplication::processEvents();
        return enabled;
    }

    // Ctrl+C, Ctrl+X and Ctrl+A as typed on the control.
    static void EditKeys(QWidget* w)
    {
        for (Qt::Key key : {Qt::Key_C, Qt::Key_X, Qt::Key_A})
            QTest::keyClick(w, key, Qt::ControlModifier);
        QApplication::processEvents();
    }

    TfrmSQL* OpenSQLWindow()
    {
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        QTest::keyClick(m_main.get(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        const QList<TfrmSQL*> windows = m_main->findChildren<TfrmSQL*>();
        return windows.isEmpty() ? nullptr : windows.last();
    }
};

// With no connection the tool bar's combo has no text to copy, cut or select: the commands are
// disabled there, and their keys and menu items do nothing (they overflowed the stack before).
TEST_F(Issue55EditKeys, EditKeysOnTheConnectionComboWithNoConnection)
{
    auto* combo = Control<QComboBox>(m_main.get(), "cmbDBName");
    ASSERT_EQ(combo->count(), 0);
    Focus(combo);
    for (const char* name : {"actEditCopy", "actEditCut", "actEditSelectAll", "actEditUndo", "actEditDelete"})
        EXPECT_FALSE(Enabled(name)) << name;
    EditKeys(combo);
    for (const char* name : {"actEditCopy", "actEditCut", "actEditSelectAll"})
        EXPECT_FALSE(ClickEditMenu(combo, name)) << name;
    EXPECT_EQ(combo->count(), 0);
}

// The object list copies the names of its selected objects and selects all its rows; it has
// nothing to cut. The tree copies its current node's text and has nothing else; the keys reach
// each control once.
TEST_F(Issue55EditKeys, EditKeysOnTheObjectListAndTheTree)
{
    Admin(QStringLiteral("create table %1.t1 (id int primary key)").arg(Quoted(m_database)));
    Admin(QStringLiteral("create table %1.t2 (id int primary key)").arg(Quoted(m_database)));
    G_Option.TreeSort = 0;
    TfrmObject* form = OpenWindow();
    auto* tree = Control<QTreeWidget>(form, "lstTree");
    QTreeWidgetItem* node = TreeNode(form, {m_database, QStringLiteral("TABLE")});
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);
    form->ShowObject(false);
    auto* list = Control<TvlListView>(form, "lstObject");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(1));
    list->topLevelItem(1)->setSelected(true);
    int copies = 0;
    // The counter lives on this test's stack: the connection ends with the test, not with the
    // clipboard, which outlives it.
    QObject scope;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &scope, [&] { ++copies; });

    Focus(list);
    EXPECT_TRUE(Enabled("actEditCopy"));
    EXPECT_TRUE(Enabled("actEditSelectAll"));
    EXPECT_FALSE(Enabled("actEditCut"));
    QGuiApplication::clipboard()->clear();
    copies = 0;
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("t2"));
    QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 2);

    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    QGuiApplication::clipboard()->clear();
    copies = 0;
    EXPECT_TRUE(ClickEditMenu(list, "actEditCopy"));
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("t1"));
    EXPECT_TRUE(ClickEditMenu(list, "actEditSelectAll"));
    EXPECT_EQ(list->selectedItems().size(), 2);
    EXPECT_FALSE(ClickEditMenu(list, "actEditCut"));

    Focus(tree);
    EXPECT_TRUE(Enabled("actEditCopy"));
    for (const char* name : {"actEditCut", "actEditSelectAll", "actEditPaste", "actEditUndo"})
        EXPECT_FALSE(Enabled(name)) << name;
    copies = 0;
    EditKeys(tree);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("TABLE"));
    EXPECT_EQ(tree->currentItem(), node);
}

// A result grid copies its cell or selected records and selects every record; it has nothing
// to cut.
TEST_F(Issue55EditKeys, EditKeysOnAResultGrid)
{
    OpenWindow();
    TfrmSQL* sql = OpenSQLWindow();
    ASSERT_NE(sql, nullptr);
    TvlMemo* editor = sql->Editor();
    Focus(editor);
    QTest::keyClicks(editor, QStringLiteral("select 41 as a union all select 42"));
    QTest::keyClick(editor, Qt::Key_F5);
    QApplication::processEvents();
    auto* frame = Control<TfraData>(sql, "fraData");
    ASSERT_NE(frame->Data(), nullptr);
    auto* grid = frame->findChild<TvlDBGridV*>();
    ASSERT_NE(grid, nullptr);
    Focus(grid);
    EXPECT_TRUE(Enabled("actEditCopy"));
    EXPECT_TRUE(Enabled("actEditSelectAll"));
    EXPECT_FALSE(Enabled("actEditCut"));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("41"));
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(frame->Data()->recordCount(), 2);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->GridSelectedRecords()->Count(), 2);

    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(ClickEditMenu(grid, "actEditCopy"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("42")))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_FALSE(ClickEditMenu(grid, "actEditCut"));
}

// オプション → OK, changing nothing: F5 still runs the SQL window's statement. The settings'
// keys reach the main window's actions and the object list's, never another window's action
// that shares a name (the object list's key-less actExec took F5 from the SQL window's).
TEST_F(Issue55EditKeys, OptionsOkLeavesF5ToTheSQLWindow)
{
    TfrmObject* form = OpenWindow();
    TfrmSQL* sql = OpenSQLWindow();
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(Control<QAction>(form, "actDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
    bool shown = false;
    testsupport::AnswerModal([&](QWidget* dialog) {
        shown = dialog->windowTitle() == QStringLiteral("オプション");
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    m_main->activateWindow();
    ClickMenu(QStringLiteral("ツール(&T)"), "actToolOption");
    EXPECT_TRUE(shown);

    TvlMemo* editor = sql->Editor();
    Focus(editor);
    QTest::keyClicks(editor, QStringLiteral("select 42 as answer"));
    QTest::keyClick(editor, Qt::Key_F5);
    QApplication::processEvents();
    const db::DataSet* data = Control<TfraData>(sql, "fraData")->Data();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->fieldCount(), 1);
    EXPECT_EQ(data->value(0, 0).toString(), QStringLiteral("42"));
    EXPECT_EQ(Control<QAction>(form, "actDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_TRUE(Control<QAction>(form, "actExec")->shortcut().isEmpty());
}

}  // namespace

// An editable result: Ctrl+X in a cell does what 編集 → 切り取り does, and nothing while the
// command is disabled; with the grid itself focused the command is disabled and the key writes
// nothing. A second session reads what reached the server.
TEST_F(Issue55EditKeys, CutKeyInAResultGridFollowsTheCutCommand)
{
    G_Option.UpdateMode = true;
    G_Option.UpdateToCommit = true;
    Admin(QStringLiteral("CREATE TABLE %1.p (id INT PRIMARY KEY, v VARCHAR(10))").arg(m_database));
    Admin(QStringLiteral("INSERT INTO %1.p VALUES (1, 'a'), (2, 'b'), (3, 'c')").arg(m_database));
    OpenWindow();
    TfrmSQL* sql = OpenSQLWindow();
    ASSERT_NE(sql, nullptr);
    TvlMemo* editor = sql->Editor();
    Focus(editor);
    QTest::keyClicks(editor, QStringLiteral("select id, v from p order by id"));
    QTest::keyClick(editor, Qt::Key_F5);
    QApplication::processEvents();
    auto* frame = Control<TfraData>(sql, "fraData");
    ASSERT_NE(frame->Data(), nullptr);
    ASSERT_TRUE(frame->Data()->canModify());
    auto* grid = frame->findChild<TvlDBGridV*>();
    const auto stored = [&] {
        return AdminValue(QStringLiteral("select group_concat(v order by id) from %1.p").arg(m_database));
    };
    // Ctrl+X, then Down, which leaves the record and posts what the key left in it.
    const auto cutAndLeave = [&](int Record) {
        const QRect cell = grid->visualRect(grid->DataModel()->index(Record, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());  // the cell editor
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        const bool inCell = grid->isAncestorOf(focus) && focus != grid;
        QTest::keyClick(focus, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QApplication::processEvents();
        return inCell;
    };

    Focus(grid);
    EXPECT_FALSE(Enabled("actEditCut"));
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(stored(), QStringLiteral("a,b,c"));

    // The command enabled in the cell: the key cuts as the command does.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(cutAndLeave(0));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a"));
    EXPECT_EQ(stored(), QStringLiteral(",b,c"));

    // The command disabled while the cell has the focus (its editor read-only): the key does
    // nothing. The rules run again before a key reaches a command, so the state is the rules'
    // own, not one set by hand.
    QGuiApplication::clipboard()->clear();
    const QRect cell = grid->visualRect(grid->DataModel()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    auto* inCell = qobject_cast<TDBGridInplaceEdit*>(QApplication::focusWidget());
    ASSERT_NE(inCell, nullptr);
    inCell->setReadOnly(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(Enabled("actEditCut"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_EQ(stored(), QStringLiteral(",b,c"));
}
