/*
 * Compares the SQL for renaming an object and for switching a constraint's enforcement with the
 * exact expected text, with no server involved. The enforcement tests follow one round: the
 * statement that sets the state, the query that reads it back, and the word made from the answer.
 */
#include "connections/objectcommands.h"
#include "connections/constraintstate.h"
#include "core/vlconst.h"

#include <gtest/gtest.h>

// An empty result means that the object type cannot be renamed, so it must not be sent as a
// statement. The new table name repeats the database, since MySQL would otherwise take the
// session's current one and move the table there.
TEST(ObjectCommands, RenameStatementQualifiesWithTheRowsDatabaseAndQuotesEveryName)
{
    struct Case {
        const char* name;
        // The last member is the owning table, left empty for tables and views.
        TObjectItem item;
        QString newName;
        QString expected;
    };
    const Case cases[] = {
        {"table", {otTable, "sales", "orders", ""}, "orders_old",
         "rename table sales.orders to sales.orders_old"},
        {"table with names to quote", {otTable, "my-db", "受注", ""}, "a`b",
         "rename table `my-db`.`受注` to `my-db`.`a``b`"},
        {"index names its table", {otIndex, "sales", "ix_date", "order lines"}, "ix_day",
         "alter table sales.`order lines` rename index ix_date to ix_day"},
        {"trigger cannot be renamed", {otTrigger, "sales", "trg", "orders"}, "trg2", ""},
        {"view cannot be renamed", {otView, "sales", "v", ""}, "w", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RenameObjectSQL(c.item, c.newName), c.expected);
    }
}

// The enforcement switch and its read-back, on their exact text (MySQL 8.0.16 and later only:
// the sandbox cannot run them). The state query binds its values.
TEST(ConstraintState, StatementsAndStateText)
{
    EXPECT_EQ(ConstraintEnforceSQL(QStringLiteral("shop"), QStringLiteral("orders"), QStringLiteral("chk_qty"), true),
              QStringLiteral("alter table shop.orders alter constraint chk_qty enforced"));
    // A reserved word such as select needs backquotes as much as a hyphen does, and a backquote
    // inside a name is doubled.
    EXPECT_EQ(ConstraintEnforceSQL(QStringLiteral("my-db"), QStringLiteral("select"), QStringLiteral("c`1"), false),
              QStringLiteral("alter table `my-db`.`select` alter constraint `c``1` not enforced"));
    EXPECT_EQ(ConstraintStateSQL(),
              QStringLiteral("select enforced from information_schema.table_constraints where table_schema = :SCHEMA"
                             " and table_name = :TABLE and constraint_name = :NAME"));
    EXPECT_EQ(ConstraintStateText(true, QStringLiteral("YES")), QStringLiteral("ENABLED"));
    EXPECT_EQ(ConstraintStateText(true, QStringLiteral("NO")), QStringLiteral("DISABLED"));
    EXPECT_EQ(ConstraintStateText(false, QString()), QStringLiteral("DISABLED"));
}
