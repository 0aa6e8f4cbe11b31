/*
 * Drives the replication window and its channel dialog with simulated clicks and keys against a
 * live source and replica, then checks both what the screen shows and what the servers report. One
 * server pair serves the whole suite, while each test gets a fresh main window and a reset
 * replica, so no test relies on another's channels. Answers to modal dialogs are registered before
 * the click that opens them, because that click is still running while the dialog is up. Scripts
 * run in a separate execution window, which a polling helper closes after taking its log. The
 * end-to-end proof is a row inserted on the source that turns up on the replica.
 */
#include "monitor/freplication.h"

#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "mainwin/fmain.h"
#include "monitor/fchangesource.h"
#include "replicationpair.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/sandbox.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using testsupport::Control;

namespace {

// The source and the replica serve every test of the program: starting them costs seconds.
TReplicationPair* g_pair = nullptr;
// Kept outside the fixture so that ids go on rising from test to test. A reused id could clash
// with a row already on the source, or let Replicated() succeed on an old row.
int g_nextId = 1;

// The old text is selected and deleted first, so a prefilled field ends up holding just Text.
// Sending keys instead of calling setText() takes the input through the edit's own key handling,
// as with a user.
void Type(QWidget* Dialog, const char* Name, const QString& Text)
{
    auto* edit = Control<QLineEdit>(Dialog, Name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, Text);
}

QString TextOf(QWidget* Dialog, const char* Name)
{
    return Control<QLineEdit>(Dialog, Name)->text();
}

// The enabled check matters because a click on a disabled button is silently ignored, and the test
// would then fail far from the cause. A failed ASSERT leaves only this helper; the calling test
// carries on.
void ClickCommand(QWidget* Window, const char* Action)
{
    auto* bar = Control<QToolBar>(Window, "tolCmd");
    QWidget* button = bar->widgetForAction(Control<QAction>(Window, Action));
    ASSERT_NE(button, nullptr) << Action;
    ASSERT_TRUE(button->isEnabled()) << Action;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The row is scrolled into view first: visualItemRect() is in viewport coordinates, so the click
// would miss a row outside the visible part.
void ClickRow(TvlListView* List, QTreeWidgetItem* Item)
{
    ASSERT_NE(Item, nullptr);
    List->scrollToItem(Item);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Item).center());
}

// Flips the first check box with this caption, so the resulting state depends on how the box
// started. A caption that matches nothing is reported as a failure, but the caller continues.
void ClickBox(QWidget* Dialog, const QString& Caption)
{
    for (QCheckBox* box : Dialog->findChildren<QCheckBox*>())
        if (box->text() == Caption) {
            // Aims 8 pixels from the left edge, on the indicator. The centre of a box stretched
            // wider than its caption can lie outside the area that reacts to clicks.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            return;
        }
    ADD_FAILURE() << "no check box " << Caption.toStdString();
}

// Once the execution window has run its whole list, its log goes to *Log and the window closes.
class TExecCloser : public QObject {
public:
    // Create it before the click that starts the run, and keep *Log alive for as long as this
    // object exists. Destroying the object ends the polling with its timer.
    explicit TExecCloser(QString* Log) : FLog(Log)
    {
        // Runs from whichever event loop is active, so it can act while the test is still inside
        // its click on btnOK. A tick that finds no execution window, or a run still under way,
        // does nothing and leaves the work to a later tick.
        connect(&FTimer, &QTimer::timeout, this, [this] {
            TfrmDDLExec* exec = TfrmDDLExec::Current();
            if (!exec)
                return;
            // Done, or stopped by a failure (closing then asks whether to give up the rest).
            const QString text = Control<TvlMemo>(exec, "txtLog")->text().trimmed();
            const bool done = text.contains(QStringLiteral("スクリプト実行が完了しました。"));
            if (!done && !text.contains(QStringLiteral("《エラー》")))
                return;
            // The log line comes a moment before the run has ended; closing in between asks
            // whether to give up the run. The button says 終了 once it has ended.
            if (done && Control<QPushButton>(exec, "btnCancel")->text() != QStringLiteral("終了(&X)"))
                return;
            *FLog = text;
            // Stopped before close(), because a question raised by closing runs its own event
            // loop, in which another tick would enter this handler again.
            FTimer.stop();
            // The answer has to be registered before close(), which does not return until the
            // question is answered. A completed run gets no answer registered, since one left over
            // could be taken by a later dialog.
            if (!done)
                testsupport::AnswerWith(QStringLiteral("Yes"));
            exec->close();
        });
        FTimer.start(50);
    }

private:
    // Belongs to the caller and is written once, just before the window is closed.
    QString* FLog;
    QTimer FTimer;
};

}  // namespace

