/*
 * Drives a TvlDBGridV with synthesized clicks, keys and wheel turns over a real 20-record table
 * and checks what follows in the selection, the column range, the data set and the server. The
 * fixture's session runs with autocommit off, and Server() looks at the table from outside it, so
 * the tests can tell a posted change from a committed one. Records are ordered by id and rows
 * count from zero, so row r holds id r + 1 until a test inserts or deletes. The options and the
 * whole-rows flag are globals shared between grids, so SetUp sets them before the grid is built.
 */
#include "ui/vldbgrid.h"

#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/sandbox.h"
#include "support/server.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

// The grid on a real table of the sandbox, driven by the clicks, keys and wheel a user gives.
class DbGridTest : public testsupport::ScratchDatabaseTest {
protected:
    DbGridTest() : ScratchDatabaseTest("vlm_dbgrid") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that function, so it has to
        // be checked here. Leaving early keeps m_conn null, which TearDown allows for.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(Server().Exec(QStringLiteral(
                      "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), d DATETIME, n INT)")),
                  QString());
        QString values;
        // Record i gets the name 'r' plus i and n = i * 10: i = 3 gives (3, 'r3', ..., 30) and
        // lands in row 2. The comma is left out only while the list is still empty.
        for (int i = 1; i <= 20; ++i)
            values += QStringLiteral("%1(%2, 'r%2', '2024-01-02 03:04:05', %3)")
                          .arg(values.isEmpty() ? "" : ",").arg(i).arg(i * 10);
        ASSERT_EQ(Server().Exec("INSERT INTO t VALUES " + values), QString());
        // Taken before the options below are written, and released in TearDown only after both
        // grids are gone.
        m_guard = std::make_unique<testsupport::OptionGuard>();
        G_Option.UpdateToCommit = true;
        G_bGridVWholeRows = false;
        m_conn = Open();
        m_grid = MakeGrid(m_conn.get(), m_ds);
    }

    void TearDown() override
    {
        // The order matters: the grids hold plain pointers to their data sets, and the data sets
        // came from the connection, so each goes before what it uses. The rollback discards edits
        // that a test left uncommitted.
        m_other.reset();
        m_grid.reset();
        m_otherDs.reset();
        m_ds.reset();
        if (m_conn)
            m_conn->rollback();
        m_conn.reset();
        m_guard.reset();
        ScratchDatabaseTest::TearDown();
    }

    // Each call gives a session of its own. With autocommit off, a post stays invisible to other
    // sessions until a COMMIT is sent, which is what the commit tests measure.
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

    // The data set goes out through Ds because the grid receives only a raw pointer: the caller
    // must keep Ds alive as long as the grid uses it.
    std::unique_ptr<TvlDBGridV> MakeGrid(db::Connection* Conn, std::unique_ptr<db::DataSet>& Ds)
    {
        Ds = Conn->openDataSet(QStringLiteral("SELECT id, name, d, n FROM t ORDER BY id"));
        auto g = std::make_unique<TvlDBGridV>();
        g->SetOptions(g->Options() | dgMultiSelect);
        // Set before the data set is attached, so that an error reported while attaching fails the
        // test as well.
        g->OnError = [](const QString& Text) { ADD_FAILURE() << Text.toStdString(); };
        g->resize(500, 400);
        g->SetDataSet(Ds.get());
        g->show();
        // Click positions are computed from the laid-out view, so the window has to be on screen
        // first. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
        g->activateWindow();
        g->setFocus();
        return g;
    }

    // Mouse events of a scroll area arrive at its viewport, and visualRect answers in the
    // viewport's coordinates, so the clicks go there and not to the grid itself.
    QWidget* Cells() const { return m_grid->viewport(); }
    QWidget* Indicator() const { return m_grid->verticalHeader()->viewport(); }
    QPoint CellPos(int Row, int Col) const
    {
        return m_grid->visualRect(m_grid->DataModel()->index(Row, Col)).center();
    }
    QPoint IndicatorPos(int Row) const
    {
        // Five pixels in from the left and halfway down the row: a row at y 40 that is 20 high is
        // pressed at y 50.
        return QPoint(5, m_grid->rowViewportPosition(Row) + m_grid->rowHeight(Row) / 2);
    }
    void Click(int Row, int Col, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseClick(Cells(), Button, Mods, CellPos(Row, Col));
    }
    void ClickIndicator(int Row, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseClick(Indicator(), Button, Mods, IndicatorPos(Row));
    }
    // The key goes to whatever has the focus, as a user's would: with a cell open for editing that
    // is the editor, not the grid. The grid is only the fallback when nothing has the focus.
    void Key(int Key, Qt::KeyboardModifiers Mods = {})
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_grid.get();
        QTest::keyClick(target, Qt::Key(Key), Mods);
    }
    /// The ids of the selected records, in list order.
    std::vector<int> Selected() const
    {
        std::vector<int> ids;
        // The list holds bookmarks, not row numbers. Each is turned into its present row, and
        // column 0 of that row is the id.
        for (const QByteArray& b : m_grid->SelectedRows()->List())
            ids.push_back(m_ds->value(m_ds->bookmarkRow(b), 0).toInt());
        return ids;
    }
    int CurrentId() const { return m_ds->value(0).toInt(); }
    // Com_commit counts for one session, so it must be asked over m_conn. It runs on from the
    // start of the session, so tests compare two readings instead of expecting a fixed number.
    qlonglong Commits()
    {
        auto status = m_conn->openDataSet(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_commit'"));
        return status->value(0, 1).toLongLong();
    }
    // Reads past the grid's own transaction: a change that is posted but not committed still shows
    // its old value here.
    QString SeenFromOutside(int Id)
    {
        return Server().Value(QStringLiteral("SELECT name FROM t WHERE id = %1").arg(Id));
    }

    // Members are destroyed in reverse order, so this sequence also drops each grid before its
    // data set, and both before the connection.
    std::unique_ptr<testsupport::OptionGuard> m_guard;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::DataSet> m_ds;
    std::unique_ptr<TvlDBGridV> m_grid;
    std::unique_ptr<db::DataSet> m_otherDs;
    std::unique_ptr<TvlDBGridV> m_other;
};

