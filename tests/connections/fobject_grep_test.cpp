// The text search of the connection window ("全文検索") with the real table, index and trigger
// script writers, the objects in a second database: started by a click on btnGrep, the GREP
// dialog filled by keys.
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/index/findex.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

using testsupport::Control;

namespace {

class Issue60TextSearch : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        TfrmIndex::Register();
        TfrmTrigger::Register();
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.Find = true;
        G_Option.FindAuto = true;
        G_ScriptOption.Index = false;
        m_db2 = m_database + QStringLiteral("_b");
        CreateDatabase(m_db2);
        // Esc counts only in the active window; the main window's first activation offers a logon.
        QString logonText;
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
        w = OpenWindow();
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    }

    void TearDown() override
    {
        // The window's session holds metadata locks on what it read until it ends.
        if (m_main)
            CloseConnectionWindows();
        ObjectWindowTest::TearDown();
    }

    TvlListView* List() { return Control<TvlListView>(w, "lstObject"); }
    TvlTreeView* Tree() { return Control<TvlTreeView>(w, "lstTree"); }

    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names << List()->topLevelItem(i)->text(0);
        return names;
    }

    // "name@schema" of every row.
    QStringList NamesWithSchema()
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            names << List()->topLevelItem(i)->text(0) + u'@' + List()->topLevelItem(i)->text(1);
        return names;
    }

    /// A point on a row's caption (its rectangle's centre may lie beyond the visible columns).
    QPoint At(QTreeWidgetItem* row)
    {
        List()->scrollToItem(row);
        return List()->visualItemRect(row).topLeft() + QPoint(12, 8);
    }

    void Click(QTreeWidgetItem* node)
    {
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
            Tree()->expandItem(p);
        Tree()->scrollToItem(node);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->visualItemRect(node).center());
    }

    /// Clicks the node of db2 (or its type node Type), or searches again with Enter when it is
    /// the selected one, and waits until the list holds what Shown accepts.
    void ShowNode(const QString& Type, const std::function<bool(const QStringList&)>& Shown)
    {
        QTreeWidgetItem* node = TreeNode(w, Type.isEmpty() ? QStringList{m_db2} : QStringList{m_db2, Type});
        ASSERT_NE(node, nullptr);
        if (Tree()->currentItem() == node)
            QTest::keyClick(Control<TvlComboBox>(w, "cmbFind"), Qt::Key_Return);
        else
            Click(node);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(Names()); }, 20000)) << Names().join(u',').toStdString();
    }
    void ShowNode(const QString& Type, const QStringList& Expected)
    {
        ShowNode(Type, [&](const QStringList& names) { return names == Expected; });
    }

    /// Types a name filter into the search field and searches with Enter.
    void Filter(const QString& Text)
    {
        auto* find = Control<TvlComboBox>(w, "cmbFind");
        find->lineEdit()->clear();
        QTest::keyClicks(find->lineEdit(), Text);
        QTest::keyClick(find, Qt::Key_Return);
    }

    /// Clicks btnGrep; the GREP dialog gets Text typed over its own (Mode -1 keeps its scope,
    /// CaseOn ticks the case box) and Return; every later box is answered OK. Returns the
    /// boxes' texts after the dialog's; the dialog's scope as shown goes to *ShownMode.
    QStringList Search(const QString& Text, int Mode = -1, bool CaseOn = false, int* ShownMode = nullptr)
    {
        testsupport::DialogAnswers answers([&](QWidget* dialog) {
            if (dialog->objectName() != QLatin1String("frmGrep")) {
                testsupport::ClickButton(dialog, QStringLiteral("OK"));
                return;
            }
            auto* edit = Control<QLineEdit>(dialog, "txtGrepWord");
            auto* scope = Control<TvlRadioGroup>(dialog, "rdoObject");
            if (ShownMode)
                *ShownMode = scope->ItemIndex();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            for (QChar c : Text)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            if (Mode >= 0)
                QTest::keyClick(scope->Button(Mode), Qt::Key_Space);
            if (CaseOn)
                QTest::keyClick(Control<QCheckBox>(dialog, "chkCharCase"), Qt::Key_Space);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(Control<QToolButton>(w, "btnGrep"), Qt::LeftButton);
        EXPECT_GE(answers.Texts.size(), 1) << "no GREP dialog";
        return answers.Texts.mid(1);
    }

    /// The list's and the tree's change handlers act again: a click on a row shows the
    /// selection count, a click on another node refills the list.
    void ExpectHandlersBack(const QString& OtherType)
    {
        if (List()->topLevelItemCount() > 0) {
            QTreeWidgetItem* row = List()->topLevelItem(0);
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, At(row));
            EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("%1個中 1個のオブジェクトを選択中。").arg(List()->topLevelItemCount()));
        }
        const QStringList before = Names();
        Click(TreeNode(w, {m_db2, OtherType}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Names() != before; }, 20000))
            << "the tree's change refilled nothing: node " << Tree()->currentItem()->text(0).toStdString() << ", rows "
            << Names().join(u',').toStdString() << ", filter '"
            << Control<TvlComboBox>(w, "cmbFind")->currentText().toStdString() << "'";
    }

    void CreateTables(const QStringList& Definitions)
    {
        for (const QString& d : Definitions)
            Admin(QStringLiteral("create table %1.%2").arg(Quoted(m_db2), d));
    }

    const QString C_DONE = QStringLiteral("検索を完了しました。");
    TfrmObject* w = nullptr;
    QString m_db2;
};

