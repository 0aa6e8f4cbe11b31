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
#include "support/property.h"
#include "support/server.h"
#include "ui/vldbgrid.h"
#include "ui/vldbgridh.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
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

// A SELECT's modifiers stand before its select list, which is no FROM list whatever it reads
// like; a time clause and WITH ROLLUP make rows that are no rows of the tables as they stand.
TEST(Issue132Scan, ModifiersTimeClausesAndRollup)
{
    const ScanCase cases[] = {
        {"SELECT STRAIGHT_JOIN h1.c, c.id FROM (SELECT id FROM h1.m) AS c, (SELECT 1 AS c) AS h1", {"D c", "D h1"}},
        {"select distinct straight_join sql_no_cache o.p, x.id from o.q x", {"T o.q x"}},
        {"SELECT ALL HIGH_PRIORITY SQL_SMALL_RESULT SQL_BIG_RESULT SQL_BUFFER_RESULT SQL_CACHE SQL_CALC_FOUND_ROWS"
         " DISTINCTROW o.p FROM o.q",
         {"T o.q q"}},
        {"SELECT * FROM o.p STRAIGHT_JOIN o.q ON q.id = p.id", {"T o.p p", "T o.q q"}},
        {"SELECT (SELECT STRAIGHT_JOIN a.b FROM o.r) x FROM o.p", {"T o.p p"}},
        {"SELECT * FROM o.p FOR SYSTEM_TIME ALL AS x", {"T o.p p"}},
        {"SELECT * FROM o.p ORDER BY 1 FOR UPDATE", {"T o.p p"}},
        {"SELECT id, COUNT(*) FROM o.p GROUP BY id WITH ROLLUP", {"T o.p p"}},
        {"WITH rollup AS (SELECT 1 a) SELECT * FROM rollup", {"W rollup"}},
    };
    for (const ScanCase& c : cases)
        ExpectItems(c);
    const std::pair<const char*, const char*> refused[] = {
        {"SELECT * FROM o.p FOR SYSTEM_TIME ALL", "FOR SYSTEM_TIME"},
        {"select * from o.p for system_time as of timestamp now() x", "FOR SYSTEM_TIME"},
        {"SELECT id, COUNT(*) FROM o.p GROUP BY id WITH ROLLUP", "WITH ROLLUP"},
        {"SELECT * FROM o.p FOR UPDATE", ""},
        {"SELECT 'FOR SYSTEM_TIME' FROM o.p", ""},
        {"WITH rollup AS (SELECT 1 a) SELECT * FROM rollup", ""},
    };
    for (const auto& [sql, reason] : refused) {
        SCOPED_TRACE(sql);
        const TStatementTables found = ScanStatementTables(QString::fromLatin1(sql), db::detail::LexOptions());
        if (*reason)
            EXPECT_TRUE(found.Refusal.contains(QLatin1String(reason))) << qPrintable(found.Refusal);
        else
            EXPECT_EQ(found.Refusal, QString());
    }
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
// The statements run in shards (the test's parameter), each a test of its own with tables of its
// own, so that each ends far inside its limit on a busy machine, in the sanitizer pass too.
constexpr int kIssue118Shards = 8;

class Issue118Property : public Issue105Origin, public testing::WithParamInterface<int> {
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
            // Numbers the server writes in its own way, NULLs, and a value longer than a write
            // should carry twice.
            Exec(QStringLiteral("CREATE TABLE %1.ty (id INT PRIMARY KEY, f FLOAT, d DOUBLE, n DECIMAL(8,3),"
                                " u BIGINT UNSIGNED, c CHAR(10), t TEXT, z VARCHAR(20))").arg(db));
            Exec(QStringLiteral("INSERT INTO %1.ty VALUES (1, 1e-7, 1.5e300, -0.5, 18446744073709551615, '%2c1',"
                                " REPEAT('%2long', 2000), NULL), (2, 3.14159, NULL, 12.345, 0, NULL, '%2short', '%2z2'),"
                                " (3, NULL, -2.5e-300, NULL, 7, '%2c3', NULL, NULL)").arg(db, d));
        }
        Exec(QStringLiteral("CREATE VIEW %1.pv AS SELECT id, v FROM %1.p").arg(Db()));
        Exec(QStringLiteral("CREATE ALGORITHM = TEMPTABLE VIEW %1.pvt AS SELECT id, v FROM %1.p").arg(Db()));
        Exec(QStringLiteral("CREATE VIEW %1.pvd AS SELECT id, v AS w FROM (SELECT * FROM %1.p LIMIT 10) x").arg(Db()));
        Exec(QStringLiteral("CREATE VIEW %1.pkv AS SELECT p.id, p.v, k.kid, k.w FROM %1.p JOIN %1.k").arg(Db()));
        for (const QString& db : {m_database, Db()})
            for (const char* table : {"p", "t", "m", "q", "person", "sw", "nk", "k", "ty"})
                m_tables << db + u'.' + QLatin1String(table);
        m_checksums = Checksums();
        for (const QString& table : std::as_const(m_tables))
            m_baseline[table] = Rows(QStringLiteral("SELECT * FROM ") + table);
        m_sqlMode = Server().Value(QStringLiteral("SELECT @@SESSION.sql_mode"));
    }

    // A statement's rows, read by the second session, or by the writing one while a statement
    // reads tables only that session sees (m_onWritingSession).
    testsupport::Rows Read(const QString& SQL)
    {
        if (!m_onWritingSession) {
            testsupport::Rows rows = Server().Query(SQL);
            EXPECT_EQ(Server().Error(), QString()) << qPrintable(SQL);
            return rows;
        }
        testsupport::Rows rows;
        try {
            std::unique_ptr<db::DataSet> data = m_conn.openDataSet(SQL);
            data->fetchAll();
            for (qsizetype r = 0; r < data->recordCount(); ++r) {
                std::vector<std::optional<QString>> cells;
                for (int c = 0; c < data->fieldCount(); ++c)
                    cells.push_back(data->isNull(r, c) ? std::nullopt : std::optional(QString::fromUtf8(data->bytes(r, c))));
                rows.push_back(cells);
            }
        } catch (const db::DatabaseError& e) {
            ADD_FAILURE() << qPrintable(SQL) << ": " << qPrintable(e.message());
        }
        return rows;
    }

    // Each row's cells joined by a unit separator, NULL as "\\0"; sorted: the judge compares
    // results as multisets, whatever order the grid or the server chose.
    QStringList Rows(const QString& SQL)
    {
        QStringList out;
        for (const auto& row : Read(SQL)) {
            QStringList cells;
            for (const std::optional<QString>& cell : row)
                cells << cell.value_or(QStringLiteral("\\0"));
            out << cells.join(u'\x1f');
        }
        out.sort();
        return out;
    }

    // Every table of both databases (and Further ones) in one statement.
    QMap<QString, QString> Checksums(const QStringList& Further = {})
    {
        const QStringList tables = m_tables + Further;
        QMap<QString, QString> out;
        for (const auto& row : Read(QStringLiteral("CHECKSUM TABLE ") + tables.join(QStringLiteral(", "))))
            out[row[0].value_or(QString())] = row[1].value_or(QString());
        EXPECT_EQ(out.size(), tables.size());
        return out;
    }

    // The grid's record Record as Rows() writes a row: the server's text of each value the
    // grid holds (it shows dates in the program's format).
    static QString GridRow(TvlDBGridV* Grid, int Record)
    {
        QStringList cells;
        const db::DataSet* data = Grid->DataSet();
        for (int i = 0; i < data->fieldCount(); ++i)
            cells << (data->isNull(Record, i) ? QStringLiteral("\\0") : QString::fromUtf8(data->bytes(Record, i)));
        return cells.join(u'\x1f');
    }

    // Every record the grid shows, less the empty one a move down past the last appends.
    static QStringList GridRows(TvlDBGridV* Grid)
    {
        QStringList out;
        const db::DataSet* data = Grid->DataSet();
        for (int r = 0; r < Grid->DataModel()->rowCount(); ++r) {
            if (data->state() == db::DataSet::State::Insert && r == data->recNo() && !data->isModified())
                continue;
            out << GridRow(Grid, r);
        }
        out.sort();
        return out;
    }

    void RunSetup(const QString& SQL, bool OnWritingSession)
    {
        if (!OnWritingSession) {
            Exec(SQL);
            return;
        }
        try {
            m_conn.execute(SQL);
        } catch (const db::DatabaseError& e) {
            FAIL() << qPrintable(SQL) << ": " << qPrintable(e.message());
        }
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
    bool m_onWritingSession = false;
    // Every table as the test made it, which each statement starts from.
    QMap<QString, QString> m_checksums;
    QMap<QString, QStringList> m_baseline;
    QString m_sqlMode;
};

