/*
 * Drives the report definition editor the way a user does and compares what it shows with the .def
 * files on disk. A test seeds definitions in a temporary data folder, opens the modal editor
 * through the main window's command, and passes a callback that clicks and types while the dialog
 * runs. Files are read back during the run or after the dialog has closed. The helpers find
 * widgets by object name and send real mouse and key events, so focus, window activation and
 * enabled states count. G_sDataDir is global, so the fixture switches it before building the main
 * window and restores it afterwards.
 */
#include "mainwin/fmain.h"

#include "core/heading.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "reports/fxlssetup.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using testsupport::Control;

namespace {

/// One grid row as the user sees it: "行", "桁", "表示項目".
struct Row {
    // Text, because grid cells are text: "01" would differ from "1" here, and the empty cells of
    // the entry row can be compared too.
    QString R, C, Item;
    bool operator==(const Row&) const = default;
};
// GoogleTest finds this through Row's namespace and uses it to print rows when a comparison fails;
// without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << '(' << r.R.toStdString() << ',' << r.C.toStdString() << ',' << r.Item.toStdString() << ')';
}

// The main window with a data folder of its own; the editor is opened by its Tools menu command.
class XlsSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        ASSERT_TRUE(m_data.isValid());
        m_saved = G_sDataDir;
        // The slash is needed because paths are made by plain concatenation, as in Folder(). The
        // folder is set before the main window is built, so nothing in the window starts with the
        // user's own folder.
        G_sDataDir = m_data.path() + QLatin1Char('/');
        m_main = std::make_unique<TfrmMain>();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window goes while its data folder and the initialized library
        // are still there.
        m_main.reset();
        G_sDataDir = m_saved;
        VlSubFinalize();
    }
    static TXlsDefinition Definition(const QString& Type, QList<TXlsDefItem> Header = {}, QList<TXlsDefItem> Body = {})
    {
        // Builds a definition with a valid body range and an empty second body block. The tests
        // rely on the 5: a discarded edit of the body top must leave exactly this value in the
        // file.
        TXlsDefinition d;
        d.BodyTop = 5;
        d.BodyCount = 1;
        d.Type = Type;
        d.Blocks[xbHeader] = std::move(Header);
        d.Blocks[xbBody] = std::move(Body);
        return d;
    }
    // Built on each call, so it follows the data folder of the running test.
    static QString Folder() { return G_sDataDir + QStringLiteral("xlsdef/"); }
    // Sorted with letter case, so "Other.def" comes before "abd.def"; expected lists must be in
    // that order. A folder that does not exist gives an empty list.
    static QStringList Files() { return QDir(Folder()).entryList(QDir::Files, QDir::Name); }
    void Raw(const QString& Name, const QByteArray& Bytes)
    {
        // Writes the bytes as they are, to get files with types or keywords the editor does not
        // offer. The folder is made here since no definition need have been saved before.
        QDir().mkpath(Folder());
        QFile f(Folder() + Name + QStringLiteral(".def"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    /// Opens the editor through the Tools menu's command; Act drives it and leaves it closed.
    /// False when the editor never came.
    bool OpenEditor(std::function<void(QWidget*)> Act)
    {
        bool came = false;
        // Registered before the trigger, because the command returns only when the modal dialog
        // has closed. The handler uses locals by reference, which is valid since it runs inside
        // this call.
        testsupport::AnswerModal([&](QWidget* dialog) {
            came = dialog->objectName() == QLatin1String("frmXLSSetup");
            // Keys go where the focus is, as a user's do: the dialog is the active window.
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            Act(dialog);
            // A fatal assertion inside Act returns early and can leave the dialog open. Hiding a
            // dialog ends its event loop, so the test reports a failure instead of hanging in
            // trigger().
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the editor was left open";
                dialog->hide();
            }
        });
        QAction* command = Control<QAction>(m_main.get(), "actToolReportSetup");
        EXPECT_TRUE(command->isEnabled());
        command->trigger();
        return came;
    }
    static void Click(QWidget* Dialog, const char* Action)
    {
        auto* bar = Control<QToolBar>(Dialog, "tolCmd");
        // The toolbar button is clicked rather than the action triggered, so the click passes
        // through the button's own enabled state. The result is null when the action is not on
        // this toolbar.
        QWidget* button = bar->widgetForAction(Control<QAction>(Dialog, Action));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Clicks Action and answers the box it opens with Button; the box's text.
    static QString ClickAnswering(QWidget* Dialog, const char* Action, const QString& Button)
    {
        QString seen;
        // The answer must be waiting before the click, since the click does not return while a
        // modal box is open. The text stays empty unless a box fills it, so comparing it also
        // proves that the question was asked.
        testsupport::AnswerWith(Button, &seen);
        Click(Dialog, Action);
        Reactivate(Dialog);
        return seen;
    }
    /// The window system gives the activation back to the dialog once a box is gone.
    static void Reactivate(QWidget* Dialog)
    {
        // The action may have closed the dialog, as leaving with "No" does; waiting for a hidden
        // window to become active would only time out and fail.
        if (Dialog->isVisible()) {
            Dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog));
        }
    }
    static bool Enabled(QWidget* Dialog, const char* Action) { return Control<QAction>(Dialog, Action)->isEnabled(); }
    static QStringList Tabs(QWidget* Dialog)
    {
        auto* tabs = Control<QTabBar>(Dialog, "tabReport");
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tabText(i);
        return names;
    }
    static QString CurrentTab(QWidget* Dialog)
    {
        // With no tabs the index is -1 and the text is empty.
        auto* tabs = Control<QTabBar>(Dialog, "tabReport");
        return tabs->tabText(tabs->currentIndex());
    }
    static void ClickTab(QWidget* Dialog, const QString& Name)
    {
        auto* tabs = Control<QTabBar>(Dialog, "tabReport");
        const int i = int(Tabs(Dialog).indexOf(Name));
        ASSERT_GE(i, 0) << Name.toStdString();
        // Clicks the middle of the tab instead of setting the index, so a question asked on
        // leaving a changed tab comes up as it would for a user.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    }
    static void Type(QWidget* Edit, const QString& Text)
    {
        // Clears the field by keys before typing, so the old text never mixes with the new and an
        // empty Text leaves the field empty. Key events also make a line edit report a user's
        // edit, which setText() does not.
        Edit->setFocus();
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }
    static QString Text(QWidget* Dialog, const char* Edit) { return Control<QLineEdit>(Dialog, Edit)->text(); }
    /// Chooses a kind from the dropped-down list by a click, as a user does.
    static void ChooseKind(QWidget* Dialog, const QString& Heading)
    {
        auto* combo = Control<QComboBox>(Dialog, "cmbDataType");
        const int target = combo->findText(Heading);
        ASSERT_GE(target, 0);
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        // The rectangle is in the viewport's coordinates, so the click below goes to the viewport
        // and not to the view. It is taken after the popup is shown, when the items have been laid
        // out.
        const QRect item = list->visualRect(list->model()->index(target, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_EQ(combo->currentIndex(), target);
    }
    static void Key(int K, Qt::KeyboardModifiers M = {})
    {
        // Looked up for each key, because Return moves the focus on to another cell and a
        // remembered widget could be the wrong one.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key(K), M);
    }
    /// Opens the item drop list of a grid row and returns its entries; Esc closes it again.
    static QStringList PickItems(QWidget* Dialog, const char* Grid)
    {
        auto* grid = Control<TvlStringGrid>(Dialog, Grid);
        grid->setFocus();
        // Column 2 holds the item, and the last row is the entry row, so this works in a grid
        // without data too: there RowCount() is 2 and the row is 1.
        grid->FocusCell(2, grid->RowCount() - 1);
        EXPECT_NE(grid->InplaceEditor(), nullptr);
        if (!grid->InplaceEditor())
            return {};
        grid->InplaceEditor()->setFocus();
        Key(Qt::Key_Down, Qt::AltModifier);
        QListWidget* list = grid->InplaceEditor()->PickList();
        QStringList items;
        // No list at all is a normal result for a kind that offers no items in this grid; callers
        // see it as an empty list.
        if (!list)
            return items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        QTest::keyClick(list, Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
        // A popup left open would take the mouse clicks that follow, and later steps would fail
        // for no visible reason.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        return items;
    }
    /// Types "行" and "桁" into the grid's last row and picks the item from its drop list.
    static void AddItem(QWidget* Dialog, const char* Grid, const Row& Item)
    {
        auto* grid = Control<TvlStringGrid>(Dialog, Grid);
        // Read once at the start: the grid gets a new entry row when this one is filled, so a
        // later RowCount() - 1 would point one row too low.
        const int r = grid->RowCount() - 1;
        grid->setFocus();
        grid->FocusCell(0, r);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        grid->InplaceEditor()->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), Item.R);
        Key(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), Item.C);
        Key(Qt::Key_Return);
        // Each Return moves one column to the right, from 0 to 1 to 2. The item list below belongs
        // to column 2, so a grid that moves otherwise is caught here.
        ASSERT_EQ(grid->Col(), 2);
        // An empty item leaves the third cell blank, which gives a row with numbers but no item.
        if (!Item.Item.isEmpty()) {
            Key(Qt::Key_Down, Qt::AltModifier);
            QListWidget* list = grid->InplaceEditor()->PickList();
            ASSERT_NE(list, nullptr);
            const QList<QListWidgetItem*> found = list->findItems(Item.Item, Qt::MatchExactly);
            // Exactly one match is asked for, so an item the kind does not offer fails here by
            // name instead of choosing nothing.
            ASSERT_EQ(found.size(), 1) << Item.Item.toStdString();
            list->setCurrentItem(found.first());
            QTest::keyClick(list, Qt::Key_Return);
        }
        Key(Qt::Key_Return);
    }
    /// Replaces a cell's text by typing into its editor, then Enter.
    static void TypeInCell(TvlStringGrid* Grid, int Col, int Row, const QString& Text)
    {
        Grid->setFocus();
        Grid->FocusCell(Col, Row);
        // After a message box the cell editor may appear only once pending events have run, so
        // this waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Grid->InplaceEditor() != nullptr; }));
        TvlInplaceEditor* editor = Grid->InplaceEditor();
        editor->setFocus();
        // The typed text replaces the old: without the selection, typing 2 over "0" could give
        // "02" or "20".
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    static QList<Row> Rows(QWidget* Dialog, const char* Grid)
    {
        auto* grid = Control<TvlStringGrid>(Dialog, Grid);
        QList<Row> rows;
        // Starts below the heading row and includes the entry row, so a grid without data gives
        // one empty row, not an empty list.
        for (int r = 1; r < grid->RowCount(); ++r)
            rows.append({grid->Cells(0, r), grid->Cells(1, r), grid->Cells(2, r)});
        return rows;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    testsupport::OptionGuard m_options;
    // Its folder is deleted together with the fixture, so no test sees another's definitions.
    QTemporaryDir m_data;
    QString m_saved;
    std::unique_ptr<TfrmMain> m_main;
};

// The entry row that ends each grid; expected row lists have it as their last element.
const Row kEmpty{};

}  // namespace

// Enters one definition of each offered kind and checks it in three ways: through the reader, as
// the file's exact text, and in a reopened editor. The exact text catches a mistake that reading
// and writing would share.
TEST_F(XlsSetupTest, Issue89_EachKindIsSavedAndLoadedAgain)
{
    struct Case {
        // Top and Count are text because they are typed into fields; they are converted only for
        // comparison with the stored numbers.
        QString Heading, Type, Template, Top, Count;
        bool Sheet;
        QList<Row> Blocks[C_XLS_BLOCK_COUNT];
    };
    // A full path, beside the bare file names of the other cases: the template is expected back
    // just as it was typed.
    const QString elsewhere = G_sDataDir + QStringLiteral("forms/t.xlsx");
    const QList<Case> cases = {
        {QStringLiteral("オブジェクト一覧"), QStringLiteral("OBJECT"), QStringLiteral("form.xlsx"), QStringLiteral("3"),
         QStringLiteral("1"), false,
         {{{"1", "2", QStringLiteral("データベース")}},
          {{"1", "1", QStringLiteral("連番")}, {"1", "3", QStringLiteral("オブジェクト名")}},
          {}}},
        {QStringLiteral("テーブル定義"), QStringLiteral("TABLE"), elsewhere, QStringLiteral("10"), QStringLiteral("2"), true,
         {{{"2", "3", QStringLiteral("テーブル名")}},
          {{"1", "1", QStringLiteral("カラム名")}, {"2", "1", QStringLiteral("データ型")}},
          {{"1", "1", QStringLiteral("制約・索引名")}}}},
        {QStringLiteral("ビュー定義"), QStringLiteral("VIEW"), QStringLiteral("v.xlsm"), QStringLiteral("4"), QStringLiteral("3"),
         false,
         {{{"1", "1", QStringLiteral("DDL文")}}, {{"1", "2", QStringLiteral("主キー")}}, {}}},
    };
    // In the order of the blocks: index b names the grid that edits Blocks[b], both here and in
    // the saved definition.
    const char* grids[C_XLS_BLOCK_COUNT] = {"grdHeaderCol", "grdBodyCol1", "grdBodyCol2"};

    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        // No definitions yet: an empty form, and nothing to add to or delete.
        EXPECT_TRUE(Tabs(d).isEmpty());
        EXPECT_FALSE(Enabled(d, "actAdd"));
        EXPECT_FALSE(Enabled(d, "actDelete"));
        EXPECT_FALSE(Enabled(d, "actOk"));
        EXPECT_EQ(Control<QComboBox>(d, "cmbDataType")->currentIndex(), -1);
        EXPECT_FALSE(Control<QGroupBox>(d, "rdoOutputType")->isEnabled());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Type.toStdString());
            // The first case fills the empty form directly, as adding is disabled while there are
            // no tabs. Later cases have to ask for a new form, which must come with an empty name.
            if (!Tabs(d).isEmpty()) {
                ASSERT_TRUE(Enabled(d, "actAdd"));
                Click(d, "actAdd");
                EXPECT_TRUE(Text(d, "txtName").isEmpty());
            }
            // Before the other fields, because the kind fills in the name and decides which items
            // the grids offer.
            ChooseKind(d, c.Heading);
            EXPECT_EQ(Text(d, "txtName"), c.Heading) << "the kind proposes its heading as the name";
            EXPECT_EQ(Control<QGroupBox>(d, "rdoOutputType")->isEnabled(), c.Type != QLatin1String("OBJECT"));
            Type(Control<QLineEdit>(d, "txtXlsFile"), c.Template);
            Type(Control<QLineEdit>(d, "txtBodyTop"), c.Top);
            Type(Control<QLineEdit>(d, "txtBodyCount"), c.Count);
            if (c.Sheet)
                QTest::mouseClick(Control<QRadioButton>(d, "rdoOutputSheet"), Qt::LeftButton);
            for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
                for (const Row& item : c.Blocks[b])
                    AddItem(d, grids[b], item);
            }
            EXPECT_TRUE(Enabled(d, "actOk"));
            Click(d, "actOk");
            // Saving is enabled only while there are unsaved changes, so its going grey shows that
            // the editor counts the form as stored.
            EXPECT_FALSE(Enabled(d, "actOk"));
            EXPECT_TRUE(Tabs(d).contains(c.Heading));
        }
        Click(d, "actExit");
    }));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type.toStdString());
        const TXlsDefinition d = ReadXlsDefinition(c.Heading, TVLDocMissingVersion::Refused);
        EXPECT_EQ(d.Type, c.Type);
        EXPECT_EQ(d.XlsFile, c.Template);
        EXPECT_EQ(d.BodyTop, c.Top.toInt());
        EXPECT_EQ(d.BodyCount, c.Count.toInt());
        EXPECT_EQ(d.OutputType, c.Sheet ? 1 : 0);
        for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
            QList<TXlsDefItem> expected;
            // Turns the visible heading into the stored keyword: the row "2", "3", "テーブル名" becomes
            // TABLENAME with row 2 and column 3.
            for (const Row& r : c.Blocks[b])
                expected.append({G_XlsItems[XlsHeadingLookup(r.Item, 0)][1].toString(), r.R.toInt(), r.C.toInt()});
            EXPECT_EQ(d.Blocks[b], expected) << "block " << b;
        }
    }
    // The keywords stand in the file, in the order of the attributes and blocks.
    QFile table(Folder() + QStringLiteral("テーブル定義.def"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // Compared as one string, so a changed attribute order or added white space fails too. Only
    // the template path is filled in, since the temporary folder differs between runs.
    EXPECT_EQ(QString::fromUtf8(table.readAll()),
              QStringLiteral("<VLDOC VLDOC-VERSION=\"2\"><XLSDEF XLSFILE=\"%1\" BODYTOP=\"10\" BODYCOUNT=\"2\" OUTPUTTYPE=\"1\" "
                             "TYPE=\"TABLE\"><HEADER NAME=\"TABLENAME\" ROW=\"2\" COL=\"3\"/><BODY NAME=\"COLUMNNAME\" "
                             "ROW=\"1\" COL=\"1\"/><BODY NAME=\"DTYPE\" ROW=\"2\" COL=\"1\"/><BODY2 NAME=\"CONSTNAME\" "
                             "ROW=\"1\" COL=\"1\"/></XLSDEF></VLDOC>")
                  .arg(elsewhere));

    // Opened again, each tab shows what was saved.
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Type.toStdString());
            // No answer is prepared here: moving between unchanged tabs must not ask anything.
            ClickTab(d, c.Heading);
            EXPECT_EQ(Control<QComboBox>(d, "cmbDataType")->currentText(), c.Heading);
            EXPECT_EQ(Text(d, "txtName"), c.Heading);
            EXPECT_EQ(Text(d, "txtXlsFile"), c.Template);
            EXPECT_EQ(Text(d, "txtBodyTop"), c.Top);
            EXPECT_EQ(Text(d, "txtBodyCount"), c.Count);
            EXPECT_EQ(Control<QRadioButton>(d, "rdoOutputSheet")->isChecked(), c.Sheet);
            for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b)
                EXPECT_EQ(Rows(d, grids[b]), QList<Row>(c.Blocks[b]) << kEmpty) << "block " << b;
            // Filling the form from a file must not count as a change by the user.
            EXPECT_FALSE(Enabled(d, "actOk"));
        }
        Click(d, "actExit");
    }));
}

