#include "ui/vldbgridh.h"

#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "ui/vldbgrid.h"
#include "ui/vlgridcopy.h"
#include "ui/vlgridedit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The transposed grid and the clipboard of both grids, on real tables of the sandbox, driven by
// the clicks and keys a user gives.
class DbGridHTest : public testsupport::ScratchDatabaseTest {
protected:
    DbGridHTest() : ScratchDatabaseTest("vlm_dbgridh") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(Server().Exec(QStringLiteral(
                      "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40), note TEXT, n INT) CHARACTER SET utf8mb4")),
                  QString());
        ASSERT_EQ(Server().Exec(QStringLiteral(
                      "INSERT INTO t VALUES (1, 'r1', 'a', 10), (2, 'r2', 'b\\tc', 20), (3, 'r3', NULL, 30),"
                      " (4, 'r4', 'x\"y', 40), (5, 'r5', 'e', 50)")),
                  QString());
        m_guard = std::make_unique<testsupport::OptionGuard>();
        G_Option.UpdateToCommit = true;
        G_bGridHWholeColumns = false;
        G_bGridVWholeRows = false;
        m_conn = Open();
        m_ds = m_conn->openDataSet(QStringLiteral("SELECT id, name, note, n FROM t ORDER BY id"));
        m_grid = std::make_unique<TvlDBGridH>();
        m_grid->SetOptions(m_grid->Options() | dgMultiSelect);
        m_grid->OnError = [](const QString& Text) { ADD_FAILURE() << Text.toStdString(); };
        m_grid->resize(600, 300);
        m_grid->SetDataSet(m_ds.get());
        Show(m_grid.get());
    }

    void TearDown() override
    {
        m_gridV.reset();
        m_grid.reset();
        m_dsV.reset();
        m_ds.reset();
        if (m_conn)
            m_conn->rollback();
        m_conn.reset();
        m_guard.reset();
        ScratchDatabaseTest::TearDown();
    }

    std::unique_ptr<db::Connection> Open()
    {
        const testsupport::SandboxServer s = testsupport::sandbox();
        db::ConnectParams p;
        p.host = s.host;
        p.port = unsigned(s.port);
        p.socket = s.socket;
        p.user = s.user;
        p.password = s.password;
        p.database = m_database;
        auto c = std::make_unique<db::Connection>();
        c->open(p);
        c->setAutocommit(false);
        return c;
    }

    static void Show(QWidget* w)
    {
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // Keys go to the focus widget, which an inactive window does not have: a grid shown
        // after another test's window closed is not active until the platform says so.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        w->setFocus();
    }

    // Record columns and field rows of the transposed grid.
    QWidget* Cells() const { return m_grid->viewport(); }
    QWidget* IndicatorRow() const { return m_grid->horizontalHeader()->viewport(); }
    QPoint CellPos(int Field, int Record) const
    {
        return m_grid->visualRect(m_grid->model()->index(Field, Record)).center();
    }
    void Click(int Field, int Record, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseClick(Cells(), Button, Mods, CellPos(Field, Record));
    }
    void ClickIndicator(int Record, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton, int Y = -1)
    {
        const int x = m_grid->columnViewportPosition(Record) + m_grid->columnWidth(Record) / 2;
        QTest::mouseClick(IndicatorRow(), Button, Mods, QPoint(x, Y < 0 ? IndicatorRow()->height() / 2 : Y));
    }
    void Key(int Key, Qt::KeyboardModifiers Mods = {}) const
    {
        // A modal question that just closed leaves no active window until the platform hands
        // the activation back; the grid shown last gets it again first.
        if (!QApplication::focusWidget()) {
            QWidget* grid = m_gridV ? static_cast<QWidget*>(m_gridV.get()) : m_grid.get();
            grid->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(grid));
        }
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(Key), Mods);
    }
    std::vector<int> Selected() const
    {
        std::vector<int> ids;
        for (const QByteArray& b : m_grid->SelectedCols()->List())
            ids.push_back(m_ds->value(m_ds->bookmarkRow(b), 0).toInt());
        return ids;
    }
    static QString Clip() { return QGuiApplication::clipboard()->text(); }

    std::unique_ptr<testsupport::OptionGuard> m_guard;
    QTemporaryDir m_temp;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::DataSet> m_ds;
    std::unique_ptr<TvlDBGridH> m_grid;
    std::unique_ptr<db::DataSet> m_dsV;
    std::unique_ptr<TvlDBGridV> m_gridV;
};

