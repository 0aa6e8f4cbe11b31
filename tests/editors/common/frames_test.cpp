// The privilege and cross-reference frames against the sandbox, driven by clicks: privileges
// edited in the frame, compiled and read back from the catalog; the trees of a trigger and a
// procedure; opening an index node.
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "editors/common/rcross.h"
#include "editors/common/rgrant.h"
#include "editors/table/ftable.h"
#include "support/control.h"
#include "ui/vlchklst.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <functional>

// Drives the grant and cross-reference frames in real windows over a live server, then checks what
// the widgets show and, where privileges change, what the catalog holds afterwards. The fixture
// supplies three accounts and an object window, puts bare frames into forms of a chosen object
// type, and turns rows and check boxes into mouse clicks. A case first creates its objects by SQL,
// then loads a frame with ShowData or opens the table window, and finds the widgets by object
// name. The cross-reference cases set the global CrossLevel before loading, because the depth of
// the trees depends on it.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

using testsupport::Control;

// The accounts of the issue: a quote, a backtick and the any-host "%". Each process has its
// own, named with its number: cases run side by side, each making and dropping them.
const QString kPid = QString::number(QCoreApplication::applicationPid());
// Bare user names, as the privilege list and the catalog show them. With process id 4711 this one
// is o'neil4711, while kOneil below is the same account written as an SQL literal with its host.
const QString kOneilUser = QStringLiteral("o'neil") + kPid;
const QString kBqUser = QStringLiteral("b`q") + kPid;
const QString kUUser = QStringLiteral("u") + kPid;
// The inner quote is doubled because the name stands inside an SQL string. The % of the host
// survives arg(), which replaces a percent sign only when a digit follows it.
const QString kOneil = QStringLiteral("'o''neil%1'@'10.0.0.%'").arg(kPid);
// A backtick needs no escape between single quotes.
const QString kBq = QStringLiteral("'b`q%1'@'localhost'").arg(kPid);
const QString kU = QStringLiteral("'u%1'@'%'").arg(kPid);

