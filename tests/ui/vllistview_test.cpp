/*
 * Drives the list and tree widgets as a user would and checks sorting, drawing, copying and
 * searching. Fill builds a three-column list, ClickCaption sends a real mouse click to its header,
 * and Column reads the rows back in their present order, so an expected list is a sort order. The
 * drawing tests grab the widget as an image and compare pixels or add up ink, and therefore need
 * the window shown first. The locale and the clipboard belong to the whole process: the locale
 * test puts the former back, the copy test overwrites the latter.
 */
#include "ui/vllistview.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Reads by row index, top to bottom, so the result follows the present sort order and not the
// order of insertion.
QStringList Column(const QTreeWidget& list, int column)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(column);
    return out;
}

// Rows of (name, size, comment); the size column is right-aligned like a number column.
void Fill(TvlListView& list, const QList<QStringList>& rows)
{
    list.setColumnCount(3);
    list.setHeaderLabels({QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("コメント")});
    // The alignment of the caption is the one thing that sets this column apart from the others
    // here; the number order expected of column 1 rests on it.
    list.headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Each item is owned by the list it is created in. A row may have fewer than three texts; the
    // missing ones read back as empty.
    for (const QStringList& r : rows)
        new QTreeWidgetItem(&list, r);
}

// Shows the list and clicks the caption of the column, as a user does.
void ClickCaption(TvlListView& list, int column)
{
    list.show();
    // A fatal failure leaves just this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QHeaderView* header = list.header();
    // The click goes to the header's viewport, since that is the widget receiving the mouse, at a
    // point 5 pixels inside the section and halfway down, clear of its left border.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

TEST(TvlListView, RightAlignedColumnSortsByNumberAndASecondClickReverses)
{
    TvlListView list;
    Fill(list, {{QStringLiteral("a"), QStringLiteral("1,200")},
                {QStringLiteral("b"), QStringLiteral("900")},
                {QStringLiteral("c"), QStringLiteral("abc")},
                {QStringLiteral("d"), QStringLiteral("-3.5")},
                {QStringLiteral("e"), QStringLiteral("10")}});
    QList<int> clicked;
    QObject::connect(&list, &TvlListView::OnColumnClick, [&](int c) { clicked << c; });

    list.ColumnClick(1);
    // SortID is the column index plus one, negative for descending order: column 1 gives 2, then
    // -2. Counting from one lets column 0 carry a sign too.
    EXPECT_EQ(list.SortID(), 2);
    // Number order puts 1,200 after 900, so the thousands comma is read as part of the number. The
    // text abc lands between -3.5 and 10, where a value of 0 would stand.
    EXPECT_EQ(Column(list, 1), (QStringList{"-3.5", "abc", "10", "900", "1,200"}));
    list.ColumnClick(1);
    EXPECT_EQ(list.SortID(), -2);
    EXPECT_EQ(Column(list, 1), (QStringList{"1,200", "900", "10", "abc", "-3.5"}));
    // Column 1 is descending at this point; a click on another column starts ascending again
    // instead of taking over that direction.
    list.ColumnClick(0);
    EXPECT_EQ(list.SortID(), 1);
    EXPECT_EQ(Column(list, 0), (QStringList{"a", "b", "c", "d", "e"}));
    // The signal carries the index counted from zero, not the SortID, and comes once per click,
    // reversing clicks included.
    EXPECT_EQ(clicked, (QList<int>{1, 1, 0}));
}

TEST(TvlListView, HeaderClickSortsAndKeepsTheSelection)
{
    TvlListView list;
    Fill(list, {{QStringLiteral("b")}, {QStringLiteral("c")}, {QStringLiteral("a")}});
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The rows still stand as inserted, so row 1 is "c". After the click it is row 0, and the
    // selection has to move with the item rather than stay on the row number.
    list.topLevelItem(1)->setSelected(true);
    ASSERT_NO_FATAL_FAILURE(ClickCaption(list, 0));
    // The list starts sorted ascending on the caption: the first click reverses it.
    EXPECT_EQ(Column(list, 0), (QStringList{"c", "b", "a"}));
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.selectedItems().first()->text(0), QStringLiteral("c"));
}

