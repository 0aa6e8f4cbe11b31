// A remote server costs each exchange its link's delay twice: the windows a user waits for first
// must not wait for the server more often than their reads require. The judge is a relay in
// front of the sandbox that counts how often the client waited (support/roundtrips.h); what the
// windows show is checked against a second session.
#include "connections/fobjectfixture.h"

#include "db/query.h"
#include "sqlexec/fradata.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "support/roundtrips.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using testsupport::Control;

namespace {

class RemoteServer : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(m_link.Port(), 0) << qPrintable(m_link.Error());
        // A table with a key, and in a second database a same-named one keyed on another column.
        m_second = m_database + QStringLiteral("_b");
        CreateDatabase(m_second);
        Admin(QStringLiteral("create table `%1`.t (id int primary key, name varchar(20), n int)").arg(m_database));
        Admin(QStringLiteral("insert into `%1`.t values (1, 'a', 10), (2, 'b', 20)").arg(m_database));
        Admin(QStringLiteral("create table `%1`.t (code varchar(5) primary key, id int, n int)").arg(m_second));
        Admin(QStringLiteral("insert into `%1`.t values ('x', 1, 10), ('y', 2, 20)").arg(m_second));
        Admin(QStringLiteral("create table `%1`.u (k int primary key, label varchar(5), at date)").arg(m_second));
    }

    // The connection window on the scratch database through the relay, as the logon dialog
    // makes it (in the main window, with the program's default character set).
    TfrmObject* OpenRemote()
    {
        return TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QStringLiteral("127.0.0.1"),
                                  m_link.Port(), m_database, QStringLiteral("utf8"), 0x00C0FFC0, {});
    }

    // Every wait since the relay started, logons included.
    int Waits() const { return m_link.LogonRoundTrips() + m_link.RoundTrips(); }
    QString Commands() const { return m_link.Commands().join(QStringLiteral("\n")); }

    testsupport::RoundTripCounter m_link;
    QString m_second;
};

using RemoteLogon = RemoteServer;
using RemoteSqlWindow = RemoteServer;
using RemoteCompletion = RemoteServer;

}  // namespace

TEST_F(RemoteLogon, Issue125_HandshakeSessionProbeTreeAndListWaitThreeTimes)
{
    TfrmObject* w = OpenRemote();
    ASSERT_NE(w, nullptr);
    EXPECT_LE(Waits(), 3) << m_link.LogonRoundTrips() << " at the handshake, then:\n" << qPrintable(Commands());
    EXPECT_EQ(m_link.Connections(), 1);

    // What the window learnt is what the server says of its session.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.processlist where id = %1 and db = '%2'")
                             .arg(w->ServerSessionID())
                             .arg(m_database)),
              QStringLiteral("1"));
    // Its changes wait for COMMIT: a second session does not see them before.
    w->ExecuteSQL(QStringLiteral("insert into t values (3, 'c', 30)"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from `%1`.t").arg(m_database)), QStringLiteral("2"));
    w->ExecuteSQL(QStringLiteral("rollback"));
    // "utf8" is the server's utf8mb4.
    db::DataSet& sets = w->OpenSQL(QStringLiteral("select @@character_set_client, @@character_set_results"));
    EXPECT_EQ(sets.value(0, 0).toString() + u' ' + sets.value(0, 1).toString(), QStringLiteral("utf8mb4 utf8mb4"));
    w->CloseSQL();
    // The sandbox is MariaDB: MySQL 5.7's numbers, and no other flavour.
    EXPECT_EQ(w->DBVer(), 507);
    EXPECT_FALSE(w->IsTiDB() || w->IsOCICloud() || w->IsAurora() || w->IsRDS());
    EXPECT_TRUE(w->DBAMODE()) << "the sandbox's administrator holds SUPER with the grant option";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("オブジェクトリスト - %1 @ %2/127.0.0.1:%3")
                                    .arg(m_server.user, m_database)
                                    .arg(m_link.Port()));

    // The tree lists the server's schemas; the login database's list its objects.
    EXPECT_NE(TreeNode(w, {m_database}), nullptr);
    EXPECT_NE(TreeNode(w, {m_second}), nullptr);
    QStringList names;
    auto* list = Control<TvlListView>(w, "lstObject");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    EXPECT_TRUE(names.contains(QStringLiteral("t"))) << qPrintable(names.join(u' '));
}