// Fixture for the frame cases: the base class brings the server and the main window, this one adds
// the accounts, an owner window and the click helpers.
class FrameTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be asked for here before the server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // "or replace" also resets an account left behind by a broken-off run with the same
        // process id, so a case starts from accounts without privileges.
        for (const QString& a : {kOneil, kBq, kU})
            Admin(QStringLiteral("create or replace user ") + a);
        TfrmTable::Register();
        m_owner = OpenWindow();
        // A fatal failure in SetUp keeps the test body from running, so the cases use m_owner
        // without checking it.
        ASSERT_NE(m_owner, nullptr);
    }
    void TearDown() override
    {
        // Accounts belong to the server and not to a database, so dropping the test database would
        // leave them behind. TearDown also runs after a skipped or failed SetUp, hence the test
        // for an open connection and the "if exists".
        for (const QString& a : {kOneil, kBq, kU})
            if (m_admin.isOpen())
                Admin(QStringLiteral("drop user if exists ") + a);
        ObjectWindowTest::TearDown();
    }

    // A window of the given object type holding a frame, as the routine and trigger windows do.
    template <class Frame>
    Frame* Host(int ObjType)
    {
        auto* form = new TvlForm(m_owner);
        // ShowData gets just a database and a name, so the form's type is what tells a frame
        // whether "same" means the procedure or the function. It is set before the frame is built.
        form->SetObjType(ObjType);
        auto* frame = new Frame(form, form);
        (new QVBoxLayout(form))->addWidget(frame);
        form->resize(900, 500);
        form->show();
        // Lets the show and layout events run, so that item rectangles are valid when a case
        // computes its click positions.
        QApplication::processEvents();
        // The caller gets the frame alone, so the form that holds it is kept here.
        m_hosts.emplace_back(form);
        return frame;
    }

    // An account is user plus host, so both columns must match exactly. Returns null when the
    // account is not listed, which ClickRow reports as a failure.
    static QTreeWidgetItem* Row(TvlListView* List, const QString& User, const QString& Host)
    {
        for (int r = 0; r < List->topLevelItemCount(); ++r)
            if (List->topLevelItem(r)->text(0) == User && List->topLevelItem(r)->text(1) == Host)
                return List->topLevelItem(r);
        return nullptr;
    }

    // A click on the row, with Ctrl to add it to the selection.
    static void ClickRow(TvlListView* List, QTreeWidgetItem* Item, bool Add)
    {
        // A fatal assertion leaves this helper but not the calling case, which goes on with the
        // selection unchanged.
        ASSERT_NE(Item, nullptr);
        // The rectangle is in viewport coordinates and can be clicked only once the row is
        // scrolled into view.
        List->scrollToItem(Item);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, Add ? Qt::ControlModifier : Qt::NoModifier,
                          List->visualItemRect(Item).center());
        // Inside the MDI area the click does not always reach the list under offscreen.
        if (!Add && List->selectedItems() != QList<QTreeWidgetItem*>{Item})
            List->clearSelection();
        // Makes up for a click that missed. Selecting in code emits the same selection signal as a
        // click, so the frame still learns of it; with Add the rows selected before stay selected.
        if (!Item->isSelected())
            Item->setSelected(true);
    }

    // A row carries two boxes side by side at its left edge: the privilege, then its grant option.
    // The click goes to the middle of one of them: with a CheckWidth of 16 that is 8 pixels from
    // the left for the privilege and 16 + 8 = 24 for the option.
    static void ClickBox(TvlCheckListBox* List, int Index, bool Option)
    {
        List->scrollToItem(List->item(Index));
        const QRect r = List->visualItemRect(List->item(Index));
        const int cw = List->CheckWidth();
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                          QPoint(r.left() + (Option ? cw : 0) + cw / 2, r.center().y()));
    }

    // Position of a privilege in the list for an object type. It is the row in chkGrant and, after
    // the user and host columns, column 2 + Index in lstGrant. An unknown name gives -1, which no
    // caller checks for.
    static int Index(int Level, const char* Privilege)
    {
        const auto& list = GrantPrivileges(Level);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Name == QLatin1String(Privilege))
                return int(i);
        return -1;
    }

    // Flattens a result for comparison in one string: cells joined by |, rows by a line feed, none
    // after the last row. SQL NULL becomes the word NULL and so differs from an empty cell; an
    // empty result gives an empty string.
    QString Rows(const QString& Sql)
    {
        QStringList out;
        for (const auto& row : Server().Query(Sql)) {
            QStringList cells;
            for (const auto& c : row)
                cells << c.value_or(QStringLiteral("NULL"));
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }

    // Clicks reach only a shown window; the first activation's logon dialog is cancelled.
    void ShowMain()
    {
        // A window already shown is left as it is, so the logon dialog is not expected a second
        // time.
        if (!m_main->isVisible()) {
            m_main->resize(1300, 900);
            ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        }
    }

    // Exec hands back the error text, empty on success. A failing statement marks the case as
    // failed and names itself, but the case goes on.
    void Db(const QString& Sql)
    {
        const QString error = Server().Exec(Sql);
        EXPECT_TRUE(error.isEmpty()) << Sql.toStdString() << ": " << error.toStdString();
    }

    std::string RowsS(const QString& Sql) { return Rows(Sql).toStdString(); }

    TfrmObject* m_owner = nullptr;
    std::vector<std::unique_ptr<TvlForm>> m_hosts;
};

