#include "ui/vlgrid.h"

#include "core/vlmsg.h"
#include "core/vlstrutil.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

static bool IsCheckStyle(TvlGridEditStyle Style)
{
    return Style == geCheckBox || Style == geViewCheckBox;
}

static bool IsEnterKey(int Key)
{
    return Key == Qt::Key_Return || Key == Qt::Key_Enter;
}

// --- delegate: editors, check-box cells, the editor's keys ---

class TvlGridDelegate : public QStyledItemDelegate {
public:
    explicit TvlGridDelegate(TvlStringGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const TvlGridEditStyle style = FGrid->EditStyles(index.column() + FGrid->FixedCols());
        if (IsCheckStyle(style))
            return nullptr;
        return new TvlInplaceEditor(FGrid, style, index, parent);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* e = static_cast<TvlInplaceEditor*>(editor);
        const QString cell = index.data(Qt::EditRole).toString();
        const QString text = FGrid->NameColumn(index.column() + FGrid->FixedCols()) ? VisibleControls(cell) : cell;
        // Qt loads the editor again when its cell changes underneath; only the first load is
        // the editor taking up the cell.
        if (e->property("vlLoaded").toBool()) {
            if (e->text() != text)
                e->setText(text);
            return;
        }
        e->setProperty("vlLoaded", true);
        e->setText(text);
        e->selectAll();
        if (FGrid->OnShowEditor)
            FGrid->OnShowEditor(FGrid, e->Col(), e->Row(), e);
        if (e->EditStyle() == geDropList)
            e->setMaxLength(32767);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        static_cast<TvlInplaceEditor*>(editor)->InputComplite();
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int col = index.column() + FGrid->FixedCols();
        const int row = index.row() + FGrid->FixedRows();
        if (!IsCheckStyle(FGrid->EditStyles(col))) {
            QStyledItemDelegate::paint(painter, option, index);
        } else {
            QStyleOptionViewItem background = option;
            initStyleOption(&background, index);
            background.text.clear();
            const QWidget* w = option.widget;
            (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &background, painter, w);
            FGrid->DrawCheck(painter, col, row, option.rect, true);
        }
        if (FGrid->OnDrawCell) {
            painter->save();
            FGrid->OnDrawCell(FGrid, col, row, painter, option.rect, option.state);
            painter->restore();
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (FGrid->NameColumn(index.column() + FGrid->FixedCols()))
            option->text = VisibleControls(option->text);
        if (FGrid->OnCellBackground) {
            const QBrush brush = FGrid->OnCellBackground(index.column() + FGrid->FixedCols(), index.row() + FGrid->FixedRows());
            if (brush.style() != Qt::NoBrush)
                option->backgroundBrush = brush;
        }
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            if (auto* e = qobject_cast<TvlInplaceEditor*>(object)) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (e->HandleKeyDown(key))
                    return true;
                // Return is the grid's alone: Qt's delegate would queue a second commit and
                // close of this editor, which reach the view after the grid has closed it.
                if (IsEnterKey(key->key())) {
                    FGrid->GridKeyDown(key);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TvlStringGrid* FGrid;
};

// --- TvlInplaceEditor ---

TvlInplaceEditor::TvlInplaceEditor(TvlStringGrid* Grid, TvlGridEditStyle Style, const QModelIndex& Index,
                                   QWidget* parent)
    : QLineEdit(parent), FGrid(Grid), FStyle(Style), FIndex(Index)
{
    setFrame(false);
    if (Style == geEllipsis || IsPickList()) {
        FButton = new QToolButton(this);
        FButton->setObjectName(QStringLiteral("EditButton"));
        FButton->setCursor(Qt::ArrowCursor);
        FButton->setFocusPolicy(Qt::NoFocus);
        if (Style == geEllipsis) {
            FButton->setText(QStringLiteral("..."));
            connect(FButton, &QToolButton::clicked, this, [this] {
                if (FGrid->OnEditButtonClick)
                    FGrid->OnEditButtonClick(FGrid);
            });
        } else {
            FButton->setArrowType(Qt::DownArrow);
            connect(FButton, &QToolButton::clicked, this, [this] {
                if (ListVisible())
                    CloseUp(false);
                else
                    DropDown();
            });
        }
    }
}

int TvlInplaceEditor::Col() const
{
    return FIndex.isValid() ? FIndex.column() + FGrid->FixedCols() : -1;
}

int TvlInplaceEditor::Row() const
{
    return FIndex.isValid() ? FIndex.row() + FGrid->FixedRows() : -1;
}

void TvlInplaceEditor::InputComplite()
{
    if (!FIndex.isValid())
        return;
    const int col = Col();
    const int row = Row();
    const QString cell = FGrid->Cells(col, row);
    const QString value = FGrid->NameColumn(col) ? NameBehindShown(text(), cell) : text();
    if (cell != value)
        FGrid->SetEditText(col, row, value);
}

QStringList TvlInplaceEditor::FillList() const
{
    QStringList items;
    if (FGrid->OnGetPickListitems && FIndex.isValid())
        FGrid->OnGetPickListitems(Col(), Row(), items);
    return items;
}

bool TvlInplaceEditor::ListVisible() const
{
    return FList && FList->isVisible();
}

void TvlInplaceEditor::DropDown()
{
    if (!IsPickList())
        return;
    if (!FList) {
        FList = new QListWidget(this);
        FList->setWindowFlags(Qt::Popup);
        FList->setObjectName(QStringLiteral("PickList"));
        FList->installEventFilter(this);
        connect(FList, &QListWidget::itemClicked, this, [this] { CloseUp(true); });
    }
    FList->clear();
    FList->addItems(FillList());
    const QList<QListWidgetItem*> same = FList->findItems(text(), Qt::MatchExactly);
    FList->setCurrentRow(same.isEmpty() ? -1 : FList->row(same.first()));
    const int rows = std::clamp(FList->count(), 1, std::max(1, FDropDownRows));
    const int rowHeight = std::max(FList->sizeHintForRow(0), fontMetrics().height());
    FList->resize(width(), rows * rowHeight + 2 * FList->frameWidth());
    FList->move(mapToGlobal(QPoint(0, height())));
    FList->show();
    FList->setFocus();
}

void TvlInplaceEditor::CloseUp(bool Accept)
{
    if (!FList)
        return;
    const int index = FList->currentRow();
    const QString value = index >= 0 ? FList->item(index)->text() : QString();
    FList->hide();
    setFocus();
    if (!Accept || index < 0)
        return;
    setText(value);
    selectAll();
    InputComplite();
    if (FGrid->OnSelectListItems && FIndex.isValid())
        FGrid->OnSelectListItems(FGrid, Col(), Row(), index);
}

bool TvlInplaceEditor::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == FList && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (IsEnterKey(key)) {
            CloseUp(true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            CloseUp(false);
            return true;
        }
    }
    return QLineEdit::eventFilter(Watched, e);
}

bool TvlInplaceEditor::HandleKeyDown(QKeyEvent* e)
{
    const TvlGridEditorMode mode = FGrid->GridMode();
    const int key = e->key();
    const bool access = mode == geAccess;
    if (access) {
        switch (key) {
        case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape: case Qt::Key_PageUp:
        case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home: case Qt::Key_Up: case Qt::Key_Down:
            InputComplite();  // Esc therefore keeps what was typed
            break;
        default:
            break;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const bool whole = text().isEmpty()
                || (selectionStart() == 0 && selectedText().size() == text().size());
            if (whole) {
                InputComplite();
                FGrid->GridKeyDown(e);
                return true;
            }
        }
    }
    if (IsEnterKey(key)) {
        if (access) {
            InputComplite();
            FGrid->GridKeyDown(e);
            return true;
        }
        if (mode == geExcel && FStyle == geSimple) {
            FGrid->GridKeyDown(e);
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Down && IsPickList() && (!access || (e->modifiers() & Qt::AltModifier))) {
        DropDown();
        return true;
    }
    // Rows are the grid's business in every mode, as the arrows are for a cell's neighbours.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        FGrid->GridKeyDown(e);
        return true;
    }
    return false;
}

void TvlInplaceEditor::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    if (!IsPickList() || typed.size() != 1 || typed[0].unicode() < 0x20 || typed[0].unicode() == 0x7f
        || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString prefix = (hasSelectedText() ? text().left(selectionStart()) : text()) + typed;
    for (const QString& item : FillList()) {
        if (item.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0) {
            setText(item);
            setCursorPosition(int(item.size()));
            cursorBackward(true, int(item.size() - prefix.size()));
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TvlInplaceEditor::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (IsPickList()) {
        const QStringList items = FillList();
        if (items.size() >= 2) {
            const int next = (int(items.indexOf(text())) + 1) % int(items.size());
            setText(items[next]);
            selectAll();
            e->accept();
            return;
        }
    }
    QLineEdit::mouseDoubleClickEvent(e);
}

void TvlInplaceEditor::dragEnterEvent(QDragEnterEvent* e)
{
    QLineEdit::dragEnterEvent(e);
    FGrid->DragOver(e, mapTo(FGrid->viewport(), e->position().toPoint()));
}

void TvlInplaceEditor::dragMoveEvent(QDragMoveEvent* e)
{
    QLineEdit::dragMoveEvent(e);
    FGrid->DragOver(e, mapTo(FGrid->viewport(), e->position().toPoint()));
}

void TvlInplaceEditor::dropEvent(QDropEvent* e)
{
    if (!FGrid->DragDrop(e, mapTo(FGrid->viewport(), e->position().toPoint())))
        QLineEdit::dropEvent(e);
}

void TvlInplaceEditor::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    if (FButton) {
        const int w = std::min(height(), std::max(16, width() / 3));
        FButton->setGeometry(width() - w, 0, w, height());
        setTextMargins(0, 0, w, 0);
    }
}

// --- TvlStringGrid ---

TvlStringGrid::TvlStringGrid(QWidget* parent) : QTableWidget(parent)
{
    // The control-options routine puts every string grid into geAccess.
    static const bool registered = [] {
        RegisterControlOptionApplier([](QWidget* w) {
            auto* grid = qobject_cast<TvlStringGrid*>(w);
            if (grid)
                grid->SetGridMode(geAccess);
            return grid != nullptr;
        });
        return true;
    }();
    (void)registered;

    setItemDelegate(new TvlGridDelegate(this));
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerItem);
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setColumnCount(4);
    setRowCount(4);
    ColumnsChanged();
    ApplyEditTriggers();
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this] { ColumnsChanged(); });
    connect(model(), &QAbstractItemModel::columnsRemoved, this, [this] { ColumnsChanged(); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { EnsureHeaderItems(); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int Action) { OnScrollAction(Qt::Vertical, Action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int Action) { OnScrollAction(Qt::Horizontal, Action); });
}

TvlStringGrid::~TvlStringGrid() = default;

// Fixed cells are header items; without one Qt would show a row or column number.
void TvlStringGrid::EnsureHeaderItems()
{
    for (int c = 0; c < columnCount(); ++c) {
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem());
    }
    for (int r = 0; r < rowCount(); ++r) {
        if (!verticalHeaderItem(r))
            setVerticalHeaderItem(r, new QTableWidgetItem());
    }
}

void TvlStringGrid::ColumnsChanged()
{
    EnsureHeaderItems();
    FEditStyles.resize(size_t(std::max(0, ColCount())), geSimple);
    FNameColumns.resize(FEditStyles.size(), false);
    viewport()->update();
}

void TvlStringGrid::SetRowCount(int Value)
{
    setRowCount(std::max(0, Value - FFixedRows));
}

void TvlStringGrid::SetColCount(int Value)
{
    setColumnCount(std::max(0, Value - FFixedCols));
    ColumnsChanged();
}

void TvlStringGrid::SetFixedRows(int Value)
{
    FFixedRows = std::clamp(Value, 0, 1);
    horizontalHeader()->setVisible(FFixedRows > 0);
}

void TvlStringGrid::SetFixedCols(int Value)
{
    FFixedCols = std::clamp(Value, 0, 1);
    verticalHeader()->setVisible(FFixedCols > 0);
    ColumnsChanged();
}

QTableWidgetItem* TvlStringGrid::Item(int ACol, int ARow, bool Create)
{
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
        return nullptr;
    if (ARow < FFixedRows && ACol < FFixedCols)
        return nullptr;  // the corner has no Qt counterpart
    if (ARow < FFixedRows)
        return horizontalHeaderItem(ACol - FFixedCols);
    if (ACol < FFixedCols)
        return verticalHeaderItem(ARow - FFixedRows);
    QTableWidgetItem* it = item(ARow - FFixedRows, ACol - FFixedCols);
    if (!it && Create) {
        it = new QTableWidgetItem();
        setItem(ARow - FFixedRows, ACol - FFixedCols, it);
    }
    return it;
}

QString TvlStringGrid::Cells(int ACol, int ARow) const
{
    auto* it = const_cast<TvlStringGrid*>(this)->Item(ACol, ARow, false);
    return it ? it->text() : QString();
}

void TvlStringGrid::SetCells(int ACol, int ARow, const QString& Value)
{
    if (auto* it = Item(ACol, ARow, true))
        it->setText(Value);
}

QVariant TvlStringGrid::Objects(int ACol, int ARow) const
{
    auto* it = const_cast<TvlStringGrid*>(this)->Item(ACol, ARow, false);
    return it ? it->data(Qt::UserRole) : QVariant();
}

void TvlStringGrid::SetObjects(int ACol, int ARow, const QVariant& Value)
{
    if (auto* it = Item(ACol, ARow, true))
        it->setData(Qt::UserRole, Value);
}

int TvlStringGrid::Row() const
{
    return currentIndex().isValid() ? currentRow() + FFixedRows : -1;
}

int TvlStringGrid::Col() const
{
    return currentIndex().isValid() ? currentColumn() + FFixedCols : -1;
}

void TvlStringGrid::FocusCell(int ACol, int ARow)
{
    if (ARow < FFixedRows || ACol < FFixedCols || ARow >= RowCount() || ACol >= ColCount())
        return;
    setCurrentCell(ARow - FFixedRows, ACol - FFixedCols);
}

void TvlStringGrid::SetRow(int Value)
{
    FocusCell(std::max(Col(), FFixedCols), Value);
}

void TvlStringGrid::SetCol(int Value)
{
    FocusCell(Value, std::max(Row(), FFixedRows));
}

int TvlStringGrid::TopRow() const
{
    return verticalScrollBar()->value() + FFixedRows;
}

void TvlStringGrid::SetTopRow(int Value)
{
    verticalScrollBar()->setValue(Value - FFixedRows);
}

int TvlStringGrid::VisibleRowCount() const
{
    const int height = viewport()->height();
    int used = 0;
    int count = 0;
    for (int r = verticalScrollBar()->value(); r < rowCount(); ++r) {
        used += rowHeight(r);
        if (used > height)
            break;
        ++count;
    }
    return count;
}

int TvlStringGrid::LeftCol() const
{
    return horizontalScrollBar()->value() + FFixedCols;
}

int TvlStringGrid::VisibleColCount() const
{
    const int width = viewport()->width();
    int used = 0;
    int count = 0;
    for (int c = horizontalScrollBar()->value(); c < columnCount(); ++c) {
        used += columnWidth(c);
        if (used > width)
            break;
        ++count;
    }
    return count;
}

// A page is half the visible rows (or columns); Qt has moved the slider by a whole page when
// this runs and takes the position set here instead.
void TvlStringGrid::OnScrollAction(Qt::Orientation Orientation, int Action)
{
    QScrollBar* bar = Orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    const int half = (Orientation == Qt::Vertical ? VisibleRowCount() : VisibleColCount()) / 2;
    if (Action == QAbstractSlider::SliderPageStepAdd)
        bar->setSliderPosition(std::min(bar->value() + half, bar->maximum()));
    else if (Action == QAbstractSlider::SliderPageStepSub)
        bar->setSliderPosition(std::max(bar->value() - half, bar->minimum()));
}

void TvlStringGrid::SetEditing(bool Value)
{
    FEditing = Value;
    if (!Value)
        HideEditor();
    ApplyEditTriggers();
}

void TvlStringGrid::ApplyEditTriggers()
{
    if (!FEditing) {
        setEditTriggers(NoEditTriggers);
        return;
    }
    EditTriggers triggers = DoubleClicked | EditKeyPressed | AnyKeyPressed;
    if (FGridMode == geAccess)
        triggers |= CurrentChanged;
    setEditTriggers(triggers);
}

void TvlStringGrid::SetGridMode(TvlGridEditorMode Value)
{
    if (Value == FGridMode)
        return;
    FGridMode = Value;
    ApplyEditTriggers();
    if (Value == geAccess && FocusInside())
        ShowEditor();
}

void TvlStringGrid::SetFlatCheckBox(bool Value)
{
    if (Value == FFlatCheckBox)
        return;
    FFlatCheckBox = Value;
    viewport()->update();
}

QStringList TvlStringGrid::Header() const
{
    QStringList cells;
    if (FFixedRows == 0)
        return cells;
    for (int c = 0; c < ColCount(); ++c)
        cells << Cells(c, 0);
    return cells;
}

void TvlStringGrid::SetHeader(const QStringList& Value)
{
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, 0, c < Value.size() ? Value[c] : QString());
}

