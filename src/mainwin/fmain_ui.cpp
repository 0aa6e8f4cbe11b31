/*
 * Builds the main window's widgets, commands, tool bars and menus, with BuildUi as the way in. The
 * order there is binding: the MDI area comes first because the workspace splitter takes it in and
 * the window commands connect to it, the actions come next because bars and menus are filled with
 * them, and the bars precede the menus because the tool-bar tick items hold pointers to them. One
 * QAction serves menu and bar alike, so its enabled state shows in both. Commands that open a
 * window through a G_ hook start in FUnavailable and leave it when their hook is set; their
 * handlers look up CurrentForm at the click and do nothing without one.
 */
#include "mainwin/fmain.h"

#include "core/dblisthook.h"
#include "core/storagehook.h"
#include "core/exporthook.h"
#include "core/loadhook.h"
#include "core/monitorhooks.h"
#include "core/resourcegrouphook.h"
#include "core/userlisthook.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlstatusbar.h"
#include "connections/ffield.h"
#include "connections/fobject.h"
#include "mainwin/fsupport.h"
#include "mainwin/taskbar.h"
#include "reports/fxlssetup.h"
#include "reports/fcomp.h"
#include "ui/vlui.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

// The colour of the tool-bar area and the task bar, a TColor: blue E7, green E2, red C9.
static constexpr TColor C_TOP_COLOR = 0xE7E2C9;