// --- the transposed grid ----------------------------------------------------------------------

TEST_F(DbGridHTest, Issue20_CtrlClickOnDataCellDeselectsOnIndicatorToggles)
{
    ClickIndicator(1);
    ASSERT_EQ(Selected(), (std::vector<int>{2}));
    // On a data cell the move selects the record and the toggle takes it away again, whether
    // it was selected before or not.
    Click(1, 1, Qt::ControlModifier);
    EXPECT_EQ(Selected(), std::vector<int>{});
    Click(1, 3, Qt::ControlModifier);
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_EQ(m_ds->value(0).toInt(), 4);
    ClickIndicator(2, Qt::ControlModifier);
    ClickIndicator(0, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    ClickIndicator(2, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
}

TEST_F(DbGridHTest, Issue20_ShiftClickSelectsRecordsWholeOrLimitedToRows)
{
    ClickIndicator(0);
    ClickIndicator(2, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(G_bGridHWholeColumns);
    Click(1, 3);
    Click(3, 4, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5}));
    EXPECT_FALSE(G_bGridHWholeColumns);
    EXPECT_EQ(m_grid->RowStart(), 1);
    EXPECT_EQ(m_grid->RowEnd(), 3);
    EXPECT_FALSE(G_bGridVWholeRows);  // the row grid's flag is its own
}

TEST_F(DbGridHTest, Issue20_WideningOneRecordColumnWidensAll)
{
    QHeaderView* h = m_grid->horizontalHeader();
    // The header's own resize, as dragging the edge of the indicator cell does it.
    h->resizeSection(2, 131);
    EXPECT_EQ(m_grid->DefaultColWidth(), 131);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_grid->columnWidth(i), 131) << i;
    EXPECT_EQ(m_grid->GetColWidth(1), 131);
}

TEST_F(DbGridHTest, Issue20_TitleColumnAtLeast64AndGrowsWithLongestCaption)
{
    EXPECT_EQ(m_grid->GetColWidth(0), TvlDBGridH::MinTitleWidth);
    auto ds = m_conn->openDataSet(QStringLiteral("SELECT id, name AS `a rather long caption for the title column` FROM t"));
    m_grid->SetDataSet(ds.get());
    const int want = QFontMetrics(m_grid->TitleFont()).horizontalAdvance(
                         QStringLiteral("a rather long caption for the title column")) + 4;
    EXPECT_GT(want, TvlDBGridH::MinTitleWidth);
    EXPECT_EQ(m_grid->GetColWidth(0), want);
    m_grid->SetDataSet(m_ds.get());
}

TEST_F(DbGridHTest, Issue20_RightButtonInRecordMenuZoneKeepsSelection)
{
    ClickIndicator(1);
    ClickIndicator(3, Qt::ControlModifier);
    ASSERT_EQ(Selected(), (std::vector<int>{2, 4}));
    ClickIndicator(0, {}, Qt::RightButton, 3);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));
    EXPECT_EQ(m_ds->value(0).toInt(), 4);
    // Below the zone the press is an ordinary one.
    Click(2, 0, {}, Qt::RightButton);
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_EQ(m_ds->value(0).toInt(), 1);
}

TEST_F(DbGridHTest, Issue20_KeysMoveRecordsSidewaysAndFieldsDown)
{
    Click(0, 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(m_ds->value(0).toInt(), 2);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(m_grid->SelectedIndex(), 2);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_EQ(m_ds->value(0).toInt(), 4);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m_ds->value(0).toInt(), 1);
    Key(Qt::Key_End);
    EXPECT_EQ(m_grid->SelectedIndex(), 3);
    Key(Qt::Key_Tab);
    EXPECT_EQ(m_ds->value(0).toInt(), 2);
    EXPECT_EQ(m_grid->SelectedIndex(), 0);
}

TEST_F(DbGridHTest, Issue20_TitleAndCellClicksNameTheirFieldRow)
{
    QString title, cell;
    m_grid->OnTitleClick = [&](TRow* r) { title = r->FieldName(); };
    m_grid->OnCellClick = [&](TRow* r) { cell = r->FieldName(); };
    QHeaderView* header = m_grid->verticalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->width() / 2, header->sectionViewportPosition(2) + 3));
    EXPECT_EQ(title, QStringLiteral("note"));
    EXPECT_EQ(cell, QString());
    Click(1, 3);
    EXPECT_EQ(cell, QStringLiteral("name"));
    EXPECT_EQ(m_ds->value(0).toInt(), 4);
    // A right click and a click on the indicator row are no cell clicks; a right click on a caption no title click.
    cell.clear();
    title.clear();
    Click(3, 2, {}, Qt::RightButton);
    ClickIndicator(1);
    QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                      QPoint(header->width() / 2, header->sectionViewportPosition(0) + 3));
    EXPECT_EQ(cell, QString());
    EXPECT_EQ(title, QString());
}

