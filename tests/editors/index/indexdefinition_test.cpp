// The index and constraint statements for each server generation, compared as whole texts.
#include "editors/index/constdefinition.h"
#include "editors/index/indexdefinition.h"

#include <gtest/gtest.h>

namespace {

const TIndexServer C_MARIA{507, 50799, false};
const TIndexServer C_MYSQL80{800, 80035, false};
const TIndexServer C_TIDB{800, 80011, true};

std::string Text(const QStringList& Lines)
{
    return Lines.join(QLatin1Char('\n')).toStdString();
}

TIndexDef Normal()
{
    TIndexDef d;
    d.Schema = QStringLiteral("s");
    d.Table = QStringLiteral("order");
    d.Name = QStringLiteral("a-b");
    d.Unique = true;
    d.Parts = {{QStringLiteral("name"), 10, false}, {QStringLiteral("a b"), 0, true}};
    d.Comment = QStringLiteral("it's");
    return d;
}

TEST(Issue40IndexScript, CreateByServerGeneration)
{
    TIndexDef d = Normal();
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QStringLiteral("s."), C_MYSQL80)),
              "create unique index `a-b`\non s.`order`\n(`name`(10), `a b` desc)\nusing btree\ncomment 'it''s'\nvisible\n;");
    // Below 8.0 and on TiDB the parts are a plain list: no " desc", no visibility.
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), C_MARIA)),
              "create unique index `a-b`\non `order`\n(`name`(10), `a b`)\nusing btree\ncomment 'it''s'\n;");
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), C_TIDB)),
              "create unique index `a-b`\non `order`\n(`name`(10), `a b`)\nusing btree\ncomment 'it''s'\nvisible\n;");
    d.Hash = true;
    d.Visible = false;
    d.Comment.clear();
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), C_MYSQL80)),
              "create unique index `a-b`\non `order`\n(`name`(10), `a b`)\nusing hash\ninvisible\n;");
}

TEST(Issue40IndexScript, FunctionalFulltextSpatialAndDrop)
{
    TIndexDef d;
    d.Table = QStringLiteral("t");
    d.Name = QStringLiteral("f");
    d.Kind = ikFunctional;
    d.Unique = true;
    d.Expressions = {QStringLiteral("  (a + 1),"), QString(), QStringLiteral("(lower(b)) desc"), QStringLiteral("c ")};
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), C_MYSQL80)),
              "create unique index f\non t\n((a + 1),(lower(b)) desc, c)\nvisible\n;");
    d.Kind = ikFulltext;
    d.Parts = {{QStringLiteral("body"), 0, true}};
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), C_MYSQL80)), "create fulltext index f\non t\n(body)\nvisible\n;");
    d.Kind = ikSpatial;
    d.Parts = {{QStringLiteral("geo"), 0, false}};
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), C_MARIA)), "create spatial index f\non t\n(geo)\n;");
    EXPECT_EQ(Text(BuildIndexDropScript(Normal(), QStringLiteral("s."))), "drop index `a-b` on s.`order`");
}

TEST(Issue40IndexScript, ChangeIsOneAlterTable)
{
    TIndexDef old = Normal();
    TIndexDef d = Normal();
    d.Parts.pop_back();
    EXPECT_EQ(Text(BuildIndexChangeScript(old, d, QString(), C_MYSQL80)),
              "alter table `order`\ndrop index `a-b`,\nadd unique index `a-b`\n(`name`(10))\nusing btree\n"
              "comment 'it''s'\nvisible\n;");
}

TConstDef Key(TConstKind Kind)
{
    TConstDef d;
    d.Table = QStringLiteral("order");
    d.Name = Kind == ckPrimary ? QStringLiteral("PRIMARY") : QStringLiteral("a b");
    d.Kind = Kind;
    d.Columns = {{QStringLiteral("order"), false}, {QStringLiteral("id"), true}};
    return d;
}

TConstDef Foreign()
{
    TConstDef d;
    d.Table = QStringLiteral("order");
    d.Name = QStringLiteral("order");
    d.Kind = ckForeign;
    d.FkColumns = {QStringLiteral("a b"), QStringLiteral("c")};
    d.RefTable = QStringLiteral("parent x");
    d.RefColumns = {QStringLiteral("id"), QStringLiteral("key")};
    d.OnDelete = crCascade;
    d.OnUpdate = crSetNull;
    return d;
}

