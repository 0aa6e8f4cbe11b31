#include "ui/vldbgridh.h"

#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "ui/vlgridcopy.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTransposeProxyModel>

#include <algorithm>

bool G_bGridHWholeColumns = false;

// --- rows -------------------------------------------------------------------------------------

TvlDBGridH* TRow::Grid() const
{
    return FCollection->Grid();
}

int TRow::Index() const
{
    return FCollection->IndexOf(this);
}

int TRow::Field() const
{
    const TvlDBGridH* g = Grid();
    if (!g || !g->DataSet())
        return -1;
    return g->DataSet()->fieldIndex(FFieldName);
}

void TRow::SetFieldName(const QString& Value)
{
    FFieldName = Value;
    if (Grid())
        Grid()->LayoutChanged();
}

void TRow::Changed()
{
    if (TvlDBGridH* g = Grid())
        g->RepaintRow(Index());
}

QColor TRow::Color() const
{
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
    FVisible = Value;
    if (Grid())
        Grid()->LayoutChanged();
}

QString TRowTitle::DefaultCaption() const
{
    const TvlDBGridH* g = FRow->Grid();
    const int field = FRow->Field();
    if (g && field >= 0)
        return g->DataSet()->field(field).name;
    return FRow->FieldName();
}

QString TRowTitle::Caption() const
{
    return FCaptionAssigned ? FCaption : DefaultCaption();
}

void TRowTitle::SetCaption(const QString& Value)
{
    FCaption = Value;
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

int TDBGridRows::IndexOf(const TRow* Row) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == Row)
            return int(i);
    }
    return -1;
}

TRow* TDBGridRows::Add()
{
    FItems.push_back(std::make_unique<TRow>(this));
    return FItems.back().get();
}

TRow* TDBGridRows::AddDefault()
{
    TRow* r = Add();
    r->FStored = false;
    return r;
}

void TDBGridRows::Clear()
{
    FItems.clear();
}

TDBGridColumnsState TDBGridRows::State() const
{
    return !FItems.empty() && FItems.front()->Stored() ? csCustomized : csDefault;
}

void TDBGridRows::SetState(TDBGridColumnsState Value)
{
    if (Value == State())
        return;
    if (Value == csDefault)
        RestoreDefaults();
    else
        RebuildRows();
}

void TDBGridRows::RebuildRows()
{
    Clear();
    if (FGrid && FGrid->DataSet()) {
        for (const db::Field& f : FGrid->DataSet()->fields())
            Add()->FFieldName = f.name;
    }
    if (FGrid)
        FGrid->LayoutChanged();
}

void TDBGridRows::RestoreDefaults()
{
    Clear();
    if (FGrid)
        FGrid->LayoutChanged();
}

// --- painting ---------------------------------------------------------------------------------

