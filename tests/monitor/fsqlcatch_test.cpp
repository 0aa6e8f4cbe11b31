/*
 * Checks the slow-log capture at two levels. The first tests compare generated SQL text with exact
 * strings and need no server; the later ones drive the capture window through its controls against
 * a sandbox server and read the effect back from the server's globals, the list, the clipboard and
 * a workbook. A window test opens the window from the menu, starts the capture, runs marked
 * statements in sessions of its own, waits until the log holds them and then refreshes the list.
 * The fixture saves the server's logging globals before a test and writes them back afterwards.
 */
#include "monitor/fsqlcatch.h"

#include "connections/fobjectfixture.h"
#include "core/monitorhooks.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "monitor/sqlcatchsql.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/passwordspellings.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlforms.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLocale>
#include <QProcess>
#include <QRadioButton>
#include <QSplitter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using testsupport::Control;

namespace {

// The columns of the statement list.
enum { colThread, colStart = 3, colQueryTime = 4, colCount = 8, colSQL = 9 };

// A decimal comma for the program's numbers while it lives.
struct CommaLocale {
    // Initialised before the constructor's body runs, so it holds the default locale that was in
    // force before the switch to German. The destructor puts that one back, even when a failed
    // assertion leaves the test early.
    QLocale saved;
    CommaLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~CommaLocale() { QLocale::setDefault(saved); }
};

}  // namespace

// ---- statements, without a server

TEST(SlowLogStatements, Issue75_NumbersInTheCLocaleAndTheStatementsOfStartAndStop)
{
    CommaLocale comma;
    // Proves that the comma locale is really in force. Without this check the comparisons below
    // would also pass under a locale with a decimal point and show nothing.
    ASSERT_EQ(QLocale().toString(0.5), QStringLiteral("0,5"));
    // Whole numbers come out without a fraction or an exponent, and trailing zeros are dropped.
    // 1.000001 needs seven significant digits: formatting with the usual six would turn it into 1.
    const struct {
        double value;
        const char* text;
    } numbers[] = {{0.5, "0.5"}, {10, "10"}, {0, "0"}, {1.000001, "1.000001"}, {2.25, "2.25"}, {3600, "3600"}};
    for (const auto& n : numbers)
        EXPECT_EQ(SqlNumber(n.value), QString::fromUtf8(n.text)) << n.value;

    // The whole list is compared, so the order counts: the destination, the two filters and the
    // threshold are set before slow_query_log=1 switches the log on. The first argument gives ON
    // for the admin statements, the second OFF for queries without an index.
    EXPECT_EQ(SlowLogStartSQL(true, false, 0.5),
              (QStringList{"set global log_output='TABLE';", "set global log_slow_admin_statements='ON';",
                           "set global log_queries_not_using_indexes='OFF';", "set global long_query_time=0.5;",
                           "set global slow_query_log=1;"}));

    // The settings as they were before a capture, in the text form the server reports. The option
    // for queries without an index stays at its default here, and the statement expected for it
    // says OFF.
    TTraceOption before;
    before.LogOutput = QStringLiteral("FILE,TABLE");
    before.LogAdminStatements = QStringLiteral("ON");
    // The threshold is parsed and written again rather than copied: 7.500000 goes in and
    // long_query_time=7.5 comes out.
    before.LogLongQueryTime = QStringLiteral("7.500000");
    before.SlowQueryLog = QStringLiteral("ON");
    // The part that both kinds of stop share. The log goes off first, so the destination and the
    // filters change while nothing is being written.
    const QStringList common{"set global slow_query_log=0;", "set global log_output='FILE,TABLE';",
                             "set global log_slow_admin_statements='ON';",
                             "set global log_queries_not_using_indexes='OFF';"};
    // Without a start of the window's own: the log off, long_query_time left as it is.
    EXPECT_EQ(SlowLogStopSQL(before, false, true), common);
    // After its own start: everything as it was, the log on again when it was on.
    EXPECT_EQ(SlowLogStopSQL(before, true, true),
              common + QStringList({"set global long_query_time=7.5;", "set global slow_query_log=1;"}));
    // With the log off beforehand, the closing slow_query_log=1 must be missing, since the first
    // statement has already left the log in its earlier state. The threshold is still put back.
    before.SlowQueryLog = QStringLiteral("OFF");
    EXPECT_EQ(SlowLogStopSQL(before, true, true), common + QStringList{"set global long_query_time=7.5;"});
    // A value read from the server is still a literal.
    before.LogOutput = QStringLiteral("x'\\");
    // The value is x, a quote and a backslash. The quote is doubled in both cases, while the third
    // argument decides about the backslash: doubled when true, single when false. MySQL reads a
    // backslash as an escape character unless the NO_BACKSLASH_ESCAPES mode is on, so the wrong
    // form would change the value or leave the literal open. Index 1 picks the log_output
    // statement.
    EXPECT_EQ(SlowLogStopSQL(before, false, true).value(1), QStringLiteral("set global log_output='x''\\\\';"));
    EXPECT_EQ(SlowLogStopSQL(before, false, false).value(1), QStringLiteral("set global log_output='x''\\';"));
}

