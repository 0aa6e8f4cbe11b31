// The SQL window's builder against the sandbox: boxes placed and moved on the canvas, join
// lines with their labels, cursor and dialog, columns into the grid, and the builder tab's
// commands, drops and readings of the editor text. The tables live in a second database.
#include "connections/fobjectfixture.h"

#include "core/sqllog.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "core/workspace.h"
#include "sqlexec/fsql.h"
#include "sqlexec/vlsqldesigner.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/realdrag.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using testsupport::AnswerModal;
using testsupport::Control;

namespace {

class SQLBuilderTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_shop = m_database + QStringLiteral("_bld");
        CreateDatabase(m_shop);
        const QString s = Quoted(m_shop);
        Admin(QStringLiteral("create table %1.cust (id int primary key, name varchar(20))").arg(s));
        Admin(QStringLiteral("create table %1.ord (id int primary key, cust_id int, amount int)").arg(s));
        Admin(QStringLiteral("create table %1.item (id int primary key, ord_id int, qty int, index ix_qty (qty))").arg(s));
        G_Option.TempDir = m_temp.path() + QStringLiteral("/");
        G_Option.SQLBuf = 3;
        G_slSQLLogIdx.clear();
        // Shown, as the user has it: the boxes' lists are laid out only on the screen.
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_main->resize(1200, 900);
        m_form = OpenWindow();
        Open();
    }

    void TearDown() override
    {
        if (m_sql)
            delete m_sql.data();
        G_slSQLLogIdx.clear();
        ObjectWindowTest::TearDown();
    }

    void Open()
    {
        m_sql = new TfrmSQL(m_form);
        m_sql->parentWidget()->resize(1000, 800);
        QApplication::processEvents();
    }

    void ShowBuilder()
    {
        auto* button = Control<QToolButton>(m_sql, "btnShowDesign");
        ASSERT_TRUE(button->isEnabled());
        if (!button->isChecked())
            QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(Control<QWidget>(m_sql, "pnlBuild")->isVisible());
    }

    TvlSQLDesigner* D() const { return m_sql->Designer(); }

    // A double click as the mouse makes it: press and release, the double click, release.
    // (Qt Test's own sends the double-click event alone, which an item view ignores.)
    static void DoubleClick(QWidget* W, const QPoint& Pos)
    {
        QTest::mouseClick(W, Qt::LeftButton, {}, Pos);
        QTest::mouseDClick(W, Qt::LeftButton, {}, Pos);
        QTest::mouseRelease(W, Qt::LeftButton, {}, Pos);
    }
    TvlStringGrid* Grid() const { return Control<TvlStringGrid>(m_sql, "grdColumn"); }
    QString Sql() const { return m_sql->Editor()->text(); }
    QAction* Action(const char* Name) const { return Control<QAction>(m_sql, Name); }

    int Add(const QString& Table)
    {
        const int i = D()->AddTable(m_shop + u'.' + Table);
        D()->DesignToSQL();
        return i;
    }

    static QListWidgetItem* Item(TListBoxEx* List, const QString& Text)
    {
        const QList<QListWidgetItem*> found = List->findItems(Text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QPoint ItemPoint(TListBoxEx* List, const QString& Text)
    {
        return List->visualItemRect(Item(List, Text)).center();
    }
    // The y of a row's middle on the canvas (client position plus scroll).
    int RowY(int Box, const QString& Column) const
    {
        TListBoxEx* list = D()->Box(Box)->ItemList();
        const QRect r = list->visualItemRect(Item(list, Column));
        return list->viewport()->mapTo(D()->viewport(), QPoint(0, r.top())).y() + r.height() / 2
               + D()->verticalScrollBar()->value();
    }

    // A click on the column in the source box (it becomes the list's current item), then the
    // drag's checks and drop onto the target box's column.
    bool Join(int From, const QString& FromColumn, int To, const QString& ToColumn)
    {
        TListBoxEx* from = D()->Box(From)->ItemList();
        TListBoxEx* to = D()->Box(To)->ItemList();
        QTest::mouseClick(from->viewport(), Qt::LeftButton, {}, ItemPoint(from, FromColumn));
        const QPoint at = ItemPoint(to, ToColumn);
        const bool accepted = D()->ColumnDragOver(from, to, at);
        D()->ColumnDrop(from, to, at);
        return accepted;
    }

    // Drags a box by its header: press there, move over the canvas by Delta, release.
    void DragBox(int Box, const QPoint& Delta)
    {
        TvlSQLTableBox* box = D()->Box(Box);
        const QPoint press(box->width() / 2, box->Header()->geometry().center().y());
        QTest::mousePress(box, Qt::LeftButton, {}, press);
        const QPoint start = box->mapTo(D()->viewport(), press);
        QTest::mouseMove(D()->viewport(), start + Delta / 2);
        QTest::mouseMove(D()->viewport(), start + Delta);
        QTest::mouseRelease(D()->viewport(), Qt::LeftButton, {}, start + Delta);
    }

    QStringList GridColumn(int Col) const
    {
        QStringList cells;
        for (int r = 1; r < Grid()->RowCount(); ++r)
            cells << Grid()->Cells(Col, r);
        return cells;
    }

    QTemporaryDir m_temp;
    QString m_shop;
    TfrmObject* m_form = nullptr;
    QPointer<TfrmSQL> m_sql;
};

// Every line of a box is in the diagram font, a key column's bold of it, and the column grid in
// the grid font: what the builder's parts inherit must not be lost on the way to a box's list.
TEST_F(SQLBuilderTest, BoxesAndGridTakeTheBuilderFonts)
{
    ShowBuilder();
    const int box = Add(QStringLiteral("cust"));
    QApplication::processEvents();
    const QFont diagram = StoredFont(G_Option.DiagramFontName, G_Option.DiagramFontSize, true);
    TListBoxEx* list = D()->Box(box)->ItemList();
    ASSERT_GT(list->count(), 1);
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(list->item(i)->text().toStdString());
        const QFont shown = list->item(i)->font().resolve(list->font());
        EXPECT_EQ(shown.family().toStdString(), diagram.family().toStdString());
        EXPECT_EQ(shown.pointSize(), diagram.pointSize());
    }
    const QFont grid = StoredFont(G_Option.GridFontName, G_Option.GridFontSize, true);
    EXPECT_EQ(Grid()->font().family().toStdString(), grid.family().toStdString());
    EXPECT_EQ(Grid()->font().pointSize(), grid.pointSize());
}

