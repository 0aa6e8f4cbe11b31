/*
 * Checks the input controls on three points: tracking of changes against a saved value, filtering
 * of typed numbers, and moving the focus by keys. Change tracking compares the present value with
 * the one stored by Save, by SetSaveValue or, with AutoSave, on entry of the focus. The focus
 * tests share a shown window whose controls follow one another in tab order, and they send real
 * key events, so the window must be active before they begin.
 */
#include "ui/vlctrls.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

// Going back to the saved text clears the change, so the text itself is compared and no flag is
// kept. The comparison is exact: a trailing blank or another letter case counts as a change.
TEST(TvlStrEdit, TracksChangesAgainstTheSavedText)
{
    TvlStrEdit e;
    e.setText(QStringLiteral("abc"));
    e.Save();
    EXPECT_FALSE(e.IsChanged());
    e.setText(QStringLiteral("abd"));
    EXPECT_TRUE(e.IsChanged());
    e.setText(QStringLiteral("abc"));
    EXPECT_FALSE(e.IsChanged());
    e.setText(QStringLiteral("abc "));
    EXPECT_TRUE(e.IsChanged());
    e.setText(QStringLiteral("ABC"));
    EXPECT_TRUE(e.IsChanged());
}

// QString::trimmed() would not do here: it strips the full-width blank U+3000, which must count as
// content, and leaves the control character \x01, which must not.
TEST(TvlStrEdit, IsNullTrimsBlanksAndControlsButNotTheFullWidthBlank)
{
    const struct {
        QString text;
        bool null;
    } cases[] = {
        {QString(), true},
        {QStringLiteral("   "), true},
        {QStringLiteral("\t \x01"), true},
        {QStringLiteral("\u3000"), false},
        {QStringLiteral(" a "), false},
    };
    TvlStrEdit e;
    TvlComboBox c;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        e.setText(k.text);
        // setEditText has an effect only on an editable combo box, so this also relies on a new
        // TvlComboBox being editable.
        c.setEditText(k.text);
        EXPECT_EQ(e.IsNull(), k.null);
        EXPECT_EQ(c.IsNull(), k.null);
    }
}

TEST(TvlCheckBox, SavedGrayedStateReportsEveryOtherStateAsChanged)
{
    TvlCheckBox b;
    b.setTristate(true);
    b.setCheckState(Qt::PartiallyChecked);
    b.Save();
    EXPECT_FALSE(b.IsChanged());
    b.setCheckState(Qt::Checked);
    EXPECT_TRUE(b.IsChanged());
    b.setCheckState(Qt::Unchecked);
    EXPECT_TRUE(b.IsChanged());

    // A new radio button reports no change before any Save, so its saved value starts as
    // unchecked.
    TvlRadioButton r;
    EXPECT_FALSE(r.IsChanged());
    r.setChecked(true);
    EXPECT_TRUE(r.IsChanged());
    r.Save();
    EXPECT_FALSE(r.IsChanged());
}