TvlInplaceEditor* TvlStringGrid::InplaceEditor() const
{
    if (!currentIndex().isValid())
        return nullptr;
    return qobject_cast<TvlInplaceEditor*>(indexWidget(currentIndex()));
}

bool TvlStringGrid::FocusInside() const
{
    const QWidget* f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f));
}

void TvlStringGrid::ShowEditor()
{
    if (FEditing && currentIndex().isValid() && !InplaceEditor()
        && !IsCheckStyle(EditStyles(currentColumn() + FFixedCols)))
        QTableWidget::edit(currentIndex());
}

void TvlStringGrid::HideEditor()
{
    if (TvlInplaceEditor* editor = InplaceEditor()) {
        editor->InputComplite();
        QAbstractItemView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool TvlStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!FEditing || !index.isValid() || IsCheckStyle(EditStyles(index.column() + FFixedCols)))
        return false;
    // The editor that geAccess keeps open would take the focus from wherever it is.
    if (trigger == CurrentChanged && !FocusInside())
        return false;
    return QTableWidget::edit(index, trigger, event);
}

void TvlStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint);
    if (FGridMode == geAccess && hasFocus() && !InplaceEditor())
        ShowEditor();
}

void TvlStringGrid::focusInEvent(QFocusEvent* e)
{
    QTableWidget::focusInEvent(e);
    if (OnSelectCell && currentIndex().isValid()) {
        bool canSelect = true;
        OnSelectCell(this, Col(), Row(), canSelect);
    }
    if (TvlInplaceEditor* editor = InplaceEditor()) {
        if (OnShowEditor)
            OnShowEditor(this, Col(), Row(), editor);
    } else if (FGridMode == geAccess) {
        ShowEditor();
    }
}