TEST_F(SQLBuilderTest, Issue65_BoxesArePlacedMovedAndStopAtTheEdge)
{
    ShowBuilder();
    EXPECT_EQ(D()->horizontalScrollBar()->maximum(), 1024);
    EXPECT_EQ(D()->verticalScrollBar()->singleStep(), 32);
    Add(QStringLiteral("cust"));
    Add(QStringLiteral("ord"));
    EXPECT_EQ(D()->Box(0)->pos(), QPoint(16, 16));
    EXPECT_EQ(D()->Box(1)->pos(), QPoint(166, 16));
    ASSERT_LT(D()->Box(0)->height(), 176);
    D()->resize(300, D()->height());
    Add(QStringLiteral("item"));
    EXPECT_EQ(D()->Box(2)->pos(), QPoint(16, 192));
    EXPECT_EQ(D()->Box(2)->Header()->text(), m_shop + QStringLiteral(".item"));
    EXPECT_EQ(D()->Box(2)->AliasEdit()->text(), QStringLiteral("c"));
    // The key column in bold, the others not.
    EXPECT_TRUE(Item(D()->Box(0)->ItemList(), QStringLiteral("id"))->font().bold());
    EXPECT_FALSE(Item(D()->Box(0)->ItemList(), QStringLiteral("name"))->font().bold());

    DragBox(1, QPoint(30, 40));
    EXPECT_EQ(D()->Box(1)->pos(), QPoint(196, 56));
    EXPECT_EQ(D()->Selected(), 1);
    EXPECT_EQ(D()->State(), dsNormal);
    EXPECT_EQ(D()->Box(1)->Header()->palette().color(QPalette::Window), D()->palette().color(QPalette::Highlight));
    EXPECT_NE(D()->Box(0)->Header()->palette().color(QPalette::Window), D()->palette().color(QPalette::Highlight));
    DragBox(1, QPoint(-500, -500));
    EXPECT_EQ(D()->Box(1)->pos(), QPoint(0, 0));
    EXPECT_TRUE(Action("actDelTable")->isEnabled());
}

