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

// The statement's own names and qualifiers, as the edit rules read them.
TEST(Issue105Scan, DefinedNamesAndQualifiedTables)
{
    struct Case {
        const char* SQL;
        QStringList Defined;
        QStringList Tables;  // "db.table" or "table"
    };
    const Case cases[] = {
        {"WITH m AS (SELECT id FROM o.p) SELECT * FROM m", {"m"}, {"o.p", "m"}},
        {"with recursive r (n) as (select 1 union all select n + 1 from r) select * from r", {"r"}, {"r", "r"}},
        {"SELECT * FROM (SELECT id, v AS name FROM p WHERE id = 2) AS m", {"m"}, {"p"}},
        {"select * from (select * from `o`.`p q`) t limit 2", {"t"}, {"o.p q"}},
        {"select a.x from o.p a join (select 1 x) b on b.x = a.x, `q` where exists (select 1 from o.r)",
         {"b"}, {"o.p", "q", "o.r"}},
        {"select * from ((select 1 a) union (select 2)) u", {"u"}, {}},
        {"select * from (o.p join o.q using (id)) left join o.r on r.id = p.id", {}, {"o.p", "o.q", "o.r"}},
        {"select * from json_table('[1]', '$[*]' columns (a int path '$')) as j, o.p -- from x.y\n", {"j"}, {"o.p"}},
        {"select 'from x.y', \"join z\" from o.p /* from a.b */", {}, {"o.p"}},
        {"select (select count(*) from o.q) as p, v from o.p", {}, {"o.q", "o.p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        const TStatementTables found = ScanStatementTables(QString::fromUtf8(c.SQL));
        EXPECT_EQ(found.Defined, c.Defined);
        QStringList tables;
        for (const TTableReference& r : found.Tables)
            tables << (r.Database.isEmpty() ? r.Table : r.Database + u'.' + r.Table);
        EXPECT_EQ(tables, c.Tables);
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
        {"derived table with a LIMIT", "select * from (select id, v from %1.p limit 5) t order by 1", false, 2, 1,
         "other.p:1a,2b,3zz", nullptr},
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