// Covers the full round: grants made by SQL, shown in the window, changed by clicks on one and on
// several accounts, compiled, and compared with information_schema and the reloaded list.
TEST_F(FrameTest, Issue43_TablePrivilegesEditedCompiledAndReadBack)
{
    G_Option.ShowDDL = false;
    G_Option.CloseDDL = true;
    Db(QStringLiteral("create table t (a int)"));
    Db(QStringLiteral("grant select on t to ") + kU);
    Db(QStringLiteral("grant select, update on t to ") + kOneil + QStringLiteral(" with grant option"));
    TfrmTable* window = TfrmTable::Create(*m_owner, m_database, QStringLiteral("t"), omGrant, 0);
    ASSERT_NE(window, nullptr);
    ShowMain();
    // The sub-window is enlarged and its events handled before the first click position is
    // computed.
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->resize(1100, 700);
    QApplication::processEvents();
    auto* list = Control<TvlListView>(window, "lstGrant");
    auto* checks = Control<TvlCheckListBox>(window, "chkGrant");
    // Only the accounts holding a privilege on the table are shown at first.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // With no account selected there is nothing the boxes could apply to.
    EXPECT_FALSE(checks->isEnabled());
    // A cell shows G for a privilege held with the grant option, * for one held without it, and is
    // empty when the account does not hold it.
    EXPECT_EQ(Row(list, kOneilUser, "10.0.0.%")->text(2 + Index(otTable, "SELECT")), "G");

    // The whole list; b`q gets INSERT.
    QTest::mouseClick(Control<TvlRadioGroup>(window, "rdoShowMode")->Button(1), Qt::LeftButton);
    // b`q holds nothing on the table, so its row exists only in the whole list.
    ASSERT_NE(Row(list, kBqUser, "localhost"), nullptr);
    ClickRow(list, Row(list, kBqUser, "localhost"), false);
    ClickBox(checks, Index(otTable, "INSERT"), false);
    // u and o'neil together: SELECT held by both (greyed option), UPDATE by one (greyed).
    ClickRow(list, Row(list, kUUser, "%"), false);
    // The Ctrl click keeps u selected, and the boxes now show the two accounts combined.
    ClickRow(list, Row(list, kOneilUser, "10.0.0.%"), true);
    EXPECT_EQ(checks->StateL(Index(otTable, "SELECT")), cbChecked);
    EXPECT_EQ(checks->StateR(Index(otTable, "SELECT")), cbGrayed);
    EXPECT_EQ(checks->StateL(Index(otTable, "UPDATE")), cbGrayed);
    // Neither account holds DELETE yet, so one click on the privilege box gives it to both.
    ClickBox(checks, Index(otTable, "DELETE"), false);
    // o'neil alone loses SELECT.
    ClickRow(list, Row(list, kOneilUser, "10.0.0.%"), false);
    ClickBox(checks, Index(otTable, "SELECT"), false);
    EXPECT_TRUE(window->Modified());

    Control<QAction>(window, "actCompile")->trigger();
    // The server keeps the grant option once per account and table, not per privilege. So o'neil's
    // new DELETE reads YES although its option box was never clicked, while u's reads NO. The
    // grantee column shows the quote in o'neil undoubled, which is why the bare names are filled
    // in.
    EXPECT_EQ(Rows(QStringLiteral("select grantee, privilege_type, is_grantable from information_schema.table_privileges "
                                  "where table_schema = database() order by 1, 2")),
              QStringLiteral("'%1'@'localhost'|INSERT|NO\n"
                             "'%2'@'10.0.0.%'|DELETE|YES\n"
                             "'%2'@'10.0.0.%'|UPDATE|YES\n"
                             "'%3'@'%'|DELETE|NO\n"
                             "'%3'@'%'|SELECT|NO")
                  .arg(kBqUser, kOneilUser, kUUser));
    // The reload shows the new state.
    EXPECT_EQ(Row(list, kOneilUser, "10.0.0.%")->text(2 + Index(otTable, "SELECT")), "");
    EXPECT_EQ(Row(list, kOneilUser, "10.0.0.%")->text(2 + Index(otTable, "DELETE")), "G");
}

