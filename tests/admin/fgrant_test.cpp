// The object-privilege window against the sandbox, opened from the object list's "権限(&G)" on
// objects of a database other than the login one and driven by clicks and keys: the boxes of one
// account over one and two tables, executions that grant, revoke and take the grant option away,
// a procedure's grant rows revoked with the Delete key, account names holding "'" and "@", and
// the selection read again on each activation.
#include "connections/fobjectfixture.h"
#include "connections/logonsupport.h"

#include "admin/fgrant.h"
#include "admin/fuser.h"
#include "core/granthook.h"
#include "core/vloption.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlchklst.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

using testsupport::Control;

namespace {

constexpr int kAlterRoutine = 1;
constexpr int kExecute = 6;
constexpr int kInsert = 8;
constexpr int kSelect = 10;
constexpr int kUpdate = 13;

class GrantWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // As the program does at start: the connection window's command follows the hook.
        TfrmGrant::Register();
        TfrmUser::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ShowEveryNode();
        G_Option.UseUpperName = false;
        m_db2 = m_database + QStringLiteral("_g");
        CreateDatabase(m_db2);
        m_prefix = QStringLiteral("vlm_gr_%1_").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
    }

    void TearDown() override
    {
        if (m_main)
            CloseConnectionWindows();
        m_accounts.clear();
        ObjectWindowTest::TearDown();
    }

    // A scratch account named m_prefix + Name at Host.
    const logontest::ScratchAccount& Account(const QString& Name, const QString& Host)
    {
        m_accounts.push_back(std::make_unique<logontest::ScratchAccount>(QStringLiteral("pw-71"), Host, m_prefix + Name));
        EXPECT_TRUE(m_accounts.back()->Ok()) << m_accounts.back()->Error().toStdString();
        return *m_accounts.back();
    }

    QString Literal(const QString& Value) const { return QString::fromUtf8(m_admin.quoteText(Value)); }
    QString AccountOf(const logontest::ScratchAccount& A) const { return Literal(A.User()) + u'@' + Literal(A.Host()); }

    // Every line of SHOW GRANTS for the account, joined by "\n".
    QString ShowGrants(const logontest::ScratchAccount& A)
    {
        auto ds = m_admin.openDataSet(QStringLiteral("show grants for ") + AccountOf(A));
        QStringList lines;
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            lines << ds->value(r, 0).toString();
        return lines.join(u'\n');
    }

    QString ProcPriv(const logontest::ScratchAccount& A, const QString& Routine)
    {
        return AdminValue(QStringLiteral("select Proc_priv from mysql.procs_priv where Db = %1 and Routine_name = %2 and User = %3 and Host = %4")
                              .arg(Literal(m_db2), Literal(Routine), Literal(A.User()), Literal(A.Host())));
    }

    TvlListView* Objects() { return Control<TvlListView>(m_owner, "lstObject"); }

    // Lists the objects of the node Type of the second database and clicks the rows named (the
    // first plainly, the others with Ctrl).
    void SelectObjects(const QString& Type, const QStringList& Names)
    {
        ShowNode(m_owner, {m_db2, Type});
        TvlListView* list = Objects();
        bool first = true;
        for (const QString& name : Names) {
            const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly, 0);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            list->scrollToItem(found.first());
            const QRect rect = list->visualItemRect(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              rect.topLeft() + QPoint(12, rect.height() / 2));
            first = false;
        }
        ASSERT_EQ(list->selectedItems().size(), Names.size());
    }

    // Opens the object list's menu with a right click; the command "権限(&G)" as it stands then.
    QAction* GrantCommand()
    {
        QWidget* viewport = Objects()->viewport();
        const QPoint at(4, 4);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        EXPECT_TRUE(Control<QMenu>(m_owner, "mnuObject")->isVisible());
        return Control<QAction>(m_owner, "actGrant");
    }

    // Chooses "権限(&G)" from the menu by its key; the window it opened.
    TfrmGrant* OpenGrant()
    {
        QAction* command = GrantCommand();
        EXPECT_TRUE(command->isEnabled());
        QTest::keyClick(Control<QMenu>(m_owner, "mnuObject"), Qt::Key_G);
        return m_main->findChild<TfrmGrant*>();
    }

    static QTreeWidgetItem* UserRow(TfrmGrant* W, const QString& User, const QString& Host)
    {
        auto* list = Control<TvlListView>(W, "lstUser");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == User && list->topLevelItem(i)->text(1) == Host)
                return list->topLevelItem(i);
        return nullptr;
    }

    static void SelectAccount(TfrmGrant* W, const logontest::ScratchAccount& A)
    {
        QTreeWidgetItem* row = UserRow(W, A.User(), A.Host());
        ASSERT_NE(row, nullptr) << A.User().toStdString();
        auto* list = Control<TvlListView>(W, "lstUser");
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        ASSERT_TRUE(row->isSelected());
    }

    // "L" or "R" state of a privilege as a letter: "-" unchecked, "X" checked, "?" greyed, and
    // "off" when the box cannot be used.
    static QString Box(TfrmGrant* W, int Index, bool Right)
    {
        auto* list = Control<TvlCheckListBox>(W, "chkGrant");
        if (!(Right ? list->ItemEnabledR(Index) : list->ItemEnabledL(Index)))
            return QStringLiteral("off");
        switch (Right ? list->StateR(Index) : list->StateL(Index)) {
        case cbChecked: return QStringLiteral("X");
        case cbGrayed: return QStringLiteral("?");
        default: return QStringLiteral("-");
        }
    }
    static QString Boxes(TfrmGrant* W, int Index) { return Box(W, Index, false) + u'/' + Box(W, Index, true); }

    static void ClickBox(TfrmGrant* W, int Index, bool Right)
    {
        auto* list = Control<TvlCheckListBox>(W, "chkGrant");
        list->scrollToItem(list->item(Index));
        const QRect r = list->visualItemRect(list->item(Index));
        const int cw = list->CheckWidth();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + cw / 2 + (Right ? cw : 0), r.center().y()));
    }

    // The grant list's rows of this test's accounts: user, host, privilege, GRANT, object.
    QStringList GrantRows(TfrmGrant* W)
    {
        auto* list = Control<TvlListView>(W, "lstGrant");
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            if (!row->text(0).startsWith(m_prefix))
                continue;
            rows << QStringList{row->text(0).mid(m_prefix.size()), row->text(1), row->text(2), row->text(3), row->text(4)}.join(u'|');
        }
        rows.sort();
        return rows;
    }

    // Clicks 実行 and answers its dialogs with Buttons in turn; their texts.
    static QStringList Execute(TfrmGrant* W, const QStringList& Buttons)
    {
        testsupport::DialogAnswers answers(Buttons);
        QTest::mouseClick(Control<QToolButton>(W, "btnExec"), Qt::LeftButton);
        EXPECT_EQ(answers.Answered(), Buttons.size());
        return answers.Texts;
    }

    // Clicks the grant-list rows of (user without prefix, privilege), the first plainly, then
    // presses Delete and answers with Buttons; the dialogs' texts.
    QStringList RevokeRows(TfrmGrant* W, const QList<QPair<QString, QString>>& Rows, const QStringList& Buttons)
    {
        auto* list = Control<TvlListView>(W, "lstGrant");
        bool first = true;
        for (const auto& [user, privilege] : Rows) {
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == m_prefix + user && list->topLevelItem(i)->text(2) == privilege)
                    found = list->topLevelItem(i);
            EXPECT_NE(found, nullptr) << user.toStdString() << " " << privilege.toStdString();
            if (!found)
                return {};
            list->scrollToItem(found);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              list->visualItemRect(found).center());
            first = false;
        }
        testsupport::DialogAnswers answers(Buttons);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(answers.Answered(), Buttons.size());
        return answers.Texts;
    }

    TfrmObject* m_owner = nullptr;
    QString m_db2;
    QString m_prefix;
    std::vector<std::unique_ptr<logontest::ScratchAccount>> m_accounts;
};