TvlGridEditStyle TvlStringGrid::EditStyles(int Index) const
{
    return Index >= 0 && size_t(Index) < FEditStyles.size() ? FEditStyles[size_t(Index)] : geSimple;
}

void TvlStringGrid::SetEditStyles(int Index, TvlGridEditStyle Value)
{
    if (Index >= 0 && size_t(Index) < FEditStyles.size()) {
        FEditStyles[size_t(Index)] = Value;
        viewport()->update();
    }
}

bool TvlStringGrid::NameColumn(int Index) const
{
    return Index >= 0 && size_t(Index) < FNameColumns.size() && FNameColumns[size_t(Index)];
}

void TvlStringGrid::SetNameColumn(int Index, bool Value)
{
    if (Index >= 0 && size_t(Index) < FNameColumns.size()) {
        FNameColumns[size_t(Index)] = Value;
        viewport()->update();
    }
}

bool TvlStringGrid::Checked(int ACol, int ARow) const
{
    return IsCheckStyle(EditStyles(ACol)) && Cells(ACol, ARow) == QLatin1String("1");
}

void TvlStringGrid::SetChecked(int ACol, int ARow, bool Value)
{
    if (IsCheckStyle(EditStyles(ACol)))
        SetEditText(ACol, ARow, Value ? QStringLiteral("1") : QString());
}

