#include "sqlexec/fsql.h"

#include "connections/dbversion.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "platform/settingsstore.h"
#include "sqlexec/fmemoframe.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "../ui/fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using testsupport::Control;

namespace {

// A connection window on a real session of the sandbox.
class LiveConnection : public FakeConnection {
public:
    LiveConnection(int Handle, const QString& Database, const QString& CharSet = QString()) : FakeConnection(Handle, Database)
    {
        const testsupport::SandboxServer s = testsupport::sandbox();
        db::ConnectParams p;
        p.host = s.host;
        p.port = unsigned(s.port);
        p.socket = s.socket;
        p.user = s.user;
        p.password = s.password;
        p.database = Database;
        p.characterSet = CharSet;
        FConn.open(p);
        FVer = ComparableDBVersion(FConn.serverVersion()).DBVer;
    }
    db::Connection& dbsMain() override { return FConn; }
    void GetDatabase(QStringList& List) override { List = {LoginDatabase()}; }
    int DBVer() const override { return FVer; }
    QString Text() { return FConn.params().user + QStringLiteral(" @ ") + SID(); }

private:
    db::Connection FConn;
    int FVer = 0;
};

// What one message dialog showed: its text and its check boxes, each with its state.
struct Shown {
    QString Text;
    QStringList Checks;   // caption, then "=1" when it was ticked when the dialog opened
    QRect Frame;          // the dialog's outer bounds as it was shown
    int ScreenWidth = 0;  // the width its screen offers
};

class SQLWindowTest : public testsupport::ScratchDatabaseTest {
protected:
    SQLWindowTest() : ScratchDatabaseTest("vlm_sql31") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_store = std::make_unique<platform::SettingsStore>(m_dir.path() + QStringLiteral("/settings.reg"));
        m_savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
        m_guard = std::make_unique<testsupport::OptionGuard>();
        ASSERT_EQ(Server().Exec(QStringLiteral("create table t (id int primary key, a int)")), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("insert into t values (1, 10), (2, 20), (3, 30)")), QString());
        m_main = std::make_unique<FakeMainWindow>();
        m_conn = std::make_unique<LiveConnection>(7, m_database);
        m_main->AddConnection(m_conn.get(), m_conn->Text());
        m_main->show();
        m_window = new TfrmSQL(m_conn.get());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        if (m_window)
            delete m_window.data();
        m_main.reset();
        m_conn.reset();
        m_other.reset();
        m_guard.reset();
        if (m_store) {
            delete G_Registry;
            G_Registry = m_savedRegistry;
        }
        ScratchDatabaseTest::TearDown();
    }

    void SetSemicolonMode(bool On)
    {
        auto* box = Control<QCheckBox>(m_window, "chkSemikoron");
        if (box->isChecked() != On)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        ASSERT_EQ(m_window->AllowSemikoron(), On);
    }

    // Types the text and presses 実行; every message dialog is answered with OK, ticking its
    // boxes when Tick is set.
    QList<Shown> Run(const QString& Text, bool Tick = false)
    {
        m_window->Editor()->setText(Text);
        return Execute(Tick);
    }
    QList<Shown> Execute(bool Tick = false)
    {
        QList<Shown> shown;
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            Shown s;
            s.Text = testsupport::MessageText(Dialog);
            s.Frame = Dialog->frameGeometry();
            s.ScreenWidth = Dialog->screen()->availableGeometry().width();
            for (QCheckBox* box : Dialog->findChildren<QCheckBox*>()) {
                s.Checks << box->text() + (box->isChecked() ? QStringLiteral("=1") : QString());
                if (Tick && !box->isChecked())
                    box->click();
            }
            shown << s;
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
        QApplication::processEvents();
        return shown;
    }

    QStringList PageTitles()
    {
        auto* pages = Control<QTabWidget>(m_window, "pagData");
        QStringList out;
        for (int i = 0; i < pages->count(); ++i)
            out << pages->tabText(i);
        return out;
    }
    // The first value of the frame on page Index.
    QString FirstValue(int Index)
    {
        auto* pages = Control<QTabWidget>(m_window, "pagData");
        TfraData* frame = Index < pages->count() ? pages->widget(Index)->findChild<TfraData*>() : nullptr;
        if (!frame || !frame->Data() || frame->Data()->recordCount() == 0)
            return QStringLiteral("<none>");
        return frame->Data()->value(0, 0).toString();
    }
    qsizetype RecordCount(int Index)
    {
        auto* pages = Control<QTabWidget>(m_window, "pagData");
        TfraData* frame = Index < pages->count() ? pages->widget(Index)->findChild<TfraData*>() : nullptr;
        return frame && frame->Data() ? frame->Data()->recordCount() : -1;
    }

    TvlStringGrid* Grid() { return Control<TvlStringGrid>(m_window, "grdParam"); }
    // Types Value into the value cell of Row as a user does.
    void TypeValue(int Row, const QString& Value)
    {
        TvlStringGrid* grid = Grid();
        // After a message box the user comes back to the window first.
        if (!grid->window()->isActiveWindow()) {
            grid->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(grid->window()));
        }
        grid->setFocus();
        grid->FocusCell(1, Row);
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyClicks(editor, Value);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_EQ(grid->Cells(1, Row), Value);
        // The closed editor goes at the next turn of the event loop, before the next key.
        QApplication::processEvents();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_savedRegistry = nullptr;
    std::unique_ptr<testsupport::OptionGuard> m_guard;
    std::unique_ptr<FakeMainWindow> m_main;
    std::unique_ptr<LiveConnection> m_conn;
    std::unique_ptr<LiveConnection> m_other;
    QPointer<TfrmSQL> m_window;
};

}  // namespace

