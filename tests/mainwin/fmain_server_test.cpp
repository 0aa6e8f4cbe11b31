/*
 * Exercises connection windows against a live sandbox server: opening from the command line,
 * replacing the version, settling a transaction on close, failing to log on, and refusing to
 * close. The fixture supplies the main window, the account, the database and a separate admin
 * session. What a window claims is checked against what that second session sees, which shows
 * whether work was really committed. Session options and the tunnel starter are globals that a
 * test sets before the step that reads them.
 */
#include "connections/fobjectfixture.h"

#include "core/vloption.h"
#include "db/databaseerror.h"
#include "mainwin/cmdline.h"
#include "mainwin/fmain.h"
#include "mainwin/taskbar.h"
#include "support/control.h"
#include "support/helppages.h"
#include "ui/vlforms.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using testsupport::Control;

using MainWindowServer = ObjectWindowTest;

// Builds the logon argument: user u, password p and database d give "/U=u/p@d". No server is part
// of it.
static QString CommandLineUser(const testsupport::SandboxServer& s, const QString& database)
{
    return QStringLiteral("/U=") + s.user + QLatin1Char('/') + s.password + QLatin1Char('@') + database;
}

TEST_F(MainWindowServer, CommandLineUserOpensOneConnectionWindowWithoutDialog)
{
    m_main->StartFromCommandLine({CommandLineUser(m_server, m_database), QStringLiteral("/charset=utf8mb4")});
    const auto forms = m_main->ConnectionWindows();
    // The count is asserted because first() on an empty list is undefined.
    ASSERT_EQ(forms.size(), 1);
    TfrmObject* w = forms.first();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Without a stored size the window opens at its design size, not as a strip.
    EXPECT_GE(w->SubWindow()->width(), TfrmObject::C_DESIGN_WIDTH);
    EXPECT_GE(w->SubWindow()->height(), TfrmObject::C_DESIGN_HEIGHT);

    // No server named: the local server through its socket, with the port it says it has.
    const QString sid = m_database + QStringLiteral("/localhost:") + QString::number(testsupport::sandbox().port);
    EXPECT_EQ(w->SID(), sid);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("オブジェクトリスト - ") + m_server.user + QStringLiteral(" @ ") + sid);
    ASSERT_EQ(Control<QComboBox>(m_main.get(), "cmbDBName")->count(), 1);
    EXPECT_EQ(Control<QComboBox>(m_main.get(), "cmbDBName")->currentText(), m_server.user + QStringLiteral(" @ ") + sid);
    EXPECT_EQ(m_main->CurrentForm(), w);
    ASSERT_EQ(Control<TvlTaskBar>(m_main.get(), "pagTaskBar")->count(), 1);
    // The tab's text has no spaces around the @, unlike the title and the combo box entry.
    const QString tab = m_server.user + QStringLiteral("@") + sid;
    // Makes sure the name is long enough to be shortened; the tab then shows its first 14
    // characters and an ellipsis, 15 in all.
    ASSERT_GT(tab.size(), 16);
    EXPECT_EQ(Control<TvlTaskBar>(m_main.get(), "pagTaskBar")->tabText(0), tab.left(14) + QStringLiteral("…"));
    EXPECT_EQ(Control<TvlTaskBar>(m_main.get(), "pagTaskBar")->FormIdAt(0), w->FormID());

    // With autocommit off, changes stay in an open transaction until COMMIT or ROLLBACK, which is
    // what the commit action and the question on closing depend on.
    EXPECT_EQ(w->OpenSQL(QStringLiteral("select @@autocommit")).value(0, 0).toInt(), 0);
    // The admin session finds the connection by its database and so gives the server's own id for
    // it.
    EXPECT_EQ(QString::number(w->ServerSessionID()),
              AdminValue(QStringLiteral("select id from information_schema.processlist where db = '%1'")
                             .arg(m_database)));
    EXPECT_TRUE(Control<QAction>(m_main.get(), "actDBCommit")->isEnabled());
    EXPECT_TRUE(Control<QAction>(m_main.get(), "actDBLogoff")->isEnabled());

    // F1 in the object list opens the connection window's page.
    {
        HelpPages pages;
        Control<TvlListView>(w, "lstObject")->setFocus();
        QTest::keyClick(Control<TvlListView>(w, "lstObject"), Qt::Key_F1);
        EXPECT_EQ(pages.Names(), QStringList{QStringLiteral("object.html")});
    }

    // Logging off has to undo every trace of the connection checked above: the window, the combo
    // box entry, the tab and the enabled commit action.
    Control<QAction>(m_main.get(), "actDBLogoff")->trigger();
    EXPECT_TRUE(m_main->ConnectionWindows().isEmpty());
    EXPECT_EQ(Control<QComboBox>(m_main.get(), "cmbDBName")->count(), 0);
    EXPECT_EQ(Control<TvlTaskBar>(m_main.get(), "pagTaskBar")->count(), 0);
    EXPECT_FALSE(Control<QAction>(m_main.get(), "actDBCommit")->isEnabled());
}

