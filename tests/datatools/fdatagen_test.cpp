// The test-data generator's window on the sandbox: the kinds each column is offered in each
// mode, the parameter texts the rule controls write, and the settings file that the next
// opening offers. The tables live in a second database, not the connection's own.
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "datatools/fdatagen.h"
#include "datatools/datagensettings.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Control;

namespace {

// Drives the real window with clicks and keys, then checks both the texts of its column list and
// the records of its model. SetUp points G_sDataDir at a temporary directory and creates the
// second database. A test then creates its tables there and calls Open, which sets the m_window
// that the helpers below work on. Close ends one showing so that the same test can open another.
class DataGenWindow : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_data.isValid());
        m_savedData = G_sDataDir;
        // The fixture object, and so this directory, is new for each test: no settings file of an
        // earlier test can bring up the question about saved settings.
        G_sDataDir = m_data.path() + QLatin1Char('/');
        m_db = m_database + QStringLiteral("_gen");
        CreateDatabase(m_db);
        m_form = OpenWindow();
    }
    void TearDown() override
    {
        // Tests may end with the window still open, on purpose or after a failed ASSERT. After
        // Close the QPointer is null and there is nothing to delete.
        if (m_window)
            delete m_window.data();
        // Still null when SetUp returned before it touched G_sDataDir; then there is nothing to
        // put back.
        if (!m_savedData.isNull())
            G_sDataDir = m_savedData;
        ObjectWindowTest::TearDown();
    }

    // Both parts are quoted, so that even a table named ../x passes as a single identifier.
    QString Q(const QString& Table) const { return Quoted(m_db) + QLatin1Char('.') + Quoted(Table); }

    // Opens the generator on a table of the second database as the table window does, and
    // waits until the first showing has loaded or defaulted the rules; Answer is the reply to
    // the question about the saved settings (none expected when empty).
    TfrmDataGenerate* Open(const QString& Table, const QString& Answer = QString())
    {
        // Emptied so that a text left by the previous opening can't pass for this one's question.
        m_question.clear();
        m_window = TfrmDataGenerate::CreateWindow(m_form, m_db, Table);
        m_window->show();
        // Armed once the window is up: the question comes after it, over it.
        if (!Answer.isEmpty())
            testsupport::AnswerWith(Answer, &m_question);
        TfrmDataGenerate* w = m_window;
        auto* list = Control<TvlListView>(w, "lstColumn");
        // While the question is up it is the active modal widget, so the wait can't end before the
        // answer. After that each row needs a kind in column 3 and one row must be selected; a
        // list without rows therefore never counts as ready.
        const bool ready = QTest::qWaitFor([&] {
            if (QApplication::activeModalWidget() != w)
                return false;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(3).isEmpty())
                    return false;
            return !list->selectedItems().isEmpty();
        });
        EXPECT_TRUE(ready);
        return w;
    }
    void Close()
    {
        // The click need not delete the window at once, so the wait runs the event loop until the
        // pointer clears. Without it the next Open could overlap with the old window.
        QPointer<TfrmDataGenerate> w = m_window;
        Control<QToolButton>(w, "btnExit")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
    }

    // The comparison is case-sensitive, which the test with Code and code relies on. A missing row
    // records a failure and gives null.
    QTreeWidgetItem* Row(const QString& Column)
    {
        auto* list = Control<TvlListView>(m_window, "lstColumn");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == Column)
                return list->topLevelItem(i);
        ADD_FAILURE() << "no row " << Column.toStdString();
        return nullptr;
    }
    // Clicks the row of Column and returns the kinds its box offers.
    QStringList Click(const QString& Column)
    {
        auto* list = Control<TvlListView>(m_window, "lstColumn");
        QTreeWidgetItem* row = Row(Column);
        if (!row)
            return {};
        // A row outside the visible area would have a rectangle beyond the viewport, and the click
        // would miss it.
        list->scrollToItem(row);
        // The event goes to the viewport because visualItemRect is in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        EXPECT_TRUE(row->isSelected());
        QStringList kinds;
        auto* box = Control<QComboBox>(m_window, "cmbSetType");
        for (int i = 0; i < box->count(); ++i)
            kinds << box->itemText(i);
        return kinds;
    }
    void Choose(const char* Combo, const QString& Text)
    {
        auto* box = Control<QComboBox>(m_window, Combo);
        const int index = box->findText(Text);
        ASSERT_GE(index, 0) << Text.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // raised by hand.
        emit box->activated(index);
    }
    // Real key events are used because setText would not raise textEdited. Delete empties the
    // field first, so the new text replaces the old one.
    void Type(const char* Edit, const QString& Text)
    {
        auto* e = Control<QLineEdit>(m_window, Edit);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, Text);
    }
    // Types into an editable box; the rule takes the text with its next change.
    void TypeInto(const char* Combo, const QString& Text)
    {
        auto* box = Control<QComboBox>(m_window, Combo);
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(box->lineEdit(), Text);
    }
    // Opens and closes a drop-down box's list, as a user looks into it.
    void DropDown(const char* Combo)
    {
        auto* box = Control<QComboBox>(m_window, Combo);
        box->showPopup();
        box->hidePopup();
    }
    // Clicks the button's circle, which a click anywhere on a wide row would miss.
    void ClickMode(const char* Button)
    {
        auto* b = Control<QRadioButton>(m_window, Button);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        EXPECT_TRUE(b->isChecked()) << Button;
    }
    // Returns a reference into the window's model, valid only while the window lives. An unknown
    // name throws, as there is no record to refer to; the test framework reports that as a
    // failure.
    const TColParams& Record(const QString& Column)
    {
        for (const TColParams& c : m_window->Model().Columns)
            if (c.ColumnName == Column)
                return c;
        throw std::logic_error("no column " + Column.toStdString());
    }

    QTemporaryDir m_data;
    QString m_savedData;
    QString m_db;
    TfrmObject* m_form = nullptr;
    QPointer<TfrmDataGenerate> m_window;
    QString m_question;
};

