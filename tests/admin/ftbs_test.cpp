// The tablespace editor driven by keys and clicks. General, undo and NDB tablespaces are MySQL's
// own and cannot be made on the MariaDB sandbox: the windows read the rows a MySQL server gives
// from the test, and the statements are read from the compile's preview, which is cancelled.
#include "connections/fobjectfixture.h"

#include "admin/ftbs.h"
#include "core/vlconst.h"
#include "sqlexec/fmemoframe.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

using testsupport::Control;

namespace {

// Fakes the server's catalog behind a real editor window and checks what the controls show and
// which statements a compile would send. A test first fills the row lists with canned answers,
// then opens a window through the owner, whose version number decides which controls and clauses
// apply. The reader installed at set-up logs each query with its parameters and answers from those
// lists. The helpers then drive the window by mouse and keyboard, and the text caught from the
// dialog that a compile raises is compared whole, line breaks included.
class TbsEditorTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or fatal failure in the base returns only from the base's own SetUp, so it has to
        // be tested for here. Stopping leaves m_owner null, and GoogleTest then passes over the
        // test body but still runs TearDown.
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTBS::Register();
        G_Option.UseUpperName = false;
        // Compile() takes the statements from the preview dialog, which this option turns on.
        G_Option.ShowDDL = true;
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        // The lambda holds this and reads the row lists at the time of each query, so a test can
        // fill them after SetUp but must do so before the window asks. It returns copies, so a
        // later change to a list does not reach rows already handed out.
        TfrmTBS::SetCatalogReader([this](const QString& SQL, const QStringList& Params) {
            m_asked << SQL;
            // One joined string per query keeps m_params in step with m_asked: the same index in
            // both belongs to one query, and two parameters g1 and g1 are logged as "g1,g1".
            m_params << Params.join(QLatin1Char(','));
            if (SQL == TbsFileQuery())
                return m_files;
            if (SQL == TbsLogFileQuery())
                return m_groups;
            // The free space query is built for a version, so its text is not fixed; it is
            // recognised by a column name rather than by comparing the whole text.
            if (SQL.contains(QLatin1String("free_extents")))
                return m_free;
            // The fallback: a query that none of the tests above recognises also gets the
            // tablespace rows. A new query in the editor needs its own branch here, or it will be
            // fed rows of the wrong shape.
            return m_tbs;
        });
    }

    void TearDown() override
    {
        // Windows left with changes would ask about them as they close.
        for (TvlForm* form : TvlForm::OpenForms())
            if (auto* tbs = qobject_cast<TfrmTBS*>(form))
                tbs->SetModified(false);
        // The installed reader points at this fixture, so it is taken out before the fixture is
        // destroyed.
        TfrmTBS::SetCatalogReader({});
        ObjectWindowTest::TearDown();
    }

    // Version is in the five-digit form, and the shorter one is derived from it: 80030 gives 800
    // and 80030. An empty Name opens a window for a new tablespace. The result is null when no
    // window came back or it is not a tablespace editor, so callers assert on it.
    TfrmTBS* Open(int Version, const QString& Name)
    {
        m_owner->SetVersion(Version / 100, Version);
        return qobject_cast<TfrmTBS*>(m_owner->OpenObject(otTablespace, QString(), Name, omDefine, false, 0, QString()));
    }

    // A row of the tablespace query: name, kind, engine, status, log file group, state, extent
    // size, initial size, autoextend text, page size, encryption.
    static QStringList Row(const QString& Name, const QString& Kind, const QString& Engine, const QString& State,
                           const QString& AutoExtend, const QString& Encryption)
    {
        // The engine decides which columns are filled. InnoDB gets a page size and the Encryption
        // argument but no log file group or sizes; another engine gets lg1 and both sizes, and its
        // Encryption argument is dropped.
        const bool inno = Engine == QLatin1String("InnoDB");
        return {Name,
                Kind,
                Engine,
                QStringLiteral("NORMAL"),
                inno ? QString() : QStringLiteral("lg1"),
                State,
                inno ? QString() : QStringLiteral("1048576"),
                inno ? QString() : QStringLiteral("134217728"),
                AutoExtend,
                inno ? QStringLiteral("16384") : QString(),
                inno ? Encryption : QString()};
    }

    // The form sits inside an MDI subwindow, and it is that wrapper which is closed. Call it on a
    // window without changes, since a changed one would ask first.
    static void Close(TfrmTBS* Form)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(Form->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->close();
    }

    // Clicks the toolbar button instead of triggering the action, so an action missing from the
    // toolbar shows up too. A click on a disabled button would do nothing without a word, hence
    // the check before it. A failed assertion leaves this helper only; the calling test runs on.
    static void Trigger(QWidget* Window, const char* Action)
    {
        auto* action = Window->findChild<QAction*>(QLatin1String(Action));
        ASSERT_NE(action, nullptr) << Action;
        ASSERT_TRUE(action->isEnabled()) << Action;
        QTest::mouseClick(Control<QToolBar>(Window, "tolCmd")->widgetForAction(action), Qt::LeftButton);
    }

    static void Choose(QWidget* Window, const char* Name, const QString& Item)
    {
        auto* combo = Control<QComboBox>(Window, Name);
        const int index = combo->findText(Item);
        ASSERT_GE(index, 0) << Name << " " << Item.toStdString();
        combo->setFocus();
        // The direction is worked out anew at each step, and an empty selection (-1) moves down.
        // The limit of 20 ends the loop if the keys do not move the selection; a list needing more
        // steps would fail the assertion below.
        for (int step = 0; step < 20 && combo->currentIndex() != index; ++step)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentIndex(), index) << Name;
    }

    static void Click(QWidget* Window, const char* Name)
    {
        // Radio buttons and check boxes react on their indicator and label, which the centre of a
        // wide control can miss, so the click lands near the top left corner.
        QTest::mouseClick(Control<QAbstractButton>(Window, Name), Qt::LeftButton, {}, QPoint(4, 4));
    }

    // Clears the box before typing, so an empty Text leaves it empty.
    static void TypeInto(QWidget* Window, const char* Name, const QString& Text)
    {
        auto* edit = Control<QLineEdit>(Window, Name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, Text);
    }

    // Clicks a data row of the file grid and types Text over its cell.
    static void TypeFile(QWidget* Window, int Row, const QString& Text)
    {
        auto* grid = Control<TvlStringGrid>(Window, "grdFile");
        // Row counts from 1 because row 0 of Cells is the header, while the model counts data rows
        // from 0: Row 2 is clicked at model index 1 and read back as Cells(0, 2).
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(Row - 1, 0)).center());
        // The click may have opened the cell editor already; F2 is sent only when it has not. A
        // row that takes no typing ends at the assertion below.
        if (!grid->InplaceEditor())
            QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        grid->InplaceEditor()->selectAll();
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Backspace);
        QTest::keyClicks(grid->InplaceEditor(), Text);
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    }

    // 作成 on Window: the statements shown by the preview, which is cancelled; with no preview
    // (nothing to run) the message that came instead.
    QString Compile(QWidget* Window)
    {
        QString seen;
        // The answer is arranged before the click because a modal dialog keeps Trigger() from
        // returning until it is closed. The handler writes to seen by reference, so seen holds the
        // text by the time the click returns.
        testsupport::AnswerModal([&seen](QWidget* Dialog) {
            if (auto* log = Dialog->findChild<TvlMemo*>(QStringLiteral("txtLog"))) {
                seen = log->text();
                testsupport::ClickButton(Dialog, QStringLiteral("btnCancel"));
            } else {
                // The prefix keeps a message from being taken for statement text. If no dialog
                // appears at all, the result is an empty string.
                seen = QStringLiteral("message: ") + testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Trigger(Window, "actCompile");
        return seen;
    }

    // Opened by SetUp. Its version can be changed while an editor is open, and the next compile
    // follows it.
    TfrmObject* m_owner = nullptr;
    // Grows over the whole test and is not emptied between windows, so indexes count from the
    // first window opened.
    QStringList m_asked;
    QStringList m_params;
    std::vector<QStringList> m_tbs;
    std::vector<QStringList> m_files;
    std::vector<QStringList> m_groups;
    std::vector<QStringList> m_free;
};

TEST_F(TbsEditorTest, Issue79_NewTablespaceStatesAndCreateText)
{
    TfrmTBS* form = Open(80030, QString());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(m_asked.isEmpty()) << "a new tablespace reads nothing";
    auto* pages = Control<QTabWidget>(form, "pagObject");
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_TRUE(Control<QRadioButton>(form, "rdoGeneral")->isChecked());
    EXPECT_EQ(Control<QComboBox>(form, "cmbEngine")->currentText(), QStringLiteral("InnoDB"));
    EXPECT_FALSE(Control<QComboBox>(form, "cmbEngine")->isEnabled());
    EXPECT_EQ(Control<QComboBox>(form, "cmbAutoExtend")->currentText(), QStringLiteral("0"));
    EXPECT_EQ(Control<QComboBox>(form, "cmbFBlockSize")->currentText(), QStringLiteral("B"));
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("actDelete"))->isEnabled());
    EXPECT_TRUE(Control<QWidget>(form, "pnlName")->isEnabled());

    // Without a data file the compile stops at the grid.
    TypeInto(form, "txtName", QStringLiteral("ts1"));
    EXPECT_EQ(Compile(form), QStringLiteral("message: データファイル名を指定して下さい。"));

    TypeFile(form, 1, QStringLiteral("ts1.ibd"));
    Choose(form, "cmbAutoExtend", QStringLiteral("8M"));
    TypeInto(form, "txtFileBlock", QStringLiteral("16"));
    // The number and its unit are multiplied out in the statement: 16 with KB becomes
    // file_block_size=16384.
    Choose(form, "cmbFBlockSize", QStringLiteral("KB"));
    Click(form, "chkEncryption");
    EXPECT_EQ(Compile(form), QStringLiteral("create tablespace ts1\nadd datafile 'ts1.ibd'\nautoextend_size=8M\n"
                                            "file_block_size=16384\nencryption='Y'\nengine=InnoDB\n;"));

    // The undo kind takes autoextend, file block and encryption away; Delete stays off.
    Click(form, "rdoUndo");
    EXPECT_EQ(Control<QComboBox>(form, "cmbAutoExtend")->currentText(), QStringLiteral("0"));
    EXPECT_FALSE(Control<QWidget>(form, "cmbAutoExtend")->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(form, "txtFileBlock")->text().isEmpty());
    EXPECT_FALSE(Control<QWidget>(form, "txtFileBlock")->isEnabled());
    EXPECT_FALSE(Control<QWidget>(form, "chkEncryption")->isEnabled());
    // Cleared, not only disabled: an undo tablespace is made without encryption.
    EXPECT_FALSE(Control<QCheckBox>(form, "chkEncryption")->isChecked());
    EXPECT_FALSE(Control<QWidget>(form, "chkActive")->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("actDelete"))->isEnabled());
    // The name and data file typed earlier survive the change of kind, while the three cleared
    // options leave no line in the statement.
    EXPECT_EQ(Compile(form), QStringLiteral("create undo tablespace ts1\nadd datafile 'ts1.ibd'\nengine=InnoDB\n;"));

    // A file name with a quote is written as a literal; a second new window opens beside.
    TfrmTBS* second = Open(80030, QString());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, form);
    TypeInto(second, "txtName", QStringLiteral("ts2"));
    TypeFile(second, 1, QStringLiteral("it's.ibd"));
    // The quote is doubled inside the literal. Options left at their starting values (autoextend
    // 0, no file block, encryption off) write no clause.
    EXPECT_EQ(Compile(second), QStringLiteral("create tablespace ts2\nadd datafile 'it''s.ibd'\nengine=InnoDB\n;"));
}

