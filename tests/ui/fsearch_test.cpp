/*
 * Tests searching and replacing in the editor, mostly through the find and replace dialogs and in
 * part by calling the search functions directly. The modal calls block, so a test first lists its
 * acts in a ModalScript and then opens the dialog; the script hands each window that appears to
 * the next act. Settings live in a store in a temporary directory: tests write flags, history and
 * positions before a dialog opens and read them back after it has closed. SearchTest supplies that
 * store and a focused editor in a visible main window.
 */
#include "ui/fsearch.h"

#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "fakes.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlmemo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// The two dialogs keep their settings under separate keys, but some values under SEARCH are used
// by both, as the last test shows.
const QString C_SEARCH_KEY = QStringLiteral("\\Software\\Kestrine\\VLM24\\EDITOR\\SEARCH");
const QString C_REPLACE_KEY = QStringLiteral("\\Software\\Kestrine\\VLM24\\EDITOR\\REPLACE");

// Answers the modal windows the code under test opens, one act per window in order. A window
// nobody expected (a message box included) is noted and closed, so a failing test cannot hang.
class ModalScript {
public:
    using Act = std::function<void(QWidget*)>;
    explicit ModalScript(std::vector<Act> Acts) : FActs(std::move(Acts)) {}
    // This tells only that no act is left over. Surplus windows do not change it; they show up in
    // Unexpected.
    bool AllAnswered() const { return FNext == FActs.size(); }
    QStringList Unexpected;

private:
    void Next(QWidget* w)
    {
        if (FNext < FActs.size()) {
            // The index moves on before the act runs, so a window opened from inside an act is
            // given to the following act and not to the same one again.
            FActs[FNext++](w);
            return;
        }
        Unexpected << MessageText(w);
        ClickButton(w, QStringLiteral("OK"));
    }
    std::vector<Act> FActs;
    size_t FNext = 0;
    // Declared last, so that FActs and FNext are ready before a window can be answered and outlive
    // the answering. The callback holds this, so a script must stay where it was built.
    DialogAnswers FAnswers{[this](QWidget* w) { Next(w); }};
};

// Records the text of a message box and closes it.
ModalScript::Act Message(QString& Text)
{
    // Text is held by reference and filled when the box appears, so the string has to outlive the
    // script.
    return [&Text](QWidget* w) {
        Text = MessageText(w);
        ClickButton(w, QStringLiteral("OK"));
    };
}

// Turns an act written for one dialog class into one that takes the plain window from ModalScript.
// A window of another class is reported and closed, so the test fails instead of waiting.
template <typename D>
ModalScript::Act On(std::function<void(D*)> Fn)
{
    return [Fn](QWidget* w) {
        auto* d = qobject_cast<D*>(w);
        if (!d) {
            ADD_FAILURE() << "unexpected window " << w->windowTitle().toStdString();
            ClickButton(w, QStringLiteral("OK"));
            return;
        }
        // Keys and focus go to the active window, so the act must not start before the dialog has
        // become it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        Fn(d);
        // An act that pressed a closing button has already ended the dialog; in the other cases it
        // is cancelled here, so that the blocked call returns.
        if (d->isVisible())
            d->reject();
    };
}

