/*
 * Drives the editor options dialog with synthesized mouse and key events, then checks the option
 * globals, the settings file on disk and an editor that was already open. A test hands its actions
 * to Run, which plays them while the dialog is modal; they have to end it with OK or Cancel, or
 * Run would not return. What can be seen only while the dialog lives is copied into captured
 * locals and compared after it has closed. The fixture puts a store in a temporary folder behind
 * G_Registry before the options are loaded, so reading and writing both go there.
 */
#include "ui/feoption.h"

#include "core/editorsettings.h"
#include "core/vloption.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlmemo.h"
#include "ui/vlsqllexer.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::Control;

// Has to stay outside the unnamed namespace: googletest finds PrintTo by argument-dependent
// lookup, which for QString searches the global namespace and does not follow into an unnamed one.
// Without it a failed comparison would not show the string as readable text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Sci = QsciScintillaBase;

// What a user does with the mouse and keys on the dialog.
void ClickPage(QWidget* dlg, const QString& caption)
{
    auto* pages = Control<QTabWidget>(dlg, "pagEditor");
    QTabBar* bar = pages->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == caption) {
            // Clicks the middle of the tab in the bar's own coordinates, so the page changes
            // through the same event handling as for a user and not through setCurrentIndex.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return;
        }
    // A caption that no tab carries raises an exception; returning quietly would leave the
    // following steps working on whatever page is in front.
    throw std::logic_error("no page " + caption.toStdString());
}

// A click toggles a check box, so the outcome depends on the state the dialog loaded; a radio
// button can only be switched on this way.
void ClickBox(QAbstractButton* box)
{
    // The indicator sits at the left whatever width the layout gives the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

void ClickRadio(QWidget* dlg, const char* group, const QString& caption)
{
    // Looks only inside the named group, so a radio button with the same caption in another group
    // cannot be hit by mistake.
    for (QRadioButton* r : Control<QGroupBox>(dlg, group)->findChildren<QRadioButton*>())
        if (r->text() == caption)
            return ClickBox(r);
    throw std::logic_error("no radio " + caption.toStdString());
}

void ClickItem(QListWidget* list, const QString& caption)
{
    const auto items = list->findItems(caption, Qt::MatchExactly);
    if (items.isEmpty())
        throw std::logic_error("no item " + caption.toStdString());
    // Scrolling comes before visualItemRect is asked, because the rectangle is relative to the
    // viewport as it is scrolled now; for an entry out of view the click would land outside the
    // visible area. The click goes to the viewport, the widget in which an item view receives its
    // mouse events.
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

// Replaces the whole content: select all, delete, then type. Line breaks are meant for the
// multi-line edit, since Return adds no line in a line edit. For a spin box the callers pass its
// inner QLineEdit.
void TypeInto(QWidget* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Return is typed between the pieces, not after the last one, so "A\nB" gives one Return and a
    // text that begins with "\n" starts with an empty first line.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, lines.at(i));
    }
}

// Does not guarantee that the dialog closes: when an entry is refused, a message box opens inside
// this click. A test that expects one must call AnswerWith beforehand.
void PressOk(QWidget* dlg)
{
    QTest::mouseClick(Control<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
}

// The settings store of a temporary folder behind G_Registry, the options loaded from it,
// and an editor that shows text with the settings it was given.
class EditorOptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry object gets a bare pointer to this store, so the store must outlive it.
        store = std::make_unique<platform::SettingsStore>(StorePath());
        savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(store.get());
        LoadOptions(TOptionSecrets::WhenNeeded);
        // Created after LoadOptions, so that ApplyControlOptions hands it the loaded settings. The
        // window is its parent and deletes it.
        memo = new TvlMemo(&window);
        ApplyControlOptions(memo);
        window.resize(600, 300);
        window.show();
    }
    void TearDown() override
    {
        // The registry goes while the store it points to still exists; the store itself is
        // released later, with the fixture's members. Putting the saved pointer back keeps the
        // global from dangling.
        delete G_Registry;
        G_Registry = savedRegistry;
    }
    QString StorePath() const { return dir.path() + QStringLiteral("/settings.reg"); }

    // Opens the dialog for G_EditorProp; Act plays the user's part and ends it.
    bool Run(std::function<void(QWidget*)> Act)
    {
        // The user's part is registered first because ShowWindow blocks until the dialog has
        // ended. It returns true after an accepted OK and false after Cancel.
        testsupport::AnswerModal(std::move(Act));
        return TfrmEditorOption::ShowWindow(G_EditorProp);
    }

    // The names of the RESERVE values as a fresh reader of the file sees them.
    QStringList StoredReserveWords() const
    {
        // A second store on the same path reads what has reached the disk, not what the fixture's
        // store may hold in memory. A missing key gives the marker "<no key>" instead of an empty
        // list, so that never stored and stored without words remain different in a comparison.
        platform::SettingsStore file(StorePath());
        TvlRegistry reg(&file);
        if (!reg.OpenKeyReadOnly(C_REG_ROOT + QStringLiteral("\\RESERVE")))
            return {QStringLiteral("<no key>")};
        QStringList names = reg.GetValueNames();
        reg.CloseKey();
        return names;
    }

    int StyleAt(TvlMemo* editor, int pos)
    {
        // Scintilla styles text lazily, so the whole document is coloured now, from 0 to the end
        // (-1); otherwise the style byte read next could be one from before the last change.
        editor->SendScintilla(Sci::SCI_COLOURISE, 0, -1);
        return int(editor->SendScintilla(Sci::SCI_GETSTYLEAT, pos));
    }

    // Being the first member, it is constructed before SetUp changes any option and destroyed
    // after all the other members.
    testsupport::OptionGuard guard;
    // Declared before the store, so the folder is removed only after the store has been destroyed.
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* savedRegistry = nullptr;
    QWidget window;
    TvlMemo* memo = nullptr;
};