TEST_F(DbGridTest, Issue19_ClicksSelectRecordsAndColumns)
{
    struct Case {
        const char* name;
        bool indicator;
        Qt::KeyboardModifiers mods;
        std::vector<int> selected;
        // The expected column range. Shift on a data cell stretches it from the current column 1
        // to the pressed column 3; a press on the indicator leaves it at 1.
        int colStart, colEnd;
        bool wholeRows;
    };
    // Every case starts from row 2 (id 3), column 1 current and nothing selected, then presses
    // row 5 (id 6): in column 3 or on the indicator.
    const Case cases[] = {
        {"plain data cell", false, {}, {}, 3, 3, false},
        {"plain indicator", true, {}, {6}, 1, 1, true},
        {"ctrl data cell keeps it selected", false, Qt::ControlModifier, {6}, 3, 3, true},
        {"ctrl indicator toggles it on", true, Qt::ControlModifier, {6}, 1, 1, false},
        {"shift data cell", false, Qt::ShiftModifier, {3, 4, 5, 6}, 1, 3, false},
        {"shift indicator", true, Qt::ShiftModifier, {3, 4, 5, 6}, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(2, 1);
        Key(Qt::Key_Escape);
        // All cases run on the same grid, so the common starting point is checked each time; a
        // selection left over from one case would falsify the next.
        ASSERT_EQ(CurrentId(), 3);
        ASSERT_TRUE(Selected().empty());
        ASSERT_EQ(m_grid->ColStart(), 1);
        if (c.indicator)
            ClickIndicator(5, c.mods);
        else
            Click(5, 3, c.mods);
        EXPECT_EQ(CurrentId(), 6);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(m_grid->ColStart(), c.colStart);
        EXPECT_EQ(m_grid->ColEnd(), c.colEnd);
        EXPECT_EQ(G_bGridVWholeRows, c.wholeRows);
        // The highlight: a selected record in a column outside the range shows only with whole rows.
        if (!c.selected.empty())
            EXPECT_EQ(m_grid->HighlightCell(0, 5, false), c.wholeRows || c.colStart == 0);
    }
    // Ctrl+click on an indicator of a selected record deselects it.
    ClickIndicator(5);
    ClickIndicator(5, Qt::ControlModifier);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(DbGridTest, Issue19_ShiftArrowsMoveColumnEndAndGrowFromAnchor)
{
    // Row 3 is id 4. Two steps right with Shift stretch the columns from 1 to 3 and select the
    // record they lie in, even though no other record was touched.
    Click(3, 1);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(m_grid->ColStart(), 1);
    EXPECT_EQ(m_grid->ColEnd(), 3);
    EXPECT_EQ(Selected(), std::vector<int>{4});
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(m_grid->ColStart(), 1);
    EXPECT_EQ(m_grid->ColEnd(), 2);

    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(m_grid->ColEnd(), 2);
    // The run goes from the anchor, id 4, to the current record, so stepping back from id 6 to id
    // 5 lets 6 go while the column range stays as it was.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5}));
    EXPECT_EQ(CurrentId(), 5);
    // A plain move ends the run and the selection.
    Key(Qt::Key_Down);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(DbGridTest, Issue19_RightPressOnIndicatorKeepsSelectionAndCell)
{
    ClickIndicator(2);
    ClickIndicator(4, Qt::ShiftModifier);
    ASSERT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
    const qlonglong before = Commits();
    ClickIndicator(8, {}, Qt::RightButton);
    EXPECT_EQ(CurrentId(), 5);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
    // Y runs one ahead of the data row: id 5 stands in row 4 and gives 5.
    EXPECT_EQ(m_grid->SelectedCell().Y, 5);
    // Outside the zone the right press is a press like any other.
    Click(8, 2, {}, Qt::RightButton);
    EXPECT_EQ(CurrentId(), 9);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Commits(), before);
}

TEST_F(DbGridTest, Issue19_EnterOnLastColumnCollapsesRange)
{
    // Two of the three steps reach the last column, 3; the third has nowhere to go and must leave
    // the range at 1 to 3. Ctrl+Return keeps that range, while plain Return shrinks it to column 3
    // without leaving the record.
    Click(1, 1);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(m_grid->SelectedIndex(), 3);
    ASSERT_EQ(m_grid->ColStart(), 1);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m_grid->ColStart(), 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(m_grid->SelectedIndex(), 3);
    EXPECT_EQ(m_grid->ColStart(), 3);
    EXPECT_EQ(m_grid->ColEnd(), 3);
    EXPECT_EQ(CurrentId(), 2);
}

TEST_F(DbGridTest, Issue19_CtrlClickInOneGridSwitchesAnotherToWholeRows)
{
    // The second grid has its own data set and selection; the whole-rows flag is what the two
    // share.
    m_other = MakeGrid(m_conn.get(), m_otherDs);
    m_other->setFocus();
    QTest::mouseClick(m_other->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(5, m_other->rowViewportPosition(1) + 3));
    ASSERT_TRUE(m_other->SelectedRows()->Count() == 1);
    // HighlightCell takes the column first: this is column 3 of row 1, outside the clicked column
    // range, so it lights up only while whole rows are on.
    EXPECT_TRUE(m_other->HighlightCell(3, 1, false));
    // A plain click on a data cell of the first grid turns the flag off, and the highlight in the
    // other grid shrinks with it, though that grid was not touched.
    Click(0, 0);
    EXPECT_FALSE(m_other->HighlightCell(3, 1, false));
    Click(4, 2, Qt::ControlModifier);
    EXPECT_TRUE(G_bGridVWholeRows);
    EXPECT_TRUE(m_other->HighlightCell(3, 1, false));
}

TEST_F(DbGridTest, Issue19_CommitsOnlyAfterItsOwnPost)
{
    // Read before any input, so both halves of the test count from the same point.
    const qlonglong start = Commits();
    // Moves and clicks that change nothing send no COMMIT.
    Click(2, 1);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    Key(Qt::Key_Up);
    QTest::keyClick(m_grid.get(), Qt::Key_A, Qt::ControlModifier);
    ClickIndicator(6);
    EXPECT_EQ(Commits(), start);

    // Type into the cell, leave the record: the post and its commit make it visible outside.
    Click(2, 1);
    Key(Qt::Key_F2);
    QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The editor is used directly below, so the test has to stop here if F2 did not put the focus
    // in one.
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("changed"));
    // Typed text is still only in the editor; nothing has been posted yet.
    EXPECT_EQ(SeenFromOutside(3), QStringLiteral("r3"));
    Key(Qt::Key_Down);
    EXPECT_EQ(m_ds->state(), db::DataSet::State::Browse);
    EXPECT_EQ(SeenFromOutside(3), QStringLiteral("changed"));
    EXPECT_EQ(Commits(), start + 1);
    // Leaving a record that was not changed posts nothing, so the count stays at one commit.
    Key(Qt::Key_Down);
    EXPECT_EQ(Commits(), start + 1);
}

TEST_F(DbGridTest, Issue19_NothingCommitsWithUpdateToCommitOff)
{
    // Switched off after the grid was built, so the grid has to look at the option when it posts,
    // not when it is created.
    G_Option.UpdateToCommit = false;
    const qlonglong start = Commits();
    Click(4, 1);
    Key(Qt::Key_F2);
    QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("x"));
    Key(Qt::Key_Up);
    // The post reached the session, so the data set shows the new value, while other sessions keep
    // seeing 'r5'. TearDown rolls it back.
    EXPECT_EQ(m_ds->value(4, 1).toString(), QStringLiteral("x"));
    EXPECT_EQ(SeenFromOutside(5), QStringLiteral("r5"));
    EXPECT_EQ(Commits(), start);
}

