#include "ui/vllistview.h"

#include "core/vlstrutil.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// --- row height ---

// A row is as tall as a line that mixes ASCII and Japanese. Such a line is laid out in the
// primary face and the CJK fallback face together, and the fallback's line is taller; rows sized
// by the primary face alone (all rows take the first row's height) cut off what hangs below the
// baseline, the underscore of "uk_メール" first.
QString TvlNameDelegate::displayText(const QVariant& Value, const QLocale& Locale) const
{
    return VisibleControls(QStyledItemDelegate::displayText(Value, Locale));
}

class TvlRowDelegate : public TvlNameDelegate {
public:
    using TvlNameDelegate::TvlNameDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem tall = option;
        initStyleOption(&tall, index);
        tall.text = QStringLiteral("Ag_漢字かな");
        const QWidget* widget = tall.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QSize tallSize = style->sizeFromContents(QStyle::CT_ItemViewItem, &tall, QSize(), widget);
        size.setHeight(std::max(size.height(), tallSize.height()));
        return size;
    }

protected:
    // Without full-row selection only the caption shows the row selected.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        const auto* list = qobject_cast<const TvlListView*>(Option->widget);
        if (list && !list->RowSelect() && Index.column() > 0)
            Option->state &= ~QStyle::State_Selected;
    }
};

// --- TvlListView ---

TvlListView::TvlListView(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new TvlRowDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSortingEnabled(false);
    ConnectHeader();
}

void TvlListView::ConnectHeader()
{
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &TvlListView::ColumnClick);
    // A list refilled with other columns keeps its style.
    connect(header(), &QHeaderView::sectionCountChanged, this, [this] {
        if (FViewStyle == vsList)
            ApplyViewStyle();
    });
}

namespace {

// Qt sizes every header section with the bold face of the header's font, though it paints a
// caption bold only while its section is highlighted, which a TvlListView never asks for. This
// header measures with the font it paints with: the bold face is then not opened at all, and
// opening the bold Japanese face cost more than the rest of building the main window's list.
class TvlPaintedWeightHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int LogicalIndex) const override
    {
        ensurePolished();
        const QAbstractItemModel* m = model();
        const QVariant hint = m->headerData(LogicalIndex, orientation(), Qt::SizeHintRole);
        if (hint.isValid())
            return hint.toSize();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = LogicalIndex;
        const QVariant font = m->headerData(LogicalIndex, orientation(), Qt::FontRole);
        opt.fontMetrics = QFontMetrics(font.canConvert<QFont>() ? font.value<QFont>() : this->font());
        opt.text = m->headerData(LogicalIndex, orientation(), Qt::DisplayRole).toString();
        const QVariant decoration = m->headerData(LogicalIndex, orientation(), Qt::DecorationRole);
        opt.icon = decoration.value<QIcon>();
        if (opt.icon.isNull())
            opt.icon = decoration.value<QPixmap>();
        if (isSortIndicatorShown())
            opt.sortIndicator = QStyleOptionHeader::SortDown;
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    }
};

}  // namespace

void TvlListView::MeasureHeaderAsPainted()
{
    const QHeaderView* qtHeader = header();
    auto* measured = new TvlPaintedWeightHeader(Qt::Horizontal, this);
    measured->setSectionsMovable(qtHeader->sectionsMovable());
    measured->setFirstSectionMovable(qtHeader->isFirstSectionMovable());
    measured->setStretchLastSection(qtHeader->stretchLastSection());
    measured->setDefaultAlignment(qtHeader->defaultAlignment());
    measured->setHighlightSections(qtHeader->highlightSections());
    measured->setCascadingSectionResizes(qtHeader->cascadingSectionResizes());
    measured->setTextElideMode(qtHeader->textElideMode());
    setHeader(measured);
    ConnectHeader();
}

void TvlListView::SetRowSelect(bool Value)
{
    FRowSelect = Value;
    setSelectionBehavior(QAbstractItemView::SelectRows);
    viewport()->update();
}

void TvlListView::SetViewStyle(TViewStyle Value)
{
    if (FViewStyle == Value)
        return;
    FViewStyle = Value;
    ApplyViewStyle();
}

// A tree view cannot flow its rows into columns; the list style is the captions alone. A hidden
// section keeps its size, so the details come back as wide as they were.
void TvlListView::ApplyViewStyle()
{
    const bool list = FViewStyle == vsList;
    setHeaderHidden(list);
    for (int c = 1; c < columnCount(); ++c)
        setColumnHidden(c, list);
}

void TvlListView::ColumnClick(int Column)
{
    if (std::abs(FSortID) == Column + 1)
        FSortID = -FSortID;
    else
        FSortID = Column + 1;
    SortItems();
    emit OnColumnClick(Column);
}

static bool IsRightAligned(const QTreeWidget* tree, int column)
{
    const QTreeWidgetItem* h = tree->headerItem();
    return h && (Qt::Alignment(h->textAlignment(column)) & Qt::AlignRight);
}

// A right-aligned column holds numbers: grouping commas removed, anything unreadable is 0.
static double NumberOf(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

static int CompareNumbers(double a, double b)
{
    const double d = a - b;
    if (std::fabs(d) < 0.005)
        return 0;
    return d < 0 ? -1 : 1;
}

// Names sort the way a Japanese desktop sorts them, whatever locale the process runs under: the
// letters alphabetically with lower case before upper case at a tie ("abc", "Abc", "PRIMARY",
// "zone"), digits before letters, kana and kanji in Japanese order. Under the C locale the
// platform collator would compare code points and put every upper-case name first.
static const QCollator& NameCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Japanese, QLocale::Japan));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator;
}

