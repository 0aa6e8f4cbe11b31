/*
 * Searches forward from the current entry of a list, tree view or grid for a text typed in an
 * edit, wrapping round at the end. The public routines take the text through SearchText; those for
 * lists and views give FindIndex a predicate for one row and pass the hit to ShowListHit or
 * ShowViewHit, or call NotFound. The widget's current entry is the state shared between calls:
 * showing a hit makes it current, so the following call continues behind it. The grid routine has
 * its own loops, because its start row comes from the caller and its wrap must skip the header
 * rows.
 */
#include "ui/findnext.h"

#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "ui/vlchklst.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStringDecoder>

#include <functional>

static const QString C_NotFound = QStringLiteral("検索対象が見つかりませんでした。");

// Works on a copy and shifts a-z alone, so the length and other characters stay as they are;
// QString::toUpper would also fold full-width letters. "abｃ" becomes "ABｃ".
static QString AsciiUpper(const QString& Text)
{
    QString result = Text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

bool FindNextMatches(const QString& Text, const QString& Find)
{
    // An empty Find would match every text, which is why the search routines return before they
    // get here.
    return AsciiUpper(Text).contains(AsciiUpper(Find));
}

// Focus to the edit, then its text; empty means nothing to do.
static QString SearchText(TvlStrEdit* Edit)
{
    Edit->setFocus();
    return Edit->text();
}

// Pass one: Current + 1 to the end. Pass two, only with a current entry: the first entry up to
// and including the current one. The first index that matches, or -1.
static int FindIndex(int Count, int Current, const std::function<bool(int)>& Matches)
{
    // With Count 5 and Current 2 this loop tries rows 3 and 4 and the second one 0, 1 and 2. With
    // Current -1 it starts at 0 and covers the whole list alone.
    for (int i = Current + 1; i < Count; ++i) {
        if (Matches(i))
            return i;
    }
    if (Current >= 0) {
        // The current row comes last, so a sole match is found again instead of being reported as
        // missing. The test against Count keeps a Current past the end from reaching Matches.
        for (int i = 0; i <= Current && i < Count; ++i) {
            if (Matches(i))
                return i;
        }
    }
    return -1;
}

static void NotFound()
{
    MsgBox(C_NotFound, MB_ICONWARNING);
}

static void ShowListHit(QListWidget* List, int Index)
{
    List->clearSelection();
    // The current row is where FindInList starts next time, so it has to move along with the
    // selection.
    List->setCurrentRow(Index);
    List->item(Index)->setSelected(true);
    List->scrollToItem(List->item(Index), QAbstractItemView::PositionAtTop);
}

static void ShowViewHit(TvlListView* View, int Index)
{
    QTreeWidgetItem* item = View->topLevelItem(Index);
    View->clearSelection();
    View->setCurrentItem(item);
    item->setSelected(true);
    View->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

static void FindInList(TvlStrEdit* Edit, QListWidget* List)
{
    const QString find = SearchText(Edit);
    if (find.isEmpty())
        return;
    const int hit = FindIndex(List->count(), List->currentRow(),
                              [&](int i) { return FindNextMatches(List->item(i)->text(), find); });
    if (hit < 0)
        NotFound();
    else
        ShowListHit(List, hit);
}

void FindNextInListBox(TvlStrEdit* Edit, QListWidget* List)
{
    FindInList(Edit, List);
}

void FindNextInCheckListBox(TvlStrEdit* Edit, TvlCheckListBox* List)
{
    FindInList(Edit, List);
}

static int CurrentTopLevel(TvlListView* View)
{
    // indexOfTopLevelItem gives -1 for a child item, so then, as with no current item, the search
    // starts at the top.
    return View->currentItem() ? View->indexOfTopLevelItem(View->currentItem()) : -1;
}

// Columns the item has: the caption and its sub-items, no further than the view's columns.
static bool ItemMatches(const QTreeWidgetItem* Item, int Columns, const QString& Find)
{
    // In a view of 3 columns an item with 1 text gives 1 and an item with 5 texts gives 3.
    const int have = std::min(Columns, std::max(1, Item->columnCount()));
    for (int c = 0; c < have; ++c) {
        if (FindNextMatches(Item->text(c), Find))
            return true;
    }
    return false;
}

void FindNextInListView(TvlStrEdit* Edit, TvlListView* View)
{
    const QString find = SearchText(Edit);
    if (find.isEmpty())
        return;
    const int columns = std::max(1, View->columnCount());
    const int hit = FindIndex(View->topLevelItemCount(), CurrentTopLevel(View),
                              [&](int i) { return ItemMatches(View->topLevelItem(i), columns, find); });
    if (hit < 0)
        NotFound();
    else
        ShowViewHit(View, hit);
}

static QString SQLLogFileName(int Mode, int Index)
{
    if (Mode == 1)
        return G_slSQLLogIdx.value(Index);
    const QString line = G_slSQLLogFIdx.value(Index);
    // The search is case-sensitive. "A1.SQL memo" has ".SQL" at 2, so left(6) returns "A1.SQL".
    // Without it the name is empty, which FileMatches takes as no match.
    const qsizetype at = line.indexOf(QLatin1String(".SQL"));
    return at < 0 ? QString() : line.left(at + 4);
}

static bool FileMatches(const QString& Name, const QString& Find)
{
    if (Name.isEmpty())
        return false;
    QFile file(QDir(G_Option.TempDir).filePath(Name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    // Comparing line by line keeps a match from running across a line break; dropping the CR makes
    // CRLF and LF files behave alike.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (FindNextMatches(line.toString(), Find))
            return true;
    }
    return false;
}

void FindNextInSQLLog(TvlStrEdit* Edit, TvlListView* View, int Mode)
{
    const QString find = SearchText(Edit);
    if (find.isEmpty())
        return;
    const int hit = FindIndex(View->topLevelItemCount(), CurrentTopLevel(View), [&](int i) {
        // Row i of the view also picks line i of the log list, so both must be in the same order.
        // The caption is tested first, which saves opening the file when it already matches.
        const QTreeWidgetItem* item = View->topLevelItem(i);
        if (FindNextMatches(item->text(0), find))
            return true;
        return item->columnCount() > 1 && FileMatches(SQLLogFileName(Mode, i), find);
    });
    if (hit < 0)
        NotFound();
    else
        ShowViewHit(View, hit);
}

void FindNextInGrid(TvlStrEdit* Edit, TvlStringGrid* Grid, int Col, int Row)
{
    const QString find = SearchText(Edit);
    if (find.isEmpty())
        return;
    int hit = -1;
    // With 10 rows, 1 of them fixed, and Row 4, this tries rows 5 to 9 and the next loop starts
    // again at row 1.
    for (int r = Row + 1; r < Grid->RowCount() && hit < 0; ++r) {
        if (FindNextMatches(Grid->Cells(Col, r), find))
            hit = r;
    }
    // The fixed rows are headers and cannot become the current cell.
    for (int r = Grid->FixedRows(); r < Grid->RowCount() && hit < 0; ++r) {
        if (FindNextMatches(Grid->Cells(Col, r), find))
            hit = r;
    }
    // Editing goes off before the move: an editor opening on the hit would take the focus.
    Grid->HideEditor();
    Grid->SetEditing(false);
    if (hit >= 0)
        Grid->FocusCell(Col, hit);
    // Closes an editor that the move to the hit may have opened, before a message box can appear.
    Grid->HideEditor();
    if (hit < 0)
        NotFound();
}
