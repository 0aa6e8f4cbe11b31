/*
 * Shows a data set in a table view where the user moves, marks, edits, copies and pastes.
 * TvlCustomDBGrid holds the rules common to both orientations, in terms of records and field
 * lines; TvlDBGridV maps these to rows and columns and feeds it mouse, wheel and key input. The
 * data set's record number leads: moves change it, and SyncCurrent brings the view's current cell
 * after it. Marked rows live in a sorted bookmark list, while settings of generated columns live
 * in the data link's field display. FInLayout, FControlsDisabled and FInLineExit keep these parts
 * from re-entering one another as they notify.
 */
#include "ui/vldbgrid.h"

#include "core/imainwindow.h"
#include "core/vldatetime.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/field.h"
#include "ui/vldbgridh.h"
#include "ui/vldbgridparts.h"
#include "ui/vlgridcopy.h"

#include <mysql.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

// One flag for the vertical grids together: WholeFlag() hands out a reference to it, so a Ctrl
// move or an indicator click in one grid changes how the others highlight and copy.
bool G_bGridVWholeRows = false;

// Must throw and not return: the callers go on to use the data set pointer they have just found to
// be null.
void FailGridOperation(const QString& Text)
{
    throw EInvalidGridOperation(Text);
}

// --- TBookmarkList ------------------------------------------------------------------------------

TBookmarkList::TBookmarkList(TGridDataLink* Link, std::function<void(int Row)> Repaint)
    : FLink(Link), FRepaint(std::move(Repaint))
{
}

// Forgets the last lookup of Find. FCacheIndex is a position in FList, so this has to follow a
// change of the list, or the next insert or erase would use a stale place.
void TBookmarkList::Changed()
{
    FCache = nullptr;
    FCacheIndex = -1;
}

// An empty list returns without a repaint, so the moves can call this freely. The -1 asks for a
// full repaint, a row number for that row; the grid's callback repaints everything in both cases.
void TBookmarkList::Clear()
{
    if (FList.empty())
        return;
    FList.clear();
    Changed();
    FRepaint(-1);
}

// Marks are bookmarks of the data set linked until now, so they go whether the link is being
// opened or closed.
void TBookmarkList::LinkActive(bool Value)
{
    Clear();
    FLinkActive = Value;
}

// Binary search over the sorted list. Index receives the place of the item or, on a miss, the
// place where it would have to be inserted: in a list ordered 10, 20, 30 the item 25 misses with
// Index 2. SetCurrentRowSelected relies on that to keep the order.
bool TBookmarkList::Find(const QByteArray& Item, int& Index)
{
    if (FCache == Item.constData() && FCacheIndex >= 0) {
        Index = FCacheIndex;
        return FCacheFind;
    }
    int l = 0;
    int h = Count() - 1;
    bool found = false;
    while (l <= h) {
        const int i = (l + h) / 2;
        const int c = db::DataSet::compareBookmarks(FList[size_t(i)], Item);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                // With h already at i - 1, moving l to the hit ends the loop and leaves Index on
                // the match.
                l = i;
            }
        }
    }
    Index = l;
    FCache = Item.constData();
    FCacheIndex = l;
    FCacheFind = found;
    return found;
}

int TBookmarkList::IndexOf(const QByteArray& Item)
{
    int i = -1;
    return Find(Item, i) ? i : -1;
}

// Does its own search instead of calling Find, which would write the lookup cache; painting asks
// this for row after row through a const grid. The comparison must be the one FList is sorted by.
bool TBookmarkList::RowSelected(qsizetype Row) const
{
    if (FList.empty() || !FLink->DataSet())
        return false;
    const QByteArray b = FLink->DataSet()->bookmark(Row);
    return std::binary_search(FList.begin(), FList.end(), b, [](const QByteArray& x, const QByteArray& y) {
        return db::DataSet::compareBookmarks(x, y) < 0;
    });
}

// Throws when the link is closed. The result can still be empty, which the two callers below take
// as no current record: nothing is selected and nothing changes.
QByteArray TBookmarkList::CurrentBookmark() const
{
    if (!FLinkActive || !FLink->DataSet())
        FailGridOperation(SDataSetClosed);
    return FLink->DataSet()->bookmark();
}

bool TBookmarkList::CurrentRowSelected()
{
    const QByteArray b = CurrentBookmark();
    int index = 0;
    return !b.isEmpty() && Find(b, index);
}

void TBookmarkList::SetCurrentRowSelected(bool Value)
{
    const QByteArray b = CurrentBookmark();
    if (b.isEmpty())
        return;
    int index = 0;
    // Already in the wanted state: returning here avoids a duplicate entry on marking and an erase
    // of the wrong item on unmarking.
    if (Find(b, index) == Value)
        return;
    if (Value)
        FList.insert(FList.begin() + index, b);
    else
        FList.erase(FList.begin() + index);
    Changed();
    FRepaint(int(FLink->DataSet()->recNo()));
}

// Marks the rows between two record numbers, given in either order, in addition to those marked
// before. From 7 and To 3 mark rows 3 to 7.
void TBookmarkList::SelectRange(qsizetype From, qsizetype To)
{
    db::DataSet* ds = FLink->DataSet();
    if (!FLinkActive || !ds)
        FailGridOperation(SDataSetClosed);
    if (From > To)
        std::swap(From, To);
    From = std::max<qsizetype>(From, 0);
    // Limits the range to the records the data set counts now; for an empty set To becomes -1 and
    // the test below ends the call.
    To = std::min(To, ds->recordCount() - 1);
    if (From > To)
        return;
    const auto less = [](const QByteArray& x, const QByteArray& y) {
        return db::DataSet::compareBookmarks(x, y) < 0;
    };
    std::vector<QByteArray> range;
    range.reserve(size_t(To - From + 1));
    for (qsizetype r = From; r <= To; ++r)
        range.push_back(ds->bookmark(r));
    // Rows read from the server are already in bookmark order; only records inserted in the
    // middle break it.
    if (!std::is_sorted(range.begin(), range.end(), less))
        std::sort(range.begin(), range.end(), less);
    std::vector<QByteArray> merged;
    merged.reserve(FList.size() + range.size());
    // Both inputs must be sorted by the same comparison. Rows marked before appear once in the
    // result: 2, 5 joined with 4, 5, 6 gives 2, 4, 5, 6.
    std::set_union(FList.begin(), FList.end(), range.begin(), range.end(), std::back_inserter(merged), less);
    FList.swap(merged);
    Changed();
    FRepaint(-1);
}

void TBookmarkList::Delete()
{
    db::DataSet* ds = FLink->DataSet();
    if (!ds)
        FailGridOperation(SDataSetClosed);
    // One change at the server: every record goes, or none does.
    QList<QByteArray> records;
    // The records are handed over from the last bookmark to the first.
    for (auto it = FList.rbegin(); it != FList.rend(); ++it)
        records.append(*it);
    // The list is emptied after this returns, so a failing delete that throws leaves the marks as
    // they were.
    ds->deleteRecords(records);
    FList.clear();
    Changed();
    FRepaint(-1);
}

// Posts the pending change and then drops the marks whose records no longer exist. Returns whether
// any mark went.
bool TBookmarkList::Refresh()
{
    db::DataSet* ds = FLink->DataSet();
    if (!ds)
        FailGridOperation(SDataSetClosed);
    bool dropped = false;
    try {
        ds->post();
        // Runs from the end, so an erase does not shift the entries still to be tested.
        for (size_t i = FList.size(); i-- > 0;) {
            if (!ds->bookmarkValid(FList[i])) {
                FList.erase(FList.begin() + qsizetype(i));
                dropped = true;
            }
        }
    } catch (...) {
        // A failure halfway can leave some marks already erased; the cache and the screen have to
        // follow the shorter list before the error goes on.
        if (dropped) {
            Changed();
            FRepaint(-1);
        }
        throw;
    }
    if (dropped) {
        Changed();
        FRepaint(-1);
    }
    return dropped;
}

// --- columns ----------------------------------------------------------------------------------

TColumn::TColumn(TDBGridColumns* Collection) : FCollection(Collection) {}

TvlDBGridV* TColumn::Grid() const
{
    return FCollection ? FCollection->Grid() : nullptr;
}

int TColumn::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

// The field this column is bound to in the current data set, or -1 without a grid, without a data
// set or when the binding finds no field. It is looked up at each call, so it follows a change of
// data set.
int TColumn::Field() const
{
    TvlDBGridV* g = Grid();
    return g && g->DataSet() ? FBinding.Field(*g->DataSet()) : -1;
}

// True for a column the grid generated itself and that has a live field. Setters of such a column
// write to the field's settings, because LayOutFieldLines throws generated columns away and makes
// new ones.
bool TColumn::DefaultLinked() const
{
    return !FStored && Grid() && Grid()->DataSet() && Field() >= 0;
}

void TColumn::SetFieldName(const QString& Value)
{
    FBinding = TFieldBinding(Value);
    Changed();
}

void TColumn::Changed()
{
    TvlDBGridV* g = Grid();
    if (!g)
        return;
    const int dataCol = Index();
    if (dataCol >= 0 && dataCol < g->model()->columnCount()) {
        const int w = Width();
        // Not a user's resize: the width must not flow back into the field's display width.
        const bool inLayout = g->FInLayout;
        g->FInLayout = true;
        if (w >= 0)
            g->setColumnWidth(g->ModelColumn(dataCol), w);
        // The earlier value is put back and not simply false, because this can run inside a layout
        // that still needs the guard.
        g->FInLayout = inLayout;
    }
    g->viewport()->update();
    g->horizontalHeader()->viewport()->update();
}

// The width from the field's character count: 10 characters at 7 pixels a digit give 10 * 7 + 4 =
// 74. With titles on, the caption's width plus 4 is the least. Without a field the header's
// default section size is used.
int TColumn::DefaultWidth() const
{
    TvlDBGridV* g = Grid();
    if (!g)
        return 64;
    const int field = Field();
    if (field < 0)
        return g->horizontalHeader()->defaultSectionSize();
    const QFontMetrics fm(g->font());
    int w = g->DataLink()->FieldDisplay(field).DisplayWidth * fm.horizontalAdvance(QLatin1Char('0')) + 4;
    if (g->Options() & dgTitles)
        w = std::max(w, QFontMetrics(g->TitleFont()).horizontalAdvance(VisibleControls(FTitle.Caption())) + 4);
    return w;
}

// Gives -1 for a column that is not showing, which Changed and SetColumnAttributes take as no
// width to apply. Otherwise the width set on the column wins over the one computed from the field.
int TColumn::Width() const
{
    if (!Showing())
        return -1;
    return (FAssignedValues & cvWidth) ? FWidth : DefaultWidth();
}

