/*
 * Drives the modal text dialog through real key presses and clicks, then checks its result code,
 * the text handed back and the stored window geometry. SetUp puts a registry on a settings store
 * in a temporary directory behind the global pointer, and TearDown puts the earlier one back. The
 * act that plays the user is queued first and the blocking ShowWindow called after it, so acts
 * copy what they see into locals that the test checks once the dialog has closed. Geometry is read
 * back through a second registry object on the same store.
 */
#include "ui/fmemo.h"

#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "fakes.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "platform/settingsstore.h"
#include "ui/vlmemo.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

#include <memory>

namespace {

class MemoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        savedRegistry = G_Registry;
        // The swap comes before LoadOptions, so that options read through G_Registry come from the
        // test's store. The object is owned through a raw pointer: TearDown must delete it while
        // store is still alive.
        G_Registry = new TvlRegistry(store.get());
        ClearOptions();
        LoadOptions(TOptionSecrets::WhenNeeded);
        main.move(40, 30);
        main.show();
    }
    void TearDown() override
    {
        delete G_Registry;
        G_Registry = savedRegistry;
        ClearOptions();
    }
    // Runs ShowWindow while Act drives the open dialog with keys and clicks.
    int Show(QString& text, bool readOnly, std::function<void(TfrmMemo*)> Act)
    {
        // The answer has to be set up before ShowWindow, which does not return until the dialog is
        // closed.
        AnswerModal([Act](QWidget* w) {
            auto* dialog = qobject_cast<TfrmMemo*>(w);
            if (!dialog) {
                ADD_FAILURE() << "not the memo dialog";
                return;
            }
            Act(dialog);
            // An act that leaves the dialog open would keep ShowWindow from returning; one that
            // has closed it already must not have its result overwritten.
            if (dialog->isVisible())
                dialog->reject();
        });
        return TfrmMemo::ShowWindow(text, readOnly);
    }
    std::optional<QRect> Stored()
    {
        TvlRegistry reg(store.get());
        // Opening with false does not create the key, so an empty result means that no layout has
        // been saved yet.
        if (!reg.OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\COMMENT"), false))
            return std::nullopt;
        QRect r(reg.GetInteger(QStringLiteral("Left"), -1), reg.GetInteger(QStringLiteral("Top"), -1),
                reg.GetInteger(QStringLiteral("Width"), -1), reg.GetInteger(QStringLiteral("Height"), -1));
        reg.CloseKey();
        return r;
    }

    // Members are destroyed in reverse order, so the store goes before the directory that holds
    // its file.
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* savedRegistry = nullptr;
    FakeMainWindow main;
};

