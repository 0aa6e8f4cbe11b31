/*
 * Shows a data set turned on its side: fields run down as rows and records run across as columns,
 * through a transposing proxy over the data set's model. Row definitions hold a field line's
 * binding, look and title, and changing one calls back through its collection to the grid, which
 * repaints that line or lays out again. Mouse, wheel, key and scroll bar input becomes record
 * moves and field moves. Data rows follow the order of the definitions and model rows that of the
 * proxy; ModelLine and DataLineOf convert between them, while raw cell numbers also count the
 * title column and indicator row.
 */
#include "ui/vldbgridh.h"

#include "core/vlstrutil.h"

#include "core/vldatetime.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "ui/vldbgridparts.h"
#include "ui/vlgridcopy.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTransposeProxyModel>
#include <QWheelEvent>

#include <algorithm>

// One flag for the whole program: WholeFlag hands out a reference to it, so a change made through
// one horizontal grid is seen by the others.
bool G_bGridHWholeColumns = false;

// --- rows -------------------------------------------------------------------------------------

TvlDBGridH* TRow::Grid() const
{
    // Null while the collection has no grid, as with the temporary one in LoadFromStream, so
    // callers test the result. FCollection itself must be set.
    return FCollection->Grid();
}

int TRow::Index() const
{
    // The place is looked up at the time of the call, so rows need no renumbering when the
    // collection is reordered.
    return FCollection->IndexOf(this);
}

int TRow::Field() const
{
    const TvlDBGridH* g = Grid();
    // Without a grid or a data set there is nothing to resolve the binding against, and -1 stands
    // for no field.
    if (!g || !g->DataSet())
        return -1;
    return FBinding.Field(*g->DataSet());
}

void TRow::SetFieldName(const QString& Value)
{
    FBinding = TFieldBinding(Value);
    // A new field can change the default caption and with it the title width, so a repaint of the
    // one line would not do.
    if (Grid())
        Grid()->LayoutChanged();
}

void TRow::Changed()
{
    // Enough for changes of look inside the cells. Changes to the caption, the field or the
    // visibility go through LayoutChanged instead.
    if (TvlDBGridH* g = Grid())
        g->RepaintRow(Index());
}

QColor TRow::Color() const
{
    // The flag, not the stored value, decides. An unassigned row follows the grid's palette as it
    // changes, while an assigned one keeps its colour even if it equals the grid's.
    if (FAssignedValues & cvColor)
        return FColor;
    const TvlDBGridH* g = Grid();
    return g ? g->palette().color(QPalette::Base) : QColor(Qt::white);
}

void TRow::SetColor(const QColor& Value)
{
    FColor = Value;
    FAssignedValues |= cvColor;
    Changed();
}

QFont TRow::Font() const
{
    if (FAssignedValues & cvFont)
        return FFont;
    const TvlDBGridH* g = Grid();
    return g ? g->font() : QFont();
}

void TRow::SetFont(const QFont& Value)
{
    FFont = Value;
    FAssignedValues |= cvFont;
    Changed();
}

Qt::Alignment TRow::Alignment() const
{
    // No flag is tested, because FAlignment already holds the default when nothing was assigned.
    // The cvAlignment bit matters to copying and saving.
    return FAlignment;
}

void TRow::SetAlignment(Qt::Alignment Value)
{
    FAlignment = Value;
    FAssignedValues |= cvAlignment;
    Changed();
}

void TRow::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    FAssignedValues |= cvReadOnly;
    Changed();
}

void TRow::SetVisible(bool Value)
{
    // Visibility has no assigned bit: it is copied and saved whatever its value. The section is
    // actually hidden or shown in LayoutChanged.
    FVisible = Value;
    if (Grid())
        Grid()->LayoutChanged();
}

QString TRowTitle::DefaultCaption() const
{
    const TvlDBGridH* g = FRow->Grid();
    const int field = FRow->Field();
    // A field index of 0 or more implies that the grid has a data set, since Field returns -1
    // without one. If the field is not found, the bound name still gives the title a text.
    if (g && field >= 0)
        return g->DataSet()->field(field).name;
    return FRow->FieldName();
}

QString TRowTitle::Caption() const
{
    // The separate flag lets an empty caption count as assigned, so a title can be deliberately
    // blank instead of falling back to the field name.
    return FCaptionAssigned ? FCaption : DefaultCaption();
}

void TRowTitle::SetCaption(const QString& Value)
{
    FCaption = Value;
    // Two marks must stay in step: Caption reads FCaptionAssigned, while copying and saving read
    // the cvTitleCaption bit.
    FCaptionAssigned = true;
    FRow->FAssignedValues |= cvTitleCaption;
    if (TvlDBGridH* g = FRow->Grid())
        g->LayoutChanged();
}

