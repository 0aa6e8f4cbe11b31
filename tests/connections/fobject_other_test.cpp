// The connection window's tree pop-up menu and its remaining object actions, on the sandbox with
// the real object windows: the cross-reference walk, the constraint toggles and the logon to
// another database of the same server (through an SSH tunnel).
#include "connections/fobjectfixture.h"

#include "app/registerwindows.h"
#include "connections/flogon.h"
#include "connections/sshtunnel.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/routine/fsource.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "logonsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

using testsupport::Control;

namespace {

// A point on a row's caption: the row can be wider than the list, its centre out of sight.
QPoint Caption(const QTreeWidget* list, QTreeWidgetItem* row)
{
    const QRect r = list->visualItemRect(row);
    return r.topLeft() + QPoint(12, r.height() / 2);
}

class OtherActions : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ShowEveryNode();
        G_Option.TreeSort = 0;
        m_second = m_database + QStringLiteral("_b");
        CreateDatabase(m_second);
        QString logonText;
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    }

    /// Rows of the object list named Names: a click on the first, Ctrl+clicks on the others
    /// (the clicks also bring the object actions up to date).
    static void Select(TfrmObject* w, const QStringList& names)
    {
        auto* list = Control<TvlListView>(w, "lstObject");
        list->clearSelection();
        bool first = true;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            if (!names.contains(row->text(0)))
                continue;
            list->scrollToItem(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              Caption(list, row));
            first = false;
        }
        ASSERT_EQ(list->selectedItems().size(), names.size());
    }

    /// A right click on a tree node, as the user opens the tree's pop-up menu; the menu stays
    /// open.
    static QMenu* RightClick(TfrmObject* w, QTreeWidgetItem* node)
    {
        auto* tree = Control<QTreeWidget>(w, "lstTree");
        tree->scrollToItem(node);
        const QPoint at = Caption(tree, node);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree->viewport(), &e);
        auto* menu = Control<QMenu>(w, "popTree");
        EXPECT_TRUE(menu->isVisible());
        return menu;
    }

    static bool Shown(QMenu* menu, const char* name)
    {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                return a->isVisible();
        ADD_FAILURE() << "no item " << name;
        return false;
    }

    /// The open object windows whose caption begins with Prefix.
    QList<TvlForm*> Windows(const QString& prefix) const
    {
        QList<TvlForm*> forms;
        for (QWidget* w : m_main->Windows())
            if (auto* form = qobject_cast<TvlForm*>(w); form && form->windowTitle().startsWith(prefix))
                forms << form;
        return forms;
    }

    QString m_second;
};

TEST_F(OtherActions, Issue61_TreePopupShowsTheItemsOfTheNodeKind)
{
    TfrmTable::Register();
    TfrmObject* w = OpenWindow();
    // Flavour: 0 none, 1 TiDB, 2 the Oracle cloud service, 3 Aurora, 4 RDS.
    struct Case {
        const char* name;
        QStringList path;
        int flavour;
        QStringList shown;
    };
    const QStringList admin{"actUser", "actStorage", "actSession", "actLock", "actDatabase", "actDBExport"};
    const QStringList noStorage{"actUser", "actSession", "actLock", "actDatabase", "actDBExport"};
    const Case cases[] = {
        {"server", {}, 0, admin},
        {"server of TiDB", {}, 1, noStorage},
        {"server of the cloud service", {}, 2, noStorage},
        {"server of Aurora", {}, 3, noStorage},
        {"server of RDS", {}, 4, noStorage},
        {"login database", {m_database}, 0, {"actLogon", "actNew", "mnuTB1", "actDBExport"}},
        {"other database", {m_second}, 0, {"actLogon", "actNew", "mnuTB1", "actDBExport"}},
        {"table type node", {m_second, "TABLE"}, 0, {"actNew"}},
    };
    const QStringList items{"actLogon", "actNew", "mnuTB1", "actUser", "actStorage", "actSession", "actLock",
                            "actDatabase", "actDBExport"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->SetFlavour(c.flavour == 1, c.flavour == 2, c.flavour == 3, c.flavour == 4);
        QMenu* menu = RightClick(w, TreeNode(w, c.path));
        QStringList shown;
        for (const QString& item : items)
            if (Shown(menu, item.toLatin1().constData()))
                shown << item;
        EXPECT_EQ(shown, c.shown);
        // The windows of the administration items and of the export are not part of the program.
        for (const QString& item : admin)
            EXPECT_FALSE(Control<QAction>(w, item.toLatin1().constData())->isEnabled()) << qPrintable(item);
        EXPECT_EQ(Control<QAction>(w, "actLogon")->isEnabled(), c.shown.contains("actLogon"));
        menu->hide();
    }
    // 新規作成 takes the node's kind: a new table from the table node.
    QMenu* menu = RightClick(w, TreeNode(w, {m_second, "TABLE"}));
    QAction* actNew = Control<QAction>(w, "actNew");
    EXPECT_EQ(actNew->property("ImageIndex").toInt(), int(otTable));
    EXPECT_TRUE(actNew->isEnabled());
    menu->hide();
}