TEST_F(SQLWindowTest, Issue31_PlainModeSelectSeparatorUpdate)
{
    const QList<Shown> shown = Run(QStringLiteral("select a from t order by id\n;\nupdate t set a = a + 1 where id < 3"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral(" SQLを実行しました。\n(対象：2 レコード )"));
    EXPECT_TRUE(shown[0].Checks.isEmpty());
    EXPECT_EQ(PageTitles(), QStringList{QStringLiteral("結果")});
    EXPECT_EQ(FirstValue(0), QStringLiteral("10"));
    EXPECT_TRUE(Control<QTabWidget>(m_window, "pagData")->isVisible());
    EXPECT_EQ(Server().Value(QStringLiteral("select sum(a) from t")), QStringLiteral("62"));
    EXPECT_EQ(m_main->Status.left(21), QStringLiteral("処理時間(HH:MM:SS.Ms)：00:"));
}

TEST_F(SQLWindowTest, Issue31_SemicolonModeSelectsOnOneLineGetPagesTheUpdateOnlyAFrame)
{
    SetSemicolonMode(true);
    const QList<Shown> shown =
        Run(QStringLiteral("select 'x;1' as v; update t set a = 0 where id = 1; select 2; select `a` from t where id = 3;"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral(" SQLを実行しました。\n(対象：1 レコード )"));
    EXPECT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2"), QStringLiteral("結果3")}));
    EXPECT_EQ(FirstValue(0), QStringLiteral("x;1"));
    EXPECT_EQ(FirstValue(1), QStringLiteral("2"));
    EXPECT_EQ(FirstValue(2), QStringLiteral("30"));
    // The UPDATE ran after a SELECT and has no rows to show: no frame of its own.
    EXPECT_EQ(m_window->findChild<TfraData*>(QStringLiteral("fraData1")), nullptr);
    auto* pages = Control<QTabWidget>(m_window, "pagData");
    const QPointer<TfraData> second = pages->widget(1)->findChild<TfraData*>();
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->objectName(), QStringLiteral("fraData2"));

    // The next run frees the earlier run's frames and pages.
    Run(QStringLiteral("select 5;"));
    EXPECT_EQ(PageTitles(), QStringList{QStringLiteral("結果")});
    EXPECT_TRUE(second.isNull());

    // A text without ";" runs as one statement and leaves the mode on.
    Run(QStringLiteral("select 'a'\nunion all select 'b'"));
    EXPECT_EQ(FirstValue(0), QStringLiteral("a"));
    EXPECT_TRUE(Control<QCheckBox>(m_window, "chkSemikoron")->isChecked());
}

// The server runs the text of an executable comment: the SQL window sends it as written, on a
// line of its own, on a line with a "--" comment and over lines; the server alone decides by
// the version in it.
TEST_F(SQLWindowTest, Issue118_ExecutableCommentsReachTheServerAsWritten)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT 1 /*! + 1 */ AS x", "2"},
        {"SELECT 10 /*! + 1 */ AS x -- eleven", "11"},
        {"SELECT 20 /*! +\n 2 */ AS x", "22"},
        {"SELECT 30 /*!10000 + 3 */ /*!99999 + 300 */ AS x", "33"},
        {"SELECT 40 /* + 400 */ /*M! + 4 */ AS x", "44"},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Run(QString::fromUtf8(text)).isEmpty());
        EXPECT_EQ(FirstValue(0), QLatin1String(value));
    }
}

TEST_F(SQLWindowTest, Issue31_ProcedureWithDelimiterThenCalled)
{
    SetSemicolonMode(true);
    const QList<Shown> shown = Run(QStringLiteral(
        "DELIMITER //\n"
        "create procedure bump(in n int)\nbegin\n  update t set a = a + n; -- one; two\n  update t set a = a + 1;\nend//\n"
        "DELIMITER ;\n"
        "call bump(100);"));
    ASSERT_EQ(shown.size(), 2) << shown.value(0).Text.toStdString();
    EXPECT_EQ(Server().Value(QStringLiteral("select sum(a) from t")), QStringLiteral("363"));
    // The create's box offers to keep quiet about the rest; the last statement's does not.
    EXPECT_EQ(shown[0].Checks, QStringList{QStringLiteral("以降の結果ダイアログを表示しない")});
    EXPECT_TRUE(shown[1].Checks.isEmpty());
}

// A schema and data script as dumps write them, run in semicolon mode with every box's tick
// taken: "以降の結果ダイアログを表示しない" quiets every later result, "処理を続行する" lets the run go
// on, and each later error still shows its box, ticked already.
TEST_F(SQLWindowTest, Issue126_ADumpLikeScriptRunsWithTheTicksItWasGiven)
{
    SetSemicolonMode(true);
    const QList<Shown> shown = Run(QStringLiteral(
        "-- schema\n"
        "create table s1 (id int primary key, v varchar(20));\n"
        "--\n-- Triggers and routines\n--\n\n"
        "DELIMITER ;;\n"
        "create trigger s1_bi before insert on s1 for each row begin set new.v = upper(new.v); end;;\n"
        "create procedure s1_add(in n int)\nbegin\n  -- one; two\n  insert into s1 values (n, 'p');\n  select count(*) from s1;\nend;;\n"
        "DELIMITER ;\n"
        "insert into s1 values (1, 'a');\n"
        "insert into nowhere values (1);\n"
        "insert into s1 values (2, 'b');\n"
        "insert into s1 values (2, 'b');\n"
        "call s1_add(3);\n"
        "select * from s1;\n"
        "update s1 set v = 'x' where id = 3;\n"),
        /*Tick=*/true);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].Checks, QStringList{QStringLiteral("以降の結果ダイアログを表示しない")});
    EXPECT_TRUE(shown[1].Text.contains(QStringLiteral("nowhere"))) << shown[1].Text.toStdString();
    EXPECT_EQ(shown[1].Checks, QStringList{QStringLiteral("処理を続行する")});
    EXPECT_TRUE(shown[2].Text.startsWith(QStringLiteral("Duplicate entry '2'"))) << shown[2].Text.toStdString();
    EXPECT_EQ(shown[2].Checks, QStringList{QStringLiteral("処理を続行する=1")});
    // Every statement ran, the trigger on each row.
    EXPECT_EQ(Server().Value(QStringLiteral("select group_concat(id, v order by id) from s1")), QStringLiteral("1A,2B,3x"));
}