void TRowTitle::SetAlignment(Qt::Alignment Value)
{
    FAlignment = Value;
    FRow->FAssignedValues |= cvTitleAlignment;
    FRow->Changed();
}

void TRowTitle::RestoreDefaults()
{
    FCaption.clear();
    FCaptionAssigned = false;
    FAlignment = Qt::AlignLeft;
    // Only the title's bits are dropped, so values assigned to the row itself survive. Nothing is
    // repainted here; TRow::RestoreDefaults does that at its end.
    FRow->FAssignedValues &= ~(cvTitleCaption | cvTitleAlignment | cvTitleColor | cvTitleFont);
}

void TRowTitle::Assign(const TRowTitle& Source)
{
    // Values the source has not assigned are left as they are in the target, so the target should
    // be at its defaults beforehand. The bits are added to the row's mask, not written over it.
    const TColumnValues assigned = Source.FRow->FAssignedValues;
    if (assigned & cvTitleCaption) {
        FCaption = Source.FCaption;
        FCaptionAssigned = true;
        FRow->FAssignedValues |= cvTitleCaption;
    }
    if (assigned & cvTitleAlignment) {
        FAlignment = Source.FAlignment;
        FRow->FAssignedValues |= cvTitleAlignment;
    }
}

void TRow::RestoreDefaults()
{
    // The binding and the visibility are not reset, so the row goes on showing the same field.
    FTitle.RestoreDefaults();
    FAssignedValues = 0;
    FColor = QColor();
    FFont = QFont();
    FAlignment = Qt::AlignLeft;
    FReadOnly = false;
    FButtonStyle = cbsAuto;
    FPickList.clear();
    Changed();
}

void TRow::CopyFrom(const TRow& Source)
{
    // Copies without telling the grid, which lets a caller copy many rows and lay out once.
    // Unassigned values are skipped, so the target should be new or just reset.
    FBinding = Source.FBinding;
    const TColumnValues assigned = Source.FAssignedValues;
    if (assigned & cvColor)
        FColor = Source.FColor;
    if (assigned & cvFont)
        FFont = Source.FFont;
    if (assigned & cvAlignment)
        FAlignment = Source.FAlignment;
    if (assigned & cvReadOnly)
        FReadOnly = Source.FReadOnly;
    // This overwrites the mask and leaves the title bits out, so it must precede the title's
    // Assign, which adds them. With cvColor and cvTitleCaption in the source, the mask is cvColor
    // here and gains cvTitleCaption on the next line; in the opposite order the caption bit would
    // be lost.
    FAssignedValues = assigned & (cvColor | cvFont | cvAlignment | cvReadOnly);
    FTitle.Assign(Source.FTitle);
    FButtonStyle = Source.FButtonStyle;
    FVisible = Source.FVisible;
    FExpanded = Source.FExpanded;
    FPickList = Source.FPickList;
    FDropDownRows = Source.FDropDownRows;
}

void TRow::Assign(const TRow& Source)
{
    // Without this test the reset below would wipe the source before it is copied.
    if (&Source == this)
        return;
    // CopyFrom skips unassigned values, so old ones would otherwise remain in the fields.
    RestoreDefaults();
    CopyFrom(Source);
    // The field and the caption may change: the map and the title column's width follow.
    if (TvlDBGridH* g = Grid())
        g->LayoutChanged();
}

void TDBGridRows::SetState(TDBGridColumnsState Value)
{
    // Both branches throw the present rows away, so setting the state that already holds must
    // leave them alone.
    if (Value == State())
        return;
    if (Value == csDefault)
        RestoreDefaults();
    else
        RebuildRows();
}

void TDBGridRows::RebuildRows()
{
    // Existing rows and their settings are lost. Without a data set the collection simply ends up
    // empty.
    Clear();
    if (FGrid && FGrid->DataSet()) {
        const db::DataSet& ds = *FGrid->DataSet();
        // The rows follow the field order of the data set. The binding gets both index and name
        // and is written directly, because SetFieldName would lay the grid out again for each
        // field.
        for (int i = 0; i < ds.fieldCount(); ++i)
            Add()->FBinding = TFieldBinding(i, ds.field(i).name);
    }
    if (FGrid)
        FGrid->LayoutChanged();
}

void TDBGridRows::RestoreDefaults()
{
    // Unlike the method of the same name in TRow, this discards the rows instead of resetting
    // their values.
    Clear();
    if (FGrid)
        FGrid->LayoutChanged();
}