TEST_F(GrantWindowTest, Issue71_OneTableShowsTheAccountsBoxesAndItsGrants)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& a = Account(QStringLiteral("one"), QStringLiteral("%"));
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("grant select on %1.t1 to %2 with grant option").arg(Quoted(m_db2), AccountOf(a)));
    SelectObjects(QStringLiteral("TABLE"), {QStringLiteral("t1")});

    {
        // Without the window's hook the command cannot act, so it is disabled.
        const auto hook = G_OpenGrantWindow;
        G_OpenGrantWindow = nullptr;
        EXPECT_FALSE(GrantCommand()->isEnabled());
        Control<QMenu>(m_owner, "mnuObject")->close();
        G_OpenGrantWindow = hook;
    }

    TfrmGrant* w = OpenGrant();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("権限付与 - ") + m_owner->DisplayName());
    EXPECT_FALSE(Control<QAction>(w, "actExec")->isEnabled());
    // The logged-in account is there with its own picture.
    EXPECT_NE(UserRow(w, QStringLiteral("root"), QStringLiteral("localhost")), nullptr);
    EXPECT_EQ(GrantRows(w), QStringList{QStringLiteral("one|%|SELECT|YES|") + m_db2 + QStringLiteral(".t1")});

    SelectAccount(w, a);
    EXPECT_TRUE(Control<QAction>(w, "actExec")->isEnabled());
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("X/X"));
    EXPECT_EQ(Boxes(w, kInsert), QStringLiteral("-/-"));
    EXPECT_EQ(Boxes(w, kAlterRoutine), QStringLiteral("off/off"));
    EXPECT_EQ(Boxes(w, kExecute), QStringLiteral("off/off"));
    EXPECT_FALSE(w->Modified());

    // A second "権限(&G)" brings the open window forward instead of making another.
    EXPECT_EQ(OpenGrant(), w);
    EXPECT_EQ(m_main->findChildren<TfrmGrant*>().size(), 1);

    // A double click opens the account in its editor.
    auto* users = Control<TvlListView>(w, "lstUser");
    QTreeWidgetItem* row = UserRow(w, a.User(), a.Host());
    ASSERT_NE(row, nullptr);
    QTest::mouseDClick(users->viewport(), Qt::LeftButton, {}, users->visualItemRect(row).center());
    auto* editor = m_main->findChild<TfrmUser*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Definition().User, a.User());
    EXPECT_EQ(editor->Definition().Host, a.Host());
}