TEST_F(SQLWindowTest, Issue31_ErrorInFirstOfThreeStopsOrContinues)
{
    const QString text = QStringLiteral("select * from no_such_t\n;\nselect 1\n;\nselect * from no_such_u\n;\nselect 3");
    QList<Shown> shown = Run(text);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("no_such_t")));
    EXPECT_EQ(shown[0].Checks, QStringList{QStringLiteral("処理を続行する")});
    EXPECT_EQ(PageTitles(), QStringList{QStringLiteral("結果")});
    EXPECT_EQ(FirstValue(0), QStringLiteral("<none>"));
    // The failed statement's lines are selected, its separator line included.
    EXPECT_EQ(m_window->Editor()->selectedText().trimmed(), QStringLiteral("select * from no_such_t\n;"));

    // Ticked, the rest runs; the later error's box comes ticked. A failed SELECT keeps its
    // (empty) page, so the results of the others follow on pages of their own.
    shown = Execute(/*Tick=*/true);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].Text.contains(QStringLiteral("no_such_u")));
    EXPECT_EQ(shown[1].Checks, QStringList{QStringLiteral("処理を続行する=1")});
    EXPECT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2"), QStringLiteral("結果3"),
                                         QStringLiteral("結果4")}));
    EXPECT_EQ(FirstValue(1), QStringLiteral("1"));
    EXPECT_EQ(FirstValue(2), QStringLiteral("<none>"));
    EXPECT_EQ(FirstValue(3), QStringLiteral("3"));
}

TEST_F(SQLWindowTest, Issue31_BindGridFlow)
{
    QList<Shown> shown = Run(QStringLiteral("select a from t where id = :A"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(m_main->Status, QStringLiteral("バインド変数値を入力して下さい。"));
    ASSERT_TRUE(Grid()->isVisible());
    EXPECT_EQ(Grid()->RowCount(), 2);
    EXPECT_EQ(Grid()->Cells(0, 1), QStringLiteral("A"));
    TypeValue(1, QStringLiteral("2"));
    Execute();
    EXPECT_EQ(FirstValue(0), QStringLiteral("20"));

    // A renamed parameter starts empty and stops the run again.
    m_window->Editor()->setText(QStringLiteral("select a from t where id = :B"));
    m_main->Status.clear();
    Execute();
    EXPECT_EQ(m_main->Status, QStringLiteral("バインド変数値を入力して下さい。"));
    EXPECT_EQ(Grid()->Cells(0, 1), QStringLiteral("B"));
    EXPECT_EQ(Grid()->Cells(1, 1), QString());

    // Two statements with different names: each stops once, then both bind in one run.
    m_window->Editor()->setText(QStringLiteral("select a from t where id = :A\n;\nselect a + :B from t where id = 3"));
    Execute();
    TypeValue(1, QStringLiteral("1"));
    Execute();
    ASSERT_EQ(Grid()->RowCount(), 3);
    EXPECT_EQ(Grid()->Cells(0, 2), QStringLiteral("B"));
    EXPECT_EQ(Grid()->Cells(1, 1), QStringLiteral("1"));
    TypeValue(2, QStringLiteral("5"));
    m_main->Status.clear();
    Execute();
    EXPECT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2")}));
    EXPECT_EQ(FirstValue(0), QStringLiteral("10"));
    EXPECT_EQ(FirstValue(1), QStringLiteral("35"));

    // Without parameters the grid hides and keeps its rows.
    Run(QStringLiteral("select 1"));
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_EQ(Grid()->RowCount(), 3);
}

TEST_F(SQLWindowTest, Issue31_FailingSelectReachesTheServerOnce)
{
    // The sandbox logs every statement to mysql.general_log.
    const QString since = Server().Value(QStringLiteral("select now(6)"));
    const QList<Shown> shown = Run(QStringLiteral("select no_such_col_31 from t"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(Server()
                  .Value(QStringLiteral("select count(*) from mysql.general_log where event_time >= '%1' "
                                        "and argument like concat('%%no_such', '_col_31%%')")
                             .arg(since)),
              QStringLiteral("1"));
}

TEST_F(SQLWindowTest, Issue31_ComboMovesTheWindowAndItsConnectionClosesIt)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("create table u (x int)")), QString());
    testsupport::ScratchDatabase other("vlm_sql31o");
    ASSERT_EQ(other.Error(), QString());
    m_other = std::make_unique<LiveConnection>(8, other.Name());
    m_main->AddConnection(m_other.get(), m_other->Text());
    QEvent change(WM_DBCHANGE);
    QCoreApplication::sendEvent(m_window, &change);
    auto* combo = Control<QComboBox>(m_window, "cmbDBName");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("SQL 実行 - ") + m_conn->Text());

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("SQL 実行 - ") + m_other->Text());
    EXPECT_EQ(m_window->OwnerForm(), m_other.get());
    EXPECT_EQ(m_main->Bar->tabText(m_main->Bar->count() - 1).left(5), m_other->Text().left(5));
    EXPECT_EQ(Control<TfraMemo>(m_window, "fraMemo")->OwnerForm(), m_other.get());
    // Statements now run on the other database.
    Run(QStringLiteral("select database()"));
    EXPECT_EQ(FirstValue(0), other.Name());

    // The first connection going leaves the window.
    m_main->RemoveConnectionItem(m_conn.get());
    SendToAllForms(WM_DBCHANGE);
    QApplication::processEvents();
    ASSERT_FALSE(m_window.isNull());
    // Its own going closes it.
    m_main->RemoveConnectionItem(m_other.get());
    SendToAllForms(WM_DBCHANGE);
    for (int i = 0; i < 5 && m_window; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(m_window.isNull());
    m_other.reset();
}

// The window's own frame is made anew when the connection changes; statements that used the
// old one must leave nothing the next run or the window's close would free a second time.
TEST_F(SQLWindowTest, RunAfterAConnectionSwitchFollowingSeveralStatementsFreesOnlyTheRunsFrames)
{
    testsupport::ScratchDatabase other("vlm_sql31f");
    ASSERT_EQ(other.Error(), QString());
    m_other = std::make_unique<LiveConnection>(8, other.Name());
    m_main->AddConnection(m_other.get(), m_other->Text());
    QEvent change(WM_DBCHANGE);
    QCoreApplication::sendEvent(m_window, &change);
    SetSemicolonMode(true);
    Run(QStringLiteral("update t set a = a + 1 where id = 1; update t set a = a + 1 where id = 2; "
                       "select a from t where id = 3; update t set a = 0 where id = 3;"),
        true);
    EXPECT_EQ(Server().Value(QStringLiteral("select group_concat(a order by id) from t")), QStringLiteral("11,21,0"));

    auto* combo = Control<QComboBox>(m_window, "cmbDBName");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(m_window->OwnerForm(), m_other.get());
    Run(QStringLiteral("select database(); select 2;"));
    EXPECT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2")}));
    EXPECT_EQ(FirstValue(0), other.Name());
    EXPECT_EQ(FirstValue(1), QStringLiteral("2"));
    delete m_window.data();
    m_other.reset();
}