TEST_F(DbGridHTest, Issue20_RowExitAndEnterFollowTheCurrentFieldRow)
{
    QStringList log;
    m_grid->OnRowExit = [&] { log << QStringLiteral("exit %1").arg(m_grid->SelectedIndex()); };
    m_grid->OnRowEnter = [&] { log << QStringLiteral("enter %1").arg(m_grid->SelectedIndex()); };
    Click(0, 0);
    log.clear();
    Key(Qt::Key_Down);
    Click(3, 2);
    Key(Qt::Key_Right);  // another record, the same field row: no row change
    Click(3, 1);
    EXPECT_EQ(log, (QStringList{QStringLiteral("exit 0"), QStringLiteral("enter 1"), QStringLiteral("exit 1"),
                                QStringLiteral("enter 3")}));
    // A row-exit handler that moves the grid itself keeps its own move.
    log.clear();
    m_grid->OnRowExit = [&] {
        log << QStringLiteral("exit %1").arg(m_grid->SelectedIndex());
        m_grid->SetSelectedIndex(2);
    };
    Key(Qt::Key_Up, {});
    EXPECT_EQ(m_grid->SelectedIndex(), 2);
    EXPECT_EQ(log, (QStringList{QStringLiteral("exit 3"), QStringLiteral("enter 2")}));
}

