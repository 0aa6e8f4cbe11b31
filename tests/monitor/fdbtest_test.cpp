/*
 * Drives the load-test window through its own controls against a live server and checks the
 * outcome from both sides: the window's log, grid and chart, and the server's tables and process
 * list. A case typically opens the window through the fixture, types commands, sets the options,
 * triggers actExec and waits until the log begins with the text of the expected end. Waiting runs
 * the event loop, which lets the window go on working meanwhile. The settings of a run also reach
 * the global G_DBTestOption, which outlasts the window, so a case should set the fields its result
 * depends on.
 */
#include "monitor/fdbtest.h"

#include "core/keyringtest.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "monitorwindowtest.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QValueAxis>

#include <cmath>

using testsupport::Control;

namespace {

// The load-test window opened from the main window's menu on a connection window of the scratch
// database; the users' statements work on tables of the second database.
class DBTestWindow : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        // Registered ahead of the base set-up, so the window class is known before the base
        // fixture does its own work.
        TfrmDBTest::Register();
        MonitorWindowTest::SetUp();
    }

    // Opens the connection window first, because the load test is started from the menu on top of
    // it. The result is null when the menu action produced no window, so callers assert on it
    // before use.
    TfrmDBTest* Open(const QString& User = QString(), const QString& Password = QString())
    {
        m_owner = OpenWindow(User, Password);
        auto* w = OpenFromMenu<TfrmDBTest>("actToolDBTest");
        if (w)
            m_window = w;
        return w;
    }

    // Types Text into the command cell of grid row Row (1-based) as a user does: a click on the
    // cell, the keys, and a click on the number column to end the edit.
    static void TypeCommand(TfrmDBTest* W, int Row, const QString& Text)
    {
        auto* grid = Control<TvlStringGrid>(W, "grdCommand");
        // The model does not count the heading row: grid row 1 is model row 0.
        const QRect cell = grid->visualRect(grid->model()->index(Row - 1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // A failed assertion leaves this helper only; the calling case carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->InplaceEditor() != nullptr; }, 5000));
        TvlInplaceEditor* editor = grid->InplaceEditor();
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        const QRect number = grid->visualRect(grid->model()->index(Row - 1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, number.center());
        ASSERT_EQ(grid->Cells(1, Row), Text);
    }
    // Sends key events instead of calling setText, so the field reacts as it does to a user. The
    // separate Delete empties the field even when Text is empty.
    static void TypeInto(QLineEdit* Edit, const QString& Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }
    // A click toggles the box, so it is sent only when the state differs. The point 4 pixels from
    // the left edge lands on the box itself, however wide the control is.
    static void SetIgnoreErrors(TfrmDBTest* W, bool On)
    {
        auto* box = Control<QCheckBox>(W, "chkError");
        if (box->isChecked() != On)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        ASSERT_EQ(box->isChecked(), On);
    }
    // The log shows the summary text, whose first line names the state of the run.
    static QString Log(TfrmDBTest* W) { return Control<QPlainTextEdit>(W, "txtLog")->toPlainText(); }
    // Compares the beginning of the log, so FirstLine must be the heading of the summary and not a
    // line further down. Returns false when the time runs out.
    static bool WaitForLog(TfrmDBTest* W, const QString& FirstLine, int TimeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return Log(W).startsWith(FirstLine); }, TimeoutMs);
    }
    // Runs the test, answering each message with OK; the messages shown, once the test has ended
    // as cancelled (empty when it did not).
    static QStringList RunUntilCancelled(TfrmDBTest* W)
    {
        QStringList shown;
        // Stays in place until the function returns, so messages that come up during the wait
        // below are answered as well.
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            shown << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Control<QAction>(W, "actExec")->trigger();
        if (!WaitForLog(W, QStringLiteral("負荷テストを中断しました。")))
            ADD_FAILURE() << Log(W).toStdString();
        return shown;
    }
    // Looks a series up by its displayed name; the result is null when the chart has none of that
    // name.
    static QLineSeries* Series(TfrmDBTest* W, const QString& Name)
    {
        for (QAbstractSeries* s : Control<QChartView>(W, "chtPerform")->chart()->series())
            if (s->name() == Name)
                return qobject_cast<QLineSeries*>(s);
        return nullptr;
    }
    // Gives each row as number, bar and command, for example "1|select 1". Row 0 is the heading
    // and is left out; the empty row at the end reads "|".
    static QStringList GridCommands(TfrmDBTest* W)
    {
        auto* grid = Control<TvlStringGrid>(W, "grdCommand");
        QStringList out;
        for (int r = 1; r < grid->RowCount(); ++r)
            out << grid->Cells(0, r) + u'|' + grid->Cells(1, r);
        return out;
    }
    /// Sessions of the server that run a statement containing Marker (this query excepted).
    int Running(const QString& Marker)
    {
        // arg() replaces just the %1, so a marker abc gives the pattern '%abc%'. The second
        // condition drops this query by the word processlist in its own text, which also contains
        // the marker.
        return AdminValue(QStringLiteral("select count(*) from information_schema.processlist where info like '%%1%' "
                                         "and info not like '%processlist%'")
                              .arg(Marker))
            .toInt();
    }
    // Counts idle sessions too, unlike Running, since it looks at the session's database and not
    // at its statement.
    int SessionsOn(const QString& Database)
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.processlist where db = '%1'")
                              .arg(Database))
            .toInt();
    }
    void CreateFixture()
    {
        // Column s records which command wrote a row, and u which account did.
        Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, s int, u varchar(200))")
                  .arg(Quoted(m_second)));
    }
    QString Table() const { return Quoted(m_second) + QStringLiteral(".t"); }

    TfrmObject* m_owner = nullptr;
    // Turns null when the window is destroyed, which lets a case wait for the closing without
    // touching a dead pointer.
    QPointer<TfrmDBTest> m_window;
};

}  // namespace