TEST_F(DbGridTest, Issue19_WheelOnLastRecordAppends)
{
    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(CurrentId(), 20);
    // recNo counts from zero: id 20 is record 19, which is also its row in the view.
    const QPoint p = CellPos(int(m_ds->recNo()), 1);
    // An angle delta of -120 is one notch of the wheel towards the user.
    QWheelEvent down(p, Cells()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(Cells(), &down);
    EXPECT_EQ(m_ds->state(), db::DataSet::State::Insert);
    EXPECT_EQ(m_ds->recordCount(), 21);
    // Leaving the untouched record by an Up key drops it again.
    Key(Qt::Key_Up);
    EXPECT_EQ(m_ds->state(), db::DataSet::State::Browse);
    EXPECT_EQ(m_ds->recordCount(), 20);

    // A read-only grid only moves.
    m_grid->SetReadOnly(true);
    QApplication::sendEvent(Cells(), &down);
    // A second notch, so the end of the table is tried even if the first one only arrives at the
    // last record.
    QApplication::sendEvent(Cells(), &down);
    EXPECT_EQ(m_ds->recordCount(), 20);
    EXPECT_EQ(m_ds->state(), db::DataSet::State::Browse);
}

TEST_F(DbGridTest, Issue19_CtrlDeleteAsksAndDeletesTheSelectedRecords)
{
    ClickIndicator(3);
    ClickIndicator(7, Qt::ControlModifier);
    ASSERT_EQ(Selected(), (std::vector<int>{4, 8}));
    QString seen;
    // The answer is set up before the key press because the question is modal: the key call does
    // not return until it has been answered.
    testsupport::AnswerWith(QStringLiteral("Cancel"), &seen);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(seen.contains(SDeleteMultipleRecordsQuestion)) << seen.toStdString();
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM t"), QStringLiteral("20"));

    const qlonglong start = Commits();
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    // Looks only at the neighbourhood of the deleted records: 4 and 8 are missing and everything
    // between and beside them is still there.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(id ORDER BY id) FROM t WHERE id BETWEEN 3 AND 9"),
              QStringLiteral("3,5,6,7,9"));
    EXPECT_EQ(m_ds->recordCount(), 18);
    // Two records deleted in one go make one commit, not one each.
    EXPECT_EQ(Commits(), start + 1);

    // A plain click empties the selection, so the next delete concerns the current record alone
    // and asks the singular question.
    Click(0, 1);
    seen.clear();
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(seen.contains(SDeleteRecordQuestion)) << seen.toStdString();
    EXPECT_FALSE(seen.contains(SDeleteMultipleRecordsQuestion));
    EXPECT_EQ(Server().Value("SELECT MIN(id) FROM t"), QStringLiteral("2"));
}