void TypeInto(QComboBox* Combo, const QString& Text)
{
    Combo->lineEdit()->selectAll();
    // The dialog may open with text already filled in, such as the selection, and this clears it
    // before typing.
    QTest::keyClick(Combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(Combo->lineEdit(), Text);
}

// Gives each test an empty settings store and a TvlMemo with the keyboard focus inside a visible
// main window.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(store.get());
        // The central widget is the Qt parent and deletes the memo, so TearDown does not.
        memo = new TvlMemo(main.centralWidget());
        main.centralWidget()->layout()->addWidget(memo);
        main.move(40, 30);
        main.show();
        main.activateWindow();
        // A failed assertion in SetUp makes GoogleTest skip the test body but still run TearDown,
        // so the global registry pointer is restored in that case too.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        memo->setFocus();
    }
    void TearDown() override
    {
        delete G_Registry;
        G_Registry = savedRegistry;
    }
    void Write(const QString& Key, const QString& Name, const QString& Value)
    {
        TvlRegistry reg(store.get());
        // Opening with true creates the key when it is missing, which is the normal case in a
        // fresh store.
        ASSERT_TRUE(reg.OpenKey(Key, true));
        reg.WriteString(Name, Value);
        reg.CloseKey();
    }
    // A missing key and a missing value return different marker texts, so a test can tell both
    // from a stored empty string.
    QString Read(const QString& Key, const QString& Name)
    {
        TvlRegistry reg(store.get());
        if (!reg.OpenKey(Key, false))
            return QStringLiteral("<no key>");
        const QString v = reg.ValueExists(Name) ? reg.ReadString(Name) : QStringLiteral("<no value>");
        reg.CloseKey();
        return v;
    }
    void SetFlags(bool NotFindMsg, bool Research)
    {
        // The flags are stored as the strings 1 and 0, and the dialogs pick them up when they
        // open. Call this before showing one.
        Write(C_SEARCH_KEY + QStringLiteral("\\Options"), QStringLiteral("NotFindMsg"), NotFindMsg ? "1" : "0");
        Write(C_SEARCH_KEY + QStringLiteral("\\Options"), QStringLiteral("Research"), Research ? "1" : "0");
    }
    QString Selected() const { return memo->selectedText(); }
    // Returns line and column, both counted from 0, with the column in characters. Once a hit is
    // selected the caret stands at its end.
    std::pair<int, int> Caret() const
    {
        int line = 0, index = 0;
        memo->getCursorPosition(&line, &index);
        return {line, index};
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* savedRegistry = nullptr;
    FakeMainWindow main;
    TvlMemo* memo = nullptr;
};

TEST_F(SearchTest, ReplaceAllOfAByAaLeavesEveryReplacementWhole)
{
    memo->setText(QStringLiteral("a a"));
    ModalScript script({On<TfrmEditReplace>([](TfrmEditReplace* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("置換"));
        TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("a"));
        TypeInto(Control<QComboBox>(d, "cmbReplace"), QStringLiteral("aa"));
        Control<QPushButton>(d, "btnAllReplace")->click();
    })});
    memo->ShowReplaceDialog();
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_TRUE(script.Unexpected.isEmpty()) << script.Unexpected.join(u'/').toStdString();
    // A replacement must not be searched again: the "a" inside a new "aa" would otherwise be
    // replaced as well, and the text would keep growing.
    EXPECT_EQ(memo->text(), QStringLiteral("aa aa"));
    EXPECT_FALSE(memo->hasSelectedText());
    memo->undo();   // one step undoes the whole run
    EXPECT_EQ(memo->text(), QStringLiteral("a a"));
}

// Replace All is made with the editor's change reports off: it must still count as the newest
// undo step, or undo would refuse it once every older step was used up.
TEST_F(SearchTest, ReplaceAllIsAnUndoStepWithinTheUndoLimit)
{
    memo->UndoListMax = 1;
    memo->setText(QStringLiteral("a a"));
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    // This one edit fills the undo list, whose limit is 1, and the WMUndo after it uses it up.
    // Replace All then starts with no undo step to fall back on.
    QTest::keyClick(memo, Qt::Key_X);
    memo->WMUndo(0);
    ASSERT_EQ(memo->text(), QStringLiteral("a a"));
    ASSERT_FALSE(memo->CanUndo());
    ModalScript script({On<TfrmEditReplace>([](TfrmEditReplace* d) {
        TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("a"));
        TypeInto(Control<QComboBox>(d, "cmbReplace"), QStringLiteral("aa"));
        Control<QPushButton>(d, "btnAllReplace")->click();
    })});
    memo->ShowReplaceDialog();
    EXPECT_TRUE(script.AllAnswered());
    ASSERT_EQ(memo->text(), QStringLiteral("aa aa"));
    memo->WMUndo(0);
    EXPECT_EQ(memo->text(), QStringLiteral("a a"));
}