// Makes the actions, disables those with no window behind them, then connects the handlers.
// mdiMain must exist by now, since the cascade command connects straight to it. The hooks are
// tested once, here: one assigned after this call gets neither a connection nor its removal from
// FUnavailable.
void TfrmMain::BuildActions()
{
    VL_ACTION(this, actDBCommit, QStringLiteral("コミット(&C)"), {}, 16);
    VL_ACTION(this, actDBRollback, QStringLiteral("ロールバック(&R)"), {}, 17);
    VL_ACTION(this, actDBLogon, QStringLiteral("データベース接続(&L)"), {}, 14);
    VL_ACTION(this, actDBLogoff, QStringLiteral("データベース切断(&D)"), {}, 15);
    VL_ACTION(this, actFileExit, QStringLiteral("終了(&X)"));
    VL_ACTION(this, actViewSQL, QStringLiteral("SQL実行(&S)"), {}, 11);
    VL_ACTION(this, actViewScript, QStringLiteral("スクリプト実行"), {}, 12);
    VL_ACTION(this, actViewField, QStringLiteral("表・列"), {}, 13);
    VL_ACTION(this, actViewTemplate, QStringLiteral("SQLテンプレート"), {}, 158);
    VL_ACTION(this, actViewComp, QStringLiteral("オブジェクト比較(&C)"), {}, 120);
    VL_ACTION(this, actViewSQLCatch, QStringLiteral("SQLキャッチ(&T)"), {}, 106);
    VL_ACTION(this, actViewSQLCRUD, QStringLiteral("テーブルアクセス表(&A)"), {}, 107);
    VL_ACTION(this, actAdminUser, QStringLiteral("ユーザー情報(&U)"), {}, 4);
    VL_ACTION(this, actAdminStorage, QStringLiteral("テーブルスペース情報(&T)"), {}, otTablespace);
    VL_ACTION(this, actAdminSession, QStringLiteral("セッション情報(&S)"), {}, 6);
    VL_ACTION(this, actAdminLock, QStringLiteral("ロック情報(&L)"), {}, 7);
    VL_ACTION(this, actAdminDatabase, QStringLiteral("データベース情報(&D)"), {}, 1);
    VL_ACTION(this, actAdminServer, QStringLiteral("サーバ情報(&S)"), {}, 180);
    VL_ACTION(this, actAdminResourceGroup, QStringLiteral("リソースグループ情報(&R)"), {}, otResourceGroups);
    VL_ACTION(this, actAdminPerform, QStringLiteral("パフォーマンス情報(&Q)"), {}, 108);
    VL_ACTION(this, actAdminReplication, QStringLiteral("レプリケーション情報(&M)"), {}, 181);
    VL_ACTION(this, actAdminExport, QStringLiteral("エクスポート(&E)"), {}, 8);
    VL_ACTION(this, actAdminImport, QStringLiteral("インポート(&I)"), {}, 9);
    VL_ACTION(this, actAdminLoad, QStringLiteral("ロード(&O)"), {}, 10);
    VL_ACTION(this, actToolCommandSetup, QStringLiteral("ユーザー定義コマンドの登録(&M)"));
    VL_ACTION(this, actToolReportSetup, QStringLiteral("レポート定義の登録(&R)"));
    VL_ACTION(this, actToolIndexAdviser, QStringLiteral("インデックスアドバイザ(&I)"),
              QStringLiteral("インデックスアドバイザ|インデックスアドバイザ画面を開きます。"), 121);
    VL_ACTION(this, actToolDBTest, QStringLiteral("DB負荷テスト(&D)"));
    VL_ACTION(this, actToolOption, QStringLiteral("オプション(&P)..."), {}, 151);
    VL_ACTION(this, actToolEditorOption, QStringLiteral("エディタオプション(&E)..."), {}, 143);
    VL_ACTION(this, actToolScriptOption, QStringLiteral("スクリプト出力オプション(&S)..."));
    VL_ACTION(this, actToolOptionMigration, QStringLiteral("設定移行(&O)"));
    VL_ACTION(this, actWindowCascade, QStringLiteral("重ねて表示(&C)"), {}, 26);
    VL_ACTION(this, actWindowTileH, QStringLiteral("上下に並べて表示(&H)"), {}, 27);
    VL_ACTION(this, actWindowTileV, QStringLiteral("左右に並べて表示(&V)"), {}, 28);
    VL_ACTION(this, actWindowMinimizeAll, QStringLiteral("全てを最小化(&M)"));
    VL_ACTION(this, actWindowClose, QStringLiteral("閉じる(&L)"));
    VL_ACTION(this, actHelp, QStringLiteral("Velmora ヘルプ(&C)"));
    VL_ACTION(this, actHelpSupport, QStringLiteral("サポート情報(&S)..."));
    VL_ACTION(this, btnNewTable, QStringLiteral("新規テーブル"), QStringLiteral("新規テーブル"), otTable);
    VL_ACTION(this, btnNewIndex, QStringLiteral("新規インデックス"), QStringLiteral("新規インデックス"), otIndex);
    VL_ACTION(this, btnNewView, QStringLiteral("新規ビュー"), QStringLiteral("新規ビュー"), otView);
    VL_ACTION(this, btnNewProc, QStringLiteral("新規プロシージャ"), QStringLiteral("新規プロシージャ"), otProcedure);
    VL_ACTION(this, btnNewFunc, QStringLiteral("新規ファンクション"), QStringLiteral("新規ファンクション"), otFunction);
    VL_ACTION(this, btnNewTrigger, QStringLiteral("新規トリガー"), QStringLiteral("新規トリガー"), otTrigger);
    VL_ACTION(this, btnNewConst, QStringLiteral("新規制約"), QStringLiteral("新規制約"), otConstraint);
    // The edit bar takes actEditUndo, actEditCut, actEditCopy and actEditPaste in BuildToolBars,
    // so the edit actions have to be made in this step.
    BuildEditActions();

    // The windows and dialogs these commands open are not part of the program yet: they stay
    // disabled whatever the current connection.
    FUnavailable = {actViewSQL, actViewScript, actViewSQLCatch,
                    actViewSQLCRUD, actAdminUser, actAdminStorage, actAdminSession, actAdminLock,
                    actAdminDatabase, actAdminServer, actAdminResourceGroup, actAdminPerform,
                    actAdminReplication, actAdminExport, actAdminImport, actAdminLoad,
                    actToolIndexAdviser, actToolDBTest};
    // as_const keeps the range loop from detaching the shared container, which would copy it for
    // nothing.
    for (QAction* a : std::as_const(FUnavailable))
        a->setEnabled(false);
    // CurrentForm is asked at the click, not at build time, so the command follows whichever
    // connection window is current then. The form is dereferenced for Create, hence the null test
    // before it.
    connect(actViewComp, &QAction::triggered, this, [this] {
        if (TfrmObject* form = CurrentForm())
            CatchAndShow([form] { TfrmComp::Create(*form); });
    });
    // The pattern of the hook blocks from here on: a set hook takes its action out of FUnavailable
    // and gets a click handler. The action was disabled above and stays so here; leaving the set
    // does not enable it. The handler reads the global again at the click without a second test,
    // so a hook has to stay set for as long as the window lives.
    if (G_OpenSQLWindow) {
        FUnavailable.remove(actViewSQL);
        // This hook and the script one take no argument: the current form is tested but not handed
        // over, so the opened window has to find its connection by itself.
        connect(actViewSQL, &QAction::triggered, this, [this] { if (CurrentForm()) G_OpenSQLWindow(); });
    }
    if (G_OpenScriptWindow) {
        FUnavailable.remove(actViewScript);
        connect(actViewScript, &QAction::triggered, this, [this] { if (CurrentForm()) G_OpenScriptWindow(); });
    }
    if (G_OpenSessionWindow) {
        FUnavailable.remove(actAdminSession);
        connect(actAdminSession, &QAction::triggered, this, [this] {
            // The form is passed on as its IConnectionWindow base, which is the type these hooks
            // take; a null form ends the click without a call.
            if (IConnectionWindow* c = CurrentForm())
                G_OpenSessionWindow(c);
        });
    }
    if (G_OpenLockWindow) {
        FUnavailable.remove(actAdminLock);
        connect(actAdminLock, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenLockWindow(c);
        });
    }
    if (G_OpenDBTestWindow) {
        FUnavailable.remove(actToolDBTest);
        connect(actToolDBTest, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenDBTestWindow(c);
        });
    }
    if (G_ShowIndexAdviser) {
        FUnavailable.remove(actToolIndexAdviser);
        connect(actToolIndexAdviser, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_ShowIndexAdviser(c, QString());
        });
    }
    if (G_OpenServerWindow) {
        FUnavailable.remove(actAdminServer);
        connect(actAdminServer, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenServerWindow(c);
        });
    }
    if (G_OpenSQLCatchWindow) {
        FUnavailable.remove(actViewSQLCatch);
        connect(actViewSQLCatch, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenSQLCatchWindow(c);
        });
    }
    if (G_OpenSQLCRUDWindow) {
        FUnavailable.remove(actViewSQLCRUD);
        connect(actViewSQLCRUD, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenSQLCRUDWindow(c);
        });
    }
    if (G_OpenReplicationWindow) {
        FUnavailable.remove(actAdminReplication);
        connect(actAdminReplication, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenReplicationWindow(c);
        });
    }
    if (G_OpenPerformWindow) {
        FUnavailable.remove(actAdminPerform);
        connect(actAdminPerform, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenPerformWindow(c);
        });
    }
    if (G_OpenDatabaseListWindow) {
        FUnavailable.remove(actAdminDatabase);
        connect(actAdminDatabase, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenDatabaseListWindow(c);
        });
    }
    if (G_OpenStorageWindow) {
        FUnavailable.remove(actAdminStorage);
        connect(actAdminStorage, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenStorageWindow(c);
        });
    }
    if (G_OpenResourceGroupListWindow) {
        FUnavailable.remove(actAdminResourceGroup);
        connect(actAdminResourceGroup, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenResourceGroupListWindow(c);
        });
    }
    if (G_OpenUserListWindow) {
        FUnavailable.remove(actAdminUser);
        connect(actAdminUser, &QAction::triggered, this, [this] {
            if (IConnectionWindow* c = CurrentForm())
                G_OpenUserListWindow(c);
        });
    }
    if (G_ShowExportWindow) {
        FUnavailable.remove(actAdminExport);
        connect(actAdminExport, &QAction::triggered, this, [this] {
            // The login database is read from the form at the click, so the export starts from the
            // connection that is current at that moment. The call runs inside CatchAndShow because
            // an exception must not travel out of a slot into Qt's event dispatch.
            if (IConnectionWindow* form = CurrentForm())
                CatchAndShow([form] { G_ShowExportWindow(form, 1, form->LoginDatabase()); });
        });
    }
    if (G_ShowImportWindow) {
        FUnavailable.remove(actAdminImport);
        connect(actAdminImport, &QAction::triggered, this, [this] {
            if (IConnectionWindow* form = CurrentForm())
                CatchAndShow([form] { G_ShowImportWindow(form); });
        });
    }
    if (G_ShowLoadWindow) {
        FUnavailable.remove(actAdminLoad);
        connect(actAdminLoad, &QAction::triggered, this, [this] {
            if (IConnectionWindow* form = CurrentForm())
                CatchAndShow([form] { G_ShowLoadWindow(form, QString(), QString()); });
        });
    }

    connect(actDBCommit, &QAction::triggered, this, &TfrmMain::actDBCommitExecute);
    connect(actDBRollback, &QAction::triggered, this, &TfrmMain::actDBRollbackExecute);
    connect(actDBLogoff, &QAction::triggered, this, &TfrmMain::actDBLogoffExecute);
    // Leaving goes through QWidget::close, so the window's close event runs and can still refuse,
    // just as with the title bar's button.
    connect(actFileExit, &QAction::triggered, this, &QWidget::close);
    connect(actViewTemplate, &QAction::triggered, this, &TfrmMain::actViewTemplateExecute);
    connect(actToolCommandSetup, &QAction::triggered, this, &TfrmMain::actToolCommandSetupExecute);
    connect(actToolReportSetup, &QAction::triggered, this, &TfrmMain::actToolReportSetupExecute);
    connect(actViewField, &QAction::triggered, this, [this] {
        // focusWidget is read when the command runs, so the field window is given the control the
        // user was working in. It is null when no widget of the program has the focus, and
        // ShowFromControl receives that null as it is.
        if (auto* form = dynamic_cast<TfrmObject*>(CurrentForm()))
            CatchAndShow([form] { TfrmField::ShowFromControl(*form, QApplication::focusWidget()); });
    });
    // One handler serves the seven buttons; b is captured by value, so btnNewClick learns from its
    // argument which kind of object is wanted.
    for (QAction* b : {btnNewTable, btnNewIndex, btnNewView, btnNewProc, btnNewFunc, btnNewTrigger, btnNewConst})
        connect(b, &QAction::triggered, this, [this, b] { btnNewClick(b); });
    connect(actHelp, &QAction::triggered, this, [] { HelpCommand(HELP_CONTENTS, 0); });
    connect(actHelpSupport, &QAction::triggered, this, [this] { TfrmSupport::ShowWindow(this); });
    connect(actWindowCascade, &QAction::triggered, mdiMain, &QMdiArea::cascadeSubWindows);
    // The orientation names the direction in which the windows follow one another: the H command,
    // captioned as one above the other, passes Qt::Vertical, and the V command, side by side,
    // passes Qt::Horizontal. Swapping them to match the letters would contradict the captions.
    connect(actWindowTileH, &QAction::triggered, this, [this] { TileWindows(Qt::Vertical); });
    connect(actWindowTileV, &QAction::triggered, this, [this] { TileWindows(Qt::Horizontal); });
    connect(actWindowMinimizeAll, &QAction::triggered, this, [this] {
        // Works on a copy of the list, because minimizing a window can activate another while the
        // loop runs. It goes from the last to the first; subWindowList gives creation order by
        // default, so the newest window is minimized first.
        const auto list = mdiMain->subWindowList();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            (*it)->showMinimized();
    });
    connect(actWindowClose, &QAction::triggered, this, [this] {
        // There may be no active child window, for instance when none is open; the command then
        // does nothing.
        if (QMdiSubWindow* sub = mdiMain->activeSubWindow())
            sub->close();
    });
}

