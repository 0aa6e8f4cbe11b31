// The scratch database of the server tests: there while the test runs, gone after it, whatever
// its name's characters.

#include "support/sandbox.h"
#include "support/server.h"

#include <gtest/gtest.h>

namespace {

class ScratchDatabaseFixture : public testsupport::ScratchDatabaseTest {
protected:
    ScratchDatabaseFixture() : ScratchDatabaseTest("vlm_support") {}
};

QString Listed(testsupport::AdminSession& admin, const QString& name)
{
    return admin.Value(QStringLiteral("SELECT schema_name FROM information_schema.schemata WHERE schema_name = %1")
                           .arg(admin.Literal(name)));
}

}  // namespace

TEST(ScratchDatabase, ExistsWhileItLivesAndIsDroppedAfter)
{
    VLM_REQUIRE_SERVER();
    testsupport::AdminSession admin;
    ASSERT_TRUE(admin.IsOpen()) << admin.Error().toStdString();
    QString name;
    {
        testsupport::ScratchDatabase scratch(QStringLiteral("vlm_support"));
        ASSERT_EQ(scratch.Error(), QString());
        name = scratch.Name();
        EXPECT_TRUE(name.startsWith(QStringLiteral("vlm_support_"))) << name.toStdString();
        EXPECT_EQ(Listed(admin, name), name);
        testsupport::ScratchDatabase other(QStringLiteral("vlm_support"));
        EXPECT_NE(other.Name(), name);
    }
    EXPECT_EQ(Listed(admin, name), QString());
}

TEST_F(ScratchDatabaseFixture, SessionWorksInTheScratchDatabase)
{
    EXPECT_EQ(Server().Value(QStringLiteral("SELECT DATABASE()")), m_database);
    EXPECT_EQ(Server().Exec(QStringLiteral("CREATE TABLE t (s VARCHAR(10))")), QString());
    EXPECT_EQ(Server().Exec(QStringLiteral("INSERT INTO t VALUES (%1), (NULL)").arg(Server().Literal(QStringLiteral("it's\\")))),
              QString());
    const testsupport::Rows rows = Server().Query(QStringLiteral("SELECT s FROM t ORDER BY s"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], std::nullopt);
    EXPECT_EQ(rows[1][0], QStringLiteral("it's\\"));
    EXPECT_NE(Server().Exec(QStringLiteral("SELECT nosuch FROM t")), QString());
    EXPECT_NE(Server().Error(), QString());
}