// Fractions of seconds as the columns declare them fit their columns whole.
TEST_F(DbGridTest, FractionsOfSecondsFitTheirColumns)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE f (a DATETIME(6), b TIME(6), c DATETIME(3), d TIMESTAMP(6) NULL)")),
              QString());
    // TIME goes up to 838:59:59, so this value gives its column three-digit hours as well as six
    // decimals, close to the widest text it can show.
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO f VALUES ('2024-05-01 12:34:56.123456', '838:59:58.999999', "
                                           "'2024-05-01 12:34:56.789', '2024-05-01 12:34:56.654321')")),
              QString());
    // A session of its own: the fixture's has a transaction older than the table.
    const std::unique_ptr<db::Connection> conn = Open();
    std::unique_ptr<db::DataSet> ds = conn->openDataSet(QStringLiteral("SELECT a, b, c, d FROM f"));
    TvlDBGridV grid;
    grid.resize(900, 200);
    grid.SetDataSet(ds.get());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QFontMetrics fm(grid.font());
    const char* const fractions[] = {":56.123456", ":58.999999", ":56.789", ":56.654321"};
    for (int col = 0; col < 4; ++col) {
        const QString text = grid.DataModel()->index(0, col).data(Qt::DisplayRole).toString();
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.endsWith(QLatin1String(fractions[col])));
        // The text must fit with the same 4 pixels to spare that a default column width includes.
        EXPECT_GE(grid.columnWidth(col), fm.horizontalAdvance(text) + 4);
    }
}

