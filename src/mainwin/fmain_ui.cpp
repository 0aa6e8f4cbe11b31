#include "mainwin/fmain.h"

#include "core/vlcolor.h"
#include "core/vlhelp.h"
#include "core/vlstatusbar.h"
#include "mainwin/taskbar.h"

#include <QAction>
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

QAction* TfrmMain::NewAction(QAction*& member, const char* name, const QString& caption,
                             const QString& hint, int image)
{
    member = new QAction(caption, this);
    member->setObjectName(QString::fromLatin1(name));
    // "short|long": the short part is the tool tip, the long part goes to the status bar.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        member->setToolTip(hint.left(bar));
        member->setStatusTip(hint.mid(bar + 1));
    } else if (!hint.isEmpty()) {
        member->setToolTip(hint);
    }
    member->setProperty("ImageIndex", image);
    if (image >= 0)
        member->setIcon(imgMain(image));
    return member;
}

void TfrmMain::BuildActions()
{
    NewAction(actDBCommit, "actDBCommit", QStringLiteral("コミット(&C)"), {}, 16);
    NewAction(actDBRollback, "actDBRollback", QStringLiteral("ロールバック(&R)"), {}, 17);
    NewAction(actDBLogon, "actDBLogon", QStringLiteral("データベース接続(&L)"), {}, 14);
    NewAction(actDBLogoff, "actDBLogoff", QStringLiteral("データベース切断(&D)"), {}, 15);
    NewAction(actFileExit, "actFileExit", QStringLiteral("終了(&X)"));
    NewAction(actEditUndo, "actEditUndo", QStringLiteral("元に戻す(&U)"), {}, 20);
    NewAction(actEditCut, "actEditCut", QStringLiteral("切り取り(&T)"), {}, 21);
    NewAction(actEditCopy, "actEditCopy", QStringLiteral("コピー(&C)"), {}, 22);
    NewAction(actEditPaste, "actEditPaste", QStringLiteral("貼り付け(&P)"), {}, 23);
    NewAction(actViewSQL, "actViewSQL", QStringLiteral("SQL実行(&S)"), {}, 11);
    NewAction(actViewScript, "actViewScript", QStringLiteral("スクリプト実行"), {}, 12);
    NewAction(actViewField, "actViewField", QStringLiteral("表・列"), {}, 13);
    NewAction(actViewTemplate, "actViewTemplate", QStringLiteral("SQLテンプレート"), {}, 158);
    NewAction(actViewComp, "actViewComp", QStringLiteral("オブジェクト比較(&C)"), {}, 120);
    NewAction(actViewSQLCatch, "actViewSQLCatch", QStringLiteral("SQLキャッチ(&T)"), {}, 106);
    NewAction(actViewSQLCRUD, "actViewSQLCRUD", QStringLiteral("テーブルアクセス表(&A)"), {}, 107);
    NewAction(actAdminUser, "actAdminUser", QStringLiteral("ユーザー情報(&U)"), {}, 4);
    NewAction(actAdminStorage, "actAdminStorage", QStringLiteral("テーブルスペース情報(&T)"), {}, 70);
    NewAction(actAdminSession, "actAdminSession", QStringLiteral("セッション情報(&S)"), {}, 6);
    NewAction(actAdminLock, "actAdminLock", QStringLiteral("ロック情報(&L)"), {}, 7);
    NewAction(actAdminDatabase, "actAdminDatabase", QStringLiteral("データベース情報(&D)"), {}, 1);
    NewAction(actAdminServer, "actAdminServer", QStringLiteral("サーバ情報(&S)"), {}, 180);
    NewAction(actAdminResourceGroup, "actAdminResourceGroup", QStringLiteral("リソースグループ情報(&R)"), {}, 131);
    NewAction(actAdminPerform, "actAdminPerform", QStringLiteral("パフォーマンス情報(&Q)"), {}, 108);
    NewAction(actAdminReplication, "actAdminReplication", QStringLiteral("レプリケーション情報(&M)"), {}, 181);
    NewAction(actAdminExport, "actAdminExport", QStringLiteral("エクスポート(&E)"), {}, 8);
    NewAction(actAdminImport, "actAdminImport", QStringLiteral("インポート(&I)"), {}, 9);
    NewAction(actAdminLoad, "actAdminLoad", QStringLiteral("ロード(&O)"), {}, 10);
    NewAction(actToolCommandSetup, "actToolCommandSetup", QStringLiteral("ユーザー定義コマンドの登録(&M)"));
    NewAction(actToolReportSetup, "actToolReportSetup", QStringLiteral("レポート定義の登録(&R)"));
    NewAction(actToolIndexAdviser, "actToolIndexAdviser", QStringLiteral("インデックスアドバイザ(&I)"),
              QStringLiteral("インデックスアドバイザ|インデックスアドバイザ画面を開きます。"), 121);
    NewAction(actToolDBTest, "actToolDBTest", QStringLiteral("DB負荷テスト(&D)"));
    NewAction(actToolOption, "actToolOption", QStringLiteral("オプション(&P)..."), {}, 151);
    NewAction(actToolEditorOption, "actToolEditorOption", QStringLiteral("エディタオプション(&E)..."), {}, 143);
    NewAction(actToolScriptOption, "actToolScriptOption", QStringLiteral("スクリプト出力オプション(&S)..."));
    NewAction(actToolOptionMigration, "actToolOptionMigration", QStringLiteral("設定移行(&O)"));
    NewAction(actWindowCascade, "actWindowCascade", QStringLiteral("重ねて表示(&C)"), {}, 26);
    NewAction(actWindowTileH, "actWindowTileH", QStringLiteral("上下に並べて表示(&H)"), {}, 27);
    NewAction(actWindowTileV, "actWindowTileV", QStringLiteral("左右に並べて表示(&V)"), {}, 28);
    NewAction(actWindowMinimizeAll, "actWindowMinimizeAll", QStringLiteral("全てを最小化(&M)"));
    NewAction(actWindowClose, "actWindowClose", QStringLiteral("閉じる(&L)"));
    NewAction(actHelp, "actHelp", QStringLiteral("Velmora ヘルプ(&C)"));
    NewAction(actHelpHomePageTop, "actHelpHomePageTop", QStringLiteral("Velmora ホームページ(&P)"));
    NewAction(actHelpHomePageFAQ, "actHelpHomePageFAQ", QStringLiteral("Velmora FAQ(&F)"));
    NewAction(actHelpSupport, "actHelpSupport", QStringLiteral("サポート情報(&S)..."));
    NewAction(btnNewTable, "btnNewTable", QStringLiteral("新規テーブル"), QStringLiteral("新規テーブル"), 46);
    NewAction(btnNewIndex, "btnNewIndex", QStringLiteral("新規インデックス"), QStringLiteral("新規インデックス"), 47);
    NewAction(btnNewView, "btnNewView", QStringLiteral("新規ビュー"), QStringLiteral("新規ビュー"), 48);
    NewAction(btnNewProc, "btnNewProc", QStringLiteral("新規プロシージャ"), QStringLiteral("新規プロシージャ"), 52);
    NewAction(btnNewFunc, "btnNewFunc", QStringLiteral("新規ファンクション"), QStringLiteral("新規ファンクション"), 53);
    NewAction(btnNewTrigger, "btnNewTrigger", QStringLiteral("新規トリガー"), QStringLiteral("新規トリガー"), 58);
    NewAction(btnNewConst, "btnNewConst", QStringLiteral("新規制約"), QStringLiteral("新規制約"), 67);

    actViewSQL->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actViewField->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    actViewTemplate->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));

    // The windows and dialogs these commands open are not part of the program yet: they stay
    // disabled whatever the current connection.
    FUnavailable = {actEditUndo, actEditCut, actEditCopy, actEditPaste, actViewSQL,
                    actViewScript, actViewField, actViewTemplate, actViewComp, actViewSQLCatch,
                    actViewSQLCRUD, actAdminUser, actAdminStorage, actAdminSession, actAdminLock,
                    actAdminDatabase, actAdminServer, actAdminResourceGroup, actAdminPerform,
                    actAdminReplication, actAdminExport, actAdminImport, actAdminLoad,
                    actToolCommandSetup, actToolReportSetup, actToolIndexAdviser, actToolDBTest,
                    actToolOption, actToolEditorOption, actToolScriptOption,
                    actHelpHomePageTop, actHelpHomePageFAQ, actHelpSupport, btnNewTable,
                    btnNewIndex, btnNewView, btnNewProc, btnNewFunc, btnNewTrigger, btnNewConst};
    for (QAction* a : std::as_const(FUnavailable))
        a->setEnabled(false);

    connect(actDBCommit, &QAction::triggered, this, &TfrmMain::actDBCommitExecute);
    connect(actDBRollback, &QAction::triggered, this, &TfrmMain::actDBRollbackExecute);
    connect(actDBLogoff, &QAction::triggered, this, &TfrmMain::actDBLogoffExecute);
    connect(actFileExit, &QAction::triggered, this, &QWidget::close);
    connect(actHelp, &QAction::triggered, this, [] { HelpCommand(HELP_CONTENTS, 0); });
    connect(actWindowCascade, &QAction::triggered, mdiMain, &QMdiArea::cascadeSubWindows);
    connect(actWindowTileH, &QAction::triggered, this, [this] { TileWindows(Qt::Vertical); });
    connect(actWindowTileV, &QAction::triggered, this, [this] { TileWindows(Qt::Horizontal); });
    connect(actWindowMinimizeAll, &QAction::triggered, this, [this] {
        const auto list = mdiMain->subWindowList();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            (*it)->showMinimized();
    });
    connect(actWindowClose, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* sub = mdiMain->activeSubWindow())
            sub->close();
    });
}