// The editor frame's header bar keeps its own height and the editor takes the rest, whether the
// frame's palette is open, closed by its button, or closed by a run that shows the bind grid.
TEST_F(SQLWindowTest, EditorFillsTheFrameBelowItsHeaderBar)
{
    m_main->resize(1200, 800);
    QWidget* frame = m_window->parentWidget() ? m_window->parentWidget() : m_window.data();
    frame->resize(900, 650);
    QApplication::processEvents();
    auto* memo = Control<TfraMemo>(m_window, "fraMemo");
    auto* header = Control<QToolBar>(memo, "tlbHeader");
    auto* editor = Control<TvlMemo>(memo, "txtSQL");
    const auto expectLaidOut = [&](const char* State) {
        SCOPED_TRACE(State);
        QApplication::processEvents();
        ASSERT_GT(memo->height(), 200);
        EXPECT_EQ(header->y(), 0);
        EXPECT_LE(header->height(), header->sizeHint().height());
        EXPECT_LE(editor->mapTo(memo, QPoint(0, 0)).y(), header->height() + 4);
        EXPECT_GE(editor->height(), memo->height() - header->sizeHint().height() - 4);
        EXPECT_GE(editor->mapTo(memo, QPoint(0, editor->height())).y(), memo->height() - 4);
    };
    expectLaidOut("as opened");
    // The window opens with the palette closed; the user opens it and closes it again.
    if (!memo->PaletteShown())
        QTest::mouseClick(Control<QToolButton>(memo, "pnlPaletteOpen"), Qt::LeftButton);
    ASSERT_TRUE(memo->PaletteShown());
    expectLaidOut("palette open");
    QTest::mouseClick(Control<QPushButton>(memo, "btnToolPaletteClose"), Qt::LeftButton);
    ASSERT_FALSE(memo->PaletteShown());
    expectLaidOut("palette closed by its button");
    QTest::mouseClick(Control<QToolButton>(memo, "pnlPaletteOpen"), Qt::LeftButton);
    ASSERT_TRUE(memo->PaletteShown());
    Run(QStringLiteral("select a from t where id = :A"));
    ASSERT_TRUE(Grid()->isVisible());
    ASSERT_FALSE(memo->PaletteShown());
    expectLaidOut("bind grid shown");
}

// With the editor option "show the tool palette" on (its stored default), the window opens with
// the palette beside the editor: the editor keeps most of the width and takes typed text.
TEST_F(SQLWindowTest, Issue31_OpenedWithThePaletteTheEditorKeepsItsWidth)
{
    G_CodeAssistOption.ShowToolPalette = true;
    delete m_window.data();
    m_main->resize(1200, 800);
    m_window = new TfrmSQL(m_conn.get());
    QWidget* frame = m_window->parentWidget() ? m_window->parentWidget() : m_window.data();
    frame->resize(900, 650);
    QApplication::processEvents();
    auto* memo = Control<TfraMemo>(m_window, "fraMemo");
    auto* editor = Control<TvlMemo>(memo, "txtSQL");
    ASSERT_TRUE(memo->PaletteShown());
    auto* palette = Control<QWidget>(memo, "pnlToolPalette");
    EXPECT_GE(editor->width(), memo->width() / 2) << editor->width() << " of " << memo->width();
    EXPECT_GE(palette->width(), 100);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClicks(editor, QStringLiteral("select 1"));
    EXPECT_EQ(editor->text(), QStringLiteral("select 1"));
}

// At the window's first size every button of the command and option bars is on screen, not
// behind the bar's overflow arrow, and the combo and the check box are shown whole.
TEST_F(SQLWindowTest, Issue31_BarsShowEveryButtonAtTheFirstSize)
{
    m_main->resize(1200, 800);
    QWidget* frame = m_window->parentWidget() ? m_window->parentWidget() : m_window.data();
    frame->resize(900, 650);
    frame->show();
    QApplication::processEvents();
    for (const char* name : {"btnExec", "btnPrev", "btnNext", "btnLog", "btnExit", "btnOpen", "btnSave", "btnExplan",
                             "btnHideResult", "btnShowDesign"}) {
        SCOPED_TRACE(name);
        auto* button = Control<QToolButton>(m_window, name);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(m_window->rect().contains(QRect(button->mapTo(m_window, QPoint(0, 0)), button->size())));
    }
    for (QWidget* w : {static_cast<QWidget*>(Control<QComboBox>(m_window, "cmbDBName")),
                       static_cast<QWidget*>(Control<QCheckBox>(m_window, "chkSemikoron"))}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_TRUE(m_window->rect().contains(QRect(w->mapTo(m_window, QPoint(0, 0)), w->size())));
    }
}

// After a run the user selects the whole text, types a new statement over it and runs again:
// the new statement runs. (The run puts the editor back in its default selection mode; that must
// not leave caret moves extending the selection, or the typed text counts as a selection.)
TEST_F(SQLWindowTest, Issue31_TextTypedOverASelectionAfterARunRunsWhole)
{
    G_Option.UsePartial = true;
    m_window->Editor()->setFocus();
    Run(QStringLiteral("select a from t where id = 1"));
    ASSERT_EQ(FirstValue(0), QStringLiteral("10"));
    TvlMemo* editor = m_window->Editor();
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETMOVEEXTENDSSELECTION), 0);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(editor->selectedText(), editor->text());
    QTest::keyClicks(editor, QStringLiteral("select a from t where id = 3"));
    QApplication::processEvents();
    EXPECT_FALSE(editor->hasSelectedText()) << editor->selectedText().toStdString();
    Execute();
    EXPECT_EQ(FirstValue(0), QStringLiteral("30"));
}

TEST_F(SQLWindowTest, Issue31_UsePartialRunsTheSelectionOnly)
{
    SetSemicolonMode(true);
    const QString text = QStringLiteral("insert into t values (4, 40);\ninsert into t values (5, 50);");
    struct Case { bool Partial; const char* Ids; };
    for (const Case& c : {Case{true, "1,2,3,5"}, Case{false, "1,2,3,4,5"}}) {
        SCOPED_TRACE(c.Partial);
        ASSERT_EQ(Server().Exec(QStringLiteral("delete from t where id > 3")), QString());
        G_Option.UsePartial = c.Partial;
        m_window->Editor()->setText(text);
        m_window->Editor()->setSelection(1, 0, 1, 29);
        Execute();
        EXPECT_EQ(Server().Value(QStringLiteral("select group_concat(id order by id) from t")), QLatin1String(c.Ids));
    }
}

