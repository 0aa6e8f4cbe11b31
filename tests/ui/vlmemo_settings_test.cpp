/*
 * Follows stored settings from the registry store through the global options into a live editor.
 * The fixture puts a store in a temporary directory behind G_Registry; Put writes values into it,
 * LoadOptions reads them into the options, and ApplyControlOptions hands those to the editor, so a
 * stored value shows only after both steps. Results are read back from Scintilla itself where
 * possible, and Snapshot turns the editor's look into text to compare two states. The last tests
 * cover the popup menu and the shortcuts of the window's actions.
 */
#include "ui/vlmemo.h"

#include "core/editorsettings.h"
#include "core/shortcut.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "fakes.h"
#include "platform/settingsstore.h"
#include "ui/vlshortcut.h"
#include "ui/vlsqllexer.h"

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Sci = QsciScintillaBase;

// A settings store of its own, loaded the way the main window loads it, and an editor that
// takes the settings through ApplyControlOptions.
class MemoSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        // G_Registry is a global shared with other tests, so its old value is kept here and put
        // back by TearDown.
        savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(store.get());
        // The options are global too and may still hold what an earlier test loaded.
        ClearOptions();
        memo = new TvlMemo(&window);
        window.resize(600, 300);
        window.show();
    }
    void TearDown() override
    {
        // The registry works on the store, which is a member and lives on after TearDown, so it is
        // deleted while its store still exists.
        delete G_Registry;
        G_Registry = savedRegistry;
        ClearOptions();
    }
    void Put(const QString& key, const QString& name, const QVariant& value)
    {
        // A second registry on the same store, so writing does not disturb the key G_Registry may
        // have open.
        TvlRegistry reg(store.get());
        ASSERT_TRUE(reg.OpenKey(C_REG_ROOT + QLatin1Char('\\') + key, true));
        // Strings are stored as strings and anything else as an integer, so switches are passed as
        // 0 or 1.
        if (value.typeId() == QMetaType::QString)
            reg.WriteString(name, value.toString());
        else
            reg.WriteInteger(name, value.toInt());
        reg.CloseKey();
    }
    void LoadAndApply()
    {
        // The order matters: the editor takes its values from the options, so applying before
        // loading would give it the old ones.
        LoadOptions(TOptionSecrets::WhenNeeded);
        ApplyControlOptions(memo);
    }
    long Style(unsigned int message, int style) { return memo->SendScintilla(message, style); }
    // QScintilla hands Scintilla Qt's own weight, negated.
    bool Bold(int style) { return std::abs(Style(Sci::SCI_STYLEGETWEIGHT, style)) >= 600; }

    // Everything the settings reach, as text: styles, margins, the bar and the ruler.
    QString Snapshot()
    {
        // One labelled line per setting, so a failed comparison shows which style or margin moved.
        QStringList parts;
        for (int s : {0, 1, 2, 3, 4, 5, int(Sci::STYLE_DEFAULT), int(Sci::STYLE_LINENUMBER)}) {
            // Scintilla writes the font name into this buffer; being filled with zeros, it can be
            // read as a C string.
            QByteArray font(64, '\0');
            memo->SendScintilla(Sci::SCI_STYLEGETFONT, s, font.data());
            parts << QStringLiteral("style %1: %2 %3 %4 %5 %6 %7")
                         .arg(s)
                         .arg(Style(Sci::SCI_STYLEGETFORE, s))
                         .arg(Style(Sci::SCI_STYLEGETBACK, s))
                         .arg(Style(Sci::SCI_STYLEGETWEIGHT, s))
                         .arg(Style(Sci::SCI_STYLEGETUNDERLINE, s))
                         .arg(Style(Sci::SCI_STYLEGETSIZE, s))
                         .arg(QString::fromUtf8(font.constData()));
        }
        for (int m = 0; m < 5; ++m)
            parts << QStringLiteral("margin %1: %2 %3 %4")
                         .arg(m)
                         .arg(memo->SendScintilla(Sci::SCI_GETMARGINWIDTHN, m))
                         .arg(memo->SendScintilla(Sci::SCI_GETMARGINTYPEN, m))
                         .arg(memo->SendScintilla(Sci::SCI_GETMARGINMASKN, m));
        for (int row = 0; row < memo->lines(); ++row)
            parts << QStringLiteral("number %1: %2").arg(row).arg(memo->LineNumberText(row));
        parts << QStringLiteral("ruler %1 %2").arg(memo->Ruler()->height()).arg(memo->Ruler()->isHidden());
        // The top of the text area shows whether the space kept above it changed, even if the
        // ruler itself reports the same height.
        parts << QStringLiteral("viewport %1").arg(memo->viewport()->geometry().top());
        parts << QStringLiteral("tab %1 %2").arg(memo->tabWidth()).arg(memo->indentationsUseTabs());
        parts << QStringLiteral("spacing %1 %2")
                     .arg(memo->SendScintilla(Sci::SCI_GETEXTRADESCENT))
                     .arg(memo->SendScintilla(Sci::SCI_GETMARGINLEFT));
        parts << QStringLiteral("keywords %1").arg(memo->SQLLexer()->IsReserveWord("SELECT"));
        return parts.join(QLatin1Char('\n'));
    }

    // Members are destroyed in reverse order: the window with its editor first, then the store,
    // and last the directory that holds the store's file.
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* savedRegistry = nullptr;
    QWidget window;
    TvlMemo* memo = nullptr;
};

