#include "ui/vlchklst.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>

static constexpr int C_WrapperRole = Qt::UserRole + 1;

EListError::EListError(int Index)
    : std::out_of_range(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(Index).toStdString())
{
}

// --- delegate: the two boxes, then the text ---

class TvlCheckListDelegate : public QStyledItemDelegate {
public:
    explicit TvlCheckListDelegate(TvlCheckListBox* List) : QStyledItemDelegate(List), FList(List) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TvlCheckListBoxDataWrapper w = FList->Wrapper(index.row());
        const int cw = FList->CheckWidth();
        const bool enabled = FList->isEnabled();
        QRect cell(option.rect.left(), option.rect.top(), cw, option.rect.height());
        DrawBox(painter, cell, w.FStateL, enabled && !w.FDisabledL);
        cell.translate(cw, 0);
        DrawBox(painter, cell, w.FStateR, enabled && !w.FDisabledR);

        QStyleOptionViewItem text = option;
        text.rect.setLeft(option.rect.left() + 2 * cw);
        if (!enabled || w.FDisabledL) {
            // An unusable privilege reads grayed, selected or not.
            const QColor gray = option.palette.color(QPalette::Disabled, QPalette::Text);
            text.palette.setColor(QPalette::Text, gray);
            text.palette.setColor(QPalette::HighlightedText, gray);
        }
        QStyledItemDelegate::paint(painter, text, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int box = FList->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, FList) + 2;
        const int text = QFontMetrics(option.font).boundingRect(QStringLiteral("Wg漢")).height() + 2;
        size.setHeight(std::max({size.height(), box, text}));
        size.setWidth(size.width() + 2 * FList->CheckWidth());
        return size;
    }

private:
    void DrawBox(QPainter* painter, const QRect& cell, TCheckBoxState state, bool enabled) const
    {
        const QStyle* s = FList->style();
        const int w = s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, FList);
        const int h = s->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, FList);
        QStyleOptionButton box;
        box.rect = QRect(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
        box.palette = FList->palette();
        if (!enabled)
            box.palette.setCurrentColorGroup(QPalette::Disabled);
        box.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        box.state |= state == cbChecked ? QStyle::State_On
            : state == cbGrayed         ? QStyle::State_NoChange
                                        : QStyle::State_Off;
        if (!FList->Flat()) {
            s->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, FList);
            return;
        }
        painter->save();
        painter->setClipRect(box.rect.adjusted(2, 2, -2, -2), Qt::IntersectClip);
        s->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, FList);
        painter->restore();
        painter->save();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(FList->palette().color(QPalette::Dark));
        painter->drawRect(box.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }

    TvlCheckListBox* FList;
};

// --- TvlCheckListBox ---

TvlCheckListBox::TvlCheckListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new TvlCheckListDelegate(this));
    setSelectionMode(SingleSelection);
    setUniformItemSizes(true);
}

int TvlCheckListBox::CheckWidth() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 2;
}

void TvlCheckListBox::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= count())
        throw EListError(Index);
}

TvlCheckListBoxDataWrapper TvlCheckListBox::Wrapper(int Index) const
{
    const QListWidgetItem* it = item(Index);
    if (!it)
        return {};
    const QVariant v = it->data(C_WrapperRole);
    return v.canConvert<TvlCheckListBoxDataWrapper>() ? v.value<TvlCheckListBoxDataWrapper>()
                                                       : TvlCheckListBoxDataWrapper{};
}

// Storing repaints the item's row.
void TvlCheckListBox::SetWrapper(int Index, const TvlCheckListBoxDataWrapper& Value)
{
    if (QListWidgetItem* it = item(Index))
        it->setData(C_WrapperRole, QVariant::fromValue(Value));
}

void TvlCheckListBox::AddItem(const QString& Text, qint32 Data)
{
    auto* it = new QListWidgetItem(Text, this);
    TvlCheckListBoxDataWrapper w;
    w.FData = Data;
    it->setData(C_WrapperRole, QVariant::fromValue(w));
}

qint32 TvlCheckListBox::ItemData(int Index) const
{
    CheckIndex(Index);
    return Wrapper(Index).FData;
}

void TvlCheckListBox::SetItemData(int Index, qint32 Value)
{
    CheckIndex(Index);
    TvlCheckListBoxDataWrapper w = Wrapper(Index);
    w.FData = Value;
    SetWrapper(Index, w);
}

TCheckBoxState TvlCheckListBox::StateL(int Index) const
{
    CheckIndex(Index);
    return Wrapper(Index).FStateL;
}

TCheckBoxState TvlCheckListBox::StateR(int Index) const
{
    CheckIndex(Index);
    return Wrapper(Index).FStateR;
}

void TvlCheckListBox::SetStateL(int Index, TCheckBoxState Value)
{
    CheckIndex(Index);
    TvlCheckListBoxDataWrapper w = Wrapper(Index);
    if (w.FStateL != Value) {
        w.FStateL = Value;
        SetWrapper(Index, w);
    }
}

void TvlCheckListBox::SetStateR(int Index, TCheckBoxState Value)
{
    CheckIndex(Index);
    TvlCheckListBoxDataWrapper w = Wrapper(Index);
    if (w.FStateR != Value) {
        w.FStateR = Value;
        SetWrapper(Index, w);
    }
}