// What the judge expects of a statement's edits.
enum class Expect {
    Editable,  // some column is written back, every write stands
    ReadOnly,  // no cell opens an editor, and the status bar says why
    Judged,    // each write stands or is refused with a message; which, the rows decide
};

struct GeneratedStatement {
    GeneratedStatement(const QString& Text, Expect Wanted, bool Ansi = false) : SQL(Text), Want(Wanted), AnsiQuotes(Ansi) {}
    QString SQL;
    Expect Want;
    bool AnsiQuotes = false;
    // Run before the statement and after it: on the writing session when OnWritingSession
    // (a temporary table only that session sees), else on the second session.
    QStringList Setup;
    QStringList Teardown;
    QStringList Tables;  // tables Setup makes, judged with the rest
    bool OnWritingSession = false;
    // A table row may show in several result rows (a join): the judge then compares every
    // row the grid shows with what the server holds, not the one row edited.
    bool Repeats = false;
    bool Unwrapped = false;  // neither a row limit nor a sort (a statement that cannot be wrapped)
    // One of a grid of like statements: each round (a source's projection, a modifier) appends
    // the grid's shapes in the same order. The test run takes a few shapes of each round, others
    // in each, so that every shape and every round is among them; a statement of no grid (-1) is
    // a shape of its own and always runs.
    int Grid = -1;
    int Round = 0;
    int Shape = 0;
    int Shapes = 0;
};

