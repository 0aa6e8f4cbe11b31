/*
 * Checks how the main window and the settings store work together, and how the window behaves with
 * no connection. Tests put values under C_REG_ROOT, create a TfrmMain, and then look at its
 * widgets, at the global options or at what it saves back. Values must be stored before the step
 * that loads them, and each window must be destroyed before VlSubFinalize. Modal dialogs are
 * answered by handlers registered before the call that opens the dialog, since that call blocks
 * until the dialog closes.
 */
#include "mainwin/fmain.h"

#include "connections/fssh.h"
#include "core/fcolor.h"
#include "core/keyringtest.h"
#include "core/vldatetime.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstatusbar.h"
#include "core/vlsub.h"
#include "mainwin/foption.h"
#include "mainwin/taskbar.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/helppages.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QScopeGuard>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>

using testsupport::Control;

// Gives each test an initialised program with no stored main window layout.
class MainWindowLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        // Removes a layout left by an earlier test or run; without this, the default size could
        // not be checked and stale values would show up in Stored().
        G_Registry->DeleteKey(C_REG_ROOT + QStringLiteral("\\GUI\\MAIN"));
    }
    void TearDown() override { VlSubFinalize(); }

    // Every value under GUI\MAIN as text, by name. Tool-bar rectangles keep their corner only:
    // a bar's size follows from its buttons.
    static std::map<std::string, std::string> Stored()
    {
        std::map<std::string, std::string> values;
        G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\MAIN"), false);
        for (const QString& name : G_Registry->GetValueNames()) {
            // The first 8 bytes are two 4-byte integers, left and top; the rest, which holds the
            // size, is cut off.
            if (name.endsWith(QStringLiteral("Rect")))
                values[name.toStdString()] = G_Registry->ReadBinaryData(name).left(8).toHex().toStdString();
            else
                values[name.toStdString()] = std::to_string(G_Registry->GetInteger(name, -12345));
        }
        G_Registry->CloseKey();
        return values;
    }
};

TEST_F(MainWindowLayout, ToolBarsTaskBarAndStatusBarRoundTrip)
{
    // Declared outside the block so that the saved values survive the first window, which must be
    // gone before the second one loads them.
    std::map<std::string, std::string> first;
    {
        TfrmMain main;
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(&main));
        main.setGeometry(40, 50, 700, 500);
        Control<QToolBar>(&main, "pnlAdmin")->hide();
        Control<TvlStatusBar>(&main, "stsMain")->hide();
        Control<QWidget>(&main, "pnlTaskBar")->hide();
        // Reverse the order of the first row and move the new-object bar up to it.
        main.ArrangeToolBars({{Control<QToolBar>(&main, "pnlEdit"), Control<QToolBar>(&main, "pnlDB"), Control<QToolBar>(&main, "pnlNewObj")}, {Control<QToolBar>(&main, "pnlTool"), Control<QToolBar>(&main, "pnlAdmin")}});
        // Only the corner of the rectangle counts here; the zero size is not a size to restore.
        main.SetToolBarFloating(Control<QToolBar>(&main, "pnlTool2"), true, QRect(300, 200, 0, 0));
        // Lets pending layout work finish, so that the positions saved are the ones the bars
        // really have.
        QCoreApplication::processEvents();
        main.SaveWindowLayout();
        first = Stored();
    }
    EXPECT_EQ(first.at("WindowState"), "0");
    EXPECT_EQ(first.at("pnlTool2Float"), "1");
    // Little-endian bytes: 300 is 0x12C, stored as 2c 01 00 00, and 200 is 0xC8, stored as c8 00
    // 00 00.
    EXPECT_EQ(first.at("pnlTool2Rect"), "2c010000c8000000");  // 300, 200
    EXPECT_EQ(first.at("pnlAdminVisible"), "0");
    EXPECT_EQ(first.at("StatusBar"), "0");
    EXPECT_EQ(first.at("TaskBar"), "0");

    TfrmMain main;
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(&main));
    main.LoadWindowLayout();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Control<QToolBar>(&main, "pnlAdmin")->isHidden());
    EXPECT_TRUE(Control<TvlStatusBar>(&main, "stsMain")->isHidden());
    EXPECT_TRUE(Control<QWidget>(&main, "pnlTaskBar")->isHidden());
    EXPECT_TRUE(Control<QToolBar>(&main, "pnlTool2")->isFloating());
    EXPECT_EQ(Control<QToolBar>(&main, "pnlTool2")->pos(), QPoint(300, 200));
    EXPECT_FALSE(Control<QToolBar>(&main, "pnlDB")->isFloating());
    // Positions are compared with each other, not with fixed pixels, because bar widths and
    // heights depend on the style. Edit left of DB shows the reversed order, and an equal y shows
    // that the new-object bar shares their row.
    EXPECT_LT(Control<QToolBar>(&main, "pnlEdit")->x(), Control<QToolBar>(&main, "pnlDB")->x());
    EXPECT_EQ(Control<QToolBar>(&main, "pnlNewObj")->y(), Control<QToolBar>(&main, "pnlDB")->y());
    EXPECT_GT(Control<QToolBar>(&main, "pnlTool")->y(), Control<QToolBar>(&main, "pnlDB")->y());
    // Saving again must give the same values as before, so a setting that is stored but not
    // restored, or changed on the way, is caught even without a check of its own.
    main.SaveWindowLayout();
    EXPECT_EQ(Stored(), first);
}

