#pragma once

#include "admin/listwindow.h"

#include <optional>

class QAction;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TvlListView;
class TvlStrEdit;

/// "サーバ情報": the global variables, status, warnings, plugins and version of one server, one
/// tab each, and setting a global variable. Interface thread only.
class TfrmServer : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmServer* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's server command open it.
    static void Register();

    explicit TfrmServer(IConnectionWindow* AOwner);

    /// Reads the active tab only.
    void Reload(QObject* Sender) override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    enum TTab { tabGlobal, tabStatus, tabWarnings, tabPlugins, tabVersion };
    /// A list tab: its list, its filter box, its statement, the field the filter reads and the
    /// default name of its workbook.
    struct TListTab {
        TvlListView* List = nullptr;
        TvlStrEdit* Find = nullptr;
        QString SQL;
        int FilterField = 0;
        QString Prefix;
    };

    void BuildUi();
    QWidget* BuildListTab(TTab Tab, const char* ListName, const char* FindName, const QStringList& Captions,
                          const QList<int>& Widths);
    void ReadVersion();
    void UpdateActions();
    /// The active list tab; null on the version tab.
    const TListTab* ActiveListTab() const;
    /// SET GLOBAL for the selected row of the global tab.
    void lstGlobalDblClick();
    /// What Ctrl+C puts on the clipboard now: the selected row of the active list tab, or the
    /// version line; none when there is nothing to copy.
    std::optional<QString> CopyText() const;
    /// The last column of the global, status or warnings list takes the rest of the list's width.
    void WidenLastColumn();

    QToolBar* tolCmd = nullptr;
    QTabWidget* pagObject = nullptr;
    TListTab FTabs[tabVersion];
    QListWidget* lstVersion = nullptr;
    QMenu* popOutput = nullptr;

    QAction* actRefresh = nullptr;
    QAction* actOutput = nullptr;
    QAction* actOutputExcel = nullptr;
    QAction* actOutputClipboard = nullptr;
    QAction* actExit = nullptr;
};
