// The table window's re-creation against the sandbox: a moved column keeps the rows (invisible
// and generated columns too), indexes, triggers, other tables' foreign keys, grants and the
// partitioning; a refused statement stops the run and the message says where the rows are.
#include "connections/fobjectfixture.h"

#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/table/ftable.h"
#include "editors/table/tablerecreate.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/server.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"
#include "sqlexec/fmemoframe.h"
#include "db/connection.h"

#include <QAction>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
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

class TableRecreateTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        m_owner = OpenWindow();
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
        G_Option.ShowStorageSource = false;
        G_Option.DefaultAutoQuote = false;
        G_Option.UseUpperName = false;
        G_Option.BackupData = true;
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }
    void TearDown() override
    {
        for (TvlForm* f : TvlForm::OpenForms())
            f->SetModified(false);
        if (TfrmDDLExec::Current()) {
            AnswerWith(QStringLiteral("Yes"));
            TfrmDDLExec::Current()->close();
        }
        if (!m_user.isEmpty())
            Admin(QStringLiteral("drop user if exists ") + m_user);
        ObjectWindowTest::TearDown();
    }

    TfrmTable* Open(const QString& name)
    {
        return qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_database, name, omDefine, false, 0, QString()));
    }
    static TvlStringGrid* Grid(TfrmTable* t) { return Control<TvlStringGrid>(t, "grdColumn"); }
    static int RowOf(TfrmTable* t, const QString& column)
    {
        for (int r = 1; r < Grid(t)->RowCount(); ++r)
            if (Grid(t)->Cells(N, r) == column)
                return r;
        return -1;
    }
    // Moves a column one place up by the window's command.
    static void MoveUp(TfrmTable* t, const QString& column)
    {
        Grid(t)->FocusCell(N, RowOf(t, column));
        Control<QAction>(t, "actColUp")->trigger();
    }

    // Every row of a query on the second session, fields joined by "|", NULL as "<null>".
    QStringList Rows(const QString& sql)
    {
        auto ds = m_admin.openDataSet(sql);
        ds->fetchAll();
        QStringList out;
        for (qsizetype r = 0; r < ds->recordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < ds->fieldCount(); ++f)
                row << (ds->isNull(r, f) ? QStringLiteral("<null>") : ds->value(r, f).toString());
            out << row.join(u'|');
        }
        return out;
    }
    QStringList Tables() { return Rows(QStringLiteral("show tables")); }

    // Compiles by the window's command; messages are collected and answered (the question when
    // the execution window is closed with Yes, the rest with OK). An execution window left open
    // by a stopped run is closed as the user would.
    QStringList Compile(TfrmTable* t)
    {
        QStringList messages;
        DialogAnswers answers([&](QWidget* w) {
            messages << MessageText(w);
            const QString m = messages.last();
            ClickButton(w, m == QStringLiteral("処理を中断しますか？") ? QStringLiteral("Yes")
                           : m.endsWith(QStringLiteral("？"))       ? QStringLiteral("No")
                                                                    : QStringLiteral("OK"));
        });
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (TfrmDDLExec* w = TfrmDDLExec::Current(); w && TfrmDDLExec::ErrorCount() > 0)
                w->close();
        });
        closer.start(50);
        Control<QAction>(t, "actCompile")->trigger();
        messages.removeAll(QStringLiteral("処理を中断しますか？"));
        return messages;
    }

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

    TfrmObject* m_owner = nullptr;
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

// Each refused statement stops the run: the message names the step and the table the rows are
// in, and that table holds them all.
TEST_F(TableRecreateTest, Issue42_RefusedStatementStopsAndNamesWhereTheRowsAre)
{
    struct Case {
        const char* what;
        std::function<void(TfrmTable*)> edit;
        const char* step;
        bool tableLeft;  // the re-created (empty) table exists afterwards
    };
    const QList<Case> cases = {
        {"CREATE refused", [](TfrmTable* t) { Grid(t)->SetEditText(L, RowOf(t, QStringLiteral("a")), QStringLiteral("99999999")); },
         "テーブルの作成", false},
        {"copy back refused", [](TfrmTable* t) { Grid(t)->SetChecked(NN, RowOf(t, QStringLiteral("b")), true); },
         "データの書き戻し", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFixture();
        const QStringList data = Data();
        TfrmTable* t = Open(QStringLiteral("p"));
        ASSERT_NE(t, nullptr);
        c.edit(t);
        MoveUp(t, QStringLiteral("b"));
        const QStringList messages = Compile(t);
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("「") + QString::fromUtf8(c.step) + QStringLiteral("」")))
            << messages[0].toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("バックアップテーブル \\S+\\.(p_\\d{10}) に残っています")).match(messages[0]);
        ASSERT_TRUE(m.hasMatch()) << messages[0].toStdString();
        const QString backup = m.captured(1);
        EXPECT_EQ(Rows(QStringLiteral("select id, a, inv, g, b from ") + backup + QStringLiteral(" order by id")), data);
        EXPECT_EQ(Tables().contains(QStringLiteral("p")), c.tableLeft);
        if (c.tableLeft)
            EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from p")), QStringLiteral("0"));
        EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from c")), QStringLiteral("2"));
        t->SetModified(false);
        Control<QAction>(t, "actExit")->trigger();
        QCoreApplication::processEvents();
        Admin(QStringLiteral("drop table if exists c, log1, p, ") + backup);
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

