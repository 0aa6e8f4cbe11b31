// After a box that an object editor's 作成 shows (tablespace, resource group, account) is
// answered, the editor is still the window the user works in: the active one of the main window's area, with the
// keyboard, and nothing of the list window behind it over its 作成 button. Runs on X with a
// window manager (tests/support/xwm-run): the offscreen platform has no activation to give back.
#include "mainwin/programwindowtest.h"

#include "admin/fresourcegroup.h"
#include "admin/fresourcegrouplist.h"
#include "admin/fstorage.h"
#include "admin/fuser.h"
#include "admin/fuserlist.h"
#include "admin/ftbs.h"
#include "admin/resourcegroupsql.h"
#include "admin/tbsscript.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "support/control.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

using testsupport::Control;

namespace {

class EditorFocusTest : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs X with a window manager (tests/support/xwm-run)";
        ProgramWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        G_Option.ShowDDL = false;
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    }

    void TearDown() override
    {
        for (TvlForm* form : TvlForm::OpenForms())
            form->SetModified(false);
        TfrmResourceGroup::CatalogReader() = nullptr;
        TfrmTBS::SetCatalogReader({});
        if (m_main)
            CloseConnectionWindows();
        for (const QString& account : m_made)
            Admin(QStringLiteral("drop user if exists ") + account);
        ObjectWindowTest::TearDown();
    }

    QMdiArea* Area() { return Control<QMdiArea>(m_main.get(), "mdiMain"); }

    // Clicks 作成 of Editor, which lies over List, answers its one box with OK and checks that
    // the editor is still where the user works; the box's text.
    QString CompileAndAnswer(QWidget* Editor, QWidget* List)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(Editor->parentWidget());
        EXPECT_NE(sub, nullptr);
        EXPECT_EQ(Area()->activeSubWindow(), sub);
        // The editor covers the list, as a window opened from it does.
        if (auto* listSub = qobject_cast<QMdiSubWindow*>(List->parentWidget()))
            listSub->setGeometry(sub->geometry());
        QWidget* compile = Control<QToolBar>(Editor, "tolCmd")->widgetForAction(Editor->findChild<QAction*>(QStringLiteral("actCompile")));
        EXPECT_NE(compile, nullptr);
        if (!compile)
            return {};
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        EXPECT_TRUE(compile->isEnabled());
        QTest::mouseClick(compile, Qt::LeftButton);
        ExpectWorkingIn(Editor);
        return seen;
    }

    // Editor is where the user works once the main window is active again: the active window
    // of the area, with the keyboard, and no window over its 作成 button.
    /// The tablespace editor reads one general tablespace ts1 as a MySQL 8.0.30 server shows it.
    static void ReadTablespaceTs1AsMySql8()
    {
        TfrmTBS::SetCatalogReader([](const QString& SQL, const QStringList&) {
            if (SQL == TbsDefinitionQuery(80030))
                return std::vector<QStringList>{{"ts1", "General", "InnoDB", "NORMAL", "", "", "", "", "0", "16384", "N"}};
            if (SQL == TbsFileQuery())
                return std::vector<QStringList>{{"ts1.ibd"}};
            return std::vector<QStringList>{};
        });
    }

    void ExpectWorkingIn(QWidget* Editor)
    {
        // The box is gone once the main window is the active one again and a control has the
        // keyboard (or, wrongly, none comes to have it).
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
        QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000);
        QCoreApplication::processEvents();
        EXPECT_EQ(Area()->activeSubWindow(), Editor->parentWidget());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && Editor->isAncestorOf(focus)) << (focus ? focus->objectName().toStdString() : "no focus");
        QWidget* compile = Control<QToolBar>(Editor, "tolCmd")->widgetForAction(Editor->findChild<QAction*>(QStringLiteral("actCompile")));
        ASSERT_NE(compile, nullptr);
        QWidget* under = QApplication::widgetAt(compile->mapToGlobal(compile->rect().center()));
        EXPECT_TRUE(under && (under == compile || compile->isAncestorOf(under)))
            << (under ? under->metaObject()->className() + (" " + under->objectName()).toStdString() : "nothing")
            << " over 作成";
    }

    TfrmObject* m_owner = nullptr;
    QStringList m_made;
};