// Marks the statements appended since First as round Round of grid Grid.
void MarkGrid(QList<GeneratedStatement>& Statements, qsizetype First, int Grid, int Round)
{
    for (qsizetype i = First; i < Statements.size(); ++i) {
        Statements[i].Grid = Grid;
        Statements[i].Round = Round;
        Statements[i].Shape = int(i - First);
        Statements[i].Shapes = int(Statements.size() - First);
    }
}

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
    int round = 0;
    for (const Source& source : sources) {
        const QString table = Other + u'.' + QLatin1String(source.Table);
        const QString key = QLatin1String(source.Key);
        for (const QString& projection : source.Projections) {
            const qsizetype first = out.size();
            const QString s = QStringLiteral("SELECT %1 FROM %2").arg(projection, table);
            out.append({s + QStringLiteral(" ORDER BY 1"), Expect::Editable});
            out.append({u'(' + s + QStringLiteral(" ORDER BY 1)"), Expect::Editable});
            out.append({s + QStringLiteral(" /*! ORDER BY 1 */"), Expect::Editable});
            // Joined to one row of k whatever the edit changes, so the row stays in the result.
            out.append({QStringLiteral("SELECT %1, w FROM (%2 AS x JOIN %3.k AS y ON y.kid = 10) ORDER BY 1")
                            .arg(projection, table, Other),
                        Expect::Editable});
            out.append({QStringLiteral("SELECT %1 FROM %2 AS \"m\" ORDER BY 1").arg(projection, table), Expect::Editable, true});
            for (const char* alias : {"m", "t", "q", "p"}) {
                const QString a = QLatin1String(alias);
                out.append({QStringLiteral("SELECT * FROM (%1) AS %2 ORDER BY 1").arg(s, a), Expect::ReadOnly});
                out.append({QStringLiteral("SELECT * FROM (%1 ORDER BY 1 LIMIT 5) %2").arg(s, a), Expect::ReadOnly});
                out.append({QStringLiteral("SELECT * FROM ((%1) AS %2) ORDER BY 1").arg(s, a), Expect::ReadOnly});
                out.append({QStringLiteral("WITH %2 AS (%1) SELECT * FROM %2 ORDER BY 1").arg(s, a), Expect::ReadOnly});
                out.append({QStringLiteral("WITH %2 AS (%1 ORDER BY 1 LIMIT 5) SELECT * FROM %2").arg(s, a), Expect::ReadOnly});
                out.append({QStringLiteral("SELECT * FROM (%1) AS \"%2\" ORDER BY 1").arg(s, a), Expect::ReadOnly, true});
            }
            out.append({QStringLiteral("%1 UNION ALL %1 ORDER BY 1").arg(s), Expect::ReadOnly});
            MarkGrid(out, first, 0, round++);
        }
        out.append({QStringLiteral("SELECT a.%1, b.%1 FROM %2 a JOIN %2 b ON b.%1 = a.%1 ORDER BY 1 LIMIT 3").arg(key, table),
                    Expect::ReadOnly});
    }
    for (const char* alias : {"m", "t", "q", "p"})
        out.append({QStringLiteral("SELECT * FROM JSON_TABLE('[{\"id\": 1, \"v\": \"j\"}]', '$[*]' COLUMNS (id INT PATH"
                                   " '$.id', v VARCHAR(20) PATH '$.v')) AS %1")
                        .arg(QLatin1String(alias)),
                    Expect::ReadOnly});
    out.append({QStringLiteral("SELECT id, v FROM %1.pv ORDER BY 1").arg(Other), Expect::Editable});
    out.append({QStringLiteral("SELECT id, v FROM %1.pvt ORDER BY 1").arg(Other), Expect::ReadOnly});
    out.append({QStringLiteral("SELECT id, w FROM %1.pvd ORDER BY 1").arg(Other), Expect::ReadOnly});
    // Columns of one name on both sides of a join, sorted by a title click through a LIMIT.
    out.append({QStringLiteral("SELECT * FROM %1.p x JOIN %1.t y ON y.id = 1 LIMIT 3").arg(Other), Expect::Editable});
    return out;
}

