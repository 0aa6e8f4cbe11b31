/*
 * Substitutes an object's name and sub-items into command texts and compares the result with the
 * exact text expected. SubstituteCommand gets the text, the name, the list of sub-items and a
 * TCommandQuoting, which brings the escape function and the flags that say how the text is read.
 * The first test covers names that need no quoting, the second how multi-digit numbers are read,
 * and the last names that hold quotes, comment marks or line breaks. What a placeholder turns into
 * depends on where it stands: bare, in a literal, in a quoted identifier or in a comment.
 */
#include "connections/usercommandtext.h"

#include <gtest/gtest.h>

namespace {

// What the client library's escaping does with backslash escapes on.
QString Escape(const QString& Value)
{
    QString v = Value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return v;
}

// Gives s0, s1 and so on, so a result shows which index was used: placeholder &n stands for
// s(n-1).
QStringList SubItems(int Count)
{
    QStringList items;
    for (int i = 0; i < Count; ++i)
        items << QStringLiteral("s%1").arg(i);
    return items;
}

}  // namespace

TEST(Issue66_SubstituteCommand, OrdinaryNamesGiveThePlainReplacement)
{
    const TCommandQuoting quoting{Escape, true};
    // &0 is the name and &1 to &4 are items 0 to 3. Matching ignores case and needs no word end:
    // &01 is &0 followed by a 1, giving t11, and &NAMEs gives t1s.
    const QStringList table = {QStringLiteral("db2"), QStringLiteral("TABLE"), QStringLiteral("2024-01-02 03:04:05"),
                               QStringLiteral("x"), QStringLiteral("comment")};
    struct Case {
        const char* text;
        const char* out;
    };
    const Case cases[] = {
        {"select * from &owner.&name", "select * from db2.t1"},
        {"select * from &OWNER.&NAME where 1", "select * from db2.t1 where 1"},
        {"&0 &1 &2 &TyPe", "t1 db2 TABLE TABLE"},
        {"analyze table &1.&0", "analyze table db2.t1"},
        {"select '&3', '&4'", "select '2024-01-02 03:04:05', 'x'"},
        {"select &4", "select x"},
        // The last sub-item has no number: &5 with five sub-items stays.
        {"select &5", "select &5"},
        {"&01 &NAMEs", "t11 t1s"},
        {"a & b && c &x", "a & b && c &x"},
        {"select `&1`.`&0`", "select `db2`.`t1`"},
        {"-- &NAME\nselect 1", "-- t1\nselect 1"},
        {"select \"&NAME\"", "select \"t1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SubstituteCommand(QString::fromUtf8(c.text), QStringLiteral("t1"), table, quoting),
                  QString::fromUtf8(c.out));
    }
}

// The length of the list decides how many digits belong to a number: n sub-items allow numbers up
// to n-1, and the longest allowed one wins. With 13, &123 is &12 and a 3, giving s113; with 5, &10
// is &1 and a 0, giving s00. When the list is too short for &TYPE, the placeholder becomes empty
// text instead of staying.
TEST(Issue66_SubstituteCommand, TwelveNeedsThirteenSubItems)
{
    const TCommandQuoting quoting{Escape, true};
    // Thirteen sub-items: &12 is sub-item 11, &1 still sub-item 0.
    EXPECT_EQ(SubstituteCommand(QStringLiteral("&12 &1 &10 &123"), QStringLiteral("n"), SubItems(13), quoting),
              QStringLiteral("s11 s0 s9 s113"));
    // Five: &12 is &1 followed by the digit 2; &4 is the highest number.
    EXPECT_EQ(SubstituteCommand(QStringLiteral("&12 &4 &5 &10"), QStringLiteral("n"), SubItems(5), quoting),
              QStringLiteral("s02 s3 &5 s00"));
    // One sub-item: no number at all, &OWNER still the schema.
    EXPECT_EQ(SubstituteCommand(QStringLiteral("&1 &OWNER &TYPE."), QStringLiteral("n"), SubItems(1), quoting),
              QStringLiteral("&1 s0 ."));
}

TEST(Issue66_SubstituteCommand, ACraftedNameCannotChangeTheStatement)
{
    const TCommandQuoting backslashes{Escape, true};
    // Here a backslash is an ordinary character, so the escape doubles the apostrophe alone and
    // the flag is false.
    const TCommandQuoting plain{[](const QString& v) { return QString(v).replace(QLatin1Char('\''), QLatin1String("''")); },
                                false};
    const TCommandQuoting sjis{Escape, true, false};
    const QStringList items = {QStringLiteral("d"), QStringLiteral("TABLE")};
    const QString evil = QStringLiteral("t`; drop table x; -- ");
    struct Case {
        const char* text;
        QString name;
        const TCommandQuoting* quoting;
        const char* out;
    };
    const Case cases[] = {
        {"select * from &owner.&name", evil, &backslashes, "select * from d.`t``; drop table x; -- `"},
        {"select * from `&owner`.`&name`", evil, &backslashes, "select * from `d`.`t``; drop table x; -- `"},
        {"select '&name'", QStringLiteral("a'b\\"), &backslashes, "select 'a\\'b\\\\'"},
        {"select '&name'", QStringLiteral("a'b\\"), &plain, "select 'a''b\\'"},
        {"select \"&name\"", QStringLiteral("a\"b\\"), &backslashes, "select \"a\"\"b\\\\\""},
        {"select \"&name\"", QStringLiteral("a\"b\\"), &plain, "select \"a\"\"b\\\""},
        {"select 1 -- &name\n", QStringLiteral("a\ndrop table x"), &backslashes, "select 1 -- a drop table x\n"},
        {"select 1 /* &name */", QStringLiteral("*/ drop table x /*"), &backslashes, "select 1 /* * / drop table x /* */"},
        {"select /*!50000 &name */ 1", QStringLiteral("a b"), &backslashes, "select /*!50000 `a b` */ 1"},
        // Quotes already in the text keep their meaning: the literal ends where it ended.
        {"select 'it''s &name', &name", QStringLiteral("x y"), &backslashes, "select 'it''s x y', `x y`"},
        {"select '\\'&name'", QStringLiteral("'"), &backslashes, "select '\\'\\''"},
        {"select '\\'&name'", QStringLiteral("'"), &plain, "select '\\'`'`'"},
        // A value holding a placeholder is not searched again.
        {"select &name, &owner", QStringLiteral("&owner"), &backslashes, "select `&owner`, d"},
        {"select '&name'", QStringLiteral("&1"), &backslashes, "select '&1'"},
        // Identifier characters stay bare, non-ASCII letters included; others are quoted.
        {"drop table &name", QStringLiteral("表_1$"), &backslashes, "drop table 表_1$"},
        {"drop table &name", QStringLiteral("表_1$"), &sjis, "drop table `表_1$`"},
        {"drop table &name", QStringLiteral("a-b"), &backslashes, "drop table `a-b`"},
        {"drop table &name", QStringLiteral("a.b"), &backslashes, "drop table `a.b`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SubstituteCommand(QString::fromUtf8(c.text), c.name, items, *c.quoting), QString::fromUtf8(c.out));
    }
    EXPECT_TRUE(IsPerObjectCommand(QStringLiteral("select &1")));
    EXPECT_FALSE(IsPerObjectCommand(QStringLiteral("select 1")));
}