TEST_F(MainWindowLayout, SavedStatesComeBackAsTheWindowCanShowThem)
{
    // Options load when the window is created, the layout at its first activation.
    TfrmMain main;
    // Written after the window is made but before it is shown, in time for the layout to be read.
    G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\MAIN"), true);
    G_Registry->WriteInteger(QStringLiteral("WindowState"), 1);
    // A corner far outside any screen, while the size below is an ordinary one that must be kept.
    G_Registry->WriteInteger(QStringLiteral("Left"), -30000);
    G_Registry->WriteInteger(QStringLiteral("Top"), -30000);
    G_Registry->WriteInteger(QStringLiteral("Width"), 600);
    G_Registry->WriteInteger(QStringLiteral("Height"), 450);
    G_Registry->CloseKey();
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(&main));
    main.LoadWindowLayout();
    // Minimised comes back normal; a corner off every screen is centred.
    EXPECT_FALSE(main.isMinimized());
    EXPECT_EQ(main.size(), QSize(600, 450));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(main.pos()));
}

TEST_F(MainWindowLayout, Issue14_StartingAndClosingLeaveOptionPasswordsInTheKeyring)
{
    using platform::SecretStore;
    VLM_REQUIRE_KEYRING();
    // A random service name keeps the test away from passwords stored under the program's real
    // one.
    SecretStore::setServiceName(QStringLiteral("VLM24-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The order matters: the entry has to be removed while the random service name is still set,
    // and only then may the usual name come back.
    const auto restore = qScopeGuard([] {
        SecretStore::remove(C_REG_ROOT + QStringLiteral("\\EXPORT"), QStringLiteral("Pass"));
        SecretStore::setServiceName(QStringLiteral("VLM24"));
    });
    ASSERT_EQ(SecretStore::store(C_REG_ROOT + QStringLiteral("\\EXPORT"), QStringLiteral("Pass"),
                                 QStringLiteral("dump-pw")),
              SecretStore::Status::Ok);
    {
        TfrmMain main;
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(&main));
        // Nothing on the window needs the password, so start-up does not ask the keyring for it.
        EXPECT_TRUE(G_ExpOption.Pass.isEmpty());
        // G_ExpOption.Pass is still empty here, so closing must not write that empty value over
        // the stored password.
        EXPECT_TRUE(main.close());
    }
    QString kept;
    // Reads the keyring directly, so the answer does not depend on what the program holds in
    // memory.
    EXPECT_EQ(SecretStore::read(C_REG_ROOT + QStringLiteral("\\EXPORT"), QStringLiteral("Pass"), &kept),
              SecretStore::Status::Ok);
    EXPECT_EQ(kept, QStringLiteral("dump-pw"));
    // The password reaches the option only through this explicit load.
    LoadOptionSecrets();
    EXPECT_EQ(G_ExpOption.Pass, QStringLiteral("dump-pw"));
}

TEST(MainWindow, StatusTextsAndEnablingWithoutConnection)
{
    // This test does not use the fixture, so it brackets itself; the inner block destroys the
    // window before VlSubFinalize.
    VlSubInitialize();
    {
        TfrmMain main;
        struct Case {
            int now, max;
            const char* text;
        };
        // With no maximum and no count only the hint is shown, with its leading space; a count
        // alone gives "5件処理中..."; count and maximum together give "5 / 10".
        const Case cases[] = {
            {0, 0, " [ESC]キーを押すと処理を中断"},
            {5, 0, "5件処理中... [ESC]キーを押すと処理を中断"},
            {5, 10, "5 / 10 [ESC]キーを押すと処理を中断"},
        };
        for (const Case& c : cases) {
            main.SetLoopMessage(c.now, c.max);
            EXPECT_EQ(main.StatusPanelText(2), QString::fromUtf8(c.text));
        }
        // Without a connection window the panel keeps its text.
        main.SetDefMessage();
        // The text expected is that of the last case, as it was the last one set.
        EXPECT_EQ(main.StatusPanelText(2), QString::fromUtf8(cases[2].text));

        // These actions need a connection; the ones in the next loop work without any.
        for (QAction* a : {Control<QAction>(&main, "actDBCommit"), Control<QAction>(&main, "actDBRollback"), Control<QAction>(&main, "actDBLogoff"), Control<QAction>(&main, "actViewSQL"),
                           Control<QAction>(&main, "actAdminUser"), Control<QAction>(&main, "actAdminResourceGroup"), Control<QAction>(&main, "btnNewTable")})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        for (QAction* a : {Control<QAction>(&main, "actFileExit"), Control<QAction>(&main, "actWindowCascade"), Control<QAction>(&main, "actWindowClose")})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    VlSubFinalize();
}

// F1 opens the page of the window that has the focus, as the user meets them: the logon dialog
// over the main window at start, the main window, the SSH settings and the colour dialog; the
// help menu opens the contents.
TEST(MainWindow, F1OpensThePageOfTheWindowWithTheFocus)
{
    VlSubInitialize();
    {
        // Declared before the window so that it outlives it. It keeps the opened pages in order,
        // and the indexes below follow the order of the steps.
        HelpPages pages;
        TfrmMain main;
        // Registered before show(), because the logon dialog comes up once the window is shown.
        testsupport::AnswerModal([](QWidget* logon) {
            // The key goes to the focused widget, as a real key press would; the dialog itself is
            // the fallback when nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : logon, Qt::Key_F1);
            testsupport::ClickButton(logon, QStringLiteral("btnCancel"));
        });
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages.Names() == QStringList{QStringLiteral("logon.html")}; }, 20000)) << "waited for: pages.Names() == QStringList{QStringLiteral(\"logon.html\")}";
        // While the modal dialog is open it blocks input to the main window, so the next F1 has to
        // wait until it is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 20000)) << "waited for: !QApplication::activeModalWidget()";

        main.activateWindow();
        Control<QMdiArea>(&main, "mdiMain")->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &main, Qt::Key_F1);
        // value() gives an empty string for a missing index, so a page that did not open fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(pages.Names().value(1), QStringLiteral("main.html"));

        ASSERT_TRUE(Control<QAction>(&main, "actHelp")->isEnabled());
        Control<QAction>(&main, "actHelp")->trigger();
        EXPECT_EQ(pages.Names().value(2), QStringLiteral("index.html"));
        // No web-page items: the program has no address of the maker's site.
        EXPECT_EQ(main.findChild<QMenu*>(QStringLiteral("mnuHelpHomePage")), nullptr);
        EXPECT_EQ(main.findChild<QAction*>(QStringLiteral("actHelpHomePageTop")), nullptr);
        EXPECT_EQ(main.findChild<QAction*>(QStringLiteral("actHelpHomePageFAQ")), nullptr);

        TvlSSHSetting ssh;
        testsupport::AnswerModal([](QWidget* dialog) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_F1);
            testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
        });
        TfrmLogonSSH::ShowWindow(&main, ssh);
        EXPECT_EQ(pages.Names().value(3), QStringLiteral("ssh.html"));

        TColor color = 0;
        testsupport::AnswerModal([](QWidget* dialog) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_F1);
            // Rejected directly through QDialog, with no need to know a button's name.
            static_cast<QDialog*>(dialog)->reject();
        });
        ExecuteColorDialog(&main, color);
        EXPECT_EQ(pages.Names().value(4), QStringLiteral("color.html"));
        // One page for each of the five steps: logon, main, index, ssh and color. A key press that
        // opened two pages would show up here.
        EXPECT_EQ(pages.Names().size(), 5);
    }
    VlSubFinalize();
}

