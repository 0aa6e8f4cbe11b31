#pragma once

#include "admin/listwindow.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TvlListView;

/// "ロック情報": the row and table locks of one server with the sessions that hold or wait for
/// them, and ending such a session. Interface thread only.
class TfrmLock : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmLock* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's and the connection window's lock commands open it.
    static void Register();

    explicit TfrmLock(IConnectionWindow* AOwner);

    void Reload(QObject* Sender) override;

    /// The lock query for the owner's version and kind and the filter buttons.
    QString LockSQL() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildUi();
    void UpdateActions();
    void actKillExecute();

    QToolBar* tolCmd = nullptr;
    QToolButton* btnUser = nullptr;
    QToolButton* btnBG = nullptr;
    QToolBar* tolList = nullptr;
    TvlListView* lstLock = nullptr;
    QMenu* popLock = nullptr;

    QAction* actKill = nullptr;
    QAction* btnRefresh = nullptr;
    QAction* btnExit = nullptr;
    QAction* actOutputExcel = nullptr;
    QAction* actOutputClipboard = nullptr;
};