// The indicator row: the current and selected records' images, arrows pointing down.
class TvlIndicatorRow : public QHeaderView {
public:
    explicit TvlIndicatorRow(TvlDBGridH* Grid) : QHeaderView(Qt::Horizontal, Grid), FGrid(Grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(8);
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override
    {
        p->save();
        p->fillRect(rect, palette().button());
        p->setPen(palette().mid().color());
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        const int image = FGrid->IndicatorImage(logicalIndex);
        if (image >= 0) {
            const QPixmap& pm = FGrid->Indicator(image);
            p->drawPixmap(rect.left() + 2 - 1, rect.top() + (rect.height() - pm.height()) / 2, pm);
        }
        p->restore();
    }

private:
    TvlDBGridH* FGrid;
};

static void MakeIndicatorsH(QPixmap* Images)
{
    const QSize size(11, 8);
    for (int i = 0; i < 5; ++i) {
        Images[i] = QPixmap(size);
        Images[i].fill(Qt::transparent);
        QPainter p(&Images[i]);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        switch (i) {
        case 0:
        case 4: {
            const QPoint tri[3] = {QPoint(1, 1), QPoint(5, 5), QPoint(9, 1)};
            p.drawPolygon(tri, 3);
            if (i == 4)
                p.drawRect(4, 6, 2, 1);
            break;
        }
        case 1:
            p.drawLine(1, 2, 1, 6);
            p.drawLine(1, 4, 9, 4);
            p.drawLine(9, 2, 9, 6);
            break;
        case 2:
            p.drawLine(2, 4, 8, 4);
            p.drawLine(5, 1, 5, 7);
            p.drawLine(3, 2, 7, 6);
            p.drawLine(3, 6, 7, 2);
            break;
        case 3:
            p.drawEllipse(QRect(3, 2, 4, 4));
            break;
        }
    }
}

static QString CellDisplayText(const QModelIndex& index)
{
    const QVariant v = index.data(Qt::DisplayRole);
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QByteArray:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

// Model rows are fields and columns records (the proxy's view of the data set).
class TvlDBGridHDelegate : public QStyledItemDelegate {
public:
    explicit TvlDBGridHDelegate(TvlDBGridH* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const bool current = index == FGrid->currentIndex();
        TRow* row = index.row() < FGrid->Rows()->Count() ? FGrid->Rows()->Items(index.row()) : nullptr;
        QColor back = row ? row->Color() : opt.palette.color(QPalette::Base);
        QColor text = opt.palette.color(QPalette::Text);
        if (FGrid->HighlightCell(index.row(), index.column(), current)) {
            back = opt.palette.color(QPalette::Normal, QPalette::Highlight);
            text = opt.palette.color(QPalette::Normal, QPalette::HighlightedText);
        }
        p->fillRect(opt.rect, back);
        const QRect r = opt.rect.adjusted(2, 0, -2, 0);
        p->setPen(text);
        p->setFont(row ? row->Font() : opt.font);
        p->drawText(r, int((row ? row->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter) | Qt::TextSingleLine,
                    CellDisplayText(index));
        if (FGrid->OnDrawRowCell)
            FGrid->OnDrawRowCell(p, opt.rect, index.row(), row, opt);
        if (current && FGrid->hasFocus()) {
            p->setPen(QPen(text, 1, Qt::DotLine));
            p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new TDBGridInplaceEdit(FGrid, parent);
        if (index.row() < FGrid->Rows()->Count()) {
            const TRow* row = FGrid->Rows()->Items(index.row());
            e->setFont(row->Font());
            if (row->ButtonStyle() == cbsAuto)
                e->SetPickList(row->PickList(), row->DropDownRows());
        }
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(CellDisplayText(index));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString s = static_cast<QLineEdit*>(editor)->text();
        if (s == CellDisplayText(index))
            return;
        model->setData(index, s, Qt::EditRole);
        FGrid->DataLink()->Modified();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            switch (ke->key()) {
            case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
            case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape:
                if (ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier))
                    break;
                if (ke->key() == Qt::Key_Escape) {
                    emit closeEditor(editor, NoHint);
                } else {
                    emit commitData(editor);
                    emit closeEditor(editor, NoHint);
                }
                {
                    QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text());
                    QCoreApplication::sendEvent(FGrid, &copy);
                }
                return true;
            default:
                break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TvlDBGridH* FGrid;
};

class TvlDBGridHModel : public db::DataSetModel {
public:
    using db::DataSetModel::DataSetModel;
    bool submit() override { return true; }
};

// --- grid -------------------------------------------------------------------------------------

TvlDBGridH::TvlDBGridH(QWidget* parent)
    : QTableView(parent),
      FBookmarks(&FDataLink, [this](int) { RepaintAll(); })
{
    static const bool registered = [] {
        RegisterControlOptionApplier([](QWidget* w) {
            auto* grid = qobject_cast<TvlDBGridH*>(w);
            if (grid) {
                grid->setFont(StoredFont(G_Option.DataFontName, G_Option.DataFontSize, true));
                const QFontMetrics fm(grid->font());
                grid->SetDefaultColWidth(fm.horizontalAdvance(QString(std::max(1, G_Option.DataColWidthH), QLatin1Char('A'))));
            }
            return grid != nullptr;
        });
        return true;
    }();
    (void)registered;

    MakeIndicatorsH(FIndicators);
    FModel = new TvlDBGridHModel(this);
    FProxy = new QTransposeProxyModel(this);
    FProxy->setSourceModel(FModel);
    setModel(FProxy);
    FIndicatorRow = new TvlIndicatorRow(this);
    setHorizontalHeader(FIndicatorRow);
    FDelegate = new TvlDBGridHDelegate(this);
    setItemDelegate(FDelegate);
    setSelectionMode(NoSelection);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(ScrollPerItem);
    setVerticalScrollMode(ScrollPerPixel);
    setEditTriggers(AnyKeyPressed | EditKeyPressed);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FIndicatorRow->setSectionResizeMode(QHeaderView::Interactive);
    FIndicatorRow->setDefaultSectionSize(FDefaultColWidth);
    FTitleFont = font();
    viewport()->installEventFilter(this);
    FIndicatorRow->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    connect(FIndicatorRow, &QHeaderView::sectionResized, this, &TvlDBGridH::OnSectionResized);
    connect(FModel, &db::DataSetModel::errorOccurred, this,
            [this](const db::DatabaseError& e) { ShowError(e.message()); });
    LayoutChanged();
}

TvlDBGridH::~TvlDBGridH() = default;

void TvlDBGridH::SetDataSet(db::DataSet* DataSet)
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
        connect(DataSet, &db::DataSet::stateChanged, this, [this] { FIndicatorRow->viewport()->update(); });
        connect(DataSet, &QObject::destroyed, this, [this] { SetDataSet(nullptr); });
    }
    LinkActive(DataSet != nullptr);
}

void TvlDBGridH::LinkActive(bool Value)
{
    HideEditor();
    FBookmarks.LinkActive(Value);
    FSelecting = false;
    LayoutChanged();
    if (Value && DataSet()->recNo() < 0 && !DataSet()->isEmpty())
        DataSet()->first();
    SyncCurrent();
}

void TvlDBGridH::SetOptions(TDBGridOptions Value)
{
    if (Value & dgRowSelect)
        Value &= ~(dgEditing | dgAlwaysShowEditor);
    const TDBGridOptions old = FOptions;
    FOptions = Value;
    if ((old & dgMultiSelect) && !(Value & dgMultiSelect))
        FBookmarks.Clear();
    setShowGrid(Value & (dgColLines | dgRowLines));
    FIndicatorRow->setSectionResizeMode((Value & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (old != Value)
        LayoutChanged();
}

void TvlDBGridH::SetTitleFont(const QFont& Value)
{
    FTitleFont = Value;
    LayoutChanged();
}

void TvlDBGridH::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange && !FInLayout) {
        FTitleFont = font();
        LayoutChanged();
    }
}

void TvlDBGridH::SetDefaultColWidth(int Value)
{
    if (Value <= 0)
        return;
    FDefaultColWidth = Value;
    const bool was = FInLayout;
    FInLayout = true;
    FIndicatorRow->setDefaultSectionSize(Value);
    FInLayout = was;
}

int TvlDBGridH::GetColWidth(int ACol) const
{
    if (ACol < FTitleOffset)
        return FTitleOffset ? verticalHeader()->width() : 0;
    return columnWidth(ACol - FTitleOffset);
}

void TvlDBGridH::LayoutChanged()
{
    if (FInLayout)
        return;
    FInLayout = true;
    FIndicatorOffset = (FOptions & dgIndicator) ? 1 : 0;
    FTitleOffset = (FOptions & dgTitles) ? 1 : 0;
    FDataLink.ClearMapping();
    db::DataSet* ds = DataSet();
    if (FRows.State() == csDefault) {
        FRows.Clear();
        if (ds) {
            for (const db::Field& f : ds->fields())
                FRows.AddDefault()->FFieldName = f.name;
        }
    }
    if (ds) {
        FDataLink.SetSparseMap(FRows.State() == csCustomized);
        for (int i = 0; i < FRows.Count(); ++i)
            FDataLink.AddMapping(FRows.Items(i)->FieldName());
    }
    const QFontMetrics fm(font());
    FDefaultRowHeight = fm.boundingRect(QStringLiteral("Wg")).height() + 3 + ((FOptions & dgRowLines) ? 1 : 0);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    FIndicatorRow->setVisible(FIndicatorOffset > 0);
    FIndicatorRow->setFixedHeight(QFontMetrics(FTitleFont).boundingRect(QStringLiteral("Wg")).height() + 4);
    verticalHeader()->setVisible(FTitleOffset > 0);
    verticalHeader()->setFont(FTitleFont);
    for (int i = 0; i < FRows.Count() && i < FProxy->rowCount(); ++i)
        setRowHidden(i, !FRows.Items(i)->Showing());
    FIndicatorRow->setDefaultSectionSize(FDefaultColWidth);
    UpdateTitleWidth();
    FInLayout = false;
    RepaintAll();
}

void TvlDBGridH::UpdateTitleWidth()
{
    // The title column is at least 64 pixels and as wide as the longest caption plus 4.
    const QFontMetrics fm(FTitleFont);
    int width = MinTitleWidth;
    for (int i = 0; i < FRows.Count(); ++i)
        width = std::max(width, fm.horizontalAdvance(FRows.Items(i)->Title()->Caption()) + 4);
    verticalHeader()->setFixedWidth(width);
}

void TvlDBGridH::OnSectionResized(int Section, int, int NewSize)
{
    if (FInLayout || !DataSet())
        return;
    (void)Section;
    // Every record column has one width: the one the user gave the column he resized.
    if (NewSize != FDefaultColWidth)
        SetDefaultColWidth(NewSize);
    if ((FOptions & dgAlwaysShowEditor) && state() == EditingState) {
        HideEditor();
        ShowEditor();
    }
}

void TvlDBGridH::RepaintRow(int DataRow)
{
    if (DataRow < 0 || DataRow >= FProxy->rowCount())
        return;
    const int y = rowViewportPosition(DataRow);
    viewport()->update(QRect(0, y, viewport()->width(), rowHeight(DataRow)));
}

void TvlDBGridH::RepaintAll()
{
    viewport()->update();
    if (FIndicatorRow)
        FIndicatorRow->viewport()->update();
}

// --- current cell -----------------------------------------------------------------------------

int TvlDBGridH::RecordCount() const
{
    return FProxy->columnCount();
}

int TvlDBGridH::Col() const
{
    return currentIndex().isValid() ? currentIndex().column() + FTitleOffset : FTitleOffset;
}

int TvlDBGridH::Row() const
{
    return currentIndex().isValid() ? currentIndex().row() + FIndicatorOffset : FIndicatorOffset;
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
    if (record < 0 || dataRow < 0 || record >= FProxy->columnCount() || dataRow >= FProxy->rowCount())
        return QRect();
    return visualRect(FProxy->index(dataRow, record)).translated(viewport()->geometry().topLeft());
}

void TvlDBGridH::SetCurrentCell(qsizetype Record, int DataRow)
{
    if (Record < 0 || DataRow < 0 || Record >= FProxy->columnCount() || DataRow >= FProxy->rowCount())
        return;
    const QModelIndex index = FProxy->index(DataRow, int(Record));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

void TvlDBGridH::SyncCurrent()
{
    if (FControlsDisabled)
        return;
    const db::DataSet* ds = DataSet();
    if (ds && ds->state() == db::DataSet::State::Browse)
        FDataLink.ClearModified();
    if (!ds || ds->recNo() < 0) {
        RepaintAll();
        return;
    }
    const int row = currentIndex().isValid() ? currentIndex().row() : std::max(0, FRowStart);
    SetCurrentCell(ds->recNo(), std::min(row, FProxy->rowCount() - 1));
    RepaintAll();
}

int TvlDBGridH::IndicatorImage(qsizetype Record) const
{
    const db::DataSet* ds = DataSet();
    if (!ds)
        return -1;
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

bool TvlDBGridH::HighlightCell(int DataRow, qsizetype Record, bool IsCurrentCell) const
{
    const bool marked = ((FOptions & dgMultiSelect) && DataSet() && FBookmarks.RowSelected(Record))
        || (IsCurrentCell && ((FOptions & dgAlwaysShowSelection) || hasFocus()));
    if (!marked)
        return false;
    return G_bGridHWholeColumns || (DataRow >= std::min(FRowStart, FRowEnd) && DataRow <= std::max(FRowStart, FRowEnd));
}

// --- editing ----------------------------------------------------------------------------------

bool TvlDBGridH::CanEditModify(const QModelIndex& Index) const
{
    const db::DataSet* ds = DataSet();
    if (FReadOnly || !(FOptions & dgEditing) || !ds || !ds->canModify() || !Index.isValid())
        return false;
    if (Index.row() >= FRows.Count() || FRows.Items(Index.row())->ReadOnly())
        return false;
    const int field = FDataLink.Fields(Index.row());
    if (field < 0 || ds->field(field).readOnly)
        return false;
    return ds->field(field).kind != db::Field::Kind::Bytes;
}

bool TvlDBGridH::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger != AllEditTriggers && trigger != EditKeyPressed && trigger != AnyKeyPressed
        && trigger != DoubleClicked)
        return QTableView::edit(index, trigger, event);
    if (!CanEditModify(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

void TvlDBGridH::ShowEditor()
{
    const QModelIndex index = currentIndex();
    if (state() != EditingState && CanEditModify(index))
        QTableView::edit(index, AllEditTriggers, nullptr);
}

void TvlDBGridH::WriteEditText()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        FDelegate->setModelData(editor, FProxy, currentIndex());
}

void TvlDBGridH::HideEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus();
}

TDBGridInplaceEdit* TvlDBGridH::InplaceEditor() const
{
    if (state() != EditingState)
        return nullptr;
    return qobject_cast<TDBGridInplaceEdit*>(indexWidget(currentIndex()));
}

void TvlDBGridH::GridHandOver(const QString& Text, int Key, Qt::KeyboardModifiers Shift)
{
    if (QWidget* editor = indexWidget(currentIndex())) {
        static_cast<QLineEdit*>(editor)->setText(Text);
        WriteEditText();
    }
    HideEditor();
    QKeyEvent key(QEvent::KeyPress, Key, Shift);
    QCoreApplication::sendEvent(this, &key);
}

// --- moves ------------------------------------------------------------------------------------

void TvlDBGridH::RunAction(const std::function<void()>& Action)
{
    FDataLink.BeginAction();
    try {
        Action();
    } catch (const db::DatabaseError& e) {
        ShowError(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    try {
        FDataLink.EndAction();
    } catch (const db::DatabaseError& e) {
        ShowError(e.message());
    }
    RepaintAll();
}

void TvlDBGridH::ShowError(const QString& Text)
{
    if (OnError)
        OnError(Text);
    else
        MsgBox(Text, MB_ICONERROR);
}

void TvlDBGridH::MoveRow(int RawRow, int Direction)
{
    WriteEditText();
    const int last = FProxy->rowCount() - 1 + FIndicatorOffset;
    RawRow = std::clamp(RawRow, FIndicatorOffset, std::max(FIndicatorOffset, last));
    if (Direction != 0) {
        while (RawRow >= FIndicatorOffset && RawRow <= last && isRowHidden(RawToDataRow(RawRow)))
            RawRow += Direction;
        if (RawRow < FIndicatorOffset || RawRow > last)
            return;
    }
    if (RawRow != Row()) {
        // The handler may move the grid itself; then its move stands and this one is dropped.
        if (!FInRowExit) {
            FInRowExit = true;
            const int before = Row();
            try {
                if (OnRowExit)
                    OnRowExit();
            } catch (...) {
                FInRowExit = false;
                throw;
            }
            FInRowExit = false;
            if (Row() != before)
                return;
        }
        HideEditor();
        const db::DataSet* ds = DataSet();
        SetCurrentCell(ds && ds->recNo() >= 0 ? ds->recNo() : 0, RawToDataRow(RawRow));
        if (OnRowEnter)
            OnRowEnter();
    }
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const int dataRow = RawToDataRow(Row());
    if ((mods & Qt::ShiftModifier) && !FTabDown) {
        FRowEnd = dataRow;
    } else {
        FRowStart = dataRow;
        FRowEnd = dataRow;
    }
    // Unlike the row grid, the current record is selected whatever Ctrl says.
    if (DataSet() && DataSet()->recNo() >= 0)
        FBookmarks.SetCurrentRowSelected(true);
    G_bGridHWholeColumns = mods & Qt::ControlModifier;
    RepaintAll();
}

void TvlDBGridH::MoveToRecord(qsizetype Record)
{
    db::DataSet* ds = DataSet();
    if (!ds)
        return;
    while (Record >= ds->recordCount() && ds->canFetchMore())
        ds->fetchMore(std::max<qsizetype>(Record - ds->recordCount() + 1, FModel->fetchBlockSize()));
    ds->setRecNo(Record);
    SyncCurrent();
}

void TvlDBGridH::ClearSelection()
{
    FBookmarks.Clear();
    FSelecting = false;
}

void TvlDBGridH::MoveRecord(int Distance, bool WithSelection)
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
            FSelectionAnchor = ds->bookmark();
            FBookmarks.SetCurrentRowSelected(true);
            FSelecting = true;
            step();
            FBookmarks.SetCurrentRowSelected(true);
            return;
        }
        const int c = db::DataSet::compareBookmarks(ds->bookmark(), FSelectionAnchor);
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

bool TvlDBGridH::CanAppend() const
{
    const db::DataSet* ds = DataSet();
    return ds && ds->canModify() && !FReadOnly && (FOptions & dgEditing);
}

int TvlDBGridH::VisibleColCount() const
{
    return std::max(1, viewport()->width() / std::max(1, FDefaultColWidth));
}

qsizetype TvlDBGridH::LeftCol() const
{
    return std::max(0, columnAt(0));
}

qsizetype TvlDBGridH::RightCol() const
{
    const int c = columnAt(viewport()->width() - 1);
    return c < 0 ? RecordCount() - 1 : c;
}

bool TvlDBGridH::TabMove(bool Forward)
{
    db::DataSet* ds = DataSet();
    const int rows = FProxy->rowCount();
    if (rows == 0)
        return false;
    const int start = SelectedIndex();
    const qsizetype startRecord = ds->recNo();
    int row = start;
    for (;;) {
        row += Forward ? 1 : -1;
        if (row >= rows) {
            if (ds->recNo() + 1 >= ds->recordCount() && !ds->canFetchMore())
                return false;
            ClearSelection();
            ds->next();
            SyncCurrent();
            row = 0;
        } else if (row < 0) {
            if (ds->recNo() <= 0)
                return false;
            ClearSelection();
            ds->prior();
            SyncCurrent();
            row = rows - 1;
        }
        if (row == start && ds->recNo() == startRecord)
            return false;
        if (!isRowHidden(row)) {
            MoveRow(row + FIndicatorOffset, 0);
            return true;
        }
    }
}

void TvlDBGridH::DeleteRecords()
{
    db::DataSet* ds = DataSet();
    if (FReadOnly || !ds || ds->recNo() < 0 || !ds->canModify())
        return;
    if (!ConfirmDeleteRecords(FOptions, FBookmarks.Count()))
        return;
    HideEditor();
    if (FBookmarks.Count() > 0)
        FBookmarks.Delete();
    else
        ds->deleteRecord();
    SyncCurrent();
}

void TvlDBGridH::KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    db::DataSet* ds = DataSet();
    if (!ds)
        return;
    const bool ctrl = Shift & Qt::ControlModifier;
    if (layoutDirection() == Qt::RightToLeft) {
        if (Key == Qt::Key_Left)
            Key = Qt::Key_Right;
        else if (Key == Qt::Key_Right)
            Key = Qt::Key_Left;
    }
    const bool rowSelect = FOptions & dgRowSelect;
    const int lastRow = FProxy->rowCount() - 1 + FIndicatorOffset;
    if (ctrl) {
        switch (Key) {
        case Qt::Key_Up: case Qt::Key_PageUp: case Qt::Key_Down: case Qt::Key_PageDown:
        case Qt::Key_Home: case Qt::Key_End:
            ClearSelection();
            break;
        default:
            break;
        }
        switch (Key) {
        case Qt::Key_Left:
            MoveToRecord(LeftCol());
            break;
        case Qt::Key_Right:
            MoveToRecord(RightCol());
            break;
        case Qt::Key_Up:
            MoveRow(FIndicatorOffset, 1);
            break;
        case Qt::Key_Down:
            MoveRow(lastRow, -1);
            break;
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
    case Qt::Key_Left:
        MoveRecord(-1, true);
        break;
    case Qt::Key_Right:
        MoveRecord(1, true);
        if (ds->eof() && CanAppend()) {
            ClearSelection();
            HideEditor();
            ds->append();
            FDataLink.ClearModified();
            SyncCurrent();
        }
        break;
    case Qt::Key_Up:
        if (rowSelect)
            MoveRecord(-1, false);
        else
            MoveRow(Row() - 1, -1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (rowSelect)
            MoveRecord(1, false);
        else
            MoveRow(Row() + 1, 1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        ClearSelection();
        const qsizetype page = VisibleColCount();
        MoveToRecord(std::max<qsizetype>(0, ds->recNo() + (Key == Qt::Key_PageDown ? page : -page)));
        break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = Key == Qt::Key_Home;
        if (FProxy->rowCount() <= 1 || rowSelect) {
            ClearSelection();
            if (home)
                MoveToRecord(0);
            else {
                ds->last();
                SyncCurrent();
            }
        } else {
            MoveRow(home ? FIndicatorOffset : lastRow, home ? 1 : -1);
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

void TvlDBGridH::keyPressEvent(QKeyEvent* e)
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
        ShowEditor();
        if (TDBGridInplaceEdit* editor = InplaceEditor())
            editor->WMPaste();
        else if (DataSet()->isEmpty() && CanAppend() && IsTabularPaste(QGuiApplication::clipboard()->text()))
            PasteGridText(this, QGuiApplication::clipboard()->text());  // no cell to edit yet
        e->accept();
        return;
    }
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (!ctrl && !e->text().isEmpty() && e->text().at(0).isPrint() && key != Qt::Key_Escape) {
        RunAction([&] {
            if (CanEditModify(currentIndex()))
                QTableView::edit(currentIndex(), AnyKeyPressed, e);
        });
        e->accept();
        return;
    }
    RunAction([&] { KeyDown(key, e->modifiers()); });
    e->accept();
}

bool TvlDBGridH::focusNextPrevChild(bool)
{
    return false;
}

void TvlDBGridH::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (Button == Qt::RightButton && FBookmarks.Count() > 0 && Y < FIndicatorOffset + RecordMenuZone)
        return;
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    const int titleWidth = FTitleOffset ? verticalHeader()->width() : 0;
    const int indicatorHeight = FIndicatorOffset ? FIndicatorRow->height() : 0;
    int cellCol = -1;
    int cellRow = -1;
    if (X < titleWidth)
        cellCol = 0;
    else if (const int c = columnAt(X - titleWidth); c >= 0)
        cellCol = c + FTitleOffset;
    if (Y < indicatorHeight)
        cellRow = 0;
    else if (const int r = rowAt(Y - indicatorHeight); r >= 0)
        cellRow = r + FIndicatorOffset;
    if (cellCol < 0 && cellRow < 0)
        return;
    if (cellCol >= 0 && cellCol < FTitleOffset)
        return;  // the title column belongs to its header
    RunAction([&] {
        db::DataSet* ds = DataSet();
        if (!ds)
            return;
        WriteEditText();
        HideEditor();
        const qsizetype oldRecord = ds->recNo();
        const int oldRow = Row();
        const bool inIndicator = cellRow >= 0 && cellRow < FIndicatorOffset;
        if (cellCol >= FTitleOffset && cellCol - FTitleOffset != oldRecord)
            MoveToRecord(cellCol - FTitleOffset);
        if (cellRow >= FIndicatorOffset)
            MoveRow(cellRow, 0);
        if ((FOptions & dgMultiSelect) && DataSet()) {
            const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
            FSelecting = false;
            if (mods & Qt::ControlModifier) {
                FBookmarks.SetCurrentRowSelected(!FBookmarks.CurrentRowSelected());
            } else {
                FBookmarks.Clear();
                if (mods & Qt::ShiftModifier) {
                    FBookmarks.SelectRange(oldRecord, ds->recNo());
                    FRowEnd = RawToDataRow(Row());
                } else if (inIndicator) {
                    FBookmarks.SetCurrentRowSelected(true);
                }
                G_bGridHWholeColumns = inIndicator;
            }
        }
        if (Button == Qt::LeftButton && cellRow >= FIndicatorOffset && oldRecord == ds->recNo() && oldRow == Row()
            && cellCol - FTitleOffset == oldRecord)
            ShowEditor();
    });
}

bool TvlDBGridH::eventFilter(QObject* Watched, QEvent* e)
{
    const bool onCells = Watched == viewport();
    const bool onIndicator = FIndicatorRow && Watched == FIndicatorRow->viewport();
    if ((onCells || onIndicator) && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        // The indicator row's column edges are for resizing the record columns.
        if (onIndicator && FIndicatorRow->cursor().shape() == Qt::SplitHCursor)
            return QTableView::eventFilter(Watched, e);
        const QPoint p = static_cast<QWidget*>(Watched)->mapTo(this, me->position().toPoint())
            - QPoint(frameWidth(), frameWidth());
        MouseDown(me->button(), me->modifiers(), p.x(), p.y());
        FPressed = onCells && me->button() == Qt::LeftButton;
        return true;
    }
    if (onCells && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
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
        const int section = verticalHeader()->logicalIndexAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton) {
            if (e->type() == QEvent::MouseButtonPress) {
                FTitlePressed = section;
            } else {
                if (OnTitleClick && section >= 0 && section == FTitlePressed && section < FRows.Count())
                    OnTitleClick(FRows.Items(section));
                FTitlePressed = -1;
            }
        }
    }
    return QTableView::eventFilter(Watched, e);
}

void TvlDBGridH::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}

void TvlDBGridH::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
}

void TvlDBGridH::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        RunAction([&] { ShowEditor(); });
    e->accept();
}

// --- clipboard --------------------------------------------------------------------------------

void TvlDBGridH::WMCopy()
{
    db::DataSet* ds = DataSet();
    if (!ds)
        return;
    if (FBookmarks.Count() == 0) {
        const int field = SelectedField();
        if (field >= 0 && ds->recNo() >= 0)
            QGuiApplication::clipboard()->setText(GridFieldText(*ds, ds->recNo(), field));
        return;
    }
    TGridCopyRange range;
    range.Start = FRowStart;
    range.End = FRowEnd;
    range.Whole = G_bGridHWholeColumns;
    range.Visible.assign(size_t(ds->fieldCount()), true);
    for (int i = 0; i < FRows.Count(); ++i) {
        const int field = FRows.Items(i)->Field();
        if (field >= 0 && !FRows.Items(i)->Showing())
            range.Visible[size_t(field)] = false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        QGuiApplication::clipboard()->setText(GridCopyText(*ds, FBookmarks.List(), range));
    } catch (const db::DatabaseError& e) {
        ShowError(e.message());
    }
    QApplication::restoreOverrideCursor();
}

void TvlDBGridH::GridDisableControls()
{
    if (FControlsDisabled)
        return;
    FControlsDisabled = true;
    FModel->setDataSet(nullptr);
}

void TvlDBGridH::GridEnableControls()
{
    if (!FControlsDisabled)
        return;
    FControlsDisabled = false;
    FModel->setDataSet(DataSet());
    LayoutChanged();
    SyncCurrent();
}
