// Grid edits land on the table and row the result came from, or nowhere with the reason shown:
// the SQL window and a table window's data frame on the sandbox, the tables in a database other
// than the login one, decoys of the same names in the login one, and a second session reading
// every table before and after.
#include "sqlexec/fsql.h"
#include "sqlexec/gridframefixture.h"
#include "sqlexec/resultorigin.h"

#include "../ui/fakes.h"
#include "connections/dbversion.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/sqllexer.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/server.h"
#include "ui/vldbgrid.h"
#include "ui/vldbgridh.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

using testsupport::Control;

namespace {

// The connection window of the SQL window: the test's own session on the login database.
class SessionWindow : public FakeConnection {
public:
    SessionWindow(db::Connection& Connection, const QString& Database)
        : FakeConnection(7, Database), FConn(Connection), FVer(ComparableDBVersion(Connection.serverVersion()).DBVer)
    {
    }
    db::Connection& dbsMain() override { return FConn; }
    int DBVer() const override { return FVer; }

private:
    db::Connection& FConn;
    int FVer;
};


// A paint device that keeps the texts drawn on it and where: what a grid shows in each cell is
// the last text drawn inside it.
class TextRecorder : public QPaintDevice {
public:
    struct Drawn {
        QPointF At;
        QString Text;
    };
    QList<Drawn> Texts;

    QPaintEngine* paintEngine() const override { return &FEngine; }
    // The last text drawn with its start inside Cell.
    QString TextIn(const QRect& Cell) const
    {
        QString last;
        for (const Drawn& d : Texts) {
            if (QRectF(Cell).contains(d.At))
                last = d.Text;
        }
        return last;
    }

protected:
    int metric(PaintDeviceMetric Metric) const override
    {
        switch (Metric) {
        case PdmWidth: case PdmHeight: return 4000;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* Device) : QPaintEngine(AllFeatures), FDevice(Device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& State) override
        {
            if (State.state() & DirtyTransform)
                FTransform = State.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& At, const QTextItem& Item) override
        {
            // The base line's start, one pixel up: inside the cell whose text it is.
            FDevice->Texts.append({FTransform.map(At - QPointF(0, 1)), Item.text()});
        }
        Type type() const override { return User; }

    private:
        TextRecorder* FDevice;
        QTransform FTransform;
    };
    mutable Engine FEngine{this};
};

// The texts a grid shows for record Record, field line by field line, as painted.
QStringList PaintedRecord(TvlCustomDBGrid* Grid, int Record, bool Transposed)
{
    TextRecorder recorder;
    QWidget* viewport = Grid->viewport();
    viewport->render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
    QStringList out;
    const int lines = Transposed ? Grid->model()->rowCount() : Grid->model()->columnCount();
    for (int i = 0; i < lines; ++i) {
        const QModelIndex index = Transposed ? Grid->model()->index(i, Record) : Grid->model()->index(Record, i);
        out << recorder.TextIn(Grid->visualRect(index));
    }
    return out;
}

class Issue105Origin : public GridFrameTest {
protected:
    void SetUp() override
    {
        GridFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_other.Error(), QString());
        G_Option.DataColWidthV = 20;
        m_store = std::make_unique<platform::SettingsStore>(m_temp.path() + QStringLiteral("/settings.reg"));
        m_savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
        // The same tables in both databases: the login one's rows are decoys no edit may reach.
        for (const QString& db : {m_database, Db()}) {
            const bool decoy = db == m_database;
            for (const char* table : {"p", "t", "m", "person"}) {
                const QString key = QLatin1String(table) == QLatin1String("person") ? QStringLiteral("person_id") : QStringLiteral("id");
                const QString value = QLatin1String(table) == QLatin1String("person") ? QStringLiteral("first_name") : QStringLiteral("v");
                Exec(QStringLiteral("CREATE TABLE %1.%2 (%3 INT PRIMARY KEY, %4 VARCHAR(20))")
                         .arg(db, QLatin1String(table), key, value));
                Exec(QStringLiteral("INSERT INTO %1.%2 VALUES (1, '%3a'), (2, '%3b'), (3, '%3c')")
                         .arg(db, QLatin1String(table), decoy ? QStringLiteral("d") : QString()));
            }
        }
        m_main.show();
        m_session = std::make_unique<SessionWindow>(m_conn, m_database);
        m_main.AddConnection(m_session.get(), m_database);
        m_window = new TfrmSQL(m_session.get());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        if (m_window)
            delete m_window.data();
        if (m_store) {
            delete G_Registry;
            G_Registry = m_savedRegistry;
        }
        GridFrameTest::TearDown();
    }

    QString Db() const { return m_other.Name(); }
    void Exec(const QString& SQL) { ASSERT_EQ(Server().Exec(SQL), QString()) << qPrintable(SQL); }

