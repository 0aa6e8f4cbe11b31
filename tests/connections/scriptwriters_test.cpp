// The script writers of the table, index, constraint and trigger classes over a fixture of every
// kind the catalog tells apart: each object's text is the golden file's, written one object at a
// time and after the writers were readied for the whole selection (one catalog read a schema).
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "editors/common/servertext.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"

#include <QBuffer>
#include <QFile>

namespace {

class ScriptWritersTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        TfrmIndex::Register();
        TfrmConst::Register();
        TfrmTrigger::Register();
        G_ScriptOption = TScriptOption();
        // Every name with its schema: the prefix is part of what is compared.
        G_ScriptOption.Owner = 0;
        m_shop = m_database + QStringLiteral("_shop");
        CreateDatabase(m_shop);
    }

    void Fixture()
    {
        Admin(QStringLiteral("use ") + Quoted(m_shop));
        Admin(QStringLiteral(
            "create table orders (id int not null auto_increment comment 'key', code varchar(10) not null, "
            "qty int default 1, note varchar(20) default 'n''x', body text, price decimal(8,2) unsigned, "
            "doubled int as (qty * 2) virtual, hidden_c int invisible, doc json, made timestamp default current_timestamp, "
            "primary key (id), constraint uq_code unique (code), constraint ck_qty check (qty >= 0)) "
            "comment 'the orders'"));
        Admin(QStringLiteral("create index ix_a on orders (qty)"));
        Admin(QStringLiteral("create index ix_multi on orders (qty desc, note(5)) comment 'two parts'"));
        Admin(QStringLiteral("create fulltext index ft_body on orders (body)"));
        Admin(QStringLiteral("create unique index ux_note using btree on orders (note)"));
        Admin(QStringLiteral("create table `Odd Name` (`a b` int not null, `c``d` varchar(3), g point not null, "
                             "primary key (`a b`), spatial index sp_g (g)) engine=MyISAM"));
        Admin(QStringLiteral("create table stats (a int primary key) engine=InnoDB stats_persistent=1 row_format=dynamic "
                             "comment 'persistent'"));
        Admin(QStringLiteral("create table parts (id int not null, made date not null, primary key (id, made)) "
                             "partition by range (year(made)) (partition p0 values less than (2000) comment 'old', "
                             "partition p1 values less than maxvalue)"));
        Admin(QStringLiteral("create table items (id int primary key, order_id int, constraint fk_order foreign key "
                             "(order_id) references orders (id) on delete cascade)"));
        Admin(QStringLiteral("create table mem (k int, v int, key ix_k using hash (k), key ix_v using btree (v)) "
                             "engine=MEMORY"));
        Admin(QStringLiteral("create trigger tr_a before insert on orders for each row set new.note = 'a'"));
        Admin(QStringLiteral("create trigger tr_b before insert on orders for each row follows tr_a\n"
                             "begin\n  set new.note = concat(new.note, 'b');\n\n  set new.qty = 1;\nend"));
        Admin(QStringLiteral("create trigger tr_c before insert on orders for each row precedes tr_a set new.code = 'c'"));
        Admin(QStringLiteral("create trigger tr_u after update on items for each row set @x = old.id"));
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }

    /// The objects, as the connection window's list names them.
    QList<TObjectScriptArgs> Objects() const
    {
        QList<TObjectScriptArgs> list;
        const auto add = [&](int type, const char* name, const char* table = "") {
            TObjectScriptArgs a;
            a.ObjectType = type;
            a.Database = m_shop;
            a.ObjectName = QString::fromUtf8(name);
            a.TableName = QString::fromUtf8(table);
            list << a;
        };
        add(otTable, "orders");
        add(otTable, "stats");
        add(otTable, "Odd Name");
        add(otTable, "parts");
        add(otTable, "items");
        add(otTable, "mem");
        for (const char* index : {"ix_a", "ix_multi", "ft_body", "ux_note"})
            add(otIndex, index, "orders");
        add(otIndex, "sp_g", "Odd Name");
        add(otIndex, "ix_k", "mem");
        add(otIndex, "ix_v", "mem");
        add(otIndex, "fk_order", "items");
        for (const char* constraint : {"PRIMARY", "uq_code", "ck_qty"})
            add(otConstraint, constraint, "orders");
        add(otConstraint, "PRIMARY", "Odd Name");
        add(otConstraint, "fk_order", "items");
        for (const char* trigger : {"tr_a", "tr_b", "tr_c", "tr_u"})
            add(otTrigger, trigger);
        return list;
    }

    /// Every object's script, each after a line naming it; the tables again with their indexes
    /// and again with their storage options.
    QString Scripts(TfrmObject& Owner)
    {
        QString out;
        for (const int pass : {0, 1, 2}) {
            const bool index = pass == 1;
            G_ScriptOption.Index = index;
            G_ScriptOption.Storage = pass == 2;
            for (const TObjectScriptArgs& a : Objects()) {
                if (pass > 0 && a.ObjectType != otTable)
                    continue;
                QBuffer buffer;
                buffer.open(QIODevice::ReadWrite);
                Owner.OutputScript(a.ObjectType, a.Database, a.ObjectName, buffer, QString(), QString(), a.TableName);
                const QByteArray bytes = buffer.data();
                out += QStringLiteral("== %1 %2%3\n")
                           .arg(a.ObjectType)
                           .arg(a.ObjectName, pass == 1 ? QStringLiteral(" +index") : pass == 2 ? QStringLiteral(" +storage") : QString());
                out += QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
            }
        }
        G_ScriptOption.Index = false;
        G_ScriptOption.Storage = false;
        // The scratch schema's name changes from run to run.
        return out.replace(m_shop, QStringLiteral("SHOP"));
    }

    QString m_shop;
};