TEST_F(DbGridTest, Issue19_DateTimeOfWidth18ShowsNineteenCharacters)
{
    TColumn* d = m_grid->Columns()->Items(2);
    ASSERT_EQ(d->FieldName(), QStringLiteral("d"));
    // '2024-01-02 03:04:05' has 19 characters, and the width below is that many digits plus 4
    // pixels: with 8-pixel digits, 19 * 8 + 4 = 156.
    EXPECT_EQ(m_grid->DataLink()->FieldDisplay(2).DisplayWidth, 19);
    const QFontMetrics fm(m_grid->font());
    EXPECT_EQ(d->Width(), 19 * fm.horizontalAdvance(QLatin1Char('0')) + 4);
    EXPECT_EQ(m_grid->columnWidth(2), d->Width());
    EXPECT_EQ(m_grid->verticalHeader()->width(), TvlDBGridV::IndicatorWidth);
    // A user's resize of a default column goes back into the field's display width, measured
    // in the same unit the default width is drawn with, so the column keeps the width it was given.
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    // One pixel short of the default width for 30 characters (243 against 244 with 8-pixel
    // digits), and it must still be stored as 30.
    m_grid->horizontalHeader()->resizeSection(1, 30 * digit + 3);
    EXPECT_EQ(m_grid->DataLink()->FieldDisplay(1).DisplayWidth, 30);
    m_grid->horizontalHeader()->resizeSection(1, 150);
    m_grid->LayoutChanged();
    const int settled = m_grid->columnWidth(1);
    EXPECT_LE(std::abs(settled - 150), digit);
    // Feeds the settled width back in again and again. If resizing and layout rounded differently,
    // the column would creep a little with every round.
    for (int i = 0; i < 3; ++i) {
        m_grid->horizontalHeader()->resizeSection(1, m_grid->columnWidth(1));
        m_grid->LayoutChanged();
        EXPECT_EQ(m_grid->columnWidth(1), settled);
    }
}

