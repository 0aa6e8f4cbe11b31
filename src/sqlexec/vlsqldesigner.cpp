/*
 * Shows the builder's design value as child widgets on a scrolling canvas: one box per table, join
 * lines painted behind the boxes, plus an attached grid and SQL editor. User actions change
 * FDesign first; Sync or SyncGrid then copies its state back into the widgets. Generated SQL
 * arrives through the writer callback, and hand edits are read back when the focus enters the
 * canvas or the grid. FBoxes runs parallel to FDesign.Tables() and FLastY to FDesign.Connects(),
 * so a removal must hit the same index in both. FEditCount and FSavedEditCount track whether the
 * editor text has moved on since the design last wrote or read it.
 */
#include "sqlexec/vlsqldesigner.h"

#include "core/vlmsg.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kFrame = 3;        // the box's resizable frame
constexpr int kResizeBorder = 6;  // how near the right or bottom edge a press resizes

const QString kStar = QStringLiteral("*");

// Shared by the rows' size hints in SyncBoxes and the default box height in AddTable, so a new box
// has room for five rows.
int ItemHeight(const QFont& Font)
{
    return QFontMetrics(Font).height() + 4;
}

// A widget counts as within itself. Null on either side gives false, so "no focus widget" and "no
// grid" both read as outside.
bool Within(const QWidget* Outer, const QWidget* W)
{
    return Outer && W && (Outer == W || Outer->isAncestorOf(W));
}

// Turns a function object into an event filter, so a child widget can be watched without
// subclassing it. The parent owns the hook; a handler that returns true keeps the event from the
// watched widget.
class TEventHook : public QObject {
public:
    TEventHook(QObject* Parent, std::function<bool(QObject*, QEvent*)> Handler) : QObject(Parent), FHandler(std::move(Handler)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override { return FHandler(Watched, e); }

private:
    std::function<bool(QObject*, QEvent*)> FHandler;
};

// Routes the drag and drop events of a viewport to two handlers; a drop is always a copy, so
// that an item view never removes what it dragged.
class TDropHook : public QObject {
public:
    TDropHook(QObject* Parent, std::function<bool(QDropEvent*)> Over, std::function<void(QDropEvent*)> Drop)
        : QObject(Parent), FOver(std::move(Over)), FDrop(std::move(Drop))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            // Over is asked on entry and on each move, so whether a drop is possible can change
            // with the item under the pointer.
            if (FOver(d)) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
            } else {
                d->ignore();
            }
            // Returning true keeps the event from the watched widget, whose own item-view drag
            // handling would otherwise run as well.
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            // Acceptance is tested again at the drop itself, since the pointer position of the
            // drop is what FDrop will act on.
            if (!FOver(d)) {
                d->ignore();
                return true;
            }
            d->setDropAction(Qt::CopyAction);
            d->accept();
            // Qt does not support exceptions passing through its event delivery, so a handler that
            // may throw on a failing query or statement is wrapped here.
            CatchAndShow([&] { FDrop(d); });
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<bool(QDropEvent*)> FOver;
    std::function<void(QDropEvent*)> FDrop;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TvlGraphicControl::TvlGraphicControl(QWidget* Parent) : QWidget(Parent)
{
    // Presses, moves and double clicks fall through to the viewport beneath, where viewportEvent
    // does the hit test on the lines.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TvlGraphicControl::paintEvent(QPaintEvent* e)
{
    if (!OnPaint)
        return;
    QPainter painter(this);
    OnPaint(painter, e->rect());
}

TListBoxEx::TListBoxEx(QWidget* Parent) : QListWidget(Parent)
{
    // Several columns can be dragged to the grid at once; a join drop uses just the current item.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void TListBoxEx::scrollContentsBy(int dx, int dy)
{
    // The base class scrolls first, so that OnScrolled sees the rows' new rectangles when the line
    // ends are computed again.
    QListWidget::scrollContentsBy(dx, dy);
    if (dy != 0 && OnScrolled)
        OnScrolled();
}

// Leaving the list drops its selection, so columns picked in one box do not linger there while the
// user works elsewhere.
void TListBoxEx::focusOutEvent(QFocusEvent* e)
{
    QListWidget::focusOutEvent(e);
    clearSelection();
}

// ---------------------------------------------------------------------------------------------

TvlSQLTableBox::TvlSQLTableBox(TvlSQLDesigner* Owner) : QFrame(Owner->viewport()), FOwner(Owner)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(kFrame);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFrame, kFrame, kFrame, kFrame);
    layout->setSpacing(0);
    FHeader = new QLabel(this);
    FHeader->setObjectName(QStringLiteral("pnlHeader"));
    FHeader->setAutoFillBackground(true);
    // A press on the header moves the box.
    FHeader->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Same formula as the header term in TvlSQLDesigner::AddTable; change both together or new
    // boxes get the wrong height.
    FHeader->setFixedHeight(QFontMetrics(Owner->font()).height() + 4);
    FAlias = new QLineEdit(this);
    FAlias->setObjectName(QStringLiteral("txtAlias"));
    FItemList = new TListBoxEx(this);
    FItemList->setObjectName(QStringLiteral("lstItem"));
    layout->addWidget(FHeader);
    layout->addWidget(FAlias);
    layout->addWidget(FItemList, 1);
    SetHeaderColours(false);

    // The index is looked up at each event instead of being captured, because deleting a box
    // shifts those after it. A box that is not in the list gives -1.
    const auto index = [this] { return FOwner->IndexOfBox(this); };
    // Gaining the focus tells the design which alias a coming rename starts from, so this has to
    // happen before the first keystroke. The handler returns false, which leaves the field's own
    // handling in place.
    FAlias->installEventFilter(new TEventHook(this, [this, index](QObject*, QEvent* e) {
        if (e->type() == QEvent::FocusIn && index() >= 0)
            FOwner->Design().AliasEntered(index());
        if (e->type() == QEvent::MouseButtonPress)
            FOwner->SetSelected(index());
        return false;
    }));
    // textEdited fires for typing but not for setText, so filling the field from the design does
    // not come back as a rename.
    QObject::connect(FAlias, &QLineEdit::textEdited, this, [this, index](const QString& Text) {
        if (index() >= 0)
            FOwner->AliasChanged(index(), Text);
    });
    FItemList->viewport()->installEventFilter(new TEventHook(this, [this, index](QObject*, QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress)
            FOwner->SetSelected(index());
        return false;
    }));
    FItemList->viewport()->installEventFilter(new TDropHook(
        this, [this](QDropEvent* e) { return FOwner->ColumnDragOver(e->source(), FItemList, e->position().toPoint()); },
        [this](QDropEvent* e) { FOwner->ColumnDrop(e->source(), FItemList, e->position().toPoint()); }));
    QObject::connect(FItemList, &QListWidget::itemDoubleClicked, this, [this, index] {
        if (index() >= 0)
            FOwner->AddSelectedColumns(index());
    });
    // repaint() draws at once where update() would wait for the event loop, so the line ends keep
    // up with the rows as the list scrolls.
    FItemList->OnScrolled = [this] { FOwner->BackGround()->repaint(); };
}