// Fills the menu bar from the actions and makes the items that exist in menus alone. Needs
// BuildActions and BuildToolBars to have run: an action or bar pointer not yet set would be put
// into a menu or captured by a handler as it stands.
void TfrmMain::BuildMenus()
{
    QMenuBar* bar = Named(menuBar(), "mnuMain");

    QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addActions({actDBCommit, actDBRollback, actDBLogon, actDBLogoff});
    file->addSeparator();
    file->addAction(actFileExit);

    BuildEditMenus(Named(bar->addMenu(QStringLiteral("編集(&E)")), "mnuEdit"));

    VL_NAMED(mnuDisplay, bar->addMenu(QStringLiteral("表示(&V)")));
    mnuDisplay->addActions({actViewSQL, actViewScript, actViewField, actViewTemplate});
    mnuDisplay->addSeparator();
    VL_NAMED(mnuToolBar, mnuDisplay->addMenu(QStringLiteral("ツールバー")));
    // Ties a tick item to its bar. It listens to triggered, which setChecked does not emit, so the
    // initial tick here does not call mnuToolClick. The item flips its tick before the signal:
    // unticking the first one arrives as mnuToolClick(pnlDB, false). The bar pointer is copied
    // into the handler at this point.
    const auto barItem = [this](QAction* item, QToolBar* tb) {
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::triggered, this, [this, tb](bool checked) { mnuToolClick(tb, checked); });
    };
    barItem(VL_NAMED(mnuToolDB, mnuToolBar->addAction(QStringLiteral("標準"))), pnlDB);
    barItem(VL_NAMED(mnuToolEdit, mnuToolBar->addAction(QStringLiteral("編集"))), pnlEdit);
    barItem(VL_NAMED(mnuToolTool, mnuToolBar->addAction(QStringLiteral("表示"))), pnlTool);
    barItem(VL_NAMED(mnuToolTool2, mnuToolBar->addAction(QStringLiteral("ツール"))), pnlTool2);
    barItem(VL_NAMED(mnuToolAdmin, mnuToolBar->addAction(QStringLiteral("管理"))), pnlAdmin);
    barItem(VL_NAMED(mnuToolNewObj, mnuToolBar->addAction(QStringLiteral("新規作成"))), pnlNewObj);
    mnuToolBar->addSeparator();
    VL_NAMED(mnuToolReset, mnuToolBar->addAction(QStringLiteral("位置の初期化")));
    connect(mnuToolReset, &QAction::triggered, this, &TfrmMain::ResetToolBarLayout);

    VL_NAMED(mnuWorkSpace, mnuDisplay->addAction(QStringLiteral("ワークスペース")));
    mnuWorkSpace->setCheckable(true);
    // Takes the tick from FWorkSpace rather than a fixed true, so the item agrees with the state
    // held before the menus were built; SetWorkSpaceVisible keeps the two in step afterwards.
    mnuWorkSpace->setChecked(FWorkSpace);
    connect(mnuWorkSpace, &QAction::triggered, this, &TfrmMain::mnuWorkSpaceClick);
    VL_NAMED(mnuTaskBar, mnuDisplay->addAction(QStringLiteral("タスクバー")));
    mnuTaskBar->setCheckable(true);
    mnuTaskBar->setChecked(true);
    connect(mnuTaskBar, &QAction::triggered, this, &TfrmMain::mnuTaskBarClick);
    VL_NAMED(mnuStsbar, mnuDisplay->addAction(QStringLiteral("ステータスバー")));
    mnuStsbar->setCheckable(true);
    mnuStsbar->setChecked(true);
    connect(mnuStsbar, &QAction::triggered, this, &TfrmMain::mnuStsbarClick);
    mnuDisplay->addSeparator();
    // A QActionGroup is exclusive by default, so ticking the list item clears the detail item
    // without further code.
    auto* style = new QActionGroup(this);
    VL_NAMED(mnuDispList, mnuDisplay->addAction(QStringLiteral("一覧(&L)")));
    VL_NAMED(mnuDispReport, mnuDisplay->addAction(QStringLiteral("詳細(&D)")));
    for (QAction* a : {mnuDispList, mnuDispReport}) {
        a->setCheckable(true);
        style->addAction(a);
    }
    mnuDispReport->setChecked(true);
    connect(mnuDispList, &QAction::triggered, this, &TfrmMain::mnuDispListClick);
    connect(mnuDispReport, &QAction::triggered, this, &TfrmMain::mnuDispReportClick);
    mnuDisplay->addSeparator();
    VL_NAMED(mnuReload, mnuDisplay->addAction(QStringLiteral("最新の情報に更新(&R)")));
    mnuReload->setShortcut(QKeySequence(Qt::Key_F5));
    connect(mnuReload, &QAction::triggered, this, &TfrmMain::mnuReloadClick);
    // The items' state is brought up to date when the menu opens. The tool bars' context menu
    // shows the submenu without opening this one, so it has to call mnuDisplayClick itself.
    connect(mnuDisplay, &QMenu::aboutToShow, this, &TfrmMain::mnuDisplayClick);

    QMenu* admin = bar->addMenu(QStringLiteral("管理(&A)"));
    admin->addActions({actAdminUser, actAdminStorage, actAdminSession, actAdminLock, actAdminDatabase,
                       actAdminServer, actAdminResourceGroup, actAdminPerform, actAdminReplication});
    admin->addSeparator();
    admin->addActions({actAdminExport, actAdminImport, actAdminLoad});

    QMenu* tool = bar->addMenu(QStringLiteral("ツール(&T)"));
    VL_NAMED(mnuCommandMenu, tool->addMenu(QStringLiteral("ユーザー定義コマンド")));
    // This separator is the end mark of the user commands: SetCommandList inserts its items before
    // it, and first deletes whatever CommandItems finds ahead of it. A fixed item therefore
    // belongs after the mark; placed before it, it would be deleted at the next refresh.
    VL_NAMED(mnuTB1, mnuCommandMenu->addSeparator());
    mnuCommandMenu->addAction(actToolCommandSetup);
    VL_NAMED(mnuReportMenu, tool->addMenu(QStringLiteral("レポート出力")));
    // Has the same part for the reports as mnuTB1 for the commands: SetReportList deletes what
    // stands before it and inserts the new items there, so the setup command is added behind it.
    VL_NAMED(mnuTB2, mnuReportMenu->addSeparator());
    mnuReportMenu->addAction(actToolReportSetup);
    tool->addActions({actViewComp, actToolIndexAdviser, actViewSQLCatch, actViewSQLCRUD, actToolDBTest});
    tool->addSeparator();
    tool->addActions({actToolOption, actToolEditorOption, actToolScriptOption, actToolOptionMigration});

    QMenu* window = Named(bar->addMenu(QStringLiteral("ウィンドウ(&W)")), "mnuWindow");
    window->addActions({actWindowCascade, actWindowTileH, actWindowTileV, actWindowMinimizeAll});
    window->addSeparator();
    window->addAction(actWindowClose);
    // The list of open child windows follows the separator, rebuilt each time the menu opens.
    QAction* childrenMark = window->addSeparator();
    // The rows are made anew before the menu shows, so titles, ticks and the windows themselves
    // are current. The fixed items up to and including childrenMark are left alone.
    connect(window, &QMenu::aboutToShow, this, [this, window, childrenMark] {
        const auto actions = window->actions();
        // actions is a copy, so its indexes hold while the menu shrinks. With the fixed items in
        // place the mark is at 6 and deleting starts at 7. Deleting a QAction also takes it out of
        // the menu.
        for (qsizetype i = actions.indexOf(childrenMark) + 1; i < actions.size(); ++i)
            delete actions.at(i);
        const auto list = mdiMain->subWindowList();
        // Without child windows the separator would be left hanging at the end of the menu, so it
        // is hidden.
        childrenMark->setVisible(!list.isEmpty());
        for (int i = 0; i < list.size(); ++i) {
            QMdiSubWindow* sub = list.at(i);
            // Numbers start at 1 and serve as accelerators: the first window gives "&1" and its
            // title. The tenth gives "&10", whose accelerator is 1 again. The title is put in
            // last, so a "%1" or "%2" inside it is not taken for a place marker.
            QAction* a = window->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
            a->setCheckable(true);
            a->setChecked(sub == mdiMain->activeSubWindow());
            // sub is held as a bare pointer. That rests on the rebuild above: the rows a user can
            // pick were made from the window list when this menu opened.
            connect(a, &QAction::triggered, this, [this, sub] { mdiMain->setActiveSubWindow(sub); });
        }
    });

    QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(actHelp);
    help->addSeparator();
    // The home-page submenu and the usage-tips item open the maker's web pages, of which this
    // program has no address: they are left out (README, "What it does not do").
    help->addAction(actHelpSupport);

    // An action placed directly on the menu bar rather than in a menu. It has no handler here and
    // is disabled at once.
    QAction* news = bar->addAction(QStringLiteral("新機能(&N)"));
    news->setEnabled(false);

    // A context menu that hangs on no menu of the bar. The main window is its parent and so
    // deletes it.
    VL_NAMED(popTask, new QMenu(this));
    VL_ACTION(this, mnuCloseWindow, QStringLiteral("閉じる"),
              QStringLiteral("閉じる|選択中のウィンドウを閉じます。"));
    popTask->addAction(mnuCloseWindow);
    connect(mnuCloseWindow, &QAction::triggered, this, &TfrmMain::mnuCloseWindowClick);
}