// Procedures and functions have separate name spaces, so both can be called "same". Each frame
// must show and change the privileges of its own kind of routine.
TEST_F(FrameTest, Issue43_ProcedureAndFunctionOfOneNameKeepTheirOwnPrivileges)
{
    Db(QStringLiteral("create procedure same() begin end"));
    Db(QStringLiteral("create function same() returns int return 1"));
    Db(QStringLiteral("grant execute on procedure same to ") + kOneil);
    Db(QStringLiteral("grant execute, alter routine on function same to ") + kBq + QStringLiteral(" with grant option"));

    TfraGrant* proc = Host<TfraGrant>(otProcedure);
    proc->ShowData(m_database, QStringLiteral("same"));
    auto* procList = Control<TvlListView>(proc, "lstGrant");
    ASSERT_EQ(procList->topLevelItemCount(), 1);
    EXPECT_EQ(procList->topLevelItem(0)->text(0), kOneilUser);
    // Column 2 is EXECUTE, held without the option; column 3 is ALTER ROUTINE, not held.
    EXPECT_EQ(procList->topLevelItem(0)->text(2), "*");
    EXPECT_EQ(procList->topLevelItem(0)->text(3), "");

    TfraGrant* func = Host<TfraGrant>(otFunction);
    func->ShowData(m_database, QStringLiteral("same"));
    auto* funcList = Control<TvlListView>(func, "lstGrant");
    ASSERT_EQ(funcList->topLevelItemCount(), 1);
    EXPECT_EQ(funcList->topLevelItem(0)->text(0), kBqUser);
    EXPECT_EQ(funcList->topLevelItem(0)->text(2), "G");
    EXPECT_EQ(funcList->topLevelItem(0)->text(3), "G");

    // o'neil's procedure privilege gets the grant option on ALTER ROUTINE (which checks it too);
    // b`q loses the function's grant option.
    ClickRow(procList, procList->topLevelItem(0), false);
    ClickBox(Control<TvlCheckListBox>(proc, "chkGrant"), 1, true);
    ClickRow(funcList, funcList->topLevelItem(0), false);
    // Both privileges showed G, so both option boxes are cleared; the privileges themselves stay,
    // as the expected row for b`q shows.
    ClickBox(Control<TvlCheckListBox>(func, "chkGrant"), 0, true);
    ClickBox(Control<TvlCheckListBox>(func, "chkGrant"), 1, true);
    QStringList lines;
    proc->GetSource(lines);
    // Adds to the lines of the first frame, so one ExecuteSQL call carries the changes of both.
    func->GetSource(lines);
    m_owner->ExecuteSQL(lines, false);
    // proc_priv has a single Grant flag for the whole routine: o'neil's row gains Alter Routine
    // and Grant, and b`q's loses just Grant.
    EXPECT_EQ(Rows(QStringLiteral("select user, host, routine_type, proc_priv from mysql.procs_priv "
                                  "where db = database() order by 1, 3")),
              QStringLiteral("%1|localhost|FUNCTION|Execute,Alter Routine\n"
                             "%2|10.0.0.%|PROCEDURE|Execute,Alter Routine,Grant")
                  .arg(kBqUser, kOneilUser));
}

