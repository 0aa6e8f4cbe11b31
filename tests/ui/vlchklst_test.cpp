/*
 * Drives a list whose items carry two linked boxes, L and R, with real mouse and key events, then
 * reads the states back. The fixture shows the list in a window and logs each callback in Events,
 * so a test can check the order of the changes as well as their result. States set by the program
 * are not logged, which lets a test prepare an item and then see just what the user's action did.
 * The last test needs no window and covers item data and bad indexes.
 */
#include "ui/vlchklst.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>

namespace {

enum TBox { BoxL, BoxR, Text };

// A shown privilege list; clicks land on an item's L box, R box or text as a user's would.
class CheckListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&Window);
        List = new TvlCheckListBox(&Window);
        layout->addWidget(List);
        for (const char* name : {"SELECT", "INSERT", "UPDATE", "DELETE"})
            List->AddItem(QString::fromLatin1(name));
        List->OnClickCheckL = [this](TvlCheckListBox* Sender) {
            EXPECT_EQ(Sender, List);
            Events << QStringLiteral("L");
        };
        List->OnClickCheckR = [this](TvlCheckListBox*) { Events << QStringLiteral("R"); };
        Window.resize(300, 200);
        Window.show();
        // Focus and key events need an active window; a failed assertion here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    void Click(int Index, TBox Where, Qt::MouseButton Button = Qt::LeftButton)
    {
        const QRect r = List->visualRect(List->model()->index(Index, 0));
        const int cw = List->CheckWidth();
        // The boxes lie side by side at the left of the row, each CheckWidth wide, with the text
        // after them. With a width of 20 the clicks land at 10 for L, 30 for R and 50 for the
        // text.
        const int x = Where == BoxL ? cw / 2 : Where == BoxR ? cw + cw / 2 : 2 * cw + 10;
        QTest::mouseClick(List->viewport(), Button, Qt::NoModifier, QPoint(r.left() + x, r.center().y()));
    }

    QWidget Window;
    // Owned by Window, its Qt parent, which deletes it when the fixture goes.
    TvlCheckListBox* List = nullptr;
    QStringList Events;
};

// R may not stand without L, so checking R pulls L along. The clicked box reports first, then the
// one that followed.
TEST_F(CheckListTest, CheckingROnAnUncheckedLChecksBothRThenL)
{
    Click(0, BoxR);
    EXPECT_TRUE(List->CheckedR(0));
    EXPECT_TRUE(List->CheckedL(0));
    EXPECT_EQ(Events, (QStringList{QStringLiteral("R"), QStringLiteral("L")}));
}

// The same rule from the other side: clearing L must take R with it, or R would be left alone.
TEST_F(CheckListTest, UncheckingLOnACheckedPairClearsBothLThenR)
{
    List->SetCheckedL(1, true);
    List->SetCheckedR(1, true);
    EXPECT_TRUE(Events.isEmpty()) << "program writes raise nothing";
    Click(1, BoxL);
    EXPECT_EQ(List->StateL(1), cbUnchecked);
    EXPECT_EQ(List->StateR(1), cbUnchecked);
    EXPECT_EQ(Events, (QStringList{QStringLiteral("L"), QStringLiteral("R")}));
}

// Issue16: checking R used to check an L the window had disabled, granting a privilege the
// window meant to withhold.
TEST_F(CheckListTest, Issue16_RNeverChecksAnUnusableL)
{
    List->SetItemEnabledL(2, false);
    Click(2, BoxR);
    EXPECT_EQ(List->StateR(2), cbUnchecked);
    EXPECT_EQ(List->StateL(2), cbUnchecked);
    EXPECT_TRUE(Events.isEmpty());

    List->SetStateL(2, cbGrayed);  // held on some objects only: still not the user's to widen
    Click(2, BoxR);
    EXPECT_EQ(List->StateL(2), cbGrayed);
    EXPECT_EQ(List->StateR(2), cbUnchecked);

    List->SetStateL(2, cbChecked);
    Click(2, BoxR);  // nothing to change on L: the grant option may be given
    EXPECT_EQ(List->StateR(2), cbChecked);
    EXPECT_EQ(List->StateL(2), cbChecked);
    // Three clicks on R gave one event: the two refused ones raised nothing, and the third left L
    // as it was.
    EXPECT_EQ(Events, QStringList{QStringLiteral("R")});
    Click(2, BoxL);
    EXPECT_EQ(List->StateL(2), cbChecked) << "an unusable L is never toggled";
}

