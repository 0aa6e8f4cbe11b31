// The table window's re-creation against the sandbox: a moved column keeps the rows (invisible
// and generated columns too), indexes, triggers, other tables' foreign keys, grants and the
// partitioning; a refused statement stops the run and the message says where the rows are.
#include "editors/table/tablewindowfixture.h"

#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/table/ftable.h"
#include "editors/table/rstorage.h"
#include "editors/table/recreatesource.h"
#include "editors/table/tablerecreate.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/server.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "sqlexec/fmemoframe.h"
#include "db/connection.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <ostream>
#include <thread>

inline void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '\n' << S.toStdString();
}
inline void PrintTo(const QStringList& S, std::ostream* Os)
{
    *Os << '\n' << S.join(u'\n').toStdString();
}

using namespace testsupport;

namespace {

enum { N = TfrmTable::colName, L = TfrmTable::colLength, NN = TfrmTable::colNotNull };

class TableRecreateTest : public TableWindowFixture {
protected:
    void SetUp() override
    {
        TableWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        G_Option.BackupData = true;
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }
    void TearDown() override
    {
        if (!m_user.isEmpty())
            Admin(QStringLiteral("drop user if exists ") + m_user);
        TableWindowFixture::TearDown();
    }

    QStringList Tables() { return Rows(QStringLiteral("show tables")); }
    // The source tab of Table in Schema with its comment edited and a blank line put into its
    // CREATE TABLE, which ALTER cannot make: compiled, the text re-creates the table (an
    // untouched text sends nothing, an edit ALTER can make goes as that ALTER).
    TfrmTable* OpenEditedSource(const QString& Schema, const QString& Table, const QString& Comment = QStringLiteral("edited"))
    {
        TfrmTable* t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, Schema, Table, omSource, false, 0, QString()));
        if (!t)
            return nullptr;
        TvlMemo* editor = Control<TfraMemo>(t, "fraMemo")->Editor();
        QString text = editor->text();
        // A table with a comment has it set by an ALTER after the CREATE.
        static const QRegularExpression commented(QStringLiteral("( comment = )'(?:[^']|'')*'"));
        if (text.contains(commented)) {
            text.replace(commented, QStringLiteral("\\1'") + Comment + u'\'');
        } else {
            QStringList lines = text.split(u'\n');
            for (QString& line : lines)
                if (line.startsWith(u')')) {
                    line += QStringLiteral(" comment '") + Comment + u'\'';
                    break;
                }
            text = lines.join(u'\n');
        }
        text.replace(QRegularExpression(QStringLiteral("^\\(\n"), QRegularExpression::MultilineOption), QStringLiteral("(\n\n"));
        editor->setText(text);
        return t;
    }

    QStringList Compile(TfrmTable* t, bool AnswerYes = false) { return CompileClosingStops(t, AnswerYes); }

    // The fixture of the issue: rows with NULLs, an invisible and a generated column, an index,
    // two triggers (one with a body of several lines), a foreign key from another table and
    // grants to an account.
    void MakeFixture()
    {
        Admin(QStringLiteral("create table p (id int primary key, a varchar(20), inv int invisible default 7, "
                             "g int as (id * 2) virtual, b int, key ix_a (a))"));
        Admin(QStringLiteral("insert into p (id, a, inv, b) select seq, concat('v', seq), seq % 13, "
                             "if(seq % 5 = 0, null, seq) from seq_1_to_1000"));
        Admin(QStringLiteral("create table c (id int primary key, pid int, constraint fk_c_p foreign key (pid) "
                             "references p (id) on delete cascade)"));
        Admin(QStringLiteral("insert into c values (1, 10), (2, 20)"));
        Admin(QStringLiteral("create table log1 (id int)"));
        Admin(QStringLiteral("create trigger p_bu before update on p for each row set new.a = upper(new.a)"));
        Admin(QStringLiteral("create trigger p_ad after delete on p for each row\nbegin\n  insert into log1 values (old.id);\nend"));
        // Accounts are server-wide: each test's own, since tests run side by side.
        m_user = QStringLiteral("'u42_%1'@'localhost'").arg(m_database.right(12));
        Admin(QStringLiteral("drop user if exists ") + m_user);
        Admin(QStringLiteral("create user ") + m_user);
        Admin(QStringLiteral("grant select, update on ") + Quoted(m_database) + QStringLiteral(".p to ") + m_user
              + QStringLiteral(" with grant option"));
        Admin(QStringLiteral("grant insert on ") + Quoted(m_database) + QStringLiteral(".c to ") + m_user);
    }
    QStringList Data() { return Rows(QStringLiteral("select id, a, inv, g, b from p order by id")); }
    // A table's columns by name, everything but their place.
    QStringList Columns(const QString& table)
    {
        return Rows(QStringLiteral("select column_name, column_type, is_nullable, column_default, extra, generation_expression "
                                   "from information_schema.columns where table_schema = '")
                    + m_database + QStringLiteral("' and table_name = '") + table + QStringLiteral("' order by column_name"));
    }
    QStringList Dependents()
    {
        const QString db = QStringLiteral("'") + m_database + QStringLiteral("'");
        QStringList out;
        out << Rows(QStringLiteral("select index_name, seq_in_index, column_name, non_unique from information_schema.statistics "
                                   "where table_schema = ") + db + QStringLiteral(" and table_name = 'p' order by 1, 2"));
        out << Rows(QStringLiteral("select trigger_name, action_timing, event_manipulation, action_statement, action_order "
                                   "from information_schema.triggers where event_object_schema = ") + db
                    + QStringLiteral(" order by 1"));
        out << Rows(QStringLiteral("select constraint_name, table_name, referenced_table_name, delete_rule "
                                   "from information_schema.referential_constraints where constraint_schema = ") + db);
        out << Rows(QStringLiteral("select grantee, table_name, privilege_type, is_grantable from information_schema.table_privileges "
                                   "where table_schema = ") + db + QStringLiteral(" order by 1, 2, 3"));
        // The execution window sends a statement's lines joined by CR LF.
        out.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return out;
    }

    // Compiles T while Writers other sessions on Database write, each in a loop until the
    // compile is over: Write(session, writer, i) makes the i-th write of a writer and returns the
    // id it committed, or 0. Returns the compile's messages; Committed gets each writer's ids.
    QStringList CompileWhileWriting(TfrmTable* T, const QString& Database, int Writers,
                                    const std::function<int(testsupport::AdminSession&, int, int)>& Write,
                                    std::vector<std::vector<int>>& Committed)
    {
        std::atomic<bool> done{false};
        std::atomic<int> started{0};
        Committed.assign(size_t(Writers), {});
        std::vector<std::thread> writers;
        for (int k = 0; k < Writers; ++k)
            writers.emplace_back([&, k] {
                testsupport::AdminSession s(Database);
                ++started;
                for (int i = 0; s.IsOpen() && !done; ++i)
                    if (const int id = Write(s, k, i))
                        Committed[size_t(k)].push_back(id);
            });
        while (started < Writers)
            std::this_thread::yield();
        const QStringList messages = Compile(T);
        done = true;
        for (std::thread& w : writers)
            w.join();
        return messages;
    }
    // Whether every id of Committed is in Table (schema-qualified as needed); their number.
    int ExpectAllThere(const QString& Table, const std::vector<std::vector<int>>& Committed)
    {
        int total = 0;
        for (size_t k = 0; k < Committed.size(); ++k) {
            QStringList ids;
            for (int id : Committed[k])
                ids << QString::number(id);
            total += int(ids.size());
            if (!ids.isEmpty()) {
                EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where id in (")
                                     + ids.join(u',') + u')'),
                          QString::number(ids.size()))
                    << "writer " << k;
            }
        }
        return total;
    }

    QString m_user;
};

TEST_F(TableRecreateTest, Issue42_MovedColumnKeepsRowsDependentsAndGrants)
{
    MakeFixture();
    const QStringList data = Data();
    const QStringList deps = Dependents();
    ASSERT_EQ(data.size(), 1000);
    TfrmTable* t = Open(QStringLiteral("p"));
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));
    const QStringList columns = Columns(QStringLiteral("p"));
    EXPECT_EQ(Compile(t), QStringList());  // no confirmation with the backup, no failure
    EXPECT_EQ(Rows(QStringLiteral("select column_name from information_schema.columns where table_schema = '")
                   + m_database + QStringLiteral("' and table_name = 'p' order by ordinal_position")),
              QStringList({"id", "a", "inv", "b", "g"}));
    // Every column as it was but for its place: the invisible one still invisible.
    EXPECT_EQ(Columns(QStringLiteral("p")), columns);
    EXPECT_TRUE(columns.contains(QStringLiteral("inv|int(11)|YES|7|INVISIBLE|<null>"))) << columns.join(u'\n').toStdString();
    EXPECT_EQ(Data(), data);
    EXPECT_EQ(Dependents(), deps);
    EXPECT_EQ(Tables(), QStringList({"c", "log1", "p"}));  // the backup table is gone
    EXPECT_EQ(Rows(QStringLiteral("select * from c order by id")), QStringList({"1|10", "2|20"}));
    EXPECT_FALSE(t->Modified());
}

TEST_F(TableRecreateTest, Issue42_PartitionEngineAndCharsetKeptWithoutStorageSource)
{
    Admin(QStringLiteral("create table pt (id int, a varchar(10), b int) engine=MyISAM default charset=latin1 "
                         "partition by range (id) (partition p0 values less than (100), partition p1 values less than maxvalue)"));
    Admin(QStringLiteral("insert into pt select seq, concat('x', seq), seq from seq_1_to_300"));
    const auto show = [this] { return Rows(QStringLiteral("show create table pt")).value(0).section(u'|', 1); };
    const QString before = show();
    const QStringList data = Rows(QStringLiteral("select id, a, b from pt order by id"));
    TfrmTable* t = Open(QStringLiteral("pt"));
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));
    EXPECT_EQ(Compile(t), QStringList());
    const QString after = show();
    for (const char* part : {"ENGINE=MyISAM", "CHARSET=latin1", "PARTITION BY RANGE", "PARTITION `p0` VALUES LESS THAN (100)"})
        EXPECT_TRUE(after.contains(QLatin1String(part))) << part << "\n" << after.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select id, a, b from pt order by id")), data);
    EXPECT_EQ(Tables(), QStringList({"pt"}));
    EXPECT_NE(before, after);
}

// Each refused statement stops the run before the swap: the message names the step, the table
// is the original with all its rows and dependents, and the unfinished new table is gone.
TEST_F(TableRecreateTest, Issue42_RefusedStatementStopsAndNamesWhereTheRowsAre)
{
    struct Case {
        const char* what;
        std::function<void(TfrmTable*)> edit;
        const char* step;
        bool newTableMade;
    };
    const QList<Case> cases = {
        {"CREATE refused", [](TfrmTable* t) { Grid(t)->SetEditText(L, RowOf(t, QStringLiteral("a")), QStringLiteral("99999999")); },
         "テーブルの作成", false},
        {"copy refused", [](TfrmTable* t) { Grid(t)->SetChecked(NN, RowOf(t, QStringLiteral("b")), true); }, "データの複写", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFixture();
        const QStringList data = Data();
        const QStringList deps = Dependents();
        TfrmTable* t = Open(QStringLiteral("p"));
        ASSERT_NE(t, nullptr);
        c.edit(t);
        MoveUp(t, QStringLiteral("b"));
        const QStringList messages = Compile(t);
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("「") + QString::fromUtf8(c.step) + QStringLiteral("」")))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("は元のままです"))) << messages[0].toStdString();
        EXPECT_EQ(messages[0].contains(QStringLiteral("は削除しました")), c.newTableMade) << messages[0].toStdString();
        // The execution window's log says it too, before the window is closed.
        EXPECT_TRUE(m_log.contains(messages[0].section(QStringLiteral("\r\n"), 0, 1).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))))
            << m_log.toStdString();
        EXPECT_EQ(Data(), data);
        EXPECT_EQ(Dependents(), deps);
        EXPECT_EQ(Tables(), QStringList({"c", "log1", "p"}));
        EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from c")), QStringLiteral("2"));
        t->SetModified(false);
        Control<QAction>(t, "actExit")->trigger();
        QCoreApplication::processEvents();
        Admin(QStringLiteral("drop table if exists c, log1, p"));
    }
}

TEST_F(TableRecreateTest, Issue42_WithoutBackupAsksFirstAndNoLeavesTheTable)
{
    G_Option.BackupData = false;
    Admin(QStringLiteral("create table q (a int, b int)"));
    Admin(QStringLiteral("insert into q values (1, 2)"));
    TfrmTable* t = Open(QStringLiteral("q"));
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));
    QStringList messages;
    {
        DialogAnswers no([&](QWidget* w) { messages << MessageText(w); ClickButton(w, QStringLiteral("No")); });
        Control<QAction>(t, "actCompile")->trigger();
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("テーブルを再作成する為、既存のデータは全て失われます。")));
    EXPECT_EQ(Rows(QStringLiteral("select * from q")), QStringList({"1|2"}));
    EXPECT_TRUE(t->Modified());
}