TEST_F(SearchTest, ReplaceAllOfAMissingTextChangesNothingAndTellsWhenAsked)
{
    // Stored before the dialog opens, because its box for the not-found message takes its state
    // from here.
    SetFlags(true, false);
    memo->setText(QStringLiteral("select 1"));
    QString message;
    // Two windows are expected in this order: the dialog, then the message box that the fruitless
    // run opens.
    ModalScript script({On<TfrmEditReplace>([](TfrmEditReplace* d) {
                            TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("emp"));
                            TypeInto(Control<QComboBox>(d, "cmbReplace"), QStringLiteral("dept"));
                            Control<QPushButton>(d, "btnAllReplace")->click();
                        }),
                        Message(message)});
    memo->ShowReplaceDialog();
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(memo->text(), QStringLiteral("select 1"));
    EXPECT_EQ(message, QStringLiteral("検索文字列  「emp」\r\nは見つかりませんでした。"));
}

TEST_F(SearchTest, EnterInTheFindDialogSearchesDown)
{
    memo->setText(QStringLiteral("emp x emp"));
    // The text has "emp" at 0 and at 6. From column 2 a search down must stop at 6 to 9, while a
    // search up would find the first.
    memo->setCursorPosition(0, 2);
    ModalScript script({On<TfrmEditSearch>([](TfrmEditSearch* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("検索"));
        // The focus may arrive a little after the window becomes active, so up to two seconds are
        // allowed.
        EXPECT_TRUE(QTest::qWaitFor([d] { return Control<QComboBox>(d, "cmbSearch")->hasFocus(); }, 2000));
        TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("emp"));
        QTest::keyClick(Control<QComboBox>(d, "cmbSearch")->lineEdit(), Qt::Key_Return);
    })});
    memo->ShowSearchDialog();
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(memo->SearchValue(), QStringLiteral("emp"));
    EXPECT_TRUE(memo->SearchOptions() & sfrDown);
    EXPECT_EQ(Caret(), std::make_pair(0, 9));   // the second one: the search went down
    EXPECT_EQ(Selected(), QStringLiteral("emp"));
    EXPECT_EQ(memo->HitText(), QStringLiteral("emp"));
    // The editor marks hits with indicator 8. Scintilla counts positions in bytes, which equal the
    // columns here because the text is ASCII; position 4 is the x between the two hits.
    for (const long pos : {0L, 6L})   // every occurrence is highlighted, the text between is not
        EXPECT_EQ(memo->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 8UL, pos), 1L) << pos;
    EXPECT_EQ(memo->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 8UL, 4L), 0L);
    // The search calls here return 6 when a hit was selected and 7 when there was none. Going up,
    // the hit already selected is passed over and the one at 0 to 3 is taken.
    EXPECT_EQ(memo->PrevSearch(), 6);
    EXPECT_EQ(Caret(), std::make_pair(0, 3));
}

TEST_F(SearchTest, EnterInTheReplaceDialogReplacesAndSelectsTheNext)
{
    memo->setText(QStringLiteral("emp emp"));
    // Two acts are needed because the replace dialog comes back after a single replacement, until
    // it is cancelled.
    ModalScript script({On<TfrmEditReplace>([](TfrmEditReplace* d) {
                            TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("emp"));
                            TypeInto(Control<QComboBox>(d, "cmbReplace"), QStringLiteral("dept"));
                            QTest::keyClick(Control<QComboBox>(d, "cmbReplace")->lineEdit(), Qt::Key_Return);
                        }),
                        On<TfrmEditReplace>([](TfrmEditReplace* d) {
                            // The reopened dialog must still hold both texts, so that Enter can be
                            // pressed again for the next hit.
                            EXPECT_EQ(Control<QComboBox>(d, "cmbSearch")->currentText(), QStringLiteral("emp"));
                            EXPECT_EQ(Control<QComboBox>(d, "cmbReplace")->currentText(), QStringLiteral("dept"));
                            Control<QPushButton>(d, "btnCancel")->click();
                        })});
    memo->ShowReplaceDialog();
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(memo->text(), QStringLiteral("dept emp"));
    EXPECT_EQ(Selected(), QStringLiteral("emp"));
    // Replacing the first word moves the second one from column 4 to 5, so the caret at its end is
    // at 8.
    EXPECT_EQ(Caret(), std::make_pair(0, 8));
}

