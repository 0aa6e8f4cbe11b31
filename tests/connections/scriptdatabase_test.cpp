// A database copied the way a user copies one: every object of its node selected, the script
// output into one file with the rows, that file run by the server's command-line client (no
// --force) on an empty database. The server is the judge: every object's SHOW CREATE (the
// source's schema name read as the copy's) and every table's CHECKSUM TABLE … EXTENDED come out
// the same. The databases are generated (tables across engines, defaults and options, rows,
// sequences and sequence defaults, foreign keys between tables in any name order and in
// cycles, MERGE tables named before their members, views on views, a function a view calls, a
// trigger that would change rows written after it), a seeded share in the test run.
#include "connections/fobjectfixture.h"
#include "connections/objectwindows.h"
#include "connections/scriptorder.h"

#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/routine/fsource.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "editors/view/viewdef.h"
#include "sqlexec/scriptrunner.h"
#include "support/control.h"
#include "support/property.h"
#include "ui/fsoption.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <random>

using testsupport::Control;

namespace {

TEST(Issue145_ScriptOrder, WhatAnObjectIsMadeOnComesFirst)
{
    const auto item = [](int type, const char* name, const char* table = "") {
        return TScriptOrderItem{type, QStringLiteral("s"), QString::fromUtf8(name), QString::fromUtf8(table)};
    };
    const QList<TScriptOrderItem> items = {
        item(otTrigger, "tr", "a_child"), item(otView, "a_view"), item(otView, "b_view"), item(otTable, "a_child"),
        item(otConstraint, "fk", "a_child"), item(otFunction, "f"), item(otTable, "b_cycle"), item(otTable, "c_cycle"),
        item(otTable, "m_merge"), item(otTable, "z_member"), item(otTable, "z_parent"), item(otTable, "zz_seq"),
        item(otIndex, "ix", "z_parent"), item(otProcedure, "p")};
    TScriptDependencies deps;
    const auto key = [](const char* name) { return ScriptObjectKey(QStringLiteral("s"), QString::fromUtf8(name)); };
    deps.Sequences.insert(key("zz_seq"));
    deps.Needs[key("a_child")] = {key("z_parent"), key("a_child")};
    deps.Needs[key("b_cycle")] = {key("c_cycle")};
    deps.Needs[key("c_cycle")] = {key("b_cycle")};
    deps.Needs[key("m_merge")] = {key("z_member"), ScriptObjectKey(QStringLiteral("other"), QStringLiteral("z_member"))};
    deps.Needs[key("a_view")] = {key("b_view"), key("a_child")};
    QStringList names;
    for (const int i : ScriptWritingOrder(items, deps))
        names << items[i].Name;
    EXPECT_EQ(names.join(u' '), QStringLiteral("zz_seq z_parent a_child c_cycle b_cycle z_member m_merge fk ix f p b_view a_view tr"));
}

TEST(Issue145_ScriptOrder, MergeUnionsAndViewReadsAreFoundByName)
{
    using Names = QList<QPair<QString, QString>>;
    EXPECT_EQ(MergeUnionTables(QStringLiteral(") ENGINE=MRG_MyISAM DEFAULT CHARSET=utf8mb4 INSERT_METHOD=LAST UNION=(`m1`,`o``dd`)"),
                               QStringLiteral("s")),
              Names({{"s", "m1"}, {"s", "o`dd"}}));
    EXPECT_EQ(MergeUnionTables(QStringLiteral("UNION=(`x`.`m 1`, m2)"), QStringLiteral("s")), Names({{"x", "m 1"}, {"s", "m2"}}));
    EXPECT_EQ(MergeUnionTables(QStringLiteral(") ENGINE=MyISAM"), QStringLiteral("s")), Names());
    const QString definition = QStringLiteral("select `s`.`t1`.`a` AS `a` from `s`.`t1` join `s`.`t10` where 'x' = '`s`.`t2`'");
    EXPECT_TRUE(ViewDefinitionReads(definition, QStringLiteral("s"), QStringLiteral("t1")));
    EXPECT_TRUE(ViewDefinitionReads(definition, QStringLiteral("s"), QStringLiteral("t10")));
    EXPECT_FALSE(ViewDefinitionReads(definition, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_FALSE(ViewDefinitionReads(definition, QStringLiteral("other"), QStringLiteral("t1")));
}

TEST(Issue145_ScriptOrder, AViewWithoutSchemaKeepsStringsAndOtherSchemas)
{
    const struct {
        const char* definition;
        const char* expected;
    } cases[] = {
        {"select `s`.`t`.`a` AS `a` from `s`.`t`", "select `t`.`a` AS `a` from `t`"},
        {"select 'it''s `s`.`t`' AS `x`, \"`s`.\" AS `y` from `o`.`t` join `s` `s2`",
         "select 'it''s `s`.`t`' AS `x`, \"`s`.\" AS `y` from `o`.`t` join `s` `s2`"},
        {"select 'a\\'`s`.' AS `q` from `s`.`t`", "select 'a\\'`s`.' AS `q` from `t`"},
        {"select `s``x`.`a` from `s``x`.`t`", "select `s``x`.`a` from `s``x`.`t`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewDefinitionWithoutSchema(QString::fromUtf8(c.definition), QStringLiteral("s")).toStdString(), c.expected);
    EXPECT_EQ(ViewDefinitionWithoutSchema(QStringLiteral("select `s``x`.`a` from `s``x`.`t`"), QStringLiteral("s`x")),
              QStringLiteral("select `a` from `t`"));
}

TEST(Issue155_TriggerOrder, TheServersClauseIsReadPastQuotedNames)
{
    const struct {
        const char* text;
        TTriggerClause clause;
        const char* target;
    } cases[] = {
        {"CREATE DEFINER=`root`@`localhost` TRIGGER tr2 BEFORE INSERT ON t FOR EACH ROW PRECEDES tr1 SET new.n = 1",
         TTriggerClause::Precedes, "tr1"},
        {"create trigger `for each row follows x` before insert on `t` for each row follows `a``b`\nbegin end",
         TTriggerClause::Follows, "a`b"},
        {"create definer='for each row precedes q'@'%' trigger t1 before insert on t for each row\n  FOLLOWS\n t0 set new.v = 1",
         TTriggerClause::Follows, "t0"},
        {"create trigger t1 before insert on t for each row set new.v = 'for each row follows x'", TTriggerClause::None, ""},
    };
    for (const auto& c : cases) {
        const auto [clause, target] = TriggerOrderClause(QString::fromUtf8(c.text));
        EXPECT_EQ(int(clause), int(c.clause)) << c.text;
        EXPECT_EQ(target.toStdString(), c.target) << c.text;
    }
}

TEST(Issue155_TriggerOrder, EachTriggerIsMadeAfterTheOneItsClauseNames)
{
    using C = TTriggerClause;
    const auto group = [](std::initializer_list<std::tuple<const char*, C, const char*>> triggers) {
        QList<TTriggerOrder> out;
        int order = 0;
        for (const auto& [name, clause, target] : triggers)
            out << TTriggerOrder{QString::fromUtf8(name), QStringLiteral("g"), ++order, clause, QString::fromUtf8(target)};
        return out;
    };
    // In action order: made in this order each takes its place.
    EXPECT_EQ(TriggerReplayOrder(group({{"b", C::Precedes, "a"}, {"a", C::None, ""}})), QList<int>({1, 0}));
    EXPECT_EQ(TriggerReplayOrder(group({{"c", C::Precedes, "a"}, {"a", C::None, ""}, {"b", C::Follows, "a"}, {"d", C::None, ""}})),
              QList<int>({1, 0, 2, 3}));
    // d follows a only once b is made before it, and b only before d.
    EXPECT_EQ(TriggerReplayOrder(group({{"a", C::None, ""}, {"b", C::Precedes, "d"}, {"d", C::Follows, "a"}})),
              QList<int>({0, 2, 1}));
    // A clause naming a trigger that is not there has no order.
    EXPECT_EQ(TriggerReplayOrder(group({{"a", C::Follows, "gone"}, {"b", C::None, ""}})), QList<int>());
}

TEST(Issue145_ScriptOrder, OneFileOfAFolderPathLiesInTheFolder)
{
    QTemporaryDir dir;
    EXPECT_EQ(OneScriptFileOf(QStringLiteral("/out/")), QStringLiteral("/out/script.sql"));
    EXPECT_EQ(OneScriptFileOf(dir.path()), dir.path() + QStringLiteral("/script.sql"));
    EXPECT_EQ(OneScriptFileOf(QStringLiteral("/out/all.sql")), QStringLiteral("/out/all.sql"));
    EXPECT_EQ(OneScriptFileOf(QString()), QString());
}

// One generated database: the statements that make it, run in order on the source.
struct GeneratedDatabase {
    QStringList Statements;
};

class Generator {
public:
    explicit Generator(std::uint32_t Seed) : m_random(Seed) {}

    GeneratedDatabase Make()
    {
        GeneratedDatabase d;
        QStringList& s = d.Statements;
        // Sequences named after the tables that draw on them.
        const int sequences = 1 + Pick(2);
        for (int k = 0; k < sequences; ++k) {
            const QString name = QStringLiteral("zs_%1").arg(k);
            s << QStringLiteral("create sequence %1 start with %2 increment by %3%4")
                     .arg(name)
                     .arg(10 + Pick(50))
                     .arg(1 + Pick(4))
                     .arg(Pick(2) ? QStringLiteral(" cache 0") : QString());
            m_sequences << name;
        }

        struct Table {
            QString Name;
            QString Engine;
            bool Partitioned = false;
            bool AutoIncrement = false;
            QStringList Columns;  // the further columns' names
            QStringList Values;   // their values for row k, with %1 for k
            QStringList ForeignColumns;
            bool Index = false;
        };
        std::vector<Table> tables;
        const int count = 4 + Pick(4);
        for (int i = 0; i < count; ++i) {
            Table t;
            // Name letters drawn at random, so the list's order and the keys' order differ.
            t.Name = QString(QChar(u'a' + Pick(26))) + QStringLiteral("_t%1").arg(i);
            const int engine = Pick(10);
            t.Engine = engine < 7 ? QStringLiteral("InnoDB") : engine < 9 ? QStringLiteral("MyISAM") : QStringLiteral("Aria");
            const bool innodb = t.Engine == QLatin1String("InnoDB");
            t.AutoIncrement = Pick(3) > 0;
            QStringList defs{t.AutoIncrement ? QStringLiteral("id int not null auto_increment") : QStringLiteral("id int not null")};
            const int columns = 2 + Pick(3);
            for (int c = 0; c < columns; ++c) {
                const QString n = QStringLiteral("c%1").arg(c);
                const int precision = Pick(4) == 0 ? 0 : 1 + Pick(6);
                const QString p = precision ? QStringLiteral("(%1)").arg(precision) : QString();
                switch (Pick(11)) {
                case 0: defs << n + " varchar(30) default 'it''s \\\\ x'"; t.Values << "concat('v''%1\\\\', '\\n')"; break;
                case 1: defs << n + " datetime" + p + " default current_timestamp" + (p.isEmpty() ? "()" : p);
                    t.Values << "'2021-02-0%1 04:05:06.789'"; break;
                case 2: defs << n + " timestamp" + p + " not null default current_timestamp" + (p.isEmpty() ? "()" : p)
                                 + " on update current_timestamp" + (p.isEmpty() ? "()" : p);
                    t.Values << "'2022-03-0%1 01:02:03.456'"; break;
                case 3: defs << n + " decimal(10,2) default 1.50"; t.Values << "%1 * 1.25"; break;
                case 4: defs << n + " int default (1 + 2)"; t.Values << "%1 * 7"; break;
                case 5: defs << n + " varchar(20) default (concat('a', 'b'))"; t.Values << "null"; break;
                case 6: defs << n + " blob"; t.Values << "unhex(concat('00ff27', hex(%1)))"; break;
                case 7: defs << n + " text"; t.Values << "repeat('テ\\'', %1)"; break;
                case 8: defs << n + " enum('x','y''z') default 'y''z'"; t.Values << "if(%1 % 2, 'x', 'y''z')"; break;
                case 9: defs << n + " date default (curdate())"; t.Values << "'2020-01-0%1'"; break;
                default:
                    defs << n + " bigint not null default (next value for " + m_sequences[Pick(int(m_sequences.size()))] + ")";
                    t.Values << "%1 + 1000";
                    break;
                }
                t.Columns << n;
            }
            defs << QStringLiteral("primary key (id)");
            t.Index = Pick(2) == 1;
            QString options = QStringLiteral(" engine=") + t.Engine;
            if (innodb) {
                const char* const choices[] = {"", " stats_sample_pages=7", " stats_persistent=1 stats_auto_recalc=0",
                                               " row_format=dynamic", " comment='tbl''s'"};
                options += QString::fromLatin1(choices[Pick(5)]);
                if (Pick(4) == 0) {
                    t.Partitioned = true;
                    options += Pick(2) ? QStringLiteral(" partition by hash (id) partitions %1").arg(2 + Pick(3))
                                       : QStringLiteral(" partition by key (id) partitions %1").arg(2 + Pick(3));
                }
            } else if (t.Engine == QLatin1String("MyISAM")) {
                options += Pick(2) ? QStringLiteral(" checksum=1") : QStringLiteral(" pack_keys=1");
            }
            s << QStringLiteral("create table %1 (%2)%3").arg(t.Name, defs.join(QStringLiteral(", ")), options);
            tables.push_back(t);
        }
        // Foreign keys between unpartitioned InnoDB tables, to any of them: earlier, later, the
        // table itself, or round in a cycle.
        std::vector<int> keyed;
        for (int i = 0; i < int(tables.size()); ++i)
            if (tables[size_t(i)].Engine == QLatin1String("InnoDB") && !tables[size_t(i)].Partitioned)
                keyed.push_back(i);
        for (const int i : keyed) {
            if (Pick(3) == 0)
                continue;
            Table& child = tables[size_t(i)];
            const Table& parent = tables[size_t(keyed[size_t(Pick(int(keyed.size())))])];
            const QString column = QStringLiteral("p_%1").arg(parent.Name);
            s << QStringLiteral("alter table %1 add %2 int, add constraint fk_%1 foreign key (%2) references %3 (id)%4")
                     .arg(child.Name, column, parent.Name, Pick(2) ? QStringLiteral(" on delete cascade") : QString());
            child.ForeignColumns << column + u'=' + parent.Name;
        }
        // A plain key after the foreign keys' own: a foreign key added after it would come back
        // before it (the table's script makes the foreign key with the table), which this judge
        // does not ask yet.
        for (size_t i = 0; i < tables.size(); ++i)
            if (tables[i].Index)
                s << QStringLiteral("create index ix_%1 on %2 (%3)").arg(i).arg(tables[i].Name, tables[i].Columns[0]);
        // Rows, then keys set to rows that stand; a counter left above the rows.
        for (const Table& t : tables) {
            const int rows = Pick(5);
            for (int k = 1; k <= rows; ++k) {
                QStringList values;
                for (const QString& v : t.Values)
                    values << QString(v).replace(QStringLiteral("%1"), QString::number(k));
                s << QStringLiteral("insert into %1 (id%2%3) values (%4%5%6)")
                         .arg(t.Name, t.Columns.isEmpty() ? QString() : QStringLiteral(", "), t.Columns.join(QStringLiteral(", ")))
                         .arg(k)
                         .arg(values.isEmpty() ? QString() : QStringLiteral(", "), values.join(QStringLiteral(", ")));
            }
            if (t.AutoIncrement && rows > 0 && Pick(2))
                s << QStringLiteral("alter table %1 auto_increment = %2").arg(t.Name).arg(rows + 10 + Pick(90));
        }
        for (const Table& t : tables)
            for (const QString& fk : t.ForeignColumns) {
                const QString column = fk.section(u'=', 0, 0);
                const QString parent = fk.section(u'=', 1);
                // A key to its own table points at the row itself.
                const QString value = parent == t.Name ? QStringLiteral("id") : QStringLiteral("(select min(id) from %1)").arg(parent);
                s << QStringLiteral("update %1 set %2 = %3 where mod(id, 2) = 1").arg(t.Name, column, value);
            }
        // MERGE tables named before their members.
        if (Pick(3) > 0) {
            s << QStringLiteral("create table mm_1 (id int not null, v varchar(10), key (id)) engine=MyISAM");
            s << QStringLiteral("create table mm_2 like mm_1");
            s << QStringLiteral("insert into mm_1 values (1, 'a'), (2, 'b')");
            s << QStringLiteral("insert into mm_2 values (3, 'c')");
            s << QStringLiteral("create table bm_merge (id int not null, v varchar(10), key (id)) engine=MRG_MyISAM "
                                "union=(mm_1, mm_2) insert_method=%1").arg(Pick(2) ? QStringLiteral("last") : QStringLiteral("first"));
        }
        // A function and the views: one on a table calling the function, one on that view, named
        // before it.
        s << QStringLiteral("create function zf_plus(x int) returns int deterministic return x + 1");
        s << QStringLiteral("create view x_v1 as select id, zf_plus(id) as id1 from %1").arg(tables[0].Name);
        s << QStringLiteral("create view c_v2 as select id1 from x_v1 where id1 > 1");
        // A trigger that changes what it writes: run before the rows, it would change the copy's.
        const Table& t = tables[size_t(Pick(int(tables.size())))];
        s << QStringLiteral("create trigger %1_bi before insert on %1 for each row set new.id = new.id + 100").arg(t.Name);
        return d;
    }

private:
    int Pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }

    std::mt19937 m_random;
    QStringList m_sequences;
};

class ScriptDatabaseTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        TfrmIndex::Register();
        TfrmConst::Register();
        TfrmView::Register();
        TfrmSource::Register();
        TfrmTrigger::Register();
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.Find = false;
        G_Option.Encoding = 2;
        G_ScriptOption = TScriptOption();
        G_ScriptOption.SameName = true;
        G_ScriptOption.Owner = 2;
        G_ScriptOption.OneScript = true;
        G_ScriptOption.Insert = true;
        G_ScriptOption.InsertMode = 0;
        G_ScriptOption.Storage = true;
        ASSERT_TRUE(m_out.isValid());
        G_ScriptOption.Path = m_out.filePath(QStringLiteral("copy.sql"));
    }

    void TearDown() override
    {
        // The window's session may hold what its catalog reads opened (the tree reads every
        // schema's sequences through information_schema): it goes before the databases do.
        if (m_main)
            CloseConnectionWindows();
        ObjectWindowTest::TearDown();
    }

    TvlListView* List() { return Control<TvlListView>(w, "lstObject"); }

    /// Makes Database from Statements on the second session.
    void Make(const QString& Database, const QStringList& Statements)
    {
        CreateDatabase(Database);
        Admin(QStringLiteral("use ") + Quoted(Database));
        for (const QString& sql : Statements)
            ASSERT_NO_THROW(Admin(sql)) << sql.toStdString();
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }

    /// Every object of Database's node selected, script output as the options say; the boxes' texts.
    QStringList ScriptWholeList(const QString& Database)
    {
        QTreeWidgetItem* node = TreeNode(w, {Database});
        EXPECT_NE(node, nullptr);
        if (!node)
            return {};
        Control<TvlTreeView>(w, "lstTree")->setCurrentItem(node);
        w->ShowObject(false);
        List()->selectAll();
        QWidget* viewport = List()->viewport();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        Control<QMenu>(w, "mnuObject")->hide();
        QStringList boxes;
        testsupport::DialogAnswers answers([&](QWidget* dialog) {
            if (dialog->objectName() == QLatin1String("frmScriptOption")) {
                testsupport::ClickButton(dialog, QStringLiteral("btnOk"));
                return;
            }
            boxes << testsupport::MessageText(dialog);
            testsupport::ClickButton(dialog, QStringLiteral("OK"));
        });
        Control<QAction>(w, "actScript")->trigger();
        return boxes;
    }

    /// What the server holds of Database, each object's text with the schema's name read as
    /// `DB`: SHOW CREATE of every table, sequence and view, CHECKSUM TABLE … EXTENDED of every
    /// table, every routine's and trigger's definition.
    std::map<QString, QString> Held(const QString& Database)
    {
        std::map<QString, QString> held;
        const QString q = Quoted(Database);
        const auto neutral = [&](QString text) { return text.replace(q + u'.', QStringLiteral("`DB`.")); };
        for (const QString& row : Rows(QStringLiteral("select table_name, table_type from information_schema.tables "
                                                      "where table_schema = '%1'").arg(Database))) {
            const QString name = row.section(u'|', 0, 0);
            const bool view = row.section(u'|', 1) == QLatin1String("VIEW");
            const QString object = q + u'.' + Quoted(name);
            held[name] = neutral(Rows((view ? QStringLiteral("show create view ") : QStringLiteral("show create table ")) + object)
                                     .value(0)
                                     .section(u'|', 1, 1));
            if (!view)
                held[name + QStringLiteral(" checksum")] = Rows(QStringLiteral("checksum table ") + object + QStringLiteral(" extended"))
                                                              .value(0)
                                                              .section(u'|', 1);
        }
        for (const QString& row : Rows(QStringLiteral("select routine_name, routine_definition, dtd_identifier from "
                                                      "information_schema.routines where routine_schema = '%1'").arg(Database)))
            held[row.section(u'|', 0, 0)] = neutral(row);
        for (const QString& row : Rows(QStringLiteral("select trigger_name, event_manipulation, event_object_table, action_timing, "
                                                      "action_statement, action_order from information_schema.triggers "
                                                      "where trigger_schema = '%1'").arg(Database)))
            held[row.section(u'|', 0, 0)] = neutral(row);
        return held;
    }

    /// Every object of Source is in Copy with the same text, and nothing more.
    void ExpectSame(const QString& Source, const QString& Copy) { Compare(Held(Source), Held(Copy)); }

    /// The source's whole-list script run on a fresh database gives the same database.
    void Judge(const QString& Source, const QString& Copy, const QStringList& ClientArgs = {})
    {
        const QStringList boxes = ScriptWholeList(Source);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("スクリプトが出力されました。")});
        QFile file(G_ScriptOption.Path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        CreateDatabase(Copy);
        const QString failure = testsupport::RunClientScript(m_server, G_ScriptOption.Path, Copy, ClientArgs);
        EXPECT_EQ(failure.toStdString(), "") << script.toStdString();
        ExpectSame(Source, Copy);
        if (HasFailure())
            std::printf("%s\n", qPrintable(script.size() > 200000 ? script.left(200000) + QStringLiteral("\n…") : script));
    }

    /// Every object of Source is in Copy with the same text, and nothing more.
    static void Compare(const std::map<QString, QString>& Source, const std::map<QString, QString>& Copy)
    {
        for (const auto& [name, text] : Source) {
            const auto it = Copy.find(name);
            EXPECT_TRUE(it != Copy.end()) << name.toStdString() << " is missing from the copy";
            if (it != Copy.end())
                EXPECT_EQ(it->second.toStdString(), text.toStdString()) << name.toStdString();
        }
        EXPECT_EQ(Copy.size(), Source.size());
    }

    QTemporaryDir m_out;
    TfrmObject* w = nullptr;
};

// The issue's cases as they were met: a statistics option of one table, a default at a
// precision, a MERGE table named before its last member, a child named before its parent,
// a table drawing on a sequence named after it, a counter above the rows, counted partitions.
TEST_F(ScriptDatabaseTest, Issue145_TheIssuesDatabaseComesBackWhole)
{
    const QString source = m_database + QStringLiteral("_s");
    Make(source,
         {"create sequence z_seq start with 50 increment by 5",
          "create table zz_a (id int primary key, v varchar(10)) engine=InnoDB stats_sample_pages=9",
          "create table zz_b (id int primary key, d datetime(3) default current_timestamp(3)) engine=InnoDB",
          "create table zz_c (id int primary key, n bigint not null default (next value for z_seq)) engine=InnoDB",
          "set foreign_key_checks = 0",
          "create table a_child (id int auto_increment primary key, p int, constraint fk_p foreign key (p) references "
          "z_parent (id))",
          "create table z_parent (id int primary key)", "set foreign_key_checks = 1",
          "create table zz_p (id int primary key) partition by hash (id) partitions 3",
          "insert into zz_a values (1, 'a')", "insert into zz_b values (1, '2020-01-01 00:00:00.123')",
          "insert into zz_c (id) values (1)", "insert into z_parent values (1), (2)", "insert into zz_p values (1), (5)",
          "insert into a_child values (1, 1), (2, 2), (30, null)", "delete from a_child where id = 30",
          "create table m1 (id int not null, key (id)) engine=MyISAM", "create table m2 like m1",
          "insert into m2 values (7)", "create table b_merge (id int not null, key (id)) engine=MRG_MyISAM union=(m1, m2) "
                                       "insert_method=last"});
    // The path names the output folder, as it does until the user picks a file.
    G_ScriptOption.Path = m_out.path() + u'/';
    w = OpenWindow();
    Judge(source, m_database + QStringLiteral("_c"));
    EXPECT_EQ(G_ScriptOption.Path, m_out.filePath(QStringLiteral("script.sql")));
}

// Every column type of the server as a default and as a value (with a row of defaults), keys
// and partitions of every shape the table text must say whole, tables whose names differ only
// by case, TIMESTAMP rows scripted from a session at one zone and run at another, values of
// 8.5 MB, a foreign key to another database beside a same-named decoy: the whole list scripted
// into one file and run by the server's client at its defaults comes back whole.
TEST_F(ScriptDatabaseTest, Issue155_EveryTypeKeyShapeAndValueComesBackWhole)
{
    struct TypeCase {
        const char* type;
        const char* value;
        const char* def;  // none where the type takes none
    };
    const TypeCase types[] = {
        {"tinyint", "-128", "-5"}, {"smallint unsigned", "65535", "3"}, {"mediumint zerofill", "42", "7"},
        {"int", "-2147483648", "-1"}, {"bigint unsigned", "18446744073709551615", "1"},
        {"decimal(20,6)", "-12345678901234.123456", "1.5"}, {"float", "3.25", "-1.5"}, {"double", "1e300", "-2.5e-10"},
        {"bit(10)", "b'1111111111'", "b'1010'"}, {"boolean", "1", "true"}, {"date", "'1000-01-01'", "'2020-02-29'"},
        {"datetime(6)", "'9999-12-31 23:59:59.999999'", "'2020-01-01 01:02:03.456789'"},
        {"timestamp(3)", "'2038-01-19 03:14:07.999'", "'2021-03-28 01:30:00.125'"},
        {"time(2)", "'-838:59:59.00'", "'12:34:56.78'"}, {"year", "1901", "2024"}, {"char(5)", "'x\\\\y'", "'a''b'"},
        {"varchar(20)", "'テ\\n\\t'", "'テスト'"}, {"binary(3)", "0x000102", "0x41FF00"}, {"varbinary(4)", "0xFF00FF", "0x41FF"},
        {"tinyblob", "0x00", "0x41FF"}, {"blob", "0xFFFE27", "'b'"}, {"mediumblob", "0x5C27", "0x41FF"},
        {"longblob", "''", "0xFF"}, {"tinytext", "'t'", "'tt'"}, {"text", "'it''s'", "'d'"},
        {"mediumtext", "'\\\\'", "'m'"}, {"longtext", "'ü'", "''"}, {"enum('a','b''c')", "'a'", "'b''c'"},
        {"set('x','y')", "'y'", "'x,y'"}, {"json", "'[1, \"b\"]'", "'{\"a\": 1}'"}, {"inet4", "'255.255.255.255'", "'1.2.3.4'"},
        {"inet6", "'2001:db8::ff00:42:8329'", "'::1'"}, {"uuid", "'00000000-0000-0000-0000-000000000001'",
                                                          "'123e4567-e89b-12d3-a456-426655440000'"},
        {"point", "point(3, 4)", "(point(1, 2))"}, {"linestring", "linestring(point(0, 0), point(1, 1))", nullptr},
        {"polygon", "polygon(linestring(point(0, 0), point(0, 1), point(1, 1), point(0, 0)))", nullptr},
        {"multipoint", "multipoint(point(1, 1), point(2, 2))", nullptr},
        {"multilinestring", "multilinestring(linestring(point(0, 0), point(2, 2)))", nullptr},
        {"multipolygon", "multipolygon(polygon(linestring(point(0, 0), point(0, 1), point(1, 1), point(0, 0))))", nullptr},
        {"geometrycollection", "geometrycollection(point(5, 5))", nullptr}, {"geometry", "point(7, 8)", "(point(0, 0))"},
    };
    QStringList columns, values;
    for (size_t i = 0; i < std::size(types); ++i) {
        const TypeCase& t = types[i];
        columns << QStringLiteral("c%1 %2%3").arg(i).arg(QString::fromUtf8(t.type),
                                                         t.def ? QStringLiteral(" default ") + QString::fromUtf8(t.def) : QString());
        values << QString::fromUtf8(t.value);
    }
    const QString source = m_database + QStringLiteral("_s");
    const QString other = m_database + QStringLiteral("_o");
    const bool archive = AdminValue(QStringLiteral("select count(*) from information_schema.engines where engine = 'ARCHIVE' "
                                                   "and support in ('YES', 'DEFAULT')"))
                         == QLatin1String("1");
    Make(other, {"create table p (id int primary key)", "insert into p values (1), (2)"});
    QStringList statements = {
        QStringLiteral("create table types (id int primary key, %1)").arg(columns.join(QStringLiteral(", "))),
        QStringLiteral("insert into types values (1, %1)").arg(values.join(QStringLiteral(", "))),
        QStringLiteral("insert into types (id) values (2)"),
        // Keys: one descending column, descending among others, an auto_increment column led
        // by a plain key only.
        "create table k_desc (id int, primary key (id desc))", "insert into k_desc values (1), (2)",
        "create table k_desc2 (a int, b int, primary key (a desc, b))",
        "create table k_auto (id int auto_increment, v int, key (id), key (v)) engine=InnoDB",
        "insert into k_auto (v) values (5), (6)",
        // Partitions with what only the server's text says: a subpartition's comment, a
        // partition's row counts.
        "create table k_part (id int, v int) partition by range (id) subpartition by hash (v) subpartitions 2 ("
        "partition p0 values less than (10) (subpartition s0 comment 'sc0', subpartition s1 comment 'sc1'), "
        "partition p1 values less than maxvalue max_rows = 100 min_rows = 2 (subpartition s2, subpartition s3))",
        "insert into k_part values (1, 1), (20, 2)",
        "create table k_list (id int) partition by list (id) (partition a values in (1) max_rows = 50 comment 'pa', "
        "partition b values in (2))",
        "create table k_compact (id int primary key) row_format=compact page_compressed=1",
        // A key to another database's table, with a table of that name here.
        "create table p (id int primary key)", "insert into p values (2)",
        QStringLiteral("create table k_other (id int primary key, pid int, constraint fk_o foreign key (pid) references %1.p (id))")
            .arg(Quoted(other)),
        "insert into k_other values (1, 1)",
        // Names that differ only by case, each with rows, an index and a view.
        "create table CaseT (a int primary key, b int, key ix_b (b))", "create table caset (x varchar(5) primary key)",
        "insert into CaseT values (1, 2)", "insert into caset values ('y')",
        "create view CaseV as select a from CaseT", "create view casev as select x from caset",
        // Times a zone would move, and values past the client's packet.
        "create table z_times (id int primary key, t timestamp(6) null, d datetime null)",
        "insert into z_times values (1, '2021-03-28 01:30:00.5', '2021-03-28 01:30:00'), (2, '1970-01-01 09:00:01', null), "
        "(3, '2038-01-19 03:14:07', '2038-01-19 03:14:07')",
        "create table z_big (id int primary key, b longblob, t longtext)",
        "insert into z_big values (1, repeat(unhex('00FF275C'), 2228224), repeat('テ''\\\\', 1782580)), (2, 0x00, 'x')",
    };
    // The databases go in any order: no key may hold the other database's table.
    const auto dropKeys = qScopeGuard([&] {
        for (const QString& db :
             {source, m_database + QStringLiteral("_c1"), m_database + QStringLiteral("_c2"), m_database + QStringLiteral("_r")})
            Admin(QStringLiteral("drop table if exists %1.k_other").arg(Quoted(db)));
    });
    if (archive)
        statements << "create table k_archive (id int auto_increment, v varchar(5), key (id)) engine=ARCHIVE"
                   << "insert into k_archive (v) values ('a'), ('b')";
    Admin(QStringLiteral("set session time_zone = '+00:00'"));
    Make(source, statements);
    if (HasFatalFailure())
        return;
    w = OpenWindow();
    // The user's session stands at one zone; the copy is made at another.
    w->ExecuteSQL(QStringLiteral("set session time_zone = '-05:00'"));
    for (const bool index : {true, false}) {
        SCOPED_TRACE(index ? "indexes in the tables' scripts" : "indexes on their own");
        G_ScriptOption.Index = index;
        const QString copy = m_database + (index ? QStringLiteral("_c1") : QStringLiteral("_c2"));
        Judge(source, copy, {QStringLiteral("--init-command=set time_zone = '+09:00'")});
        // Both tables of one name in two cases are in the list the script was made from.
        QStringList listed;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            listed << List()->topLevelItem(i)->text(0);
        for (const char* name : {"CaseT", "caset", "CaseV", "casev"})
            EXPECT_TRUE(listed.contains(QString::fromUtf8(name))) << name;
        EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(t order by id) from %1.z_times").arg(Quoted(copy))),
                  AdminValue(QStringLiteral("select group_concat(t order by id) from %1.z_times").arg(Quoted(source))));
        if (HasFailure())
            return;
    }
    // The program reads back what it writes: its own script runner, stopping at the first
    // error, on a session of its own at another zone.
    const QString byRunner = m_database + QStringLiteral("_r");
    CreateDatabase(byRunner);
    db::ConnectParams params;
    params.host = m_server.host;
    params.port = unsigned(m_server.port);
    params.socket = m_server.socket;
    params.user = m_server.user;
    params.password = m_server.password;
    params.database = byRunner;
    db::Connection session;
    session.open(params);
    session.execute(QStringLiteral("set session time_zone = '+09:00'"));
    TScriptRunner runner(&session);
    runner.SetBreakOnError(true);
    QStringList errors;
    runner.OnSpool = [&errors](TScriptSpoolKind Kind, const QString& Text) {
        if (Kind == TScriptSpoolKind::skError)
            errors << Text;
    };
    QFile file(G_ScriptOption.Path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TScriptRunResult result = runner.Run(file.readAll(), QStringLiteral("utf8mb4"), m_out.path());
    EXPECT_EQ(errors.join(u'\n').toStdString(), "");
    EXPECT_EQ(result.ErrorCount, 0);
    ExpectSame(source, byRunner);
    session.close();
}

TEST_F(ScriptDatabaseTest, Issue145_GeneratedDatabasesComeBackWhole)
{
    const testsupport::PropertyCases run("ScriptDatabaseTest.Issue145_GeneratedDatabasesComeBackWhole", 145);
    const std::vector<std::uint32_t> seeds = run.Seeds(60, 3);
    for (size_t n = 0; n < seeds.size(); ++n) {
        Make(m_database + QStringLiteral("_s%1").arg(n), Generator(seeds[n]).Make().Statements);
        if (HasFatalFailure())
            return;
    }
    w = OpenWindow();
    for (size_t n = 0; n < seeds.size(); ++n) {
        SCOPED_TRACE(seeds[n]);
        // Half the runs with the tables' indexes in their scripts, half with the indexes' own.
        G_ScriptOption.Index = seeds[n] % 2 == 0;
        Judge(m_database + QStringLiteral("_s%1").arg(n), m_database + QStringLiteral("_c%1").arg(n));
        if (HasFailure())
            return;
    }
}

// The script of each table, written in one run of many objects in any order, is that table's
// script written alone: nothing of one object's script reaches the next.
TEST_F(ScriptDatabaseTest, Issue145_ManyObjectsInAnyOrderAreEachAsScriptedAlone)
{
    const QString source = m_database + QStringLiteral("_s");
    QStringList statements = Generator(7).Make().Statements;
    statements << "create table zz_a (id int primary key) engine=InnoDB stats_sample_pages=9 stats_persistent=1"
               << "create table zz_b (id int primary key) engine=InnoDB"
               << "create table zz_c (id int primary key) engine=MyISAM";
    Make(source, statements);
    G_ScriptOption.Index = true;
    w = OpenWindow();
    const QStringList tables = Rows(QStringLiteral("select table_name from information_schema.tables where table_schema = '%1' "
                                                   "and table_type <> 'VIEW' order by table_name").arg(source));
    ASSERT_GE(tables.size(), 6);
    const auto script = [&](const QString& table) {
        QBuffer memory;
        memory.open(QIODevice::WriteOnly);
        w->OutputScript(otTable, source, table, memory, QString(), QString(), QString());
        return memory.data();
    };
    std::map<QString, QByteArray> alone;
    for (const QString& t : tables)
        alone[t] = script(t);

    std::vector<QStringList> orders{tables};
    orders.emplace_back(tables.rbegin(), tables.rend());
    std::mt19937 random(145);
    for (int i = 0; i < 3; ++i) {
        QStringList shuffled = tables;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        orders.push_back(shuffled);
    }
    for (const QStringList& order : orders) {
        SCOPED_TRACE(order.join(u' ').toStdString());
        QList<TObjectScriptArgs> objects;
        for (const QString& t : order) {
            TObjectScriptArgs a;
            a.ObjectType = otTable;
            a.Database = source;
            a.ObjectName = t;
            objects << a;
        }
        const auto prepared = PrepareObjectScripts(*w, objects);
        for (const QString& t : order) {
            const QByteArray text = script(t);
            EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2).toStdString(),
                      QString::fromUtf16(reinterpret_cast<const char16_t*>(alone[t].constData()), alone[t].size() / 2).toStdString())
                << t.toStdString();
        }
    }
}