TEST_F(SQLBuilderTest, Issue65_JoinLinesRouteLabelCursorAndDialog)
{
    ShowBuilder();
    Add(QStringLiteral("ord"));   // a, at 16
    Add(QStringLiteral("cust"));  // b, at 166
    DragBox(1, QPoint(200, 0));   // room between the two
    ASSERT_TRUE(Join(0, QStringLiteral("cust_id"), 1, QStringLiteral("id")));
    ASSERT_EQ(D()->Design().Connects().size(), 1u);
    EXPECT_TRUE(Sql().contains(QStringLiteral("a.`cust_id` = b.`id`"))) << Sql().toStdString();

    TvlSQLTableBox* ord = D()->Box(0);
    TvlSQLTableBox* cust = D()->Box(1);
    auto lines = D()->CalcLines(0);
    const int x0 = ord->x() + ord->width();
    EXPECT_EQ(lines[0], QPoint(x0, RowY(0, "cust_id")));
    EXPECT_EQ(lines[1], QPoint(x0 + 16, RowY(0, "cust_id")));
    EXPECT_EQ(lines[2], QPoint(cust->x() - 16, RowY(1, "id")));
    EXPECT_EQ(lines[3], QPoint(cust->x(), RowY(1, "id")));
    EXPECT_EQ(D()->ConnectLabel(0), QStringLiteral(" = "));

    // The hand on the From stub; the default cursor beside the To stub, on its line but off
    // the drawn middle segment.
    const QPoint onStub((lines[0].x() + lines[1].x()) / 2, lines[0].y());
    QTest::mouseMove(D()->viewport(), onStub);
    EXPECT_EQ(D()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    const QPoint beside(lines[2].x() - 60, lines[2].y());
    EXPECT_FALSE(D()->HitTest(0, beside));
    QTest::mouseMove(D()->viewport(), beside);
    EXPECT_EQ(D()->viewport()->cursor().shape(), Qt::ArrowCursor);
    int dialogs = 0;
    {
        testsupport::DialogAnswers none([&](QWidget* Dialog) {
            ++dialogs;
            testsupport::ClickButton(Dialog, QStringLiteral("btnCancel"));
        });
        DoubleClick(D()->viewport(), beside);
        QApplication::processEvents();
    }
    EXPECT_EQ(dialogs, 0);

    // The dialog from a double click on the line: "＝" becomes "＞".
    AnswerModal([&](QWidget* Dialog) {
        EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("結合"));
        EXPECT_EQ(Control<QGroupBox>(Dialog, "grpTable1")->title(), QStringLiteral(" ord の列選択 "));
        EXPECT_EQ(Control<QComboBox>(Dialog, "cmbColumn1")->currentText(), QStringLiteral("cust_id"));
        EXPECT_EQ(Control<QComboBox>(Dialog, "cmbColumn1")->count(), 3) << "no \"*\"";
        EXPECT_EQ(Control<QComboBox>(Dialog, "cmbColumn2")->currentText(), QStringLiteral("id"));
        EXPECT_EQ(Control<QPushButton>(Dialog, "btnDelete")->geometry(), QRect(189, 152, 75, 25));
        EXPECT_FALSE(Control<QWidget>(Dialog, "chkLeftFull")->isVisible());
        auto* kind = Control<TvlRadioGroup>(Dialog, "rdoConnectType");
        EXPECT_EQ(kind->ItemIndex(), 0);
        EXPECT_EQ(kind->Button(0)->text(), QStringLiteral("＝"));
        QTest::mouseClick(kind->Button(1), Qt::LeftButton);
        testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
    });
    DoubleClick(D()->viewport(), onStub);
    EXPECT_EQ(D()->Design().Connects()[0].ConnectType, ctGT);
    EXPECT_TRUE(Sql().contains(QStringLiteral("a.`cust_id` > b.`id`"))) << Sql().toStdString();
    EXPECT_EQ(D()->ConnectLabel(0), QStringLiteral(" > "));

    // With the From box moved to the right the points and the operator turn round, and "(+)"
    // stands by the box whose rows are optional.
    DragBox(0, QPoint(500, 0));
    ASSERT_GT(ord->x(), cust->x());
    lines = D()->CalcLines(0);
    EXPECT_EQ(lines[0], QPoint(ord->x(), RowY(0, "cust_id")));
    EXPECT_EQ(lines[1], QPoint(ord->x() - 16, RowY(0, "cust_id")));
    EXPECT_EQ(lines[2], QPoint(cust->x() + cust->width() + 16, RowY(1, "id")));
    EXPECT_EQ(lines[3], QPoint(cust->x() + cust->width(), RowY(1, "id")));
    const struct {
        TvlSQLBuildJoinType Join;
        bool FromRight;
        const char* Label;
    } cases[] = {{jtInner, true, " < "},     {jtLeftOuter, true, "(+)< "}, {jtRightOuter, true, " <(+)"},
                 {jtLeftOuter, false, " >(+)"}, {jtRightOuter, false, "(+)> "}};
    for (const auto& c : cases) {
        if ((ord->x() > cust->x()) != c.FromRight)
            DragBox(0, QPoint(c.FromRight ? 500 : -1000, 0));
        D()->SetConnect(0, ctGT, c.Join, QStringLiteral("cust_id"), QStringLiteral("id"));
        EXPECT_EQ(D()->ConnectLabel(0), QLatin1String(c.Label));
    }
    D()->SetConnect(0, ctGT, jtInner, QStringLiteral("cust_id"), QStringLiteral("id"));

    // 削除 takes the line away and the SQL is written without it.
    lines = D()->CalcLines(0);
    AnswerModal([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("btnDelete")); });
    DoubleClick(D()->viewport(), (lines[0] + lines[1]) / 2);
    EXPECT_TRUE(D()->Design().Connects().empty());
    EXPECT_FALSE(Sql().contains(QStringLiteral("where"), Qt::CaseInsensitive)) << Sql().toStdString();
}