TEST_F(EditorOptionTest, Issue25_ReservedWordWithBlankIsRefusedNamingTheLine)
{
    // Both the list in memory and the stored names are recorded, since a refused OK must leave
    // either one untouched.
    const QStringList before = G_slReserveWord;
    const QStringList storedBefore = StoredReserveWords();
    QString message, pageShown;
    bool stayedOpen = false;
    const bool ok = Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("予約語"));
        // Only the middle line is wrong. Its outer blanks are trimmed away, the one inside
        // remains, and the message therefore names it as FOO BAR.
        TypeInto(Control<QPlainTextEdit>(dlg, "txtReserve"), QStringLiteral("SELECT\n  FOO BAR  \nFROM"));
        // Leaves the page before OK, so that finding it in front again proves that the refusal
        // brought it back.
        ClickPage(dlg, QStringLiteral("表示"));
        testsupport::AnswerWith(QStringLiteral("OK"), &message);
        PressOk(dlg);
        stayedOpen = dlg->isVisible();
        auto* pages = Control<QTabWidget>(dlg, "pagEditor");
        pageShown = pages->tabText(pages->currentIndex());
        // The refusal left the dialog open, so Cancel is needed to let Run return.
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(pageShown, QStringLiteral("予約語"));
    EXPECT_EQ(message, QStringLiteral("予約語に空白が含まれているため登録できません。(FOO BAR)"));
    EXPECT_EQ(G_slReserveWord, before);
    EXPECT_EQ(StoredReserveWords(), storedBefore);
}

TEST_F(EditorOptionTest, Issue25_ReservedWordsAreTidiedStoredAtOnceAndColouredByOpenEditors)
{
    // The word is in lower case here and in upper case in the dialog, so the last check also shows
    // that the lexer ignores case.
    memo->setText(QStringLiteral("zzword x"));
    EXPECT_NE(StyleAt(memo, 0), TvlSQLLexer::stReserve);
    const bool ok = Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("予約語"));
        TypeInto(Control<QPlainTextEdit>(dlg, "txtReserve"),
                 QStringLiteral("\n  \nWHERE\n   ZZWORD  \n\n\n\nSELECT\n"));
        PressOk(dlg);
    });
    ASSERT_TRUE(ok);
    // Leading empty lines go, the three empty lines in a row become one, blanks around a word go.
    const QStringList sorted{QString(), QStringLiteral("SELECT"), QStringLiteral("WHERE"), QStringLiteral("ZZWORD")};
    // The same words exist in two orders: the global list is sorted, which puts the remaining
    // empty entry first, while ReserveWordList keeps the order in which they were typed. The
    // stored value names match the sorted list, empty name included.
    EXPECT_EQ(G_slReserveWord, sorted);
    EXPECT_EQ(G_EditorProp.ReserveWordList,
              (QStringList{QStringLiteral("WHERE"), QStringLiteral("ZZWORD"), QString(), QStringLiteral("SELECT")}));
    EXPECT_EQ(StoredReserveWords(), sorted);

    // The memo was set up before the dialog ran; this call passes the new words on to it.
    ApplyEditorOptionsToAll();
    EXPECT_EQ(StyleAt(memo, 0), TvlSQLLexer::stReserve);
}