TEST_F(TbsEditorTest, Issue79_VersionLimitsOfANewWindow)
{
    // Each limit is tested on both sides: encryption between 80012 and 80013, undo between 80013
    // and 80014, autoextend between 80022 and 80023.
    const struct {
        int ver;
        bool undo, autoExtend, encryption;
    } cases[] = {{80012, false, false, false}, {80013, false, false, true}, {80014, true, false, true},
                 {80022, true, false, true}, {80023, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ver);
        TfrmTBS* form = Open(c.ver, QString());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Control<QWidget>(form, "rdoUndo")->isEnabled(), c.undo);
        EXPECT_EQ(Control<QWidget>(form, "cmbAutoExtend")->isEnabled(), c.autoExtend);
        EXPECT_EQ(Control<QWidget>(form, "chkEncryption")->isEnabled(), c.encryption);
        Close(form);
    }
}

TEST_F(TbsEditorTest, Issue79_GeneralTablespaceLoadsAndAlters)
{
    m_tbs = {Row(QStringLiteral("g1"), QStringLiteral("General"), QStringLiteral("InnoDB"), QStringLiteral("normal"),
                 QStringLiteral("4.00 MiB"), QStringLiteral("Y"))};
    m_files = {{QStringLiteral("./g1.ibd")}};
    TfrmTBS* form = Open(80400, QStringLiteral("g1"));
    ASSERT_NE(form, nullptr);
    // Two queries, the definition and then the files: an InnoDB tablespace does not ask for log
    // file groups.
    ASSERT_EQ(m_asked.size(), 2);
    EXPECT_EQ(m_asked[0], TbsDefinitionQuery(80400));
    EXPECT_EQ(m_params[0], QStringLiteral("g1,g1"));
    EXPECT_EQ(m_asked[1], TbsFileQuery());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("TABLESPACE - g1 @ ") + m_owner->SID());
    EXPECT_TRUE(Control<QRadioButton>(form, "rdoGeneral")->isChecked());
    EXPECT_FALSE(Control<QWidget>(form, "rdoUndo")->isEnabled());
    // The server's text is turned into a list item: "4.00 MiB" selects 4M.
    EXPECT_EQ(Control<QComboBox>(form, "cmbAutoExtend")->currentText(), QStringLiteral("4M"));
    EXPECT_TRUE(Control<QCheckBox>(form, "chkEncryption")->isChecked());
    EXPECT_FALSE(Control<QWidget>(form, "grdFile")->isEnabled());
    EXPECT_EQ(Control<TvlStringGrid>(form, "grdFile")->Cells(0, 1), QStringLiteral("./g1.ibd"));
    // An existing tablespace's file block is not changed: the page size is cleared with it.
    EXPECT_FALSE(Control<QWidget>(form, "txtFileBlock")->isEnabled());
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("actDelete"))->isEnabled());

    // Nothing changed on 8.4: no bare ALTER reaches the server.
    EXPECT_FALSE(Control<QWidget>(form, "pnlName")->isEnabled());
    // Two clicks bring the box back to its loaded state, so the compile has to compare values and
    // not merely notice that something was touched.
    Click(form, "chkEncryption");
    Click(form, "chkEncryption");
    EXPECT_EQ(Compile(form), QStringLiteral("message: 変更箇所が見つかりませんでした。"));

    Click(form, "chkEncryption");
    EXPECT_EQ(Compile(form), QStringLiteral("alter tablespace g1\nencryption='N'\n;"));
    // The window stays open while the version changes. The same edit now carries an engine clause,
    // which the 8.4 text above leaves out.
    m_owner->SetVersion(800, 80035);
    EXPECT_EQ(Compile(form), QStringLiteral("alter tablespace g1\nencryption='N'\nengine=InnoDB\n;"));

    // The source page shows the CREATE text of what was read.
    testsupport::AnswerWith(QStringLiteral("No"));
    // The encryption change is still pending here, and No answers the question it raises. The text
    // expected below has encryption='Y', the value read, not the pending 'N'.
    Control<QTabWidget>(form, "pagObject")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Control<QTabWidget>(form, "pagObject")->currentIndex() == 1; }, 5000));
    EXPECT_EQ(Control<TfraMemo>(form, "fraMemo")->Editor()->text(),
              QStringLiteral("create tablespace g1\nadd datafile './g1.ibd'\nautoextend_size=4M\nencryption='Y'\nengine=InnoDB\n;"));
}

