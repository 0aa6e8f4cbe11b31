// The resource group statements without a server (the sandbox has no resource groups): the
// exact CREATE, ALTER, DROP and SET RESOURCE GROUP texts, the checks in their order, the kind of
// a thread, and what brings a group back after a failed replacement.
#include "admin/resourcegroupsql.h"

#include "support/optionguard.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& S, std::ostream* Out)
{
    *Out << '"' << S.toStdString() << '"';
}
inline void PrintTo(const QStringList& L, std::ostream* Out)
{
    *Out << '"' << L.join(QStringLiteral(" | ")).toStdString() << '"';
}

namespace {

class ResourceGroupSql : public ::testing::Test {
protected:
    void SetUp() override { G_Option.UseUpperName = false; }
    testsupport::OptionGuard m_options;
};

TResourceGroupDef Group(const QString& Name, bool System, const QString& VCPU, const QString& Priority, bool Enabled = true)
{
    return {Name, System, VCPU, Priority, Enabled};
}

}  // namespace

TEST_F(ResourceGroupSql, Issue81_CreateTexts)
{
    EXPECT_EQ(BuildResourceGroupCreateScript(Group("batch_1", true, "", ""), false),
              (QStringList{"create resource group batch_1", "type = system", ";"}));
    // Blank boxes give no clause; the typed texts go as they are.
    EXPECT_EQ(BuildResourceGroupCreateScript(Group("batch_1", false, "  ", " "), false),
              (QStringList{"create resource group batch_1", "type = user", ";"}));
    EXPECT_EQ(BuildResourceGroupCreateScript(Group("app", false, "0-3,5", "7"), true),
              (QStringList{"create resource group app", "type = user", "vcpu = 0-3,5", "thread_priority = 7", ";"}));
    // A new group takes the server's default state whatever the box says.
    EXPECT_EQ(BuildResourceGroupCreateScript(Group("app", false, "", "", false), false).size(), 3);
    G_Option.UseUpperName = true;
    EXPECT_EQ(BuildResourceGroupCreateScript(Group("batch_1", true, "", ""), false).first(),
              QStringLiteral("create resource group `batch_1`"));
}

TEST_F(ResourceGroupSql, Issue81_CreateTextOfADisabledGroupKeepsItDisabled)
{
    EXPECT_EQ(BuildResourceGroupCreateScript(Group("app", false, "0-1", "3", false), true),
              (QStringList{"create resource group app", "type = user", "vcpu = 0-1", "thread_priority = 3", "disable", ";"}));
}

TEST_F(ResourceGroupSql, Issue81_AlterTextsHaveNoClosingLine)
{
    const TResourceGroupDef loaded = Group("app", false, "0-3", "5");
    TResourceGroupDef def = loaded;
    EXPECT_TRUE(BuildResourceGroupAlterScript(loaded, def, false).isEmpty());
    def.Priority = "10";
    EXPECT_EQ(BuildResourceGroupAlterScript(loaded, def, false),
              (QStringList{"alter resource group app", "thread_priority = 10"}));
    def = loaded;
    def.Enabled = false;
    EXPECT_EQ(BuildResourceGroupAlterScript(loaded, def, true), (QStringList{"alter resource group app", "disable force"}));
    EXPECT_EQ(BuildResourceGroupAlterScript(loaded, def, false), (QStringList{"alter resource group app", "disable"}));
    // Every change in its order; a cleared box still writes its clause (the server judges it).
    def = Group("app", false, "", "", true);
    TResourceGroupDef disabled = loaded;
    disabled.Enabled = false;
    EXPECT_EQ(BuildResourceGroupAlterScript(disabled, def, false),
              (QStringList{"alter resource group app", "vcpu = ", "thread_priority = ", "enable"}));
}

TEST_F(ResourceGroupSql, Issue81_DropAndSwitchStatements)
{
    EXPECT_EQ(BuildResourceGroupDropScript("app"), (QStringList{"drop resource group app", ";"}));
    EXPECT_EQ(ResourceGroupDropStatement("app", true), QStringLiteral("drop resource group app force"));
    EXPECT_EQ(ResourceGroupDropStatement("Batch", false), QStringLiteral("drop resource group `Batch`"));
    EXPECT_EQ(ResourceGroupSwitchStatement("app", true, true), QStringLiteral("alter resource group app enable"));
    EXPECT_EQ(ResourceGroupSwitchStatement("app", false, true), QStringLiteral("alter resource group app disable force"));
    EXPECT_EQ(ResourceGroupSwitchStatement("a`b", false, false), QStringLiteral("alter resource group `a``b` disable"));
}

