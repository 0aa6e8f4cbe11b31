/*
 * Checks how SQL statements are sorted by the tables they create, read, update or delete rows in,
 * and how the window that lists them behaves. The first tests feed fixed strings to the text rules
 * and need no server. The next group runs generated statements on a sandbox server, takes the
 * growth of the server's row counters as the truth, and compares it with what TAccessCollector
 * marks using a TAccessCatalog of views, routines, columns and triggers. The last group drives the
 * window itself: it starts the trace, sends statements from a second connection, refreshes, then
 * follows the rows to the clipboard, a workbook and a plan window. Those fixtures create a second
 * scratch database, and the window fixture also saves and restores the server's log settings.
 */
#include "monitor/fsqlcrud.h"

#include "connections/fobjectfixture.h"
#include "core/monitorhooks.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "db/query.h"
#include "monitor/sqlcrudsql.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "ui/vllistview.h"
#include "ui/vlforms.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Control;

// ---- the text rules, without a server

TEST(AccessStatements, Issue76_NormalizeStatement)
{
    // A digit run becomes 0 unless it belongs to a name or a word such as 0x1F, but an underscore
    // or an accented letter before it does not protect it: _1 gives _0 and é1 gives é0. A doubled
    // quote is read as two strings side by side, so 'it''s' is emptied twice and leaves four
    // quotes. Double quotes do not make a string here, so only the lone 2 inside them changes.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"select * from t1 where id = 123 and name = 'abc'", "select * from t1 where id = 0 and name = ''"},
        {"update t2 set c = 5 /* 10 */", "update t2 set c = 0 /* 10 */"},
        {"select 1.5", "select 0.0"},
        {"select abc123, 0x1F, _1, -1, (1)", "select abc123, 0x1F, _0, -0, (0)"},
        {"select é1", "select é0"},
        {"select 'it''s'", "select ''''"},
        {"select \"a1 2\"", "select \"a1 0\""},
        {"select 1 -- 2\r\n3", "select 0 -- 2\r\n0"},
        {"select `t 12`, 3", "select `t 12`, 0"},
        // Unterminated: the literal keeps its contents; a comment or name protects the rest.
        {"select 'ab1", "select 'ab1"},
        {"select /* 12", "select /* 12"},
        {"select `a 12", "select `a 12"},
        {"select 12", "select 0"},
        {"", ""},
    };
    // The input is printed on failure because the cases share one loop and the line number alone
    // would not tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeStatement(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Names are compared without regard to case, and a database in front of the name is passed over:
// db.t1 counts as a use of T1.
TEST(AccessStatements, Issue76_StatementUsesTable)
{
    // The false cases matter as much as the true ones: a plain substring search would pass all the
    // true ones and also find t in tt and t1 in a comment.
    const struct {
        const char* table;
        const char* sql;
        bool uses;
    } cases[] = {
        {"t", "select * from t", true},
        {"t", "select * from t where x=1", true},
        {"t", "select t.a from t", true},
        {"T1", "select * from db.t1 where a=1", true},
        {"t1", "select * from db.t1\r\nwhere a=1", true},
        {"t1", "select *\r\nfrom\r\nt1 where a=1", true},
        {"t1", "select * from `t1`", true},
        // Read by the lexer: any punctuation or white space ends a name.
        {"kind", "INSERT INTO kind(name) VALUES ('a')", true},
        {"t1", "insert into db1.t1(a) values (1)", true},
        {"t1", "select * from t1;", true},
        {"t2", "select * from t1,t2", true},
        {"t1", "select * from\tt1 where a=1", true},
        {"t1", "select * from t1\nwhere a=1", true},
        {"t a", "select * from `t a`", true},
        // Names inside strings, comments or longer names are not the table.
        {"t", "select * from tt", false},
        {"t1", "select 't1' from x", false},
        {"t1", "select 1 /* t1 */ from x -- t1", false},
        {"t1", "select * from `t1x`", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatementUsesTable(QString::fromUtf8(c.table), QString::fromUtf8(c.sql)), c.uses) << c.table << " in " << c.sql;
}

// Reading a view counts as reading its base table too, a write through a view keeps its kind on
// the base table, and a CALL stands for what the procedure's body does.
TEST(AccessStatements, Issue107_ViewsAndCallsReachTheirTables)
{
    // The argument false keeps literals, so the statements come back as they were added; true
    // replaces them as NormalizeStatement does.
    TAccessCollector collector(false);
    for (const char* sql : {"select * from v_kind where id = 1", "call fill_kind(3)", "call `db`.`other`()",
                            "update v_kind set name = 'x'"})
        collector.Add(QString::fromUtf8(sql));
    // The body of fill_kind holds the traps: the semicolon inside 'a;b' must not end the INSERT,
    // the label and LOOP stand in front of it, and DECLARE touches no table. From it CALL
    // fill_kind(3) gets C on log and R on kind. `db`.`other` has no definition here and so yields
    // no row.
    TAccessCatalog catalog;
    catalog.Views = {{"v_kind", "select `db`.`kind`.`id` AS `id` from `db`.`kind`"}, {"V_TOP", "select * from v_kind"}};
    catalog.Procedures = {
        {"fill_kind", "BEGIN\n  DECLARE n INT DEFAULT 0;\n  label: LOOP\n    INSERT INTO log(msg) VALUES ('a;b');\n"
                      "    SELECT count(*) INTO n FROM kind;\n  END LOOP;\nEND"}};
    // Rows come in the order of the tables asked for and, within one table, in the order the
    // statements were added. The expected list relies on that and is not sorted.
    QStringList rows;
    for (const TAccessRow& row : collector.Rows({"kind", "log", "v_kind"}, catalog))
        rows << row.Table + u' ' + row.Kind + u' ' + row.Statement;
    EXPECT_EQ(rows, QStringList({"kind R select * from v_kind where id = 1", "kind R call fill_kind(3)",
                                 "kind U update v_kind set name = 'x'", "log C call fill_kind(3)",
                                 "v_kind R select * from v_kind where id = 1", "v_kind U update v_kind set name = 'x'"}))
        << rows.join(u'\n').toStdString();
    // Without the definitions a statement counts by the tables it names, and a CALL by none.
    rows.clear();
    // v_kind is not among the names asked for here, so the statements that name it yield nothing
    // once the catalog is left out.
    for (const TAccessRow& row : collector.Rows({"kind", "log"}))
        rows << row.Table;
    EXPECT_TRUE(rows.isEmpty()) << rows.join(u' ').toStdString();
}

// Leading white space, including the ideographic space, comments and opening parentheses are
// passed over before the first word is read. After WITH the kind comes from the main statement, so
// a recursive query feeding a DELETE is D. Statements such as CALL and CREATE TABLE have no kind
// of their own, which is a null QChar, written as 0 in the table.
TEST(AccessStatements, Issue76_StatementKindAndPasswords)
{
    const struct {
        const char* sql;
        char kind;
    } cases[] = {
        {"select 1", 'R'},       {"  \t\r\nSELECT 1", 'R'}, {"　select 1", 'R'}, {" 　 　insert into t values (1)", 'C'},
        {"Update t set a=1", 'U'}, {"delete from t", 'D'},  {"show tables", 'R'}, {"selection", 'R'},
        {"/* c */ select 1", 'R'}, {"(select 1)", 'R'},      {"with a as (select 1) select * from a", 'R'},
        {"replace into t values (1)", 'C'},                  {"call p()", 0},      {"create table t (a int)", 0},
        {"-- c\n# d\n( (select 1))", 'R'},                  {"with recursive r(n) as (select 1) delete from t", 'D'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatementKind(QString::fromUtf8(c.sql)), c.kind ? QChar(QLatin1Char(c.kind)) : QChar()) << c.sql;

    for (const char* sql : {"alter user 'u'@'h' identified by 'TopSecret1'", "select password('TopSecret1')",
                            "change master to master_password = 'TopSecret1'",
                            "change master to source_password='TopSecret1'"}) {
        // Both sides are checked: the secret must be gone and the mask must stand in its place,
        // since a result that merely lost the text would pass the first check alone.
        const QString masked = MaskLoggedPasswords(QString::fromUtf8(sql));
        EXPECT_FALSE(masked.contains(QStringLiteral("TopSecret1"))) << masked.toStdString();
        EXPECT_TRUE(masked.contains(QStringLiteral("'***'"))) << masked.toStdString();
    }
    // Masking depends on the context: the same literal outside a password clause is ordinary data
    // and stays.
    EXPECT_EQ(MaskLoggedPasswords(QStringLiteral("select 'TopSecret1'")), QStringLiteral("select 'TopSecret1'"));
}

// Two statements that differ only in case are one entry, and the text shown is the one added
// first.
TEST(AccessStatements, Issue76_DistinctStatementsIgnoreCaseAndKeepTheFirstSpelling)
{
    TAccessCollector plain(false);
    for (const char* s : {"select * from t where id=1", "select * from t where id=22", "SELECT * FROM t WHERE id=1",
                          "delete from u where id=1"})
        plain.Add(QString::fromUtf8(s));
    // Four statements were added and three remain: the upper-case SELECT folds into the first one,
    // while id=1 and id=22 stay apart because literals are kept.
    EXPECT_EQ(plain.Statements(), (QStringList{"select * from t where id=1", "select * from t where id=22",
                                               "delete from u where id=1"}));
    TAccessCollector normalized(true);
    for (const char* s : {"select * from t where id=1", "select * from t where id=22", "SELECT * FROM t WHERE id=1"})
        normalized.Add(QString::fromUtf8(s));
    // With literals replaced, id=1 and id=22 both turn into id=0 before the comparison, so all
    // three collapse into one.
    EXPECT_EQ(normalized.Statements(), QStringList{"select * from t where id=0"});
    // The tables are asked for as u, t although t was used first, which shows that the caller's
    // order decides: the delete on u is row 0 and the two selects on t are rows 1 and 2.
    const QList<TAccessRow> rows = plain.Rows({"u", "t"});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].Table, QStringLiteral("u"));
    EXPECT_EQ(rows[0].Kind, QLatin1Char('D'));
    EXPECT_EQ(rows[2].Statement, QStringLiteral("select * from t where id=22"));
}

// ---- what a statement does to each table, judged by the server's own counts

namespace {

// The server counts each table's row operations (performance_schema's table I/O summary): a
// table that had rows inserted was written by an INSERT, and so on; one only fetched from was
// read. The statements run on a session of their own inside a transaction that is rolled back.
class AccessJudgeTest : public testsupport::ScratchDatabaseTest {
protected:
    // Tables must hold exactly three names: each is paired by position with a column in m_own, and
    // the tests work out the third table as 3 - t - s.
    explicit AccessJudgeTest(QStringList Tables = {"a", "b", "c"}) : ScratchDatabaseTest("vlm124crud"), m_tables(Tables) {}
    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        // The base class may have skipped or failed, and returning from its SetUp does not stop
        // this one, so the state has to be asked for before the server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The name is stored before the database is created so that TearDown drops it even when a
        // later step of SetUp fails.
        m_second = m_database + QStringLiteral("_2");
        ASSERT_EQ(Server().Exec(QStringLiteral("create database `%1`").arg(m_second)), QString());
        // Each table has a column of its own besides the shared ones; the same names, empty, in
        // the login database.
        for (int t = 0; t < m_tables.size(); ++t) {
            for (const QString& db : {m_database, m_second})
                ASSERT_EQ(Server().Exec(QStringLiteral("create table `%1`.`%2` (id int primary key, v int, %3 int)")
                                            .arg(db, m_tables[t], m_own[t])),
                          QString());
            // The rows have ids 1 to 4, and the statements are written for them (id < 3, id = 2,
            // x.id = 4). A statement that matched no row would move no write counter, and the
            // comparison would then expect too little, so keep the data and the conditions in
            // step.
            ASSERT_EQ(Server().Exec(QStringLiteral("insert into `%1`.`%2` values (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 4, 4)")
                                        .arg(m_second, m_tables[t])),
                      QString());
        }
        // With this instrument off the counters would stay at zero and the server would seem to
        // touch nothing, so the fixture stops here instead of comparing against empty results.
        ASSERT_EQ(Server().Value(QStringLiteral("select count(*) from performance_schema.setup_instruments where "
                                                "name = 'wait/io/table/sql/handler' and enabled = 'YES'")),
                  QStringLiteral("1"))
            << "the sandbox counts table I/O";
    }
    void TearDown() override
    {
        // The name is empty when SetUp stopped before choosing it; there is then nothing to drop.
        if (!m_second.isEmpty())
            Server().Exec(QStringLiteral("drop database if exists `%1`").arg(m_second));
        ScratchDatabaseTest::TearDown();
    }