TEST_F(TbsEditorTest, Issue79_AutoextendBeyondTheListLeavesNoItem)
{
    m_tbs = {Row(QStringLiteral("g2"), QStringLiteral("General"), QStringLiteral("InnoDB"), QStringLiteral("normal"),
                 QStringLiteral("128.00 MiB"), QStringLiteral("N"))};
    m_files = {{QStringLiteral("g2.ibd")}};
    TfrmTBS* form = Open(80030, QStringLiteral("g2"));
    ASSERT_NE(form, nullptr);
    // 128 MiB has no item in the list, so nothing is selected; falling back to another item would
    // show a size the tablespace does not have.
    EXPECT_EQ(Control<QComboBox>(form, "cmbAutoExtend")->currentIndex(), -1);
    EXPECT_FALSE(Control<QCheckBox>(form, "chkEncryption")->isChecked());
}

TEST_F(TbsEditorTest, Issue79_UndoTablespaceSetInactiveAndDropByVersion)
{
    m_tbs = {Row(QStringLiteral("u1"), QStringLiteral("Undo"), QStringLiteral("InnoDB"), QStringLiteral("active"),
                 QStringLiteral("0 bytes"), QStringLiteral("N"))};
    m_files = {{QStringLiteral("u1.ibu")}};
    TfrmTBS* form = Open(80013, QStringLiteral("u1"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Control<QRadioButton>(form, "rdoUndo")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(form, "chkActive")->isChecked());
    EXPECT_TRUE(Control<QWidget>(form, "chkActive")->isEnabled());
    // Dropping an undo tablespace is offered from 80014, the version from which a new window
    // offers the undo kind.
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("actDelete"))->isEnabled());
    // Closed first so that the window opened next is built for 80014.
    Close(form);

    TfrmTBS* later = Open(80014, QStringLiteral("u1"));
    ASSERT_NE(later, nullptr);
    auto* del = later->findChild<QAction*>(QStringLiteral("actDelete"));
    EXPECT_TRUE(del->isEnabled());
    Click(later, "chkActive");
    // The row's state was "active", which ticked the box; unticking it becomes "set inactive".
    EXPECT_EQ(Compile(later), QStringLiteral("alter undo tablespace u1\nset inactive\nengine=InnoDB\n;"));
    // The drop runs on the sandbox, which has no undo tablespaces: its refusal names the statement.
    testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes"), QStringLiteral("OK")});
    Trigger(later, "actDelete");
    // The two answers are given in order, Yes to the question and OK to the error. The wait keeps
    // the event loop running until both dialogs have been dealt with, before their texts are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 2; }, 5000));
    EXPECT_TRUE(answers.Texts.value(0).contains(QStringLiteral("オブジェクトを削除しますか？")));
    EXPECT_TRUE(answers.Texts.value(1).contains(QLatin1String("undo tablespace u1 engine=InnoDB")))
        << answers.Texts.value(1).toStdString();
}