    // Every row of every table in both databases, read by a second session.
    QString Everything()
    {
        QStringList out;
        for (const QString& db : {m_database, Db()}) {
            for (const char* table : {"p", "t", "m", "person"})
                out << QStringLiteral("%1.%2:").arg(db == m_database ? QStringLiteral("login") : QStringLiteral("other"),
                                                   QLatin1String(table))
                           + Server().Value(QStringLiteral("SELECT group_concat(%3 ORDER BY 1) FROM %1.%2")
                                                .arg(db, QLatin1String(table),
                                                     QLatin1String(table) == QLatin1String("person")
                                                         ? QStringLiteral("person_id, first_name")
                                                         : QStringLiteral("id, v")));
        }
        return out.join(u' ');
    }

    // Types the statement into the SQL window and runs it; every message is answered with OK.
    TfraData* RunInSQLWindow(const QString& SQL)
    {
        m_window->Editor()->setText(SQL);
        testsupport::DialogAnswers answers([](QWidget* Dialog) {
            // A statement without rows of its own (a CALL) reports its count; nothing else is said.
            const QString text = testsupport::MessageText(Dialog);
            if (!text.contains(QStringLiteral("SQLを実行しました")))
                ADD_FAILURE() << qPrintable(text);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
        QApplication::processEvents();
        // After a run the user comes back to the window with the result.
        m_main.activateWindow();
        QApplication::setActiveWindow(&m_main);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_main));
        auto* pages = Control<QTabWidget>(m_window, "pagData");
        return pages->count() > 0 ? pages->widget(0)->findChild<TfraData*>() : nullptr;
    }

    static void ClickTitle(TvlDBGridV* Grid, int Column)
    {
        QHeaderView* h = Grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(Column) + 5, h->height() / 2));
        QApplication::processEvents();
    }

    testsupport::ScratchDatabase m_other{QStringLiteral("vlm_go")};
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_savedRegistry = nullptr;
    FakeMainWindow m_main;
    std::unique_ptr<SessionWindow> m_session;
    QPointer<TfrmSQL> m_window;
};

}  // namespace

namespace {

struct ScanCase {
    const char* SQL;
    QStringList Items;
    bool AnsiQuotes = false;
    bool Unreadable = false;
};

// The FROM items of a statement's outermost query, as the edit rules read them: "T db.table
// alias" for a table or view, "W", "D" and "F" with the alias for a WITH name, a derived table
// and a table function.
void ExpectItems(const ScanCase& Case)
{
    SCOPED_TRACE(Case.SQL);
    db::detail::LexOptions lex;
    lex.ansiQuotes = Case.AnsiQuotes;
    const TStatementTables found = ScanStatementTables(QString::fromUtf8(Case.SQL), lex);
    QStringList items;
    for (const TFromItem& i : found.Items) {
        static const char* const kinds = "TWDF";
        QString item = QString(QLatin1Char(kinds[i.Kind]));
        if (i.Kind == TFromItem::ikTable)
            item += u' ' + (i.Database.isEmpty() ? i.Table : i.Database + u'.' + i.Table);
        items << item + u' ' + i.Alias;
    }
    EXPECT_EQ(items, Case.Items);
    EXPECT_EQ(!found.Unreadable.isEmpty(), Case.Unreadable);
}

}  // namespace

// The statement's own names and qualifiers, as the edit rules read them.
TEST(Issue105Scan, DefinedNamesAndQualifiedTables)
{
    const ScanCase cases[] = {
        {"WITH m AS (SELECT id FROM o.p) SELECT * FROM m", {"W m"}},
        {"with recursive r (n) as (select 1 union all select n + 1 from r) select * from r", {"W r"}},
        {"SELECT * FROM (SELECT id, v AS name FROM p WHERE id = 2) AS m", {"D m"}},
        {"select * from (select * from `o`.`p q`) t limit 2", {"D t"}},
        {"select a.x from o.p a join (select 1 x) b on b.x = a.x, `q` where exists (select 1 from o.r)",
         {"T o.p a", "D b", "T q q"}},
        {"select * from ((select 1 a) union (select 2)) u", {"D u"}},
        {"select * from (o.p join o.q using (id)) left join o.r on r.id = p.id", {"T o.p p", "T o.q q", "T o.r r"}},
        {"select * from json_table('[1]', '$[*]' columns (a int path '$')) as j, o.p -- from x.y\n", {"F j", "T o.p p"}},
        {"select 'from x.y', \"join z\" from o.p /* from a.b */", {"T o.p p"}},
        {"select (select count(*) from o.q) as p, v from o.p", {"T o.p p"}},
    };
    for (const ScanCase& c : cases)
        ExpectItems(c);
}

