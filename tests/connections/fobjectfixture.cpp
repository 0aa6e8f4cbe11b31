/*
 * Fixture code that gives each test a main window, a second "admin" session on the sandbox server
 * and helpers to drive connection windows. Tests open a window, select tree nodes or trigger a
 * compile, then compare what the window shows with what the admin session reads from the server.
 * SetUp has to finish before any helper is used, since the helpers share m_main, m_admin and
 * m_server. ExecWindowCloser polls on a timer, so a test can react to an execution window while
 * the call that opened it is still running.
 */
#include "connections/fobjectfixture.h"

#include "connections/fddlexec.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "support/definitionwatch.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

void ObjectWindowTest::SetUp()
{
    ScratchDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it is checked
    // again here. After this return m_main is still null.
    if (IsSkipped() || HasFatalFailure())
        return;
    VlSubInitialize();
    m_server = testsupport::sandbox();
    db::ConnectParams p;
    // The sandbox's root account is local: every session goes through its socket.
    if (!m_server.socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", m_server.socket.toLocal8Bit());
    p.socket = m_server.socket;
    p.user = m_server.user;
    p.password = m_server.password;
    m_admin.open(p);
    G_nVersionOverride = 0;
    m_main = std::make_unique<TfrmMain>();
    G_Option.SessionKilledMode = skmRollBack;
}

void ObjectWindowTest::TearDown()
{
    for (const QString& name : m_databases)
        Admin(QStringLiteral("drop database if exists ") + Quoted(name));
    // Null when SetUp returned early.
    if (m_main) {
        CloseConnectionWindows();
        m_main.reset();
    }
    // A test may have forced a version (802, for instance); the next one must start without it.
    G_nVersionOverride = 0;
    m_admin.close();
    ScratchDatabaseTest::TearDown();
    VlSubFinalize();
}

TfrmObject* ObjectWindowTest::OpenWindow(const QString& user, const QString& password)
{
    // An empty user selects the sandbox account together with its password, so a password passed
    // without a user is ignored.
    return TfrmObject::Create(m_main.get(), user.isEmpty() ? m_server.user : user,
                              user.isEmpty() ? m_server.password : password, QString(), 3306, m_database, QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
}

void ObjectWindowTest::ShowEveryNode()
{
    G_Option.ShowTable = G_Option.ShowIndex = G_Option.ShowView = G_Option.ShowProc = true;
    G_Option.ShowFunc = G_Option.ShowTrigger = G_Option.ShowConst = true;
    G_Option.ShowLevel0 = G_Option.ShowLevel1 = true;
}

QString ObjectWindowTest::Quoted(QString name)
{
    // For example, a`b becomes `a``b`.
    return u'`' + name.replace(u'`', QStringLiteral("``")) + u'`';
}

QTreeWidgetItem* ObjectWindowTest::TreeNode(TfrmObject* form, const QStringList& path)
{
    auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("lstTree"));
    QTreeWidgetItem* node = tree ? tree->topLevelItem(0) : nullptr;
    for (const QString& text : path) {
        QTreeWidgetItem* next = nullptr;
        // Once a step finds no match, node is null, this loop is skipped for the remaining texts
        // and the result stays null. An empty path gives the first top-level node.
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == text)
                next = node->child(i);
        node = next;
    }
    return node;
}

void ObjectWindowTest::ShowNode(TfrmObject* form, const QStringList& path)
{
    QTreeWidgetItem* node = TreeNode(form, path);
    // ASSERT_NE leaves only this function; the calling test runs on unless it checks for the
    // failure.
    ASSERT_NE(node, nullptr) << qPrintable(path.join(u'/'));
    form->findChild<QTreeWidget*>(QStringLiteral("lstTree"))->setCurrentItem(node);
    // Called directly because the list otherwise follows a selection after a short delay.
    form->ShowObject(false);
}

void ObjectWindowTest::CreateDatabase(const QString& name)
{
    Admin(QStringLiteral("create database ") + Quoted(name));
    m_databases << name;
}

void ObjectWindowTest::CloseConnectionWindows()
{
    for (TfrmObject* form : m_main->ConnectionWindows()) {
        form->SessionKilledQuery = true;
        form->SubWindow()->close();
    }
}

void ObjectWindowTest::Admin(const QString& sql)
{
    m_admin.execute(sql);
}

QString ObjectWindowTest::AdminValue(const QString& sql)
{
    auto ds = m_admin.openDataSet(sql);
    return ds->isEmpty() ? QString() : ds->value(0, 0).toString();
}