TEST(Issue40ConstScript, CreateEveryTypeWithQuotedNames)
{
    EXPECT_EQ(Text(BuildConstCreateScript(Key(ckPrimary), QStringLiteral("s."), QString())),
              "alter table s.`order` add constraint \nprimary key using btree\n (`order`, id desc)\n;");
    TConstDef u = Key(ckUnique);
    u.Hash = true;
    EXPECT_EQ(Text(BuildConstCreateScript(u, QString(), QString())),
              "alter table `order` add constraint \nunique `a b` using hash\n (`order`, id desc)\n;");
    EXPECT_EQ(Text(BuildConstCreateScript(Foreign(), QString(), QStringLiteral("r."))),
              "alter table `order` add constraint \n`order` foreign key (`a b`, c) references r.`parent x`(id, `key`)"
              " on delete cascade on update set null\n;");
    TConstDef c;
    c.Table = QStringLiteral("t");
    c.Name = QStringLiteral("chk");
    c.Kind = ckCheck;
    c.CheckClause = QStringLiteral("a > 0\r\nand b < 'x'");
    EXPECT_EQ(Text(BuildConstCreateScript(c, QString(), QString())),
              "alter table t add constraint \nchk check (a > 0 and b < 'x')\n;");
    c.Enforced = false;
    EXPECT_EQ(Text(BuildConstCreateScript(c, QString(), QString())),
              "alter table t add constraint \nchk check (a > 0 and b < 'x')\n not enforced\n;");
}