// MariaDB has invisible columns too: the window shows them as such, its CREATE text keeps them
// invisible, and the visible box makes a column invisible or visible again.
TEST_F(TableRecreateTest, Issue42_InvisibleColumnsOnThisServer)
{
    Admin(QStringLiteral("create table v (id int primary key, inv int invisible default 7, "
                         "gi int as (id + 1) virtual invisible, s varchar(10) collate utf8mb4_bin invisible, b int)"));
    const QStringList columns = Columns(QStringLiteral("v"));
    TfrmTable* t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_database, QStringLiteral("v"), omSource, false, 0, QString()));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(Grid(t)->isColumnHidden(TfrmTable::colVisible));
    for (const char* c : {"inv", "gi", "s"})
        EXPECT_FALSE(Grid(t)->Checked(TfrmTable::colVisible, RowOf(t, QLatin1String(c)))) << c;
    EXPECT_TRUE(Grid(t)->Checked(TfrmTable::colVisible, RowOf(t, QStringLiteral("b"))));

    // The source tab's CREATE, run under another name, makes the same columns.
    QString source = Control<TfraMemo>(t, "fraMemo")->Editor()->text();
    const QStringList statements = source.split(QRegularExpression(QStringLiteral("\\n;\\n")), Qt::SkipEmptyParts);
    ASSERT_FALSE(statements.isEmpty());
    QString create = statements[0];
    create.replace(QRegularExpression(QStringLiteral("^create table (\\S+\\.)?v\\b")), QStringLiteral("create table v2"));
    ASSERT_TRUE(create.startsWith(QStringLiteral("create table v2"))) << create.toStdString();
    Admin(create);
    EXPECT_EQ(Columns(QStringLiteral("v2")), columns) << create.toStdString();

    // The visible box by itself: an ALTER, no re-creation.
    t->SetModified(false);
    Control<QAction>(t, "actExit")->trigger();
    QCoreApplication::processEvents();
    t = Open(QStringLiteral("v"));
    ASSERT_NE(t, nullptr);
    Grid(t)->SetChecked(TfrmTable::colVisible, RowOf(t, QStringLiteral("inv")), true);
    Grid(t)->SetChecked(TfrmTable::colVisible, RowOf(t, QStringLiteral("b")), false);
    EXPECT_EQ(Compile(t), QStringList());
    EXPECT_EQ(Rows(QStringLiteral("select column_name, extra from information_schema.columns where table_schema = '") + m_database
                   + QStringLiteral("' and table_name = 'v' and column_name in ('inv', 'b') order by 1")),
              QStringList({"b|INVISIBLE", "inv|"}));

    // A version given on the command line stands for the server's: MySQL 5.7 had none.
    t->SetModified(false);
    Control<QAction>(t, "actExit")->trigger();
    QCoreApplication::processEvents();
    G_nVersionOverride = 50744;
    TfrmObject* pretending = OpenWindow();
    t = qobject_cast<TfrmTable*>(pretending->OpenObject(otTable, m_database, QStringLiteral("v"), omDefine, false, 0, QString()));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Grid(t)->isColumnHidden(TfrmTable::colVisible));
}

// The window's session is killed from another session while the copy runs: the run stops
// there, the message names that step, the table is the original with every row, and the new
// table, which the lost session could not drop, is named.
TEST_F(TableRecreateTest, Issue42_ConnectionKilledDuringCopyBack)
{
    // Rows enough for the copy to be seen running.
    Admin(QStringLiteral("create table big (id int primary key, pad varchar(200), b int)"));
    Admin(QStringLiteral("insert into big select seq, concat(seq, repeat('x', 190)), seq % 7 from seq_1_to_300000"));
    const auto digest = [this](const QString& table) {
        return AdminValue(QStringLiteral("select concat(count(*), ':', sum(crc32(concat_ws('|', id, pad, b)))) from ") + table);
    };
    const QString before = digest(QStringLiteral("big"));
    TfrmTable* t = Open(QStringLiteral("big"));
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));

    const quint64 session = m_owner->dbsMain().threadId();
    std::atomic<bool> done{false};
    std::atomic<bool> killed{false};
    QString watchError;
    std::thread watcher([&] {
        testsupport::AdminSession s;
        if (!s.IsOpen()) {
            watchError = s.Error();
            return;
        }
        const QString running = QStringLiteral("select count(*) from information_schema.processlist where id = %1 "
                                               "and info like 'insert into%select%'")
                                    .arg(session);
        while (!done) {
            if (s.Value(running) == QLatin1String("1")) {
                watchError = s.Exec(QStringLiteral("kill connection %1").arg(session));
                killed = watchError.isEmpty();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const QStringList messages = Compile(t);
    done = true;
    watcher.join();
    ASSERT_TRUE(killed) << "the copy was not seen running " << watchError.toStdString();

    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("「データの複写」"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("は元のままです"))) << messages[0].toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("作成途中のテーブル \\S+\\.(big_\\d{10}_new) が残っていれば")).match(messages[0]);
    ASSERT_TRUE(m.hasMatch()) << messages[0].toStdString();
    // The server ends the killed session before the table is read.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return AdminValue(QStringLiteral("select count(*) from information_schema.processlist where id = ")
                          + QString::number(session)) == QLatin1String("0");
    }, 60000));
    EXPECT_EQ(digest(QStringLiteral("big")), before);
    EXPECT_EQ(Tables(), QStringList({"big", m.captured(1)}));
    // The edits stay in the window: nothing could be reloaded over the lost session.
    EXPECT_TRUE(t->Modified());
    EXPECT_EQ(Grid(t)->Cells(N, 2), QStringLiteral("b"));
}

// A table outside the login database with a CHECK, a JSON column, a trigger under its own
// sql_mode, a counter above max(id)+1, a secondary index, an index named like a reserved word
// and a foreign key from a third database: a moved column re-creates it with SHOW CREATE TABLE
// equal to before apart from the move, the rows, triggers, grants and the key in place, and the
// same-named table of the login database untouched.
class TableRecreateSecondDatabase : public TableRecreateTest {
protected:
    void TearDown() override
    {
        // The third database's keys would keep the second from being dropped.
        if (!m_c.isEmpty())
            for (const QString& table : Rows(QStringLiteral("select table_name from information_schema.tables where table_schema = '")
                                             + m_c + u'\''))
                Admin(QStringLiteral("drop table if exists ") + Quoted(m_c) + u'.' + Quoted(table));
        TableRecreateTest::TearDown();
    }
    void MakeTable()
    {
        m_b = m_database + QStringLiteral("_b");
        m_c = m_database + QStringLiteral("_c");
        CreateDatabase(m_b);
        CreateDatabase(m_c);
        const QString B = Quoted(m_b), C = Quoted(m_c);
        Admin(QStringLiteral("create table ") + B + QStringLiteral(".t (id int auto_increment primary key, a varchar(20), "
                             "j json, c int, b int, constraint ck check (c > 0), key ix_a (a), key `order` (b, c)) "
                             "comment 'the table'"));
        Admin(QStringLiteral("insert into ") + B + QStringLiteral(".t (id, a, j, c, b) select seq, concat('v', seq), "
                             "json_object('k', seq), seq % 9 + 1, if(seq % 4 = 0, null, seq) from seq_1_to_2000"));
        Admin(QStringLiteral("alter table ") + B + QStringLiteral(".t auto_increment = 5000"));
        // The trigger's own mode makes || a concatenation; under the session's it is OR.
        Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
        Admin(QStringLiteral("create trigger ") + B + QStringLiteral(".t_bi before insert on ") + B
              + QStringLiteral(".t for each row\nbegin\n  set new.a = new.a || '!';\n  set @note = '\n;\n';\nend"));
        Admin(QStringLiteral("set session sql_mode = default"));
        Admin(QStringLiteral("create table ") + C + QStringLiteral(".r (id int primary key, tid int, constraint fk_r "
                             "foreign key (tid) references ") + B + QStringLiteral(".t (id) on delete cascade)"));
        Admin(QStringLiteral("insert into ") + C + QStringLiteral(".r values (1, 10), (2, 20)"));
        m_user = QStringLiteral("'u54_%1'@'localhost'").arg(m_database.right(12));
        Admin(QStringLiteral("drop user if exists ") + m_user);
        Admin(QStringLiteral("create user ") + m_user);
        Admin(QStringLiteral("grant select, insert on ") + B + QStringLiteral(".t to ") + m_user);
        // The same name in the login database.
        Admin(QStringLiteral("create table t (id int, x int)"));
        Admin(QStringLiteral("insert into t values (1, 1), (2, 2)"));
    }
    QString Show(const QString& schema, const QString& table)
    {
        return Rows(QStringLiteral("show create table ") + Quoted(schema) + u'.' + Quoted(table)).value(0).section(u'|', 1);
    }
    QString Digest(const QString& table)
    {
        return AdminValue(QStringLiteral("select concat(count(*), ':', sum(crc32(concat_ws('|', id, a, j, c, b)))) from ") + table);
    }
    QStringList Triggers()
    {
        return Rows(QStringLiteral("select trigger_name, action_timing, event_manipulation, hex(action_statement), sql_mode, "
                                   "event_object_table from information_schema.triggers where trigger_schema = '")
                    + m_b + QStringLiteral("'"));
    }
    QStringList Grants()
    {
        return Rows(QStringLiteral("select grantee, table_name, privilege_type from information_schema.table_privileges "
                                   "where table_schema = '") + m_b + QStringLiteral("' order by 1, 2, 3"));
    }
    QStringList References()
    {
        return Rows(QStringLiteral("select constraint_schema, constraint_name, table_name, unique_constraint_schema, "
                                   "referenced_table_name, delete_rule from information_schema.referential_constraints "
                                   "where constraint_schema = '") + m_c + QStringLiteral("'"));
    }
    TfrmTable* OpenB()
    {
        return Open(QStringLiteral("t"), m_b);
    }
    // All that a re-creation of m_b.t may not change unless asked: its definition and rows,
    // triggers, grants and the other database's key.
    QStringList Kept()
    {
        return QStringList{Show(m_b, QStringLiteral("t")), Digest(Quoted(m_b) + QStringLiteral(".t"))} + Triggers() + Grants()
               + References();
    }
    // The source tab's text of m_b's Table, run as it stands on the database Fresh; the text.
    QString RunSourceOn(const QString& Table, const QString& Fresh)
    {
        TfrmTable* t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_b, Table, omSource, false, 0, QString()));
        if (!t) {
            ADD_FAILURE() << "no window for " << Table.toStdString();
            return QString();
        }
        const QString text = Control<TfraMemo>(t, "fraMemo")->Editor()->text();
        QString source = text;
        source.replace(Quoted(m_b) + u'.', Quoted(Fresh) + u'.');
        source.replace(QuoteIdentifierIfNeeded(m_b) + u'.', Quoted(Fresh) + u'.');
        for (const QString& statement : source.split(QRegularExpression(QStringLiteral("\\n;\\n?")), Qt::SkipEmptyParts))
            if (!statement.trimmed().isEmpty())
                Admin(statement);
        return text;
    }
    QString m_b, m_c;
};

TEST_F(TableRecreateSecondDatabase, Issue54_MovedColumnChangesOnlyThePlace)
{
    MakeTable();
    const QString B = Quoted(m_b);
    const QString before = Show(m_b, QStringLiteral("t"));
    const QString digest = Digest(B + QStringLiteral(".t"));
    const QStringList triggers = Triggers();
    const QStringList grants = Grants();
    const QStringList refs = References();
    const QString login = Show(m_database, QStringLiteral("t")) + Rows(QStringLiteral("select * from t")).join(u',');
    ASSERT_EQ(refs.size(), 1);
    ASSERT_TRUE(before.contains(QLatin1String("AUTO_INCREMENT=5000"))) << before.toStdString();

    // Script output never names a schema: the statements of the compile still do.
    G_ScriptOption.Owner = 2;
    TfrmTable* t = OpenB();
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));
    EXPECT_EQ(Compile(t), QStringList());

    // SHOW CREATE TABLE as before with the line of b one place up.
    EXPECT_EQ(Show(m_b, QStringLiteral("t")), MovedUp(before, QStringLiteral("b")));
    EXPECT_EQ(Digest(B + QStringLiteral(".t")), digest);
    EXPECT_EQ(Triggers(), triggers);
    EXPECT_EQ(Grants(), grants);
    EXPECT_EQ(References(), refs);
    // The trigger still concatenates: it runs under its own mode.
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".t (a, c) values ('w', 1)"));
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(id, a) from ") + B + QStringLiteral(".t where a like 'w%'")),
              QStringLiteral("5000w!"));
    EXPECT_EQ(Rows(QStringLiteral("show tables from ") + B), QStringList({"t"}));
    EXPECT_EQ(Show(m_database, QStringLiteral("t")) + Rows(QStringLiteral("select * from t")).join(u','), login);
    EXPECT_FALSE(t->Modified());
    // Both secondary indexes are built with the copy: the new table's CREATE carries them, and
    // no statement of their own reads the rows again, as the server logged it.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.general_log where argument like 'create table %") + m_b
                         + QStringLiteral("%.%t\\_%\\_new%index ix\\_a%index `order`%'")),
              QStringLiteral("1"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.general_log where argument like '%") + m_b
                         + QStringLiteral("%.%t\\_%\\_new%' and argument like '%index%' and argument not like 'create table%'")),
              QStringLiteral("0"));
}

// An index the optimizer ignores (MariaDB's word for an invisible one) stays ignored through a
// re-creation; the same-named table of the login database keeps its own index as it was.
TEST_F(TableRecreateSecondDatabase, Issue123_IgnoredIndexStaysIgnored)
{
    m_b = m_database + QStringLiteral("_b");
    CreateDatabase(m_b);
    const QString B = Quoted(m_b);
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".t (id int primary key, a int, b int, key ix_a (a), "
                                                                "key ix_b (b))"));
    Admin(QStringLiteral("alter table ") + B + QStringLiteral(".t alter index ix_a ignored"));
    Admin(QStringLiteral("create table t (id int primary key, a int, b int, key ix_a (a))"));
    const QString before = Show(m_b, QStringLiteral("t"));
    ASSERT_TRUE(before.contains(QLatin1String("KEY `ix_a` (`a`) IGNORED"))) << before.toStdString();
    const QString login = Show(m_database, QStringLiteral("t"));

    TfrmTable* t = OpenB();
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));
    EXPECT_EQ(Compile(t), QStringList());

    EXPECT_EQ(Show(m_b, QStringLiteral("t")), MovedUp(before, QStringLiteral("b")));
    EXPECT_EQ(Rows(QStringLiteral("select index_name, ignored from information_schema.statistics where table_schema = '")
                   + m_b + QStringLiteral("' and table_name = 't' and seq_in_index = 1 order by 1")),
              QStringList({"ix_a|YES", "ix_b|NO", "PRIMARY|NO"}));
    EXPECT_EQ(Show(m_database, QStringLiteral("t")), login);
}

// The source tab's text of a table with a CHECK (one with an escaped quote), a JSON column and
// an index runs on a fresh database and makes the same table.
TEST_F(TableRecreateSecondDatabase, Issue54_SourceOfCheckAndJsonRunsElsewhere)
{
    m_b = m_database + QStringLiteral("_b");
    const QString fresh = m_database + QStringLiteral("_f");
    CreateDatabase(m_b);
    CreateDatabase(fresh);
    // The text also holds the index and keeps a check's escaped quote.
    Admin(QStringLiteral("create table ") + Quoted(m_b) + QStringLiteral(".k (id int primary key, j json, n int check (n <> 3), "
                                                                         "c int, s varchar(9), constraint ck check (c > 0), "
                                                                         "constraint cq check (s <> 'a\\'b'), key idx_n (n))"));
    const QString source = RunSourceOn(QStringLiteral("k"), fresh);
    EXPECT_EQ(source.count(QStringLiteral("json_valid")), 1) << source.toStdString();
    EXPECT_EQ(Show(fresh, QStringLiteral("k")), Show(m_b, QStringLiteral("k"))) << source.toStdString();
}