// The colours are read from the box's palette, not the label's: the label's Window and WindowText
// are overwritten here, while the box's roles stay as the style gave them.
void TvlSQLTableBox::SetHeaderColours(bool Selected)
{
    QPalette p = FHeader->palette();
    p.setColor(QPalette::Window, Selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
    p.setColor(QPalette::WindowText, Selected ? palette().color(QPalette::HighlightedText) : QColor(Qt::black));
    FHeader->setPalette(p);
}

void TvlSQLTableBox::mousePressEvent(QMouseEvent* e)
{
    QFrame::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    // A box 120 wide resizes for x from 114 on. The alias field and the list handle their own
    // presses, so what arrives here comes from the frame or from the header, which lets the mouse
    // through.
    if (p.x() >= width() - kResizeBorder || p.y() >= height() - kResizeBorder) {
        FResizing = true;
        FResizeStart = e->globalPosition().toPoint();
        FResizeSize = size();
        // Resizing selects the box but, unlike BoxPressed, neither raises it nor moves the focus
        // to the canvas.
        FOwner->SetSelected(FOwner->IndexOfBox(this));
        return;
    }
    FOwner->BoxPressed(this, e->globalPosition().toPoint());
}

void TvlSQLTableBox::mouseMoveEvent(QMouseEvent* e)
{
    if (FResizing) {
        const QPoint d = e->globalPosition().toPoint() - FResizeStart;
        // The size is the starting size plus the whole distance since the press, so the lower
        // limit loses no movement. From 120, a drag of -100 gives 40 instead of 20, and coming
        // back to -70 gives 50.
        resize(std::max(40, FResizeSize.width() + d.x()), std::max(40, FResizeSize.height() + d.y()));
        return;
    }
    // The press made the box the mouse's receiver; the canvas does the move.
    FOwner->MouseMovedTo(FOwner->viewport()->mapFromGlobal(e->globalPosition().toPoint()));
}

void TvlSQLTableBox::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // Both ways of dragging end here, whichever was running: the box's own resize and the canvas's
    // move.
    FResizing = false;
    FOwner->MouseReleased();
}

void TvlSQLTableBox::moveEvent(QMoveEvent* e)
{
    QFrame::moveEvent(e);
    FOwner->BoxGeometryChanged(this);
}

void TvlSQLTableBox::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    FOwner->BoxGeometryChanged(this);
}

// ---------------------------------------------------------------------------------------------

TvlSQLDesigner::TvlSQLDesigner(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // The scroll range is a fixed 1024 pixels each way and does not follow the position of the
        // boxes.
        bar->setRange(0, 1024);
        bar->setSingleStep(32);
        bar->setTracking(true);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, moves would arrive just while a button is held, and the cursor could not
    // change over a join line.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    // OnDragOver and OnDragDrop are read when an event comes, so the owner may set them after
    // construction. Until OnDragOver is set, drops are refused.
    viewport()->installEventFilter(new TDropHook(
        this, [this](QDropEvent* e) { return OnDragOver && OnDragOver(e->source()); },
        [this](QDropEvent* e) {
            if (OnDragDrop)
                OnDragDrop(e->source());
        }));
    // Created before any box, so that boxes made later stack above it and cover the lines.
    FBackGround = new TvlGraphicControl(viewport());
    FBackGround->setObjectName(QStringLiteral("BackGround"));
    FBackGround->setGeometry(viewport()->rect());
    FBackGround->OnPaint = [this](QPainter& Painter, const QRect& Clip) { PaintLines(Painter, Clip); };
    FDesign.SetSQLWriter([this](const QString& Text) { WriteEditor(Text); });
    // Listens to the whole application, because the grid and the editor are separate widgets whose
    // focus changes do not reach this canvas.
    connect(qApp, &QApplication::focusChanged, this, &TvlSQLDesigner::FocusChanged);
}