TEST(Issue40ConstScript, DropAndEnforceByVersion)
{
    TConstDef check;
    check.Table = QStringLiteral("t");
    check.Name = QStringLiteral("c-1");
    check.Kind = ckCheck;
    struct Case {
        const char* name;
        TConstDef def;
        int ver;
        const char* drop;
        bool maria = false;
    };
    const Case cases[] = {
        {"primary 5.7", Key(ckPrimary), 50799, "alter table `order` drop primary key\n;"},
        // MariaDB reads as 5.7 but drops a check constraint in its own form.
        {"check MariaDB", check, 50799, "alter table t drop constraint `c-1`\n;", true},
        {"foreign MariaDB", Foreign(), 50799, "alter table `order` drop foreign key `order`\n;", true},
        {"unique MariaDB", Key(ckUnique), 50799, "alter table `order` drop index `a b`\n;", true},
        {"primary 8.0.19", Key(ckPrimary), 80019, "alter table `order` drop primary key\n;"},
        {"unique 5.7", Key(ckUnique), 50799, "alter table `order` drop index `a b`\n;"},
        {"foreign 8.0.16", Foreign(), 80016, "alter table `order` drop foreign key `order`\n;"},
        {"check 8.0.16", check, 80016, "alter table t drop check `c-1`\n;"},
        {"check 8.0.18", check, 80018, "alter table t drop check `c-1`\n;"},
        {"check 8.0.19", check, 80019, "alter table t drop constraint `c-1`\n;"},
        {"foreign 8.0.19", Foreign(), 80019, "alter table `order` drop constraint `order`\n;"},
        {"unique 8.0.19", Key(ckUnique), 80019, "alter table `order` drop constraint `a b`\n;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(BuildConstDropScript(c.def, QString(), c.ver, c.maria)), std::string(c.drop));
    }
    EXPECT_EQ(Text(BuildConstEnforceScript(check, QString(), 80019)), "alter table t alter constraint `c-1`\n enforced\n;");
    check.Enforced = false;
    EXPECT_EQ(Text(BuildConstEnforceScript(check, QString(), 80030)),
              "alter table t alter constraint `c-1`\n not enforced\n;");
    // 8.0.16 to 8.0.18 have no ALTER CONSTRAINT: nothing is written, the window hides the box.
    EXPECT_TRUE(BuildConstEnforceScript(check, QString(), 80018).isEmpty());
}

TEST(Issue40ConstScript, ChangeInOneStatementButForeignKeyOfSameName)
{
    TConstDef u = Key(ckUnique);
    TConstDef nu = u;
    nu.Columns.pop_back();
    TConstChangeContext context;
    context.DBVerEx = 50799;
    const TConstChange ch = BuildConstChangeScript(u, nu, QString(), QString(), context);
    EXPECT_FALSE(ch.TwoSteps);
    EXPECT_EQ(Text(ch.Script), "alter table `order`\ndrop index `a b`,\nadd constraint unique `a b` using btree\n (`order`)\n;");
    TConstDef check;
    check.Table = QStringLiteral("t");
    check.Name = QStringLiteral("c");
    check.Kind = ckCheck;
    check.CheckClause = QStringLiteral("a > 0");
    TConstDef nc = check;
    nc.CheckClause = QStringLiteral("a > 1");
    context.MariaDB = true;
    EXPECT_EQ(Text(BuildConstChangeScript(check, nc, QString(), QString(), context).Script),
              "alter table t\ndrop constraint c,\nadd constraint c check (a > 1)\n;");
}

TEST(Issue133ConstScript, ForeignKeyOfSameNameGoesThroughAnInterimName)
{
    TConstDef f = Foreign();
    TConstDef nf = f;
    nf.OnUpdate = crNone;
    TConstChangeContext context;
    context.DBVerEx = 50799;
    context.OldIndexExists = true;
    context.TempName = QStringLiteral("order_vlm1");
    // Same columns: the index serving the old key serves the new one.
    TConstChange fc = BuildConstChangeScript(f, nf, QString(), QStringLiteral("r."), context);
    EXPECT_TRUE(fc.TwoSteps);
    EXPECT_EQ(Text(fc.Script),
              "alter table `order` drop foreign key `order`, add constraint order_vlm1 foreign key (`a b`, c) references "
              "r.`parent x`(id, `key`) on delete cascade\n;\n"
              "alter table `order` drop foreign key order_vlm1, add constraint `order` foreign key (`a b`, c) references "
              "r.`parent x`(id, `key`) on delete cascade\n;");
    // Other columns: the index under the key's name follows them, unless another serves them.
    nf.FkColumns = {QStringLiteral("d"), QStringLiteral("c")};
    fc = BuildConstChangeScript(f, nf, QString(), QStringLiteral("r."), context);
    EXPECT_EQ(fc.Script.first().toStdString(),
              "alter table `order` drop foreign key `order`, drop index `order`, add index `order` (d, c), "
              "add constraint order_vlm1 foreign key (d, c) references r.`parent x`(id, `key`) on delete cascade");
    context.NewColumnsIndexed = true;
    context.OldIndexExists = false;
    fc = BuildConstChangeScript(f, nf, QString(), QStringLiteral("r."), context);
    EXPECT_EQ(fc.Script.first().toStdString(),
              "alter table `order` drop foreign key `order`, add constraint order_vlm1 foreign key (d, c) references "
              "r.`parent x`(id, `key`) on delete cascade");
}

// What SHOW CREATE TABLE writes after an index's key parts and the catalog lacks: the storage type
// given, KEY_BLOCK_SIZE, and any other option as written; the comment and the ignored mark are the
// catalog's. Names in backticks or (ANSI_QUOTES) double quotes; a quoted ")" or "," is no end.
TEST(Issue143IndexShownOptions, WhatOnlyTheServersTextHolds)
{
    const QString table = QStringLiteral(
        "CREATE TABLE `t1` (\n"
        "  `id` int(11) NOT NULL,\n"
        "  PRIMARY KEY (`id`) USING BTREE,\n"
        "  UNIQUE KEY `u_hash` (`c`) USING HASH COMMENT 'it''s ), KEY_BLOCK_SIZE=4',\n"
        "  KEY `k_desc` (`a` DESC,`b`(10)),\n"
        "  KEY `k_kbs` (`a`) KEY_BLOCK_SIZE=8 IGNORED,\n"
        "  KEY \"k(q\" (`a`) COMMENT 'x' `engine_attr`='v',\n"
        "  FULLTEXT KEY `ft` (`t`) /*!50100 WITH PARSER `ngram` */ ,\n"
        "  CONSTRAINT `chk_e` CHECK (`e` < 10)\n"
        ") ENGINE=InnoDB");
    struct Case {
        const char* Name;
        bool Storage;
        int KeyBlockSize;
        const char* Other;
        const char* AllButStorage;
    } cases[] = {
        {"PRIMARY", true, 0, "", ""},
        {"u_hash", true, 0, "", "COMMENT 'it''s ), KEY_BLOCK_SIZE=4'"},
        {"k_desc", false, 0, "", ""},
        {"k_kbs", false, 8, "", "KEY_BLOCK_SIZE=8 IGNORED"},
        {"k(q", false, 0, "`engine_attr`='v'", "COMMENT 'x' `engine_attr`='v'"},
        {"ft", false, 0, "WITH PARSER `ngram`", "WITH PARSER `ngram`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TIndexShownOptions> shown = IndexShownOptions(table, QString::fromUtf8(c.Name));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->Storage, c.Storage);
        EXPECT_EQ(shown->KeyBlockSize, c.KeyBlockSize);
        EXPECT_EQ(shown->Other.toStdString(), c.Other);
        EXPECT_EQ(shown->AllButStorage.toStdString(), c.AllButStorage);
    }
    EXPECT_FALSE(IndexShownOptions(table, QStringLiteral("chk_e")));
    EXPECT_FALSE(IndexShownOptions(table, QStringLiteral("k")));
}

// MariaDB from 10.8 keeps DESC parts; what the server's text holds besides the catalog comes back
// in the create and the change, the storage type only where it was written.
TEST(Issue143IndexScript, DescPartsKeyBlockSizeAndOtherOptionsOnMariaDB)
{
    TIndexServer maria{507, 50799, false, true, true, true, true};
    TIndexDef d = Normal();
    d.WriteStorage = false;
    d.KeyBlockSize = 8;
    d.OtherOptions = QStringLiteral("`engine_attr`='v'");
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), maria)),
              "create unique index `a-b`\non `order`\n(`name`(10), `a b` desc)\nkey_block_size=8\ncomment 'it''s'\n"
              "`engine_attr`='v'\n;");
    TIndexDef changed = d;
    changed.Comment = QStringLiteral("new");
    changed.Visible = false;
    EXPECT_EQ(Text(BuildIndexChangeScript(d, changed, QString(), maria)),
              "alter table `order`\ndrop index `a-b`,\nadd unique index `a-b`\n(`name`(10), `a b` desc)\nkey_block_size=8\n"
              "comment 'new'\nignored\n`engine_attr`='v'\n;\nalter table `order`\nalter index `a-b` ignored\n;");
    // Before 10.8 a DESC part is read and dropped by the server: none is written.
    maria.DescIndexes = false;
    EXPECT_EQ(Text(BuildIndexCreateScript(d, QString(), maria)).find(" desc"), std::string::npos);

    // A unique key may be a hash of its parts on any engine from 10.4; any other key follows the engine.
    EXPECT_EQ(IndexStorageFor(QStringLiteral("InnoDB"), false, true), TIndexStorage::Either);
    EXPECT_EQ(IndexStorageFor(QStringLiteral("InnoDB"), false, false), TIndexStorage::BtreeOnly);
    EXPECT_EQ(IndexStorageFor(QStringLiteral("NDB"), false, true), TIndexStorage::HashOnly);
    EXPECT_EQ(IndexStorageFor(QStringLiteral("InnoDB"), true, true), TIndexStorage::BtreeOnly);
}