    // Per table of Names: fetches, inserts, updates, deletes so far.
    QList<QList<qlonglong>> Counts(testsupport::AdminSession& Session, const QStringList& Names)
    {
        // A table without a row in the summary keeps its four zeros, so a table that does not
        // exist yet can be counted before a statement and compared afterwards.
        QList<QList<qlonglong>> out(Names.size(), QList<qlonglong>(4, 0));
        // The filter on the second database keeps out the tables of the same names in the login
        // database.
        const testsupport::Rows rows = Session.Query(
            QStringLiteral("select object_name, count_fetch, count_insert, count_update, count_delete from "
                           "performance_schema.table_io_waits_summary_by_table where object_schema = '%1'")
                .arg(m_second));
        for (const auto& row : rows) {
            // Column 0 is the table and columns 1 to 4 are the counts, so k is 0 for fetches, 1
            // for inserts, 2 for updates and 3 for deletes. Judge relies on this order.
            const qsizetype t = Names.indexOf(row[0].value_or(QString()));
            if (t >= 0)
                for (int k = 0; k < 4; ++k)
                    out[t][k] = row[size_t(k + 1)].value_or(QStringLiteral("0")).toLongLong();
        }
        return out;
    }

    // What the server did to each table of Names (the fixture's tables when empty) on Statement:
    // "a:U b:R" (tables not touched left out).
    QString Judge(testsupport::AdminSession& Session, const QString& Statement, QStringList Names = {})
    {
        // The order of Names is the order of the result, and Marked follows the same order, so the
        // two strings can be compared directly.
        if (Names.isEmpty())
            Names = m_tables;
        // The rollback gives the next statement the same four rows again. It does not cover CREATE
        // TABLE or CREATE TRIGGER, which commit implicitly, so a caller that runs one has to drop
        // what it made.
        EXPECT_EQ(Session.Exec(QStringLiteral("start transaction")), QString());
        const auto before = Counts(Session, Names);
        const QString error = Session.Exec(Statement);
        // The second reading is taken before the rollback, and only the difference counts: the
        // counters add up over the whole life of the table and a rollback does not reset them.
        const auto after = Counts(Session, Names);
        Session.Exec(QStringLiteral("rollback"));
        // Callers look for this prefix, which no list of marks can be mistaken for, and stop the
        // test, because a statement the server refuses proves nothing about the collector.
        if (!error.isEmpty())
            return QStringLiteral("server error: ") + error;
        QStringList out;
        for (int t = 0; t < Names.size(); ++t) {
            const auto grew = [&](int k) { return after[t][k] > before[t][k]; };
            // The strongest operation wins, as one statement can raise several counters. An UPDATE
            // fetches the rows it changes, so fetches up by 4 and updates up by 2 give U, not R; R
            // is left for a table that was only fetched from.
            const char kind = grew(1) ? 'C' : grew(2) ? 'U' : grew(3) ? 'D' : grew(0) ? 'R' : 0;
            if (kind)
                out << Names[t] + u':' + QLatin1Char(kind);
        }
        return out.join(u' ');
    }

    // The views, routines, columns and triggers of the second database, read as the window
    // reads them.
    TAccessCatalog Catalog()
    {
        // A separate connection is opened on each call and closed when it returns, so the result
        // reflects the definitions as they stand at the time of the call.
        const testsupport::SandboxServer server = testsupport::sandbox();
        db::ConnectParams p;
        p.socket = server.socket;
        p.user = server.user;
        p.password = server.password;
        p.database = m_second;
        db::Connection connection;
        connection.open(p);
        return ReadAccessCatalog(connection, m_second);
    }

    // What the collector marks for Statement among Names, in the same form.
    static QString Marked(const QString& Statement, const QStringList& Names, const TAccessCatalog& Catalog)
    {
        // A new collector for each statement keeps earlier ones out of the result.
        TAccessCollector collector(false);
        collector.Add(Statement);
        QStringList marked;
        for (const TAccessRow& row : collector.Rows(Names, Catalog))
            marked << row.Table + u':' + row.Kind;
        return marked.join(u' ');
    }

    // Form with the words T, S and S2 (whole words) replaced by the names given.
    static QString Substitute(const QString& Form, const QString& T, const QString& S, const QString& S2)
    {
        // The words are matched by case and as a whole, so T in T.id is replaced while the t in
        // tr_ins or in an alias is not. All are replaced in one pass over the form, so a name just
        // put in is not searched again. With T = b and S = c, "update T join S" becomes "update b
        // join c".
        static const QRegularExpression word(QStringLiteral("\\b(T|S2|S)\\b"));
        QString out;
        qsizetype last = 0;
        for (auto it = word.globalMatch(Form); it.hasNext();) {
            const auto m = it.next();
            out += Form.mid(last, m.capturedStart() - last);
            const QString which = m.captured(1);
            out += which == QLatin1String("T") ? T : which == QLatin1String("S") ? S : S2;
            last = m.capturedEnd();
        }
        return out + Form.mid(last);
    }

