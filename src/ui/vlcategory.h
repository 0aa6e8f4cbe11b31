#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

/// A group of category panels stacked from the top: each panel is a header bar over its
/// content, and at most one panel is expanded at a time. A click on a collapsed panel's header
/// expands it (and collapses the others); a click on the expanded one's collapses it. The
/// expanded panel takes the group's height less the other panels' headers and the gaps
/// between the panels.
class TvlCategoryGroup : public QWidget {
    Q_OBJECT
public:
    explicit TvlCategoryGroup(QWidget* parent = nullptr);

    /// Adds a collapsed panel below the others: a widget named Name holding the header
    /// (named Name + "Header", showing Caption) and Content, which the panel takes over.
    QWidget* AddPanel(const QString& Name, const QString& Caption, QWidget* Content);
    /// Expands Panel and collapses every other one.
    void Expand(QWidget* Panel);
    void Collapse(QWidget* Panel);
    void CollapseAll();
    bool IsExpanded(const QWidget* Panel) const;
    QToolButton* Header(const QWidget* Panel) const;
    QList<QWidget*> Panels() const;
    /// The height of every header bar: 18 pixels, or what the font needs.
    int HeaderHeight() const;

private:
    struct TPanel {
        QWidget* Panel;
        QToolButton* Header;
        QWidget* Content;
    };
    const TPanel* Find(const QWidget* Panel) const;
    void SetExpanded(const TPanel& P, bool Expanded);
    void Relayout();

    QVBoxLayout* FLayout = nullptr;
    QList<TPanel> FPanels;
};