// From the source tab the original is renamed aside whole and the user's text creates the
// table: the backup and the new table hold every row, the trigger and the other table's key are
// on the new table.
TEST_F(TableRecreateTest, Issue54_SourceTabRenamesTheOriginalAside)
{
    MakeFixture();
    // The other table's key is checked against the new table (a key its rows break stops the
    // run, Issue106_SourceTabChecksOtherTablesKeys).
    const QStringList data = Data();
    const QStringList deps = Dependents();
    TfrmTable* t = OpenEditedSource(m_database, QStringLiteral("p"));
    ASSERT_NE(t, nullptr);
    QStringList messages;
    {
        DialogAnswers answers([&](QWidget* w) {
            messages << MessageText(w);
            ClickButton(w, messages.last().endsWith(QStringLiteral("？")) ? QStringLiteral("Yes") : QStringLiteral("OK"));
        });
        Control<QAction>(t, "actCompile")->trigger();
    }
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ソース修正時には")));
    QString backup;
    for (const QString& n : Tables())
        if (IsRecreationLeftover(QStringLiteral("p"), n))
            backup = n;
    ASSERT_FALSE(backup.isEmpty()) << Tables().join(u' ').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select id, a, inv, g, b from ") + backup + QStringLiteral(" order by id")), data);
    EXPECT_EQ(Data(), data);
    EXPECT_EQ(Dependents(), deps);
    // The window names the backup it left.
    auto* label = Control<QLabel>(t, "lblLeftover");
    EXPECT_FALSE(label->isHidden());
    EXPECT_TRUE(label->text().contains(backup)) << label->text().toStdString();
}

// A check whose clause could not be read stops the compile before anything is sent, naming it.
TEST_F(TableRecreateTest, Issue54_UnreadCheckStopsTheCompile)
{
    Admin(QStringLiteral("create table u (id int primary key, c int, b int, constraint ck check (c > 0))"));
    const QString before = Rows(QStringLiteral("show create table u")).value(0);
    TfrmTable* t = Open(QStringLiteral("u"));
    ASSERT_NE(t, nullptr);
    auto* tree = Control<TvlTreeView>(t, "lstConst");
    const QList<QTreeWidgetItem*> found = tree->findItems(QStringLiteral("ck"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    auto* ck = static_cast<TvlTreeNode*>(found[0]);
    EXPECT_EQ(ck->SubItems().value(1), QStringLiteral("(`c` > 0)"));  // read from the server
    ck->SetSubItems({QStringLiteral("CHECK"), QString(), QStringLiteral("ENABLED")});
    MoveUp(t, QStringLiteral("b"));
    const QStringList messages = Compile(t);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("制約 ck "))) << messages[0].toStdString();
    EXPECT_EQ(TfrmDDLExec::Current(), nullptr);
    EXPECT_EQ(Rows(QStringLiteral("show create table u")).value(0), before);
    EXPECT_EQ(Tables(), QStringList({"u"}));
}

// A child process runs the compile and is killed at each step of the re-creation, each kill
// point found by watching the server: after every kill the table under its name holds all its
// rows, the backup, if any, holds them all too, and before the swap the trigger and the other
// table's key are still on the table.
TEST_F(TableRecreateTest, Issue54_KillDriver)
{
    const QByteArray db = qgetenv("VLM_KILL_DB");
    if (db.isEmpty())
        GTEST_SKIP() << "run by Issue54_KilledAtEachStep";
    // The program of the same user: its journal goes where the killing test reads it.
    G_sDataDir = qEnvironmentVariable("VLM_KILL_DATA");
    TfrmTable* t = Open(QStringLiteral("big"), QString::fromUtf8(db));
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));
    // The session to watch, and the scratch database the killed child cannot drop itself.
    std::printf("SESSION %llu %s\n", static_cast<unsigned long long>(m_owner->dbsMain().threadId()),
                m_database.toUtf8().constData());
    std::fflush(stdout);
    Compile(t);
}

// Each kill point is a test of its own (its parameter), on a scratch database of its own: the
// points do not wait for one another, and each ends far inside its limit on a busy machine.
class TableRecreateKillTest : public TableRecreateTest, public testing::WithParamInterface<int> {};

TEST_P(TableRecreateKillTest, Issue54_KilledAtEachStep)
{
    const QString B = Quoted(m_database);
    const auto digest = [this](const QString& table) {
        return AdminValue(QStringLiteral("select concat(count(*), ':', sum(crc32(concat_ws('|', id, pad, b)))) from ") + table);
    };
    enum Swap { Before, After, Either };
    struct Point {
        const char* what;
        // The condition on the server after which the child is killed; %1 is its session.
        QString sql;
        Swap swap;
        // What another session holds, so that the run waits at the first statement that needs
        // it: the other table open (the swap or the moving of that table's key), or the table
        // of table grants (the grants).
        QString hold = QString();
        // The hold is taken once the run has made its new table, past the plan's own reads. A
        // lock on a grant table taken before the run starts also stops the plan's read of that
        // table whenever another session's GRANT waits for the same table (a reader waits
        // behind a waiting writer), and the run then never reaches its point.
        bool holdAfterCreate = false;
        // Killed once the trigger and the other table's key are back on the new table: they
        // stay there whatever the run did after.
        bool dependentsBack = false;
    };
    const QString tables = QStringLiteral("select count(*) from information_schema.tables where table_schema = '") + m_database
                           + QStringLiteral("' and table_name ");
    const QString running = QStringLiteral("select count(*) from information_schema.processlist where id = %1 and info like ");
    const QList<Point> points = {
        {"after the new table's CREATE", tables + QStringLiteral("like 'big\\_%\\_new'"), Before},
        {"inside the copy", running + QStringLiteral("'insert into%big%select%'"), Before},
        {"while the index is made", running + QStringLiteral("'create%index%'"), Before},
        {"right after the swap", tables + QStringLiteral("regexp '^big_[0-9]{10}$'"), After},
        {"waiting for the other table", QStringLiteral("select count(*) from information_schema.processlist where id = %1 "
                                                       "and state like '%metadata lock%'"),
         Either, QStringLiteral("select count(*) from r")},
        // %2 is when the fixture was made: the trigger created after it is the re-added one.
        {"after the trigger and key are back", QStringLiteral("select count(*) from information_schema.triggers where trigger_schema = '")
                                                    + m_database + QStringLiteral("' and event_object_table = 'big' and created > '%2'"),
         Either, QString(), true},
        {"giving the grants", running + QStringLiteral("'grant%'"), After, QStringLiteral("lock tables mysql.tables_priv read"), true,
         true},
    };
    m_user = QStringLiteral("'u106k_%1'@'localhost'").arg(m_database.right(12));
    Admin(QStringLiteral("drop user if exists ") + m_user);
    Admin(QStringLiteral("create user ") + m_user);
    ASSERT_EQ(points.size(), 7);
    {
        const Point& p = points.at(GetParam());
        SCOPED_TRACE(p.what);
        Admin(QStringLiteral("drop table if exists r"));
        for (const QString& n : Tables())
            Admin(QStringLiteral("drop table ") + Quoted(n));
        // A full-text index is made after the copy by a statement of its own (a plain one goes
        // with the copy): the kill point while it is made. The copy must last for the points up
        // to that index to be seen; the later points are states that stay (a backup table, a
        // trigger made again, a statement waiting for a lock) and need no long copy before them,
        // which on a loaded machine kept the child from reaching them inside the wait.
        const int rows = GetParam() <= 2 ? 300000 : p.holdAfterCreate ? 30000 : 3000;
        Admin(QStringLiteral("create table big (id int primary key, pad varchar(200), b int, fulltext key ix_pad (pad))"));
        Admin(QStringLiteral("insert into big select seq, concat(seq, repeat('x', 190)), seq % 7 from seq_1_to_%1").arg(rows));
        Admin(QStringLiteral("create table r (id int primary key, bid int, constraint fk_r foreign key (bid) references big (id))"));
        Admin(QStringLiteral("insert into r values (1, 5)"));
        Admin(QStringLiteral("create trigger big_bi before insert on big for each row set new.b = new.b + 1"));
        Admin(QStringLiteral("grant select, insert on big to ") + m_user);
        const QString triggerSql = QStringLiteral("select trigger_name, event_object_table, hex(action_statement), sql_mode "
                                                  "from information_schema.triggers where trigger_schema = '")
                                   + m_database + u'\'';
        const QStringList trigger = Rows(triggerSql);
        const QString before = digest(QStringLiteral("big"));
        const QString madeAt = AdminValue(QStringLiteral("select now(2)"));

        testsupport::AdminSession holder(m_database);
        const auto takeHold = [&] {
            ASSERT_TRUE(holder.IsOpen()) << holder.Error().toStdString();
            ASSERT_EQ(holder.Exec(QStringLiteral("begin")), QString());
            ASSERT_EQ(holder.Exec(p.hold), QString());
        };
        if (!p.hold.isEmpty() && !p.holdAfterCreate)
            takeHold();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VLM_KILL_DB"), m_database);
        env.insert(QStringLiteral("VLM_KILL_DATA"), G_sDataDir);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TableRecreateTest.Issue54_KillDriver")});
        ASSERT_TRUE(child.waitForStarted());
        testsupport::AdminSession watch;
        ASSERT_TRUE(watch.IsOpen()) << watch.Error().toStdString();
        bool seen = false;
        bool held = p.hold.isEmpty() || !p.holdAfterCreate;
        QString session, childDatabase;
        QElapsedTimer clock;
        clock.start();
        while (!seen && child.state() == QProcess::Running && clock.elapsed() < 120000) {
            child.waitForReadyRead(1);
            const QString out = QString::fromUtf8(child.peek(4096));
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("SESSION (\\d+) (\\w+)")).match(out);
            if (m.hasMatch()) {
                session = m.captured(1);
                childDatabase = m.captured(2);
            }
            if (!held && watch.Value(tables + QStringLiteral("like 'big\\_%\\_new'")) != QLatin1String("0")) {
                takeHold();
                held = true;
            }
            seen = !session.isEmpty() && watch.Value(QString(p.sql).replace(QStringLiteral("%1"), session).replace(QStringLiteral("%2"), madeAt)) != QLatin1String("0");
        }
        ASSERT_TRUE(seen) << "the kill point was not seen; the child said:\n"
                          << (QString::fromUtf8(child.readAllStandardOutput()) + QString::fromUtf8(child.readAllStandardError())).toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // A statement the server had already taken runs on once the table is free, as after a
        // crash; the server notices the lost client after it.
        if (!p.hold.isEmpty()) {
            holder.Exec(QStringLiteral("rollback"));
            holder.Exec(QStringLiteral("unlock tables"));
        }
        // The server ends the killed program's session (and rolls back its open work) before
        // the state is read.
        const bool ended = QTest::qWaitFor([&] {
            return watch.Value(QStringLiteral("select count(*) from information_schema.processlist where id = ") + session)
                   == QLatin1String("0");
        }, 60000);
        if (!childDatabase.isEmpty())
            Admin(QStringLiteral("drop database if exists ") + Quoted(childDatabase));
        ASSERT_TRUE(ended) << "the killed program's session " << session.toStdString() << " lived on";
        Admin(QStringLiteral("use ") + B);

        const QStringList now = Tables();
        ASSERT_TRUE(now.contains(QStringLiteral("big"))) << now.join(u' ').toStdString();
        // The table under its name: the original, or the new one with every row.
        const QString columns = Rows(QStringLiteral("select group_concat(column_name order by ordinal_position) from "
                                                    "information_schema.columns where table_schema = '") + m_database
                                     + QStringLiteral("' and table_name = 'big'")).value(0);
        EXPECT_TRUE(columns == QLatin1String("id,pad,b") || columns == QLatin1String("id,b,pad")) << columns.toStdString();
        EXPECT_EQ(digest(QStringLiteral("big")), before);
        bool backup = false;
        for (const QString& n : now)
            if (QRegularExpression(QStringLiteral("^big_\\d{10}$")).match(n).hasMatch()) {
                backup = true;
                EXPECT_EQ(digest(Quoted(n)), before) << n.toStdString();
            }
        if (p.swap != Either)
            EXPECT_EQ(backup, p.swap == After);
        // The window names what the run left behind, and what it left off the table it puts
        // back on request: then the trigger, byte for byte, and the other table's key are on
        // the table, wherever the kill fell.
        {
            TfrmTable* t = Open(QStringLiteral("big"));
            ASSERT_NE(t, nullptr);
            if (now.size() > 2) {
                auto* label = Control<QLabel>(t, "lblLeftover");
                EXPECT_FALSE(label->isHidden());
                for (const QString& n : now)
                    if (n != QLatin1String("big") && n != QLatin1String("r"))
                        EXPECT_TRUE(label->text().contains(n)) << label->text().toStdString();
            }
            auto* journal = Control<QWidget>(t, "pnlJournal");
            if (!backup || p.dependentsBack)
                EXPECT_TRUE(journal->isHidden()) << Control<QLabel>(t, "lblJournal")->text().toStdString();
            if (!journal->isHidden()) {
                const QString said = Control<QLabel>(t, "lblJournal")->text();
                EXPECT_TRUE(said.contains(QStringLiteral("トリガー")) || said.contains(QStringLiteral("外部キー"))) << said.toStdString();
                QStringList messages;
                DialogAnswers answers([&](QWidget* w) {
                    messages << MessageText(w);
                    ClickButton(w, QStringLiteral("OK"));
                });
                Control<QPushButton>(t, "btnPutBack")->click();
                EXPECT_EQ(messages, QStringList());
                EXPECT_TRUE(journal->isHidden()) << Control<QLabel>(t, "lblJournal")->text().toStdString();
            }
            t->SetModified(false);
            Control<QAction>(t, "actExit")->trigger();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(Rows(triggerSql), trigger);
        EXPECT_EQ(Rows(QStringLiteral("select privilege_type from information_schema.table_privileges where table_schema = '")
                       + m_database + QStringLiteral("' and table_name = 'big' order by 1")),
                  QStringList({"INSERT", "SELECT"}));
        EXPECT_EQ(AdminValue(QStringLiteral("select referenced_table_name from information_schema.referential_constraints "
                                            "where constraint_schema = '") + m_database + QStringLiteral("'")),
                  QStringLiteral("big"));
    }
}

INSTANTIATE_TEST_SUITE_P(Points, TableRecreateKillTest, testing::Range(0, 7));