// Makes the six bars, fills them with the actions, colours them and hands them to ArrangeToolBars.
// BuildActions must have run, since the action pointers are read here.
void TfrmMain::BuildToolBars()
{
    // Gives the bars one common look. The window is the parent, but creating a bar this way does
    // not yet put it in a dock area; ArrangeToolBars is called for that once the bars are filled.
    // The fixed height of 24 leaves two pixels above and below a 20-pixel icon.
    const auto makeBar = [this](const QString& title) {
        auto* bar = new QToolBar(title, this);
        bar->setIconSize(QSize(20, 20));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setFixedHeight(24);
        return bar;
    };
    VL_NAMED(pnlDB, makeBar(QStringLiteral("データベース")));
    VL_NAMED(pnlEdit, makeBar(QStringLiteral("編集")));
    VL_NAMED(pnlTool, makeBar(QStringLiteral("ツール")));
    VL_NAMED(pnlAdmin, makeBar(QStringLiteral("管理")));
    VL_NAMED(pnlTool2, makeBar(QStringLiteral("ツール")));
    VL_NAMED(pnlNewObj, makeBar(QStringLiteral("新規オブジェクト")));

    FcmbDBName = Named(new QComboBox(this), "cmbDBName");
    FcmbDBName->setFixedWidth(181);
    // ClickFocus leaves the box out of Tab order and wheel focus, so the keyboard focus stays in
    // the child window until the box is clicked.
    FcmbDBName->setFocusPolicy(Qt::ClickFocus);
    FcmbDBName->setToolTip(QStringLiteral("現行データベース"));

    pnlDB->addActions({actDBLogon, actDBLogoff});
    // The order of the calls is the order on the bar: log on, log off, the database box, commit,
    // roll back. addWidget also makes the bar the owner of the box.
    pnlDB->addWidget(FcmbDBName);
    pnlDB->addActions({actDBCommit, actDBRollback});
    pnlEdit->addAction(actEditUndo);
    pnlEdit->addSeparator();
    pnlEdit->addActions({actEditCut, actEditCopy, actEditPaste});
    pnlTool->addActions({actViewSQL, actViewScript, actViewField});
    pnlAdmin->addActions({actAdminUser, actAdminStorage, actAdminSession, actAdminLock, actAdminDatabase,
                          actAdminServer, actAdminResourceGroup, actAdminPerform, actAdminReplication});
    pnlTool2->addActions({actViewComp, actToolIndexAdviser, actViewSQLCatch, actViewSQLCRUD});
    pnlNewObj->addActions({btnNewTable, btnNewIndex, btnNewView, btnNewProc, btnNewFunc, btnNewTrigger,
                           btnNewConst});

    // A palette, not a style sheet: a style sheet on each bar costs its buttons a style-sheet
    // polish, a good part of building the window.
    for (QToolBar* tb : ToolBars()) {
        // The palette is changed as a copy and set back, since palette() gives a read-only
        // reference. Starting from the bar's own palette leaves its other colour roles as they
        // were.
        QPalette pal = tb->palette();
        // The conversion matters because a TColor holds blue in the high byte: 0xE7E2C9 means red
        // C9, green E2, blue E7. A QColor built straight from the number would read E7 as red and
        // come out yellowish instead of bluish.
        pal.setColor(QPalette::Window, ColorToQColor(C_TOP_COLOR));
        tb->setPalette(pal);
        // Without this Qt does not fill the widget's background from the palette, and the colour
        // set above need not appear.
        tb->setAutoFillBackground(true);
    }
    ArrangeToolBars(DefaultToolBarRows());

    // The top area's context menu: the View menu's state first, then the tool-bar submenu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // PreventContextMenu on the window stops QMainWindow's own list of bars from appearing; the
    // bars get their own policy because they are to show a menu after all.
    for (QToolBar* tb : ToolBars()) {
        tb->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tb, &QWidget::customContextMenuRequested, this, [this, tb](const QPoint& pos) {
            // Refreshes the ticks first: mnuToolBar is popped up alone, so aboutToShow of its
            // parent menu does not fire. Both menus are looked up at the click, which is why this
            // connection can be made before BuildMenus has created them.
            mnuDisplayClick();
            mnuToolBar->popup(tb->mapToGlobal(pos));
        });
    }
}