TEST_F(DBTestWindow, Issue77_TwentyUsersCompleteAndAFailingThirdRowShowsItsErrorAndCancels)
{
    CreateFixture();
    TfrmDBTest* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DB負荷テスト - ") + m_owner->DisplayName());
    EXPECT_FALSE(Control<QAction>(w, "actExec")->isEnabled()) << "nothing to run yet";
    TypeInto(Control<TvlNumEdit>(w, "txtSesCount"), QStringLiteral("20"));
    Control<QSpinBox>(w, "spnTime")->setValue(0);
    SetIgnoreErrors(w, true);
    // The first command ends in a semicolon and the others do not; both forms have to run.
    TypeCommand(w, 1, QStringLiteral("insert into %1 (s) values (1);").arg(Table()));
    TypeCommand(w, 2, QStringLiteral("select count(*) from %1").arg(Table()));
    TypeCommand(w, 3, QStringLiteral("insert into %1 (s) values (3)").arg(Table()));
    // Three commands and the new empty row make 4.
    EXPECT_EQ(GridCommands(w).size(), 4) << "typing into the last row adds an empty one";
    EXPECT_EQ(GridCommands(w).last(), QStringLiteral("|"));

    Control<QAction>(w, "actExec")->trigger();
    // The trigger returns while the users are still at work, so the locked grid can be observed
    // here.
    EXPECT_FALSE(Control<TvlStringGrid>(w, "grdCommand")->isEnabled()) << "the grid is fixed while the test runs";
    ASSERT_TRUE(WaitForLog(w, QStringLiteral("負荷テストが完了しました。"))) << Log(w).toStdString();
    EXPECT_TRUE(Log(w).contains(QStringLiteral("  うち処理完了数 : 20")));
    QLineSeries* done = Series(w, QStringLiteral("処理完了数"));
    ASSERT_NE(done, nullptr);
    // The line starts at the origin and ends at the number of users, 20.
    EXPECT_EQ(done->points().first(), QPointF(0, 0));
    EXPECT_EQ(done->points().last().y(), 20);
    EXPECT_FALSE(Series(w, QStringLiteral("ロック発生"))->isVisible());
    // The axes are labelled in whole numbers; their ticks stand on whole numbers too, so no two
    // labels read alike (a run of about a second once read "0 0 0 0 1").
    for (QAbstractAxis* axis : Control<QChartView>(w, "chtPerform")->chart()->axes()) {
        auto* values = qobject_cast<QValueAxis*>(axis);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->tickType(), QValueAxis::TicksDynamic);
        EXPECT_EQ(values->tickAnchor(), 0);
        EXPECT_GE(values->tickInterval(), 1);
        EXPECT_EQ(values->tickInterval(), std::floor(values->tickInterval()));
    }
    // Each of the 20 users runs each command once, so each value of s is found 20 times.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1 where s = 1").arg(Table())), QStringLiteral("20"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1 where s = 3").arg(Table())), QStringLiteral("20"));
    // Starting a run stores the typed number of users in the global options.
    EXPECT_EQ(G_DBTestOption.Session, 20);
    EXPECT_TRUE(Control<TvlStringGrid>(w, "grdCommand")->isEnabled());

    // Without エラーを無視する the first failure is shown once and ends the test as cancelled.
    TypeCommand(w, 3, QStringLiteral("insert into %1.nosuch values (3)").arg(Quoted(m_second)));
    SetIgnoreErrors(w, false);
    const QStringList shown = RunUntilCancelled(w);
    // Up to 20 users can fail on the same command, yet one message is expected.
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    // The number in the message is the grid row of the failing command, 3.
    EXPECT_EQ(shown[0], QStringLiteral("コマンドNO:3でエラーが発生しました。\r\nTable '%1.nosuch' doesn't exist").arg(m_second));
    EXPECT_FALSE(Control<QPushButton>(w, "btnCancel")->isEnabled());
    EXPECT_FALSE(G_DBTestOption.Error);
}