TEST_F(GrantWindowTest, Issue71_TwoTablesGreyRevokeStopsAtTheServersErrorAndGrantReachesBoth)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& a = Account(QStringLiteral("two"), QStringLiteral("%"));
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("create table %1.t2 (a int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("grant select on %1.t1 to %2").arg(Quoted(m_db2), AccountOf(a)));
    SelectObjects(QStringLiteral("TABLE"), {QStringLiteral("t1"), QStringLiteral("t2")});
    TfrmGrant* w = OpenGrant();
    ASSERT_NE(w, nullptr);
    SelectAccount(w, a);
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("?/-"));

    // Greyed, checked, unchecked: the revoke on t1 runs, the one on t2 has nothing to revoke.
    ClickBox(w, kSelect, false);
    ClickBox(w, kSelect, false);
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("-/-"));
    EXPECT_TRUE(w->Modified());
    const QStringList texts = Execute(w, {QStringLiteral("Yes"), QStringLiteral("OK")});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("権限を付与しますか？")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("There is no such grant defined"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("t2"))) << texts[1].toStdString();
    EXPECT_FALSE(ShowGrants(a).contains(QStringLiteral("SELECT ON `%1`.`t1`").arg(m_db2))) << ShowGrants(a).toStdString();
    // The run's progress and its Esc hint leave the status bar with it, refused or done.
    const QString escHint = QStringLiteral("[ESC]キーを押すと処理を中断");
    EXPECT_FALSE(m_main->StatusPanelText(2).contains(escHint)) << m_main->StatusPanelText(2).toStdString();

    // Back to one table with SELECT; a return from the connection window reads it again.
    Admin(QStringLiteral("grant select on %1.t1 to %2").arg(Quoted(m_db2), AccountOf(a)));
    m_main->findChild<QMdiArea*>()->setActiveSubWindow(m_owner->SubWindow());
    m_main->findChild<QMdiArea*>()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Boxes(w, kSelect) == QStringLiteral("?/-"); })) << Boxes(w, kSelect).toStdString();
    ClickBox(w, kSelect, false);
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("X/-"));
    EXPECT_EQ(Execute(w, {QStringLiteral("Yes"), QStringLiteral("OK")}).value(1), QStringLiteral("権限を付与しました。"));
    EXPECT_FALSE(m_main->StatusPanelText(2).contains(escHint)) << m_main->StatusPanelText(2).toStdString();
    const QString grants = ShowGrants(a);
    EXPECT_TRUE(grants.contains(QStringLiteral("GRANT SELECT ON `%1`.`t1`").arg(m_db2))) << grants.toStdString();
    EXPECT_TRUE(grants.contains(QStringLiteral("GRANT SELECT ON `%1`.`t2`").arg(m_db2))) << grants.toStdString();
    EXPECT_FALSE(grants.contains(QStringLiteral("WITH GRANT OPTION"))) << grants.toStdString();
    // Reloaded after the run.
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("X/-"));
    EXPECT_FALSE(w->Modified());
    EXPECT_EQ(GrantRows(w).size(), 2);
}