void TvlCheckListBox::SetCheckedL(int Index, bool Value)
{
    if (CheckedL(Index) != Value)
        SetStateL(Index, Value ? cbChecked : cbUnchecked);
}

void TvlCheckListBox::SetCheckedR(int Index, bool Value)
{
    if (CheckedR(Index) != Value)
        SetStateR(Index, Value ? cbChecked : cbUnchecked);
}

bool TvlCheckListBox::ItemEnabledL(int Index) const
{
    CheckIndex(Index);
    return !Wrapper(Index).FDisabledL;
}

bool TvlCheckListBox::ItemEnabledR(int Index) const
{
    CheckIndex(Index);
    return !Wrapper(Index).FDisabledR;
}

void TvlCheckListBox::SetItemEnabledL(int Index, bool Value)
{
    CheckIndex(Index);
    TvlCheckListBoxDataWrapper w = Wrapper(Index);
    if (w.FDisabledL == Value) {
        w.FDisabledL = !Value;
        SetWrapper(Index, w);
    }
}

void TvlCheckListBox::SetItemEnabledR(int Index, bool Value)
{
    CheckIndex(Index);
    TvlCheckListBoxDataWrapper w = Wrapper(Index);
    if (w.FDisabledR == Value) {
        w.FDisabledR = !Value;
        SetWrapper(Index, w);
    }
}

void TvlCheckListBox::SetFlat(bool Value)
{
    if (Value != FFlat) {
        FFlat = Value;
        viewport()->update();
    }
}

TCheckBoxState TvlCheckListBox::NextState(TCheckBoxState State) const
{
    switch (State) {
    case cbUnchecked:
        return FAllowGrayed ? cbGrayed : cbChecked;
    case cbChecked:
        return cbUnchecked;
    case cbGrayed:
        return cbChecked;
    }
    return cbUnchecked;
}

void TvlCheckListBox::ToggleL(int Index)
{
    if (Index < 0 || Index >= count())
        return;
    TvlCheckListBoxDataWrapper w = Wrapper(Index);
    if (w.FDisabledL)
        return;
    w.FStateL = NextState(w.FStateL);
    SetWrapper(Index, w);
    if (OnClickCheckL)
        OnClickCheckL(this);
    // No grant option without the privilege.
    if (w.FStateL == cbUnchecked && w.FStateR != cbUnchecked) {
        w.FStateR = cbUnchecked;
        SetWrapper(Index, w);
        if (OnClickCheckR)
            OnClickCheckR(this);
    }
}

void TvlCheckListBox::ToggleR(int Index)
{
    if (Index < 0 || Index >= count())
        return;
    TvlCheckListBoxDataWrapper w = Wrapper(Index);
    if (w.FDisabledR)
        return;
    const TCheckBoxState next = NextState(w.FStateR);
    const bool needsL = next == cbChecked && w.FStateL != cbChecked;
    // An unusable L is one the window decided the user may not grant; checking R must not
    // grant it behind the window's back.
    if (needsL && w.FDisabledL)
        return;
    w.FStateR = next;
    SetWrapper(Index, w);
    if (OnClickCheckR)
        OnClickCheckR(this);
    if (needsL) {
        w.FStateL = cbChecked;
        SetWrapper(Index, w);
        if (OnClickCheckL)
            OnClickCheckL(this);
    }
}

void TvlCheckListBox::mousePressEvent(QMouseEvent* e)
{
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(e->position().toPoint());
    if (!index.isValid())
        return;
    const int x = e->position().toPoint().x() - visualRect(index).left();
    const int cw = CheckWidth();
    if (x >= 0 && x < cw)
        ToggleL(index.row());
    else if (x >= cw && x < 2 * cw)
        ToggleR(index.row());
}

void TvlCheckListBox::keyPressEvent(QKeyEvent* e)
{
    // The view's own space handling would start an incremental search for " ".
    if (e->key() == Qt::Key_Space && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        e->accept();
        ToggleL(currentRow());
        return;
    }
    QListWidget::keyPressEvent(e);
}

void TvlCheckListBox::focusInEvent(QFocusEvent* e)
{
    QListWidget::focusInEvent(e);
    if (FAutoSave)
        Save();
}

void TvlCheckListBox::Save()
{
    FSaveChecked.clear();
    FSaveChecked.reserve(size_t(count()));
    for (int i = 0; i < count(); ++i)
        FSaveChecked.push_back(Packed(Wrapper(i)));
}

bool TvlCheckListBox::IsChanged() const
{
    if (size_t(count()) != FSaveChecked.size())
        return true;
    for (int i = 0; i < count(); ++i) {
        if (Packed(Wrapper(i)) != FSaveChecked[size_t(i)])
            return true;
    }
    return false;
}

bool TvlCheckListBox::IsChangedLines(int Index) const
{
    if (Index < 0 || Index >= count() || size_t(Index) >= FSaveChecked.size())
        return true;
    return Packed(Wrapper(Index)) != FSaveChecked[size_t(Index)];
}
