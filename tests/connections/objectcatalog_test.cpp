/*
 * Checks the functions behind the object list on fixed inputs, without a database connection. A
 * schema clause is built first and handed to BuildObjectListSQL, whose whole statement is then
 * compared with a fixture file. The later tests turn a result record into a list row, find the
 * parent table in such a row and check the column layouts, whose prefixes are the list kinds the
 * row functions take. The tests share no state, so each can run alone.
 */
#include "connections/objectcatalog.h"

#include <QFile>

#include <gtest/gtest.h>

// A single name gives an equality whatever the shown list holds. With "%" the list counts only
// when disp is 2 and it is not empty; otherwise the clause matches every schema. In the list form
// a quote is doubled, so o'b becomes 'o''b', and binary makes the names compare byte by byte.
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
        {"all, shown list", "%", 2, {"a", "o'b"}, "in (binary convert('a' using utf8mb3),binary convert('o''b' using utf8mb3))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildSchemaClause(c.schema, c.disp, c.shown), c.expected);
    }
}

namespace {

// A statement as written in tests/connections/fixtures/catalog_sql: "--" lines are comments,
// the other lines are joined with nothing between them.
QString CatalogFixture(const QString& name)
{
    QFile file(QStringLiteral(VLM_FIXTURES_DIR "/catalog_sql/") + name);
    // Text mode turns CRLF into a bare line feed, so a fixture checked out with Windows line ends
    // still compares equal.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // ADD_FAILURE may stand in a function that returns a value, which the ASSERT macros may
        // not; the caller goes on with its next case.
        ADD_FAILURE() << "no fixture " << name.toStdString();
        return {};
    }
    QString sql;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only a "--" in the first column drops a line. As nothing is put between the lines, a
        // blank needed at a line break must be in the fixture itself: "select a" followed by "from
        // t" would give "select afrom t".
        if (!line.startsWith(QLatin1String("--")))
            sql += line;
    }
    return sql;
}

}  // namespace

// Every catalog statement of the object list, compared whole with a text written by hand.
TEST(ObjectCatalog, StatementsMatchTheirFixtures)
{
    // 80016 stands for 8.0.16. The pair 80015 and 80016 pins the version from which the constraint
    // list reads differently, and 50799 falls on the older side.
    const TObjectListServer mariaDb{false, 50799};
    const TObjectListServer mysql8{false, 80016};
    const TObjectListServer before8016{false, 80015};
    const TObjectListServer tidb{true, 80011};
    const QString one = BuildSchemaClause("sales", 0, {});
    const QString all = BuildSchemaClause("%", 0, {});
    const QString shown = BuildSchemaClause("%", 2, {"app", "app_log"});
    struct Case {
        const char* fixture;
        QString schema;
        QString pattern;
        QString type;
        bool detailed;
        TObjectListServer server;
    };
    // Some fixtures serve several cases on purpose: the constraint text is the same plain or
    // detailed, and on 80015 as on 50799. Types come in both letter cases, and the pattern o'b\%
    // brings a quote and a backslash that need escaping.
    const Case cases[] = {
        {"table_plain.sql", one, "%ord%", "TABLE", false, mariaDb},
        {"table_plain_escaped.sql", all, "o'b\\%", "table", false, mariaDb},
        {"table_detailed.sql", shown, "%", "TABLE", true, mysql8},
        {"view_plain.sql", one, "%", "VIEW", false, mariaDb},
        {"view_detailed.sql", one, "%", "VIEW", true, mysql8},
        {"index_plain.sql", one, "%", "INDEX", false, mariaDb},
        {"index_plain_tidb.sql", all, "%", "INDEX", false, tidb},
        {"index_detailed.sql", one, "%ord%", "INDEX", true, mysql8},
        {"index_detailed_tidb.sql", all, "x%", "INDEX", true, tidb},
        {"trigger_plain.sql", one, "%", "TRIGGER", false, mariaDb},
        {"trigger_detailed.sql", shown, "%", "TRIGGER", true, mysql8},
        {"constraint_mysql8.sql", one, "%", "CONSTRAINT", false, mysql8},
        {"constraint_mysql8.sql", one, "%", "CONSTRAINT", true, {false, 90001}},
        {"constraint_older.sql", one, "%", "CONSTRAINT", false, before8016},
        {"constraint_older.sql", one, "%", "CONSTRAINT", false, mariaDb},
        {"constraint_tidb.sql", all, "pk%", "CONSTRAINT", false, tidb},
        {"procedure_plain.sql", one, "%", "procedure", false, mariaDb},
        {"function_detailed.sql", one, "%ord%", "FUNCTION", true, mysql8},
        // Constraint rows of the all-types list carry no state: the same text on every version.
        {"all_types.sql", one, "%", "%", false, mariaDb},
        {"all_types.sql", one, "%", "%", true, mysql8},
        {"all_types_tidb.sql", shown, "%", "%", false, {true, 80030}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(BuildObjectListSQL(c.schema, c.pattern, c.type, c.detailed, c.server),
                  CatalogFixture(QString::fromLatin1(c.fixture)));
    }
}

// Where the clustered marker is read depends on the layout: column 8 for INDEX and DCONSTRAINT,
// column 10 for DINDEX, nowhere for DTABLE. Columns count from 0.
TEST(ObjectCatalog, RowsCarryTypeSubItemsAndClusteredMarker)
{
    struct Case {
        const char* name;
        QStringList record;
        QString layout;
        int image;
        bool clustered;
    };
    // The marker is compared as a whole word without regard to case: "CLUSTERED" and "clustered"
    // both count, while "nonclustered" does not, although it contains the word.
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
        // Columns 0 and 1 are the type and the caption, so sub-item n is record column n + 2.
        EXPECT_EQ(row.SubItems, c.record.mid(2));
        EXPECT_EQ(row.Clustered, c.clustered);
    }
}