TEST_F(EditorOptionTest, Issue25_TidyReserveLines)
{
    // With n breaks in a row, every two become one and an odd one stays. "a\n\n\nb" has three,
    // which leaves two and so one empty line; five breaks leave three and so two empty lines.
    struct Case {
        const char* name;
        QString memo;
        QStringList lines;
    } cases[] = {
        {"trimmed", QStringLiteral(" a \t\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"leading empty lines dropped", QStringLiteral("\n \n\na"), {QStringLiteral("a")}},
        // Each pair of breaks in a row becomes one, so a single empty line goes too.
        {"one empty line goes", QStringLiteral("a\n\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"two empty lines become one", QStringLiteral("a\n\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"four become two", QStringLiteral("a\n\n\n\n\nb"),
         {QStringLiteral("a"), QString(), QString(), QStringLiteral("b")}},
        {"empty lines at the end go", QStringLiteral("a\n\n"), {QStringLiteral("a")}},
        {"full-width blank is kept", QStringLiteral("\u3000a"), {QStringLiteral("\u3000a")}},
    };
    // The last case rules out a plain QString::trimmed for the blanks, because that would also
    // strip U+3000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TfrmEditorOption::TidyReserveLines(c.memo), c.lines);
    }
}

TEST_F(EditorOptionTest, Issue25_UnspecifiedColoursPerEntry)
{
    // Both boxes ticked: the search hit gets black on yellow, a syntax colour no colour at all.
    struct Case {
        const char* entry;
        // A pointer to member lets each row name the option field that belongs to its list entry,
        // so one loop body can both set it and check it.
        TvlColorItem TvlMemoProp::*item;
        // Colours hold red in the lowest byte, so 0x00FFFF is red plus green, which is yellow.
        int fore;
        int back;
    } cases[] = {
        {"検索一致文字", &TvlMemoProp::ColorHit, 0x000000, 0x00FFFF},
        {"コメント", &TvlMemoProp::ColorComment, clNoColor, clNoColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        testsupport::OptionGuard restore;
        (G_EditorProp.*c.item).Color = 0x123456;
        (G_EditorProp.*c.item).BkColor = 0x654321;
        // Both colours were just set to real values, so the two boxes start unticked and one click
        // each ticks them. The entry is selected first, because the boxes act on the entry that is
        // current in the list.
        const bool ok = Run([&](QWidget* dlg) {
            ClickPage(dlg, QStringLiteral("フォントスタイル"));
            ClickItem(Control<QListWidget>(dlg, "lstColors"), QString::fromUtf8(c.entry));
            ClickBox(Control<QCheckBox>(dlg, "chkForeNone"));
            ClickBox(Control<QCheckBox>(dlg, "chkBackNone"));
            PressOk(dlg);
        });
        ASSERT_TRUE(ok);
        EXPECT_EQ((G_EditorProp.*c.item).Color, c.fore);
        EXPECT_EQ((G_EditorProp.*c.item).BkColor, c.back);
    }
}

TEST_F(EditorOptionTest, Issue25_RulerShowsItsOwnUnspecifiedBackground)
{
    // The ruler's background has a field of its own, and this one is a real colour, while the
    // string entry has none. Visiting the string entry first leaves the box ticked, so a ruler
    // that did not load its own value would still show that tick.
    G_EditorProp.RulerBkColor = 0x00E0E0;
    G_EditorProp.ColorStr.BkColor = clNoColor;
    // Starts with the failing value, so the test cannot pass if the box was never read.
    bool backTicked = true;
    Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("フォントスタイル"));
        ClickItem(Control<QListWidget>(dlg, "lstColors"), QStringLiteral("文字列"));
        ClickItem(Control<QListWidget>(dlg, "lstColors"), QStringLiteral("ルーラー"));
        backTicked = Control<QCheckBox>(dlg, "chkBackNone")->isChecked();
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(backTicked);
}

TEST_F(EditorOptionTest, Issue25_DelayOutsideItsRangeIsRefusedOnItsPage)
{
    // The whole struct is copied, because the refusal must hold back the valid change too, not
    // only the bad number.
    const TCodeAssistOption before = G_CodeAssistOption;
    QString message, pageShown;
    Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("編集動作"));
        auto* spin = Control<QSpinBox>(dlg, "spnCodeAssistDelayTime");
        // 150 is below the lower limit of 200 and has to be reported, not silently raised to it.
        TypeInto(spin->findChild<QLineEdit*>(), QStringLiteral("150"));
        // A valid change on the same page; the last check shows that it is dropped together with
        // the refused delay.
        ClickBox(Control<QCheckBox>(dlg, "chkCodeAssistCallOfDot"));
        ClickPage(dlg, QStringLiteral("予約語"));
        testsupport::AnswerWith(QStringLiteral("OK"), &message);
        PressOk(dlg);
        auto* pages = Control<QTabWidget>(dlg, "pagEditor");
        pageShown = pages->tabText(pages->currentIndex());
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(message, QStringLiteral("コード補完遅延(ミリ秒)は200以上5000以下の整数で入力して下さい。"));
    EXPECT_EQ(pageShown, QStringLiteral("編集動作"));
    EXPECT_EQ(G_CodeAssistOption.CodeAssistDelayTime, before.CodeAssistDelayTime);
    EXPECT_EQ(G_CodeAssistOption.CodeAssistCallOfDot, before.CodeAssistCallOfDot);
}

TEST_F(EditorOptionTest, Issue25_CompletionSettingsChangeOnOk)
{
    // A value within the range that differs from the one typed later, so that the change is
    // visible. 5000 is the upper limit itself and must be accepted.
    G_CodeAssistOption.CodeAssistDelayTime = 800;
    const bool callOfDot = G_CodeAssistOption.CodeAssistCallOfDot;
    Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("編集動作"));
        auto* spin = Control<QSpinBox>(dlg, "spnCodeAssistDelayTime");
        TypeInto(spin->findChild<QLineEdit*>(), QStringLiteral("5000"));
        ClickBox(Control<QCheckBox>(dlg, "chkCodeAssistCallOfDot"));
        // The dialog's own copy changed; the settings wait for OK.
        EXPECT_EQ(G_CodeAssistOption.CodeAssistCallOfDot, callOfDot);
        PressOk(dlg);
    });
    EXPECT_EQ(G_CodeAssistOption.CodeAssistDelayTime, 5000);
    EXPECT_EQ(G_CodeAssistOption.CodeAssistCallOfDot, !callOfDot);
}