void TDBGridRows::Assign(const TDBGridRows& Source)
{
    if (&Source == this)
        return;
    // The new rows are built aside with this collection as their owner, so their Grid calls lead
    // here and not to the source.
    std::vector<std::unique_ptr<TRow>> items;
    // Copies without a repaint per row: the grid lays out once at the end.
    for (int i = 0; i < Source.Count(); ++i) {
        items.push_back(std::make_unique<TRow>(this));
        items.back()->CopyFrom(*Source.Items(i));
    }
    // The old rows are destroyed by this move, so a TRow pointer obtained earlier is no longer
    // valid.
    FItems = std::move(items);
    if (FGrid)
        FGrid->LayoutChanged();
}

static QJsonObject RowToJson(const TRow& Row)
{
    // Most values are written only if assigned or different from the default, and LoadFromStream
    // takes a missing key as unassigned or default. That keeps inherited colours and fonts
    // inherited after a round trip.
    QJsonObject o;
    const TColumnValues assigned = Row.AssignedValues();
    // Only the name is stored. A row that RebuildRows bound by index and name comes back bound by
    // name alone.
    if (!Row.FieldName().isEmpty())
        o[QStringLiteral("FieldName")] = Row.FieldName();
    // Enumerations are stored as plain numbers, so renumbering one would change the meaning of
    // files already saved.
    if (assigned & cvAlignment)
        o[QStringLiteral("Alignment")] = int(Row.Alignment());
    if (Row.ButtonStyle() != cbsAuto)
        o[QStringLiteral("ButtonStyle")] = int(Row.ButtonStyle());
    // The form with alpha keeps transparency: opaque red becomes #ffff0000, which QColor reads
    // back unchanged.
    if (assigned & cvColor)
        o[QStringLiteral("Color")] = Row.Color().name(QColor::HexArgb);
    // The 7 left out here must agree with the fallback in LoadFromStream, or an omitted value
    // would be read back as another number.
    if (Row.DropDownRows() != 7)
        o[QStringLiteral("DropDownRows")] = Row.DropDownRows();
    if (!Row.Expanded())
        o[QStringLiteral("Expanded")] = false;
    if (assigned & cvFont)
        o[QStringLiteral("Font")] = Row.Font().toString();
    if (!Row.PickList().isEmpty())
        o[QStringLiteral("PickList")] = QJsonArray::fromStringList(Row.PickList());
    if (assigned & cvReadOnly)
        o[QStringLiteral("ReadOnly")] = Row.ReadOnly();
    QJsonObject title;
    if (assigned & cvTitleAlignment)
        title[QStringLiteral("Alignment")] = int(Row.Title()->Alignment());
    if (assigned & cvTitleCaption)
        title[QStringLiteral("Caption")] = Row.Title()->Caption();
    // Written even when empty; the reader then finds no keys in it and leaves the title
    // unassigned.
    o[QStringLiteral("Title")] = title;
    o[QStringLiteral("Visible")] = Row.Visible();
    return o;
}

void TDBGridRows::SaveToStream(QIODevice& Device) const
{
    QJsonArray rows;
    for (const auto& r : FItems)
        rows.append(RowToJson(*r));
    QJsonObject root;
    root[QStringLiteral("Rows")] = rows;
    Device.write(QJsonDocument(root).toJson());
}

