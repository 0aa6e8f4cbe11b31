// What a compile that replaces a definition sends, read without a server: which object a text
// creates, the atomic forms made from the user's text, and the plan of a server that has none
// (MySQL 8), whose statements are checked as text.
#include "editors/common/replacedefinition.h"

#include <gtest/gtest.h>

namespace {

TEST(FindCreatedObject, ReadsKindSchemaNameAndTable)
{
    struct Case {
        const char* name;
        const char* text;
        const char* kind;
        const char* schema;
        const char* object;
        const char* table;
    };
    const Case cases[] = {
        {"plain", "create procedure p() begin end", "PROCEDURE", "", "p", ""},
        {"qualified", "CREATE FUNCTION `my db`.`f``x`(a int) returns int return a", "FUNCTION", "my db", "f`x", ""},
        {"definerQuoted", "create definer = `root`@`localhost` procedure s.p() begin end", "PROCEDURE", "s", "p", ""},
        {"definerStrings", "create definer='a b'@'%' function f() returns int return 1", "FUNCTION", "", "f", ""},
        {"definerCurrentUser", "create definer = current_user() procedure s.p() begin end", "PROCEDURE", "s", "p", ""},
        {"definerBare", "create definer=root@localhost aggregate function s.f() returns int begin end", "FUNCTION", "s", "f", ""},
        {"orReplace", "create or replace procedure s.p() begin end", "PROCEDURE", "s", "p", ""},
        {"commentsFirst", "-- head\n/* block */ # hash\ncreate\nprocedure\ts . p ()", "PROCEDURE", "s", "p", ""},
        {"trigger", "create\ndefiner = x\ntrigger `s`.t1\nbefore insert \non `s`.`tab` for each row set new.b = 1",
         "TRIGGER", "s", "t1", "tab"},
        {"index", "create unique index `u q` using btree on s.t (a, b)", "INDEX", "", "u q", "t"},
        {"view", "create or replace algorithm = merge definer = a@b sql security invoker view v as select 1", "VIEW", "",
         "v", ""},
        {"table", "create table t (a int, index i (a))", "TABLE", "", "t", ""},
        {"database", "create database d", "", "", "", ""},
        {"callNotCreate", "call s.p()", "", "", "", ""},
        {"dropFirst", "drop procedure s.p", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCreatedObject r = FindCreatedObject(QString::fromUtf8(c.text));
        EXPECT_EQ(r.Kind.toStdString(), c.kind);
        EXPECT_EQ(r.Schema.toStdString(), c.schema);
        EXPECT_EQ(r.Name.toStdString(), c.object);
        EXPECT_EQ(r.Table.toStdString(), c.table);
    }
}

TEST(WithOrReplace, InsertedAfterCreateOnly)
{
    const QString text = QStringLiteral("/* x */ create\ndefiner = a@b\ntrigger t1 before insert on t for each row set @x = 'create'");
    EXPECT_EQ(WithOrReplace(text, FindCreatedObject(text)).toStdString(),
              "/* x */ create or replace\ndefiner = a@b\ntrigger t1 before insert on t for each row set @x = 'create'");
    const QString again = QStringLiteral("CREATE OR REPLACE PROCEDURE p() BEGIN END");
    EXPECT_EQ(WithOrReplace(again, FindCreatedObject(again)), again);
    EXPECT_EQ(WithCreatedName(text, FindCreatedObject(text), QStringLiteral("`t2`")).toStdString(),
              "/* x */ create\ndefiner = a@b\ntrigger `t2` before insert on t for each row set @x = 'create'");
}

TEST(IndexCreateAsAlter, OneAlterOrNothing)
{
    struct Case {
        const char* name;
        const char* text;
        const char* alter;  // empty: not rewritten
    };
    const Case cases[] = {
        {"generated", "create unique index `i`\non `s`.t\n(`a b`(10), id)\nusing btree\ncomment 'it''s'",
         "alter table `s`.t drop index `i`, add unique index `i` (`a b`(10), id)\nusing btree\ncomment 'it''s'"},
        {"typeBeforeOn", "CREATE INDEX i USING HASH ON t (a)", "alter table t drop index i, add index i USING HASH (a)"},
        {"algorithmAndLock", "create index i on t (a) comment 'x' algorithm = inplace lock=none",
         "alter table t drop index i, add index i (a) comment 'x', algorithm = inplace, lock=none"},
        {"functional", "create index i on s.t ((a + 1), (lower(b)) desc)",
         "alter table s.t drop index i, add index i ((a + 1), (lower(b)) desc)"},
        {"nameCase", "create fulltext index I on t (a)", "alter table t drop index I, add fulltext index I (a)"},
        {"otherIndex", "create index j on t (a)", ""},
        {"otherTable", "create index i on t2 (a)", ""},
        {"otherSchema", "create index i on x.t (a)", ""},
        {"orReplace", "create or replace index i on t (a)", ""},
        {"ifNotExists", "create index if not exists i on t (a)", ""},
        {"wait", "create index i on t (a) wait 5", ""},
        {"online", "create online index i on t (a)", ""},
        {"notIndex", "drop index i on t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> alter =
            IndexCreateAsAlter(QString::fromUtf8(c.text), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("i"),
                               QStringLiteral("s"));
        EXPECT_EQ(alter.value_or(QString()).toStdString(), c.alter);
    }
}

QStringList Texts(const QList<TReplaceStep>& Steps)
{
    QStringList out;
    for (const TReplaceStep& s : Steps)
        out << s.SQL + (s.Context.SqlMode.isNull() ? QString() : QStringLiteral(" [mode ") + s.Context.SqlMode + u']')
                   + (s.Schema.isNull() ? QString() : QStringLiteral(" [in ") + s.Schema + u']')
                   + (s.UndoOnFailure ? QStringLiteral(" [undo]") : QString());
    return out;
}

TEST(BuildReplacePlan, AtomicFormWhereTheServerHasIt)
{
    TReplaceTarget t;
    t.Kind = QStringLiteral("TRIGGER");
    t.Schema = QStringLiteral("s");
    t.Name = QStringLiteral("t1");
    t.CurrentSchema = QStringLiteral("login");
    t.Exists = true;
    t.AtomicReplace = true;
    t.Context.SqlMode = QStringLiteral("ANSI_QUOTES");
    const QStringList statements = {QStringLiteral("set @a = 1"),
                                    QStringLiteral("create trigger s.T1 before insert on s.t for each row set @x = 1")};
    const TReplacePlan plan = BuildReplacePlan(statements, t);
    EXPECT_EQ(Texts(plan.Steps).join(u'\n').toStdString(),
              "set @a = 1\ncreate or replace trigger s.T1 before insert on s.t for each row set @x = 1 [mode ANSI_QUOTES]");
    EXPECT_TRUE(plan.Undo.isEmpty());
    EXPECT_TRUE(plan.Finally.isEmpty());

    // An unqualified name is the login database's: another trigger, created as written.
    const TReplacePlan other =
        BuildReplacePlan({QStringLiteral("create trigger t1 before insert on t for each row set @x = 1")}, t);
    EXPECT_EQ(Texts(other.Steps).join(u'\n').toStdString(), "create trigger t1 before insert on t for each row set @x = 1");
    // A new object is only created.
    t.Exists = false;
    EXPECT_EQ(Texts(BuildReplacePlan(statements, t).Steps).join(u'\n').toStdString(),
              "set @a = 1\ncreate trigger s.T1 before insert on s.t for each row set @x = 1");
}

TEST(BuildReplacePlan, MySqlTriggerUnderTheTablesWriteLock)
{
    TReplaceTarget t;
    t.Kind = QStringLiteral("TRIGGER");
    t.Schema = QStringLiteral("s");
    t.Name = QStringLiteral("t1");
    t.CurrentSchema = QStringLiteral("s");
    t.Exists = true;
    t.Context.SqlMode = QStringLiteral("");
    t.Table = QStringLiteral("tab");
    t.OldText = QStringLiteral("CREATE DEFINER=`a`@`b` TRIGGER t1 BEFORE INSERT ON tab FOR EACH ROW SET @x = 0");
    const TReplacePlan plan =
        BuildReplacePlan({QStringLiteral("create trigger t1 before insert on other for each row set @x = 1")}, t);
    EXPECT_EQ(Texts(plan.Steps).join(u'\n').toStdString(),
              "lock tables `s`.`tab` write, `s`.`other` write\n"
              "drop trigger `s`.`t1`\n"
              "create trigger t1 before insert on other for each row set @x = 1 [mode ] [undo]");
    EXPECT_EQ(Texts(plan.Undo).join(u'\n').toStdString(),
              "CREATE DEFINER=`a`@`b` TRIGGER t1 BEFORE INSERT ON tab FOR EACH ROW SET @x = 0 [mode ] [in s]");
    EXPECT_EQ(Texts(plan.Finally).join(u'\n').toStdString(), "unlock tables");
}

TEST(BuildReplacePlan, MySqlRoutineTriedUnderItsOwnNameFirstAndGrantsGivenBack)
{
    TReplaceTarget t;
    t.Kind = QStringLiteral("PROCEDURE");
    t.Schema = QStringLiteral("s");
    t.Name = QStringLiteral("p");
    t.CurrentSchema = QStringLiteral("login");
    t.Exists = true;
    t.Context.SqlMode = QStringLiteral("PIPES_AS_CONCAT");
    t.OldText = QStringLiteral("CREATE DEFINER=`a`@`b` PROCEDURE `p`() BEGIN END");
    t.TempName = QStringLiteral("p_vlmtry_1");
    t.Grants = {QStringLiteral("grant execute on procedure `s`.`p` to 'u'@'h'")};
    const TReplacePlan plan =
        BuildReplacePlan({QStringLiteral("create definer = a@b procedure `s`.p() begin select 1; end")}, t);
    EXPECT_EQ(Texts(plan.Steps).join(u'\n').toStdString(),
              "create definer = a@b procedure `s`.`p_vlmtry_1`() begin select 1; end [mode PIPES_AS_CONCAT] [in s]\n"
              "drop procedure `s`.`p_vlmtry_1`\n"
              "drop procedure `s`.`p`\n"
              "create definer = a@b procedure `s`.p() begin select 1; end [mode PIPES_AS_CONCAT] [in s] [undo]\n"
              "grant execute on procedure `s`.`p` to 'u'@'h'");
    EXPECT_EQ(Texts(plan.Undo).join(u'\n').toStdString(),
              "CREATE DEFINER=`a`@`b` PROCEDURE `p`() BEGIN END [mode PIPES_AS_CONCAT] [in s]\n"
              "grant execute on procedure `s`.`p` to 'u'@'h'");
}

// A routine's statement runs in its own database, new or replaced, where its parameters and result
// take their default character sets; other statements and other routines run where the session is.
TEST(BuildReplacePlan, Issue143_RoutineCreatedInItsOwnDatabase)
{
    TReplaceTarget t;
    t.Kind = QStringLiteral("FUNCTION");
    t.Schema = QStringLiteral("s");
    t.Name = QStringLiteral("f");
    t.CurrentSchema = QStringLiteral("login");
    t.AtomicReplace = true;
    const QStringList statements = {QStringLiteral("set @a = 1"), QStringLiteral("create function s.F() returns text return 'x'"),
                                    QStringLiteral("create function f() returns text return 'y'")};
    EXPECT_EQ(Texts(BuildReplacePlan(statements, t).Steps).join(u'\n').toStdString(),
              "set @a = 1\ncreate function s.F() returns text return 'x' [in s]\ncreate function f() returns text return 'y'");
    t.Exists = true;
    t.Context.SqlMode = QStringLiteral("ORACLE");
    EXPECT_EQ(Texts(BuildReplacePlan(statements, t).Steps).join(u'\n').toStdString(),
              "set @a = 1\ncreate or replace function s.F() returns text return 'x' [mode ORACLE] [in s]\n"
              "create function f() returns text return 'y'");
}

}  // namespace