TEST_F(SearchTest, ReplaceTakesTheSelectionMadeBeforeTheDialog)
{
    memo->setText(QStringLiteral("emp emp emp"));
    // Columns 4 to 7 are the second "emp". It fills the search box and is itself the text
    // replaced, although another hit stands before it.
    memo->setSelection(0, 4, 0, 7);
    ModalScript script({On<TfrmEditReplace>([](TfrmEditReplace* d) {
                            EXPECT_EQ(Control<QComboBox>(d, "cmbSearch")->currentText(), QStringLiteral("emp"));
                            TypeInto(Control<QComboBox>(d, "cmbReplace"), QStringLiteral("E"));
                            Control<QPushButton>(d, "btnReplace")->click();
                        }),
                        On<TfrmEditReplace>([](TfrmEditReplace* d) { Control<QPushButton>(d, "btnCancel")->click(); })});
    memo->ShowReplaceDialog();
    EXPECT_EQ(memo->text(), QStringLiteral("emp E emp"));
}

TEST_F(SearchTest, CancelKeepsTheSearchTextForFindNext)
{
    memo->setText(QStringLiteral("dept emp emp"));
    memo->SetSearchValue(QStringLiteral("emp"));
    memo->setSelection(0, 0, 0, 4);
    ModalScript script({On<TfrmEditSearch>([](TfrmEditSearch* d) {
        // The selected word is only offered in the box. As the dialog is cancelled, the editor
        // keeps "emp" as its search text.
        EXPECT_EQ(Control<QComboBox>(d, "cmbSearch")->currentText(), QStringLiteral("dept"));
        Control<QPushButton>(d, "btnCancel")->click();
    })});
    memo->ShowSearchDialog();
    EXPECT_EQ(memo->SearchValue(), QStringLiteral("emp"));
    // The search goes on from the end of the selection at column 4 and finds the hit at 5 to 8.
    EXPECT_EQ(memo->NextSearch(), 6);
    EXPECT_EQ(Caret(), std::make_pair(0, 8));
}

TEST_F(SearchTest, FindNextWithResearchFindsTheOnlyOccurrenceAboveTheCaret)
{
    SetFlags(false, true);
    QString text = QStringLiteral("emp\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("select %1\n").arg(i);
    memo->setText(text);
    memo->setCursorPosition(150, 0);
    ModalScript script({On<TfrmEditSearch>([](TfrmEditSearch* d) {
        EXPECT_TRUE(Control<QCheckBox>(d, "chkResearch")->isChecked());
        TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("emp"));
        Control<QPushButton>(d, "btnFindNext")->click();
    })});
    memo->ShowSearchDialog();
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_TRUE(memo->Research());
    EXPECT_EQ(Caret(), std::make_pair(0, 3));
    EXPECT_EQ(Selected(), QStringLiteral("emp"));
    // The view has to follow the caret back up to the hit.
    EXPECT_EQ(memo->firstVisibleLine(), 0);
    // Again from below, without the dialog.
    memo->setCursorPosition(120, 0);
    // The flag set in the dialog stays with the editor, so a plain repeat wraps around as well.
    EXPECT_EQ(memo->NextSearch(), 6);
    EXPECT_EQ(Caret(), std::make_pair(0, 3));
}