void TColumn::SetWidth(int Value)
{
    TvlDBGridV* g = Grid();
    if (!FStored && g) {
        const int field = Field();
        if (field >= 0 && g->FUpdateFields) {
            // The same unit DefaultWidth draws with: the CJK fonts' average width is a full-width
            // character, and mixing the two grew the column at every resize.
            const QFontMetrics fm(g->font());
            const int unit = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
            // The inverse of DefaultWidth, rounded to whole characters: 74 pixels at a unit of 7
            // give (74 + 3 - 3) / 7 = 10, which DefaultWidth turns back into 74. A width of 78
            // gives 11 characters.
            g->DataLink()->FieldDisplay(field).DisplayWidth = std::max(0, (Value + unit / 2 - 3) / unit);
        }
        // A generated column stores its width in the field above; it goes on to store one in
        // itself just when it already has an assigned width.
        if (!(FAssignedValues & cvWidth))
            return;
    }
    // -1 is what Width() reports for a column that is not showing, so copying such a width changes
    // nothing.
    if (Value == -1)
        return;
    // A width equal to the default is not recorded, so the column keeps following the font and the
    // field's display width.
    if ((FAssignedValues & cvWidth) || Value != DefaultWidth()) {
        FWidth = Value;
        FAssignedValues |= cvWidth;
    }
    Changed();
}

Qt::Alignment TColumn::DefaultAlignment() const
{
    const int field = Field();
    // Field() yields 0 or more just when there is a grid with a data set, so Grid() needs no test
    // of its own here.
    return field >= 0 ? Grid()->DataLink()->FieldDisplay(field).Alignment : Qt::AlignLeft;
}

Qt::Alignment TColumn::Alignment() const
{
    return (FAssignedValues & cvAlignment) ? FAlignment : DefaultAlignment();
}

// On a generated column the value goes to the field's display settings, and is ignored when there
// is no field to take it. A stored column keeps it in itself.
void TColumn::SetAlignment(Qt::Alignment Value)
{
    if (!FStored) {
        if (DefaultLinked()) {
            Grid()->DataLink()->FieldDisplay(Field()).Alignment = Value;
            Changed();
        }
        return;
    }
    if ((FAssignedValues & cvAlignment) && FAlignment == Value)
        return;
    FAlignment = Value;
    FAssignedValues |= cvAlignment;
    Changed();
}

// What applies while the column has no setting of its own: a read-only grid wins, then the field's
// flag decides. An unbound column in a writable grid counts as writable here.
bool TColumn::DefaultReadOnly() const
{
    TvlDBGridV* g = Grid();
    if (g && g->ReadOnly())
        return true;
    const int field = Field();
    return field >= 0 && g->DataSet()->field(field).readOnly;
}

bool TColumn::ReadOnly() const
{
    return (FAssignedValues & cvReadOnly) ? FReadOnly : DefaultReadOnly();
}

void TColumn::SetReadOnly(bool Value)
{
    // For a generated column this changes the data set's field itself, so other users of that
    // field see it too. Without a live field the value is kept in the column, unlike SetAlignment,
    // which drops it.
    if (DefaultLinked()) {
        Grid()->DataSet()->setFieldReadOnly(Field(), Value);
        Changed();
        return;
    }
    if ((FAssignedValues & cvReadOnly) && FReadOnly == Value)
        return;
    FReadOnly = Value;
    FAssignedValues |= cvReadOnly;
    Changed();
}

void TColumn::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // Hiding is carried out by SetColumnAttributes, so a full layout runs; Changed would set no
    // more than the width.
    if (Grid())
        Grid()->LayoutChanged();
}

void TColumn::SetButtonStyle(TColumnButtonStyle Value)
{
    if (FButtonStyle == Value)
        return;
    FButtonStyle = Value;
    Changed();
}

// Clearing the flags is enough to make the getters fall back to the defaults; the old values stay
// behind unread. Binding and visibility are not touched.
void TColumn::RestoreDefaults()
{
    FTitle.RestoreDefaults();
    FAssignedValues = 0;
    FButtonStyle = cbsAuto;
    Changed();
}

// Copies just the values the source has assigned, so the rest keep following their defaults.
// Source must be another column, because RestoreDefaults runs first and would clear its flags. The
// members are written directly: the setters of a generated column would change the field's
// settings.
void TColumn::Assign(const TColumn& Source)
{
    RestoreDefaults();
    FBinding = Source.FBinding;
    if (Source.FAssignedValues & cvWidth)
        FWidth = Source.FWidth;
    if (Source.FAssignedValues & cvAlignment)
        FAlignment = Source.FAlignment;
    if (Source.FAssignedValues & cvReadOnly)
        FReadOnly = Source.FReadOnly;
    if (Source.FAssignedValues & cvTitleCaption)
        FTitle.FCaption = Source.FTitle.FCaption;
    if (Source.FAssignedValues & cvTitleAlignment)
        FTitle.FAlignment = Source.FTitle.FAlignment;
    FAssignedValues = Source.FAssignedValues;
    FButtonStyle = Source.FButtonStyle;
    FVisible = Source.FVisible;
    Changed();
}

// Falls back to the bound field name when the data set has no such field, so a stored column still
// has a title before its data arrives.
QString TColumnTitle::DefaultCaption() const
{
    const int field = FColumn->Field();
    return field >= 0 ? FColumn->Grid()->DataLink()->FieldDisplay(field).DisplayLabel : FColumn->FieldName();
}

QString TColumnTitle::Caption() const
{
    return (FColumn->FAssignedValues & cvTitleCaption) ? FCaption : DefaultCaption();
}

void TColumnTitle::SetCaption(const QString& Value)
{
    // The same rule as for alignment: a generated column passes the caption to its field, where it
    // survives the next layout, and drops it when no field is there.
    if (!FColumn->FStored) {
        if (FColumn->DefaultLinked()) {
            FColumn->Grid()->DataLink()->FieldDisplay(FColumn->Field()).DisplayLabel = Value;
            FColumn->Changed();
        }
        return;
    }
    if ((FColumn->FAssignedValues & cvTitleCaption) && FCaption == Value)
        return;
    FCaption = Value;
    FColumn->FAssignedValues |= cvTitleCaption;
    FColumn->Changed();
}

Qt::Alignment TColumnTitle::Alignment() const
{
    // The field has no say in this: a title without its own alignment stands at the left even
    // above right-aligned cells.
    return (FColumn->FAssignedValues & cvTitleAlignment) ? FAlignment : Qt::AlignLeft;
}

void TColumnTitle::SetAlignment(Qt::Alignment Value)
{
    if ((FColumn->FAssignedValues & cvTitleAlignment) && FAlignment == Value)
        return;
    FAlignment = Value;
    FColumn->FAssignedValues |= cvTitleAlignment;
    FColumn->Changed();
}

void TColumnTitle::RestoreDefaults()
{
    // The title's flags share one word with the column's, so just the title bits are masked off;
    // width, cell alignment and read-only keep theirs.
    FColumn->FAssignedValues &= ~(cvTitleColor | cvTitleCaption | cvTitleAlignment | cvTitleFont);
    FCaption.clear();
}

template <class TLine, class TSelf, class TGrid>
int TDBGridLineList<TLine, TSelf, TGrid>::IndexOf(const TLine* Line) const
{
    // Lines are compared by address, in a linear search; a pointer that is not in this list gives
    // -1.
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == Line)
            return int(i);
    }
    return -1;
}

template <class TLine, class TSelf, class TGrid>
TLine* TDBGridLineList<TLine, TSelf, TGrid>::Add()
{
    // The list owns the line. The returned pointer stays good while others are added or moved,
    // since just the owning pointers change place, and ends with Clear().
    FItems.push_back(std::make_unique<TLine>(static_cast<TSelf*>(this)));
    return FItems.back().get();
}

template <class TLine, class TSelf, class TGrid>
TLine* TDBGridLineList<TLine, TSelf, TGrid>::AddDefault()
{
    TLine* line = Add();
    // The mark that tells generated lines from stored ones, and that State() reads from the first
    // line.
    line->FStored = false;
    return line;
}

template <class TLine, class TSelf, class TGrid>
void TDBGridLineList<TLine, TSelf, TGrid>::Clear()
{
    FItems.clear();
}

template <class TLine, class TSelf, class TGrid>
TDBGridColumnsState TDBGridLineList<TLine, TSelf, TGrid>::State() const
{
    // The first line answers for the whole list, so a list must not mix generated and stored
    // lines. An empty list counts as default.
    return !FItems.empty() && FItems.front()->Stored() ? csCustomized : csDefault;
}

// ToIndex is the place after the line has been taken out: with A, B, C, D, moving 0 to 2 gives B,
// C, A, D. That matches the visual places a header reports for a moved section. Indexes out of
// range are ignored.
template <class TLine, class TSelf, class TGrid>
void TDBGridLineList<TLine, TSelf, TGrid>::Move(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= Count() || ToIndex >= Count())
        return;
    std::unique_ptr<TLine> moved = std::move(FItems[size_t(FromIndex)]);
    FItems.erase(FItems.begin() + FromIndex);
    FItems.insert(FItems.begin() + ToIndex, std::move(moved));
}

// The member templates are defined in this source file, so both line lists are instantiated here
// for the code elsewhere that uses them.
template class TDBGridLineList<TColumn, TDBGridColumns, TvlDBGridV>;
template class TDBGridLineList<TRow, TDBGridRows, TvlDBGridH>;

// Switching to customized builds one column per field. Without a data set there is nothing to
// build from, so the list stays empty and State() still says default.
void TDBGridColumns::SetState(TDBGridColumnsState Value)
{
    if (Value == State())
        return;
    if (Value == csDefault)
        Clear();
    else
        RebuildColumns();
    if (FGrid)
        FGrid->LayoutChanged();
}

void TDBGridColumns::RebuildColumns()
{
    Clear();
    if (!FGrid || !FGrid->DataSet())
        return;
    const db::DataSet& ds = *FGrid->DataSet();
    // Uses Add and not AddDefault: a first line marked as generated would make State() report
    // csDefault again, and the next layout would replace the columns.
    for (int i = 0; i < ds.fieldCount(); ++i)
        Add()->FBinding = TFieldBinding(i, ds.field(i).name);
}

void TDBGridColumns::RestoreDefaults()
{
    for (auto& c : FItems)
        c->RestoreDefaults();
}