// Relies on SetUp having deleted the stored layout.
TEST_F(MainWindowLayout, WithoutAStoredLayoutTheWindowTakesMostOfTheScreen)
{
    TfrmMain main;
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(&main));
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // On a desk 800 wide, for example, the window must be at least 640 wide.
    EXPECT_GE(main.width(), desk.width() * 8 / 10);
    EXPECT_GE(main.height(), desk.height() * 8 / 10);
    EXPECT_TRUE(desk.contains(main.geometry().topLeft()));
    // Issue56: the whole window fits, its frame too (a title bar and borders; two pixels each way
    // offscreen) and the status bar.
    ASSERT_NE(main.frameGeometry(), main.geometry());
    // The window system may apply the frame and the final position a little after the window is
    // shown, so the check is repeated until it holds or times out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.contains(main.frameGeometry()); }))
        << qPrintable(QStringLiteral("%1,%2 %3x%4")
                          .arg(main.frameGeometry().x())
                          .arg(main.frameGeometry().y())
                          .arg(main.frameGeometry().width())
                          .arg(main.frameGeometry().height()));
    auto* status = Control<TvlStatusBar>(&main, "stsMain");
    // The status bar's own coordinates are relative to its parent and must be mapped to the screen
    // before they can be compared with the desk.
    EXPECT_TRUE(desk.contains(QRect(status->mapToGlobal(QPoint(0, 0)), status->size())));
}

