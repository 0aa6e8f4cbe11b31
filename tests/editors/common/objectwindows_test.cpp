// The object windows and the connection window as a user meets them, against the sandbox with
// the objects in a second database: what the table window's commands offer on each tab, the
// data tab's free condition beside the grid's, the view window's column defaults and large
// values, the constraint window's type, the connection window's list after another window's
// change, its object menu, and the main window's connection combo.
#include "editors/table/tablewindowfixture.h"

#include "connections/fddlexec.h"
#include "core/conmgr.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "editors/index/fconst.h"
#include "editors/table/ftable.h"
#include "editors/view/fview.h"
#include "mainwin/fmain.h"
#include "sqlexec/fradata.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vldbgrid.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using testsupport::ClickButton;
using testsupport::Control;
using testsupport::DialogAnswers;
using testsupport::MessageText;

namespace {

class Issue56ObjectWindows : public TableWindowFixture {
protected:
    // The connection window opens once a test has made the objects its tree lists.
    Issue56ObjectWindows() : TableWindowFixture(OwnerWindow::OpenedByTest) {}
    void SetUp() override
    {
        TableWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmView::Register();
        TfrmConst::Register();
        ShowEveryNode();
        G_Option.InitShowDataGrid = true;
        m_db2 = m_database + QStringLiteral("_b");
        CreateDatabase(m_db2);
        Admin(QStringLiteral("use ") + Quoted(m_db2));
        // On the screen, as the user has it: the first activation's logon dialog is cancelled.
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    }

    // The tree node of the second database, clicked as the user does; the list then shows its
    // objects.
    void ShowSecondDatabase(TfrmObject* w)
    {
        auto* tree = Control<TvlTreeView>(w, "lstTree");
        QTreeWidgetItem* root = tree->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == m_db2)
                node = root->child(i);
        ASSERT_NE(node, nullptr);
        tree->expandItem(root);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ListNames(w).isEmpty(); }, 20000)) << "waited for: !ListNames(w).isEmpty()";
    }

    static QStringList ListNames(TfrmObject* w)
    {
        auto* list = Control<TvlListView>(w, "lstObject");
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names << list->topLevelItem(i)->text(0);
        return names;
    }

    static void ClickTab(QWidget* form, const char* page)
    {
        auto* tabs = Control<QTabWidget>(form, "pagObject");
        QTabBar* bar = tabs->tabBar();
        const int index = tabs->indexOf(Control<QWidget>(form, page));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(tabs->currentIndex(), index) << page;
    }

    static QToolButton* ToolButton(QWidget* form, const char* action)
    {
        auto* bar = Control<QToolBar>(form, "tolCmd");
        return qobject_cast<QToolButton*>(bar->widgetForAction(Control<QAction>(form, action)));
    }

    TfrmObject* OpenOwner()
    {
        m_owner = OpenWindow();
        return m_owner;
    }

    QString m_db2;
};