TEST_F(SQLBuilderTest, Issue65_ColumnsJoinGridRowsAndBoxDeletion)
{
    ShowBuilder();
    Add(QStringLiteral("ord"));
    Add(QStringLiteral("cust"));
    // "*" joins nothing, from either side.
    EXPECT_FALSE(Join(0, QStringLiteral("*"), 1, QStringLiteral("id")));
    EXPECT_FALSE(Join(0, QStringLiteral("cust_id"), 1, QStringLiteral("*")));
    EXPECT_TRUE(D()->Design().Connects().empty());
    ASSERT_TRUE(Join(0, QStringLiteral("cust_id"), 1, QStringLiteral("id")));

    // Two double clicks, two rows, checked for output, before the entry row.
    TListBoxEx* ord = D()->Box(0)->ItemList();
    DoubleClick(ord->viewport(), ItemPoint(ord, QStringLiteral("amount")));
    TListBoxEx* cust = D()->Box(1)->ItemList();
    DoubleClick(cust->viewport(), ItemPoint(cust, QStringLiteral("name")));
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`amount`", "b.`name`", ""}));
    EXPECT_EQ(GridColumn(gcShow), (QStringList{"1", "1", ""}));
    EXPECT_TRUE(Sql().contains(QStringLiteral("a.`amount`"))) << Sql().toStdString();

    // With its row scrolled out of the list, a line ends at the list's edge.
    TvlSQLTableBox* box = D()->Box(0);
    const int rowHeight = ord->visualItemRect(ord->item(0)).height();
    box->resize(box->width(), box->height() - (ord->viewport()->height() - 2 * rowHeight));
    QApplication::processEvents();
    ord->verticalScrollBar()->setValue(0);
    ASSERT_GT(ord->visualItemRect(Item(ord, QStringLiteral("cust_id"))).top(), ord->viewport()->height() - 1);
    EXPECT_EQ(D()->CalcLines(0)[0].y(), ord->viewport()->mapTo(D()->viewport(), QPoint(0, ord->viewport()->height())).y());
    ord->verticalScrollBar()->setValue(ord->verticalScrollBar()->maximum());
    EXPECT_EQ(D()->CalcLines(0)[0].y(), RowY(0, QStringLiteral("cust_id")));

    // The alias typed anew: references follow it.
    QLineEdit* alias = D()->Box(1)->AliasEdit();
    QTest::mouseClick(alias, Qt::LeftButton);
    alias->selectAll();
    QTest::keyClicks(alias, QStringLiteral("cc"));
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`amount`", "cc.`name`", ""}));
    EXPECT_TRUE(Sql().contains(QStringLiteral("a.`cust_id` = cc.`id`"))) << Sql().toStdString();

    // Deleting the box of alias cc takes its line and its rows.
    QTest::mousePress(D()->Box(1), Qt::LeftButton, {}, QPoint(D()->Box(1)->width() / 2, 6));
    QTest::mouseRelease(D()->viewport(), Qt::LeftButton);
    ASSERT_EQ(D()->Selected(), 1);
    Action("actDelTable")->trigger();
    EXPECT_EQ(D()->TableCount(), 1);
    EXPECT_TRUE(D()->Design().Connects().empty());
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`amount`", ""}));
    EXPECT_FALSE(Sql().contains(QStringLiteral("`cust`"))) << Sql().toStdString();
    EXPECT_FALSE(Action("actDelTable")->isEnabled());
}

