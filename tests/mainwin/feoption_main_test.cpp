#include "mainwin/fmain.h"

#include "core/editorsettings.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "sqlexec/fmemoframe.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlmemo.h"
#include "ui/vlsqllexer.h"

#include <QAction>
#include <QColorDialog>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using testsupport::Control;

namespace {

using Sci = QsciScintillaBase;

// The main window with two child windows: one holds an editor frame, the other a plain
// editor, as the SQL and object windows do.
class MainEditorOptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        guard = std::make_unique<testsupport::OptionGuard>();
        main = std::make_unique<TfrmMain>();
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(main.get()));

        auto* first = new QWidget;
        (new QVBoxLayout(first))->addWidget(frame = new TfraMemo(first));
        auto* second = new QWidget;
        (new QVBoxLayout(second))->addWidget(plain = new TvlMemo(second));
        for (QWidget* w : {first, second})
            main->AddWindow(w)->show();
        framed = Control<TvlMemo>(frame, "txtSQL");
        for (TvlMemo* m : {framed, plain}) {
            ApplyControlOptions(m);
            m->setText(QStringLiteral("/* note */ SELECT 1"));
        }
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        guard.reset();
        VlSubFinalize();
    }

    // The command as the Tools menu offers it.
    bool RunCommand(std::function<void(QWidget*)> Act)
    {
        QAction* command = Control<QAction>(main.get(), "actToolEditorOption");
        bool inTools = false;
        for (QAction* menu : main->menuBar()->actions())
            if (menu->text() == QStringLiteral("ツール(&T)") && menu->menu()->actions().contains(command))
                inTools = true;
        EXPECT_TRUE(inTools);
        EXPECT_TRUE(command->isEnabled());
        bool ran = false;
        testsupport::AnswerModal([&](QWidget* dlg) {
            ran = true;
            Act(dlg);
        });
        command->trigger();
        return ran;
    }

    static long Size(TvlMemo* m) { return m->SendScintilla(Sci::SCI_STYLEGETSIZE, TvlSQLLexer::stDefault); }
    static long CommentFore(TvlMemo* m) { return m->SendScintilla(Sci::SCI_STYLEGETFORE, TvlSQLLexer::stComment); }
    static QString Font(TvlMemo* m)
    {
        QByteArray font(64, '\0');
        m->SendScintilla(Sci::SCI_STYLEGETFONT, TvlSQLLexer::stDefault, font.data());
        return QString::fromUtf8(font.constData());
    }

    static void SetFontSize(QWidget* dlg, int size)
    {
        auto* edit = Control<QSpinBox>(dlg, "spnFontSize")->findChild<QLineEdit*>();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::number(size));
    }

    std::unique_ptr<testsupport::OptionGuard> guard;
    std::unique_ptr<TfrmMain> main;
    TfraMemo* frame = nullptr;
    TvlMemo* framed = nullptr;
    TvlMemo* plain = nullptr;
};

TEST_F(MainEditorOptionTest, Issue25_OkReachesEveryOpenEditorAndTheFrameFontSize)
{
    G_EditorProp.FontSize = 10;
    for (TvlMemo* m : {framed, plain})
        ApplyControlOptions(m);
    ASSERT_EQ(Control<QSpinBox>(frame, "spnFontSize")->value(), 10);
    ASSERT_TRUE(RunCommand([](QWidget* dlg) {
        SetFontSize(dlg, 16);
        auto* pages = Control<QTabWidget>(dlg, "pagEditor");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        auto* list = Control<QListWidget>(dlg, "lstColors");
        const auto item = list->findItems(QStringLiteral("コメント"), Qt::MatchExactly).first();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        testsupport::AnswerModal([](QWidget* colours) {
            auto* d = qobject_cast<QColorDialog*>(colours);
            d->setCurrentColor(QColor(0x10, 0x20, 0x30));
            d->accept();
        });
        QWidget* panel = Control<QFrame>(dlg, "pnlForeColor");
        panel->setFocus();
        QTest::keyClick(panel, Qt::Key_Space);
        QTest::mouseClick(Control<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    }));
    for (TvlMemo* m : {framed, plain}) {
        SCOPED_TRACE(m == plain ? "plain editor" : "editor of the frame");
        EXPECT_EQ(Size(m), 16);
        EXPECT_EQ(CommentFore(m), 0x302010);
    }
    EXPECT_EQ(Control<QSpinBox>(frame, "spnFontSize")->value(), 16);
    EXPECT_EQ(G_EditorProp.FontSize, 16);
}

TEST_F(MainEditorOptionTest, Issue25_CancelLeavesEveryOpenEditorAsItWas)
{
    // The frame's own size box gave its editor a size of its own.
    Control<QSpinBox>(frame, "spnFontSize")->setValue(12);
    const long sizes[] = {Size(framed), Size(plain)};
    const QString fonts[] = {Font(framed), Font(plain)};
    ASSERT_TRUE(RunCommand([](QWidget* dlg) {
        SetFontSize(dlg, 20);
        auto* fonts = Control<QListWidget>(dlg, "lstFontName");
        QListWidgetItem* other = fonts->item(fonts->currentRow() == 0 ? 1 : 0);
        fonts->scrollToItem(other);
        QTest::mouseClick(fonts->viewport(), Qt::LeftButton, {}, fonts->visualItemRect(other).center());
        QTest::mouseClick(Control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
    }));
    EXPECT_EQ(Size(framed), sizes[0]);
    EXPECT_EQ(Size(plain), sizes[1]);
    EXPECT_EQ(Font(framed), fonts[0]);
    EXPECT_EQ(Font(plain), fonts[1]);
    EXPECT_EQ(Control<QSpinBox>(frame, "spnFontSize")->value(), 12);
}

}  // namespace