TEST(SlowLogStatements, Issue75_ListingConditions)
{
    // Ten columns in the order of the list. The constant 1 as count fills the place that count(*)
    // takes in the summary, so both forms can be read by the same column numbers.
    const QString detail = QStringLiteral(
        "select thread_id, user_host, db, start_time, query_time, lock_time, rows_sent, rows_examined, 1 as count, "
        "sql_text from mysql.slow_log");
    // No sessions and no start moment means no where clause at all, not an empty one.
    EXPECT_EQ(SlowLogQuery(QStringLiteral("mysql.slow_log"), false, {}, std::nullopt), detail);
    // Only numbers become part of the statement.
    EXPECT_EQ(SlowLogQuery(QStringLiteral("mysql.slow_log"), false, {"12", " 7 ", "1) or (1", "+3", ""}, std::nullopt),
              detail + QStringLiteral(" where thread_id in (12, 7)"));
    // The start moment below must come out with fixed separators and padded digits under this
    // locale too, because str_to_date reads it back with a fixed format.
    CommaLocale comma;
    const QDateTime from(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(SlowLogQuery(QStringLiteral("mysql.slow_log"), false, {"12"}, from),
              detail + QStringLiteral(" where thread_id in (12) and start_time >= "
                                      "str_to_date('2026/03/04 05:06:07','%Y/%m/%d %H:%i:%s')"));
    // In the grouped form the start condition stands before group by, so only executions from that
    // moment on enter the averages and the count. Rows are joined by database and statement text,
    // and the sessions and users that ran them are collected into comma separated lists.
    EXPECT_EQ(SlowLogQuery(QStringLiteral("t"), true, {}, from),
              QStringLiteral("select group_concat(distinct thread_id order by thread_id separator ', '), "
                             "group_concat(distinct user_host order by user_host separator ', '), db, max(start_time), "
                             "avg(time_to_sec(query_time)), avg(time_to_sec(lock_time)), avg(rows_sent), "
                             "avg(rows_examined), count(*), sql_text from t where start_time >= "
                             "str_to_date('2026/03/04 05:06:07','%Y/%m/%d %H:%i:%s') group by db, sql_text"));
    // The second argument drops the filter on the server's own threads. The comparison is exact
    // down to the two blanks before order by, which stay when the condition is left out.
    EXPECT_EQ(SlowLogSessionSQL(true, false),
              QStringLiteral("select id, user, db, host, command, state from information_schema.processlist "
                             "where user not in ('system user', 'event_scheduler')  order by 1"));
    EXPECT_EQ(SlowLogSessionSQL(true, true),
              QStringLiteral("select id, user, db, host, command, state from information_schema.processlist  order by 1"));
}

// ---- the window against the sandbox

namespace {

// The order matters in two places: TearDown quotes only the entry at index 0, the one text value,
// and tests compare the joined values by position, as in TABLE 0.5 1 1 0.
const char* const C_GLOBALS[] = {"log_output", "long_query_time", "slow_query_log", "log_slow_admin_statements",
                                 "log_queries_not_using_indexes"};

// Gives each test the main window, a second database, a random marker and helpers that work the
// capture window as a user would. The helpers split into those that act on the server (Session,
// Run, WaitLogged) and those that act on the window (StartCapture, SetSummary, Show, ClickRow).
// Helpers with fatal assertions return void, as GoogleTest requires, and such an assertion ends
// only the helper, not the test that called it.
class SlowLogWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // As the program does at start, before the main window is made: its command follows.
        TfrmSQLCatch::Register();
        // The hook is global to the program, so it is saved and emptied here and put back in
        // TearDown. A test may install a function that refers to its own local variables, which
        // must not stay behind for the next test.
        m_adviser = G_ShowIndexAdviser;
        G_ShowIndexAdviser = nullptr;
        ObjectWindowTest::SetUp();
        // A fatal failure or a skip in the base class does not end this method by itself.
        // Returning here leaves m_saved empty, and TearDown then leaves the server's globals
        // alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Read before the main window is shown, so that TearDown has the full set even if one of
        // the next steps fails.
        m_saved = Globals();
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_second = m_database + QStringLiteral("_2");
        CreateDatabase(m_second);
        // Eight hexadecimal digits padded with zeros, so 0xab12 gives vlm75_0000ab12.
        // mysql.slow_log is shared by the whole server, and the marker is how a test tells its own
        // statements from other entries.
        m_marker = QStringLiteral("vlm75_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    }
    void TearDown() override
    {
        // A plan window reads the tables inside its connection's transaction: its metadata
        // locks would hold the fixture's drop of the databases for ever.
        if (m_main)
            CloseConnectionWindows();
        // The server's logging goes back to what it was whatever the test did.
        if (m_saved.size() == int(std::size(C_GLOBALS))) {
            // The log is off while its destination and threshold are written back. The loop
            // follows C_GLOBALS, so slow_query_log gets its saved value only after those two.
            Admin(QStringLiteral("set global slow_query_log=0"));
            for (int i = 0; i < m_saved.size(); ++i) {
                // log_output is text and needs quotes; the other four are read as numbers and go
                // in bare.
                const bool number = i != 0;
                Admin(QStringLiteral("set global %1=%2")
                          .arg(QLatin1String(C_GLOBALS[i]), number ? m_saved[i] : QLatin1Char('\'') + m_saved[i] + u'\''));
            }
        }
        G_ShowIndexAdviser = m_adviser;
        ObjectWindowTest::TearDown();
    }
    QStringList Globals()
    {
        // One select for each name keeps the result in the order of C_GLOBALS, which TearDown and
        // the joined comparisons rely on.
        QStringList out;
        for (const char* name : C_GLOBALS)
            out << AdminValue(QStringLiteral("select @@global.%1").arg(QLatin1String(name)));
        return out;
    }
    TfrmSQLCatch* OpenFromMenu()
    {
        // Goes through the menu command rather than a constructor, so that the command's wiring is
        // tested too. The window is then searched among the open forms; nullptr means that none
        // appeared, which the tests check before they use it.
        QAction* action = Control<QAction>(m_main.get(), "actViewSQLCatch");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        // Laid out, as a user sees it before the first click.
        QApplication::processEvents();
        for (TvlForm* f : TvlForm::OpenForms())
            if (auto* w = qobject_cast<TfrmSQLCatch*>(f))
                return w;
        return nullptr;
    }
    // Opens a further connection with its own thread id and the second database as its default;
    // the caller owns it. Tests call it after StartCapture, because a session takes
    // long_query_time from the global value when it connects and does not follow later changes.
    std::unique_ptr<db::Connection> Session()
    {
        db::ConnectParams params;
        params.socket = m_server.socket;
        params.user = m_server.user;
        params.password = m_server.password;
        params.database = m_second;
        auto c = std::make_unique<db::Connection>();
        c->open(params);
        return c;
    }
    static void Run(db::Connection& C, const QString& SQL) { db::Query(C, SQL).open(); }
    /// The server writes a statement to its log after the client has its result: waits until the
    /// log holds SQL as C ran it, Times times. The query gives the text in hexadecimal, so that it
    /// does not carry the marker itself.
    void WaitLogged(db::Connection& C, const QString& SQL, int Times = 1)
    {
        // The thread id keeps the same text run by another session from counting. The statement is
        // compared whole, so a line break or a tab in it has to match as well; in hexadecimal,
        // select would read 73656c656374.
        const QString logged = QStringLiteral("select count(*) from mysql.slow_log where thread_id = %1 and "
                                              "sql_text = convert(unhex('%2') using utf8mb4)")
                                   .arg(C.threadId())
                                   .arg(QString::fromLatin1(SQL.toUtf8().toHex()));
        // Polls for up to a minute and keeps handling events meanwhile. At least Times is enough,
        // since the log may already hold further runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return AdminValue(logged).toInt() >= Times; }, 60000))
            << "not logged " << Times << " times: " << SQL.toStdString();
    }
    /// Triggers Action and answers every message with OK; their texts.
    static QStringList Press(QAction* Action)
    {
        // Must exist before the trigger: a modal message keeps trigger() from returning until
        // something answers it. The collected texts let a caller demand one certain message, or
        // none.
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        EXPECT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        Action->trigger();
        return answers.Texts;
    }
    /// Starts the capture from the window with Seconds typed as the threshold.
    void StartCapture(TfrmSQLCatch* W, const QString& Seconds)
    {
        // Types the threshold key by key, so the field's own input handling takes part, also under
        // a decimal comma. A threshold of 0 makes the server log statements however short they
        // are.
        auto* edit = Control<TvlNumEdit>(W, "txtLongQueryTime");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, Seconds);
        EXPECT_EQ(Press(Control<QAction>(W, "actStartTrace")), QStringList{QStringLiteral("トレースを開始しました。")});
    }
    void SetSummary(TfrmSQLCatch* W, bool On)
    {
        // Clicks only when the state differs, since a click toggles. The point lies 4 pixels from
        // the left edge, on the indicator: QCheckBox ignores clicks beside its indicator and text,
        // and the middle of a wide box can lie there.
        auto* box = Control<QCheckBox>(W, "chkSummary");
        if (box->isChecked() != On)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        ASSERT_EQ(box->isChecked(), On);
    }
    /// 表示, then the statement rows that carry Marker.
    QList<QTreeWidgetItem*> Show(TfrmSQLCatch* W, const QString& Marker)
    {
        // A refresh is expected to finish without a message. The items returned belong to the
        // list, so the tests take the result of each Show anew instead of keeping items from an
        // earlier one.
        EXPECT_TRUE(Press(Control<QAction>(W, "actRefresh")).isEmpty());
        return Rows(W, Marker);
    }
    static QList<QTreeWidgetItem*> Rows(TfrmSQLCatch* W, const QString& Marker)
    {
        auto* list = Control<TvlListView>(W, "lstTrace");
        QList<QTreeWidgetItem*> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(colSQL).contains(Marker))
                out << list->topLevelItem(i);
        return out;
    }
    static void ClickRow(TvlListView* List, QTreeWidgetItem* Item)
    {
        ASSERT_NE(Item, nullptr);
        // Scrolling comes first because visualItemRect gives viewport coordinates; for a row
        // outside the visible part the click would land nowhere.
        List->scrollToItem(Item);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Item).center());
    }

    // The globals in the order of C_GLOBALS, or empty when SetUp ended before reading them.
    QStringList m_saved;
    QString m_second;
    QString m_marker;
    std::function<void(IConnectionWindow*, const QString&)> m_adviser;
};

}  // namespace