TEST_F(MemoSettingsTest, EmptyEditorKeyGivesTheDesignedLook)
{
    // Nothing was put into the store, so what follows are the defaults.
    LoadAndApply();
    const QFont font = memo->SQLLexer()->font(TvlSQLLexer::stDefault);
    EXPECT_EQ(font.family(), QStringLiteral("Noto Sans Mono CJK JP"));
    // font() gives the family asked for, QFontInfo the one really found, so this fails if the
    // system puts another font in its place.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Noto Sans Mono CJK JP"));
    EXPECT_EQ(Style(Sci::SCI_STYLEGETSIZE, TvlSQLLexer::stDefault), 10);
    // Scintilla's colours are 0x00BBGGRR like the stored ones.
    struct Case {
        const char* name;
        int style;
        long fore;
        long back;
        bool bold;
    } cases[] = {
        {"text", TvlSQLLexer::stDefault, 0x000000, 0xFFFFFF, false},
        {"reserved word: bold navy", TvlSQLLexer::stReserve, 0x800000, 0xFFFFFF, true},
        {"comment: green", TvlSQLLexer::stComment, 0x008000, 0xFFFFFF, false},
        {"string: red", TvlSQLLexer::stString, 0x0000FF, 0xFFFFFF, false},
        {"number: blue", TvlSQLLexer::stNumber, 0xFF0000, 0xFFFFFF, false},
        {"symbol", TvlSQLLexer::stSymbol, 0x0063C6, 0xFFFFFF, false},
    };
    // With blue in the high byte, the reserved word's 0x800000 is a half-bright blue, and the
    // symbol's 0x0063C6 has red C6, green 63 and no blue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Style(Sci::SCI_STYLEGETFORE, c.style), c.fore);
        EXPECT_EQ(Style(Sci::SCI_STYLEGETBACK, c.style), c.back);
        EXPECT_EQ(Bold(c.style), c.bold);
        EXPECT_EQ(Style(Sci::SCI_STYLEGETSIZE, c.style), 10);
    }
    EXPECT_GT(memo->SendScintilla(Sci::SCI_GETMARGINWIDTHN, 0), 0);
    EXPECT_EQ(memo->LineNumberText(0), QStringLiteral("1"));
    EXPECT_FALSE(memo->Ruler()->isHidden());
    EXPECT_GT(memo->Ruler()->height(), 0);
    EXPECT_TRUE(memo->SQLLexer()->IsReserveWord("ACCESSIBLE"));
    EXPECT_TRUE(memo->SQLLexer()->IsReserveWord("ZONE"));
    // The completion settings every editor copies.
    EXPECT_TRUE(memo->CodeAssistCallOfDot);
    EXPECT_TRUE(memo->CodeAssistDelayShow);
    EXPECT_EQ(memo->CodeAssistDelayTime, 800);
}