TEST_F(DbGridHTest, Issue20_RowColourOrFontChangeRepaintsOnlyThatRow)
{
    const std::vector<std::pair<const char*, std::function<void(TRow*)>>> changes = {
        {"colour", [](TRow* r) { r->SetColor(Qt::yellow); }},
        {"font", [](TRow* r) { QFont f = r->Font(); f.setBold(true); r->SetFont(f); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Paints still due from earlier changes are done first: repaint requests are posted events.
        QCoreApplication::sendPostedEvents();
        QRegion painted;
        struct Spy : QObject {
            QRegion* Out;
            explicit Spy(QRegion* o) : Out(o) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    *Out += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } spy(&painted);
        Cells()->installEventFilter(&spy);
        change(m_grid->Rows()->Items(2));
        QCoreApplication::sendPostedEvents();
        QTest::qWaitFor([&] { return !painted.isEmpty(); }, 5000);
        Cells()->removeEventFilter(&spy);
        const QRect row(0, m_grid->rowViewportPosition(2), Cells()->width(), m_grid->rowHeight(2));
        ASSERT_FALSE(painted.isEmpty());
        EXPECT_EQ(painted.boundingRect(), row);
    }
}

// Saved rows come back with exactly their assigned values, into another grid; a customised
// caption widens the title column and an invisible row stays hidden there.
TEST_F(DbGridHTest, Issue20_RowsSaveLoadAndAssignKeepTheAssignedValues)
{
    m_grid->Rows()->SetState(csCustomized);
    TRow* name = m_grid->Rows()->Items(1);
    name->SetColor(QColor(0x12, 0x34, 0x56));
    QFont bold = m_grid->font();
    bold.setBold(true);
    name->SetFont(bold);
    name->SetAlignment(Qt::AlignRight);
    name->Title()->SetCaption(QStringLiteral("とても長い品名の見出しです"));
    name->SetPickList({QStringLiteral("r1"), QStringLiteral("赤")});
    name->SetDropDownRows(3);
    name->SetButtonStyle(cbsEllipsis);
    m_grid->Rows()->Items(2)->SetReadOnly(true);
    m_grid->Rows()->Items(3)->SetVisible(false);
    const QString file = QDir(m_temp.path()).filePath(QStringLiteral("rows.json"));
    m_grid->Rows()->SaveToFile(file);

    TvlDBGridH other;
    other.resize(600, 300);
    other.SetDataSet(m_ds.get());
    const int plainTitle = other.GetColWidth(0);
    other.Rows()->LoadFromFile(file);
    ASSERT_EQ(other.Rows()->Count(), 4);
    EXPECT_EQ(other.Rows()->State(), csCustomized);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TRow* a = m_grid->Rows()->Items(i);
        const TRow* b = other.Rows()->Items(i);
        EXPECT_EQ(b->FieldName(), a->FieldName());
        EXPECT_EQ(b->AssignedValues(), a->AssignedValues());
        EXPECT_EQ(b->Visible(), a->Visible());
        EXPECT_EQ(b->ReadOnly(), a->ReadOnly());
        EXPECT_EQ(b->Title()->Caption(), a->Title()->Caption());
    }
    const TRow* loaded = other.Rows()->Items(1);
    EXPECT_EQ(loaded->Color(), QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(loaded->Font().bold());
    EXPECT_EQ(loaded->Alignment(), Qt::AlignRight);
    EXPECT_EQ(loaded->PickList(), name->PickList());
    EXPECT_EQ(loaded->DropDownRows(), 3);
    EXPECT_EQ(loaded->ButtonStyle(), cbsEllipsis);
    EXPECT_EQ(other.Rows()->Items(0)->AssignedValues(), 0u);  // nothing assigned, nothing read back
    EXPECT_GT(other.GetColWidth(0), plainTitle);
    EXPECT_TRUE(other.isRowHidden(3));

    // Assign of one row takes only what the source assigned.
    TRow* target = other.Rows()->Items(0);
    target->Assign(*m_grid->Rows()->Items(2));
    EXPECT_EQ(target->FieldName(), QStringLiteral("note"));
    EXPECT_EQ(target->AssignedValues(), unsigned(cvReadOnly));
    EXPECT_EQ(target->Color(), other.palette().color(QPalette::Base));

    // A file that is not a row list is refused and the rows stay.
    QFile bad(file);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not rows");
    bad.close();
    EXPECT_THROW(other.Rows()->LoadFromFile(file), EInvalidGridOperation);
    EXPECT_EQ(other.Rows()->Count(), 4);
}

// The scroll bar under the record columns moves the current record as the data link would:
// its arrow to the record just outside the shown columns, a page by the shown columns.
TEST_F(DbGridHTest, Issue20_ScrollBarArrowAndPageMoveTheCurrentRecord)
{
    m_grid->resize(m_grid->GetColWidth(0) + 2 * m_grid->DefaultColWidth() + 40, 300);
    QScrollBar* bar = m_grid->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 20000));
    ASSERT_EQ(m_ds->recNo(), 0);
    const int lastShown = m_grid->columnAt(m_grid->viewport()->width() - 1);
    ASSERT_GE(lastShown, 1);
    ASSERT_LT(lastShown, 4);
    // The right arrow sits at the bar's right end.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
    EXPECT_EQ(m_ds->recNo(), lastShown + 1);
    EXPECT_EQ(m_grid->currentIndex().column(), lastShown + 1);
    EXPECT_GE(m_grid->columnAt(m_grid->viewport()->width() - 1), lastShown + 1);
    // The left arrow: the record just left of the first shown one.
    const int firstShown = m_grid->columnAt(0);
    ASSERT_GT(firstShown, 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() / 2));
    EXPECT_EQ(m_ds->recNo(), firstShown - 1);
    EXPECT_EQ(m_grid->columnAt(0), firstShown - 1);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(m_ds->recNo(), 4);
}

// The wheel keeps to the current record: it moves the current cell down or up its column.
TEST_F(DbGridHTest, Issue20_WheelMovesTheCellWithinTheRecordColumn)
{
    Click(1, 2);
    ASSERT_EQ(m_grid->SelectedIndex(), 1);
    const QPoint at = CellPos(1, 2);
    const auto wheel = [&](int Delta) {
        QWheelEvent e(at, Cells()->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(Cells(), &e);
    };
    wheel(-120);
    EXPECT_EQ(m_grid->SelectedIndex(), 2);
    EXPECT_EQ(m_ds->recNo(), 2);
    wheel(120);
    wheel(120);
    EXPECT_EQ(m_grid->SelectedIndex(), 0);
    EXPECT_EQ(m_ds->recNo(), 2);
}

TEST_F(DbGridHTest, Issue20_PickListDropsDownAndSetsTheCellText)
{
    m_grid->Rows()->RebuildRows();
    m_grid->Rows()->Items(1)->SetPickList({QStringLiteral("apple"), QStringLiteral("banana")});
    Click(1, 0);
    Key(Qt::Key_F2);
    TDBGridInplaceEdit* editor = m_grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    QListWidget* list = editor->PickListBox();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("banana"));
    Key(Qt::Key_Return);
    EXPECT_EQ(m_grid->SelectedIndex(), 2);  // Enter moves down a field row
    Key(Qt::Key_Right);                     // and the record posts when the grid leaves it
    EXPECT_EQ(Server().Value("SELECT name FROM t WHERE id = 1"), QStringLiteral("banana"));
}