// Without whole-row selection a click on any column still selects the row: a right click on
// another column of the selected row opens the pop-up with the row's commands, and 定義情報を開く
// opens the table of the second database, not the login database's table of that name.
TEST_F(OtherActions, Issue123_RowClickedInAnotherColumnKeepsItsCommands)
{
    RegisterWindows();
    G_Option.RowSelect = false;
    G_Option.OpenMode = omDefine;
    for (const QString& db : {m_second, m_database})
        Admin(QStringLiteral("create table %1.orders (id int primary key)").arg(Quoted(db)));
    TfrmObject* w = OpenWindow();
    ShowNode(w, {m_second, QStringLiteral("TABLE")});
    Select(w, {QStringLiteral("orders")});
    auto* list = Control<TvlListView>(w, "lstObject");
    QTreeWidgetItem* row = list->selectedItems().value(0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->text(1), m_second);
    // The right button on the database column of that row, as the platform sends it.
    const QRect rect = list->visualItemRect(row);
    const QPoint at(list->columnViewportPosition(1) + 8, rect.center().y());
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    auto* menu = Control<QMenu>(w, "mnuObject");
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(row->isSelected());
    for (const char* name : {"actOpenDefine", "actGrant", "actMatrix", "actAnalyze"})
        EXPECT_TRUE(Control<QAction>(w, name)->isEnabled()) << name;
    menu->setActiveAction(Control<QAction>(w, "actOpenDefine"));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(Windows(QStringLiteral("TABLE - ")).size(), 1);
    EXPECT_EQ(Windows(QStringLiteral("TABLE - ") + m_second + QStringLiteral(".orders")).size(), 1);
}

TEST_F(OtherActions, Issue61_ConstraintTogglesFollowTheVersionAndCountFailures)
{
    Admin(QStringLiteral("create table %1.t (id int primary key, n int, constraint c1 check (n > 0),"
                         " constraint c2 check (n < 100))").arg(Quoted(m_second)));
    TfrmObject* w = OpenWindow();
    ShowNode(w, {m_second, QStringLiteral("CONSTRAINT")});
    QAction* enable = Control<QAction>(w, "actConstEnable");
    QAction* disable = Control<QAction>(w, "actConstDisable");
    Select(w, {QStringLiteral("c1")});
    EXPECT_FALSE(enable->isVisible()) << "the sandbox reads as 5.7";
    EXPECT_FALSE(disable->isVisible());

    // At 8.0.15 enabling does nothing, not even ask.
    w->SetVersion(80016, 80016);
    Select(w, {QStringLiteral("c1")});
    ASSERT_TRUE(enable->isVisible());
    ASSERT_TRUE(enable->isEnabled());
    w->SetVersion(80015, 80015);
    {
        testsupport::DialogAnswers none(QStringList{});
        enable->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(none.Answered(), 0);
    }

    // At 8.0.16 the server (MariaDB) cannot run the statement: two rows with the errors ignored
    // both fail, are counted and keep their state.
    w->SetVersion(80016, 80016);
    auto* list = Control<TvlListView>(w, "lstObject");
    Select(w, {QStringLiteral("c1"), QStringLiteral("c2")});
    {
        testsupport::DialogAnswers answers([](QWidget* box) {
            if (auto* check = box->findChild<QAbstractButton*>(QStringLiteral("Check0"))) {
                EXPECT_EQ(check->text(), QStringLiteral("エラーを無視する"));
                EXPECT_FALSE(check->isChecked());
                check->click();
                testsupport::ClickButton(box, QStringLiteral("Yes"));
            } else {
                testsupport::ClickButton(box, QStringLiteral("OK"));
            }
        });
        disable->trigger();
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[0], QStringLiteral("制約を無効にしますか？"));
        EXPECT_EQ(answers.Texts[1], QStringLiteral("制約を無効にする処理を終了しました。\n無効にした制約: 0 件\nエラー: 2 件\n未処理: 0 件"));
    }
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        EXPECT_EQ(row->text(3), QStringLiteral("ENABLED")) << qPrintable(row->text(0));
        EXPECT_FALSE(row->isSelected()) << qPrintable(row->text(0));
    }

    // One row: its error is shown and there is no completion message. (The failed statements
    // asked for a refill, which reads the 8.0 catalog: the list is read again as 5.7 first.)
    w->SetVersion(50799, 50799);
    ShowNode(w, {m_second, QStringLiteral("CONSTRAINT")});
    w->SetVersion(80016, 80016);
    Select(w, {QStringLiteral("c1")});
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        disable->trigger();
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[0], QStringLiteral("制約を無効にしますか？"));
        EXPECT_FALSE(answers.Texts[1].contains(QStringLiteral("制約を無効")));
    }
}