void TvlStringGrid::ToggleChecked(int ACol, int ARow)
{
    if (ARow >= FFixedRows && ACol >= FFixedCols)
        SetChecked(ACol, ARow, !Checked(ACol, ARow));
}

bool TvlStringGrid::IsNull(int ACol, int ARow) const
{
    const QString text = Cells(ACol, ARow);
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return b == e;
}

void TvlStringGrid::SetEditText(int ACol, int ARow, const QString& Value)
{
    if (OnBeforeSetEditText)
        OnBeforeSetEditText(this, ACol, ARow, Value);
    SetCells(ACol, ARow, Value);
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

void TvlStringGrid::Clear()
{
    setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] {
        setUpdatesEnabled(true);
        viewport()->update();
    });
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (QTableWidgetItem* it = item(r, c))
                it->setText(QString());
        }
    }
    FocusCell(FFixedCols, FFixedRows);
    SetRowCount(FFixedRows + 1);
}

void TvlStringGrid::MoveRow(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < FFixedRows || ToIndex < FFixedRows || FromIndex >= RowCount()
        || ToIndex >= RowCount())
        return;
    const int from = FromIndex - FFixedRows;
    const int to = ToIndex - FFixedRows;
    // The current row follows its content, as the moved row does.
    int current = currentRow();
    const int column = currentColumn();
    if (current == from)
        current = to;
    else if (from < current && current <= to)
        --current;
    else if (to <= current && current < from)
        ++current;
    HideEditor();
    QList<QTableWidgetItem*> cells;
    for (int c = 0; c < columnCount(); ++c)
        cells << takeItem(from, c);
    QTableWidgetItem* head = takeVerticalHeaderItem(from);
    removeRow(from);
    insertRow(to);
    for (int c = 0; c < columnCount(); ++c) {
        if (cells[c])
            setItem(to, c, cells[c]);
    }
    if (head)
        setVerticalHeaderItem(to, head);
    if (current >= 0 && column >= 0)
        setCurrentCell(current, column);
}