void TDBGridRows::LoadFromStream(QIODevice& Device)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Device.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.object().value(QStringLiteral("Rows")).isArray())
        FailGridOperation(QStringLiteral("行の定義として読めません: %1").arg(error.errorString()));
    // Reading goes into a collection without a grid, so nothing is laid out on the way, and the
    // present rows stay until Assign replaces them in one step.
    TDBGridRows loaded(nullptr);
    for (const QJsonValue v : doc.object().value(QStringLiteral("Rows")).toArray()) {
        // An entry that is not an object yields an empty one, and so a row with default values and
        // no field name.
        const QJsonObject o = v.toObject();
        TRow* r = loaded.Add();
        r->FBinding = TFieldBinding(o.value(QStringLiteral("FieldName")).toString());
        if (o.contains(QStringLiteral("Alignment"))) {
            r->FAlignment = Qt::Alignment(o.value(QStringLiteral("Alignment")).toInt());
            r->FAssignedValues |= cvAlignment;
        }
        // A missing number means cbsAuto, and one outside the range is brought to the nearer end,
        // so the cast cannot produce a value beyond the enumeration's limits.
        r->FButtonStyle = TColumnButtonStyle(std::clamp(o.value(QStringLiteral("ButtonStyle")).toInt(cbsAuto), int(cbsAuto), int(cbsNone)));
        if (o.contains(QStringLiteral("Color"))) {
            r->FColor = QColor(o.value(QStringLiteral("Color")).toString());
            r->FAssignedValues |= cvColor;
        }
        r->FDropDownRows = o.value(QStringLiteral("DropDownRows")).toInt(7);
        r->FExpanded = o.value(QStringLiteral("Expanded")).toBool(true);
        if (o.contains(QStringLiteral("Font"))) {
            r->FFont.fromString(o.value(QStringLiteral("Font")).toString());
            r->FAssignedValues |= cvFont;
        }
        for (const QJsonValue p : o.value(QStringLiteral("PickList")).toArray())
            r->FPickList << p.toString();
        if (o.contains(QStringLiteral("ReadOnly"))) {
            r->FReadOnly = o.value(QStringLiteral("ReadOnly")).toBool();
            r->FAssignedValues |= cvReadOnly;
        }
        const QJsonObject title = o.value(QStringLiteral("Title")).toObject();
        if (title.contains(QStringLiteral("Alignment"))) {
            r->FTitle.FAlignment = Qt::Alignment(title.value(QStringLiteral("Alignment")).toInt());
            r->FAssignedValues |= cvTitleAlignment;
        }
        if (title.contains(QStringLiteral("Caption"))) {
            // The fields are set directly rather than through SetCaption, so the flag and the bit
            // both have to be set by hand.
            r->FTitle.FCaption = title.value(QStringLiteral("Caption")).toString();
            r->FTitle.FCaptionAssigned = true;
            r->FAssignedValues |= cvTitleCaption;
        }
        r->FVisible = o.value(QStringLiteral("Visible")).toBool(true);
    }
    // Assign makes new rows owned by this collection; those in the temporary one go away with it.
    Assign(loaded);
}

void TDBGridRows::SaveToFile(const QString& FileName) const
{
    QFile f(FileName);
    // Opening truncates the file, so its former content is gone before the first row is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FailGridOperation(f.errorString());
    SaveToStream(f);
}

void TDBGridRows::LoadFromFile(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        FailGridOperation(f.errorString());
    LoadFromStream(f);
}

// --- painting ---------------------------------------------------------------------------------

