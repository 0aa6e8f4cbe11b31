#include "sqltext/vlkeyword.h"

#include <gtest/gtest.h>

TEST(LoadMySQLKeywords, AppendsTheWholeListInOrder)
{
    QStringList list;
    LoadMySQLKeywords(list);
    ASSERT_EQ(list.size(), 758);
    EXPECT_EQ(list.first(), QStringLiteral("ACCESSIBLE"));
    EXPECT_EQ(list.last(), QStringLiteral("ZONE"));
    EXPECT_LT(list.indexOf(QStringLiteral("AUTOEXTEND_SIZE")), list.indexOf(QStringLiteral("AUTO_INCREMENT")));
    QStringList twice{QStringLiteral("SELECT")};
    LoadMySQLKeywords(twice);
    EXPECT_EQ(twice.size(), 759);
    EXPECT_EQ(twice.count(QStringLiteral("SELECT")), 2);
}

TEST(IsMySQLKeyword, IgnoresAsciiCaseOnly)
{
    for (const char* w : {"select", "Select", "SELECT", "zone", "X509"})
        EXPECT_TRUE(IsMySQLKeyword(QString::fromLatin1(w))) << w;
    for (const char* w : {"COL", "TAB", "", "selects", "SELEC", "ZONEZONE"})
        EXPECT_FALSE(IsMySQLKeyword(QString::fromLatin1(w))) << w;
    // Every word of the list is found in either case, the longest ones included.
    QStringList list;
    LoadMySQLKeywords(list);
    for (const QString& w : list) {
        EXPECT_TRUE(IsMySQLKeyword(w)) << w.toStdString();
        EXPECT_TRUE(IsMySQLKeyword(w.toLower())) << w.toStdString();
        EXPECT_FALSE(IsMySQLKeyword(w + u'X')) << w.toStdString();
    }
}
