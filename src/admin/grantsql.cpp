/*
 * Builds the SQL texts for showing and changing privileges on tables, views and routines, and
 * converts the catalog rows that come back. It sends nothing itself: callers run the queries, then
 * pass the cells to the functions that make marks, check boxes and list rows. The fixed order of
 * ObjectGrantItems ties it together, since count columns, marks, boxes and checks are all matched
 * by that index. Tables and views follow one path and routines another, because their privileges
 * are read from different catalog tables.
 */
#include "admin/grantsql.h"

#include "core/vlconst.h"

static bool IsTableType(int ObjectType)
{
    return ObjectType == otTable || ObjectType == otView;
}

static bool IsRoutineType(int ObjectType)
{
    return ObjectType == otProcedure || ObjectType == otFunction;
}

// Any type other than a function comes out as PROCEDURE, so callers test IsRoutineType first.
static QString RoutineType(int ObjectType)
{
    return ObjectType == otFunction ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE");
}

// Built on first use and then shared, so the returned reference stays valid for the rest of the
// run. The row order is a contract: inserting or moving a row shifts the count columns and the
// meaning of each index.
const std::vector<TObjectGrantItem>& ObjectGrantItems()
{
    static const std::vector<TObjectGrantItem> items = [] {
        const struct {
            const char* Text;
            const char* Alias;
            bool Routine;
        } rows[] = {
            {"ALTER(定義変更権)", "alt", false},
            {"ALTER ROUTINE(ルーチン定義変更権)", "alr", true},
            {"CREATE VIEW(ビュー作成権)", "crv", false},
            {"CREATE(定義作成権)", "cre", false},
            {"DELETE(データ削除権)", "del", false},
            {"DROP(オブジェクト削除権)", "drp", false},
            {"EXECUTE(プログラム実行権)", "exe", true},
            {"INDEX(索引作成権)", "idx", false},
            {"INSERT(データ追加権)", "ins", false},
            {"REFERENCES(制約作成権)", "ref", false},
            {"SELECT(データ問合せ権)", "sel", false},
            {"SHOW VIEW(ビュー定義問合せ権)", "shv", false},
            {"TRIGGER(トリガー操作権)", "trg", false},
            {"UPDATE(データ更新権)", "upd", false},
        };
        std::vector<TObjectGrantItem> list;
        for (const auto& r : rows) {
            const QString text = QString::fromUtf8(r.Text);
            // The keyword is the text before the first parenthesis, so "ALTER ROUTINE(…)" yields
            // "ALTER ROUTINE". The keyword goes into queries and statements, which means an edit
            // to the displayed text before the parenthesis changes the SQL as well.
            list.push_back({text, text.left(text.indexOf(u'(')).trimmed(), QString::fromLatin1(r.Alias), r.Routine});
        }
        return list;
    }();
    return items;
}

bool ObjectGrantApplies(int Index, int ObjectType)
{
    const std::vector<TObjectGrantItem>& items = ObjectGrantItems();
    // The negative test has to come before the cast, which would turn -1 into a huge index. An
    // index outside the list applies to nothing.
    if (Index < 0 || size_t(Index) >= items.size())
        return false;
    // For example, index 6 (EXECUTE) applies to a procedure but not to a table, and index 10
    // (SELECT) the other way round.
    return items[size_t(Index)].Routine ? IsRoutineType(ObjectType) : IsTableType(ObjectType);
}

QString GrantObjectText(const TGrantObject& Object)
{
    // Passes otTable whatever the object is, so a routine's text carries no type word.
    return GrantTarget(otTable, Object.Schema, Object.Name);
}

QString GrantObjectTarget(const TGrantObject& Object)
{
    // Only routines keep their own type; a view is addressed as a table, as GRANT has no separate
    // word for views.
    return GrantTarget(IsRoutineType(Object.ObjectType) ? Object.ObjectType : otTable, Object.Schema, Object.Name);
}

