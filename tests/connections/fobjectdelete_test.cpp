#include "connections/fobjectfixture.h"
#include "connections/objectcommands.h"

#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTest>

using testsupport::Control;

TEST(Issue27_DropStatements, ConstraintsFollowTheServerVersionAndNamesAreQuoted)
{
    const auto item = [](int type, const QString& name, const QString& kind = QString()) {
        TObjectItem i;
        i.ObjectType = type;
        i.Database = QStringLiteral("d b");
        i.Name = name;
        i.ParentTable = QStringLiteral("t`1");
        i.ConstraintKind = kind;
        return i;
    };
    struct Case {
        TObjectItem item;
        int version;
        const char* sql;
    };
    const Case cases[] = {
        {item(otTable, "x`,`y"), 80019, "drop table `d b`.`x``,``y`"},
        {item(otIndex, "ix"), 80019, "drop index ix on `d b`.`t``1`"},
        {item(otView, "v"), 80019, "drop view `d b`.v"},
        {item(otProcedure, "p"), 80019, "drop procedure `d b`.p"},
        {item(otFunction, "f"), 80019, "drop function `d b`.f"},
        {item(otTrigger, "tr"), 80019, "drop trigger `d b`.tr"},
        {item(otConstraint, "PRIMARY", "PRIMARY KEY"), 80019, "alter table `d b`.`t``1` drop constraint `PRIMARY`"},
        {item(otConstraint, "fk", "FOREIGN KEY"), 80019, "alter table `d b`.`t``1` drop constraint fk"},
        {item(otConstraint, "PRIMARY", "PRIMARY KEY"), 80018, "alter table `d b`.`t``1` drop primary key"},
        {item(otConstraint, "fk", "FOREIGN KEY"), 80018, "alter table `d b`.`t``1` drop foreign key fk"},
        {item(otConstraint, "ck", "CHECK"), 80018, "alter table `d b`.`t``1` drop check ck"},
        {item(otConstraint, "uq", "UNIQUE"), 80018, "alter table `d b`.`t``1` drop key uq"},
        {item(otConstraint, "ck", "CHECK"), 50799, "alter table `d b`.`t``1` drop constraint ck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(DropObjectSQL(c.item, c.version), QString::fromUtf8(c.sql));
    }
}

namespace {

class DropTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.Find = false;
    }
    TvlListView* List() { return Control<TvlListView>(w, "lstObject"); }
    void Show(const QString& type)
    {
        QTreeWidgetItem* node = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0);
        for (const QString& text : {m_database, type}) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; node && i < node->childCount(); ++i)
                if (node->child(i)->text(0) == text)
                    next = node->child(i);
            node = next;
        }
        ASSERT_NE(node, nullptr);
        Control<TvlTreeView>(w, "lstTree")->setCurrentItem(node);
        w->ShowObject(false);
    }
    /// Selects the rows of these captions (the main window is never shown here: its first
    /// activation would open the logon dialog).
    void Select(const QStringList& names)
    {
        List()->clearSelection();
        for (const QString& name : names) {
            QTreeWidgetItem* row = List()->findItems(name, Qt::MatchExactly).value(0);
            ASSERT_NE(row, nullptr) << name.toStdString();
            row->setSelected(true);
        }
    }
    QStringList Captions(bool selectedOnly)
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (!selectedOnly || List()->topLevelItem(i)->isSelected())
                names << List()->topLevelItem(i)->text(0);
        return names;
    }
    /// "削除(&D)" from the list's menu; the confirmation gets Answer (with the error box
    /// ticked when it has one and IgnoreErrors), every later box OK. Returns the boxes' texts.
    QStringList Delete(bool IgnoreErrors, const QString& Answer = QStringLiteral("Yes"))
    {
        QWidget* viewport = List()->viewport();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        Control<QMenu>(w, "mnuObject")->hide();
        EXPECT_FALSE(Captions(true).isEmpty()) << "selected: none of " << Captions(false).join(QLatin1Char(',')).toStdString();
        QAction* action = Control<QAction>(w, "actDelete");
        EXPECT_TRUE(action->isEnabled());
        bool first = true;
        testsupport::DialogAnswers answers([&](QWidget* dialog) {
            if (first) {
                first = false;
                m_checkBoxes = int(dialog->findChildren<QCheckBox*>().size());
                for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                    box->setChecked(IgnoreErrors);
                testsupport::ClickButton(dialog, Answer);
            } else {
                testsupport::ClickButton(dialog, QStringLiteral("OK"));
            }
        });
        action->trigger();
        return answers.Texts;
    }
    bool Exists(const QString& table)
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' and table_name = '%2'")
                              .arg(m_database, table)) == QLatin1String("1");
    }
    void SetUpWindow()
    {
        w = OpenWindow();
    }

    TfrmObject* w = nullptr;
    int m_checkBoxes = -1;
};

}  // namespace

