#include "core/sqllog.h"
#include "support/server.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringList>

#include <gtest/gtest.h>

// Statements that carry a password in a clause of their own (a FEDERATED table's address, a
// server definition's options, the replication start, the cluster's state-transfer account) are
// sent to the sandbox server, and what the server itself wrote to its general log is masked: no
// password may remain, and the statement around it must. The server is the judge of how such a
// statement is spelled once logged; a replica's last error wraps that logged text the way the
// server formats it ("… Query: '<statement>'", the statement's quotes not doubled).

namespace {

using testsupport::AdminSession;

class PasswordFormsTest : public testsupport::ScratchDatabaseTest {
protected:
    PasswordFormsTest() : ScratchDatabaseTest("pwforms") {}

    // The statement as the server logged it, found by a mark no other test sends.
    QString Logged(const QString& Mark)
    {
        AdminSession reader;
        return reader.Value(QStringLiteral("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log "
                                           "WHERE command_type = 'Query' AND argument LIKE %1 AND argument NOT LIKE '%general_log%' "
                                           "ORDER BY event_time DESC LIMIT 1")
                                .arg(reader.Literal(u'%' + Mark + u'%')));
    }
};

struct TForm {
    const char* statement;  // %1 the password, %2 the database, %3 a name of this run's own
    const char* kept;       // text the masking must leave in place
};

const TForm kForms[] = {
    {"CREATE TABLE %2.%3 (a INT) CONNECTION='mysql://fed_user:%1@192.0.2.1:3306/db/t'", "fed_user:***@192.0.2.1"},
    {"CREATE TABLE %2.%3x (a INT) COMMENT 'c' CONNECTION = \"mysql://fed_user:%1@h/db/t\"", "fed_user:***@h"},
    {"ALTER TABLE %2.%3 CONNECTION 'mysql://fed_user:%1@h:3307/db/t2'", "fed_user:***@h:3307"},
    {"CREATE SERVER %3 FOREIGN DATA WRAPPER mysql OPTIONS (HOST '192.0.2.1', USER 'srv', PASSWORD '%1', DATABASE 'd')",
     "USER 'srv'"},
    {"ALTER SERVER %3 OPTIONS (PASSWORD '%1')", "ALTER SERVER"},
    {"START SLAVE '%3' USER='repl' PASSWORD='%1'", "USER='repl'"},
    {"START REPLICA '%3' USER = 'repl' PASSWORD = '%1' DEFAULT_AUTH='x'", "DEFAULT_AUTH='x'"},
    {"SET SESSION wsrep_sst_auth = 'sst:%1'", "wsrep_sst_auth"},
    {"SET @@session.wsrep_sst_auth:='sst:%1'", "wsrep_sst_auth"},
    {"CHANGE MASTER '%3' TO MASTER_HOST='192.0.2.1', MASTER_USER='repl', MASTER_PASSWORD='%1', MASTER_PORT=3306",
     "MASTER_PORT=3306"},
};

}  // namespace

TEST_F(PasswordFormsTest, Issue158_EveryClauseThatCarriesAPasswordIsMaskedAsTheServerLogsIt)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString run = QString::number(QRandomGenerator::global()->generate(), 36);
    const QString object = QStringLiteral("pwf_") + run;
    // What the forms made on the server goes, whatever the test found.
    const auto cleanUp = qScopeGuard([&] {
        AdminSession admin;
        admin.Exec(QStringLiteral("DROP SERVER IF EXISTS ") + object);
        if (!admin.Value(QStringLiteral("SELECT 1 FROM mysql.servers WHERE server_name = %1").arg(admin.Literal(object))).isEmpty())
            ADD_FAILURE() << "server left behind";
        admin.Exec(QStringLiteral("RESET SLAVE '%1' ALL").arg(object));
    });
    int n = 0;
    for (const TForm& f : kForms) {
        // Quotes the server takes inside the literal as they come: a doubled one and a backslash.
        const QString password = QStringLiteral("Pw%1x%2k''q\\\\z").arg(run).arg(++n);
        const QString bare = QStringLiteral("Pw%1x%2k").arg(run).arg(n);
        // Not arg(): a form without %2 would have its %3 take the database.
        const QString sql = QString::fromUtf8(f.statement)
                                .replace(QLatin1String("%1"), password)
                                .replace(QLatin1String("%2"), m_database)
                                .replace(QLatin1String("%3"), object);
        Server().Exec(sql);  // refused or not, the server has logged it as received
        const QString logged = Logged(bare);
        SCOPED_TRACE(sql.toStdString());
        ASSERT_FALSE(logged.isEmpty()) << "not in the general log";
        for (const QString& shown : {MaskSQLPasswords(logged),
                                     MaskServerMessagePasswords(
                                         QStringLiteral("Error 'Access denied' on query. Default database: '%1'. Query: '%2'")
                                             .arg(m_database, logged))}) {
            EXPECT_FALSE(shown.contains(bare)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QString::fromUtf8(f.kept))) << shown.toStdString();
        }
    }
}

// The replica's error as the server writes it: the failed statement's own quotes stand single
// inside the quoted query, and a message the server cut short has no closing quote.
TEST(ReplicaError, Issue158_TheQuotedQueryIsReadAsTheStatementItIs)
{
    const char* const statements[] = {
        "ALTER USER v@localhost IDENTIFIED BY 'ReplPw-7x'",
        "CREATE USER 'v'@'%' IDENTIFIED BY 'ReplPw-7x' PASSWORD EXPIRE",
        "SET PASSWORD FOR 'v'@'localhost' = PASSWORD('ReplPw-7x')",
        "GRANT SELECT ON *.* TO 'v'@'h' IDENTIFIED BY 'ReplPw-7x'",
    };
    for (const char* s : statements) {
        const QString statement = QString::fromUtf8(s);
        const QString whole = QStringLiteral("Error 'Operation ALTER USER failed for 'v'@'localhost'' on query. Default "
                                             "database: 'd'. Query: '%1'")
                                  .arg(statement);
        for (const QString& message : {whole, whole.left(whole.indexOf(QLatin1String("ReplPw")) + 7)}) {
            const QString shown = MaskServerMessagePasswords(message);
            EXPECT_FALSE(shown.contains(QLatin1String("ReplP"))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(message.left(message.indexOf(QLatin1String("Query: '"))))) << shown.toStdString();
        }
    }
}