// The result is the sub-item that holds the table's name. In the constraint record above, "t" is
// column 6, hence sub-item 4; in the plain index record it is column 5, hence 3. SOURCE rows mix
// types, so there the image number tells which have a parent.
TEST(ObjectCatalog, ParentTableFollowsTheListKind)
{
    EXPECT_EQ(ParentTableSubItem("SOURCE", 47), 2);
    EXPECT_EQ(ParentTableSubItem("SOURCE", 67), 2);
    EXPECT_EQ(ParentTableSubItem("INDEX", 47), 3);
    EXPECT_EQ(ParentTableSubItem("TRIGGER", 58), 3);
    EXPECT_EQ(ParentTableSubItem("DTRIGGER", 58), 4);
    EXPECT_EQ(ParentTableSubItem("DCONSTRAINT", 67), 4);
    // A table has no parent, which -1 reports; callers must test for it before using the index.
    EXPECT_EQ(ParentTableSubItem("TABLE", 46), -1);
}

TEST(ObjectCatalog, NamePatternAndHistory)
{
    // Blanks around the text are dropped. With true, text without a "%" is wrapped in two, and
    // text that has one is left as typed.
    EXPECT_EQ(ObjectNamePattern("  ", true), "%");
    EXPECT_EQ(ObjectNamePattern(" emp ", true), "%emp%");
    EXPECT_EQ(ObjectNamePattern("emp%", true), "emp%");
    EXPECT_EQ(ObjectNamePattern("emp", false), "emp");
    // A repeated entry moves to the front instead of appearing twice. The match is case-sensitive,
    // so "b" joins "B" and the list grows to four.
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
    // Fatal on a wrong size, because at(4) below must not run past the end.
    ASSERT_EQ(d.Columns.size(), 11);
    EXPECT_EQ(d.Columns.at(4).Caption, "空き領域");
    EXPECT_TRUE(d.Columns.at(4).RightAligned);
    EXPECT_FALSE(d.Columns.at(3).RightAligned);
    // Constraints get the D prefix even when no details are asked for, and the all-types list
    // stays SOURCE even when they are.
    EXPECT_EQ(ObjectListLayout("CONSTRAINT", false).Prefix, "DCONSTRAINT");
    EXPECT_EQ(ObjectListLayout("FUNCTION", true).Prefix, "DFUNCTION");
    EXPECT_EQ(ObjectListLayout("%", true).Prefix, "SOURCE");
}