TEST(Issue118Scan, FromItemsAtAnyDepthUnderTheSessionsQuoting)
{
    const ScanCase cases[] = {
        // A derived table inside parentheses of its own, and under ANSI_QUOTES.
        {"SELECT * FROM ((SELECT id, v AS name FROM p WHERE id = 2) AS m)", {"D m"}},
        {"SELECT * FROM (((SELECT 1 a)) AS m)", {"D m"}},
        {"SELECT * FROM ((SELECT 1 a)) m", {"D m"}},
        {"SELECT * FROM (SELECT 1 a) AS \"m\"", {"D m"}, true},
        {"SELECT * FROM o.p AS \"m\"\"n\"", {"T o.p m\"n"}, true},
        {"SELECT * FROM (o.p AS \"x\" JOIN (SELECT 1 a) AS \"m\" ON 1)", {"T o.p x", "D m"}, true},
        // A WITH name shadows a table only unqualified; a subquery's tables are not the result's.
        {"WITH p AS (SELECT 1 a) SELECT * FROM p, o.p", {"W p", "T o.p p"}},
        {"SELECT x.* FROM o.p x WHERE x.id IN (SELECT id FROM (SELECT 1 id) x)", {"T o.p x"}},
        {"(SELECT id FROM o.p) UNION ALL (SELECT id FROM o.q x) ORDER BY 1", {"T o.p p", "T o.q x"}},
        {"SELECT * FROM o.p PARTITION (p0) AS x", {"T o.p x"}},
        {"SELECT * FROM (VALUES (1, 2)) AS v", {"D v"}},
        // The text of an executable comment is the statement's; one the version decides is not read.
        {"SELECT * FROM /*! (SELECT 1 a) AS */ m", {"D m"}},
        {"SELECT * FROM o.p /*!50700 AS m */", {"T o.p m"}, false, true},
        {"SELECT * FROM o.p /*M!100500 AS m */", {"T o.p m"}, false, true},
    };
    for (const ScanCase& c : cases)
        ExpectItems(c);
}