TEST_F(DropTest, Issue27_ReferencedTableFirstIsDroppedInASecondPass)
{
    Admin(QStringLiteral("create table %1.a_parent (id int primary key) engine=InnoDB").arg(Quoted(m_database)));
    Admin(QStringLiteral("create table %1.b_child (id int, foreign key (id) references a_parent (id)) engine=InnoDB").arg(Quoted(m_database)));
    SetUpWindow();
    Show(QStringLiteral("TABLE"));
    Select({"a_parent", "b_child"});
    G_Option.DelErr = false;
    const QStringList texts = Delete(true);
    EXPECT_EQ(m_checkBoxes, 1);
    EXPECT_TRUE(G_Option.DelErr);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("オブジェクトを削除しますか？")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("オブジェクトが削除されました。")));
    EXPECT_FALSE(Exists("a_parent"));
    EXPECT_FALSE(Exists("b_child"));
    EXPECT_TRUE(Captions(false).isEmpty());
}

TEST_F(DropTest, Issue27_RowsThatKeepFailingEndAfterOnePassAndAreCounted)
{
    Admin(QStringLiteral("create table %1.a_p1 (id int primary key) engine=InnoDB").arg(Quoted(m_database)));
    Admin(QStringLiteral("create table %1.a_p2 (id int primary key) engine=InnoDB").arg(Quoted(m_database)));
    Admin(QStringLiteral("create table %1.z_child (a int, b int, foreign key (a) references a_p1 (id), "
                         "foreign key (b) references a_p2 (id)) engine=InnoDB").arg(Quoted(m_database)));
    SetUpWindow();
    Show(QStringLiteral("TABLE"));
    Select({"a_p1", "a_p2"});
    const QStringList texts = Delete(true);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_FALSE(texts[1].contains(QStringLiteral("オブジェクトが削除されました。")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("削除: 0 件")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("エラー: 2 件")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("未処理: 0 件")));
    EXPECT_EQ(Captions(true), QStringList({"a_p1", "a_p2"}));

    // Errors not ignored: the first error is shown and nothing more is tried.
    const QStringList shown = Delete(false);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("a foreign key constraint fails"))) << shown[1].toStdString();
    EXPECT_EQ(Captions(true), QStringList({"a_p1", "a_p2"}));
    EXPECT_TRUE(Exists("a_p1"));
    EXPECT_TRUE(Exists("a_p2"));
}

TEST_F(DropTest, Issue27_ANameWithBackticksCommaAndDotDropsOnlyItself)
{
    Admin(QStringLiteral("create table %1.%2 (n int)").arg(Quoted(m_database), Quoted(QStringLiteral("x`,`y"))));
    Admin(QStringLiteral("create table %1.y (n int)").arg(Quoted(m_database)));
    Admin(QStringLiteral("create table %1.%2 (n int)").arg(Quoted(m_database), Quoted(QStringLiteral("a.b"))));
    SetUpWindow();
    Show(QStringLiteral("TABLE"));
    Select({"x`,`y"});
    // One row: no check box, and No answers nothing dropped.
    EXPECT_EQ(Delete(true, QStringLiteral("No")).size(), 1);
    EXPECT_EQ(m_checkBoxes, 0);
    EXPECT_TRUE(Exists("x`,`y"));
    const QStringList texts = Delete(false);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("オブジェクトが削除されました。")));
    EXPECT_FALSE(Exists("x`,`y"));
    EXPECT_TRUE(Exists("y"));
    EXPECT_TRUE(Exists("a.b"));
    EXPECT_EQ(Captions(false), QStringList({"a.b", "y"}));
}

TEST_F(DropTest, Issue27_EachKindOfConstraintDropsOnTheSandbox)
{
    Admin(QStringLiteral("create table %1.p (id int primary key) engine=InnoDB").arg(Quoted(m_database)));
    Admin(QStringLiteral("create table %1.t (id int, u int, r int, constraint pk_t primary key (id), "
                         "constraint uq_u unique (u), constraint fk_r foreign key (r) references p (id), "
                         "constraint ck_u check (u > 0)) engine=InnoDB").arg(Quoted(m_database)));
    SetUpWindow();
    Show(QStringLiteral("CONSTRAINT"));
    // Both tables' primary keys are listed, p's referenced by fk_r until that drops.
    EXPECT_EQ(Captions(false).size(), 5) << Captions(false).join(',').toStdString();
    List()->selectAll();
    const QStringList texts = Delete(true);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("オブジェクトが削除されました。"))) << texts[1].toStdString();
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(constraint_name) from information_schema.table_constraints where table_schema = '%1' and table_name = 't'").arg(m_database)), "");
}

