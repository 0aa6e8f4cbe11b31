/*
 * Shows the accounts of one database server in a list window and turns the selected rows into
 * account statements, scripts, exports or editor windows. The constructor builds the widgets and
 * actions first; Reload then sets up the columns for the server's version, fills the list and
 * marks the login's own row. The list selection is the state the commands share: UpdateActions
 * derives the enabled state of the row commands from it, and the handlers read user and host back
 * from the row's column texts. Handlers that can fail run inside CatchAndShow, so code below them
 * may throw or rethrow.
 */
#include "admin/fuserlist.h"

#include "admin/fuser.h"
#include "admin/userlist.h"
#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/selectionwalk.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/userlisthook.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "editors/common/objectwindow.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column positions in lstObject, and in the row texts handed to the image callback. They must
// follow the order of the captions in Reload, because the handlers rebuild account names from
// these columns.
enum { colUser, colHost, colState };

}  // namespace

void TfrmUserList::Register()
{
    // Callers reach the window through this global hook and need not know the class. The returned
    // window pointer is dropped here.
    G_OpenUserListWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmUserList* TfrmUserList::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmUserList>(AOwner);
}

TfrmUserList::TfrmUserList(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("ユーザー情報 - "), 4, QStringLiteral("USERLIST"))
{
    setObjectName(QStringLiteral("frmUserList"));
    // Comes before the steps below because it creates mnuObject, which SetWindowMenu receives as a
    // ready pointer.
    BuildUi();
    SetHelpContext(this, 40100);
    StartUp();
    SetWindowMenu(mnuObject);
}

TfrmUserList::~TfrmUserList() = default;

