#include "monitor/fsession.h"

#include "admin/listwindow.h"
#include "connections/fobjectfixture.h"
#include "connections/selectionwalk.h"
#include "core/imainwindow.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "monitor/sessionsql.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

using testsupport::Control;

// ---- statements and texts, without a window

TEST(SessionStatements, Issue67_ListFilterAndKillFormsByFlavour)
{
    const QString base = QStringLiteral(
        "select id, state, user, host, db, time, command, info from information_schema.processlist ");
    EXPECT_EQ(SessionListSQL(true, false), base + QStringLiteral("where user not in ('system user', 'event_scheduler') "));
    EXPECT_EQ(SessionListSQL(false, true), base + QStringLiteral("where user in ('system user', 'event_scheduler') "));
    EXPECT_EQ(SessionListSQL(true, true), base);

    struct Case {
        const char* id;
        TSessionFlavour flavour;
        bool queryOnly;
        const char* sql;
    };
    const TSessionFlavour mysql, tidb{true, false, false}, aurora{false, true, false}, rds{false, false, true};
    const Case cases[] = {
        {"42", mysql, false, "kill connection 42"},
        {" 42 ", mysql, true, "kill query 42"},
        {"42", tidb, false, "kill tidb connection 42"},
        {"42", tidb, true, "kill tidb query 42"},
        {"42", aurora, false, "CALL mysql.rds_kill(42)"},
        {"42", rds, true, "CALL mysql.rds_kill_query(42)"},
        {"18446744073709551615", rds, false, "CALL mysql.rds_kill(18446744073709551615)"},
        // Nothing but a number is ever sent.
        {"42); drop table t; --", rds, false, ""},
        {"1 or 1", tidb, false, ""},
        {"", mysql, false, ""},
        {"-1", mysql, false, ""},
        {"+1", tidb, false, ""},
        {"0x10", mysql, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SessionKillSQL(QString::fromUtf8(c.id), c.flavour, c.queryOnly), QString::fromUtf8(c.sql));
    }
}

TEST(ListWindowOutput, Issue67_ClipboardTextAndFileNames)
{
    const TListTable table{{"A", "B"}, {{"x", "y"}}};
    EXPECT_EQ(ListClipboardText(table, true, false), QStringLiteral("A\tB\r\nx\ty\r\n"));
    EXPECT_EQ(ListClipboardText(table, false, true), QStringLiteral("x,y\r\n"));
    // Values go as they are: no quoting of separators or line breaks.
    EXPECT_EQ(ListClipboardText({{"A"}, {{"a,b\r\nc"}}}, false, true), QStringLiteral("a,b\r\nc\r\n"));

    EXPECT_EQ(DefaultListWorkbookName(QStringLiteral("/nonexistent/"), QStringLiteral("SESSION_LIST_"), QDate(2026, 3, 4)),
              QStringLiteral("/nonexistent/SESSION_LIST_20260304.xlsx"));

    // Names from the server stay one component under the chosen folder.
    struct Case {
        bool dir;
        const char* type;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {false, "USER", "app", "/out/app.SQL"},
        {true, "USER", "app", "/out/USER/app.SQL"},
        {false, "USER", "../../etc/x", "/out/....etcx.SQL"},
        {true, "..", "a/b", "/out/_../ab.SQL"},
        {false, "USER", "..", "/out/_...SQL"},
        {false, "USER", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = ListScriptFilePath(QStringLiteral("/out/"), c.dir, QString::fromUtf8(c.type), QString::fromUtf8(c.name));
        EXPECT_EQ(path, QString::fromUtf8(c.path));
        if (!path.isEmpty()) {
            EXPECT_TRUE(QDir::cleanPath(path).startsWith(QStringLiteral("/out/")));
        }
    }
}

namespace {

// A list window on the frame that lists the tables of one database and drops them.
class TfrmScratchList : public TvlListWindow {
public:
    TfrmScratchList(IConnectionWindow* AOwner, const QString& Database)
        : TvlListWindow(AOwner, TvlListWindow::staticMetaObject, QStringLiteral("テスト一覧 - "), 46,
                        QStringLiteral("SCRATCHLIST")),
          FDatabase(Database)
    {
        auto* root = new QVBoxLayout(this);
        root->addWidget(BuildConnectionPanel(this));
        root->addWidget(BuildFilterBox(this));
        lstObject = NewListView(this, "lstObject", true);
        lstObject->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("コメント"), QStringLiteral("版")});
        root->addWidget(lstObject);
        actDelete = NewAction(this, "actDelete", QStringLiteral("削除(&D)"));
        connect(actDelete, &QAction::triggered, this, [this] {
            CatchAndShow([this] {
                DeleteSelected(lstObject, [this](QTreeWidgetItem* Row) {
                    return QStringLiteral("drop table `%1`.`%2`").arg(FDatabase, Row->text(0));
                });
            });
        });
        mnuObject = new QMenu(this);
        mnuObject->setObjectName(QStringLiteral("mnuObject"));
        mnuObject->addAction(actDelete);
        ConnectObjectListKeys(lstObject, nullptr, actDelete, mnuObject);
        StartUp();
    }
    void Reload(QObject*) override
    {
        ++Reloads;
        ShowCaptions();
        FillList(lstObject, {QStringLiteral("select table_name, table_comment, version from information_schema.tables "
                                            "where table_schema = '%1'").arg(FDatabase),
                             true, txtFind->text(), {QStringLiteral("Access denied ")}, {}});
    }
    void Excel() { OutputExcel(QStringLiteral("SCRATCH_"), ListTableOf(lstObject, true)); }

    TvlListView* lstObject = nullptr;
    QAction* actDelete = nullptr;
    QMenu* mnuObject = nullptr;
    int Reloads = 0;

private:
    QString FDatabase;
};

class ListWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // As the program does at start, before the main window is made: its command follows.
        TfrmSession::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Shown, so that rows are clicked where they are drawn.
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_second = m_database + QStringLiteral("_2");
        CreateDatabase(m_second);
    }
    // The main window's "セッション情報(&S)".
    TfrmSession* OpenSessionFromMenu()
    {
        QAction* action = Control<QAction>(m_main.get(), "actAdminSession");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        return Sessions().value(0);
    }
    QList<TfrmSession*> Sessions() const
    {
        QList<TfrmSession*> out;
        for (TvlForm* f : TvlForm::OpenForms())
            if (auto* s = qobject_cast<TfrmSession*>(f))
                out << s;
        return out;
    }
    static QTreeWidgetItem* Row(TvlListView* List, const QString& Caption)
    {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (List->topLevelItem(i)->text(0) == Caption)
                return List->topLevelItem(i);
        return nullptr;
    }
    static QStringList Captions(TvlListView* List, bool SelectedOnly = false)
    {
        QStringList out;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (!SelectedOnly || List->topLevelItem(i)->isSelected())
                out << List->topLevelItem(i)->text(0);
        return out;
    }
    void ClickRow(TvlListView* List, QTreeWidgetItem* Item, Qt::KeyboardModifiers Keys = {})
    {
        ASSERT_NE(Item, nullptr);
        List->scrollToItem(Item);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, Keys, List->visualItemRect(Item).center());
    }

    QString m_second;
};

}  // namespace

// ---- the frame

TEST_F(ListWindowTest, Issue67_OpenOnceFollowConnectionsAndCloseWithIt)
{
    TfrmObject* first = OpenWindow();
    ASSERT_NE(first, nullptr);
    TfrmObject* other = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_second,
                                           QStringLiteral("utf8mb4"), 0x00C0C0FF, {});
    ASSERT_NE(other, nullptr);
    first->Widget()->activateWindow();
    m_main->SelectConnectionItem(first);

    TfrmSession* w = OpenSessionFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("セッション情報 - ") + first->DisplayName());
    EXPECT_EQ(w->OwnerForm(), first);
    // Opening again brings the first forward and makes no second one.
    m_main->SelectConnectionItem(first);
    OpenSessionFromMenu();
    EXPECT_EQ(Sessions().size(), 1);
    EXPECT_THROW({ TfrmSession again(first); }, TvlListWindow::EAbort);
    EXPECT_EQ(Sessions().size(), 1);

    // Another connection chosen with the keys: re-bound, renamed, reloaded (its own row blue).
    auto* combo = Control<QComboBox>(w, "cmbDBName");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(w->OwnerForm(), other);
    EXPECT_EQ(m_main->CurrentForm(), other);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("セッション情報 - ") + other->DisplayName());
    auto* list = Control<TvlListView>(w, "lstSession");
    QTreeWidgetItem* own = Row(list, QString::number(other->dbsMain().threadId()));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->foreground(3).color(), QColor(Qt::blue));
    QTreeWidgetItem* firstRow = Row(list, QString::number(first->dbsMain().threadId()));
    ASSERT_NE(firstRow, nullptr);
    EXPECT_NE(firstRow->foreground(3).color(), QColor(Qt::blue));

    // Closing a connection the window does not use only refreshes the combo; closing its own
    // closes the window.
    QPointer<TfrmSession> alive(w);
    first->SubWindow()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo->count() == 1; })) << combo->count();
    EXPECT_FALSE(alive.isNull());
    other->SubWindow()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
}