TEST_F(MemoSettingsTest, StoredValuesReachTheEditor)
{
    // The switches stored here turn around defaults seen in the test above, such as reserved words
    // in bold and a visible ruler, so a value that never arrived would show.
    const QString editor = QStringLiteral("EDITOR");
    Put(editor, QStringLiteral("CodeAssistCallOfDot"), 0);
    Put(editor, QStringLiteral("CodeAssistDelayTime"), 350);
    Put(editor, QStringLiteral("CommentBold"), 1);
    Put(editor, QStringLiteral("FontSize"), 14);
    Put(editor, QStringLiteral("ReserveBold"), 0);
    Put(editor, QStringLiteral("StrBkColor"), 0x00FFFF);
    Put(editor, QStringLiteral("LBarZeroBase"), 1);
    Put(editor, QStringLiteral("LBarZeroLead"), 1);
    Put(editor, QStringLiteral("RulerVisible"), 0);
    Put(editor, QStringLiteral("MarginTop"), 0);
    Put(editor, QStringLiteral("TabSize"), 8);
    Put(editor, QStringLiteral("SoftTab"), 0);
    LoadAndApply();
    EXPECT_TRUE(Bold(TvlSQLLexer::stComment));
    EXPECT_EQ(Style(Sci::SCI_STYLEGETSIZE, TvlSQLLexer::stComment), 14);
    // One stored font size serves the comment style and the plain text alike.
    EXPECT_EQ(Style(Sci::SCI_STYLEGETSIZE, TvlSQLLexer::stDefault), 14);
    EXPECT_FALSE(Bold(TvlSQLLexer::stReserve));
    EXPECT_EQ(Style(Sci::SCI_STYLEGETBACK, TvlSQLLexer::stString), 0x00FFFF);
    EXPECT_FALSE(memo->CodeAssistCallOfDot);
    EXPECT_EQ(memo->CodeAssistDelayTime, 350);
    EXPECT_TRUE(memo->Ruler()->isHidden());
    EXPECT_EQ(memo->tabWidth(), 8);
    EXPECT_TRUE(memo->indentationsUseTabs());

    // Numbered from 0 with leading zeros, kept right as lines come and go.
    memo->setText(QStringLiteral("a\nb\nc"));
    memo->setCursorPosition(0, 0);
    QTest::keyClick(memo, Qt::Key_Return);
    // Asks Scintilla for the text really placed in the margin, which LineNumberText does not
    // prove. The 16 zero bytes leave room for four digits and the closing zero.
    auto shown = [this](int row) {
        QByteArray text(16, '\0');
        memo->SendScintilla(Sci::SCI_MARGINGETTEXT, row, text.data());
        return QString::fromUtf8(text.constData());
    };
    EXPECT_EQ(shown(0), QStringLiteral("0000"));
    // Return at the start of "a" makes four rows out of three, so the last one, row 3, needs a new
    // number.
    EXPECT_EQ(shown(3), QStringLiteral("0003"));
    // Row 1 is now "a" below an empty row. Backspace at its start joins the two, which leaves
    // three rows, the last numbered 0002.
    memo->setCursorPosition(1, 0);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(shown(2), QStringLiteral("0002"));
    EXPECT_EQ(memo->lines(), 3);
}

// A settings import loads the options again: the editors must look as after one load, with
// no style or setting left over from the earlier values.
TEST_F(MemoSettingsTest, ApplyingAgainLeavesTheEditorAsApplyingOnce)
{
    memo->setText(QStringLiteral("select 1\nfrom t"));
    const QString editor = QStringLiteral("EDITOR");
    // Bold, underline, leading zeros and another font each change something Snapshot records, so a
    // value applied twice over or left behind would show.
    Put(editor, QStringLiteral("CommentBold"), 1);
    Put(editor, QStringLiteral("IntULine"), 1);
    Put(editor, QStringLiteral("LBarZeroLead"), 1);
    Put(editor, QStringLiteral("FontName"), QStringLiteral("ＭＳ 明朝"));
    LoadAndApply();
    const QString once = Snapshot();
    // First the same options are applied again, then they are also loaded again; neither may
    // change a line of the snapshot.
    ApplyControlOptions(memo);
    EXPECT_EQ(Snapshot().toStdString(), once.toStdString());
    LoadAndApply();
    EXPECT_EQ(Snapshot().toStdString(), once.toStdString());

    // The store changed (an import): the new values replace the old ones.
    Put(editor, QStringLiteral("CommentBold"), 0);
    Put(editor, QStringLiteral("IntULine"), 0);
    Put(editor, QStringLiteral("LBarZeroLead"), 0);
    LoadOptions(TOptionSecrets::WhenNeeded);
    // The editor is not passed in: the call has to reach the open editors by itself.
    ApplyEditorOptionsToAll();
    // Switching an attribute off must undo it. An apply that merely sets bold or underline when
    // asked would leave the earlier values standing.
    EXPECT_FALSE(Bold(TvlSQLLexer::stComment));
    EXPECT_FALSE(Style(Sci::SCI_STYLEGETUNDERLINE, TvlSQLLexer::stNumber));
    EXPECT_EQ(memo->LineNumberText(1), QStringLiteral("2"));
    // Without leading zeros the margin goes back to Scintilla's own numbering, and the numbers
    // count from 1 again.
    EXPECT_EQ(memo->SendScintilla(Sci::SCI_GETMARGINTYPEN, 0), long(Sci::SC_MARGIN_NUMBER));
}