// Shapes where the statement's text, the catalog or the server's description of the result
// tells another story than the rows the server shows: history rows of a system-versioned
// table, a temporary table that hides a table of the catalog, every SELECT modifier in front of
// a select list that reads like a FROM list, totals of WITH ROLLUP, and table rows that show in
// several result rows. Login is the login database, which holds decoys.
QList<GeneratedStatement> Issue132Statements(const QString& Other, const QString& Login)
{
    QList<GeneratedStatement> out;
    // History rows v1..v3 behind current rows c1..c3, in both databases.
    QStringList versioned;
    QStringList dropVersioned;
    QStringList versionedTables;
    for (const QString& db : {Login, Other}) {
        versioned << QStringLiteral("CREATE TABLE %1.vt (id INT PRIMARY KEY, v VARCHAR(20)) WITH SYSTEM VERSIONING").arg(db)
                  << QStringLiteral("INSERT INTO %1.vt VALUES (1, 'v1'), (2, 'v2'), (3, 'v3')").arg(db)
                  << QStringLiteral("UPDATE %1.vt SET v = CONCAT('c', id)").arg(db);
        dropVersioned << QStringLiteral("DROP TABLE %1.vt").arg(db);
        versionedTables << db + QStringLiteral(".vt");
    }
    const auto history = [&](const QString& SQL, Expect Want) {
        GeneratedStatement g{SQL.arg(Other), Want};
        g.Setup = versioned;
        g.Teardown = dropVersioned;
        g.Tables = versionedTables;
        out.append(g);
    };
    history(QStringLiteral("SELECT id, v FROM %1.vt FOR SYSTEM_TIME ALL ORDER BY 1, 2"), Expect::ReadOnly);
    history(QStringLiteral("SELECT id, v, row_start FROM %1.vt FOR SYSTEM_TIME ALL ORDER BY 1, 2"), Expect::ReadOnly);
    history(QStringLiteral("SELECT x.id, x.v FROM %1.vt FOR SYSTEM_TIME ALL AS x ORDER BY 1, 2"), Expect::ReadOnly);
    history(QStringLiteral("SELECT * FROM %1.vt FOR SYSTEM_TIME AS OF TIMESTAMP '2037-01-01 00:00:00' ORDER BY 1"),
            Expect::ReadOnly);
    history(QStringLiteral("SELECT id, v FROM %1.vt ORDER BY 1"), Expect::Editable);
    history(QStringLiteral("SELECT id, v, row_end FROM %1.vt ORDER BY 1"), Expect::Editable);

    // A temporary table of the writing session under the name of a keyed table of the catalog.
    const auto hidden = [&](const QString& Create, const QString& Rows, Expect Want) {
        GeneratedStatement g{QStringLiteral("SELECT id, v FROM %1.p ORDER BY 1, 2").arg(Other), Want};
        g.Setup = QStringList{Create.arg(Other), QStringLiteral("INSERT INTO %1.p VALUES ").arg(Other) + Rows};
        g.Teardown = QStringList{QStringLiteral("DROP TEMPORARY TABLE %1.p").arg(Other)};
        g.OnWritingSession = true;
        out.append(g);
    };
    hidden(QStringLiteral("CREATE TEMPORARY TABLE %1.p (id INT, v VARCHAR(20))"),
           QStringLiteral("(1, 'x1'), (1, 'x2'), (3, 'x3')"), Expect::Editable);
    hidden(QStringLiteral("CREATE TEMPORARY TABLE %1.p (id INT, v VARCHAR(20) PRIMARY KEY)"),
           QStringLiteral("(1, 'x1'), (1, 'x2'), (3, 'x3')"), Expect::Editable);
    hidden(QStringLiteral("CREATE TEMPORARY TABLE %1.p (id INT, v VARCHAR(20))"),
           QStringLiteral("(1, 'x'), (1, 'x'), (2, 'y')"), Expect::Judged);
    // Tables that cannot take a write back (MyISAM; Aria, which refuses a savepoint too), with a
    // key and with two equal rows.
    for (const char* engine : {"MyISAM", "Aria TRANSACTIONAL=1"}) {
        for (const bool keyed : {true, false}) {
            GeneratedStatement g{QStringLiteral("SELECT id, v FROM %1.nt ORDER BY 1, 2").arg(Other),
                                 keyed ? Expect::Editable : Expect::Judged};
            g.Setup = QStringList{
                QStringLiteral("CREATE TABLE %1.nt (id INT%2, v VARCHAR(20)) ENGINE=%3")
                    .arg(Other, keyed ? QStringLiteral(" PRIMARY KEY") : QString(), QLatin1String(engine)),
                QStringLiteral("INSERT INTO %1.nt VALUES %2")
                    .arg(Other, keyed ? QStringLiteral("(1, 'x'), (2, 'x'), (3, 'y')") : QStringLiteral("(1, 'x'), (1, 'x'), (2, 'y')"))};
            g.Teardown = QStringList{QStringLiteral("DROP TABLE %1.nt").arg(Other)};
            g.Tables = QStringList{Other + QStringLiteral(".nt")};
            out.append(g);
        }
    }

    // A select list that reads like a FROM list (a database's name as a derived table's alias)
    // behind each modifier a SELECT takes; and the same modifiers in front of a table's columns.
    // Most modifiers are refused inside a derived table, so these are neither sorted nor limited.
    // Unsorted, the server names the derived table's alias as the columns' table, which is also
    // a table of that database; sorted, the table the derived one reads.
    const char* const modifiers[] = {"STRAIGHT_JOIN", "HIGH_PRIORITY", "SQL_CALC_FOUND_ROWS", "SQL_NO_CACHE",
                                     "SQL_CACHE", "SQL_BUFFER_RESULT", "SQL_SMALL_RESULT", "SQL_BIG_RESULT",
                                     "DISTINCTROW", "DISTINCT STRAIGHT_JOIN", "ALL HIGH_PRIORITY SQL_NO_CACHE"};
    int round = 0;
    for (const char* modifier : modifiers) {
        const qsizetype first = out.size();
        const QString m = QLatin1String(modifier);
        for (const QString& db : {Other, Login}) {
            for (const char* alias : {"m", "t"}) {
                for (const char* order : {"", " ORDER BY 2"}) {
                    GeneratedStatement g{QStringLiteral("SELECT %1 %2.%3, %3.id, %3.v FROM (SELECT id, v FROM %2.p) AS %3,"
                                                        " (SELECT 1 AS %3) AS %2%4")
                                             .arg(m, db, QLatin1String(alias), QLatin1String(order)),
                                         Expect::ReadOnly};
                    g.Unwrapped = true;
                    out.append(g);
                }
            }
        }
        GeneratedStatement g{QStringLiteral("SELECT %1 id, v FROM %2.p ORDER BY 1").arg(m, Other), Expect::Editable};
        g.Unwrapped = true;
        out.append(g);
        MarkGrid(out, first, 1, round++);
    }
    // The locking reads are no time clause; a GROUP BY of the key keeps one row per table row;
    // WITH ROLLUP adds rows of no table row.
    for (const char* locking : {"FOR UPDATE", "LOCK IN SHARE MODE"}) {
        GeneratedStatement g{QStringLiteral("SELECT id, v FROM %1.p ORDER BY 1 %2").arg(Other, QLatin1String(locking)),
                             Expect::Editable};
        g.Unwrapped = true;
        out.append(g);
    }
    out.append({QStringLiteral("SELECT id, v, COUNT(*) FROM %1.p GROUP BY id, v ORDER BY 1").arg(Other), Expect::Editable});
    for (const char* rollup : {"SELECT id, v, COUNT(*) FROM %1.p GROUP BY id WITH ROLLUP",
                               "SELECT id, v, COUNT(*) FROM %1.p GROUP BY id, v WITH ROLLUP"}) {
        GeneratedStatement g{QString::fromLatin1(rollup).arg(Other), Expect::ReadOnly};
        g.Unwrapped = true;
        out.append(g);
    }
    // Every row of p with every row of k, through a join and through a join view: an edit of
    // one table row shows in three result rows. Columns of many kinds, long values and NULLs
    // are found by their values as well as their key.
    GeneratedStatement join{QStringLiteral("SELECT p.id, p.v, k.kid, k.w FROM %1.p AS p JOIN %1.k AS k ON 1 ORDER BY 3, 1")
                                .arg(Other),
                            Expect::Editable};
    join.Repeats = true;
    out.append(join);
    GeneratedStatement view{QStringLiteral("SELECT id, v, kid, w FROM %1.pkv ORDER BY 3, 1").arg(Other), Expect::Editable};
    view.Repeats = true;
    out.append(view);
    out.append({QStringLiteral("SELECT * FROM %1.ty ORDER BY 1").arg(Other), Expect::Editable});
    return out;
}

}  // namespace