TEST_F(ListWindowTest, Issue67_UnchangedFilterDoesNotReload)
{
    Admin(QStringLiteral("create table %1.abc (a int)").arg(Quoted(m_second)));
    Admin(QStringLiteral("create table %1.xyz (a int)").arg(Quoted(m_second)));
    TfrmObject* owner = OpenWindow();
    auto* w = new TfrmScratchList(owner, m_second);
    EXPECT_EQ(w->Reloads, 1);
    EXPECT_EQ(Captions(w->lstObject), (QStringList{"abc", "xyz"}));
    auto* find = Control<TvlStrEdit>(w, "txtFind");
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("B"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(w->Reloads, 2);
    EXPECT_EQ(Captions(w->lstObject), (QStringList{"abc"})) << "ASCII case is ignored";
    QTest::keyClick(find, Qt::Key_Return);
    Control<QAction>(w, "btnFind")->trigger();
    EXPECT_EQ(w->Reloads, 2);
    QTest::keyClick(find, Qt::Key_Backspace);
    Control<QAction>(w, "btnFind")->trigger();
    EXPECT_EQ(w->Reloads, 3);
    EXPECT_EQ(Captions(w->lstObject).size(), 2);
    // A second window for the same connection is refused.
    EXPECT_THROW({ TfrmScratchList again(owner, m_second); }, TvlListWindow::EAbort);
}

TEST_F(ListWindowTest, Issue67_DeleteRetriesFailedRowsAndCountsFailures)
{
    for (const char* t : {"t1", "t2", "t3", "u1", "u2", "u3"})
        Admin(QStringLiteral("create table %1.%2 (a int)").arg(Quoted(m_second), QLatin1String(t)));
    TfrmObject* owner = OpenWindow();
    auto* w = new TfrmScratchList(owner, m_second);
    TvlListView* list = w->lstObject;

    // One row whose drop always fails (its table went behind the window's back).
    Admin(QStringLiteral("drop table %1.t2").arg(Quoted(m_second)));
    ClickRow(list, Row(list, QStringLiteral("t1")));
    ClickRow(list, Row(list, QStringLiteral("t3")), Qt::ShiftModifier);
    ASSERT_EQ(Captions(list, true), (QStringList{"t1", "t2", "t3"}));
    QStringList texts;
    {
        bool first = true;
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (first) {
                first = false;
                auto* box = Dialog->findChild<QCheckBox*>();
                EXPECT_NE(box, nullptr);
                if (box) {
                    EXPECT_EQ(box->text(), QStringLiteral("削除時のエラーを無視する"));
                    box->setChecked(true);
                }
                testsupport::ClickButton(Dialog, QStringLiteral("Yes"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        texts = answers.Texts;
    }
    // The second pass tried the failing row alone: its error, no closing message.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("t2"))) << texts[1].toStdString();
    EXPECT_FALSE(texts[1].contains(QStringLiteral("削除")));
    EXPECT_TRUE(G_Option.DelErr);
    EXPECT_EQ(Captions(list), (QStringList{"t2", "u1", "u2", "u3"}));
    EXPECT_EQ(Captions(list, true), (QStringList{"t2"}));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' "
                                        "and table_name like 't%'").arg(m_second)),
              QStringLiteral("0"));

    // Two rows that always fail: both stay selected and the message counts them.
    Admin(QStringLiteral("drop table %1.u1").arg(Quoted(m_second)));
    Admin(QStringLiteral("drop table %1.u3").arg(Quoted(m_second)));
    ClickRow(list, Row(list, QStringLiteral("u1")));
    ClickRow(list, Row(list, QStringLiteral("u3")), Qt::ShiftModifier);
    ASSERT_EQ(Captions(list, true), (QStringList{"u1", "u2", "u3"}));
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::keyClick(list, Qt::Key_Delete);
        texts = answers.Texts;
    }
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("削除: 1 件"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("エラー: 2 件"))) << texts[1].toStdString();
    EXPECT_FALSE(texts[1].contains(QStringLiteral("オブジェクトが削除されました。")));
    EXPECT_EQ(Captions(list, true), (QStringList{"u1", "u3"}));
}