TEST_F(Issue56ObjectWindows, TableDeleteFollowsTheTabAndTheListHearsOfTheDrop)
{
    Admin(QStringLiteral("create table t (id int primary key, qty int, key idx_qty (qty),"
                         " constraint ck_qty check (qty >= 0))"));
    TfrmObject* w = OpenOwner();
    ShowSecondDatabase(w);
    EXPECT_TRUE(ListNames(w).contains(QStringLiteral("t")));
    EXPECT_TRUE(ListNames(w).contains(QStringLiteral("idx_qty")));
    EXPECT_TRUE(ListNames(w).contains(QStringLiteral("ck_qty")));

    auto* form = qobject_cast<TfrmTable*>(w->OpenObject(otTable, m_db2, QStringLiteral("t"), omDefine, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    auto* drop = Control<QAction>(form, "actDelete");
    EXPECT_TRUE(drop->isEnabled());
    ClickTab(form, "tabData");
    EXPECT_FALSE(drop->isEnabled());
    EXPECT_FALSE(ToolButton(form, "actDelete")->isEnabled());
    ClickTab(form, "tabDefine");
    EXPECT_TRUE(drop->isEnabled());

    // A compile runs through the statement log, which holds the main window disabled meanwhile:
    // the link's drop-down, whose items are all disabled here, stays disabled afterwards.
    auto* link = Control<QAction>(form, "actLink");
    EXPECT_FALSE(link->isEnabled());
    QTest::keyClicks(Control<QWidget>(form, "txtComment"), QStringLiteral("note"));
    G_Option.CloseDDL = false;
    {
        DialogAnswers answers([](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
        // The log stays open until its 終了 is clicked; the compile waits for it.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&closer] {
            TfrmDDLExec* log = TfrmDDLExec::Current();
            auto* end = log ? log->findChild<QPushButton*>(QStringLiteral("btnCancel")) : nullptr;
            if (end && end->text() == QStringLiteral("終了(&X)")) {
                closer.stop();
                QTest::mouseClick(end, Qt::LeftButton);
            }
        });
        closer.start(50);
        Control<QAction>(form, "actCompile")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return TfrmDDLExec::Current() == nullptr; }, 20000)) << "waited for: TfrmDDLExec::Current() == nullptr";
    }
    EXPECT_EQ(AdminValue(QStringLiteral("select table_comment from information_schema.tables where table_schema = '%1'"
                                        " and table_name = 't'")
                             .arg(m_db2)),
              QStringLiteral("note"));
    EXPECT_FALSE(link->isEnabled());
    EXPECT_FALSE(ToolButton(form, "actLink")->isEnabled());

    QPointer<TfrmTable> alive(form);
    {
        DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::mouseClick(ToolButton(form, "actDelete"), Qt::LeftButton);
        ASSERT_EQ(answers.Answered(), 2);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 20000)) << "waited for: alive.isNull() || !alive->isVisible()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ListNames(w).contains(QStringLiteral("t")); }, 20000)) << "waited for: !ListNames(w).contains(QStringLiteral(\"t\"))";
    EXPECT_FALSE(ListNames(w).contains(QStringLiteral("idx_qty")));
    EXPECT_FALSE(ListNames(w).contains(QStringLiteral("ck_qty")));

    // A table made by a statement of another window's comes into the list as well.
    w->ExecuteSQL(QStringLiteral("/* made elsewhere */ create table ") + Quoted(m_db2) + QStringLiteral(".t2 (a int)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ListNames(w).contains(QStringLiteral("t2")); }, 20000)) << "waited for: ListNames(w).contains(QStringLiteral(\"t2\"))";
    w->ExecuteSQL(QStringLiteral("rename table ") + Quoted(m_db2) + QStringLiteral(".t2 to ") + Quoted(m_db2)
                  + QStringLiteral(".t3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ListNames(w).contains(QStringLiteral("t3")); }, 20000)) << "waited for: ListNames(w).contains(QStringLiteral(\"t3\"))";
    EXPECT_FALSE(ListNames(w).contains(QStringLiteral("t2")));
}

TEST_F(Issue56ObjectWindows, FreeConditionKeepsItsOrInsideTheGridsConditions)
{
    Admin(QStringLiteral("create table p (id int primary key, a decimal(5,2), b int)"));
    Admin(QStringLiteral("insert into p values (1, 5.00, 1), (2, 10.00, 2), (3, 12.00, 3), (4, 1.00, 2)"));
    G_Option.ShowWhereGrid = true;
    TfrmObject* w = OpenOwner();
    auto* form = qobject_cast<TfrmTable*>(w->OpenObject(otTable, m_db2, QStringLiteral("p"), omData, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    auto* grid = Control<TvlStringGrid>(form, "grdWhere");
    int row = -1;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (grid->Cells(0, r) == QStringLiteral("a"))
            row = r;
    ASSERT_GT(row, 0);
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    if (!grid->InplaceEditor())
        QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("9.99"));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    auto* where = Control<QComboBox>(form, "cmbWhere");
    where->setFocus();
    QTest::keyClicks(where, QStringLiteral("b = 1 or b = 2"));
    QTest::mouseClick(Control<QToolButton>(form, "btnExec"), Qt::LeftButton);

    auto* frame = Control<TfraData>(form, "fraData");
    EXPECT_TRUE(frame->SQL().endsWith(QStringLiteral(" where a >= 9.99  and (b = 1 or b = 2)")))
        << frame->SQL().toStdString();
    db::DataSet* data = frame->Data();
    ASSERT_NE(data, nullptr);
    data->fetchAll();
    QStringList ids;
    for (qsizetype r = 0; r < data->recordCount(); ++r)
        ids << data->value(r, 0).toString();
    EXPECT_EQ(ids, QStringList{QStringLiteral("2")});
}

TEST_F(Issue56ObjectWindows, ViewShowsDefaultsAsTheTableDoesAndLargeValuesReadOnly)
{
    Admin(QStringLiteral("create table src (id int primary key, code varbinary(8), s varchar(10) default 'a''b',"
                         " n int, e varchar(4) default '', d datetime default current_timestamp)"));
    Admin(QStringLiteral("insert into src (id, code) values (1, 0x41)"));
    Admin(QStringLiteral("create view v as select id, code, s, n, e, d from src"));
    G_Option.UpdateMode = true;
    TfrmObject* w = OpenOwner();
    auto* view = qobject_cast<TfrmView*>(w->OpenObject(otView, m_db2, QStringLiteral("v"), omDefine, false, 0, QString()));
    ASSERT_NE(view, nullptr);
    auto* columns = Control<TvlStringGrid>(view, "grdColumn");
    QStringList defaults;
    for (int r = 1; r < columns->RowCount(); ++r)
        if (!columns->Cells(0, r).isEmpty())
            defaults << columns->Cells(0, r) + u'=' + columns->Cells(4, r);
    // What MySQL reports for the same columns: no default as nothing, a literal as its value.
    EXPECT_EQ(defaults, QStringList({"id=", "code=", "s=a'b", "n=", "e=", "d=CURRENT_TIMESTAMP"}));

    ClickTab(view, "tabData");
    auto* frame = Control<TfraData>(view, "fraData");
    ASSERT_NE(frame->Data(), nullptr);
    ASSERT_TRUE(Control<QToolButton>(frame, "btnUpdate")->isChecked());
    auto* grid = Control<TvlDBGridV>(frame, "grdData1");
    const QRect cell = grid->visualRect(grid->DataModel()->index(0, 1));
    bool writable = true;
    bool opened = false;
    testsupport::AnswerModal([&](QWidget* dialog) {
        opened = dialog->objectName() == QStringLiteral("frmLob");
        writable = Control<QPushButton>(dialog, "btnOk")->isEnabled();
        ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 20000)) << "waited for: opened";
    EXPECT_FALSE(writable);
}

TEST_F(Issue56ObjectWindows, ConstraintWindowNamesTheTypeOfAJsonColumnsCheck)
{
    Admin(QStringLiteral("create table j (id int primary key, doc json)"));
    const QString name = AdminValue(QStringLiteral("select constraint_name from information_schema.table_constraints"
                                                   " where table_schema = '%1' and table_name = 'j'"
                                                   " and constraint_type = 'CHECK'")
                                        .arg(m_db2));
    ASSERT_FALSE(name.isEmpty()) << "the server adds no check to a JSON column";
    TfrmObject* w = OpenOwner();
    QWidget* form = w->OpenObject(otConstraint, m_db2, name, omDefine, false, 0, QStringLiteral("j"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Control<QComboBox>(form, "cmbConstType")->currentText(), QStringLiteral("CHECK"));
}

TEST_F(Issue56ObjectWindows, ObjectMenuFollowsTheRowsAndTheActivatedWindow)
{
    Admin(QStringLiteral("create table t (id int primary key)"));
    Admin(QStringLiteral("create procedure pr() select 1"));
    TfrmObject* w = OpenOwner();
    ShowSecondDatabase(w);
    auto* list = Control<TvlListView>(w, "lstObject");
    auto* comment = Control<QAction>(w, "actComment");
    const auto pick = [&](const QString& caption) {
        QTreeWidgetItem* row = list->findItems(caption, Qt::MatchExactly).value(0);
        ASSERT_NE(row, nullptr) << caption.toStdString();
        list->scrollToItem(row);
        const QRect rect = list->visualItemRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
    };
    const auto openMenu = [&] {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), list->viewport()->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(list->viewport(), &e);
        Control<QMenu>(w, "mnuObject")->hide();
    };
    pick(QStringLiteral("t"));
    openMenu();
    EXPECT_FALSE(comment->isEnabled());
    pick(QStringLiteral("pr"));
    openMenu();
    EXPECT_TRUE(comment->isEnabled());

    // "表・列" stands right before 権限, the main window's own command.
    const QList<QAction*> items = Control<QMenu>(w, "mnuObject")->actions();
    const qsizetype grant = items.indexOf(Control<QAction>(w, "actGrant"));
    ASSERT_GT(grant, 0);
    EXPECT_EQ(items.at(grant - 1), m_main->FindAction(QStringLiteral("actViewField")));
    EXPECT_EQ(items.at(grant - 1)->text(), QStringLiteral("表・列"));

    // Another connection window in front, then this one activated again: the menu is brought
    // up to date on activation, without a click into the list.
    TfrmObject* other = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_database,
                                           QStringLiteral("utf8mb4"), 0x00FFC0C0, {});
    ASSERT_NE(other, nullptr);
    list->clearSelection();
    EXPECT_TRUE(comment->isEnabled());
    auto* mdi = m_main->findChild<QMdiArea*>(QStringLiteral("mdiMain"));
    ASSERT_NE(mdi, nullptr);
    mdi->setActiveSubWindow(w->SubWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !comment->isEnabled(); }, 20000)) << "waited for: !comment->isEnabled()";
}

TEST_F(Issue56ObjectWindows, ConnectionComboTakesTheColourOfTheActivatedWindow)
{
    TfrmObject* first = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_database,
                                           QStringLiteral("utf8mb4"), 0x00E0FFFF, {});
    TfrmObject* second = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_db2,
                                            QStringLiteral("utf8mb4"), 0x00B9DAFF, {});
    ASSERT_TRUE(first && second);
    auto* combo = Control<QComboBox>(m_main.get(), "cmbDBName");
    auto* mdi = m_main->findChild<QMdiArea*>(QStringLiteral("mdiMain"));
    ASSERT_NE(mdi, nullptr);
    const auto background = [&] { return combo->palette().color(QPalette::Button); };
    const QColor firstColour = ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(first->MYSID()));
    const QColor secondColour = ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(second->MYSID()));
    ASSERT_NE(firstColour, secondColour);
    EXPECT_EQ(background(), secondColour);
    mdi->setActiveSubWindow(first->SubWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->currentText() == first->DisplayName(); }, 20000)) << "waited for: combo->currentText() == first->DisplayName()";
    EXPECT_EQ(background(), firstColour);
    mdi->setActiveSubWindow(second->SubWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->currentText() == second->DisplayName(); }, 20000)) << "waited for: combo->currentText() == second->DisplayName()";
    EXPECT_EQ(background(), secondColour);
}

}  // namespace
