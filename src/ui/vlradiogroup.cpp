/*
 * Ties radio buttons to item indices through a QButtonGroup whose ids are those indices, so the
 * value is read and set through the group.
 */
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

TvlRadioGroup::TvlRadioGroup(const QString& Caption, const QStringList& Items, int Columns, QWidget* parent)
    : QGroupBox(Caption, parent), FGroup(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    const int columns = std::max(1, Columns);
    // Rounded up: 5 items in 2 columns give 3 rows, so item 3 lands in row 0 of column 1.
    const int rows = (int(Items.size()) + columns - 1) / columns;
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], this);
        FGroup->addButton(b, i);
        grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    connect(FGroup, &QButtonGroup::idClicked, this, [this] { emit Clicked(); });
}

int TvlRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TvlRadioGroup::SetItemIndex(int Value)
{
    if (QAbstractButton* b = FGroup->button(Value)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = FGroup->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for the moment.
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
    // setChecked does not raise idClicked, so this is the one signal sent.
    emit Clicked();
}

QAbstractButton* TvlRadioGroup::Button(int Index) const
{
    return FGroup->button(Index);
}

int TvlRadioGroup::Count() const
{
    return int(FGroup->buttons().size());
}
