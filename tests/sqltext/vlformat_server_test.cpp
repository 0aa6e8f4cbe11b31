// A formatted statement must do on the server exactly what the statement did.

#include "sqltext/vlformat.h"

#include "support/server.h"

#include "formatoption.h"

#include <mysql.h>

#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString kError = QStringLiteral("error: ");

struct Case {
    const char* sql;
    const char* outcome;
};

class FormatServerTest : public testsupport::ScratchDatabaseTest {
protected:
    FormatServerTest() : ScratchDatabaseTest("vlm_format") {}

    // The result rows, or the number of rows changed, or the server's error.
    QString Run(const QString& sql)
    {
        MYSQL* db = Server().Handle();
        if (!db)
            return kError + Server().Error();
        const QByteArray q = sql.toUtf8();
        if (mysql_real_query(db, q.constData(), q.size()) != 0)
            return kError + QString::fromUtf8(mysql_error(db));
        MYSQL_RES* res = mysql_store_result(db);
        if (!res) {
            const my_ulonglong n = mysql_affected_rows(db);
            return n == 0 ? QString() : QStringLiteral("%1 rows").arg(n);
        }
        QStringList rows;
        const unsigned fields = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            QStringList values;
            for (unsigned i = 0; i < fields; ++i)
                values << (row[i] ? QString::fromUtf8(row[i]) : QStringLiteral("NULL"));
            rows << values.join(u',');
        }
        mysql_free_result(res);
        return rows.join(u';');
    }

    // What the statement answers and the rows it leaves, on a fresh table.
    QString Outcome(const QString& sql)
    {
        for (const char* setup : {"DROP TABLE IF EXISTS t", "CREATE TABLE t (a INT, b INT, s VARCHAR(20))",
                                  "INSERT INTO t VALUES (1, 10, 'x\ty'), (1, 20, 'p'), (1, 30, 'q')"}) {
            const QString r = Run(QString::fromUtf8(setup));
            if (r.startsWith(kError))
                return r;
        }
        const QString answer = Run(sql);
        return answer + QStringLiteral(" | left: ") + Run(QStringLiteral("SELECT a, b, s FROM t ORDER BY b"));
    }

    // Each statement and its formatted text have the outcome the case names.
    void ExpectSameOutcome(std::initializer_list<Case> cases)
    {
        const TFormatOption o = TestFormatOption();
        for (const Case& c : cases) {
            const QString sql = QString::fromUtf8(c.sql);
            const QString formatted = FormatSQL(sql, o);
            SCOPED_TRACE(formatted.toStdString());
            EXPECT_EQ(Outcome(sql).toStdString(), c.outcome);
            EXPECT_EQ(Outcome(formatted).toStdString(), c.outcome);
        }
    }
};

}  // namespace

TEST_F(FormatServerTest, Issue13_FormattedStatementChangesTheSameRows)
{
    ExpectSameOutcome({
        {"DELETE FROM t WHERE a = 1 # only one\r\nLIMIT 1", "1 rows | left: 1,20,p;1,30,q"},
        {"SELECT a, # note\r\nb FROM t ORDER BY b", "1,10;1,20;1,30 | left: 1,10,x\ty;1,20,p;1,30,q"},
        {"UPDATE t SET b = b + 1 # every row but one\r\nWHERE s <> 'x\ty'",
         "2 rows | left: 1,10,x\ty;1,21,p;1,31,q"},
        {"DELETE FROM t WHERE b > 10 -- keep the first\r\nAND a = 1", "2 rows | left: 1,10,x\ty"},
    });
}

// Literals written with a prefix, "--" without a blank after it and comments the server runs
// are SQL to the server: the formatted statement still does what the statement did.
TEST_F(FormatServerTest, Issue108_PrefixedLiteralsDashesAndRunCommentsKeepWhatTheyDo)
{
    ExpectSameOutcome({
        {"SELECT b FROM t WHERE b = 10 or --1 ORDER BY b", "10;20;30 | left: 1,10,x\ty;1,20,p;1,30,q"},
        {"SELECT HEX(x'41'), N'abc', _utf8mb4'x' = 'x', b'01' + 0, 0x41 + 0 FROM t WHERE b = 10",
         "41,abc,1,1,65 | left: 1,10,x\ty;1,20,p;1,30,q"},
        {"SELECT b FROM t WHERE b = 10 OR/*!50001 b = 20 OR*/ b = 30 ORDER BY b",
         "10;20;30 | left: 1,10,x\ty;1,20,p;1,30,q"},
        {"DELETE FROM t WHERE s = _latin1'p' OR b = 0x1E", "2 rows | left: 1,10,x\ty"},
    });
}