TvlSQLDesigner::~TvlSQLDesigner()
{
    // Deleting boxes can move the focus. QObject's own disconnect comes after this class's members
    // are gone, so the handler has to be taken off here first.
    disconnect(qApp, &QApplication::focusChanged, this, &TvlSQLDesigner::FocusChanged);
    FDesign.SetSQLWriter({});
    // The boxes go with the viewport; they must not report to a canvas half destroyed.
    const std::vector<TvlSQLTableBox*> boxes = std::move(FBoxes);
    // A moved-from vector has no promised content. Emptying it makes IndexOfBox return -1 for
    // boxes that still send events while they are being deleted.
    FBoxes.clear();
    for (TvlSQLTableBox* box : boxes)
        delete box;
}

void TvlSQLDesigner::SetGrid(TvlStringGrid* Grid)
{
    FGrid = Grid;
    if (!Grid)
        return;
    // The grid is not owned and may go first; a null FGrid turns the grid methods into no-ops.
    connect(Grid, &QObject::destroyed, this, [this] { FGrid = nullptr; });
    Grid->SetFixedCols(0);
    Grid->SetColCount(gcColumnCount);
    Grid->SetFixedRows(1);
    Grid->SetRowCount(2);
    Grid->SetHeader({QStringLiteral("項目名/式"), QStringLiteral("別名"), QStringLiteral("表示"), QStringLiteral("ソート"),
                     QStringLiteral("ソート順序"), QStringLiteral("グルーピング"), QStringLiteral("抽出条件")});
    const int widths[gcColumnCount] = {191, 161, 34, 60, 74, 92, 114};
    for (int c = 0; c < gcColumnCount; ++c)
        Grid->setColumnWidth(c, widths[c]);
    Grid->SetGridMode(geAccess);
    Grid->SetEditStyles(gcExpression, gePickList);
    Grid->SetEditStyles(gcShow, geCheckBox);
    Grid->SetEditStyles(gcSort, geDropList);
    Grid->SetEditStyles(gcGrouping, geDropList);
    // Row 0 is the header and keeps its look; data cells of a column the statement kind does not
    // use get the button colour.
    Grid->OnCellBackground = [this](int ACol, int ARow) {
        if (ARow >= 1 && !TvlSQLDesign::CellUsed(FDesign.SQLType(), ACol))
            return QBrush(palette().color(QPalette::Button));
        return QBrush(Qt::NoBrush);
    };
    // Editing is switched per selected cell. The open editor is hidden before editing goes off, so
    // it does not stay over an unused column.
    Grid->OnSelectCell = [this](TvlStringGrid* Sender, int ACol, int, bool&) {
        const bool used = TvlSQLDesign::CellUsed(FDesign.SQLType(), ACol);
        if (!used)
            Sender->HideEditor();
        Sender->SetEditing(used);
    };
    Grid->OnGetPickListitems = [this](int ACol, int, QStringList& Items) {
        if (ACol == gcExpression)
            Items = FDesign.PickColumns();
        else if (ACol == gcSort)
            Items = TvlSQLDesign::PickSortType();
        else if (ACol == gcGrouping)
            Items = TvlSQLDesign::PickGroupType();
    };
    Grid->OnSetEditText = [this](TvlStringGrid*, int ACol, int ARow, const QString& Value) { GridTextSet(ACol, ARow, Value); };
    // Also over the cell editor that the grid keeps open.
    Grid->setAcceptDrops(true);
    Grid->viewport()->setAcceptDrops(true);
    Grid->OnDragOver = [this](TvlStringGrid*, QObject* Source, const QPoint&, bool& Accept) { Accept = GridDragOver(Source); };
    Grid->OnDragDrop = [this](TvlStringGrid*, QObject* Source, const QPoint&) { CatchAndShow([&] { GridDrop(Source); }); };
    // Brings a grid that is attached late in line with the kind and the rows the design already
    // has.
    UpdateGridKind();
    SyncGrid();
}

void TvlSQLDesigner::SetSQLText(TvlMemo* Memo)
{
    // Changes in an editor that is no longer attached must not advance FEditCount.
    if (FSQLText)
        disconnect(FSQLText, nullptr, this, nullptr);
    FSQLText = Memo;
    if (Memo) {
        connect(Memo, &QObject::destroyed, this, [this] { FSQLText = nullptr; });
        // Counting changes keeps the greying of the boxes off the keystroke's path: comparing
        // the editor's whole text with the design's would copy megabytes per key.
        connect(Memo, &QsciScintilla::textChanged, this, [this] {
            // Counts programmatic changes as well as typing; WriteEditor therefore records the
            // count after it has set the text.
            ++FEditCount;
            ApplyInStep();
        });
    }
}