TEST_F(MemoDialogTest, EnterAndEscReachTheEditorAndOkTakesTheText)
{
    QString text = QStringLiteral("コメント");
    bool openAfterKeys = false;
    const int result = Show(text, false, [&](TfrmMemo* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("文字列の編集"));
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_TRUE(Control<TvlMemo>(d, "txtComment")->hasFocus());
        QTest::keyClicks(Control<TvlMemo>(d, "txtComment"), QStringLiteral("x"));   // the caret starts at the end
        // In the editor Return adds a line break instead of pressing OK, which is where the \n in
        // the expected text comes from.
        QTest::keyClick(Control<TvlMemo>(d, "txtComment"), Qt::Key_Return);
        QTest::keyClicks(Control<TvlMemo>(d, "txtComment"), QStringLiteral("y"));
        QTest::keyClick(Control<TvlMemo>(d, "txtComment"), Qt::Key_Escape);
        Control<QPushButton>(d, "btnCancel")->setFocus();
        QTest::keyClick(Control<QPushButton>(d, "btnCancel"), Qt::Key_Escape);
        QTest::keyClick(Control<QPushButton>(d, "btnCancel"), Qt::Key_Return);
        // Noted before the click on OK, because that click closes the dialog and would hide an
        // earlier close by Esc or Return.
        openAfterKeys = d->isVisible();
        QTest::mouseClick(Control<QPushButton>(d, "btnOk"), Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text, QStringLiteral("コメントx\ny"));
}

TEST_F(MemoDialogTest, CancelAndTheCloseBoxLeaveTheTextUnchanged)
{
    const QString original = QStringLiteral("select 1");
    QString text = original;
    EXPECT_EQ(Show(text, false, [](TfrmMemo* d) {
                  QTest::keyClicks(Control<TvlMemo>(d, "txtComment"), QStringLiteral(" from dual"));
                  QTest::mouseClick(Control<QPushButton>(d, "btnCancel"), Qt::LeftButton);
              }),
              2);
    EXPECT_EQ(text, original);
    EXPECT_EQ(Show(text, false, [](TfrmMemo* d) {
                  QTest::keyClicks(Control<TvlMemo>(d, "txtComment"), QStringLiteral(" from dual"));
                  d->close();
              }),
              2);
    EXPECT_EQ(text, original);
}

TEST_F(MemoDialogTest, ReadOnlyDisablesOkAndEditing)
{
    QString text = QStringLiteral("abc");
    bool okEnabled = true;
    QString shown;
    EXPECT_EQ(Show(text, true, [&](TfrmMemo* d) {
                  okEnabled = Control<QPushButton>(d, "btnOk")->isEnabled();
                  QTest::keyClicks(Control<TvlMemo>(d, "txtComment"), QStringLiteral("zzz"));
                  // The editor's own text is read here because the caller's string stays "abc"
                  // after a cancelled dialog anyway and would not show whether the keys were
                  // taken.
                  shown = Control<TvlMemo>(d, "txtComment")->text();
                  QTest::mouseClick(Control<QPushButton>(d, "btnOk"), Qt::LeftButton);
                  d->close();
              }),
              2);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(shown, QStringLiteral("abc"));
    EXPECT_EQ(text, QStringLiteral("abc"));
}

TEST_F(MemoDialogTest, LayoutIsKeptUnderGuiComment)
{
    ASSERT_FALSE(Stored().has_value());
    QString text;
    QRect first;
    Show(text, false, [&](TfrmMemo* d) {
        EXPECT_EQ(d->size(), QSize(392, 266));
        d->resize(500, 320);
        // The place is relative to the main window, which SetUp moves to 40, 30, so the dialog is
        // sent to about 70, 70.
        d->move(main.x() + 30, main.y() + 40);
        first = QRect(d->pos(), d->size());
        d->reject();
    });
    ASSERT_TRUE(Stored().has_value());
    EXPECT_EQ(*Stored(), first);

    QRect second;
    // The act closes nothing; Show rejects the dialog, so the layout is read exactly as it was
    // reopened.
    Show(text, false, [&](TfrmMemo* d) { second = QRect(d->pos(), d->size()); });
    EXPECT_EQ(second, first);
}

TEST_F(MemoDialogTest, APositionOffTheDesktopReopensInsideIt)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    {
        TvlRegistry reg(store.get());
        ASSERT_TRUE(reg.OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\COMMENT"), true));
        // With a desktop 1920 pixels wide starting at 0, right() is 1919 and Left becomes 2319,
        // well past the edge, while Top stays within it.
        reg.WriteInteger(QStringLiteral("Left"), desktop.right() + 400);
        reg.WriteInteger(QStringLiteral("Top"), desktop.top() + 10);
        reg.WriteInteger(QStringLiteral("Width"), 450);
        reg.WriteInteger(QStringLiteral("Height"), 300);
        reg.CloseKey();
    }
    QString text;
    QRect shown;
    QSize size;
    Show(text, false, [&](TfrmMemo* d) {
        shown = d->frameGeometry();
        size = d->size();
    });
    // Only the position is corrected; the stored size survives.
    EXPECT_EQ(size, QSize(450, 300));
    EXPECT_TRUE(desktop.contains(shown.topLeft()));
    // Centred on the main window.
    EXPECT_LE(std::abs(shown.center().x() - main.frameGeometry().center().x()), 2);
    EXPECT_LE(std::abs(shown.center().y() - main.frameGeometry().center().y()), 2);
}

}  // namespace