// Every generated statement, shown in the SQL window (or a data frame with a row limit, as a
// table window shows it), sometimes sorted by a title click first; one cell of each column
// edited as a user does. An edit must change exactly one cell of the whole server, to the text
// typed, in the row shown: the statement run again by the second session gives the rows shown
// before with that one cell changed, and the grid shows what the server holds. A write the
// server does not prove is refused with a message and changes nothing; a result that takes no
// edit changes nothing and says why. The test run takes every statement of a shape of its own and
// a fixed share of the grids', so that every shape, source, projection and modifier is among
// them; the property run takes them all.
TEST_P(Issue118Property, AnEditChangesExactlyTheCellShownOrNothing)
{
    const QList<GeneratedStatement> statements = GenerateStatements(Db()) + Issue132Statements(Db(), m_database);
    ASSERT_GE(statements.size(), 200);
    const testsupport::PropertyCases run("Issue118Property.AnEditChangesExactlyTheCellShownOrNothing", 142);
    // Of each round, the test run takes PerRound shapes of its grid, moving on by as many each
    // round (from a place the seed gives): the projections' 30 shapes over 9 rounds, the
    // modifiers' 9 shapes over 11.
    const auto taken = [&](const GeneratedStatement& g) {
        if (run.Whole() || g.Grid < 0)
            return true;
        const int perRound = g.Grid == 0 ? 4 : 2;
        const int place = (g.Shape - g.Round * perRound - int(run.Seed() % unsigned(g.Shapes))) % g.Shapes;
        return (place + g.Shapes) % g.Shapes < perRound;
    };
    std::vector<int> cases;
    for (int n = 0; n < statements.size(); ++n) {
        if (taken(statements[n]) && n % kIssue118Shards == GetParam())
            cases.push_back(n);
    }
    int typed = 0;
    // A case's own number picks its row limit, sort and edited rows, whichever cases run.
    for (const int n : cases) {
        const GeneratedStatement& g = statements[n];
        SCOPED_TRACE(qPrintable(QStringLiteral("#%1%2: %3").arg(n).arg(g.AnsiQuotes ? QStringLiteral(" ANSI_QUOTES") : QString(), g.SQL)));
        const bool rowLimit = n % 4 == 0 && !g.Unwrapped;
        const bool sort = n % 3 == 1 && !g.Unwrapped;
        SetAnsiQuotes(g.AnsiQuotes);
        for (const QString& sql : g.Setup)
            RunSetup(sql, g.OnWritingSession);
        m_onWritingSession = g.OnWritingSession;
        m_main.Status.clear();
        QStringList messages;
        testsupport::DialogAnswers answers([&messages](QWidget* Dialog) {
            messages << testsupport::MessageText(Dialog);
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
        EXPECT_EQ(messages, QStringList());
        QStringList result = Rows(g.SQL);
        QMap<QString, QString> checksums = Checksums(g.Tables);
        QMap<QString, QStringList> tables = m_baseline;
        for (const QString& table : m_tables + g.Tables) {
            if (g.OnWritingSession || !tables.contains(table))
                tables[table] = Rows(QStringLiteral("SELECT * FROM ") + table);
        }
        const int records = grid->DataModel()->rowCount();
        const int columns = grid->DataModel()->columnCount();
        ASSERT_GT(records, 0);
        int edited = 0;
        QStringList refusals;
        for (int c = 0; c < columns; ++c) {
            const int r = (n + c) % records;
            QStringList shown = GridRow(grid, r).split(u'\x1f');
            const QString value = QString::number(500 + typed);
            messages.clear();
            if (!TypeIntoCell(grid, r, c, value))
                continue;
            ++typed;
            // What the grid shows once the event loop has turned, as a user sees it.
            QApplication::processEvents();
            const QMap<QString, QString> now = Checksums(g.Tables);
            QStringList changed;
            for (const QString& table : m_tables + g.Tables) {
                if (now.value(table) != checksums.value(table))
                    changed << table;
            }
            if (changed.isEmpty()) {
                // Refused: nothing changed, and the user was told why; the edit is let go.
                EXPECT_FALSE(messages.isEmpty()) << "column " << c << ": the edit went nowhere without a word";
                refusals << QStringLiteral("column %1: %2").arg(c).arg(messages.join(u' '));
                frame->Data()->cancel();
                continue;
            }
            EXPECT_EQ(messages, QStringList()) << "column " << c << ": a write that stood";
            ++edited;
            // Exactly one table changed, in exactly one cell, to the text typed.
            if (changed.size() != 1) {
                ADD_FAILURE() << "column " << c << ": " << qPrintable(changed.join(u' '));
                break;
            }
            const QStringList before = tables[changed[0]];
            const QStringList after = Rows(QStringLiteral("SELECT * FROM ") + changed[0]);
            QStringList gone = before;
            QStringList added;
            for (const QString& row : after) {
                if (!gone.removeOne(row))
                    added << row;
            }
            if (gone.size() != 1 || added.size() != 1) {
                ADD_FAILURE() << "column " << c << ": rows of " << qPrintable(changed[0]) << " gone "
                              << qPrintable(gone.join(u' ')) << ", added " << qPrintable(added.join(u' '));
                break;
            }
            const QStringList old = gone[0].split(u'\x1f');
            const QStringList neu = added[0].split(u'\x1f');
            int cells = 0;
            QString written;  // the typed value as the table holds it
            for (int i = 0; i < old.size(); ++i) {
                cells += old[i] != neu[i];
                if (old[i] != neu[i])
                    written = neu[i];
            }
            EXPECT_EQ(cells, 1) << "column " << c;
            // The typed number as the column writes it (a DECIMAL with its scale).
            EXPECT_TRUE(std::any_of(neu.begin(), neu.end(), [&](const QString& Cell) {
                return Cell == value || (Cell.toDouble() == value.toDouble() && Cell.startsWith(value));
            })) << "column " << c;
            tables[changed[0]] = after;
            checksums = now;
            const QStringList again = Rows(g.SQL);
            if (!g.Repeats) {
                // The statement again: the row shown, with the typed text in the cell edited.
                const QString shownRow = shown.join(u'\x1f');
                shown[c] = written;
                QStringList expected = result;
                EXPECT_TRUE(expected.removeOne(shownRow)) << "column " << c << ": the grid showed " << qPrintable(shownRow);
                expected << shown.join(u'\x1f');
                expected.sort();
                EXPECT_EQ(again, expected) << "column " << c;
            }
            // Every row the grid shows is what the server holds, in the rows the edit did not
            // touch too.
            EXPECT_EQ(GridRows(grid).join(QStringLiteral(" | ")).toStdString(), again.join(QStringLiteral(" | ")).toStdString())
                << "column " << c;
            result = again;
        }
        // Nothing changed but what was judged above.
        EXPECT_EQ(Checksums(g.Tables), checksums);
        switch (g.Want) {
        case Expect::Editable:
            EXPECT_GT(edited, 0);
            EXPECT_EQ(refusals, QStringList());
            break;
        case Expect::ReadOnly:
            EXPECT_EQ(edited, 0);
            EXPECT_EQ(refusals, QStringList());
            EXPECT_TRUE(m_main.Status.contains(QStringLiteral("編集できません"))) << qPrintable(m_main.Status);
            break;
        case Expect::Judged:
            break;
        }
        own.reset();
        for (const QString& sql : g.Teardown)
            RunSetup(sql, g.OnWritingSession);
        m_onWritingSession = false;
        SetAnsiQuotes(false);
        RestoreTables();
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, Issue118Property, testing::Range(0, kIssue118Shards));

// A write the server refuses, or that finds no row to change (another session deleted it), is
// taken back to where it began: the session's transaction is as it was before it (none, or the
// user's own with its changes), and it holds no lock another session's ALTER would wait for.
TEST_F(Issue105Origin, Issue132_ARefusedWriteLeavesTheTransactionAsItWas)
{
    Exec(QStringLiteral("CREATE TABLE %1.u (id INT PRIMARY KEY, v VARCHAR(5))").arg(Db()));
    // The session runs as the program's logon leaves it.
    m_conn.setAutocommit(false);
    struct Case {
        const char* Name;
        const char* Mode;       // the session's sql_mode for the write; null: as it is
        const char* Elsewhere;  // what a second session changes after the rows were read
        int Column;
        const char* Typed;
    };
    const Case cases[] = {
        {"duplicate key", nullptr, nullptr, 0, "2"},
        {"too long, strict", nullptr, nullptr, 1, "abcdefgh"},
        {"too long, not strict", "", nullptr, 1, "abcdefgh"},
        {"deleted by another session", nullptr, "DELETE FROM %1.u WHERE id = 1", 1, "c"},
    };
    const QString mode = Server().Value(QStringLiteral("SELECT @@SESSION.sql_mode"));
    for (const bool ownWork : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (ownWork ? ", with the user's own change open" : ", no transaction open"));
            Exec(QStringLiteral("DELETE FROM %1.u").arg(Db()));
            Exec(QStringLiteral("INSERT INTO %1.u VALUES (1, 'a'), (2, 'b')").arg(Db()));
            Exec(QStringLiteral("UPDATE %1.t SET v = 'a' WHERE id = 1").arg(Db()));
            m_conn.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(c.Mode ? QString::fromLatin1(c.Mode) : mode));
            TfraData* frame = RunInSQLWindow(QStringLiteral("SELECT id, v FROM %1.u ORDER BY id").arg(Db()));
            ASSERT_TRUE(frame && frame->Data());
            // The user's reading ends; then, in the second round, a change of their own stays open.
            m_conn.commit();
            if (ownWork)
                m_conn.execute(QStringLiteral("UPDATE %1.t SET v = 'mine' WHERE id = 1").arg(Db()));
            if (c.Elsewhere)
                Exec(QString::fromLatin1(c.Elsewhere).arg(Db()));
            const QString before = Everything();
            QStringList messages;
            testsupport::DialogAnswers answers([&messages](QWidget* Dialog) {
                messages << testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            });
            auto* grid = Control<TvlDBGridV>(frame, "grdData1");
            ASSERT_TRUE(TypeIntoCell(grid, 0, c.Column, QString::fromLatin1(c.Typed)));
            EXPECT_EQ(messages.size(), 1) << qPrintable(messages.join(u'\n'));
            frame->Data()->cancel();
            // Nothing of the write on the server, the session's transaction as it was.
            EXPECT_EQ(Everything().toStdString(), before.toStdString());
            EXPECT_EQ(m_conn.openDataSet(QStringLiteral("SELECT @@in_transaction"))->value(0, 0).toInt(), ownWork ? 1 : 0);
            if (!ownWork) {
                // No lock of the write's is left behind: another session changes the table at once.
                EXPECT_EQ(Server().Exec(QStringLiteral("SET SESSION lock_wait_timeout = 10")), QString());
                EXPECT_EQ(Server().Exec(QStringLiteral("ALTER TABLE %1.u COMMENT = 'altered'").arg(Db())), QString());
            }
            // The user's own change is still there to commit, the table as the other session left it.
            std::unique_ptr<db::DataSet> state = m_conn.openDataSet(
                QStringLiteral("SELECT (SELECT v FROM %1.t WHERE id = 1), (SELECT GROUP_CONCAT(v ORDER BY id) FROM %1.u)").arg(Db()));
            EXPECT_EQ(state->value(0, 0).toString(), ownWork ? QStringLiteral("mine") : QStringLiteral("a"));
            EXPECT_EQ(state->value(0, 1).toString(), c.Elsewhere ? QStringLiteral("b") : QStringLiteral("a,b"));
            state.reset();
            m_conn.rollback();
        }
    }
    m_conn.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode));
}