TEST_F(XlsSetupTest, Issue89_ProposedNamesKindChangesAndOddFiles)
{
    WriteXlsDefinition(QStringLiteral("テーブル定義"),
                       Definition(QStringLiteral("TABLE"), {{QStringLiteral("TABLENAME"), 1, 1}},
                                  {{QStringLiteral("COLUMNNAME"), 1, 2}}));
    // Written by hand to get a type and an item keyword that the editor does not know.
    Raw(QStringLiteral("index"), R"(<VLDOC VLDOC-VERSION="2"><XLSDEF TYPE="INDEX" BODYTOP="1" BODYCOUNT="1">)"
                                 R"(<HEADER NAME="NOSUCH" ROW="1" COL="1"/></XLSDEF></VLDOC>)");
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        // INDEX is no kind the editor offers: none is selected, and nothing is offered.
        ClickTab(d, QStringLiteral("index"));
        EXPECT_EQ(Control<QComboBox>(d, "cmbDataType")->currentIndex(), -1);
        EXPECT_EQ(Rows(d, "grdHeaderCol"), QList<Row>({{"1", "1", QStringLiteral("オブジェクト一覧")}, kEmpty}))
            << "an unknown keyword shows as the first heading";
        EXPECT_TRUE(PickItems(d, "grdHeaderCol").isEmpty());
        EXPECT_TRUE(PickItems(d, "grdBodyCol1").isEmpty());
        // Showing a substitute heading is no change, so the odd file is not offered for saving.
        EXPECT_FALSE(Enabled(d, "actOk"));

        // Body block 2 offers items for tables only.
        ClickTab(d, QStringLiteral("テーブル定義"));
        EXPECT_EQ(PickItems(d, "grdBodyCol2"),
                  QStringList({QStringLiteral("連番"), QStringLiteral("制約・索引名"), QStringLiteral("制約・索引情報")}));
        EXPECT_EQ(PickItems(d, "grdBodyCol1").size(), 9);

        // Another kind for an existing definition empties its grids; its name stays.
        ChooseKind(d, QStringLiteral("ビュー定義"));
        for (const char* grid : {"grdHeaderCol", "grdBodyCol1", "grdBodyCol2"})
            EXPECT_EQ(Rows(d, grid), QList<Row>({kEmpty})) << grid;
        EXPECT_EQ(Text(d, "txtName"), QStringLiteral("テーブル定義"));
        EXPECT_TRUE(Enabled(d, "actOk"));
        EXPECT_TRUE(PickItems(d, "grdBodyCol2").isEmpty());
        ChooseKind(d, QStringLiteral("オブジェクト一覧"));
        EXPECT_TRUE(PickItems(d, "grdBodyCol2").isEmpty());
        EXPECT_FALSE(Control<QGroupBox>(d, "rdoOutputType")->isEnabled());
        // Drops both kind changes, so the table definition keeps its items on disk and the next
        // steps start from an unchanged form.
        EXPECT_EQ(ClickAnswering(d, "actRefresh", QStringLiteral("Yes")), QStringLiteral("全ての変更を取り消しますか？"));
        EXPECT_FALSE(Enabled(d, "actOk"));
        EXPECT_EQ(CurrentTab(d), Tabs(d).value(0)) << "reverting shows the first tab";

        // A taken heading gets a number: 1, then 2.
        Click(d, "actAdd");
        ChooseKind(d, QStringLiteral("テーブル定義"));
        EXPECT_EQ(Text(d, "txtName"), QStringLiteral("テーブル定義1"));
        Type(Control<QLineEdit>(d, "txtBodyTop"), QStringLiteral("1"));
        Type(Control<QLineEdit>(d, "txtBodyCount"), QStringLiteral("1"));
        // Once this is saved the name with 1 is taken as well, which is why the next proposal ends
        // in 2.
        Click(d, "actOk");
        EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("テーブル定義1.def")));
        Click(d, "actAdd");
        ChooseKind(d, QStringLiteral("テーブル定義"));
        EXPECT_EQ(Text(d, "txtName"), QStringLiteral("テーブル定義2"));
        ChooseKind(d, QStringLiteral("ビュー定義"));
        EXPECT_EQ(Text(d, "txtName"), QStringLiteral("テーブル定義2")) << "a name is proposed only for an empty one";

        // Closing with changes asks; No closes without saving.
        EXPECT_EQ(ClickAnswering(d, "actExit", QStringLiteral("No")), QStringLiteral("情報が変更されています。保存しますか？"));
        EXPECT_FALSE(d->isVisible());
    }));
    // The definition proposed as "テーブル定義2" was never saved, so it has left no file.
    EXPECT_EQ(Files(), QStringList({QStringLiteral("index.def"), QStringLiteral("テーブル定義.def"),
                                    QStringLiteral("テーブル定義1.def")}));
}

