#include "connections/objectcommands.h"
#include "core/vlconst.h"

#include <gtest/gtest.h>

TEST(ObjectCommands, RenameStatementQualifiesWithTheRowsDatabaseAndQuotesEveryName)
{
    struct Case {
        const char* name;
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