// A database of compound objects, each made as a user makes it on the second session, some
// under their own sql_mode and collation.
class CompoundGenerator {
public:
    explicit CompoundGenerator(std::uint32_t Seed) : m_random(Seed) {}

    QStringList Make()
    {
        QStringList s;
        s << "create table t_main (id int primary key, v varchar(200) not null default '', n bigint not null default 0)"
          << "create table t_log (id int auto_increment primary key, msg varchar(300))";
        for (int k = 1; k <= 3; ++k)
            s << QStringLiteral("insert into t_main values (%1, 'r;%1', %2)").arg(k).arg(Pick(50));
        // Labels, a handler, a cursor, ";" in strings, comments and a quoted name.
        const int procedures = 1 + Pick(2);
        for (int p = 0; p < procedures; ++p)
            Contexted(s, Mode(), QString(),
                      QStringLiteral("create procedure p_cur%1(out total bigint)\n"
                                     "begin\n"
                                     "  declare done int default 0;\n"
                                     "  declare x bigint;\n"
                                     "  declare cur cursor for select n from t_main order by id;\n"
                                     "  declare continue handler for not found set done = 1;\n"
                                     "  set total = %2; -- a comment; with a semicolon\n"
                                     "  open cur;\n"
                                     "  lbl%1: loop\n"
                                     "    fetch cur into x;\n"
                                     "    if done then leave lbl%1; end if;\n"
                                     "    set total = total * 3 + x; /* ; inside; */\n"
                                     "  end loop lbl%1;\n"
                                     "  close cur;\n"
                                     "  insert into t_log (msg) values (concat('p%1; \"q\" `b`', ';', total));\n"
                                     "end")
                          .arg(p)
                          .arg(Pick(9)));
        Contexted(s, QStringLiteral("PIPES_AS_CONCAT"), QString(),
                  "create function f_cat(a varchar(10)) returns varchar(40) deterministic return a || ';x'");
        Contexted(s, QStringLiteral("ANSI_QUOTES"), QString(),
                  "create function f_ansi() returns varchar(40) begin declare c int; select count(*) into c from \"t_main\"; "
                  "return concat('n;', c); end");
        Contexted(s, QStringLiteral("ORACLE"), QString(),
                  "create procedure p_ora(a int) as begin insert into t_log (msg) values ('ora;' || a); end");
        Contexted(s, QString(), QStringLiteral("latin1_swedish_ci"), "create function f_coll() returns varchar(64) return collation('a')");
        Contexted(s, QString(), QStringLiteral("utf8mb4_unicode_ci"),
                  "create view v_coll as select id, collation('x') as c, 'a;b' as s from t_main");
        // Several triggers on one event, with and without clauses, in any creation order; what
        // each does depends on the order they run in.
        QStringList made;
        const int triggers = 3 + Pick(3);
        for (int k = 0; k < triggers; ++k) {
            const QString name = QStringLiteral("tr_bi%1").arg(k);
            QString clause;
            if (!made.isEmpty() && Pick(3) > 0)
                clause = (Pick(2) ? QStringLiteral(" follows ") : QStringLiteral(" precedes ")) + made[size_t(Pick(int(made.size())))];
            const QString body = Pick(2) ? QStringLiteral("set new.n = new.n * 3 + %1").arg(k)
                                         : QStringLiteral("begin\n  -- step %1; of the order\n  declare d int default %1;\n"
                                                          "  set new.n = new.n * 3 + d;\n  set new.v = concat(new.v, ';%1');\nend")
                                               .arg(k);
            Contexted(s, Pick(3) == 0 ? QStringLiteral("TRADITIONAL") : Mode(), QString(),
                      QStringLiteral("create trigger %1 before insert on t_main for each row%2 %3").arg(name, clause, body));
            made << name;
        }
        s << "create trigger tr_ai0 after insert on t_main for each row insert into t_log (msg) values (concat('ai0;', new.id))";
        s << "create trigger tr_ai1 after insert on t_main for each row precedes tr_ai0 begin insert into t_log (msg) values "
             "(concat('ai1;', new.id)); end";
        Contexted(s, QStringLiteral("PIPES_AS_CONCAT"), QString(),
                  "create trigger tr_bu before update on t_main for each row set new.v = new.v || '|u'");
        s << "create event ev_skipped on schedule every 1 day disable do insert into t_log (msg) values ('ev')";
        return s;
    }