TEST_F(OtherActions, Issue61_CrossOpensEachWindowOnItsCrossTabAndStopsAtAnOpenOne)
{
    TfrmTable::Register();
    TfrmView::Register();
    TfrmSource::Register();
    TfrmTrigger::Register();
    const QString db = Quoted(m_second);
    Admin(QStringLiteral("create table %1.a_tab (id int primary key, n int)").arg(db));
    Admin(QStringLiteral("create view %1.b_view as select id from %1.a_tab").arg(db));
    Admin(QStringLiteral("create procedure %1.c_proc() select 1").arg(db));
    Admin(QStringLiteral("create trigger %1.d_trig before insert on %1.a_tab for each row set new.n = 1").arg(db));
    TfrmObject* w = OpenWindow();
    ShowNode(w, {m_second});
    // Offered on this server (MariaDB keeps the relations in its stored definitions).
    Select(w, {"a_tab", "b_view", "c_proc", "d_trig"});
    QAction* cross = Control<QAction>(w, "actCross");
    ASSERT_TRUE(cross->isEnabled());

    // The routine and trigger windows open on their cross-reference tabs, rows deselected.
    auto* list = Control<TvlListView>(w, "lstObject");
    const auto selectedNames = [list] {
        QStringList names;
        for (const QTreeWidgetItem* row : list->selectedItems())
            names << row->text(0);
        names.sort();
        return names;
    };
    {
        testsupport::DialogAnswers none(QStringList{});
        Select(w, {"c_proc", "d_trig"});
        cross->trigger();
        EXPECT_EQ(none.Answered(), 0);
    }
    for (const QString& prefix : {QStringLiteral("PROCEDURE - "), QStringLiteral("TRIGGER - ")}) {
        SCOPED_TRACE(qPrintable(prefix));
        const QList<TvlForm*> forms = Windows(prefix + m_second + u'.');
        ASSERT_EQ(forms.size(), 1);
        EXPECT_EQ(Control<QTabWidget>(forms[0], "pagObject")->currentWidget()->objectName(), QStringLiteral("tabCross"));
    }
    EXPECT_TRUE(selectedNames().isEmpty());

    // With the procedure's window open, the walk ends there, silently: the trigger is not opened.
    Windows(QStringLiteral("TRIGGER - ")).value(0)->parentWidget()->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Windows(QStringLiteral("TRIGGER - ")).isEmpty());
    {
        testsupport::DialogAnswers none(QStringList{});
        Select(w, {"c_proc", "d_trig"});
        cross->trigger();
        EXPECT_EQ(none.Answered(), 0);
    }
    EXPECT_TRUE(Windows(QStringLiteral("TRIGGER - ")).isEmpty());
    EXPECT_EQ(selectedNames(), QStringList({"c_proc", "d_trig"}));

    // Every window opens on its cross-reference tab without a message, the view's and the
    // table's trees read from the view's stored definition, and the walk goes on.
    Windows(QStringLiteral("PROCEDURE - ")).value(0)->parentWidget()->close();
    QCoreApplication::processEvents();
    {
        testsupport::DialogAnswers none(QStringList{});
        Select(w, {"a_tab", "b_view", "c_proc", "d_trig"});
        cross->trigger();
        EXPECT_EQ(none.Answered(), 0) << qPrintable(none.Texts.join(u'|'));
    }
    for (const QString& prefix : {QStringLiteral("TABLE - "), QStringLiteral("VIEW - "), QStringLiteral("PROCEDURE - "),
                                  QStringLiteral("TRIGGER - ")}) {
        SCOPED_TRACE(qPrintable(prefix));
        const QList<TvlForm*> forms = Windows(prefix + m_second + u'.');
        ASSERT_EQ(forms.size(), 1);
        EXPECT_EQ(Control<QTabWidget>(forms[0], "pagObject")->currentWidget()->objectName(), QStringLiteral("tabCross"));
    }
    const auto children = [&](const QString& Prefix, const char* Tree) {
        QStringList names;
        QTreeWidget* tree = Control<QTreeWidget>(Windows(Prefix + m_second + u'.').value(0), Tree);
        for (int i = 0; tree->topLevelItemCount() > 0 && i < tree->topLevelItem(0)->childCount(); ++i)
            names << tree->topLevelItem(0)->child(i)->text(0);
        return names;
    };
    EXPECT_EQ(children(QStringLiteral("VIEW - "), "lstTree1"), QStringList{m_second + QStringLiteral(".a_tab")});
    EXPECT_EQ(children(QStringLiteral("TABLE - "), "lstTree2"),
              (QStringList{m_second + QStringLiteral(".b_view"), m_second + QStringLiteral(".d_trig")}));
    EXPECT_TRUE(selectedNames().isEmpty());
}