TEST_F(SlowLogWindowTest, Issue75_StartUnderADecimalCommaListsAndStopRestoresTheSettingsBeforeStart)
{
    CommaLocale comma;
    OpenWindow();
    TfrmSQLCatch* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("SQLキャッチ - ") + TvlListWindow::CaptionFor(QString(), w->OwnerForm()));
    EXPECT_EQ(Control<TvlNumEdit>(w, "txtLongQueryTime")->text(), w->TraceOption().LogLongQueryTime);

    // The server's settings change after the window read them, the slow log already on.
    Admin(QStringLiteral("set global log_output='FILE,TABLE', long_query_time=7.25, slow_query_log=1, "
                         "log_slow_admin_statements='OFF', log_queries_not_using_indexes='ON'"));
    // Taken after the change above, so it differs from what the window read when it opened. The
    // stop at the end must bring back these values and not the older ones.
    const QStringList before = Globals();

    auto* admin = Control<QCheckBox>(w, "chkLogSlowAdminStatements");
    auto* noIndex = Control<QCheckBox>(w, "chkLogQueriesNotUsingIndexes");
    // Both boxes are set to the opposite of the server's present values, so the check after the
    // start shows that the window's choices reached the server.
    for (auto [box, on] : {std::pair{admin, true}, std::pair{noIndex, false}})
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    StartCapture(w, QStringLiteral("0.5"));
    // In the order of C_GLOBALS: output to the table, threshold 0.5, log on, admin statements on,
    // queries without an index off.
    EXPECT_EQ(Globals().join(u' ').toStdString(), "TABLE 0.5 1 1 0");

    std::unique_ptr<db::Connection> other = Session();
    // Each run sleeps 0.6 seconds and so passes the threshold of 0.5. The two texts are identical,
    // which gives two rows in the detail list and one row with count 2 in the summary.
    for (int i = 0; i < 2; ++i)
        Run(*other, QStringLiteral("select sleep(0.6), '%1'").arg(m_marker));
    WaitLogged(*other, QStringLiteral("select sleep(0.6), '%1'").arg(m_marker), 2);

    SetSummary(w, false);
    QList<QTreeWidgetItem*> rows = Show(w, m_marker);
    ASSERT_EQ(rows.size(), 2);
    for (QTreeWidgetItem* row : rows) {
        EXPECT_EQ(row->text(colThread), QString::number(other->threadId()));
        EXPECT_FALSE(row->text(colStart).isEmpty());
        EXPECT_TRUE(row->text(colQueryTime).startsWith(QStringLiteral("00:00:0"))) << row->text(colQueryTime).toStdString();
        EXPECT_EQ(row->text(colCount), QStringLiteral("1"));
    }
    SetSummary(w, true);
    rows = Show(w, m_marker);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(colCount), QStringLiteral("2"));
    // The summary shows the last start of the statement.
    EXPECT_FALSE(rows[0]->text(colStart).isEmpty());
    const double seconds = rows[0]->text(colQueryTime).toDouble();
    EXPECT_GE(seconds, 0.6) << rows[0]->text(colQueryTime).toStdString();
    EXPECT_LT(seconds, 60);

    EXPECT_EQ(Press(Control<QAction>(w, "actEndTrace")), QStringList{QStringLiteral("トレースを終了しました。")});
    EXPECT_EQ(Globals().join(u' ').toStdString(), before.join(u' ').toStdString());
}