// Holds what every test needs: the shared server pair, a main window of its own, and helpers to
// connect, open the replication window and follow a row from source to replica.
class ReplicationWindowTest : public ::testing::Test {
protected:
    // A pair that fails to start is not reported here; SetUp() asks for its state and skips or
    // fails each test.
    static void SetUpTestSuite() { g_pair = new TReplicationPair; }
    static void TearDownTestSuite()
    {
        delete g_pair;
        g_pair = nullptr;
    }

    // The steps depend on their order: the pair is checked before anything uses it, and the form
    // is registered before the main window is created.
    void SetUp() override
    {
        if (!g_pair->Ok()) {
            // A missing server skips the test unless the environment demands one; any other start
            // error fails it. Both macros return from SetUp(), so nothing below runs, yet
            // TearDown() still does and therefore has to test m_main.
            if (g_pair->Missing() && !testsupport::serverRequired())
                GTEST_SKIP() << g_pair->Error().toStdString();
            FAIL() << g_pair->Error().toStdString();
        }
        VlSubInitialize();
        TfrmReplication::Register();
        G_nVersionOverride = 0;
        m_main = std::make_unique<TfrmMain>();
        // The main window starts without a connection, so each test chooses its server through
        // Connect().
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        // Several tests assert an empty channel list at their start, which would fail with a
        // channel left by the test before.
        g_pair->ResetReplica();
    }
    void TearDown() override
    {
        if (m_main) {
            for (TfrmObject* form : m_main->ConnectionWindows()) {
                form->SessionKilledQuery = true;
                form->SubWindow()->close();
            }
            // Destroyed here and not with the fixture, so that the main window is gone before
            // VlSubFinalize() runs.
            m_main.reset();
        }
        G_nVersionOverride = 0;
        VlSubFinalize();
    }

