#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "db/dataset.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vldbgrid.h"
#include "ui/vlgridedit.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <set>

using testsupport::Control;

namespace {

class Issue29Commands : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Stand-in windows for the object types, recording what the factory passes them.
        for (int type : {otTable, otIndex, otView, otProcedure, otFunction, otTrigger, otConstraint}) {
            const QString cls = ObjectWindowClassName(type);
            if (FindObjectWindowClass(cls))
                continue;
            m_registered << cls;
            RegisterObjectWindowClass(cls, {[this](TfrmObject&, const TObjectWindowArgs& a) -> QWidget* {
                                                m_opened.push_back(a);
                                                return nullptr;
                                            },
                                            {}});
        }
    }
    void TearDown() override
    {
        for (const QString& cls : m_registered)
            UnregisterObjectWindowClass(cls);
        ObjectWindowTest::TearDown();
    }

    bool Enabled(const char* name) { return Control<QAction>(m_main.get(), name)->isEnabled(); }

    // The keys reach the commands only in the active window.
    void ShowMain()
    {
        if (!m_main->isVisible()) {
            ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        }
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
    }

    // A child window with an editor, focused, as the SQL window would give one.
    TvlMemo* ShowEditor(const QString& text)
    {
        auto* child = new QWidget;
        auto* memo = new TvlMemo(child);
        (new QVBoxLayout(child))->addWidget(memo);
        QMdiSubWindow* sub = m_main->AddWindow(child);
        sub->resize(400, 300);
        sub->show();
        memo->setText(text);
        memo->selectAll(true);
        ShowMain();
        memo->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == memo; }, 20000));
        EXPECT_TRUE(testsupport::WaitForEditRules(m_main.get()));
        return memo;
    }

    QStringList m_registered;
    std::vector<TObjectWindowArgs> m_opened;
};

// Every command the enabling rule sets, with its group of the rule.
enum TGroup { gAnyConn, gNotTiDB, gNotTiDBOrCloud, gAlways, gWindow, gWindowPlain, gWindowNotTiDB, gResGroup };
const std::map<std::string, TGroup> kCommands = {
    {"btnNewTable", gAnyConn}, {"btnNewIndex", gAnyConn}, {"btnNewView", gAnyConn},
    {"btnNewConst", gAnyConn}, {"actDBCommit", gAnyConn}, {"actDBRollback", gAnyConn},
    {"actDBLogoff", gAnyConn}, {"actViewSQL", gAnyConn}, {"actViewScript", gAnyConn},
    {"actViewTemplate", gAnyConn}, {"actViewComp", gAnyConn}, {"actViewField", gAnyConn},
    {"actToolDBTest", gAnyConn}, {"btnNewProc", gNotTiDB}, {"btnNewFunc", gNotTiDB},
    {"btnNewTrigger", gNotTiDB}, {"actToolIndexAdviser", gNotTiDB}, {"actViewSQLCatch", gNotTiDBOrCloud},
    {"actViewSQLCRUD", gNotTiDBOrCloud}, {"actToolCommandSetup", gAlways}, {"actAdminUser", gWindow},
    {"actAdminSession", gWindow}, {"actAdminLock", gWindow}, {"actAdminServer", gWindow},
    {"actAdminDatabase", gWindow}, {"actAdminExport", gWindow}, {"actAdminImport", gWindow},
    {"actAdminStorage", gWindowPlain}, {"actAdminLoad", gWindowPlain}, {"actAdminPerform", gWindowNotTiDB},
    {"actAdminReplication", gWindowNotTiDB}, {"actAdminResourceGroup", gResGroup},
};