// The text a cell shows. NULL comes out as an empty text, the same as an empty string; a format of
// the grid's own comes next, then the plain number text, and last the value's general text. What
// is still a byte array by then shows a placeholder.
QString GridCellText(const db::DataSet& DataSet, qsizetype Row, int Field)
{
    if (DataSet.isNull(Row, Field))
        return QString();
    const db::Field& f = DataSet.field(Field);
    if (const std::optional<QString> text = FormattedCellText(f, DataSet.bytesView(Row, Field)))
        return *text;
    // Numbers as the server wrote them: a double turned back into text would show 1e-7 as
    // "1e-07" and a DOUBLE with more digits than the server gave.
    using K = db::Field::Kind;
    if (f.kind == K::Integer || f.kind == K::Decimal || f.kind == K::Float)
        return QString::fromLatin1(DataSet.bytesView(Row, Field));
    const QVariant v = DataSet.value(Row, Field);
    return v.typeId() == QMetaType::QByteArray ? QStringLiteral("(BLOB)") : v.toString();
}

QString GridDisplayText(const QModelIndex& Index)
{
    // Reads through the model, so this is the formatted text of GridCellText and not the stored
    // value. The editor is filled from it and compared with it.
    return Index.data(Qt::DisplayRole).toString();
}

// --- indicator column and cells ----------------------------------------------------------------

TvlIndicatorHeader::TvlIndicatorHeader(TvlCustomDBGrid* Grid, Qt::Orientation Orientation)
    : QHeaderView(Orientation, Grid), FGrid(Grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    if (Orientation == Qt::Vertical) {
        // The grid sets its row height from the font; a minimum of 1 keeps the style's own minimum
        // section size from overruling it.
        setMinimumSectionSize(1);
        setSectionResizeMode(QHeaderView::Fixed);
    } else {
        setMinimumSectionSize(8);
    }
}

QSize TvlIndicatorHeader::sizeHint() const
{
    const QSize size = QHeaderView::sizeHint();
    // The sections carry no text to measure, so the standing header has a fixed width and takes
    // just its height from the base class.
    return orientation() == Qt::Vertical ? QSize(TvlDBGridV::IndicatorWidth, size.height()) : size;
}

void TvlIndicatorHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    p->save();
    p->fillRect(rect, palette().button());
    p->setPen(palette().mid().color());
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    // -1 means no picture, and the section keeps just its face and lines. A picture hugs the side
    // next to the cells in the standing header and the left edge in the lying one, centred in
    // height: 11 pixels in a section of 17 start 3 below its top.
    const int image = FGrid->IndicatorImage(logicalIndex);
    if (image >= 0) {
        const QPixmap& pm = FGrid->Indicator(image);
        const int margin = 1;
        const int x = orientation() == Qt::Vertical ? rect.right() - pm.width() - margin : rect.left() + margin;
        p->drawPixmap(x, rect.top() + (rect.height() - pm.height()) / 2, pm);
    }
    p->restore();
}

TvlDBGridEditDelegate::TvlDBGridEditDelegate(TvlCustomDBGrid* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

QWidget* TvlDBGridEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* e = new TDBGridInplaceEdit(FGrid, parent);
    // The hook by which each orientation adds its own extras, such as an edit button, before the
    // view shows the editor.
    SetUpEditor(e, index);
    return e;
}

void TvlDBGridEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(GridDisplayText(index));
}

void TvlDBGridEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString s = static_cast<QLineEdit*>(editor)->text();
    // An unchanged text is not written back. Otherwise just opening and leaving an editor would
    // alter the record, and a NULL shown as an empty text would be written as an empty string.
    if (s == GridDisplayText(index))
        return;
    // The text in the grid's own formats goes back in the server's.
    const db::DataSet* ds = FGrid->DataSet();
    model->setData(index, ds ? FieldValueFromText(ds->field(FieldOf(index)), s) : QVariant(s), Qt::EditRole);
    // Tells the link that the user has changed something; an inserted record counts as touched
    // from here on and is no longer withdrawn when the user leaves it.
    FGrid->DataLink()->Modified();
}

// Qt's own handling of Enter would commit the editor again at its next turn, after the grid has
// closed it: the delegate takes every key it hands over itself.
bool TvlDBGridEditDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<TDBGridInplaceEdit*>(object);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
    case Qt::Key_Down:
        // Alt+Down drops the editor's own list down.
        if ((ke->modifiers() & Qt::AltModifier) && !editor->PickList().isEmpty())
            break;
        [[fallthrough]];
    case Qt::Key_Up: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Tab: case Qt::Key_Backtab:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: {
        // Escape closes the editor without writing its text; the other keys write it first. The
        // editor is closed before the key is passed on, so the grid acts on the key with no editor
        // in its way.
        if (ke->key() != Qt::Key_Escape)
            emit commitData(editor);
        emit closeEditor(editor, NoHint);
        QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text());
        // A copy of the key goes to the grid, and returning true stops the original, so the key
        // acts once.
        QCoreApplication::sendEvent(FGrid, &copy);
        return true;
    }
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// Cell text, highlight colours and the grid's draw event.
class TvlDBGridDelegate : public TvlDBGridEditDelegate {
public:
    explicit TvlDBGridDelegate(TvlDBGridV* Grid) : TvlDBGridEditDelegate(Grid), FGrid(Grid) {}

    // Paints the cell without the view's selection colours: HighlightCell decides from the grid's
    // own marks and line range, because the view itself runs with selection switched off.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const bool current = index == FGrid->currentIndex();
        const int dataCol = FGrid->DataColumn(index.column());
        const bool high = FGrid->HighlightCell(dataCol, index.row(), current);
        const QPalette::ColorGroup cg = FGrid->isEnabled() ? QPalette::Normal : QPalette::Disabled;
        QColor back = opt.palette.color(cg, QPalette::Base);
        QColor text = opt.palette.color(cg, QPalette::Text);
        if (high) {
            back = opt.palette.color(QPalette::Normal, QPalette::Highlight);
            text = opt.palette.color(QPalette::Normal, QPalette::HighlightedText);
        }
        // The chosen colours also go into the option's palette, since the draw handler below
        // receives opt and can paint with them.
        opt.palette.setColor(QPalette::Base, back);
        opt.palette.setColor(QPalette::Text, text);
        p->fillRect(opt.rect, back);
        TColumn* column = dataCol >= 0 && dataCol < FGrid->Columns()->Count() ? FGrid->Columns()->Items(dataCol) : nullptr;
        const QString s = GridDisplayText(index);
        const QRect r = opt.rect.adjusted(2, 0, -2, 0);
        p->setPen(text);
        p->setFont(opt.font);
        const Qt::Alignment align = column ? column->Alignment() : Qt::AlignLeft;
        p->drawText(r, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                    opt.fontMetrics.elidedText(s, Qt::ElideNone, r.width()));
        // The handler runs after the cell's own drawing, so it paints on top of it and just needs
        // to draw what differs.
        if (FGrid->OnDrawColumnCell)
            FGrid->OnDrawColumnCell(p, opt.rect, dataCol, column, opt);
        // The dotted frame shows which cell the keys act on; with row selection no single cell is
        // current to the user, so it is left out.
        if (current && FGrid->hasFocus() && !(FGrid->Options() & dgRowSelect)) {
            p->setPen(QPen(text, 1, Qt::DotLine));
            p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
    }

protected:
    // A model column is the field number itself. Dragging a title changes its visual place and not
    // this number.
    int FieldOf(const QModelIndex& Index) const override { return Index.column(); }

    void SetUpEditor(TDBGridInplaceEdit* Editor, const QModelIndex& Index) const override
    {
        // The button settings belong to the data column, so the model column is translated first;
        // moved titles make the two differ.
        const int line = FGrid->DataColumn(Index.column());
        if (FGrid->OnEditButtonClick && line >= 0 && line < FGrid->Columns()->Count()
            && FGrid->Columns()->Items(line)->ButtonStyle() == cbsEllipsis)
            Editor->SetEditButton(FGrid->OnEditButtonClick);
    }

private:
    TvlDBGridV* FGrid;
};

// Fills five pictures, so Images must have room for that many. Their numbers are those
// IndicatorImage returns: 0 current, 1 being edited, 2 inserted, 3 marked, 4 current and marked.
void MakeIndicators(QPixmap* Images, bool Transposed)
{
    const QSize size(8, 11);
    for (int i = 0; i < 5; ++i) {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        switch (i) {
        case 0:
        case 4: {
            const QPoint tri[3] = {QPoint(1, 1), QPoint(5, 5), QPoint(1, 9)};
            p.drawPolygon(tri, 3);
            if (i == 4)
                p.drawRect(6, 4, 1, 2);
            break;
        }
        case 1:
            p.drawLine(2, 1, 6, 1);
            p.drawLine(4, 1, 4, 9);
            p.drawLine(2, 9, 6, 9);
            break;
        case 2:
            p.drawLine(4, 2, 4, 8);
            p.drawLine(1, 5, 7, 5);
            p.drawLine(2, 3, 6, 7);
            p.drawLine(2, 7, 6, 3);
            break;
        case 3:
            p.drawEllipse(QRect(2, 3, 4, 4));
            break;
        }
        // The painter has to let go of the pixmap before it is copied or converted to an image
        // below.
        p.end();
        // The transposed grid's images are these mirrored on their diagonal, pixel for pixel.
        Images[i] = Transposed ? QPixmap::fromImage(image.toImage().transformed(QTransform().rotate(90)).mirrored(true, false))
                               : image;
    }
}

// The view submits its model whenever its current row changes; the grid posts through the data
// set when it moves the record instead, so an appended record nobody typed into is never sent.
class TvlDBGridModel : public db::DataSetModel {
public:
    using db::DataSetModel::DataSetModel;
    bool submit() override { return true; }

    // The display role is the text the grid shows; the edit role stays the value.
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (Role == Qt::DisplayRole && dataSet() && Index.isValid() && Index.row() < rowCount(QModelIndex()))
            return GridCellText(*dataSet(), Index.row(), Index.column());
        return db::DataSetModel::data(Index, Role);
    }

    // A column is titled by its name as the server sent it; the title shows its invisible
    // characters, as every list of names does.
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        const QVariant title = db::DataSetModel::headerData(Section, Orientation, Role);
        if (Role == Qt::DisplayRole && title.typeId() == QMetaType::QString)
            return VisibleControls(title.toString());
        return title;
    }
};

// --- TvlCustomDBGrid --------------------------------------------------------------------------