QString GrantCountQuery(int ObjectType)
{
    const bool routine = IsRoutineType(ObjectType);
    if (!routine && !IsTableType(ObjectType))
        return QString();
    // Both forms give the same 28 columns, read by position: the table form from the catalog's
    // one row per privilege, the routine form from the one row per account and routine whose
    // Proc_priv set names the privileges.
    const auto holds = [routine](const TObjectGrantItem& Item) {
        if (!routine)
            return QStringLiteral("privilege_type = '%1'").arg(Item.Keyword);
        return QStringLiteral("Proc_priv like '%%1%'").arg(Item.Keyword == QLatin1String("EXECUTE") ? QStringLiteral("Execute")
                                                                                                 : QStringLiteral("Alter Routine"));
    };
    // The grant option is stored differently too: as a member of the routine's privilege set, but
    // as a separate column for each table privilege.
    const QString option = routine ? QStringLiteral("Proc_priv like '%Grant%'") : QStringLiteral("is_grantable = 'YES'");
    QStringList columns;
    for (const TObjectGrantItem& item : ObjectGrantItems()) {
        // Privileges that routines cannot have still take up a column with a constant 0, because
        // the reader goes by position.
        if (routine && !item.Routine)
            columns << QStringLiteral("0 ") + item.Alias;
        else
            columns << QStringLiteral("sum(case when %1 then 1 else 0 end) %2").arg(holds(item), item.Alias);
    }
    // The second half repeats the order of the first, with "g" added to the alias. SELECT at index
    // 10 is therefore column 10 as sel and column 24 as selg.
    for (const TObjectGrantItem& item : ObjectGrantItems()) {
        if (routine && !item.Routine)
            columns << QStringLiteral("0 ") + item.Alias + u'g';
        else
            columns << QStringLiteral("sum(case when %1 then (case when %2 then 1 else 0 end) else 0 end) %3g")
                           .arg(option, holds(item), item.Alias);
    }
    // Without a GROUP BY the sums give one row even when nothing matches, and then they are NULL.
    // The placeholders must keep the order in which GrantCountParams lists its values.
    const QString from =
        routine ? QStringLiteral(" from mysql.procs_priv where Db = :DB and Routine_name = :ROUTINE_NAME "
                                 "and Routine_type = :ROUTINE_TYPE and User = :USER and Host = :HOST")
                : QStringLiteral(" from information_schema.table_privileges where table_schema = :TABLE_SCHEMA "
                                 "and table_name = :TABLE_NAME and grantee = :GRANTEE and privilege_type != 'USAGE'");
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + from;
}

// Returns the values in placeholder order: five for a routine, three for a table or view, none for
// other types, matching the empty query they get.
QStringList GrantCountParams(const TGrantObject& Object, const QString& User, const QString& Host)
{
    if (IsRoutineType(Object.ObjectType))
        return {Object.Schema, Object.Name, RoutineType(Object.ObjectType), User, Host};
    if (IsTableType(Object.ObjectType))
        // The catalog's grantee form: the parts between quotes as they are, unescaped.
        return {Object.Schema, Object.Name, u'\'' + User + QStringLiteral("'@'") + Host + u'\''};
    return {};
}

// Pairs cell i with cell i + n, n being the number of privileges. With 1 in cell 10 and 0 in cell
// 24, SELECT is marked "*"; with 1 in both it is "G". A missing or empty cell converts to 0 and
// leaves the mark empty.
QStringList GrantCountMarks(const QStringList& Cells)
{
    const int n = int(ObjectGrantItems().size());
    QStringList marks;
    for (int i = 0; i < n; ++i) {
        const bool granted = Cells.value(i).toLongLong() > 0;
        // Tested before the plain grant when the mark is chosen, so the option wins when both
        // counts are positive.
        const bool option = Cells.value(i + n).toLongLong() > 0;
        marks << (option ? QStringLiteral("G") : granted ? QStringLiteral("*") : QString());
    }
    return marks;
}

std::vector<TGrantBoxes> ObjectGrantBoxes(const std::vector<QStringList>& ObjectMarks)
{
    // The privilege frame's counting over accounts, here over the objects of one account.
    std::vector<TGrantAccount> objects(ObjectMarks.size());
    // Holds pointers into objects, which therefore gets its full size up front; growing it in the
    // loop could move the elements and leave these pointers dangling.
    std::vector<const TGrantAccount*> selected;
    for (size_t k = 0; k < ObjectMarks.size(); ++k) {
        objects[k].Current = ObjectMarks[k];
        selected.push_back(&objects[k]);
    }
    return GrantBoxStates(selected, int(ObjectGrantItems().size()));
}

QString GrantListQuery(int ObjectType)
{
    if (IsTableType(ObjectType))
        return GrantQuery(otTable);
    if (IsRoutineType(ObjectType))
        // User and host apart: either may hold an "@".
        return QStringLiteral("select User, Host, Proc_priv from mysql.procs_priv "
                              "where Db = :DB and Routine_name = :ROUTINE_NAME and Routine_type = :ROUTINE_TYPE");
    return QString();
}

// Same order as the placeholders of GrantListQuery. No account is among them, because that query
// lists the grants of everyone on the object.
QStringList GrantListParams(const TGrantObject& Object)
{
    if (IsRoutineType(Object.ObjectType))
        return {Object.Schema, Object.Name, RoutineType(Object.ObjectType)};
    if (IsTableType(Object.ObjectType))
        return GrantQueryParams(otTable, Object.Schema, Object.Name);
    return {};
}