TEST_F(MainWindowLayout, Issue56_StartPutsTheStoredDateAndTimeFormatsInForce)
{
    const testsupport::OptionGuard options;
    // Puts the defaults back first, so that the stored formats can only be in force because
    // start-up loaded them.
    G_DateTimeFormats = TDateTimeFormats();
    ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT, true));
    G_Registry->WriteString(QStringLiteral("DateFormat"), QStringLiteral("dd.mm.yy"));
    G_Registry->WriteString(QStringLiteral("TimeFormat"), QStringLiteral("hh:nn"));
    G_Registry->CloseKey();
    // Removes the values so that later tests do not start with them. Locals are destroyed in
    // reverse order: the window first, then these values, and the option guard last.
    const auto forget = qScopeGuard([] {
        G_Registry->OpenKey(C_REG_ROOT, true);
        G_Registry->DeleteValue(QStringLiteral("DateFormat"));
        G_Registry->DeleteValue(QStringLiteral("TimeFormat"));
        G_Registry->CloseKey();
    });
    TfrmMain main;
    // "dd.mm.yy" turns 1 April 2024 into 01.04.24, and "hh:nn" turns five past nine into 09:05; nn
    // stands for minutes because mm is the month.
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2024, 4, 1), QTime(9, 5))), QStringLiteral("01.04.24 09:05"));
    // The options dialog opens on the formats in force.
    QString date;
    QString time;
    // The texts are copied while the dialog is open, since ShowWindow returns only after it has
    // closed.
    testsupport::AnswerModal([&](QWidget* Dialog) {
        date = Control<QComboBox>(Dialog, "cmbDateFormat")->currentText();
        time = Control<QComboBox>(Dialog, "cmbTimeFormat")->currentText();
        testsupport::ClickButton(Dialog, QStringLiteral("btnCancel"));
    });
    // Returns false because the dialog was cancelled.
    EXPECT_FALSE(TfrmOption::ShowWindow());
    EXPECT_EQ(date, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(time, QStringLiteral("hh:nn"));
}

TEST_F(MainWindowLayout, Issue112_WorkbooksAreXlsxWhateverTheStoreSays)
{
    const testsupport::OptionGuard options;
    ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT, true));
    // Stored before the window is made, so that loading the options meets the old extension and
    // has to replace it.
    G_Registry->WriteString(QStringLiteral("ExcelExt"), QStringLiteral(".xls"));
    G_Registry->CloseKey();
    const auto forget = qScopeGuard([] {
        G_Registry->OpenKey(C_REG_ROOT, true);
        G_Registry->DeleteValue(QStringLiteral("ExcelExt"));
        G_Registry->CloseKey();
    });
    TfrmMain main;
    EXPECT_EQ(G_Option.ExcelExt, QStringLiteral(".xlsx"));
    // The file filter must follow the extension in force, not the stored one.
    EXPECT_EQ(G_sExcelFilter, QStringLiteral("Excelファイル(*.xlsx)|*.xlsx"));
}
