#include "ui/vlcategory.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The gap between two panels: with two headers above or below it, the expanded panel is
// the group's height less twice the header height and 8 pixels.
static constexpr int C_PANEL_GAP = 4;
static constexpr int C_HEADER_HEIGHT = 18;

TvlCategoryGroup::TvlCategoryGroup(QWidget* parent) : QWidget(parent)
{
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(C_PANEL_GAP);
    FLayout->addStretch(1);   // takes the height while every panel is collapsed
}

int TvlCategoryGroup::HeaderHeight() const
{
    return std::max(C_HEADER_HEIGHT, fontMetrics().height() + 4);
}

QWidget* TvlCategoryGroup::AddPanel(const QString& Name, const QString& Caption, QWidget* Content)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(Name);
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* header = new QToolButton(panel);
    header->setObjectName(Name + QStringLiteral("Header"));
    header->setText(Caption);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setFixedHeight(HeaderHeight());
    header->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(header);
    Content->setParent(panel);
    lay->addWidget(Content, 1);
    FLayout->insertWidget(int(FPanels.size()), panel);
    FPanels.append({panel, header, Content});
    SetExpanded(FPanels.last(), false);
    connect(header, &QToolButton::clicked, this, [this, panel] {
        if (IsExpanded(panel))
            Collapse(panel);
        else
            Expand(panel);
    });
    Relayout();
    return panel;
}

const TvlCategoryGroup::TPanel* TvlCategoryGroup::Find(const QWidget* Panel) const
{
    for (const TPanel& p : FPanels)
        if (p.Panel == Panel)
            return &p;
    return nullptr;
}

void TvlCategoryGroup::SetExpanded(const TPanel& P, bool Expanded)
{
    P.Content->setVisible(Expanded);
    P.Header->setArrowType(Expanded ? Qt::DownArrow : Qt::RightArrow);
    P.Panel->setSizePolicy(QSizePolicy::Preferred, Expanded ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

void TvlCategoryGroup::Relayout()
{
    bool any = false;
    for (int i = 0; i < FPanels.size(); ++i) {
        const bool expanded = IsExpanded(FPanels[i].Panel);
        FLayout->setStretch(i, expanded ? 1 : 0);
        any = any || expanded;
    }
    FLayout->setStretch(int(FPanels.size()), any ? 0 : 1);
    FLayout->invalidate();
}

void TvlCategoryGroup::Expand(QWidget* Panel)
{
    for (const TPanel& p : FPanels)
        SetExpanded(p, p.Panel == Panel);
    Relayout();
}

void TvlCategoryGroup::Collapse(QWidget* Panel)
{
    if (const TPanel* p = Find(Panel))
        SetExpanded(*p, false);
    Relayout();
}

void TvlCategoryGroup::CollapseAll()
{
    for (const TPanel& p : FPanels)
        SetExpanded(p, false);
    Relayout();
}

bool TvlCategoryGroup::IsExpanded(const QWidget* Panel) const
{
    const TPanel* p = Find(Panel);
    return p && !p->Content->isHidden();
}

QToolButton* TvlCategoryGroup::Header(const QWidget* Panel) const
{
    const TPanel* p = Find(Panel);
    return p ? p->Header : nullptr;
}

QList<QWidget*> TvlCategoryGroup::Panels() const
{
    QList<QWidget*> list;
    for (const TPanel& p : FPanels)
        list.append(p.Panel);
    return list;
}