    /// What the judge calls on each copy, after the rows were compared: each statement's rows.
    static QStringList Calls()
    {
        return {"call p_cur0(@t)", "select @t", "select f_cat('q')", "select f_ansi()", "call p_ora(5)", "select f_coll()",
                "select * from v_coll order by id", "insert into t_main (id, v, n) values (1000, 'z', 1)",
                "update t_main set v = 'w' where id = 1", "select * from t_main order by id",
                "select msg from t_log order by id"};
    }

private:
    int Pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }
    QString Mode()
    {
        const char* const modes[] = {"", "PIPES_AS_CONCAT", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES", "TRADITIONAL"};
        return QString::fromLatin1(modes[Pick(4)]);
    }
    // Sql made under Mode (none: the session's) and with Collation as the connection's.
    static void Contexted(QStringList& S, const QString& Mode, const QString& Collation, const QString& Sql)
    {
        S << "set @vl_m = @@sql_mode, @vl_c = @@character_set_client, @vl_k = @@collation_connection";
        if (!Collation.isEmpty())
            S << QStringLiteral("set character_set_client = '%1', collation_connection = '%2'")
                     .arg(Collation.section(u'_', 0, 0), Collation);
        if (!Mode.isNull())
            S << QStringLiteral("set sql_mode = '%1'").arg(Mode);
        S << Sql << "set sql_mode = @vl_m, character_set_client = @vl_c, collation_connection = @vl_k";
    }

    std::mt19937 m_random;
};

