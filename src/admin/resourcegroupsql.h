#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The statements, catalog rows and checks of the resource group editor and list, apart from the
// windows so that they are checked on their text: resource groups exist only on MySQL 8.

/// Rows of a catalog statement whose ":NAME" parameters are bound in order to Params, every
/// field as text (NULL as ""). Throws db::DatabaseError.
using TCatalogRowsReader = std::function<std::vector<QStringList>(const QString& SQL, const QStringList& Params)>;

/// One resource group as the editor's controls hold it.
struct TResourceGroupDef {
    QString Name;
    bool System = true;
    /// The VCPU list as typed ("0-3,5").
    QString VCPU;
    QString Priority;
    bool Enabled = true;
};

/// One row of the thread list.
struct TResourceThread {
    QString ThreadId;
    QString Name;
    /// "BACKGROUND" or "FOREGROUND".
    QString Type;
    QString ProcessId;
    QString User;
    QString Host;
    QString Database;
    QString Group;
};

/// The group of :NAME: name, type, VCPU text, priority, enabled flag.
QString ResourceGroupQuery();
/// Every thread of the server, with the group it runs in.
QString ResourceThreadsQuery();
/// The list window's statement: the fields of ResourceGroupQuery for every group.
QString ResourceGroupListSQL();

/// The enabled flag as the catalog gives it ("1", or "True" from some readers) is on.
bool ResourceGroupFlagOn(const QString& Value);
/// A row of ResourceGroupQuery as the editor shows it.
TResourceGroupDef ResourceGroupFromRow(const QStringList& Row);
/// A row of ResourceThreadsQuery.
TResourceThread ResourceThreadFromRow(const QStringList& Row);

/// "SYSTEM" for a background thread and for the event scheduler's and the server's own
/// ("system user") foreground threads; "USER" for every other.
QString ClassifyThread(const TResourceThread& Thread);

/// The CREATE text with a ";" line. Existing: the group as read, whose disabled state is kept
/// by a "disable" line (a new group gets the server's default state).
QStringList BuildResourceGroupCreateScript(const TResourceGroupDef& Def, bool Existing);
/// The ALTER text for what differs between Loaded and Def, without a ";" line (the execution
/// window runs the last lines as the last statement); empty when nothing differs. Force: the
/// FORCE box counts (it is enabled and ticked).
QStringList BuildResourceGroupAlterScript(const TResourceGroupDef& Loaded, const TResourceGroupDef& Def, bool Force);
/// "drop resource group <name>" and ";".
QStringList BuildResourceGroupDropScript(const QString& Name);
/// The delete statement, " force" added when Force.
QString ResourceGroupDropStatement(const QString& Name, bool Force);
/// The list's enable and disable statements; Force counts only for a disable.
QString ResourceGroupSwitchStatement(const QString& Name, bool Enable, bool Force);

/// A row of the thread list: its kind as ClassifyThread gives it, its tick as loaded and now.
struct TThreadTick {
    QString ThreadId;
    QString Kind;
    bool Loaded = false;
    bool Checked = false;
};
/// Appends the statement moving the newly ticked rows to Group and the one moving the newly
/// unticked rows to the default group of the group's type (SYS_default or USR_default), each
/// with a ";" line. True when a changed row is of the other kind than the group.
bool BuildThreadAssignScript(const QString& Group, bool System, const std::vector<TThreadTick>& Rows,
                             QStringList& SQL);

/// A failed check: the message and the objectName of the box to focus.
struct TResourceGroupCheck {
    QString Message;
    QString Control;
};
/// The checks before a compile, in order; nullopt when all pass.
std::optional<TResourceGroupCheck> CheckResourceGroup(const TResourceGroupDef& Def);
/// True for a VCPU list of numbers and ranges ("0-3,5"), blanks allowed around the separators.
bool IsVCPUList(const QString& Text);
/// The priority after the type changed to System or not: a value the type cannot take becomes "0".
QString PriorityForType(bool System, const QString& Priority);

/// What brings a group back after the replacement by the edited source text failed: nothing
/// when its DROP did not run and the group is still there; else the group the edited text left
/// (when Exists) is dropped and LoadedCreate, the text read before, runs.
QStringList ResourceGroupRestoreScript(const QString& Name, const QStringList& LoadedCreate, bool DropRan, bool Exists);
