/*
 * Checks how a list of SQL lines is cut into statements, previewed and run one after another
 * against the sandbox server. ShowWindow starts a run and returns false when it stops early or
 * fails. The window is then driven through its buttons, and WaitProc handles events until it has
 * closed. The outcome is kept in static state of TfrmDDLExec, so error count, stop flag and
 * pending lines can be read after the window is gone. Dialogs block the call that opens them, so
 * their answers are armed beforehand.
 */
#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "connections/fobjectfixture.h"

#include "core/vloption.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using testsupport::Control;

TEST(Issue27_StatementList, SplitsOnlyAtABareSemicolonAndSkipsBlankStatements)
{
    struct Case {
        const char* name;
        QStringList lines;
        QList<QStringList> statements;
    };
    const Case cases[] = {
        {"no ; line: one statement", {"select 1", "", "from dual"}, {{"select 1", "", "from dual"}}},
        {"\" ;\" belongs to the statement", {"select 1", " ;", "select 2"}, {{"select 1", " ;", "select 2"}}},
        {"; ends, last needs none", {"select 1", ";", "select 2"}, {{"select 1"}, {"select 2"}}},
        {"blank lines after the last ; send nothing", {"select 1", ";", "", "  \t"}, {{"select 1"}, {}}},
        {"empty statements between ;", {";", ";", "select 1"}, {{}, {}, {"select 1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.lines;
        QList<QStringList> got;
        // TakeStatement removes what it returns, together with the closing ; line, and the loop
        // ends when nothing is left. For "select 1", ";", "", "  \t" the first call gives one
        // line, and the second uses up both blank lines and gives an empty statement.
        while (!lines.isEmpty())
            got << TakeStatement(lines);
        EXPECT_EQ(got, c.statements);
    }
}

// Who holds what a statement waits for is picked among the locked tables by the names the
// statement can mean; a name in a string or a comment, or a bare name read in the wrong
// database, would point at a session that holds something else.
TEST(Issue134_LockWait, TablesNamedInAStatement)
{
    // Expected names are pairs of database and table. notNamed lists the wrong readings, since a
    // result that merely contained extra pairs would pass the first check.
    struct Case {
        const char* sql;
        QList<QStringList> named;
        QList<QStringList> notNamed;
    };
    const Case cases[] = {
        {"lock tables b.ch write", {{"b", "ch"}}, {{"a", "ch"}}},
        {"lock tables `b`.`ch` write", {{"b", "ch"}}, {{"a", "ch"}}},
        {"rename table t1 to t2, b . t3 to t4", {{"a", "t1"}, {"a", "t2"}, {"b", "t3"}, {"a", "t4"}}, {{"a", "t3"}}},
        {"alter table `we``ird`.`x y` add c int", {{"we`ird", "x y"}}, {{"a", "x y"}}},
        {"select 'b.ch', \"c.ch\" from x -- d.ch\n/* e.ch */ # f.ch", {{"a", "x"}},
         {{"b", "ch"}, {"c", "ch"}, {"d", "ch"}, {"e", "ch"}, {"f", "ch"}, {"a", "ch"}}},
        {"/*!40101 alter table b.ch */", {{"b", "ch"}}, {}},
        {"insert into 日本.表 values (1)", {{"日本", "表"}}, {{"a", "表"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The second argument is the database for bare names: with "a", t1 is read as a.t1, while
        // b . t3 keeps its own database in spite of the blanks around the dot.
        const QList<QStringList> got = TablesNamedIn(QString::fromUtf8(c.sql), QStringLiteral("a"));
        for (const QStringList& t : c.named)
            EXPECT_TRUE(got.contains(t)) << t.join(u'.').toStdString();
        for (const QStringList& t : c.notNamed)
            EXPECT_FALSE(got.contains(t)) << t.join(u'.').toStdString();
    }
}

// Answers the next message box with OK, passing over the dialogs still open beneath it.
static void AnswerMessageBox(QString* Seen)
{
    // The timer outlives this function, which returns at once. Seen is written when the box
    // appears, so the caller's string has to live until then.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Seen, polls] {
        QWidget* w = QApplication::activeModalWidget();
        // The preview and the file dialog may be the active modal widget while the box is still to
        // come. They are passed over and polling goes on.
        const bool box = w && w->isVisible() && !w->inherits("TfrmDDLPreview") && !qobject_cast<QFileDialog*>(w);
        // Gives up after 2000 polls at 5 ms, about ten seconds, and leaves Seen untouched, so a
        // box that fails to appear shows as a failed text check.
        if (box || ++*polls > 2000) {
            timer->stop();
            timer->deleteLater();
        }
        if (box) {
            *Seen = testsupport::DialogText(w);
            testsupport::ClickButton(w, QStringLiteral("OK"));
        }
    });
    timer->start();
}

// Runs the tests on an object window whose session uses the test database. CloseDDL is switched
// on, so a window that stays open does so because of a failure or a stop.
class DDLExecTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        form = OpenWindow();
        form->ExecuteSQL(QStringLiteral("use ") + Quoted(m_database));
        G_Option.CloseDDL = true;
    }
    // Gives an empty list when no window is open. Empty lines at the end are cut off, so last()
    // and counts from the end refer to written text, while empty lines between entries remain.
    static QStringList LogLines()
    {
        TfrmDDLExec* w = TfrmDDLExec::Current();
        if (!w)
            return {};
        QStringList lines = Control<TvlMemo>(w, "txtLog")->text().split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Acts on the window that is current at the time of the click, not when a timer is set up. A
    // window has to be open by then.
    static void Click(const char* button)
    {
        QTest::mouseClick(Control<QPushButton>(TfrmDDLExec::Current(), button), Qt::LeftButton);
    }
    // Read on the window's own session: its changes are not committed yet.
    int Rows(const QString& table) { return form->OpenSQL(QStringLiteral("select count(*) from ") + table).value(0, 0).toInt(); }

    TfrmObject* form = nullptr;
};

TEST_F(DDLExecTest, Issue27_StopOnErrorLogsContinuesAndCountsOneFailure)
{
    Admin(QStringLiteral("create table %1.t (n int)").arg(Quoted(m_database)));
    const QStringList sql{"insert into t values (1)", ";", "insert into nosuch values (2)", ";", "insert into t values (3)"};
    // The run begins inside this call and comes back at the failing second statement, with the
    // window still open and the third statement waiting.
    EXPECT_FALSE(TfrmDDLExec::ShowWindow(form, sql, false));
    ASSERT_NE(TfrmDDLExec::Current(), nullptr);
    // The main window stays disabled until the run is over, also while it is stopped at an error.
    EXPECT_FALSE(m_main->isEnabled());
    const QString message = QStringLiteral("Table '%1.nosuch' doesn't exist").arg(m_database);
    EXPECT_EQ(LogLines(), QStringList({"insert into t values (1)", "《正常終了》", "", "insert into nosuch values (2)",
                                       "《エラー》", message}));
    EXPECT_TRUE(Control<QPushButton>(TfrmDDLExec::Current(), "btnOK")->isEnabled());
    EXPECT_EQ(Rows("t"), 1);  // the third is still waiting

    // OK goes on with the statement after the failed one; the failure is not tried again. The row
    // count therefore rises from 1 to 2 and the error count stays at 1.
    Click("btnOK");
    EXPECT_EQ(Rows("t"), 2);
    const QStringList log = LogLines();
    // The closing lines are compared from the end of the log, since the entries of the first part
    // stand before them.
    EXPECT_EQ(log.mid(log.size() - 4), QStringList({"《正常終了》", "", "スクリプト実行が完了しました。", "エラー: 1 件"}));
    // A failure keeps the window open whatever CloseDDL says.
    ASSERT_NE(TfrmDDLExec::Current(), nullptr);
    EXPECT_EQ(Control<QPushButton>(TfrmDDLExec::Current(), "btnCancel")->text(), QStringLiteral("終了(&X)"));
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 1);

    // Finished: "終了(&X)" closes without asking.
    QTimer::singleShot(0, [] { Click("btnCancel"); });
    // Waits in an event loop until the window has closed, so the click that closes it has to be
    // queued beforehand. The order reversed would leave nothing to end the wait.
    TfrmDDLExec::WaitProc();
    EXPECT_EQ(TfrmDDLExec::Current(), nullptr);
    EXPECT_FALSE(TfrmDDLExec::Stopped());
    EXPECT_TRUE(m_main->isEnabled());
}

TEST_F(DDLExecTest, Issue27_WithTheStopBoxClearedEveryStatementRuns)
{
    Admin(QStringLiteral("create table %1.t (n int)").arg(Quoted(m_database)));
    const QStringList sql{"insert into nosuch values (1)", ";", "insert into t values (2)", ";",
                          "insert into nosuch values (3)", ";", "insert into t values (4)"};
    EXPECT_FALSE(TfrmDDLExec::ShowWindow(form, sql, false));
    ASSERT_NE(TfrmDDLExec::Current(), nullptr);
    // The box is still ticked when the run starts, so the first statement has already stopped it.
    // Clearing it affects the rest: after OK the second failure is passed over and the last insert
    // runs, which makes 2 rows and 2 errors.
    QTest::mouseClick(Control<QCheckBox>(TfrmDDLExec::Current(), "chkErrorStop"), Qt::LeftButton);
    Click("btnOK");
    EXPECT_EQ(Rows("t"), 2);
    EXPECT_EQ(LogLines().last(), QStringLiteral("エラー: 2 件"));
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 2);
    QTimer::singleShot(0, [] { Click("btnCancel"); });
    TfrmDDLExec::WaitProc();
}

// A list whose statements depend on each other: the first failure ends it for good, and the
// lines not run are still known after the window has closed.
TEST_F(DDLExecTest, Issue42_AlwaysStopOffersNoWayToRunTheRest)
{
    Admin(QStringLiteral("create table %1.t (n int)").arg(Quoted(m_database)));
    const QStringList sql{"insert into t values (1)", ";", "insert into nosuch values (2)", ";", "insert into t values (3)", ";"};
    // The fourth argument marks the statements as dependent. The stop box and the OK button are
    // then both disabled, so the waiting insert cannot be run after the failure.
    EXPECT_FALSE(TfrmDDLExec::ShowWindow(form, sql, false, true));
    ASSERT_NE(TfrmDDLExec::Current(), nullptr);
    EXPECT_FALSE(Control<QCheckBox>(TfrmDDLExec::Current(), "chkErrorStop")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(TfrmDDLExec::Current(), "btnOK")->isEnabled());
    EXPECT_EQ(Rows("t"), 1);
    // Lines are still waiting, so closing asks first, and the answer has to be armed before
    // close() is called.
    testsupport::AnswerWith(QStringLiteral("Yes"));
    TfrmDDLExec::Current()->close();
    TfrmDDLExec::WaitProc();
    EXPECT_EQ(Rows("t"), 1);
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 1);
    EXPECT_TRUE(TfrmDDLExec::Stopped());
    // What remains starts after the ; of the failed statement and keeps its own ; line. The failed
    // insert itself is not part of it.
    EXPECT_EQ(TfrmDDLExec::Pending(), QStringList({"insert into t values (3)", ";"}));
}

