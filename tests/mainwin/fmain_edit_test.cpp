#include "mainwin/fmain.h"

#include "core/editorsettings.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "support/control.h"
#include "support/modalanswer.h"

#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using testsupport::Control;

namespace {

// The main window with one child window holding an editor and an edit box, as a tool window
// would; the commands find them through the focus.
class Issue29Edit : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        m_main = std::make_unique<TfrmMain>();
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        auto* child = new QWidget;
        auto* layout = new QVBoxLayout(child);
        m_memo = new TvlMemo(child);
        ApplyControlOptions(m_memo);
        m_edit = new QLineEdit(child);
        layout->addWidget(m_memo);
        layout->addWidget(m_edit);
        QMdiSubWindow* sub = m_main->AddWindow(child);
        sub->resize(500, 400);
        sub->show();
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        Focus(m_memo);
    }
    void TearDown() override
    {
        m_main.reset();
        G_EditorProp.LeftbarZeroBase = false;
        VlSubFinalize();
    }

    void Focus(QWidget* w)
    {
        // A closed dialog leaves no active window under the offscreen platform.
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        w->setFocus();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == w || w->isAncestorOf(QApplication::focusWidget()); }, 20000));
        Settle();
    }
    // Lets the enabling rules run, as they do at idle time.
    void Settle() { EXPECT_TRUE(testsupport::WaitForEditRules(m_main.get())); }
    QAction* Act(const char* name) { return Control<QAction>(m_main.get(), name); }
    bool Enabled(const char* name) { return Act(name)->isEnabled(); }

    std::unique_ptr<TfrmMain> m_main;
    TvlMemo* m_memo = nullptr;
    QLineEdit* m_edit = nullptr;
};