// Return in a cell editor of either grid writes the text and moves on as the grid's own key,
// with no word from Qt about an editor the view does not know.
TEST_F(DbGridHTest, Issue118_ReturnInTheCellEditorWritesWithoutWarnings)
{
    static QStringList warnings;
    warnings.clear();
    struct Handler {
        QtMessageHandler Previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& Text) { warnings << Text; });
        ~Handler() { qInstallMessageHandler(Previous); }
    } handler;
    // F2 on the current cell, the text typed over its own, then Return.
    const auto typeAndReturn = [this](TvlCustomDBGrid* Grid, const QString& Text) {
        Key(Qt::Key_F2);
        ASSERT_NE(Grid->InplaceEditor(), nullptr);
        Grid->InplaceEditor()->selectAll();
        QTest::keyClicks(Grid->InplaceEditor(), Text);
        Key(Qt::Key_Return);
        QApplication::processEvents();
    };
    Click(1, 0);
    typeAndReturn(m_grid.get(), QStringLiteral("h1"));
    EXPECT_EQ(m_grid->SelectedIndex(), 2);
    Key(Qt::Key_Right);
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT name FROM t WHERE id = 1")), QStringLiteral("h1"));

    m_dsV = m_conn->openDataSet(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    m_gridV = std::make_unique<TvlDBGridV>();
    m_gridV->resize(600, 300);
    m_gridV->SetDataSet(m_dsV.get());
    Show(m_gridV.get());
    QTest::mouseClick(m_gridV->viewport(), Qt::LeftButton, {}, m_gridV->visualRect(m_gridV->model()->index(1, 1)).center());
    typeAndReturn(m_gridV.get(), QStringLiteral("v2"));
    Key(Qt::Key_Up);
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT name FROM t WHERE id = 2")), QStringLiteral("v2"));
    EXPECT_EQ(warnings.join(u'\n').toStdString(), "");
}

// --- copy -------------------------------------------------------------------------------------

TEST_F(DbGridHTest, Issue20_CopyLinesAndLineEnds)
{
    ClickIndicator(0);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("1\tr1\ta\t10"));  // one record: no line end

    ClickIndicator(3, Qt::ControlModifier);
    ClickIndicator(1, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    // Data-set order, quoted values with TAB or quote, NULL empty.
    EXPECT_EQ(Clip(), QStringLiteral("1\tr1\ta\t10\r\n2\tr2\t\"b\tc\"\t20\r\n4\tr4\t\"x\"\"y\"\t40\r\n"));
    EXPECT_EQ(m_ds->value(0).toInt(), 2);  // the current record stays
}

TEST_F(DbGridHTest, Issue20_CopyRangeAndInvisibleFields)
{
    ClickIndicator(2);
    ClickIndicator(4, Qt::ControlModifier);
    G_bGridHWholeColumns = false;
    m_grid->SetRowStart(3);
    m_grid->SetRowEnd(1);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("r3\t\t30\r\nr5\te\t50\r\n"));

    m_grid->Rows()->RebuildRows();
    m_grid->Rows()->Items(1)->SetVisible(false);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("\t\t30\r\n\te\t50\r\n"));  // a TAB before position 2

    m_grid->Rows()->Items(0)->SetVisible(false);
    m_grid->Rows()->Items(1)->SetVisible(true);
    G_bGridHWholeColumns = true;
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("\tr3\t\t30\r\n\tr5\te\t50\r\n"));  // leading TAB
}

TEST_F(DbGridHTest, Issue20_CopyWithoutSelectionTakesTheCellRawValue)
{
    Click(2, 1);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("b\tc"));
    EXPECT_EQ(m_ds->value(0).toInt(), 2);
}

TEST_F(DbGridHTest, Issue20_BothGridsCopyTheSameText)
{
    m_dsV = m_conn->openDataSet(QStringLiteral("SELECT id, name, note, n FROM t ORDER BY id"));
    m_gridV = std::make_unique<TvlDBGridV>();
    m_gridV->SetOptions(m_gridV->Options() | dgMultiSelect);
    m_gridV->resize(500, 300);
    m_gridV->SetDataSet(m_dsV.get());
    Show(m_gridV.get());
    QWidget* ind = m_gridV->verticalHeader()->viewport();
    const auto rowPos = [&](int r) { return QPoint(5, m_gridV->rowViewportPosition(r) + m_gridV->rowHeight(r) / 2); };
    QTest::mouseClick(ind, Qt::LeftButton, {}, rowPos(1));
    QTest::mouseClick(ind, Qt::LeftButton, Qt::ShiftModifier, rowPos(3));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("2\tr2\t\"b\tc\"\t20\r\n3\tr3\t\t30\r\n4\tr4\t\"x\"\"y\"\t40\r\n"));
}

