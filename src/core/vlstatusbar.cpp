/*
 * A status bar made of plain-text labels that are addressed by index. It filters the events of its
 * top-level window and swallows the status tips there. The window is chosen at construction and
 * again whenever the bar gets another parent.
 */
#include "core/vlstatusbar.h"

#include <QEvent>
#include <QLabel>

TvlStatusBar::TvlStatusBar(QWidget* parent) : QStatusBar(parent)
{
    WatchWindow();
}

int TvlStatusBar::AddPanel(int Width)
{
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(FPanels.size()));
    panel->setTextFormat(Qt::PlainText);
    if (Width > 0) {
        panel->setFixedWidth(Width);
        addWidget(panel);
    } else {
        // The stretch factor lets the panel take the free room.
        addWidget(panel, 1);
    }
    FPanels << panel;
    return int(FPanels.size()) - 1;
}

void TvlStatusBar::SetPanelText(int Index, const QString& Text)
{
    if (Index >= 0 && Index < FPanels.size())
        FPanels[Index]->setText(Text);
}

QString TvlStatusBar::PanelText(int Index) const
{
    return (Index >= 0 && Index < FPanels.size()) ? FPanels[Index]->text() : QString();
}

bool TvlStatusBar::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange)
        WatchWindow();
    return QStatusBar::event(e);
}

bool TvlStatusBar::eventFilter(QObject* watched, QEvent* e)
{
    // A main window puts every status tip into its status bar; hints must not reach this one.
    if (watched == FWatched && e->type() == QEvent::StatusTip)
        return true;
    return QStatusBar::eventFilter(watched, e);
}

void TvlStatusBar::WatchWindow()
{
    // Without a parent, window() would return the bar itself, which is not a window to filter.
    QWidget* w = parentWidget() ? window() : nullptr;
    if (w == FWatched)
        return;
    if (FWatched)
        FWatched->removeEventFilter(this);
    FWatched = w;
    if (FWatched)
        FWatched->installEventFilter(this);
}
