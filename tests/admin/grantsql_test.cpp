// The object-privilege window's statements and counting without a window or a server: the
// GRANT and REVOKE steps an execution sends for each object, the boxes over several objects,
// and the grant-list rows read from the catalog with the revoke each row sends.
#include "admin/grantsql.h"
#include "core/vlconst.h"

#include <gtest/gtest.h>

namespace {

// Positions in ObjectGrantItems(), and also in the check and box vectors, so they must follow that
// list's order. The first test ties these numbers to the keywords.
constexpr int kAlterRoutine = 1;
constexpr int kExecute = 6;
constexpr int kInsert = 8;
constexpr int kSelect = 10;

// One entry per privilege, with L enabled and everything else at its default. Passed on as it is,
// it produces no grant or revoke of a privilege, so a case only has to overwrite the entries it is
// about.
std::vector<TObjectGrantCheck> Unchanged()
{
    std::vector<TObjectGrantCheck> checks(ObjectGrantItems().size());
    for (size_t i = 0; i < checks.size(); ++i)
        checks[i].EnabledL = true;
    return checks;
}

// L is the privilege's box and R its grant option's. HadOption says that the option was held
// before, which makes a revoke come ahead of the new grant. The third member is true in every case
// here.
TObjectGrantCheck Check(TGrantBox L, TGrantBox R, bool HadOption = false, bool EnabledL = true)
{
    return {L, R, true, EnabledL, HadOption};
}

// Each step's statements, then its closing revoke (marked "?") when it runs.
QStringList Flat(const std::vector<TObjectGrantStep>& Steps)
{
    QStringList out;
    for (const TObjectGrantStep& s : Steps) {
        out << s.Statements;
        // A step without a closing revoke adds no "?" line, so an expected list lacking one checks
        // that the grant option is kept.
        if (!s.RevokeOption.isEmpty())
            out << u'?' + s.RevokeOption;
    }
    return out;
}

TEST(Issue71Items, FourteenPrivilegesWithRoutineOnesOnlyOnRoutines)
{
    // An assert rather than an expect, since the lines below index into the list and must not run
    // on a shorter one.
    ASSERT_EQ(ObjectGrantItems().size(), 14u);
    EXPECT_EQ(ObjectGrantItems()[kSelect].Keyword, QStringLiteral("SELECT"));
    EXPECT_EQ(ObjectGrantItems()[kAlterRoutine].Keyword, QStringLiteral("ALTER ROUTINE"));
    EXPECT_EQ(ObjectGrantItems()[2].Keyword, QStringLiteral("CREATE VIEW"));
    for (int i = 0; i < 14; ++i) {
        // Each privilege belongs to exactly one group: positions 1 and 6 apply to procedures and
        // functions, the other twelve to tables and views, and none to triggers.
        const bool routine = i == kAlterRoutine || i == kExecute;
        SCOPED_TRACE(i);
        EXPECT_EQ(ObjectGrantApplies(i, otTable), !routine);
        EXPECT_EQ(ObjectGrantApplies(i, otView), !routine);
        EXPECT_EQ(ObjectGrantApplies(i, otProcedure), routine);
        EXPECT_EQ(ObjectGrantApplies(i, otFunction), routine);
        EXPECT_FALSE(ObjectGrantApplies(i, otTrigger));
    }
}

TEST(Issue71Steps, ChangedBoxesBecomeGrantsAndRevokesPerObject)
{
    const TGrantObject t1{otTable, QStringLiteral("shop"), QStringLiteral("t1")};
    // Both names need backticks, one for its hyphen and one because it is a reserved word. The
    // names shop and t1 are expected bare.
    const TGrantObject t2{otTable, QStringLiteral("sh-op"), QStringLiteral("order")};
    const TGrantObject proc{otProcedure, QStringLiteral("shop"), QStringLiteral("p1")};
    const TGrantObject func{otFunction, QStringLiteral("shop"), QStringLiteral("f1")};
    const TGrantObject trigger{otTrigger, QStringLiteral("shop"), QStringLiteral("tr")};
    // The host % is the server's default, so the text is just 'bob'.
    const QString bob = GrantAccountText(QStringLiteral("bob"), QStringLiteral("%"));

    struct Case {
        const char* name;
        std::vector<TGrantObject> objects;
        std::vector<std::pair<int, TObjectGrantCheck>> changes;
        QString account;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing changed: only the closing revoke, whose failure does not count",
         {t1},
         {},
         bob,
         {"?revoke grant option on shop.t1 from 'bob'"}},
        {"a greyed box checked grants on every object; the host % is left out",
         {t1, t2},
         {{kSelect, Check(TGrantBox::Checked, TGrantBox::Unchecked)}},
         bob,
         {"grant select on shop.t1 to 'bob'", "?revoke grant option on shop.t1 from 'bob'",
          "grant select on `sh-op`.`order` to 'bob'", "?revoke grant option on `sh-op`.`order` from 'bob'"}},
        {"R taken away: revoke, grant without the option, then the option goes",
         {t1},
         {{kSelect, Check(TGrantBox::Checked, TGrantBox::Unchecked, true)}},
         bob,
         {"revoke select on shop.t1 from 'bob'", "grant select on shop.t1 to 'bob'",
          "?revoke grant option on shop.t1 from 'bob'"}},
        {"R checked grants with the option and keeps it on every later object",
         {t1, t2},
         {{kInsert, Check(TGrantBox::Checked, TGrantBox::Checked)}},
         bob,
         {"grant insert on shop.t1 to 'bob' with grant option", "grant insert on `sh-op`.`order` to 'bob' with grant option"}},
        {"unchecked or greyed L revokes",
         {t1},
         {{kSelect, Check(TGrantBox::Unchecked, TGrantBox::Unchecked)}, {kInsert, Check(TGrantBox::Grayed, TGrantBox::Unchecked)}},
         bob,
         {"revoke insert on shop.t1 from 'bob'", "revoke select on shop.t1 from 'bob'",
          "?revoke grant option on shop.t1 from 'bob'"}},
        {"a disabled L sends nothing for it",
         {t1},
         {{kSelect, Check(TGrantBox::Checked, TGrantBox::Unchecked, false, false)}},
         bob,
         {"?revoke grant option on shop.t1 from 'bob'"}},
        {"routine privileges go to routines only, with a blank after the kind",
         {t1, proc, func},
         {{kExecute, Check(TGrantBox::Checked, TGrantBox::Unchecked)}, {kSelect, Check(TGrantBox::Checked, TGrantBox::Unchecked)}},
         bob,
         {"grant select on shop.t1 to 'bob'", "?revoke grant option on shop.t1 from 'bob'",
          "grant execute on procedure shop.p1 to 'bob'", "?revoke grant option on procedure shop.p1 from 'bob'",
          "grant execute on function shop.f1 to 'bob'", "?revoke grant option on function shop.f1 from 'bob'"}},
        {"another type gets only the closing revoke",
         {trigger},
         {{kSelect, Check(TGrantBox::Checked, TGrantBox::Unchecked)}},
         bob,
         {"?revoke grant option on shop.tr from 'bob'"}},
        {"a quote in the account is escaped, the host kept",
         {t1},
         {{kSelect, Check(TGrantBox::Checked, TGrantBox::Checked)}},
         GrantAccountText(QStringLiteral("o'b\\"), QStringLiteral("local'host")),
         {"grant select on shop.t1 to 'o''b\\\\'@'local''host' with grant option"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no change carries over into the next.
        std::vector<TObjectGrantCheck> checks = Unchanged();
        for (const auto& [index, check] : c.changes)
            checks[size_t(index)] = check;
        // Compares the whole list, so a missing, additional or reordered statement fails the case.
        EXPECT_EQ(Flat(ObjectGrantSteps(c.objects, checks, c.account)), c.expected);
    }
}

TEST(Issue71Boxes, CountsOverObjectsGiveCheckedGreyedOrUnchecked)
{
    // 28 columns: counts, then counts with the grant option.
    const auto row = [](std::initializer_list<std::pair<int, int>> Held) {
        QStringList cells;
        for (int i = 0; i < 28; ++i)
            cells << QStringLiteral("0");
        for (const auto& [index, option] : Held) {
            // The pair (kSelect, 1) sets cells 10 and 24 to 1, which is select held with the
            // option. The pair (kInsert, 0) sets cell 8 to 1 and leaves cell 22 at 0, which is
            // insert without it.
            cells[index] = QStringLiteral("1");
            cells[index + 14] = QString::number(option);
        }
        return GrantCountMarks(cells);
    };
    // An empty row stands for an object on which nothing is held: 14 empty marks, one per
    // privilege, instead of an empty list.
    const QStringList none = GrantCountMarks({});
    EXPECT_EQ(none, QStringList(14, QString()));

    // With a single object a box is either checked or unchecked; greyed needs objects that
    // disagree.
    std::vector<TGrantBoxes> boxes = ObjectGrantBoxes({row({{kSelect, 1}})});
    EXPECT_EQ(boxes[kSelect].Granted, TGrantBox::Checked);
    EXPECT_EQ(boxes[kSelect].Option, TGrantBox::Checked);
    EXPECT_EQ(boxes[kInsert].Granted, TGrantBox::Unchecked);

    // Select is held on one of two objects, so both of its boxes are greyed. Insert is held on
    // both but with the option on neither, so its first box is checked and its second unchecked.
    boxes = ObjectGrantBoxes({row({{kSelect, 1}, {kInsert, 0}}), row({{kInsert, 0}})});
    EXPECT_EQ(boxes[kSelect].Granted, TGrantBox::Grayed);
    EXPECT_EQ(boxes[kSelect].Option, TGrantBox::Grayed);
    EXPECT_EQ(boxes[kInsert].Granted, TGrantBox::Checked);
    EXPECT_EQ(boxes[kInsert].Option, TGrantBox::Unchecked);

    // A table and a procedure: no table privilege can reach the second object.
    boxes = ObjectGrantBoxes({row({{kSelect, 1}}), row({{kExecute, 0}})});
    // The count is compared with all selected objects, not just those the privilege applies to, so
    // one of two stays greyed for select and execute alike.
    EXPECT_EQ(boxes[kSelect].Granted, TGrantBox::Grayed);
    EXPECT_EQ(boxes[kExecute].Granted, TGrantBox::Grayed);
    // A NULL count (no catalog row) counts nothing.
    QStringList nulls(28, QString());
    // Null cells give the same marks as the empty row above.
    EXPECT_EQ(GrantCountMarks(nulls), none);
}

TEST(Issue71GrantList, CatalogRowsSplitSafelyAndRevokeEscaped)
{
    const TGrantObject table{otTable, QStringLiteral("shop"), QStringLiteral("t1")};
    const TGrantObject proc{otProcedure, QStringLiteral("shop"), QStringLiteral("p1")};
    // Both calls append to this list, and their second argument ends up in Object, the position of
    // the row's object.
    std::vector<TGrantListRow> rows;
    // The catalog writes the quote inside a name single; an "@" in the user name stays in it.
    AppendGrantListRows(table, 0,
                        {{"'a@b'@'%'", "SELECT", "YES"}, {"'o'brien'@'local@host'", "INSERT", "NO"}, {"'a@b'@'%'", "SELECT", "YES"}},
                        rows);
    // Routine rows come in another shape, with user and host in separate columns and the
    // privileges in one comma-separated text. Each privilege becomes a row of its own in upper
    // case.
    AppendGrantListRows(proc, 1, {{"x@y", "10.0.0.%", "Execute,Grant"}, {"z", "%", "Alter Routine"}}, rows);
    // The table gives two rows, as the repeated a@b entry is dropped, the first routine entry two
    // and the second one: 2 + 2 + 1 = 5.
    ASSERT_EQ(rows.size(), 5u);
    const auto text = [](const TGrantListRow& R) {
        return QStringList{R.User, R.Host, R.Privilege, R.Grantable ? "YES" : "NO", QString::number(R.Object)}.join(u'|');
    };
    // The account is split at the "@" between the quoted parts, not at the first one, so 'a@b'@'%'
    // gives user a@b and host %.
    EXPECT_EQ(text(rows[0]), QStringLiteral("a@b|%|SELECT|YES|0"));
    EXPECT_EQ(text(rows[1]), QStringLiteral("o'brien|local@host|INSERT|NO|0"));
    // Grant in the list makes its neighbour Execute grantable and also appears as a row itself.
    EXPECT_EQ(text(rows[2]), QStringLiteral("x@y|10.0.0.%|EXECUTE|YES|1"));
    EXPECT_EQ(text(rows[3]), QStringLiteral("x@y|10.0.0.%|GRANT|YES|1"));
    EXPECT_EQ(text(rows[4]), QStringLiteral("z|%|ALTER ROUTINE|NO|1"));

    EXPECT_EQ(GrantListRevoke(rows[0], table), QStringLiteral("revoke SELECT on shop.t1 from 'a@b'"));
    // The single quote read from the catalog is doubled again here, otherwise it would end the
    // name early.
    EXPECT_EQ(GrantListRevoke(rows[1], table), QStringLiteral("revoke INSERT on shop.t1 from 'o''brien'@'local@host'"));
    // A GRANT row is revoked as "grant option", since GRANT alone is not a privilege the statement
    // accepts.
    EXPECT_EQ(GrantListRevoke(rows[3], proc), QStringLiteral("revoke grant option on procedure shop.p1 from 'x@y'@'10.0.0.%'"));
    EXPECT_EQ(GrantListRevoke(rows[4], proc, false), QStringLiteral("revoke ALTER ROUTINE on procedure shop.p1 from 'z'"));
}

}  // namespace