TEST_F(XlsSetupTest, Issue89_RenamesLeaveOneFileAndNamesAreChecked)
{
    const TXlsDefinition abc = Definition(QStringLiteral("TABLE"), {{QStringLiteral("TABLENAME"), 1, 1}});
    WriteXlsDefinition(QStringLiteral("abc"), abc);
    WriteXlsDefinition(QStringLiteral("Other"), Definition(QStringLiteral("VIEW")));
    // Prepares no answer, so it fits only renames that are accepted without a message.
    const auto rename = [](QWidget* d, const QString& From, const QString& To) {
        ClickTab(d, From);
        Type(Control<QLineEdit>(d, "txtName"), To);
        Click(d, "actOk");
    };
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        rename(d, QStringLiteral("abc"), QStringLiteral("abd"));
        // The old file is gone and the content has moved over unchanged; a rename that only wrote
        // the new file would leave three.
        EXPECT_EQ(Files(), QStringList({QStringLiteral("Other.def"), QStringLiteral("abd.def")}));
        EXPECT_EQ(ReadXlsDefinition(QStringLiteral("abd"), TVLDocMissingVersion::Refused), abc);

        // Other letter case: the one file takes the new spelling.
        rename(d, QStringLiteral("abd"), QStringLiteral("ABD"));
        // Names are compared without regard to case, so the definition must not be taken for its
        // own duplicate, and removing the old spelling must not remove the new file.
        EXPECT_EQ(Files(), QStringList({QStringLiteral("ABD.def"), QStringLiteral("Other.def")}));
        EXPECT_TRUE(Tabs(d).contains(QStringLiteral("ABD")));
        // Blanks at the ends are dropped, so this saves under the unchanged name, and the file
        // must survive it.
        rename(d, QStringLiteral("ABD"), QStringLiteral("  ABD  "));
        EXPECT_EQ(Files(), QStringList({QStringLiteral("ABD.def"), QStringLiteral("Other.def")}));
        EXPECT_EQ(ReadXlsDefinition(QStringLiteral("ABD"), TVLDocMissingVersion::Refused), abc);

        // Another definition's name, in any case and with blanks, and names with a separator.
        ClickTab(d, QStringLiteral("ABD"));
        const struct {
            const char* name;
            QString message;
        } refused[] = {
            {"other", QStringLiteral("同じExcel定義名が既に存在しています。")},
            {" OTHER ", QStringLiteral("同じExcel定義名が既に存在しています。")},
            {"a/b", QStringLiteral("Excel定義名に「/」記号は使用できません。")},
            {"a\\b", QStringLiteral("Excel定義名に「\\」記号は使用できません。")},
            {"../b", QStringLiteral("Excel定義名に「/」記号は使用できません。")},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.name);
            Type(Control<QLineEdit>(d, "txtName"), QString::fromUtf8(r.name));
            EXPECT_EQ(ClickAnswering(d, "actOk", QStringLiteral("OK")), r.message);
            // A refusal puts the user back in the name field and keeps the edit pending, which is
            // why leaving asks about changes below.
            EXPECT_EQ(d->focusWidget(), Control<QLineEdit>(d, "txtName"));
            EXPECT_TRUE(Enabled(d, "actOk"));
        }
        EXPECT_EQ(ClickAnswering(d, "actExit", QStringLiteral("No")), QStringLiteral("情報が変更されています。保存しますか？"));
    }));
    EXPECT_EQ(Files(), QStringList({QStringLiteral("ABD.def"), QStringLiteral("Other.def")}));
    // "../b" joined to the definitions folder would have landed here, one level up.
    EXPECT_FALSE(QFile::exists(G_sDataDir + QStringLiteral("b.def")));
}