TEST_F(Issue29Commands, EnablingFollowsTheServerKindOfTheCurrentConnection)
{
    struct Case {
        const char* name;
        int ver;
        bool tidb, oci, aurora, rds;
        std::set<TGroup> on;
    };
    const Case cases[] = {
        {"MySQL 8", 800, false, false, false, false,
         {gAnyConn, gNotTiDB, gNotTiDBOrCloud, gAlways, gWindow, gWindowPlain, gWindowNotTiDB, gResGroup}},
        {"5.7", 507, false, false, false, false,
         {gAnyConn, gNotTiDB, gNotTiDBOrCloud, gAlways, gWindow, gWindowPlain, gWindowNotTiDB}},
        {"TiDB", 800, true, false, false, false, {gAnyConn, gAlways, gWindow}},
        {"OCI cloud", 800, false, true, false, false, {gAnyConn, gNotTiDB, gAlways, gWindow, gWindowNotTiDB}},
        {"Aurora", 800, false, false, true, false,
         {gAnyConn, gNotTiDB, gNotTiDBOrCloud, gAlways, gWindow, gWindowNotTiDB}},
        {"RDS", 800, false, false, false, true,
         {gAnyConn, gNotTiDB, gNotTiDBOrCloud, gAlways, gWindow, gWindowNotTiDB}},
    };
    // Two connections: the flavour is set on the second, and picking it in the combo applies it.
    // The first case runs before they open.
    for (const auto& [name, group] : kCommands)
        EXPECT_EQ(m_main->RuleEnables(QString::fromStdString(name)), group == gAlways) << name;
    for (const char* name : {"btnNewTable", "actDBCommit", "actViewTemplate", "actAdminUser"})
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_TRUE(Enabled("actDBLogon"));
    TfrmObject* plain = OpenWindow();
    plain->SetVersion(800, 80000);
    TfrmObject* other = OpenWindow();
    auto* combo = Control<QComboBox>(m_main.get(), "cmbDBName");
    ASSERT_EQ(combo->count(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->SetVersion(c.ver, c.ver * 100);
        other->SetFlavour(c.tidb, c.oci, c.aurora, c.rds);
        combo->setCurrentIndex(0);
        ASSERT_TRUE(m_main->RuleEnables(QStringLiteral("actAdminResourceGroup")));
        combo->setCurrentIndex(1);  // re-applies at once
        EXPECT_EQ(m_main->CurrentForm(), other);
        for (const auto& [name, group] : kCommands)
            EXPECT_EQ(m_main->RuleEnables(QString::fromStdString(name)), c.on.count(group) > 0) << name;
        // The commands with windows show the rule; the others stay off.
        for (const char* name : {"btnNewTable", "btnNewProc", "btnNewTrigger", "btnNewConst", "actDBCommit",
                                 "actDBRollback", "actDBLogoff", "actViewTemplate", "actToolCommandSetup"})
            EXPECT_EQ(Enabled(name), m_main->RuleEnables(QString::fromLatin1(name))) << name;
        for (const char* name : {"actViewSQL", "actAdminUser", "actAdminResourceGroup"})
            EXPECT_FALSE(Enabled(name)) << name;
    }
}

TEST_F(Issue29Commands, CommitAndRollbackReportTheConnection)
{
    Admin(QStringLiteral("create table %1.t (n int)").arg(Quoted(m_database)));
    TfrmObject* w = OpenWindow();
    const auto count = [&] { return AdminValue(QStringLiteral("select count(*) from %1.t").arg(Quoted(m_database))).toInt(); };
    const QString name = m_server.user + QStringLiteral(" @ ") + w->SID();

    w->ExecuteSQL(QStringLiteral("insert into %1.t values (1)").arg(Quoted(m_database)));
    EXPECT_EQ(count(), 0);
    Control<QAction>(m_main.get(), "actDBCommit")->trigger();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(m_main->StatusPanelText(2),
              QStringLiteral("現行データベース [ ") + name + QStringLiteral(" ] のトランザクションを COMMIT しました。"));

    w->ExecuteSQL(QStringLiteral("insert into %1.t values (2)").arg(Quoted(m_database)));
    Control<QAction>(m_main.get(), "actDBRollback")->trigger();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(m_main->StatusPanelText(2),
              QStringLiteral("現行データベース [ ") + name + QStringLiteral(" ] のトランザクションを ROLLBACK しました。"));

    // A commit on a session the server ended: the error is shown, the status text stays.
    m_main->SetStatusPanelText(2, QStringLiteral("前の表示"));
    const QString session = QString::number(w->ServerSessionID());
    Admin(QStringLiteral("kill %1").arg(session));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return AdminValue(QStringLiteral("select count(*) from information_schema.processlist where id = ") + session) == "0";
    }, 20000));
    QString error;
    testsupport::AnswerModal([&](QWidget* d) {
        error = testsupport::MessageText(d);
        testsupport::ClickButton(d, QStringLiteral("OK"));
    });
    Control<QAction>(m_main.get(), "actDBCommit")->trigger();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("前の表示"));
    w->SessionKilledQuery = true;
}