void TfrmMain::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addActions({actDBCommit, actDBRollback, actDBLogon, actDBLogoff});
    file->addSeparator();
    file->addAction(actFileExit);

    QMenu* edit = bar->addMenu(QStringLiteral("編集(&E)"));
    edit->addActions({actEditUndo, actEditCut, actEditCopy, actEditPaste});

    mnuDisplay = bar->addMenu(QStringLiteral("表示(&V)"));
    mnuDisplay->setObjectName(QStringLiteral("mnuDisplay"));
    mnuDisplay->addActions({actViewSQL, actViewScript, actViewField, actViewTemplate});
    mnuDisplay->addSeparator();
    mnuToolBar = mnuDisplay->addMenu(QStringLiteral("ツールバー"));
    mnuToolBar->setObjectName(QStringLiteral("mnuToolBar"));
    const auto barItem = [this](QAction*& item, const char* name, const QString& caption, QToolBar* tb) {
        item = mnuToolBar->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::triggered, this, [this, tb](bool checked) { mnuToolClick(tb, checked); });
    };
    barItem(mnuToolDB, "mnuToolDB", QStringLiteral("標準"), pnlDB);
    barItem(mnuToolEdit, "mnuToolEdit", QStringLiteral("編集"), pnlEdit);
    barItem(mnuToolTool, "mnuToolTool", QStringLiteral("表示"), pnlTool);
    barItem(mnuToolTool2, "mnuToolTool2", QStringLiteral("ツール"), pnlTool2);
    barItem(mnuToolAdmin, "mnuToolAdmin", QStringLiteral("管理"), pnlAdmin);
    barItem(mnuToolNewObj, "mnuToolNewObj", QStringLiteral("新規作成"), pnlNewObj);
    mnuToolBar->addSeparator();
    mnuToolReset = mnuToolBar->addAction(QStringLiteral("位置の初期化"));
    mnuToolReset->setObjectName(QStringLiteral("mnuToolReset"));
    connect(mnuToolReset, &QAction::triggered, this, &TfrmMain::ResetToolBarLayout);

    mnuWorkSpace = mnuDisplay->addAction(QStringLiteral("ワークスペース"));
    mnuWorkSpace->setObjectName(QStringLiteral("mnuWorkSpace"));
    mnuWorkSpace->setCheckable(true);
    mnuWorkSpace->setEnabled(false);
    mnuTaskBar = mnuDisplay->addAction(QStringLiteral("タスクバー"));
    mnuTaskBar->setObjectName(QStringLiteral("mnuTaskBar"));
    mnuTaskBar->setCheckable(true);
    mnuTaskBar->setChecked(true);
    connect(mnuTaskBar, &QAction::triggered, this, &TfrmMain::mnuTaskBarClick);
    mnuStsbar = mnuDisplay->addAction(QStringLiteral("ステータスバー"));
    mnuStsbar->setObjectName(QStringLiteral("mnuStsbar"));
    mnuStsbar->setCheckable(true);
    mnuStsbar->setChecked(true);
    connect(mnuStsbar, &QAction::triggered, this, &TfrmMain::mnuStsbarClick);
    mnuDisplay->addSeparator();
    auto* style = new QActionGroup(this);
    mnuDispList = mnuDisplay->addAction(QStringLiteral("一覧(&L)"));
    mnuDispList->setObjectName(QStringLiteral("mnuDispList"));
    mnuDispReport = mnuDisplay->addAction(QStringLiteral("詳細(&D)"));
    mnuDispReport->setObjectName(QStringLiteral("mnuDispReport"));
    for (QAction* a : {mnuDispList, mnuDispReport}) {
        a->setCheckable(true);
        style->addAction(a);
    }
    mnuDispReport->setChecked(true);
    connect(mnuDispList, &QAction::triggered, this, &TfrmMain::mnuDispListClick);
    connect(mnuDispReport, &QAction::triggered, this, &TfrmMain::mnuDispReportClick);
    mnuDisplay->addSeparator();
    mnuReload = mnuDisplay->addAction(QStringLiteral("最新の情報に更新(&R)"));
    mnuReload->setObjectName(QStringLiteral("mnuReload"));
    mnuReload->setShortcut(QKeySequence(Qt::Key_F5));
    connect(mnuReload, &QAction::triggered, this, &TfrmMain::mnuReloadClick);
    connect(mnuDisplay, &QMenu::aboutToShow, this, &TfrmMain::mnuDisplayClick);

    QMenu* admin = bar->addMenu(QStringLiteral("管理(&A)"));
    admin->addActions({actAdminUser, actAdminStorage, actAdminSession, actAdminLock, actAdminDatabase,
                       actAdminServer, actAdminResourceGroup, actAdminPerform, actAdminReplication});
    admin->addSeparator();
    admin->addActions({actAdminExport, actAdminImport, actAdminLoad});

    QMenu* tool = bar->addMenu(QStringLiteral("ツール(&T)"));
    QMenu* commands = tool->addMenu(QStringLiteral("ユーザー定義コマンド"));
    commands->setObjectName(QStringLiteral("mnuCommandMenu"));
    commands->addAction(actToolCommandSetup);
    QMenu* reports = tool->addMenu(QStringLiteral("レポート出力"));
    reports->setObjectName(QStringLiteral("mnuReportMenu"));
    reports->addAction(actToolReportSetup);
    tool->addActions({actViewComp, actToolIndexAdviser, actViewSQLCatch, actViewSQLCRUD, actToolDBTest});
    tool->addSeparator();
    tool->addActions({actToolOption, actToolEditorOption, actToolScriptOption, actToolOptionMigration});

    QMenu* window = bar->addMenu(QStringLiteral("ウィンドウ(&W)"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    window->addActions({actWindowCascade, actWindowTileH, actWindowTileV, actWindowMinimizeAll});
    window->addSeparator();
    window->addAction(actWindowClose);
    // The list of open child windows follows the separator, rebuilt each time the menu opens.
    QAction* childrenMark = window->addSeparator();
    connect(window, &QMenu::aboutToShow, this, [this, window, childrenMark] {
        const auto actions = window->actions();
        for (qsizetype i = actions.indexOf(childrenMark) + 1; i < actions.size(); ++i)
            delete actions.at(i);
        const auto list = mdiMain->subWindowList();
        childrenMark->setVisible(!list.isEmpty());
        for (int i = 0; i < list.size(); ++i) {
            QMdiSubWindow* sub = list.at(i);
            QAction* a = window->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
            a->setCheckable(true);
            a->setChecked(sub == mdiMain->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, sub] { mdiMain->setActiveSubWindow(sub); });
        }
    });

    QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(actHelp);
    help->addSeparator();
    QMenu* home = help->addMenu(QStringLiteral("ホームページを開く"));
    home->setObjectName(QStringLiteral("mnuHelpHomePage"));
    // Its items come from the home-page addresses, which this program does not have yet; an
    // empty submenu would only look broken.
    home->menuAction()->setVisible(false);
    help->addSeparator();
    help->addAction(actHelpSupport);

    QAction* news = bar->addAction(QStringLiteral("新機能(&N)"));
    news->setEnabled(false);

    popTask = new QMenu(this);
    popTask->setObjectName(QStringLiteral("popTask"));
    NewAction(mnuCloseWindow, "mnuCloseWindow", QStringLiteral("閉じる"),
              QStringLiteral("閉じる|選択中のウィンドウを閉じます。"));
    popTask->addAction(mnuCloseWindow);
    connect(mnuCloseWindow, &QAction::triggered, this, &TfrmMain::mnuCloseWindowClick);
}