class ScriptCompoundTest : public ScriptDatabaseTest {
protected:
    /// What the server holds of Database's views, routines and triggers beside Held: each
    /// one's recorded context, SHOW CREATE of views and routines, and each trigger's action
    /// order.
    std::map<QString, QString> HeldCompound(const QString& Database)
    {
        std::map<QString, QString> held = Held(Database);
        const QString q = Quoted(Database);
        const auto neutral = [&](QString text) { return text.replace(q + u'.', QStringLiteral("`DB`.")); };
        for (const QString& row : Rows(QStringLiteral("select routine_type, routine_name from information_schema.routines "
                                                      "where routine_schema = '%1'").arg(Database)))
            held[row + QStringLiteral(" show")] =
                neutral(Rows(QStringLiteral("show create %1 %2.%3").arg(row.section(u'|', 0, 0), q, Quoted(row.section(u'|', 1)))).value(0));
        for (const QString& row : Rows(QStringLiteral("select table_name from information_schema.views where table_schema = '%1'").arg(Database)))
            held[row + QStringLiteral(" show")] = neutral(Rows(QStringLiteral("show create view %1.%2").arg(q, Quoted(row))).value(0));
        for (const QString& row : Rows(QStringLiteral("select trigger_name, action_order, sql_mode, character_set_client, "
                                                      "collation_connection, definer from information_schema.triggers "
                                                      "where trigger_schema = '%1'").arg(Database)))
            held[row.section(u'|', 0, 0) + QStringLiteral(" context")] = row;
        return held;
    }