TEST_F(MemoSettingsTest, EditorTakesTheMainWindowsPopupMenu)
{
    FakeMainWindow main;
    auto* popEditor = new QMenu(&main);
    // The object name is what marks this menu as the editor's, so it has to be set before the
    // settings are applied.
    popEditor->setObjectName(QStringLiteral("popEditor"));
    LoadAndApply();
    EXPECT_EQ(memo->PopupMenu(), popEditor);
}

TEST_F(MemoSettingsTest, StoredShortCutsLandOnTheActionsOfTheirRole)
{
    // The stored names lack the "act" that the action names begin with: EditIndentF belongs to
    // actEditIndentF.
    Put(QStringLiteral("SHORTCUT"), QStringLiteral("EditIndentF"), QStringLiteral("Shift+Ctrl+I"));
    // The stored spelling is not Qt's: BkSp has to come out as the Backspace key.
    Put(QStringLiteral("SHORTCUT"), QStringLiteral("EditUndo"), QStringLiteral("Alt+BkSp"));
    LoadOptions(TOptionSecrets::WhenNeeded);

    QWidget main;
    auto* undo = new QAction(QStringLiteral("元に戻す(&U)"), &main);
    undo->setObjectName(QStringLiteral("actEditUndo"));
    // A connection window below the main window, with its own object commands, and another
    // window whose action shares a name of the table.
    auto* connection = new QWidget(&main);
    auto* remove = new QAction(QStringLiteral("削除(&D)"), connection);
    remove->setObjectName(QStringLiteral("actDelete"));
    auto* sql = new QWidget(&main);
    auto* exec = new QAction(QStringLiteral("実行"), sql);
    exec->setObjectName(QStringLiteral("actExec"));
    exec->setShortcut(QKeySequence(Qt::Key_F5));
    // Adding comes before applying, so that the actions created here receive their shortcuts as
    // well. An action that exists already, like actEditUndo, must not get a twin.
    AddMissingEditActions(&main);
    ApplyShortCuts(&main);
    ApplyObjectListShortCuts(connection);

    auto* indent = main.findChild<QAction*>(QStringLiteral("actEditIndentF"));
    // The test never made this action, so finding it shows that it was added; the checks below use
    // the pointer and need it to be valid.
    ASSERT_NE(indent, nullptr);
    EXPECT_EQ(indent->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I));
    // An added action starts disabled but already carries its caption and its shortcut.
    EXPECT_FALSE(indent->isEnabled());
    EXPECT_EQ(indent->text(), QStringLiteral("インデント"));
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
    // No shortcut is stored for this one, so Delete is its default, given by the call made for the
    // connection window.
    EXPECT_EQ(remove->shortcut(), QKeySequence(Qt::Key_Delete));
    // F5 was set by the test itself and has to survive, although that window lies below the main
    // window too.
    EXPECT_EQ(exec->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(main.findChildren<QAction*>(QStringLiteral("actEditUndo")).size(), 1);

    // A second round, as after another load of the settings, must find the action of the first
    // instead of adding one more.
    AddMissingEditActions(&main);
    ApplyShortCuts(&main);
    EXPECT_EQ(main.findChildren<QAction*>(QStringLiteral("actEditIndentF")).size(), 1);
    EXPECT_EQ(indent->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I));
}

}  // namespace