// The table window's catalog queries and the constraint window's read only the schema they
// name: the server says so in its plan.
TEST_F(TableRecreateTest, Issue57_CatalogQueriesReadOnlyTheNamedSchema)
{
    Admin(QStringLiteral("create table p (id int primary key, c int, constraint ck check (c > 0))"));
    Admin(QStringLiteral("create table r (id int primary key, pid int, constraint fk foreign key (pid) references p (id))"));
    const TTableQueries q = TableQueries(50799, false, true);
    QStringList queries = {q.ConstRef};
    // What the window asks in one call, as it is sent: the key columns of a kind for the whole table.
    for (const TCatalogRead& r : TableDefinitionReads(q, m_database, QStringLiteral("p")) + TfraStorage::DefineReads(m_database, QStringLiteral("p")))
        if (r.Query.PerObject.startsWith(QLatin1String("select")) && !r.Params.isEmpty())
            queries << (r.Query.KeyColumns.isEmpty() ? r.Query.PerObject : TCatalogPrefetch::SchemaWideQuery(r.Query));
    ASSERT_GE(queries.size(), 16);
    const QString literal = QStringLiteral("'") + m_database + QStringLiteral("'");
    for (QString sql : queries) {
        SCOPED_TRACE(sql.toStdString());
        sql.replace(QStringLiteral(":TOWNER"), literal).replace(QStringLiteral(":TNAME"), QStringLiteral("'p'"));
        sql.replace(QStringLiteral(":OWNER"), literal).replace(QStringLiteral(":NAME"), QStringLiteral("'p'"));
        const QStringList plan = Rows(QStringLiteral("explain ") + sql);
        ASSERT_FALSE(plan.isEmpty());
        for (const QString& row : plan)
            EXPECT_FALSE(row.contains(QLatin1String("Scanned all databases"))) << row.toStdString();
    }
    // The same through the windows: both constraints found.
    TfrmTable* t = Open(QStringLiteral("r"));
    ASSERT_NE(t, nullptr);
    QStringList names;
    auto* tree = Control<TvlTreeView>(t, "lstConst");
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        names << tree->topLevelItem(0)->child(i)->text(0) + u' '
                     + static_cast<TvlTreeNode*>(tree->topLevelItem(0)->child(i))->SubItems().value(1);
    const QString fk = QStringLiteral("fk (pid) references ") + QuoteIdentifierIfNeeded(m_database)
                       + QStringLiteral(".p (id)");
    EXPECT_TRUE(names.contains(fk)) << names.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("PRIMARY (id)"))) << names.join(QStringLiteral("\n")).toStdString();
}

// InnoDB's list of foreign keys names the referencing databases in the server's file-name
// form; a name that form cannot be read back from for certain sends the caller the long way.
TEST(Issue57_ReferencingSchemas, ByFileNameForm)
{
    const std::vector<std::pair<QString, QString>> refs = {
        {"app/orders", "shop/items"}, {"a@002db/x", "shop/items"}, {"shop/lines", "shop/items"}, {"app/other", "shop/parts"}};
    const QStringList all = {"app", "a-b", "shop", "unused", "日本"};
    QStringList out;
    EXPECT_TRUE(ReferencingSchemas(refs, all, "shop", "items", false, out));
    EXPECT_EQ(out, QStringList({"app", "a-b", "shop"}));
    EXPECT_TRUE(ReferencingSchemas(refs, all, "shop", "parts", false, out));
    EXPECT_EQ(out, QStringList({"app"}));
    EXPECT_TRUE(ReferencingSchemas(refs, all, "SHOP", "Items", true, out));
    EXPECT_EQ(out, QStringList({"app", "a-b", "shop"}));
    EXPECT_TRUE(ReferencingSchemas(refs, all, "SHOP", "Items", false, out));
    EXPECT_TRUE(out.isEmpty());
    // A referencing database whose name is in a form this cannot read: the long way.
    EXPECT_FALSE(ReferencingSchemas({{"@65e5@672c/x", "shop/items"}}, all, "shop", "items", false, out));
    EXPECT_FALSE(ReferencingSchemas(refs, all, "日本", "items", false, out));
}

// The plan of s.t keeping its rows, with its backup and temporary names; steps are added by the case.
static TTableRecreation RowKeepingPlan()
{
    TTableRecreation p;
    p.Schema = QStringLiteral("s");
    p.Table = QStringLiteral("t");
    p.Backup = QStringLiteral("t_1214000000");
    p.Temporary = QStringLiteral("t_1214000000_new");
    p.KeepRows = true;
    return p;
}

// Where a stopped run leaves the table, by the step it stopped at: before the swap the original
// is whole; after it the new table is in place, the original is the named backup, and what was
// not yet moved across is listed; a lost swap may have happened or not.
TEST(Issue54_RecreationFailureText, NamesTheTableTheBackupAndWhatIsMissing)
{
    TTableRecreation p = RowKeepingPlan();
    p.Add(TRecreateKind::Create, {QStringLiteral("create table s.t_1214000000_new (a int)")});
    p.Add(TRecreateKind::CopyRows, {QStringLiteral("insert into s.t_1214000000_new (a) select a from s.t")});
    p.Add(TRecreateKind::Session, {QStringLiteral("set session foreign_key_checks = 0")});
    p.Add(TRecreateKind::Swap, {QStringLiteral("rename table s.t to s.t_1214000000, s.t_1214000000_new to s.t")});
    p.Add(TRecreateKind::DropReference, {QStringLiteral("alter table s.c drop foreign key fk")}, QStringLiteral("外部キー s.c.fk"));
    p.Add(TRecreateKind::AddReference, {QStringLiteral("alter table s.c add constraint fk foreign key (x) references s.t (a)")},
          QStringLiteral("外部キー s.c.fk"));
    p.Add(TRecreateKind::Trigger, {QStringLiteral("drop trigger s.tr")}, QStringLiteral("トリガー s.tr"));
    p.Add(TRecreateKind::Trigger, {QStringLiteral("create trigger s.tr before insert on s.t for each row set @a = 1")},
          QStringLiteral("トリガー s.tr"));
    p.Add(TRecreateKind::DropBackup, {QStringLiteral("drop table s.t_1214000000")});
    struct Case {
        const char* what;
        TRecreateKind failed;
        bool lost;
        QStringList has;
        QStringList hasNot;
    };
    const QList<Case> cases = {
        {"refused copy", TRecreateKind::CopyRows, false,
         {"「データの複写」でエラー", "テーブル s.t は元のままです", "s.t_1214000000_new が残っていれば"}, {"バックアップ"}},
        {"lost swap", TRecreateKind::Swap, true,
         {"「テーブルの入れ替え」の実行中にサーバーとの接続が切れた", "どちらも全ての行を持っています", "s.t_1214000000"}, {"元のままです"}},
        {"refused key", TRecreateKind::AddReference, false,
         {"再作成され、データも複写されています", "バックアップテーブル s.t_1214000000 として残しています",
          "まだ再作成していないもの: 外部キー s.c.fk, トリガー s.tr"},
         {"元のままです"}},
        {"refused trigger", TRecreateKind::Trigger, false,
         {"まだ再作成していないもの: トリガー s.tr"}, {"外部キー s.c.fk"}},
    };
    const std::vector<QStringList> run = SplitStatements(p.Script());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int failed = -1;
        for (size_t i = 0; i < p.Statements.size() && failed < 0; ++i)
            if (p.Statements[i].Kind == c.failed)
                failed = int(i);
        const QString text = RecreationFailureText(p, run, failed, c.lost);
        for (const QString& h : c.has)
            EXPECT_TRUE(text.contains(h)) << h.toStdString() << "\n" << text.toStdString();
        for (const QString& h : c.hasNot)
            EXPECT_FALSE(text.contains(h)) << h.toStdString() << "\n" << text.toStdString();
    }
}

// A table like the sample database's, in a second database with same-named decoys in the login
// one: secondary and spatial indexes, a foreign key out and keys in (default rules, an explicit
// RESTRICT, a key made for a foreign key ahead of a plain one, one from a third database), two
// triggers under different sql_modes (one NO_BACKSLASH_ESCAPES), grants, a CHECK with an escaped
// quote and a counter above max(id). A moved column re-creates it through the program's own
// windows; SHOW CREATE TABLE of it and of every referencing table is as before apart from the
// move, and the rows are the same.
TEST_F(TableRecreateSecondDatabase, Issue106_SampleLikeTableComesBackWhole)
{
    m_b = m_database + QStringLiteral("_b");
    m_c = m_database + QStringLiteral("_c");
    CreateDatabase(m_b);
    CreateDatabase(m_c);
    const QString B = Quoted(m_b), C = Quoted(m_c);
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".lang (id int primary key, name varchar(10))"));
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".lang values (1, 'ja'), (2, 'en')"));
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".t (id int auto_increment primary key, lang_id int not null, "
                         "n varchar(20), g point not null, c int, key idx_n (n), spatial key sp_g (g), "
                         "constraint ck check (n <> 'a\\'b'), constraint fk_t_lang foreign key (lang_id) references ")
          + B + QStringLiteral(".lang (id))"));
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".t (id, lang_id, n, g, c) select seq, seq % 2 + 1, "
                         "if(seq % 7 = 0, null, concat('n', seq)), point(seq, seq % 50), seq % 11 from seq_1_to_3000"));
    Admin(QStringLiteral("alter table ") + B + QStringLiteral(".t auto_increment = 9000"));
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".item (id int primary key, t1 int, t2 int, x int, "
                         "constraint fk_i1 foreign key (t1) references ") + B + QStringLiteral(".t (id), key k_x (x), "
                         "constraint fk_i2 foreign key (t2) references ") + B + QStringLiteral(".t (id) on delete restrict)"));
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".item select seq, seq, 3001 - seq, seq from seq_1_to_500"));
    Admin(QStringLiteral("create table ") + C + QStringLiteral(".r (id int primary key, tid int, constraint fk_r "
                         "foreign key (tid) references ") + B + QStringLiteral(".t (id) on delete cascade)"));
    Admin(QStringLiteral("insert into ") + C + QStringLiteral(".r values (1, 10), (2, 20)"));
    Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
    Admin(QStringLiteral("create trigger ") + B + QStringLiteral(".t_bi before insert on ") + B
          + QStringLiteral(".t for each row set new.n = new.n || '!'"));
    Admin(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    Admin(QStringLiteral("create trigger ") + B + QStringLiteral(".t_bu before update on ") + B
          + QStringLiteral(".t for each row set new.n = replace(new.n, '\\', '/')"));
    Admin(QStringLiteral("set session sql_mode = default"));
    m_user = QStringLiteral("'u106_%1'@'localhost'").arg(m_database.right(12));
    Admin(QStringLiteral("drop user if exists ") + m_user);
    Admin(QStringLiteral("create user ") + m_user);
    Admin(QStringLiteral("grant select, update on ") + B + QStringLiteral(".t to ") + m_user);
    Admin(QStringLiteral("create table t (id int, x int)"));
    Admin(QStringLiteral("create table lang (id int primary key)"));

    const auto digest = [this, &B] {
        return AdminValue(QStringLiteral("select concat(count(*), ':', sum(crc32(concat_ws('|', id, lang_id, n, st_astext(g), c)))) "
                                         "from ") + B + QStringLiteral(".t"));
    };
    const auto referencing = [this] {
        return Rows(QStringLiteral("select constraint_schema, constraint_name, table_name, referenced_table_name, update_rule, "
                                   "delete_rule from information_schema.referential_constraints where constraint_schema in ('")
                    + m_b + QStringLiteral("', '") + m_c + QStringLiteral("') order by 1, 2"));
    };
    const QString before = Show(m_b, QStringLiteral("t"));
    const QStringList others = {Show(m_b, QStringLiteral("item")), Show(m_c, QStringLiteral("r")), Show(m_b, QStringLiteral("lang"))};
    const QString rows = digest();
    const QStringList triggers = Triggers();
    const QStringList grants = Grants();
    const QStringList refs = referencing();
    ASSERT_TRUE(before.contains(QLatin1String("AUTO_INCREMENT=9000"))) << before.toStdString();

    TfrmTable* t = OpenB();
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("c"));
    EXPECT_EQ(Compile(t), QStringList()) << m_log.toStdString();

    QStringList lines = before.split(u'\n');
    const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^\\s*`c` .*")));
    ASSERT_GT(at, 0);
    lines.move(at, at - 1);
    EXPECT_EQ(Show(m_b, QStringLiteral("t")), lines.join(u'\n'));
    EXPECT_EQ(QStringList({Show(m_b, QStringLiteral("item")), Show(m_c, QStringLiteral("r")), Show(m_b, QStringLiteral("lang"))}),
              others);
    EXPECT_EQ(digest(), rows);
    EXPECT_EQ(Triggers(), triggers);
    EXPECT_EQ(Grants(), grants);
    EXPECT_EQ(referencing(), refs);
    EXPECT_EQ(Rows(QStringLiteral("show tables from ") + B), QStringList({"item", "lang", "t"}));
    EXPECT_EQ(Rows(QStringLiteral("show tables")), QStringList({"lang", "t"}));
}

// From the source tab another table's key is added with checks on: one whose rows the new table
// breaks (a row made with checks off names a kind that never was) stops the run, named, the rows
// kept in the backup. It never lands unchecked on the new table.
TEST_F(TableRecreateTest, Issue106_SourceTabChecksOtherTablesKeys)
{
    Admin(QStringLiteral("create table kind (id int primary key, name varchar(10))"));
    Admin(QStringLiteral("insert into kind select seq, concat('k', seq) from seq_1_to_10"));
    Admin(QStringLiteral("create table item_kind (id int primary key, kid int, constraint fk_k foreign key (kid) references kind (id))"));
    Admin(QStringLiteral("insert into item_kind select seq, seq % 10 + 1 from seq_1_to_1000"));
    Admin(QStringLiteral("set session foreign_key_checks = 0"));
    Admin(QStringLiteral("insert into item_kind values (1001, 99)"));
    Admin(QStringLiteral("set session foreign_key_checks = 1"));
    TfrmTable* t = OpenEditedSource(m_database, QStringLiteral("kind"));
    ASSERT_NE(t, nullptr);
    const QStringList messages = Compile(t, true);
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ソース修正時には")));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("「他のテーブルの外部キーの再作成」でエラー"))) << messages[1].toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("まだ再作成していないもの: 外部キー ") + QuoteIdentifierIfNeeded(m_database)
                                     + QStringLiteral(".item_kind.fk_k")))
        << messages[1].toStdString();
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.referential_constraints where constraint_schema = '")
                         + m_database + QStringLiteral("' and referenced_table_name = 'kind'")),
              QStringLiteral("0"));
    QString backup;
    for (const QString& n : Tables())
        if (IsRecreationLeftover(QStringLiteral("kind"), n))
            backup = n;
    ASSERT_FALSE(backup.isEmpty()) << Tables().join(u' ').toStdString();
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + backup), QStringLiteral("10"));
}