// Assembles the window from the inside out: the central column, the status bar, then actions, bars
// and menus in that order, and last the size and position for a first start.
void TfrmMain::BuildUi()
{
    setObjectName(QStringLiteral("frmMain"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Has to exist before the next line, because BuildWorkSpaceUi moves it into its splitter. From
    // then on the splitter is its parent, not central.
    VL_NAMED(mdiMain, new QMdiArea(central));
    // The stretch of 1 gives this part the height that is left over; the task bar below keeps its
    // fixed 24 pixels.
    layout->addWidget(BuildWorkSpaceUi(central), 1);
    VL_NAMED(pnlTaskBar, new QWidget(central));
    pnlTaskBar->setFixedHeight(24);
    pnlTaskBar->setAutoFillBackground(true);
    QPalette pal = pnlTaskBar->palette();
    pal.setColor(QPalette::Window, ColorToQColor(C_TOP_COLOR));
    pnlTaskBar->setPalette(pal);
    auto* taskLayout = new QVBoxLayout(pnlTaskBar);
    taskLayout->setContentsMargins(0, 0, 0, 0);
    FTaskBar = new TvlTaskBar(pnlTaskBar);
    FTaskBar->setContextMenuPolicy(Qt::CustomContextMenu);
    taskLayout->addWidget(FTaskBar);
    layout->addWidget(pnlTaskBar);
    setCentralWidget(central);

    VL_NAMED(stsMain, new TvlStatusBar(this));
    stsMain->setSizeGripEnabled(false);
    stsMain->AddPanel(100);
    stsMain->AddPanel(20);
    stsMain->AddPanel(0);
    stsMain->setFixedHeight(19);
    setStatusBar(stsMain);

    // Do not reorder these three: the bars take the actions, and the menus take both the actions
    // and the pointers to the bars.
    BuildActions();
    BuildToolBars();
    BuildMenus();
    // Until a layout is stored: the design size, widened to most of the screen (the design
    // size alone is a narrow strip on today's screens), never larger than the screen, centred.
    QSize size(852, 995);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        // Example: with 1920 x 1040 available, 80 percent is 1536 x 832; the larger of each side
        // with 852 x 995 gives 1536 x 995, which fits. With 1366 x 728 the result is first 1093 x
        // 995 and is then cut to 1093 x 728. availableGeometry already leaves out the desktop's
        // own panels.
        size = size.expandedTo(desk.size() * 0.8).boundedTo(desk.size());
        resize(size);
        // Keeps the size chosen here. The branch without a screen does not set it.
        FFirstSize = size;
        // Counts from the centre of the available area, whose origin need not be 0,0, so the
        // window is centred beside a panel at the left or top too.
        move(desk.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        // With no screen to measure, the design size is used and the position is left to the
        // platform.
        resize(size);
    }
}