int TvlListView::CompareItems(QTreeWidgetItem* Item1, QTreeWidgetItem* Item2) const
{
    const int k = std::abs(FSortID);
    if (k == 0 || k > columnCount())
        return 0;
    const int column = k - 1;
    QTreeWidgetItem* a = FSortID > 0 ? Item1 : Item2;
    QTreeWidgetItem* b = FSortID > 0 ? Item2 : Item1;
    int result;
    if (IsRightAligned(this, column))
        result = CompareNumbers(NumberOf(a->text(column)), NumberOf(b->text(column)));
    else
        result = NameCollator().compare(a->text(column), b->text(column));
    if (OnCompare)
        OnCompare(Item1, Item2, result);
    return result;
}

void TvlListView::SortItems()
{
    const int k = std::abs(FSortID);
    if (k == 0 || k > columnCount() || topLevelItemCount() < 2)
        return;
    const int column = k - 1;
    const bool numeric = IsRightAligned(this, column);

    // Keys are made once per row, not once per comparison.
    struct Row {
        QTreeWidgetItem* item;
        double number;
        QCollatorSortKey key;
    };
    const QCollator& collator = NameCollator();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* current = currentItem();
    const QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
    std::vector<Row> rows;
    rows.reserve(items.size());
    for (QTreeWidgetItem* item : items) {
        const QString text = item->text(column);
        rows.push_back({item, numeric ? NumberOf(text) : 0.0, collator.sortKey(numeric ? QString() : text)});
    }
    const bool ascending = FSortID > 0;
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
        const Row& a = ascending ? x : y;
        const Row& b = ascending ? y : x;
        int result = numeric ? CompareNumbers(a.number, b.number) : a.key.compare(b.key);
        if (OnCompare)
            OnCompare(x.item, y.item, result);
        return result < 0;
    });
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(qsizetype(rows.size()));
    for (const Row& r : rows)
        sorted << r.item;
    addTopLevelItems(sorted);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

void TvlListView::CopyToClipboard()
{
    if (state() == QAbstractItemView::EditingState)
        return;
    QString text;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (!item->isSelected())
            continue;
        if (text.isEmpty())
            text = item->text(0);
        else
            text += QStringLiteral("\r\n") + item->text(0);
    }
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TvlListView::keyPressEvent(QKeyEvent* e)
{
    if (e == QKeySequence::Copy) {
        CopyToClipboard();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void TvlListView::SetEmptyText(const QString& Value)
{
    if (FEmptyText == Value)
        return;
    FEmptyText = Value;
    viewport()->update();
}

void TvlListView::paintEvent(QPaintEvent* e)
{
    QTreeWidget::paintEvent(e);
    if (FEmptyText.isEmpty() || topLevelItemCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const int margin = fontMetrics().height() / 2;
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FEmptyText);
}

// --- TvlTextRowItem ---

QVariant TvlTextRowItem::data(int Column, int Role) const
{
    if (Role != Qt::DisplayRole && Role != Qt::EditRole)
        return QTreeWidgetItem::data(Column, Role);
    return Column >= 0 && Column < FTexts.size() ? QVariant(FTexts[Column]) : QVariant();
}

void TvlTextRowItem::setData(int Column, int Role, const QVariant& Value)
{
    if ((Role != Qt::DisplayRole && Role != Qt::EditRole) || Column < 0) {
        QTreeWidgetItem::setData(Column, Role, Value);
        return;
    }
    if (Column >= FTexts.size())
        FTexts.resize(Column + 1);
    FTexts[Column] = Value.toString();
    emitDataChanged();
}

// --- TvlTreeNode ---

TvlTreeNode::TvlTreeNode(QTreeWidget* Tree) : QTreeWidgetItem(Tree, QTreeWidgetItem::UserType) {}

TvlTreeNode::TvlTreeNode(QTreeWidgetItem* Parent) : QTreeWidgetItem(Parent, QTreeWidgetItem::UserType) {}

QStringList TvlTreeNode::SubItems() const
{
    QStringList items;
    for (int c = 1; c < columnCount(); ++c)
        items << text(c);
    return items;
}

void TvlTreeNode::SetSubItems(const QStringList& Items)
{
    for (int c = int(Items.size()) + 1; c < columnCount(); ++c)
        setText(c, QString());
    for (int i = 0; i < Items.size(); ++i)
        setText(i + 1, Items[i]);
}

static bool SameAsciiCaseless(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

static TvlTreeNode* FindChild(const QTreeWidgetItem* parent, bool recurse,
                              const std::function<bool(const TvlTreeNode*)>& match)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        auto* child = dynamic_cast<TvlTreeNode*>(parent->child(i));
        if (!child)
            continue;
        if (match(child))
            return child;
        if (recurse) {
            if (TvlTreeNode* found = FindChild(child, true, match))
                return found;
        }
    }
    return nullptr;
}

TvlTreeNode* TvlTreeNode::FindName(const QString& S, bool ARecurse) const
{
    return FindChild(this, ARecurse, [&](const TvlTreeNode* n) { return SameAsciiCaseless(n->text(0), S); });
}

TvlTreeNode* TvlTreeNode::FindData(const QVariant& P, bool ARecurse) const
{
    return FindChild(this, ARecurse, [&](const TvlTreeNode* n) { return n->Data() == P; });
}

// --- TvlTreeView ---

TvlTreeView::TvlTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setItemDelegate(new TvlRowDelegate(this));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TvlTreeView::OnScroll);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TvlTreeView::OnScroll);
}

void TvlTreeView::mousePressEvent(QMouseEvent* e)
{
    QTreeWidget::mousePressEvent(e);
    // A click on empty space leaves no node selected.
    if (!itemAt(e->position().toPoint())) {
        clearSelection();
        setCurrentItem(nullptr);
    }
}