TEST_F(SearchTest, NothingToFindLeavesCaretAndViewAndTellsOnlyWhenAsked)
{
    for (const bool notFindMsg : {true, false}) {
        SCOPED_TRACE(notFindMsg);
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("select %1\n").arg(i);
        memo->setText(text);
        memo->setCursorPosition(150, 3);
        // The first visible line is set apart from the caret line, so a search that scrolled and
        // only put the caret back would be noticed.
        memo->setFirstVisibleLine(140);
        memo->SetSearchValue(QStringLiteral("emp"));
        memo->SetNotFindMsg(notFindMsg);
        memo->SetResearch(true);
        // With no acts, a message box of any kind lands in Unexpected, whose content is compared
        // below.
        ModalScript script({});
        EXPECT_EQ(memo->NextSearch(), 7);
        EXPECT_EQ(memo->PrevSearch(), 7);
        EXPECT_EQ(Caret(), std::make_pair(150, 3));
        EXPECT_EQ(memo->firstVisibleLine(), 140);
        EXPECT_FALSE(memo->hasSelectedText());
        // Lets windows still waiting in the event queue appear before they are counted.
        QCoreApplication::processEvents();
        // One message is expected from NextSearch and one from PrevSearch, hence the list with two
        // equal texts.
        const QStringList expected = notFindMsg ? QStringList(2, QStringLiteral("検索文字列  「emp」\r\nは見つかりませんでした。"))
                                                : QStringList();
        EXPECT_EQ(script.Unexpected, expected);
    }
}

TEST_F(SearchTest, WithoutResearchFindNextStopsAtTheEnd)
{
    memo->setText(QStringLiteral("emp select"));
    // Column 5 lies past the only "emp". Without the wrap-around the search reports 7 and leaves
    // the caret alone.
    memo->setCursorPosition(0, 5);
    memo->SetSearchValue(QStringLiteral("emp"));
    EXPECT_EQ(memo->NextSearch(), 7);
    EXPECT_EQ(Caret(), std::make_pair(0, 5));
    memo->SetSearchValue(QString());
    EXPECT_EQ(memo->NextSearch(), 7);
}