// Each kind of result in the SQL window, edited as a user does (a title click first where the
// case says so): exactly the row shown changes in the other database, or nothing changes and
// the status bar says why.
TEST_F(Issue105Origin, SQLWindowEditsReachTheRowShownOrNothing)
{
    Exec(QStringLiteral("CREATE VIEW %1.pv AS SELECT id, v FROM %1.p").arg(Db()));
    Exec(QStringLiteral("CREATE TABLE %1.k (id INT PRIMARY KEY, p_id INT)").arg(Db()));
    Exec(QStringLiteral("INSERT INTO %1.k VALUES (10, 3), (20, 1)").arg(Db()));
    struct Case {
        const char* Name;
        const char* Select;
        bool Sort;            // a click on the first title before the edit
        int Record;
        int Column;
        const char* Changed;  // the table and its rows after the edit; empty: nothing changes
        const char* Reason;   // a part of the status text when nothing changes
    };
    const Case cases[] = {
        {"sorted LIMIT result", "SELECT person_id, first_name FROM %1.person LIMIT 5", true, 1, 1,
         "other.person:1a,2zz,3c", nullptr},
        {"CTE", "WITH m AS (SELECT id, v AS name FROM %1.p) SELECT * FROM m", false, 0, 1, "", "定義された名前"},
        {"CTE sorted", "WITH m AS (SELECT id, v AS name FROM %1.p) SELECT * FROM m", true, 0, 1, "", "定義された名前"},
        {"derived table", "SELECT * FROM (SELECT id, v AS name FROM %1.p WHERE id = 2) AS m", false, 0, 1, "",
         "定義された名前"},
        {"derived table with a LIMIT", "select * from (select id, v from %1.p limit 5) t order by 1", false, 2, 1, "",
         "定義された名前"},
        {"union", "select id, v from %1.p union select id, v from %1.t", false, 0, 1, "", "表の列がない"},
        {"view", "select id, v from %1.pv order by id", true, 1, 1, "other.p:1a,2zz,3c", nullptr},
        {"join", "select p.id, p.v, k.id from %1.p join %1.k on k.p_id = p.id order by k.id", false, 0, 1,
         "other.p:1a,2b,3zz", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Exec(QStringLiteral("UPDATE %1.p SET v = substr('abc', id, 1)").arg(Db()));
        Exec(QStringLiteral("UPDATE %1.person SET first_name = substr('abc', person_id, 1)").arg(Db()));
        const QString before = Everything();
        m_main.Status.clear();
        TfraData* frame = RunInSQLWindow(QString::fromUtf8(c.Select).arg(Db()));
        ASSERT_TRUE(frame && frame->Data());
        auto* grid = Control<TvlDBGridV>(frame, "grdData1");
        if (c.Sort)
            ClickTitle(grid, 0);
        ASSERT_TRUE(frame->Data());
        testsupport::DialogAnswers answers([](QWidget* Dialog) {
            ADD_FAILURE() << qPrintable(testsupport::MessageText(Dialog));
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        const bool typed = TypeIntoCell(grid, c.Record, c.Column, QStringLiteral("zz"));
        QString expected = before;
        if (*c.Changed) {
            EXPECT_TRUE(typed);
            const QString changed = QString::fromUtf8(c.Changed);
            const QString table = changed.section(u':', 0, 0);
            const qsizetype at = expected.indexOf(table + u':');
            const qsizetype end = expected.indexOf(u' ', at);
            expected.replace(at, (end < 0 ? expected.size() : end) - at, changed);
        } else {
            EXPECT_FALSE(typed);
            EXPECT_FALSE(frame->Data()->canModify());
            EXPECT_TRUE(m_main.Status.contains(QString::fromUtf8(c.Reason))) << qPrintable(m_main.Status);
        }
        frame->Data()->cancel();
        EXPECT_EQ(Everything().toStdString(), expected.toStdString());
    }
}

// A table window's data frame with 表示件数 = 2 wraps its statement in "select * from (…) t":
// the edit still goes to the table shown, not to a table t of either database.
TEST_F(Issue105Origin, RowLimitedTableFrameWritesItsOwnTable)
{
    m_owner.Table = true;
    m_owner.RowLimit = true;
    m_owner.Limit = QStringLiteral("2");
    const QString before = Everything();
    auto frame = OpenFrame(QStringLiteral("select * from `%1`.`p`").arg(Db()));
    ASSERT_TRUE(frame->OpenedSQL().contains(QStringLiteral(") t limit 2")));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    ASSERT_TRUE(TypeIntoCell(grid, 1, 1, QStringLiteral("zz")));
    QString expected = before;
    expected.replace(QStringLiteral("other.p:1a,2b,3c"), QStringLiteral("other.p:1a,2zz,3c"));
    EXPECT_EQ(Everything().toStdString(), expected.toStdString());
}

// Columns are bound to their fields by position: same-named columns each show their own value,
// in both grids and in the aggregate line; numbers show as the server sent them.
TEST_F(Issue105Origin, EachColumnShowsItsOwnValue)
{
    Exec(QStringLiteral("CREATE TABLE %1.co (id INT PRIMARY KEY, v VARCHAR(20))").arg(Db()));
    Exec(QStringLiteral("INSERT INTO %1.co VALUES (1, 'c1'), (2, 'c2')").arg(Db()));
    Exec(QStringLiteral("CREATE TABLE %1.fl (f FLOAT, d DOUBLE, n DECIMAL(6,3))").arg(Db()));
    Exec(QStringLiteral("INSERT INTO %1.fl VALUES (1e-7, 1.5e300, -0.5)").arg(Db()));
    // The numbers as the server sends them (as mariadb -B prints them).
    QStringList serverNumbers;
    const testsupport::Rows numbers = Server().Query(QStringLiteral("SELECT f, d, n FROM %1.fl").arg(Db()));
    ASSERT_EQ(numbers.size(), 1u);
    for (const std::optional<QString>& cell : numbers[0])
        serverNumbers << cell.value_or(QString());
    struct Case {
        const char* Select;
        QStringList Shown;  // record 0
        int Column;         // the column of the aggregate
        const char* Max;    // a part of its message
    };
    const Case cases[] = {
        {"select 1 as a, 2 as a, 'x' as b, 'y' as B", {"1", "2", "x", "y"}, 1, "= 2"},
        {"select * from %1.p ci join %1.co co on co.id = ci.id order by ci.id", {"1", "a", "1", "c1"}, 3, "= c2"},
        {"select f, d, n from %1.fl", serverNumbers, 2, "= -0.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Select);
        TfraData* frame = RunInSQLWindow(QString::fromUtf8(c.Select).replace(QStringLiteral("%1"), Db()));
        ASSERT_TRUE(frame && frame->Data());
        auto* grid = Control<TvlDBGridV>(frame, "grdData1");
        EXPECT_EQ(PaintedRecord(grid, 0, false), c.Shown);

        // The cell's own text goes to the clipboard, from the cell editor too.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(0, 0)).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.Shown[0]);

        // The aggregate of the column the user is on.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->DataModel()->index(0, c.Column)).center());
        QHeaderView* h = grid->horizontalHeader();
        const QPoint at(h->sectionViewportPosition(c.Column) + 5, h->height() / 2);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(h->viewport(), &menuEvent);
        auto* menu = frame->findChild<QMenu*>(QStringLiteral("popColumn"));
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        frame->findChild<QAction*>(QStringLiteral("mnuMax"))->trigger();
        menu->hide();
        EXPECT_TRUE(seen.contains(QString::fromUtf8(c.Max))) << qPrintable(seen);

        QTest::mouseClick(Control<QToolButton>(frame, "btnGridType"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(PaintedRecord(Control<TvlDBGridH>(frame, "grdData2"), 0, true), c.Shown);
        QTest::mouseClick(Control<QToolButton>(frame, "btnGridType"), Qt::LeftButton);
    }
}

// A title click on a result with two columns of each name and a LIMIT of its own: the page keeps
// the statement's rows, ordered by the column clicked, under their own titles.
TEST_F(Issue105Origin, Issue118_TitleClickSortsColumnsOfOneName)
{
    Exec(QStringLiteral("UPDATE %1.t SET v = substr('zyx', id, 1)").arg(Db()));
    const QString sql = QStringLiteral("SELECT * FROM %1.p x JOIN %1.t y ON y.id = x.id LIMIT 3").arg(Db());
    QList<QStringList> rows;  // as the second session reads them
    for (const auto& row : Server().Query(sql)) {
        QStringList cells;
        for (const std::optional<QString>& cell : row)
            cells << cell.value_or(QString());
        rows << cells;
    }
    ASSERT_EQ(rows.size(), 3);
    TfraData* frame = RunInSQLWindow(sql);
    ASSERT_TRUE(frame && frame->Data());
    auto* grid = Control<TvlDBGridV>(frame, "grdData1");
    testsupport::DialogAnswers answers([](QWidget* Dialog) {
        ADD_FAILURE() << qPrintable(testsupport::MessageText(Dialog));
        testsupport::ClickButton(Dialog, QStringLiteral("OK"));
    });
    for (const bool desc : {false, true}) {
        SCOPED_TRACE(desc ? "descending" : "ascending");
        ClickTitle(grid, 3);
        ASSERT_TRUE(frame->Data());
        std::sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
            return desc ? a[3] > b[3] : a[3] < b[3];
        });
        QList<QStringList> shown;
        for (int r = 0; r < grid->DataModel()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->DataModel()->columnCount(); ++c)
                cells << grid->DataModel()->index(r, c).data().toString();
            shown << cells;
        }
        EXPECT_EQ(shown, rows);
        QStringList titles;
        for (int c = 0; c < grid->Columns()->Count(); ++c)
            titles << grid->Columns()->Items(c)->Title()->Caption();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("id"), QStringLiteral("v"), QStringLiteral("id"), QStringLiteral("v")}));
    }
}

