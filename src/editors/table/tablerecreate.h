#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

/// What one statement of a re-creation is for. A stopped run is explained by the kind of the
/// statement it stopped at and by which kinds had already run.
enum class TRecreateKind { Backup, DropReference, Drop, Create, CopyBack, Dependent, AddReference, Grant };

struct TRecreateStatement {
    TRecreateKind Kind;
    /// The statement's lines, without the closing ";" line.
    QStringList Lines;
};

/// The statements that surround a table's CREATE when an edit can only be applied by dropping
/// and creating the table again: the backup of its rows, the foreign keys of other tables that
/// would block the drop, the drop, then after the CREATE the copy back, the dependents, the
/// other tables' foreign keys and the grants.
struct TTableRecreation {
    QString Schema;
    QString Table;
    /// The backup table in Schema; empty when the rows are not kept.
    QString Backup;
    std::vector<TRecreateStatement> Statements;
    /// What follows the CREATE and the copy back: dependents, other tables' keys, grants.
    std::vector<TRecreateStatement> Tail;
    /// The table's columns before the change, invisible ones included, with their ordinals.
    std::vector<std::pair<QString, int>> OldColumns;

    void Add(TRecreateKind Kind, const QStringList& Lines) { Statements.push_back({Kind, Lines}); }
    /// Adds every statement of a list closed by ";" lines.
    void AddScript(TRecreateKind Kind, QStringList Script);
    /// The statement list as the execution window runs it.
    QStringList Script() const;
    /// The kind of a statement as the execution window took it off the list; -1 when the user
    /// changed it in the preview.
    int KindOf(const QStringList& Lines) const;
};

/// The statements of a list as the execution window runs them, one entry each.
std::vector<QStringList> SplitStatements(QStringList Script);

/// The message after a re-creation run that stopped at statement Failed (an index into Run,
/// the statements as run; -1 when the run was cut short without one failing): the step that
/// failed and where the rows are now. Lost: the session was lost during that statement, which
/// may then have taken effect on the server all the same.
QString RecreationFailureText(const TTableRecreation& Plan, const std::vector<QStringList>& Run, int Failed,
                              bool Lost = false);

/// The name of a step for the user.
QString RecreateStepName(TRecreateKind Kind);