    QString m_second;
    QStringList m_tables;
    // The column at position t belongs to the table at position t. Since its name occurs in no
    // other table, an unqualified use of it tells which table of a join is written.
    const QStringList m_own{"w", "bv", "cw"};
};

}  // namespace

TEST_F(AccessJudgeTest, Issue124_EachTableIsMarkedByWhatTheStatementDoesToIt)
{
    // The session's default database is the second one, so plain table names in the statements
    // reach the tables that Counts watches.
    testsupport::AdminSession session(m_second);
    ASSERT_TRUE(session.IsOpen()) << session.Error().toStdString();
    // The statement forms, T the table written (or read first), S and S2 others; {n} a fresh key.
    const QStringList forms{
        // Writing one table, reading others.
        "insert into T (id, v) values ({n}, 1)", "insert ignore into T values ({n}, 1, 1)",
        "insert T (id, v) select id + {n}, v from S", "insert high_priority into T set id = {n}, v = 1",
        "replace into T (id, v) values ({n}, 1)", "replace low_priority T (id, v) select id + {n}, v from S",
        "insert into T (id, v) select x.id + {n}, y.v from S x join S2 y on x.id = y.id",
        "insert into T (id, v) with q as (select id, v from S) select id + {n}, v from q",
        "insert into T (id, v) select id + {n}, v from S where id in (select id from S2)",
        "insert into T (id, v) select id + {n}, v from T",
        "update T set v = v + 1 where id < 3", "update T x set x.v = x.v + 1",
        "update low_priority ignore T set v = (select max(v) from S) + 1",
        "update T join S on T.id = S.id set T.v = S.v + 1", "update T x join S y on x.id = y.id set x.v = y.v + 10",
        "update T, S set T.v = S.v + 1 where T.id = S.id", "update T x, S y set y.v = x.v + 100 where x.id = y.id",
        "update T join S using (id) set {own T} = 9", "update T join S using (id) set {own S} = {own S} + 9",
        "update T join S on T.id = S.id set T.v = 1, S.v = 2", "update (T join S on T.id = S.id) set T.v = T.v + 1",
        "update T left join S on T.id = S.id join S2 on S2.id = T.id set S2.v = S2.v + coalesce(S.v, 0)",
        "delete from T where id = 2", "delete quick ignore from T where id in (select id from S where id = 3)",
        "delete T from T join S on T.id = S.id where S.id = 2", "delete x from T x join S y on x.id = y.id where y.id = 2",
        "delete T.* from T, S where T.id = S.id and S.id = 2", "delete from T using T join S on T.id = S.id where S.id = 2",
        "delete T, S from T join S on T.id = S.id where T.id = 3", "delete y from T x join S y on x.id = y.id where x.id = 4",
        // Reading.
        "select * from T join S on T.id = S.id", "/* app */ select v from T", "(select v from T) union (select v from S)",
        "with q as (select * from S) select * from T join q using (id)", "select * from T where id in (select id from S)",
        "select * from T for update",
    };
    // Same names and positions as the fixture's m_tables and m_own.
    const QStringList tables{"a", "b", "c"};
    const QStringList own{"w", "bv", "cw"};
    // Every form with every choice of tables, and the written table named plainly, quoted and with
    // its database.
    int n = 100;
    // Three choices of T times three of S, less the three where they coincide, give six runs of
    // each form.
    for (const QString& form : forms)
        for (int t = 0; t < 3; ++t)
            for (int s = 0; s < 3; ++s) {
                if (s == t)
                    continue;
                // The positions 0, 1 and 2 add up to 3, so this is the table not yet taken: t = 0
                // and s = 2 leave 1.
                const int s2 = 3 - t - s;
                const QString names[] = {tables[t], u'`' + tables[t] + u'`', u'`' + m_second + QStringLiteral("`.") + tables[t]};
                QString sql = form;
                // This has to happen before Substitute: the T inside {own T} is a whole word and
                // would be replaced by a table name, after which the placeholder would no longer
                // be found.
                sql.replace(QStringLiteral("{own T}"), own[t]).replace(QStringLiteral("{own S}"), own[s]);
                // Steps of 10 leave room for id + {n}: with ids 1 to 4 and n = 110 the new keys
                // are 111 to 114, clear of the existing rows.
                sql.replace(QStringLiteral("{n}"), QString::number(n += 10));
                // The spelling follows from n: 110 gives 11 % 3 = 2, the name with its database,
                // 120 gives the plain name and 130 the quoted one. A form takes six steps in a
                // row, so it meets each spelling twice.
                sql = Substitute(sql, names[n / 10 % 3], tables[s], tables[s2]);
                const QString expected = Judge(session, sql);
                ASSERT_FALSE(expected.startsWith(QStringLiteral("server error"))) << sql.toStdString() << ": " << expected.toStdString();
                TAccessCatalog catalog;
                // The catalog is filled by hand with columns alone. Without them "update a join b
                // using (id) set bv = 9" does not say in its text which of the two tables is
                // written.
                for (int k = 0; k < 3; ++k)
                    catalog.Columns.insert(tables[k], {QStringLiteral("id"), QStringLiteral("v"), own[k]});
                EXPECT_EQ(Marked(sql, tables, catalog).toStdString(), expected.toStdString()) << sql.toStdString();
            }
}

namespace {

// Tables named like the functions and aliases statements use: count(*), max(v), an alias c.
class AccessNamesJudgeTest : public AccessJudgeTest {
protected:
    // The names still pair with m_own by position, so count has the column w, c has bv and max has
    // cw.
    AccessNamesJudgeTest() : AccessJudgeTest({"count", "c", "max"}) {}
};

}  // namespace