// The rows of a procedure cannot be read again: a title click and the edit switch send nothing
// and keep the rows, and no key or click changes a row.
TEST_F(Issue105Origin, ProcedureResultIsShownAsItCameAndReadOnly)
{
    Exec(QStringLiteral("CREATE PROCEDURE %1.pr() SELECT id, v FROM %1.p ORDER BY id DESC").arg(Db()));
    const QString before = Everything();
    TfraData* frame = RunInSQLWindow(QStringLiteral("call %1.pr()").arg(Db()));
    ASSERT_TRUE(frame && frame->Data());
    QStringList sent;
    m_conn.setSentHook([&](const QByteArray& SQL) { sent << QString::fromUtf8(SQL); });
    auto* grid = Control<TvlDBGridV>(frame, "grdData1");
    ClickTitle(grid, 0);
    auto* update = Control<QToolButton>(frame, "btnUpdate");
    EXPECT_FALSE(update->isEnabled());
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_FALSE(TypeIntoCell(grid, 0, 1, QStringLiteral("zz")));
    m_conn.setSentHook({});
    EXPECT_EQ(sent, QStringList());
    ASSERT_TRUE(frame->Data());
    EXPECT_EQ(PaintedRecord(grid, 0, false), (QStringList{QStringLiteral("3"), QStringLiteral("c")}));
    EXPECT_EQ(Everything().toStdString(), before.toStdString());
}