TEST_F(SQLBuilderTest, Issue65_KindsTableCommandsAndDrops)
{
    ShowBuilder();
    auto* objects = m_form->ObjectList();
    ShowNode(m_form, {m_shop, QStringLiteral("TABLE")});
    // INSERT with one box: the add-table command goes off, a drop of two tables adds both.
    Action("mnuSQLInsert")->trigger();
    EXPECT_EQ(D()->SQLType(), sqltInsert);
    EXPECT_EQ(Grid()->Header().value(gcAlias), QStringLiteral("値"));
    EXPECT_TRUE(Action("actInsTable")->isEnabled());
    Add(QStringLiteral("ord"));
    EXPECT_FALSE(Action("actInsTable")->isEnabled());
    objects->clearSelection();
    for (int i = 0; i < objects->topLevelItemCount(); ++i) {
        if (objects->topLevelItem(i)->text(0) != u"item")
            objects->topLevelItem(i)->setSelected(true);
    }
    ASSERT_EQ(objects->selectedItems().size(), 2);
    ASSERT_TRUE(m_sql->SQLDesignDragOver(objects));
    m_sql->SQLDesignDragDrop(objects);
    EXPECT_EQ(D()->TableCount(), 3);
    EXPECT_EQ(D()->Box(1)->Header()->text(), m_shop + QStringLiteral(".cust"));
    // An index row adds nothing.
    ShowNode(m_form, {m_shop, QStringLiteral("INDEX")});
    objects->selectAll();
    ASSERT_GT(objects->selectedItems().size(), 0);
    m_sql->SQLDesignDragDrop(objects);
    EXPECT_EQ(D()->TableCount(), 3);
    EXPECT_FALSE(m_sql->SQLDesignDragOver(Grid()));

    // DELETE from SELECT empties canvas, grid and editor.
    Action("mnuSQLSelect")->trigger();
    Add(QStringLiteral("cust"));
    TListBoxEx* cust = D()->Box(0)->ItemList();
    DoubleClick(cust->viewport(), ItemPoint(cust, QStringLiteral("name")));
    ASSERT_FALSE(Sql().isEmpty());
    Action("mnuSQLDelete")->trigger();
    EXPECT_EQ(D()->TableCount(), 0);
    EXPECT_EQ(Grid()->RowCount(), 2);
    EXPECT_EQ(Sql(), QString());

    // Cancelling the view name keeps SELECT; a name makes CREATE VIEW with the design kept.
    Action("mnuSQLSelect")->trigger();
    Add(QStringLiteral("cust"));
    AnswerModal([](QWidget* Dialog) {
        EXPECT_EQ(Control<QLabel>(Dialog, "Prompt")->text(), QStringLiteral("ビュー名"));
        testsupport::ClickButton(Dialog, QStringLiteral("Cancel"));
    });
    Action("mnuSQLCreate")->trigger();
    EXPECT_EQ(D()->SQLType(), sqltSelect);
    AnswerModal([](QWidget* Dialog) {
        Control<QLineEdit>(Dialog, "Edit")->setText(QStringLiteral("v1"));
        testsupport::ClickButton(Dialog, QStringLiteral("OK"));
    });
    Action("mnuSQLCreate")->trigger();
    EXPECT_EQ(D()->SQLType(), sqltCreateView);
    EXPECT_EQ(D()->TableCount(), 1);
    EXPECT_TRUE(Sql().startsWith(QStringLiteral("create view v1"), Qt::CaseInsensitive)) << Sql().toStdString();
    // A name with a blank around it or a zero-width space in it is asked about: Cancel keeps
    // SELECT, Yes writes the name without them, No the name as typed.
    const QString zw = QStringLiteral("v") + QChar(0x200B) + QStringLiteral("3");
    const struct {
        const char* answer;
        QString typed;
        QString question;
        QString head;
    } named[] = {
        {"Cancel", QStringLiteral(" v2"), QStringLiteral("ビュー名「 v2」の前後に空白があります。空白を取り除きますか？"), QString()},
        {"Yes", QStringLiteral(" v2"), QStringLiteral("ビュー名「 v2」の前後に空白があります。空白を取り除きますか？"),
         QStringLiteral("create view v2 ")},
        {"No", zw, QStringLiteral("ビュー名「v<U+200B>3」に見えない文字が含まれています。見えない文字を取り除きますか？"),
         QStringLiteral("create view %1 ").arg(zw)},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.answer);
        Action("mnuSQLSelect")->trigger();
        QStringList asked;
        {
            testsupport::DialogAnswers answers([&](QWidget* Dialog) {
                if (auto* edit = Dialog->findChild<QLineEdit*>(QStringLiteral("Edit"))) {
                    edit->setText(n.typed);
                    testsupport::ClickButton(Dialog, QStringLiteral("OK"));
                    return;
                }
                asked << testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QString::fromLatin1(n.answer));
            });
            Action("mnuSQLCreate")->trigger();
        }
        EXPECT_EQ(asked, QStringList{n.question});
        EXPECT_EQ(D()->SQLType(), n.head.isNull() ? sqltSelect : sqltCreateView);
        if (!n.head.isNull())
            EXPECT_TRUE(Sql().startsWith(n.head, Qt::CaseInsensitive)) << Sql().toStdString();
    }

    // Tables and views of the workspace list; its index entry adds nothing.
    G_WorkSpace.clear();
    SaveWorkspace();
    ShowNode(m_form, {m_shop, QStringLiteral("TABLE")});
    objects->selectAll();
    m_main->lstWorkSpaceDragDrop(objects);
    ShowNode(m_form, {m_shop, QStringLiteral("INDEX")});
    objects->selectAll();
    m_main->lstWorkSpaceDragDrop(objects);
    auto* workspace = Control<TvlListView>(m_main.get(), "lstWorkSpace");
    ASSERT_GT(workspace->topLevelItemCount(), 3);
    workspace->selectAll();
    ASSERT_TRUE(m_sql->SQLDesignDragOver(workspace));
    m_sql->SQLDesignDragDrop(workspace);
    EXPECT_EQ(D()->TableCount(), 4);
    G_WorkSpace.clear();
    SaveWorkspace();
}

