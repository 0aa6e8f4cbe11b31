#pragma once

#include "admin/listwindow.h"

class QAction;
class QMenu;
class QToolBar;
class TvlListView;

/// "リソースグループ情報": the resource groups of one MySQL 8 server with their type, virtual
/// CPUs, priority and state. From it groups are created and opened in the resource group editor,
/// scripted to files, dropped, enabled and disabled. The combo offers only connections that have
/// resource groups. Interface thread only.
class TfrmResourceGroupList : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmResourceGroupList* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's resource group command open it.
    static void Register();
    /// Version 8.0 or later, and none of the managed services that keep resource groups from
    /// their users.
    static bool HasResourceGroups(IConnectionWindow* Connection);

    explicit TfrmResourceGroupList(IConnectionWindow* AOwner);
    ~TfrmResourceGroupList() override;

    void Reload(QObject* Sender) override;

protected:
    bool ServesConnection(IConnectionWindow* Connection) const override;

private:
    void BuildUi();
    void UpdateActions();
    void actNewExecute();
    void actOpenExecute();
    void actScriptExecute();
    void actDeleteExecute();
    /// Enable or disable of every selected group, then the list is read again.
    void SwitchSelected(bool Enable);

    QToolBar* tolCmd = nullptr;
    TvlListView* lstObject = nullptr;
    QMenu* mnuObject = nullptr;
    QMenu* popOutput = nullptr;

    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actScript = nullptr;
    QAction* actOutput = nullptr;
    QAction* actExcel = nullptr;
    QAction* actClipboard = nullptr;
    QAction* actDelete = nullptr;
    QAction* actEnable = nullptr;
    QAction* actDisable = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;
};