// The flavour probes run only without "/V="; the session's statement history tells.
TEST_F(MainWindowServer, VersionOverrideReplacesTheVersionProbes)
{
    // Serves both as the tail of a SELECT and as the parts of an UPDATE. The text up to the first
    // space is the table name, and the part from " where" is the condition; SET has to go between
    // them.
    const QString consumers = QStringLiteral(
        "performance_schema.setup_consumers where name in ('events_statements_current', 'events_statements_history')");
    // Gives "YES,YES" when both consumers were already on.
    const QString before = AdminValue(QStringLiteral("select group_concat(enabled) from ") + consumers);
    Admin(QStringLiteral("update ") + consumers.section(QLatin1Char(' '), 0, 0) +
          QStringLiteral(" set enabled = 'YES'") + consumers.mid(consumers.indexOf(QStringLiteral(" where"))));
    // The consumer switches apply to the whole server and outlive this test's sessions. A scope
    // guard also runs when a failed ASSERT returns early.
    const auto restore = qScopeGuard([&] {
        if (before != QStringLiteral("YES,YES"))
            Admin(QStringLiteral("update ") + consumers.section(QLatin1Char(' '), 0, 0) +
                  QStringLiteral(" set enabled = 'NO'") + consumers.mid(consumers.indexOf(QStringLiteral(" where"))));
    });

    struct Case {
        const char* versionArg;
        int expected;  // 0: the numbers read from the server
        bool probesRun;
    };
    // A usable number replaces the probes; "abc" and 0 give no version, so the server is asked as
    // if nothing had been passed.
    const Case cases[] = {{"/V=80035", 80035, false}, {"/V=abc", 0, true}, {"/v=0", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionArg);
        m_main->StartFromCommandLine({CommandLineUser(m_server, m_database), QString::fromLatin1(c.versionArg)});
        const auto forms = m_main->ConnectionWindows();
        ASSERT_EQ(forms.size(), 1);
        TfrmObject* w = forms.first();
        // An override lands unchanged in both values, 80035 in each. Read from the server, DBVer
        // is the short form, 507 for 5.7, and DBVerEx the long one.
        if (c.expected > 0) {
            EXPECT_EQ(w->DBVer(), c.expected);
            EXPECT_EQ(w->DBVerEx(), c.expected);
        } else {
            // The sandbox is MariaDB: it reads as MySQL 5.7.
            EXPECT_EQ(w->DBVer(), 507);
            EXPECT_EQ(w->DBVerEx(), 50799);
        }
        EXPECT_FALSE(w->IsTiDB() || w->IsOCICloud() || w->IsAurora() || w->IsRDS());
        // The history is kept by thread, so it is joined to the threads table to pick out the
        // window's session. That also keeps this query, which contains the same search texts but
        // runs in the admin session, from being counted.
        const QString probes = AdminValue(
            QStringLiteral("select count(*) from performance_schema.events_statements_history h"
                           " join performance_schema.threads t using (thread_id)"
                           " where t.processlist_id = %1 and (h.sql_text like '%version()%'"
                           " or h.sql_text like '%aurora%' or h.sql_text like '%information_schema.plugins%')")
                .arg(w->ServerSessionID()));
        // Only whether any probe ran matters, not how many.
        EXPECT_EQ(probes.toInt() > 0, c.probesRun) << probes.toStdString();
        // The next round expects exactly one connection window, so this one must be gone first.
        w->SubWindow()->close();
        ASSERT_TRUE(m_main->ConnectionWindows().isEmpty());
    }
}