// A long paste into a cell is written whole, or refused with the reason; never cut: the column
// that holds it gets every character, the one that cannot changes nothing and says why.
TEST_F(Issue105Origin, Issue132_ALongPasteIsWrittenWholeOrRefused)
{
    Exec(QStringLiteral("CREATE TABLE %1.tx (id INT PRIMARY KEY, t TEXT, m MEDIUMTEXT, v VARCHAR(10))").arg(Db()));
    Exec(QStringLiteral("INSERT INTO %1.tx VALUES (1, 't', 'm', 'v')").arg(Db()));
    QString text;
    for (int i = 0; text.size() < 70016; ++i)
        text += QStringLiteral("%1,").arg(i % 1000, 3, 10, QLatin1Char('0'));
    text.truncate(70016);
    const QString mode = Server().Value(QStringLiteral("SELECT @@SESSION.sql_mode"));
    struct Case {
        const char* Name;
        const char* Mode;  // null: the server's default (strict)
        int Column;
        QString Pasted;
        bool Written;
    };
    const Case cases[] = {
        {"70,016 characters into MEDIUMTEXT", nullptr, 2, text, true},
        {"70,016 characters into TEXT", nullptr, 1, text, false},
        {"70,016 characters into TEXT, not strict", "", 1, text, false},
        {"12 characters into VARCHAR(10)", nullptr, 3, QStringLiteral("123456789012"), false},
        {"12 characters into VARCHAR(10), not strict", "", 3, QStringLiteral("123456789012"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_conn.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(c.Mode ? QString::fromLatin1(c.Mode) : mode));
        const QString before = Server().Value(QStringLiteral("SELECT CONCAT_WS('|', t, m, v) FROM %1.tx").arg(Db()));
        TfraData* frame = RunInSQLWindow(QStringLiteral("SELECT id, t, m, v FROM %1.tx").arg(Db()));
        ASSERT_TRUE(frame && frame->Data());
        QStringList messages;
        testsupport::DialogAnswers answers([&messages](QWidget* Dialog) {
            messages << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        auto* grid = Control<TvlDBGridV>(frame, "grdData1");
        ASSERT_TRUE(PasteIntoCell(grid, 0, c.Column, c.Pasted));
        const QString column = QStringList{QStringLiteral("id"), QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("v")}[c.Column];
        if (c.Written) {
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(Server().Value(QStringLiteral("SELECT %1 FROM %2.tx").arg(column, Db())), c.Pasted);
            EXPECT_EQ(frame->Data()->value(0, c.Column).toString(), c.Pasted);
            Exec(QStringLiteral("UPDATE %1.tx SET %2 = '%2'").arg(Db(), column));
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("書き込みませんでした"))) << qPrintable(messages[0]);
            EXPECT_EQ(Server().Value(QStringLiteral("SELECT CONCAT_WS('|', t, m, v) FROM %1.tx").arg(Db())), before);
            frame->Data()->cancel();
        }
    }
    m_conn.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode));
}

