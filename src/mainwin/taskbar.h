#pragma once

#include <QColor>
#include <QIcon>
#include <QTabBar>

#include <functional>
#include <utility>

/// The main window's strip of window tabs: one tab per open child window, identified by the
/// window's FormID, drawn in the colours of the connection the window belongs to.
/// The windows create, caption and free their own tabs; the strip only keeps and draws them.
class TvlTaskBar : public QTabBar {
    Q_OBJECT
public:
    /// Background and text colour of the connection a FormID belongs to.
    using ColorLookup = std::function<std::pair<QColor, QColor>(int formId)>;

    explicit TvlTaskBar(QWidget* parent = nullptr);

    void SetColorLookup(ColorLookup lookup) { m_colors = std::move(lookup); }

    /// Adds a tab for a window and makes it the current tab. Returns its index.
    int AddTab(int formId, const QString& caption, const QString& hint, const QIcon& icon = {});
    /// Frees the tab of a window, looking from the last tab to the first.
    void RemoveTab(int formId);
    /// Index of the first tab of a window; -1 when it has none.
    int IndexOfForm(int formId) const;
    int FormIdAt(int index) const;
    /// Makes the first tab of a window current (no change when it has none).
    void SelectForm(int formId);
    void SetTabTextFor(int formId, const QString& caption);
    void SetTabHintFor(int formId, const QString& hint);
    void SetTabIconFor(int formId, const QIcon& icon);

    /// The tab under the mouse at its last movement over the strip, as a FormID; 0 when none.
    /// It is cleared when that tab goes, so the close command never acts on a closed window.
    int MouseOverFormId() const { return m_mouseOverFormId; }

    /// A caption as a tab shows it: up to 16 characters whole, longer ones as their first 14
    /// characters and "…".
    static QString TaskCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void tabRemoved(int index) override;

private:
    ColorLookup m_colors;
    int m_mouseOverFormId = 0;
};