TEST_F(Issue29Edit, EditRulesFollowTheFocusedControl)
{
    QGuiApplication::clipboard()->clear();
    m_memo->setText(QStringLiteral("select 1"));
    m_memo->selectAll(true);
    m_edit->setText(QStringLiteral("abc"));
    struct Case {
        const char* name;
        QWidget* focus;
        bool readOnly;
        bool writable;   // undo, redo, cut, delete
        bool onMemoSel;  // the conversions
    };
    const Case cases[] = {
        {"writable editor", m_memo, false, true, true},
        {"read-only editor", m_memo, true, false, false},
        {"edit box", m_edit, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_memo->setReadOnly(c.readOnly);
        Focus(c.focus);
        for (const char* a : {"actEditUndo", "actEditRedo", "actEditCut", "actEditDelete"})
            EXPECT_EQ(Enabled(a), c.writable) << a;
        for (const char* a : {"actEditCopy", "actEditSelectAll"})
            EXPECT_TRUE(Enabled(a)) << a;
        for (const char* a : {"actEditUpperCase", "actEditHanToZen", "actEditJumpDefine"})
            EXPECT_EQ(Enabled(a), c.onMemoSel) << a;
        EXPECT_EQ(Enabled("actEditFind"), c.focus == m_memo);
        EXPECT_FALSE(Enabled("actEditPaste")) << "no text on the clipboard";
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        Settle();
        EXPECT_EQ(Enabled("actEditPaste"), !c.readOnly);
        QGuiApplication::clipboard()->clear();
        Settle();
    }
    m_memo->setReadOnly(false);
    // Undo and redo reach the editor through its keys and through the menu's actions alike.
    Focus(m_memo);
    const QString before = m_memo->text();
    Act("actEditUpperCase")->trigger();
    EXPECT_EQ(m_memo->text(), QStringLiteral("SELECT 1"));
    Act("actEditUndo")->trigger();
    EXPECT_EQ(m_memo->text(), before);
    Act("actEditRedo")->trigger();
    EXPECT_EQ(m_memo->text(), QStringLiteral("SELECT 1"));
    // Comments in and out over the selected lines, by the menu's key.
    m_memo->setText(QStringLiteral("select a\n  from t\n"));
    m_memo->setSelection(0, 3, 1, 4);
    Settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(m_memo->text(), QStringLiteral("--select a\n--  from t\n"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(m_memo->text(), QStringLiteral("select a\n  from t\n"));
}

// While nobody touches the program nothing runs: no timer of its windows is left ticking, so
// the program sleeps until something happens. The rules still follow every change: the
// clipboard's, the editor's text and selection set by the program, and a state changed without
// any event reaches a command's key at once.
TEST_F(Issue29Edit, Issue148_NoTimerTicksWhileIdleAndTheRulesStillFollow)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    m_memo->setText(QStringLiteral("select 1\n\n   "));
    Focus(m_memo);
    ASSERT_TRUE(Enabled("actEditPaste"));
    ASSERT_TRUE(Enabled("actEditFormat"));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QTimer* t : window->findChildren<QTimer*>())
            EXPECT_FALSE(t->isActive() && !t->isSingleShot())
                << t->objectName().toStdString() << " in " << t->parent()->metaObject()->className() << " ticks every "
                << t->interval() << " ms";
    }
    // A change of the clipboard still reaches the paste command.
    QGuiApplication::clipboard()->clear();
    Settle();
    EXPECT_FALSE(Enabled("actEditPaste"));
    QGuiApplication::clipboard()->setText(QStringLiteral("y"));
    Settle();
    EXPECT_TRUE(Enabled("actEditPaste"));
    // An editor of blanks alone has nothing to format; the first other character has.
    m_memo->setText(QStringLiteral(" \t\r\n\n  "));
    Settle();
    EXPECT_FALSE(Enabled("actEditFormat"));
    m_memo->setText(QStringLiteral(" \n 表"));
    Settle();
    EXPECT_TRUE(Enabled("actEditFormat"));
    // A selection the program makes enables the conversions.
    m_memo->setText(QStringLiteral("select a"));
    Settle();
    EXPECT_FALSE(Enabled("actEditUpperCase"));
    m_memo->setSelection(0, 0, 0, 6);
    Settle();
    EXPECT_TRUE(Enabled("actEditUpperCase"));
    // Read-only, then writable again with no event at all: the comment key still comments.
    m_memo->setReadOnly(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    Settle();
    ASSERT_FALSE(Enabled("actEditComment"));
    m_memo->setReadOnly(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(m_memo->text(), QStringLiteral("--select a"));
}

TEST_F(Issue29Edit, ConversionsKeepTheLimitAndTheSelection)
{
    struct Case {
        int length;
        bool converted;
    };
    for (const Case c : {Case{100000, true}, Case{100001, false}}) {
        SCOPED_TRACE(c.length);
        m_memo->setText(QString(c.length, QLatin1Char('a')) + QStringLiteral("\nb"));
        m_memo->setSelection(0, 0, 0, c.length);
        Focus(m_memo);
        QString message;
        if (!c.converted)
            testsupport::AnswerModal([&](QWidget* d) {
                message = testsupport::MessageText(d);
                testsupport::ClickButton(d, QStringLiteral("OK"));
            });
        Act("actEditUpperCase")->trigger();
        EXPECT_EQ(m_memo->text().startsWith(QLatin1Char('A')), c.converted);
        EXPECT_TRUE(m_memo->text().endsWith(QStringLiteral("\nb")));
        if (c.converted)
            EXPECT_EQ(m_memo->selectedText().size(), c.length);
        else
            EXPECT_EQ(message, QStringLiteral("変換する文字列は100000文字以内にしてください。"));
    }

    // An edit box: the half-width katakana with its sound mark become one character, and the
    // remembered length is selected again.
    m_edit->setText(QStringLiteral("xｶﾞab"));
    Focus(m_edit);
    m_edit->setSelection(1, 4);
    Settle();
    Act("actEditHanToZen")->trigger();
    EXPECT_EQ(m_edit->text(), QStringLiteral("xガａｂ"));
    EXPECT_EQ(m_edit->selectionStart(), 1);
    EXPECT_EQ(m_edit->selectedText().size(), 3);  // the text ends there
    m_edit->setSelection(0, 4);
    Settle();
    Act("actEditZenToHan")->trigger();
    EXPECT_EQ(m_edit->text(), QStringLiteral("xｶﾞab"));
}

TEST_F(Issue29Edit, FormatRefusesLinesOverTenThousandCharacters)
{
    const QString head = QStringLiteral("select a, b from t where c = '");
    for (const int length : {10000, 10001}) {
        SCOPED_TRACE(length);
        const QString line = head + QString(length - head.size() - 1, QLatin1Char('x')) + QLatin1Char('\'');
        ASSERT_EQ(line.size(), length);
        m_memo->setText(line);
        Focus(m_memo);
        ASSERT_TRUE(Enabled("actEditFormat"));
        QString message;
        if (length > 10000)
            testsupport::AnswerModal([&](QWidget* d) {
                message = testsupport::MessageText(d);
                testsupport::ClickButton(d, QStringLiteral("OK"));
            });
        Act("actEditFormat")->trigger();
        if (length > 10000) {
            EXPECT_EQ(message, QStringLiteral("1行の文字数が10000文字を超えているため、整形できません。"));
            EXPECT_EQ(m_memo->text(), line);
        } else {
            EXPECT_NE(m_memo->text(), line);
            EXPECT_TRUE(m_memo->text().contains(QStringLiteral("FROM"), Qt::CaseInsensitive));
        }
    }
    // A selection starting within a line formats from that line's start; lines above stay.
    Focus(m_memo);
    const QString statement = QStringLiteral("select a, b from t where c = 1 and d = 2");
    m_memo->setText(QStringLiteral("-- keep\n") + statement);
    m_memo->setSelection(1, 10, 1, int(statement.size()));
    Settle();
    Act("actEditFormat")->trigger();
    EXPECT_EQ(m_memo->text(), QStringLiteral("-- keep\n") + FormatSQL(statement));
    // An editor of blanks, and box selection mode: no formatting.
    m_memo->setText(QStringLiteral("   \n  "));
    Settle();
    EXPECT_FALSE(Enabled("actEditFormat"));
    m_memo->setText(statement);
    Act("actEditSelectMode")->trigger();
    Settle();
    EXPECT_TRUE(Act("actEditSelectMode")->isChecked());
    EXPECT_FALSE(Enabled("actEditFormat"));
    Act("actEditSelectMode")->trigger();
    Settle();
    EXPECT_TRUE(Enabled("actEditFormat"));
}

TEST_F(Issue29Edit, LineJumpByItsKeysAndNumbering)
{
    m_memo->setText(QStringLiteral("1\n2\n3\n4\n5"));
    Settle();
    struct Case {
        const char* value;
        bool zeroBase;
        int row;  // -1: refused
        QKeyCombination key;
    };
    const Case cases[] = {
        {"0", false, -1, Qt::CTRL | Qt::Key_G},
        {"0", true, 0, Qt::CTRL | Qt::Key_G},
        {"5", false, 4, Qt::CTRL | Qt::Key_J},
        {"6", false, -1, Qt::CTRL | Qt::Key_J},
        {"5", true, -1, Qt::CTRL | Qt::Key_G},
        {" 3 ", false, 2, Qt::CTRL | Qt::Key_G},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.zeroBase ? " zero-based" : ""));
        G_EditorProp.LeftbarZeroBase = c.zeroBase;
        ApplyControlOptions(m_memo);
        m_memo->setCursorPosition(2, 0);
        Focus(m_memo);
        QString caption, message;
        testsupport::DialogAnswers answers([&](QWidget* d) {
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit"))) {
                caption = d->windowTitle();
                edit->setText(QString::fromLatin1(c.value));
            } else {
                message = testsupport::MessageText(d);
            }
            testsupport::ClickButton(d, QStringLiteral("OK"));
        });
        QTest::keyClick(QApplication::focusWidget(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() >= (c.row < 0 ? 2 : 1); }, 20000));
        EXPECT_EQ(caption, QStringLiteral("行ジャンプ"));
        int row = -1, index = -1;
        m_memo->getCursorPosition(&row, &index);
        if (c.row >= 0) {
            EXPECT_EQ(row, c.row);
        } else {
            EXPECT_EQ(message, QStringLiteral("指定行 ") + QString::fromLatin1(c.value).trimmed() +
                                   QStringLiteral(" は見つかりませんでした。"));
            EXPECT_EQ(row, 2);
        }
    }
    // The Edit menu shows Ctrl+J on its line-jump item, the pop-up the action's Ctrl+G.
    QMenu* edit = Control<QMenu>(m_main.get(), "mnuEdit");
    bool found = false;
    for (QAction* a : edit->actions())
        if (a->text() == QStringLiteral("行ジャンプ(&J)...")) {
            EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(Control<QMenu>(m_main.get(), "popEditor")->actions().contains(Act("actEditJump")));
    EXPECT_EQ(Act("actEditJump")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_EQ(Act("actViewTemplate")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
}

// The find dialog opened by Ctrl+F closes (found or cancelled): the editor has the focus again
// and the Edit menu's commands are enabled for it without a click into the editor.
TEST_F(Issue29Edit, Issue56_EditCommandsFollowTheFocusBackAfterTheFindDialog)
{
    m_memo->setText(QStringLiteral("select abc from t"));
    m_memo->setSelection(0, 7, 0, 10);
    Focus(m_memo);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    for (const char* button : {"btnFindNext", "btnCancel"}) {
        SCOPED_TRACE(button);
        Focus(m_memo);
        bool shown = false;
        testsupport::AnswerModal([&](QWidget* dialog) {
            shown = dialog->windowTitle() == QStringLiteral("検索");
            testsupport::ClickButton(dialog, QString::fromLatin1(button));
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_memo; }));
        for (const char* a : {"actEditCut", "actEditCopy", "actEditPaste", "actEditFind", "actEditUpperCase"})
            EXPECT_TRUE(QTest::qWaitFor([&] { return Enabled(a); })) << a;
    }
}

}  // namespace