// A SELECT whose rows are read but not kept still fails when the server ends it after its first
// rows (the subquery finds two rows from the sixth row on).
TEST_F(DBTestWindow, Issue77_ASelectFailingAfterItsFirstRowsShowsItsError)
{
    TfrmDBTest* w = Open();
    ASSERT_NE(w, nullptr);
    TypeInto(Control<TvlNumEdit>(w, "txtSesCount"), QStringLiteral("3"));
    Control<QSpinBox>(w, "spnTime")->setValue(0);
    SetIgnoreErrors(w, false);
    // The seq_ tables come from MariaDB's sequence engine and need no creation. For seq 1 to 5 the
    // subquery is empty and gives null; at 6 it finds both 1 and 2 and the statement fails.
    TypeCommand(w, 1, QStringLiteral("select s.seq, (select t.seq from seq_1_to_2 t where s.seq > 5) from seq_1_to_10 s"));
    const QStringList shown = RunUntilCancelled(w);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("コマンドNO:1でエラーが発生しました。\r\nSubquery returns more than 1 row"));
}

TEST_F(DBTestWindow, Issue77_CancelEndsEveryRunningStatementAndClosingDuringATestLeavesNoSession)
{
    // Its own database in the marker: no other copy of this case can add to the count.
    const QString marker = QStringLiteral("vlm77_sleep_") + m_database;
    TfrmDBTest* w = Open();
    ASSERT_NE(w, nullptr);
    // The connection window may hold sessions on this database itself, so later counts are
    // compared with this number and not with 0.
    const int before = SessionsOn(m_database);
    TypeInto(Control<TvlNumEdit>(w, "txtSesCount"), QStringLiteral("8"));
    SetIgnoreErrors(w, false);
    // The marker travels as a second column, which puts it into the statement text that the
    // process list shows.
    TypeCommand(w, 1, QStringLiteral("select sleep(30), '%1'").arg(marker));

    Control<QAction>(w, "actExec")->trigger();
    // Cancelling before all 8 users are inside their statement would prove nothing about ending
    // running ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running(marker) == 8; }, 20000)) << Running(marker);
    // Left alone the statements sleep for 30 s: their end well before that is the cancel's doing.
    // How fast a cancel lands is a matter of speed, which a busy machine stretches.
    QTest::mouseClick(Control<QPushButton>(w, "btnCancel"), Qt::LeftButton);
    // The 15 second limit is half the length of the sleep, so statements that merely ran out
    // cannot satisfy it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running(marker) == 0; }, 15000)) << Running(marker) << " still run";
    EXPECT_TRUE(Log(w).startsWith(QStringLiteral("負荷テストを中断しました。"))) << Log(w).toStdString();
    // The killed statements are no error of the test: no message came (DialogAnswers would fail).
    EXPECT_TRUE(QTest::qWaitFor([&] { return SessionsOn(m_database) == before; }, 10000));

    // Closed while every user sleeps: the window goes, and so do the users' sessions.
    Control<QAction>(w, "actExec")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running(marker) == 8; }, 20000)) << Running(marker);
    // Measures from the request to close; the limit of 10 seconds stays well below the 30 the
    // statements would take.
    QElapsedTimer closing;
    closing.start();
    Control<QAction>(w, "actExit")->trigger();
    // Once this holds, w points to a destroyed window; the checks that follow ask the server only.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.isNull(); }, 10000));
    EXPECT_LT(closing.elapsed(), 10000) << "closing waited for the statements";
    EXPECT_TRUE(QTest::qWaitFor([&] { return SessionsOn(m_database) == before; }, 10000))
        << SessionsOn(m_database) << " sessions against " << before;
    EXPECT_EQ(Running(marker), 0);
}

