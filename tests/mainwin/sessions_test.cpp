// The connection window's session as the user leaves it: a grid left on its first page, a
// session the server ends, and windows that only read the catalog. The windows are the
// program's (every window registered as at start); the server itself, through a second session,
// tells what it holds.
#include "admin/fuser.h"
#include "mainwin/programwindowtest.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "db/dataset.h"
#include "mainwin/fmain.h"
#include "sqlexec/fradata.h"
#include "sqlexec/fsql.h"
#include "ui/vlforms.h"
#include "ui/vlmemo.h"
#include "support/control.h"
#include "support/modalanswer.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

using testsupport::Control;

namespace {

class Issue119Sessions : public ProgramWindowTest {
protected:
    // The window a main-window command opened (the newest one).
    TvlForm* Trigger(const char* Action)
    {
        const QList<TvlForm*> before = TvlForm::OpenForms();
        Control<QAction>(m_main.get(), Action)->trigger();
        QApplication::processEvents();
        for (TvlForm* f : TvlForm::OpenForms())
            if (!before.contains(f))
                return f;
        return nullptr;
    }
    TfrmSQL* OpenSQLWindow() { return qobject_cast<TfrmSQL*>(Trigger("actViewSQL")); }

    // Types the text into the SQL window and runs it; every message box is answered with OK and
    // its text kept.
    static QStringList Run(TfrmSQL* Window, const QString& Text)
    {
        Window->Editor()->setText(Text);
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        QTest::mouseClick(Control<QToolButton>(Window, "btnExec"), Qt::LeftButton);
        QApplication::processEvents();
        return answers.Texts;
    }
    static TfraData* ResultFrame(TfrmSQL* Window)
    {
        auto* pages = Control<QTabWidget>(Window, "pagData");
        return pages->count() > 0 ? pages->widget(0)->findChild<TfraData*>() : nullptr;
    }

    // The server's word on a session: "Sleep" once its statement has ended, empty once it is gone.
    QString SessionCommand(quint64 Id)
    {
        return AdminValue(QStringLiteral("select command from information_schema.processlist where id = %1").arg(Id));
    }
};

// A result read to its first page and left there: the server would block writing the rest and
// end the session after its net_write_timeout, rolling back what it held. The grid reads the
// rest while the program is idle: the statement ends, the session stays with its transaction.
TEST_F(Issue119Sessions, AGridLeftOnItsFirstPageCostsTheSessionNothing)
{
    const QString far = m_database + QStringLiteral("_far");
    CreateDatabase(far);
    // The table the statement names, and one of the same name where the session logged on.
    Admin(QStringLiteral("create table %1.big (id int primary key, s varchar(220)) "
                         "select seq as id, concat(repeat('x', 200), ' far ', seq) as s from %1.seq_1_to_60000")
              .arg(Quoted(far)));
    Admin(QStringLiteral("create table %1.big (id int primary key, s varchar(220)) "
                         "select seq as id, concat('near ', seq) as s from %1.seq_1_to_10")
              .arg(Quoted(m_database)));
    Admin(QStringLiteral("create table %1.kept (id int primary key)").arg(Quoted(m_database)));
    TfrmObject* form = OpenWindow();
    // The window's own session only, and short, so that the test is quick (the server's is 60 s).
    form->ExecuteSQL(QStringLiteral("set session net_write_timeout = 5"));
    form->ExecuteSQL(QStringLiteral("insert into %1.kept values (1)").arg(Quoted(m_database)));
    const quint64 id = form->dbsMain().threadId();

    TfrmSQL* sql = OpenSQLWindow();
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(Run(sql, QStringLiteral("select id, s from %1.big order by id").arg(Quoted(far))), QStringList());
    TfraData* frame = ResultFrame(sql);
    ASSERT_TRUE(frame && frame->Data());
    QString command;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        command = SessionCommand(id);
        return command.isEmpty() || command == QLatin1String("Sleep");
    }, 60000));
    EXPECT_EQ(command, QStringLiteral("Sleep"));

    // The grid goes to its last row.
    QTest::mouseClick(Control<QToolButton>(frame, "btnLast"), Qt::LeftButton);
    ASSERT_TRUE(frame->Data());
    EXPECT_EQ(frame->Data()->recNo(), 59999);
    EXPECT_EQ(frame->Data()->value(59999, 1).toString(), QString(200, u'x') + QStringLiteral(" far 60000"));
    // The connection's windows work on the same session, which sees its own row...
    const QStringList counted = Run(sql, QStringLiteral("select count(*) from %1.kept").arg(Quoted(m_database)));
    EXPECT_EQ(counted, QStringList());
    ASSERT_TRUE(ResultFrame(sql) && ResultFrame(sql)->Data());
    EXPECT_EQ(ResultFrame(sql)->Data()->value(0, 0).toInt(), 1);
    form->ShowObject(false);
    EXPECT_GE(form->ObjectCount(), 2);
    // ... which nobody else sees before it is committed.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.kept").arg(Quoted(m_database))), QStringLiteral("0"));
    form->ExecuteSQL(QStringLiteral("commit"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.kept").arg(Quoted(m_database))), QStringLiteral("1"));
}

// A session the server ends (KILL from another session): the next action says in Japanese that
// the connection is gone, that the open transaction was rolled back and that a new logon is
// needed, once; the next window's action only reminds. The connection window keeps its list,
// says it is cut off and offers nothing that needs the session, nor does the main window.
TEST_F(Issue119Sessions, ALostConnectionIsToldOncePlainlyAndNothingActsAsConnected)
{
    Admin(QStringLiteral("create table %1.kept (id int primary key)").arg(Quoted(m_database)));
    TfrmObject* form = OpenWindow();
    const int listed = form->ObjectCount();
    ASSERT_GE(listed, 1);
    TfrmSQL* first = OpenSQLWindow();
    TfrmSQL* second = OpenSQLWindow();
    ASSERT_TRUE(first && second && first != second);
    form->ExecuteSQL(QStringLiteral("insert into %1.kept values (1)").arg(Quoted(m_database)));
    const quint64 id = form->dbsMain().threadId();
    Admin(QStringLiteral("KILL %1").arg(id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return SessionCommand(id).isEmpty(); }, 30000));

    const QStringList told = Run(first, QStringLiteral("select * from %1.kept").arg(Quoted(m_database)));
    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("サーバーとの接続が切断されました。"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("開いていたトランザクションはサーバーでロールバックされ"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("もう一度ログオンしてください。"))) << told[0].toStdString();
    QApplication::processEvents();

    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" (接続切断)"))) << form->windowTitle().toStdString();
    for (QAction* a : form->findChildren<QAction*>()) {
        const QString name = a->objectName();
        if (name.startsWith(QLatin1String("act")) && name != QLatin1String("actCopy") && name != QLatin1String("actAddWorkSpace"))
            EXPECT_FALSE(a->isEnabled()) << name.toStdString();
    }
    for (const char* name : {"actViewSQL", "actAdminUser", "actDBCommit", "btnNewTable"})
        EXPECT_FALSE(Control<QAction>(m_main.get(), name)->isEnabled()) << name;
    EXPECT_TRUE(Control<QAction>(m_main.get(), "actDBLogoff")->isEnabled());

    const QString reminder = QStringLiteral("サーバーとの接続は切断されています。作業を続けるには、もう一度ログオンしてください。");
    EXPECT_EQ(Run(second, QStringLiteral("select 1")), QStringList{reminder});
    {
        // F5 on the connection window: the list stays as it was.
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        QEvent reload(WM_RELOAD);
        QCoreApplication::sendEvent(form, &reload);
        EXPECT_EQ(answers.Texts, QStringList{reminder});
    }
    EXPECT_EQ(form->ObjectCount(), listed);
    // What the session held is gone on the server.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.kept").arg(Quoted(m_database))), QStringLiteral("0"));

    // Closing asks nothing: there is no transaction left to settle.
    testsupport::DialogAnswers none(QStringList{});
    QPointer<TfrmObject> closing(form);
    form->SubWindow()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 10000));
    EXPECT_EQ(none.Answered(), 0) << none.Texts.join(u'|').toStdString();
}