    /// The rows of each of the calls on Database, run on the second session.
    QStringList Results(const QString& Database)
    {
        QStringList out;
        Admin(QStringLiteral("use ") + Quoted(Database));
        for (const QString& sql : CompoundGenerator::Calls()) {
            if (sql.startsWith(QLatin1String("select")))
                out << sql + QStringLiteral(" → ") + Rows(sql).join(QStringLiteral(" / "));
            else
                Admin(sql);
        }
        Admin(QStringLiteral("use ") + Quoted(m_database));
        return out;
    }

    /// The program's own script runner on a session of the test's, at another time zone, stopping
    /// at the first error: the errors it reported.
    QString RunByRunner(const QStringList& Files, const QString& Database)
    {
        db::Connection session;
        db::ConnectParams p;
        p.socket = m_server.socket;
        p.user = m_server.user;
        p.password = m_server.password;
        p.database = Database;
        session.open(p);
        session.execute(QStringLiteral("set time_zone = '+09:30'"));
        TScriptRunner runner(&session);
        runner.SetBreakOnError(true);
        QString errors;
        runner.OnSpool = [&](TScriptSpoolKind Kind, const QString& Text) {
            if (Kind == TScriptSpoolKind::skError)
                errors += Text + u'\n';
        };
        for (const QString& path : Files) {
            TScriptFile file;
            if (LoadScriptFile(path, GetTextEncoding(), file) != TScriptFileState::sfOk)
                return QStringLiteral("cannot read ") + path;
            const TScriptRunResult r = runner.Run(file.Bytes, file.Charset, QFileInfo(path).absolutePath());
            if (r.ErrorCount > 0)
                return path + QStringLiteral(": ") + errors;
        }
        return errors;
    }