TEST_F(DbGridTest, Issue19_BookmarkListKeepsDataSetOrder)
{
    TBookmarkList* list = m_grid->SelectedRows();
    // Starts at -1 so that the 0 below proves Find wrote the place where the missing bookmark
    // would be inserted.
    int index = -1;
    const QByteArray b7 = m_ds->bookmark(7);
    EXPECT_FALSE(list->Find(b7, index));
    EXPECT_EQ(index, 0);
    // Out of order and with row 2 twice: the list must come out in data-set order with each record
    // once.
    for (int row : {7, 2, 12, 2}) {
        m_ds->setRecNo(row);
        list->SetCurrentRowSelected(true);
    }
    EXPECT_EQ(Selected(), (std::vector<int>{3, 8, 13}));
    EXPECT_EQ(list->IndexOf(b7), 1);
    EXPECT_EQ(list->IndexOf(m_ds->bookmark(0)), -1);
    // The ends may come in either order. Rows 5 to 10 are ids 6 to 11; they join 3, 8 and 13, and
    // 8 is not doubled.
    list->SelectRange(10, 5);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 6, 7, 8, 9, 10, 11, 13}));

    // Records deleted by the grid drop out on Refresh; nothing else does.
    m_ds->setRecNo(5);
    m_ds->deleteRecord();
    // Refresh tells whether it dropped anything: id 6 goes in the first call, and the second finds
    // nothing left to do.
    EXPECT_TRUE(list->Refresh());
    EXPECT_FALSE(list->Refresh());
    EXPECT_EQ(Selected(), (std::vector<int>{3, 7, 8, 9, 10, 11, 13}));

    // A closed link refuses to tell the current record's state.
    m_grid->SetDataSet(nullptr);
    EXPECT_EQ(list->Count(), 0);
    try {
        list->CurrentRowSelected();
        ADD_FAILURE() << "no error on a closed link";
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(e.Text(), SDataSetClosed);
    }
}

TEST_F(DbGridTest, Issue19_FieldMapAndColumnWriteThrough)
{
    TGridDataLink* link = m_grid->DataLink();
    EXPECT_EQ(link->FieldCount(), 4);
    EXPECT_EQ(link->FieldMapEntry(-1), -1);
    EXPECT_EQ(link->FieldMapEntry(4), -1);
    EXPECT_TRUE(link->DefaultFields());
    link->SetSparseMap(true);
    // With a sparse map an unknown field is accepted and takes the next place, 4, but it maps to
    // -1. Adding a mapping by hand also ends the default field list.
    link->AddMapping(TFieldBinding(QStringLiteral("nosuch")));
    EXPECT_EQ(link->Fields(4), -1);
    EXPECT_FALSE(link->DefaultFields());

    // Default columns write caption and read-only through to the field.
    TColumn* name = m_grid->Columns()->Items(1);
    name->Title()->SetCaption(QStringLiteral("名前"));
    EXPECT_EQ(link->FieldDisplay(1).DisplayLabel, QStringLiteral("名前"));
    // Nothing counts as assigned on the column itself, because the caption went into the field's
    // label.
    EXPECT_EQ(name->AssignedValues(), 0u);
    name->SetReadOnly(true);
    EXPECT_TRUE(m_ds->field(1).readOnly);
    EXPECT_TRUE(name->ReadOnly());

    // Customised columns keep their own values and survive a layout.
    m_grid->Columns()->SetState(csCustomized);
    ASSERT_EQ(m_grid->Columns()->State(), csCustomized);
    TColumn* n = m_grid->Columns()->Items(3);
    n->Title()->SetCaption(QStringLiteral("数"));
    n->SetWidth(77);
    m_grid->LayoutChanged();
    EXPECT_EQ(m_grid->Columns()->Items(3)->Title()->Caption(), QStringLiteral("数"));
    EXPECT_EQ(m_grid->columnWidth(3), 77);
    // Only the two values set on this column are flagged; all others still come from its defaults.
    EXPECT_EQ(n->AssignedValues(), unsigned(cvTitleCaption | cvWidth));
}