TvlCustomDBGrid::TvlCustomDBGrid(QWidget* parent, bool Transposed)
    : QTableView(parent),
      FBookmarks(&FDataLink, [this](int) { RepaintAll(); })
{
    // A static local, so the applier is registered once, when the first grid is made, and serves
    // the later ones as well. Its result tells the caller whether the widget was a grid and has
    // been dealt with.
    static const bool registered = [] {
        RegisterControlOptionApplier([](QWidget* w) {
            auto* grid = qobject_cast<TvlCustomDBGrid*>(w);
            if (grid)
                grid->ApplyDataOptions();
            return grid != nullptr;
        });
        return true;
    }();
    (void)registered;

    MakeIndicators(FIndicators, Transposed);
    FIndicatorHeader = new TvlIndicatorHeader(this, Transposed ? Qt::Horizontal : Qt::Vertical);
    FModel = new TvlDBGridModel(this);
    // The view's own selection and Tab handling are off: marks are kept in FBookmarks, the line
    // range in FLineStart and FLineEnd, and Tab is handled in KeyDown.
    setSelectionMode(NoSelection);
    setTabKeyNavigation(false);
    setEditTriggers(AnyKeyPressed | EditKeyPressed);
    FTitleFont = font();
    connect(FModel, &db::DataSetModel::errorOccurred, this,
            [this](const db::DatabaseError& e) {
                // When the data set refuses writing as a whole, the status bar gets the reason as
                // well, and the error message follows in both cases.
                const db::DataSet* ds = DataSet();
                if (ds && !ds->canModify() && !ds->writeRefusal().isEmpty() && MainWindow())
                    MainWindow()->SetStatusPanelText(2, ds->writeRefusal());
                ShowError(e.message());
            });
}

TvlCustomDBGrid::~TvlCustomDBGrid() = default;

void TvlCustomDBGrid::ApplyDataOptions()
{
    // Setting the font raises a FontChange event, and changeEvent then renews the title font and
    // the row heights.
    setFont(StoredFont(G_Option.DataFontName, G_Option.DataFontSize, true));
}

QHeaderView* TvlCustomDBGrid::IndicatorView() const
{
    return FIndicatorHeader;
}

// Links the grid to a data set, or to none with null. Marks are cleared while the old set is still
// linked, its signals are cut before the link changes, and LinkActive comes last, when link and
// model agree on the new set.
void TvlCustomDBGrid::SetDataSet(db::DataSet* DataSet)
{
    if (DataSet == FDataLink.DataSet())
        return;
    FBookmarks.Clear();
    if (FDataLink.DataSet())
        disconnect(FDataLink.DataSet(), nullptr, this, nullptr);
    FDataLink.SetDataSet(DataSet);
    FModel->setDataSet(DataSet);
    if (DataSet) {
        connect(DataSet, &db::DataSet::currentChanged, this, [this] { SyncCurrent(); });
        connect(DataSet, &db::DataSet::stateChanged, this, [this] { IndicatorView()->viewport()->update(); });
        // The grid does not own the data set; when the set is destroyed elsewhere, the grid
        // unlinks itself and goes on empty.
        connect(DataSet, &QObject::destroyed, this, [this] { SetDataSet(nullptr); });
    }
    LinkActive(DataSet != nullptr);
}

void TvlCustomDBGrid::LinkActive(bool Value)
{
    // The editor belongs to a cell of the former layout, so it is closed, without writing its
    // text, before the columns are rebuilt.
    HideEditor();
    FBookmarks.LinkActive(Value);
    FSelecting = false;
    LayoutChanged();
    // A set that has records but no current one is put on its first, so that SyncCurrent finds a
    // record to show.
    if (Value && DataSet()->recNo() < 0 && !DataSet()->isEmpty())
        DataSet()->first();
    SyncCurrent();
}

void TvlCustomDBGrid::SetOptions(TDBGridOptions Value)
{
    // Row selection rules out cell editing, so those bits are removed before the value is stored;
    // asking for both leaves a grid that does not edit.
    if (Value & dgRowSelect)
        Value &= ~(dgEditing | dgAlwaysShowEditor);
    const TDBGridOptions old = FOptions;
    FOptions = Value;
    // Marks could no longer be seen or changed by clicks once multi-selection is off, yet copy and
    // delete would still act on them.
    if ((old & dgMultiSelect) && !(Value & dgMultiSelect))
        FBookmarks.Clear();
    setShowGrid(Value & (dgColLines | dgRowLines));
    SizingHeader()->setSectionResizeMode((Value & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (old != Value)
        LayoutChanged();
}

void TvlCustomDBGrid::SetTitleFont(const QFont& Value)
{
    FTitleFont = Value;
    LayoutChanged();
}

void TvlCustomDBGrid::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange && !FInLayout) {
        // The title font follows a change of the grid's font, so a different title font has to be
        // set after the grid's font.
        FTitleFont = font();
        LayoutChanged();
    }
}

int TvlCustomDBGrid::ModelLine(int DataLine) const
{
    const int logical = FieldHeader()->logicalIndex(DataLine);
    return logical >= 0 ? logical : DataLine;
}

int TvlCustomDBGrid::DataLineOf(int ModelLine) const
{
    const int visual = FieldHeader()->visualIndex(ModelLine);
    return visual >= 0 ? visual : ModelLine;
}

// The field numbers in the order their titles stand. The header is believed just while it has as
// many sections as the data set has fields; otherwise the fields come in their natural order.
std::vector<int> TvlCustomDBGrid::FieldOrderShown() const
{
    const QHeaderView* titles = FieldHeader();
    const int count = DataSet() ? DataSet()->fieldCount() : 0;
    std::vector<int> order;
    for (int v = 0; v < count; ++v)
        order.push_back(titles->count() == count ? titles->logicalIndex(v) : v);
    return order;
}

// Moves the titles until place i shows the field mapped to it. Working from the first place on, a
// move brings a later section forward and leaves the places already settled alone. The
// sectionMoved signals this raises are ignored by MoveFieldLine while FInLayout is set.
void TvlCustomDBGrid::PlaceTitles()
{
    QHeaderView* titles = FieldHeader();
    for (int i = 0; i < FDataLink.FieldCount() && i < titles->count(); ++i) {
        const int field = FDataLink.Fields(i);
        if (field >= 0 && field < titles->count() && titles->visualIndex(field) != i)
            titles->moveSection(titles->visualIndex(field), i);
    }
}

void TvlCustomDBGrid::RemapFields(const std::vector<const TFieldBinding*>& Bindings)
{
    if (DataSet()) {
        // The mapping is positional, so it is rebuilt from nothing in the new order of the lines.
        FDataLink.ClearMapping();
        for (const TFieldBinding* b : Bindings)
            FDataLink.AddMapping(*b);
    }
    RepaintAll();
}

// Empty when line i shows field i throughout, which means the natural order; otherwise the full
// list of fields. Lines showing 2, 0, 1 give 2, 0, 1, while 0, 1, 2 give an empty list.
std::vector<int> TvlCustomDBGrid::CopyOrder() const
{
    std::vector<int> order;
    for (int i = 0; i < FDataLink.FieldCount(); ++i) {
        if (FDataLink.Fields(i) != i) {
            for (int c = 0; c < FDataLink.FieldCount(); ++c)
                order.push_back(FDataLink.Fields(c));
            break;
        }
    }
    return order;
}

void TvlCustomDBGrid::RepaintAll()
{
    // The indicator is a header with a viewport of its own, which an update of the cells does not
    // reach.
    viewport()->update();
    if (QHeaderView* indicator = IndicatorView())
        indicator->viewport()->update();
}

int TvlCustomDBGrid::IndicatorImage(qsizetype Record) const
{
    const db::DataSet* ds = DataSet();
    if (!ds)
        return -1;
    // The state of the current record comes before its mark: a record being edited shows picture 1
    // even when it is marked. Other records show the mark or nothing.
    const bool current = Record == ds->recNo();
    const bool selected = (FOptions & dgMultiSelect) && FBookmarks.RowSelected(Record);
    if (current) {
        if (ds->state() == db::DataSet::State::Edit)
            return 1;
        if (ds->state() == db::DataSet::State::Insert)
            return 2;
        return selected ? 4 : 0;
    }
    return selected ? 3 : -1;
}

bool TvlCustomDBGrid::HighlightCell(int DataLine, qsizetype Record, bool IsCurrentCell) const
{
    // A cell qualifies when its record is marked, or when it is the current cell and the grid has
    // the focus or is told to show its selection regardless.
    const bool marked = ((FOptions & dgMultiSelect) && DataSet() && FBookmarks.RowSelected(Record))
        || (IsCurrentCell && ((FOptions & dgAlwaysShowSelection) || hasFocus()));
    if (!marked)
        return false;
    return WholeFlag()
        || (DataLine >= std::min(FLineStart, FLineEnd) && DataLine <= std::max(FLineStart, FLineEnd));
}