TEST_F(MainWindowServer, CloseSettlesAnOpenTransactionByTheOption)
{
    Admin(QStringLiteral("create table `%1`.t (n int)").arg(m_database));
    struct Case {
        const char* name;
        TSessionKilledMode mode;
        const char* button;  // answer to the question, for skmConfirm
        bool closes;
        int visibleRows;     // seen from a second session afterwards
    };
    const Case cases[] = {
        {"commit", skmCommit, nullptr, true, 1},
        {"roll back", skmRollBack, nullptr, true, 0},
        {"ask, COMMIT", skmConfirm, "COMMIT", true, 1},
        {"ask, ROLLBACK", skmConfirm, "ROLLBACK", true, 0},
        {"ask, cancel", skmConfirm, "キャンセル", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from an empty table, so the count read later can only come from this
        // round's insert.
        Admin(QStringLiteral("delete from `%1`.t").arg(m_database));
        TfrmObject* w = OpenWindow();
        w->ExecuteSQL(QStringLiteral("insert into `%1`.t values (1)").arg(m_database));
        // Set after the window is open and before it closes, since closing is what consults the
        // option.
        G_Option.SessionKilledMode = c.mode;
        QString question;
        // The answer is arranged beforehand because close() does not return until the question has
        // been answered.
        if (c.button)
            testsupport::AnswerWith(QString::fromUtf8(c.button), &question);
        const bool closed = w->SubWindow()->close();
        EXPECT_EQ(closed, c.closes);
        if (c.button) {
            EXPECT_TRUE(question.startsWith(QStringLiteral("COMMIT/ROLLBACKされていない変更があります。")));
        }
        // The admin session sees committed rows only: 1 after a commit, 0 after a rollback or
        // while the transaction is still open.
        EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from `%1`.t").arg(m_database)).toInt(), c.visibleRows);
        if (!c.closes) {
            ASSERT_EQ(m_main->ConnectionWindows().size(), 1);
            // The session that inserted the row still sees it, which proves that cancelling
            // neither rolled back nor dropped the connection.
            EXPECT_EQ(w->OpenSQL(QStringLiteral("select count(*) from `%1`.t").arg(m_database)).value(0, 0).toInt(), 1);
            // Ends the transaction so that the second close has nothing to ask; no answer is
            // arranged for it.
            w->ExecuteSQL(QStringLiteral("ROLLBACK"));
            EXPECT_TRUE(w->SubWindow()->close());
        }
        EXPECT_TRUE(m_main->ConnectionWindows().isEmpty());
    }
}

TEST_F(MainWindowServer, FailedLogonLeavesNoWindowBehind)
{
    try {
        // The failure arrives as an exception, so reaching the line after the call means the logon
        // was accepted.
        TfrmObject::Create(m_main.get(), m_server.user, QStringLiteral("wrong-password"), QString(), 3306,
                           m_database, QString(), clWindow, {});
        ADD_FAILURE() << "logged on with a wrong password";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1045u);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Access denied"))) << e.message().toStdString();
    }
    EXPECT_TRUE(Control<QMdiArea>(m_main.get(), "mdiMain")->subWindowList().isEmpty());

    // A server that does not answer: the client library's message reaches the caller.
    try {
        // An address is given here because an empty server name means the local socket, where the
        // port would not decide whether the connection succeeds.
        TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QStringLiteral("127.0.0.1"), 1,
                           m_database, QString(), clWindow, {});
        ADD_FAILURE() << "connected to a closed port";
    } catch (const db::DatabaseError& e) {
        // Connector/C reports a refused TCP connection as 2002 or 2003 depending on its version.
        EXPECT_TRUE(e.errorNumber() == 2002u || e.errorNumber() == 2003u) << e.errorNumber();
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_TRUE(Control<QMdiArea>(m_main.get(), "mdiMain")->subWindowList().isEmpty());
    EXPECT_EQ(Control<QComboBox>(m_main.get(), "cmbDBName")->count(), 0);
    // The status panel must not go on saying that a connection is being made.
    EXPECT_FALSE(m_main->StatusPanelText(2).contains(QStringLiteral("接続中"))) << m_main->StatusPanelText(2).toStdString();
    EXPECT_EQ(Control<TvlTaskBar>(m_main.get(), "pagTaskBar")->count(), 0);
    // A null override cursor means that no busy cursor set during the attempts is left on the
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

namespace {
// Stands in for the SSH forwarding: the session goes to the sandbox directly, and the test
// sees when the window ends the tunnel.
class TFakeTunnel : public IvlSSHTunnel {
public:
    explicit TFakeTunnel(int* terminated) : m_terminated(terminated) {}
    // The empty server and port 3306 are the same values the test hands to Create, so going
    // through this tunnel leads to the same place as a direct connection.
    QString Server() const override { return QString(); }
    int Port() const override { return 3306; }
    bool OwnListener() const override { return false; }
    void Terminate() override { ++*m_terminated; }

private:
    // Points at the test's counter and does not own it; the counter has to outlive the tunnel.
    int* m_terminated;
};

// An object window of the connection that refuses to close while told so.
class TRefusingForm : public TvlForm {
public:
    using TvlForm::TvlForm;
    bool refuse = true;

protected:
    void FormCloseQuery(bool& CanClose) override { CanClose = !refuse; }
};
}  // namespace

// A refused close keeps the session, its open transaction and its tunnel.
TEST_F(MainWindowServer, RefusedCloseKeepsTheTunnelAndTheSession)
{
    Admin(QStringLiteral("create table `%1`.t (n int)").arg(m_database));
    int terminated = 0;
    // The hook must be in place before Create, which starts the tunnel for settings that ask for
    // SSH.
    G_StartSSHTunnel = [&terminated](const TvlSSHSetting&, const QString&, int) {
        return std::make_unique<TFakeTunnel>(&terminated);
    };
    // The lambda holds a reference to a local variable, so it must not stay in the global after
    // the test returns.
    const auto noTunnel = qScopeGuard([] { G_StartSSHTunnel = nullptr; });
    TvlSSHSetting ssh;
    ssh.UseSSH = true;
    TfrmObject* w = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306,
                                       m_database, QString(), clWindow, ssh);
    w->ExecuteSQL(QStringLiteral("insert into `%1`.t values (1)").arg(m_database));

    G_Option.SessionKilledMode = skmConfirm;
    testsupport::AnswerWith(QStringLiteral("キャンセル"));
    // Closing the main window puts the question for its connection window too, and cancelling
    // there stops the whole close.
    EXPECT_FALSE(m_main->close());
    EXPECT_EQ(terminated, 0);
    ASSERT_EQ(m_main->ConnectionWindows().size(), 1);
    // A working COMMIT proves the session survived. It also leaves no open transaction, so the
    // closes below raise no question and only the child's refusal can stop them.
    w->ExecuteSQL(QStringLiteral("COMMIT"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from `%1`.t").arg(m_database)), QStringLiteral("1"));

    // A window of this connection that refuses keeps the connection window open too.
    auto* child = new TRefusingForm(w);
    QMdiSubWindow* sub = Control<QMdiArea>(m_main.get(), "mdiMain")->addSubWindow(child);
    sub->show();
    EXPECT_FALSE(w->SubWindow()->close());
    EXPECT_EQ(terminated, 0);
    child->refuse = false;
    // QPointer turns null when the subwindow is destroyed, which a plain pointer could not show.
    const QPointer<QMdiSubWindow> childWindow(sub);
    EXPECT_TRUE(w->SubWindow()->close());
    // Exactly 1 means that the tunnel ended with the successful close and was not ended twice.
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(childWindow.isNull());
    EXPECT_TRUE(Control<QMdiArea>(m_main.get(), "mdiMain")->subWindowList().isEmpty());
}