TEST_F(ResourceGroupSql, Issue81_ThreadAssignment)
{
    const std::vector<TThreadTick> rows{{"7", "USER", true, false},
                                        {"12", "USER", false, false},
                                        {"41", "USER", false, true},
                                        {"42", "USER", false, true},
                                        {"50", "SYSTEM", true, true}};
    QStringList sql;
    EXPECT_FALSE(BuildThreadAssignScript("app", false, rows, sql));
    EXPECT_EQ(sql, (QStringList{"set resource group app for 41, 42", ";", "set resource group `USR_default` for 7", ";"}));

    // A background thread among the changed rows of a user group; unchanged rows do not count.
    std::vector<TThreadTick> background = rows;
    background[0].Kind = "SYSTEM";
    sql.clear();
    EXPECT_TRUE(BuildThreadAssignScript("app", false, background, sql));
    EXPECT_EQ(sql.size(), 4);

    G_Option.UseUpperName = true;
    sql.clear();
    EXPECT_TRUE(BuildThreadAssignScript("sys", true, {{"9", "USER", true, false}}, sql));
    EXPECT_EQ(sql, (QStringList{"set resource group `SYS_default` for 9", ";"}));
    sql.clear();
    EXPECT_FALSE(BuildThreadAssignScript("app", false, {{"41", "USER", false, true}}, sql));
    EXPECT_EQ(sql, (QStringList{"set resource group `app` for 41", ";"}));
    sql.clear();
    EXPECT_FALSE(BuildThreadAssignScript("app", false, {{"41", "SYSTEM", true, true}}, sql));
    EXPECT_TRUE(sql.isEmpty());
}

TEST_F(ResourceGroupSql, Issue81_ClassifyThread)
{
    const struct {
        const char* type;
        const char* user;
        const char* kind;
    } cases[] = {
        {"BACKGROUND", "", "SYSTEM"},           {"BACKGROUND", "bob", "SYSTEM"},
        {"FOREGROUND", "event_scheduler", "SYSTEM"}, {"FOREGROUND", "Event_Scheduler", "SYSTEM"},
        {"FOREGROUND", "system user", "SYSTEM"}, {"FOREGROUND", "SYSTEM USER", "SYSTEM"},
        {"FOREGROUND", "bob", "USER"},          {"FOREGROUND", "", "USER"},
        {"background", "", "USER"},             {"FOREGROUND", "system_user", "USER"},
    };
    for (const auto& c : cases) {
        TResourceThread thread;
        thread.Type = c.type;
        thread.User = c.user;
        EXPECT_EQ(ClassifyThread(thread), QString::fromUtf8(c.kind)) << c.type << " " << c.user;
    }
    const TResourceThread row = ResourceThreadFromRow({"7", "thread/sql/main", "BACKGROUND", "", "", "", "", "SYS_default"});
    EXPECT_EQ(row.ThreadId, QStringLiteral("7"));
    EXPECT_EQ(row.Group, QStringLiteral("SYS_default"));
}