const QString None = QStringLiteral("未指定");

TEST_F(DataGenWindow, KindsFollowTheColumnAndTheMode)
{
    // One column for each case: primary key, nullable unique, plain nullable, required, text, date
    // and generated.
    Admin(QStringLiteral("create table %1 (id int primary key, code int, qty int, req int not null, name varchar(20), "
                         "d datetime, total int as (qty * 2) virtual, unique key uq (code))")
              .arg(Q("items")));
    Open(QStringLiteral("items"));
    // A generated column takes no value of its own, so no rule can be chosen.
    EXPECT_EQ(Click("total"), QStringList{None});
    // The unique column and the primary key are both refused the random, choice and template
    // kinds; only the nullable one may stay without a rule.
    EXPECT_EQ(Click("code"), (QStringList{None, "連番", "固定値", "リンクテーブル値"}));
    EXPECT_EQ(Click("id"), (QStringList{"連番", "固定値", "リンクテーブル値"}));
    EXPECT_EQ(Click("qty"), (QStringList{None, "連番", "固定値", "乱数値(数値)", "選択値", "テンプレート", "リンクテーブル値"}));
    EXPECT_EQ(Click("d"), (QStringList{None, "連番(日付)", "固定値", "乱数値(日時)", "選択値", "テンプレート", "リンクテーブル値"}));
    EXPECT_EQ(Click("name"), (QStringList{None, "連番", "固定値", "乱数値(文字)", "選択値", "テンプレート", "リンクテーブル値"}));
    // A required column never shows "未指定" outside the update mode.
    EXPECT_EQ(Row("req")->text(3), QStringLiteral("乱数値(数値)"));
    auto* nullRatio = Control<QSpinBox>(m_window, "updNull");
    Click("req");
    EXPECT_FALSE(nullRatio->isEnabled());
    Click("qty");
    EXPECT_TRUE(nullRatio->isEnabled());
    // A fixed value disables the NULL ratio and sets it back to 0, although the column is
    // nullable.
    Choose("cmbSetType", QStringLiteral("固定値"));
    EXPECT_FALSE(nullRatio->isEnabled());
    EXPECT_EQ(nullRatio->value(), 0);

    ClickMode("rdoUpdate");
    // In update mode the key loses its rule and is offered no other, while a required column may
    // now be left alone.
    EXPECT_EQ(Row("id")->text(3), None);
    EXPECT_EQ(Record("id").SetType, stNone);
    EXPECT_EQ(Click("id"), QStringList{None});
    EXPECT_EQ(Click("req").first(), None);
    Choose("cmbSetType", None);
    EXPECT_EQ(Record("req").SetType, stNone);
    ClickMode("rdoNormal");
    // Back in normal mode a required column can't stay without a rule, so it gets the first kind
    // offered. That is the sequence, not the random kind it had on opening.
    EXPECT_EQ(Row("req")->text(3), QStringLiteral("連番"));
    EXPECT_EQ(Record("req").SetType, stSeqNum);
    EXPECT_EQ(Row("id")->text(3), QStringLiteral("連番"));
    Close();

    // A foreign key presets the parent mode; leaving it removes every parent-value rule.
    Admin(QStringLiteral("create table %1 (pid int primary key, pname varchar(10))").arg(Q("parent")));
    // The three columns differ on purpose: pid is the foreign key, pname only shares its name with
    // a parent column, and note matches nothing. The first two are preset; note is merely offered
    // the kind.
    Admin(QStringLiteral("create table %1 (cid int primary key, pid int, note varchar(10), pname varchar(10), "
                         "foreign key (pid) references %2 (pid))")
              .arg(Q("child"), Q("parent")));
    Open(QStringLiteral("child"));
    EXPECT_TRUE(Control<QRadioButton>(m_window, "rdoMaster")->isChecked());
    EXPECT_EQ(Row("pid")->text(3), QStringLiteral("親テーブル値"));
    EXPECT_EQ(Row("pname")->text(4), QStringLiteral("pname"));
    EXPECT_EQ(Click("note").last(), QStringLiteral("親テーブル値"));
    ClickMode("rdoNormal");
    for (const char* column : {"pid", "pname"}) {
        EXPECT_EQ(Row(column)->text(3), None) << column;
        EXPECT_EQ(Row(column)->text(4), QString()) << column;
        EXPECT_EQ(Record(column).SetType, stNone) << column;
    }
    EXPECT_FALSE(Click("note").contains(QStringLiteral("親テーブル値")));
}

