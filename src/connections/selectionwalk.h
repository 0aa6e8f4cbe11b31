#pragma once

#include <QList>
#include <QSignalBlocker>

#include <functional>

class IMainWindow;
class QTreeWidget;
class QTreeWidgetItem;

/// What a step of a selection walk did with its row.
enum class TWalkOutcome {
    Done,          ///< the row loses its selection
    KeepSelected,  ///< the row stays selected (a later pass may take it again)
    Remove,        ///< the row is deleted from the list
};

/// The loop of the object-list actions over the selected rows of a flat list, in list order.
///
/// While it lives: the wait cursor, the list's signals held back (its selection handler would
/// rewrite the status bar at every row) and the host's status bar showing "n of m". When it
/// ends, also by an exception leaving a step: the host's default status text, the signals and
/// the cursor come back. Rows a pass has not reached when Esc stops it keep their selection.
/// Interface thread only.
class TSelectionWalk {
public:
    using TStep = std::function<TWalkOutcome(QTreeWidgetItem*)>;

    /// Host may be null (no status bar to keep).
    TSelectionWalk(QTreeWidget* List, IMainWindow* Host);
    ~TSelectionWalk();
    TSelectionWalk(const TSelectionWalk&) = delete;
    TSelectionWalk& operator=(const TSelectionWalk&) = delete;

    /// One pass over the rows selected when it starts, counting from 1 of their number. Step
    /// must not delete rows itself; it returns Remove instead. Returns false when Esc stopped
    /// the pass (between two rows), true when it reached the end of the list.
    bool Pass(const TStep& Step, bool ScrollIntoView = false);
    /// The same over Rows (top-level rows of the list, each once) in the order given, counting
    /// from 1 of their number; a row no longer selected when its turn comes is passed over.
    bool Pass(const QList<QTreeWidgetItem*>& Rows, const TStep& Step, bool ScrollIntoView = false);

private:
    QTreeWidget* FList;
    IMainWindow* FHost;
    QSignalBlocker FBlocker;
};

/// The plain walk: every selected row passes through Step and then loses its selection.
/// Without a selection nothing happens (not even the status text). Returns false when Esc
/// stopped it.
bool WalkSelection(QTreeWidget* List, IMainWindow* Host, const std::function<void(QTreeWidgetItem*)>& Step,
                   bool ScrollIntoView = false);

/// The number of selected top-level rows.
int SelectedRowCount(const QTreeWidget* List);

/// What a delete over the selected rows did: rows dropped, rows still selected whose drop failed
/// in their last try, and rows still selected that Esc kept from being tried.
struct TDeleteCount {
    int Dropped = 0;
    int Failed = 0;
    int Untried = 0;
};

/// The delete of the list windows: Drop runs for every selected row (in list order) and throws
/// when its statement fails. A dropped row is deleted from the list. A failing row stays
/// selected when IgnoreErrors is on and another selected row is left (the failing one counted);
/// otherwise its exception leaves at once. After a pass that dropped something, the rows that
/// failed get another pass (what blocked them may be gone); a pass that changes nothing ends it.
TDeleteCount DeleteSelectedRows(QTreeWidget* List, IMainWindow* Host, bool IgnoreErrors,
                                const std::function<void(QTreeWidgetItem*)>& Drop, bool ScrollIntoView = true);

/// The closing message of a delete: "オブジェクトが削除されました。" when every row went, else
/// how many were dropped, failed and left untried.
void ShowDeleteCount(const TDeleteCount& Count);