void TvlCustomDBGrid::SetCurrentCell(qsizetype Record, int DataLine)
{
    // A record or line outside the model leaves the current cell where it is. NoUpdate moves the
    // current index without touching the selection, which this grid does not use.
    const QModelIndex index = CellIndex(Record, DataLine);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

// Brings the view's current cell after the data set's record. The moves call it directly, and the
// currentChanged signal calls it when something else moves the record.
void TvlCustomDBGrid::SyncCurrent()
{
    // While controls are disabled the model has no data set and so no cells to go to;
    // GridEnableControls calls this again afterwards.
    if (FControlsDisabled)
        return;
    const db::DataSet* ds = DataSet();
    // Back in the browse state nothing is pending, so the mark of a typed change must not carry
    // over to the next record.
    if (ds && ds->state() == db::DataSet::State::Browse)
        FDataLink.ClearModified();
    if (!ds || ds->recNo() < 0) {
        RepaintAll();
        return;
    }
    const int line = currentIndex().isValid() ? LineOf(currentIndex()) : std::max(0, FLineStart);
    SetCurrentCell(ds->recNo(), std::min(line, FieldLineCount() - 1));
    RepaintAll();
}

// --- editing ----------------------------------------------------------------------------------

bool TvlCustomDBGrid::CanEditModify(const QModelIndex& Index) const
{
    const db::DataSet* ds = DataSet();
    if (FReadOnly || !(FOptions & dgEditing) || !ds || !ds->canModify() || !Index.isValid())
        return false;
    const int line = LineOf(Index);
    // The mapped field count bounds the line before it is used as an index; LineReadOnly covers
    // settings made on the column, the test below those of the field and the record.
    if (line >= FDataLink.FieldCount() || LineReadOnly(line))
        return false;
    const int field = FDataLink.Fields(line);
    if (field < 0 || ds->field(field).readOnly || !ds->rowRefusal(RecordOf(Index)).isEmpty())
        return false;
    // Binary strings and BLOBs are not edited as text in the cell; TEXT is, and so is a BIT,
    // which the cell shows and takes as a number.
    return ds->field(field).kind != db::Field::Kind::Bytes || ds->field(field).mysqlType == MYSQL_TYPE_BIT;
}

// The reason to show when a cell takes no edit, from the widest cause to the narrowest: the
// result, the field, the record, a binary value. Empty means there is nothing to explain, either
// because the cell can be edited or because the grid is plainly set to read-only.
QString TvlCustomDBGrid::EditRefusal(const QModelIndex& Index) const
{
    const db::DataSet* ds = DataSet();
    if (FReadOnly || !(FOptions & dgEditing) || !ds || ds->isReadOnly() || !Index.isValid())
        return QString();
    if (!ds->canModify())
        return ds->writeRefusal();
    const int line = LineOf(Index);
    const int field = line < FDataLink.FieldCount() ? FDataLink.Fields(line) : -1;
    if (field < 0)
        return QString();
    if (const QString refused = ds->fieldRefusal(field); !refused.isEmpty())
        return refused;
    if (const QString refused = ds->rowRefusal(RecordOf(Index)); !refused.isEmpty())
        return refused;
    if (!CanEditModify(Index) && !LineReadOnly(line))
        return QStringLiteral("列 %1 はバイナリ値のため、セルでは編集できません (値の編集画面で編集します)。").arg(ds->field(field).name);
    return QString();
}

bool TvlCustomDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Just the triggers a user sets off go through the checks below; others are left to the view.
    if (trigger != AllEditTriggers && trigger != EditKeyPressed && trigger != AnyKeyPressed
        && trigger != DoubleClicked)
        return QTableView::edit(index, trigger, event);
    // Comes before CanEditModify, because the probe may settle whether the result can be written
    // at all, and the cell test asks for that answer.
    if (!CheckWritable())
        return false;
    if (!CanEditModify(index)) {
        // A key typed into a cell that takes none says why, in the program's words.
        if (const QString refused = EditRefusal(index); !refused.isEmpty() && MainWindow())
            MainWindow()->SetStatusPanelText(2, refused);
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

// Whether a result's rows each name one table row is decided when the user first edits (a
// long result is not read whole for it at open); the status bar says why one cannot be, and the
// grid then opens no editor.
bool TvlCustomDBGrid::CheckWritable()
{
    db::DataSet* ds = DataSet();
    // True here does not mean writable: it says there is no result to probe, and leaves the
    // refusal to CanEditModify, which tests the same conditions.
    if (FReadOnly || !(FOptions & dgEditing) || !ds || ds->isReadOnly())
        return true;
    bool writable = false;
    try {
        // The probe may ask the server and fail; the error is shown here and the edit is dropped,
        // so edit() itself does not throw for it.
        writable = ds->probeColumns();
    } catch (const db::DatabaseError& e) {
        ShowError(e.message());
        return false;
    }
    if (!writable && MainWindow())
        MainWindow()->SetStatusPanelText(2, ds->writeRefusal());
    return writable;
}

void TvlCustomDBGrid::ShowEditor()
{
    // An open editor keeps its text; opening it again would lose what has been typed.
    if (state() == EditingState)
        return;
    const QModelIndex index = currentIndex();
    // The editor kept open on every cell the user passes would read a long result to its end
    // to learn the table's keys; there the first change decides.
    if (db::DataSet* ds = DataSet(); ds && ds->isReading()) {
        if (CanEditModify(index))
            QTableView::edit(index, AllEditTriggers, nullptr);
        return;
    }
    // The user asked for the editor (F2, a click on the current cell, a double click, a
    // paste): edit() decides, and says why a cell takes no edit.
    edit(index, AllEditTriggers, nullptr);
}

// Writes the open editor's text to the record and leaves the editor open. Moves call this first,
// so a value that cannot be written stops the move by its exception while the user's text is still
// there.
void TvlCustomDBGrid::WriteEditText()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        itemDelegate()->setModelData(editor, model(), currentIndex());
}

// Closes the editor without writing its text. Whoever wants to keep the text calls WriteEditText
// before this. The focus goes back to the grid, so the next key reaches it.
void TvlCustomDBGrid::HideEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus();
}

TDBGridInplaceEdit* TvlCustomDBGrid::InplaceEditor() const
{
    if (state() != EditingState)
        return nullptr;
    return qobject_cast<TDBGridInplaceEdit*>(indexWidget(currentIndex()));
}

// Ends an edit with a given text: it replaces the editor's text, is written and the editor closes;
// then the key is sent to the grid as if typed there. Sending it last lets a move start from a
// cell that is already written.
void TvlCustomDBGrid::GridHandOver(const QString& Text, int Key, Qt::KeyboardModifiers Shift)
{
    if (QWidget* editor = indexWidget(currentIndex())) {
        static_cast<QLineEdit*>(editor)->setText(Text);
        WriteEditText();
    }
    HideEditor();
    QKeyEvent key(QEvent::KeyPress, Key, Shift);
    QCoreApplication::sendEvent(this, &key);
}

// Takes the data set away from the model, so the view does not follow changes step by step. The
// link keeps the set, and DataSet() still answers. Calls do not nest: one GridEnableControls ends
// any number of these.
void TvlCustomDBGrid::GridDisableControls()
{
    if (FControlsDisabled)
        return;
    FControlsDisabled = true;
    FModel->setDataSet(nullptr);
}

void TvlCustomDBGrid::GridEnableControls()
{
    if (!FControlsDisabled)
        return;
    FControlsDisabled = false;
    FModel->setDataSet(DataSet());
    // The model was reset when it got its data set back, so columns, widths and the current cell
    // have to be set up again, in this order.
    LayoutChanged();
    SyncCurrent();
}

// --- moves ------------------------------------------------------------------------------------