// The copy decodes the stored bytes straight into one buffer sized by a first pass. Its text
// must be each value's own text, quoted, for every kind of value: binary bytes that are not
// UTF-8 (the first pass under-counts those, so the buffer has to grow), 4-byte characters,
// quotes, NULL, numbers and date-times as the server wrote them.
TEST_F(DbGridHTest, Issue20_CopyTextIsEachValueQuotedOnItsOwn)
{
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "CREATE TABLE k (id INT PRIMARY KEY, b VARBINARY(40), v VARCHAR(40), d DATETIME, n DECIMAL(8,2))"
                  " CHARACTER SET utf8mb4")),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "INSERT INTO k SELECT seq, IF(seq % 3 = 0, NULL, REPEAT(0x80BF22FE, 8)),"
                  " CASE seq % 4 WHEN 0 THEN '😀\t\"x\"' WHEN 1 THEN '' WHEN 2 THEN NULL ELSE '値 \r\n' END,"
                  " IF(seq % 5 = 0, NULL, '2024-01-02 03:04:05'), seq * -1.5 FROM seq_1_to_400")),
              QString());
    m_conn->commit();
    auto ds = m_conn->openDataSet(QStringLiteral("SELECT * FROM k ORDER BY id"));
    std::vector<QByteArray> bookmarks;
    QString expected;
    for (qsizetype row = 0; row < ds->recordCount(); ++row) {
        ds->setRecNo(row);
        bookmarks.push_back(ds->bookmark());
        for (int f = 0; f < ds->fieldCount(); ++f)
            expected += (f ? QStringLiteral("\t") : QString()) + QuoteGridValue(GridFieldText(*ds, row, f));
        expected += QStringLiteral("\r\n");
    }
    ASSERT_EQ(bookmarks.size(), 400u);
    TGridCopyRange whole;
    whole.Whole = true;
    EXPECT_EQ(GridCopyText(*ds, bookmarks, whole), expected);
    TGridCopyRange range;  // fields 3 down to 1, the binary field's row left out of view
    range.Start = 3;
    range.End = 1;
    range.Visible = {true, false, true, true, true};
    const QString part = GridCopyText(*ds, {bookmarks[3]}, range);
    EXPECT_EQ(part, QStringLiteral("\t") + QuoteGridValue(GridFieldText(*ds, 3, 2)) + QStringLiteral("\t")
                  + GridFieldText(*ds, 3, 3));
}

// --- paste and clear --------------------------------------------------------------------------

class DbGridPasteTest : public DbGridHTest {
protected:
    // The V grid on an empty copy of a table, with its cell editor open.
    void OpenEmptyCopy(const QString& Create)
    {
        ASSERT_EQ(Server().Exec(Create), QString());
        m_conn->commit();  // a table made after the snapshot cannot be read in it
        m_dsV = m_conn->openDataSet(QStringLiteral("SELECT * FROM dst"));
        m_gridV = std::make_unique<TvlDBGridV>();
        m_gridV->SetOptions(m_gridV->Options() | dgMultiSelect);
        m_gridV->OnError = [](const QString& Text) { ADD_FAILURE() << Text.toStdString(); };
        m_gridV->resize(500, 300);
        m_gridV->SetDataSet(m_dsV.get());
        Show(m_gridV.get());
    }
};

