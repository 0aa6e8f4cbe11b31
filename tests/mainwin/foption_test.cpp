#include "mainwin/foption.h"

#include "core/optionitem.h"
#include "core/shortcut.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <memory>

using testsupport::Control;

namespace {

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        m_main = std::make_unique<TfrmMain>();
        m_options = std::make_unique<testsupport::OptionGuard>();
    }
    void TearDown() override
    {
        m_main.reset();
        m_options.reset();
        VlSubFinalize();
    }

    // Runs the dialog as the Tools menu does; Act works the open dialog and closes it.
    bool Run(const std::function<void(QWidget*)>& Act)
    {
        bool acted = false;
        testsupport::AnswerModal([&](QWidget* dialog) {
            acted = true;
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            Act(dialog);
        });
        const bool ok = TfrmOption::ShowWindow();
        EXPECT_TRUE(acted);
        return ok;
    }

    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<testsupport::OptionGuard> m_options;
};

// Answers with OK the next message box shown over Dialog and keeps its text. The dialog is
// itself modal, so the answerer waits for a modal widget other than it.
void AnswerMessageOver(QWidget* Dialog, QString* Seen)
{
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if ((w && w != Dialog && w->isVisible()) || deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (w && w != Dialog) {
                *Seen = testsupport::DialogText(w);
                testsupport::ClickButton(w, QStringLiteral("OK"));
            }
        }
    });
    timer->start(5);
}

// Every stored option, value by value, as LoadOptions and SaveOptions see them.
QVariantList StoredValues()
{
    QVariantList values;
    for (const TOptionKey& key : OptionKeys())
        for (const TOptionItem& item : key.Items)
            values << item.Get();
    return values;
}

void TypeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

void ShowPage(QWidget* dialog, const char* page)
{
    auto* pages = Control<QTabWidget>(dialog, "pagOption");
    pages->setCurrentWidget(Control<QWidget>(dialog, page));
}

QString PageTitle(QWidget* dialog)
{
    auto* pages = Control<QTabWidget>(dialog, "pagOption");
    return pages->tabText(pages->currentIndex());
}

