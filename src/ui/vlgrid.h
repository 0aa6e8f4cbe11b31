#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>

#include <QBrush>
#include <QStyle>

#include <functional>
#include <vector>

// The editable text grid of the definition windows and its in-place editor. Interface thread only.
//
// Rows and columns are counted as the windows count them: the fixed row (the header, row 0) and
// the fixed column (column 0) are part of the numbering, so the first data cell is (1, 1) when
// both exist. Qt shows the fixed row as the horizontal header and the fixed column as the
// vertical header; at most one of each is supported. All Row/Col arguments below use this
// numbering; the QTableWidget functions keep Qt's (data cells only).

class QListWidget;
class QPainter;
class QToolButton;
class TvlStringGrid;

/// Keyboard modes for Enter and the arrow keys.
enum TvlGridEditorMode { geAccess, geExcel, geNormal };

/// How the cells of a column are edited. The check-box styles hold their state as text:
/// "1" checked, "2" grayed (reads as not checked), anything else unchecked; they are drawn and
/// toggled by the grid (geViewCheckBox never) and get no text editor.
enum TvlGridEditStyle { geSimple, geEllipsis, gePickList, geDropList, geCheckBox, geViewCheckBox };

/// The in-place editor: a line edit with an ellipsis or drop-down button by the column's style.
/// Pick-list editors complete typed text from the list the grid's OnGetPickListitems fills.
class TvlInplaceEditor : public QLineEdit {
    Q_OBJECT
public:
    TvlInplaceEditor(TvlStringGrid* Grid, TvlGridEditStyle Style, const QModelIndex& Index, QWidget* parent);

    TvlStringGrid* Grid() const { return FGrid; }
    TvlGridEditStyle EditStyle() const { return FStyle; }
    /// The cell being edited (it follows inserted and moved rows); -1 once it is gone.
    int Col() const;
    int Row() const;
    /// The ellipsis or drop-down button; null for a plain editor.
    QToolButton* EditButton() const { return FButton; }
    bool IsPickList() const { return FStyle == gePickList || FStyle == geDropList; }
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int Value) { FDropDownRows = Value; }

    /// Stores the editor's text in its cell through the grid's edit-text path when it differs.
    void InputComplite();
    /// Shows the pick list below the editor (filled first); nothing for other styles.
    void DropDown();
    bool ListVisible() const;
    /// The drop-down list while it exists (tests look at it); null otherwise.
    QListWidget* PickList() const { return FList; }

    /// The editor's own key handling before the grid's delegate sees the key; true = consumed.
    bool HandleKeyDown(QKeyEvent* e);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;
    // A drag over the editor is the grid's as well, so that the grid's drag handlers work over
    // a cell being edited.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QStringList FillList() const;
    void CloseUp(bool Accept);

    TvlStringGrid* FGrid;
    TvlGridEditStyle FStyle;
    QPersistentModelIndex FIndex;
    QToolButton* FButton = nullptr;
    int FDropDownRows = 20;
    QPointer<QListWidget> FList;
};

class TvlStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TvlStringGrid(QWidget* parent = nullptr);
    ~TvlStringGrid() override;

    // --- cells in the grid's numbering (fixed row and column included) ---
    int RowCount() const { return rowCount() + FFixedRows; }
    void SetRowCount(int Value);
    int ColCount() const { return columnCount() + FFixedCols; }
    void SetColCount(int Value);
    int FixedRows() const { return FFixedRows; }
    /// 0 or 1: the header row is shown only when 1.
    void SetFixedRows(int Value);
    int FixedCols() const { return FFixedCols; }
    /// 0 or 1: the row header is shown only when 1.
    void SetFixedCols(int Value);
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Value);
    /// The object slot of a cell (kept by Clear, emptied by InsertRow and InsertCol).
    QVariant Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, const QVariant& Value);
    /// The current cell; -1 when there is none.
    int Row() const;
    int Col() const;
    void SetRow(int Value);
    void SetCol(int Value);
    void FocusCell(int ACol, int ARow);
    /// First data row shown at the top, and how many rows fit wholly in the view (at least 1).
    int TopRow() const;
    void SetTopRow(int Value);
    int VisibleRowCount() const;
    int LeftCol() const;
    int VisibleColCount() const;
    /// Editing allowed at all; off, no editor opens and the keys only move the current cell.
    bool Editing() const { return FEditing; }
    void SetEditing(bool Value);

    // --- the grid's own properties ---
    TvlGridEditorMode GridMode() const { return FGridMode; }
    /// geAccess keeps an editor open on the current cell; the others open it on request.
    void SetGridMode(TvlGridEditorMode Value);
    bool FlatCheckBox() const { return FFlatCheckBox; }
    void SetFlatCheckBox(bool Value);
    /// The cells of row 0.
    QStringList Header() const;
    void SetHeader(const QStringList& Value);
    /// The editor showing on the current cell, or null.
    TvlInplaceEditor* InplaceEditor() const;
    bool EditorMode() const { return InplaceEditor() != nullptr; }
    /// Opens the editor on the current cell (when editing is allowed and the column has one).
    void ShowEditor();
    /// Stores the editor's text and closes it.
    void HideEditor();

    /// geSimple for an index beyond the columns; a write beyond them is ignored.
    TvlGridEditStyle EditStyles(int Index) const;
    void SetEditStyles(int Index, TvlGridEditStyle Value);
    /// Whether the cells of column Index hold server names: they show and edit them as a name
    /// box does (TvlNameEdit), the cells keeping the names themselves.
    bool NameColumn(int Index) const;
    void SetNameColumn(int Index, bool Value);
    /// True in a check-box column whose cell holds "1". Writing works in check-box columns
    /// only and goes through the edit-text path ("1" or empty).
    bool Checked(int ACol, int ARow) const;
    void SetChecked(int ACol, int ARow, bool Value);
    /// The cell's text is empty once characters up to U+0020 are trimmed at both ends.
    bool IsNull(int ACol, int ARow) const;

    void Clear();
    void MoveRow(int FromIndex, int ToIndex);
    /// Adds an empty row at Index; the current cell stays on the same row.
    void InsertRow(int Index);
    void DeleteRow(int Index);
    /// Adds an empty column at Index and makes it current; edit styles stay with positions.
    void InsertCol(int Index);

    // --- change tracking: a snapshot of every row, fixed ones included ---
    void Save();
    int SaveRowCount() const { return FSaveRowCount; }
    /// Valid for ARow < SaveRowCount and ACol below that row's length.
    QString SaveCells(int ACol, int ARow) const { return FSaveRows[ARow][ACol]; }
    QStringList SaveRows(int ARow) const { return FSaveRows[ARow]; }
    /// The snapshot value of column ACol of every snapshot row, in row order.
    QStringList SaveCols(int ACol) const;
    bool IsChanged() const;
    bool IsChangedRow(int ARow) const;
    bool IsChangedCol(int ACol) const;
    bool IsChangedCell(int ACol, int ARow) const;

    /// Stores Value in a cell as an edit does: OnBeforeSetEditText, the text, OnSetEditText.
    void SetEditText(int ACol, int ARow, const QString& Value);
    /// The grid's key handling (Enter by mode, check-box toggling, then the view's own).
    void GridKeyDown(QKeyEvent* e);
    /// Draws the check box of a cell centred in R: checked for "1", grayed for "2".
    void DrawCheck(QPainter* Painter, int ACol, int ARow, const QRect& R, bool AEnabled) const;

    // --- events ---
    std::function<void(TvlStringGrid* Sender, int ACol, int ARow, TvlInplaceEditor* Editor)> OnShowEditor;
    std::function<void(int ACol, int ARow, QStringList& Items)> OnGetPickListitems;
    std::function<void(TvlStringGrid* Sender, int ACol, int ARow, int Index)> OnSelectListItems;
    std::function<void(TvlStringGrid* Sender)> OnEditButtonClick;
    std::function<void(TvlStringGrid* Sender, int ACol, int ARow, const QString& Value)> OnBeforeSetEditText;
    std::function<void(TvlStringGrid* Sender, int ACol, int ARow, const QString& Value)> OnSetEditText;
    /// Raised with the current cell when the grid receives the focus; the answer is not used.
    std::function<void(TvlStringGrid* Sender, int ACol, int ARow, bool& CanSelect)> OnSelectCell;
    /// Asked while a cell is painted; a brush other than Qt::NoBrush fills the cell's background.
    std::function<QBrush(int ACol, int ARow)> OnCellBackground;
    /// Raised after a data cell is drawn (a check-box cell after its box), to draw over it.
    std::function<void(TvlStringGrid* Sender, int ACol, int ARow, QPainter* Painter, const QRect& Rect,
                       QStyle::State State)> OnDrawCell;
    /// A drag over the grid, or over its cell editor: Pos in the viewport's coordinates, Accept
    /// false on entry. While set, the handler alone decides, also over the editor.
    std::function<void(TvlStringGrid* Sender, QObject* Source, const QPoint& Pos, bool& Accept)> OnDragOver;
    /// A drop the last OnDragOver accepted.
    std::function<void(TvlStringGrid* Sender, QObject* Source, const QPoint& Pos)> OnDragDrop;

    /// The drag handling of the grid for a drag over the viewport or the editor; true when the
    /// grid's handlers took the event.
    bool DragOver(QDragMoveEvent* e, const QPoint& Pos);
    bool DragDrop(QDropEvent* e, const QPoint& Pos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyboardSearch(const QString&) override {}
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class TvlGridDelegate;
    friend class TvlInplaceEditor;
    QTableWidgetItem* Item(int ACol, int ARow, bool Create);
    QStringList RowCells(int ARow) const;
    void ToggleChecked(int ACol, int ARow);
    void ApplyEditTriggers();
    void ColumnsChanged();
    void OnScrollAction(Qt::Orientation Orientation, int Action);
    void CopyCell();
    bool FocusInside() const;
    void EnsureHeaderItems();

    TvlGridEditorMode FGridMode = geNormal;
    int FSaveRowCount = 0;
    std::vector<QStringList> FSaveRows;
    std::vector<TvlGridEditStyle> FEditStyles;
    std::vector<bool> FNameColumns;
    bool FFlatCheckBox = false;
    int FFixedRows = 1;
    int FFixedCols = 1;
    bool FEditing = true;
};