void TvlSQLDesigner::SetSQLType(TvlSQLType Value, bool KeepDesign)
{
    // Read before the call, since SetSQLType overwrites the value compared here.
    const bool changes = Value != FDesign.SQLType();
    // The raised flag makes the design's SetSQLType keep boxes, lines and grid, so just the kind
    // changes. It must come down again, or later conversions would be ignored.
    if (KeepDesign) {
        FDesign.SetSQLDesign(true);
        FDesign.SetSQLType(Value);
        FDesign.SetSQLDesign(false);
    } else {
        FDesign.SetSQLType(Value);
        // A new kind empties the design, so the selection and the remembered line ends refer to
        // nothing. Choosing the same kind again leaves both alone.
        if (changes) {
            SetSelected(-1);
            FLastY.clear();
        }
    }
    Sync();
}

int TvlSQLDesigner::IndexOfBox(const QWidget* Box) const
{
    const auto it = std::find(FBoxes.begin(), FBoxes.end(), Box);
    return it == FBoxes.end() ? -1 : int(it - FBoxes.begin());
}

// -1 selects nothing; any other value must be a valid index into FBoxes. OnChanged fires just on a
// real change, so repeated clicks on one box cost nothing.
void TvlSQLDesigner::SetSelected(int Index)
{
    if (Index == FSelected)
        return;
    FSelected = Index;
    for (TvlSQLTableBox* box : FBoxes)
        box->SetHeaderColours(false);
    if (Index >= 0)
        FBoxes[size_t(Index)]->SetHeaderColours(true);
    if (OnChanged)
        OnChanged();
}

int TvlSQLDesigner::AddTable(const QString& ATableName)
{
    // The box does not exist yet, so a throwaway field supplies the height of its alias line. With
    // a font 16 high and a field 24 high, the box becomes 5 * 20 + 20 + 24 + 8 = 152 high.
    QLineEdit probe;
    probe.setFont(font());
    const int header = QFontMetrics(font()).height() + 4;
    FDesign.SetBoxSize(QSize(120, 5 * ItemHeight(font()) + header + probe.sizeHint().height() + 8));
    FDesign.SetCanvasWidth(width());
    // A failing catalog query leaves the new box in the design and throws. Doing the Sync in a
    // destructor shows that box on both ways out; destructors are noexcept by default, so an
    // exception leaving Sync here would end the program.
    struct Show {
        TvlSQLDesigner* D;
        ~Show() { D->Sync(); }
    } show{this};
    return FDesign.AddTable(ATableName);
}

void TvlSQLDesigner::DeleteTable(int Index)
{
    if (FSelected == Index)
        SetSelected(-1);
    const auto& connects = FDesign.Connects();
    for (int i = int(connects.size()) - 1; i >= 0; --i) {
        if ((connects[size_t(i)].FromTable == Index || connects[size_t(i)].ToTable == Index) && size_t(i) < FLastY.size())
            FLastY.erase(FLastY.begin() + i);
    }
    // Out of the list first: its going moves the focus, and the focus handler walks the list.
    TvlSQLTableBox* box = FBoxes[size_t(Index)];
    FBoxes.erase(FBoxes.begin() + Index);
    delete box;
    // Keeps the same box selected after the shift: with box 3 selected, deleting box 1 makes it
    // number 2.
    if (FSelected > Index)
        --FSelected;
    // FBoxes already lacks this index, so after the design drops the same one, Sync finds each
    // widget facing its own table again.
    FDesign.DeleteTable(Index);
    Sync();
    FBackGround->update();
}

void TvlSQLDesigner::DeleteConnect(int Index)
{
    FDesign.DeleteConnect(Index);
    if (size_t(Index) < FLastY.size())
        FLastY.erase(FLastY.begin() + Index);
    FBackGround->update();
}

void TvlSQLDesigner::SetConnect(int Index, TvlSQLBuildConnectType ConnectType, TvlSQLBuildJoinType JoinType,
                                const QString& FromColumn, const QString& ToColumn)
{
    FDesign.SetConnect(Index, ConnectType, JoinType);
    FDesign.SetConnectColumns(Index, FromColumn, ToColumn);
    FBackGround->update();
}

void TvlSQLDesigner::AliasChanged(int Box, const QString& Text)
{
    // The design writes the SQL itself when references followed the new alias.
    FDesign.SetAlias(Box, Text);
    // Just the grid is refreshed, so the alias field being typed in is not touched and keeps its
    // cursor.
    SyncGrid();
}

void TvlSQLDesigner::DesignToSQL()
{
    FDesign.DesignToSQL();
    // Building the statement is not a const operation on the design, so the rows are copied back
    // to the grid afterwards.
    SyncGrid();
}