// A header measured in the weight it paints with looks exactly like Qt's own (same height,
// same pixels, with and without a row selected) and still sorts on a click.
TEST(TvlListView, HeaderMeasuredAsPaintedLooksTheSameAndStillSorts)
{
    const QStringList captions = {QStringLiteral("タイトル"), QStringLiteral("オブジェクト名"), QStringLiteral("Schema_g"),
                                  QStringLiteral("接続情報")};
    TvlListView plain;
    TvlListView measured;
    measured.MeasureHeaderAsPainted();
    // Each list shown alone, so that both are drawn as the active window.
    const auto look = [&](TvlListView& list, bool selected) {
        list.topLevelItem(1)->setSelected(selected);
        list.show();
        list.activateWindow();
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // lambda that returns an image.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&list));
        const QImage image = list.grab().toImage();
        // Hidden again so that the other list can become the active window for its own picture.
        list.hide();
        return image;
    };
    for (TvlListView* list : {&plain, &measured}) {
        Fill(*list, {{QStringLiteral("b"), QStringLiteral("x")}, {QStringLiteral("c"), QStringLiteral("y")},
                     {QStringLiteral("a"), QStringLiteral("z")}});
        // Four captions raise the three columns made by Fill to four; equal widths and an equal
        // window size then leave the header measuring as the difference between the two lists.
        list->setHeaderLabels(captions);
        for (int c = 0; c < captions.size(); ++c)
            list->setColumnWidth(c, 120);
        list->resize(560, 160);
    }
    for (bool selected : {false, true}) {
        const QImage a = look(measured, selected), b = look(plain, selected);
        // Fatal on purpose: the loops take their bounds from a and read b at the same points.
        ASSERT_EQ(a.size(), b.size());
        // Starts null and grows to the rectangle around the differing pixels, so it is still null
        // at the end if the images agree, and the failure message can say where they do not.
        QRect differs;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
        EXPECT_TRUE(differs.isNull()) << "selected " << selected << ": differs in " << differs.x() << "," << differs.y()
                                      << " " << differs.width() << "x" << differs.height();
    }
    EXPECT_EQ(measured.header()->sizeHint().height(), plain.header()->sizeHint().height());

    ASSERT_NO_FATAL_FAILURE(ClickCaption(measured, 0));
    EXPECT_EQ(Column(measured, 0), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(measured.SortID(), -1);
}

// The order of names must not depend on the locale the program happens to run under.
TEST(TvlListView, Issue14_NamesSortTheSameUnderEveryLocale)
{
    // A default-constructed QLocale is a copy of the current default. The destructor puts it back
    // even when an ASSERT leaves the test early, so later tests do not inherit a changed locale.
    struct RestoreLocale {
        QLocale saved;
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    const QStringList names{"PRIMARY", "zone", "uk_メール", "123", "orders", "Abc", "abc", "idx_b",
                            "customer", "アドレス", "_tmp", "顧客"};
    // Underscore comes first, then digits, then letters regardless of case, then kana and kanji.
    // Case matters just between otherwise equal names, where the small letter goes first: abc
    // before Abc.
    const QStringList ascending{"_tmp", "123", "abc", "Abc", "customer", "idx_b", "orders", "PRIMARY",
                                "uk_メール", "zone", "アドレス", "顧客"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    // A fresh list per locale is built after the default was changed, so nothing taken over at
    // construction can hide a dependence on it.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Japanese, QLocale::Japan), QLocale::system()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        TvlListView list;
        QList<QStringList> rows;
        for (const QString& n : names)
            rows << QStringList{n};
        Fill(list, rows);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        QHeaderView* header = list.header();
        const QPoint title(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        // The list starts ascending on this caption, so the first click gives the reverse order
        // and the second one the ascending order.
        EXPECT_EQ(Column(list, 0), descending);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        EXPECT_EQ(Column(list, 0), ascending);
        EXPECT_LT(list.CompareItems(list.topLevelItem(2), list.topLevelItem(3)), 0);  // abc before Abc
    }
}

TEST(TvlListView, NearlyEqualNumbersAndMissingTextsCompareAsExpected)
{
    TvlListView list;
    Fill(list, {{QStringLiteral("x"), QStringLiteral("1.004")},
                {QStringLiteral("y"), QStringLiteral("1.001")},
                {QStringLiteral("z"), QStringLiteral("1.01"), QStringLiteral("b")}});
    QTreeWidgetItem* x = list.topLevelItem(0);
    QTreeWidgetItem* y = list.topLevelItem(1);
    QTreeWidgetItem* z = list.topLevelItem(2);
    list.SetSortID(2);
    // 1.004 and 1.001 are 0.003 apart and count as equal; 1.001 and 1.01 are 0.009 apart and do
    // not.
    EXPECT_EQ(list.CompareItems(x, y), 0);
    EXPECT_LT(list.CompareItems(y, z), 0);
    list.SetSortID(3);
    EXPECT_LT(list.CompareItems(x, z), 0);  // no third text: empty, before "b"
    // The same pair under the negated id has to give the opposite sign.
    list.SetSortID(-3);
    EXPECT_GT(list.CompareItems(x, z), 0);
    // Id 4 means column 3, which this list does not have: both texts are empty and compare equal.
    list.SetSortID(4);
    EXPECT_EQ(list.CompareItems(x, z), 0);

    int raised = 0;
    // The handler receives the finished result by reference and may replace it. Captions x and y
    // compare below zero, so negating makes the answer positive; the counter shows one call per
    // comparison.
    list.OnCompare = [&](QTreeWidgetItem*, QTreeWidgetItem*, int& c) {
        ++raised;
        c = -c;
    };
    list.SetSortID(1);
    EXPECT_GT(list.CompareItems(x, y), 0);
    EXPECT_EQ(raised, 1);
}

TEST(TvlListView, CopyPutsTheSelectedCaptionsOnTheClipboard)
{
    TvlListView list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    Fill(list, {{QString()}, {QStringLiteral("t1")}, {QString()}, {QStringLiteral("t2")}, {QStringLiteral("t3")}});
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    // With nothing selected the copy must leave the clipboard as it is, not empty it.
    list.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));

    for (int i : {0, 1, 2, 3})
        list.topLevelItem(i)->setSelected(true);
    list.CopyToClipboard();
    // Rows 0 to 3 hold "", t1, "", t2. The empty row 0 leaves no line break in front, while the
    // empty row between t1 and t2 keeps its line, and the last row gets no line end.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("t1\r\n\r\nt2"));

    list.clearSelection();
    list.topLevelItem(4)->setSelected(true);
    list.setFocus();
    // The same copy, reached through the keyboard.
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("t3"));
}