TEST_F(DBTestWindow, Issue77_ScriptAndTraceFilesLoadAndTheCommandsAndPointsAreWrittenOut)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("a.sql"));
    // The extension is in capitals, and the file must still be read as a trace.
    const QString trace = dir.filePath(QStringLiteral("s.TRC"));
    {
        // The inner block closes the file, so its content is on disk before the window reads it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a\r\n;\r\n;\r\nb\r\n");
    }
    {
        QFile f(trace);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("=====================\nPARSING IN CURSOR #1\nselect 1\nEND OF STMT\n"
                "=====================\nPARSING IN CURSOR #2\nselect 2\nfrom dual\nEND OF STMT\n");
    }
    TfrmDBTest* w = Open();
    ASSERT_NE(w, nullptr);
    // The answering object has to exist before the action is triggered, because the file dialog is
    // handled while that call is still running.
    const auto load = [&](const QString& File) {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            auto* open = qobject_cast<QFileDialog*>(Dialog);
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->windowTitle(), QStringLiteral("ファイルを開く"));
            testsupport::ChooseFile(open, File);
        });
        Control<QAction>(w, "btnTrace")->trigger();
    };
    load(script);
    // The blank statement between the two separators takes no row.
    EXPECT_EQ(GridCommands(w), (QStringList{"1|a", "2|b", "|"}));
    // Read before the current row, the first.
    Control<TvlStringGrid>(w, "grdCommand")->FocusCell(1, 1);
    load(trace);
    // The two trace statements go in above a and b, which move to rows 3 and 4; the empty row
    // stays last.
    EXPECT_EQ(GridCommands(w), (QStringList{"1|select 1", "2|select 2\r\nfrom dual", "3|a", "4|b", "|"}));

    G_Option.FileDir = dir.path() + u'/';
    const QString out = dir.filePath(QStringLiteral("out.sql"));
    QStringList shown;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
                // Records the proposed file name before the choice replaces it, so the list below
                // also proves the order: dialog first, message second.
                shown << save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                testsupport::ChooseFile(save, out);
                return;
            }
            shown << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Control<QAction>(w, "mnuOutputScript")->trigger();
    }
    EXPECT_EQ(shown, (QStringList{"DBTEST.sql", QStringLiteral("スクリプトに出力しました。")}));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Each command is followed by its separator line, the last one included, and the empty grid
    // row writes nothing.
    EXPECT_EQ(written.readAll(), QByteArray("select 1\r\n;\r\nselect 2\r\nfrom dual\r\n;\r\na\r\n;\r\nb\r\n;\r\n"));

    // The spreadsheet holds the chart's points of a test.
    EXPECT_FALSE(Control<QAction>(w, "mnuOutputExcel")->isEnabled()) << "no test yet";
    auto* grid = Control<TvlStringGrid>(w, "grdCommand");
    // Two rows are the heading and one command row. Deleting row 1 again and again brings the grid
    // down to that.
    while (grid->RowCount() > 2) {
        grid->FocusCell(1, 1);
        Control<QAction>(w, "btnDelRow")->trigger();
    }
    // A statement of 1.5 seconds keeps the run going long enough for a measured point after the
    // origin.
    TypeCommand(w, 1, QStringLiteral("select sleep(1.5)"));
    TypeInto(Control<TvlNumEdit>(w, "txtSesCount"), QStringLiteral("3"));
    SetIgnoreErrors(w, true);
    Control<QAction>(w, "actExec")->trigger();
    ASSERT_TRUE(WaitForLog(w, QStringLiteral("負荷テストが完了しました。"))) << Log(w).toStdString();
    ASSERT_TRUE(Control<QAction>(w, "mnuOutputExcel")->isEnabled());
    G_Option.ExcelDir = dir.path() + u'/';
    const QString book = dir.filePath(QStringLiteral("points"));
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
                // The name is given without an extension; the export adds .xlsx, under which the
                // file is opened below.
                testsupport::ChooseFile(save, book);
                return;
            }
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Control<QAction>(w, "mnuOutputExcel")->trigger();
    }
    QProcess p;
    // Reads the workbook with openpyxl, independently of the code that wrote it, and prints a row
    // per line with tabs between the cells and nothing for an empty cell.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "for row in ws.iter_rows(values_only=True):\n"
                            "  print('\\t'.join('' if v is None else str(v) for v in row))\n"),
             book + QStringLiteral(".xlsx")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // A privileged owner adds the lock-wait column.
    const bool dba = m_owner->DBAMODE();
    QStringList expected{dba ? QStringLiteral("時間\t処理数\tロック発生") : QStringLiteral("時間\t処理数")};
    const QList<QPointF> done = Series(w, QStringLiteral("処理完了数"))->points();
    const QList<QPointF> lock = Series(w, QStringLiteral("ロック発生"))->points();
    // Uses one index for both series, so the lock series needs a point for each one of the
    // finished series. The origin (0, 0) becomes "0", a tab and "0", with the lock value behind it
    // for a privileged owner.
    for (int i = 0; i < done.size(); ++i)
        expected << QString::number(done[i].x()) + u'\t' + QString::number(done[i].y())
                        + (dba ? u'\t' + QString::number(lock[i].y()) : QString());
    // Three entries are the heading, the origin and one point; fewer would make the comparison
    // below say little.
    ASSERT_GE(expected.size(), 3) << "the origin and at least one measured point";
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), expected);
}