// The window's session is killed from another session while the copy back runs: the run stops
// there, the message names that step and the backup table, and the backup holds every row.
TEST_F(TableRecreateTest, Issue42_ConnectionKilledDuringCopyBack)
{
    // Rows enough for the copy back to be seen running.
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
    ASSERT_TRUE(killed) << "the copy back was not seen running " << watchError.toStdString();

    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("「データの書き戻し」"))) << messages[0].toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("バックアップテーブル \\S+\\.(big_\\d{10}) に残っています")).match(messages[0]);
    ASSERT_TRUE(m.hasMatch()) << messages[0].toStdString();
    // The server undoes the killed copy back before the session is gone.
    for (int i = 0; i < 600 && AdminValue(QStringLiteral("select count(*) from information_schema.processlist where id = ")
                                          + QString::number(session)) != QLatin1String("0");
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(digest(m.captured(1)), before);
    EXPECT_EQ(Tables(), QStringList({"big", m.captured(1)}));
    // The edits stay in the window: nothing could be reloaded over the lost session.
    EXPECT_TRUE(t->Modified());
    EXPECT_EQ(Grid(t)->Cells(N, 2), QStringLiteral("b"));
}

// A statement whose session was lost may have taken effect: after a lost drop the message
// sends the user to the backup, or tells them to look, and never says the table still holds
// the rows.
TEST(Issue42_RecreationFailureText, LostSessionCountsTheFailedDropAsPossiblyDone)
{
    const auto plan = [](bool backup) {
        TTableRecreation p;
        p.Schema = QStringLiteral("s");
        p.Table = QStringLiteral("t");
        if (backup) {
            p.Backup = QStringLiteral("t_1214000000");
            p.Add(TRecreateKind::Backup, {QStringLiteral("create table s.t_1214000000"), QStringLiteral("  as select a from s.t")});
        }
        p.Add(TRecreateKind::DropReference, {QStringLiteral("alter table s.c drop foreign key fk")});
        p.Add(TRecreateKind::Drop, {QStringLiteral("drop table s.t")});
        p.Add(TRecreateKind::Create, {QStringLiteral("create table s.t (a int)")});
        if (backup)
            p.Add(TRecreateKind::CopyBack, {QStringLiteral("insert into s.t (a) select a from s.t_1214000000")});
        return p;
    };
    struct Case {
        const char* what;
        bool backup;
        TRecreateKind failed;
        bool lost;
        QStringList has;
        QStringList hasNot;
    };
    const QList<Case> cases = {
        {"refused drop", true, TRecreateKind::Drop, false,
         {"「テーブルの削除」でエラー", "データは元のテーブル s.t に残っています"}, {}},
        {"lost drop with backup", true, TRecreateKind::Drop, true,
         {"「テーブルの削除」の実行中にサーバーとの接続が切れた", "データはバックアップテーブル s.t_1214000000 に残っています",
          "s.t が削除されたかどうか"},
         {"元のテーブル s.t に残っています"}},
        {"lost drop without backup", false, TRecreateKind::Drop, true,
         {"s.t が削除されていなければ"}, {"元のテーブル s.t に残っています"}},
        {"lost key drop", true, TRecreateKind::DropReference, true,
         {"データは元のテーブル s.t に残っています", "外部キーが削除されていないか確認"}, {}},
        {"lost copy back", true, TRecreateKind::CopyBack, true,
         {"「データの書き戻し」の実行中", "データはバックアップテーブル s.t_1214000000 に残っています"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TTableRecreation p = plan(c.backup);
        const std::vector<QStringList> run = SplitStatements(p.Script());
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

}  // namespace