TEST_F(EditorOptionTest, Issue112_SettingsTheEditorCannotShowStayAsStored)
{
    // OK writes the dialog's values back. A disabled control that failed to load the stored value
    // would therefore overwrite it, which is why the shown values are checked as well as the final
    // ones.
    G_EditorProp.MarginCharacter = 3;
    G_EditorProp.CaretInTab = true;
    Run([&](QWidget* dlg) {
        auto* spacing = Control<QSpinBox>(dlg, "spnMarginChar");
        EXPECT_FALSE(spacing->isEnabled());
        EXPECT_EQ(spacing->value(), 3);
        ClickPage(dlg, QStringLiteral("編集動作"));
        auto* inTab = Control<QCheckBox>(dlg, "chkInTab");
        EXPECT_FALSE(inTab->isEnabled());
        EXPECT_TRUE(inTab->isChecked());
        PressOk(dlg);
    });
    EXPECT_EQ(G_EditorProp.MarginCharacter, 3);
    EXPECT_TRUE(G_EditorProp.CaretInTab);
}

TEST_F(EditorOptionTest, Issue25_NoItemBreakDisablesCommaAndAndPositions)
{
    std::vector<bool> enabled;
    Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("SQL整形"));
        // Appends two values per call, comma position first. The first pair belongs to "なし" and
        // must be false, the second to "1行ずつ" and must be true, which shows that the groups come
        // back as well.
        const auto state = [&] {
            enabled.push_back(Control<QGroupBox>(dlg, "rdoCommaPos")->isEnabled());
            enabled.push_back(Control<QGroupBox>(dlg, "rdoAndPos")->isEnabled());
        };
        ClickRadio(dlg, "rdoItemReturn", QStringLiteral("なし"));
        state();
        ClickRadio(dlg, "rdoItemReturn", QStringLiteral("1行ずつ"));
        state();
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true}));
}