// A new SQL window's first run waits once: the keys that decide whether the result can be
// edited go out behind the statement. Whatever the statement names, the key used is that of the
// table the server says the rows come from.
TEST_F(RemoteSqlWindow, Issue125_FirstRunWaitsOnceAndEditsTheTableTheRowsComeFrom)
{
    // Made before the session's first read: its snapshot would not show a table made later.
    Admin(QStringLiteral("create table `%1`.big (id int primary key, other int not null, n int)").arg(m_database));
    Admin(QStringLiteral("insert into `%1`.big select seq, seq, 0 from `%1`.seq_1_to_1500").arg(m_database));
    TfrmObject* w = OpenRemote();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* Name;
        QString Select;
        bool Editable;
        const char* Refusal;  // a part of what the frame says, when it cannot be edited
    };
    const Case cases[] = {
        {"login database", QStringLiteral("select * from t order by id"), true, ""},
        {"key not selected", QStringLiteral("select name, n from t order by id"), false, "キー列 (id)"},
        {"second database", QStringLiteral("select * from `%1`.t order by code").arg(m_second), true, ""},
        {"second database, its key not selected", QStringLiteral("select id, n from `%1`.t order by id").arg(m_second), false,
         "キー列 (code)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* sql = new TfrmSQL(w);
        QApplication::processEvents();
        const int before = Waits();
        sql->Editor()->setText(c.Select);
        Control<QToolButton>(sql, "btnExec")->click();
        QApplication::processEvents();
        auto* pages = Control<QTabWidget>(sql, "pagData");
        TfraData* frame = pages->count() ? pages->widget(0)->findChild<TfraData*>() : nullptr;
        ASSERT_TRUE(frame && frame->Data());
        EXPECT_EQ(frame->Data()->recordCount(), 2);
        EXPECT_EQ(frame->Data()->canModify(), c.Editable);
        EXPECT_TRUE(frame->ShownRefusal().contains(QString::fromUtf8(c.Refusal))) << qPrintable(frame->ShownRefusal());
        EXPECT_EQ(Waits() - before, 1) << qPrintable(Commands());
        delete sql;
    }

    // A result too long to read whole at open keeps the keys sent behind it until its first
    // edit, but not past another statement: what that statement changed is read afresh.
    {
        auto* sql = new TfrmSQL(w);
        QApplication::processEvents();
        const int before = Waits();
        sql->Editor()->setText(QStringLiteral("select id, n from big order by id"));
        Control<QToolButton>(sql, "btnExec")->click();
        QApplication::processEvents();
        EXPECT_EQ(Waits() - before, 1) << qPrintable(Commands());
        db::DataSet* data = Control<QTabWidget>(sql, "pagData")->widget(0)->findChild<TfraData*>()->Data();
        // Its rest may come in idle time meanwhile: the keys wait for the first edit all the same.
        ASSERT_TRUE(data);
        w->ExecuteSQL(QStringLiteral("alter table big drop primary key, add primary key (other)"));
        EXPECT_FALSE(data->checkWritable());
        EXPECT_TRUE(data->writeRefusal().contains(QStringLiteral("キー列 (other)"))) << qPrintable(data->writeRefusal());
        delete sql;
    }

    // The second database's row is written by its own key: the login database's table, which
    // holds the same id, stays as it was.
    auto* sql = new TfrmSQL(w);
    sql->Editor()->setText(QStringLiteral("select * from `%1`.t where code = 'y'").arg(m_second));
    Control<QToolButton>(sql, "btnExec")->click();
    QApplication::processEvents();
    db::DataSet* data = Control<QTabWidget>(sql, "pagData")->widget(0)->findChild<TfraData*>()->Data();
    ASSERT_TRUE(data && data->canModify());
    data->edit();
    data->setValue(QStringLiteral("n"), 99);
    data->post();
    w->ExecuteSQL(QStringLiteral("commit"));
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(code, n order by code) from `%1`.t").arg(m_second)),
              QStringLiteral("x10,y99"));
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(id, n order by id) from `%1`.t").arg(m_database)),
              QStringLiteral("110,220"));
    delete sql;
}

// Whatever the name before the caret turns out to be (a table, an alias, a schema, a schema's
// table), the popup waits once, and lists what the catalog holds.
TEST_F(RemoteCompletion, Issue125_PopupWaitsOnceForEveryKindOfName)
{
    TfrmObject* w = OpenRemote();
    ASSERT_NE(w, nullptr);
    const auto columns = [this](const QString& database, const QString& table) {
        return QStringLiteral("* ")
               + AdminValue(QStringLiteral("select group_concat(column_name order by ordinal_position separator ' ') "
                                           "from information_schema.columns where table_schema = '%1' and table_name = '%2'")
                                .arg(database, table));
    };
    struct Case {
        const char* Name;
        QString Text;       // the caret at its end
        QString Expected;   // the popup's names in its order; a name that must be among them when Among
        bool Among;
    };
    const Case cases[] = {
        {"alias", QStringLiteral("select * from t x where x."), columns(m_database, QStringLiteral("t")), false},
        {"table", QStringLiteral("select * from t where t."), columns(m_database, QStringLiteral("t")), false},
        {"alias of a second database's table", QStringLiteral("select * from `%1`.u a where a.").arg(m_second),
         columns(m_second, QStringLiteral("u")), false},
        {"schema", QStringLiteral("select * from %1.").arg(m_second), QStringLiteral("u"), true},
        {"schema and table", QStringLiteral("select %1.u.").arg(m_second), columns(m_second, QStringLiteral("u")), false},
        {"alias and a prefix", QStringLiteral("select x.n from t x"), QStringLiteral("name"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* sql = new TfrmSQL(w);
        QApplication::processEvents();
        TvlMemo* memo = sql->Editor();
        memo->setText(c.Text);
        // A prefix case puts the caret after "x.n".
        const qsizetype caret = c.Among && c.Text.contains(QLatin1String("x.n")) ? c.Text.indexOf(QLatin1String("x.n")) + 3
                                                                               : c.Text.size();
        memo->setCursorPosition(0, int(caret));
        memo->setFocus();
        const int before = Waits();
        QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_EQ(Waits() - before, 1) << qPrintable(Commands());
        auto* popup = qobject_cast<QTreeWidget*>(memo->CodeAssist.data());
        ASSERT_NE(popup, nullptr);
        QStringList names;
        for (int i = 0; i < popup->topLevelItemCount(); ++i)
            names << popup->topLevelItem(i)->text(0);
        if (c.Among)
            EXPECT_TRUE(names.contains(c.Expected)) << qPrintable(names.join(u' '));
        else
            EXPECT_EQ(names.join(u' '), c.Expected);
        memo->CloseCodeAssist();
        delete sql;
    }
}