TEST_F(DataGenWindow, ParameterTextsOfTheRules)
{
    Admin(QStringLiteral("create table %1 (id int primary key, qty int, name varchar(20))").arg(Q("items")));
    Open(QStringLiteral("items"));
    Click("qty");
    Choose("cmbSetType", QStringLiteral("乱数値(数値)"));
    Type("txtNumFrom", "1");
    Type("txtNumTo", "100");
    Type("txtMarume", "5");
    auto* nullRatio = Control<QSpinBox>(m_window, "updNull");
    nullRatio->setFocus();
    nullRatio->selectAll();
    QTest::keyClicks(nullRatio, "20");
    // Lower bound, upper bound, the value of txtMarume in brackets, then the NULL ratio: 1, 100, 5
    // and 20 give this text.
    EXPECT_EQ(Row("qty")->text(4), QStringLiteral("1～100(5) NULL20%"));
    EXPECT_EQ(Record("qty").NullPar, 20);
    EXPECT_EQ(Record("qty").NumTo, QStringLiteral("100"));

    // The key's default sequence starts at 1 with increment 1.
    Click("id");
    EXPECT_EQ(Row("id")->text(4), QStringLiteral("1～(1)"));
    // The same edit serves two kinds: for a sequence its label changes to the increment, and the
    // upper bound is disabled.
    EXPECT_EQ(Control<QLabel>(m_window, "lblMarume")->text(), QStringLiteral("増分値"));
    EXPECT_FALSE(Control<QLineEdit>(m_window, "txtNumTo")->isEnabled());
    Type("txtNumFrom", "10");
    Type("txtMarume", "2");
    EXPECT_EQ(Row("id")->text(4), QStringLiteral("10～(2)"));
    Type("txtNumFrom", "0");
    Type("txtMarume", "0");
    // With start and increment both 0 the parameter text is empty, not "0～(0)".
    EXPECT_EQ(Row("id")->text(4), QString());

    Click("name");
    Choose("cmbSetType", QStringLiteral("固定値"));
    auto* fixed = Control<TvlMemo>(m_window, "txtVariable");
    fixed->setFocus();
    QTest::keyClicks(fixed, "'a'");
    QTest::keyClick(fixed, Qt::Key_Return);
    QTest::keyClicks(fixed, "'b',");
    // The list joins the lines with a space and drops the comma at the end of the second; the
    // record keeps the lines as typed.
    EXPECT_EQ(Row("name")->text(4), QStringLiteral("'a' 'b'"));
    EXPECT_EQ(Record("name").Variable, (QStringList{"'a'", "'b',"}));

    Choose("cmbSetType", QStringLiteral("選択値"));
    auto* grid = Control<TvlStringGrid>(m_window, "grdIn");
    grid->SetEditText(0, 0, QStringLiteral("a"));
    grid->SetEditText(0, 1, QStringLiteral("b"));
    grid->SetEditText(0, 2, QString());
    // The empty third entry still counts in the grid, which ends up with four rows, but it adds no
    // value to the rule.
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(Row("name")->text(4), QStringLiteral("a,b"));
    EXPECT_EQ(Record("name").Variable, (QStringList{"a", "b"}));

    Choose("cmbSetType", QStringLiteral("リンクテーブル値"));
    // An empty database box takes the window's database.
    EXPECT_EQ(Control<QComboBox>(m_window, "cmbLinkOwner")->currentText(), m_db);
    TypeInto("cmbLinkOwner", "sales");
    TypeInto("cmbLinkTable", "items");
    TypeInto("cmbLinkColumn", "code");
    // Typing alone doesn't update the rule; opening the column list makes it take all three texts.
    DropDown("cmbLinkColumn");
    EXPECT_EQ(Row("name")->text(4), QStringLiteral("sales.items.code"));
    // A database box emptied by hand is not filled again, and the text then leaves out the
    // database part.
    TypeInto("cmbLinkOwner", "");
    DropDown("cmbLinkColumn");
    EXPECT_EQ(Row("name")->text(4), QStringLiteral("items.code"));
}