TEST_F(SQLBuilderTest, Issue65_GridRowCommands)
{
    ShowBuilder();
    Add(QStringLiteral("ord"));
    TListBoxEx* ord = D()->Box(0)->ItemList();
    for (const char* column : {"id", "cust_id", "amount"})
        DoubleClick(ord->viewport(), ItemPoint(ord, QLatin1String(column)));
    ASSERT_EQ(GridColumn(gcExpression), (QStringList{"a.`id`", "a.`cust_id`", "a.`amount`", ""}));
    const auto click = [&](const char* Name, int Row) {
        Grid()->SetRow(Row);
        QTest::mouseClick(Control<QToolButton>(m_sql, Name), Qt::LeftButton);
    };
    click("btnDownColumn", 3);  // the row above the entry row
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`id`", "a.`cust_id`", "a.`amount`", ""}));
    click("btnUpColumn", 1);
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`id`", "a.`cust_id`", "a.`amount`", ""}));
    click("btnDownColumn", 1);
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`cust_id`", "a.`id`", "a.`amount`", ""}));
    EXPECT_EQ(Grid()->Row(), 2);
    click("btnUpColumn", 3);
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`cust_id`", "a.`amount`", "a.`id`", ""}));
    EXPECT_LT(Sql().indexOf(QStringLiteral("a.`amount`")), Sql().indexOf(QStringLiteral("a.`id`"))) << Sql().toStdString();
    click("btnDelColumn", 4);  // the entry row: nothing goes
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`cust_id`", "a.`amount`", "a.`id`", ""}));
    click("btnDelColumn", 3);  // the last data row goes, the entry row stays empty
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`cust_id`", "a.`amount`", ""}));
    click("btnInsColumn", 1);
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"", "a.`cust_id`", "a.`amount`", ""}));
}