// How far the pixels of Rect in Image stand off the list's background.
qint64 InkIn(const QImage& image, const QRect& rect, QRgb background)
{
    qint64 ink = 0;
    // QRect's bottom() and right() are the last row and column still inside, hence the <= in both
    // loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ink += std::abs(qGray(image.pixel(x, y)) - qGray(background));
    return ink;
}

// Under an ASCII first row the rows share that row's height; a name with Japanese in it is laid
// out in the taller CJK fallback face, and its underscore fell below the row and was cut away.
TEST(TvlListView, Issue14_UnderscoreOfAMixedNameIsDrawnInsideItsRow)
{
    TvlListView list;
    list.setColumnCount(1);
    list.setHeaderLabels({QStringLiteral("名前")});
    for (const QString& name : {QStringLiteral("abc"), QStringLiteral("uk_メール"), QStringLiteral("ukメール")})
        new QTreeWidgetItem(&list, {name});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // The underscore's own ink, drawn alone with room all round.
    QImage alone(100, 100, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        // The same font as the list's, so that this ink can serve as a measure for the ink in the
        // rows.
        p.setFont(list.font());
        p.setPen(Qt::black);
        p.drawText(QPoint(20, 50), QStringLiteral("_"));
    }
    const qint64 underscore = InkIn(alone, alone.rect(), qRgb(255, 255, 255));
    ASSERT_GT(underscore, 0);

    // visualItemRect answers in viewport coordinates, so the viewport is grabbed and not the whole
    // widget, whose header would shift the rows.
    const QImage shot = list.viewport()->grab().toImage();
    const QRgb background = list.palette().color(QPalette::Base).rgb();
    const QRect withRect = list.visualItemRect(list.topLevelItem(1));
    const QRect withoutRect = list.visualItemRect(list.topLevelItem(2));
    // The two names differ in the underscore alone. With equal row heights the background and the
    // other characters cancel out, and the difference in ink is what the underscore adds.
    ASSERT_EQ(withRect.height(), withoutRect.height());
    const qint64 with = InkIn(shot, withRect, background);
    const qint64 without = InkIn(shot, withoutRect, background);
    // Half is enough to tell a drawn underscore from a cut one, whose difference would be near
    // zero, and leaves room for small differences in smoothing.
    EXPECT_GT(with - without, underscore / 2)
        << "row height " << withRect.height() << ", ink with " << with << ", without " << without
        << ", underscore " << underscore;
}