void TvlSQLDesigner::SQLToDesign()
{
    if (!FSQLText || FDesign.SQLDesign() || !FDesign.Database())
        return;
    const QString text = FSQLText->text();
    // The same text needs no rebuild, which would lose the layout and the selection. The count
    // still has to catch up, for instance after an edit that was typed and then undone.
    if (text == FDesign.SaveSQL()) {
        FSavedEditCount = FEditCount;
        ApplyInStep(true);
        return;
    }
    QString message;
    // The selection and the remembered line ends belong to the old boxes and must go before the
    // design is rebuilt.
    SetSelected(-1);
    FLastY.clear();
    CatchAndShow([&] { message = FDesign.SQLToDesign(text); });
    // Recorded before Sync, because SyncBoxes enables or greys new boxes by whether text and
    // design are in step.
    FSavedEditCount = FEditCount;
    Sync();
    ApplyInStep(true);
    // Shown last, when widgets and counts already agree: a message box moves the focus, which can
    // bring FocusChanged back in.
    if (!message.isEmpty())
        MsgBox(message, MB_ICONWARNING | MB_OK);
}

void TvlSQLDesigner::Reload()
{
    SetSelected(-1);
    FDesign.Clear();
    FDesign.ClearGrid();
    FDesign.ForgetSaveSQL();
    FLastY.clear();
    // Shows the emptied design even when SQLToDesign then returns early for want of an editor or a
    // database.
    Sync();
    SQLToDesign();
}

void TvlSQLDesigner::WriteEditor(const QString& Text)
{
    TvlMemo* memo = FSQLText;
    if (!memo)
        return;
    const bool wasModified = memo->isModified();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    memo->BeginUpdate();
    memo->setText(Text);
    memo->EndUpdate();
    QApplication::restoreOverrideCursor();
    // A generated statement marks the editor as changed, while emptying it does not.
    if (!wasModified && !Text.isEmpty())
        memo->setModified(true);
    memo->setCursorPosition(0, 0);
    // Setting the text can advance FEditCount through textChanged, so the count is taken
    // afterwards. The forced call then undoes any greying the change handler did in between.
    FSavedEditCount = FEditCount;
    ApplyInStep(true);
}

void TvlSQLDesigner::ApplyInStep(bool Force)
{
    const bool inStep = InStep();
    // The cheap way out for keystrokes. Callers pass Force when the focus or the boxes have
    // changed, since the flag alone would not show that.
    if (inStep == FShownInStep && !Force)
        return;
    FShownInStep = inStep;
    const QWidget* focus = QApplication::focusWidget();
    for (auto it = FBoxes.rbegin(); it != FBoxes.rend(); ++it) {
        // Disabling a widget that has the focus would push the focus elsewhere. The box in use
        // keeps its state until FocusChanged forces another pass.
        if (!Within(*it, focus))
            (*it)->setEnabled(inStep);
    }
}

void TvlSQLDesigner::Sync()
{
    // Boxes come first: the line painting looks up FBoxes by table index and needs one widget per
    // table.
    SyncBoxes();
    SyncGrid();
    UpdateGridKind();
    // Remembered ends of existing lines are kept; new lines start at 0 until a row rectangle is
    // found.
    FLastY.resize(FDesign.Connects().size(), {0, 0});
    FBackGround->update();
    if (OnChanged)
        OnChanged();
}

void TvlSQLDesigner::SyncBoxes()
{
    const auto& tables = FDesign.Tables();
    // Surplus widgets go from the back, and the rest are refilled so that widget i shows table i.
    // Each leaves the list before it is deleted, so its last events find no index.
    while (FBoxes.size() > tables.size()) {
        TvlSQLTableBox* box = FBoxes.back();
        FBoxes.pop_back();
        delete box;
    }
    if (FSelected >= int(tables.size()))
        FSelected = -1;
    const int itemHeight = ItemHeight(font());
    for (size_t i = 0; i < tables.size(); ++i) {
        const TvlSQLBuildTable& t = tables[i];
        if (i == FBoxes.size()) {
            auto* box = new TvlSQLTableBox(this);
            box->setGeometry(t.Bounds);
            FBoxes.push_back(box);
            box->show();
            // A box made while the editor holds unread edits starts greyed like the others.
            box->setEnabled(InStep());
        }
        TvlSQLTableBox* box = FBoxes[i];
        box->Header()->setText(t.TableSchema.isEmpty() ? t.TableName : t.TableSchema + u'.' + t.TableName);
        // Setting the same text again would move the cursor of a field the user may be typing in.
        if (box->AliasEdit()->text() != t.AliasText) {
            const QSignalBlocker block(box->AliasEdit());
            box->AliasEdit()->setText(t.AliasText);
        }
        // The list is rebuilt just when its items differ, which otherwise keeps its scroll
        // position, current row and selection.
        if (box->ShownItems != t.Items) {
            TListBoxEx* list = box->ItemList();
            list->clear();
            QFont bold = font();
            bold.setBold(true);
            for (const TvlSQLBuildItem& item : t.Items) {
                auto* row = new QListWidgetItem(item.Name, list);
                row->setSizeHint(QSize(-1, itemHeight));
                row->setData(TListBoxEx::KeyRole, item.Key);
                if (item.Key)
                    row->setFont(bold);
            }
            box->ShownItems = t.Items;
        }
        if (box->geometry() != t.Bounds)
            box->setGeometry(t.Bounds);
        box->SetHeaderColours(int(i) == FSelected);
    }
}