// Runs the grouped query on two known rows. 00:01:30 is 90 seconds and 00:01:30.5 is 90.5, so the
// average must be 90.25. Averaging the TIME values directly would use their numeric form, 130 and
// 130.5, and give 130.25.
TEST_F(SlowLogWindowTest, Issue75_GroupedTimesAreAveragedInSeconds)
{
    const QString table = Quoted(m_second) + QStringLiteral(".slow_log");
    // A copy with the log's structure holds just the two rows inserted below, whatever the server
    // logs meanwhile.
    Admin(QStringLiteral("create table %1 like mysql.slow_log").arg(table));
    for (const char* time : {"00:01:30", "00:01:30.5"})
        Admin(QStringLiteral("insert into %1 values (now(6), 'u@h', '%2', '00:00:01', 1, 2, 'd', 0, 0, 1, 'select 1', 9, 0)")
                  .arg(table, QLatin1String(time)));
    std::unique_ptr<db::DataSet> data = db::Query(m_admin, SlowLogQuery(table, true, {}, std::nullopt)).open();
    ASSERT_EQ(data->recordCount(), 1);
    // The positions of the list's columns: 4 is the query time, 5 the lock time and 8 the count.
    EXPECT_DOUBLE_EQ(data->value(0, 4).toDouble(), 90.25);
    EXPECT_DOUBLE_EQ(data->value(0, 5).toDouble(), 1);
    EXPECT_EQ(data->value(0, 8).toInt(), 2);
}