TEST_F(TbsEditorTest, Issue79_NdbDataFileChangedByVersion)
{
    m_tbs = {Row(QStringLiteral("n1"), QStringLiteral("DATAFILE"), QStringLiteral("ndbcluster"), QString(),
                 QString(), QString())};
    // The order matters: a.dat comes last and is therefore the row that can be typed over.
    m_files = {{QStringLiteral("x.dat")}, {QStringLiteral("a.dat")}};
    m_groups = {{QStringLiteral("lg1")}};
    TfrmTBS* form = Open(80030, QStringLiteral("n1"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(m_asked.contains(TbsLogFileQuery()));
    // The catalog's name "ndbcluster" is shown as the list's item NDB.
    EXPECT_EQ(Control<QComboBox>(form, "cmbEngine")->currentText(), QStringLiteral("NDB"));
    EXPECT_EQ(Control<QStackedWidget>(form, "pagStorage")->currentWidget(), Control<QWidget>(form, "tabNdb"));
    EXPECT_EQ(Control<QComboBox>(form, "cmbLogFileGroup")->count(), 1);
    EXPECT_FALSE(Control<QWidget>(form, "cmbLogFileGroup")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(form, "txtInitialSize")->text(), QStringLiteral("134217728"));
    // The row does carry an extent size, 1048576, yet the box is expected to stay empty, unlike
    // the initial size above.
    EXPECT_TRUE(Control<QLineEdit>(form, "txtExtentSize")->text().isEmpty());
    EXPECT_TRUE(Control<QWidget>(form, "grdFile")->isEnabled());

    // Only the last loaded row takes typing.
    auto* grid = Control<TvlStringGrid>(form, "grdFile");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    EXPECT_FALSE(grid->Editing());
    TypeFile(form, 2, QStringLiteral("b.dat"));
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("b.dat"));
    // Typing over a file name gives two statements, one dropping the old file and then one adding
    // the new.
    EXPECT_EQ(Compile(form), QStringLiteral("alter tablespace n1\ndrop datafile 'a.dat'\nengine=NDB\n;\n"
                                            "alter tablespace n1\nadd datafile 'b.dat'\nengine=NDB\n;"));
    // From 8.4 the same two statements are written without their engine clauses.
    m_owner->SetVersion(804, 80400);
    EXPECT_EQ(Compile(form),
              QStringLiteral("alter tablespace n1\ndrop datafile 'a.dat'\n;\nalter tablespace n1\nadd datafile 'b.dat'\n;"));
}

TEST_F(TbsEditorTest, Issue79_FreeSpacePageListsKibibytes)
{
    m_tbs = {Row(QStringLiteral("g1"), QStringLiteral("General"), QStringLiteral("InnoDB"), QStringLiteral("normal"),
                 QStringLiteral("0 bytes"), QStringLiteral("N"))};
    m_files = {{QStringLiteral("g1.ibd")}};
    m_free = {{QStringLiteral("g1.ibd"), QStringLiteral("5242880000"), QStringLiteral("InnoDB")}};
    TfrmTBS* form = Open(80030, QStringLiteral("g1"));
    ASSERT_NE(form, nullptr);
    auto* pages = Control<QTabWidget>(form, "pagObject");
    ASSERT_TRUE(pages->isTabVisible(2));
    pages->setCurrentIndex(2);
    auto* list = Control<TvlListView>(form, "lstFreeSpace");
    // The list may fill only after the page has changed, so the test waits for its row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 1; }, 5000));
    EXPECT_EQ(m_asked.last(), TbsFreeSpaceQuery(80030));
    EXPECT_EQ(m_params.last(), QStringLiteral("g1,g1"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("g1.ibd"));
    // The byte count is divided by 1024 and grouped, then padded on the left to twelve characters:
    // 5242880000 / 1024 = 5120000, shown as three blanks and 5,120,000.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("   5,120,000"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("InnoDB"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("サイズ(B)"));
    // Looking at the page must not count as a change, or closing the window would ask about it.
    EXPECT_FALSE(form->Modified());
}

}  // namespace