TEST_F(DBTestWindow, Issue77_AnAccountOfItsOwnRunsTheUsersAndItsPasswordGoesToTheKeyringOnly)
{
    // The password is read back from the keyring further down, so the case cannot do without one.
    VLM_REQUIRE_KEYRING();
    CreateFixture();
    const QString user = QStringLiteral("vlm77_") + m_database.right(8);
    const QString password = QStringLiteral("pw77 secret");
    Admin(QStringLiteral("create user '%1'@'localhost' identified by '%2'").arg(user, password));
    // Runs however the case is left, so an assertion that returns early does not leave the account
    // on the server.
    const auto drop = qScopeGuard([&] { Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(user)); });
    Admin(QStringLiteral("grant all on %1.* to '%2'@'localhost'").arg(Quoted(m_second), user));
    // The account needs the scratch database as well as the second one, which holds the table.
    Admin(QStringLiteral("grant all on %1.* to '%2'@'localhost'").arg(Quoted(m_database), user));

    TfrmDBTest* w = Open();
    ASSERT_NE(w, nullptr);
    auto* account = Control<TvlRadioGroup>(w, "rdoUserID");
    EXPECT_FALSE(Control<TvlStrEdit>(w, "txtUserID")->isEnabled());
    // Button 1 selects an account of its own, and the user field becomes usable only with it.
    QTest::mouseClick(account->Button(1), Qt::LeftButton, {}, QPoint(4, account->Button(1)->height() / 2));
    ASSERT_TRUE(Control<TvlStrEdit>(w, "txtUserID")->isEnabled());
    TypeInto(Control<TvlNumEdit>(w, "txtSesCount"), QStringLiteral("2"));
    TypeCommand(w, 1, QStringLiteral("insert into %1 (s, u) values (1, current_user())").arg(Table()));
    SetIgnoreErrors(w, true);
    QStringList shown;
    {
        // Three starts follow. The first stops at the missing user and the second at the missing
        // password; the third has both and runs.
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            shown << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Control<QAction>(w, "actExec")->trigger();
        TypeInto(Control<TvlStrEdit>(w, "txtUserID"), user);
        Control<QAction>(w, "actExec")->trigger();
        TypeInto(Control<TvlStrEdit>(w, "txtPassword"), password);
        Control<QAction>(w, "actExec")->trigger();
        ASSERT_TRUE(WaitForLog(w, QStringLiteral("負荷テストが完了しました。"))) << Log(w).toStdString();
    }
    // The exact list also shows that the successful third start raised no message.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ユーザーを入力して下さい。"), QStringLiteral("パスワードを入力して下さい。")}));
    // current_user() is evaluated in each user's own session, so a single distinct value means
    // that both logged on under the given account.
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(distinct u) from %1").arg(Table())),
              user + QStringLiteral("@localhost"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1").arg(Table())), QStringLiteral("2"));

    SaveOptions();
    QString kept;
    // Asks the store directly, without going through the option code that wrote the password.
    ASSERT_EQ(platform::SecretStore::read(C_REG_ROOT + QStringLiteral("\\DBTEST"), QStringLiteral("Password"), &kept),
              platform::SecretStore::Status::Ok);
    EXPECT_EQ(kept, password);
    QFile file(platform::SettingsStore::global().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains(user.toUtf8()));
    // Searching for the first part of the password would also catch it if it were stored cut off
    // or with its blank written differently.
    EXPECT_FALSE(stored.contains("pw77"));
    // The options are global and have just been saved. Clearing and saving them again keeps this
    // account out of later cases, and the first start above relies on an empty user.
    G_DBTestOption.UserId.clear();
    G_DBTestOption.Password.clear();
    SaveOptions();
}