TEST_F(GrantWindowTest, Issue71_TakingTheGrantOptionAwayKeepsThePrivilege)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& a = Account(QStringLiteral("opt"), QStringLiteral("localhost"));
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("grant select, insert on %1.t1 to %2 with grant option").arg(Quoted(m_db2), AccountOf(a)));
    SelectObjects(QStringLiteral("TABLE"), {QStringLiteral("t1")});
    TfrmGrant* w = OpenGrant();
    ASSERT_NE(w, nullptr);
    SelectAccount(w, a);
    ASSERT_EQ(Boxes(w, kSelect), QStringLiteral("X/X"));
    ASSERT_EQ(Boxes(w, kInsert), QStringLiteral("X/X"));

    // Only the R boxes: the privileges stay, the option goes with the last R.
    ClickBox(w, kSelect, true);
    ClickBox(w, kInsert, true);
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("X/-"));
    EXPECT_EQ(Boxes(w, kInsert), QStringLiteral("X/-"));
    EXPECT_EQ(Execute(w, {QStringLiteral("Yes"), QStringLiteral("OK")}).value(1), QStringLiteral("権限を付与しました。"));
    const QString grants = ShowGrants(a);
    EXPECT_TRUE(grants.contains(QStringLiteral("GRANT SELECT, INSERT ON `%1`.`t1`").arg(m_db2))) << grants.toStdString();
    EXPECT_FALSE(grants.contains(QStringLiteral("WITH GRANT OPTION"))) << grants.toStdString();
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("X/-"));
    EXPECT_EQ(GrantRows(w), QStringList({QStringLiteral("opt|localhost|INSERT|NO|") + m_db2 + QStringLiteral(".t1"),
                                         QStringLiteral("opt|localhost|SELECT|NO|") + m_db2 + QStringLiteral(".t1")}));

    // No is the answer that changes nothing.
    ClickBox(w, kSelect, false);
    EXPECT_EQ(Execute(w, {QStringLiteral("No")}).size(), 1);
    EXPECT_EQ(ShowGrants(a), grants);
    // Closing the changed window asks to execute; No closes it without a statement.
    {
        testsupport::DialogAnswers answers({QStringLiteral("No")});
        QTest::mouseClick(Control<QToolButton>(w, "btnExit"), Qt::LeftButton);
        EXPECT_EQ(answers.Texts.value(0), QStringLiteral("情報が変更されています。コンパイルしますか？"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_main->findChild<TfrmGrant*>() == nullptr; }));
    EXPECT_EQ(ShowGrants(a), grants);
}

TEST_F(GrantWindowTest, Issue71_ProcedureGrantRowsRevokedByDeleteAndAccountsByName)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& a = Account(QStringLiteral("proc"), QStringLiteral("%"));
    Admin(QStringLiteral("create procedure %1.p1() begin end").arg(Quoted(m_db2)));
    Admin(QStringLiteral("grant execute on procedure %1.p1 to %2 with grant option").arg(Quoted(m_db2), AccountOf(a)));
    ASSERT_EQ(ProcPriv(a, QStringLiteral("p1")), QStringLiteral("Execute,Grant"));
    SelectObjects(QStringLiteral("PROCEDURE"), {QStringLiteral("p1")});
    TfrmGrant* w = OpenGrant();
    ASSERT_NE(w, nullptr);
    const QString object = m_db2 + QStringLiteral(".p1");
    EXPECT_EQ(GrantRows(w), QStringList({QStringLiteral("proc|%|EXECUTE|YES|") + object, QStringLiteral("proc|%|GRANT|YES|") + object}));

    const QStringList texts = RevokeRows(w, {{QStringLiteral("proc"), QStringLiteral("GRANT")}}, {QStringLiteral("Yes"), QStringLiteral("OK")});
    EXPECT_TRUE(texts.value(0).contains(QStringLiteral("オブジェクト権限を取り消しますか？")));
    EXPECT_EQ(texts.value(1), QStringLiteral("権限を取り消しました。"));
    EXPECT_EQ(ProcPriv(a, QStringLiteral("p1")), QStringLiteral("Execute"));
    EXPECT_EQ(GrantRows(w), QStringList{QStringLiteral("proc|%|EXECUTE|NO|") + object});

    // The routine boxes on a routine; ALTER ROUTINE granted to the account at host %.
    SelectAccount(w, a);
    EXPECT_EQ(Boxes(w, kExecute), QStringLiteral("X/-"));
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("off/off"));
    ClickBox(w, kAlterRoutine, false);
    EXPECT_EQ(Execute(w, {QStringLiteral("Yes"), QStringLiteral("OK")}).value(1), QStringLiteral("権限を付与しました。"));
    EXPECT_EQ(ProcPriv(a, QStringLiteral("p1")), QStringLiteral("Execute,Alter Routine"));
    EXPECT_EQ(Boxes(w, kAlterRoutine), QStringLiteral("X/-"));
}

