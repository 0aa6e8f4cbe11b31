// The rewriting of an object's script into the script of its copy under a new name.
#include "connections/copyobjects.h"

#include "core/vlconst.h"
#include "support/optionguard.h"

#include <gtest/gtest.h>

namespace {

class Issue59CopyScript : public ::testing::Test {
protected:
    void SetUp() override { G_Option.UseUpperName = false; }
    testsupport::OptionGuard m_options;
};

TCopyRename Rename(int Type, const QString& OldDatabase, const QString& OldName, const QString& NewDatabase,
                   const QString& NewName)
{
    TCopyRename r;
    r.ObjectType = Type;
    r.OldDatabase = OldDatabase;
    r.OldName = OldName;
    r.NewDatabase = NewDatabase;
    r.NewName = NewName;
    return r;
}

// Routines and triggers: the qualified name of the header becomes the copy's, found as a whole
// name in its quoted form; nothing else of the script changes.
TEST_F(Issue59CopyScript, RoutineAndTriggerHeadersNameTheCopy)
{
    struct Case {
        const char* name;
        TCopyRename rename;
        QStringList script;
        QStringList expected;
    };
    const Case cases[] = {
        {"procedure", Rename(otProcedure, "d1", "p", "d2", "p2"),
         {"create definer = root@localhost procedure d1.p(in x int)", "language sql", "BEGIN", "  SELECT 1;", "END", ";"},
         {"create definer = root@localhost procedure d2.p2(in x int)", "language sql", "BEGIN", "  SELECT 1;", "END", ";"}},
        {"names that need quotes", Rename(otProcedure, "a`b", "表 1", "新しい db", "表 2"),
         {"create definer = root@localhost procedure `a``b`.`表 1`()", "BEGIN", "END", ";"},
         {"create definer = root@localhost procedure `新しい db`.`表 2`()", "BEGIN", "END", ";"}},
        // The schema's name followed by a dot stands in the definer's host before the header.
        {"schema name in the definer", Rename(otProcedure, "d1", "p", "d2", "p2"),
         {"create definer = root@`d1.example` procedure d1.p()", "BEGIN", "END", ";"},
         {"create definer = root@`d1.example` procedure d2.p2()", "BEGIN", "END", ";"}},
        // A function called d: "END" holds its name's letter, not its name.
        {"name inside a word", Rename(otFunction, "d1", "d", "d2", "d_copy"),
         {"create definer = root@localhost function d1.d(x int)", "returns int", "BEGIN", "RETURN x + d_base;", "END", ";"},
         {"create definer = root@localhost function d2.d_copy(x int)", "returns int", "BEGIN", "RETURN x + d_base;", "END", ";"}},
        // A block labelled with the routine's name keeps its label at both ends.
        {"label of the routine's name", Rename(otProcedure, "d1", "p", "d1", "p2"),
         {"create definer = root@localhost procedure d1.p()", "p: BEGIN", "SELECT 1;", "END p", ";"},
         {"create definer = root@localhost procedure d1.p2()", "p: BEGIN", "SELECT 1;", "END p", ";"}},
        // A parameter named like the routine stays.
        {"parameter of the routine's name", Rename(otFunction, "d1", "total", "d1", "total2"),
         {"create definer = root@localhost function d1.total(total int)", "returns int", "RETURN total * 2", ";"},
         {"create definer = root@localhost function d1.total2(total int)", "returns int", "RETURN total * 2", ";"}},
        {"trigger", Rename(otTrigger, "d1", "trg", "d1", "trg2"),
         {"create", "definer = root@localhost", "trigger d1.trg", "after insert ", "on d1.t for each row ", "SET @x = 1", ";"},
         {"create", "definer = root@localhost", "trigger d1.trg2", "after insert ", "on d1.t for each row ", "SET @x = 1", ";"}},
        // A trigger goes onto the same-named table of the target database.
        {"trigger into another database", Rename(otTrigger, "d1", "trg", "新 db", "trg2"),
         {"create", "trigger d1.trg", "after insert ", "on d1.`t 1` for each row ", "SET @x = 1", ";"},
         {"create", "trigger `新 db`.trg2", "after insert ", "on `新 db`.`t 1` for each row ", "SET @x = 1", ";"}},
        {"backtick in the name", Rename(otTrigger, "d1", "a`trg", "d1", "b`trg"),
         {"create", "trigger d1.`a``trg`", "after insert ", "on d1.t for each row ", "SET @x = 1", ";"},
         {"create", "trigger d1.`b``trg`", "after insert ", "on d1.t for each row ", "SET @x = 1", ";"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.script;
        EXPECT_TRUE(RewriteCopyScript(lines, c.rename));
        EXPECT_EQ(lines, c.expected);
    }
}

// A script without the header that names the object would create the original once more.
TEST_F(Issue59CopyScript, ScriptWithoutItsHeaderIsRefused)
{
    const TCopyRename cases[] = {
        Rename(otProcedure, "d1", "p", "d2", "p2"),
        Rename(otTrigger, "d1", "p", "d2", "p2"),
    };
    for (const TCopyRename& r : cases) {
        // The header names p_old, whose name begins like p's; the other line holds p unqualified.
        QStringList lines = {"create procedure d1.p_old()", "call p()", ";"};
        EXPECT_FALSE(RewriteCopyScript(lines, r));
    }
    // A trigger whose table line names another schema, or that has none.
    for (const QStringList& script : {QStringList{"create", "trigger d1.p", "after insert ", "on d3.t for each row ", "SET @x = 1", ";"},
                                      QStringList{"create", "trigger d1.p", "after insert ", "SET @x = 1", ";"}}) {
        QStringList lines = script;
        EXPECT_FALSE(RewriteCopyScript(lines, cases[1]));
    }
}

// A table's indexes and unique keys take the names answered for this table, each line once;
// the data copy follows them, then the commit.
TEST_F(Issue59CopyScript, TableIndexesTakeTheirNewNamesAndTheDataFollows)
{
    TCopyRename r = Rename(otTable, "d1", "t", "d2", "t copy");
    // idx_a's new name is idx_ab's old one: the line renamed once stays renamed.
    r.OldIndexNames = QStringList{"idx_a", "idx_ab", "ix`y", "uk"};
    r.NewIndexNames = QStringList{"idx_ab", "idx_c", "ix`z", "uk 2"};
    r.IncludeData = true;
    QStringList lines = {
        "create table d2.`t copy` (",
        "  id int not null,",
        "  a int,",
        "  primary key (id)",
        ")",
        ";",
        "create index idx_a",
        "on d1.t",
        "(a)",
        ";",
        "create unique index idx_ab",
        "on d2.`t copy`",
        "(a, id)",
        ";",
        "create index `ix``y`",
        "on d2.`t copy`",
        "(id)",
        ";",
        "alter table d1.t add constraint ",
        "unique uk using btree",
        " (a)",
        ";",
    };
    ASSERT_TRUE(RewriteCopyScript(lines, r));
    const QStringList expected = {
        "create table d2.`t copy` (",
        "  id int not null,",
        "  a int,",
        "  primary key (id)",
        ")",
        ";",
        "create index idx_ab",
        "on d2.`t copy`",
        "(a)",
        ";",
        "create unique index idx_c",
        "on d2.`t copy`",
        "(a, id)",
        ";",
        "create index `ix``z`",
        "on d2.`t copy`",
        "(id)",
        ";",
        "alter table d2.`t copy` add constraint ",
        "unique `uk 2` using btree",
        " (a)",
        ";",
        "insert into d2.`t copy` select * from d1.t",
        ";",
        "commit",
        ";",
    };
    EXPECT_EQ(lines, expected);
}

// A check constraint goes onto the same-named table of the target database under its new
// name; its original is not touched.
TEST_F(Issue59CopyScript, CheckConstraintGoesOntoTheTargetTableUnderItsNewName)
{
    TCopyRename r = Rename(otConstraint, "d1", "c", "d2", "c2");
    r.TableName = QStringLiteral("注文");
    QStringList lines = {"alter table d1.`注文` add constraint ", "c check (`c` > 0)", ";"};
    ASSERT_TRUE(RewriteCopyScript(lines, r));
    EXPECT_EQ(lines, (QStringList{"alter table d2.`注文` add constraint ", "c2 check (`c` > 0)", ";"}));

    // Another table's constraint, or a script of another layout, is not run.
    QStringList other = {"alter table d1.t2 add constraint ", "c check (a > 0)", ";"};
    EXPECT_FALSE(RewriteCopyScript(other, r));
    QStringList unique = {"alter table d1.`注文` add constraint ", "unique c using btree", ";"};
    EXPECT_FALSE(RewriteCopyScript(unique, r));
}

}  // namespace
