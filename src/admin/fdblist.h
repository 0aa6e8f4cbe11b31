#pragma once

#include "admin/dblistsql.h"
#include "admin/listwindow.h"

class QAction;
class QMenu;
class QTabWidget;
class QToolBar;
class QTreeWidgetItem;
class TvlListView;

/// "データベース情報": the databases of one server with their character set and collation (and,
/// where the server has them, default encryption and read only); opens them in the database
/// window, writes their scripts, drops them, switches the two options and hands them to the
/// export. Interface thread only.
class TfrmDatabaseList : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmDatabaseList* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's and the connection window's database commands open it.
    static void Register();

    explicit TfrmDatabaseList(IConnectionWindow* AOwner);
    ~TfrmDatabaseList() override;

    void Reload(QObject* Sender) override;

private:
    void BuildUi();
    void UpdateActions();
    void actNewExecute();
    void actOpenExecute();
    void actScriptExecute();
    void actDeleteExecute();
    void ToggleOption(TDatabaseToggle Toggle);
    void actExportExecute();

    QToolBar* tolCmd = nullptr;
    QTabWidget* pagDatabaseList = nullptr;
    QWidget* tabDatabase = nullptr;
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
    QAction* actEncryptEnable = nullptr;
    QAction* actEncryptDisable = nullptr;
    QAction* actReadOnlyEnable = nullptr;
    QAction* actReadOnlyDisable = nullptr;
    QAction* actExport = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;
};
