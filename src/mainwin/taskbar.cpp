/*
 * Keeps one strip of tabs whose identity is the FormID stored as tab data, not the index, which
 * shifts when tabs go. The methods that take a FormID search the strip for it and do nothing when
 * no tab has it. Mouse moves store the FormID under the pointer, and tabRemoved clears it once no
 * tab carries it. Painting is done wholly here, with colours asked from the lookup by FormID.
 */
#include "mainwin/taskbar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>

TvlTaskBar::TvlTaskBar(QWidget* parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("pagTaskBar"));
    setShape(QTabBar::RoundedSouth);
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    // Without tracking, move events arrive just while a button is held, and mouseMoveEvent could
    // not follow the pointer.
    setMouseTracking(true);
    setIconSize(QSize(16, 16));
}

QString TvlTaskBar::TaskCaption(const QString& caption)
{
    // 16 characters stay whole; 17 become 14 plus "…", 15 in all.
    if (caption.size() > 16)
        return caption.left(14) + QStringLiteral("…");
    return caption;
}

int TvlTaskBar::AddTab(int formId, const QString& caption, const QString& hint, const QIcon& icon)
{
    const int index = addTab(icon, TaskCaption(caption));
    // Stored before setCurrentIndex, whose currentChanged signal may lead a slot to ask FormIdAt
    // for this tab.
    setTabData(index, formId);
    setTabToolTip(index, hint);
    setCurrentIndex(index);
    return index;
}

void TvlTaskBar::RemoveTab(int formId)
{
    // With tabs for 5, 7, 5, RemoveTab(5) takes index 2, while IndexOfForm(5) gives 0. One tab
    // goes per call, so a second tab of the same window stays.
    for (int i = count() - 1; i >= 0; --i) {
        if (FormIdAt(i) == formId) {
            removeTab(i);
            return;
        }
    }
}

int TvlTaskBar::IndexOfForm(int formId) const
{
    for (int i = 0; i < count(); ++i) {
        if (FormIdAt(i) == formId)
            return i;
    }
    return -1;
}

int TvlTaskBar::FormIdAt(int index) const
{
    // An index out of range has no data and gives 0, the value m_mouseOverFormId uses for "none";
    // a FormID should therefore not be 0.
    return tabData(index).toInt();
}

void TvlTaskBar::SelectForm(int formId)
{
    const int i = IndexOfForm(formId);
    if (i >= 0)
        setCurrentIndex(i);
}

void TvlTaskBar::SetTabTextFor(int formId, const QString& caption)
{
    const int i = IndexOfForm(formId);
    if (i >= 0)
        setTabText(i, TaskCaption(caption));
}

void TvlTaskBar::SetTabHintFor(int formId, const QString& hint)
{
    const int i = IndexOfForm(formId);
    if (i >= 0)
        setTabToolTip(i, hint);
}

void TvlTaskBar::SetTabIconFor(int formId, const QIcon& icon)
{
    const int i = IndexOfForm(formId);
    if (i >= 0)
        setTabIcon(i, icon);
}

void TvlTaskBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    // The tab is already gone from the strip here, so the search sees the remaining ones; the
    // FormID is kept if another tab still has it.
    if (m_mouseOverFormId != 0 && IndexOfForm(m_mouseOverFormId) < 0)
        m_mouseOverFormId = 0;
}

void TvlTaskBar::mouseMoveEvent(QMouseEvent* event)
{
    const int i = tabAt(event->position().toPoint());
    // Over the strip but between tabs the last tab stays remembered; it is forgotten only
    // when it is removed.
    if (i >= 0)
        m_mouseOverFormId = FormIdAt(i);
    QTabBar::mouseMoveEvent(event);
}

void TvlTaskBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = QApplication::palette();
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        if (!r.isValid())
            continue;
        QColor back = pal.color(QPalette::Button);
        QColor fore = pal.color(QPalette::ButtonText);
        // Each colour falls back to the palette by itself when the lookup gives an invalid one.
        if (m_colors) {
            const auto c = m_colors(FormIdAt(i));
            if (c.first.isValid())
                back = c.first;
            if (c.second.isValid())
                fore = c.second;
        }
        const QIcon icon = tabIcon(i);
        // Text starts 8 pixels after the icon: for a tab at x 100 with a 16-pixel icon at 124,
        // without one at 108.
        const int iconWidth = icon.isNull() ? 0 : iconSize().width();
        QFont f = font();
        if (i == currentIndex()) {
            // The active tab: a dotted frame inset by 3 pixels, icon 5 in and 4 down, bold text.
            p.setBrush(back);
            p.setPen(QPen(fore, 1, Qt::DotLine));
            // Fills and outlines in one call; the margin outside the frame is not painted with the
            // tab's colour.
            p.drawRect(QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(r.right() - 2, r.bottom() - 2)));
            if (!icon.isNull())
                icon.paint(&p, QRect(QPoint(r.left() + 5, r.top() + 4), iconSize()));
            f.setBold(true);
            p.setFont(f);
            p.setPen(fore);
            p.drawText(QRect(r.left() + iconWidth + 8, r.top() + 6, r.width() - iconWidth - 8,
                             r.height() - 6),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(i));
        } else {
            p.fillRect(r, back);
            if (!icon.isNull())
                icon.paint(&p, QRect(QPoint(r.left() + 4, r.top()), iconSize()));
            f.setBold(false);
            p.setFont(f);
            p.setPen(fore);
            p.drawText(QRect(r.left() + iconWidth + 8, r.top() + 1, r.width() - iconWidth - 8,
                             r.height() - 1),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(i));
        }
    }
}