namespace {

// The judge of grid edits over generated statements: the second (administrator) session reads
// the server, never the code under test.
class Issue118Property : public Issue105Origin {
protected:
    void SetUp() override
    {
        Issue105Origin::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // In both databases; the login one's rows are decoys. Tables named like the aliases the
        // statements use have every column a derived table of theirs shows.
        for (const QString& db : {m_database, Db()}) {
            const QString d = db == m_database ? QStringLiteral("d") : QString();
            for (const char* table : {"t", "m", "q", "person"})
                Exec(QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(db, QLatin1String(table)));
            for (const char* table : {"t", "m", "q"}) {
                Exec(QStringLiteral("CREATE TABLE %1.%2 (id INT PRIMARY KEY, person_id INT, n INT, v VARCHAR(20),"
                                    " name VARCHAR(20), first_name VARCHAR(20), last_name VARCHAR(20), a INT,"
                                    " b VARCHAR(20), w VARCHAR(20))")
                         .arg(db, QLatin1String(table)));
                for (int i = 1; i <= 3; ++i)
                    Exec(QStringLiteral("INSERT INTO %1.%2 VALUES (%3, %3, %3, '%4v%3', '%4m%3', '%4f%3', '%4l%3', %3,"
                                        " '%4b%3', '%4w%3')")
                             .arg(db, QLatin1String(table)).arg(i).arg(d));
            }
            Exec(QStringLiteral("CREATE TABLE %1.person (person_id INT PRIMARY KEY, first_name VARCHAR(20),"
                                " last_name VARCHAR(20))").arg(db));
            Exec(QStringLiteral("INSERT INTO %1.person VALUES (1, '%2f1', '%2l1'), (2, '%2f2', '%2l2'), (3, '%2f3', '%2l3')")
                     .arg(db, d));
            // id and n run against each other: a swapped alias finds another row.
            Exec(QStringLiteral("CREATE TABLE %1.sw (id INT PRIMARY KEY, n INT, v VARCHAR(20))").arg(db));
            Exec(QStringLiteral("INSERT INTO %1.sw VALUES (1, 3, '%2s1'), (2, 1, '%2s2'), (3, 2, '%2s3')").arg(db, d));
            Exec(QStringLiteral("CREATE TABLE %1.nk (a INT, b VARCHAR(20))").arg(db));
            Exec(QStringLiteral("INSERT INTO %1.nk VALUES (1, '%2n1'), (2, '%2n2'), (3, '%2n3')").arg(db, d));
            Exec(QStringLiteral("CREATE TABLE %1.k (kid INT PRIMARY KEY, kp INT NOT NULL UNIQUE, w VARCHAR(20))").arg(db));
            Exec(QStringLiteral("INSERT INTO %1.k VALUES (10, 1, '%2k1'), (20, 2, '%2k2'), (30, 3, '%2k3')").arg(db, d));
        }
        Exec(QStringLiteral("CREATE VIEW %1.pv AS SELECT id, v FROM %1.p").arg(Db()));
        Exec(QStringLiteral("CREATE ALGORITHM = TEMPTABLE VIEW %1.pvt AS SELECT id, v FROM %1.p").arg(Db()));
        Exec(QStringLiteral("CREATE VIEW %1.pvd AS SELECT id, v AS w FROM (SELECT * FROM %1.p LIMIT 10) x").arg(Db()));
        for (const QString& db : {m_database, Db()})
            for (const char* table : {"p", "t", "m", "q", "person", "sw", "nk", "k"})
                m_tables << db + u'.' + QLatin1String(table);
        m_checksums = Checksums();
        for (const QString& table : std::as_const(m_tables))
            m_baseline[table] = Rows(QStringLiteral("SELECT * FROM ") + table);
        m_sqlMode = Server().Value(QStringLiteral("SELECT @@SESSION.sql_mode"));
    }

    // Each row's cells joined by a unit separator, NULL as "\0"; sorted: the judge compares
    // results as multisets, whatever order the grid or the server chose.
    QStringList Rows(const QString& SQL)
    {
        QStringList out;
        for (const auto& row : Server().Query(SQL)) {
            QStringList cells;
            for (const std::optional<QString>& cell : row)
                cells << cell.value_or(QStringLiteral("\\0"));
            out << cells.join(u'\x1f');
        }
        EXPECT_EQ(Server().Error(), QString()) << qPrintable(SQL);
        out.sort();
        return out;
    }

    // Every table of both databases in one statement.
    QMap<QString, QString> Checksums()
    {
        QMap<QString, QString> out;
        for (const auto& row : Server().Query(QStringLiteral("CHECKSUM TABLE ") + m_tables.join(QStringLiteral(", "))))
            out[row[0].value_or(QString())] = row[1].value_or(QString());
        EXPECT_EQ(out.size(), m_tables.size());
        return out;
    }

    void SetAnsiQuotes(bool On)
    {
        const QString mode = On ? m_sqlMode + QStringLiteral(",ANSI_QUOTES") : m_sqlMode;
        const QString set = QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode);
        Exec(set);
        m_conn.execute(set);
    }

    // The tables changed since the baseline go back to it.
    void RestoreTables()
    {
        const QMap<QString, QString> now = Checksums();
        for (const QString& table : std::as_const(m_tables)) {
            if (now.value(table) == m_checksums.value(table))
                continue;
            Exec(QStringLiteral("DELETE FROM ") + table);
            for (const QString& row : std::as_const(m_baseline[table])) {
                QStringList values;
                for (const QString& cell : row.split(u'\x1f'))
                    values << (cell == QStringLiteral("\\0") ? QStringLiteral("NULL") : Server().Literal(cell));
                Exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, values.join(QStringLiteral(", "))));
            }
        }
        ASSERT_EQ(Checksums(), m_checksums);
    }

    QStringList m_tables;
    // Every table as the test made it, which each statement starts from.
    QMap<QString, QString> m_checksums;
    QMap<QString, QStringList> m_baseline;
    QString m_sqlMode;
};