// Typing "1.5." passes through "1.5"; the second point then pushes out the first and leaves "15.".
// In "4-5" the minus moves to the front as soon as it is typed, and the 5 must still land at the
// end, so the caret has to survive the rewriting. The full-width digit is dropped: only ASCII
// digits count.
TEST(TvlNumEdit, KeepsDigitsAndTheRightmostPoint)
{
    const struct {
        QString typed;
        bool allowMinus;
        QString shown;
    } cases[] = {
        {QStringLiteral("1.5."), false, QStringLiteral("15.")},
        {QStringLiteral("12.34"), false, QStringLiteral("12.34")},
        {QStringLiteral("-12a"), true, QStringLiteral("-12")},
        {QStringLiteral("-12a"), false, QStringLiteral("12")},
        {QStringLiteral("-"), true, QStringLiteral("-")},
        {QStringLiteral("4-5"), true, QStringLiteral("-45")},
        {QStringLiteral("+1,2 ３"), false, QStringLiteral("12")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        // QTest types ASCII only.
        if (std::all_of(k.typed.begin(), k.typed.end(), [](QChar c) { return c.unicode() < 128; })) {
            // Minus is allowed or refused before any text arrives, because the filter works on
            // text as it comes in.
            TvlNumEdit typed;
            typed.SetAllowMinus(k.allowMinus);
            QTest::keyClicks(&typed, k.typed);
            EXPECT_EQ(typed.text(), k.shown);
        }
        // The same text set in one go must end up the same as when typed key by key.
        TvlNumEdit set;
        set.SetAllowMinus(k.allowMinus);
        set.setText(k.typed);
        EXPECT_EQ(set.text(), k.shown);
    }
}

TEST(TvlNumEdit, ReadsAndWritesNumbers)
{
    TvlNumEdit e;
    // Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14. A lone point reads as
    // 0, and a number too large for int stops at INT_MAX.
    e.setText(QStringLiteral("12.5"));
    EXPECT_EQ(e.ValueInt(), 12);
    e.setText(QStringLiteral("13.5"));
    EXPECT_EQ(e.ValueInt(), 14);
    EXPECT_DOUBLE_EQ(e.ValueFloat(), 13.5);
    e.setText(QStringLiteral("."));
    EXPECT_EQ(e.ValueFloat(), 0);
    e.setText(QStringLiteral("99999999999"));
    EXPECT_EQ(e.ValueInt(), INT_MAX);

    // Zero written to an empty field leaves it empty, while zero over the 5 below is shown as "0".
    // The result therefore depends on what the field held before.
    e.clear();
    e.SetValueInt(0);
    EXPECT_EQ(e.text(), QString());
    e.SetValueFloat(0.0);
    EXPECT_EQ(e.text(), QString());
    e.SetValueInt(5);
    EXPECT_EQ(e.text(), QStringLiteral("5"));
    e.SetValueInt(0);
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    // Large numbers are written without an exponent, which the filter would mangle.
    e.SetValueFloat(1e20);
    EXPECT_EQ(e.text(), QStringLiteral("100000000000000000000"));
    e.SetValueFloat(2.25);
    EXPECT_EQ(e.text(), QStringLiteral("2.25"));
}

// Three controls in one window, to watch the focus move.
class FocusMoves : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&Window);
        // The order of creation is the tab order in Qt: First, Middle, Combo, Last. The tests
        // depend on it.
        First = new TvlStrEdit(&Window);
        Middle = new TvlStrEdit(&Window);
        Combo = new TvlComboBox(&Window);
        Last = new TvlStrEdit(&Window);
        for (QWidget* w : {static_cast<QWidget*>(First), static_cast<QWidget*>(Middle),
                           static_cast<QWidget*>(Combo), static_cast<QWidget*>(Last)})
            layout->addWidget(w);
        Combo->addItems({QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("ccc")});
        Window.show();
        // The focus checks mean nothing in an inactive window, so the test stops here if it does
        // not become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }
    // Owns the controls as their parent and deletes them; the pointers below are only for access.
    QWidget Window;
    TvlStrEdit* First = nullptr;
    TvlStrEdit* Middle = nullptr;
    TvlComboBox* Combo = nullptr;
    TvlStrEdit* Last = nullptr;
};

TEST_F(FocusMoves, ArrowsAndEnterMoveAlongTheTabOrder)
{
    Middle->setText(QStringLiteral("abc"));
    Middle->setFocus();

    // The caret is at 3, the end of the text, and Right leaves the control in spite of the
    // selection. Left, in the next step, does not leave while text is selected.
    Middle->setSelection(0, 3);  // caret at the end, text selected
    QTest::keyClick(Middle, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), Combo);

    Middle->setFocus();
    Middle->setSelection(3, -3);  // caret at 0 with a selection: stays
    QTest::keyClick(Middle, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), Middle);
    // Setting the position also removes the selection, and only then does Left move on.
    Middle->setCursorPosition(0);
    QTest::keyClick(Middle, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), First);

    QTest::keyClick(First, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), Middle);
    QTest::keyClick(Middle, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), First);
    QTest::keyClick(First, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Middle);

    // With both switched off, Down and Return stay in the control.
    Middle->SetWantArrow(false);
    Middle->SetWantReturns(false);
    QTest::keyClick(Middle, Qt::Key_Down);
    QTest::keyClick(Middle, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Middle);

    Middle->SetWantTabs(true);
    QTest::keyClick(Middle, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Middle);
}

TEST_F(FocusMoves, DropDownListComboMovesOnLeftAndRightAndSelectsOnUpAndDown)
{
    // A combo box without an edit field has no caret, so Left and Right are free to move the
    // focus, while Up and Down keep choosing entries. The index checked at the end shows that
    // moving away chose nothing.
    Combo->setEditable(false);
    Combo->setCurrentIndex(0);
    Combo->setFocus();
    QTest::keyClick(Combo, Qt::Key_Down);
    EXPECT_EQ(Combo->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Combo);
    QTest::keyClick(Combo, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), Last);
    Combo->setFocus();
    QTest::keyClick(Combo, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), Middle);
    EXPECT_EQ(Combo->currentIndex(), 1);
}

