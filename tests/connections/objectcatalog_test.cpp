#include "connections/objectcatalog.h"

#include <gtest/gtest.h>

TEST(ObjectCatalog, SchemaClauseComparesExactNamesWithEquals)
{
    struct Case {
        const char* name;
        QString schema;
        int disp;
        QStringList shown;
        QString expected;
    };
    const Case cases[] = {
        {"one database", "my_db", 0, {}, "= 'my_db'"},
        {"one database even with a shown list", "my_db", 2, {"a"}, "= 'my_db'"},
        {"all, no shown list", "%", 2, {}, "like '%'"},
        {"all, shown list ignored unless Disp 2", "%", 0, {"a"}, "like '%'"},
        {"all, shown list", "%", 2, {"a", "o'b"}, "in ('a','o''b')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildSchemaClause(c.schema, c.disp, c.shown), c.expected);
    }
}

TEST(ObjectCatalog, Mysql8StatementsAreExact)
{
    const TObjectListServer mysql8{false, 80030};
    const TObjectListServer tidb{true, 80011};
    EXPECT_EQ(BuildObjectListSQL("= 'db'", "%AB%", "CONSTRAINT", false, mysql8),
              "select 'CONSTRAINT', c.constraint_name, c.constraint_schema, 'CONSTRAINT', case when c.enforced = 'YES' then 'ENABLED' else 'DISABLED' end as enforced, c.constraint_type, c.table_name, c.table_schema, 'nonclustered' from information_schema.table_constraints c left outer join information_schema.tables pt  on c.table_schema = pt.table_schema and c.table_name = pt.table_name where c.constraint_schema = 'db' and upper(c.constraint_name) like '%AB%'");
    EXPECT_EQ(BuildObjectListSQL("= 'db'", "%", "CONSTRAINT", false, {false, 80015}),
              "select 'CONSTRAINT', c.constraint_name, c.constraint_schema, 'CONSTRAINT', 'ENABLED' as enforced, c.constraint_type, c.table_name, c.table_schema, 'nonclustered' from information_schema.table_constraints c  left outer join information_schema.tables pt  on c.table_schema = pt.table_schema and c.table_name = pt.table_name where c.constraint_schema = 'db' and upper(c.constraint_name) like '%'");
    EXPECT_EQ(BuildObjectListSQL("like '%'", "x%", "INDEX", true, tidb),
              "select 'INDEX', i.index_name, i.index_schema, 'INDEX', i.index_type, i.table_name, i.table_schema, case when i.non_unique = 0 then '不可' else '可能' end non_unique, i.comment, i.index_comment, case when i.index_name = 'PRIMARY' then pt.tidb_pk_type else 'nonclustered' end from information_schema.statistics i left outer join information_schema.tables pt  on i.table_schema = pt.table_schema and i.table_name = pt.table_name  where i.index_schema like '%' and upper(i.index_name) like 'X%' and i.seq_in_index = 1");
    EXPECT_EQ(BuildObjectListSQL("= 'db'", "%", "VIEW", true, mysql8),
              "select 'VIEW', t.table_name, t.table_schema, 'VIEW', v.check_option, case when v.is_updatable = 'NO' then '不可' else '可能' end as is_updatable, v.collation_connection from information_schema.tables t inner join information_schema.views v on t.table_schema = v.table_schema and t.table_name = v.table_name and t.table_type = 'VIEW'  where t.table_schema = 'db' and t.table_type = 'VIEW' and upper(t.table_name) like '%'");
    EXPECT_EQ(BuildObjectListSQL("= 'db'", "%", "procedure", false, mysql8),
              "select upper(routine_type), routine_name, routine_schema, upper(routine_type), created, last_altered, routine_comment from information_schema.routines where routine_schema = 'db' and upper(routine_name) like '%' and routine_type like 'PROCEDURE'");
}

TEST(ObjectCatalog, AllTypesUnionIsTheSameOnEveryVersion)
{
    const QString old = BuildObjectListSQL("= 'db'", "%", "%", false, {false, 50700});
    EXPECT_EQ(old, BuildObjectListSQL("= 'db'", "%", "%", true, {false, 80030}));
    EXPECT_EQ(old.count(" union "), 5);
    const QString tidb = BuildObjectListSQL("= 'db'", "%", "%", false, {true, 80030});
    EXPECT_TRUE(tidb.contains("i.index_comment,case when i.index_name = 'PRIMARY' then pt.tidb_pk_type else 'nonclustered' end, null from"));
    EXPECT_TRUE(tidb.contains(", null, null, null, case when c.constraint_type = 'PRIMARY KEY' then pt.tidb_pk_type else 'nonclustered' end, c.constraint_type from"));
}

TEST(ObjectCatalog, RowsCarryTypeSubItemsAndClusteredMarker)
{
    struct Case {
        const char* name;
        QStringList record;
        QString layout;
        int image;
        bool clustered;
    };
    const Case cases[] = {
        {"plain index: column 8", {"INDEX", "PRIMARY", "d", "INDEX", "BTREE", "t", "d", "ENABLED", "CLUSTERED"}, "INDEX", 47, true},
        {"detailed index: column 10 wins over 8", {"INDEX", "PRIMARY", "d", "INDEX", "BTREE", "t", "d", "不可", "clustered", "", "nonclustered"}, "DINDEX", 47, false},
        {"detailed table: column 8 is a row count", {"TABLE", "t", "d", "TABLE", "InnoDB", "0", "16384", "clustered", "0", "c", "", ""}, "DTABLE", 46, false},
        {"constraint", {"CONSTRAINT", "PRIMARY", "d", "CONSTRAINT", "ENABLED", "PRIMARY KEY", "t", "d", "clustered"}, "DCONSTRAINT", 67, true},
        {"routine type in lower case", {"function", "f", "d", "FUNCTION", "", "", ""}, "FUNCTION", 53, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TObjectRow row = ObjectRowFromRecord(c.record, c.layout);
        EXPECT_EQ(row.Caption, c.record.at(1));
        EXPECT_EQ(row.ImageIndex, c.image);
        EXPECT_EQ(row.SubItems, c.record.mid(2));
        EXPECT_EQ(row.Clustered, c.clustered);
    }
}

TEST(ObjectCatalog, ParentTableFollowsTheListKind)
{
    EXPECT_EQ(ParentTableSubItem("SOURCE", 47), 2);
    EXPECT_EQ(ParentTableSubItem("SOURCE", 67), 2);
    EXPECT_EQ(ParentTableSubItem("INDEX", 47), 3);
    EXPECT_EQ(ParentTableSubItem("TRIGGER", 58), 3);
    EXPECT_EQ(ParentTableSubItem("DTRIGGER", 58), 4);
    EXPECT_EQ(ParentTableSubItem("DCONSTRAINT", 67), 4);
    EXPECT_EQ(ParentTableSubItem("TABLE", 46), -1);
}

TEST(ObjectCatalog, NamePatternAndHistory)
{
    EXPECT_EQ(ObjectNamePattern("  ", true), "%");
    EXPECT_EQ(ObjectNamePattern(" emp ", true), "%emp%");
    EXPECT_EQ(ObjectNamePattern("emp%", true), "emp%");
    EXPECT_EQ(ObjectNamePattern("emp", false), "emp");
    QStringList history{"a", "B", "c"};
    PushFindHistory(history, "c");
    EXPECT_EQ(history, QStringList({"c", "a", "B"}));
    PushFindHistory(history, "b");
    EXPECT_EQ(history, QStringList({"b", "c", "a", "B"}));
}

TEST(ObjectCatalog, LayoutsCarryPrefixAndRightAlignedNumbers)
{
    const TObjectListLayout d = ObjectListLayout("TABLE", true);
    EXPECT_EQ(d.Prefix, "DTABLE");
    ASSERT_EQ(d.Columns.size(), 11);
    EXPECT_EQ(d.Columns.at(4).Caption, "空き領域");
    EXPECT_TRUE(d.Columns.at(4).RightAligned);
    EXPECT_FALSE(d.Columns.at(3).RightAligned);
    EXPECT_EQ(ObjectListLayout("CONSTRAINT", false).Prefix, "DCONSTRAINT");
    EXPECT_EQ(ObjectListLayout("FUNCTION", true).Prefix, "DFUNCTION");
    EXPECT_EQ(ObjectListLayout("%", true).Prefix, "SOURCE");
}
