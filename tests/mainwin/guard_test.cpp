// No error ends the program, and none is told as another: every command of every window the
// program registers, walked as a user meets it after the session is gone (killed, or the server
// stopped) and as an account with only SELECT on one database. The process has to live through
// the walk, and each command works or tells the loss or the missing right.
#include "mainwin/commandwalk.h"
#include "mainwin/programwindowtest.h"

#include "core/vlconst.h"
#include "core/vlsub.h"
#include "admin/fuser.h"
#include "db/connection.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "support/roundtrips.h"
#include "ui/vlapplication.h"
#include "ui/vlforms.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <optional>

using testsupport::Control;

namespace {

// What the loss is told by (in full, and as the reminder after it).
bool TellsLoss(const QString& Text)
{
    return Text.contains(QStringLiteral("サーバーとの接続"));
}

// A right named as the server or the program names it.
bool NamesRight(const QString& Text)
{
    static const QRegularExpression right(QStringLiteral(
        "\\b(SELECT|INSERT|UPDATE|DELETE|CREATE|DROP|ALTER|INDEX|PROCESS|SUPER|RELOAD|EXECUTE|TRIGGER|EVENT|FILE|"
        "REFERENCES|SHOW VIEW|SHOW DATABASES|CREATE USER|GRANT OPTION|REPLICATION[A-Z ]*|BINLOG[A-Z ]*|"
        "CONNECTION ADMIN|SLAVE MONITOR|READ_ONLY ADMIN|SYSTEM_VARIABLES_ADMIN|[A-Z_]+_ADMIN)\\b"));
    return right.match(Text).hasMatch();
}

class Issue131Guard : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(qobject_cast<TvlApplication*>(qApp)) << "the tests of the program run under its application object";
        // The program's own folder, where its SQL templates lie.
        m_programDir = G_sProgramDir;
        G_sProgramDir = QStringLiteral(VLM_PROGRAM_DIR "/");
        const QString db = Quoted(m_database);
        for (const QString& sql : {
                 QStringLiteral("create table %1.t (id int primary key, name varchar(20), p int, key ix_name (name), "
                                "constraint ck check (p >= 0))"),
                 QStringLiteral("create table %1.c (id int primary key, t_id int, constraint fk foreign key (t_id) references %1.t (id))"),
                 QStringLiteral("insert into %1.t values (1, 'a', 1), (2, 'b', 2)"),
                 QStringLiteral("create view %1.v as select id, name from %1.t"),
                 QStringLiteral("create procedure %1.pr() select 1"),
                 QStringLiteral("create function %1.fn() returns int return 1"),
                 QStringLiteral("create trigger %1.tr before insert on %1.t for each row set new.p = abs(new.p)"),
             })
            Admin(sql.arg(db));
        m_account = QStringLiteral("vlm131_%1").arg(QRandomGenerator::global()->generate() % 1000000);
    }

    void TearDown() override
    {
        if (m_main) {
            // Windows a command opened and left modified: closed without their changes.
            testsupport::DialogAnswers answers([](QWidget* Dialog) {
                for (const char* name : {"No", "OK", "Cancel"})
                    if (auto* b = Dialog->findChild<QAbstractButton*>(QString::fromLatin1(name))) {
                        b->click();
                        return;
                    }
                if (auto* d = qobject_cast<QDialog*>(Dialog))
                    d->reject();
            });
            CloseConnectionWindows();
        }
        for (const char* host : {"localhost", "127.0.0.1"})
            if (!m_account.isEmpty())
                m_admin.execute(QStringLiteral("drop user if exists '%1'@'%2'").arg(m_account, QString::fromLatin1(host)));
        if (!m_programDir.isNull())
            G_sProgramDir = m_programDir;
        ProgramWindowTest::TearDown();
    }

    // An account of the test's own, on the socket and on TCP, with Grants (the text after GRANT,
    // "ON" and what follows included, %1 the scratch database).
    void CreateAccount(const QStringList& Grants)
    {
        for (const char* host : {"localhost", "127.0.0.1"}) {
            const QString who = QStringLiteral("'%1'@'%2'").arg(m_account, QString::fromLatin1(host));
            Admin(QStringLiteral("create user %1 identified by 'pw131'").arg(who));
            for (QString grant : Grants)
                Admin(QStringLiteral("grant ") + grant.replace(QStringLiteral("%1"), Quoted(m_database)) + QStringLiteral(" to ") + who);
        }
    }

    // The steps that open every window the program registers, as a user opens them: the main
    // window's commands, the objects of the scratch database through the connection window, and
    // the commands of the list and the object windows that open the rest.
    void AddOpeners(CommandWalk& Walk, TfrmObject* Form)
    {
        for (const char* name : {"actViewSQL", "actViewScript", "actViewSQLCatch", "actViewSQLCRUD", "actAdminUser",
                                 "actAdminStorage", "actAdminSession", "actAdminLock", "actAdminDatabase", "actAdminServer",
                                 "actAdminResourceGroup", "actAdminPerform", "actAdminReplication", "actAdminExport",
                                 "actAdminImport", "actAdminLoad", "actToolIndexAdviser", "actToolDBTest"}) {
            QPointer<QAction> a(Control<QAction>(m_main.get(), name));
            Walk.Add({QStringLiteral("open"), QString::fromLatin1(name), [a] {
                          if (a && a->isEnabled())
                              a->trigger();
                      }});
        }
        struct Object {
            int Type;
            QString Name;
            QString Table;
        };
        const Object objects[] = {
            {otTable, QStringLiteral("t"), {}},      {otIndex, QStringLiteral("ix_name"), QStringLiteral("t")},
            {otView, QStringLiteral("v"), {}},       {otProcedure, QStringLiteral("pr"), {}},
            {otFunction, QStringLiteral("fn"), {}},  {otTrigger, QStringLiteral("tr"), {}},
            {otConstraint, QStringLiteral("fk"), QStringLiteral("c")},
            {otLoginDatabase, m_database, {}},
        };
        QPointer<TfrmObject> form(Form);
        for (const Object& o : objects)
            Walk.Add({QStringLiteral("open"), QStringLiteral("object %1 %2").arg(o.Type).arg(o.Name), [form, o, this] {
                          if (form)
                              form->OpenObject(o.Type, m_database, o.Name, omDefine, false, 0, o.Table);
                      }});
        // As the account list opens a row's account.
        Walk.Add({QStringLiteral("open"), QStringLiteral("account"), [form, this] {
                      if (form)
                          TfrmUser::Create(*form, m_account + QStringLiteral("@localhost"), omDefine);
                  }});
        // The list's commands on a row: privileges, the relation matrix.
        Walk.Add({QStringLiteral("open"), QStringLiteral("select t"), [form] {
                      if (!form)
                          return;
                      // The row selected and clicked, as a user selects it.
                      QTreeWidget* list = form->ObjectList();
                      for (int i = 0; i < list->topLevelItemCount(); ++i) {
                          QTreeWidgetItem* row = list->topLevelItem(i);
                          if (row->text(0) == QLatin1String("t")) {
                              list->setCurrentItem(row);
                              emit list->itemClicked(row, 0);
                          }
                      }
                  }});
        for (const char* name : {"actGrant", "actMatrix"})
            Walk.Add({QStringLiteral("open"), QString::fromLatin1(name), [form, name] {
                          if (!form)
                              return;
                          if (auto* a = form->findChild<QAction*>(QString::fromLatin1(name)); a && a->isEnabled())
                              a->trigger();
                      }});
        // The test-data generator is a modal window of its own: opened last, and walked first.
        Walk.Add({QStringLiteral("open"), QStringLiteral("data generator"), [] {
                      for (TvlForm* f : TvlForm::OpenForms())
                          if (QString::fromLatin1(f->metaObject()->className()) == QLatin1String("TfrmTable"))
                              if (auto* a = f->findChild<QAction*>(QStringLiteral("actDataGenerate")); a && a->isEnabled()) {
                                  a->trigger();
                                  return;
                              }
                  }});
    }

    // Every window then open, the modal one first, then the connection window, then the main
    // window's own commands.
    void AddEveryWindow(CommandWalk& Walk, TfrmObject* Form)
    {
        QList<TvlForm*> forms = TvlForm::OpenForms();
        std::stable_partition(forms.begin(), forms.end(), [](TvlForm* f) { return f->isModal(); });
        QStringList classes;
        for (TvlForm* f : forms) {
            const QString name = QString::fromLatin1(f->metaObject()->className());
            classes << name;
            Walk.AddWindow(f, name);
        }
        m_walkedClasses = classes;
        Walk.AddWindow(Form, QStringLiteral("TfrmObject"));
        Walk.AddMainCommands(Form);
    }

    // The windows the walk must have reached: every class the registration opens for this server
    // and account (the resource groups need MySQL 8, the tablespace window a tablespace).
    void ExpectEveryWindowWalked(const QStringList& Missing = {})
    {
        for (const char* name :
             {"TfrmTable", "TfrmIndex", "TfrmView", "TfrmSource", "TfrmTrigger", "TfrmConst", "TfrmDatabase", "TfrmUser",
              "TfrmSQL", "TfrmExecScript", "TfrmSQLCatch", "TfrmSQLCRUD", "TfrmUserList", "TfrmStorage", "TfrmSession",
              "TfrmLock", "TfrmDatabaseList", "TfrmServer", "TfrmPerform", "TfrmReplication", "TfrmExp", "TfrmImp",
              "TfrmLoader", "TfrmIndexAdviser", "TfrmDBTest", "TfrmGrant", "TfrmMatrix", "TfrmDataGenerate"}) {
            const QString n = QString::fromLatin1(name);
            if (!Missing.contains(n))
                EXPECT_TRUE(m_walkedClasses.contains(n)) << name << " was not open for the walk: "
                                                         << m_walkedClasses.join(u' ').toStdString();
        }
    }

    // Runs the openers, Cut, then every command of every window. Returns what the walk showed
    // after the cut (with FromStart, all of it).
    std::vector<CommandWalk::Shown> Walk(TfrmObject* Form, const std::function<void()>& Cut, bool FromStart = false)
    {
        CommandWalk walk(m_main.get());
        // The test-data generator is the one window the program registers that is modal; the
        // option dialogs that are modal too are answered as dialogs.
        // One opened by a command of the walk is closed as a user who only looked closes it.
        bool opening = true;
        walk.IsProgramWindow = [&opening](QWidget* w) { return opening && w->inherits("TfrmDataGenerate"); };
        AddOpeners(walk, Form);
        size_t cutAt = 0;
        size_t openedAt = 0;
        walk.Add({QStringLiteral("test"), QStringLiteral("cut"), [&] {
                      cutAt = walk.Boxes.size();
                      openedAt = walk.Opened.size() + 1;
                      opening = false;
                      Cut();
                  }});
        QPointer<TfrmObject> form(Form);
        walk.Add({QStringLiteral("test"), QStringLiteral("walk"), [&, form] {
                      if (form)
                          AddEveryWindow(walk, form);
                  }});
        EXPECT_TRUE(walk.Run(150000)) << "the walk did not end; last steps: "
                                      << walk.Done.mid(std::max<qsizetype>(0, walk.Done.size() - 5)).join(u'|').toStdString();
        m_opened.assign(walk.Opened.begin() + qsizetype(std::min(openedAt, walk.Opened.size())), walk.Opened.end());
        return {walk.Boxes.begin() + (FromStart ? 0 : qsizetype(cutAt)), walk.Boxes.end()};
    }

    static std::string Describe(const CommandWalk::Shown& S)
    {
        return (S.Window + QStringLiteral(" / ") + S.Command + QStringLiteral(" [") + S.Icon + QStringLiteral("] ") + S.Text)
            .toStdString();
    }

    // After the session is gone: every error tells the loss, none is told as missing rights, and
    // no command opens a window as if the session were there (each needs it).
    void ExpectOnlyTheLoss(const std::vector<CommandWalk::Shown>& Boxes)
    {
        // The sample viewer shows the program's own samples: it needs no session.
        for (const CommandWalk::Shown& o : m_opened)
            if (o.Text != QLatin1String("TfrmSample"))
                ADD_FAILURE() << "a window opened on the lost session: " << Describe(o);
        int told = 0;
        for (const CommandWalk::Shown& s : Boxes) {
            if (TellsLoss(s.Text))
                ++told;
            EXPECT_FALSE(s.Text.contains(QStringLiteral("権限"))) << "a lost session told as missing rights: " << Describe(s);
            if (s.Icon == QLatin1String("error")) {
                EXPECT_TRUE(TellsLoss(s.Text)) << "an error that is not the loss: " << Describe(s);
            }
        }
        EXPECT_GT(told, 0) << "nothing told the loss";
    }

    QString m_account;
    QStringList m_walkedClasses;
    QString m_programDir;
    std::vector<CommandWalk::Shown> m_opened;
};