TEST_F(FrameTest, Issue43_CrossReferenceOfTriggerAndProcedure)
{
    // Key kb has two columns, which the catalog lists as two rows; the tree must still show it as
    // one node.
    Db(QStringLiteral("create table t2 (a int primary key, b int, key kb (b, a))"));
    Db(QStringLiteral("create trigger trg before insert on t2 for each row set new.b = 1"));
    Db(QStringLiteral("create procedure p() begin end"));
    // Two levels below the root: the trigger's table, then the indexes of that table.
    G_Option.CrossLevel = 2;
    TfraCross* cross = Host<TfraCross>(otTrigger);
    cross->ShowData(m_database, QStringLiteral("trg"));
    auto* left = Control<TvlTreeView>(cross, "lstTree1");
    auto* right = Control<TvlTreeView>(cross, "lstTree2");
    ASSERT_EQ(left->topLevelItemCount(), 1);
    QTreeWidgetItem* root = left->topLevelItem(0);
    EXPECT_EQ(root->text(0), m_database + QStringLiteral(".trg"));
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem* table = root->child(0);
    EXPECT_EQ(table->text(0), m_database + QStringLiteral(".t2"));
    ASSERT_EQ(table->childCount(), 2);
    QStringList indexes{table->child(0)->text(0), table->child(1)->text(0)};
    // Sorted so that the check does not depend on the order of the nodes; capitals sort first,
    // hence PRIMARY before kb.
    indexes.sort();
    EXPECT_EQ(indexes, QStringList({m_database + ".PRIMARY", m_database + ".kb"}));
    // The second tree holds what uses the object. Nothing uses a trigger, so it has the root
    // alone.
    EXPECT_EQ(right->topLevelItemCount(), 1);
    EXPECT_EQ(right->topLevelItem(0)->childCount(), 0);

    // One level less: the table without its indexes, after the reload button.
    G_Option.CrossLevel = 1;
    QTest::mouseClick(Control<QAbstractButton>(cross, "btnReload"), Qt::LeftButton);
    ASSERT_EQ(left->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(left->topLevelItem(0)->child(0)->childCount(), 0);

    // With the table toggle up the table is neither shown nor followed.
    QTest::mouseClick(Control<QAbstractButton>(cross, "btnTree1Table"), Qt::LeftButton);
    // The toggle by itself leaves the loaded tree alone; it takes effect with the next reload.
    EXPECT_EQ(left->topLevelItem(0)->childCount(), 1);
    QTest::mouseClick(Control<QAbstractButton>(cross, "btnReload"), Qt::LeftButton);
    EXPECT_EQ(left->topLevelItem(0)->childCount(), 0);

    TfraCross* proc = Host<TfraCross>(otProcedure);
    proc->ShowData(m_database, QStringLiteral("p"));
    for (const char* tree : {"lstTree1", "lstTree2"}) {
        auto* t = Control<TvlTreeView>(proc, tree);
        ASSERT_EQ(t->topLevelItemCount(), 1);
        // An empty body refers to nothing, and nothing calls p, so both trees end at the root.
        EXPECT_EQ(t->topLevelItem(0)->childCount(), 0);
    }
}

// Each node of a tree as "  …name(type)", indented by its level.
QStringList TreeLines(QTreeWidget* Tree)
{
    QStringList lines;
    // A std::function, because the lambda has to call itself by name. It writes a node before its
    // children, so the order of the lines and their indent describe the whole tree.
    const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* Node, int Level) {
        lines << QString(Level * 2, u' ') + Node->text(0) + QStringLiteral("(%1)").arg(Node->data(0, Qt::UserRole).toInt());
        for (int i = 0; i < Node->childCount(); ++i)
            walk(Node->child(i), Level + 1);
    };
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        walk(Tree->topLevelItem(i), 0);
    return lines;
}

// On this server (no usage tables) the trees come from the stored definitions: a view's tables,
// views and functions at any depth of its joins, and what reads a table, a view or a function,
// in a second database; the login database's objects of the same names stay out.
TEST_F(FrameTest, Issue123_CrossReferenceFromStoredDefinitions)
{
    const QString x = m_database + QStringLiteral("_x");
    Db(QStringLiteral("create database `%1`").arg(x));
    // The base fixture does not know of this database. The guard drops it on leaving the case,
    // also when a fatal assertion returns early.
    const auto drop = qScopeGuard([&] { Db(QStringLiteral("drop database `%1`").arg(x)); });
    // The same names go into both databases, so a lookup that ignored the schema would add nodes
    // of the wrong one.
    for (const QString& db : {x, m_database}) {
        Db(QStringLiteral("create table `%1`.a (id int)").arg(db));
        Db(QStringLiteral("create table `%1`.b (id int)").arg(db));
        Db(QStringLiteral("create table `%1`.c (id int)").arg(db));
        Db(QStringLiteral("create function `%1`.fn(n int) returns int deterministic return n").arg(db));
    }
    // Hides its sources in several ways: b stands under the alias q inside a bracketed join, and
    // fn appears only in the select list.
    Db(QStringLiteral("create view `%1`.v1 as select `%1`.fn(a.id) as k from `%1`.a join (`%1`.b as q join `%1`.c "
                      "on q.id = c.id) on a.id = q.id").arg(x));
    // Reads a twice over, directly and through v1, so a is expected at two levels of v2's tree.
    Db(QStringLiteral("create view `%1`.v2 as select w.k from `%1`.v1 as w, `%1`.a").arg(x));
    Db(QStringLiteral("create trigger `%1`.tr before insert on `%1`.a for each row set new.id = 1").arg(x));
    Db(QStringLiteral("create view `%1`.v1 as select a.id from `%1`.a join `%1`.b join `%1`.c").arg(m_database));
    // One level more than the deepest chain here, so nothing is missing merely because the depth
    // ran out.
    G_Option.CrossLevel = 3;
    const QString d = x + u'.';

    TfraCross* view = Host<TfraCross>(otView);
    view->ShowData(x, QStringLiteral("v2"));
    // The number in brackets is the node's type: 46 table, 48 view, 53 function, 58 trigger.
    EXPECT_EQ(TreeLines(Control<TvlTreeView>(view, "lstTree1")),
              (QStringList{d + "v2(48)", "  " + d + "v1(48)", "    " + d + "a(46)", "    " + d + "b(46)",
                           "    " + d + "c(46)", "    " + d + "fn(53)", "  " + d + "a(46)"}));
    EXPECT_EQ(TreeLines(Control<TvlTreeView>(view, "lstTree2")), QStringList{d + "v2(48)"});

    TfraCross* table = Host<TfraCross>(otTable);
    table->ShowData(x, QStringLiteral("a"));
    // Read from the table upwards: v1 uses a and v2 uses v1, but v2 also uses a itself and so
    // appears a second time directly under the root, followed by the trigger on a.
    EXPECT_EQ(TreeLines(Control<TvlTreeView>(table, "lstTree2")),
              (QStringList{d + "a(46)", "  " + d + "v1(48)", "    " + d + "v2(48)", "  " + d + "v2(48)",
                           "  " + d + "tr(58)"}));

    TfraCross* function = Host<TfraCross>(otFunction);
    function->ShowData(x, QStringLiteral("fn"));
    EXPECT_EQ(TreeLines(Control<TvlTreeView>(function, "lstTree2")),
              (QStringList{d + "fn(53)", "  " + d + "v1(48)", "    " + d + "v2(48)"}));
}