void TvlSQLDesigner::SyncGrid()
{
    if (!FGrid)
        return;
    // Writing cells can come back through OnSetEditText. While this flag is set, GridTextSet drops
    // such echoes instead of treating them as user input.
    FSyncingGrid = true;
    const auto& rows = FDesign.Rows();
    // One row more than the design has, for the header: design row 0 is grid row 1.
    if (FGrid->RowCount() != int(rows.size()) + 1)
        FGrid->SetRowCount(int(rows.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < gcColumnCount; ++c) {
            if (FGrid->Cells(c, int(r) + 1) != rows[r][size_t(c)])
                FGrid->SetCells(c, int(r) + 1, rows[r][size_t(c)]);
        }
    }
    // An open editor would write its old text back over the cell when it closes.
    if (TvlInplaceEditor* editor = FGrid->InplaceEditor()) {
        if (editor->Row() >= 1 && editor->text() != FGrid->Cells(editor->Col(), editor->Row()))
            editor->setText(FGrid->Cells(editor->Col(), editor->Row()));
    }
    FGrid->Save();
    FSyncingGrid = false;
    FGrid->viewport()->update();
}

void TvlSQLDesigner::UpdateGridKind()
{
    if (!FGrid)
        return;
    const bool select = FDesign.SQLType() == sqltSelect || FDesign.SQLType() == sqltCreateView;
    QStringList header = FGrid->Header();
    if (header.size() > gcAlias && header[gcAlias] != (select ? u"別名" : u"値")) {
        header[gcAlias] = select ? QStringLiteral("別名") : QStringLiteral("値");
        FGrid->SetHeader(header);
    }
    FGrid->SetEditStyles(gcShow, select ? geCheckBox : geViewCheckBox);
}

void TvlSQLDesigner::GridTextSet(int ACol, int ARow, const QString& Value)
{
    // With three design rows, grid rows 1 to 3 pass and become 0 to 2; the header and anything
    // past the end are ignored.
    if (FSyncingGrid || ARow < 1 || size_t(ARow) > FDesign.Rows().size())
        return;
    FDesign.SetCell(ARow - 1, ACol, Value);
    // One change can alter other cells or add an entry row, so the whole grid is compared again.
    SyncGrid();
}

void TvlSQLDesigner::FocusChanged(QWidget* Old, QWidget* Now)
{
    // Entering the grid reads hand edits of the SQL back, as entering the canvas does.
    if (Within(FGrid, Now) && !Within(FGrid, Old))
        SQLToDesign();
    // Forced because ApplyInStep spares the box that has the focus, and that box may just have
    // changed.
    ApplyInStep(true);
}

void TvlSQLDesigner::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    SQLToDesign();
}

// ---------------------------------------------------------------------------------------------
// Moving boxes

void TvlSQLDesigner::BoxPressed(TvlSQLTableBox* Box, const QPoint& GlobalPos)
{
    Box->raise();
    // Taking the focus can run SQLToDesign through focusInEvent, which clears the selection and
    // may change the boxes. The selection is therefore made afterwards, with a freshly looked-up
    // index.
    setFocus(Qt::MouseFocusReason);
    FState = dsMoving;
    SetSelected(IndexOfBox(Box));
    FDragStartPos = viewport()->mapFromGlobal(GlobalPos);
}