// The connection's own account without a password: the users log on under its name, not as
// the anonymous account.
TEST_F(DBTestWindow, Issue77_CurrentAccountWithoutPasswordKeepsItsName)
{
    CreateFixture();
    const QString user = QStringLiteral("vlm77np_") + m_database.right(8);
    Admin(QStringLiteral("create user '%1'@'localhost'").arg(user));
    const auto drop = qScopeGuard([&] { Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(user)); });
    Admin(QStringLiteral("grant all on %1.* to '%2'@'localhost'").arg(Quoted(m_second), user));
    Admin(QStringLiteral("grant all on %1.* to '%2'@'localhost'").arg(Quoted(m_database), user));

    // The connection window itself logs on as the account without a password; the users are to
    // take over that name.
    TfrmDBTest* w = Open(user, QString());
    ASSERT_NE(w, nullptr);
    auto* account = Control<TvlRadioGroup>(w, "rdoUserID");
    // Selects the connection's account explicitly, because the choice could still be the other one
    // from an earlier run.
    QTest::mouseClick(account->Button(0), Qt::LeftButton, {}, QPoint(4, account->Button(0)->height() / 2));
    ASSERT_EQ(account->ItemIndex(), 0);
    TypeInto(Control<TvlNumEdit>(w, "txtSesCount"), QStringLiteral("3"));
    TypeCommand(w, 1, QStringLiteral("insert into %1 (s, u) values (1, current_user())").arg(Table()));
    SetIgnoreErrors(w, true);
    Control<QAction>(w, "actExec")->trigger();
    ASSERT_TRUE(WaitForLog(w, QStringLiteral("負荷テストが完了しました。"))) << Log(w).toStdString();
    // Puts count and account into one value: three rows under one name read "3 name@localhost". An
    // anonymous logon would leave a different name here.
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(count(*), ' ', group_concat(distinct u)) from %1").arg(Table())),
              QStringLiteral("3 ") + user + QStringLiteral("@localhost"));
}