// A key keeps its HASH storage (MariaDB's long unique) and its options as the server wrote them.
// A CHECK written in a column's definition is changed or dropped by modifying that column, whose
// definition the server's text gives; everything else of the column stays as written.
TEST(Issue143ConstScript, LongUniqueKeptAndColumnCheckThroughItsColumn)
{
    TConstDef u = Key(ckUnique);
    u.Hash = true;
    u.WriteStorage = true;
    u.KeyOptions = QStringLiteral("COMMENT 'hc'");
    EXPECT_TRUE(ConstDefinitionAsEdited(u, 507, 50799, false, QString(), true, true).Hash);
    EXPECT_TRUE(ConstDefinitionAsEdited(u, 507, 50799, false, QStringLiteral("InnoDB"), true, true).Hash);
    EXPECT_FALSE(ConstDefinitionAsEdited(u, 507, 50799, false, QStringLiteral("InnoDB"), true, false).Hash);
    EXPECT_FALSE(ConstDefinitionAsEdited(u, 507, 50799, false, QString()).Hash);
    EXPECT_EQ(Text(BuildConstCreateScript(u, QString(), QString())),
              "alter table `order` add constraint \nunique `a b` using hash\n (`order`, id desc) COMMENT 'hc'\n;");
    u.WriteStorage = false;
    EXPECT_EQ(Text(BuildConstCreateScript(u, QString(), QString())),
              "alter table `order` add constraint \nunique `a b`\n (`order`, id desc) COMMENT 'hc'\n;");

    const QString table = QStringLiteral(
        "CREATE TABLE `t` (\n"
        "  `c` int(11) DEFAULT 5 COMMENT 'a CHECK (x) here',\n"
        "  `D` varchar(9) DEFAULT 'check (' CHECK (`d` <> ')') COMMENT 'd',\n"
        "  CONSTRAINT `D` CHECK (`c` > 0)\n"
        ") ENGINE=InnoDB");
    TConstDef check;
    check.Table = QStringLiteral("t");
    check.Name = QStringLiteral("d");
    check.Kind = ckCheck;
    check.ColumnLevel = true;
    EXPECT_EQ(Text(BuildColumnCheckScript(check, QStringLiteral("s."), table, QStringLiteral("`d` <> 'x'\r\nor d is null"), true)),
              "alter table s.t modify column `D` varchar(9) DEFAULT 'check (' CHECK (`d` <> 'x' or d is null) COMMENT 'd'\n;");
    EXPECT_EQ(Text(BuildColumnCheckScript(check, QString(), table, QString(), true)),
              "alter table t modify column `D` varchar(9) DEFAULT 'check (' COMMENT 'd'\n;");
    // A column without a CHECK of its own (its comment only names one) has nothing to change.
    check.Name = QStringLiteral("c");
    EXPECT_TRUE(BuildColumnCheckScript(check, QString(), table, QStringLiteral("c > 1"), true).isEmpty());
    check.Name = QStringLiteral("x");
    EXPECT_TRUE(BuildColumnCheckScript(check, QString(), table, QStringLiteral("c > 1"), true).isEmpty());
}

}  // namespace