TEST_F(DDLExecTest, Issue27_TrailingBlankStatementReachesNoServerAndTheWindowClosesByItself)
{
    // The sandbox logs every statement to mysql.general_log.
    const QString marker = QStringLiteral("select 'vlm27-%1'").arg(m_database);
    const QStringList sql{marker, ";", "", "   "};
    EXPECT_TRUE(TfrmDDLExec::ShowWindow(form, sql, false));
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
    // CloseDDL and no failure: the window is gone by itself.
    EXPECT_EQ(TfrmDDLExec::Current(), nullptr);
    // Entered when the expectation above has failed. It closes the window so that WaitProc can
    // return and the test does not hang.
    if (TfrmDDLExec::Current()) {
        testsupport::AnswerWith(QStringLiteral("Yes"));
        TfrmDDLExec::Current()->close();
    }
    TfrmDDLExec::WaitProc();
    // Narrows the log to the window's session. The counting queries contain the marker text
    // themselves but run on the administrative session, so they do not count themselves.
    const QString thread = QString::number(form->ServerSessionID());
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 "
                                        "and command_type = 'Query' and argument like '%%vlm27-%%'").arg(thread)), "1");
    // Nothing after the marker: the blank lines were never sent.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 "
                                        "and command_type = 'Query' and convert(argument using utf8mb4) regexp '^[[:space:]]*$'").arg(thread)), "0");
}