void TvlStringGrid::InsertRow(int Index)
{
    insertRow(std::clamp(Index - FFixedRows, 0, rowCount()));
    EnsureHeaderItems();
}

void TvlStringGrid::DeleteRow(int Index)
{
    if (Index < FFixedRows || Index >= RowCount())
        return;
    const bool editing = EditorMode();
    removeRow(Index - FFixedRows);
    if (Index < RowCount() - 1)
        SetRow(Index);
    if (editing) {
        HideEditor();
        ShowEditor();
    }
}

void TvlStringGrid::InsertCol(int Index)
{
    const int at = std::clamp(Index - FFixedCols, 0, columnCount());
    insertColumn(at);
    ColumnsChanged();
    SetCol(at + FFixedCols);
}

QStringList TvlStringGrid::RowCells(int ARow) const
{
    QStringList cells;
    for (int c = 0; c < ColCount(); ++c)
        cells << Cells(c, ARow);
    return cells;
}

void TvlStringGrid::Save()
{
    FSaveRows.resize(size_t(RowCount()));
    for (int r = 0; r < RowCount(); ++r)
        FSaveRows[size_t(r)] = RowCells(r);
    FSaveRowCount = RowCount();
}

QStringList TvlStringGrid::SaveCols(int ACol) const
{
    QStringList values;
    for (int r = 0; r < FSaveRowCount; ++r)
        values << FSaveRows[size_t(r)].value(ACol);
    return values;
}