TEST_F(DbGridPasteTest, Issue20_RoundTripThroughTheClipboard)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE src (id INT PRIMARY KEY, v VARCHAR(100), w TEXT) CHARACTER SET utf8mb4")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "INSERT INTO src VALUES (1, 'tab\\there', 'lf\\nhere'), (2, 'crlf\\r\\nhere', 'cr\\rhere'),"
                  " (3, 'doubled \"\"q\"\" ', '\"'), (4, '\"\\t\"', 'x\"\\r\\ny'), (5, '  blanks  ', ' '),"
                  " (6, '日本語のテキスト', '😀 four bytes 𠮷'), (7, 'plain', 'a,b')")),
              QString());
    m_conn->commit();
    auto srcDs = m_conn->openDataSet(QStringLiteral("SELECT id, v, w FROM src ORDER BY id"));
    m_grid->SetDataSet(srcDs.get());
    ClickIndicator(0);
    ClickIndicator(6, Qt::ShiftModifier);
    ASSERT_EQ(m_grid->SelectedCols()->Count(), 7);
    Key(Qt::Key_C, Qt::ControlModifier);
    m_grid->SetDataSet(nullptr);

    OpenEmptyCopy(QStringLiteral("CREATE TABLE dst LIKE src"));
    m_gridV->setFocus();
    Key(Qt::Key_V, Qt::ControlModifier);
    // Every value comes back byte for byte, line breaks of all three kinds included.
    const QString compare = QStringLiteral(
        "SELECT COUNT(*) FROM src s LEFT JOIN dst d ON d.id = s.id AND BINARY d.v = BINARY s.v"
        " AND BINARY d.w = BINARY s.w WHERE d.id IS NULL");
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT COUNT(*) FROM dst")), QStringLiteral("7"));
    EXPECT_EQ(Server().Value(compare), QStringLiteral("0"))
        << Server().Value(QStringLiteral("SELECT GROUP_CONCAT(HEX(v), ':', HEX(w)) FROM dst")).toStdString();
    // The records stand in the order pasted, and no empty record is left inserted after them.
    EXPECT_EQ(m_dsV->state(), db::DataSet::State::Browse);
    ASSERT_EQ(m_dsV->recordCount(), 7);
    for (qsizetype r = 0; r < 7; ++r)
        EXPECT_EQ(m_dsV->value(r, 0).toInt(), r + 1);
}

TEST_F(DbGridPasteTest, Issue20_PasteFieldsAndLinesWithoutQuotes)
{
    OpenEmptyCopy(QStringLiteral("CREATE TABLE dst (a VARCHAR(20), b VARCHAR(20))"));
    const struct {
        const char* name;
        QString text;
        QString rows;
    } cases[] = {
        {"no line end", QStringLiteral("a\tb"), QStringLiteral("a|b")},
        {"third value dropped, one value fills the first field",
         QStringLiteral("1\t2\t3\r\n4\r\n"), QStringLiteral("1|2,4|NULL")},
        {"LF and CR LF end records, lone CR stays", QStringLiteral("x\ty\nz\rw\tv\r\n"), QStringLiteral("x|y,z\\rw|v")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Server().Exec(QStringLiteral("DELETE FROM dst")), QString());
        m_dsV->cancel();
        QGuiApplication::clipboard()->setText(c.text);
        m_gridV->setFocus();
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Server().Value(QStringLiteral(
                      "SELECT GROUP_CONCAT(REPLACE(CONCAT(a, '|', IFNULL(b, 'NULL')), '\\r', '\\\\r') ORDER BY a) FROM dst")),
                  c.rows);
    }
}

TEST_F(DbGridPasteTest, Issue20_PlainTextGoesIntoTheCellEditor)
{
    OpenEmptyCopy(QStringLiteral("CREATE TABLE dst (a VARCHAR(20) PRIMARY KEY, b VARCHAR(20))"));
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO dst VALUES ('k', 'old')")), QString());
    m_conn->commit();
    m_dsV = m_conn->openDataSet(QStringLiteral("SELECT * FROM dst"));
    m_gridV->SetDataSet(m_dsV.get());
    QGuiApplication::clipboard()->setText(QStringLiteral("new"));
    Key(Qt::Key_F2);
    TDBGridInplaceEdit* editor = m_gridV->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("new"));
    EXPECT_EQ(m_dsV->recordCount(), 1);
}

TEST_F(DbGridPasteTest, Issue20_PasteWithCommitOffStaysInTheTransaction)
{
    G_Option.UpdateToCommit = false;
    OpenEmptyCopy(QStringLiteral("CREATE TABLE dst (a VARCHAR(20), b VARCHAR(20))"));
    QGuiApplication::clipboard()->setText(QStringLiteral("p\tq\r\n"));
    m_gridV->setFocus();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT COUNT(*) FROM dst")), QStringLiteral("0"));
    m_dsV->cancel();
    m_conn->commit();
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT COUNT(*) FROM dst")), QStringLiteral("1"));
}