// What a MySQL 8 user meets (the MariaDB user's window is the test after these): a general
// tablespace whose autoextend was changed and set back: "変更箇所が見つかりませんでした。", and the
// editor stays in front. The window reads the rows a MySQL 8 server gives (the list behind is the
// sandbox's).
TEST_F(EditorFocusTest, Issue149_TablespaceEditorStaysActiveAfterItsBox)
{
    TfrmStorage* list = TfrmStorage::ShowWindow(m_owner);
    ASSERT_NE(list, nullptr);
    m_owner->SetVersion(800, 80030);
    ReadTablespaceTs1AsMySql8();
    TfrmTBS* editor = TfrmTBS::Create(*m_owner, QStringLiteral("ts1"), omDefine);
    ASSERT_NE(editor, nullptr);
    auto* autoExtend = Control<QComboBox>(editor, "cmbAutoExtend");
    ASSERT_TRUE(autoExtend->isEnabled());
    autoExtend->setFocus();
    QTest::keyClick(autoExtend, Qt::Key_Down);
    QTest::keyClick(autoExtend, Qt::Key_Up);
    ASSERT_TRUE(editor->Modified());
    EXPECT_EQ(CompileAndAnswer(editor, list), QStringLiteral("変更箇所が見つかりませんでした。"));
}

// The account editor on the sandbox as it is: an account opened from the account list, a limit
// typed over with the value it had, 作成: "変更箇所が見つかりませんでした。", and the editor stays
// in front of the list.
TEST_F(EditorFocusTest, Issue149_AccountEditorStaysActiveAfterItsBox)
{
    const QString user = QStringLiteral("vlm149_focus_%1").arg(QCoreApplication::applicationPid());
    m_made << QuoteIdentifier(user) + QStringLiteral("@localhost");
    Admin(QStringLiteral("create user ") + m_made.last());
    TfrmUserList* list = TfrmUserList::ShowWindow(m_owner);
    ASSERT_NE(list, nullptr);
    auto* rows = Control<QTreeWidget>(list, "lstObject");
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < rows->topLevelItemCount() && !row; ++i)
        if (rows->topLevelItem(i)->text(0) == user)
            row = rows->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    rows->scrollToItem(row);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(row).center());
    QTest::keyClick(rows, Qt::Key_Return);
    TfrmUser* editor = m_main->findChild<TfrmUser*>();
    ASSERT_NE(editor, nullptr);
    ExpectWorkingIn(editor);
    auto* queries = Control<QLineEdit>(editor, "txtResourceQueries");
    queries->setFocus();
    queries->selectAll();
    QTest::keyClicks(queries, QStringLiteral("0"));
    ASSERT_TRUE(editor->Modified());
    EXPECT_EQ(CompileAndAnswer(editor, list), QStringLiteral("変更箇所が見つかりませんでした。"));
}

// What a MySQL 8 user meets: the resource group editor's boxes, a check that names its control,
// and a compile whose edit changed nothing ("変更箇所が見つかりませんでした。"); the editor stays in
// front after each. MariaDB has no resource groups: the catalog rows are the test's, as a MySQL 8
// server gives them.
TEST_F(EditorFocusTest, Issue149_ResourceGroupEditorStaysActiveAfterItsBox)
{
    m_owner->SetVersion(800, 80030);
    TfrmResourceGroup::CatalogReader() = [](const QString& SQL, const QStringList&) {
        if (SQL == ResourceGroupListSQL() || SQL == ResourceGroupQuery())
            return std::vector<QStringList>{{"app", "USER", "0-1", "3", "1"}};
        return std::vector<QStringList>{};
    };
    TfrmResourceGroupList* list = TfrmResourceGroupList::ShowWindow(m_owner);
    ASSERT_NE(list, nullptr);
    // Opened from the list as a user does: the row clicked, then Enter.
    auto* rows = Control<QTreeWidget>(list, "lstObject");
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(0)).center());
    QTest::keyClick(rows, Qt::Key_Return);
    TfrmResourceGroup* editor = m_main->findChild<TfrmResourceGroup*>();
    ASSERT_NE(editor, nullptr);
    ExpectWorkingIn(editor);
    auto* vcpu = Control<QLineEdit>(editor, "txtVCPU");
    for (const QString& typed : {QStringLiteral("x"), QStringLiteral("0-1")}) {
        SCOPED_TRACE(typed.toStdString());
        vcpu->setFocus();
        vcpu->selectAll();
        QTest::keyClicks(vcpu, typed);
        ASSERT_TRUE(editor->Modified());
        EXPECT_EQ(CompileAndAnswer(editor, list),
                  typed == QLatin1String("x") ? QStringLiteral("仮想CPUは番号のカンマ区切りのリスト、およびハイフン区切りの範囲で指定して下さい。")
                                              : QStringLiteral("変更箇所が見つかりませんでした。"));
    }
}