TEST_F(SlowLogWindowTest, Issue75_ChosenSessionsStartMomentAndEscWhileLoading)
{
    OpenWindow();
    TfrmSQLCatch* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartCapture(w, QStringLiteral("0"));
    SetSummary(w, false);
    std::unique_ptr<db::Connection> a = Session();
    std::unique_ptr<db::Connection> b = Session();
    Run(*a, QStringLiteral("select '%1_a'").arg(m_marker));
    Run(*b, QStringLiteral("select '%1_b'").arg(m_marker));
    WaitLogged(*a, QStringLiteral("select '%1_a'").arg(m_marker));
    WaitLogged(*b, QStringLiteral("select '%1_b'").arg(m_marker));

    // 指定セッション without a check lists every session's statements.
    QTest::mouseClick(Control<QRadioButton>(w, "rdoTraceModeChosen"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(Show(w, m_marker).size(), 2);
    auto* sessions = Control<TvlListView>(w, "lstSession");
    // Searched after the refresh above, because a refresh also reloads the session list.
    QTreeWidgetItem* rowA = nullptr;
    for (int i = 0; i < sessions->topLevelItemCount(); ++i)
        if (sessions->topLevelItem(i)->text(0) == QString::number(a->threadId()))
            rowA = sessions->topLevelItem(i);
    // A click on the row's first column, where its check box is, and the space bar.
    ASSERT_NE(rowA, nullptr);
    sessions->scrollToItem(rowA);
    // The click is there to make the row current; the space bar then toggles its box. If the click
    // toggled it as well, the box would end unchecked and the next assertion would fail.
    QTest::mouseClick(sessions->viewport(), Qt::LeftButton, {},
                      QPoint(sessions->columnViewportPosition(0) + 40, sessions->visualItemRect(rowA).center().y()));
    QTest::keyClick(sessions, Qt::Key_Space);
    ASSERT_EQ(rowA->checkState(0), Qt::Checked);
    QList<QTreeWidgetItem*> rows = Show(w, m_marker);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->text(colSQL).endsWith(QStringLiteral("_a'")));
    // The check survives the reload of the session list; back to every session.
    QTest::mouseClick(Control<QRadioButton>(w, "rdoTraceModeAll"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(Show(w, m_marker).size(), 2);

    // A start moment hides what started before it.
    const QDateTime mark = QDateTime::fromString(AdminValue(QStringLiteral("select cast(now() as char)")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(mark.isValid());
    // The moment comes from the server's clock in whole seconds, and one second is added. If the
    // earlier statements ran at 10:00:05.9, the mark is 10:00:05 and the start 10:00:06, so they
    // fall before it. The wait below lets the server reach that second before the next statement
    // runs, which therefore falls after it.
    const QDateTime from = mark.addSecs(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AdminValue(QStringLiteral("select now() >= '%1'").arg(from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))) == QLatin1String("1"); }, 5000));
    Run(*b, QStringLiteral("select '%1_c'").arg(m_marker));
    WaitLogged(*b, QStringLiteral("select '%1_c'").arg(m_marker));
    Control<QDateEdit>(w, "dtpFromDate")->setDate(from.date());
    Control<QTimeEdit>(w, "dtpFromTime")->setTime(from.time());
    rows = Show(w, m_marker);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->text(colSQL).endsWith(QStringLiteral("_c'")));

    // Esc while the list loads keeps the rows read so far.
    for (int i = 0; i < 2500; ++i)
        Run(*b, QStringLiteral("select '%1_e'").arg(m_marker));
    WaitLogged(*b, QStringLiteral("select '%1_e'").arg(m_marker), 2500);
    auto* list = Control<TvlListView>(w, "lstTrace");
    // The key counts only while one of the program's windows is active, as when a user presses it.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    list->setFocus();
    QStringList texts;
    {
        // Answers the message about the interruption, which appears inside the trigger. The timer
        // is set before the trigger as well, since control does not come back until the loading
        // has ended.
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        // The key comes once the loading runs: the first look for it runs the timer.
        QTimer::singleShot(0, list, [list] { QTest::keyClick(list, Qt::Key_Escape); });
        Control<QAction>(w, "actRefresh")->trigger();
        texts = answers.Texts;
    }
    EXPECT_EQ(texts, QStringList{QStringLiteral("処理を中断します。")});
    EXPECT_GT(list->topLevelItemCount(), 0);
    // The rows kept show their statements once the reading has stopped.
    const qsizetype kept = Rows(w, m_marker + QStringLiteral("_e")).size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 2500);
}