// Above the size limit a semicolon-mode run asks first; Cancel runs nothing, OK runs everything.
TEST_F(SQLWindowTest, Issue31_LargeSemicolonTextAsksBeforeItRuns)
{
    SetSemicolonMode(true);
    G_Option.QueryAnalysisAlertSizeKB = 1;
    const QString text = QStringLiteral("-- ") + QString(1100, QLatin1Char('x'))
                         + QStringLiteral("\ninsert into t values (6, 60);\ninsert into t values (7, 70);");
    m_window->Editor()->setText(text);
    QString seen;
    testsupport::AnswerWith(QStringLiteral("Cancel"), &seen);
    QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(seen.startsWith(QStringLiteral("実行に時間がかかる可能性があります。よろしいですか？"))) << seen.toStdString();
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from t where id > 3")), QStringLiteral("0"));

    const QList<Shown> shown = Execute();
    ASSERT_GE(shown.size(), 1);
    EXPECT_TRUE(shown[0].Text.startsWith(QStringLiteral("実行に時間がかかる可能性があります。")));
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from t where id > 3")), QStringLiteral("2"));

    // Below the limit, and with the limit off, nobody is asked.
    G_Option.QueryAnalysisAlertSizeKB = 0;
    ASSERT_EQ(Server().Exec(QStringLiteral("delete from t where id > 3")), QString());
    for (const Shown& s : Execute())
        EXPECT_FALSE(s.Text.startsWith(QStringLiteral("実行に時間がかかる")));
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from t where id > 3")), QStringLiteral("2"));
}

// A CREATE goes to the server with its colons as written: a block label is no parameter.
TEST_F(SQLWindowTest, Issue31_CreateTakesNoParameters)
{
    Run(QStringLiteral("create procedure p31() lbl:begin end"));
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from information_schema.routines "
                                            "where routine_schema = database() and routine_name = 'p31'")),
              QStringLiteral("1"));
    // The same colon in another statement is a parameter.
    Run(QStringLiteral("select 1 from dual where :lbl is null"));
    EXPECT_TRUE(Grid()->isVisible());
    EXPECT_EQ(Grid()->Cells(0, 1), QStringLiteral("LBL"));
}

// Running again on a session the server has killed cannot reach the server: the rows read
// before the kill stay on the screen (and so does the notice that they are not all).
TEST_F(SQLWindowTest, Issue144_RunningAgainOnALostSessionKeepsThePartlyReadRows)
{
    // Past the first rows the server waits in SLEEP: the session is killed in the middle.
    EXPECT_TRUE(Run(QStringLiteral("select seq, repeat('x', 100) from seq_1_to_100000 where seq <= 3000 or sleep(60) = 1"))
                    .isEmpty());
    auto* pages = Control<QTabWidget>(m_window, "pagData");
    TfraData* frame = pages->widget(0)->findChild<TfraData*>();
    ASSERT_NE(frame, nullptr);
    auto* notice = Control<QLabel>(frame, "lblReadStopped");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return Server().Value(QStringLiteral("select state from information_schema.processlist where id = %1")
                                  .arg(m_conn->dbsMain().threadId()))
            == QLatin1String("User sleep");
    }, 30000));
    ASSERT_EQ(Server().Exec(QStringLiteral("KILL %1").arg(m_conn->dbsMain().threadId())), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 30000)) << "the frame never said so";
    const qsizetype held = RecordCount(0);
    ASSERT_GT(held, 0);

    const QList<Shown> shown = Execute();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(m_conn->dbsMain().isOpen());
    EXPECT_EQ(RecordCount(0), held);
    EXPECT_EQ(FirstValue(0), QStringLiteral("1"));
    EXPECT_TRUE(notice->isVisible());
}

// Procedures live in a second database, not the one the window logged in to.
class SQLWindowCallTest : public SQLWindowTest {
protected:
    void SetUp() override
    {
        SQLWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_other.Error(), QString());
        m_db = m_other.Name();
        ASSERT_EQ(Server().Exec(QStringLiteral("create table %1.r (id int primary key)").arg(m_db)), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("insert into %1.r values (1), (2), (3), (4)").arg(m_db)), QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("create procedure %1.p(in a int, in b int, out c int) "
                                               "begin select id from r order by id; select a * 10 + b as ab; "
                                               "update r set id = id + 10 where id > 100; set c = a + b; end")
                                    .arg(m_db)),
                  QString());
        ASSERT_EQ(Server().Exec(QStringLiteral("create procedure %1.twice(inout n int) set n = n * 2").arg(m_db)),
                  QString());
    }

    testsupport::ScratchDatabase m_other{QStringLiteral("vlm_sql56p")};
    QString m_db;
};

// Every result set a statement returns is a result page, as a SELECT's is; the message with
// the statement's own count stays.
TEST_F(SQLWindowCallTest, Issue56_ResultSetsOfACallAreResultPages)
{
    const QList<Shown> shown =
        Run(QStringLiteral("call %1.p(1, 1, @c)\n;\nselect @c\n;\nanalyze table %1.r").arg(m_db));
    ASSERT_EQ(shown.size(), 2) << shown.value(0).Text.toStdString();
    EXPECT_TRUE(shown[0].Text.startsWith(QStringLiteral(" SQLを実行しました。\n(対象："))) << shown[0].Text.toStdString();
    EXPECT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2"), QStringLiteral("結果3"),
                                         QStringLiteral("結果4")}));
    EXPECT_EQ(RecordCount(0), 4);
    EXPECT_EQ(FirstValue(0), QStringLiteral("1"));
    EXPECT_EQ(FirstValue(1), QStringLiteral("11"));
    EXPECT_EQ(FirstValue(2), QStringLiteral("2"));
    // ANALYZE's rows too (the table's name first).
    EXPECT_EQ(FirstValue(3), m_db + QStringLiteral(".r"));
    EXPECT_TRUE(Control<QTabWidget>(m_window, "pagData")->isVisible());

    // The next run frees them all.
    Run(QStringLiteral("select 7"));
    EXPECT_EQ(PageTitles(), QStringList{QStringLiteral("結果")});
    EXPECT_EQ(FirstValue(0), QStringLiteral("7"));
}