// A clustered primary key (the TiDB catalog marks its index and constraint rows) cannot be
// dropped: a selection holding one leaves the delete command disabled, and the command run from
// an enabling the selection has changed since (the Del key after a selection by keys) drops
// nothing. The marker is set here as the TiDB catalog sets it on the rows the sandbox lists.
TEST_F(DropTest, Issue112_AClusteredPrimaryKeyRowIsNeverDropped)
{
    Admin(QStringLiteral("create table %1.t_pk (id int primary key, n int, key ix (n)) engine=InnoDB").arg(Quoted(m_database)));
    SetUpWindow();
    QAction* action = Control<QAction>(w, "actDelete");
    const auto menuEnables = [&](const QStringList& rows) {
        Select(rows);
        QWidget* viewport = List()->viewport();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        Control<QMenu>(w, "mnuObject")->hide();
        return action->isEnabled();
    };
    const auto markClustered = [&] {
        QTreeWidgetItem* primary = List()->findItems(QStringLiteral("PRIMARY"), Qt::MatchExactly).value(0);
        ASSERT_NE(primary, nullptr);
        primary->setData(0, Qt::UserRole + 2, true);
    };
    const auto primaryKeys = [&] {
        return AdminValue(QStringLiteral("select count(*) from information_schema.table_constraints where table_schema = '%1' "
                                         "and table_name = 't_pk' and constraint_type = 'PRIMARY KEY'").arg(m_database));
    };

    Show(QStringLiteral("CONSTRAINT"));
    markClustered();
    EXPECT_FALSE(menuEnables({"PRIMARY"}));

    Show(QStringLiteral("INDEX"));
    markClustered();
    EXPECT_FALSE(menuEnables({"PRIMARY"}));
    EXPECT_FALSE(menuEnables({"PRIMARY", "ix"}));
    ASSERT_TRUE(menuEnables({"ix"}));
    // The key path: the command still holds the enabling of the last menu.
    Select({"PRIMARY", "ix"});
    {
        testsupport::DialogAnswers answers([](QWidget* dialog) { testsupport::ClickButton(dialog, QStringLiteral("Yes")); });
        action->trigger();
        EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join('\n').toStdString();
    }
    EXPECT_EQ(primaryKeys(), QStringLiteral("1"));
    EXPECT_TRUE(Captions(false).contains(QStringLiteral("ix")));

    // A key that is not clustered drops as before.
    Show(QStringLiteral("INDEX"));
    Select({"PRIMARY"});
    const QStringList texts = Delete(false);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("オブジェクトが削除されました。"))) << texts[1].toStdString();
    EXPECT_EQ(primaryKeys(), QStringLiteral("0"));
}

// A name holding a bidirectional control or a zero-width character shows the character in the
// object list, and the name goes to the server as it is: the drop removes that table and leaves
// the one whose name it would read as.
TEST_F(DropTest, Issue147_ADisguisedNameShowsItsControlsAndDropsAsItIs)
{
    const QString reversed = QStringLiteral("rtl\u202Egpj.exe");
    const QString hidden = QStringLiteral("zw\u200Bx");
    for (const QString& name : {reversed, hidden, QStringLiteral("zwx")})
        Admin(QStringLiteral("create table %1.%2 (n int)").arg(Quoted(m_database), Quoted(name)));
    SetUpWindow();
    Show(QStringLiteral("TABLE"));
    QStringList shown;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        const QModelIndex index = List()->model()->index(i, 0);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(List()->itemDelegateForIndex(index));
        ASSERT_NE(delegate, nullptr);
        shown << delegate->displayText(index.data(), QLocale());
    }
    shown.sort();
    EXPECT_EQ(shown, QStringList({"rtl<U+202E>gpj.exe", "zw<U+200B>x", "zwx"}));
    EXPECT_EQ(Captions(false).size(), 3);
    EXPECT_TRUE(Captions(false).contains(hidden));

    Select({hidden});
    const QStringList texts = Delete(false);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("オブジェクトが削除されました。")));
    EXPECT_FALSE(Exists(hidden));
    EXPECT_TRUE(Exists(QStringLiteral("zwx")));
    EXPECT_TRUE(Exists(reversed));

    // A message that names it shows the control too.
    QStringList said;
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK")});
        MsgBox(QStringLiteral("「%1」").arg(reversed), MB_ICONINFORMATION);
        said = answers.Texts;
    }
    EXPECT_EQ(said, QStringList{QStringLiteral("「rtl<U+202E>gpj.exe」")});
}