TEST_F(SearchTest, IgnoringLineBreaksAndBlanksMatchesAcrossThem)
{
    // Between "select" and "*" stand a line break and three blanks, while the text typed has a
    // single blank. It can match only when breaks and blanks are ignored.
    memo->setText(QStringLiteral("-- x\r\nselect\r\n   * from t"));
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        memo->setCursorPosition(0, 0);
        ModalScript script({On<TfrmEditSearch>([ignore](TfrmEditSearch* d) {
            Control<QCheckBox>(d, "chkIncludeCRLF")->setChecked(ignore);
            TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("select *"));
            Control<QPushButton>(d, "btnFindNext")->click();
        })});
        memo->ShowSearchDialog();
        EXPECT_TRUE(script.AllAnswered());
        EXPECT_EQ(Selected(), ignore ? QStringLiteral("select\r\n   *") : QString());
        // One check box switches both options, so they are expected to be set or cleared together.
        EXPECT_EQ(memo->SearchOptions() & (sfrIncludeCRLF | sfrIncludeSpace),
                  ignore ? sfrIncludeCRLF | sfrIncludeSpace : 0);
        EXPECT_EQ(Read(C_SEARCH_KEY + QStringLiteral("\\Options"), QStringLiteral("IncludeCRLF")),
                  ignore ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(SearchTest, MatchCaseAndWholeWordNarrowTheSearch)
{
    struct Case {
        const char* Name;
        TSearchOptions Options;
        QString Text;
        // Start position and length of the match; an empty optional would mean no hit.
        std::optional<TSearchHit> Hit;
    };
    // In the whole word cases the underscore and Japanese characters count as part of a word.
    // "emps emp_ emp" therefore gives 10, and in "社員emp emp" the hit at 2 is refused in favour of
    // the one at 6.
    const Case cases[] = {
        {"any case", sfrDown, QStringLiteral("x EMP"), TSearchHit{2, 3}},
        {"match case", sfrDown | sfrMatchCase, QStringLiteral("EMP emp"), TSearchHit{4, 3}},
        {"whole word skips a longer word", sfrDown | sfrWholeWord, QStringLiteral("emps emp_ emp"), TSearchHit{10, 3}},
        {"whole word in Japanese text", sfrDown | sfrWholeWord, QStringLiteral("社員emp emp"), TSearchHit{6, 3}},
        {"up finds the last before", 0, QStringLiteral("emp emp"), TSearchHit{4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QRegularExpression p = SearchPattern(QStringLiteral("emp"), c.Options);
        // A search down starts at 0 and one up at the end of the text, so the last case finds the
        // hit at 4 first.
        EXPECT_EQ(FindInText(c.Text, p, c.Options, (c.Options & sfrDown) ? 0 : c.Text.size()), c.Hit);
    }
}

TEST_F(SearchTest, HistoryKeepsThirtyTwoNewestFirst)
{
    // t0 is the newest entry and t31 the oldest. A new text pushes t31 out and leaves t30 last.
    QStringList history;
    for (int i = 0; i < 32; ++i)
        history << QStringLiteral("t%1").arg(i);
    QStringList full = history;
    AddSearchHistory(full, QStringLiteral("new"));
    EXPECT_EQ(full.size(), 32);
    EXPECT_EQ(full.first(), QStringLiteral("new"));
    EXPECT_EQ(full.last(), QStringLiteral("t30"));
    QStringList moved = history;
    // A text already in the list moves to the front instead of being added twice, so nothing is
    // pushed out.
    AddSearchHistory(moved, QStringLiteral("t7"));
    EXPECT_EQ(moved.size(), 32);
    EXPECT_EQ(moved.first(), QStringLiteral("t7"));
    EXPECT_EQ(moved.count(QStringLiteral("t7")), 1);

    // Through the dialog: the stored history gets the 33rd entry and loses the oldest.
    QString stored;
    // The stored form is a single string in which every entry, the last one included, ends with a
    // line break.
    for (const QString& s : history)
        stored += s + QStringLiteral("\r\n");
    Write(C_SEARCH_KEY + QStringLiteral("\\SearchItems"), QStringLiteral("Text"), stored);
    memo->setText(QStringLiteral("new"));
    ModalScript script({On<TfrmEditSearch>([](TfrmEditSearch* d) {
        EXPECT_EQ(Control<QComboBox>(d, "cmbSearch")->count(), 32);
        // The stored entries are offered in the list, but none of them is chosen in advance.
        EXPECT_EQ(Control<QComboBox>(d, "cmbSearch")->currentIndex(), -1);
        TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("new"));
        Control<QPushButton>(d, "btnFindNext")->click();
    })});
    memo->ShowSearchDialog();
    QString expected;
    // The expected value comes from the list built by AddSearchHistory above, so the dialog has to
    // apply the same rule.
    for (const QString& s : full)
        expected += s + QStringLiteral("\r\n");
    EXPECT_EQ(Read(C_SEARCH_KEY + QStringLiteral("\\SearchItems"), QStringLiteral("Text")), expected);
}

TEST_F(SearchTest, StoredPositionIsKeptOnTheDesktopAndCentredOffIt)
{
    struct Case {
        const char* Top;
        const char* Left;
        bool Kept;
    };
    // The middle case lies on the desktop and is kept. The last one is a single pixel outside and
    // must be centred just like the one far away.
    for (const Case c : {Case{"-5000", "-5000", false}, Case{"100", "120", true}, Case{"-1", "-1", false}}) {
        SCOPED_TRACE(c.Top);
        Write(C_SEARCH_KEY, QStringLiteral("Top"), QString::fromLatin1(c.Top));
        Write(C_SEARCH_KEY, QStringLiteral("Left"), QString::fromLatin1(c.Left));
        QPoint at;
        QSize size;
        ModalScript script({On<TfrmEditSearch>([&](TfrmEditSearch* d) {
            at = d->pos();
            size = d->size();   // placed before it had a frame
            Control<QPushButton>(d, "btnCancel")->click();
        })});
        TSearchOptions options = 0;
        QString text;
        bool msg = false, research = false;
        EXPECT_FALSE(TfrmEditSearch::Execute(text, options, msg, research));
        const QRect m = main.frameGeometry();
        // The halves are subtracted as fractions and the result is cut off afterwards. For widths
        // 800 and 401 this gives 400 - 200.5 = 199.5 and so 199, where whole-number halves would
        // give 200.
        const QPoint centred(m.left() + int(m.width() / 2.0 - size.width() / 2.0),
                             m.top() + int(m.height() / 2.0 - size.height() / 2.0));
        // The cases name Top before Left, while QPoint takes x first: Top 100 and Left 120 become
        // (120, 100).
        EXPECT_EQ(at, c.Kept ? QPoint(120, 100) : centred);
        // Closing writes the position back, as strings.
        EXPECT_EQ(Read(C_SEARCH_KEY, QStringLiteral("Top")), QString::number(at.y()));
        EXPECT_EQ(Read(C_SEARCH_KEY, QStringLiteral("Left")), QString::number(at.x()));
    }
}

TEST_F(SearchTest, ReplaceDialogKeepsItsOwnBoxesAndSharesTheFlags)
{
    // Written under the find dialog's key, to show that the replace dialog does not take its own
    // box from there.
    Write(C_SEARCH_KEY + QStringLiteral("\\Options"), QStringLiteral("MatchCase"), QStringLiteral("1"));
    SetFlags(true, false);
    ModalScript script({On<TfrmEditReplace>([](TfrmEditReplace* d) {
        EXPECT_FALSE(Control<QCheckBox>(d, "chkMatchCase")->isChecked());   // the find dialog's box is not the replace dialog's
        EXPECT_TRUE(Control<QCheckBox>(d, "chkNotFindMsg")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(d, "chkRegExp")->isVisible());
        EXPECT_EQ(Control<QPushButton>(d, "btnReplace")->text(), QStringLiteral("\u3000\u3000置換(&R)\u3000\u3000\u3000"));
        Control<QCheckBox>(d, "chkWholeWord")->setChecked(true);
        Control<QCheckBox>(d, "chkResearch")->setChecked(true);
        TypeInto(Control<QComboBox>(d, "cmbSearch"), QStringLiteral("a"));
        TypeInto(Control<QComboBox>(d, "cmbReplace"), QStringLiteral("b"));
        Control<QPushButton>(d, "btnFindNext")->click();
    })});
    QString search, replace;
    TSearchOptions options = sfrReplace;
    bool msg = false, research = false;
    EXPECT_TRUE(TfrmEditReplace::Execute(search, replace, options, msg, research));
    // The options are built anew from the boxes and the button pressed: the sfrReplace passed in
    // is gone, and Find Next has added sfrDown and sfrReplaceConfirm.
    EXPECT_EQ(options, sfrDown | sfrWholeWord | sfrReplaceConfirm);
    EXPECT_TRUE(msg);
    EXPECT_TRUE(research);
    EXPECT_EQ(Read(C_REPLACE_KEY + QStringLiteral("\\Options"), QStringLiteral("WholeWord")), QStringLiteral("1"));
    // The key exists because the test wrote to it above, so what is missing is the value itself:
    // the whole word box was saved under the replace key alone.
    EXPECT_EQ(Read(C_SEARCH_KEY + QStringLiteral("\\Options"), QStringLiteral("WholeWord")), QStringLiteral("<no value>"));
    // This was 0 before the dialog, so the shared flag is written back under the search key. The
    // searched text joins it there, while the replacement text goes under the replace key.
    EXPECT_EQ(Read(C_SEARCH_KEY + QStringLiteral("\\Options"), QStringLiteral("Research")), QStringLiteral("1"));
    EXPECT_EQ(Read(C_REPLACE_KEY + QStringLiteral("\\ReplaceItems"), QStringLiteral("Text")), QStringLiteral("b\r\n"));
    EXPECT_EQ(Read(C_SEARCH_KEY + QStringLiteral("\\SearchItems"), QStringLiteral("Text")), QStringLiteral("a\r\n"));
}

}   // namespace