TEST_F(DDLExecTest, Issue27_ClosingWhileAStatementRunsEndsTheRunAfterIt)
{
    const QStringList sql{"do 1", ";", "create table t (n int)", ";", "create table u (n int)"};
    // The user reaches "中止(&A)" while the log handles events after the first statement.
    QTimer::singleShot(0, [] { Click("btnCancel"); });
    QString prompt;
    testsupport::AnswerWith(QStringLiteral("Yes"), &prompt);
    // The queued click is handled during the run, when the log lets events through after "do 1".
    // Statements already sent are not undone; the ones not yet sent are dropped.
    EXPECT_FALSE(TfrmDDLExec::ShowWindow(form, sql, false));
    TfrmDDLExec::WaitProc();
    EXPECT_TRUE(prompt.contains(QStringLiteral("処理を中断しますか？")));
    EXPECT_EQ(TfrmDDLExec::Current(), nullptr);
    EXPECT_TRUE(TfrmDDLExec::Stopped());
    EXPECT_TRUE(m_main->isEnabled());
    // Neither table exists, so the run ended between the first statement and the second.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'").arg(m_database)), "0");
}

// Statements that depend on each other (a definition replaced in two steps) are never left half
// done: a close asked for between them takes effect once they have run, or at their first failure.
TEST_F(DDLExecTest, Issue133_ClosingDuringADependentRunEndsItAfterTheLastStatementOrAFailure)
{
    const QStringList sql{"do 1", ";", "create table t (n int)", ";", "create table u (n int)"};
    QTimer::singleShot(0, [] { Click("btnCancel"); });
    QString prompt;
    testsupport::AnswerWith(QStringLiteral("Yes"), &prompt);
    // The same click as in the test before, but with dependent statements: the answer Yes is
    // remembered and both tables are still created. Nothing was left out, so Stopped is false.
    TfrmDDLExec::ShowWindow(form, sql, false, true);
    TfrmDDLExec::WaitProc();
    EXPECT_TRUE(prompt.contains(QStringLiteral("処理を中断しますか？")));
    EXPECT_FALSE(TfrmDDLExec::Stopped());
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'").arg(m_database)), "2");

    // Here a failure follows the request to close, and that ends the run at once. Table v is not
    // created, so the count stays at the 2 tables from the first half.
    const QStringList failing{"do 1", ";", "insert into nosuch values (1)", ";", "create table v (n int)"};
    QTimer::singleShot(0, [] { Click("btnCancel"); });
    testsupport::AnswerWith(QStringLiteral("Yes"));
    TfrmDDLExec::ShowWindow(form, failing, false, true);
    TfrmDDLExec::WaitProc();
    EXPECT_TRUE(TfrmDDLExec::Stopped());
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 1);
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'").arg(m_database)), "2");
    EXPECT_TRUE(m_main->isEnabled());
}