    // Source and replica share address, account and database, so the port alone decides which
    // server the window talks to.
    TfrmObject* Connect(int Port)
    {
        return TfrmObject::Create(m_main.get(), TReplicationPair::User(), TReplicationPair::Password(),
                                  QStringLiteral("127.0.0.1"), Port, TReplicationPair::Database(),
                                  QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    }
    // The main window's command, on its current connection.
    TfrmReplication* OpenFromMenu(TfrmObject* Owner)
    {
        QAction* action = Control<QAction>(m_main.get(), "actAdminReplication");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        // Triggering the action returns no window, so it is looked up among the open forms.
        // Comparing the owner matters when two connections each have a replication window open, as
        // in the binary log test.
        for (TvlForm* f : TvlForm::OpenForms())
            if (auto* w = qobject_cast<TfrmReplication*>(f); w && w->OwnerForm() == Owner)
                return w;
        return nullptr;
    }
    // Returns the new id so that the caller can hand it straight to Replicated().
    static int InsertOnSource()
    {
        const int id = g_nextId++;
        g_pair->Source().execute(QStringLiteral("insert into vlm_repl.t values (%1)").arg(id));
        return id;
    }
    // Polls the replica over the pair's own connection, not the window's, and returns false if the
    // row has not arrived when the wait gives up.
    static bool Replicated(int Id)
    {
        return TReplicationPair::WaitFor([Id] {
            return !g_pair->Replica()
                        .openDataSet(QStringLiteral("select id from vlm_repl.t where id = %1").arg(Id))
                        ->isEmpty();
        });
    }

    // As a fixture member it is built before SetUp() and destroyed after TearDown(), so its
    // lifetime spans the changes the tests make to G_Option.
    testsupport::OptionGuard m_options;
    std::unique_ptr<TfrmMain> m_main;
};

// Follows a new unnamed channel from the dialog through preview and execution to a replicated row.
// The mask is checked in both texts, and the arriving row then shows that the server itself got
// the real password.
TEST_F(ReplicationWindowTest, Issue78_NewChannelFromTheDialogReplicatesWithThePasswordMasked)
{
    TfrmObject* replica = Connect(g_pair->ReplicaPort());
    ASSERT_NE(replica, nullptr);
    // The password holds a backslash and a quote, and this session reads no backslash escapes:
    // only the client library's escaping for the session gets it to the server unchanged.
    replica->ExecuteSQL(QStringLiteral("set session sql_mode = concat(@@session.sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    // ShowDDL brings up the preview that the nested answer confirms. CloseDDL is off so that the
    // execution window stays open after the run, with its log still there for TExecCloser to read.
    G_Option.ShowDDL = true;
    G_Option.CloseDDL = false;
    TfrmReplication* w = OpenFromMenu(replica);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("レプリケーション情報 - ") + replica->DisplayName());
    // MariaDB reads as 5.7 (the older words) and lists its named connections only with "all".
    EXPECT_EQ(w->Queries().Source, QStringLiteral("show all slaves status"));
    EXPECT_EQ(w->Queries().RelayLogEvents, QStringLiteral("show relaylog events limit 50 for channel ''"));
    auto* lstSource = Control<TvlListView>(w, "lstSource");
    EXPECT_EQ(lstSource->topLevelItemCount(), 0);

    // Read before the test inserts its row, so the row lies after the starting position and has to
    // be replicated.
    const QString logFile = g_pair->SourceLogFile();
    const QString logPos = QString::number(g_pair->SourceLogPos());
    QString preview;
    QString log;
    // Starts as true, so the final check also fails if the dialog handler did not run at all.
    bool stopOffered = true;
    testsupport::AnswerModal([&](QWidget* dialog) {
        stopOffered = Control<QCheckBox>(dialog, "chkStopReplica")->isEnabled();
        Type(dialog, "txtSourceHost", QStringLiteral("127.0.0.1"));
        Type(dialog, "txtSourcePort", QString::number(g_pair->SourcePort()));
        Type(dialog, "txtSourceUser", TReplicationPair::ReplUser());
        Type(dialog, "txtSourcePassword", TReplicationPair::ReplPassword());
        Type(dialog, "txtSourceLogFile", logFile);
        Type(dialog, "txtSourceLogPos", logPos);
        ClickBox(dialog, QStringLiteral("登録後、レプリケーションを開始する"));
        // Registered inside the outer handler because the preview opens on top of the dialog,
        // during the click on btnOK below.
        testsupport::AnswerModal([&](QWidget* p) {
            preview = Control<TvlMemo>(p, "txtLog")->text();
            testsupport::ClickButton(p, QStringLiteral("btnOK"));
        });
        // Has to exist before the click, since the script runs during it; it is destroyed when
        // this handler ends.
        TExecCloser closer(&log);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        // The dialog stays open with its inputs.
        EXPECT_EQ(TextOf(dialog, "txtSourcePassword"), TReplicationPair::ReplPassword());
        // Without this the dialog would stay open and ClickCommand() below could not return.
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    ClickCommand(w, "actChangeSource");
    // The replica has no channel yet, so there is nothing to stop before registering.
    EXPECT_FALSE(stopOffered);

    EXPECT_TRUE(preview.contains(QStringLiteral("master_password = '***'"))) << qPrintable(preview);
    EXPECT_TRUE(preview.contains(QStringLiteral("master_host = '127.0.0.1'"))) << qPrintable(preview);
    EXPECT_TRUE(log.contains(QStringLiteral("master_password = '***'"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》"))) << qPrintable(log);
    for (const QString& shown : {preview, log})
        EXPECT_FALSE(shown.contains(QStringLiteral("Rp"))) << qPrintable(shown);

    // Replication works only if host, port, account, password and log position all reached the
    // server correctly. On failure the replica's last I/O error is printed.
    const int id = InsertOnSource();
    EXPECT_TRUE(Replicated(id)) << qPrintable(g_pair->ReplicaStatus().value(QStringLiteral("last_io_error")));

    // The list still shows the state before the channel was made, so it has to be reloaded.
    ClickCommand(w, "actRefresh");
    ASSERT_EQ(lstSource->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = lstSource->topLevelItem(0);
    EXPECT_EQ(row->text(0), QString());  // the unnamed channel
    EXPECT_EQ(row->text(1), TReplicationPair::ReplUser());
    EXPECT_EQ(row->text(2), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(row->text(3), QString::number(g_pair->SourcePort()));
    EXPECT_FALSE(row->text(4).isEmpty());
    EXPECT_FALSE(row->text(5).isEmpty());
    auto* events = Control<TvlListView>(w, "lstRelayLogEvents");
    EXPECT_GT(events->topLevelItemCount(), 0);
    EXPECT_LE(events->topLevelItemCount(), 50);
}

// Starts from an existing channel and takes it through viewing, stopping, starting and resetting.
// Each step builds on the thread state the one before it left.
TEST_F(ReplicationWindowTest, Issue78_EditModeLoadsTheChannelAndStopStartResetAct)
{
    // Set up directly on the servers and before the window opens, so the first load already lists
    // the channel.
    ASSERT_TRUE(g_pair->StartReplication());
    TfrmObject* replica = Connect(g_pair->ReplicaPort());
    ASSERT_NE(replica, nullptr);
    TfrmReplication* w = OpenFromMenu(replica);
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstSource");
    ASSERT_EQ(list->topLevelItemCount(), 1);

    const QHash<QString, QString> status = g_pair->ReplicaStatus();
    // The selected row makes the dialog open on that channel with its settings filled in; without
    // a selection it would offer a new one.
    ClickRow(list, list->topLevelItem(0));
    testsupport::AnswerModal([&](QWidget* d) {
        EXPECT_EQ(TextOf(d, "txtSourceHost"), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(TextOf(d, "txtSourcePort"), QString::number(g_pair->SourcePort()));
        EXPECT_EQ(TextOf(d, "txtSourceUser"), TReplicationPair::ReplUser());
        // The replica's status does not report the password, so the field has to stay blank.
        EXPECT_EQ(TextOf(d, "txtSourcePassword"), QString());
        EXPECT_EQ(TextOf(d, "txtSourceLogFile"), status.value(QStringLiteral("master_log_file")));
        EXPECT_TRUE(Control<QCheckBox>(d, "chkStopReplica")->isEnabled());
        const QString options = Control<TvlMemo>(d, "txtOptions")->text();
        const QStringList lines = options.split(u'\n');
        // Options stand one per line as name = value with a trailing comma: a connect_retry of 60
        // gives "master_connect_retry = 60,".
        EXPECT_TRUE(lines.contains(QStringLiteral("master_connect_retry = ") + status.value(QStringLiteral("connect_retry")) + u','))
            << qPrintable(options);
        // The replica may switch to a new relay log between the status read above and the
        // dialog's own read (a reconnect rotates it): the dialog's file is one of the two.
        const QString after = g_pair->ReplicaStatus().value(QStringLiteral("relay_log_file"));
        EXPECT_TRUE(lines.contains(QStringLiteral("relay_log_file = '") + status.value(QStringLiteral("relay_log_file")) + QStringLiteral("',"))
                    || lines.contains(QStringLiteral("relay_log_file = '") + after + QStringLiteral("',")))
            << qPrintable(options);
        // Columns this server does not report give no line.
        EXPECT_FALSE(options.contains(QStringLiteral("master_bind"))) << qPrintable(options);
        EXPECT_FALSE(options.contains(QStringLiteral("master_auto_position"))) << qPrintable(options);
        // The last option ends the list, so a comma there would break the statement.
        EXPECT_FALSE(lines.last().endsWith(u','));
        testsupport::ClickButton(d, QStringLiteral("btnCancel"));
    });
    ClickCommand(w, "actChangeSource");

    // Stop with "I/Oスレッドのみ" leaves the SQL thread running.
    ClickRow(list, list->topLevelItem(0));
    QString question;
    testsupport::AnswerModal([&](QWidget* box) {
        question = testsupport::MessageText(box);
        ClickBox(box, QStringLiteral("I/Oスレッドのみ"));
        testsupport::ClickButton(box, QStringLiteral("Yes"));
    });
    ClickCommand(w, "actReplicaStop");
    EXPECT_EQ(question, QStringLiteral("レプリケーションを停止します。よろしいですか？"));
    // Asks the server afresh on each call, so it can be polled. A column that is absent reads as
    // empty and matches neither Yes nor No.
    auto running = [](const char* Column) { return g_pair->ReplicaStatus().value(QLatin1String(Column)); };
    // The SQL thread is looked at only after the I/O thread is seen stopped; read earlier, its
    // "Yes" could merely predate the stop.
    EXPECT_TRUE(TReplicationPair::WaitFor([&] { return running("slave_io_running") == QLatin1String("No"); }));
    EXPECT_EQ(running("slave_sql_running"), QStringLiteral("Yes"));

    // Start without a row selected acts on every channel.
    ASSERT_TRUE(list->selectedItems().isEmpty());
    testsupport::AnswerModal([&](QWidget* box) {
        question = testsupport::MessageText(box);
        testsupport::ClickButton(box, QStringLiteral("Yes"));
    });
    ClickCommand(w, "actReplicaStart");
    // The notice follows the ordinary question, so only the end of the text is compared.
    EXPECT_TRUE(question.endsWith(QStringLiteral("\n(チャネルの選択がないため、すべてのチャネルでレプリケーションを開始します)")))
        << qPrintable(question);
    EXPECT_TRUE(TReplicationPair::WaitFor([&] { return running("slave_io_running") == QLatin1String("Yes"); }));
    // The I/O thread alone would only fetch the row; its arrival in the table shows that the SQL
    // thread is applying too.
    const int id = InsertOnSource();
    EXPECT_TRUE(Replicated(id));

    // Reset with both boxes checked stops the channel and forgets it.
    ClickRow(list, list->topLevelItem(0));
    testsupport::AnswerModal([&](QWidget* box) {
        ClickBox(box, QStringLiteral("ALLオプション"));
        testsupport::ClickButton(box, QStringLiteral("Yes"));
    });
    Control<QAction>(w, "actResetReplica")->trigger();
    // Checked without waiting, so the action has to complete the reset and the reload before
    // trigger() returns.
    EXPECT_TRUE(g_pair->ReplicaStatus().isEmpty());
    EXPECT_EQ(list->topLevelItemCount(), 0);
}

// Looks at the same window from the source's side, where the second page lists the connected
// replicas and the source's own binary log.
TEST_F(ReplicationWindowTest, Issue78_ReplicaPageListsTheReplicaAndTheBinaryLog)
{
    // A replica has to be connected for the source to list it, and the insert makes sure the
    // binary log has an event to show.
    ASSERT_TRUE(g_pair->StartReplication());
    InsertOnSource();
    TfrmObject* source = Connect(g_pair->SourcePort());
    ASSERT_NE(source, nullptr);
    TfrmReplication* w = OpenFromMenu(source);
    ASSERT_NE(w, nullptr);
    QTabBar* tabs = Control<QTabWidget>(w, "pagMain")->tabBar();
    // Clicking the tab switches pages as a user does, so the page-change handling that adjusts the
    // commands runs too.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // The page offers no replication commands.
    EXPECT_FALSE(Control<QAction>(w, "actReplicaStart")->isEnabled());
    EXPECT_FALSE(Control<QAction>(w, "actChangeSource")->isEnabled());

    auto* replicas = Control<TvlListView>(w, "lstReplica");
    ASSERT_EQ(replicas->topLevelItemCount(), 1);
    QTreeWidgetItem* row = replicas->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("2"));
    EXPECT_EQ(row->text(1), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(row->text(2), QString::number(g_pair->ReplicaPort()));
    auto* status = Control<TvlListView>(w, "lstBinaryLogStatus");
    ASSERT_EQ(status->topLevelItemCount(), 1);
    EXPECT_EQ(status->topLevelItem(0)->text(0), g_pair->SourceLogFile());
    auto* events = Control<TvlListView>(w, "lstBinLogEvents");
    EXPECT_GT(events->topLevelItemCount(), 0);
    EXPECT_LE(events->topLevelItemCount(), 50);

    ClickRow(replicas, row);
    // Emptied first, so that text already on the clipboard cannot pass for the copied row.
    QApplication::clipboard()->clear();
    QTest::keyClick(replicas, Qt::Key_C, Qt::ControlModifier);
    // The copy holds the first two cells joined by a tab; the port in the third column is not part
    // of it.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2\t127.0.0.1"));
}

// The replica's connections as the server lists them: name → its status, columns in lower case.
static std::map<QString, QHash<QString, QString>> Connections()
{
    // Runs a new query on each call and returns its own copy, so a caller that needs the present
    // state must call again. The unnamed connection has the empty string as its key.
    std::map<QString, QHash<QString, QString>> connections;
    std::unique_ptr<db::DataSet> data = g_pair->Replica().openDataSet(QStringLiteral("show all slaves status"));
    for (qsizetype r = 0; r < data->recordCount(); ++r) {
        QHash<QString, QString> row;
        // NULL becomes an empty string, so callers cannot tell it from a column the server does
        // not report.
        for (int f = 0; f < data->fieldCount(); ++f)
            row.insert(data->field(f).name.toLower(), data->isNull(r, f) ? QString() : data->value(r, f).toString());
        connections[row.value(QStringLiteral("connection_name"))] = row;
    }
    return connections;
}

// Takes one named channel through its whole life: created, listed, its relay log read, stopped,
// started, edited and reset. The steps have to stay in this order, as each works on the state left
// by the previous one.
TEST_F(ReplicationWindowTest, Issue109_NamedChannelIsListedStartedStoppedEditedAndReset)
{
    // A quote in the name: it reaches every statement as a literal.
    const QString channel = QStringLiteral("ch'%1").arg(QCoreApplication::applicationPid());
    TfrmObject* replica = Connect(g_pair->ReplicaPort());
    ASSERT_NE(replica, nullptr);
    G_Option.ShowDDL = true;
    G_Option.CloseDDL = false;
    TfrmReplication* w = OpenFromMenu(replica);
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstSource");
    ASSERT_EQ(list->topLevelItemCount(), 0);

    // 設定 without a row: a new channel with its own name, started once made.
    QString log;
    testsupport::AnswerModal([&](QWidget* dialog) {
        Type(dialog, "txtChannel", channel);
        Type(dialog, "txtSourceHost", QStringLiteral("127.0.0.1"));
        Type(dialog, "txtSourcePort", QString::number(g_pair->SourcePort()));
        Type(dialog, "txtSourceUser", TReplicationPair::ReplUser());
        Type(dialog, "txtSourcePassword", TReplicationPair::ReplPassword());
        Type(dialog, "txtSourceLogFile", g_pair->SourceLogFile());
        Type(dialog, "txtSourceLogPos", QString::number(g_pair->SourceLogPos()));
        ClickBox(dialog, QStringLiteral("登録後、レプリケーションを開始する"));
        testsupport::AnswerModal([&](QWidget* p) { testsupport::ClickButton(p, QStringLiteral("btnOK")); });
        TExecCloser closer(&log);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    ClickCommand(w, "actChangeSource");
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》"))) << qPrintable(log);
    // The insert is evaluated first and its id is then awaited on the replica.
    EXPECT_TRUE(Replicated(InsertOnSource()));

    // Listed as the server lists it.
    ClickCommand(w, "actRefresh");
    // status below is a reference into this map, so the map has to stay alive and unchanged while
    // it is used. Later checks go through running(), which queries again.
    std::map<QString, QHash<QString, QString>> connections = Connections();
    ASSERT_EQ(connections.size(), 1u);
    ASSERT_EQ(connections.begin()->first, channel);
    const QHash<QString, QString>& status = connections.begin()->second;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(0), channel);
    EXPECT_EQ(row->text(1), status.value(QStringLiteral("master_user")));
    EXPECT_EQ(row->text(2), status.value(QStringLiteral("master_host")));
    EXPECT_EQ(row->text(3), status.value(QStringLiteral("master_port")));
    // Its relay log, chosen in the channel combo.
    auto* combo = Control<QComboBox>(w, "cmbChannel");
    const int index = combo->findText(channel);
    // findText() gives -1 for a missing name, and entry 0 is the unnamed channel, so a named one
    // has to be above 0.
    ASSERT_GT(index, 0);
    combo->setFocus();
    // Each Down moves one entry, so the entries in between are selected on the way, with the same
    // signals as for a user.
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    // The quote is escaped with a backslash in the literal: process id 4242 gives the name ch'4242
    // and the ending for channel 'ch\'4242'.
    EXPECT_TRUE(w->Queries().RelayLogEvents.endsWith(QStringLiteral("for channel 'ch\\'%1'").arg(QCoreApplication::applicationPid())))
        << qPrintable(w->Queries().RelayLogEvents);
    EXPECT_GT(Control<TvlListView>(w, "lstRelayLogEvents")->topLevelItemCount(), 0);

    // If the channel is not listed, the subscript yields an empty row and the result is empty, so
    // a wait on Yes or No goes on until it gives up.
    const auto running = [&](const char* Column) { return Connections()[channel].value(QLatin1String(Column)); };
    // 停止 on the row: its I/O thread only.
    ClickRow(list, list->topLevelItem(0));
    testsupport::AnswerModal([&](QWidget* box) {
        ClickBox(box, QStringLiteral("I/Oスレッドのみ"));
        testsupport::ClickButton(box, QStringLiteral("Yes"));
    });
    ClickCommand(w, "actReplicaStop");
    EXPECT_TRUE(TReplicationPair::WaitFor([&] { return running("slave_io_running") == QLatin1String("No"); }));
    EXPECT_EQ(running("slave_sql_running"), QStringLiteral("Yes"));
    // 停止 and 開始 without a row: every channel.
    ASSERT_TRUE(list->selectedItems().isEmpty());
    testsupport::AnswerWith(QStringLiteral("Yes"));
    ClickCommand(w, "actReplicaStop");
    // Waits for the SQL thread because the I/O thread was already stopped by the step before; its
    // "No" would prove nothing about this command.
    EXPECT_TRUE(TReplicationPair::WaitFor([&] { return running("slave_sql_running") == QLatin1String("No"); }));
    testsupport::AnswerWith(QStringLiteral("Yes"));
    ClickCommand(w, "actReplicaStart");
    EXPECT_TRUE(TReplicationPair::WaitFor([&] { return running("slave_io_running") == QLatin1String("Yes"); }));
    EXPECT_TRUE(Replicated(InsertOnSource()));

    // 設定 on the row: the channel's settings, edited under its own name. The dialog copies the
    // relay-log position the status reports, which moves on only after the row it applied is
    // seen: read once the connection idles on a drained relay log, as a user editing it would.
    EXPECT_TRUE(TReplicationPair::WaitFor([&] {
        return running("slave_sql_running_state").contains(QLatin1String("read all relay log"))
               && running("read_master_log_pos") == running("exec_master_log_pos");
    }));
    ClickRow(list, list->topLevelItem(0));
    // Emptied so that the failure messages below cannot print the log of the channel's creation.
    log.clear();
    testsupport::AnswerModal([&](QWidget* d) {
        EXPECT_EQ(TextOf(d, "txtChannel"), channel);
        EXPECT_EQ(TextOf(d, "txtSourcePort"), QString::number(g_pair->SourcePort()));
        auto* options = Control<TvlMemo>(d, "txtOptions");
        const QString retry = QStringLiteral("master_connect_retry = ") + running("connect_retry");
        EXPECT_TRUE(options->text().contains(retry)) << qPrintable(options->text());
        // replace() alters the string it is called on, hence the copy. The searched text leaves
        // out the comma, so "master_connect_retry = 60," becomes "master_connect_retry = 17,". If
        // nothing matched, the later check for 17 on the server would fail.
        options->setText(QString(options->text()).replace(retry, QStringLiteral("master_connect_retry = 17")));
        // The channel is running at this point, and the server refuses to change a connection
        // whose threads run. The second box starts it again, which the insert below depends on.
        ClickBox(d, QStringLiteral("登録前に現行のレプリケーションを停止する"));
        ClickBox(d, QStringLiteral("登録後、レプリケーションを開始する"));
        testsupport::AnswerModal([&](QWidget* p) { testsupport::ClickButton(p, QStringLiteral("btnOK")); });
        TExecCloser closer(&log);
        QTest::mouseClick(Control<QPushButton>(d, "btnOK"), Qt::LeftButton);
        testsupport::ClickButton(d, QStringLiteral("btnCancel"));
    });
    ClickCommand(w, "actChangeSource");
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》"))) << qPrintable(log);
    EXPECT_EQ(running("connect_retry"), QStringLiteral("17"));
    // Still one connection: the edit changed the channel and did not add a second, for instance
    // under a wrongly quoted name.
    EXPECT_EQ(Connections().size(), 1u);
    EXPECT_TRUE(Replicated(InsertOnSource()))
        << qPrintable(log) << "\nI/O: " << qPrintable(running("slave_io_state")) << ' ' << qPrintable(running("last_io_error"))
        << "\nSQL: " << qPrintable(running("slave_sql_running_state")) << ' ' << qPrintable(running("last_sql_error"))
        << "\nGTID: " << qPrintable(running("using_gtid"));

    // リセット with ALLオプション: the channel is gone.
    ClickCommand(w, "actRefresh");
    // The item is fetched after the refresh, since a pointer taken before a reload may no longer
    // be valid.
    ClickRow(list, list->topLevelItem(0));
    testsupport::AnswerModal([&](QWidget* box) {
        ClickBox(box, QStringLiteral("ALLオプション"));
        testsupport::ClickButton(box, QStringLiteral("Yes"));
    });
    Control<QAction>(w, "actResetReplica")->trigger();
    EXPECT_TRUE(Connections().empty());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // The channel chosen for the relay log is gone with it: the unnamed one is read.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(w->Queries().RelayLogEvents.endsWith(QStringLiteral("for channel ''"))) << qPrintable(w->Queries().RelayLogEvents);
}

// Opens the window on both servers in turn, since one lacks the binary log and the other has it.
// The first assertion secures that difference, without which the replica's round would test
// nothing.
TEST_F(ReplicationWindowTest, Issue109_ABinaryLogThatIsOffIsSaidOnTheSourcePane)
{
    // The replica writes no binary log; the source does.
    ASSERT_EQ(g_pair->Replica().openDataSet(QStringLiteral("select @@log_bin"))->value(0, 0).toString(), QStringLiteral("0"));
    for (const int port : {g_pair->ReplicaPort(), g_pair->SourcePort()}) {
        TfrmObject* owner = Connect(port);
        ASSERT_NE(owner, nullptr);
        TfrmReplication* w = OpenFromMenu(owner);
        ASSERT_NE(w, nullptr);
        QTabBar* tabs = Control<QTabWidget>(w, "pagMain")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto* status = Control<TvlListView>(w, "lstBinaryLogStatus");
        // There is one row either way: with the log off, a notice takes the place of the file name
        // in the first column.
        ASSERT_EQ(status->topLevelItemCount(), 1);
        if (port == g_pair->ReplicaPort())
            EXPECT_EQ(status->topLevelItem(0)->text(0), QStringLiteral("バイナリログは無効です (log_bin = OFF)"));
        else
            EXPECT_EQ(status->topLevelItem(0)->text(0), g_pair->SourceLogFile());
    }
}

// Each press of OK has to end in a message, with no preview and no channel on the replica.
TEST_F(ReplicationWindowTest, Issue78_PortOrPositionNotAWholeNumberSendsNothing)
{
    TfrmObject* replica = Connect(g_pair->ReplicaPort());
    ASSERT_NE(replica, nullptr);
    G_Option.ShowDDL = true;
    TfrmReplication* w = OpenFromMenu(replica);
    ASSERT_NE(w, nullptr);
    QStringList messages;
    bool previewed = false;
    testsupport::AnswerModal([&](QWidget* d) {
        Type(d, "txtSourceHost", QStringLiteral("127.0.0.1"));
        Type(d, "txtSourceUser", TReplicationPair::ReplUser());
        // The position "4." is wrong in both rounds. With "33.06" the port is reported; with
        // "3306" the port passes and the position is reported.
        for (const char* port : {"33.06", "3306"}) {
            Type(d, "txtSourcePort", QString::fromLatin1(port));
            Type(d, "txtSourceLogPos", QStringLiteral("4."));
            // The message, or (had the numbers passed) the preview, which is cancelled.
            testsupport::AnswerModal([&](QWidget* m) {
                // An empty message text marks a dialog that is not a message box, which here means
                // the preview has come up.
                const QString text = testsupport::MessageText(m);
                previewed = previewed || text.isEmpty();
                messages << text;
                testsupport::ClickButton(m, text.isEmpty() ? QStringLiteral("btnCancel") : QStringLiteral("OK"));
            });
            QTest::mouseClick(Control<QPushButton>(d, "btnOK"), Qt::LeftButton);
        }
        testsupport::ClickButton(d, QStringLiteral("btnCancel"));
    });
    ClickCommand(w, "actChangeSource");
    // Two messages for two presses show that a bad port ends the check before the position is
    // looked at; otherwise the first round would have added a message of its own.
    EXPECT_EQ(messages, QStringList({QStringLiteral("「ポート」には整数を入力して下さい。"),
                                     QStringLiteral("「位置」には整数を入力して下さい。")}));
    EXPECT_FALSE(previewed);
    EXPECT_TRUE(g_pair->ReplicaStatus().isEmpty());
}

// Only the script's text is compared. It is not run, because the connected server is the ordinary
// replica and not a managed service.
TEST_F(ReplicationWindowTest, Issue78_DialogBuildsTheCallsOfTheManagedServices)
{
    TfrmObject* replica = Connect(g_pair->ReplicaPort());
    ASSERT_NE(replica, nullptr);
    // These calls change only what the connection object holds about its server. They have to
    // precede the dialog, which is built from that object.
    replica->SetVersion(804, 80400);
    replica->SetFlavour(false, false, false, true);
    TfrmChangeSource dialog(replica, ReplicationWordsFor(804), QString(), true, m_main.get());
    dialog.LoadCurrentSettings();
    // Shown without a modal loop, so the test types into the dialog directly and needs no
    // registered answer.
    dialog.show();
    Type(&dialog, "txtChannel", QStringLiteral("ch'1"));
    Type(&dialog, "txtSourceHost", QStringLiteral("h"));
    Type(&dialog, "txtSourceUser", QStringLiteral("u"));
    Type(&dialog, "txtSourceLogFile", QStringLiteral("f"));
    Type(&dialog, "txtSourceLogPos", QStringLiteral("4"));
    ClickBox(&dialog, QStringLiteral("登録後、レプリケーションを開始する"));
    // The services take no thread choice and no options.
    EXPECT_FALSE(Control<QRadioButton>(&dialog, "rdoStartSQLThread")->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(&dialog, "rdoStartIOThread")->isEnabled());
    EXPECT_FALSE(Control<TvlMemo>(&dialog, "txtOptions")->isEnabled());
    // Statements and their ";" are separate entries, so four statements give eight strings. Port
    // and password were not typed: the dialog supplies 3306, and the password becomes ''. The name
    // ch'1 is escaped as 'ch\'1' in both calls, and the start comes second because the channel has
    // to be registered first.
    EXPECT_EQ(dialog.BuildScript(),
              QStringList({"set autocommit=1", ";",
                           "call mysql.rds_set_external_source_for_channel('h', 3306, 'u', '', 'f', 4, 0, 'ch\\'1')", ";",
                           "call mysql.rds_start_replication_for_channel('ch\\'1')", ";", "set autocommit=0", ";"}));
}