// Other sessions insert rows all through a re-creation of a table with an index to build: every
// insert that returned OK is in the table afterwards.
TEST_F(TableRecreateTest, Issue106_CommittedWritesDuringTheRunAreKept)
{
    Admin(QStringLiteral("create table w (id int primary key, pad varchar(100), b int, key ix_pad (pad))"));
    Admin(QStringLiteral("insert into w select seq, concat(seq, repeat('x', 90)), seq % 7 from seq_1_to_200000"));
    TfrmTable* t = Open(QStringLiteral("w"));
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));

    std::vector<std::vector<int>> committed;
    const QStringList messages = CompileWhileWriting(
        t, m_database, 3,
        [](testsupport::AdminSession& s, int k, int i) {
            const int id = 10000000 + k * 1000000 + i;
            return s.Exec(QStringLiteral("insert into w values (%1, 'w', %2)").arg(id).arg(k)).isEmpty() ? id : 0;
        },
        committed);
    EXPECT_EQ(messages, QStringList()) << m_log.toStdString();
    const int total = ExpectAllThere(QStringLiteral("w"), committed);
    ASSERT_GT(total, 0);
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from w")), QString::number(200000 + total));
    EXPECT_EQ(Rows(QStringLiteral("select column_name from information_schema.columns where table_schema = '") + m_database
                   + QStringLiteral("' and table_name = 'w' order by ordinal_position")),
              QStringList({"id", "b", "pad"}));
}

// A foreign key comes back as the server writes it; a key the server made for a foreign key,
// when it is not the table's last plain key, is made again with every plain key after it, in
// their places.
TEST(Issue106_ForeignKeyReAddClauses, KeepTheTablesText)
{
    const QString create = QStringLiteral(
        "CREATE TABLE `item` (\n"
        "  `id` int(11) NOT NULL,\n"
        "  `t1` int(11) DEFAULT NULL,\n"
        "  `t2` int(11) DEFAULT NULL,\n"
        "  `x` int(11) DEFAULT NULL,\n"
        "  PRIMARY KEY (`id`),\n"
        "  UNIQUE KEY `u` (`x`),\n"
        "  KEY `fk_i1` (`t1`),\n"
        "  KEY `k x` (`x`),\n"
        "  SPATIAL KEY `sp` (`g`),\n"
        "  KEY `fk_i2` (`t2`),\n"
        "  FULLTEXT KEY `ft` (`s`),\n"
        "  CONSTRAINT `fk_i1` FOREIGN KEY (`t1`) REFERENCES `t` (`id`),\n"
        "  CONSTRAINT `fk_i2` FOREIGN KEY (`t2`) REFERENCES `other`.`t` (`id`) ON DELETE CASCADE\n"
        ") ENGINE=InnoDB");
    EXPECT_EQ(ForeignKeyClause(create, QStringLiteral("fk_i2")),
              QStringLiteral("CONSTRAINT `fk_i2` FOREIGN KEY (`t2`) REFERENCES `other`.`t` (`id`) ON DELETE CASCADE"));
    EXPECT_EQ(ForeignKeyClause(create, QStringLiteral("fk")), QString());
    struct Case {
        QStringList names;
        QStringList clauses;
    };
    const QList<Case> cases = {
        {{"fk_i2"}, {"add CONSTRAINT `fk_i2` FOREIGN KEY (`t2`) REFERENCES `other`.`t` (`id`) ON DELETE CASCADE"}},
        {{"fk_i2", "fk_i1"},
         {"drop key `fk_i1`", "drop key `k x`", "drop key `sp`", "drop key `fk_i2`", "add KEY `fk_i1` (`t1`)", "add KEY `k x` (`x`)",
          "add SPATIAL KEY `sp` (`g`)", "add KEY `fk_i2` (`t2`)",
          "add CONSTRAINT `fk_i2` FOREIGN KEY (`t2`) REFERENCES `other`.`t` (`id`) ON DELETE CASCADE",
          "add CONSTRAINT `fk_i1` FOREIGN KEY (`t1`) REFERENCES `t` (`id`)"}},
        {{"fk_i1", "gone"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForeignKeyReAddClauses(create, c.names), c.clauses) << c.names.join(u' ').toStdString();
    // The keys' own indexes last: the keys go back in the indexes' order, nothing is rebuilt.
    const QString last = QStringLiteral("CREATE TABLE `c` (\n  `a` int(11),\n  KEY `k` (`a`),\n  KEY `f2` (`b`),\n  KEY `f1` (`a`),\n"
                                        "  CONSTRAINT `f1` FOREIGN KEY (`a`) REFERENCES `t` (`id`),\n"
                                        "  CONSTRAINT `f2` FOREIGN KEY (`b`) REFERENCES `t` (`id`)\n)");
    EXPECT_EQ(ForeignKeyReAddClauses(last, {"f1", "f2"}),
              QStringList({"add CONSTRAINT `f2` FOREIGN KEY (`b`) REFERENCES `t` (`id`)",
                           "add CONSTRAINT `f1` FOREIGN KEY (`a`) REFERENCES `t` (`id`)"}));
}

// Neighbouring plain and unique indexes of the new table are added by one ALTER, which reads the
// rows once; a full-text or spatial index, or a statement of another form, ends the run where it
// stands, so the keys keep their order.
TEST(Issue106_MergedIndexStatements, RunsOfPlainIndexesBecomeOneAlter)
{
    const QString N = QStringLiteral("`s`.`t_1214000000_new`");
    const auto index = [&N](const char* Head, const char* Parts, const char* Object) {
        return TRecreateStatement{TRecreateKind::Index, {QString::fromUtf8(Head), QStringLiteral("on ") + N, QString::fromUtf8(Parts)},
                                  QString::fromUtf8(Object)};
    };
    const TRecreateStatement a = index("create index ix_a", "(a)", "インデックス ix_a");
    const TRecreateStatement u = index("create unique index `order`", "(b, c)", "インデックス `order`");
    const TRecreateStatement sp = index("create spatial index sp_g", "(g)", "インデックス sp_g");
    const TRecreateStatement ft = index("create fulltext index ft_n", "(n)", "インデックス ft_n");
    TRecreateStatement c = index("create index ix_c", "(c)", "インデックス ix_c");
    c.Lines << QStringLiteral("comment 'x'");
    const TRecreateStatement other = index("create index ix_o", "(a)", "インデックス ix_o");
    TRecreateStatement elsewhere = other;
    elsewhere.Lines[1] = QStringLiteral("on `s`.`t`");
    const TRecreateStatement merged{TRecreateKind::Index,
                                    {QStringLiteral("alter table ") + N, QStringLiteral("add index ix_a"), QStringLiteral("(a),"),
                                     QStringLiteral("add unique index `order`"), QStringLiteral("(b, c),"),
                                     QStringLiteral("add index ix_c"), QStringLiteral("(c)"), QStringLiteral("comment 'x'")},
                                    QStringLiteral("インデックス ix_a\nインデックス `order`\nインデックス ix_c")};
    const auto lines = [](const std::vector<TRecreateStatement>& List) {
        QStringList out;
        for (const TRecreateStatement& s : List)
            out << s.Lines.join(u' ') + QStringLiteral(" | ") + s.Object;
        return out;
    };
    const struct {
        const char* what;
        std::vector<TRecreateStatement> in, out;
    } cases[] = {
        {"three in a row", {a, u, c}, {merged}},
        {"one alone", {a}, {a}},
        {"a spatial one between", {a, sp, u}, {a, sp, u}},
        {"full-text ones apart", {ft, a, u, c, ft}, {ft, merged, ft}},
        {"another table's", {a, elsewhere, u}, {a, elsewhere, u}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(lines(MergedIndexStatements(k.in, N)), lines(k.out)) << k.what;
}

// A quote left open in the CREATE makes the lexer run it together with what follows: the
// failure is still named by its step.
TEST(Issue106_RecreationFailureText, NamesACreateRunTogetherWithTheNext)
{
    TTableRecreation p = RowKeepingPlan();
    p.Add(TRecreateKind::Create, {QStringLiteral("create table s.t_1214000000_new"), QStringLiteral("(a varchar(9), check (a <> 'x'y'))")});
    p.Add(TRecreateKind::CopyRows, {QStringLiteral("insert into s.t_1214000000_new (a) select a from s.t")});
    p.Add(TRecreateKind::DropBackup, {QStringLiteral("drop table s.t_1214000000")});
    const std::vector<QStringList> run = SplitStatements(p.Script());
    ASSERT_LT(run.size(), p.Statements.size());
    const QString text = RecreationFailureText(p, run, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("「テーブルの作成」でエラー"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("テーブル s.t は元のままです"))) << text.toStdString();
}

// What "put it back" runs for each thing a stopped run left off the table, by where it is: off
// the backup (or the table) first, then the journal's definition; nothing when all is in place.
TEST(Issue106_PutBackStatements, ByWhereEachThingIs)
{
    TRecreateJournal j;
    j.Schema = QStringLiteral("s");
    j.Table = QStringLiteral("t");
    j.Backup = QStringLiteral("t_1214000000");
    const TRecreateDependent trigger{TRecreateDependent::Trigger, "s", "", {"tr"}, {"トリガー s.tr"},
                                     {"set session sql_mode = 'NO_BACKSLASH_ESCAPES'", "create trigger s.tr before insert on s.t for each row set @a = '\\'"}};
    const TRecreateDependent own{TRecreateDependent::OwnKey, "s", "", {"fk"}, {"外部キー s.t.fk"},
                                 {"alter table s.t add CONSTRAINT `fk` FOREIGN KEY (`a`) REFERENCES `p` (`id`)"}};
    const TRecreateDependent refs{TRecreateDependent::Reference, "o", "c", {"f1", "f2"}, {"外部キー o.c.f1", "外部キー o.c.f2"},
                                  {"alter table o.c add CONSTRAINT `f1` …, add CONSTRAINT `f2` …"}};
    const TRecreateDependent grant{TRecreateDependent::Grant, "s", "t", {"'u'@'h'|SELECT"}, {"権限 u"}, {"grant SELECT on s.t to 'u'@'h'"}};
    using P = TDependentPlace;
    struct Case {
        const char* what;
        const TRecreateDependent* d;
        std::vector<P> places;
        QStringList statements;
    };
    const QList<Case> cases = {
        {"trigger in place", &trigger, {P::OnTable}, {}},
        {"trigger on the backup", &trigger, {P::OnBackup}, QStringList{"drop trigger s.tr"} + trigger.Add},
        {"trigger nowhere", &trigger, {P::Missing}, trigger.Add},
        {"own key on the backup", &own, {P::OnBackup}, QStringList{"alter table s.t_1214000000 drop foreign key fk"} + own.Add},
        {"keys of a table, one moved one not", &refs, {P::OnTable, P::OnBackup},
         QStringList{"alter table o.c drop foreign key f1", "alter table o.c drop foreign key f2"} + refs.Add},
        {"keys of a table, one gone", &refs, {P::Missing, P::OnBackup}, QStringList{"alter table o.c drop foreign key f2"} + refs.Add},
        {"grant missing", &grant, {P::Missing}, grant.Add},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PutBackStatements(j, *c.d, c.places), c.statements) << c.what;
    const std::optional<TRecreateJournal> back = TRecreateJournal::FromJson(
        TRecreateJournal{j.Schema, j.Table, j.Backup, {trigger, own, refs, grant}}.ToJson());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->Dependents.size(), 4u);
    EXPECT_EQ(back->Dependents[0].Add, trigger.Add);
    EXPECT_EQ(back->Dependents[2].Names, refs.Names);
    EXPECT_EQ(back->Dependents[3].Kind, TRecreateDependent::Grant);
}

// The source tab's statements, turned onto a temporary name with their foreign keys taken out
// and added after the rename, make the table the text makes when run as it stands: the server
// says so by SHOW CREATE TABLE of both, for keys it makes for the foreign keys itself, keys that
// serve them already (before or after them), keys of two foreign keys, a prefix length, a
// reference to the table itself, and names and strings holding commas and parentheses.
TEST_F(TableRecreateTest, Issue121_SourceOnATemporaryNameMakesTheSameTable)
{
    const QString one = m_database + QStringLiteral("_1"), two = m_database + QStringLiteral("_2");
    CreateDatabase(one);
    CreateDatabase(two);
    for (const QString& db : {one, two}) {
        Admin(QStringLiteral("create table ") + Quoted(db) + QStringLiteral(".p (id int primary key, s varchar(20) unique)"));
        Admin(QStringLiteral("create table ") + Quoted(db) + QStringLiteral(".q (id int, k int, primary key (id, k))"));
    }
    const QStringList cases = {
        "create table %1.t (id int primary key, a int, b int, key kb (b), constraint f1 foreign key (a) references p (id), key kc (b, a))",
        "create table %1.t (id int primary key, a int, b int, key ka (a, b), constraint f1 foreign key (a) references p (id))",
        "create table %1.t (id int primary key, a int, b int, constraint f1 foreign key (a) references p (id), key kb (b), key ka (a, b))",
        "create table %1.t (id int primary key, a int, b int, constraint f1 foreign key (a) references p (id),\n"
        "  constraint f2 foreign key (a, b) references q (id, k) on delete cascade)",
        "create table %1.t (id int primary key, a int, b int, constraint f2 foreign key (a, b) references q (id, k),\n"
        "  key kb (b), constraint f1 foreign key (a) references p (id))",
        "create table %1.t (id int primary key, a int, constraint f1 foreign key (a) references p (id),\n"
        "  constraint f2 foreign key (a) references p (id) on update cascade)",
        "create table %1.t (id int primary key, a int, b int, constraint f1 foreign key ix_a (a) references p (id),\n"
        "  foreign key ix_b (b) references p (id))",
        "create table %1.t (id int primary key, s varchar(20), key ks (s(5)), constraint fs foreign key (s) references p (s))",
        "create table %1.t (id int primary key, parent int, `we, (ird)` int default 3 comment 'a, (b', check (`we, (ird)` > 0),\n"
        "  constraint fself foreign key (parent) references %1.t (id) on delete set null) comment 'x, y'",
    };
    const auto show = [this](const QString& Db) {
        return Rows(QStringLiteral("show create table ") + Quoted(Db) + QStringLiteral(".t")).value(0).section(u'|', 1);
    };
    for (const QString& c : cases) {
        SCOPED_TRACE(c.toStdString());
        Admin(QStringLiteral("drop table if exists ") + Quoted(one) + QStringLiteral(".t"));
        Admin(QStringLiteral("drop table if exists ") + Quoted(two) + QStringLiteral(".t"));
        const QStringList statements = {QString(c).arg(Quoted(one)), QStringLiteral("create index kz on ") + Quoted(one) + QStringLiteral(".t (id)"),
                                        QStringLiteral("alter table ") + Quoted(one) + QStringLiteral(".t comment = 'done'")};
        for (const QString& st : statements)
            Admin(st);
        std::vector<QStringList> source;
        for (QString st : statements)
            source.push_back(st.replace(Quoted(one), Quoted(two)).split(u'\n'));
        source.push_back({QStringLiteral("select 1")});
        const TRecreateSource split = SplitRecreationSource(source, two, QStringLiteral("t"), QStringLiteral("t_0101000000_new"), false);
        EXPECT_TRUE(split.Creates);
        ASSERT_EQ(split.Make.size(), 3u);
        EXPECT_EQ(split.Others, std::vector<QStringList>({{QStringLiteral("select 1")}}));
        for (const QStringList& st : split.Make) {
            EXPECT_TRUE(st.join(u'\n').contains(QuoteIdentifierIfNeeded(two) + QStringLiteral(".t_0101000000_new"))) << st.join(u'\n').toStdString();
            EXPECT_FALSE(st.join(u'\n').contains(QLatin1String("foreign key"), Qt::CaseInsensitive)) << st.join(u'\n').toStdString();
            Admin(st.join(u'\n'));
        }
        Admin(QStringLiteral("rename table ") + Quoted(two) + QStringLiteral(".t_0101000000_new to ") + Quoted(two) + QStringLiteral(".t"));
        Admin(QStringLiteral("set session foreign_key_checks = 0"));
        for (const TRecreateSource::TMovedKey& k : split.Moved)
            Admin(k.Add);
        Admin(QStringLiteral("set session foreign_key_checks = 1"));
        EXPECT_EQ(show(two), show(one));
    }
}

// Other sessions write all through a re-creation of a table in a second database that has a
// BEFORE INSERT trigger, a foreign key to a parent and a cascading key from a child: rows with a
// parent and rows without, and rows that come and go with a child row. Afterwards every write
// that returned OK is in the table, no write without a parent returned OK, the trigger fired for
// every row, and no child row is left without its row; the run's log says how long the writers
// waited.
TEST_F(TableRecreateTest, Issue121_WritersMeetEveryKeyAndTrigger)
{
    const QString b = m_database + QStringLiteral("_b");
    CreateDatabase(b);
    const QString B = Quoted(b);
    // The table and its parent and child, and the same names in the login database.
    for (const char* sql : {"create table %1.par (id int primary key)", "insert into %1.par select seq from seq_1_to_100",
                            "create table %1.w (id int primary key, pid int, pad varchar(100), fired int, b int, key ix_pad (pad), "
                            "constraint fk_w_par foreign key (pid) references par (id))",
                            "insert into %1.w select seq, seq % 100 + 1, concat(seq, repeat('x', 90)), 1, seq % 7 from seq_1_to_200000",
                            "create trigger %1.w_bi before insert on %1.w for each row set new.fired = 1",
                            "create table %1.wc (id int auto_increment primary key, wid int, "
                            "constraint fk_wc foreign key (wid) references w (id) on delete cascade)",
                            "create table w (id int, pid int, pad varchar(100), fired int, b int)", "create table par (id int)"})
        Admin(QString::fromUtf8(sql).arg(B));
    G_Option.CloseDDL = false;
    TfrmTable* t = Open(QStringLiteral("w"), b);
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("b"));

    constexpr int C_WRITERS = 4;
    std::atomic<int> parentlessTaken{0};
    std::vector<std::vector<int>> committed;
    const QStringList messages = CompileWhileWriting(
        t, b, C_WRITERS,
        [&parentlessTaken](testsupport::AdminSession& s, int k, int i) {
            const int id = 10000000 + k * 1000000 + i;
            // Every third row names no parent there is; the last writer's rows each get a child
            // row and go again, which must take the child row with them.
            const bool parentless = i % 3 == 0;
            const int pid = parentless ? 1000 + i : i % 100 + 1;
            if (!s.Exec(QStringLiteral("insert into w (id, pid, pad, b) values (%1, %2, 'w', %3)").arg(id).arg(pid).arg(k)).isEmpty())
                return 0;
            if (parentless)
                ++parentlessTaken;
            if (k == C_WRITERS - 1) {
                s.Exec(QStringLiteral("insert into wc (wid) values (%1)").arg(id));
                if (s.Exec(QStringLiteral("delete from w where id = %1").arg(id)).isEmpty())
                    return 0;
            }
            return id;
        },
        committed);
    EXPECT_EQ(messages, QStringList()) << m_log.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select column_name from information_schema.columns where table_schema = '") + b
                   + QStringLiteral("' and table_name = 'w' order by ordinal_position")),
              QStringList({"id", "pid", "pad", "b", "fired"}));
    EXPECT_TRUE(m_log.contains(QRegularExpression(QStringLiteral("他のセッションからのこのテーブルへの書き込みを [0-9.]+ 秒止めました"))))
        << m_log.toStdString();

    EXPECT_EQ(parentlessTaken.load(), 0);
    const int total = ExpectAllThere(B + QStringLiteral(".w"), committed);
    ASSERT_GT(total, 0);
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + B + QStringLiteral(".w")), QString::number(200000 + total));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + B + QStringLiteral(".w left join ") + B
                         + QStringLiteral(".par on par.id = w.pid where par.id is null")),
              QStringLiteral("0"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + B + QStringLiteral(".w where fired is null")), QStringLiteral("0"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + B + QStringLiteral(".wc left join ") + B
                         + QStringLiteral(".w on w.id = wc.wid where w.id is null")),
              QStringLiteral("0"));
    EXPECT_EQ(Rows(QStringLiteral("show tables from ") + B), QStringList({"par", "w", "wc"}));
    EXPECT_EQ(Rows(QStringLiteral("select * from w")), QStringList());
}

