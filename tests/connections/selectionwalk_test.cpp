#include "connections/selectionwalk.h"

#include "../ui/fakes.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Keeps every status request the walk makes.
class StatusHost : public FakeMainWindow {
public:
    void SetDefMessage() override { Messages << QStringLiteral("def"); }
    void SetLoopMessage(int NowCount, int MaxCount) override
    {
        Messages << QStringLiteral("%1/%2").arg(NowCount).arg(MaxCount);
    }
    QStringList Messages;
};

class SelectionWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = new QTreeWidget(&host);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        host.setCentralWidget(list);
        for (const char* name : {"a", "b", "c", "d", "e"})
            list->addTopLevelItem(new QTreeWidgetItem({QString::fromLatin1(name)}));
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    void Select(std::initializer_list<int> rows)
    {
        for (int r : rows)
            list->topLevelItem(r)->setSelected(true);
    }
    QStringList SelectedNames() const
    {
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected())
                names << list->topLevelItem(i)->text(0);
        return names;
    }

    StatusHost host;
    QTreeWidget* list = nullptr;
};

}  // namespace

TEST_F(SelectionWalkTest, Issue27_VisitsSelectedRowsInListOrderAndDeselectsEach)
{
    // Selected out of order: the walk follows the list, not the order of selection.
    Select({3, 0, 2});
    QSignalSpy changes(list, &QTreeWidget::itemSelectionChanged);
    QStringList visited;
    QStringList selectedDuring;
    EXPECT_TRUE(WalkSelection(list, &host, [&](QTreeWidgetItem* item) {
        visited << item->text(0);
        selectedDuring << QString::number(SelectedRowCount(list));
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }));
    EXPECT_EQ(visited, QStringList({"a", "c", "d"}));
    // Each row is still selected while processed and loses its selection afterwards.
    EXPECT_EQ(selectedDuring, QStringList({"3", "2", "1"}));
    EXPECT_TRUE(SelectedNames().isEmpty());
    EXPECT_EQ(host.Messages, QStringList({"1/3", "2/3", "3/3", "def"}));
    // The selection handler heard nothing of the walk and hears the user again after it.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    list->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SelectionWalkTest, Issue27_EscBetweenRowsLeavesTheUnprocessedRowsSelected)
{
    Select({0, 1, 2, 4});
    QStringList visited;
    EXPECT_FALSE(WalkSelection(list, &host, [&](QTreeWidgetItem* item) {
        visited << item->text(0);
        if (item->text(0) == QLatin1String("b"))
            QTest::keyClick(list, Qt::Key_Escape);
    }));
    EXPECT_EQ(visited, QStringList({"a", "b"}));
    EXPECT_EQ(SelectedNames(), QStringList({"c", "e"}));
    EXPECT_EQ(host.Messages, QStringList({"1/4", "2/4", "def"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SelectionWalkTest, Issue27_AnErrorInAStepStillSettlesStatusSignalsAndCursor)
{
    Select({1, 2});
    QSignalSpy changes(list, &QTreeWidget::itemSelectionChanged);
    EXPECT_THROW(WalkSelection(list, &host, [](QTreeWidgetItem*) { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    // The failing row was not finished: it and the rest stay selected.
    EXPECT_EQ(SelectedNames(), QStringList({"b", "c"}));
    EXPECT_EQ(host.Messages, QStringList({"1/2", "def"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    list->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SelectionWalkTest, Issue27_NothingSelectedDoesNothing)
{
    bool called = false;
    EXPECT_TRUE(WalkSelection(list, &host, [&](QTreeWidgetItem*) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(host.Messages.isEmpty());
}

TEST_F(SelectionWalkTest, Issue27_PassesWithRemovedAndKeptRowsSkipNone)
{
    // Adjacent selected rows removed one after another: the row after a removed one is not
    // skipped; kept rows are taken again by the next pass, counted from 1 of their number.
    Select({0, 1, 2, 3});
    QStringList visited;
    int pass = 0;
    {
        TSelectionWalk walk(list, &host);
        const auto step = [&](QTreeWidgetItem* item) {
            visited << QStringLiteral("%1%2").arg(pass).arg(item->text(0));
            if (pass == 0 && (item->text(0) == QLatin1String("a") || item->text(0) == QLatin1String("c")))
                return TWalkOutcome::KeepSelected;
            return TWalkOutcome::Remove;
        };
        EXPECT_TRUE(walk.Pass(step, true));
        pass = 1;
        EXPECT_TRUE(walk.Pass(step, true));
        EXPECT_EQ(host.Messages, QStringList({"1/4", "2/4", "3/4", "4/4", "1/2", "2/2"}));
    }
    EXPECT_EQ(visited, QStringList({"0a", "0b", "0c", "0d", "1a", "1c"}));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QLatin1String("e"));
    EXPECT_EQ(host.Messages.last(), QLatin1String("def"));
}
