#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVariant>

#include <functional>

// The program's report-style list and its tree with column texts. Interface thread only.

/// The delegate of every view whose items hold server names: an item's text shows each
/// character that reads as nothing or turns the text around it as its code (VisibleControls),
/// so that "inv<U+202E>gpj.exe" is not read as "invexe.jpg"; the item keeps the name itself.
class TvlNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& Value, const QLocale& Locale) const override;
};

/// How a TvlListView shows its rows; the numbers are those the settings and menus use.
enum TViewStyle { vsList = 2, vsReport = 3 };

/// Report list: a click on a column header sorts by that column (numerically for a
/// right-aligned column, by the locale otherwise), a second click reverses the order; Copy puts
/// the captions of the selected rows on the clipboard.
class TvlListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TvlListView(QWidget* parent = nullptr);

    /// The sort key: 0 none, +k ascending by column k-1, -k descending by column k-1.
    int SortID() const { return FSortID; }
    void SetSortID(int Value) { FSortID = Value; }

    /// What a click on column Column does: choose the order, sort, raise OnColumnClick.
    void ColumnClick(int Column);
    /// Sorts all rows by SortID; selection and current row stay.
    void SortItems();
    /// <0, 0 or >0 as Item1 sorts before, with or after Item2 under SortID (OnCompare included).
    int CompareItems(QTreeWidgetItem* Item1, QTreeWidgetItem* Item2) const;
    /// Captions of the selected rows in row order, joined by CR LF; the clipboard is left
    /// alone when that text is empty or a caption is being edited.
    void CopyToClipboard();

    /// vsReport: every column under a header. vsList: only the captions with their images, no
    /// header; columns added later stay hidden too, and their widths are kept for vsReport.
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);

    /// Whether a selected row shows selected across every column, or in its caption alone (a list
    /// view without full-row selection). Either way a click on any column selects the row as a
    /// whole: selecting single cells would let a row count as unselected (QTreeWidgetItem's flag)
    /// while one of its cells is, when one cell of it is selected and another left in one step.
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);

    /// Sizes the header's sections with the font their captions are painted in rather than Qt's
    /// bold one. Call before the first column is added. Same height as long as the bold face is
    /// as tall as the regular one; widths of columns sized to their captions may come out narrower.
    void MeasureHeaderAsPainted();

    /// Raised after the list's own comparison, which it may change.
    std::function<void(QTreeWidgetItem* Item1, QTreeWidgetItem* Item2, int& Compare)> OnCompare;

    /// Text shown in place of rows while the list has none: why it is empty when the server
    /// would not say (a refusal), so that an empty list is never read as the server's answer.
    QString EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString& Value);

signals:
    /// Raised after the list has sorted itself on a column click.
    void OnColumnClick(int Column);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void ApplyViewStyle();
    void ConnectHeader();

    QString FEmptyText;
    int FSortID = 1;
    TViewStyle FViewStyle = vsReport;
    bool FRowSelect = true;
};

/// A list row whose column texts live in one list that the view reads on demand. A plain item
/// keeps a variant per column and grows that storage column by column, which is most of the
/// time of filling a list of a few hundred thousand rows. Other roles (icons, alignment, check
/// marks) are kept as a plain item keeps them.
class TvlTextRowItem : public QTreeWidgetItem {
public:
    explicit TvlTextRowItem(QStringList Texts) : FTexts(std::move(Texts)) {}

    QVariant data(int Column, int Role) const override;
    void setData(int Column, int Role, const QVariant& Value) override;

private:
    QStringList FTexts;
};

/// A tree node with two more data slots and the texts of its further columns.
class TvlTreeNode : public QTreeWidgetItem {
public:
    explicit TvlTreeNode(QTreeWidget* Tree);
    explicit TvlTreeNode(QTreeWidgetItem* Parent);

    /// The node's first data slot.
    QVariant Data() const { return data(0, Qt::UserRole); }
    void SetData(const QVariant& Value) { setData(0, Qt::UserRole, Value); }
    QVariant Data2;
    QVariant Data3;

    /// Texts of columns 1, 2, ...; shown as far as the tree has columns.
    QStringList SubItems() const;
    void SetSubItems(const QStringList& Items);

    /// The first child whose text equals S ignoring ASCII case; with ARecurse each child's
    /// descendants are searched right after that child. Null when none.
    TvlTreeNode* FindName(const QString& S, bool ARecurse) const;
    /// The same search on the first data slot.
    TvlTreeNode* FindData(const QVariant& P, bool ARecurse) const;
};

/// Tree whose nodes carry column texts under its header.
class TvlTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TvlTreeView(QWidget* parent = nullptr);

signals:
    /// After every vertical or horizontal scroll.
    void OnScroll();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};