TEST_F(XlsSetupTest, Issue89_GridRowsAreCheckedAndRowsWithoutAnItemDropped)
{
    WriteXlsDefinition(QStringLiteral("t"), Definition(QStringLiteral("TABLE")));
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        auto* header = Control<TvlStringGrid>(d, "grdHeaderCol");
        auto* body = Control<TvlStringGrid>(d, "grdBodyCol1");
        // Three rows with different faults: row number 0 in the header, no item in the first body
        // row, and column number 0 in the second.
        AddItem(d, "grdHeaderCol", {"0", "1", QStringLiteral("テーブル名")});
        AddItem(d, "grdBodyCol1", {"3", "4", QString()});
        AddItem(d, "grdBodyCol1", {"1", "0", QStringLiteral("カラム名")});
        EXPECT_EQ(Rows(d, "grdBodyCol1").size(), 3);
        EXPECT_EQ(ClickAnswering(d, "actOk", QStringLiteral("OK")), QStringLiteral("行の指定が無効です。"));
        // The focus reaches the faulty cell only after the message box is gone, so this waits. The
        // header is checked before the body, hence its error comes first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return header->InplaceEditor() && header->InplaceEditor()->hasFocus(); }));
        EXPECT_EQ(header->Row(), 1);
        EXPECT_EQ(header->Col(), 0);
        TypeInCell(header, 0, 1, QStringLiteral("2"));
        EXPECT_EQ(ClickAnswering(d, "actOk", QStringLiteral("OK")), QStringLiteral("桁の指定が無効です。"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return body->InplaceEditor() && body->InplaceEditor()->hasFocus(); }));
        // The fault is in the second body row; the row without an item above it raises no message.
        EXPECT_EQ(body->Row(), 2);
        EXPECT_EQ(body->Col(), 1);
        TypeInCell(body, 1, 2, QStringLiteral("1"));

        // The row actions act on data rows, never on the last (entry) row.
        body->FocusCell(0, body->RowCount() - 1);
        EXPECT_FALSE(Control<QAction>(d, "actBody1Add")->isEnabled());
        EXPECT_FALSE(Control<QAction>(d, "actBody1Delete")->isEnabled());
        body->FocusCell(0, 2);
        EXPECT_TRUE(Control<QAction>(d, "actBody1Delete")->isEnabled());
        EXPECT_TRUE(Control<QAction>(d, "actBody1Up")->isEnabled());
        EXPECT_FALSE(Control<QAction>(d, "actBody1Down")->isEnabled()) << "the row below is the entry row";
        Control<QAction>(d, "actBody1Up")->trigger();
        EXPECT_EQ(Rows(d, "grdBodyCol1").value(0), (Row{"1", "1", QStringLiteral("カラム名")}));
        // The selection moves with the row, so repeated use keeps moving the same one.
        EXPECT_EQ(body->Row(), 1);
        Control<QAction>(d, "actBody1Add")->trigger();
        EXPECT_EQ(Rows(d, "grdBodyCol1").value(0), kEmpty);
        // The new row goes in at the selected place: empty, "カラム名", the row without an item, and
        // the entry row make 4.
        EXPECT_EQ(Rows(d, "grdBodyCol1").size(), 4);

        // The inserted row has no numbers at all and still raises no error, because rows without
        // an item are left out of the check.
        Click(d, "actOk");
        EXPECT_FALSE(Enabled(d, "actOk"));
        Click(d, "actExit");
    }));
    const TXlsDefinition saved = ReadXlsDefinition(QStringLiteral("t"), TVLDocMissingVersion::Refused);
    EXPECT_EQ(saved.Blocks[xbHeader], QList<TXlsDefItem>({{QStringLiteral("TABLENAME"), 2, 1}}));
    // Of three data rows only the one with an item is stored.
    EXPECT_EQ(saved.Blocks[xbBody], QList<TXlsDefItem>({{QStringLiteral("COLUMNNAME"), 1, 1}}));
}