TEST_F(DbGridHTest, Issue20_EditMenuDeleteAsksFirstAndCancelKeepsTheRows)
{
    ClickIndicator(1, Qt::ControlModifier);
    ClickIndicator(3, Qt::ControlModifier);
    Key(Qt::Key_F2);
    QPointer<TDBGridInplaceEdit> editor = m_grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(Selected(), (std::vector<int>{2, 4}));
    // The editor passes a copy to the grid while records are selected: Ctrl+clicks on the
    // indicator leave the field range at the first row.
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("2\r\n4\r\n"));

    QString seen;
    testsupport::AnswerWith(QStringLiteral("Cancel"), &seen);
    QMetaObject::invokeMethod(editor, "WMClear");  // the Edit menu's "削除"
    EXPECT_TRUE(seen.contains(SDeleteMultipleRecordsQuestion)) << seen.toStdString();
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("5"));
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));

    // The question was modal: the grid may have closed its cell editor while it was up.
    if (!editor) {
        Key(Qt::Key_F2);
        editor = m_grid->InplaceEditor();
    }
    ASSERT_NE(editor, nullptr);
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    QMetaObject::invokeMethod(editor, "WMClear");
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")), QStringLiteral("1,3,5"));
    EXPECT_EQ(Selected(), std::vector<int>{});
}

TEST_F(DbGridHTest, Issue20_ArrowsAtTheTextEdgeMoveToTheNextCell)
{
    Click(1, 0);
    Key(Qt::Key_F2);
    TDBGridInplaceEdit* editor = m_grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->setCursorPosition(1);
    Key(Qt::Key_Right);
    EXPECT_EQ(m_ds->value(0).toInt(), 1);  // the caret moved inside the text
    EXPECT_EQ(editor->cursorPosition(), 2);
    editor->setText(QStringLiteral("renamed"));
    editor->selectAll();
    Key(Qt::Key_Right);
    EXPECT_EQ(m_ds->value(0).toInt(), 2);
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT name FROM t WHERE id = 1")), QStringLiteral("renamed"));
}

// A field row dragged by its caption moves with its field: the cells, a click, the copy and a
// later layout run all see it in its new place, and the caption click names the moved field.
TEST_F(DbGridHTest, Issue112_DraggingACaptionMovesTheFieldRow)
{
    std::vector<std::pair<int, int>> moves;
    m_grid->OnRowMoved = [&](int From, int To) { moves.emplace_back(From, To); };
    QHeaderView* header = m_grid->verticalHeader();
    const int x = header->width() / 2;
    const QPoint from(x, header->sectionViewportPosition(3) + header->sectionSize(3) / 2);
    const QPoint to(x, header->sectionViewportPosition(0) + 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(header->viewport(), from - QPoint(0, 10));
    QTest::mouseMove(header->viewport(), to);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 0}}));

    const auto captions = [this] {
        QStringList texts;
        for (int i = 0; i < m_grid->Rows()->Count(); ++i)
            texts << m_grid->Rows()->Items(i)->Title()->Caption();
        return texts;
    };
    const auto shown = [header] {
        QStringList texts;
        for (int v = 0; v < header->count(); ++v)
            texts << header->model()->headerData(header->logicalIndex(v), Qt::Vertical).toString();
        return texts;
    };
    EXPECT_EQ(captions(), QStringList({"n", "id", "name", "note"}));
    EXPECT_EQ(shown(), captions());

    // The top row is the field n now: a click there, the copy of a record in the new order.
    QTest::mouseClick(Cells(), Qt::LeftButton, {},
                      QPoint(m_grid->columnViewportPosition(1) + 5, header->sectionViewportPosition(header->logicalIndex(0)) + 3));
    EXPECT_EQ(m_grid->SelectedIndex(), 0);
    EXPECT_EQ(m_grid->SelectedField(), 3);
    Key(Qt::Key_Down);
    EXPECT_EQ(m_grid->SelectedField(), 0) << "Down goes to the row standing below it";
    ClickIndicator(0);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), QStringLiteral("10\t1\tr1\ta"));

    QString title;
    m_grid->OnTitleClick = [&](TRow* r) { title = r->FieldName(); };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->sectionViewportPosition(header->logicalIndex(1)) + 3));
    EXPECT_EQ(title, QStringLiteral("id"));

    m_grid->SetOptions(m_grid->Options() & ~(dgEditing | dgAlwaysShowEditor));
    EXPECT_EQ(captions(), QStringList({"n", "id", "name", "note"}));
    EXPECT_EQ(shown(), captions());
    m_grid->OnRowMoved = nullptr;
    m_grid->OnTitleClick = nullptr;
}