void TvlCustomDBGrid::RunAction(const std::function<void()>& Action)
{
    // Wraps what a key or a click does: errors are shown and not passed on, since an exception
    // must not travel through Qt's event handling. BeginAction is paired with EndAction even when
    // the action failed.
    FDataLink.BeginAction();
    try {
        Action();
    } catch (const db::DatabaseError& e) {
        ShowError(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // In its own try block, so that a failure on ending the action is reported too, after an error
    // of the action itself.
    try {
        FDataLink.EndAction();
    } catch (const db::DatabaseError& e) {
        ShowError(e.message());
    }
    RepaintAll();
}

void TvlCustomDBGrid::ShowError(const QString& Text)
{
    // A handler replaces the message box; it is not shown in addition.
    if (OnError)
        OnError(Text);
    else
        MsgBox(Text, MB_ICONERROR);
}

void TvlCustomDBGrid::MoveLine(int RawLine, int Direction)
{
    // First of all, so that a text that cannot be written throws before the line has changed.
    WriteEditText();
    const int last = FieldLineCount() - 1 + FIndicatorOffset;
    RawLine = std::clamp(RawLine, FIndicatorOffset, std::max(FIndicatorOffset, last));
    // Direction 1 or -1 walks on past hidden lines and gives up at the end without moving; 0 takes
    // the line as it is.
    if (Direction != 0) {
        while (RawLine >= FIndicatorOffset && RawLine <= last && LineHidden(RawLine - FIndicatorOffset))
            RawLine += Direction;
        if (RawLine < FIndicatorOffset || RawLine > last)
            return;
    }
    if (RawLine != CurrentFieldLine()) {
        // The handler may move the grid itself; then its move stands and this one is dropped.
        if (!FInLineExit) {
            FInLineExit = true;
            const int before = CurrentFieldLine();
            try {
                LineExit();
            } catch (...) {
                // The guard is released on an exception as well; left set, the exit handler would
                // not be called again for later moves.
                FInLineExit = false;
                throw;
            }
            FInLineExit = false;
            if (CurrentFieldLine() != before)
                return;
        }
        HideEditor();
        const db::DataSet* ds = DataSet();
        SetCurrentCell(ds && ds->recNo() >= 0 ? ds->recNo() : 0, RawLine - FIndicatorOffset);
        LineEnter();
    }
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const int dataLine = CurrentFieldLine() - FIndicatorOffset;
    // Shift stretches the range from its start to the new line. Shift+Tab is a plain move back,
    // which FTabDown tells apart. The keys are read from the keyboard, not from an event, so moves
    // made by the program see them too.
    if ((mods & Qt::ShiftModifier) && !FTabDown) {
        FLineEnd = dataLine;
    } else {
        FLineStart = dataLine;
        FLineEnd = dataLine;
    }
    WholeFlag() = mods & Qt::ControlModifier;
    SelectAfterLineMove(mods & Qt::ControlModifier);
    RepaintAll();
}

// Makes Record the current one, reading further rows first when it lies beyond those held. With
// 100 rows held and record 250 asked for, 151 rows are requested, or a block if that is larger.
void TvlCustomDBGrid::MoveToRecord(qsizetype Record)
{
    db::DataSet* ds = DataSet();
    if (!ds)
        return;
    // Repeated because one fetch may bring fewer rows than asked for; it ends at the wanted record
    // or when there is nothing more to read.
    while (Record >= ds->recordCount() && ds->canFetchMore())
        ds->fetchMore(std::max<qsizetype>(Record - ds->recordCount() + 1, FModel->fetchBlockSize()));
    ds->setRecNo(Record);
    SyncCurrent();
}

void TvlCustomDBGrid::ClearSelection()
{
    // FSelecting goes too, so the next Shift move sets a new anchor instead of measuring from the
    // old one.
    FBookmarks.Clear();
    FSelecting = false;
}

// Moves by Distance records and, with Shift held, extends the marks. It marks where it starts and
// where it arrives, so a selecting move is meant to go one record at a time; a longer one would
// leave those between unmarked.
void TvlCustomDBGrid::MoveRecord(int Distance, bool WithSelection)
{
    db::DataSet* ds = DataSet();
    const auto step = [&] {
        for (int i = 0; i < std::abs(Distance); ++i)
            Distance > 0 ? ds->next() : ds->prior();
        SyncCurrent();
    };
    if (WithSelection && (FOptions & dgMultiSelect)
        && (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) {
        if (!FSelecting) {
            // The first selecting move fixes the anchor and marks both the record left and the one
            // reached.
            FSelectionAnchor = ds->bookmark();
            FBookmarks.SetCurrentRowSelected(true);
            FSelecting = true;
            step();
            FBookmarks.SetCurrentRowSelected(true);
            return;
        }
        const int c = db::DataSet::compareBookmarks(ds->bookmark(), FSelectionAnchor);
        // Moving back towards the anchor takes away the mark of the record being left; moving off
        // it marks the record reached. With the anchor at 5 and the current record 8, Up unmarks 8
        // and goes to 7.
        if ((c < 0 && Distance > 0) || (c > 0 && Distance < 0)) {
            FBookmarks.SetCurrentRowSelected(false);
            step();
        } else {
            step();
            FBookmarks.SetCurrentRowSelected(true);
        }
        return;
    }
    ClearSelection();
    step();
}

void TvlCustomDBGrid::NextRecordOrAppend()
{
    db::DataSet* ds = DataSet();
    MoveRecord(1, true);
    // eof after the step means there was no next record, and Down then starts a new one where the
    // grid allows it.
    if (ds->eof() && CanAppend()) {
        ClearSelection();
        HideEditor();
        ds->append();
        // A new record starts as untouched, which is what lets it be withdrawn when the user
        // leaves it without typing.
        FDataLink.ClearModified();
        SyncCurrent();
    }
}

void TvlCustomDBGrid::MoveAlongFields(int Direction)
{
    // With row selection no single cell is current, so the sideways keys step through the records
    // instead.
    if (FOptions & dgRowSelect)
        MoveRecord(Direction, false);
    else
        MoveLine(CurrentFieldLine() + Direction, Direction);
}

void TvlCustomDBGrid::MovePage(int Direction, qsizetype Page)
{
    ClearSelection();
    // The upper end is stopped at 0: a page of 10 back from record 3 goes to record 0. Going
    // forward, MoveToRecord reads the rows it needs.
    MoveToRecord(std::max<qsizetype>(0, DataSet()->recNo() + Direction * Page));
}

// The common part of a mouse press. Record is -1 when the press hit no record, and RawLine below
// FIndicatorOffset when it hit no field line; the part that is missing stays as it was.
void TvlCustomDBGrid::PressCell(Qt::MouseButton Button, qsizetype Record, int RawLine, bool InIndicator)
{
    RunAction([&] {
        db::DataSet* ds = DataSet();
        if (!ds)
            return;
        WriteEditText();
        HideEditor();
        // Both positions are noted before anything moves; they tell whether the press hit the cell
        // that was already current, and the record is where a Shift range begins.
        const qsizetype oldRecord = ds->recNo();
        const int oldLine = CurrentFieldLine();
        if (Record >= 0 && Record != oldRecord)
            MoveToRecord(Record);
        if (RawLine >= FIndicatorOffset)
            MoveLine(RawLine, 0);
        // After MoveLine, which touches the marks itself through SelectAfterLineMove; what the
        // click selects has to have the last word.
        PressSelection(oldRecord, InIndicator, FLineEnd);
        // The editor opens on a press on the cell that was current already, so a first click
        // selects and a second one edits.
        if (Button == Qt::LeftButton && RawLine >= FIndicatorOffset && Record >= 0 && Record == oldRecord
            && oldRecord == ds->recNo() && oldLine == CurrentFieldLine())
            ShowEditor();
        // Noted for the release, which reports a cell click just after a left press that got this
        // far.
        FPressed = Button == Qt::LeftButton;
    });
}

bool TvlCustomDBGrid::CanAppend() const
{
    const db::DataSet* ds = DataSet();
    return ds && ds->canModify() && !FReadOnly && (FOptions & dgEditing);
}

void TvlCustomDBGrid::DeleteRecords()
{
    db::DataSet* ds = DataSet();
    if (FReadOnly || !ds || ds->recNo() < 0 || !ds->canModify())
        return;
    // Asked before the editor closes, so a user who declines finds the edit as it was.
    if (!ConfirmDeleteRecords(FOptions, FBookmarks.Count()))
        return;
    HideEditor();
    // Marked records take precedence; the current one is deleted just when nothing is marked.
    if (FBookmarks.Count() > 0)
        FBookmarks.Delete();
    else
        ds->deleteRecord();
    SyncCurrent();
}

// Steps to the next or previous line that is a tab stop, running over into the neighbouring record
// at either end. Returns false when there is none. A record without a stop is passed over and the
// walk goes on.
bool TvlCustomDBGrid::TabMove(bool Forward)
{
    db::DataSet* ds = DataSet();
    const int lines = FieldLineCount();
    if (lines == 0)
        return false;
    const int start = CurrentFieldLine() - FIndicatorOffset;
    const qsizetype startRecord = ds->recNo();
    int line = start;
    for (;;) {
        line += Forward ? 1 : -1;
        if (line >= lines) {
            // The last record is final just when nothing more can be fetched; until then next()
            // may still bring a row.
            if (ds->recNo() + 1 >= ds->recordCount() && !ds->canFetchMore())
                return false;
            ClearSelection();
            ds->next();
            SyncCurrent();
            line = 0;
        } else if (line < 0) {
            if (ds->recNo() <= 0)
                return false;
            ClearSelection();
            ds->prior();
            SyncCurrent();
            line = lines - 1;
        }
        // Ends the walk when it has come round to the cell it started from, as it would if a step
        // left the record in place and no line took the focus.
        if (line == start && ds->recNo() == startRecord)
            return false;
        if (IsTabStop(line)) {
            MoveLine(line + FIndicatorOffset, 0);
            return true;
        }
    }
}

// What a press does to the marks: Ctrl toggles the current record and keeps the rest, Shift marks
// from the old record to the new one, a press in the indicator marks its record alone, and a plain
// press on a cell clears them.
void TvlCustomDBGrid::PressSelection(qsizetype OldRecord, bool InIndicator, int& RangeEnd)
{
    db::DataSet* ds = DataSet();
    if (!(FOptions & dgMultiSelect) || !ds)
        return;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    FSelecting = false;
    if (mods & Qt::ControlModifier) {
        FBookmarks.SetCurrentRowSelected(!FBookmarks.CurrentRowSelected());
        return;
    }
    FBookmarks.Clear();
    if (mods & Qt::ShiftModifier) {
        FBookmarks.SelectRange(OldRecord, ds->recNo());
        RangeEnd = CurrentFieldLine() - FIndicatorOffset;
    } else if (InIndicator) {
        FBookmarks.SetCurrentRowSelected(true);
    }
    // A press in the indicator makes highlight and copy cover whole records; one on a cell goes
    // back to the line range.
    WholeFlag() = InIndicator;
}

void TvlCustomDBGrid::KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    db::DataSet* ds = DataSet();
    if (!ds)
        return;
    const bool ctrl = Shift & Qt::ControlModifier;
    // Swapped before anything else looks at the key, so the code below deals with back and on, and
    // not with left and right on the screen.
    if (layoutDirection() == Qt::RightToLeft) {
        if (Key == Qt::Key_Left)
            Key = Qt::Key_Right;
        else if (Key == Qt::Key_Right)
            Key = Qt::Key_Left;
    }
    // Ctrl with these keys jumps, and a jump starts without marks. Left and Right are not among
    // them, as they stay on the record.
    if (ctrl) {
        switch (Key) {
        case Qt::Key_Up: case Qt::Key_PageUp: case Qt::Key_Down: case Qt::Key_PageDown:
        case Qt::Key_Home: case Qt::Key_End:
            ClearSelection();
            break;
        default:
            break;
        }
    }
    // The orientation has the first say, since the same arrow means a record in one grid and a
    // field in the other; what it declines is handled alike for both.
    if (OrientedKeyDown(Key, ctrl))
        return;
    if (ctrl) {
        switch (Key) {
        case Qt::Key_Home:
            MoveToRecord(0);
            break;
        case Qt::Key_End:
            ds->last();
            SyncCurrent();
            break;
        case Qt::Key_Delete:
            DeleteRecords();
            break;
        default:
            break;
        }
        return;
    }
    switch (Key) {
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = Key == Qt::Key_Home;
        // With a single line or whole-row selection there is no first or last field to go to, so
        // Home and End go to the first and last record.
        if (FieldLineCount() <= 1 || (FOptions & dgRowSelect)) {
            ClearSelection();
            if (home)
                MoveToRecord(0);
            else {
                ds->last();
                SyncCurrent();
            }
        } else {
            const int lastLine = FieldLineCount() - 1 + FIndicatorOffset;
            // The direction points inwards, so a hidden first or last line is skipped in favour of
            // the nearest one showing.
            MoveLine(home ? FIndicatorOffset : lastLine, home ? 1 : -1);
        }
        break;
    }
    case Qt::Key_Insert:
        if (CanAppend()) {
            ClearSelection();
            HideEditor();
            ds->insert();
            FDataLink.ClearModified();
            SyncCurrent();
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(Shift & Qt::AltModifier)) {
            // Set for the length of the move, so MoveLine does not take the Shift of Shift+Tab for
            // a range; it is cleared on an exception too.
            FTabDown = true;
            try {
                TabMove(Key == Qt::Key_Tab && !(Shift & Qt::ShiftModifier));
            } catch (...) {
                FTabDown = false;
                throw;
            }
            FTabDown = false;
        }
        break;
    case Qt::Key_Escape:
        // Closing the editor drops the typed text, and the reset of the link follows, so the text
        // is not written into the record first.
        HideEditor();
        FDataLink.Reset();
        ClearSelection();
        SyncCurrent();
        break;
    case Qt::Key_F2:
        ShowEditor();
        break;
    default:
        break;
    }
}

bool TvlCustomDBGrid::event(QEvent* e)
{
    // Copy and paste are the grid's own keys, as they are a line edit's: taken first by a window
    // command on the same key, they would be sent back here by it and go round for ever.
    if (e->type() == QEvent::ShortcutOverride && DataSet()) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key == QKeySequence::Copy || key == QKeySequence::Paste) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent then handles.
            e->accept();
            return true;
        }
    }
    return QTableView::event(e);
}

void TvlCustomDBGrid::WMPaste()
{
    if (!DataSet())
        return;
    // As the frame's paste command: the cell editor opens and takes the paste.
    ShowEditor();
    // ShowEditor may have been refused; without an editor the paste goes no further unless the set
    // is empty, can be appended to and the clipboard holds a table.
    if (TDBGridInplaceEdit* editor = InplaceEditor())
        editor->WMPaste();
    else if (DataSet()->isEmpty() && CanAppend() && IsTabularPaste(QGuiApplication::clipboard()->text()))
        PasteGridText(this, QGuiApplication::clipboard()->text());  // no cell to edit yet
}

void TvlCustomDBGrid::keyPressEvent(QKeyEvent* e)
{
    if (!DataSet()) {
        QTableView::keyPressEvent(e);
        return;
    }
    if (e == QKeySequence::Copy) {
        WMCopy();
        e->accept();
        return;
    }
    if (e == QKeySequence::Paste) {
        WMPaste();
        e->accept();
        return;
    }
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // A printable character starts the editor with it, as typing into a cell does.
    if (!ctrl && !e->text().isEmpty() && e->text().at(0).isPrint() && key != Qt::Key_Escape) {
        // edit() says why a cell takes no edit.
        RunAction([&] { edit(currentIndex(), AnyKeyPressed, e); });
        e->accept();
        return;
    }
    RunAction([&] { KeyDown(key, e->modifiers()); });
    e->accept();
}

bool TvlCustomDBGrid::focusNextPrevChild(bool)
{
    // TAB never leaves the grid.
    return false;
}