struct GeneratedStatement {
    QString SQL;
    bool Editable;  // the rule: some column of the result is written back
    bool AnsiQuotes = false;
};

// Statements from shapes over the tables of Issue118Property (the other database is Other):
// each table read directly, in parentheses, in a join inside parentheses and under a quoted
// alias (editable); and behind derived tables and WITH queries, merged and materialised, in
// parentheses of their own and under ANSI_QUOTES, with aliases that name real tables of both
// databases, behind table functions, in a UNION and a self-join (read-only).
QList<GeneratedStatement> GenerateStatements(const QString& Other)
{
    struct Source {
        const char* Table;
        const char* Key;
        QStringList Projections;
    };
    const Source sources[] = {
        {"p", "id", {QStringLiteral("id, v"), QStringLiteral("id, v AS name"), QStringLiteral("v AS id, id AS v")}},
        {"sw", "id", {QStringLiteral("id, n, v"), QStringLiteral("n AS id, id AS n, v")}},
        {"person", "person_id",
         {QStringLiteral("person_id, first_name, last_name"), QStringLiteral("person_id, last_name AS first_name")}},
        {"nk", "a", {QStringLiteral("a, b"), QStringLiteral("b AS a, a AS b")}},
    };
    QList<GeneratedStatement> out;
    for (const Source& source : sources) {
        const QString table = Other + u'.' + QLatin1String(source.Table);
        const QString key = QLatin1String(source.Key);
        for (const QString& projection : source.Projections) {
            const QString s = QStringLiteral("SELECT %1 FROM %2").arg(projection, table);
            out.append({s + QStringLiteral(" ORDER BY 1"), true});
            out.append({u'(' + s + QStringLiteral(" ORDER BY 1)"), true});
            out.append({s + QStringLiteral(" /*! ORDER BY 1 */"), true});
            // Joined to one row of k whatever the edit changes, so the row stays in the result.
            out.append({QStringLiteral("SELECT %1, w FROM (%2 AS x JOIN %3.k AS y ON y.kid = 10) ORDER BY 1")
                            .arg(projection, table, Other),
                        true});
            out.append({QStringLiteral("SELECT %1 FROM %2 AS \"m\" ORDER BY 1").arg(projection, table), true, true});
            for (const char* alias : {"m", "t", "q", "p"}) {
                const QString a = QLatin1String(alias);
                out.append({QStringLiteral("SELECT * FROM (%1) AS %2 ORDER BY 1").arg(s, a), false});
                out.append({QStringLiteral("SELECT * FROM (%1 ORDER BY 1 LIMIT 5) %2").arg(s, a), false});
                out.append({QStringLiteral("SELECT * FROM ((%1) AS %2) ORDER BY 1").arg(s, a), false});
                out.append({QStringLiteral("WITH %2 AS (%1) SELECT * FROM %2 ORDER BY 1").arg(s, a), false});
                out.append({QStringLiteral("WITH %2 AS (%1 ORDER BY 1 LIMIT 5) SELECT * FROM %2").arg(s, a), false});
                out.append({QStringLiteral("SELECT * FROM (%1) AS \"%2\" ORDER BY 1").arg(s, a), false, true});
            }
            out.append({QStringLiteral("%1 UNION ALL %1 ORDER BY 1").arg(s), false});
        }
        out.append({QStringLiteral("SELECT a.%1, b.%1 FROM %2 a JOIN %2 b ON b.%1 = a.%1 ORDER BY 1 LIMIT 3").arg(key, table),
                    false});
    }
    for (const char* alias : {"m", "t", "q", "p"})
        out.append({QStringLiteral("SELECT * FROM JSON_TABLE('[{\"id\": 1, \"v\": \"j\"}]', '$[*]' COLUMNS (id INT PATH"
                                   " '$.id', v VARCHAR(20) PATH '$.v')) AS %1")
                        .arg(QLatin1String(alias)),
                    false});
    out.append({QStringLiteral("SELECT id, v FROM %1.pv ORDER BY 1").arg(Other), true});
    out.append({QStringLiteral("SELECT id, v FROM %1.pvt ORDER BY 1").arg(Other), false});
    out.append({QStringLiteral("SELECT id, w FROM %1.pvd ORDER BY 1").arg(Other), false});
    // Columns of one name on both sides of a join, sorted by a title click through a LIMIT.
    out.append({QStringLiteral("SELECT * FROM %1.p x JOIN %1.t y ON y.id = 1 LIMIT 3").arg(Other), true});
    return out;
}

}  // namespace