static const QChar C_LineBreak = QLatin1Char('\n');

bool TvlStringGrid::IsChanged() const
{
    if (RowCount() != FSaveRowCount)
        return true;
    for (int r = 0; r < RowCount(); ++r) {
        if (RowCells(r).join(C_LineBreak) != FSaveRows[size_t(r)].join(C_LineBreak))
            return true;
    }
    return false;
}

bool TvlStringGrid::IsChangedRow(int ARow) const
{
    if (ARow < 0)
        return true;
    const QString now = ARow < RowCount() ? RowCells(ARow).join(C_LineBreak) : QString();
    const QString saved = ARow < FSaveRowCount ? FSaveRows[size_t(ARow)].join(C_LineBreak) : QString();
    return now != saved;
}

bool TvlStringGrid::IsChangedCol(int ACol) const
{
    if (RowCount() != FSaveRowCount || ACol < 0 || ACol >= ColCount() || FSaveRowCount == 0
        || ACol >= FSaveRows[0].size())
        return true;
    for (int r = 0; r < RowCount(); ++r) {
        if (Cells(ACol, r) != FSaveRows[size_t(r)].value(ACol))
            return true;
    }
    return false;
}

bool TvlStringGrid::IsChangedCell(int ACol, int ARow) const
{
    const QString saved = ARow >= 0 && ARow < FSaveRowCount ? FSaveRows[size_t(ARow)].value(ACol) : QString();
    return Cells(ACol, ARow) != saved;
}

