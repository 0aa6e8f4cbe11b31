#include "connections/selectionwalk.h"

#include "core/imainwindow.h"
#include "core/vlmsg.h"

#include <QApplication>
#include <QSet>
#include <QTreeWidget>

int SelectedRowCount(const QTreeWidget* List)
{
    int n = 0;
    for (int i = 0, count = List->topLevelItemCount(); i < count; ++i)
        n += List->topLevelItem(i)->isSelected() ? 1 : 0;
    return n;
}

// Index of the first selected row at or after From; -1 when none.
static int NextSelected(const QTreeWidget* List, int From)
{
    for (int i = From, count = List->topLevelItemCount(); i < count; ++i) {
        if (List->topLevelItem(i)->isSelected())
            return i;
    }
    return -1;
}

TSelectionWalk::TSelectionWalk(QTreeWidget* List, IMainWindow* Host) : FList(List), FHost(Host), FBlocker(List)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TSelectionWalk::~TSelectionWalk()
{
    if (FHost)
        FHost->SetDefMessage();
    FBlocker.unblock();
    QApplication::restoreOverrideCursor();
}

bool TSelectionWalk::Pass(const TStep& Step, bool ScrollIntoView)
{
    const int maxCount = SelectedRowCount(FList);
    int nowCount = 0;
    // The row index moves forward only: a pass over a long list stays linear.
    int index = NextSelected(FList, 0);
    while (index >= 0) {
        if (EscapePressed())
            return false;
        QTreeWidgetItem* item = FList->topLevelItem(index);
        if (ScrollIntoView)
            FList->scrollToItem(item);
        ++nowCount;
        if (FHost)
            FHost->SetLoopMessage(nowCount, maxCount);
        switch (Step(item)) {
        case TWalkOutcome::Done:
            item->setSelected(false);
            ++index;
            break;
        case TWalkOutcome::KeepSelected:
            ++index;
            break;
        case TWalkOutcome::Remove:
            delete FList->takeTopLevelItem(index);
            break;
        }
        index = NextSelected(FList, index);
    }
    return true;
}

bool TSelectionWalk::Pass(const QList<QTreeWidgetItem*>& Rows, const TStep& Step, bool ScrollIntoView)
{
    const int maxCount = int(Rows.size());
    int nowCount = 0;
    for (QTreeWidgetItem* item : Rows) {
        if (!item->isSelected())
            continue;
        if (EscapePressed())
            return false;
        if (ScrollIntoView)
            FList->scrollToItem(item);
        ++nowCount;
        if (FHost)
            FHost->SetLoopMessage(nowCount, maxCount);
        switch (Step(item)) {
        case TWalkOutcome::Done:
            item->setSelected(false);
            break;
        case TWalkOutcome::KeepSelected:
            break;
        case TWalkOutcome::Remove:
            delete FList->takeTopLevelItem(FList->indexOfTopLevelItem(item));
            break;
        }
    }
    return true;
}

bool WalkSelection(QTreeWidget* List, IMainWindow* Host, const std::function<void(QTreeWidgetItem*)>& Step,
                   bool ScrollIntoView)
{
    if (NextSelected(List, 0) < 0)
        return true;
    TSelectionWalk walk(List, Host);
    return walk.Pass(
        [&Step](QTreeWidgetItem* item) {
            Step(item);
            return TWalkOutcome::Done;
        },
        ScrollIntoView);
}

TDeleteCount DeleteSelectedRows(QTreeWidget* List, IMainWindow* Host, bool IgnoreErrors,
                                const std::function<void(QTreeWidgetItem*)>& Drop, bool ScrollIntoView)
{
    TDeleteCount count;
    QSet<const QTreeWidgetItem*> failed;
    {
        TSelectionWalk walk(List, Host);
        const auto step = [&](QTreeWidgetItem* row) {
            try {
                Drop(row);
            } catch (const std::exception&) {
                // The last row left can never be helped by another pass: its error is shown.
                if (!IgnoreErrors || SelectedRowCount(List) <= 1)
                    throw;
                failed.insert(row);
                return TWalkOutcome::KeepSelected;
            }
            failed.remove(row);
            ++count.Dropped;
            return TWalkOutcome::Remove;
        };
        int passCount = SelectedRowCount(List);
        while (walk.Pass(step, ScrollIntoView)) {
            const int remaining = SelectedRowCount(List);
            if (remaining == 0 || remaining == passCount)
                break;
            passCount = remaining;
        }
    }
    count.Failed = int(failed.size());
    count.Untried = SelectedRowCount(List) - count.Failed;
    return count;
}

void ShowDeleteCount(const TDeleteCount& Count)
{
    if (Count.Failed == 0 && Count.Untried == 0) {
        MsgBox(QStringLiteral("オブジェクトが削除されました。"), MB_ICONINFORMATION);
        return;
    }
    MsgBox(QStringLiteral("オブジェクトの削除を終了しました。\n削除: %1 件\nエラー: %2 件\n未処理: %3 件")
               .arg(Count.Dropped)
               .arg(Count.Failed)
               .arg(Count.Untried),
           MB_ICONINFORMATION);
}