// Every generated statement, shown in the SQL window (or a data frame with a row limit, as a
// table window shows it), sometimes sorted by a title click first; one cell of each column
// edited as a user does. An edit must change exactly one cell of the whole server, to the text
// typed, in the row shown: the statement run again by the second session gives the rows shown
// before with that one cell changed. A result that takes no edit changes nothing and says why.
TEST_F(Issue118Property, AnEditChangesExactlyTheCellShownOrNothing)
{
    const QList<GeneratedStatement> statements = GenerateStatements(Db());
    ASSERT_GE(statements.size(), 200);
    int typed = 0;
    for (int n = 0; n < statements.size(); ++n) {
        const GeneratedStatement& g = statements[n];
        SCOPED_TRACE(qPrintable(QStringLiteral("#%1%2: %3").arg(n).arg(g.AnsiQuotes ? QStringLiteral(" ANSI_QUOTES") : QString(), g.SQL)));
        const bool rowLimit = n % 4 == 0;
        const bool sort = n % 3 == 1;
        SetAnsiQuotes(g.AnsiQuotes);
        m_main.Status.clear();
        testsupport::DialogAnswers answers([](QWidget* Dialog) {
            ADD_FAILURE() << qPrintable(testsupport::MessageText(Dialog));
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        std::unique_ptr<TfraData> own;
        TfraData* frame = nullptr;
        if (rowLimit) {
            m_owner.RowLimit = true;
            m_owner.Limit = QStringLiteral("100");
            own = OpenFrame(g.SQL);
            frame = own.get();
        } else {
            frame = RunInSQLWindow(g.SQL);
        }
        ASSERT_TRUE(frame && frame->Data());
        auto* grid = Control<TvlDBGridV>(frame, "grdData1");
        if (sort)
            ClickTitle(grid, 0);
        ASSERT_TRUE(frame->Data());
        QStringList result = Rows(g.SQL);
        QMap<QString, QString> checksums = m_checksums;
        QMap<QString, QStringList> tables = m_baseline;
        const int records = grid->DataModel()->rowCount();
        const int columns = grid->DataModel()->columnCount();
        ASSERT_GT(records, 0);
        int edited = 0;
        for (int c = 0; c < columns; ++c) {
            const int r = (n + c) % records;
            QStringList shown;
            for (int i = 0; i < columns; ++i)
                shown << grid->DataModel()->index(r, i).data().toString();
            const QString value = QString::number(500 + typed);
            if (!TypeIntoCell(grid, r, c, value))
                continue;
            ++edited;
            ++typed;
            // Exactly one table changed, in exactly one cell, to the text typed.
            const QMap<QString, QString> now = Checksums();
            QStringList changed;
            for (const QString& table : std::as_const(m_tables)) {
                if (now.value(table) != checksums.value(table))
                    changed << table;
            }
            ASSERT_EQ(changed.size(), 1) << "column " << c << ": " << qPrintable(changed.join(u' '));
            const QStringList before = tables[changed[0]];
            const QStringList after = Rows(QStringLiteral("SELECT * FROM ") + changed[0]);
            QStringList gone = before;
            QStringList added;
            for (const QString& row : after) {
                if (!gone.removeOne(row))
                    added << row;
            }
            ASSERT_EQ(gone.size(), 1) << "column " << c;
            ASSERT_EQ(added.size(), 1) << "column " << c;
            const QStringList old = gone[0].split(u'\x1f');
            const QStringList neu = added[0].split(u'\x1f');
            int cells = 0;
            for (int i = 0; i < old.size(); ++i)
                cells += old[i] != neu[i];
            EXPECT_EQ(cells, 1) << "column " << c;
            EXPECT_TRUE(neu.contains(value)) << "column " << c;
            tables[changed[0]] = after;
            checksums = now;
            // The statement again: the row shown, with the typed text in the cell edited.
            const QString shownRow = shown.join(u'\x1f');
            shown[c] = value;
            QStringList expected = result;
            EXPECT_TRUE(expected.removeOne(shownRow)) << "column " << c << ": the grid showed " << qPrintable(shownRow);
            expected << shown.join(u'\x1f');
            expected.sort();
            const QStringList again = Rows(g.SQL);
            EXPECT_EQ(again, expected) << "column " << c;
            result = again;
        }
        // Nothing changed but what was judged above.
        EXPECT_EQ(Checksums(), checksums);
        EXPECT_EQ(edited > 0, g.Editable);
        if (edited == 0) {
            EXPECT_TRUE(m_main.Status.contains(QStringLiteral("編集できません"))) << qPrintable(m_main.Status);
        }
        own.reset();
        SetAnsiQuotes(false);
        RestoreTables();
        if (HasFatalFailure())
            return;
    }
}
