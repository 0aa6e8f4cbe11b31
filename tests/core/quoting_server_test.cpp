#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"

#include "support/optionguard.h"
#include "support/server.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The quoted forms sent to the sandbox server: each must name exactly the object or value it
// was made from. The test talks to the server through the client library directly.
namespace {

class QuotingServerTest : public testsupport::ScratchDatabaseTest {
protected:
    QuotingServerTest() : ScratchDatabaseTest("vlm_quote") {}
    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Server().IsOpen());
        G_Option.UseUpperName = false;
    }

    void TearDown() override
    {
        for (const QString& account : m_accounts)
            Server().Exec(QStringLiteral("DROP USER IF EXISTS ") + account);
        ScratchDatabaseTest::TearDown();
    }

    void Exec(const QString& sql) { ASSERT_EQ(Server().Exec(sql), QString()) << " in " << sql.toStdString(); }

    // The rows of a query, every cell as text (a NULL as an empty optional).
    testsupport::Rows Rows(const QString& sql)
    {
        testsupport::Rows rows = Server().Query(sql);
        EXPECT_EQ(Server().Error(), QString()) << " in " << sql.toStdString();
        return rows;
    }

    // A literal escaped by the client library, independent of the helpers under test.
    QString Escaped(const QString& value) { return Server().Literal(value); }

    QStringList m_accounts;
    testsupport::OptionGuard m_options;
};

TEST_F(QuotingServerTest, QuotedIdentifiersNameExactlyThatTableAndColumn)
{
    const char* const names[] = {
        "plain_name", "Mixed", "tick`in", "it's", "back\\slash", "semi;colon", "dot.name",
        "with blank", " lead", "日本語テーブル", "ｶﾞｷﾞ", "123", "1e5", "0x1f", "order", "select",
        "a-b", "全角（括弧）", "a=b", "tail\\", "$dollar", "`quoted`", "--x", "/*c*/",
    };
    for (const char* raw : names) {
        const QString name = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        const QString q = QuoteIdentifierIfNeeded(name);
        Exec(QStringLiteral("CREATE TABLE ") + q + QStringLiteral(" (") + q + QStringLiteral(" int)"));
        const auto rows = Rows(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                                              "WHERE TABLE_SCHEMA = DATABASE()"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], name);
        EXPECT_EQ(rows[0][1], name);
        Exec(QStringLiteral("SELECT ") + q + QStringLiteral(" FROM ") + QuoteIdentifierIfNeeded(m_database) + u'.' + q);
        Exec(QStringLiteral("DROP TABLE ") + q);
    }
}

// Every word the server lists as a keyword, as the program would write it for a table and a
// column: reserved words must come back quoted, the others may stay bare.
TEST_F(QuotingServerTest, Issue13_EveryKeywordOfTheServerWorksAsTableAndColumnName)
{
    QStringList words;
    const bool listed = !Rows(QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                             "'information_schema' AND TABLE_NAME = 'KEYWORDS'"))
                             .empty();
    if (listed) {
        for (const auto& row : Rows(QStringLiteral("SELECT LOWER(WORD) FROM information_schema.KEYWORDS")))
            words << *row[0];
    } else {
        // Servers without the table: the words MariaDB reserves beyond MySQL's.
        words = {"current_role", "page_checksum", "parse_vcol_expr", "ref_system_id", "delete_domain_id",
                 "do_domain_ids", "ignore_domain_ids", "portion", "select", "order"};
    }
    ASSERT_GT(words.size(), 100) << "the server lists too few keywords to be the whole list";
    QStringList failed;
    for (const QString& word : words) {
        // Operators such as "<=>" are listed too; they are no names.
        if (word.contains(QRegularExpression(QStringLiteral("[^a-z0-9_]"))))
            continue;
        const QString q = QuoteIdentifierIfNeeded(word);
        // A temporary table: the server reads its name as any table's, and neither its creation
        // nor its removal waits for the disk (a thousand synced DDL statements were most of the
        // test's time on a busy machine).
        if (!Server().Exec(QStringLiteral("CREATE TEMPORARY TABLE ") + q + QStringLiteral(" (") + q +
                           QStringLiteral(" int) ENGINE=MEMORY")).isEmpty()) {
            failed << word;
            continue;
        }
        Exec(QStringLiteral("DROP TEMPORARY TABLE ") + q);
    }
    EXPECT_EQ(failed, QStringList());
}

TEST_F(QuotingServerTest, QuotedStringsReadBackAsTheSameValue)
{
    const char* const values[] = {
        "plain", "it's", "ends\\", "\\", "'", "\\'", "a\\'b", "\\'; select 1; --", "日本語",
        "a\"b", "tab\there", "line\nbreak", "%_", "", "ｶﾞ", "\\\\",
    };
    for (const char* raw : values) {
        const QString value = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        const auto rows = Rows(QStringLiteral("SELECT ") + QuoteString(value) + QStringLiteral(", ") + QuoteString(value) + QStringLiteral(" = ") + Escaped(value));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], value);
        EXPECT_EQ(rows[0][1], QStringLiteral("1"));
    }
}

TEST_F(QuotingServerTest, BacktickedAccountsNameExactlyThatUserAndHost)
{
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const struct {
        QString written;
        QString user;
        QString host;
    } accounts[] = {
        {QStringLiteral("'vlm_a") + tag + QStringLiteral("'@'localhost'"), QStringLiteral("vlm_a") + tag, QStringLiteral("localhost")},
        {QStringLiteral("'vlm`b") + tag + QStringLiteral("'@'%'"), QStringLiteral("vlm`b") + tag, QStringLiteral("%")},
        {QStringLiteral("'vlm''c") + tag + QStringLiteral("'@'10.0.0.%'"), QStringLiteral("vlm'c") + tag, QStringLiteral("10.0.0.%")},
        {QStringLiteral("'vlm\\d") + tag + QStringLiteral("'@'h'"), QStringLiteral("vlm\\d") + tag, QStringLiteral("h")},
    };
    for (const auto& a : accounts) {
        SCOPED_TRACE(a.written.toStdString());
        const QString account = BacktickUserHost(a.written);
        Exec(QStringLiteral("CREATE USER ") + account);
        m_accounts.append(account);
        const auto rows = Rows(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = ") + Escaped(a.user)
                               + QStringLiteral(" AND Host = ") + Escaped(a.host));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], QStringLiteral("1"));
    }
}

TEST_F(QuotingServerTest, TempTableNameCutsAsTheServerCounts)
{
    const char* const names[] = {
        "short", "exactly_nineteen_ch", "a_name_longer_than_nineteen", "日本語の長いテーブル名前がここにありますね",
        "emoji😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", "it's a name with 'quotes'", "  lead and trail               x",
    };
    for (const char* raw : names) {
        const QString name = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        const auto rows = Rows(QStringLiteral("SELECT substring(") + Escaped(name) + QStringLiteral(", 1, 19)"));
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_TRUE(rows[0][0].has_value());
        EXPECT_EQ(TempTableName(name), rows[0][0]->trimmed());
    }
}

}  // namespace