TEST_F(SlowLogWindowTest, Issue75_PlanAdviserCopyAndOutputs)
{
    Admin(QStringLiteral("create table %1.t75 (a int primary key, b int)").arg(Quoted(m_second)));
    OpenWindow();
    TfrmSQLCatch* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartCapture(w, QStringLiteral("0"));
    // The CR LF inside the statement matters later: the list, the adviser, the SQL copy and the
    // SQL window must keep it, while the clipboard rows and the workbook must turn it into one
    // blank.
    const QString statement =
        QStringLiteral("select b, '%1' from %2.t75\r\nwhere b = 1").arg(m_marker, Quoted(m_second));
    std::unique_ptr<db::Connection> other = Session();
    Run(*other, statement);
    WaitLogged(*other, statement);
    QList<QTreeWidgetItem*> rows = Show(w, m_marker);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(colSQL), statement);
    auto* list = Control<TvlListView>(w, "lstTrace");
    ClickRow(list, rows[0]);

    // Without an adviser in the program its command stays off; with one it gets the statement.
    QAction* adviser = Control<QAction>(w, "actIndexAdviser");
    EXPECT_FALSE(adviser->isEnabled());
    QList<QPair<IConnectionWindow*, QString>> handed;
    // Records what the command hands over. The list is refreshed and the row clicked again
    // afterwards, so that the command's state is worked out with the adviser present.
    G_ShowIndexAdviser = [&](IConnectionWindow* Owner, const QString& Sql) { handed.append({Owner, Sql}); };
    rows = Show(w, m_marker);
    ASSERT_EQ(rows.size(), 1);
    ClickRow(list, rows[0]);
    // On failure the message prints the viewport's height, the row's position and the splitter's
    // sizes, which show whether the row was out of the click's reach.
    ASSERT_TRUE(rows[0]->isSelected()) << list->viewport()->height() << " " << list->visualItemRect(rows[0]).y() << " "
                                       << Control<QSplitter>(w, "spl1")->sizes().value(0) << " "
                                       << Control<QSplitter>(w, "spl1")->sizes().value(1) << " "
                                       << Control<QWidget>(w, "pnlSession")->minimumSizeHint().height();
    ASSERT_TRUE(adviser->isEnabled());
    adviser->trigger();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].first, w->OwnerForm());
    EXPECT_EQ(handed[0].second, statement);

    Control<QAction>(w, "actSQLCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), statement);

    // A double click opens an SQL window showing the statement's plan.
    {
        // An unexpected message would otherwise block the test for ever; here it is answered, and
        // its text then fails the check.
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows[0]).center());
        EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join(u'\n').toStdString();
    }
    TfrmSQL* sql = nullptr;
    for (TvlForm* f : TvlForm::OpenForms())
        if (auto* s = qobject_cast<TfrmSQL*>(f))
            sql = s;
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->Editor()->text(), statement);
    auto* plan = Control<QTreeWidget>(sql, "lstPlan");
    EXPECT_TRUE(plan->isVisible());
    // The plan is a tree, so the search for the table's name goes through all levels, in column 1.
    EXPECT_FALSE(plan->findItems(QStringLiteral("t75"), Qt::MatchContains | Qt::MatchRecursive, 1).isEmpty());
    sql->parentWidget()->close();

    // The clipboard: no header line, the line break of the statement as one blank.
    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    G_Option.PasteColumn = 0;
    Control<QAction>(w, "actCopy")->trigger();
    const QString text = QApplication::clipboard()->text();
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One line for each row: a CR LF left inside a statement would add a line and break the
    // equality.
    ASSERT_EQ(lines.size(), list->topLevelItemCount());
    EXPECT_FALSE(text.contains(QStringLiteral("ｾｯｼｮﾝID")));
    QString flat = statement;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // The statement is the last column, so it stands between a tab and the line's end.
    EXPECT_TRUE(text.contains(u'\t' + flat + QStringLiteral("\r\n"))) << text.toStdString();

    // The workbook: the captions in row 1, the statement on one line.
    QTemporaryDir dir;
    G_Option.ExcelDir = dir.path() + u'/';
    const QString file = dir.path() + QStringLiteral("/catch.xlsx");
    {
        // Two kinds of dialog can come up during the export: the file dialog gets the path in the
        // temporary directory, anything else gets OK.
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
                testsupport::ChooseFile(save, file);
                return;
            }
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Control<QAction>(w, "actExcel")->trigger();
    }
    QProcess p;
    // Reads the workbook with a library independent of the program and prints each row with its
    // cells joined by a bar, empty cells as empty text. An empty cell thus keeps its place in the
    // comparison of the captions.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "for row in ws.iter_rows(values_only=True):\n"
                            "  print('|'.join('' if v is None else str(v) for v in row))\n"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList sheet = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_EQ(sheet[0], QStringLiteral("ｾｯｼｮﾝID|USER_HOST|DB|START_TIME|QUERY_TIME|LOCK_TIME|ROWS_SENT|ROWS_EXAMINED|COUNT|SQL"));
    EXPECT_EQ(sheet.size(), list->topLevelItemCount() + 1);
    // Exactly one line ends in the flattened statement. A line break kept in the cell would split
    // the printed row and leave no match.
    EXPECT_EQ(sheet.filter(u'|' + flat).size(), 1) << sheet.join(u'\n').toStdString();
}