// From the source tab the child's key, whose rows the new table of the parent breaks (one made
// with checks off names a kind that never was), is refused and named. The connection window names the journal the stopped
// run left; "元に戻す" then adds the key back with checks on, and the server's refusal is named
// again rather than a key its rows break being put on unchecked.
TEST_F(TableRecreateTest, Issue121_PutBackChecksOtherTablesKeys)
{
    const QString b = m_database + QStringLiteral("_b");
    CreateDatabase(b);
    const QString B = Quoted(b);
    for (const char* sql : {"create table %1.kind (id int primary key, name varchar(10))",
                            "insert into %1.kind select seq, concat('k', seq) from seq_1_to_10",
                            "create table %1.item_kind (id int primary key, kid int, constraint fk_k foreign key (kid) references kind (id))",
                            "insert into %1.item_kind select seq, seq % 10 + 1 from seq_1_to_1000", "create table kind (id int primary key)",
                            "set session foreign_key_checks = 0", "insert into %1.item_kind values (1001, 99)",
                            "set session foreign_key_checks = 1"})
        Admin(QString::fromUtf8(sql).arg(B));
    const auto keys = [&] {
        return AdminValue(QStringLiteral("select count(*) from information_schema.referential_constraints where constraint_schema = '")
                          + b + QStringLiteral("' and referenced_table_name = 'kind'"));
    };
    // Other tests' journals may be named too: only this table's is looked for.
    auto* named = Control<QLabel>(m_owner, "lblRecreateJournal");
    const QString name = QuoteIdentifierIfNeeded(b) + QStringLiteral(".kind");
    EXPECT_FALSE(!named->isHidden() && named->text().contains(name));
    TfrmTable* t = OpenEditedSource(b, QStringLiteral("kind"));
    ASSERT_NE(t, nullptr);
    const QStringList messages = Compile(t, true);
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("「他のテーブルの外部キーの再作成」でエラー"))) << messages[1].toStdString();
    EXPECT_EQ(keys(), QStringLiteral("0"));
    EXPECT_FALSE(named->isHidden());
    EXPECT_TRUE(named->text().contains(name)) << named->text().toStdString();
    Close(t);

    t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, b, QStringLiteral("kind"), omDefine, false, 0, QString()));
    ASSERT_NE(t, nullptr);
    auto* journal = Control<QWidget>(t, "pnlJournal");
    ASSERT_FALSE(journal->isHidden());
    QStringList said;
    {
        DialogAnswers answers([&](QWidget* w) {
            said << MessageText(w);
            ClickButton(w, QStringLiteral("OK"));
        });
        Control<QPushButton>(t, "btnPutBack")->click();
    }
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("fk_k"))) << said[0].toStdString();
    EXPECT_EQ(keys(), QStringLiteral("0"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + B + QStringLiteral(".item_kind")), QStringLiteral("1001"));
    EXPECT_FALSE(journal->isHidden());
    EXPECT_TRUE(!named->isHidden() && named->text().contains(name)) << named->text().toStdString();
}

// A source whose CREATE the server refuses (a type that does not exist) changes nothing: the
// table of the second database keeps its definition, rows, trigger, grant and the other
// database's key, no new or backup table is left, and no journal names anything.
TEST_F(TableRecreateSecondDatabase, Issue121_FailingSourceCreateLeavesTheTable)
{
    MakeTable();
    const QStringList kept = Kept();
    TfrmTable* t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_b, QStringLiteral("t"), omSource, false, 0, QString()));
    ASSERT_NE(t, nullptr);
    TvlMemo* editor = Control<TfraMemo>(t, "fraMemo")->Editor();
    QString source = editor->text();
    const qsizetype at = source.indexOf(QRegularExpression(QStringLiteral("\\n\\s+`?c`?\\s+int")));
    ASSERT_GT(at, 0) << source.toStdString();
    source.replace(source.indexOf(QStringLiteral("int"), at), 3, QStringLiteral("tinyintx"));
    // A blank line in the CREATE too: ALTER cannot make the text as written, the table is made anew.
    source.replace(QRegularExpression(QStringLiteral("^\\(\n"), QRegularExpression::MultilineOption), QStringLiteral("(\n\n"));
    editor->setText(source);
    const QStringList messages = Compile(t, true);
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("「テーブルの作成」でエラー"))) << messages[1].toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("は元のままです"))) << messages[1].toStdString();
    EXPECT_EQ(Kept(), kept);
    EXPECT_EQ(Rows(QStringLiteral("show tables from ") + Quoted(m_b)), QStringList({"t"}));
    EXPECT_EQ(Rows(QStringLiteral("select * from t order by id")), QStringList({"1|1", "2|2"}));
    Close(t);
    t = OpenB();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(Control<QWidget>(t, "pnlJournal")->isHidden());
    auto* named = Control<QLabel>(m_owner, "lblRecreateJournal");
    EXPECT_FALSE(!named->isHidden() && named->text().contains(QuoteIdentifierIfNeeded(m_b) + QStringLiteral(".t")))
        << named->text().toStdString();
}

// The source tab compiled as the window wrote it sends nothing: the table keeps its definition,
// rows, trigger, grants and the other databases' keys, and no table is set aside. Compiled with
// one edit, the table is re-created with only that edit: its own key and every other table's key
// keep their ON UPDATE and ON DELETE rules (RESTRICT, NO ACTION, CASCADE, SET NULL as declared).
TEST_F(TableRecreateSecondDatabase, Issue143_SourceUnchangedSendsNothingAndOneEditKeepsEveryKeysRules)
{
    MakeTable();
    const QString B = Quoted(m_b), C = Quoted(m_c);
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".p2 (id int primary key)"));
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".p2 select seq from seq_1_to_9"));
    Admin(QStringLiteral("alter table ") + B + QStringLiteral(".t add constraint fk_own foreign key (c) references ") + B
          + QStringLiteral(".p2 (id) on update restrict on delete restrict"));
    const struct {
        const char* name;
        const char* rules;
    } children[] = {
        {"r1", "on update restrict on delete cascade"},
        {"r2", "on update no action on delete set null"},
        {"r3", "on update cascade on delete no action"},
        {"r4", ""},
    };
    for (const auto& c : children)
        Admin(QStringLiteral("create table ") + C + u'.' + QLatin1String(c.name) + QStringLiteral(" (id int primary key, tid int, "
              "constraint fk_") + QLatin1String(c.name) + QStringLiteral(" foreign key (tid) references ") + B + QStringLiteral(".t (id) ")
              + QLatin1String(c.rules) + u')');
    Admin(QStringLiteral("delete from ") + C + QStringLiteral(".r"));
    const auto rules = [&] {
        return Rows(QStringLiteral("select constraint_schema, table_name, constraint_name, update_rule, delete_rule "
                                   "from information_schema.referential_constraints where constraint_schema in ('")
                    + m_b + QStringLiteral("', '") + m_c + QStringLiteral("') order by 1, 2, 3"));
    };
    const auto children_ = [&] {
        QStringList shown;
        for (const auto& c : children)
            shown << Show(m_c, QLatin1String(c.name));
        return shown << Show(m_c, QStringLiteral("r"));
    };
    const QStringList kept = Kept();
    const QStringList keys = rules();
    const QStringList shown = children_();
    ASSERT_EQ(keys.size(), 6) << keys.join(u'\n').toStdString();

    TfrmTable* t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_b, QStringLiteral("t"), omSource, false, 0, QString()));
    ASSERT_NE(t, nullptr);
    QStringList messages = Compile(t, true);
    EXPECT_EQ(messages, QStringList({"変更箇所が見つかりませんでした。"}));
    EXPECT_EQ(Kept(), kept);
    EXPECT_EQ(rules(), keys);
    EXPECT_EQ(Rows(QStringLiteral("show tables from ") + B), QStringList({"p2", "t"}));
    Close(t);

    const QString before = Show(m_b, QStringLiteral("t"));
    t = OpenEditedSource(m_b, QStringLiteral("t"), QStringLiteral("once more"));
    ASSERT_NE(t, nullptr);
    messages = Compile(t, true);
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString() << m_log.toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ソース修正時には"))) << messages[0].toStdString();
    QString expected = before;
    expected.replace(QStringLiteral("COMMENT='the table'"), QStringLiteral("COMMENT='once more'"));
    // The counter is the new table's own: it starts again where the empty table starts.
    static const QRegularExpression counter(QStringLiteral(" AUTO_INCREMENT=\\d+"));
    // The keys compared as a set: the text makes the index of a foreign key with the table and
    // the other indexes after it, so the server lists that one first.
    const auto lines = [](QString create) {
        QStringList l = create.remove(counter).split(u'\n');
        l.sort();
        return l;
    };
    EXPECT_EQ(lines(Show(m_b, QStringLiteral("t"))), lines(expected)) << m_log.toStdString();
    EXPECT_EQ(rules(), keys) << m_log.toStdString();
    EXPECT_EQ(children_(), shown);
}