TEST_F(CheckListTest, SpaceTogglesLAndADoubleToggleLeavesNothingChanged)
{
    List->Save();
    List->setFocus();
    // The space key acts on the current row, so it is set before the key is sent.
    List->setCurrentRow(3);
    QTest::keyClick(List, Qt::Key_Space);
    EXPECT_TRUE(List->CheckedL(3));
    EXPECT_TRUE(List->IsChanged());
    EXPECT_TRUE(List->IsChangedLines(3));
    EXPECT_FALSE(List->IsChangedLines(2));
    QTest::keyClick(List, Qt::Key_Space);
    EXPECT_FALSE(List->CheckedL(3));
    // The change is judged by comparing with the states at Save, not by counting toggles:
    // unchecked, checked, unchecked equals the snapshot again.
    EXPECT_FALSE(List->IsChanged());
    EXPECT_EQ(List->currentRow(), 3);

    List->SetItemEnabledR(0, false);
    EXPECT_FALSE(List->IsChanged()) << "usability takes no part";
    List->AddItem(QStringLiteral("DROP"));
    EXPECT_TRUE(List->IsChanged()) << "another item count";
    // Save saw four items, 0 to 3, so the new one at index 4 has nothing to compare with and
    // counts as changed. So does -1, without an error.
    EXPECT_TRUE(List->IsChangedLines(4)) << "beyond the snapshot";
    EXPECT_TRUE(List->IsChangedLines(-1));
}

TEST_F(CheckListTest, OnlyTheLeftButtonOnABoxToggles)
{
    Click(0, BoxL, Qt::RightButton);
    Click(0, BoxR, Qt::RightButton);
    Click(0, BoxL, Qt::MiddleButton);
    Click(0, Text);
    EXPECT_EQ(List->StateL(0), cbUnchecked);
    EXPECT_EQ(List->StateR(0), cbUnchecked);
    EXPECT_TRUE(Events.isEmpty());
}

TEST_F(CheckListTest, GrayedLClickedBecomesCheckedAndAllowGrayedCyclesThroughIt)
{
    List->SetStateL(0, cbGrayed);
    Click(0, BoxL);
    EXPECT_EQ(List->StateL(0), cbChecked);

    // Grayed now becomes a step of the cycle: unchecked, grayed, checked, unchecked. Before this
    // call a click on a grayed box went straight to checked.
    List->SetAllowGrayed(true);
    Click(1, BoxL);
    EXPECT_EQ(List->StateL(1), cbGrayed);
    Click(1, BoxL);
    EXPECT_EQ(List->StateL(1), cbChecked);
    Click(1, BoxL);
    EXPECT_EQ(List->StateL(1), cbUnchecked);
}

TEST_F(CheckListTest, AutoSaveTakesTheSnapshotOnFocus)
{
    List->SetAutoSave(true);
    List->SetCheckedL(0, true);
    EXPECT_TRUE(List->IsChanged());
    // Setting focus on a widget that already has it sends no focus event, so it is dropped first
    // to make sure the snapshot is taken.
    List->clearFocus();
    List->setFocus();
    EXPECT_FALSE(List->IsChanged());
}

TEST(TvlCheckListBox, ItemDataIsA32BitIntegerAndBadIndexesRaiseTheListError)
{
    TvlCheckListBox list;
    // The two ends of the int range show that the value comes back with sign and size intact.
    list.AddItem(QStringLiteral("A"), INT_MIN);
    list.AddItem(QStringLiteral("B"));
    list.SetItemData(1, INT_MAX);
    EXPECT_EQ(list.ItemData(0), INT_MIN);
    EXPECT_EQ(list.ItemData(1), INT_MAX);
    EXPECT_FALSE(list.CheckedL(1));
    EXPECT_TRUE(list.ItemEnabledL(1));
    // Caught by hand because the message is checked too: it must name the offending index, which
    // EXPECT_THROW cannot see.
    try {
        list.StateL(2);
        FAIL() << "no error for index 2";
    } catch (const EListError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("リストのインデックスが範囲を超えています (2)"));
    }
    EXPECT_THROW(list.SetCheckedR(-1, true), EListError);
    list.ToggleL(5);  // the user's toggles ignore it
}

}  // namespace