void TvlCustomDBGrid::mousePressEvent(QMouseEvent* e)
{
    // Swallowed so that the view does not set its own current cell; TvlDBGridV handles presses in
    // its event filter.
    e->accept();
}

void TvlCustomDBGrid::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
}

void TvlCustomDBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The editor is opened before the handler runs, and an error on opening has been shown by
        // then.
        RunAction([&] { ShowEditor(); });
        if (OnDblClick)
            OnDblClick();
    }
    e->accept();
}

// --- field lines ------------------------------------------------------------------------------

template <class TLines>
void TvlCustomDBGrid::LayOutFieldLines(TLines& Lines)
{
    // Lays out the field lines anew: offsets, lines, field mapping and titles, in that order,
    // since each step reads what the one before it set.
    FIndicatorOffset = (FOptions & dgIndicator) ? 1 : 0;
    FTitleOffset = (FOptions & dgTitles) ? 1 : 0;
    FDataLink.ClearMapping();
    const db::DataSet* ds = DataSet();
    FieldHeader()->setSectionsMovable(FOptions & dgColumnResize);
    if (Lines.State() == csDefault) {
        // Generated lines are made afresh at each layout. What the user changed on them lives on
        // in the field display and in the order of the titles.
        Lines.Clear();
        // Lines the user moved keep their places while the fields stay the same.
        if (ds) {
            for (const int i : FieldOrderShown())
                Lines.AddDefault()->FBinding = TFieldBinding(i, ds->field(i).name);
        }
    }
    if (!ds)
        return;
    // Stored lines need not cover the fields one for one, so the link is told to expect that
    // before they are mapped.
    FDataLink.SetSparseMap(Lines.State() == csCustomized);
    for (int i = 0; i < Lines.Count(); ++i)
        FDataLink.AddMapping(Lines.Items(i)->Binding());
    PlaceTitles();
}

template <class TLines>
bool TvlCustomDBGrid::MoveFieldLine(TLines& Lines, int FromIndex, int ToIndex)
{
    // Section moves made by PlaceTitles during a layout arrive here as well; the lines are already
    // in order then, so they are ignored. True means that the user's move was carried out.
    if (FInLayout || FromIndex == ToIndex)
        return false;
    Lines.Move(FromIndex, ToIndex);
    std::vector<const TFieldBinding*> bindings;
    for (int i = 0; i < Lines.Count(); ++i)
        bindings.push_back(&Lines.Items(i)->Binding());
    RemapFields(bindings);
    return true;
}

template <class TLines>
TGridCopyRange TvlCustomDBGrid::FieldLinesCopyRange(const TLines& Lines) const
{
    TGridCopyRange range;
    range.Start = FLineStart;
    range.End = FLineEnd;
    range.Whole = WholeFlag();
    // Indexed by field number, not by place. Fields start as visible, and a line that is not
    // showing switches its own field off. Needs a data set.
    range.Visible.assign(size_t(DataSet()->fieldCount()), true);
    for (int i = 0; i < Lines.Count(); ++i) {
        const int field = Lines.Items(i)->Field();
        if (field >= 0 && !Lines.Items(i)->Showing())
            range.Visible[size_t(field)] = false;
    }
    // Lines the user moved are copied in the order they stand.
    range.Order = CopyOrder();
    return range;
}

// Defined in this source file, so both orientations' versions are instantiated here.
template void TvlCustomDBGrid::LayOutFieldLines(TDBGridColumns&);
template void TvlCustomDBGrid::LayOutFieldLines(TDBGridRows&);
template bool TvlCustomDBGrid::MoveFieldLine(TDBGridColumns&, int, int);
template bool TvlCustomDBGrid::MoveFieldLine(TDBGridRows&, int, int);
template TGridCopyRange TvlCustomDBGrid::FieldLinesCopyRange(const TDBGridColumns&) const;
template TGridCopyRange TvlCustomDBGrid::FieldLinesCopyRange(const TDBGridRows&) const;

// --- clipboard --------------------------------------------------------------------------------

void TvlCustomDBGrid::WMCopy()
{
    db::DataSet* ds = DataSet();
    if (!ds)
        return;
    // Without marks just the current cell is copied, as its field text and not as the shortened
    // form a cell may show, such as the BLOB placeholder.
    if (FBookmarks.Count() == 0) {
        const int field = FDataLink.Fields(CurrentFieldLine() - FIndicatorOffset);
        if (field >= 0 && ds->recNo() >= 0)
            QGuiApplication::clipboard()->setText(GridFieldText(*ds, ds->recNo(), field));
        return;
    }
    const TGridCopyRange range = CopyRange();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The text is built before the clipboard is touched, so a failure leaves the old contents
        // there; it is caught here and the wait cursor is taken off again.
        QGuiApplication::clipboard()->setText(GridCopyText(*ds, FBookmarks.List(), range));
    } catch (const db::DatabaseError& e) {
        ShowError(e.message());
    }
    QApplication::restoreOverrideCursor();
}

// --- TvlDBGridV -------------------------------------------------------------------------------

TvlDBGridV::TvlDBGridV(QWidget* parent)
    : TvlCustomDBGrid(parent, false)
{
    setModel(FModel);
    setVerticalHeader(FIndicatorHeader);
    setItemDelegate(new TvlDBGridDelegate(this));
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    horizontalHeader()->setSectionsMovable(FOptions & dgColumnResize);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    // Presses on the cells and on the indicator are taken by one filter, so both go through
    // MouseDown with the same coordinates.
    viewport()->installEventFilter(this);
    FIndicatorHeader->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TvlDBGridV::OnSectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int Section) {
        const int dataCol = DataColumn(Section);
        if (OnTitleClick && dataCol >= 0 && dataCol < FColumns.Count())
            OnTitleClick(FColumns.Items(dataCol));
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int OldVisual, int NewVisual) { ColumnMoved(OldVisual, NewVisual); });
    // Called from this constructor and not from the base class's, where the call would not yet
    // reach this class's version.
    LayoutChanged();
}

TvlDBGridV::~TvlDBGridV() = default;

bool& TvlDBGridV::WholeFlag() const
{
    return G_bGridVWholeRows;
}

int TvlDBGridV::FieldLineCount() const
{
    return FModel->columnCount();
}

QModelIndex TvlDBGridV::CellIndex(qsizetype Record, int DataCol) const
{
    // Returns an invalid index for a place outside the model, which SetCurrentCell takes as
    // nothing to do. DataCol is a place on the screen and is translated to the model's column.
    if (Record < 0 || DataCol < 0 || Record >= FModel->rowCount() || DataCol >= FModel->columnCount())
        return QModelIndex();
    return FModel->index(int(Record), ModelColumn(DataCol));
}

// The title's section has moved already; the column follows it in Columns, and the field map
// with it, so that every data column names the field its place shows.
void TvlDBGridV::ColumnMoved(int FromIndex, int ToIndex)
{
    if (MoveFieldLine(FColumns, FromIndex, ToIndex) && OnColumnMoved)
        OnColumnMoved(FromIndex, ToIndex);
}

bool TvlDBGridV::LineReadOnly(int DataCol) const
{
    // Out of range gives false, so this is no test of whether the column exists; CanEditModify
    // checks that first.
    return DataCol >= 0 && DataCol < FColumns.Count() && FColumns.Items(DataCol)->ReadOnly();
}

void TvlDBGridV::LineExit()
{
    if (OnColExit)
        OnColExit();
}

void TvlDBGridV::LineEnter()
{
    if (OnColEnter)
        OnColEnter();
}

void TvlDBGridV::SelectAfterLineMove(bool Ctrl)
{
    FBookmarks.SetCurrentRowSelected(!Ctrl);
}

void TvlDBGridV::LayoutChanged()
{
    if (FInLayout)
        return;
    // Besides stopping a nested layout, the flag tells the resize and move handlers that the
    // changes come from here and not from the user.
    FInLayout = true;
    LayOutFieldLines(FColumns);
    // Without data the grid shows one empty column.
    if (!DataSet() && FColumns.Count() == 0)
        FColumns.AddDefault();
    FIndicatorHeader->setVisible(FIndicatorOffset > 0);
    horizontalHeader()->setVisible(FTitleOffset > 0);
    horizontalHeader()->setFont(FTitleFont);
    UpdateRowHeights();
    // Needs the mapping and the fonts set above, since the default widths are computed from them.
    SetColumnAttributes();
    FInLayout = false;
    RepaintAll();
}

void TvlDBGridV::UpdateRowHeights()
{
    const QFontMetrics fm(font());
    // Text height plus a margin, and one pixel more for the grid line: text 14 high gives 18 with
    // row lines and 17 without.
    FDefaultRowHeight = fm.boundingRect(QStringLiteral("Wg")).height() + 3 + ((FOptions & dgRowLines) ? 1 : 0);
    FTitleRowHeight = QFontMetrics(FTitleFont).boundingRect(QStringLiteral("Wg")).height() + 4;
    FIndicatorHeader->setMinimumSectionSize(1);
    // The standing header owns the row heights in a table view, so its default section size is the
    // height of the rows.
    FIndicatorHeader->setDefaultSectionSize(FDefaultRowHeight);
    FIndicatorHeader->setFixedWidth(IndicatorWidth);
    horizontalHeader()->setFixedHeight(FTitleRowHeight);
}

void TvlDBGridV::SetColumnAttributes()
{
    db::DataSet* ds = DataSet();
    for (int i = 0; i < FColumns.Count(); ++i) {
        TColumn* c = FColumns.Items(i);
        const int field = c->Field();
        // A date-time field with this exact display width gets the length of the program's
        // formats, plus a point and the digits of its scale: formats of 10 and 8 characters with
        // scale 3 give 10 + 1 + 8 + 4 = 23. Other widths are kept.
        if (ds && field >= 0 && ds->field(field).kind == db::Field::Kind::DateTime
            && FDataLink.FieldDisplay(field).DisplayWidth == 18) {
            const int fraction = ds->field(field).scale > 0 ? ds->field(field).scale + 1 : 0;
            FDataLink.FieldDisplay(field).DisplayWidth =
                int(G_DateTimeFormats.ShortDateFormat.size() + 1 + G_DateTimeFormats.ShortTimeFormat.size()) + fraction;
        }
        if (i < FModel->columnCount()) {
            setColumnHidden(ModelColumn(i), !c->Showing());
            // Width() is -1 for a column that is not showing, which must not reach the view.
            if (c->Showing())
                setColumnWidth(ModelColumn(i), c->Width());
        }
    }
}

