#include "connections/selectionwalk.h"

#include "core/imainwindow.h"
#include "core/vlmsg.h"

#include <QApplication>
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