TEST_F(Issue60TextSearch, ListedTablesByCaseRuleWithFullWidthLettersFolded)
{
    CreateTables({QStringLiteral("t_lower (id int primary key, customer_id int)"),
                  QStringLiteral("t_upper (id int primary key, CUSTOMER_ID int)"),
                  QStringLiteral("t_plain (id int primary key, amount int)"),
                  QStringLiteral("t_wide (id int primary key) comment 'ＡＢＣの表'")});
    const QStringList all{"t_lower", "t_plain", "t_upper", "t_wide"};
    struct Case {
        const char* name;
        QString text;
        bool caseOn;
        QStringList found;
    };
    const Case cases[] = {
        {"case off", QStringLiteral("customer_id"), false, {"t_lower", "t_upper"}},
        {"case on", QStringLiteral("customer_id"), true, {"t_lower"}},
        {"case on, other case", QStringLiteral("CUSTOMER_ID"), true, {"t_upper"}},
        {"full-width, case off", QStringLiteral("ａｂｃ"), false, {"t_wide"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowNode(QStringLiteral("TABLE"), all);
        EXPECT_EQ(Search(c.text, 1, c.caseOn), QStringList{C_DONE});
        EXPECT_EQ(Names(), c.found);
        EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("%1個のオブジェクトがあります。").arg(c.found.size()));
    }
    ExpectHandlersBack(QStringLiteral("INDEX"));
}

TEST_F(Issue60TextSearch, SelectedRowsAreTheScopeWhenRowsAreSelected)
{
    QStringList all;
    for (int i = 0; i < 10; ++i) {
        CreateTables({QStringLiteral("s%1 (id int primary key)").arg(i)});
        all << QStringLiteral("s%1").arg(i);
    }
    ShowNode(QStringLiteral("TABLE"), all);
    for (int i : {2, 7})
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier, At(List()->topLevelItem(i)));
    ASSERT_EQ(List()->selectedItems().size(), 2);
    int shown = -1;
    EXPECT_EQ(Search(QStringLiteral("id"), -1, false, &shown), QStringList{C_DONE});
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Names(), (QStringList{"s2", "s7"}));
    EXPECT_TRUE(List()->selectedItems().isEmpty());
}

