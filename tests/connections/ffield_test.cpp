// The table and column browser against the sandbox: the lists, the column types, the copies
// and statement skeletons, one window per connection window, and the main window's command.
#include "connections/ffield.h"
#include "connections/fobjectfixture.h"

#include "core/imainwindow.h"
#include "core/vloption.h"
#include "support/control.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using testsupport::Control;

namespace {

TEST(Issue47Field, ColumnTypesAsTheBrowserShowsThem)
{
    // The only text that changes is the decimal's, where a blank follows the comma between
    // precision and scale: (10,2) is shown as (10, 2). The commas between quoted enum and set
    // members stay tight, and the blank inside 'y z' survives, so a plain replacement of commas
    // would fail here.
    const QList<QPair<QString, QString>> cases = {
        {"enum('a','b')", "enum('a','b')"},
        {"set('x','y z')", "set('x','y z')"},
        {"decimal(10,2) unsigned", "decimal(10, 2) unsigned"},
        {"int(11) unsigned zerofill", "int(11) unsigned zerofill"},
        {"varchar(20)", "varchar(20)"},
        {"datetime", "datetime"},
    };
    for (const auto& [type, shown] : cases)
        EXPECT_EQ(TfrmField::FormatColumnType(type), shown) << type.toStdString();
}

// Reads an expected text whole, as UTF-8, from the directory compiled in as VLM_GOLDEN_DIR. A file
// that will not open is recorded as a failure without stopping the test; the result is then empty,
// so the caller's comparison fails too.
QString Golden(const QString& name)
{
    QFile f(QStringLiteral(VLM_GOLDEN_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Adds two tables and a view to the sandbox database and opens a connection window on it. The
// helpers drive the browser through its widgets and flatten its lists into strings, so a test can
// compare a whole list at once, order included.
class FieldBrowser : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or fatal failure raised in the base only returns from the base's own SetUp, so it
        // has to be asked about here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // One column for each case: a key, an enum whose type contains a comma, a name that needs
        // backticks, and a generated column, which the browser shows as VIRTUAL in place of its
        // type.
        Admin(QStringLiteral("create table `%1`.t1 (id int primary key, col1 enum('a','b') default 'a',"
                             " `Mixed Col` decimal(10,2) unsigned, g int as (id + 1) virtual)").arg(m_database));
        // The key is on the second column and not on id, so t1.id and t2.id must differ in their
        // key icon when both tables are shown.
        Admin(QStringLiteral("create table `%1`.t2 (id int, col2 varchar(20), primary key (col2))").arg(m_database));
        Admin(QStringLiteral("create view `%1`.v1 as select id from `%1`.t1").arg(m_database));
        // Plain names stay unquoted; a blank or a capital still needs backticks.
        G_Option.UseUpperName = false;
        w = OpenWindow();
    }
    QStringList Tables(TfrmField* f)
    {
        QStringList names;
        auto* list = Control<QListWidget>(f, "lstTable");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // Gives each row as name|type|flag, where the flag is K if the first cell has an icon and - if
    // not: "id|int(11)|K" is a key column.
    QStringList Columns(TfrmField* f)
    {
        QStringList rows;
        auto* list = Control<TvlListView>(f, "lstColumn");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + u'|' + item->text(1) + u'|' + (item->icon(0).isNull() ? u'-' : u'K');
        }
        return rows;
    }
    // Selects tables and columns with the mouse, Ctrl held for every further one.
    void ClickTables(TfrmField* f, const QStringList& names)
    {
        auto* list = Control<QListWidget>(f, "lstTable");
        // No modifier on the first click, so it replaces whatever was selected before; from the
        // second name on, Ctrl adds to it. For t1, t2 that is a plain click on t1 and a Ctrl click
        // on t2.
        Qt::KeyboardModifiers mod;
        for (const QString& name : names) {
            QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
            // A missing name ends this helper but not the calling test, which goes on with what
            // was selected so far.
            ASSERT_NE(item, nullptr) << name.toStdString();
            // Item rectangles are in viewport coordinates, so the click is sent to the viewport
            // and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, mod, list->visualItemRect(item).center());
            mod = Qt::ControlModifier;
        }
    }
    void ClickColumns(TfrmField* f, const QStringList& captions)
    {
        auto* list = Control<TvlListView>(f, "lstColumn");
        Qt::KeyboardModifiers mod;
        for (const QString& caption : captions) {
            // The caption is looked up in the first cell. It carries the table's name while two
            // tables are selected ("t1.col1") and is bare for a single one ("id").
            QTreeWidgetItem* item = list->findItems(caption, Qt::MatchExactly).value(0);
            ASSERT_NE(item, nullptr) << caption.toStdString();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, mod, list->visualItemRect(item).center());
            mod = Qt::ControlModifier;
        }
    }
    // Runs a command of the pop-up menu; the alias prompts get Answers in turn.
    QStringList Run(TfrmField* f, const char* command, const QStringList& answers = {})
    {
        // Collects the text of each dialog met, in order, so a caller can check what was asked as
        // well as what was copied.
        QStringList prompts;
        int n = 0;
        testsupport::DialogAnswers dialogs([&](QWidget* dialog) {
            prompts << testsupport::DialogText(dialog);
            // A dialog without an input line takes no answer from the list. Once the answers run
            // out, value() yields an empty string, so the prompt is confirmed with an empty alias.
            if (auto* edit = dialog->findChild<QLineEdit*>())
                edit->setText(answers.value(n++));
            testsupport::ClickButton(dialog, QStringLiteral("OK"));
        });
        // A marker put there before the command: if nothing is copied, the test sees this text and
        // not the result of an earlier run.
        QApplication::clipboard()->setText(QStringLiteral("(untouched)"));
        Control<QAction>(f, command)->trigger();
        return prompts;
    }
    TfrmObject* w = nullptr;
};

TEST_F(FieldBrowser, Issue47_ListsTablesAndColumnsWithTypesKeysAndVirtual)
{
    // No owner is given and the name is in capitals, so the window has to arrive at the sandbox
    // database and at t1 by itself.
    TfrmField* f = TfrmField::ShowWindow(*w, QString(), QStringLiteral("T1"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("表・列 - ") + w->UserName() + QStringLiteral(" @ ") + w->SID());
    EXPECT_EQ(Control<QComboBox>(f, "cmbOwner")->currentText(), m_database);
    EXPECT_EQ(Tables(f), (QStringList{"t1", "t2", "v1"}));
    // The table is matched ignoring case and its columns are shown.
    EXPECT_EQ(Columns(f), (QStringList{"id|int(11)|K", "col1|enum('a','b')|-", "Mixed Col|decimal(10, 2) unsigned|-",
                                       "g|VIRTUAL|-"}));
    // Views only: the table kind released.
    QTest::mouseClick(Control<QToolButton>(f, "btnTable"), Qt::LeftButton);
    EXPECT_EQ(Tables(f), QStringList{"v1"});
    // Releasing the only kind left presses it again.
    QTest::mouseClick(Control<QToolButton>(f, "btnView"), Qt::LeftButton);
    EXPECT_TRUE(Control<QToolButton>(f, "btnView")->isChecked());
    EXPECT_EQ(Tables(f), QStringList{"v1"});
    // Brings the tables back beside the view; t1 and t2 could not be clicked below without it.
    QTest::mouseClick(Control<QToolButton>(f, "btnTable"), Qt::LeftButton);

    // Two tables: columns captioned with their table, keys only where they belong.
    ClickTables(f, {"t1", "t2"});
    EXPECT_TRUE(Columns(f).contains(QStringLiteral("t2.id|int(11)|-")));
    EXPECT_TRUE(Columns(f).contains(QStringLiteral("t1.id|int(11)|K")));
    EXPECT_TRUE(Columns(f).contains(QStringLiteral("t2.col2|varchar(20)|K")));

    // A second call reuses the window.
    EXPECT_EQ(TfrmField::ShowWindow(*w, m_database, QStringLiteral("t2")), f);
    EXPECT_EQ(w->findChildren<TfrmField*>().size(), 1);
    // Both columns of t2 and none of t1: the new call replaced the two-table selection made above.
    EXPECT_EQ(Columns(f).size(), 2);

    // A table found nowhere: the login database, no table chosen, no columns.
    CreateDatabase(m_database + QStringLiteral("_o"));
    Admin(QStringLiteral("create table `%1_o`.other (x int)").arg(m_database));
    TfrmField::ShowWindow(*w, m_database + QStringLiteral("_o"), QStringLiteral("nowhere"));
    EXPECT_EQ(Control<QComboBox>(f, "cmbOwner")->currentText(), m_database);
    EXPECT_TRUE(Columns(f).isEmpty());
}

TEST_F(FieldBrowser, Issue47_CopiesNamesAndSkeletons)
{
    TfrmField* f = TfrmField::ShowWindow(*w, m_database, QString());
    ClickTables(f, {"t1", "t2"});
    ClickColumns(f, {"t1.col1", "t2.col2"});
    // The blanks around the first alias must be dropped, giving a.col1. There is one prompt per
    // table, in list order.
    const QStringList prompts = Run(f, "mnuCopy", {QStringLiteral(" a "), QStringLiteral("b")});
    EXPECT_EQ(prompts, (QStringList{QStringLiteral("t1 の別名を指定して下さい。"), QStringLiteral("t2 の別名を指定して下さい。")}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a.col1,b.col2"));
    Run(f, "mnuCopySelect", {QStringLiteral("a"), QStringLiteral("b")});
    // Taken at once, because the next Run overwrites the clipboard.
    const QString twoTables = QApplication::clipboard()->text();

    // The table list copies its selected names.
    Control<QListWidget>(f, "lstTable")->setFocus();
    // The same command that copied columns above now copies table names, because the focus has
    // moved to the table list.
    Run(f, "mnuCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("t1,t2"));

    // A plain click drops t2 from the selection, so the captions below lose their table prefix.
    ClickTables(f, {"t1"});
    ClickColumns(f, {"id", "Mixed Col"});
    Run(f, "mnuCopySelect");
    const QString select = QApplication::clipboard()->text();
    Run(f, "mnuCopyInsert");
    const QString insert = QApplication::clipboard()->text();
    Run(f, "mnuCopyUpdate");
    const QString update = QApplication::clipboard()->text();
    // With no column selected, the select skeleton takes its other form, which the last section of
    // the golden file holds.
    Control<TvlListView>(f, "lstColumn")->clearSelection();
    Run(f, "mnuCopySelect");
    const QString star = QApplication::clipboard()->text();
    // Joins the five skeletons under heading lines into one text. Headings, order and line ends
    // are part of the comparison, so a change here needs the same change in field_skeletons.txt.
    const QString all = QStringLiteral("-- select of two tables\n") + twoTables + QStringLiteral("\n-- select\n") + select
                        + QStringLiteral("\n-- insert\n") + insert + QStringLiteral("\n-- update\n") + update
                        + QStringLiteral("\n-- select without columns\n") + star + u'\n';
    EXPECT_EQ(all.toStdString(), Golden(QStringLiteral("field_skeletons.txt")).toStdString());
}

TEST_F(FieldBrowser, Issue47_CancelledAliasCopiesNothing)
{
    TfrmField* f = TfrmField::ShowWindow(*w, m_database, QString());
    ClickTables(f, {"t1", "t2"});
    ClickColumns(f, {"t1.col1"});
    // Run would confirm each prompt with OK, so this test sets up its own answerer, which stays in
    // force until the test ends, and triggers the action directly.
    testsupport::DialogAnswers dialogs([](QWidget* dialog) { testsupport::ClickButton(dialog, QStringLiteral("Cancel")); });
    QApplication::clipboard()->setText(QStringLiteral("(untouched)"));
    Control<QAction>(f, "mnuCopySelect")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(untouched)"));
}

// Without the option UseUpperName the find boxes turn what is typed into capitals, and the
// catalog's lower-case names are still found; with it the text stays as typed and case counts.
TEST_F(FieldBrowser, Issue47_FindBoxesTypedInCapitalsFindLowerCaseNames)
{
    TfrmField* f = TfrmField::ShowWindow(*w, m_database, QString());
    auto* findTable = Control<QLineEdit>(f, "txtFindTable");
    findTable->setFocus();
    QTest::keyClicks(findTable, QStringLiteral("t"));
    EXPECT_EQ(findTable->text(), QStringLiteral("T"));
    // Return applies the search; the typed "T" keeps t1 and t2 and leaves out the view v1.
    QTest::keyClick(findTable, Qt::Key_Return);
    EXPECT_EQ(Tables(f), (QStringList{"t1", "t2"}));

    ClickTables(f, {"t1"});
    auto* findColumn = Control<QLineEdit>(f, "txtFindColumn");
    findColumn->setFocus();
    QTest::keyClicks(findColumn, QStringLiteral("col"));
    EXPECT_EQ(findColumn->text(), QStringLiteral("COL"));
    QTest::keyClick(findColumn, Qt::Key_Return);
    // "COL" is found anywhere in the name and in either case, so it matches both col1 and Mixed
    // Col.
    EXPECT_EQ(Columns(f), (QStringList{"col1|enum('a','b')|-", "Mixed Col|decimal(10, 2) unsigned|-"}));

    // Switched while the browser is open: the box has to follow the option without the window
    // being opened anew.
    G_Option.UseUpperName = true;
    findColumn->clear();
    QTest::keyClicks(findColumn, QStringLiteral("Col"));
    EXPECT_EQ(findColumn->text(), QStringLiteral("Col"));
    QTest::keyClick(findColumn, Qt::Key_Return);
    // Case now counts, so "Col" still matches Mixed Col but no longer col1.
    EXPECT_EQ(Columns(f), QStringList{"Mixed Col|decimal(10, 2) unsigned|-"});
}

// The main window's "表・列" takes the editor's selection as written: of two tables that differ
// only in letter case, the one selected is chosen.
TEST_F(FieldBrowser, Issue29_ViewFieldKeepsTheCaseOfTheEditorSelection)
{
    // This pair can exist only on a server that tells table names apart by letter case.
    Admin(QStringLiteral("create table `%1`.abc (lower_one int)").arg(m_database));
    Admin(QStringLiteral("create table `%1`.ABC (upper_one int)").arg(m_database));
    w->ShowObject(false);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* memo = new TvlMemo(&host);
    layout->addWidget(memo);
    memo->setText(QStringLiteral("select * from ") + m_database + QStringLiteral(".abc"));
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    memo->setFocus();
    memo->setSelection(0, 14, 0, memo->text().size());
    QAction* action = m_main->FindAction(QStringLiteral("actViewField"));
    ASSERT_NE(action, nullptr);
    // Triggering a disabled action does nothing, so this is checked first to keep a later failure
    // from pointing at the wrong cause.
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    TfrmField* f = TfrmField::FieldWindow(*w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Control<QComboBox>(f, "cmbOwner")->currentText(), m_database);
    // The column names tell the tables apart: lower_one belongs to abc, while ABC would show
    // upper_one.
    EXPECT_EQ(Columns(f), QStringList{QStringLiteral("lower_one|int(11)|-")});
}

}  // namespace
