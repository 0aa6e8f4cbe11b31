// Column types exactly as the server reports them, split by ParseDataType.

#include "sqltext/vlsqlparse.h"

#include "datatypeparts.h"

#include "support/server.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Fixture that sends SQL to a live server and reads back how it describes the columns of
// all_types. The table lives in m_database, so both the DDL and the lookup must name that schema.
class DataTypeServerTest : public testsupport::ScratchDatabaseTest {
protected:
    DataTypeServerTest() : ScratchDatabaseTest("vlm_sqltext") {}

    // An empty string from the server call counts as success. A failed ASSERT leaves only this
    // helper, not the test that called it, so the test body runs on and needs its own checks.
    void Exec(const QString& sql) { ASSERT_EQ(Server().Exec(sql), QString()) << "\n" << sql.toStdString(); }

    // column name -> column_type of the fixture table
    QMap<QString, QString> ColumnTypes()
    {
        // Keyed by column name, so the order in which the server returns the rows does not matter.
        QMap<QString, QString> types;
        for (const auto& row : Server().Query(QStringLiteral("SELECT column_name, column_type FROM information_schema.columns "
                                                           "WHERE table_schema = '%1' AND table_name = 'all_types'")
                                                 .arg(m_database)))
            types.insert(*row[0], *row[1]);
        // Tells a failed query from a table without columns. It is EXPECT because ASSERT needs a
        // function that returns void.
        EXPECT_EQ(Server().Error(), QString());
        return types;
    }
};

}  // namespace