TEST_F(XlsSetupTest, Issue89_LeavingAChangedTabAsksFirst)
{
    WriteXlsDefinition(QStringLiteral("a"), Definition(QStringLiteral("TABLE")));
    WriteXlsDefinition(QStringLiteral("b"), Definition(QStringLiteral("VIEW")));
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        // Both names are taken from the tab bar, so the test does not depend on the order in which
        // definitions are listed.
        const QString first = CurrentTab(d);
        const QString second = Tabs(d).value(1);
        Type(Control<QLineEdit>(d, "txtBodyTop"), QStringLiteral("7"));
        QString seen;
        testsupport::AnswerWith(QStringLiteral("Cancel"), &seen);
        ClickTab(d, second);
        EXPECT_EQ(seen, QStringLiteral("情報が変更されています。保存しますか？"));
        // Cancel must undo the tab change as well as keep the edit; otherwise the form would show
        // one definition under another's tab.
        EXPECT_EQ(CurrentTab(d), first);
        EXPECT_EQ(Text(d, "txtBodyTop"), QStringLiteral("7"));
        Reactivate(d);

        // Ctrl+PgDn goes to the next tab through the same question; No drops the edit.
        testsupport::AnswerWith(QStringLiteral("No"));
        QTest::keyClick(Control<QLineEdit>(d, "txtBodyTop"), Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(CurrentTab(d), second);
        EXPECT_EQ(Text(d, "txtName"), second);
        // Still the value from Definition(), so the typed 7 was dropped and not written on the way
        // out.
        EXPECT_EQ(ReadXlsDefinition(first, TVLDocMissingVersion::Refused).BodyTop, 5);
        Reactivate(d);

        // Yes saves, and the first tab shows.
        Type(Control<QLineEdit>(d, "txtBodyCount"), QStringLiteral("4"));
        testsupport::AnswerWith(QStringLiteral("Yes"));
        QTest::keyClick(Control<QLineEdit>(d, "txtBodyCount"), Qt::Key_PageUp, Qt::ControlModifier);
        // Read from disk right after the key press, which shows that Yes saves as part of leaving
        // the tab.
        EXPECT_EQ(ReadXlsDefinition(second, TVLDocMissingVersion::Refused).BodyCount, 4);
        Reactivate(d);
        EXPECT_EQ(CurrentTab(d), Tabs(d).value(0));
        EXPECT_FALSE(Enabled(d, "actOk"));

        // Deleting asks, No by default.
        EXPECT_EQ(ClickAnswering(d, "actDelete", QStringLiteral("Yes")), QStringLiteral("このExcel定義を削除しますか？"));
        EXPECT_EQ(Tabs(d).size(), 1);
        Click(d, "actExit");
    }));
    // Deleting has to remove the file too, not just its tab.
    EXPECT_EQ(Files().size(), 1);
}
