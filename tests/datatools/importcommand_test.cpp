#include "datatools/importcommand.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QStringList& List, std::ostream* Out)
{
    *Out << '[' << List.join(QStringLiteral("] [")).toStdString() << ']';
}

namespace {

// Which option file leads, how the server is reached, and what follows.
TEST(ImportCommand, Issue88_ArgumentLists)
{
    const TDumpServer tcp{QStringLiteral("db.example"), 3307, QString()};
    const TDumpServer socket{QStringLiteral("localhost"), 3306, QStringLiteral("/run/mysqld/s.sock")};
    struct Case {
        TImportRequest Request;
        QStringList Expected;
    };
    const Case cases[] = {
        {{"/run/u/o.cnf", {}, tcp, "dst", false},
         {"--defaults-extra-file=/run/u/o.cnf", "--host=db.example", "--port=3307", "--protocol=TCP",
          "--default-character-set=utf8mb4", "--database=dst", "--comments"}},
        {{"/run/u/o.cnf", {}, socket, "-odd name", true, "cp932"},
         {"--defaults-extra-file=/run/u/o.cnf", "--socket=/run/mysqld/s.sock", "--default-character-set=cp932",
          "--database=-odd name", "--force", "--comments"}},
        // The user's file wins over an option file, and no database leaves the client without one;
        // the three-byte set is widened.
        {{"/run/u/o.cnf", "/home/u/.my.cnf", {}, {}, false, "UTF8"},
         {"--defaults-file=/home/u/.my.cnf", "--protocol=SOCKET", "--default-character-set=utf8mb4", "--comments"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildImportArguments(c.Request), c.Expected);
}

}  // namespace