TEST_F(Issue60TextSearch, NameFilterBoundsTheListedScopeButNotTheNodeScope)
{
    CreateTables({QStringLiteral("alpha1 (id int primary key, marker_col int)"),
                  QStringLiteral("alpha2 (id int primary key, marker_col int)"),
                  QStringLiteral("beta1 (id int primary key, marker_col int)"),
                  QStringLiteral("beta2 (id int primary key)")});
    ShowNode(QStringLiteral("TABLE"), {"alpha1", "alpha2", "beta1", "beta2"});
    Filter(QStringLiteral("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names() == QStringList{"alpha1", "alpha2"}; }, 20000));
    int shown = -1;
    EXPECT_EQ(Search(QStringLiteral("marker_col"), -1, false, &shown), QStringList{C_DONE});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Names(), (QStringList{"alpha1", "alpha2"}));

    Filter(QStringLiteral("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names() == QStringList{"alpha1", "alpha2"}; }, 20000));
    EXPECT_EQ(Search(QStringLiteral("marker_col"), 2), QStringList{C_DONE});
    EXPECT_EQ(Names(), (QStringList{"alpha1", "alpha2", "beta1"}));
}

TEST_F(Issue60TextSearch, AllObjectsScopeFindsATableOfAnotherDatabase)
{
    Admin(QStringLiteral("create table %1.login_side (id int primary key, scope3_marker int)").arg(Quoted(m_database)));
    CreateTables({QStringLiteral("near (id int primary key)")});
    // The tree shows only the two databases ("設定" in its filter, the two ticked): the server
    // node then lists their objects, not every test's on the server.
    testsupport::AnswerModal([this](QWidget* dialog) {
        auto* names = Control<QListWidget>(dialog, "chkDatabaseList");
        for (int i = 0; i < names->count(); ++i) {
            QListWidgetItem* item = names->item(i);
            item->setCheckState(item->text() == m_database || item->text() == m_db2 ? Qt::Checked : Qt::Unchecked);
        }
        testsupport::ClickButton(dialog, QStringLiteral("btnOk"));
    });
    QTest::keyClick(Control<QComboBox>(w, "cmbTree"), Qt::Key_End);
    ASSERT_EQ(w->Disp, 2);
    ShowNode(QStringLiteral("TABLE"), {"near"});
    EXPECT_EQ(Search(QStringLiteral("scope3_marker"), 3), QStringList{C_DONE});
    EXPECT_EQ(NamesWithSchema(), QStringList{QStringLiteral("login_side@") + m_database});
    EXPECT_EQ(Tree()->currentItem(), Tree()->topLevelItem(0));
}

TEST_F(Issue60TextSearch, IndexAndTriggerRowsAreSearchedWithTheirOwnScripts)
{
    CreateTables({QStringLiteral("ix_base (id int primary key, c1 int, key idx_marker_key (c1))")});
    Admin(QStringLiteral("create trigger %1.trg_marker before insert on %1.ix_base for each row set new.c1 = 4242")
              .arg(Quoted(m_db2)));
    // The database node lists every type (the parent table in one column), the INDEX node
    // only indexes (it in another).
    struct Case {
        QString node;
        QString text;
        QStringList found;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("idx_marker_key"), {"idx_marker_key"}},
        {QString(), QStringLiteral("4242"), {"trg_marker"}},
        {QStringLiteral("INDEX"), QStringLiteral("idx_marker_key"), {"idx_marker_key"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString() + ' ' + c.text.toStdString());
        ShowNode(c.node, [](const QStringList& names) { return names.contains(QStringLiteral("idx_marker_key")); });
        EXPECT_EQ(Search(c.text, 1), QStringList{C_DONE});
        EXPECT_EQ(Names(), c.found);
    }
}

TEST_F(Issue60TextSearch, EscKeepsTheMatchesOfTheFirstHalfWithoutAMessage)
{
    QStringList all;
    for (int i = 0; i < 10; ++i) {
        // Every other table holds the text.
        CreateTables({QStringLiteral("e%1 (id int primary key%2)").arg(i).arg(i % 2 ? QString() : QStringLiteral(", esc_marker int"))});
        all << QStringLiteral("e%1").arg(i);
    }
    G_ScriptOption.Insert = true;
    ShowNode(QStringLiteral("TABLE"), all);
    // The user presses Esc while the fifth table's script is written.
    const TObjectWindowClass table = *FindObjectWindowClass(QStringLiteral("TfrmTable"));
    TObjectWindowClass pressing = table;
    int written = 0;
    pressing.GetScript = [&](TfrmObject& owner, const TObjectScriptArgs& args, QIODevice& stream) {
        table.GetScript(owner, args, stream);
        if (++written == 5)
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmTable"), pressing);
    EXPECT_EQ(Search(QStringLiteral("esc_marker"), 1), QStringList());
    RegisterObjectWindowClass(QStringLiteral("TfrmTable"), table);
    EXPECT_EQ(written, 5);
    EXPECT_EQ(Names(), (QStringList{"e0", "e2", "e4"}));
    EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("3個のオブジェクトがあります。"));
    EXPECT_TRUE(G_ScriptOption.Insert);
    ExpectHandlersBack(QStringLiteral("INDEX"));
}

TEST_F(Issue60TextSearch, NoCandidateEndsWithoutAMessage)
{
    CreateTables({QStringLiteral("only_one (id int primary key)")});
    G_ScriptOption.Insert = true;
    ShowNode(QStringLiteral("TABLE"), {"only_one"});
    Filter(QStringLiteral("no_such_name"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names().isEmpty(); }, 20000));
    EXPECT_EQ(Search(QStringLiteral("id"), 1), QStringList());
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_TRUE(G_ScriptOption.Insert);
    Control<TvlComboBox>(w, "cmbFind")->lineEdit()->clear();
    ExpectHandlersBack(QStringLiteral("INDEX"));
}

// The table scripts of a search hold no rows, whatever the script options say.
TEST_F(Issue60TextSearch, RowsOfATableAreNotSearched)
{
    CreateTables({QStringLiteral("data_tab (id int primary key, v varchar(20))")});
    Admin(QStringLiteral("insert into %1.data_tab values (1, 'only_in_data')").arg(Quoted(m_db2)));
    G_ScriptOption.Insert = true;
    G_ScriptOption.InsertMode = 0;
    // The premise: outside the search the table's script does carry its rows.
    QBuffer script;
    script.open(QIODevice::ReadWrite);
    w->OutputScript(otTable, m_db2, QStringLiteral("data_tab"), script, QString(), QString(), QString());
    ASSERT_TRUE(QString(reinterpret_cast<const QChar*>(script.data().constData()), script.size() / 2)
                    .contains(QStringLiteral("only_in_data")));
    ShowNode(QStringLiteral("TABLE"), {"data_tab"});
    EXPECT_EQ(Search(QStringLiteral("only_in_data"), 1), QStringList{C_DONE});
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_TRUE(G_ScriptOption.Insert);
}

}  // namespace