// The table names double as function names and aliases, so a collector that matched bare words
// would mark tables the server never touched: in "select count(*) from c" only c is read, although
// a table count exists.
TEST_F(AccessNamesJudgeTest, Issue137_OnlyTablesWhereTheyStandThroughViewsRoutinesAndCreateSelect)
{
    testsupport::AdminSession session(m_second);
    ASSERT_TRUE(session.IsOpen()) << session.Error().toStdString();
    // Each case: the definitions it needs (made before the statement runs, with T, S and S2
    // replaced as in the statement) and the statement; {n} a fresh key, {new} a table it creates.
    // Every branch of a routine runs, so that the server's counts see all it names.
    const struct {
        // These run in order, so a procedure called by another is listed before it. They use
        // CREATE OR REPLACE because the same names are defined again for each choice of tables.
        QStringList Setup;
        QString Statement;
    } forms[] = {
        {{}, "select count(*) from T"},
        {{}, "select count(v), max(v) from T c where c.id > 1"},
        {{}, "select c.v, count.v from T c join S count on c.id = count.id"},
        {{}, "select extract(year from now()), trim(' ' from 'x'), substring('abc' from 2) from T"},
        {{}, "select * from T where exists (select 1 from S where S.id = T.id) and v in (select max(v) from S2)"},
        {{}, "with max as (select * from S) select * from max"},
        {{}, "set @x = (select max(v) from T)"},
        {{}, "insert into T (id, v) select id + {n}, count(*) from S group by id"},
        {{}, "update T set v = (select count(*) from S c where c.id = T.id)"},
        {{}, "create table {new} select * from T where id in (select id from S)"},
        {{}, "create table {new} as select count(*) as n from T c"},
        {{"create or replace view v_alias as select c.id, c.v from T c"}, "select * from v_alias"},
        {{"create or replace view v_alias as select c.id, c.v from T c"}, "update v_alias set v = v + 1"},
        {{"create or replace view v_two as select count.id, max(c.v) as m from T count join S c on c.id = count.id "
          "group by count.id"},
         "select * from v_two where m > 0"},
        {{"create or replace procedure p_if() begin declare n int default 0; if (select count(*) from T) > 0 then "
          "update S set v = v + 1 where id < 3; end if; end"},
         "call p_if()"},
        {{"create or replace procedure p_cursor() begin declare done int default 0; declare x int; declare cur cursor "
          "for select id from T; declare continue handler for not found set done = 1; open cur; lbl: loop fetch cur "
          "into x; if done then leave lbl; end if; insert into S (id, v) values (x + {n}, 1); end loop; close cur; end"},
         "call p_cursor()"},
        {{"create or replace procedure p_inner() begin delete from T where id = 2; end",
          "create or replace procedure p_outer() begin call p_inner(); select count(*) into @n from S2; end"},
         "call p_outer()"},
        {{"create or replace procedure p_while() begin declare i int default 0; while i < 2 do set i = i + 1; update "
          "T set v = v + i where id = i; end while; replace into S (id, v) values ({n}, 1); end"},
         "call p_while()"},
        {{"create or replace function f_max() returns int reads sql data return (select max(v) from T)"},
         "select f_max() from S where id = 1"},
        {{"create or replace function f_count() returns int reads sql data begin declare n int; select count(*) "
          "into n from S; return n; end"},
         "select * from T where v < f_count()"},
    };
    // One step of 10 serves the setup and the statement of a run together, so {n} has the same
    // value in both.
    int n = 1000;
    int created = 0;
    for (const auto& form : forms)
        for (int t = 0; t < 3; ++t)
            for (int s = 0; s < 3; ++s) {
                if (s == t)
                    continue;
                // Again the remaining table, since the three positions add up to 3.
                const int s2 = 3 - t - s;
                n += 10;
                // Captures by reference and reads the current n, t, s and s2, so n has to be
                // advanced before the first call. {new} passes through untouched and is filled in
                // by the caller.
                const auto place = [&](QString Text) {
                    Text.replace(QStringLiteral("{n}"), QString::number(n));
                    return Substitute(Text, m_tables[t], m_tables[s], m_tables[s2]);
                };
                // The definitions are made outside Judge, so they are in place before the counters
                // are first read, and the catalog can pick them up.
                for (const QString& ddl : form.Setup)
                    ASSERT_EQ(session.Exec(place(ddl)), QString()) << place(ddl).toStdString();
                QString sql = place(form.Statement);
                // A number that goes up for each run gives a name not used before, whose counters
                // therefore start at zero.
                const QString fresh = QStringLiteral("made_%1").arg(++created);
                sql.replace(QStringLiteral("{new}"), fresh);
                QStringList names = m_tables;
                // The created table is judged as well: the rows the SELECT puts into it count as
                // inserts, so it is expected as C beside the R of the tables read.
                if (form.Statement.contains(QStringLiteral("{new}")))
                    names << fresh;
                const QString expected = Judge(session, sql, names);
                ASSERT_FALSE(expected.startsWith(QStringLiteral("server error"))) << sql.toStdString() << ": " << expected.toStdString();
                // The catalog is read again for each run, because the views and routines have just
                // been redefined for this choice of tables.
                EXPECT_EQ(Marked(sql, names, Catalog()).toStdString(), expected.toStdString()) << sql.toStdString();
                // CREATE TABLE ... SELECT is not undone by Judge's rollback. For the other forms
                // no such table exists and the statement does nothing.
                session.Exec(QStringLiteral("drop table if exists `%1`").arg(fresh));
            }
}