TEST_F(SQLBuilderTest, Issue65_ShownBuilderReadsHistoryFilesAndKeepsItsState)
{
    ForceSQLLogFolder();
    LoadSQLLogLists();
    ASSERT_GE(RecordSQLLogText(QStringLiteral("select * from %1.ord o, %1.cust c where o.cust_id = c.id").arg(m_shop)), 0);
    ShowBuilder();
    EXPECT_EQ(D()->TableCount(), 0);
    QTest::mouseClick(Control<QToolButton>(m_sql, "btnPrev"), Qt::LeftButton);
    ASSERT_EQ(D()->TableCount(), 2);
    EXPECT_EQ(D()->Box(0)->Header()->text(), m_shop + QStringLiteral(".ord"));
    EXPECT_EQ(D()->Design().Connects().size(), 1u);
    EXPECT_TRUE(D()->InStep());
    EXPECT_TRUE(D()->Box(0)->isEnabled());

    // A hand edit greys the boxes until the canvas reads it back.
    m_sql->Editor()->setFocus();
    m_sql->Editor()->append(QStringLiteral(" "));
    EXPECT_FALSE(D()->InStep());
    EXPECT_FALSE(D()->Box(0)->isEnabled());

    const QString file = m_temp.path() + QStringLiteral("/one.sql");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("select * from %1.item").arg(m_shop).toUtf8());
    f.close();
    AnswerModal([&](QWidget* Dialog) { testsupport::ChooseFile(Dialog, file); });
    QTest::mouseClick(Control<QToolButton>(m_sql, "btnOpen"), Qt::LeftButton);
    ASSERT_EQ(D()->TableCount(), 1);
    EXPECT_EQ(D()->Box(0)->Header()->text(), m_shop + QStringLiteral(".item"));
    EXPECT_TRUE(D()->Box(0)->isEnabled());

    // ShowBuild survives closing and opening the window.
    QPointer<QWidget> frame = m_sql->parentWidget();
    frame->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }));
    ASSERT_TRUE(m_sql.isNull());
    Open();
    EXPECT_TRUE(Control<QToolButton>(m_sql, "btnShowDesign")->isChecked());
    EXPECT_TRUE(Control<QWidget>(m_sql, "pnlBuild")->isVisible());
    QTest::mouseClick(Control<QToolButton>(m_sql, "btnShowDesign"), Qt::LeftButton);
    EXPECT_FALSE(Control<QWidget>(m_sql, "pnlBuild")->isVisible());
}