TEST_F(FrameTest, Issue43_DoubleClickOnIndexNodeOpensIndexWindowOnItsTable)
{
    Db(QStringLiteral("create table t3 (a int, key ka (a))"));
    Db(QStringLiteral("create trigger trg3 before insert on t3 for each row set new.a = 1"));
    std::vector<TObjectWindowArgs> opened;
    TObjectWindowClass fake;
    // Stands in for the real windows: it records the arguments it is called with and makes no
    // window.
    fake.Create = [&opened](TfrmObject&, const TObjectWindowArgs& Args) -> QWidget* {
        opened.push_back(Args);
        return nullptr;
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmIndex"), fake);
    RegisterObjectWindowClass(QStringLiteral("TfrmTrigger"), fake);
    G_Option.CrossLevel = 2;
    TfraCross* cross = Host<TfraCross>(otTrigger);
    cross->ShowData(m_database, QStringLiteral("trg3"));
    auto* left = Control<TvlTreeView>(cross, "lstTree1");
    // Trigger, table, index: this node exists only because CrossLevel is 2.
    QTreeWidgetItem* index = left->topLevelItem(0)->child(0)->child(0);
    ASSERT_NE(index, nullptr);
    // The pop-up's open command, which the double click also runs.
    left->setFocus();
    left->setCurrentItem(index);
    // The command acts on the current item, so the index is made current first and the root
    // trigger after it.
    Control<QAction>(cross, "popOpen")->trigger();
    left->setCurrentItem(left->topLevelItem(0));
    Control<QAction>(cross, "popOpen")->trigger();
    UnregisterObjectWindowClass(QStringLiteral("TfrmIndex"));
    UnregisterObjectWindowClass(QStringLiteral("TfrmTrigger"));
    // Fatal, because the lines below index into the vector.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].ObjectType, otIndex);
    EXPECT_EQ(opened[0].Database, m_database);
    EXPECT_EQ(opened[0].ObjectName, "ka");
    // An index name is unique only within its table, so the table has to travel with it; the
    // node's own text gives just the database and ka.
    EXPECT_EQ(opened[0].TableName, "t3");
    EXPECT_EQ(opened[1].ObjectType, otTrigger);
    EXPECT_EQ(opened[1].ObjectName, "trg3");
}

}  // namespace