TEST_F(ListWindowTest, Issue67_SpreadsheetCellsAreTextWithOneLineSubItems)
{
    Admin(QStringLiteral("create table %1.a1 (a int) comment 'one\r\ntwo'").arg(Quoted(m_second)));
    Admin(QStringLiteral("create table %1.a2 (a int) comment '12'").arg(Quoted(m_second)));
    Admin(QStringLiteral("create table %1.a3 (a int)").arg(Quoted(m_second)));
    TfrmObject* owner = OpenWindow();
    auto* w = new TfrmScratchList(owner, m_second);
    w->lstObject->selectAll();
    QTemporaryDir dir;
    G_Option.ExcelDir = dir.path() + u'/';
    const QString file = dir.path() + QStringLiteral("/out");
    QStringList shown;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
                shown << save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                testsupport::ChooseFile(save, file);
                return;
            }
            shown << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        w->Excel();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("SCRATCH_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                      + QStringLiteral(".xlsx"),
                                  QStringLiteral("ファイルに出力しました。")}));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "for row in ws.iter_rows(min_row=1,values_only=False):\n"
                            "  print('|'.join(c.data_type+':'+('' if c.value is None else str(c.value)) for c in row))\n"),
             file + QStringLiteral(".xlsx")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString version = AdminValue(QStringLiteral("select version from information_schema.tables where table_schema = '%1' "
                                                      "and table_name = 'a1'").arg(m_second));
    EXPECT_EQ(p.readAllStandardOutput().toStdString(),
              QStringLiteral("s:名前|s:コメント|s:版\n"
                             "s:a1|s:one two|s:%1\n"
                             "s:a2|s:12|s:%1\n"
                             "s:a3|n:|s:%1\n").arg(version).toStdString())
        << "an empty value leaves its cell empty, as a workbook program does with an empty string";
}

// ---- the session window

namespace {

// A session of its own on another thread, running one statement at a time.
class BusySession {
public:
    explicit BusySession(const db::ConnectParams& Params) { FConn.open(Params); }
    ~BusySession()
    {
        if (FThread.joinable())
            FThread.join();
    }
    quint64 ID() const { return FConn.threadId(); }
    void Start(const QString& SQL)
    {
        FDone = false;
        FThread = std::thread([this, SQL] {
            try {
                db::Query(FConn, SQL).open();
            } catch (const std::exception&) {
            }
            FDone = true;
        });
    }
    bool Done() const { return FDone; }
    void Join() { FThread.join(); }
    db::Connection& Connection() { return FConn; }

private:
    db::Connection FConn;
    std::thread FThread;
    std::atomic<bool> FDone{true};
};

}  // namespace