TEST_F(OptionsDialog, Issue24_OkChecksRefuseOutOfRangeValuesOnTheirPage)
{
    struct Case {
        const char* Box;
        const char* Bad;
        const char* Good;
        const char* Page;
        const char* Message;
    };
    const Case cases[] = {
        {"txtDataFontSize", "", "9", "データ", "サイズ(pt)は1以上の整数で入力して下さい。"},
        {"txtSQLTop", "65536", "65535", "外部出力", "開始行は1から65535までの整数で入力して下さい。"},
        {"txtMatrixCol", "256", "255", "外部出力", "桁数は1から255までの整数で入力して下さい。"},
        {"txtIdxReBuild", "101", "100", "詳細設定", "INDEXの断片化解消の閾値は1以上、100以下の整数を入力して下さい。"},
        {"txtIdxReBuild", "0", "1", "詳細設定", "INDEXの断片化解消の閾値は1以上、100以下の整数を入力して下さい。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Box) + " " + c.Bad);
        QString seen;
        QString pageAtMessage;
        bool stayedOpen = false;
        const bool ok = Run([&](QWidget* dialog) {
            auto* box = Control<TvlNumEdit>(dialog, c.Box);
            ShowPage(dialog, "tabObjectList");
            TypeInto(box, QString::fromUtf8(c.Bad));
            AnswerMessageOver(dialog, &seen);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
            pageAtMessage = PageTitle(dialog);
            stayedOpen = dialog->isVisible();
            EXPECT_EQ(dialog->focusWidget(), box);
            TypeInto(box, QString::fromUtf8(c.Good));
            QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
        EXPECT_TRUE(ok);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(seen.contains(QString::fromUtf8(c.Message))) << seen.toStdString();
        EXPECT_EQ(pageAtMessage, QString::fromUtf8(c.Page));
    }
    EXPECT_EQ(G_Option.ExcelTop, 65534);
    EXPECT_EQ(G_Option.ExcelMatrixCol, 255);
    EXPECT_EQ(G_Option.IdxRebuild, 1);
    EXPECT_EQ(G_Option.DataFontSize, 9);
}

TEST_F(OptionsDialog, Issue24_StartRowIsShownPlusOneAndStoredMinusOne)
{
    G_Option.ExcelLeft = 29;
    G_Option.ExcelTop = 4;
    EXPECT_TRUE(Run([](QWidget* dialog) {
        EXPECT_EQ(Control<QComboBox>(dialog, "cmbSQLLeft")->currentText(), QStringLiteral("AD"));
        EXPECT_EQ(Control<QLineEdit>(dialog, "txtSQLTop")->text(), QStringLiteral("5"));
        TypeInto(Control<QLineEdit>(dialog, "txtSQLTop"), QStringLiteral("65535"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    }));
    EXPECT_EQ(G_Option.ExcelTop, 65534);
    EXPECT_EQ(G_Option.ExcelLeft, 29);
}

// An emptied folder box stores the option's default folder, never a bare separator.
TEST_F(OptionsDialog, Issue24_EmptiedFolderBoxStoresTheDefaultFolder)
{
    G_Option.TempDir = QStringLiteral("/somewhere/else/");
    G_Option.CSVDir = QStringLiteral("/csv");
    EXPECT_TRUE(Run([](QWidget* dialog) {
        TypeInto(Control<QLineEdit>(dialog, "txtTempDir"), QString());
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    }));
    EXPECT_EQ(G_Option.TempDir, G_sDataDir + QStringLiteral("temp/"));
    EXPECT_TRUE(G_Option.TempDir.endsWith(QLatin1String("/temp/")));
    EXPECT_EQ(G_Option.CSVDir, QStringLiteral("/csv/"));
}

// Cancel after every control of every page (the hidden formatter page too) was changed.
TEST_F(OptionsDialog, Issue24_CancelLeavesEveryOptionAndTheFormatterSettings)
{
    const QVariantList before = StoredValues();
    const TFormatOption format = G_FormatOption;
    const auto shortCuts = G_ShortCuts;
    EXPECT_FALSE(Run([](QWidget* dialog) {
        for (QCheckBox* c : dialog->findChildren<QCheckBox*>())
            c->click();
        for (QToolButton* b : dialog->findChildren<QToolButton*>())
            if (b->isCheckable())
                b->click();
        for (TvlRadioGroup* g : dialog->findChildren<TvlRadioGroup*>())
            g->Button((g->ItemIndex() + 1) % g->Count())->click();
        for (TvlNumEdit* n : dialog->findChildren<TvlNumEdit*>())
            TypeInto(n, QStringLiteral("7"));
        for (TvlStrEdit* s : dialog->findChildren<TvlStrEdit*>())
            if (!qobject_cast<TvlNumEdit*>(s))
                TypeInto(s, QStringLiteral("x"));
        for (QComboBox* c : dialog->findChildren<QComboBox*>())
            c->setCurrentIndex(c->count() > 1 ? (c->currentIndex() + 1) % c->count() : 0);
        Control<QSpinBox>(dialog, "spnPerformDay")->setValue(3);
        Control<QAbstractButton>(dialog, "rdoAll")->click();
        QTest::mouseClick(Control<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
    }));
    EXPECT_EQ(StoredValues(), before);
    EXPECT_EQ(G_FormatOption.Indent, format.Indent);
    EXPECT_EQ(G_FormatOption.ItemReturn, format.ItemReturn);
    EXPECT_EQ(G_FormatOption.ReserveTrans, format.ReserveTrans);
    EXPECT_EQ(G_FormatOption.ItemTrans, format.ItemTrans);
    EXPECT_EQ(G_FormatOption.CommaPos, format.CommaPos);
    EXPECT_EQ(G_FormatOption.AndPos, format.AndPos);
    EXPECT_EQ(G_FormatOption.ReservePos, format.ReservePos);
    EXPECT_EQ(G_ShortCuts, shortCuts);
}

// The hidden values pass through OK unchanged; the enabling rules hold when the dialog opens.
TEST_F(OptionsDialog, Issue24_HiddenValuesPassThroughAndRulesHoldAtOpen)
{
    G_Option.ShowFragment = true;
    G_Option.UseSQLFormatAI = true;
    G_Option.Find = false;
    G_Option.KeepAliveEnabled = false;
    G_Option.CheckInternet = true;
    G_FormatOption.ItemReturn = 1;
    EXPECT_TRUE(Run([](QWidget* dialog) {
        // The program makes no start-up check and never connects of its own: the box shows no
        // tick whatever the kept value says, and cannot be changed (Issue 124).
        EXPECT_FALSE(Control<QCheckBox>(dialog, "chkCheckInternet")->isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(dialog, "chkCheckInternet")->isChecked());
        EXPECT_FALSE(Control<QWidget>(dialog, "chkShowFragment")->isVisibleTo(dialog));
        EXPECT_FALSE(Control<QWidget>(dialog, "chkUseSQLFormatAI")->isVisibleTo(dialog));
        auto* pages = Control<QTabWidget>(dialog, "pagOption");
        EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Control<QWidget>(dialog, "TabFormat"))));
        EXPECT_EQ(PageTitle(dialog), QStringLiteral("オブジェクトリスト"));
        EXPECT_FALSE(Control<QWidget>(dialog, "chkFindAuto")->isEnabled());
        EXPECT_FALSE(Control<QWidget>(dialog, "txtKAInterval")->isEnabled());
        EXPECT_FALSE(Control<QWidget>(dialog, "rdoCommaPos")->isEnabled());
        Control<QCheckBox>(dialog, "chkFind")->click();
        EXPECT_TRUE(Control<QWidget>(dialog, "chkFindAuto")->isEnabled());
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    }));
    EXPECT_TRUE(G_Option.ShowFragment);
    EXPECT_TRUE(G_Option.UseSQLFormatAI);
    EXPECT_TRUE(G_Option.Find);
    EXPECT_TRUE(G_Option.CheckInternet);
    EXPECT_EQ(G_FormatOption.ItemReturn, 1);
}

QTreeWidgetItem* ShortCutNode(QWidget* dialog, const char* action)
{
    const int index = ShortCutIndex(QString::fromLatin1(action));
    auto* tree = Control<TvlTreeView>(dialog, "lstShortCut");
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole) == QVariant(index))
            return *it;
    return nullptr;
}

// Keys typed on a node of the shortcut page, as a user presses and releases them.
TEST_F(OptionsDialog, Issue24_ShortCutPageTakesKeysOnRelease)
{
    EXPECT_TRUE(Run([](QWidget* dialog) {
        ShowPage(dialog, "tabKey");
        auto* tree = Control<TvlTreeView>(dialog, "lstShortCut");
        EXPECT_EQ(tree->topLevelItemCount(), 6);
        int nodes = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            nodes += tree->topLevelItem(i)->childCount();
        EXPECT_EQ(nodes, C_SHORTCUT_COUNT);

        QTreeWidgetItem* commit = ShortCutNode(dialog, "actDBCommit");
        if (!commit)
            throw std::logic_error("no node for actDBCommit");
        tree->scrollToItem(commit);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(commit).center());
        EXPECT_EQ(tree->currentItem(), commit);
        EXPECT_EQ(QApplication::focusWidget(), tree);
        struct Step {
            const char* Name;
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            const char* Expected;
        };
        const Step steps[] = {
            {"A alone", Qt::Key_A, {}, ""},
            {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "Ctrl+Q"},
            {"F12", Qt::Key_F12, {}, "Ctrl+Q"},
            {"digit alone", Qt::Key_5, {}, "Ctrl+Q"},
            {"F5", Qt::Key_F5, {}, "F5"},
            {"Space", Qt::Key_Space, {}, ""},
            {"F1", Qt::Key_F1, {}, "F1"},
            {"Shift+Ctrl+F9", Qt::Key_F9, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+F9"},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.Name);
            QTest::keyClick(tree, s.Key, s.Modifiers);
            EXPECT_EQ(commit->text(1), QString::fromLatin1(s.Expected));
            EXPECT_EQ(tree->currentItem(), commit);
        }
        // Ctrl+Z belongs to "元に戻す".
        QString seen;
        AnswerMessageOver(dialog, &seen);
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(seen.contains(QStringLiteral("同じショートカットが既に存在しています。"))) << seen.toStdString();
        EXPECT_EQ(commit->text(1), QStringLiteral("Shift+Ctrl+F9"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    }));
    EXPECT_EQ(Control<QAction>(m_main.get(), "actDBCommit")->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F9));
    EXPECT_EQ(G_ShortCuts[ShortCutIndex(QStringLiteral("actDBCommit"))], QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F9));
    EXPECT_EQ(Control<QAction>(m_main.get(), "actEditUndo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

// Shift with a digit is taken by the key, whatever character the layout types with it: the
// events are those X delivers for Shift+1 on any layout and Shift+2 on a Japanese one.
TEST_F(OptionsDialog, Issue56_ShiftDigitIsTakenByTheKey)
{
    EXPECT_TRUE(Run([](QWidget* dialog) {
        ShowPage(dialog, "tabKey");
        auto* tree = Control<TvlTreeView>(dialog, "lstShortCut");
        QTreeWidgetItem* commit = ShortCutNode(dialog, "actDBCommit");
        QTreeWidgetItem* rollback = ShortCutNode(dialog, "actDBRollback");
        if (!commit || !rollback)
            throw std::logic_error("no node for the commit commands");
        const auto press = [&](QTreeWidgetItem* node, Qt::Key key, quint32 scanCode, const QString& text) {
            tree->scrollToItem(node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::ShiftModifier, scanCode, quint32(text.at(0).unicode()), 1, text);
                QApplication::sendEvent(tree, &event);
            }
            EXPECT_EQ(tree->currentItem(), node);
        };
        press(commit, Qt::Key_Exclam, 10, QStringLiteral("!"));
        EXPECT_EQ(commit->text(1), QStringLiteral("Shift+1"));
        press(rollback, Qt::Key_QuoteDbl, 11, QStringLiteral("\""));
        EXPECT_EQ(rollback->text(1), QStringLiteral("Shift+2"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    }));
    EXPECT_EQ(Control<QAction>(m_main.get(), "actDBCommit")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_1));
    EXPECT_EQ(Control<QAction>(m_main.get(), "actDBRollback")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_2));
}

// The Tools menu's command opens the dialog; a key cleared there leaves the action without one.
TEST_F(OptionsDialog, Issue24_ToolsMenuOpensTheDialogAndClearedKeyReachesTheAction)
{
    auto* action = Control<QAction>(m_main.get(), "actToolOption");
    ASSERT_TRUE(action->isEnabled());
    bool opened = false;
    testsupport::AnswerModal([&](QWidget* dialog) {
        opened = dialog->windowTitle() == QStringLiteral("オプション");
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        ShowPage(dialog, "tabKey");
        auto* tree = Control<TvlTreeView>(dialog, "lstShortCut");
        QTreeWidgetItem* copy = ShortCutNode(dialog, "actEditCopy");
        tree->scrollToItem(copy);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(copy).center());
        QTest::keyClick(tree, Qt::Key_Space);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    action->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(Control<QAction>(m_main.get(), "actEditCopy")->shortcut().isEmpty());
}

}  // namespace