// A cell that takes no edit says why, in the program's own words, as the user starts typing
// into it, and nothing reaches the server: another table's column in a join, an expression, a
// subquery, generated columns, a sequence, information_schema, a view the server cannot
// update or a view's computed column, the totals of WITH ROLLUP, history rows, and a row an
// outer join added.
TEST_F(Issue105Origin, Issue132_ACellThatTakesNoEditSaysWhyAsTheUserTypes)
{
    Exec(QStringLiteral("CREATE TABLE %1.g (id INT PRIMARY KEY, v VARCHAR(20), g INT AS (id * 2) VIRTUAL, s INT AS (id + 1) STORED)")
             .arg(Db()));
    Exec(QStringLiteral("INSERT INTO %1.g (id, v) VALUES (1, 'a'), (2, 'b')").arg(Db()));
    Exec(QStringLiteral("CREATE SEQUENCE %1.sq").arg(Db()));
    Exec(QStringLiteral("CREATE VIEW %1.pvd AS SELECT id, v AS w FROM (SELECT * FROM %1.p LIMIT 10) x").arg(Db()));
    Exec(QStringLiteral("CREATE VIEW %1.pvx AS SELECT id, v, CONCAT(v, 'x') AS n FROM %1.p").arg(Db()));
    Exec(QStringLiteral("CREATE VIEW %1.pvm AS SELECT id, v AS w FROM (SELECT * FROM %1.p) x").arg(Db()));
    Exec(QStringLiteral("CREATE TABLE %1.vt (id INT PRIMARY KEY, v VARCHAR(20)) WITH SYSTEM VERSIONING").arg(Db()));
    Exec(QStringLiteral("INSERT INTO %1.vt VALUES (1, 'old')").arg(Db()));
    Exec(QStringLiteral("UPDATE %1.vt SET v = 'new'").arg(Db()));
    Exec(QStringLiteral("CREATE TABLE %1.k2 (id INT PRIMARY KEY, p_id INT)").arg(Db()));
    Exec(QStringLiteral("INSERT INTO %1.k2 VALUES (10, 1), (20, 9)").arg(Db()));
    struct Case {
        const char* Select;
        bool RowLimit;  // in a frame with a row limit, as the table and view windows show data
        int Record;
        int Column;
        const char* Reason;
    };
    const Case cases[] = {
        {"SELECT p.id, p.v, t.v FROM %1.p AS p JOIN %1.t AS t ON t.id = p.id ORDER BY 1", false, 0, 2, "表 t の列"},
        {"SELECT id, v, id + 0 AS n FROM %1.p ORDER BY 1", false, 0, 2, "表の列そのものではない"},
        {"SELECT id, v, (SELECT COUNT(*) FROM %1.t) AS c FROM %1.p ORDER BY 1", false, 1, 2, "表の列そのものではない"},
        {"SELECT id, v, g, s FROM %1.g ORDER BY 1", false, 0, 2, "生成列"},
        {"SELECT id, v, g, s FROM %1.g ORDER BY 1", true, 1, 3, "生成列"},
        {"SELECT * FROM %1.sq", false, 0, 0, "シーケンス"},
        {"SELECT * FROM information_schema.SCHEMATA ORDER BY 2", false, 0, 3, "information_schema"},
        {"SELECT id, w FROM %1.pvd ORDER BY 1", false, 0, 1, "編集できません"},
        {"SELECT id, w FROM %1.pvd ORDER BY 1", true, 0, 1, "編集できません"},
        {"SELECT id, v, n FROM %1.pvx ORDER BY 1", true, 0, 2, "式"},
        {"SELECT id, w FROM %1.pvm ORDER BY 1", false, 0, 1, "更新できないビュー"},
        {"SELECT id, w FROM %1.pvm ORDER BY 1", true, 1, 0, "更新できないビュー"},
        {"SELECT id, v, COUNT(*) FROM %1.p GROUP BY id WITH ROLLUP", false, 3, 1, "WITH ROLLUP"},
        {"SELECT id, v FROM %1.vt FOR SYSTEM_TIME ALL ORDER BY 2", false, 1, 1, "FOR SYSTEM_TIME"},
        {"SELECT p.id, p.v, k.id FROM %1.k2 AS k LEFT JOIN %1.p AS p ON p.id = k.p_id ORDER BY 3", false, 1, 1, "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Select) + (c.RowLimit ? ", row limit" : ""));
        const QString sql = QString::fromLatin1(c.Select).replace(QStringLiteral("%1"), Db());
        const QString before = Everything();
        const QString versioned = Server().Value(QStringLiteral("SELECT COUNT(*) FROM %1.vt FOR SYSTEM_TIME ALL").arg(Db()));
        std::unique_ptr<TfraData> own;
        TfraData* frame = nullptr;
        if (c.RowLimit) {
            m_owner.RowLimit = true;
            m_owner.Limit = QStringLiteral("100");
            own = OpenFrame(sql);
            frame = own.get();
        } else {
            frame = RunInSQLWindow(sql);
        }
        ASSERT_TRUE(frame && frame->Data());
        QStringList messages;
        testsupport::DialogAnswers answers([&messages](QWidget* Dialog) {
            messages << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        m_main.Status.clear();
        auto* grid = Control<TvlDBGridV>(frame, "grdData1");
        EXPECT_FALSE(TypeIntoCell(grid, c.Record, c.Column, QStringLiteral("77")));
        EXPECT_TRUE(m_main.Status.contains(QString::fromUtf8(c.Reason))) << qPrintable(m_main.Status);
        // Typed straight into the cell, without F2 first.
        m_main.Status.clear();
        QTest::keyClicks(grid, QStringLiteral("77"));
        EXPECT_TRUE(m_main.Status.contains(QString::fromUtf8(c.Reason))) << "typed: " << qPrintable(m_main.Status);
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        EXPECT_EQ(messages, QStringList());
        frame->Data()->cancel();
        EXPECT_EQ(Everything().toStdString(), before.toStdString());
        EXPECT_EQ(Server().Value(QStringLiteral("SELECT COUNT(*) FROM %1.vt FOR SYSTEM_TIME ALL").arg(Db())), versioned);
    }
}
