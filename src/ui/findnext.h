#pragma once

#include <QString>

class QListWidget;
class TvlCheckListBox;
class TvlListView;
class TvlStrEdit;
class TvlStringGrid;

// Find-next beside a list: the search edit's text is looked for in the entries after the
// current one, then again from the top up to and including the current one. A match contains
// the text with only the ASCII letters a-z folded (full-width letters and kana as they are).
// The first match is selected and scrolled into view; without one the user gets
// "検索対象が見つかりませんでした。". An empty search text does nothing. Each routine gives
// the focus to the edit first. Interface thread only.

/// Text contains Find when both are upper-cased in the ASCII range only.
bool FindNextMatches(const QString& Text, const QString& Find);

/// The item texts of a list box.
void FindNextInListBox(TvlStrEdit* Edit, QListWidget* List);
/// The item texts of a check list.
void FindNextInCheckListBox(TvlStrEdit* Edit, TvlCheckListBox* List);
/// Every column of a report list: the caption, then each sub-item the item has.
void FindNextInListView(TvlStrEdit* Edit, TvlListView* View);
/// The statement-history picker: the caption, else (for an item with sub-items) each line of
/// its statement file in the folder of option TempDir, named by line i of G_slSQLLogIdx
/// (Mode 1, history) or by the beginning of line i of G_slSQLLogFIdx up to ".SQL" (Mode 2,
/// favourites). A file that cannot be read is no match.
void FindNextInSQLLog(TvlStrEdit* Edit, TvlListView* View, int Mode);
/// Column Col of the grid, from the row after Row; a hit becomes the current cell. Afterwards
/// the editor is closed and editing is switched off, so Enter stays with the search edit.
void FindNextInGrid(TvlStrEdit* Edit, TvlStringGrid* Grid, int Col, int Row);