TEST(TvlTreeNode, FindNameAndFindDataSearchChildrenThenTheirDescendants)
{
    TvlTreeView tree;
    auto* root = new TvlTreeNode(&tree);
    auto* tables = new TvlTreeNode(root);
    tables->setText(0, QStringLiteral("tables"));
    auto* orders = new TvlTreeNode(tables);
    orders->setText(0, QStringLiteral("Orders"));
    orders->SetData(46);
    auto* table = new TvlTreeNode(root);
    table->setText(0, QStringLiteral("table"));
    auto* wide = new TvlTreeNode(root);
    wide->setText(0, QStringLiteral("ＴＡＢＬＥ"));

    // "tables" comes earlier among the children but must not match: the whole name is compared,
    // not its beginning. Case is ignored for ASCII letters, while the full-width letters equal
    // neither their ASCII forms nor, below, their own small forms.
    EXPECT_EQ(root->FindName(QStringLiteral("TABLE"), false), table);
    // Orders is a grandchild of root, so it is found just when the second argument lets the search
    // go below the children.
    EXPECT_EQ(root->FindName(QStringLiteral("orders"), false), nullptr);
    EXPECT_EQ(root->FindName(QStringLiteral("orders"), true), orders);
    EXPECT_EQ(root->FindName(QStringLiteral("ｔａｂｌｅ"), false), nullptr);
    EXPECT_EQ(root->FindData(46, true), orders);
    EXPECT_EQ(root->FindData(46, false), nullptr);

    orders->SetSubItems({QStringLiteral("InnoDB"), QStringLiteral("12")});
    EXPECT_EQ(orders->text(2), QStringLiteral("12"));
    // Sub item i goes to column i + 1, the caption staying in column 0. A shorter list also clears
    // the columns it does not reach, so the 12 of the earlier call must be gone.
    orders->SetSubItems({QStringLiteral("MyISAM")});
    EXPECT_EQ(orders->text(1), QStringLiteral("MyISAM"));
    EXPECT_EQ(orders->text(2), QString());
}

TEST(TvlTreeView, ClickOnEmptySpaceClearsTheSelection)
{
    TvlTreeView tree;
    auto* node = new TvlTreeNode(&tree);
    node->setText(0, QStringLiteral("node"));
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Making the node current selects it as well, which gives the click something to clear.
    tree.setCurrentItem(node);
    ASSERT_TRUE(node->isSelected());
    // The tree is 200 pixels high and holds one row at the top, so y = 180 lies below it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(50, 180));
    EXPECT_FALSE(node->isSelected());
}

}  // namespace