QStringList ObjectWindowTest::Rows(const QString& sql)
{
    auto ds = m_admin.openDataSet(sql);
    ds->fetchAll();
    QStringList out;
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        QStringList row;
        // A row holding 1 and NULL becomes "1|<null>". Callers split on the bar, so a value that
        // contains one shifts the later fields.
        for (int f = 0; f < ds->fieldCount(); ++f)
            row << (ds->isNull(r, f) ? QStringLiteral("<null>") : ds->value(r, f).toString());
        out << row.join(u'|');
    }
    return out;
}

QString ObjectWindowTest::DefinitionWritesSince(TfrmObject* Owner, const QString& Mark)
{
    // The count comes back as text, "0" when nothing matched. The patterns are anchored at the
    // start of the statement. Their % signs are followed by a quote, not a digit, so arg() leaves
    // them alone.
    return AdminValue(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 and event_time >= '%2' "
                                     "and command_type = 'Query' and (argument like 'create%' or argument like 'drop%' "
                                     "or argument like 'alter%' or argument like 'grant%')")
                          .arg(Owner->ServerSessionID())
                          .arg(Mark));
}

QStringList ObjectWindowTest::SessionHolds(quint64 ThreadId)
{
    QStringList held;
    // concat_ws skips NULL parts, so a lock without a table name gives a shorter text.
    const auto locks = m_admin.openDataSet(
        QStringLiteral("select concat_ws(' ', lock_type, lock_mode, table_schema, table_name) from "
                       "information_schema.metadata_lock_info where thread_id = %1")
            .arg(ThreadId));
    for (qsizetype r = 0; r < locks->recordCount(); ++r)
        held << locks->value(r, 0).toString();
    // count(*) returns a row even when nothing matches, so "no transaction" reads as "0", not as
    // an empty string.
    if (AdminValue(QStringLiteral("select count(*) from information_schema.innodb_trx where trx_mysql_thread_id = %1")
                       .arg(ThreadId))
        != QLatin1String("0"))
        held << QStringLiteral("an open InnoDB transaction");
    return held;
}

void ObjectWindowTest::FailOnAnyExecWindow(ExecWindowCloser& Closer)
{
    Closer.start([](TfrmDDLExec*, QPushButton* cancel, bool done) {
        ADD_FAILURE() << "an execution window nobody expected";
        // The answer is arranged before the click, because the question opens inside click() and
        // this timer cannot fire again until that returns.
        if (!done)
            testsupport::AnswerWith(QStringLiteral("Yes"));
        cancel->click();
    });
}

QString ObjectWindowTest::CompileThroughExecWindow(QWidget* Window, testsupport::DefinitionWatch* Watch, int Turns)
{
    QString log;
    ExecWindowCloser closer;
    closer.start([&](TfrmDDLExec* exec, QPushButton* cancel, bool done) {
        // Read before the click, which may close the window. If the callback runs more than once,
        // the latest text wins; with no execution window the returned log is empty.
        if (auto* memo = exec->findChild<TvlMemo*>(QStringLiteral("txtLog")))
            log = memo->text();
        if (!done && Watch)
            Watch->WaitTurns(Turns);
        cancel->click();
    });
    testsupport::DialogAnswers boxes([](QWidget* Box) {
        const QString text = testsupport::DialogText(Box);
        if (text.contains(QString::fromUtf8("処理を中断しますか？"))) {
            testsupport::ClickButton(Box, QStringLiteral("Yes"));
            return;
        }
        // The unexpected box is still answered, so that the test fails instead of hanging in it.
        ADD_FAILURE() << "a box nobody expected: " << text.toStdString();
        testsupport::ClickButton(Box, QStringLiteral("OK"));
    });
    Window->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
    // The callback refers to locals of this function, so polling ends before they go.
    closer.stop();
    return log;
}

void ExecWindowCloser::start(Act act)
{
    m_stoppedTicks = 0;
    // Drops the callback of an earlier start(); otherwise both would run on every tick.
    QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
    QObject::connect(&m_timer, &QTimer::timeout, [this, act = std::move(act)] {
        TfrmDDLExec* w = TfrmDDLExec::Current();
        // An open dialog belongs to its own answerer. Such a tick leaves the stopped count as it
        // is.
        if (QApplication::activeModalWidget() || !w)
            return;
        auto* cancel = w->findChild<QPushButton*>(QStringLiteral("btnCancel"));
        const bool done = cancel->text() == QStringLiteral("終了(&X)");
        // With an error present, the first tick counts 1 and waits, the second counts 2 and acts.
        // A tick without errors starts the count again; a finished window is acted on at once.
        m_stoppedTicks = TfrmDDLExec::ErrorCount() > 0 ? m_stoppedTicks + 1 : 0;
        if (!done && m_stoppedTicks < 2)
            return;
        // Reset before acting, so a window left open after a failure gets two more ticks before
        // the next call.
        m_stoppedTicks = 0;
        act(w, cancel, done);
    });
    m_timer.start(50);
}
