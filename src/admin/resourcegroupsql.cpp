/*
 * Turns resource group and thread values into SQL text, and catalog rows and typed text into
 * values and check results, without touching a connection or a control. The queries and the row
 * readers are tied together by column order alone. Scripts are lists of lines in which a ";" line
 * ends a statement, so that a drop and a create can be joined into one list. VCPU and priority
 * text is written as it stands, so CheckResourceGroup belongs before the CREATE and ALTER
 * builders.
 */
#include "admin/resourcegroupsql.h"

#include "core/vlstrutil.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Blank as the edit boxes count it: nothing but blanks and control characters (a full-width
// blank is text).
bool Blank(const QString& Text)
{
    for (const QChar c : Text)
        if (c > QLatin1Char(' '))
            return false;
    return true;
}

// Group names in the statements built here all pass through this, the two default groups included,
// so the quoting rule has one place.
QString GroupName(const QString& Name)
{
    return QuoteIdentifierIfNeeded(Name);
}

}  // namespace

QString ResourceGroupQuery()
{
    return ResourceGroupListSQL() + QStringLiteral(" where resource_group_name = :NAME");
}

QString ResourceThreadsQuery()
{
    // ResourceThreadFromRow takes these eight columns by position; a column added or moved here
    // must be moved there too.
    return QStringLiteral("select thread_id, name, type, processlist_id, processlist_user, processlist_host, "
                          "processlist_db, resource_group from performance_schema.threads order by 1");
}

QString ResourceGroupListSQL()
{
    // The order is what ResourceGroupFromRow expects at 0 to 4, and ResourceGroupQuery shares it
    // by appending its condition to this text. The cast delivers the VCPU list as characters.
    return QStringLiteral("select resource_group_name, resource_group_type, cast(vcpu_ids as char), thread_priority, "
                          "resource_group_enabled from information_schema.resource_groups");
}

