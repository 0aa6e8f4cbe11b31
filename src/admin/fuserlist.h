#pragma once

#include "admin/listwindow.h"
#include "admin/userdefinition.h"

class QAction;
class QMenu;
class QTabWidget;
class QToolBar;
class TvlListView;

/// "ユーザー情報": the accounts of one server with their host, lock state, password expiry and
/// (from 8.0) comment. From it accounts are created and opened in the account editor, scripted
/// to files, dropped, and have their password expired or their login locked or unlocked.
/// Interface thread only.
class TfrmUserList : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmUserList* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's and the connection window's account commands open it.
    static void Register();

    explicit TfrmUserList(IConnectionWindow* AOwner);
    ~TfrmUserList() override;

    void Reload(QObject* Sender) override;

private:
    void BuildUi();
    void UpdateActions();
    TUserServer Server() const;
    /// The row of the account the window is logged in as gets image 4.
    void MarkOwnAccount();
    void actNewExecute();
    void actOpenExecute();
    void actScriptExecute();
    void actDeleteExecute();
    /// Expire, lock and unlock: asks Question, sends "alter user <account>" + Suffix for each
    /// selected row, then reloads.
    void AlterSelected(const QString& Question, const QString& Suffix);

    QToolBar* tolCmd = nullptr;
    QTabWidget* pagUsrList = nullptr;
    QWidget* tabUser = nullptr;
    TvlListView* lstObject = nullptr;
    QMenu* mnuObject = nullptr;
    QMenu* popOutput = nullptr;

    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actScript = nullptr;
    QAction* actDelete = nullptr;
    QAction* actExpire = nullptr;
    QAction* actLock = nullptr;
    QAction* actUnlock = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;
    QAction* actOutput = nullptr;
    QAction* actOutputExcel = nullptr;
    QAction* actOutputClipboard = nullptr;
};