void AppendGrantListRows(const TGrantObject& Object, int Index, const std::vector<QStringList>& Catalog,
                         std::vector<TGrantListRow>& Rows)
{
    // Grantable is not part of the comparison: a second row for the same object, account and
    // privilege is dropped even if its option differs, and the first one stays. Rows from earlier
    // calls count as well, as the caller's list is searched.
    const auto append = [&Rows](const TGrantListRow& Row) {
        for (const TGrantListRow& r : Rows)
            if (r.Object == Row.Object && r.User == Row.User && r.Host == Row.Host && r.Privilege == Row.Privilege)
                return;
        Rows.push_back(Row);
    };
    for (const QStringList& cells : Catalog) {
        TGrantListRow row;
        row.Object = Index;
        if (IsRoutineType(Object.ObjectType)) {
            row.User = cells.value(0);
            row.Host = cells.value(1);
            // One catalog row can become several list rows. "Execute,Grant" gives the rows EXECUTE
            // and GRANT, both with Grantable set, because the option is looked up in the whole set
            // before the parts are split off.
            const QStringList parts = cells.value(2).split(u',', Qt::SkipEmptyParts);
            row.Grantable = parts.contains(QStringLiteral("Grant"), Qt::CaseInsensitive);
            for (const QString& part : parts) {
                row.Privilege = part.trimmed().toUpper();
                append(row);
            }
        } else if (IsTableType(Object.ObjectType)) {
            // A grantee that cannot be split into user and host yields no row, since a revoke
            // could not name the account.
            if (!SplitGrantee(cells.value(0), row.User, row.Host))
                continue;
            row.Privilege = cells.value(1);
            row.Grantable = cells.value(2) == QLatin1String("YES");
            append(row);
        }
    }
}

QString GrantListRevoke(const TGrantListRow& Row, const TGrantObject& Object, bool BackslashEscapes)
{
    // A routine's "GRANT" row stands for the option, which REVOKE calls "grant option"; other
    // privileges go into the statement as listed.
    const QString privilege = Row.Privilege == QLatin1String("GRANT") ? QStringLiteral("grant option") : Row.Privilege;
    return QStringLiteral("revoke ") + privilege + QStringLiteral(" on ") + GrantObjectTarget(Object)
           + QStringLiteral(" from ") + GrantAccountText(Row.User, Row.Host, BackslashEscapes);
}

// Works through the objects one by one and writes statements only for privileges that fit the
// object's type and whose boxes were changed and enabled. Account is inserted as it is, so it must
// already be quoted. Every object gets a step, possibly with no statements, so the result lines up
// with Objects by index.
std::vector<TObjectGrantStep> ObjectGrantSteps(const std::vector<TGrantObject>& Objects,
                                               const std::vector<TObjectGrantCheck>& Checks, const QString& Account)
{
    const std::vector<TObjectGrantItem>& items = ObjectGrantItems();
    std::vector<TObjectGrantStep> steps;
    bool keepsOption = false;
    for (const TGrantObject& object : Objects) {
        TObjectGrantStep step;
        const QString target = GrantObjectTarget(object);
        // Stops at the shorter of the two lists, so missing checks mean no change instead of a
        // read past the end.
        for (size_t i = 0; i < items.size() && i < Checks.size(); ++i) {
            if (!ObjectGrantApplies(int(i), object.ObjectType))
                continue;
            const TObjectGrantCheck& c = Checks[i];
            const QString keyword = items[i].Keyword.toLower();
            const QString revoke = QStringLiteral("revoke ") + keyword + QStringLiteral(" on ") + target + QStringLiteral(" from ") + Account;
            if (c.Changed && c.EnabledL) {
                if (c.L == TGrantBox::Checked) {
                    // GRANT cannot take the option away: the privilege goes first and comes back without it.
                    if (c.R != TGrantBox::Checked && c.HadOption)
                        step.Statements << revoke;
                    QString grant = QStringLiteral("grant ") + keyword + QStringLiteral(" on ") + target + QStringLiteral(" to ") + Account;
                    if (c.R == TGrantBox::Checked)
                        grant += QStringLiteral(" with grant option");
                    step.Statements << grant;
                } else {
                    step.Statements << revoke;
                }
            }
            // Unchanged privileges are looked at too: the grant option belongs to the object as a
            // whole, so revoking it would also take it from a privilege the user did not touch.
            keepsOption = keepsOption || c.R == TGrantBox::Checked;
        }
        if (!keepsOption)
            step.RevokeOption = QStringLiteral("revoke grant option on ") + target + QStringLiteral(" from ") + Account;
        steps.push_back(step);
    }
    return steps;
}

bool IsNoSuchGrant(const QString& Message)
{
    // Searches for the server's English wording anywhere in the message, with regard to case, so
    // text around it does not matter.
    return Message.contains(QLatin1String("There is no such grant defined"));
}

bool IsSelectDenied(const QString& Message)
{
    return Message.contains(QLatin1String("SELECT command denied to user"));
}