TEST_F(DataGenWindow, SettingsOfTheLastRunAreOfferedAgain)
{
    Admin(QStringLiteral("create table %1 (pid int primary key, pname varchar(10))").arg(Q("parent")));
    Admin(QStringLiteral("create table %1 (pid int primary key)").arg(Q("other")));
    Admin(QStringLiteral("create table %1 (cid int primary key, pid int, note varchar(10), qty int, "
                         "foreign key (pid) references %2 (pid))")
              .arg(Q("child"), Q("parent")));
    Open(QStringLiteral("child"));
    EXPECT_EQ(Record("note").SetType, stRandStr);
    ClickMode("rdoUpdate");
    auto* where = Control<TvlMemo>(m_window, "txtWhere");
    where->setFocus();
    QTest::keyClicks(where, "cid > 3");
    ClickMode("rdoMaster");
    // Choose needs "other" to be among the entries already, so the list is opened first.
    DropDown("cmbMasterTable");
    Choose("cmbMasterTable", "other");
    Type("txtCountFrom", "3");
    Type("txtCountTo", "5");
    Click("note");
    Choose("cmbSetType", QStringLiteral("固定値"));
    QTest::keyClicks(Control<TvlMemo>(m_window, "txtVariable"), "'x'");
    Click("qty");
    Choose("cmbSetType", QStringLiteral("乱数値(数値)"));
    Type("txtNumTo", "9");
    // Saved in update mode, so that the file disagrees with the parent mode preset by the foreign
    // key.
    ClickMode("rdoUpdate");
    m_window->SaveSettings();
    Close();
    const QString file = m_data.path() + QStringLiteral("/DATAGEN/child.prm");
    ASSERT_TRUE(QFile::exists(file));

    Open(QStringLiteral("child"), QStringLiteral("Yes"));
    EXPECT_EQ(m_question, QStringLiteral("前回の設定値を読み込みますか？"));
    // The saved mode wins over the parent mode the foreign key presets.
    EXPECT_TRUE(Control<QRadioButton>(m_window, "rdoUpdate")->isChecked());
    EXPECT_EQ(Control<QComboBox>(m_window, "cmbMasterTable")->currentText(), QStringLiteral("other"));
    // The parent column box follows the parent table read from the file.
    EXPECT_EQ(Control<QComboBox>(m_window, "cmbColumn")->count(), 1);
    EXPECT_EQ(Control<QLineEdit>(m_window, "txtCountFrom")->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QLineEdit>(m_window, "txtCountTo")->text(), QStringLiteral("5"));
    EXPECT_EQ(Control<TvlMemo>(m_window, "txtWhere")->text(), QStringLiteral("cid > 3"));
    EXPECT_EQ(Row("note")->text(3), QStringLiteral("固定値"));
    EXPECT_EQ(Row("note")->text(4), QStringLiteral("'x'"));
    // Only the upper bound was typed, so nothing stands before the sign.
    EXPECT_EQ(Row("qty")->text(4), QStringLiteral("～9"));
    EXPECT_EQ(Record("qty").SetType, stRandNum);
    EXPECT_EQ(Row("cid")->text(3), None);
    Close();

    // Declining brings back the defaults and the foreign key's parent table, and leaves the file
    // in place.
    Open(QStringLiteral("child"), QStringLiteral("No"));
    EXPECT_EQ(Record("note").SetType, stRandStr);
    EXPECT_EQ(Control<QComboBox>(m_window, "cmbMasterTable")->currentText(), QStringLiteral("parent"));
    Close();
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(DataGenWindow, SavedRulesMeetAChangedTable)
{
    Admin(QStringLiteral("create table %1 (Code int, a int)").arg(Q("t")));
    Open(QStringLiteral("t"));
    EXPECT_EQ(Record("a").SetType, stRandNum);
    Click("Code");
    Choose("cmbSetType", QStringLiteral("固定値"));
    QTest::keyClicks(Control<TvlMemo>(m_window, "txtVariable"), "1");
    m_window->SaveSettings();
    Close();

    // The renaming changes only the case of Code, and a becomes a key, so neither saved rule fits
    // its column any more.
    Admin(QStringLiteral("alter table %1 change Code code int, add primary key (a)").arg(Q("t")));
    Open(QStringLiteral("t"), QStringLiteral("Yes"));
    // The rule saved under Code is not applied to code, and the column gets no default rule
    // instead.
    EXPECT_EQ(Row("code")->text(3), None);
    EXPECT_EQ(Record("code").SetType, stNone);
    // The saved random rule is not offered to a key column: cleared, then the first kind offered.
    EXPECT_EQ(Row("a")->text(3), QStringLiteral("連番"));
    EXPECT_EQ(Row("a")->text(4), QString());
    EXPECT_EQ(Record("a").SetType, stSeqNum);
}

TEST_F(DataGenWindow, OddTableNameAndWindowSize)
{
    Admin(QStringLiteral("create table %1 (id int)").arg(Q("../x")));
    {
        // Removes any stored window size first; the block ends the registry object's life before
        // the window opens.
        TvlRegistry reg;
        reg.DeleteKey(GuiKey(QStringLiteral("DATAGENERATE")));
    }
    Open(QStringLiteral("../x"));
    m_window->resize(820, 790);
    m_window->SaveSettings();
    Close();
    // The slash is gone from the file name and an underscore stands in front, so the file stays
    // inside DATAGEN. The next check shows that none landed one level up, where ../x would lead.
    EXPECT_EQ(QDir(m_data.path() + QStringLiteral("/DATAGEN")).entryList(QDir::Files), QStringList{"_..x.prm"});
    EXPECT_EQ(QDir(m_data.path()).entryList(QDir::Files), QStringList());

    Open(QStringLiteral("../x"), QStringLiteral("No"));
    EXPECT_EQ(m_window->size(), QSize(820, 790));
    m_window->showMaximized();
    Close();
    TvlRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(GuiKey(QStringLiteral("DATAGENERATE"))));
    // Closing while maximized must keep the normal size. The default of -1 would show a missing
    // value.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Width"), -1), 820);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Height"), -1), 790);
}

}  // namespace