TEST_F(DDLExecTest, Issue27_ClosingAStoppedRunAsksAndNoKeepsTheWindow)
{
    const QStringList sql{"insert into nosuch values (1)", ";", "do 1"};
    EXPECT_FALSE(TfrmDDLExec::ShowWindow(form, sql, false));
    testsupport::AnswerWith(QStringLiteral("No"));
    TfrmDDLExec::Current()->close();
    // After No the window has to be there and visible, with its waiting statement kept. The second
    // close() asks again and therefore needs an answer of its own.
    ASSERT_NE(TfrmDDLExec::Current(), nullptr);
    EXPECT_TRUE(TfrmDDLExec::Current()->isVisible());
    testsupport::AnswerWith(QStringLiteral("Yes"));
    TfrmDDLExec::Current()->close();
    TfrmDDLExec::WaitProc();
    EXPECT_TRUE(TfrmDDLExec::Stopped());
}

TEST_F(DDLExecTest, Issue27_PreviewShowsOnlyUnderShowDDLAndSavesWithTheSqlExtension)
{
    G_Option.ShowDDL = false;
    QStringList empty;
    // With ShowDDL off the call agrees at once without opening a dialog, even for an empty list.
    // No answer is armed here, so a dialog would block the test.
    EXPECT_TRUE(TfrmDDLPreview::ShowWindow(empty, QString(), QString()));

    G_Option.ShowDDL = true;
    G_Option.Encoding = 2;
    QTemporaryDir dir;
    // Chosen without an extension on purpose of the check below, which opens the same name with
    // .sql added.
    const QString chosen = dir.filePath(QStringLiteral("out"));
    QStringList sql{"create table `表` (n int)", ";", "drop table x"};
    QString caption;
    QString saved;
    // Each answerer is armed just before the dialog it answers opens.
    testsupport::AnswerModal([&](QWidget* preview) {
        caption = preview->windowTitle();
        EXPECT_FALSE(Control<QCheckBox>(preview, "chkModifySource")->isVisible());
        EXPECT_TRUE(Control<TvlMemo>(preview, "txtLog")->isReadOnly());
        // Armed inside the outer answer because the click on btnSave blocks until the file dialog
        // has closed. The message box comes after that, so its answer is armed from within the
        // file dialog's turn.
        testsupport::AnswerModal([&](QWidget* files) {
            AnswerMessageBox(&saved);
            auto* dialog = qobject_cast<QFileDialog*>(files);
            ASSERT_NE(dialog, nullptr);
            testsupport::ChooseFile(dialog, chosen);
        });
        QTest::mouseClick(Control<QPushButton>(preview, "btnSave"), Qt::LeftButton);
        // Saving leaves the preview open. This click ends it and makes ShowWindow return true.
        QTest::mouseClick(Control<QPushButton>(preview, "btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(TfrmDDLPreview::ShowWindow(sql, QStringLiteral("db"), QStringLiteral("obj")));
    EXPECT_EQ(caption, QStringLiteral("db.obj のコンパイル"));
    EXPECT_TRUE(saved.contains(QStringLiteral("SQL文の保存が完了しました。")));
    QFile file(chosen + QStringLiteral(".sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Line ends as the SQL window writes its files.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("create table `表` (n int)\r\n;\r\ndrop table x\r\n"));
    // ShowWindow takes the list as a variable and could change it. Saving adds line ends to the
    // file, not to the statements that are to be run.
    EXPECT_EQ(sql, QStringList({"create table `表` (n int)", ";", "drop table x"}));

    testsupport::AnswerWith(QStringLiteral("btnCancel"));
    EXPECT_FALSE(TfrmDDLPreview::ShowWindow(sql, QString(), QStringLiteral("obj")));
}

TEST_F(DDLExecTest, Issue54_SemicolonLinesInsideQuotesEndNothingWithPreviewOnAndOff)
{
    // The session reads a backslash as a plain character: 'C:\' is a whole string here.
    form->ExecuteSQL(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview on" : "preview off");
        // Created anew in each round and dropped at its end, so the round with the preview on
        // starts from the same state as the one without.
        Admin(QStringLiteral("create table %1.t (n int)").arg(Quoted(m_database)));
        Admin(QStringLiteral("create table %1.victim (n int)").arg(Quoted(m_database)));
        // A comment spread over lines that are ";" alone; then a string whose last character is
        // a backslash, which ends it under this session's sql_mode.
        QStringList sql{"alter table t comment 'note", ";", "drop table victim", ";", "'", ";",
                              "alter table t modify n int comment 'C:\\'", ";", "do 1"};
        G_Option.ShowDDL = preview;
        if (preview)
            testsupport::AnswerWith(QStringLiteral("btnOK"));
        ASSERT_TRUE(TfrmDDLPreview::ShowWindow(sql, QString(), QStringLiteral("t")));
        // Three statements are expected from the nine lines. Cutting at the first ; line would
        // leave an open quote as one statement and "drop table victim" as the next, which would
        // really drop the table.
        EXPECT_TRUE(TfrmDDLExec::ShowWindow(form, sql, false));
        if (TfrmDDLExec::Current()) {  // stopped at a failure: closed, so that the test goes on
            testsupport::AnswerWith(QStringLiteral("Yes"));
            TfrmDDLExec::Current()->close();
        }
        TfrmDDLExec::WaitProc();
        EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
        // The table is still there, so the drop inside the comment was sent as text and not as a
        // statement.
        EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' "
                                            "and table_name = 'victim'").arg(m_database)), "1");
        // The comment has to arrive with its line breaks and ; lines intact: the lines between the
        // two quotes joined by LF, ending in a break because the closing quote stands on a line of
        // its own.
        EXPECT_EQ(AdminValue(QStringLiteral("select table_comment from information_schema.tables where table_schema = '%1' "
                                            "and table_name = 't'").arg(m_database)),
                  QStringLiteral("note\n;\ndrop table victim\n;\n"));
        // One backslash is stored. Were it read as an escape, the quote after it would not close
        // the string and the following ; would be swallowed by it.
        EXPECT_EQ(AdminValue(QStringLiteral("select column_comment from information_schema.columns where "
                                            "table_schema = '%1' and table_name = 't'").arg(m_database)),
                  QStringLiteral("C:\\"));
        Admin(QStringLiteral("drop table %1.t, %1.victim").arg(Quoted(m_database)));
    }
}