TEST_F(DbGridTest, Issue19_TabWrapsInsertEscapeAndLeavingTheGrid)
{
    // Starts in the last column, so Tab has to wrap to the first column of the next record, and
    // Backtab has to undo exactly that. The focus must stay in the grid both times.
    Click(2, 3);
    Key(Qt::Key_Tab);
    EXPECT_EQ(CurrentId(), 4);
    EXPECT_EQ(m_grid->SelectedIndex(), 0);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_EQ(m_grid->SelectedIndex(), 3);
    EXPECT_TRUE(m_grid->hasFocus());

    // Insert, then Esc: the new record goes again.
    Key(Qt::Key_Insert);
    EXPECT_EQ(m_ds->state(), db::DataSet::State::Insert);
    EXPECT_EQ(m_ds->recordCount(), 21);
    EXPECT_EQ(m_grid->IndicatorImage(m_ds->recNo()), 2);
    Key(Qt::Key_Escape);
    EXPECT_EQ(m_ds->recordCount(), 20);

    // An untouched inserted record is dropped when the focus leaves the grid.
    QLineEdit outside;
    outside.show();
    Key(Qt::Key_Insert);
    ASSERT_EQ(m_ds->recordCount(), 21);
    outside.setFocus();
    // Lets pending focus events reach the grid before its state is read.
    QApplication::processEvents();
    EXPECT_EQ(m_ds->state(), db::DataSet::State::Browse);
    EXPECT_EQ(m_ds->recordCount(), 20);
}

TEST_F(DbGridTest, Issue19_TitleAndCellClicksNameTheirColumn)
{
    QString title, cell;
    m_grid->OnTitleClick = [&](TColumn* c) { title = c->FieldName(); };
    m_grid->OnCellClick = [&](TColumn* c) { cell = c->FieldName(); };
    QHeaderView* header = m_grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(title, QStringLiteral("d"));
    // A click on a title must not be reported as a cell click too.
    EXPECT_EQ(cell, QString());
    Click(3, 1);
    EXPECT_EQ(cell, QStringLiteral("name"));
    // Row heights follow the font: "Wg" plus 3 pixels and the line.
    const QFontMetrics fm(m_grid->font());
    EXPECT_EQ(m_grid->rowHeight(0), fm.boundingRect(QStringLiteral("Wg")).height() + 4);
}

TEST_F(DbGridTest, Issue19_ControlOptionsSetTheDataFont)
{
    G_Option.DataFontName = QStringLiteral("ＭＳ ゴシック");
    G_Option.DataFontSize = 14;
    ApplyControlOptions(m_grid.get());
    // The expected family is asked of StoredFont rather than written out, so the check follows
    // whatever that call settles on for this name.
    const QFont expected = StoredFont(G_Option.DataFontName, 14, true);
    EXPECT_EQ(m_grid->font().family(), expected.family());
    EXPECT_EQ(m_grid->font().pointSize(), 14);
    // The rows follow the new font.
    EXPECT_EQ(m_grid->rowHeight(0), QFontMetrics(m_grid->font()).boundingRect(QStringLiteral("Wg")).height() + 4);
}