// The names' case choice keeps its label and says, where the pointer rests on it, that another
// case names another table on a case-sensitive server.
TEST_F(EditorOptionTest, Issue122_NamesCaseChoiceWarnsOfCaseSensitiveServers)
{
    QString hint;
    Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("SQL整形"));
        auto* names = Control<QGroupBox>(dlg, "rdoItemTran");
        EXPECT_EQ(names->title(), QStringLiteral("項目の変換"));
        hint = names->toolTip();
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    // Looks for two fragments only, the server setting and the consequence, so the rest of the
    // hint can be reworded freely.
    EXPECT_TRUE(hint.contains(QStringLiteral("lower_case_table_names=0")) && hint.contains(QStringLiteral("別の表")))
        << hint.toStdString();
}

TEST_F(EditorOptionTest, Issue25_CancelKeepsFormatterSettingsThoughThePreviewChanged)
{
    // With 0 the preview writes reserved words in upper case; the radio button "小文字" stands for 1,
    // as the check after OK shows.
    G_FormatOption.ReserveTrans = 0;
    const TFormatOption before = G_FormatOption;
    QString previewBefore, previewAfter;
    const bool ok = Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("SQL整形"));
        auto* sample = Control<TvlMemo>(dlg, "txtFormat");
        previewBefore = sample->text();
        ClickRadio(dlg, "rdoReserveTran", QStringLiteral("小文字"));
        // Read straight after the click, so the preview has to be reformatted by the click itself
        // and not only by OK.
        previewAfter = sample->text();
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(previewBefore.contains(QStringLiteral("SELECT")));
    EXPECT_TRUE(previewAfter.contains(QStringLiteral("select")));
    EXPECT_FALSE(previewAfter.contains(QStringLiteral("SELECT")));
    EXPECT_EQ(G_FormatOption.ReserveTrans, before.ReserveTrans);
    EXPECT_EQ(G_FormatOption.ItemReturn, before.ItemReturn);

    // With OK the same change is kept.
    ASSERT_TRUE(Run([&](QWidget* dlg) {
        // This is a new dialog, loaded from the unchanged globals, so the choice from the
        // cancelled run has to be made again.
        ClickPage(dlg, QStringLiteral("SQL整形"));
        ClickRadio(dlg, "rdoReserveTran", QStringLiteral("小文字"));
        TypeInto(Control<QLineEdit>(dlg, "txtIndent"), QStringLiteral("2"));
        PressOk(dlg);
    }));
    EXPECT_EQ(G_FormatOption.ReserveTrans, 1);
    EXPECT_EQ(G_FormatOption.Indent, 2);
}