// Windows that only read the catalog leave the session's transaction as they found it: with
// autocommit off, MariaDB's account tables (Aria) would otherwise hold a transaction that takes
// no SAVEPOINT (1178, the generator's check) and makes the close ask about changes nobody made.
TEST_F(Issue119Sessions, WindowsThatOnlyReadTheCatalogLeaveNoTransactionBehind)
{
    const QString far = m_database + QStringLiteral("_far");
    CreateDatabase(far);
    Admin(QStringLiteral("create procedure %1.p() select 1").arg(Quoted(far)));
    TfrmObject* form = OpenWindow();
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"account list", [&] { return Trigger("actAdminUser"); }},
        // As the account list opens a row's account.
        {"account editor", [&] { return TfrmUser::Create(*form, m_server.user + QStringLiteral("@localhost"), omDefine); }},
        {"privileges of a procedure", [&] { return form->OpenObject(otProcedure, far, QStringLiteral("p"), omGrant, false, 0,
                                                                    QString()); }},
        {"storage list", [&] { return Trigger("actAdminStorage"); }},
        {"database list", [&] { return Trigger("actAdminDatabase"); }},
        {"sessions", [&] { return Trigger("actAdminSession"); }},
        {"locks", [&] { return Trigger("actAdminLock"); }},
        {"server information", [&] { return Trigger("actAdminServer"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->ExecuteSQL(QStringLiteral("rollback"));
        testsupport::DialogAnswers none(QStringList{});
        QPointer<QWidget> window = c.open();
        QApplication::processEvents();
        ASSERT_TRUE(window);
        EXPECT_EQ(none.Answered(), 0) << none.Texts.join(u'|').toStdString();
        EXPECT_EQ(form->OpenSQL(QStringLiteral("select @@in_transaction")).value(0, 0).toInt(), 0);
        form->CloseSQL();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->close();
        QApplication::processEvents();
    }
}

}  // namespace