void TvlSQLDesigner::MouseMovedTo(const QPoint& ClientPos)
{
    if (FState == dsMoving && FSelected >= 0) {
        TvlSQLTableBox* box = FBoxes[size_t(FSelected)];
        // Moves by the step since the last event and stops at the left and top edges. A box at x =
        // 10 gripped at 50 and dragged to 30 would land at -10 and is held at 0.
        box->move(std::max(0, ClientPos.x() + box->x() - FDragStartPos.x()),
                  std::max(0, ClientPos.y() + box->y() - FDragStartPos.y()));
        FDragStartPos = ClientPos;
        if (!FDesign.Connects().empty())
            FBackGround->update();
        return;
    }
    // With no box being moved, the cursor shows whether a double click here would hit a join line.
    viewport()->setCursor(ConnectAt(ClientPos) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TvlSQLDesigner::MouseReleased()
{
    FState = dsNormal;
}

void TvlSQLDesigner::BoxGeometryChanged(TvlSQLTableBox* Box)
{
    const int i = IndexOfBox(Box);
    // Boxes under construction or being deleted are not in the list, and their events must not
    // touch the design.
    if (i < 0)
        return;
    // Stores the user's placement in the design, so the next SyncBoxes finds nothing to move back.
    FDesign.Table(i).Bounds = Box->geometry();
    FBackGround->update();
}

void TvlSQLDesigner::scrollContentsBy(int dx, int dy)
{
    // The boxes keep client positions, as the scroll moves them.
    for (TvlSQLTableBox* box : FBoxes)
        box->move(box->pos() + QPoint(dx, dy));
    // Bounds follow the boxes as client positions, and the line code adds the scroll value back.
    // Scrolling right by 32 takes a box from x = 100 to 68, and 68 + 32 is again 100.
    FBackGround->update();
}

void TvlSQLDesigner::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The background is in no layout, so it has to be fitted to the viewport by hand.
    FBackGround->setGeometry(viewport()->rect());
}

bool TvlSQLDesigner::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // Focus on an empty spot of the canvas also reads hand edits back, through focusInEvent.
        setFocus(Qt::MouseFocusReason);
        return true;
    case QEvent::MouseMove:
        MouseMovedTo(static_cast<QMouseEvent*>(e)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        MouseReleased();
        return true;
    case QEvent::MouseButtonDblClick:
        if (OnConnectDblClick) {
            const int hit = ConnectAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            if (hit >= 0)
                OnConnectDblClick(hit);
        }
        return true;
    default:
        // Painting, resizing, wheel and drag events still need the scroll area's own handling.
        return QAbstractScrollArea::viewportEvent(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Join lines

int TvlSQLDesigner::EndY(int Table, const QString& Column, int Last) const
{
    const TvlSQLTableBox* box = FBoxes[size_t(Table)];
    const TListBoxEx* list = box->ItemList();
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < list->count() && !item; ++i) {
        if (list->item(i)->text().compare(Column, Qt::CaseInsensitive) == 0)
            item = list->item(i);
    }
    // A column the list does not have keeps its previous height, so the line stays where it was
    // instead of jumping.
    if (!item)
        return Last;
    const QRect r = list->visualItemRect(item);
    const int h = list->viewport()->height();
    // Both edges are held inside the visible list. In a list 100 high with rows of 20, a row at 90
    // ends its line at 95, one scrolled off above at 0 and one below at 100.
    const int top = std::clamp(r.top(), 0, h);
    const int bottom = std::clamp(r.top() + r.height(), 0, h);
    // The rows lie in the list's viewport, inside the list's own frame.
    return verticalScrollBar()->value() + box->y() + list->y() + list->viewport()->y() + top + (bottom - top) / 2;
}

std::array<QPoint, 4> TvlSQLDesigner::CalcLines(int Connect)
{
    const TvlSQLBuildConnect& c = FDesign.Connects()[size_t(Connect)];
    // Grown before the reference below is taken, since a resize may move the elements.
    if (FLastY.size() <= size_t(Connect))
        FLastY.resize(size_t(Connect) + 1, {0, 0});
    std::array<int, 2>& last = FLastY[size_t(Connect)];
    last[0] = EndY(c.FromTable, c.FromColumn, last[0]);
    last[1] = EndY(c.ToTable, c.ToColumn, last[1]);
    const QWidget* from = FBoxes[size_t(c.FromTable)];
    const QWidget* to = FBoxes[size_t(c.ToTable)];
    const int sx = horizontalScrollBar()->value();
    int x0, x1, x2, x3;
    // The line leaves on the sides that face each other, with a stub of 16 at each end. From x =
    // 300 to a box at 50 that is 120 wide, the x values are 300, 284, 186 and 170. Equal positions
    // take the other branch.
    if (from->x() > to->x()) {
        x0 = sx + from->x();
        x3 = sx + to->x() + to->width();
        x1 = x0 - 16;
        x2 = x3 + 16;
    } else {
        x0 = sx + from->x() + from->width();
        x3 = sx + to->x();
        x1 = x0 + 16;
        x2 = x3 - 16;
    }
    return {QPoint(x0, last[0]), QPoint(x1, last[0]), QPoint(x2, last[1]), QPoint(x3, last[1])};
}

bool TvlSQLDesigner::HitTest(int Connect, const QPoint& ClientPos)
{
    // CalcLines works in canvas coordinates, so the scroll offset is added to the mouse position
    // first.
    const QPoint p = ClientPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const std::array<QPoint, 4> l = CalcLines(Connect);
    for (int s = 0; s < 3; ++s) {
        const qint64 dx = l[s + 1].x() - l[s].x();
        const qint64 dy = l[s + 1].y() - l[s].y();
        const qint64 sx = l[s].x() - p.x();
        const qint64 sy = l[s].y() - p.y();
        // An estimate of the segment's length without a square root, slightly long on slopes.
        // Cross divided by the true length is the distance to the line, so the test allows about
        // one pixel: on a horizontal stub of 16, one pixel off gives 16 < 16, a miss.
        const qint64 length = std::max(std::abs(dx), std::abs(dy)) + std::min(std::abs(dx), std::abs(dy)) / 2;
        // Two coinciding points have no direction and cannot be hit.
        if (length == 0)
            continue;
        const qint64 cross = sx * dy - sy * dx;
        // The projection of the point onto the segment: between its two ends.
        const qint64 along = -(sx * dx + sy * dy);
        if (std::abs(cross) < length && along >= 0 && along <= dx * dx + dy * dy)
            return true;
    }
    return false;
}

int TvlSQLDesigner::ConnectAt(const QPoint& ClientPos)
{
    // Where lines cross, the one that comes first in the design wins.
    for (size_t i = 0; i < FDesign.Connects().size(); ++i) {
        if (HitTest(int(i), ClientPos))
            return int(i);
    }
    return -1;
}

QString TvlSQLDesigner::ConnectLabel(int Connect) const
{
    // Both tables are indexed by TvlSQLBuildConnectType and must follow its order.
    static const QString ops[] = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="),
                                  QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("!=")};
    // The label reads from left to right on screen. With the From box on the right, "greater than"
    // has to appear as "<".
    static const QString mirrored[] = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                       QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("!=")};
    const TvlSQLBuildConnect& c = FDesign.Connects()[size_t(Connect)];
    const bool fromRight = FBoxes[size_t(c.FromTable)]->x() > FBoxes[size_t(c.ToTable)]->x();
    const QString op = fromRight ? mirrored[c.ConnectType] : ops[c.ConnectType];
    const QString plus = QStringLiteral("(+)");
    // "(+)" stands by the box whose rows are optional.
    const bool optionalRight = (c.JoinType == jtLeftOuter) != fromRight;
    if (c.JoinType == jtInner)
        return u' ' + op + u' ';
    // A left outer join makes the To rows optional. With From on the left, ctGT gives " >(+)";
    // with From on the right, the optional box is on the left and the label is "(+)< ".
    return optionalRight ? u' ' + op + plus : plus + op + u' ';
}