// A column dragged by its title moves with its caption, its width and its field: the cells, the
// keys, the copy and a later layout run all see it in its new place.
TEST_F(DbGridTest, Issue112_DraggingATitleMovesTheColumnWithItsCaptionWidthAndField)
{
    std::vector<std::pair<int, int>> moves;
    m_grid->OnColumnMoved = [&](int From, int To) { moves.emplace_back(From, To); };
    QHeaderView* header = m_grid->horizontalHeader();
    header->resizeSection(3, 120);  // as the user's drag of its edge
    const int width = m_grid->Columns()->Items(3)->Width();
    const int y = header->height() / 2;
    // Pressed in the middle of the title, away from the edges, where a press would resize the
    // section instead of dragging it.
    const QPoint from(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, y);
    const QPoint to(header->sectionViewportPosition(1) + 4, y);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    // A first short move of 20 pixels gets the drag under way before the pointer jumps to its
    // target.
    QTest::mouseMove(header->viewport(), from - QPoint(20, 0));
    QTest::mouseMove(header->viewport(), to);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 1}}));

    // One list comes from the grid's own columns, the other from the header in the order the
    // sections stand on screen. They must agree, or the titles and the data would be out of step.
    const auto captions = [this] {
        QStringList texts;
        for (int i = 0; i < m_grid->Columns()->Count(); ++i)
            texts << m_grid->Columns()->Items(i)->Title()->Caption();
        return texts;
    };
    const auto shown = [header] {
        QStringList texts;
        for (int v = 0; v < header->count(); ++v)
            texts << header->model()->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
        return texts;
    };
    EXPECT_EQ(captions(), QStringList({"id", "n", "name", "d"}));
    EXPECT_EQ(shown(), captions());
    EXPECT_EQ(m_grid->Columns()->Items(1)->Width(), width);
    EXPECT_EQ(header->sectionSize(header->logicalIndex(1)), 120);

    // A click on the cell that now stands second is in data column 1 and on the field n.
    const int x = header->sectionViewportPosition(header->logicalIndex(1)) + 5;
    QTest::mouseClick(Cells(), Qt::LeftButton, {}, QPoint(x, m_grid->rowViewportPosition(2) + 3));
    EXPECT_EQ(m_grid->SelectedIndex(), 1);
    // SelectedIndex is the place where the column stands, SelectedField the field of the data set
    // behind it: n is still field 3 although it now stands at place 1.
    EXPECT_EQ(m_grid->SelectedField(), 3);
    EXPECT_EQ(CurrentId(), 3);
    Key(Qt::Key_Right);
    EXPECT_EQ(m_grid->SelectedField(), 1) << "the right arrow goes to the column standing right of it";

    // The selected record is copied in the order the columns stand.
    ClickIndicator(2);
    // The order is now id, n, name, d, so record 3 starts with 3, 30, r3.
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("3\t30\tr3\t")))
        << QGuiApplication::clipboard()->text().toStdString();

    // A layout run (the options change when a result turns read-only) keeps the places.
    m_grid->SetOptions(m_grid->Options() & ~(dgEditing | dgAlwaysShowEditor));
    EXPECT_EQ(captions(), QStringList({"id", "n", "name", "d"}));
    EXPECT_EQ(shown(), captions());
    EXPECT_EQ(m_grid->Columns()->Items(1)->Width(), width);
    // Before the layout the section had the dragged 120 pixels; afterwards it must match the width
    // that the column itself reports.
    EXPECT_EQ(header->sectionSize(header->logicalIndex(1)), width);
    // The handler refers to the local list of moves, while the grid lives on until TearDown, so it
    // is taken off before the list goes out of scope.
    m_grid->OnColumnMoved = nullptr;
}