// The source tab lists a table's indexes in the table's key order, not by name: run on a fresh
// database, the text makes a table whose SHOW CREATE TABLE is the same.
TEST_F(TableRecreateSecondDatabase, Issue121_SourceListsIndexesInKeyOrder)
{
    m_b = m_database + QStringLiteral("_b");
    const QString fresh = m_database + QStringLiteral("_f");
    CreateDatabase(m_b);
    CreateDatabase(fresh);
    const QString B = Quoted(m_b);
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".k (id int primary key, a int, b int, c int)"));
    Admin(QStringLiteral("create index zz on ") + B + QStringLiteral(".k (c)"));
    Admin(QStringLiteral("create index mm on ") + B + QStringLiteral(".k (a, b)"));
    Admin(QStringLiteral("create index aa on ") + B + QStringLiteral(".k (b)"));
    Admin(QStringLiteral("create table k (id int)"));
    const QString source = RunSourceOn(QStringLiteral("k"), fresh);
    EXPECT_EQ(Show(fresh, QStringLiteral("k")), Show(m_b, QStringLiteral("k"))) << source.toStdString();
}

// A re-creation of a table whose column moves writes the table's own key, not the grid's ticks
// (the ticked key goes by ALTER only): the preview and the run's log say so, and the server keeps
// its key. Under a session whose character set cannot carry the note's Japanese (latin1) the note
// is in words it carries, and the compile goes on.
TEST_F(TableRecreateSecondDatabase, Issue120_RecreationNamesATickedKeyItCannotApply)
{
    MakeTable();
    G_Option.ShowDDL = true;
    G_Option.CloseDDL = false;
    const struct {
        const char* charset;
        const char* note;
        const char* move;
        QStringList columns;
    } cases[] = {
        {"utf8mb4", "主キーは (id) のままです", "b", {"id", "a", "j", "b", "c"}},
        {"latin1", "the primary key stays (id)", "b", {"id", "a", "b", "j", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        if (QLatin1String(c.charset) != QLatin1String("utf8mb4")) {
            m_owner = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_database,
                                         QString::fromLatin1(c.charset), 0x00C0FFC0, {});
            ASSERT_NE(m_owner, nullptr);
        }
        m_preview.clear();
        m_log.clear();
        TfrmTable* t = OpenB();
        ASSERT_NE(t, nullptr);
        Grid(t)->SetEditText(TfrmTable::colKey, RowOf(t, QStringLiteral("c")), QStringLiteral("1"));
        MoveUp(t, QString::fromLatin1(c.move));
        EXPECT_EQ(Compile(t), QStringList()) << m_log.toStdString();
        EXPECT_TRUE(m_preview.contains(QString::fromUtf8(c.note))) << m_preview.toStdString();
        EXPECT_TRUE(m_log.contains(QString::fromUtf8(c.note))) << m_log.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("select column_name from information_schema.key_column_usage where table_schema = '") + m_b
                       + QStringLiteral("' and table_name = 't' and constraint_name = 'PRIMARY'")),
                  QStringList({"id"}));
        EXPECT_EQ(Rows(QStringLiteral("select column_name from information_schema.columns where table_schema = '") + m_b
                       + QStringLiteral("' and table_name = 't' order by ordinal_position")),
                  c.columns);
        Close(t);
    }
}

// After the swap, table privileges stay in force on the new table (the server keeps them by the
// table's name): a run that stops there never lists them as not re-created.
TEST(Issue121_RecreationFailureText, GrantsStayInForce)
{
    TTableRecreation p = RowKeepingPlan();
    p.Add(TRecreateKind::Create, {QStringLiteral("create table s.t_1214000000_new (a int)")});
    p.Add(TRecreateKind::Swap, {QStringLiteral("rename table s.t to s.t_1214000000, s.t_1214000000_new to s.t")});
    p.Add(TRecreateKind::Trigger, {QStringLiteral("create trigger s.tr before insert on s.t for each row set @a = 1")},
          QStringLiteral("トリガー s.tr"));
    p.Add(TRecreateKind::Grant, {QStringLiteral("grant SELECT on s.t to `u`@`h`")}, QStringLiteral("権限 `u`@`h`"));
    p.Add(TRecreateKind::DropBackup, {QStringLiteral("drop table s.t_1214000000")});
    const std::vector<QStringList> run = SplitStatements(p.Script());
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "session killed" : "refused");
        const QString text = RecreationFailureText(p, run, 2, lost);
        EXPECT_TRUE(text.contains(QStringLiteral("まだ再作成していないもの: トリガー s.tr"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("権限"))) << text.toStdString();
    }
}

// A table whose key draws on a sequence (DEFAULT NEXT VALUE FOR), with a trigger, a foreign key
// of its own and one of another table naming it: every LOCK TABLES of the re-creation locks the
// sequence too, so the keys and the trigger go on the new table, and the default keeps drawing
// on the sequence.
TEST_F(TableRecreateTest, Issue134_SequenceDefaultTableWithTriggerAndKeysIsRecreated)
{
    const QString b = m_database + QStringLiteral("_b");
    CreateDatabase(b);
    const QString B = Quoted(b);
    for (const char* sql : {"create sequence %1.sq start with 100", "create table %1.par (id int primary key)",
                            "insert into %1.par select seq from seq_1_to_10",
                            "create table %1.p (id bigint not null default (next value for %1.sq) primary key, pid int, "
                            "a varchar(10), c int, constraint fk_p_par foreign key (pid) references par (id))",
                            "insert into %1.p (pid, a, c) select seq, concat('a', seq), seq from seq_1_to_10",
                            "create trigger %1.p_bi before insert on %1.p for each row set new.a = upper(new.a)",
                            "create table %1.ch (id int primary key, p_id bigint, "
                            "constraint fk_ch_p foreign key (p_id) references p (id))",
                            "insert into %1.ch values (1, 100), (2, 101)", "create table p (id int, c int)"})
        Admin(QString::fromUtf8(sql).arg(B));
    const auto show = [&](const QString& table) {
        return Rows(QStringLiteral("show create table ") + B + u'.' + table).value(0).section(u'|', 1);
    };
    const QString before = show(QStringLiteral("p"));
    const QString child = show(QStringLiteral("ch"));
    const auto trigger = [&] {
        auto ds = m_admin.openDataSet(QStringLiteral("show create trigger ") + B + QStringLiteral(".p_bi"));
        return ds->isEmpty() ? QString() : ds->value(0, 2).toString();
    };
    const QString triggerText = trigger();
    const QStringList rows = Rows(QStringLiteral("select * from ") + B + QStringLiteral(".p order by id"));

    TfrmTable* t = Open(QStringLiteral("p"), b);
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("c"));
    EXPECT_EQ(Compile(t), QStringList()) << m_log.toStdString();

    ASSERT_FALSE(MovedUp(before, QStringLiteral("c")).isEmpty());
    EXPECT_EQ(show(QStringLiteral("p")), MovedUp(before, QStringLiteral("c")));
    EXPECT_EQ(show(QStringLiteral("ch")), child);
    EXPECT_EQ(trigger(), triggerText);
    EXPECT_EQ(Rows(QStringLiteral("select id, pid, a, c from ") + B + QStringLiteral(".p order by id")), rows);
    // The default still draws on the sequence, and the trigger fires.
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".p (pid, a, c) values (1, 'new', 0)"));
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(id, a) from ") + B + QStringLiteral(".p where c = 0")), QStringLiteral("110NEW"));
    EXPECT_EQ(Rows(QStringLiteral("show tables from ") + B), QStringList({"ch", "p", "par", "sq"}));
}

// A trigger comes back as the user wrote it: SHOW CREATE TRIGGER's statement (line breaks, tabs,
// comments, the letter case of its words) and sql_mode are as before, and triggers that name
// each other's order (FOLLOWS, PRECEDES) keep it. The run switches to the table's schema for
// them and back.
TEST_F(TableRecreateTest, Issue134_TriggersComeBackAsWritten)
{
    const QString b = m_database + QStringLiteral("_b");
    CreateDatabase(b);
    const QString B = Quoted(b);
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".p (id int primary key, a varchar(40), c int)"));
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".p values (1, 'x', 1)"));
    Admin(QStringLiteral("use ") + B);
    Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
    Admin(QStringLiteral("CREATE TRIGGER p_two BEFORE INSERT ON p\nFOR EACH ROW\nBEGIN\n\t-- the second\n\tSET new.a = new.a || '2';\nEND"));
    Admin(QStringLiteral("set session sql_mode = default"));
    Admin(QStringLiteral("create trigger p_one before insert on p for each row precedes p_two\n  set new.a = concat(new.a, '1')"));
    Admin(QStringLiteral("create trigger `p three` before insert on p for each row follows p_two set new.a = concat(new.a, '3')"));
    Admin(QStringLiteral("use ") + Quoted(m_database));
    const QString triggers = QStringLiteral("select trigger_name, action_order, sql_mode from information_schema.triggers "
                                            "where trigger_schema = '%1' order by action_order").arg(b);
    const QStringList order = Rows(triggers);
    ASSERT_EQ(order.size(), 3);
    // Each trigger's sql_mode and statement as SHOW CREATE TRIGGER gives them.
    const auto shownTriggers = [&] {
        QStringList out;
        for (const QString& name : {QStringLiteral("p_one"), QStringLiteral("p_two"), QStringLiteral("`p three`")}) {
            auto ds = m_admin.openDataSet(QStringLiteral("show create trigger ") + B + u'.' + name);
            out << (ds->isEmpty() ? QStringLiteral("<none>") : ds->value(0, 1).toString() + u'\n' + ds->value(0, 2).toString());
        }
        return out;
    };
    const QStringList shown = shownTriggers();

    TfrmTable* t = Open(QStringLiteral("p"), b);
    ASSERT_NE(t, nullptr);
    MoveUp(t, QStringLiteral("c"));
    EXPECT_EQ(Compile(t), QStringList()) << m_log.toStdString();

    EXPECT_EQ(shownTriggers(), shown);
    EXPECT_EQ(Rows(triggers), order);
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".p (id, a, c) values (2, 'y', 2)"));
    EXPECT_EQ(AdminValue(QStringLiteral("select a from ") + B + QStringLiteral(".p where id = 2")), QStringLiteral("y123"));
    // The window's session is back in the login database.
    EXPECT_EQ(m_owner->dbsMain().currentDatabase(), m_database);
}

// The source tab writes descending and prefixed key parts as the table has them: its text run on
// a fresh database makes the same table.
TEST_F(TableRecreateSecondDatabase, Issue134_SourceKeepsDescendingKeyParts)
{
    m_b = m_database + QStringLiteral("_b");
    const QString fresh = m_database + QStringLiteral("_f");
    CreateDatabase(m_b);
    CreateDatabase(fresh);
    Admin(QStringLiteral("create table ") + Quoted(m_b) + QStringLiteral(".k (id int primary key, nm varchar(20), iu int, "
                                                                         "key ix (nm desc, iu), key ip (nm(4) desc), "
                                                                         "unique key ud (iu desc, id))"));
    const QString source = RunSourceOn(QStringLiteral("k"), fresh);
    EXPECT_TRUE(source.contains(QStringLiteral("`nm` DESC"))) << source.toStdString();
    EXPECT_EQ(Show(fresh, QStringLiteral("k")), Show(m_b, QStringLiteral("k"))) << source.toStdString();
}

// From the source tab a system-versioned table with an index is made beside itself as the text
// says, versioning and all; the original keeps its rows and their history as the backup, as the
// question says.
TEST_F(TableRecreateSecondDatabase, Issue134_SourceOfAVersionedTableRunsBesideIt)
{
    m_b = m_database + QStringLiteral("_b");
    CreateDatabase(m_b);
    const QString B = Quoted(m_b);
    Admin(QStringLiteral("create table ") + B + QStringLiteral(".v (id int primary key, a varchar(10) without system versioning, "
                                                                "c int, key ix (c desc)) with system versioning"));
    Admin(QStringLiteral("insert into ") + B + QStringLiteral(".v values (1, 'a', 1), (2, 'b', 2)"));
    Admin(QStringLiteral("update ") + B + QStringLiteral(".v set c = c + 10"));
    const QString before = Show(m_b, QStringLiteral("v"));
    TfrmTable* t = OpenEditedSource(m_b, QStringLiteral("v"));
    ASSERT_NE(t, nullptr);
    const QStringList messages = Compile(t, true);
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString() << m_log.toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("ソース修正時には"))) << messages[0].toStdString();
    EXPECT_EQ(Show(m_b, QStringLiteral("v")), QString(before).replace(QStringLiteral(" WITH SYSTEM VERSIONING"),
                                                                      QStringLiteral(" COMMENT='edited' WITH SYSTEM VERSIONING")))
        << m_log.toStdString();
    const QStringList tables = Rows(QStringLiteral("show tables from ") + B);
    ASSERT_EQ(tables.size(), 2) << tables.join(u',').toStdString();
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + B + u'.' + Quoted(tables.value(0) == QLatin1String("v") ? tables.value(1) : tables.value(0))
                         + QStringLiteral(" for system_time all")),
              QStringLiteral("4"));
}