TEST_F(ResourceGroupSql, Issue81_ChecksInOrder)
{
    const QString integer = QStringLiteral("優先順位は整数値を指定して下さい。");
    const QString system = QStringLiteral("システムリソースグループの優先順位は -20 ～ 0 の間で指定して下さい。");
    const QString user = QStringLiteral("ユーザーリソースグループの優先順位は 0 ～ 19 の間で指定して下さい。");
    const QString vcpu = QStringLiteral("仮想CPUは番号のカンマ区切りのリスト、およびハイフン区切りの範囲で指定して下さい。");
    const struct {
        TResourceGroupDef def;
        QString message;
        const char* control;
    } cases[] = {
        {Group("", true, "x", "1.5"), QStringLiteral("名前を入力して下さい。"), "txtName"},
        {Group("g", true, "x", "1.5"), integer, "txtPriority"},
        {Group("g", false, "", "-0.5"), integer, "txtPriority"},
        {Group("g", true, "x", "-21"), system, "txtPriority"},
        {Group("g", true, "", "1"), system, "txtPriority"},
        {Group("g", false, "x", "20"), user, "txtPriority"},
        {Group("g", false, "", "-1"), user, "txtPriority"},
        {Group("g", true, "0-3,x", "-20"), vcpu, "txtVCPU"},
        {Group("g", true, "0-3;drop", ""), vcpu, "txtVCPU"},
        {Group("g", true, "-3", ""), vcpu, "txtVCPU"},
        {Group("g", true, "0-3,", ""), vcpu, "txtVCPU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.def.VCPU.toStdString() + " / " + c.def.Priority.toStdString());
        const std::optional<TResourceGroupCheck> check = CheckResourceGroup(c.def);
        ASSERT_TRUE(check.has_value());
        EXPECT_EQ(check->Message, c.message);
        EXPECT_EQ(check->Control, QString::fromUtf8(c.control));
    }
    for (const TResourceGroupDef& ok : {Group("g", true, "0-3,5", "-20"), Group("g", true, "", "0"), Group("g", false, "2", "19"),
                                        Group("g", false, " 0 - 3 , 5 ", "0"), Group("g", false, "", "")})
        EXPECT_FALSE(CheckResourceGroup(ok).has_value()) << ok.VCPU.toStdString() << " / " << ok.Priority.toStdString();
}

TEST_F(ResourceGroupSql, Issue81_PriorityFollowsTheType)
{
    EXPECT_EQ(PriorityForType(false, "-5"), QStringLiteral("0"));
    EXPECT_EQ(PriorityForType(true, "0"), QStringLiteral("0"));
    EXPECT_EQ(PriorityForType(true, "5"), QStringLiteral("0"));
    EXPECT_EQ(PriorityForType(true, "-5"), QStringLiteral("-5"));
    EXPECT_EQ(PriorityForType(false, "5"), QStringLiteral("5"));
    EXPECT_EQ(PriorityForType(false, ""), QString());
}

TEST_F(ResourceGroupSql, Issue81_RestoreAfterAFailedReplacement)
{
    const QStringList loaded{"create resource group app", "type = user", "disable", ";"};
    // The drop itself failed: the group is as it was.
    EXPECT_TRUE(ResourceGroupRestoreScript("app", loaded, false, true).isEmpty());
    // A statement after the drop failed: the group as read comes back.
    EXPECT_EQ(ResourceGroupRestoreScript("app", loaded, true, false), loaded);
    // The edited text made a group before it failed: that one gives way.
    EXPECT_EQ(ResourceGroupRestoreScript("app", loaded, true, true), (QStringList{"drop resource group app", ";"} + loaded));
    // Gone although the drop did not run to its end.
    EXPECT_EQ(ResourceGroupRestoreScript("app", loaded, false, false), loaded);
}

TEST(ResourceGroupQueries, Issue81_CatalogStatements)
{
    EXPECT_EQ(ResourceGroupListSQL(),
              QStringLiteral("select resource_group_name, resource_group_type, cast(vcpu_ids as char), thread_priority, "
                             "resource_group_enabled from information_schema.resource_groups"));
    EXPECT_EQ(ResourceGroupQuery(), ResourceGroupListSQL() + QStringLiteral(" where resource_group_name = :NAME"));
    EXPECT_EQ(ResourceThreadsQuery(),
              QStringLiteral("select thread_id, name, type, processlist_id, processlist_user, processlist_host, "
                             "processlist_db, resource_group from performance_schema.threads order by 1"));
    const TResourceGroupDef def = ResourceGroupFromRow({"app", "USER", "0-3", "5", "1"});
    EXPECT_FALSE(def.System);
    EXPECT_TRUE(def.Enabled);
    EXPECT_TRUE(ResourceGroupFromRow({"s", "SYSTEM", "", "", "True"}).Enabled);
    EXPECT_TRUE(ResourceGroupFromRow({"s", "SYSTEM", "", "", "True"}).System);
    EXPECT_FALSE(ResourceGroupFromRow({"s", "SYSTEM", "", "", "0"}).Enabled);
}