TEST_F(Issue131Guard, EveryCommandAfterTheSessionWasKilledTellsTheLoss)
{
    CreateAccount({QStringLiteral("select, process, show view on *.*"), QStringLiteral("all on %1.*")});
    TfrmObject* form = OpenWindow(m_account, QStringLiteral("pw131"));
    const quint64 id = form->dbsMain().threadId();
    const auto boxes = Walk(form, [&] {
        Admin(QStringLiteral("kill %1").arg(id));
        const bool gone = QTest::qWaitFor(
            [&] {
                return AdminValue(QStringLiteral("select count(*) from information_schema.processlist where id = %1").arg(id))
                       == QLatin1String("0");
            },
            20000);
        EXPECT_TRUE(gone);
    });
    ExpectEveryWindowWalked();
    ExpectOnlyTheLoss(boxes);
}

TEST_F(Issue131Guard, EveryCommandWithTheServerStoppedTellsTheLoss)
{
    testsupport::RoundTripCounter relay;
    ASSERT_EQ(relay.Port() > 0, true) << relay.Error().toStdString();
    CreateAccount({QStringLiteral("select, process, show view on *.*"), QStringLiteral("all on %1.*")});
    TfrmObject* form = TfrmObject::Create(m_main.get(), m_account, QStringLiteral("pw131"), QStringLiteral("127.0.0.1"),
                                          relay.Port(), m_database, QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    const auto boxes = Walk(form, [&] { relay.Cut(); });
    ExpectEveryWindowWalked();
    ExpectOnlyTheLoss(boxes);
}

TEST_F(Issue131Guard, EveryCommandOfAnAccountWithOnlySelectWorksOrNamesTheRight)
{
    CreateAccount({QStringLiteral("select on %1.*")});
    TfrmObject* form = OpenWindow(m_account, QStringLiteral("pw131"));
    const auto boxes = Walk(form, [] {}, true);
    // The windows whose definitions the account may not read say so as they open (above); so do
    // the account, privilege and performance windows, which read the mysql and
    // performance_schema databases.
    ExpectEveryWindowWalked({QStringLiteral("TfrmSource"), QStringLiteral("TfrmTrigger"), QStringLiteral("TfrmConst"),
                             QStringLiteral("TfrmUser"), QStringLiteral("TfrmGrant"), QStringLiteral("TfrmPerform")});
    for (const CommandWalk::Shown& s : boxes) {
        if (s.Text.contains(QStringLiteral("権限"))) {
            EXPECT_TRUE(NamesRight(s.Text)) << "a missing right not named: " << Describe(s);
        }
        if (s.Icon == QLatin1String("error")) {
            EXPECT_TRUE(NamesRight(s.Text) || s.Text.contains(QLatin1String("denied")))
                << "an error that is not the missing right: " << Describe(s);
        }
    }
}

// What the program runs on its own leaves the session's transaction as it found it: after each
// command of every window, on a session that had no transaction open, the server shows none
// and no metadata lock of the session (a second session reads them). Writes the user asked for
// are not among the walk's steps (every question is answered with its most cautious button).
TEST_F(Issue131Guard, EveryCommandLeavesNoTransactionAndNoLockBehind)
{
    CreateAccount({QStringLiteral("select, process, show view on *.*"), QStringLiteral("all on %1.*")});
    TfrmObject* form = OpenWindow(m_account, QStringLiteral("pw131"));
    const quint64 id = form->dbsMain().threadId();
    // The connection window is walked too, and closed at the end of its commands.
    QPointer<TfrmObject> guarded(form);
    CommandWalk walk(m_main.get());
    // As in the walks above: the generator the openers open is walked, one a command opens is
    // closed as a user who only looked closes it.
    bool opening = true;
    walk.IsProgramWindow = [&opening](QWidget* w) { return opening && w->inherits("TfrmDataGenerate"); };
    QStringList left;
    walk.After = [&](const CommandWalk::Step& Step) {
        // A result still read in idle time keeps its transaction: it is the user's reading.
        if (!guarded || !guarded->dbsMain().isOpen() || guarded->dbsMain().streaming())
            return;
        const QStringList held = SessionHolds(id);
        if (held.isEmpty())
            return;
        left << Step.Window + QStringLiteral(" / ") + Step.Command + QStringLiteral(": ") + held.join(QStringLiteral(", "));
        ADD_FAILURE() << "left behind by " << left.last().toStdString();
        // The next step starts again from a session with nothing open.
        guarded->dbsMain().execute(QStringLiteral("rollback"));
    };
    walk.Add({QStringLiteral("test"), QStringLiteral("start"), [guarded] {
                  if (guarded)
                      guarded->dbsMain().execute(QStringLiteral("rollback"));
              }});
    AddOpeners(walk, form);
    walk.Add({QStringLiteral("test"), QStringLiteral("walk"), [&, guarded] {
                  opening = false;
                  if (guarded)
                      AddEveryWindow(walk, guarded);
              }});
    // Every window of the program, each command: at load 30 on eight cores the walk took 165 s.
    // The bound only turns a hang into a message before the test's own limit (300 s).
    EXPECT_TRUE(walk.Run(240000)) << "the walk did not end; last steps: "
                                  << walk.Done.mid(std::max<qsizetype>(0, walk.Done.size() - 5)).join(u'|').toStdString();
    ExpectEveryWindowWalked();
    EXPECT_EQ(left.size(), 0) << left.join(u'\n').toStdString();
}

}  // namespace