// A write fires the triggers of its table and event, and what they write is written by the
// statement too (through the triggers those writes fire in turn); a trigger of another event
// adds nothing, and the CREATE TRIGGER that defines one runs no table's rows.
TEST_F(AccessJudgeTest, Issue149_TriggersCarryAWriteOnToTheTablesTheyWrite)
{
    // The triggers run in this session, but their work is charged to the tables they touch, so
    // Judge sees the whole chain.
    testsupport::AdminSession session(m_second);
    ASSERT_TRUE(session.IsOpen()) << session.Error().toStdString();
    // T's insert writes S; S's delete updates S2; S2's update reads T; T's update fires nothing.
    const QStringList triggers{
        "create trigger tr_ins after insert on T for each row insert into S (id, v) values (new.id + 5000, new.v)",
        "create trigger tr_del before delete on S for each row update S2 set v = v + 1 where id = 1",
        "create trigger tr_upd after update on S2 for each row begin declare n int; select count(*) into n from T; end",
        "create trigger tr_none after delete on T for each row insert into S2 (id, v) values (old.id + 7000, 0)",
    };
    // The delete shows the longest chain: with T = a, S = b and S2 = c it removes from b, tr_del
    // updates c, and that update fires tr_upd, which reads a, giving "a:R b:D c:U". Nothing here
    // deletes from T, so tr_none must never add a mark. The last entry creates a trigger and
    // should yield no marks at all.
    const QStringList statements{
        "insert into T (id, v) values ({n}, 1)", "delete from S where id = 2", "update S2 set v = v + 1 where id = 3",
        "update T set v = v + 1 where id = 1", "select * from T",
        "insert into T (id, v) select id + {n}, v from S2 where id < 3",
        "create trigger tr_more after insert on S2 for each row insert into T (id, v) values (new.id + 9000, 1)",
    };
    int n = 100;
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 3; ++s) {
            if (s == t)
                continue;
            const int s2 = 3 - t - s;
            // The statement alone does not show which trigger definitions were in force, so the
            // choice of tables is added to failure messages.
            SCOPED_TRACE(QStringLiteral("T=%1 S=%2 S2=%3").arg(m_tables[t], m_tables[s], m_tables[s2]).toStdString());
            // The triggers keep their names while their tables change, so the previous set has to
            // go first. tr_more is on the list because the last statement of a run creates it, and
            // that survives Judge's rollback.
            for (const QString& name : {"tr_ins", "tr_del", "tr_upd", "tr_none", "tr_more"})
                ASSERT_EQ(session.Exec(QStringLiteral("drop trigger if exists %1").arg(name)), QString());
            for (const QString& ddl : triggers)
                ASSERT_EQ(session.Exec(Substitute(ddl, m_tables[t], m_tables[s], m_tables[s2])), QString());
            // Read once per choice of tables, after the triggers are made and before tr_more
            // exists.
            const TAccessCatalog catalog = Catalog();
            // Makes sure the catalog really holds the four triggers; otherwise the failures below
            // would look like faults in following them.
            ASSERT_EQ(catalog.Triggers.size(), triggers.size());
            for (const QString& form : statements) {
                QString sql = form;
                sql.replace(QStringLiteral("{n}"), QString::number(n += 10));
                sql = Substitute(sql, m_tables[t], m_tables[s], m_tables[s2]);
                const QString expected = Judge(session, sql);
                ASSERT_FALSE(expected.startsWith(QStringLiteral("server error"))) << sql.toStdString() << ": " << expected.toStdString();
                EXPECT_EQ(Marked(sql, m_tables, catalog).toStdString(), expected.toStdString()) << sql.toStdString();
            }
        }
}

// ---- the window against the sandbox

namespace {

class AccessWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        TfrmSQLCRUD::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both settings are read before a test can change them. A non-empty m_output also tells
        // TearDown that there is something to put back.
        m_output = AdminValue(QStringLiteral("select @@global.log_output"));
        m_general = AdminValue(QStringLiteral("select @@global.general_log"));
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_second = m_database + QStringLiteral("_2");
        CreateDatabase(m_second);
        // Accounts belong to the whole server and not to a scratch database, so the name carries a
        // random number to keep runs side by side apart. It is padded to eight hex digits: 0x1a2b
        // gives vlm76_00001a2b.
        m_user = QStringLiteral("vlm76_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    }
    void TearDown() override
    {
        // A plan window reads the tables inside its connection's transaction: its metadata
        // locks would hold the fixture's drop of the databases for ever.
        if (m_main)
            CloseConnectionWindows();
        // The server's logging goes back to what it was whatever the test did.
        if (!m_output.isEmpty()) {
            Admin(QStringLiteral("set global general_log=%1").arg(m_general));
            Admin(QStringLiteral("set global log_output='%1'").arg(m_output));
        }
        // Dropping the databases would leave the account behind, so it is removed separately.
        if (!m_user.isEmpty())
            Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(m_user));
        ObjectWindowTest::TearDown();
    }
    // Goes through the menu action as a user would, then looks the window up among the open forms.
    // The result is null if none appeared, which the caller has to check.
    TfrmSQLCRUD* OpenFromMenu()
    {
        QAction* action = Control<QAction>(m_main.get(), "actViewSQLCRUD");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        for (TvlForm* f : TvlForm::OpenForms())
            if (auto* w = qobject_cast<TfrmSQLCRUD*>(f))
                return w;
        return nullptr;
    }
    // The answerer has to exist before the action is triggered, because a modal dialog holds up
    // trigger() until it is closed. The texts of the dialogs are returned, so an empty list means
    // that none came up.
    static QStringList Press(QAction* Action)
    {
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        Action->trigger();
        return answers.Texts;
    }
    /// The rows as "table C R U D | statement" lines, sorted and joined.
    static std::string Rows(TfrmSQLCRUD* W, const QString& Within)
    {
        // Column 0 holds the table, 1 to 4 the marks for C, R, U and D, and 5 the statement. An
        // empty mark is shown as a dash, so a row that only reads acc_a starts with "acc_a -*--".
        auto* list = Control<TvlListView>(W, "lstCRUD");
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            // The filter looks at the statement and not at the table, so a statement that names
            // two tables brings the rows of both. It also leaves out what other sessions had
            // logged meanwhile.
            if (!item->text(5).contains(Within))
                continue;
            QString marks;
            for (int c = 1; c <= 4; ++c)
                marks += item->text(c).isEmpty() ? QStringLiteral("-") : item->text(c);
            out << item->text(0) + u' ' + marks + QStringLiteral(" | ") + item->text(5);
        }
        // Sorted, so that the comparison does not depend on the order in the list; expected lines
        // go through Sorted for the same reason.
        out.sort();
        return out.join(u'\n').toStdString();
    }
    static std::string Sorted(QStringList Lines)
    {
        Lines.sort();
        return Lines.join(u'\n').toStdString();
    }

    // The server's own log_output and general_log from before the test.
    QString m_output;
    QString m_general;
    QString m_second;
    QString m_user;
};

}  // namespace

