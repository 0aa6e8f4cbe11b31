/*
 * Checks which StatementKind classifyStatement gives to the text of a statement. One table pairs
 * texts with expected kinds, and one loop sends each row through the classifier, so a new rule
 * needs only a new row.
 */
#include "db/statementkind.h"

#include <QString>

#include <gtest/gtest.h>

using db::StatementKind;

struct KindCase {
    const char* sql;
    StatementKind kind;
};

TEST(ClassifyStatement, ByFirstWords_Table)
{
    // Leading blanks, comments and parentheses are skipped, and case does not count. A locking
    // clause makes a SelectForUpdate only at the outer level: inside a subquery or a string
    // literal it leaves a plain Select. A statement opening with WITH takes its kind from what
    // follows the named queries, so "with x as (select 1) delete from t" is Delete. Text with
    // nothing to classify, empty or only a comment, gives Other.
    const KindCase cases[] = {
        {"select 1", StatementKind::Select},
        {"  -- note\n/* c */ SELECT * from t", StatementKind::Select},
        {"(select 1) union (select 2)", StatementKind::Select},
        {"select * from t for update", StatementKind::SelectForUpdate},
        {"select * from t lock in share mode", StatementKind::SelectForUpdate},
        {"select * from t for share", StatementKind::SelectForUpdate},
        {"select * from t where a in (select b from u for update)", StatementKind::Select},
        {"select 'for update' from t", StatementKind::Select},
        {"with x as (select 1) select * from x", StatementKind::Select},
        {"with recursive x (n) as (select 1 union all select n+1 from x where n<3) select * from x for update",
         StatementKind::SelectForUpdate},
        {"with x as (select 1 a) update t join x on t.a = x.a set t.b = 1", StatementKind::Update},
        {"with x as (select 1) delete from t", StatementKind::Delete},
        {"show tables", StatementKind::Select},
        {"describe t", StatementKind::Select},
        {"explain select 1", StatementKind::Select},
        {"table t", StatementKind::Select},
        {"insert into t values (1)", StatementKind::Insert},
        {"replace into t values (1)", StatementKind::Insert},
        {"update t set a = 1", StatementKind::Update},
        {"delete from t", StatementKind::Delete},
        {"create table t (a int)", StatementKind::Create},
        {"CREATE PROCEDURE p() BEGIN SELECT 1; END", StatementKind::Create},
        {"alter table t add b int", StatementKind::Alter},
        {"drop table t", StatementKind::Drop},
        {"commit", StatementKind::Commit},
        {"rollback", StatementKind::Rollback},
        {"call p()", StatementKind::Other},
        {"set @a = 1", StatementKind::Other},
        {"truncate table t", StatementKind::Other},
        {"use db", StatementKind::Other},
        {"", StatementKind::Other},
        {"# only a comment", StatementKind::Other},
    };
    for (const KindCase& c : cases) {
        // All rows fail at the same source line, so the trace is what tells which statement it
        // was.
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db::classifyStatement(QString::fromUtf8(c.sql)), c.kind);
    }
}