// Model rows are fields and columns records (the proxy's view of the data set).
class TvlDBGridHDelegate : public TvlDBGridEditDelegate {
public:
    explicit TvlDBGridHDelegate(TvlDBGridH* Grid) : TvlDBGridEditDelegate(Grid), FGrid(Grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is drawn here completely, without the base delegate. The order matters:
        // background, text, the OnDrawRowCell handler, which may paint over both, and last the
        // focus frame, so that the handler cannot cover it.
        QStyleOptionViewItem opt = option;
        const bool current = index == FGrid->currentIndex();
        const int dataRow = FGrid->DataLineOf(index.row());
        // The model can have more rows than there are definitions; such a line has no TRow and is
        // drawn with the palette, the option's font and left alignment.
        TRow* row = dataRow >= 0 && dataRow < FGrid->Rows()->Count() ? FGrid->Rows()->Items(dataRow) : nullptr;
        QColor back = row ? row->Color() : opt.palette.color(QPalette::Base);
        QColor text = opt.palette.color(QPalette::Text);
        // Highlighting overrides the row's own colour. The Normal colour group is named
        // explicitly, so the highlight looks the same when the window is inactive.
        if (FGrid->HighlightCell(dataRow, index.column(), current)) {
            back = opt.palette.color(QPalette::Normal, QPalette::Highlight);
            text = opt.palette.color(QPalette::Normal, QPalette::HighlightedText);
        }
        p->fillRect(opt.rect, back);
        const QRect r = opt.rect.adjusted(2, 0, -2, 0);
        p->setPen(text);
        p->setFont(row ? row->Font() : opt.font);
        p->drawText(r, int((row ? row->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter) | Qt::TextSingleLine,
                    GridDisplayText(index));
        if (FGrid->OnDrawRowCell)
            FGrid->OnDrawRowCell(p, opt.rect, dataRow, row, opt);
        if (current && FGrid->hasFocus()) {
            p->setPen(QPen(text, 1, Qt::DotLine));
            // A one pixel pen draws one pixel beyond the given width and height, so a cell of 100
            // by 20 needs a rectangle of 99 by 19 to keep the frame inside.
            p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
    }

protected:
    // With the axes swapped, the field comes from the row of the index and not from its column.
    int FieldOf(const QModelIndex& Index) const override { return Index.row(); }

    void SetUpEditor(TDBGridInplaceEdit* Editor, const QModelIndex& Index) const override
    {
        const int dataRow = FGrid->DataLineOf(Index.row());
        if (dataRow < 0 || dataRow >= FGrid->Rows()->Count())
            return;
        const TRow* row = FGrid->Rows()->Items(dataRow);
        Editor->setFont(row->Font());
        // The pick list is offered only with the automatic style, and the button only if a handler
        // exists to answer it. Otherwise the editor gets nothing but the row's font.
        if (row->ButtonStyle() == cbsAuto)
            Editor->SetPickList(row->PickList(), row->DropDownRows());
        else if (row->ButtonStyle() == cbsEllipsis && FGrid->OnEditButtonClick)
            Editor->SetEditButton(FGrid->OnEditButtonClick);
    }

private:
    TvlDBGridH* FGrid;
};

// --- grid -------------------------------------------------------------------------------------

TvlDBGridH::TvlDBGridH(QWidget* parent)
    : TvlCustomDBGrid(parent, true)
{
    FProxy = new QTransposeProxyModel(this);
    FProxy->setSourceModel(FModel);
    // The proxy must be in place before LayoutChanged runs at the end, since that asks it for its
    // rows.
    setModel(FProxy);
    setHorizontalHeader(FIndicatorHeader);
    setItemDelegate(new TvlDBGridHDelegate(this));
    // Scrolling by item makes the bar's positions count record columns, and OnRecordScroll relies
    // on this when it takes the slider position as a record number.
    setHorizontalScrollMode(ScrollPerItem);
    setVerticalScrollMode(ScrollPerPixel);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsMovable(FOptions & dgColumnResize);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The user cannot drag row heights; LayoutChanged sets them from the font.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FIndicatorHeader->setSectionResizeMode(QHeaderView::Interactive);
    FIndicatorHeader->setDefaultSectionSize(FDefaultColWidth);
    // Mouse events go to the viewports of the view and its headers, not to the grid widget, so the
    // filter has to sit on all three.
    viewport()->installEventFilter(this);
    FIndicatorHeader->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    connect(FIndicatorHeader, &QHeaderView::sectionResized, this, &TvlDBGridH::OnSectionResized);
    // The logical index is ignored: the definitions are kept in visual order, so the two visual
    // positions are what RowMoved needs.
    connect(verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int OldVisual, int NewVisual) { RowMoved(OldVisual, NewVisual); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &TvlDBGridH::OnRecordScroll);
    LayoutChanged();
}

TvlDBGridH::~TvlDBGridH() = default;

void TvlDBGridH::ApplyDataOptions()
{
    TvlCustomDBGrid::ApplyDataOptions();
    const QFontMetrics fm(font());
    // The width is that of a run of the letter A, at least one long: an option of 12 with a letter
    // 8 pixels wide gives about 96 pixels.
    SetDefaultColWidth(fm.horizontalAdvance(QString(std::max(1, G_Option.DataColWidthH), QLatin1Char('A'))));
}

QHeaderView* TvlDBGridH::SizingHeader() const
{
    return FIndicatorHeader;
}

bool& TvlDBGridH::WholeFlag() const
{
    return G_bGridHWholeColumns;
}

int TvlDBGridH::FieldLineCount() const
{
    return FProxy->rowCount();
}

QModelIndex TvlDBGridH::CellIndex(qsizetype Record, int DataRow) const
{
    // Besides rejecting cells outside the model, this check makes the narrowing of Record to int
    // below harmless, as it is then less than the column count.
    if (Record < 0 || DataRow < 0 || Record >= FProxy->columnCount() || DataRow >= FProxy->rowCount())
        return QModelIndex();
    return FProxy->index(ModelLine(DataRow), int(Record));
}

// The title's section has moved already; the row follows it in Rows, and the field map with it.
void TvlDBGridH::RowMoved(int FromIndex, int ToIndex)
{
    // The handler is told only of moves that MoveFieldLine reports as done.
    if (MoveFieldLine(FRows, FromIndex, ToIndex) && OnRowMoved)
        OnRowMoved(FromIndex, ToIndex);
}

bool TvlDBGridH::LineReadOnly(int DataRow) const
{
    // A line without a definition is not read-only as far as this test goes.
    return DataRow >= 0 && DataRow < FRows.Count() && FRows.Items(DataRow)->ReadOnly();
}

void TvlDBGridH::LineExit()
{
    if (OnRowExit)
        OnRowExit();
}

void TvlDBGridH::LineEnter()
{
    if (OnRowEnter)
        OnRowEnter();
}

void TvlDBGridH::SelectAfterLineMove(bool)
{
    // Unlike the row grid, the current record is selected whatever Ctrl says.
    if (DataSet() && DataSet()->recNo() >= 0)
        FBookmarks.SetCurrentRowSelected(true);
}

void TvlDBGridH::SetDefaultColWidth(int Value)
{
    if (Value <= 0)
        return;
    FDefaultColWidth = Value;
    const bool was = FInLayout;
    // Changing the default size resizes the sections, and their signals would come back through
    // OnSectionResized. The former flag is restored, not cleared, in case a layout is already
    // under way.
    FInLayout = true;
    FIndicatorHeader->setDefaultSectionSize(Value);
    FInLayout = was;
}

int TvlDBGridH::GetColWidth(int ACol) const
{
    // ACol counts the title column. With an offset of 1, column 0 is the title and column 3 is
    // record column 2; without a title column the width reported for it is 0.
    if (ACol < FTitleOffset)
        return FTitleOffset ? verticalHeader()->width() : 0;
    return columnWidth(ACol - FTitleOffset);
}

void TvlDBGridH::LayoutChanged()
{
    // The steps below can trigger further layout requests and resize signals; the flag makes those
    // return at once instead of recursing.
    if (FInLayout)
        return;
    FInLayout = true;
    LayOutFieldLines(FRows);
    const QFontMetrics fm(font());
    // Text height plus 3 pixels, and one more for the grid line if lines are on: a height of 14
    // gives 18 with lines and 17 without.
    FDefaultRowHeight = fm.boundingRect(QStringLiteral("Wg")).height() + 3 + ((FOptions & dgRowLines) ? 1 : 0);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    FIndicatorHeader->setVisible(FIndicatorOffset > 0);
    FIndicatorHeader->setFixedHeight(QFontMetrics(FTitleFont).boundingRect(QStringLiteral("Wg")).height() + 4);
    verticalHeader()->setVisible(FTitleOffset > 0);
    verticalHeader()->setFont(FTitleFont);
    // Both limits are needed, because definitions and model rows can differ in number. The
    // definition is addressed by data row, the section by model row.
    for (int i = 0; i < FRows.Count() && i < FProxy->rowCount(); ++i)
        setRowHidden(ModelLine(i), !FRows.Items(i)->Showing());
    FIndicatorHeader->setDefaultSectionSize(FDefaultColWidth);
    UpdateTitleWidth();
    FInLayout = false;
    RepaintAll();
}

void TvlDBGridH::UpdateTitleWidth()
{
    // The title column is at least 64 pixels and as wide as the longest caption plus 4.
    const QFontMetrics fm(FTitleFont);
    int width = MinTitleWidth;
    // Hidden rows are measured too, so showing or hiding a row does not alter the title width.
    for (int i = 0; i < FRows.Count(); ++i)
        width = std::max(width, fm.horizontalAdvance(VisibleControls(FRows.Items(i)->Title()->Caption())) + 4);
    verticalHeader()->setFixedWidth(width);
}

void TvlDBGridH::OnSectionResized(int Section, int, int NewSize)
{
    // Sizes set by the grid itself arrive with FInLayout raised and are ignored; only a resize
    // from outside is taken as the new common width.
    if (FInLayout || !DataSet())
        return;
    (void)Section;
    // Every record column has one width: the one the user gave the column he resized.
    if (NewSize != FDefaultColWidth)
        SetDefaultColWidth(NewSize);
    // An open editor keeps the geometry of the old cell, so it is closed and opened again at the
    // new width.
    if ((FOptions & dgAlwaysShowEditor) && state() == EditingState) {
        HideEditor();
        ShowEditor();
    }
}

void TvlDBGridH::RepaintRow(int DataRow)
{
    // This also catches the -1 of a row not found in its collection.
    if (DataRow < 0 || DataRow >= FProxy->rowCount())
        return;
    const int y = rowViewportPosition(ModelLine(DataRow));
    viewport()->update(QRect(0, y, viewport()->width(), rowHeight(ModelLine(DataRow))));
}

// --- current cell -----------------------------------------------------------------------------

int TvlDBGridH::RecordCount() const
{
    return FProxy->columnCount();
}

int TvlDBGridH::Col() const
{
    // Without a current cell, Col and Row both answer with the first data cell, so callers get a
    // usable position.
    return currentIndex().isValid() ? currentIndex().column() + FTitleOffset : FTitleOffset;
}

int TvlDBGridH::Row() const
{
    return currentIndex().isValid() ? DataLineOf(currentIndex().row()) + FIndicatorOffset : FIndicatorOffset;
}

int TvlDBGridH::SelectedIndex() const
{
    return RawToDataRow(Row());
}

void TvlDBGridH::SetSelectedIndex(int Value)
{
    MoveRow(Value + FIndicatorOffset, 0);
}

int TvlDBGridH::SelectedField() const
{
    const int i = SelectedIndex();
    if (!DataSet() || i < 0 || i >= FRows.Count())
        return -1;
    return FDataLink.Fields(i);
}

QRect TvlDBGridH::GetCellRect(int ACol, int ARow) const
{
    const int record = ACol - FTitleOffset;
    const int dataRow = RawToDataRow(ARow);
    // Title and indicator cells fall out here as negative numbers and give an empty rectangle.
    if (record < 0 || dataRow < 0 || record >= FProxy->columnCount() || dataRow >= FProxy->rowCount())
        return QRect();
    // visualRect counts from the viewport, the result from the grid widget. With the viewport at
    // 64, 20, a cell at 100, 0 is returned at 164, 20.
    return visualRect(FProxy->index(ModelLine(dataRow), record)).translated(viewport()->geometry().topLeft());
}

// --- editing ----------------------------------------------------------------------------------

// --- moves ------------------------------------------------------------------------------------

int TvlDBGridH::VisibleColCount() const
{
    // Only whole columns count: 500 pixels at 96 each make 5. The result is at least 1, so a page
    // move still advances in a very narrow grid, and the inner limit prevents a division by zero.
    return std::max(1, viewport()->width() / std::max(1, FDefaultColWidth));
}

qsizetype TvlDBGridH::LeftCol() const
{
    // columnAt gives -1 when there are no columns, which becomes 0.
    return std::max(0, columnAt(0));
}

qsizetype TvlDBGridH::RightCol() const
{
    const int c = columnAt(viewport()->width() - 1);
    // No column at the right edge means the records end before it, so the last record is the
    // rightmost.
    return c < 0 ? RecordCount() - 1 : c;
}

bool TvlDBGridH::OrientedKeyDown(int Key, bool Ctrl)
{
    // A raw row number: with 8 fields and an indicator offset of 1, the last row is 8.
    const int lastRow = FProxy->rowCount() - 1 + FIndicatorOffset;
    // With Ctrl, left and right go to the edges of the shown columns, not to the ends of the data
    // set, while up and down go to the first and last field row.
    if (Ctrl) {
        switch (Key) {
        case Qt::Key_Left:
            MoveToRecord(LeftCol());
            return true;
        case Qt::Key_Right:
            MoveToRecord(RightCol());
            return true;
        case Qt::Key_Up:
            MoveRow(FIndicatorOffset, 1);
            return true;
        case Qt::Key_Down:
            MoveRow(lastRow, -1);
            return true;
        default:
            return false;
        }
    }
    switch (Key) {
    case Qt::Key_Left:
        MoveRecord(-1, true);
        return true;
    case Qt::Key_Right:
        NextRecordOrAppend();
        return true;
    case Qt::Key_Up:
        MoveAlongFields(-1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveAlongFields(1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Pages run across records, since those lie side by side here, and a page is as many
        // records as fit in the view.
        MovePage(Key == Qt::Key_PageDown ? 1 : -1, VisibleColCount());
        return true;
    default:
        return false;
    }
}

void TvlDBGridH::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (Button == Qt::RightButton && FBookmarks.Count() > 0 && Y < FIndicatorOffset + RecordMenuZone)
        return;
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    const int titleWidth = FTitleOffset ? verticalHeader()->width() : 0;
    const int indicatorHeight = FIndicatorOffset ? FIndicatorHeader->height() : 0;
    // -1 means beyond the cells, while 0 is the title column or the indicator row if there is one.
    int cellCol = -1;
    int cellRow = -1;
    // X includes the title column, columnAt does not. With a title of 64, unscrolled columns of 96
    // and an offset of 1, X 170 becomes 106, which is column 1 and so cellCol 2.
    if (X < titleWidth)
        cellCol = 0;
    else if (const int c = columnAt(X - titleWidth); c >= 0)
        cellCol = c + FTitleOffset;
    if (Y < indicatorHeight)
        cellRow = 0;
    else if (const int r = rowAt(Y - indicatorHeight); r >= 0)
        cellRow = DataLineOf(r) + FIndicatorOffset;
    // A press that misses in one direction only still goes on, with -1 for the missing part.
    if (cellCol < 0 && cellRow < 0)
        return;
    if (cellCol >= 0 && cellCol < FTitleOffset)
        return;  // the title column belongs to its header
    // The record is passed without the title offset, but the row keeps its indicator offset; the
    // last argument tells whether the press was on the indicator row.
    PressCell(Button, cellCol >= FTitleOffset ? cellCol - FTitleOffset : -1, cellRow,
              cellRow >= 0 && cellRow < FIndicatorOffset);
}

bool TvlDBGridH::eventFilter(QObject* Watched, QEvent* e)
{
    const bool onCells = Watched == viewport();
    const bool onIndicator = FIndicatorHeader && Watched == FIndicatorHeader->viewport();
    if ((onCells || onIndicator) && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        // The indicator row's column edges are for resizing the record columns.
        if (onIndicator && FIndicatorHeader->cursor().shape() == Qt::SplitHCursor)
            return QTableView::eventFilter(Watched, e);
        // Cells and indicator have different viewports. Mapping to the grid and taking off the
        // frame gives MouseDown one origin, the top left corner inside the frame, for both.
        const QPoint p = static_cast<QWidget*>(Watched)->mapTo(this, me->position().toPoint())
            - QPoint(frameWidth(), frameWidth());
        MouseDown(me->button(), me->modifiers(), p.x(), p.y());
        // Only a left press on the cells arms a click. Returning true keeps the table view's own
        // press handling from changing the current cell or selection as well.
        FPressed = onCells && me->button() == Qt::LeftButton;
        return true;
    }
    if (onCells && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        // The click is reported for the current field row, which the press has set, and not for
        // whatever lies under the pointer at release.
        const int field = SelectedIndex();
        // A release inside the open cell editor belongs to the editor, not to a cell click.
        const TDBGridInplaceEdit* editor = InplaceEditor();
        const bool inEditor = editor && editor->isVisible()
            && editor->geometry().contains(me->position().toPoint());
        if (FPressed && !inEditor && me->button() == Qt::LeftButton && OnCellClick && field >= 0 && field < FRows.Count())
            OnCellClick(FRows.Items(field));
        FPressed = false;
        return true;
    }
    if (Watched == verticalHeader()->viewport()
        && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
        auto* me = static_cast<QMouseEvent*>(e);
        const int section = DataLineOf(verticalHeader()->logicalIndexAt(me->position().toPoint()));
        if (me->button() == Qt::LeftButton) {
            if (e->type() == QEvent::MouseButtonPress) {
                FTitlePressed = section;
            } else {
                // A title click needs press and release on the same title; the test for 0 or more
                // keeps two misses, both -1, from matching. The event then goes on to the header,
                // which still needs it for dragging sections.
                if (OnTitleClick && section >= 0 && section == FTitlePressed && section < FRows.Count())
                    OnTitleClick(FRows.Items(section));
                FTitlePressed = -1;
            }
        }
    }
    return QTableView::eventFilter(Watched, e);
}

// --- scrolling --------------------------------------------------------------------------------

// The horizontal scroll bar moves the current record, as the data link scrolls its records:
// a line to the record just outside the shown columns, a page by the shown columns, the thumb
// to the record at its position. The view then scrolls only as far as the record needs.
void TvlDBGridH::OnRecordScroll(int Action)
{
    db::DataSet* ds = DataSet();
    if (!ds || ds->recNo() < 0)
        return;
    // The signal comes when the bar has adjusted its slider position but not yet its value, so the
    // step can still be replaced at the end.
    QScrollBar* bar = horizontalScrollBar();
    qsizetype target = ds->recNo();
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd:
        // With records 10 to 14 shown, a step forward goes to 15 and a step back to 9, wherever
        // the current record is.
        target = RightCol() + 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        target = LeftCol() - 1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        // A page counts from the current record, not from the edge of the view: from record 20
        // with 5 columns it goes to 25.
        target = ds->recNo() + VisibleColCount();
        break;
    case QAbstractSlider::SliderPageStepSub:
        target = ds->recNo() - VisibleColCount();
        break;
    case QAbstractSlider::SliderToMinimum:
        target = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        target = RecordCount() - 1;
        break;
    case QAbstractSlider::SliderMove:
        // The thumb scrolls the view itself; the record at its position becomes current.
        target = bar->sliderPosition();
        break;
    default:
        return;
    }
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
    // A step back from record 0 gives -1 and is raised to 0. The upper end is not limited here.
    RunAction([&] { MoveToRecord(std::max<qsizetype>(0, target)); });
    // The view is where the record put it; the bar must not add its own step afterwards.
    if (Action != QAbstractSlider::SliderMove)
        bar->setSliderPosition(bar->value());
}

void TvlDBGridH::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    // Accepted even if nothing moves, so the wheel does not go on to scroll a parent widget. A
    // purely sideways turn has no vertical delta and is dropped.
    e->accept();
    if (dy == 0 || !DataSet())
        return;
    // The wheel moves the current cell within its record column, one field row a notch.
    const int step = dy < 0 ? 1 : -1;
    RunAction([&] { MoveRow(Row() + step, step); });
}

// --- clipboard --------------------------------------------------------------------------------

TGridCopyRange TvlDBGridH::CopyRange() const
{
    return FieldLinesCopyRange(FRows);
}