// The builder opens in the window's own size with room for its boxes and its grid, and no drag
// of a splitter leaves the editor, the boxes or the grid with nothing.
TEST_F(SQLBuilderTest, BuilderOpensUsableAndSplittersKeepEveryPart)
{
    m_sql->parentWidget()->resize(900, 650);
    QApplication::processEvents();
    ShowBuilder();
    QApplication::processEvents();
    const int line = m_sql->fontMetrics().height();
    auto* build = Control<QWidget>(m_sql, "pnlBuild");
    auto* editor = Control<QWidget>(m_sql, "pnlSQL");
    auto* design = Control<QWidget>(m_sql, "SQLDesign");
    EXPECT_GE(build->height(), 14 * line);
    EXPECT_GE(design->height(), 8 * line);
    EXPECT_GE(Grid()->height(), 4 * line);
    EXPECT_GE(editor->height(), 5 * line);

    // Each handle dragged as far as it goes, both ways.
    for (const char* name : {"splBuild", "splDesign"}) {
        auto* splitter = Control<QSplitter>(m_sql, name);
        for (int dy : {-2000, 2000}) {
            SCOPED_TRACE(std::string(name) + (dy < 0 ? " up" : " down"));
            QSplitterHandle* handle = splitter->handle(1);
            const QPoint from(handle->width() / 2, handle->height() / 2);
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            QTest::mouseMove(handle, from + QPoint(0, dy / 2));
            QTest::mouseMove(handle, from + QPoint(0, dy));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, dy));
            QApplication::processEvents();
            EXPECT_GE(editor->height(), 5 * line);
            EXPECT_GE(design->height(), 6 * line);
            EXPECT_GE(Grid()->height(), 3 * line);
        }
    }
}

// The box drags as the mouse makes them: a column onto another box's column, a column onto
// the grid. Only a platform that carries a drag
// can run it: the offscreen one ends every drag at once, so ctest runs it a second time on X.
TEST_F(SQLBuilderTest, Issue65_RealDragsJoinAndFillTheGrid)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform carries no drag; run under X (ctest runs it under Xvfb)";
    ShowBuilder();
    m_sql->parentWidget()->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_sql->window()));
    const auto drag = [](QWidget* From, const QPoint& FromPos, QWidget* To, const QPoint& ToPos) {
        ASSERT_TRUE(testsupport::RealDrag(From, FromPos, QPoint(6, 0), To, {ToPos - QPoint(3, 0), ToPos}));
        QApplication::processEvents();
    };

    Add(QStringLiteral("ord"));
    Add(QStringLiteral("cust"));

    TListBoxEx* from = D()->Box(0)->ItemList();
    TListBoxEx* to = D()->Box(1)->ItemList();
    drag(from->viewport(), ItemPoint(from, QStringLiteral("cust_id")), to->viewport(), ItemPoint(to, QStringLiteral("id")));
    ASSERT_EQ(D()->Design().Connects().size(), 1u);
    EXPECT_TRUE(Sql().contains(QStringLiteral("a.`cust_id` = b.`id`"))) << Sql().toStdString();

    drag(from->viewport(), ItemPoint(from, QStringLiteral("amount")), Grid()->viewport(), QPoint(40, 30));
    EXPECT_EQ(GridColumn(gcExpression), (QStringList{"a.`amount`", ""}));
}

}  // namespace