void TvlStringGrid::CopyCell()
{
    if (!EditorMode() && currentIndex().isValid())
        QApplication::clipboard()->setText(Cells(Col(), Row()));
}

void TvlStringGrid::GridKeyDown(QKeyEvent* e)
{
    const int key = e->key();
    if (IsEnterKey(key)) {
        e->accept();
        if (FGridMode == geAccess) {
            if (Col() < ColCount() - 1)
                SetCol(Col() + 1);
            return;
        }
        if (FGridMode == geExcel && EditStyles(Col()) == geSimple) {
            HideEditor();
            if (e->modifiers() & Qt::ShiftModifier) {
                if (Row() > 1)
                    SetRow(Row() - 1);
            } else if (Row() < RowCount() - 1) {
                SetRow(Row() + 1);
            }
            return;
        }
        if (EditorMode())
            HideEditor();
        else
            ShowEditor();
        return;
    }
    if (e == QKeySequence::Copy) {
        CopyCell();
        e->accept();
        return;
    }
    const QString typed = e->text();
    if (typed.size() == 1 && typed[0] >= QLatin1Char(' ') && typed[0] <= QLatin1Char('~')
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && EditStyles(Col()) == geCheckBox) {
        ToggleChecked(Col(), Row());
        e->accept();
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void TvlStringGrid::keyPressEvent(QKeyEvent* e)
{
    GridKeyDown(e);
}

void TvlStringGrid::mousePressEvent(QMouseEvent* e)
{
    QTableWidget::mousePressEvent(e);
    if (EditStyles(Col()) == geCheckBox)
        ToggleChecked(Col(), Row());
}

void TvlStringGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableWidget::mouseDoubleClickEvent(e);
    if (EditStyles(Col()) == geCheckBox)
        ToggleChecked(Col(), Row());
}

bool TvlStringGrid::DragOver(QDragMoveEvent* e, const QPoint& Pos)
{
    if (!OnDragOver)
        return false;
    bool accept = false;
    OnDragOver(this, e->source(), Pos, accept);
    if (accept) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
    return true;
}

bool TvlStringGrid::DragDrop(QDropEvent* e, const QPoint& Pos)
{
    if (!OnDragOver)
        return false;
    bool accept = false;
    OnDragOver(this, e->source(), Pos, accept);
    if (!accept) {
        e->ignore();
        return true;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (OnDragDrop)
        OnDragDrop(this, e->source(), Pos);
    return true;
}

void TvlStringGrid::dragEnterEvent(QDragEnterEvent* e)
{
    if (!DragOver(e, e->position().toPoint()))
        QTableWidget::dragEnterEvent(e);
}

void TvlStringGrid::dragMoveEvent(QDragMoveEvent* e)
{
    if (!DragOver(e, e->position().toPoint()))
        QTableWidget::dragMoveEvent(e);
}

void TvlStringGrid::dropEvent(QDropEvent* e)
{
    if (!DragDrop(e, e->position().toPoint()))
        QTableWidget::dropEvent(e);
}

void TvlStringGrid::DrawCheck(QPainter* Painter, int ACol, int ARow, const QRect& R, bool AEnabled) const
{
    const QStyle* s = style();
    QStyleOptionButton box;
    const int w = s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int h = s->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    box.rect = QRect(R.left() + (R.width() - w) / 2, R.top() + (R.height() - h) / 2, w, h);
    box.palette = palette();
    box.state = AEnabled ? QStyle::State_Enabled : QStyle::State_None;
    const int state = Cells(ACol, ARow).toInt();
    box.state |= state == 1 ? QStyle::State_On : state == 2 ? QStyle::State_NoChange : QStyle::State_Off;
    if (!AEnabled)
        box.palette.setCurrentColorGroup(QPalette::Disabled);
    s->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, Painter, this);
    if (FFlatCheckBox) {
        Painter->save();
        Painter->setBrush(Qt::NoBrush);
        Painter->setPen(palette().color(QPalette::Base));
        Painter->drawRect(box.rect.adjusted(1, 1, -2, -2));
        Painter->setPen(palette().color(QPalette::Dark));
        Painter->drawRect(box.rect.adjusted(0, 0, -1, -1));
        Painter->restore();
    }
}