TEST_F(SlowLogWindowTest, Issue137_SummaryJoinsSessionsShowsTheLastStartAndTheClipboardKeepsOneLinePerRow)
{
    OpenWindow();
    TfrmSQLCatch* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartCapture(w, QStringLiteral("0"));
    // The same statements from three sessions, their lines ended by LF alone and by CR alone.
    const QStringList statements{QStringLiteral("select '%1_lf',\n 1").arg(m_marker),
                                 QStringLiteral("select '%1_cr',\r 2").arg(m_marker)};
    QStringList threads;
    std::vector<std::unique_ptr<db::Connection>> sessions;
    for (int i = 0; i < 3; ++i) {
        sessions.push_back(Session());
        threads << QString::number(sessions.back()->threadId());
        for (const QString& sql : statements)
            Run(*sessions.back(), sql);
    }
    threads.sort();

    // Each execution on its own row first: the starts the summary is to show.
    SetSummary(w, false);
    // The start times of the single executions, keyed by statement text. The summary row of the
    // same text is later compared with them.
    QHash<QString, QStringList> starts;
    for (QTreeWidgetItem* row : Show(w, m_marker))
        starts[row->text(colSQL)] << row->text(colStart);
    ASSERT_EQ(starts.size(), 2);
    SetSummary(w, true);
    const QList<QTreeWidgetItem*> rows = Show(w, m_marker);
    ASSERT_EQ(rows.size(), 2);
    for (QTreeWidgetItem* row : rows) {
        SCOPED_TRACE(row->text(colSQL).toStdString());
        ASSERT_TRUE(statements.contains(row->text(colSQL)));
        EXPECT_EQ(row->text(colCount), QStringLiteral("3"));
        QStringList shown = row->text(colThread).split(QStringLiteral(", "));
        // Ids are ordered as numbers, because as text 10 would come before 9. Both sides are
        // sorted the same way, so the check is about which sessions are named and not about their
        // order in the cell.
        std::sort(shown.begin(), shown.end(), [](const QString& A, const QString& B) { return A.toULongLong() < B.toULongLong(); });
        QStringList expected = threads;
        std::sort(expected.begin(), expected.end(), [](const QString& A, const QString& B) { return A.toULongLong() < B.toULongLong(); });
        EXPECT_EQ(shown, expected);
        QStringList own = starts.value(row->text(colSQL));
        ASSERT_EQ(own.size(), 3);
        // Sorting as text puts the latest start last as long as the display runs from the larger
        // units to the smaller in fixed widths. max(start_time) in the grouped query must give
        // that one.
        std::sort(own.begin(), own.end());
        EXPECT_EQ(row->text(colStart), own.last());
    }

    // The clipboard: one line per row, whatever line breaks the statements hold.
    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    G_Option.PasteColumn = 0;
    auto* list = Control<TvlListView>(w, "lstTrace");
    Control<QAction>(w, "actCopy")->trigger();
    QString text = QApplication::clipboard()->text();
    // Each row ends in one CR LF. Once these are removed, a CR or LF still in the text can only
    // come from inside a statement.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), list->topLevelItemCount());
    text.remove(QStringLiteral("\r\n"));
    EXPECT_FALSE(text.contains(u'\n') || text.contains(u'\r')) << text.toStdString();
    // The two blanks are right: one replaces the line break, the other already followed it in the
    // statement.
    EXPECT_TRUE(text.contains(QStringLiteral("select '%1_lf',  1").arg(m_marker))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("select '%1_cr',  2").arg(m_marker))) << text.toStdString();
}

namespace {

// The statement rows of one session.
QStringList SessionStatements(TfrmSQLCatch* W, qulonglong Thread)
{
    // Compares the whole cell with one id, so it is meant for the list without the summary: a
    // summary cell joining sessions, such as 12, 15, matches neither of them.
    auto* list = Control<TvlListView>(W, "lstTrace");
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(colThread) == QString::number(Thread))
            out << list->topLevelItem(i)->text(colSQL);
    return out;
}

// The fields of each line of Text as a spreadsheet's reader splits them: Python's csv module.
QList<QStringList> SpreadsheetFields(const QString& Text, QChar Separator)
{
    // The script cuts the text at CR LF, drops the empty piece after the last one and lets the csv
    // reader take the lines apart. A quoted field such as "x,y" thus comes back as the one field
    // x,y. The result travels as JSON, which keeps tabs, commas and quotes inside a field distinct
    // from the borders between fields.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,csv,json\n"
                            "print(json.dumps(list(csv.reader(sys.stdin.read().split('\\r\\n')[:-1], delimiter=sys.argv[1]))))\n"),
             QString(Separator)});
    EXPECT_TRUE(p.waitForStarted(60000));
    p.write(Text.toUtf8());
    // The script reads its input to the end before it prints, so without closing the channel it
    // would wait until the timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    const QByteArray out = p.readAllStandardOutput();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    // A parse error is reported here and gives an empty result, which the caller's check of the
    // line count then catches too.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    for (const QJsonValue& row : doc.array()) {
        QStringList fields;
        for (const QJsonValue& f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

}  // namespace