// Sessions killed in the middle of a statement have not done their work: the summary and the
// chart count them apart from the finished ones (the killing is the server's own word).
TEST_F(DBTestWindow, Issue144_SessionsKilledMidStatementAreCountedAsFailed)
{
    CreateFixture();
    const QString marker = QStringLiteral("vlm144_sleep_") + m_database;
    TfrmDBTest* w = Open();
    ASSERT_NE(w, nullptr);
    TypeInto(Control<TvlNumEdit>(w, "txtSesCount"), QStringLiteral("10"));
    Control<QSpinBox>(w, "spnTime")->setValue(0);
    // Errors are ignored, so the lost sessions do not cancel the run and it can end as completed.
    SetIgnoreErrors(w, true);
    TypeCommand(w, 1, QStringLiteral("select sleep(60), '%1'").arg(marker));
    // A session that went on after being killed would give itself away by a row in the table.
    TypeCommand(w, 2, QStringLiteral("insert into %1 (s) values (2)").arg(Table()));

    Control<QAction>(w, "actExec")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running(marker) == 10; }, 20000)) << Running(marker);
    // Returns the session numbers as one comma-separated text, which is split below.
    const QString ids = AdminValue(QStringLiteral("select group_concat(id) from information_schema.processlist "
                                                  "where info like '%%1%' and info not like '%processlist%'")
                                       .arg(marker));
    // KILL CONNECTION ends the whole session, where KILL QUERY would end just the statement and
    // leave the user able to continue.
    for (const QString& id : ids.split(u','))
        Admin(QStringLiteral("KILL CONNECTION %1").arg(id));
    ASSERT_TRUE(WaitForLog(w, QStringLiteral("負荷テストが完了しました。"))) << Log(w).toStdString();
    // The server ends a killed session's thread in its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running(marker) == 0; }, 15000)) << Running(marker);
    // None of them reached its second command.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1").arg(Table())), QStringLiteral("0"));
    // The line break in the pattern fixes the end of the number, and it is there because the line
    // with the failures follows.
    EXPECT_TRUE(Log(w).contains(QStringLiteral("  うち処理完了数 : 0\n"))) << Log(w).toStdString();
    EXPECT_TRUE(Log(w).contains(QStringLiteral("  うち失敗数     : 10"))) << Log(w).toStdString();
    // The chart has to agree with the log: its line for finished users never leaves 0.
    EXPECT_EQ(Series(w, QStringLiteral("処理完了数"))->points().last().y(), 0);

    // A run that is left alone counts every session as finished, and none as failed.
    TypeCommand(w, 1, QStringLiteral("select 1"));
    // Row 2 still holds the insert, so this run executes both commands.
    Control<QAction>(w, "actExec")->trigger();
    ASSERT_TRUE(WaitForLog(w, QStringLiteral("負荷テストが完了しました。"))) << Log(w).toStdString();
    EXPECT_TRUE(Log(w).contains(QStringLiteral("  うち処理完了数 : 10\n"))) << Log(w).toStdString();
    // With no failure the line is left out altogether; it is not shown with a 0.
    EXPECT_FALSE(Log(w).contains(QStringLiteral("失敗数"))) << Log(w).toStdString();
    // The table was empty after the first run, so these 10 rows come from the second one, one for
    // each user.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1").arg(Table())), QStringLiteral("10"));
}