TEST_F(GrantWindowTest, Issue71_AccountsHoldingQuoteAndAtAreGrantedAndRevoked)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& quote = Account(QStringLiteral("o'brien"), QStringLiteral("localhost"));
    const logontest::ScratchAccount& at = Account(QStringLiteral("a@b"), QStringLiteral("%"));
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("grant insert on %1.t1 to %2").arg(Quoted(m_db2), AccountOf(at)));
    SelectObjects(QStringLiteral("TABLE"), {QStringLiteral("t1")});
    TfrmGrant* w = OpenGrant();
    ASSERT_NE(w, nullptr);
    const QString object = m_db2 + QStringLiteral(".t1");
    // The user name keeps its "@"; the host is the account's.
    EXPECT_EQ(GrantRows(w), QStringList{QStringLiteral("a@b|%|INSERT|NO|") + object});

    SelectAccount(w, quote);
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("-/-"));
    ClickBox(w, kSelect, false);
    EXPECT_EQ(Execute(w, {QStringLiteral("Yes"), QStringLiteral("OK")}).value(1), QStringLiteral("権限を付与しました。"));
    EXPECT_TRUE(ShowGrants(quote).contains(QStringLiteral("GRANT SELECT ON `%1`.`t1`").arg(m_db2))) << ShowGrants(quote).toStdString();
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("X/-"));
    EXPECT_EQ(GrantRows(w).size(), 2);

    // Both rows at once, each revoked from its own account.
    const QStringList texts = RevokeRows(w, {{QStringLiteral("a@b"), QStringLiteral("INSERT")}, {QStringLiteral("o'brien"), QStringLiteral("SELECT")}},
                                         {QStringLiteral("Yes"), QStringLiteral("OK")});
    EXPECT_EQ(texts.value(1), QStringLiteral("権限を取り消しました。"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.table_privileges where table_schema = %1")
                             .arg(Literal(m_db2))),
              QStringLiteral("0"));
    EXPECT_TRUE(GrantRows(w).isEmpty());
    EXPECT_EQ(Boxes(w, kSelect), QStringLiteral("-/-"));
}

TEST_F(GrantWindowTest, Issue71_ActivationReadsTheConnectionWindowsNewSelection)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& a = Account(QStringLiteral("act_a"), QStringLiteral("%"));
    const logontest::ScratchAccount& b = Account(QStringLiteral("act_b"), QStringLiteral("%"));
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("create table %1.t2 (a int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("grant select on %1.t1 to %2").arg(Quoted(m_db2), AccountOf(a)));
    Admin(QStringLiteral("grant update on %1.t2 to %2").arg(Quoted(m_db2), AccountOf(b)));
    SelectObjects(QStringLiteral("TABLE"), {QStringLiteral("t1")});
    TfrmGrant* w = OpenGrant();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GrantRows(w), QStringList{QStringLiteral("act_a|%|SELECT|NO|") + m_db2 + QStringLiteral(".t1")});
    SelectAccount(w, b);
    EXPECT_EQ(Boxes(w, kUpdate), QStringLiteral("-/-"));

    // A click in the connection window's list makes it the active window and selects t2; a
    // click in the grant window's list brings that back.
    auto* area = m_main->findChild<QMdiArea*>();
    // The menu's pop-up took the activation; clicks focus only in the active window.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    SelectObjects(QStringLiteral("TABLE"), {QStringLiteral("t2")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->activeSubWindow() == m_owner->SubWindow(); }));
    auto* grants = Control<TvlListView>(w, "lstGrant");
    QTest::mouseClick(grants->viewport(), Qt::LeftButton, {}, QPoint(4, grants->viewport()->height() - 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->activeSubWindow() == w->parentWidget(); }));
    const QStringList expected{QStringLiteral("act_b|%|UPDATE|NO|") + m_db2 + QStringLiteral(".t2")};
    EXPECT_TRUE(QTest::qWaitFor([&] { return GrantRows(w) == expected; })) << GrantRows(w).join(u' ').toStdString();
    EXPECT_EQ(Boxes(w, kUpdate), QStringLiteral("X/-"));
    ASSERT_EQ(w->Items().size(), 1u);
    EXPECT_EQ(w->Items().front().Name, QStringLiteral("t2"));
}

}  // namespace