// A MySQL 8 editor's statement that the server refuses (here the sandbox, which has neither ALTER
// TABLESPACE … AUTOEXTEND_SIZE nor resource groups, stands for a server that refuses it): the
// execution window shows the refusal and is closed as a user closes it, and the editor, not the
// list behind it, is again where the user works, its edits kept.
TEST_F(EditorFocusTest, Issue160_EditorStaysInFrontAfterTheServerRefusesItsStatement)
{
    // The tablespace list reads the sandbox as it is; the editors then read a MySQL 8 server's rows.
    TfrmStorage* storage = TfrmStorage::ShowWindow(m_owner);
    m_owner->SetVersion(800, 80030);
    ReadTablespaceTs1AsMySql8();
    TfrmResourceGroup::CatalogReader() = [](const QString& SQL, const QStringList&) {
        if (SQL == ResourceGroupListSQL() || SQL == ResourceGroupQuery())
            return std::vector<QStringList>{{"app", "USER", "0-1", "3", "1"}};
        return std::vector<QStringList>{};
    };
    struct Case {
        const char* name;
        std::function<QWidget*()> list;
        std::function<TvlForm*()> editor;
        std::function<void(TvlForm*)> edit;
    };
    const Case cases[] = {
        {"tablespace", [&] { return static_cast<QWidget*>(storage); },
         [&] { return static_cast<TvlForm*>(TfrmTBS::Create(*m_owner, QStringLiteral("ts1"), omDefine)); },
         [](TvlForm* editor) {
             auto* autoExtend = Control<QComboBox>(editor, "cmbAutoExtend");
             autoExtend->setFocus();
             QTest::keyClick(autoExtend, Qt::Key_Down);
         }},
        {"resource group", [&] { return static_cast<QWidget*>(TfrmResourceGroupList::ShowWindow(m_owner)); },
         [&] {
             auto* rows = Control<QTreeWidget>(m_main->findChild<TfrmResourceGroupList*>(), "lstObject");
             QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(0)).center());
             QTest::keyClick(rows, Qt::Key_Return);
             return static_cast<TvlForm*>(m_main->findChild<TfrmResourceGroup*>());
         },
         [](TvlForm* editor) {
             auto* vcpu = Control<QLineEdit>(editor, "txtVCPU");
             vcpu->setFocus();
             vcpu->selectAll();
             QTest::keyClicks(vcpu, QStringLiteral("0-2"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* list = c.list();
        ASSERT_NE(list, nullptr);
        TvlForm* editor = c.editor();
        ASSERT_NE(editor, nullptr);
        ExpectWorkingIn(editor);
        // The editor covers the list, as a window opened from it does.
        if (auto* listSub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
            listSub->setGeometry(editor->parentWidget()->geometry());
        c.edit(editor);
        ASSERT_TRUE(editor->Modified());
        const QString log = CompileThroughExecWindow(editor);
        EXPECT_TRUE(log.contains(QStringLiteral("《エラー》"))) << log.toStdString();
        ExpectWorkingIn(editor);
        EXPECT_TRUE(editor->Modified());
        editor->SetModified(false);
        editor->parentWidget()->close();
        list->parentWidget()->close();
    }
}

// What a MariaDB user meets, on the sandbox as it is: no tablespace statements and no resource
// groups. The main window's リソースグループ情報 is off. テーブルスペース情報 opens the list with a
// note that says why, and its 新規 and 開く are off: neither Enter nor a double click on a row opens
// an editor, and the list keeps the keyboard. (Neither editor has another way in: the connection
// window's object list, and so the workspace, holds neither kind.)
TEST_F(EditorFocusTest, Issue160_OnMariaDBTheTablespaceAndResourceGroupEditorsAreRefused)
{
    ASSERT_TRUE(AdminValue(QStringLiteral("select version()")).contains(QStringLiteral("MariaDB")));
    const QString refusal =
        QStringLiteral("MariaDB ではテーブルスペースを作成・変更・削除できません (CREATE / ALTER / DROP TABLESPACE がありません)。");
    EXPECT_FALSE(Control<QAction>(m_main.get(), "actAdminResourceGroup")->isEnabled());
    QAction* storage = Control<QAction>(m_main.get(), "actAdminStorage");
    ASSERT_TRUE(storage->isEnabled());
    storage->trigger();
    auto* list = m_main->findChild<TfrmStorage*>();
    ASSERT_NE(list, nullptr);
    auto* note = Control<QLabel>(list, "lblServerNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(refusal)) << note->text().toStdString();
    for (const char* name : {"actNew", "actOpen"}) {
        auto* action = Control<QAction>(list, name);
        EXPECT_FALSE(action->isEnabled()) << name;
        EXPECT_EQ(action->toolTip(), refusal) << name;
    }
    auto* rows = Control<QTreeWidget>(list, "lstObject");
    ASSERT_GT(rows->topLevelItemCount(), 0);
    QTreeWidgetItem* row = rows->topLevelItem(0);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(row).center());
    QTest::keyClick(rows, Qt::Key_Return);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(row).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_main->findChild<TfrmTBS*>(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    EXPECT_EQ(Area()->activeSubWindow(), list->parentWidget());
    EXPECT_EQ(QApplication::focusWidget(), rows);
}

}  // namespace
