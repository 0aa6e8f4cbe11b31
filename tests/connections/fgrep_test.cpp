// The text search options dialog "GREP", driven by keys as a user fills it.
#include "connections/fgrep.h"

#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::Control;

namespace {

/// What the user does in the dialog: the text typed over the one shown, a scope chosen (-1
/// keeps the shown one), the case box toggled, and the key that ends it (Return starts, Escape
/// cancels).
struct TGrepInput {
    QString Text;
    int Mode = -1;
    bool ToggleCase = false;
    Qt::Key End = Qt::Key_Return;
};

// Key by key, with the character as the key's text: full-width letters have no key code.
void Type(QWidget* Widget, const QString& Text)
{
    for (QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, Widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Works through the dialog in a fixed order: text, scope, case box, and last the key that ends it,
// since the dialog may be gone after that.
void Fill(QWidget* Dialog, const TGrepInput& In)
{
    auto* edit = Control<QLineEdit>(Dialog, "txtGrepWord");
    // Selects and deletes the shown text first, so that the typed text replaces it; an empty Text
    // leaves the box empty.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    Type(edit, In.Text);
    if (In.Mode >= 0) {
        QAbstractButton* item = Control<TvlRadioGroup>(Dialog, "rdoObject")->Button(In.Mode);
        QTest::keyClick(item, Qt::Key_Space);
    }
    // This toggles and does not set: the result is checked only because the dialog opens with the
    // box unchecked.
    if (In.ToggleCase)
        QTest::keyClick(Control<QCheckBox>(Dialog, "chkCharCase"), Qt::Key_Space);
    QTest::keyClick(edit, In.End);
}

// The return value of one call together with its three in-out arguments as they stood afterwards.
struct TGrepCall {
    bool Result = false;
    QString Text;
    int Mode = 0;
    bool CharCase = false;
};

// The arguments start out in the returned record and are passed by reference from there, so a
// cancelled dialog must give back exactly what went in.
TGrepCall ShowGrep(const QString& Text, int Mode, bool CharCase, const TGrepInput& In)
{
    TGrepCall call{false, Text, Mode, CharCase};
    // Has to be arranged before ShowWindow, which does not return until the dialog has ended.
    testsupport::AnswerModal([&In](QWidget* dialog) { Fill(dialog, In); });
    call.Result = TfrmGrep::ShowWindow(call.Text, call.Mode, call.CharCase);
    return call;
}

TEST(Issue60_GrepDialog, ReturnsTheTextUpperCasedUnlessCaseCountsAndUntrimmed)
{
    struct Case {
        const char* name;
        TGrepInput in;
        const char16_t* text;
        int mode;
        bool charCase;
    };
    // Upper-casing goes beyond ASCII: full-width letters have capitals of their own, and ß becomes
    // SS, so five typed characters come back as six.
    const Case cases[] = {
        {"case off upper-cases", {QStringLiteral("select")}, u"SELECT", 0, false},
        {"case on keeps the text", {QStringLiteral("select"), -1, true}, u"select", 0, true},
        {"blanks around stay", {QStringLiteral("  where x "), 2}, u"  WHERE X ", 2, false},
        {"full-width letters fold", {QStringLiteral("ａｂｃ_ß"), 3}, u"ＡＢＣ_SS", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting text appears in no expected result, so a box that was not cleared would
        // show up.
        const TGrepCall call = ShowGrep(QStringLiteral("from the find box"), 0, false, c.in);
        EXPECT_TRUE(call.Result);
        EXPECT_EQ(call.Text, QString::fromUtf16(c.text));
        EXPECT_EQ(call.Mode, c.mode);
        EXPECT_EQ(call.CharCase, c.charCase);
    }
}

TEST(Issue60_GrepDialog, CancelAfterEditingLeavesTheArgumentsAsPassed)
{
    // Text, scope and case box are all changed before Escape, so each argument would reveal a
    // change that leaked out.
    const TGrepCall call = ShowGrep(QStringLiteral("abc"), 2, true, {QStringLiteral("other"), 3, true, Qt::Key_Escape});
    EXPECT_FALSE(call.Result);
    EXPECT_EQ(call.Text, QStringLiteral("abc"));
    EXPECT_EQ(call.Mode, 2);
    EXPECT_TRUE(call.CharCase);
    // The cancel button as well as the key.
    QString text = QStringLiteral("abc");
    int mode = 1;
    bool charCase = false;
    testsupport::AnswerModal([](QWidget* dialog) {
        Type(Control<QLineEdit>(dialog, "txtGrepWord"), QStringLiteral("zz"));
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    EXPECT_FALSE(TfrmGrep::ShowWindow(text, mode, charCase));
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(mode, 1);
    EXPECT_FALSE(charCase);
}

TEST(Issue60_GrepDialog, OpensWithTheTextAndScopeGivenAndTheCaseBoxUnchecked)
{
    QString shownText;
    // This and the next start value differ from what is expected below, so the test fails if the
    // answerer never ran.
    int shownMode = -1;
    bool shownCase = true;
    testsupport::AnswerModal([&](QWidget* dialog) {
        shownText = Control<QLineEdit>(dialog, "txtGrepWord")->text();
        shownMode = Control<TvlRadioGroup>(dialog, "rdoObject")->ItemIndex();
        shownCase = Control<QCheckBox>(dialog, "chkCharCase")->isChecked();
        EXPECT_EQ(Control<TvlRadioGroup>(dialog, "rdoObject")->Button(1)->text(),
                  QStringLiteral("現在一覧表示されているオブジェクト"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("GREP"));
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    QString text = QStringLiteral("t_%");
    int mode = 1;
    // Passed as true on purpose: the box must open unchecked regardless of the argument.
    bool charCase = true;
    TfrmGrep::ShowWindow(text, mode, charCase);
    EXPECT_EQ(shownText, QStringLiteral("t_%"));
    EXPECT_EQ(shownMode, 1);
    EXPECT_FALSE(shownCase);
}

TEST(Issue60_GrepDialog, BlankTextIsRefusedAndTheDialogStays)
{
    QStringList messages;
    bool stayed = false;
    testsupport::DialogAnswers answers([&](QWidget* dialog) {
        // A message box met on its own, outside the search dialog, is recorded and closed, so an
        // unexpected one shows up in the list compared at the end.
        if (dialog->objectName() != QLatin1String("frmGrep")) {
            messages << testsupport::MessageText(dialog);
            testsupport::ClickButton(dialog, QStringLiteral("OK"));
            return;
        }
        // The refusal opens inside this answer, where this answerer's own timer cannot fire
        // again: a one-shot answerer of its own takes it.
        testsupport::AnswerModal([&messages](QWidget* box) {
            messages << testsupport::MessageText(box);
            testsupport::ClickButton(box, QStringLiteral("OK"));
        });
        // A blank, a tab and the full-width space U+3000 count as no text. Return opens the
        // refusal within this call, which comes back after the box has been closed.
        Fill(dialog, {QStringLiteral(" \t\u3000 ")});
        auto* edit = Control<QLineEdit>(dialog, "txtGrepWord");
        // Read between the refusal and the second try: the dialog must still be open, with the
        // focus back in the text box.
        stayed = dialog->isVisible() && dialog->focusWidget() == edit;
        // Still usable: a real text starts the search.
        Fill(dialog, {QStringLiteral("x")});
    });
    QString text;
    int mode = 0;
    bool charCase = false;
    EXPECT_TRUE(TfrmGrep::ShowWindow(text, mode, charCase));
    // Exactly one message: the second try, with a real text, raised none.
    EXPECT_EQ(messages, QStringList{QStringLiteral("検索する文字列を指定して下さい。")});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(text, QStringLiteral("X"));
}

}  // namespace