// Creates one column for each entry, asks the server for its types and compares the parsed parts.
// The definition and the reported type may differ: bool comes back as tinyint with length 1, and
// json as longtext.
TEST_F(DataTypeServerTest, SplitsEveryColumnTypeTheServerReports)
{
    // The definition goes into CREATE TABLE, while parts holds what ParseDataType must give for
    // the server's own text, not for the definition.
    struct Expected {
        const char* column;
        const char* definition;
        DataTypeParts parts;
    };
    // Integer widths are the server's defaults and fit the longest value: 4 for -128, 11 for
    // -2147483648, 5 for the unsigned 65535. Zerofill implies unsigned, so c_mediumint expects
    // both flags. For numeric(5) the second number is 0 with its flag set, unlike c_tinyint, where
    // the 0 means that none was given.
    const Expected columns[] = {
        {"c_tinyint", "tinyint", "tinyint", 4, 0, true, false, false, false, ""},
        {"c_bool", "bool", "tinyint", 1, 0, true, false, false, false, ""},
        {"c_smallint", "smallint unsigned", "smallint", 5, 0, true, false, true, false, ""},
        {"c_mediumint", "mediumint zerofill", "mediumint", 8, 0, true, false, true, true, ""},
        {"c_int", "int", "int", 11, 0, true, false, false, false, ""},
        {"c_bigint", "bigint unsigned zerofill", "bigint", 20, 0, true, false, true, true, ""},
        {"c_decimal", "decimal(10,2) unsigned zerofill", "decimal", 10, 2, true, true, true, true, ""},
        {"c_numeric", "numeric(5)", "decimal", 5, 0, true, true, false, false, ""},
        {"c_float", "float", "float", 0, 0, false, false, false, false, ""},
        {"c_float_ms", "float(7,3)", "float", 7, 3, true, true, false, false, ""},
        {"c_double", "double", "double", 0, 0, false, false, false, false, ""},
        {"c_double_ms", "double(22,4) unsigned", "double", 22, 4, true, true, true, false, ""},
        {"c_bit", "bit(5)", "bit", 5, 0, true, false, false, false, ""},
        {"c_char", "char(3)", "char", 3, 0, true, false, false, false, ""},
        {"c_varchar", "varchar(255)", "varchar", 255, 0, true, false, false, false, ""},
        {"c_binary", "binary(4)", "binary", 4, 0, true, false, false, false, ""},
        {"c_varbinary", "varbinary(10)", "varbinary", 10, 0, true, false, false, false, ""},
        {"c_tinytext", "tinytext", "tinytext", 0, 0, false, false, false, false, ""},
        {"c_text", "text", "text", 0, 0, false, false, false, false, ""},
        {"c_mediumtext", "mediumtext", "mediumtext", 0, 0, false, false, false, false, ""},
        {"c_longtext", "longtext", "longtext", 0, 0, false, false, false, false, ""},
        {"c_tinyblob", "tinyblob", "tinyblob", 0, 0, false, false, false, false, ""},
        {"c_blob", "blob", "blob", 0, 0, false, false, false, false, ""},
        {"c_mediumblob", "mediumblob", "mediumblob", 0, 0, false, false, false, false, ""},
        {"c_longblob", "longblob", "longblob", 0, 0, false, false, false, false, ""},
        {"c_enum", "enum('reset','enumerate','a,b')", "enum", 0, 0, false, false, false, false, "('reset','enumerate','a,b')"},
        {"c_set", "set('set','it''s','Set x')", "set", 0, 0, false, false, false, false, "('set','it''s','Set x')"},
        {"c_date", "date", "date", 0, 0, false, false, false, false, ""},
        {"c_datetime", "datetime(3)", "datetime", 3, 0, true, false, false, false, ""},
        {"c_timestamp", "timestamp(6) NULL", "timestamp", 6, 0, true, false, false, false, ""},
        {"c_time", "time", "time", 0, 0, false, false, false, false, ""},
        {"c_year", "year", "year", 4, 0, true, false, false, false, ""},
        {"c_json", "json", "longtext", 0, 0, false, false, false, false, ""},
        {"c_geometry", "geometry", "geometry", 0, 0, false, false, false, false, ""},
        {"c_point", "point", "point", 0, 0, false, false, false, false, ""},
        {"c_polygon", "polygon", "polygon", 0, 0, false, false, false, false, ""},
        {"c_inet6", "inet6", "inet6", 0, 0, false, false, false, false, ""},
        {"c_uuid", "uuid", "uuid", 0, 0, false, false, false, false, ""},
    };
    QByteArray ddl = "CREATE TABLE `" + m_database.toUtf8() + "`.all_types (";
    for (const Expected& c : columns)
        ddl += QByteArray(c.column) + ' ' + c.definition + ',';
    // Drops the comma after the last column, which the server would reject before the closing
    // bracket.
    ddl.chop(1);
    // A stated character set keeps the text columns independent of the database default.
    ddl += ") CHARACTER SET utf8mb4";
    Exec(QString::fromUtf8(ddl));

    const QMap<QString, QString> types = ColumnTypes();
    // Stops here if the table was not created or a column is absent; otherwise value() below would
    // hand empty strings to the parser.
    ASSERT_EQ(types.size(), int(std::size(columns)));
    for (const Expected& c : columns) {
        const QString reported = types.value(QString::fromUtf8(c.column));
        // Names the column and its reported type in a failure raised inside ExpectParts, which
        // would not show which entry was being compared.
        SCOPED_TRACE(std::string(c.column) + " reported as " + reported.toStdString());
        ExpectParts(ParseDataType(reported), c.parts);
    }

    // A value list rebuilt from the parts defines the same column again.
    const TDataType e = ParseDataType(types.value(QStringLiteral("c_enum")));
    // The parts are joined without a space: "enum" and "('reset','enumerate','a,b')". The list
    // must keep its quotes and brackets, since the comma in 'a,b' belongs to a value and would
    // otherwise split it.
    Exec(QStringLiteral("ALTER TABLE `%1`.all_types MODIFY c_enum ").arg(m_database) + e.DataTypeName + e.Collection);
    // Asks the server again, because types still holds the answer from before the ALTER.
    EXPECT_EQ(ColumnTypes().value(QStringLiteral("c_enum")), QStringLiteral("enum('reset','enumerate','a,b')"));
}