void TfrmMain::BuildToolBars()
{
    const auto makeBar = [this](QToolBar*& bar, const char* name, const QString& title) {
        bar = new QToolBar(title, this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setIconSize(QSize(20, 20));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setFixedHeight(24);
    };
    makeBar(pnlDB, "pnlDB", QStringLiteral("データベース"));
    makeBar(pnlEdit, "pnlEdit", QStringLiteral("編集"));
    makeBar(pnlTool, "pnlTool", QStringLiteral("ツール"));
    makeBar(pnlAdmin, "pnlAdmin", QStringLiteral("管理"));
    makeBar(pnlTool2, "pnlTool2", QStringLiteral("ツール"));
    makeBar(pnlNewObj, "pnlNewObj", QStringLiteral("新規オブジェクト"));

    FcmbDBName = new QComboBox(this);
    FcmbDBName->setObjectName(QStringLiteral("cmbDBName"));
    FcmbDBName->setFixedWidth(181);
    FcmbDBName->setFocusPolicy(Qt::ClickFocus);
    FcmbDBName->setToolTip(QStringLiteral("現行データベース"));

    pnlDB->addActions({actDBLogon, actDBLogoff});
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
        QPalette pal = tb->palette();
        pal.setColor(QPalette::Window, ColorToQColor(C_TOP_COLOR));
        tb->setPalette(pal);
        tb->setAutoFillBackground(true);
    }
    ArrangeToolBars(DefaultToolBarRows());

    // The top area's context menu: the View menu's state first, then the tool-bar submenu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    for (QToolBar* tb : ToolBars()) {
        tb->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tb, &QWidget::customContextMenuRequested, this, [this, tb](const QPoint& pos) {
            mnuDisplayClick();
            mnuToolBar->popup(tb->mapToGlobal(pos));
        });
    }
}

void TfrmMain::BuildUi()
{
    setObjectName(QStringLiteral("frmMain"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdiMain = new QMdiArea(central);
    mdiMain->setObjectName(QStringLiteral("mdiMain"));
    layout->addWidget(mdiMain, 1);
    pnlTaskBar = new QWidget(central);
    pnlTaskBar->setObjectName(QStringLiteral("pnlTaskBar"));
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

    stsMain = new TvlStatusBar(this);
    stsMain->setObjectName(QStringLiteral("stsMain"));
    stsMain->setSizeGripEnabled(false);
    stsMain->AddPanel(100);
    stsMain->AddPanel(20);
    stsMain->AddPanel(0);
    stsMain->setFixedHeight(19);
    setStatusBar(stsMain);

    BuildActions();
    BuildToolBars();
    BuildMenus();
    // Until a layout is stored: the design size, widened to most of the screen (the design
    // size alone is a narrow strip on today's screens), never larger than the screen, centred.
    QSize size(852, 995);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        size = size.expandedTo(desk.size() * 0.8).boundedTo(desk.size());
        resize(size);
        move(desk.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(size);
    }
}