TEST_F(AccessWindowTest, Issue76_CaptureListsByTableMasksPasswordsAndStopRestores)
{
    const QString db = Quoted(m_second);
    Admin(QStringLiteral("create table %1.acc_a (id int primary key, b varchar(20))").arg(db));
    Admin(QStringLiteral("create table %1.acc_b (id int primary key, b varchar(20))").arg(db));
    // The account must exist before the trace, so that ALTER USER can later be sent with a
    // password in it.
    Admin(QStringLiteral("create user '%1'@'localhost' identified by 'Initial1'").arg(m_user));
    OpenWindow();
    TfrmSQLCRUD* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);

    // Only what this test logs: statements of earlier runs are older.
    const QDateTime start = QDateTime::fromString(AdminValue(QStringLiteral("select cast(now() as char)")),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The start is taken from the server's clock, which also stamps the log. A text that did not
    // parse would set a meaningless filter, so the test stops here.
    ASSERT_TRUE(start.isValid());
    Control<QDateEdit>(w, "dtpFromDate")->setDate(start.date());
    Control<QTimeEdit>(w, "dtpFromTime")->setTime(start.time());
    // The general log was already on into a file and the table: 停止 must put exactly that back.
    // The table stays in the set, since tests running beside this one read what their sessions
    // sent from it.
    Admin(QStringLiteral("set global log_output='FILE,TABLE', general_log=1"));
    EXPECT_EQ(Press(Control<QAction>(w, "actStartTrace")), QStringList{QStringLiteral("トレースを開始しました。")});
    // While tracing, the window has the server log to the table alone, with the FILE part of the
    // earlier setting dropped.
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(@@global.log_output, ' ', @@global.general_log)")), QStringLiteral("TABLE ON"));

    // The statements come from a connection of their own, as those of another program would. Its
    // default database is the scratch one, so plain table names resolve there.
    db::ConnectParams params;
    params.socket = m_server.socket;
    params.user = m_server.user;
    params.password = m_server.password;
    params.database = m_second;
    db::Connection other;
    other.open(params);
    // REPLACE is to be listed as C, and the last statement reads one table and writes the other,
    // so it takes two rows.
    for (const char* sql : {"insert into acc_a values (1, 'x')", "insert into acc_a values (2, 'y')",
                            "select * from acc_a where id = 1", "select * from acc_a where id = 22",
                            "update acc_b set b = 'z' where id = 1", "delete from acc_b where id = 3",
                            "select * from acc_b where b = password('TopSecret1')", "replace into acc_a values (3, 'r')",
                            "update acc_a join acc_b using (id) set acc_b.b = acc_a.b"})
        db::Query(other, QString::fromUtf8(sql)).execute();
    // Qualified, so that its plan can be read from the window's own connection.
    db::Query(other, QStringLiteral("select * from %1.acc_b where b <> password('TopSecret1')").arg(db)).execute();
    // Names no table and so gets no row; its password must still not turn up in the texts checked
    // below.
    db::Query(other, QStringLiteral("alter user '%1'@'localhost' identified by 'TopSecret1'").arg(m_user)).execute();

    // The scratch database, all of its tables ("*" checked), literals kept.
    auto* databases = Control<QComboBox>(w, "cmbDatabase");
    const int index = databases->findText(m_second);
    ASSERT_GE(index, 0);
    databases->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to make the window load the tables.
    emit databases->activated(index);
    auto* tables = Control<QListWidget>(w, "lstTable");
    // The entry "*" plus acc_a and acc_b.
    ASSERT_EQ(tables->count(), 3);
    EXPECT_EQ(tables->item(0)->text(), QStringLiteral("*"));
    EXPECT_EQ(tables->item(0)->checkState(), Qt::Checked);
    auto* parse = Control<QCheckBox>(w, "chkParseSQL");
    // A check box reacts only over its indicator and text, and the widget can be wider than both,
    // so the click goes near the left edge instead of the centre. The box starts out checked, and
    // one click turns it off.
    QTest::mouseClick(parse, Qt::LeftButton, {}, QPoint(4, parse->height() / 2));
    ASSERT_FALSE(parse->isChecked());
    EXPECT_TRUE(Press(Control<QAction>(w, "actRefresh")).isEmpty());
    // Ten statements give eleven rows, because the joined update stands once under acc_a as read
    // and once under acc_b as updated. Passwords are masked while the other literals keep their
    // values.
    EXPECT_EQ(Rows(w, QStringLiteral("acc_")),
              Sorted({"acc_a *--- | insert into acc_a values (1, 'x')", "acc_a *--- | insert into acc_a values (2, 'y')",
                           "acc_a -*-- | select * from acc_a where id = 1", "acc_a -*-- | select * from acc_a where id = 22",
                           "acc_b --*- | update acc_b set b = 'z' where id = 1", "acc_b ---* | delete from acc_b where id = 3",
                           "acc_b -*-- | select * from acc_b where b = password('***')",
                           "acc_b -*-- | select * from " + db + ".acc_b where b <> password('***')",
                           "acc_a *--- | replace into acc_a values (3, 'r')",
                           "acc_a -*-- | update acc_a join acc_b using (id) set acc_b.b = acc_a.b",
                           "acc_b --*- | update acc_a join acc_b using (id) set acc_b.b = acc_a.b"}));

    // The literals ignored: the two inserts and the two selects each become one row.
    QTest::mouseClick(parse, Qt::LeftButton, {}, QPoint(4, parse->height() / 2));
    EXPECT_TRUE(Press(Control<QAction>(w, "actRefresh")).isEmpty());
    // The last expected row belongs to acc_b: it is here because Rows filters by statement, and
    // the joined update names both tables.
    EXPECT_EQ(Rows(w, QStringLiteral("acc_a")), Sorted({"acc_a *--- | insert into acc_a values (0, '')",
                                                       "acc_a -*-- | select * from acc_a where id = 0",
                                                       "acc_a *--- | replace into acc_a values (0, '')",
                                                       "acc_a -*-- | update acc_a join acc_b using (id) set acc_b.b = acc_a.b",
                                                       "acc_b --*- | update acc_a join acc_b using (id) set acc_b.b = acc_a.b"}));
    // Literals are kept again, since the checks below look for the statement texts in that form.
    QTest::mouseClick(parse, Qt::LeftButton, {}, QPoint(4, parse->height() / 2));
    EXPECT_TRUE(Press(Control<QAction>(w, "actRefresh")).isEmpty());

    // The password reaches neither the clipboard, nor the workbook, nor the plan window.
    auto* list = Control<TvlListView>(w, "lstCRUD");
    // The copy below is triggered with nothing standing by to answer a dialog, so the options that
    // concern one are turned off first.
    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    Control<QAction>(w, "actCopy")->trigger();
    const QString clip = QApplication::clipboard()->text();
    // The masked text must be there as well as the secret absent; otherwise an empty clipboard
    // would pass.
    EXPECT_TRUE(clip.contains(QStringLiteral("password('***')"))) << clip.toStdString();
    EXPECT_FALSE(clip.contains(QStringLiteral("TopSecret1")));
    // The copied rows come without the column headings, whereas the workbook starts with them.
    EXPECT_FALSE(clip.contains(QStringLiteral("テーブル名")));
    QTemporaryDir dir;
    G_Option.ExcelDir = dir.path() + u'/';
    const QString file = dir.path() + QStringLiteral("/access.xlsx");
    {
        // Two kinds of dialog may come up: the file dialog is given the path, and whatever else
        // appears is closed with OK.
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
                testsupport::ChooseFile(save, file);
                return;
            }
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Control<QAction>(w, "actExcel")->trigger();
    }
    QProcess p;
    // The workbook is read by a separate library rather than by the program's own code. Empty
    // cells are printed as nothing, so each row keeps its six fields between the bars.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "for row in ws.iter_rows(values_only=True):\n"
                            "  print('|'.join('' if v is None else str(v) for v in row))\n"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The error output is printed because a Python without openpyxl fails here too, which says
    // nothing about the export.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString sheet = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(sheet.startsWith(QStringLiteral("テーブル名|C|R|U|D|SQL\n"))) << sheet.toStdString();
    // Table acc_b, nothing under C, the mark under R, nothing under U and D, then the statement.
    EXPECT_TRUE(sheet.contains(QStringLiteral("acc_b||*|||select * from acc_b where b = password('***')"))) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("TopSecret1")));

    QTreeWidgetItem* secret = nullptr;
    // Only the statement written with its database contains "b <> password(", and its plan can be
    // read without a default database.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(5).contains(QStringLiteral("b <> password(")))
            secret = list->topLevelItem(i);
    ASSERT_NE(secret, nullptr);
    // visualItemRect gives a place in the viewport, and for a row scrolled out of sight the clicks
    // would miss, so the row is brought into view first.
    list->scrollToItem(secret);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(secret).center());
    {
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        // Opening the plan is a double click on the row. The answerer is there so that an error
        // message could not block the test; its texts must stay empty.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(secret).center());
        EXPECT_TRUE(answers.Texts.isEmpty()) << answers.Texts.join(u'\n').toStdString();
    }
    TfrmSQL* sql = nullptr;
    for (TvlForm* f : TvlForm::OpenForms())
        if (auto* s = qobject_cast<TfrmSQL*>(f))
            sql = s;
    ASSERT_NE(sql, nullptr);
    // The editor receives the text as listed, mask included, so the plan is that of the query with
    // '***' as its literal.
    EXPECT_EQ(sql->Editor()->text(), QStringLiteral("select * from %1.acc_b where b <> password('***')").arg(db));
    auto* plan = Control<QTreeWidget>(sql, "lstPlan");
    EXPECT_TRUE(plan->isVisible());
    // The plan is a tree and the table may stand on a nested row, hence the recursive search;
    // column 1 is the one searched.
    EXPECT_FALSE(plan->findItems(QStringLiteral("acc_b"), Qt::MatchContains | Qt::MatchRecursive, 1).isEmpty());
    sql->parentWidget()->close();

    EXPECT_EQ(Press(Control<QAction>(w, "actEndTrace")), QStringList{QStringLiteral("トレースを終了しました。")});
    // This is the state set just before the trace began, with the log still on. The settings saved
    // by SetUp come back only in TearDown.
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(@@global.log_output, ' ', @@global.general_log)")), QStringLiteral("FILE,TABLE ON"));
}

// The character takes four bytes in UTF-8, and a connection or conversion limited to three would
// lose it or put something else in its place.
TEST_F(AccessWindowTest, Issue76_LogReadAsUtf8mb4)
{
    // A table of the log's shape whose text holds a character beyond the basic plane.
    const QString table = Quoted(m_second) + QStringLiteral(".general_log");
    Admin(QStringLiteral("create table %1 (event_time timestamp(6) not null, argument mediumtext character set utf8mb4)").arg(table));
    // The doubled quotes are the escape inside an SQL string, so the stored text is select 'a😀b'
    // with single ones.
    Admin(QStringLiteral("insert into %1 values (now(6), 'select ''a😀b''')").arg(table));
    // GeneralLogQuery takes the table as an argument, so the same query runs here on one known row
    // instead of the server's live log.
    std::unique_ptr<db::DataSet> data = db::Query(m_admin, GeneralLogQuery(table, std::nullopt)).open();
    ASSERT_EQ(data->recordCount(), 1);
    // The first column of the query is the statement text, and it has to come back unchanged.
    EXPECT_EQ(data->value(0, 0).toString(), QStringLiteral("select 'a😀b'"));
}