TEST_F(ListWindowTest, Issue67_SessionsListedCancelledAndKilled)
{
    TfrmObject* owner = OpenWindow();
    db::ConnectParams params;
    params.socket = m_server.socket;
    params.user = m_server.user;
    params.password = m_server.password;
    params.database = m_second;
    BusySession busy(params);
    busy.Start(QStringLiteral("select sleep(60)"));

    TfrmSession* w = OpenSessionFromMenu();
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstSession");
    auto* refresh = Control<QAction>(w, "actRefresh");
    const QString id = QString::number(busy.ID());
    // The statement shows in the list once the other thread's session is running it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        refresh->trigger();
        QTreeWidgetItem* row = Row(list, id);
        return row && row->text(7) == QLatin1String("select sleep(60)");
    }));
    QTreeWidgetItem* row = Row(list, id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(4), m_second);
    ClickRow(list, row);
    EXPECT_EQ(Control<TvlMemo>(w, "txtQuery")->text(), QStringLiteral("select sleep(60)"));
    QAction* cancel = Control<QAction>(w, "actSQLCancel");
    EXPECT_TRUE(cancel->isEnabled());

    QStringList texts;
    QElapsedTimer clock;
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes"), QStringLiteral("OK")});
        clock.start();
        cancel->trigger();
        texts = answers.Texts;
    }
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("指定したセッションの実行中SQLをキャンセルしますか？"));
    EXPECT_EQ(texts[1], QStringLiteral("処理が終了しました。"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return busy.Done(); }, 10000));
    busy.Join();
    RecordProperty("cancel_ms", int(clock.elapsed()));
    EXPECT_EQ(db::Query(busy.Connection(), QStringLiteral("select 1")).open()->value(0, 0).toInt(), 1)
        << "the cancelled session goes on";

    // The row is selected again after the reload; the idle session has no statement to cancel.
    row = Row(list, id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isSelected());
    EXPECT_FALSE(cancel->isEnabled());

    // Delete on its row, answered Yes, ends the session.
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes")});
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        texts = answers.Texts;
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("指定したセッションを切断しますか？")}));
    EXPECT_THROW(db::Query(busy.Connection(), QStringLiteral("select 1")).open(), db::DatabaseError);
    // KILL returns before the server's thread has gone: on a busy server the reload after it can
    // still list the session (as "Killed"), and a later one no longer does.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (!Row(list, id))
            return true;
        refresh->trigger();
        return false;
    }));
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // The own row is blue.
    QTreeWidgetItem* own = Row(list, QString::number(owner->dbsMain().threadId()));
    ASSERT_NE(own, nullptr);
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_EQ(own->foreground(c).color(), QColor(Qt::blue)) << c;
}

// The program's own session is killed only after a question that names it as the program's
// own, whose default answer is No: Enter leaves it alive, as a second session reads the server.
TEST_F(ListWindowTest, Issue149_TheProgramsOwnSessionIsNamedBeforeItIsKilled)
{
    TfrmObject* owner = OpenWindow();
    TfrmSession* w = OpenSessionFromMenu();
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstSession");
    const QString own = QString::number(owner->dbsMain().threadId());
    const auto alive = [&] {
        return AdminValue(QStringLiteral("select count(*) from information_schema.processlist where id = %1 and "
                                         "command <> 'Killed'").arg(own)) == QLatin1String("1");
    };
    QTreeWidgetItem* row = Row(list, own);
    ASSERT_NE(row, nullptr);
    ClickRow(list, row);
    QStringList texts;
    {
        testsupport::DialogAnswers answers([](QWidget* box) {
            QWidget* focused = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(focused, Qt::Key_Return);
        });
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        texts = answers.Texts;
    }
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("プロセスID %1 は、このプログラム自身のセッション").arg(own)))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("指定したセッションを切断しますか？"))) << texts[0].toStdString();
    EXPECT_TRUE(alive());

    // Another session's row is asked about as before.
    db::Connection other;
    db::ConnectParams params;
    params.socket = m_server.socket;
    params.user = m_server.user;
    params.password = m_server.password;
    other.open(params);
    Control<QAction>(w, "actRefresh")->trigger();
    row = Row(list, QString::number(other.threadId()));
    ASSERT_NE(row, nullptr);
    ClickRow(list, row);
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("No")});
        QTest::keyClick(list, Qt::Key_Delete);
        texts = answers.Texts;
    }
    EXPECT_EQ(texts, QStringList{QStringLiteral("指定したセッションを切断しますか？")});

    // Yes ends it; the loss is told and the program goes on.
    row = Row(list, own);
    ASSERT_NE(row, nullptr);
    ClickRow(list, row);
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::keyClick(list, Qt::Key_Delete);
        texts = answers.Texts;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(); }));
    ASSERT_GE(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("このプログラム自身のセッション"))) << texts.join(u'\n').toStdString();
}