QString GoldenPath()
{
    return QStringLiteral(VLM_FIXTURES_DIR "/scriptwriters.golden");
}

}  // namespace

TEST_F(ScriptWritersTest, Issue58_WritersGiveTheGoldenTextsWithAndWithoutTheirPreparers)
{
    Fixture();
    TfrmObject* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // The statements the window's session sends for the scripts (the preparers' reads included).
    const auto selects = [&] {
        const auto ds = w->dbsMain().openDataSet(QStringLiteral("show session status like 'Com_select'"));
        ds->fetchAll();
        return ds->value(0, 1).toLongLong();
    };
    qint64 before = selects();
    const QString single = Scripts(*w);
    const qint64 singleReads = selects() - before;
    QString prepared;
    before = selects();
    {
        const auto held = PrepareObjectScripts(*w, Objects());
        prepared = Scripts(*w);
    }
    const qint64 preparedReads = selects() - before;
    // One read a schema and query in place of one an object: what is left is the storage
    // frame's own statements of each table.
    EXPECT_LT(preparedReads * 3, singleReads) << preparedReads << " of " << singleReads;

    QFile golden(GoldenPath());
    if (qEnvironmentVariableIsSet("VLM_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(single.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << GoldenPath().toStdString();
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
    for (const bool isPrepared : {false, true}) {
        SCOPED_TRACE(isPrepared ? "prepared" : "one by one");
        const QString& text = isPrepared ? prepared : single;
        const QStringList actual = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
            ASSERT_EQ(actual.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
    }
}

// The holders of a run end in the order their vector frees them, the first made first: every
// later read must still find only live prefetches.
TEST_F(ScriptWritersTest, Issue58_PrefetchesEndingInAnyOrderLeaveNoneBehind)
{
    Fixture();
    TfrmObject* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    db::Connection& con = w->dbsMain();
    const QString sql = TfrmTrigger::TriggerQuery();
    const QList<TCatalogQuery> queries{{sql, {QStringLiteral("trigger_name")}}};
    auto first = std::make_unique<TCatalogPrefetch>(con, queries, QStringList{m_shop});
    auto second = std::make_unique<TCatalogPrefetch>(con, queries, QStringList{m_shop});
    EXPECT_EQ(ReadWholeCatalogRows(con, sql, {m_shop, QStringLiteral("tr_a")}).size(), 1u);
    first.reset();
    second.reset();
    Admin(QStringLiteral("drop trigger %1.tr_a").arg(Quoted(m_shop)));
    // Read from the server again: the trigger is gone.
    EXPECT_TRUE(ReadWholeCatalogRows(con, sql, {m_shop, QStringLiteral("tr_a")}).empty());
}

// A window's reads asked in one call are answered from memory while the prefetch lives: per
// key for a read of every key of one table, as read for the others; a read that failed in the
// call fails again where the window reads it; a run's prefetch keeps answering inside it.
TEST_F(ScriptWritersTest, Issue111_WindowReadsInOneCallAnsweredFromMemory)
{
    Fixture();
    TfrmObject* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    db::Connection& con = w->dbsMain();
    const TTableQueries q = TableQueries(w->DBVerEx(), false, true);
    const QString missing = QStringLiteral("show create table ") + Quoted(m_shop) + QStringLiteral(".no_such_table");
    const QString after = QStringLiteral("select 'after the failure'");
    const QStringList orders{m_shop, QStringLiteral("orders")};
    QList<TCatalogRead> reads = TableDefinitionReads(q, m_shop, QStringLiteral("orders"));
    reads.append(TCatalogRead{{missing, {}}, {}});
    reads.append(TCatalogRead{{after, {}}, {}});
    auto facts = std::make_unique<TCatalogPrefetch>(con, reads);
    Admin(QStringLiteral("drop table %1.items").arg(Quoted(m_shop)));
    Admin(QStringLiteral("drop table %1.orders").arg(Quoted(m_shop)));
    EXPECT_EQ(ReadWholeCatalogRows(con, q.Table, orders), (std::vector<QStringList>{{QStringLiteral("the orders")}}));
    EXPECT_EQ(ReadWholeCatalogRows(con, q.UniqueColumns, orders + QStringList{QStringLiteral("uq_code")}),
              (std::vector<QStringList>{{QStringLiteral("code"), QStringLiteral("A")}}));
    EXPECT_EQ(ReadWholeCatalogRows(con, q.IndexColumns, orders + QStringList{m_shop, QStringLiteral("ix_multi")}),
              (std::vector<QStringList>{{QStringLiteral("qty"), QStringLiteral("D")}, {QStringLiteral("note"), QStringLiteral("A")}}));
    EXPECT_TRUE(ReadWholeCatalogRows(con, q.IndexColumns, orders + QStringList{m_shop, QStringLiteral("no_such_index")}).empty());
    EXPECT_THROW(ReadWholeCatalogRows(con, missing), db::DatabaseError);
    EXPECT_EQ(ReadWholeCatalogRows(con, after), (std::vector<QStringList>{{QStringLiteral("after the failure")}}));
    facts.reset();
    EXPECT_TRUE(ReadWholeCatalogRows(con, q.Table, orders).empty());

    // Inside a run's prefetch, the window sends nothing of its own: the run answers.
    const QList<TCatalogQuery> run{{q.Const3, {QStringLiteral("event_object_table")}}};
    TCatalogPrefetch outer(con, run, QStringList{m_shop});
    Admin(QStringLiteral("create table %1.late (id int)").arg(Quoted(m_shop)));
    TCatalogPrefetch inner(con, TableDefinitionReads(q, m_shop, QStringLiteral("late")));
    Admin(QStringLiteral("drop table %1.late").arg(Quoted(m_shop)));
    EXPECT_TRUE(ReadWholeCatalogRows(con, q.Column, {m_shop, QStringLiteral("late")}).empty());
}