TEST_F(EditorOptionTest, Issue25_FontMissingFromTheListBecomesTheFirstEntry)
{
    const QStringList list = TfrmEditorOption::EditorFontNames();
    ASSERT_FALSE(list.isEmpty());
    // These preconditions make sure that the font is installed and proportional. Without them its
    // absence from the list could simply mean that the machine does not have it.
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    ASSERT_FALSE(QFontDatabase::isFixedPitch(QStringLiteral("DejaVu Sans")));
    EXPECT_FALSE(list.contains(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(list.contains(QStringLiteral("DejaVu Sans Mono")));
    EXPECT_EQ(list.constLast(), QStringLiteral("MS UI Gothic"));
    // A stored name that is not in the list, such as a proportional font, falls back to the first
    // entry, while a listed name stays. Pressing OK without touching the font is enough to replace
    // the stored name by the fallback.
    struct Case {
        const char* stored;
        QString shown;
    } cases[] = {
        {"DejaVu Sans", list.first()},
        {"ＭＳ Ｐゴシック", list.first()},
        {"ＭＳ ゴシック", QStringLiteral("ＭＳ ゴシック")},
        {"DejaVu Sans Mono", QStringLiteral("DejaVu Sans Mono")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        testsupport::OptionGuard restore;
        G_EditorProp.FontName = QString::fromUtf8(c.stored);
        QString shown, sampleFont;
        ASSERT_TRUE(Run([&](QWidget* dlg) {
            shown = Control<QListWidget>(dlg, "lstFontName")->currentItem()->text();
            sampleFont = Control<TvlMemo>(dlg, "txtSample")->EditorProp().FontName;
            PressOk(dlg);
        }));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(sampleFont, c.shown);
        EXPECT_EQ(G_EditorProp.FontName, c.shown);
    }
}

TEST_F(EditorOptionTest, Issue25_SampleFollowsControlsAndKeepsSelectionAndHit)
{
    int sizeInSample = 0, selection = 0;
    long commentFore = 0;
    QString hit;
    bool sampleOnColourPage = false;
    const bool ok = Run([&](QWidget* dlg) {
        auto* sample = Control<TvlMemo>(dlg, "txtSample");
        auto* size = Control<QSpinBox>(dlg, "spnFontSize");
        TypeInto(size->findChild<QLineEdit*>(), QStringLiteral("16"));
        sizeInSample = int(sample->SendScintilla(Sci::SCI_STYLEGETSIZE, TvlSQLLexer::stDefault));
        ClickPage(dlg, QStringLiteral("フォントスタイル"));
        // The sample is a single memo that moves between pages: after the click its parent is the
        // colour page, and the pointer taken at the start is still valid.
        sampleOnColourPage = sample->parentWidget() == Control<QWidget>(dlg, "tabColor");
        ClickItem(Control<QListWidget>(dlg, "lstColors"), QStringLiteral("コメント"));
        // Registered before the click that opens the colour dialog, so that this second modal
        // window is answered while the outer callback is still running.
        testsupport::AnswerModal([](QWidget* colours) {
            auto* d = qobject_cast<QColorDialog*>(colours);
            d->setCurrentColor(QColor(0x11, 0x22, 0x33));
            d->accept();
        });
        QTest::mouseClick(Control<QFrame>(dlg, "pnlForeColor"), Qt::LeftButton);
        // Scintilla also keeps red in the low byte, so QColor(0x11, 0x22, 0x33) comes back as
        // 0x332211.
        commentFore = sample->SendScintilla(Sci::SCI_STYLEGETFORE, TvlSQLLexer::stComment);
        // Read after the font size, the page and a colour have changed: the three selected
        // characters and the marked hit must survive each renewal of the sample.
        selection = sample->selectedText().size();
        hit = sample->HitText();
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(sizeInSample, 16);
    EXPECT_TRUE(sampleOnColourPage);
    EXPECT_EQ(commentFore, 0x332211);
    EXPECT_EQ(selection, 3);
    EXPECT_EQ(hit, QStringLiteral("検索一致文字"));
    EXPECT_EQ(G_EditorProp.FontSize, 10);
    EXPECT_NE(G_EditorProp.ColorComment.Color, 0x332211);
}

TEST_F(EditorOptionTest, Issue25_DefaultButtonRestoresTheBuiltInWords)
{
    QString question, memoText;
    Run([&](QWidget* dlg) {
        ClickPage(dlg, QStringLiteral("予約語"));
        TypeInto(Control<QPlainTextEdit>(dlg, "txtReserve"), QStringLiteral("ONLYONE"));
        testsupport::AnswerWith(QStringLiteral("Yes"), &question);
        QTest::mouseClick(Control<QPushButton>(dlg, "btnReserveDefault"), Qt::LeftButton);
        // The text is taken before Cancel, while the edit still exists; the test looks at what the
        // button puts into the edit, not at the global list.
        memoText = Control<QPlainTextEdit>(dlg, "txtReserve")->toPlainText();
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_TRUE(question.contains(QStringLiteral("予約語を初期値に戻しますか？")));
    const QStringList words = memoText.split(QLatin1Char('\n'));
    EXPECT_GT(words.size(), 700);
    EXPECT_FALSE(words.contains(QStringLiteral("ONLYONE")));
    // Sorting a copy and comparing shows that the edit already lists the words in the order of
    // SortReserveWords.
    QStringList sorted = words;
    SortReserveWords(sorted);
    EXPECT_EQ(words, sorted);
}

}  // namespace