TEST_F(ListWindowTest, Issue67_SessionFilterButtonsAndFlavourStatements)
{
    TfrmObject* owner = OpenWindow();
    TfrmSession* w = OpenSessionFromMenu();
    ASSERT_NE(w, nullptr);
    const QString base = QStringLiteral(
        "select id, state, user, host, db, time, command, info from information_schema.processlist ");
    const QString users = QStringLiteral("where user not in ('system user', 'event_scheduler') ");
    auto* user = Control<QToolButton>(w, "btnUser");
    auto* bg = Control<QToolButton>(w, "btnBG");
    EXPECT_EQ(w->SessionSQL(), base + users);
    QTest::mouseClick(user, Qt::LeftButton);
    EXPECT_TRUE(user->isChecked()) << "both up is refused";
    EXPECT_EQ(w->SessionSQL(), base + users);
    QTest::mouseClick(bg, Qt::LeftButton);
    EXPECT_EQ(w->SessionSQL(), base);
    QTest::mouseClick(user, Qt::LeftButton);
    EXPECT_EQ(w->SessionSQL(), base + QStringLiteral("where user in ('system user', 'event_scheduler') "));
    auto* list = Control<TvlListView>(w, "lstSession");
    EXPECT_EQ(Row(list, QString::number(owner->dbsMain().threadId())), nullptr) << "only background sessions";
    QTest::mouseClick(user, Qt::LeftButton);
    QTest::mouseClick(bg, Qt::LeftButton);

    // The statements by the owner's server kind, on the own row.
    QTreeWidgetItem* own = Row(list, QString::number(owner->dbsMain().threadId()));
    ASSERT_NE(own, nullptr);
    ClickRow(list, own);
    const QString id = own->text(0);
    struct Case {
        bool tidb, aurora, rds;
        QString kill, cancel;
    };
    const Case cases[] = {
        {false, false, false, "kill connection " + id, "kill query " + id},
        {true, false, false, "kill tidb connection " + id, "kill tidb query " + id},
        {false, true, false, "CALL mysql.rds_kill(" + id + ")", "CALL mysql.rds_kill_query(" + id + ")"},
        {false, false, true, "CALL mysql.rds_kill(" + id + ")", "CALL mysql.rds_kill_query(" + id + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kill.toStdString());
        owner->SetFlavour(c.tidb, false, c.aurora, c.rds);
        EXPECT_EQ(w->KillSQL(false), c.kill);
        EXPECT_EQ(w->KillSQL(true), c.cancel);
    }
    owner->SetFlavour(false, false, false, false);
}

// Another session's running statement shows with its password masked, in the list, the
// statement box and the clipboard output, as the statement history keeps it.
TEST_F(ListWindowTest, Issue147_AnotherSessionsPasswordIsMaskedWhereverItsStatementShows)
{
    OpenWindow();
    db::ConnectParams params;
    params.socket = m_server.socket;
    params.user = m_server.user;
    params.password = m_server.password;
    params.database = m_second;
    BusySession busy(params);
    busy.Start(QStringLiteral("select sleep(60), password('SessPw-7')"));
    const auto stop = qScopeGuard([&] {
        if (!busy.Done())
            Admin(QStringLiteral("kill query %1").arg(busy.ID()));
    });

    TfrmSession* w = OpenSessionFromMenu();
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstSession");
    auto* refresh = Control<QAction>(w, "actRefresh");
    const QString id = QString::number(busy.ID());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        refresh->trigger();
        QTreeWidgetItem* row = Row(list, id);
        return row && row->text(7).startsWith(QLatin1String("select sleep(60)"));
    }));
    QTreeWidgetItem* row = Row(list, id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(7), QStringLiteral("select sleep(60), password('***')"));
    ClickRow(list, row);
    EXPECT_EQ(Control<TvlMemo>(w, "txtQuery")->text(), QStringLiteral("select sleep(60), password('***')"));

    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    Control<QAction>(w, "actClipboardSList")->trigger();
    const QString clip = QApplication::clipboard()->text();
    EXPECT_TRUE(clip.contains(QStringLiteral("password('***')"))) << clip.toStdString();
    EXPECT_FALSE(clip.contains(QStringLiteral("SessPw-7"))) << clip.toStdString();
}