// A connection through a tunnel: the logon to another database goes to the server the first one
// was asked for, through the same SSH setting (its own tunnel), not to the tunnel's local end.
TEST_F(OtherActions, Issue61_LogonPrefillsTheOriginalServerAndTheSshSetting)
{
    logontest::PrivateSshd sshd;
    ASSERT_TRUE(sshd.Ok()) << qPrintable(sshd.Error());
    TvlSSHTunnel::SetClientOptions(sshd.ClientOptions());
    const auto options = qScopeGuard([] { TvlSSHTunnel::SetClientOptions({}); });
    InstallSSHTunnelStarter();
    logontest::ScratchAccount account(QStringLiteral("pw 61"));
    ASSERT_TRUE(account.Ok()) << qPrintable(account.Error());
    const quint16 waitPort = logontest::FreePort();
    const TvlSSHSetting ssh = sshd.LocalForward(waitPort);
    const int port = testsupport::sandbox().port;
    TfrmObject* w = TfrmObject::Create(m_main.get(), account.User(), account.Password(), QStringLiteral("127.0.0.1"),
                                       port, m_database, QStringLiteral("cp932"), 0x00C0FFC0, ssh);
    ASSERT_TRUE(w->SID().endsWith(QStringLiteral(":%1").arg(waitPort))) << "the session rides the tunnel";

    bool asked = false;
    testsupport::AnswerModal([&](QWidget* box) {
        auto* dlg = qobject_cast<TfrmLogon*>(box);
        ASSERT_NE(dlg, nullptr);
        asked = true;
        EXPECT_EQ(Control<TvlStrEdit>(dlg, "txtDatabase")->text(), m_second);
        EXPECT_EQ(Control<TvlStrEdit>(dlg, "txtUserID")->text(), account.User());
        EXPECT_EQ(Control<TvlStrEdit>(dlg, "txtPassword")->text(), QString());
        EXPECT_EQ(Control<TvlStrEdit>(dlg, "txtServer")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Control<TvlNumEdit>(dlg, "txtPort")->text(), QString::number(port));
        EXPECT_EQ(Control<TvlComboBox>(dlg, "cmbCharacterSet")->currentText(), QStringLiteral("cp932"));
        EXPECT_TRUE(dlg->FSSHSetting == ssh);
        testsupport::ClickButton(dlg, QStringLiteral("btnCancel"));
    });
    QMenu* menu = RightClick(w, TreeNode(w, {m_second}));
    QTest::keyClick(menu, Qt::Key_C);
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(m_main->ConnectionWindows().size(), 1);
    // The session goes before its sshd does.
    CloseConnectionWindows();
}

}  // namespace