// Another session that has only read a table referencing this one, in a transaction it leaves
// open, makes the run wait for that table's lock after the swap. The wait is bounded and shown in
// the execution window with the session that holds it; the run goes on when the session lets go,
// and 中止 stops it at once while it waits. A stop past the swap names what is still on the
// backup (the trigger, the keys), as the window's bar then does.
TEST_F(TableRecreateTest, Issue134_LockWaitIsBoundedShownAndStoppable)
{
    const QString b = m_database + QStringLiteral("_b");
    CreateDatabase(b);
    const QString B = Quoted(b);
    for (const char* sql : {"create table %1.p (id int primary key, a varchar(10), c int)",
                            "insert into %1.p select seq, concat('a', seq), seq from seq_1_to_100",
                            "create trigger %1.p_bi before insert on %1.p for each row set new.a = upper(new.a)",
                            "create table %1.ch (id int primary key, p_id int, constraint fk_ch_p foreign key (p_id) references p (id))",
                            "insert into %1.ch values (1, 10)"})
        Admin(QString::fromUtf8(sql).arg(B));
    TfrmDDLExec::SetLockWaitBound(3, 1);
    struct Bound {
        ~Bound() { TfrmDDLExec::SetLockWaitBound(10, 2); }
    } bound;
    G_Option.CloseDDL = false;
    // Older transactions that hold a same-named table in the login database: on a busy server
    // the holder must still be told from sessions that only keep a transaction open.
    Admin(QStringLiteral("create table %1.ch (id int)").arg(Quoted(m_database)));
    std::vector<std::unique_ptr<testsupport::AdminSession>> decoys;
    QStringList decoyIds;
    for (int i = 0; i < 5; ++i) {
        decoys.push_back(std::make_unique<testsupport::AdminSession>(m_database));
        ASSERT_TRUE(decoys.back()->IsOpen());
        decoyIds << decoys.back()->Value(QStringLiteral("select connection_id()"));
        decoys.back()->Exec(QStringLiteral("start transaction"));
        decoys.back()->Value(QStringLiteral("select count(*) from ch"));
    }
    // Older by whole seconds of the process list's clock, whatever the machine's pace.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AdminValue(QStringLiteral("select min(time) from information_schema.processlist where id in (%1)")
                                  .arg(decoyIds.join(u',')))
                       .toInt()
                >= 2;
        },
        30000));

    enum class Then { ReaderLetsGo, UserStops, BoundEnds };
    for (const Then then : {Then::ReaderLetsGo, Then::UserStops, Then::BoundEnds}) {
        SCOPED_TRACE(int(then));
        testsupport::AdminSession reader(b);
        ASSERT_TRUE(reader.IsOpen());
        const QString readerId = reader.Value(QStringLiteral("select connection_id()"));
        reader.Exec(QStringLiteral("start transaction"));
        reader.Value(QStringLiteral("select count(*) from ch"));

        TfrmTable* t = Open(QStringLiteral("p"), b);
        ASSERT_NE(t, nullptr);
        // The last column, wherever the case before left it.
        MoveUp(t, Grid(t)->Cells(N, Grid(t)->RowCount() - 2));
        QString seen;
        bool acted = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            TfrmDDLExec* w = TfrmDDLExec::Current();
            if (!w || acted)
                return;
            seen = Control<TvlMemo>(w, "txtLog")->text();
            if (!seen.contains(QStringLiteral("《ロック待ち》")))
                return;
            acted = true;
            if (then == Then::ReaderLetsGo)
                reader.Exec(QStringLiteral("commit"));
            else if (then == Then::UserStops)
                QTimer::singleShot(0, w, [w] { w->close(); });
        });
        watcher.start(20);
        const QStringList messages = Compile(t, true);
        watcher.stop();
        // The wait was shown with the session that holds the table, first among the candidates.
        static const QRegularExpression firstCandidate(QStringLiteral("待っている相手の候補: セッション (\\d+) "));
        EXPECT_EQ(firstCandidate.match(seen).captured(1), readerId) << seen.toStdString();
        if (then == Then::ReaderLetsGo) {
            EXPECT_EQ(messages, QStringList()) << m_log.toStdString();
            EXPECT_EQ(Rows(QStringLiteral("show tables from ") + B), QStringList({"ch", "p"}));
        } else {
            // Stopped while the reader still holds its transaction: by the user, or by the bound.
            ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("元のテーブル"))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("に残っているもの: "))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("トリガー "))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("fk_ch_p"))) << messages[0].toStdString();
            if (then == Then::BoundEnds) {
                EXPECT_TRUE(m_log.contains(QStringLiteral("もう一度実行します (1/1)"))) << m_log.toStdString();
            }
            EXPECT_TRUE(reader.Exec(QStringLiteral("select 1")).isEmpty());
            // The table under its name holds every row; what the stop left is put back.
            EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from ") + B + QStringLiteral(".p")), QStringLiteral("100"));
            Close(t);
            t = Open(QStringLiteral("p"), b);
            ASSERT_NE(t, nullptr);
            QStringList putBack;
            DialogAnswers answers([&putBack](QWidget* w) {
                putBack << MessageText(w);
                ClickButton(w, QStringLiteral("OK"));
            });
            if (then == Then::BoundEnds) {
                // While the reader still holds the other table, putting its key back waits no
                // longer than the bound, and the key stays named.
                Control<QPushButton>(t, "btnPutBack")->click();
                ASSERT_EQ(putBack.size(), 1);
                EXPECT_TRUE(putBack[0].contains(QStringLiteral("fk_ch_p"))) << putBack[0].toStdString();
                EXPECT_TRUE(Control<QWidget>(t, "pnlJournal")->isVisibleTo(t));
            }
            reader.Exec(QStringLiteral("commit"));
            Control<QPushButton>(t, "btnPutBack")->click();
            EXPECT_EQ(Rows(QStringLiteral("select trigger_name, event_object_table from information_schema.triggers where trigger_schema = '")
                           + b + QStringLiteral("'")),
                      QStringList({"p_bi|p"}));
            EXPECT_EQ(Rows(QStringLiteral("select referenced_table_name from information_schema.referential_constraints "
                                          "where constraint_schema = '") + b + QStringLiteral("'")),
                      QStringList({"p"}));
            // The backup the stopped run kept goes for the next case.
            for (const QString& left : Rows(QStringLiteral("show tables from ") + B))
                if (left.startsWith(QStringLiteral("p_")))
                    Admin(QStringLiteral("drop table ") + B + u'.' + Quoted(left));
        }
        Close(t);
    }
}

// A run stopped past the swap (by the user, or by a bounded lock wait) names, of what it had
// not yet re-created, what is still on the backup: what it had not yet taken off there.
TEST(Issue134_RecreationFailureText, NamesWhatIsStillOnTheBackup)
{
    TTableRecreation p = RowKeepingPlan();
    p.Add(TRecreateKind::Create, {QStringLiteral("create table s.t_1214000000_new (a int)")});
    p.Add(TRecreateKind::Swap, {QStringLiteral("rename table s.t to s.t_1214000000, s.t_1214000000_new to s.t")});
    p.Add(TRecreateKind::Lock, {QStringLiteral("lock tables s.c write")});
    p.Add(TRecreateKind::DropReference, {QStringLiteral("alter table s.c drop foreign key fk")}, QStringLiteral("外部キー s.c.fk"));
    p.Add(TRecreateKind::AddReference, {QStringLiteral("alter table s.c add constraint fk foreign key (x) references s.t (a)")},
          QStringLiteral("外部キー s.c.fk"));
    p.Add(TRecreateKind::Lock, {QStringLiteral("unlock tables")});
    p.Add(TRecreateKind::Trigger, {QStringLiteral("drop trigger s.tr")}, QStringLiteral("トリガー s.tr"));
    p.Add(TRecreateKind::Trigger, {QStringLiteral("create trigger s.tr before insert on s.t for each row set @a = 1")},
          QStringLiteral("トリガー s.tr"));
    p.Add(TRecreateKind::DropBackup, {QStringLiteral("drop table s.t_1214000000")});
    const std::vector<QStringList> run = SplitStatements(p.Script());
    struct Case {
        const char* what;
        int ran;     // statements run
        int failed;  // the one that failed, -1 for a stop by the user
        QString onBackup;
    };
    const Case cases[] = {
        {"stopped waiting for the lock", 2, 2, QStringLiteral("外部キー s.c.fk, トリガー s.tr")},
        {"stopped by the user after the lock", 3, -1, QStringLiteral("外部キー s.c.fk, トリガー s.tr")},
        {"key taken off, then stopped", 4, -1, QStringLiteral("トリガー s.tr")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QStringList> taken(run.begin(), run.begin() + (c.failed >= 0 ? long(run.size()) : long(c.ran)));
        const QString text = RecreationFailureText(p, taken, c.failed);
        EXPECT_TRUE(text.contains(QStringLiteral("まだ再作成していないもの: 外部キー s.c.fk, トリガー s.tr"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("そのうち元のテーブル s.t_1214000000 に残っているもの: ") + c.onBackup))
            << text.toStdString();
    }
}

}  // namespace

namespace {

// A table in a second database (a decoy of the same name in the login one) whose privileges are
// held by an account (a column's too) and by nested roles (the outer role only inherits the inner
// one's INSERT, which the inner holds with grant option), compiled from its source page: an edit
// ALTER can make (the comment, a column's type) goes out as that one ALTER TABLE and nothing
// else; an edit it cannot make re-creates the table, which keeps every row and exactly the grants
// each account and role held. Rows and grant tables are read by a second session.
TEST_F(TableRecreateTest, Issue156_SourceEditsKeepEveryRowAndExactlyTheGrantsHeld)
{
    const QString other = m_database + QStringLiteral("_g");
    CreateDatabase(other);
    const QString O = Quoted(other);
    const QString tag = QString::number(QCoreApplication::applicationPid()) + u'_' + m_database.right(6);
    const QString outer = QStringLiteral("r156o_") + tag, inner = QStringLiteral("r156i_") + tag;
    const QString account = QStringLiteral("`u156_%1`@`%`").arg(tag);
    const auto cleanup = qScopeGuard([&] {
        Admin(QStringLiteral("drop user if exists ") + account);
        Admin(QStringLiteral("drop role if exists ") + Quoted(outer));
        Admin(QStringLiteral("drop role if exists ") + Quoted(inner));
    });
    for (const QString& schema : {other, m_database}) {
        Admin(QStringLiteral("create table %1.k (id int primary key, a varchar(20), b int) comment 'c0'").arg(Quoted(schema)));
        Admin(QStringLiteral("insert into %1.k select seq, concat('v', seq), if(seq % 3 = 0, null, seq) from seq_1_to_300")
                  .arg(Quoted(schema)));
    }
    Admin(QStringLiteral("create role ") + Quoted(inner));
    Admin(QStringLiteral("create role ") + Quoted(outer));
    Admin(QStringLiteral("grant %1 to %2").arg(Quoted(inner), Quoted(outer)));
    Admin(QStringLiteral("grant insert on %1.k to %2 with grant option").arg(O, Quoted(inner)));
    Admin(QStringLiteral("grant select on %1.k to %2").arg(O, Quoted(outer)));
    Admin(QStringLiteral("create user ") + account);
    Admin(QStringLiteral("grant update, select (a) on %1.k to %2").arg(O, account));
    const auto grants = [&] {
        return Rows(QStringLiteral("select concat_ws(' ', User, Host, Table_priv, Column_priv) from mysql.tables_priv "
                                   "where Db = '%1' and Table_name = 'k' order by 1").arg(other))
               + Rows(QStringLiteral("select concat_ws(' ', User, Host, Column_name, Column_priv) from mysql.columns_priv "
                                     "where Db = '%1' and Table_name = 'k' order by 1").arg(other));
    };
    const auto data = [&](const QString& Schema) {
        return Rows(QStringLiteral("select concat_ws(',', id, a, b) from %1.k order by id").arg(Quoted(Schema)));
    };
    const QStringList heldGrants = grants();
    const QStringList rows = data(other);
    const QStringList decoyRows = data(m_database);
    const QString decoy = ShowCreate(QStringLiteral("k"), m_database);
    ASSERT_EQ(heldGrants.size(), 4) << heldGrants.join(u'\n').toStdString();

    const struct {
        const char* Name;
        const char* From;  // a regular expression over the source text
        const char* To;
        const char* ShownFrom;  // what changes in SHOW CREATE TABLE
        const char* ShownTo;
        bool Recreates;
    } cases[] = {
        {"comment", "comment = 'c0'", "comment = 'c1'", "COMMENT='c0'", "COMMENT='c1'", false},
        {"column type", "(\\n\\s*a\\s+varchar)\\(20\\)", "\\1(30)", "`a` varchar(20)", "`a` varchar(30)", false},
        // A blank line in the CREATE: ALTER cannot make the text as written.
        {"re-created", "comment = 'c1'", "comment = 'c2'", "COMMENT='c1'", "COMMENT='c2'", true},
    };
    QString shown = ShowCreate(QStringLiteral("k"), other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmTable* t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, other, QStringLiteral("k"), omSource, false, 0, QString()));
        ASSERT_NE(t, nullptr);
        TvlMemo* editor = Control<TfraMemo>(t, "fraMemo")->Editor();
        QString text = editor->text();
        const QRegularExpression from(QString::fromUtf8(c.From));
        ASSERT_TRUE(text.contains(from)) << text.toStdString();
        text.replace(from, QString::fromUtf8(c.To));
        if (c.Recreates)
            text.replace(QRegularExpression(QStringLiteral("^\\(\\n"), QRegularExpression::MultilineOption), QStringLiteral("(\n\n"));
        editor->setText(text);
        const QString mark = AdminValue(QStringLiteral("select now(6)"));
        const QStringList messages = Compile(t, true);
        EXPECT_EQ(messages.join(u'\n').contains(QStringLiteral("ソース修正時には")), c.Recreates) << messages.join(u'\n').toStdString();
        EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0) << m_log.toStdString();
        const QString sent = AdminValue(
            QStringLiteral("select group_concat(convert(argument using utf8mb4) order by event_time separator ' | ') from "
                           "mysql.general_log where thread_id = %1 and event_time >= '%2' and command_type = 'Query' and "
                           "(argument like 'create%' or argument like 'alter%' or argument like 'rename%' or "
                           "argument like 'drop%' or argument like 'insert%' or argument like 'grant%')")
                .arg(m_owner->ServerSessionID())
                .arg(mark));
        if (!c.Recreates)
            EXPECT_TRUE(sent.startsWith(QStringLiteral("alter table ")) && !sent.contains(QStringLiteral(" | ")))
                << sent.toStdString();
        shown.replace(QString::fromUtf8(c.ShownFrom), QString::fromUtf8(c.ShownTo));
        EXPECT_EQ(ShowCreate(QStringLiteral("k"), other).toStdString(), shown.toStdString());
        EXPECT_EQ(data(other), rows);
        EXPECT_EQ(grants(), heldGrants);
        EXPECT_EQ(data(m_database), decoyRows);
        EXPECT_EQ(ShowCreate(QStringLiteral("k"), m_database), decoy);
        Close(t);
    }
}

}  // namespace