void TvlDBGridV::OnSectionResized(int Section, int, int NewSize)
{
    const int dataCol = DataColumn(Section);
    // Just a resize by the user counts, and the empty column shown without data has nothing to
    // store it in.
    if (FInLayout || dataCol < 0 || dataCol >= FColumns.Count() || !(DataSet() || FColumns.State() == csCustomized))
        return;
    // SetWidth sets the view's width again, rounded to whole characters for a generated column;
    // the flag keeps that from coming back here.
    FInLayout = true;
    FColumns.Items(dataCol)->SetWidth(NewSize);
    FInLayout = false;
}

// --- current cell -----------------------------------------------------------------------------

int TvlDBGridV::Col() const
{
    // Grid numbering, with the indicator as column 0. While the view has no current cell, the
    // start of the line range stands in for it.
    return (currentIndex().isValid() ? DataColumn(currentIndex().column()) : FLineStart) + FIndicatorOffset;
}

int TvlDBGridV::Row() const
{
    const db::DataSet* ds = DataSet();
    // Without a current record this is the first data row, so the result is a row number in either
    // case.
    return int(ds && ds->recNo() >= 0 ? ds->recNo() : 0) + FTitleOffset;
}

int TvlDBGridV::SelectedIndex() const
{
    return RawToDataColumn(Col());
}

void TvlDBGridV::SetSelectedIndex(int Value)
{
    // A full move, with the exit and enter handlers. Direction 0 means that a hidden column is not
    // skipped.
    MoveCol(Value + FIndicatorOffset, 0);
}

int TvlDBGridV::SelectedField() const
{
    if (!DataSet())
        return -1;
    return FDataLink.Fields(SelectedIndex());
}

void TvlDBGridV::SetSelectedField(int Field)
{
    if (Field < 0)
        return;
    // Looks the field up in the mapping; a field that no column shows leaves the selection as it
    // is.
    for (int i = 0; i < FDataLink.FieldCount(); ++i) {
        if (FDataLink.Fields(i) == Field)
            SetSelectedIndex(i);
    }
}

QRect TvlDBGridV::GetCellRect(int ACol, int ARow) const
{
    const int dataCol = RawToDataColumn(ACol);
    const int dataRow = ARow - FTitleOffset;
    if (dataCol < 0 || dataRow < 0 || dataCol >= FModel->columnCount() || dataRow >= FModel->rowCount())
        return QRect();
    const QRect r = visualRect(FModel->index(dataRow, ModelColumn(dataCol)));
    // visualRect counts from the viewport, the result from the grid's own corner, so the headers
    // and the frame are added. Title and indicator cells gave an empty rectangle above.
    return r.translated(viewport()->geometry().topLeft());
}

// --- editing ----------------------------------------------------------------------------------

// --- moves ------------------------------------------------------------------------------------

void TvlDBGridV::CancelUntouchedInsert()
{
    db::DataSet* ds = DataSet();
    // Both flags are needed: one knows the values in the data set's record, the other what was
    // written through the grid's editor.
    if (ds && ds->state() == db::DataSet::State::Insert && !ds->isModified() && !FDataLink.IsModified()) {
        HideEditor();
        ds->cancel();
        SyncCurrent();
    }
}

int TvlDBGridV::VisibleRowCount() const
{
    // At least 1, so a page key moves even in a tiny grid. Without rows rowHeight(0) is 0 and the
    // default height is used: 200 pixels at 18 give 11 rows.
    return std::max(1, viewport()->height() / std::max(1, rowHeight(0) > 0 ? rowHeight(0) : FDefaultRowHeight));
}

qsizetype TvlDBGridV::TopRow() const
{
    return std::max(0, rowAt(0));
}

qsizetype TvlDBGridV::BottomRow() const
{
    const int r = rowAt(viewport()->height() - 1);
    // rowAt gives -1 when the rows end above the lower edge; the last row held is then the lowest
    // one in sight.
    return r < 0 ? FModel->rowCount() - 1 : r;
}

bool TvlDBGridV::IsTabStop(int DataCol) const
{
    // Tab stops at columns that show and that the user could edit; hidden and read-only ones are
    // passed over by TabMove.
    if (DataCol < 0 || DataCol >= FColumns.Count() || isColumnHidden(ModelColumn(DataCol)))
        return false;
    const TColumn* c = FColumns.Items(DataCol);
    const int field = FDataLink.Fields(DataCol);
    return !c->ReadOnly() && DataSet() && field >= 0 && !DataSet()->field(field).readOnly;
}

// Handles the keys whose meaning depends on the columns standing upright. True means the key is
// used up; false hands it back to KeyDown, which knows Home, End, Tab, Insert and the rest.
bool TvlDBGridV::OrientedKeyDown(int Key, bool Ctrl)
{
    db::DataSet* ds = DataSet();
    if (Ctrl) {
        switch (Key) {
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            MoveToRecord(TopRow());
            return true;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            MoveToRecord(BottomRow());
            return true;
        case Qt::Key_Left:
            // Column ends with Ctrl: the direction points inwards, so a hidden first or last
            // column gives way to its neighbour.
            MoveCol(FIndicatorOffset, 1);
            return true;
        case Qt::Key_Right:
            MoveCol(FModel->columnCount() - 1 + FIndicatorOffset, -1);
            return true;
        default:
            return false;
        }
    }
    switch (Key) {
    case Qt::Key_Up:
        // Up from an untouched record at the very end withdraws that record, which is the move;
        // stepping back as well would go one record too far.
        if (ds->state() == db::DataSet::State::Insert && !ds->isModified() && !FDataLink.IsModified()
            && ds->recNo() == ds->recordCount() - 1 && !ds->canFetchMore())
            CancelUntouchedInsert();
        else
            MoveRecord(-1, true);
        return true;
    case Qt::Key_Down:
        // Down from an untouched record does not add another empty one: at the end it stays,
        // elsewhere the record is withdrawn.
        if (ds->state() == db::DataSet::State::Insert && !ds->isModified() && !FDataLink.IsModified()) {
            if (!(ds->recNo() == ds->recordCount() - 1 && !ds->canFetchMore()))
                CancelUntouchedInsert();
            return true;
        }
        NextRecordOrAppend();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        MovePage(Key == Qt::Key_PageDown ? 1 : -1, VisibleRowCount());
        return true;
    case Qt::Key_Left:
        MoveAlongFields(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveAlongFields(1);
        return true;
    default:
        return false;
    }
}

void TvlDBGridV::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    // A right press at the left edge leaves the marks alone, so a command chosen for them
    // afterwards still finds them.
    if (Button == Qt::RightButton && FBookmarks.Count() > 0 && X < FIndicatorOffset + 10)
        return;
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    // The cell under the point, in grid numbering.
    const int indicatorWidth = FIndicatorOffset ? IndicatorWidth : 0;
    const int titleHeight = FTitleOffset ? horizontalHeader()->height() : 0;
    // X and Y count from inside the frame; columnAt and rowAt want viewport coordinates, so the
    // indicator's width and the title's height come off.
    const int vx = X - indicatorWidth;
    const int vy = Y - titleHeight;
    int cellCol = -1;
    int cellRow = -1;
    // The indicator counts as column 0. A point to the right of the last column leaves -1, as one
    // below the last row does for cellRow.
    if (X < indicatorWidth)
        cellCol = 0;
    else if (const int c = columnAt(vx); c >= 0)
        cellCol = DataColumn(c) + FIndicatorOffset;
    if (Y < titleHeight)
        cellRow = 0;
    else if (const int r = rowAt(vy); r >= 0)
        cellRow = r + FTitleOffset;
    FSelectedCell = {cellCol, cellRow};
    if (cellCol < 0 && cellRow < 0)
        return;
    if (cellRow >= 0 && cellRow < FTitleOffset)
        return;  // the title row belongs to the header (sizing, title clicks)
    // From grid numbering to a record number, with -1 for a press below the rows; the last
    // argument says whether the indicator was hit.
    PressCell(Button, cellRow >= FTitleOffset ? cellRow - FTitleOffset : -1, cellCol,
              cellCol >= 0 && cellCol < FIndicatorOffset);
}

bool TvlDBGridV::eventFilter(QObject* Watched, QEvent* e)
{
    const bool onCells = Watched == viewport();
    const bool onIndicator = FIndicatorHeader && Watched == FIndicatorHeader->viewport();
    if ((onCells || onIndicator) && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        // The position is relative to the cells or to the indicator; mapped to the grid and less
        // its frame, both give MouseDown the same origin.
        const QPoint p = static_cast<QWidget*>(Watched)->mapTo(this, me->position().toPoint())
            - QPoint(frameWidth(), frameWidth());
        MouseDown(me->button(), me->modifiers(), p.x(), p.y());
        // The view does not get to see the press, so it neither moves its current cell nor starts
        // a drag of its own.
        return true;
    }
    if ((onCells || onIndicator) && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        // A click is reported on release, when the press went through PressCell with the left
        // button and the release is over the cells. FPressed is cleared in any case.
        if (FPressed && onCells && me->button() == Qt::LeftButton && OnCellClick && SelectedIndex() >= 0
            && SelectedIndex() < FColumns.Count())
            OnCellClick(FColumns.Items(SelectedIndex()));
        FPressed = false;
        return true;
    }
    if (onIndicator && (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonDblClick))
        return true;
    return QTableView::eventFilter(Watched, e);
}

void TvlDBGridV::mouseMoveEvent(QMouseEvent* e)
{
    // Swallowed, so dragging across the cells does not move the view's current cell away from the
    // data set's record.
    e->accept();
}

void TvlDBGridV::wheelEvent(QWheelEvent* e)
{
    // Just the sign is used, so a large delta in one event still moves a single record. Sideways
    // scrolling is accepted and ignored.
    const int dy = e->angleDelta().y();
    if (dy == 0 || !DataSet()) {
        e->accept();
        return;
    }
    // One notch is one Down or Up key without modifiers.
    RunAction([&] { KeyDown(dy < 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier); });
    e->accept();
}

void TvlDBGridV::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    db::DataSet* ds = DataSet();
    if (!ds)
        return;
    // Focus moving into the grid's own editor is not leaving the grid.
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        return;
    // With this option an inserted record nobody typed into is dropped when the focus leaves, and
    // there is no text to write then.
    if ((FOptions & dgCancelOnExit) && ds->state() == db::DataSet::State::Insert && !ds->isModified()
        && !FDataLink.IsModified()) {
        ds->cancel();
        SyncCurrent();
        return;
    }
    // Otherwise the open editor's text is written on leaving. If that fails, the focus comes back,
    // so the user is at the cell the message speaks of.
    try {
        WriteEditText();
    } catch (const db::DatabaseError& e) {
        setFocus();
        ShowError(e.message());
    }
}

// --- clipboard --------------------------------------------------------------------------------

TGridCopyRange TvlDBGridV::CopyRange() const
{
    return FieldLinesCopyRange(FColumns);
}