// A CALL that returns rows reports the rows it returned, as its pages hold them, not the
// session's count of the last statement the procedure ran (0 after a SELECT); one that returns
// none reports the rows it changed.
TEST_F(SQLWindowCallTest, Issue137_ACallThatReturnsRowsReportsThem)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("create procedure %1.many() select seq from seq_1_to_300000").arg(m_db)), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("create procedure %1.touch() update r set id = id + 100 where id > 2").arg(m_db)),
              QString());
    QList<Shown> shown = Run(QStringLiteral("call %1.many()").arg(m_db));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral(" SQLを実行しました。\n(対象：300000 レコード )"));
    EXPECT_EQ(RecordCount(0), 300000);
    shown = Run(QStringLiteral("call %1.touch()").arg(m_db));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral(" SQLを実行しました。\n(対象：2 レコード )"));
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from %1.r where id > 100").arg(m_db)), QStringLiteral("2"));
}

// A bind variable may be an OUT or INOUT argument: its value comes back into the grid.
TEST_F(SQLWindowCallTest, Issue56_OutAndInOutArgumentsComeBackToTheGrid)
{
    Run(QStringLiteral("call %1.p(:A, :B, :C)").arg(m_db));
    ASSERT_TRUE(Grid()->isVisible());
    ASSERT_EQ(Grid()->RowCount(), 4);
    TypeValue(1, QStringLiteral("2"));
    TypeValue(2, QStringLiteral("3"));
    const QList<Shown> shown = Execute();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].Text.startsWith(QStringLiteral(" SQLを実行しました。"))) << shown[0].Text.toStdString();
    EXPECT_EQ(Grid()->Cells(0, 3), QStringLiteral("C"));
    EXPECT_EQ(Grid()->Cells(1, 3), QStringLiteral("5"));
    EXPECT_EQ(Grid()->Cells(1, 1), QStringLiteral("2"));
    EXPECT_EQ(FirstValue(1), QStringLiteral("23"));

    // INOUT: the typed value goes in, the doubled one comes back and goes in on the next run.
    // A quoted name with a quote in it names no variable: the variable's name is the program's.
    Run(QStringLiteral("call %1.twice( :`n'1` )").arg(m_db));
    ASSERT_EQ(Grid()->Cells(0, 1), QStringLiteral("n'1"));
    TypeValue(1, QStringLiteral("21"));
    Execute();
    EXPECT_EQ(Grid()->Cells(1, 1), QStringLiteral("42"));
    Execute();
    EXPECT_EQ(Grid()->Cells(1, 1), QStringLiteral("84"));
}

TEST_F(SQLWindowTest, Issue56_BindGridHasItsTypeColumn)
{
    Run(QStringLiteral("select a from t where id = :A"));
    ASSERT_TRUE(Grid()->isVisible());
    ASSERT_EQ(Grid()->ColCount(), 3);
    EXPECT_EQ(Grid()->Cells(0, 0), QStringLiteral("バインド変数名"));
    EXPECT_EQ(Grid()->Cells(1, 0), QStringLiteral("値"));
    EXPECT_EQ(Grid()->Cells(2, 0), QStringLiteral("型"));
    EXPECT_GT(Grid()->columnWidth(2), 10);
}

// A logon with the character set "utf8" reads and writes 4-byte characters as they are.
TEST_F(SQLWindowTest, Issue56_Utf8LogonKeepsFourByteCharacters)
{
    testsupport::ScratchDatabase other(QStringLiteral("vlm_sql56u"));
    ASSERT_EQ(other.Error(), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("create table %1.u (id int primary key, v varchar(10)) character set utf8mb4")
                                .arg(other.Name())),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("insert into %1.u values (1, convert(X'F09F9880' using utf8mb4))")
                                .arg(other.Name())),
              QString());
    delete m_window.data();
    m_main->RemoveConnectionItem(m_conn.get());
    m_conn = std::make_unique<LiveConnection>(9, m_database, QStringLiteral("utf8"));
    m_main->AddConnection(m_conn.get(), m_conn->Text());
    m_window = new TfrmSQL(m_conn.get());
    QApplication::processEvents();

    Run(QStringLiteral("select v from %1.u").arg(other.Name()));
    EXPECT_EQ(FirstValue(0), QString::fromUtf8("\xF0\x9F\x98\x80"));
    const QList<Shown> shown =
        Run(QStringLiteral("update %1.u set v = concat(v, '%2') where id = 1").arg(other.Name(), QString::fromUtf8("\xF0\xA0\xAE\xB7")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral(" SQLを実行しました。\n(対象：1 レコード )"));
    Run(QStringLiteral("commit"));
    EXPECT_EQ(Server().Value(QStringLiteral("select hex(v) from %1.u").arg(other.Name())),
              QStringLiteral("F09F9880F0A0AEB7"));
}

// A server error quoting a long statement opens a box that fits the screen, its text wrapped.
TEST_F(SQLWindowTest, Issue56_LongErrorWrapsAtTheScreenWidth)
{
    const QList<Shown> syntax =
        Run(QStringLiteral("select a from t where a = ") + QStringLiteral("(1 +) nonsense words follow here ").repeated(6));
    ASSERT_EQ(syntax.size(), 1);
    EXPECT_GT(QFontMetrics(QApplication::font()).horizontalAdvance(syntax[0].Text), syntax[0].ScreenWidth);
    EXPECT_GT(syntax[0].ScreenWidth, 0);
    EXPECT_LE(syntax[0].Frame.width(), syntax[0].ScreenWidth) << syntax[0].Text.toStdString();
}