TEST_F(Issue29Commands, JumpToDefinitionOpensTheNamedObjectsWithTheirTables)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    for (const QString& db : {m_database, other}) {
        Admin(QStringLiteral("create table %1.orders (id int primary key, amount int)").arg(Quoted(db)));
        Admin(QStringLiteral("create index ix_amount on %1.orders (amount)").arg(Quoted(db)));
    }
    OpenWindow();

    struct Case {
        QString selection;
        std::set<std::tuple<int, QString, QString, QString>> opened;  // type, database, name, table
    };
    const std::vector<Case> cases = {
        {other + QStringLiteral(".orders"), {{otTable, other, QStringLiteral("orders"), QString()}}},
        {QStringLiteral("orders"),
         {{otTable, other, QStringLiteral("orders"), QString()}, {otTable, m_database, QStringLiteral("orders"), QString()}}},
        {QStringLiteral("ix_amount"),
         {{otIndex, other, QStringLiteral("ix_amount"), QStringLiteral("orders")},
          {otIndex, m_database, QStringLiteral("ix_amount"), QStringLiteral("orders")}}},
        {m_database + QStringLiteral(".PRIMARY"),
         {{otIndex, m_database, QStringLiteral("PRIMARY"), QStringLiteral("orders")},
          {otConstraint, m_database, QStringLiteral("PRIMARY"), QStringLiteral("orders")}}},
        {QStringLiteral("no_such_object"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.toStdString());
        m_opened.clear();
        TvlMemo* memo = ShowEditor(c.selection);
        ASSERT_TRUE(Enabled("actEditJumpDefine"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        std::set<std::tuple<int, QString, QString, QString>> opened;
        // Other databases on the server (samples, other tests) may hold an `orders` too.
        for (const TObjectWindowArgs& a : m_opened)
            if (a.Database == m_database || a.Database == other)
                opened.insert({a.ObjectType, a.Database, a.ObjectName, a.TableName});
        EXPECT_EQ(opened, c.opened);
        delete memo->parentWidget()->parentWidget();  // the sub-window
    }
}

// A system-versioned table is a table to the jump: opened in its table window; the login
// database's view of that name in the view window.
TEST_F(Issue29Commands, Issue123_JumpOpensASystemVersionedTable)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    Admin(QStringLiteral("create table %1.hist (id int primary key) with system versioning").arg(Quoted(other)));
    Admin(QStringLiteral("create view %1.hist as select 1 as id").arg(Quoted(m_database)));
    OpenWindow();
    m_opened.clear();
    TvlMemo* memo = ShowEditor(QStringLiteral("hist"));
    ASSERT_TRUE(Enabled("actEditJumpDefine"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    std::set<std::tuple<int, QString, QString>> opened;
    for (const TObjectWindowArgs& a : m_opened)
        if (a.Database == m_database || a.Database == other)
            opened.insert({a.ObjectType, a.Database, a.ObjectName});
    EXPECT_EQ(opened, (std::set<std::tuple<int, QString, QString>>{{otTable, other, QStringLiteral("hist")},
                                                                   {otView, m_database, QStringLiteral("hist")}}));
    delete memo->parentWidget()->parentWidget();
}

TEST_F(Issue29Commands, SelectAllInAGridMarksEveryRecordTheSecondTime)
{
    Admin(QStringLiteral("create table %1.t (id int primary key, name varchar(10))").arg(Quoted(m_database)));
    Admin(QStringLiteral("insert into %1.t values (1,'one'),(2,'two'),(3,'three')").arg(Quoted(m_database)));
    TfrmObject* w = OpenWindow();
    auto data = w->dbsMain().openDataSet(QStringLiteral("select id, name from %1.t order by id").arg(Quoted(m_database)));
    auto* child = new QWidget;
    auto* grid = new TvlDBGridV(child);
    (new QVBoxLayout(child))->addWidget(grid);
    grid->SetDataSet(data.get());
    QMdiSubWindow* sub = m_main->AddWindow(child);
    sub->resize(400, 300);
    sub->show();
    ShowMain();
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid; }, 20000));
    ASSERT_TRUE(testsupport::WaitForEditRules(m_main.get()));
    // Type into the current cell: its editor opens holding the text typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->InplaceEditor() != nullptr; }, 20000));
    TDBGridInplaceEdit* cell = grid->InplaceEditor();
    cell->setCursorPosition(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(cell->selectedText(), cell->text());
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRows()->Count(), 3);
    EXPECT_EQ(grid->ColStart(), 0);
    EXPECT_EQ(grid->ColEnd(), grid->Columns()->Count());
    grid->SetDataSet(nullptr);
    delete sub;
}

}  // namespace