void TfrmUserList::BuildUi()
{
    VL_ACTION(this, actNew, QStringLiteral("新規(&N)"),
              QStringLiteral("新しいユーザー・プロファイル・ロールを作成します。|新しいユーザー・プロファイル・ロールを作成します。"), 4);
    VL_ACTION(this, actOpen, QStringLiteral("開く(&O)"),
              QStringLiteral("選択中のユーザー・プロファイル・ロールを開きます。|選択中のユーザー・プロファイル・ロールを開きます。"), 18);
    VL_ACTION(this, actScript, QStringLiteral("スクリプト出力(&S)"),
              QStringLiteral("スクリプト出力|選択したオブジェクトのスクリプトを出力します。"), 19);
    VL_ACTION(this, actDelete, QStringLiteral("削除(&D)"),
              QStringLiteral("選択中のオブジェクトを削除します。|選択中のオブジェクトを削除します。"), 42);
    VL_ACTION(this, actExpire, QStringLiteral("パスワードを期限切れにする(&E)"),
              QStringLiteral("パスワードを期限切れにする|選択したユーザーのパスワードを期限切れにします。"));
    VL_ACTION(this, actLock, QStringLiteral("ロック(&L)"), QStringLiteral("ロック|選択したユーザーのログインを禁止します。"));
    VL_ACTION(this, actUnlock, QStringLiteral("ロック解除(&U)"),
              QStringLiteral("ロック解除|選択したユーザーのログインを許可します。"));
    VL_ACTION(this, actRefresh, QStringLiteral("最新(&R)"),
              QStringLiteral("リストの内容を最新の状態に変更します。|リストの内容を最新の状態に変更します。"), 17);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。|画面を閉じます。"), 43);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"), QStringLiteral("外部出力を行います。|外部出力を行います。"), 37);
    VL_ACTION(this, actOutputExcel, QStringLiteral("Excel出力(&E)"), QString(), 45);
    VL_ACTION(this, actOutputClipboard, QStringLiteral("クリップボード出力(&C)"), QString(), 22);

    // Wraps a member handler so that its exceptions end in CatchAndShow; Qt does not support
    // exceptions leaving a slot and passing through its event loop.
    const auto run = [this](QAction* Action, void (TfrmUserList::*Handler)()) {
        connect(Action, &QAction::triggered, this, [this, Handler] { CatchAndShow([this, Handler] { (this->*Handler)(); }); });
    };
    run(actNew, &TfrmUserList::actNewExecute);
    run(actOpen, &TfrmUserList::actOpenExecute);
    run(actScript, &TfrmUserList::actScriptExecute);
    run(actDelete, &TfrmUserList::actDeleteExecute);
    // Expire, lock and unlock differ only in question and clause, so they share AlterSelected. The
    // clause starts with a space because it is appended straight after the account text.
    connect(actExpire, &QAction::triggered, this, [this] {
        CatchAndShow([this] { AlterSelected(QStringLiteral("パスワードを期限切れにしますか？"), QStringLiteral(" password expire")); });
    });
    connect(actLock, &QAction::triggered, this, [this] {
        CatchAndShow([this] { AlterSelected(QStringLiteral("ユーザーアカウントをロックしますか？"), QStringLiteral(" account lock")); });
    });
    connect(actUnlock, &QAction::triggered, this, [this] {
        CatchAndShow([this] {
            AlterSelected(QStringLiteral("ユーザーアカウントのロックを解除しますか？"), QStringLiteral(" account unlock"));
        });
    });
    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(this); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    connect(actOutputExcel, &QAction::triggered, this, [this] {
        CatchAndShow([this] { OutputExcel(QStringLiteral("USER_LIST_"), ListTableOf(lstObject, true)); });
    });
    connect(actOutputClipboard, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputClipboard(ListTableOf(lstObject, true)); }); });

    VL_NAMED(popOutput, new QMenu(this));
    popOutput->addActions({actOutputExcel, actOutputClipboard});
    // actOutput has no triggered handler of its own; it only carries this menu, and the two
    // entries do the work.
    actOutput->setMenu(popOutput);

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actNew, actOpen, actOutput, actDelete, actRefresh, actExit});
    tolCmd->addSeparator();
    // widgetForAction finds the button the toolbar made for the action, so this must follow
    // BuildCommandBar. InstantPopup opens the menu on a plain click, which matters because
    // actOutput itself does nothing when triggered.
    if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput))) {
        button->setObjectName(QStringLiteral("btnOutput"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
    WidenToolButtons(tolCmd);

    VL_NAMED(pagUsrList, new QTabWidget(this));
    VL_NAMED(tabUser, new QWidget);
    pagUsrList->addTab(tabUser, ImageIcon(4), QStringLiteral("ユーザー"));
    auto* page = new QVBoxLayout(tabUser);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(BuildFilterBox(tabUser));
    lstObject = NewListView(tabUser, "lstObject", true);
    page->addWidget(lstObject, 1);
    // Qt needs both widgets to exist in the same window before it can chain them, so this follows
    // the creation of the filter box and the list.
    setTabOrder(txtFind, lstObject);
    root->addWidget(pagUsrList, 1);

    VL_NAMED(mnuObject, new QMenu(QStringLiteral("ユーザー情報(&O)"), this));
    mnuObject->addActions({actNew, actOpen, actScript, actOutput, actDelete});
    mnuObject->addSeparator();
    mnuObject->addActions({actExpire, actLock, actUnlock});
    ConnectObjectListKeys(lstObject, actOpen, actDelete, mnuObject);
    // Goes through actOpen instead of calling the handler directly, so a double click obeys the
    // same enabled state and gets the same error handling as the menu and toolbar.
    connect(lstObject, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (actOpen->isEnabled())
            actOpen->trigger();
    });
    connect(lstObject, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // No selection signal has arrived yet; this first call starts the row commands disabled for
    // the empty list.
    UpdateActions();
}

// Collects the server facts that UserListSQL needs to choose its query. Without an owner window
// the result keeps the defaults of TUserServer.
TUserServer TfrmUserList::Server() const
{
    TUserServer server;
    if (IConnectionWindow* owner = OwnerForm()) {
        db::Connection& connection = owner->dbsMain();
        server.DBVer = owner->DBVer();
        server.DBVerEx = owner->DBVerEx();
        server.TiDB = owner->IsTiDB();
        // The isOpen test comes first so that serverVersion is asked only on an open connection; a
        // closed one counts as not MariaDB.
        server.MariaDB = connection.isOpen() && VersionTextIsMariaDB(connection.serverVersion());
    }
    return server;
}

// Rebuilds columns and rows from scratch, with the current text of txtFind as the filter. An error
// from FillList leaves through the caller, so callers need a CatchAndShow around them.
void TfrmUserList::Reload(QObject*)
{
    ShowCaptions();
    pnlFind->setToolTip(QStringLiteral("ユーザー名を検索"));
    const TUserServer server = Server();
    // The one flag decides both the fifth column and, through the Values callback, the texts of
    // each row. Both must use the same value, or cells and captions would no longer line up: DBVer
    // 800 gives five columns, 799 gives four.
    const bool comment = server.DBVer >= 800;
    QStringList captions{QStringLiteral("ユーザー名"), QStringLiteral("ホスト"), QStringLiteral("状態"),
                         QStringLiteral("パスワード有効期限")};
    // Runs parallel to captions: an added column needs an entry in both lists at the same
    // position.
    QList<int> widths{160, 140, 80, 160};
    if (comment) {
        captions << QStringLiteral("コメント");
        widths << 200;
    }
    lstObject->clear();
    lstObject->setColumnCount(int(captions.size()));
    lstObject->setHeaderLabels(captions);
    for (int c = 0; c < widths.size(); ++c)
        lstObject->setColumnWidth(c, widths[c]);
    TFill fill;
    fill.SQL = UserListSQL(server);
    fill.ObjectList = true;
    fill.Filter = txtFind->text();
    fill.DeniedWords = {QStringLiteral("Access denied "), QStringLiteral("SELECT command denied ")};
    fill.Values = [comment](QStringList& Values) { UserListRowTexts(Values, comment); };
    // Picks the row image from the state text: exactly "LOCKED" gives 124, other texts give 3. A
    // row too short to have a state yields an empty text and so also gets 3.
    fill.Image = [](const QStringList& Row) { return Row.value(colState) == QLatin1String("LOCKED") ? 124 : 3; };
    try {
        FillList(lstObject, fill);
    } catch (...) {
        // The list was cleared before the fill failed, so the enabled states may belong to rows
        // that are gone. They are corrected before the error travels on.
        UpdateActions();
        throw;
    }
    // Works on rows that are already in the list and replaces the image the fill gave them, so it
    // must come after FillList.
    MarkOwnAccount();
    UpdateActions();
}

// Compares the login's user and server name with the user and host columns, exactly and with
// regard to case. Both must match for a row to change its icon.
void TfrmUserList::MarkOwnAccount()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    const db::ConnectParams& params = owner->dbsMain().params();
    const QString user = UnquoteIdentifier(params.value(QStringLiteral("User_Name")));
    QString host = UnquoteIdentifier(params.value(QStringLiteral("Server")));
    // No server named: the client library connects through the local socket, as localhost.
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    for (int i = 0, n = lstObject->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem* item = lstObject->topLevelItem(i);
        if (item->text(colUser) == user && item->text(colHost) == host)
            item->setIcon(0, ImageIcon(4));
    }
}

// Enables the commands that work on selected rows. New, refresh and exit are left out, so they
// stay usable with an empty list or no selection. A command added for selected rows must be
// entered in this list too.
void TfrmUserList::UpdateActions()
{
    const bool selected = SelectedRowCount(lstObject) > 0;
    for (QAction* a : {actOpen, actScript, actDelete, actExpire, actLock, actUnlock, actOutput, actOutputExcel,
                       actOutputClipboard})
        a->setEnabled(selected);
}

void TfrmUserList::actNewExecute()
{
    if (TfrmObject* owner = Owner()) {
        try {
            // The empty name together with omDefine asks for a new account rather than an existing
            // one. An EAbort from the editor is swallowed without a message, while other errors
            // pass on to CatchAndShow.
            TfrmUser::Create(*owner, QString(), omDefine);
        } catch (const TfrmObjectEditor::EAbort&) {
        }
    }
}

void TfrmUserList::actOpenExecute()
{
    TfrmObject* owner = Owner();
    if (!owner)
        return;
    try {
        // The account is passed as plain user@host, for example app@localhost, without quotes. The
        // try block encloses the whole walk, not the single row, so an EAbort also skips the rows
        // that remain.
        WalkSelection(lstObject, MainWindow(), [owner](QTreeWidgetItem* Row) {
            TfrmUser::Create(*owner, Row->text(colUser) + QLatin1Char('@') + Row->text(colHost), G_Option.OpenMode);
        });
    } catch (const TfrmObjectEditor::EAbort&) {
        // An account whose editor is open: that editor came to the front, the walk ends there.
    }
    UpdateActions();
}

void TfrmUserList::actScriptExecute()
{
    // The callback only describes a row; ScriptSelected does the output. The object name is the
    // plain user@host, while the file name is built separately from the two parts.
    ScriptSelected(lstObject, [](QTreeWidgetItem* Row) {
        TListScriptRow row;
        row.ObjectType = otUser;
        row.ObjectName = Row->text(colUser) + QLatin1Char('@') + Row->text(colHost);
        row.FileName = UserScriptFileName(Row->text(colUser), Row->text(colHost));
        return row;
    });
    UpdateActions();
}

void TfrmUserList::actDeleteExecute()
{
    // Supplies the statement for one row; user and host go through UserAccountText because they
    // become part of SQL here, unlike the plain names used for opening and scripting.
    const bool dropped = DeleteSelected(lstObject, [](QTreeWidgetItem* Row) {
        return QStringLiteral("drop user ") + UserAccountText(Row->text(colUser), Row->text(colHost));
    });
    UpdateActions();
    // The owner's tree is refreshed only when something was dropped, and the owner is asked for
    // again after the deletion rather than kept from before it.
    if (dropped && OwnerForm())
        OwnerForm()->ShowTree();
}

void TfrmUserList::AlterSelected(const QString& Question, const QString& Suffix)
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner || SelectedRowCount(lstObject) == 0)
        return;
    // The second button, No, is the default, so pressing Enter by reflex changes no account.
    if (MsgBox(Question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    try {
        WalkSelection(
            lstObject, MainWindow(),
            [owner, &Suffix](QTreeWidgetItem* Row) {
                // Each selected row gets its own statement. One that fails throws out of the walk,
                // and accounts already altered keep their change.
                owner->ExecuteSQL(UserListAlterStatement(Row->text(colUser), Row->text(colHost), Suffix));
            },
            true);
    } catch (...) {
        UpdateActions();
        throw;
    }
    // Lock state and expiry have changed on the server, so the list is read again; this is reached
    // only when the walk ended without an exception.
    Reload(this);
}