// A dropped UTF-8 file goes to the editor as its bytes only when they are well-formed; a fault
// after a long ASCII stretch, or a character split across the check's eight-byte steps, is found
// wherever it stands, and the file is then decoded with replacement characters.
TEST_F(SQLWindowTest, Issue57_DroppedUtf8FileIsCheckedToItsLastByte)
{
    testsupport::OptionGuard options;
    G_Option.Encoding = 2;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray ascii = "select 'abcdefghijklmnopqrstuvw";  // 31 bytes: steps of 8 end mid-character below
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {"characters across steps", ascii + "\xE5\x82\x99\xE8\x80\x83\xF0\x9F\x98\x80' from dual",
         QString::fromUtf8(ascii) + QString::fromUtf8("\xE5\x82\x99\xE8\x80\x83\xF0\x9F\x98\x80' from dual")},
        {"lone continuation byte", ascii + "x\x80yz' from dual",
         QString::fromUtf8(ascii) + QStringLiteral("x\uFFFDyz' from dual")},
        {"overlong slash", ascii + "\xC0\xAF' from dual", QString::fromUtf8(ascii) + QStringLiteral("\uFFFD\uFFFD' from dual")},
        {"surrogate", ascii + "\xED\xA0\x80' from dual",
         QString::fromUtf8(ascii) + QStringLiteral("\uFFFD\uFFFD\uFFFD' from dual")},
        {"cut at the end", ascii + "' from dual -- \xE5\x82", QString::fromUtf8(ascii) + QStringLiteral("' from dual -- \uFFFD\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".sql"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Bytes);
        file.close();
        m_window->DropFiles({path});
        // The editor's own bytes: its text() would decode stray bytes into replacement characters too.
        TvlMemo* editor = m_window->Editor();
        EXPECT_EQ(editor->bytes(0, editor->length()).chopped(1).toStdString(), c.Shown.toUtf8().toStdString());
    }
}

// Head, comment lines and then CutLine, so that the first piece of a run ends just after CutLine.
static QString TextCutAfter(const QString& Head, const QString& CutLine)
{
    QString text = Head;
    const QString filler = QStringLiteral("-- 備考 a comment line before the statement that is cut\n");
    qsizetype bytes = Head.toUtf8().size();
    while (bytes < TfrmSQL::RunPieceBytes - 200) {
        text += filler;
        bytes += filler.toUtf8().size();
    }
    // A piece ends after the first line end at or beyond RunPieceBytes - 1 bytes: this line's.
    text += QString(TfrmSQL::RunPieceBytes + 10 - bytes - CutLine.toUtf8().size(), QLatin1Char(' ')) + CutLine + QLatin1Char('\n');
    return text;
}

// A semicolon-mode run reads the editor's text in pieces: a statement cut by a piece's end (inside
// a quoted string holding ";") runs whole, a delimiter set before the cut holds after it, an error after it selects its own lines,
// and the history entry is the editor's text with the password literal masked even though the
// literal's statement begins in one piece and ends in the next.
TEST_F(SQLWindowTest, Issue57_AStatementAcrossTheRunsPiecesRunsWholeAndItsPasswordIsMasked)
{
    testsupport::OptionGuard options;
    G_Option.TempDir = m_dir.path() + QStringLiteral("/history/");
    G_Option.SQLBuf = 5;
    G_Option.QueryAnalysisAlertSizeKB = 0;
    G_slSQLLogIdx.clear();
    SetSemicolonMode(true);
    QString text = TextCutAfter(QStringLiteral("delimiter //\nselect 1 as a//\n"),
                                QStringLiteral("set @p = password('straddling;"));
    const int cutLineNumber = int(text.count(QLatin1Char('\n'))) - 1;
    text += QStringLiteral("secret')//\nselect @p as p//\nselect 'x;y' as c//\ninsert into\nno_such_table_57 values (1)//\n");
    const int errorFirst = cutLineNumber + 4;
    m_window->Editor()->setText(text);
    const QList<Shown> shown = Execute();

    // The SET's message, then the last statement fails after the others ran: its lines are selected.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("SQLを実行しました"))) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[1].Text.contains(QStringLiteral("no_such_table_57"))) << shown[1].Text.toStdString();
    int fromLine = -1, fromIndex = -1, toLine = -1, toIndex = -1;
    m_window->Editor()->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, errorFirst);
    EXPECT_GE(toLine, errorFirst + 1);
    EXPECT_LE(toLine, errorFirst + 2);
    ASSERT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2"), QStringLiteral("結果3")}));
    EXPECT_EQ(FirstValue(0), QStringLiteral("1"));
    std::unique_ptr<db::DataSet> hash = m_conn->dbsMain().openDataSet(QStringLiteral("select password('straddling;\nsecret')"));
    EXPECT_EQ(FirstValue(1), hash->value(0, 0).toString());
    EXPECT_EQ(FirstValue(2), QStringLiteral("x;y"));

    // The history entry: the editor's text, CR LF line ends, the literal masked and nothing else changed.
    ASSERT_EQ(G_slSQLLogIdx.size(), 1);
    QFile entry(G_Option.TempDir + G_slSQLLogIdx.first());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QString expected = text;
    expected.replace(QStringLiteral("'straddling;\nsecret'"), QStringLiteral("'***'"));
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray stored = entry.readAll();
    EXPECT_FALSE(stored.contains("secret"));
    EXPECT_EQ(stored, "\xEF\xBB\xBF" + expected.toUtf8());
}