void TvlSQLDesigner::PaintLines(QPainter& Painter, const QRect& Clip)
{
    Painter.fillRect(Clip, palette().color(QPalette::Button));
    Painter.setPen(Qt::black);
    Painter.setFont(font());
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QFontMetrics fm(font());
    for (size_t i = 0; i < FDesign.Connects().size(); ++i) {
        std::array<QPoint, 4> l = CalcLines(int(i));
        // The points come in canvas coordinates, while the painter draws in client coordinates.
        for (QPoint& p : l)
            p -= scroll;
        Painter.drawPolyline(l.data(), 4);
        const QString label = ConnectLabel(int(i));
        // Centres the label on the middle segment: between x = 136 and 284, a label 20 wide starts
        // at 136 + 74 - 10 = 200.
        const int x = l[1].x() + (l[2].x() - l[1].x()) / 2 - fm.horizontalAdvance(label) / 2;
        const int y = l[1].y() + (l[2].y() - l[1].y()) / 2 - fm.height() / 2;
        Painter.drawText(QRect(x, y, fm.horizontalAdvance(label) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, label);
    }
}

// ---------------------------------------------------------------------------------------------
// Drops between boxes and onto the grid

int TvlSQLDesigner::BoxOfList(const QObject* List) const
{
    // A drag from another application has a null source, which matches no list and gives -1.
    for (size_t i = 0; i < FBoxes.size(); ++i) {
        if (FBoxes[i]->ItemList() == List)
            return int(i);
    }
    return -1;
}

bool TvlSQLDesigner::ColumnDragOver(const QObject* Source, TListBoxEx* Target, const QPoint& Pos) const
{
    const int from = BoxOfList(Source);
    const int to = BoxOfList(Target);
    // A join needs two different boxes, so a drag within one list is refused.
    if (from < 0 || to < 0 || from == to)
        return false;
    // The current item stands for the dragged column, even when several are selected. "*" is not a
    // column and cannot end a join line.
    const QListWidgetItem* current = FBoxes[size_t(from)]->ItemList()->currentItem();
    const QListWidgetItem* under = Target->itemAt(Pos);
    return current && current->text() != kStar && under && under->text() != kStar;
}

void TvlSQLDesigner::ColumnDrop(const QObject* Source, TListBoxEx* Target, const QPoint& Pos)
{
    const int from = BoxOfList(Source);
    const int to = BoxOfList(Target);
    if (from < 0 || to < 0 || from == to)
        return;
    const QListWidgetItem* current = FBoxes[size_t(from)]->ItemList()->currentItem();
    const QListWidgetItem* under = Target->itemAt(Pos);
    if (!current || !under)
        return;
    const QString column1 = current->text();
    const QString column2 = under->text();
    if (!column1.isEmpty() && !column2.isEmpty() && column1 != kStar && column2 != kStar) {
        FDesign.AddConnect(from, to, column1, column2);
        // Keeps FLastY level with the list of lines; the first paint fills in the real heights.
        FLastY.push_back({0, 0});
        FBackGround->update();
    }
    DesignToSQL();
}

bool TvlSQLDesigner::GridDragOver(const QObject* Source) const
{
    const int box = BoxOfList(Source);
    return box >= 0 && !FBoxes[size_t(box)]->ItemList()->selectedItems().isEmpty();
}

// Walks the list from top to bottom, so the indexes come in list order whatever order the user
// clicked in. They also index the table's Items, because SyncBoxes fills the list in that order.
static QList<int> SelectedRows(const QListWidget* List)
{
    QList<int> rows;
    for (int i = 0; i < List->count(); ++i) {
        if (List->item(i)->isSelected())
            rows << i;
    }
    return rows;
}

void TvlSQLDesigner::GridDrop(const QObject* Source)
{
    const int box = BoxOfList(Source);
    if (box < 0)
        return;
    FDesign.AddColumns(box, SelectedRows(FBoxes[size_t(box)]->ItemList()), true);
    SyncGrid();
}

void TvlSQLDesigner::AddSelectedColumns(int Box)
{
    // A double click adds nothing while no grid is attached to show the new rows.
    if (FDesign.SQLDesign() || !FGrid)
        return;
    FDesign.AddColumns(Box, SelectedRows(FBoxes[size_t(Box)]->ItemList()), false);
    SyncGrid();
}