TEST_F(FocusMoves, EditableComboMovesOnlyAtTheEndsOfItsText)
{
    Combo->setEditText(QStringLiteral("xyz"));
    Combo->setFocus();
    // From position 1 Right only moves the caret to 2; from 3, the end of "xyz", it moves the
    // focus.
    Combo->lineEdit()->setCursorPosition(1);
    QTest::keyClick(Combo, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), Combo);
    EXPECT_EQ(Combo->lineEdit()->cursorPosition(), 2);
    Combo->lineEdit()->setCursorPosition(3);
    QTest::keyClick(Combo, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), Last);
}

TEST_F(FocusMoves, AutoSaveTakesTheValueOnEntry)
{
    Last->SetAutoSave(true);
    Last->setText(QStringLiteral("before"));
    First->setFocus();
    // The saved value is still the empty one, so the text counts as changed until the focus
    // arrives.
    EXPECT_TRUE(Last->IsChanged());
    Last->setFocus();
    EXPECT_FALSE(Last->IsChanged());
    EXPECT_EQ(Last->SaveValue(), QStringLiteral("before"));
}

// Every tracking control saves its own kind of value the same way: on Save, on SetSaveValue,
// and with AutoSave when the focus comes to it (by the user's Tab, not a call).
template <class TControl, class TValue>
void CheckSavedValue(TControl* Control, QWidget* Before, const TValue& First, const TValue& Second,
                     const std::function<void(TControl*, const TValue&)>& Put)
{
    // First and Second must differ, and Before must come directly ahead of Control in the tab
    // order, since the Tab key has to lead from one to the other.
    Put(Control, First);
    Control->Save();
    EXPECT_EQ(Control->SaveValue(), First);
    EXPECT_FALSE(Control->IsChanged());
    Put(Control, Second);
    EXPECT_TRUE(Control->IsChanged());
    // Replaces only the saved value; the control goes on showing Second, so the two now agree.
    Control->SetSaveValue(Second);
    EXPECT_FALSE(Control->IsChanged());

    // Shows First while Second is saved, so the control counts as changed on entry and the effect
    // of AutoSave can be seen.
    Put(Control, First);
    Before->setFocus();
    Control->SetAutoSave(false);
    QTest::keyClick(Before, Qt::Key_Tab);
    // A failed ASSERT returns from this function only; the caller goes on with its next control.
    ASSERT_EQ(QApplication::focusWidget(), Control);
    EXPECT_TRUE(Control->IsChanged()) << "no AutoSave: entering keeps the saved value";
    Control->SetAutoSave(true);
    Before->setFocus();
    QTest::keyClick(Before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Control);
    EXPECT_FALSE(Control->IsChanged());
    EXPECT_EQ(Control->SaveValue(), First);
}

TEST(TvlTracking, EveryControlSavesItsValueOnRequestAndOnEntry)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* edit = new TvlStrEdit(&window);
    auto* combo = new TvlComboBox(&window);
    auto* check = new TvlCheckBox(QStringLiteral("c"), &window);
    auto* radio = new TvlRadioButton(QStringLiteral("r"), &window);
    for (QWidget* w : std::initializer_list<QWidget*>{before, edit, combo, check, radio})
        layout->addWidget(w);
    check->setTristate(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    {
        SCOPED_TRACE("TvlStrEdit");
        // The template arguments are written out because a lambda cannot be deduced as a
        // std::function. The two values differ only by a trailing blank, so a trimming comparison
        // would fail here.
        CheckSavedValue<TvlStrEdit, QString>(edit, before, QStringLiteral("abc"), QStringLiteral("abc "),
                                             [](TvlStrEdit* c, const QString& v) { c->setText(v); });
    }
    {
        SCOPED_TRACE("TvlComboBox");
        CheckSavedValue<TvlComboBox, QString>(combo, edit, QStringLiteral("x"), QStringLiteral("X"),
                                              [](TvlComboBox* c, const QString& v) { c->setEditText(v); });
    }
    {
        SCOPED_TRACE("TvlCheckBox");
        CheckSavedValue<TvlCheckBox, Qt::CheckState>(
            check, combo, Qt::PartiallyChecked, Qt::Checked,
            [](TvlCheckBox* c, const Qt::CheckState& v) { c->setCheckState(v); });
    }
    {
        SCOPED_TRACE("TvlRadioButton");
        // This is the window's only radio button, so setChecked(false) works. Qt refuses to
        // uncheck the checked one among several exclusive siblings, so a second button beside it
        // would break this case.
        CheckSavedValue<TvlRadioButton, bool>(radio, check, true, false,
                                              [](TvlRadioButton* c, const bool& v) { c->setChecked(v); });
    }
}

}  // namespace