// Dropped files are read straight into the editor when they are UTF-8 as they are, and through
// the general path otherwise; either way the editor gets the files' lines joined in name order.
TEST_F(SQLWindowTest, Issue57_DroppedFilesBecomeTheirLinesInNameOrder)
{
    testsupport::OptionGuard options;
    G_Option.Encoding = 2;
    // A three-byte character across the read's first block end, 256 KiB into the file.
    QByteArray big(262143, 'x');
    big += "\xE5\x82\x99 end\n";
    struct Case {
        const char* Name;
        QList<QByteArray> Files;  // named 1.sql, 2.sql, … but dropped in reverse order
        QByteArray Shown;
    };
    const Case cases[] = {
        {"two files, a final line end dropped", {"select 1;\n", "select 2;"}, "select 1;\nselect 2;"},
        {"byte-order mark, an empty file, a mark alone", {"\xEF\xBB\xBFx\n", "", "\xEF\xBB\xBF", "y\n\n"}, "x\ny\n"},
        {"CR LF takes the general path", {"a\n", "c\r\nd\r\n"}, "a\nc\nd"},
        {"a malformed byte takes the general path", {"ok\n", "bad\xFF\n"}, "ok\nbad\xEF\xBF\xBD"},
        {"a character across the first block's end", {"head\n", big}, "head\n" + big.chopped(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QStringList names;
        for (qsizetype i = 0; i < c.Files.size(); ++i) {
            const QString path = dir.filePath(QString::number(i + 1) + QStringLiteral(".sql"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Files[i]);
            file.close();
            names.prepend(path);
        }
        m_window->Editor()->setText(QStringLiteral("earlier text"));
        m_window->Editor()->setModified(false);
        m_window->DropFiles(names);
        TvlMemo* editor = m_window->Editor();
        EXPECT_EQ(editor->bytes(0, editor->length()).chopped(1).toStdString(), c.Shown.toStdString());
        // A new text the next run records, that cannot be undone into the earlier one.
        EXPECT_TRUE(editor->isModified());
        EXPECT_FALSE(editor->isUndoAvailable());
    }
}

// The mysql client's commands in semicolon mode: "\\g" ends a statement, "use" changes the
// database as the client's command does, a command the window does not carry out is refused by
// name and reaches the server neither as it stands nor with the next statement (the user may go
// on), "quit" ends the run.
TEST_F(SQLWindowTest, Issue135_ClientCommandsAreCarriedOutOrRefusedByName)
{
    testsupport::OptionGuard options;
    G_Option.QueryAnalysisAlertSizeKB = 0;
    SetSemicolonMode(true);
    const QList<Shown> shown = Run(QStringLiteral("select 1 as a\\g\nuse mysql\nselect database() as d;\n\\W\n"
                                                  "select 2 as b;\nsource vlm135_x.sql\nquit\nselect 3 as c;\n"),
                                   true);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("SQLを実行しました"))) << shown[0].Text.toStdString();
    EXPECT_EQ(shown[1].Text, QStringLiteral("クライアントのコマンド「\\W」(warnings (\\W)) はここでは実行しません。サーバーには送っていません。"));
    EXPECT_EQ(shown[2].Text, QStringLiteral("クライアントのコマンド「source vlm135_x.sql」(source (\\.)) はここでは実行しません。"
                                            "サーバーには送っていません。"));
    EXPECT_EQ(shown[1].Checks, QStringList{QStringLiteral("処理を続行する")});
    EXPECT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2"), QStringLiteral("結果3")}));
    EXPECT_EQ(FirstValue(0), QStringLiteral("1"));
    EXPECT_EQ(FirstValue(1), QStringLiteral("mysql"));
    EXPECT_EQ(FirstValue(2), QStringLiteral("2"));
    // The log holds this question itself, and nothing else that names the file.
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from mysql.general_log where argument like '%vlm135_x%' "
                                            "and command_type = 'Query' and argument not like '%general_log%'")),
              QStringLiteral("0"));
}

// "delimiter +" after a statement on its line runs on into the next line, as the mysql client
// reads it: with "select 3 as c" it sets the delimiter "+select", which ends the statement after
// it; the same when the text is read in pieces and the piece ends between the two lines.
TEST_F(SQLWindowTest, Issue135_DelimiterAfterAStatementOnItsLineIsReadAsTheClientReadsItAcrossPieces)
{
    testsupport::OptionGuard options;
    G_Option.QueryAnalysisAlertSizeKB = 0;
    SetSemicolonMode(true);
    const QString text = TextCutAfter(QStringLiteral("select 1 as a;\n"), QStringLiteral("select 2 as b;delimiter +"))
                         + QStringLiteral("select 3 as c;\nselect 4 as d+select\n");
    ASSERT_EQ(text.toUtf8().indexOf("delimiter +\n") + 12, TfrmSQL::RunPieceBytes + 11);
    m_window->Editor()->setText(text);
    const QList<Shown> shown = Execute();
    EXPECT_TRUE(shown.isEmpty()) << shown.value(0).Text.toStdString();
    EXPECT_EQ(PageTitles(), (QStringList{QStringLiteral("結果"), QStringLiteral("結果2"), QStringLiteral("結果3")}));
    EXPECT_EQ(FirstValue(2), QStringLiteral("4"));
}

// After the server ends the window's session, the next run says what the server took back, as
// the server had reported it: a function or procedure that wrote behind SELECT, SET, DO or CALL
// is told as rolled back, with the statement that wrote; a plain read lost nothing. The judge is
// the second database's rows, read by another session after the kill.
TEST_F(SQLWindowTest, Issue144_AfterAKillTheRunSaysWhatTheServerRolledBack)
{
    testsupport::ScratchDatabase other("vlm_sql144");
    const QString db = other.Name();
    ASSERT_EQ(Server().Exec(QStringLiteral("create table %1.kept (id int auto_increment primary key) engine=InnoDB").arg(db)), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("create function %1.f_side() returns int modifies sql data "
                                           "begin insert into %1.kept values (null); return 1; end").arg(db)),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("create procedure %1.p_side() begin insert into %1.kept values (null); select 7; end").arg(db)),
              QString());
    // Decoys of the same names in the login database write nothing.
    ASSERT_EQ(Server().Exec(QStringLiteral("create table kept (id int)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("create function f_side() returns int deterministic return 0")), QString());
    struct Case {
        const char* sql;  // %1: the second database
        bool writes;
    };
    const Case cases[] = {{"select %1.f_side()", true},
                          {"set @x = %1.f_side()", true},
                          {"do %1.f_side()", true},
                          {"call %1.p_side()", true},
                          {"select * from %1.kept", false}};
    db::Connection& session = m_conn->dbsMain();
    for (const Case& c : cases) {
        for (const char* begin : {"set autocommit = 0", "start transaction"}) {
            const QString sql = QString::fromLatin1(c.sql).arg(db);
            SCOPED_TRACE(QStringLiteral("%1 | %2").arg(QString::fromLatin1(begin), sql).toStdString());
            Server().Exec(QStringLiteral("delete from %1.kept").arg(db));
            session.open(session.params());
            Run(QString::fromLatin1(begin));
            Run(sql);
            const quint64 id = session.threadId();
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return Server().Value(QStringLiteral("select command from information_schema.processlist where id = %1").arg(id))
                    == QLatin1String("Sleep");
            }, 30000));
            Server().Exec(QStringLiteral("KILL %1").arg(id));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return Server().Value(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id))
                    == QLatin1String("0");
            }, 30000));
            const QList<Shown> shown = Run(QStringLiteral("select 1"));
            ASSERT_FALSE(shown.isEmpty());
            const QString told = shown[0].Text;
            const bool lost = c.writes
                && Server().Value(QStringLiteral("select count(*) from %1.kept").arg(db)) == QLatin1String("0");
            EXPECT_EQ(told.contains(QStringLiteral("開いていたトランザクションはサーバーでロールバックされ")), lost) << told.toStdString();
            EXPECT_EQ(told.contains(QStringLiteral("COMMIT していない変更はなく、失われたものはありません。")), !lost) << told.toStdString();
            if (lost)
                EXPECT_TRUE(told.contains(sql)) << told.toStdString();
            EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from kept")), QStringLiteral("0"));
        }
    }
    session.open(session.params());
}