// Another session's password statements, in every spelling the statement history masks, never
// reach the list, its clipboard output or its workbook in clear; the history's own table is
// the judge of what is shown. A statement holding a tab, a comma or a double quote keeps its ten
// columns and its text in the clipboard output, as a spreadsheet reads it.
TEST_F(SlowLogWindowTest, Issue147_OtherSessionsPasswordsAreMaskedAndAStatementKeepsItsColumns)
{
    const QString user = QStringLiteral("vlm147_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    Admin(QStringLiteral("create user '%1'@'localhost' identified by 'Initial-147'").arg(user));
    // Removes the account however the test ends, also after a failed assertion. Locals are
    // destroyed in reverse order, so the account's connection, declared later, closes first.
    const auto drop = qScopeGuard([&] { Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(user)); });
    OpenWindow();
    TfrmSQLCatch* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartCapture(w, QStringLiteral("0"));

    // The spellings run as an account without privileges: the server refuses the statements
    // and still logs each one as it was sent.
    db::ConnectParams params;
    params.socket = m_server.socket;
    params.user = user;
    params.password = QStringLiteral("Initial-147");
    db::Connection plain;
    plain.open(params);
    QList<testsupport::TPasswordSpelling> spellings;
    for (const auto& c : testsupport::C_PASSWORD_SPELLINGS)
        spellings << c;
    for (const auto& c : testsupport::C_STATEMENT_TEXT_SPELLINGS)
        spellings << c;
    for (const auto& c : testsupport::C_CHARSET_AND_PIECE_SPELLINGS)
        spellings << c;
    for (const auto& c : spellings) {
        // The refusal is expected and not a failure; what counts is the text that the server
        // writes to its log.
        try {
            db::Query(plain, QString::fromUtf8(c.typed)).execute();
        } catch (const db::DatabaseError&) {
        }
    }
    // An ordinary statement that ends the series. A session's statements are logged in the order
    // it ran them, so once this one is there, the ones before it are too and a single wait is
    // enough.
    const QString plainEnd = QStringLiteral("select '%1_plain'").arg(m_marker);
    Run(plain, plainEnd);
    WaitLogged(plain, plainEnd);

    // A second session changes the account's password both ways, and runs the statement that
    // holds the separators.
    std::unique_ptr<db::Connection> admin = Session();
    const QStringList typed{QStringLiteral("alter user '%1'@'localhost' identified by 'SlowPw-9'").arg(user),
                            QStringLiteral("set password for '%1'@'localhost' = password('SlowPw-8')").arg(user)};
    for (const QString& sql : typed)
        db::Query(*admin, sql).execute();
    // Holds a real tab, a comma and double quotes, the characters that would shift or split
    // columns if the clipboard text did not quote them. It also runs last in its session, so
    // waiting for it covers the two password statements before it.
    const QString separators = QStringLiteral("select '%1_tab',\t1, 'a,b', '\"q\"'").arg(m_marker);
    Run(*admin, separators);
    WaitLogged(*admin, separators);

    // Without the summary each row carries a single thread id, which SessionStatements needs to
    // tell the two sessions apart.
    SetSummary(w, false);
    EXPECT_TRUE(Press(Control<QAction>(w, "actRefresh")).isEmpty());
    const QStringList shown = SessionStatements(w, plain.threadId());
    // The server logs a versioned comment "/*!80000" as "/* 80000".
    const auto asLogged = [](const char* Text) {
        // Replaces only the opening when a digit follows; the lookahead leaves the digit itself in
        // place. Typed and expected texts both go through this, so they are compared in the form
        // the server logs.
        static const QRegularExpression versioned(QStringLiteral("/\\*!(?=\\d)"));
        return QString::fromUtf8(Text).replace(versioned, QStringLiteral("/* "));
    };
    for (const auto& c : spellings) {
        SCOPED_TRACE(c.typed);
        EXPECT_TRUE(shown.contains(asLogged(c.kept))) << shown.join(u'\n').toStdString();
        // Some spellings may have nothing to mask, and their typed and kept texts are equal.
        // Demanding that the typed one be absent would then contradict the line above.
        if (qstrcmp(c.typed, c.kept) != 0)
            EXPECT_FALSE(shown.contains(asLogged(c.typed)));
    }
    const QStringList changed = SessionStatements(w, admin->threadId());
    EXPECT_TRUE(changed.contains(QStringLiteral("alter user '%1'@'localhost' identified by '***'").arg(user)))
        << changed.join(u'\n').toStdString();
    EXPECT_TRUE(changed.contains(QStringLiteral("set password for '%1'@'localhost' = password('***')").arg(user)))
        << changed.join(u'\n').toStdString();

    // The clipboard, tab and comma separated: no password, and every line of ten columns.
    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    // The same rows are copied twice, with tabs and then with commas, since each separator calls
    // for quoting other statements.
    for (const int column : {0, 1}) {
        SCOPED_TRACE(column);
        G_Option.PasteColumn = column;
        Control<QAction>(w, "actCopy")->trigger();
        const QString clip = QApplication::clipboard()->text();
        // Looked for in the whole text rather than in one column, so a password left anywhere in
        // the output fails the test.
        for (const char* secret : {"SlowPw-9", "SlowPw-8", "s3cret", "hidden", "logged'", "'*94BDCEBE'"})
            EXPECT_FALSE(clip.contains(QLatin1String(secret))) << secret;
        const QList<QStringList> lines = SpreadsheetFields(clip, column == 1 ? u',' : u'\t');
        ASSERT_EQ(lines.size(), Control<TvlListView>(w, "lstTrace")->topLevelItemCount());
        int found = 0;
        for (const QStringList& fields : lines) {
            EXPECT_EQ(fields.size(), 10) << fields.join(u'|').toStdString();
            // Field 9 is the statement. After the reader has undone the quoting it must equal the
            // text as it was run, and in exactly one line, because it ran once.
            if (fields.value(9) == separators)
                ++found;
        }
        EXPECT_EQ(found, 1);
    }
}