bool ResourceGroupFlagOn(const QString& Value)
{
    return Value == QLatin1String("1") || Value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

TResourceGroupDef ResourceGroupFromRow(const QStringList& Row)
{
    // QStringList::value gives an empty string past the end, so a short row yields empty fields
    // and a disabled group instead of failing. A type other than exactly "SYSTEM" reads as a user
    // group.
    TResourceGroupDef def;
    def.Name = Row.value(0);
    def.System = Row.value(1) == QLatin1String("SYSTEM");
    def.VCPU = Row.value(2);
    def.Priority = Row.value(3);
    def.Enabled = ResourceGroupFlagOn(Row.value(4));
    return def;
}

TResourceThread ResourceThreadFromRow(const QStringList& Row)
{
    return {Row.value(0), Row.value(1), Row.value(2), Row.value(3),
            Row.value(4), Row.value(5), Row.value(6), Row.value(7)};
}

QString ClassifyThread(const TResourceThread& Thread)
{
    if (Thread.Type == QLatin1String("BACKGROUND"))
        return QStringLiteral("SYSTEM");
    QString user = Thread.User;
    // Only A to Z are lowered, so "Event_Scheduler" matches below while letters outside ASCII stay
    // as they are.
    for (QChar& c : user)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    if (user == QLatin1String("event_scheduler") || user == QLatin1String("system user"))
        return QStringLiteral("SYSTEM");
    return QStringLiteral("USER");
}

QStringList BuildResourceGroupCreateScript(const TResourceGroupDef& Def, bool Existing)
{
    // A new user group rg1 with VCPU "0-3" and priority "5" gives "create resource group rg1",
    // "type = user", "vcpu = 0-3", "thread_priority = 5" and ";". A blank VCPU or priority leaves
    // its line out, and the server's default applies.
    QStringList sql;
    sql << QStringLiteral("create resource group ") + GroupName(Def.Name);
    sql << QStringLiteral("type = ") + (Def.System ? QStringLiteral("system") : QStringLiteral("user"));
    if (!Blank(Def.VCPU))
        sql << QStringLiteral("vcpu = ") + Def.VCPU;
    if (!Blank(Def.Priority))
        sql << QStringLiteral("thread_priority = ") + Def.Priority;
    // CREATE makes an enabled group unless told otherwise.
    if (Existing && !Def.Enabled)
        sql << QStringLiteral("disable");
    sql << QStringLiteral(";");
    return sql;
}

QStringList BuildResourceGroupAlterScript(const TResourceGroupDef& Loaded, const TResourceGroupDef& Def, bool Force)
{
    QStringList clauses;
    // The comparison is of text, so "0-3" retyped as "0 - 3" counts as a change. A changed type
    // adds no clause, since MySQL's ALTER RESOURCE GROUP has none for it.
    if (Def.VCPU != Loaded.VCPU)
        clauses << QStringLiteral("vcpu = ") + Def.VCPU;
    if (Def.Priority != Loaded.Priority)
        clauses << QStringLiteral("thread_priority = ") + Def.Priority;
    if (Def.Enabled != Loaded.Enabled)
        clauses << (Def.Enabled ? QStringLiteral("enable") : QStringLiteral("disable"))
                       + (Force ? QStringLiteral(" force") : QString());
    // The bare "alter resource group" line is never returned alone; the empty list is how the
    // caller learns that nothing differs.
    if (clauses.isEmpty())
        return {};
    return QStringList{QStringLiteral("alter resource group ") + GroupName(Def.Name)} + clauses;
}

QStringList BuildResourceGroupDropScript(const QString& Name)
{
    // The ";" line lets a CREATE text follow directly, as ResourceGroupRestoreScript does.
    return {QStringLiteral("drop resource group ") + GroupName(Name), QStringLiteral(";")};
}

QString ResourceGroupDropStatement(const QString& Name, bool Force)
{
    return QStringLiteral("drop resource group ") + GroupName(Name) + (Force ? QStringLiteral(" force") : QString());
}

QString ResourceGroupSwitchStatement(const QString& Name, bool Enable, bool Force)
{
    // Disabling g with Force gives "alter resource group g disable force"; enabling it gives
    // "alter resource group g enable" whatever Force says.
    return QStringLiteral("alter resource group ") + GroupName(Name)
           + (Enable ? QStringLiteral(" enable") : QStringLiteral(" disable") + (Force ? QStringLiteral(" force") : QString()));
}

bool BuildThreadAssignScript(const QString& Group, bool System, const std::vector<TThreadTick>& Rows, QStringList& SQL)
{
    QStringList assigned;
    QStringList released;
    bool otherKind = false;
    const QString other = System ? QStringLiteral("USER") : QStringLiteral("SYSTEM");
    for (const TThreadTick& row : Rows) {
        // Only rows whose tick changed count, both for the statements and for the result. For user
        // group g, newly ticking 10 and 11 and unticking 12 gives "set resource group g for 10,
        // 11" and "set resource group USR_default for 12", each followed by ";".
        if (row.Checked == row.Loaded)
            continue;
        (row.Checked ? assigned : released) << row.ThreadId;
        otherKind = otherKind || row.Kind == other;
    }
    const auto statement = [&SQL](const QString& Name, const QStringList& Ids) {
        // An empty list would leave "for" without a thread id, so that statement is left out.
        if (Ids.isEmpty())
            return;
        SQL << QStringLiteral("set resource group ") + GroupName(Name) + QStringLiteral(" for ")
                   + Ids.join(QStringLiteral(", "))
            << QStringLiteral(";");
    };
    statement(Group, assigned);
    statement(System ? QStringLiteral("SYS_default") : QStringLiteral("USR_default"), released);
    // The statements are in SQL even when this is true; what to do about the other kind is the
    // caller's decision.
    return otherKind;
}

// Tests the form, not the numbers: "0-3, 5" matches, "0-3," and "1-2-3" do not. Empty text does
// not match either, so a caller to whom a blank list is acceptable must test for that first.
bool IsVCPUList(const QString& Text)
{
    static const QRegularExpression list(
        QStringLiteral("^\\s*[0-9]+(\\s*-\\s*[0-9]+)?(\\s*,\\s*[0-9]+(\\s*-\\s*[0-9]+)?)*\\s*$"));
    return list.match(Text).hasMatch();
}

// The first failed check wins, so the user gets one message and one box to focus at a time.
std::optional<TResourceGroupCheck> CheckResourceGroup(const TResourceGroupDef& Def)
{
    if (Blank(Def.Name))
        return TResourceGroupCheck{QStringLiteral("名前を入力して下さい。"), QStringLiteral("txtName")};
    // Has to come before the rounding below, which would turn "1.5" into 2 and let it pass for a
    // user group.
    if (Def.Priority.contains(QLatin1Char('.')))
        return TResourceGroupCheck{QStringLiteral("優先順位は整数値を指定して下さい。"), QStringLiteral("txtPriority")};
    if (!Blank(Def.Priority)) {
        bool ok = false;
        const double value = std::nearbyint(Def.Priority.trimmed().toDouble(&ok));
        const double priority = ok ? value : 0;
        // Zero is allowed for both types: "5" is refused for a system group and accepted for a
        // user group, "-5" the other way round.
        if (Def.System && (priority < -20 || priority > 0))
            return TResourceGroupCheck{QStringLiteral("システムリソースグループの優先順位は -20 ～ 0 の間で指定して下さい。"),
                                       QStringLiteral("txtPriority")};
        if (!Def.System && (priority < 0 || priority > 19))
            return TResourceGroupCheck{QStringLiteral("ユーザーリソースグループの優先順位は 0 ～ 19 の間で指定して下さい。"),
                                       QStringLiteral("txtPriority")};
    }
    // The list goes into the statement as typed: nothing but numbers and ranges may reach it.
    if (!Blank(Def.VCPU) && !IsVCPUList(Def.VCPU))
        return TResourceGroupCheck{
            QStringLiteral("仮想CPUは番号のカンマ区切りのリスト、およびハイフン区切りの範囲で指定して下さい。"),
            QStringLiteral("txtVCPU")};
    return std::nullopt;
}

QString PriorityForType(bool System, const QString& Priority)
{
    if (Blank(Priority))
        return Priority;
    bool ok = false;
    const double value = Priority.trimmed().toDouble(&ok);
    // Only the sign matters: "5" becomes "0" for a system group and "-3" becomes "0" for a user
    // group. A value such as "-30" stays for a system group and is left to CheckResourceGroup;
    // text that is not a number also stays.
    if (ok && ((System && value > 0) || (!System && value < 0)))
        return QStringLiteral("0");
    return Priority;
}

QStringList ResourceGroupRestoreScript(const QString& Name, const QStringList& LoadedCreate, bool DropRan, bool Exists)
{
    if (!DropRan && Exists)
        return {};
    QStringList sql;
    // If the drop ran and the edited text then made a group of this name, that group must go first
    // or LoadedCreate would fail on the existing name. When no group is there, LoadedCreate runs
    // alone.
    if (Exists)
        sql += BuildResourceGroupDropScript(Name);
    return sql + LoadedCreate;
}