    // The files of a run of one file an object, in the order a user runs them: tables, routines,
    // views, then the triggers in their action order (the server keeps no FOLLOWS or PRECEDES
    // of theirs to write).
    QStringList ObjectFilesInOrder(const QString& Folder, const QString& Source)
    {
        QStringList names;
        names << Rows(QStringLiteral("select table_name from information_schema.tables where table_schema = '%1' and "
                                     "table_type <> 'VIEW' order by table_name").arg(Source))
              << Rows(QStringLiteral("select routine_name from information_schema.routines where routine_schema = '%1' "
                                     "order by routine_name").arg(Source))
              << Rows(QStringLiteral("select table_name from information_schema.views where table_schema = '%1' "
                                     "order by table_name").arg(Source))
              << Rows(QStringLiteral("select trigger_name from information_schema.triggers where trigger_schema = '%1' "
                                     "order by event_object_table, action_timing, event_manipulation, action_order").arg(Source));
        QStringList files;
        for (const QString& name : names)
            files << QDir(Folder).filePath(name + QStringLiteral(".SQL"));
        return files;
    }
};

// Compound routines and triggers, objects of their own sql_mode and collation and several
// triggers on one event, scripted through the list in one file and in one file each, come
// back whole when run by the server's client (no --force) and by the program's own runner.
TEST_F(ScriptCompoundTest, Issue155_CompoundObjectsComeBackWholeByClientAndRunner)
{
    const testsupport::PropertyCases run("ScriptCompoundTest.Issue155_CompoundObjectsComeBackWholeByClientAndRunner", 155);
    const std::vector<std::uint32_t> seeds = run.Seeds(40, 2);
    for (size_t n = 0; n < seeds.size(); ++n) {
        Make(m_database + QStringLiteral("_s%1").arg(n), CompoundGenerator(seeds[n]).Make());
        if (HasFatalFailure())
            return;
    }
    w = OpenWindow();
    for (size_t n = 0; n < seeds.size(); ++n) {
        SCOPED_TRACE(seeds[n]);
        const QString source = m_database + QStringLiteral("_s%1").arg(n);
        const std::map<QString, QString> held = HeldCompound(source);
        const QString leftOut = QStringLiteral("スクリプトが出力されました。\nスクリプトに含まれないオブジェクトがあります:\n")
                                + source + QStringLiteral(": EVENT 1 件");
        // One file.
        G_ScriptOption.OneScript = true;
        G_ScriptOption.Path = m_out.filePath(QStringLiteral("one%1.sql").arg(n));
        EXPECT_EQ(ScriptWholeList(source), QStringList{leftOut});
        const QString one = G_ScriptOption.Path;
        // One file an object.
        const QString folder = m_out.filePath(QStringLiteral("each%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(folder));
        G_ScriptOption.OneScript = false;
        G_ScriptOption.Path = folder + u'/';
        EXPECT_EQ(ScriptWholeList(source), QStringList{leftOut});
        const QStringList each = ObjectFilesInOrder(folder, source);

        const QStringList expected = Results(source);
        const struct {
            const char* name;
            bool runner;
            bool oneFile;
        } ways[] = {{"client, one file", false, true}, {"runner, one file", true, true},
                    {"client, a file each", false, false}, {"runner, a file each", true, false}};
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            const QString copy = m_database + QStringLiteral("_c%1_%2").arg(n).arg(int(&way - ways));
            CreateDatabase(copy);
            const QStringList files = way.oneFile ? QStringList{one} : each;
            QString failure;
            if (way.runner) {
                failure = RunByRunner(files, copy);
            } else {
                for (const QString& f : files)
                    if (failure.isEmpty())
                        failure = testsupport::RunClientScript(m_server, f, copy, {QStringLiteral("--comments")});
            }
            EXPECT_EQ(failure.toStdString(), "");
            Compare(held, HeldCompound(copy));
            EXPECT_EQ(Results(copy), expected);
            if (HasFailure()) {
                QFile f(one);
                if (f.open(QIODevice::ReadOnly))
                    std::printf("%s\n", f.readAll().constData());
                return;
            }
        }
    }
}

}  // namespace
