#pragma once

#include "connections/fobject.h"
#include "connections/vlsshsetting.h"
#include "core/imainwindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QHash>
#include <QSet>

class QAction;
class QComboBox;
class QListView;
class QSplitter;
class QStackedWidget;
class QTreeWidgetItem;
class TvlListView;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QWidget;
class THTMLHelp;
class TvlPrintdata;
class TvlStatusBar;
class TvlTaskBar;
struct TvlCommandLine;

/// The program's MDI frame. It holds no server connection itself: connection windows add
/// themselves to the connection combo, and the selected item is the current connection of
/// every command. One instance, created by main() and reachable through frmMain.
class TfrmMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // What the other windows ask of the main window.
    QWidget* Widget() override { return this; }
    QFont EditorFont() override;
    QMdiSubWindow* AddWindow(QWidget* Window) override;
    QList<QWidget*> Windows() const override;
    QWidget* FindWindow(const QMetaObject& aClass, const QString& caption, bool showWindow) const override;
    // Task-tab requests do nothing once the main window has begun to close.
    void AddTaskTab(int formId, const QString& caption, const QString& hint, int image) override;
    void RemoveTaskTab(int formId) override;
    void SelectTaskTab(int formId) override;
    void SetTaskTabCaption(int formId, const QString& caption) override;
    void SetTaskTabHint(int formId, const QString& hint) override;
    void SetTaskTabImage(int formId, int image) override;
    void RecolourTaskTab(int formId) override;
    TfrmObject* CurrentForm() override;
    int ConnectionItemCount() const override;
    QList<QPair<QString, IConnectionWindow*>> ConnectionItems() const override;
    void AddConnectionItem(const QString& text, IConnectionWindow* form) override;
    void RemoveConnectionItem(IConnectionWindow* form) override;
    void SelectConnectionItem(IConnectionWindow* form) override;
    void ConnectionActivated(IConnectionWindow* form) override;
    void ConnectionLost(IConnectionWindow* form) override;
    void SetStatusPanelText(int panel, const QString& text) override;
    void SetDefMessage() override;
    void SetLoopMessage(int nowCount, int maxCount) override;
    void ShowWorkSpace(IConnectionWindow* closing) override;
    bool IsDispListChecked() const override;
    QAction* FindAction(const QString& name) const override
    {
        return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    }
    QList<QAction*> CommandItems() const override;
    QList<QAction*> ReportItems() const override;

    // The main window's own services and parts.
    /// The picture of an image number (an object type code or a command's image); null when
    /// the image list has none for it.
    QIcon imgMain(int Index);
    TfrmObject* GetDBForm(const QString& serverName) const;
    QList<TfrmObject*> ConnectionWindows() const;
    QString StatusPanelText(int panel) const;
    /// Gives the actions of the main window and of every open connection window the keys of
    /// G_ShortCuts (after the options dialog changed them).
    void SetShortCut();
    /// Rebuilds the user-defined command items above mnuTB1 from the command files (a missing
    /// version read as 0, unreadable files listed with number 0 and no key), then the submenu
    /// of every connection window.
    void SetCommandList();
    /// Runs the command of the clicked item on the current connection window; nothing without
    /// a selected connection.
    void mnuUserCommandClick(const QAction* Sender);
    /// Opens the command editor; afterwards, however it ended, the menus are rebuilt.
    void actToolCommandSetupExecute();
    /// Rebuilds the report items above mnuTB2 from the definition files, in name order (tag 0
    /// for an object list or a file that cannot be read, else its output type + 1), then the
    /// report submenu of every connection window.
    void SetReportList();
    /// Runs the clicked report on the current connection window; nothing without a selected
    /// connection. Nothing the run raises leaves it.
    void mnuReportClick(const QAction* Sender);
    /// Opens the report definition editor; afterwards, however it ended, the menus are rebuilt.
    void actToolReportSetupExecute();

    /// Takes the program's arguments (after its name) at the first activation: sets the
    /// version override and connects when a user is given.
    void StartFromCommandLine(const QStringList& args);

    void LoadWindowLayout();
    void SaveWindowLayout();
    void ResetToolBarLayout();
    /// Docks the bars of each row left to right, the rows top to bottom.
    void ArrangeToolBars(const QList<QList<QToolBar*>>& rows);
    /// Floats a bar in a window of its own at rect's corner, or docks it back.
    void SetToolBarFloating(QToolBar* bar, bool floating, const QRect& rect);

    /// The workspace list's drag handling: accepts a drag from the object list of an open
    /// connection window, and adds that list's selected objects when it is dropped.
    bool lstWorkSpaceDragOver(QObject* Source) const;
    void lstWorkSpaceDragDrop(QObject* Source);

    /// Whether the enabling rule of the current connection grants the command, before the
    /// commands whose windows the program lacks are held off (FUnavailable).
    bool RuleEnables(const QString& actionName) const { return FRuleEnabled.value(actionName, false); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildUi();
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    void FormActivate();
    bool FormCloseQuery();

    // The workspace list (fmain_workspace.cpp).
    /// Builds the list, its menu and the splitter that shares the work area with mdiMain;
    /// returns the splitter.
    QWidget* BuildWorkSpaceUi(QWidget* parent);
    /// The stored visibility, style, side and size, after LoadWindowLayout read them.
    void ApplyWorkSpaceLayout();
    /// The present side's size into FWorkSpaceSize, before SaveWindowLayout writes it.
    void ReadWorkSpaceLayout();
    /// Puts the list on side Align (1 top, 2 bottom, 3 left, 4 right) at its size for that side.
    void ArrangeWorkSpace(int Align);
    void DockWorkSpace(int Align);
    void SetWorkSpaceStyle(int Style);
    void SetWorkSpaceVisible(bool Visible);
    /// The selected items in list order.
    QList<QTreeWidgetItem*> SelectedWorkSpaceItems() const;
    void OpenWorkSpaceItems(TOpenMode Mode);
    bool WorkSpaceEvent(QObject* watched, QEvent* event);
    void lstWorkSpaceEdited(QTreeWidgetItem* item, int column);
    void popWorkSpacePopup();
    void mnuWorkSpaceOpenDataTopClick();
    void mnuWorkSpaceExecClick();
    void mnuWorkSpaceRenameClick();
    void mnuWorkSpaceDeleteClick();
    void mnuWorkSpaceClick();
    void FormClose();

    void mnuDisplayClick();
    void mnuToolClick(QToolBar* bar, bool checked);
    void mnuStsbarClick(bool checked);
    void mnuTaskBarClick(bool checked);
    void mnuReloadClick();
    /// F5 is the reload key and the SQL window's run key: the active window's own wins.
    void ResolveReloadKey();
    void mnuDispListClick();
    void mnuDispReportClick();
    void SetObjectListStyle(TViewStyle style);
    void actDBCommitExecute();
    void actDBRollbackExecute();
    void actDBLogoffExecute();
    void actToolEditorOptionExecute();
    void actViewTemplateExecute();
    void btnNewClick(QAction* sender);

    // Edit commands (fmain_edit.cpp): they act on the focused control of whichever window.
    void BuildEditActions();
    void BuildEditMenus(QMenu* edit);
    /// Runs the enabling rules of the edit commands; the event loop before it waits, focus
    /// changes, the clipboard, the menus and a key or click about to reach a command call it, as
    /// the platform's action update would.
    void UpdateEditActions();
    /// After a dialog closed: the control that had the focus before it gets it back when no
    /// other control took it, and the edit commands follow.
    void FocusAfterDialog();
    /// Ctrl+J of the Edit menu's line-jump item: the line jump when an editor is active, else
    /// the template window whose default key it shares.
    void mnuEditJumpKey();
    void ResolveJumpKey();
    void actEditSelectModeExecute();
    void actEditJumpExecute();
    void ConvertSelection(QString (*convert)(const QString&));
    void actEditFormatExecute();
    void actEditMacroRecExecute();
    void actEditMacroSaveExecute();
    void actEditMacroLoadExecute();
    void actEditJumpDefineExecute();
    void pagTaskBarChange(int index);
    void cmbDBNameChange();
    void prcfObjectFrontShow(TfrmObject* currentForm);
    /// The connection combo in the colours of the connection shown (the defaults for none).
    void ShowConnectionColors(TfrmObject* form);
    void FitFrameOnScreen();
    void mnuCloseWindowClick();
    void TileWindows(Qt::Orientation stack);
    /// Tool bars in their stored order (the order the layout is saved in).
    QList<QToolBar*> ToolBars() const;
    QList<QList<QToolBar*>> DefaultToolBarRows() const;
    QRect ToolBarRect(QToolBar* bar) const;
    int ToolAreaTop() const;

    // Controls, each named after its member.
    QMdiArea* mdiMain = nullptr;
    QToolBar* pnlDB = nullptr;
    QToolBar* pnlEdit = nullptr;
    QToolBar* pnlTool = nullptr;
    QToolBar* pnlAdmin = nullptr;
    QToolBar* pnlTool2 = nullptr;
    QToolBar* pnlNewObj = nullptr;
    TvlStatusBar* stsMain = nullptr;
    QWidget* pnlTaskBar = nullptr;

    QAction* actDBCommit = nullptr;
    QAction* actDBRollback = nullptr;
    QAction* actDBLogon = nullptr;
    QAction* actDBLogoff = nullptr;
    QAction* actFileExit = nullptr;
    QAction* actEditUndo = nullptr;
    QAction* actEditCut = nullptr;
    QAction* actEditCopy = nullptr;
    QAction* actEditPaste = nullptr;
    QAction* actEditRedo = nullptr;
    QAction* actEditDelete = nullptr;
    QAction* actEditSelectAll = nullptr;
    QAction* actEditSelectMode = nullptr;
    QAction* actEditFind = nullptr;
    QAction* actEditFindNext = nullptr;
    QAction* actEditFindPrev = nullptr;
    QAction* actEditReplace = nullptr;
    QAction* actEditFindClear = nullptr;
    QAction* actEditJump = nullptr;
    QAction* actEditUpperCase = nullptr;
    QAction* actEditLowerCase = nullptr;
    QAction* actEditHanToZen = nullptr;
    QAction* actEditZenToHan = nullptr;
    QAction* actEditIndentF = nullptr;
    QAction* actEditIndentR = nullptr;
    QAction* actEditComment = nullptr;
    QAction* actEditFormat = nullptr;
    QAction* actEditMacroRec = nullptr;
    QAction* actEditMacroExec = nullptr;
    QAction* actEditMacroSave = nullptr;
    QAction* actEditMacroLoad = nullptr;
    QAction* actEditJumpDefine = nullptr;
    /// The Edit menu's line-jump item: it carries Ctrl+J besides the action's own key.
    QAction* mnuEditJump = nullptr;
    QMenu* popEditor = nullptr;
    bool FInEditRules = false;
    bool FLoopWaits = false;  // the event loop ran the rules before it waited
    QElapsedTimer FEditRulesClock;  // since the rules last ran
    int FMacroRecImage = -1;  // the image the record command shows, set only when it changes
    int FClipboardText = -1;  // whether the clipboard holds text: -1 not asked since it changed
    // The control of this window that had the focus when a dialog opened over it.
    QPointer<QWidget> FFocusBeforeDialog;
    /// The area's active window when a task-bar tab was last pressed (its menu's 閉じる gives it
    /// the focus back).
    QPointer<QMdiSubWindow> FActiveBeforeTab;
    QAction* actViewSQL = nullptr;
    QAction* actViewScript = nullptr;
    QAction* actViewField = nullptr;
    QAction* actViewTemplate = nullptr;
    QAction* actViewComp = nullptr;
    QAction* actViewSQLCatch = nullptr;
    QAction* actViewSQLCRUD = nullptr;
    QAction* actAdminUser = nullptr;
    QAction* actAdminStorage = nullptr;
    QAction* actAdminSession = nullptr;
    QAction* actAdminLock = nullptr;
    QAction* actAdminDatabase = nullptr;
    QAction* actAdminServer = nullptr;
    QAction* actAdminResourceGroup = nullptr;
    QAction* actAdminPerform = nullptr;
    QAction* actAdminReplication = nullptr;
    QAction* actAdminExport = nullptr;
    QAction* actAdminImport = nullptr;
    QAction* actAdminLoad = nullptr;
    QAction* actToolCommandSetup = nullptr;
    QAction* actToolReportSetup = nullptr;
    QAction* actToolIndexAdviser = nullptr;
    QAction* actToolDBTest = nullptr;
    QAction* actToolOption = nullptr;
    QAction* actToolEditorOption = nullptr;
    QAction* actToolScriptOption = nullptr;
    QAction* actToolOptionMigration = nullptr;
    QAction* actWindowCascade = nullptr;
    QAction* actWindowTileH = nullptr;
    QAction* actWindowTileV = nullptr;
    QAction* actWindowMinimizeAll = nullptr;
    QAction* actWindowClose = nullptr;
    QAction* actHelp = nullptr;
    QAction* actHelpSupport = nullptr;
    QAction* btnNewTable = nullptr;
    QAction* btnNewIndex = nullptr;
    QAction* btnNewView = nullptr;
    QAction* btnNewProc = nullptr;
    QAction* btnNewFunc = nullptr;
    QAction* btnNewTrigger = nullptr;
    QAction* btnNewConst = nullptr;

    QMenu* mnuCommandMenu = nullptr;
    QAction* mnuTB1 = nullptr;
    QMenu* mnuReportMenu = nullptr;
    QAction* mnuTB2 = nullptr;
    QMenu* mnuDisplay = nullptr;
    QMenu* mnuToolBar = nullptr;
    QAction* mnuToolDB = nullptr;
    QAction* mnuToolEdit = nullptr;
    QAction* mnuToolTool = nullptr;
    QAction* mnuToolTool2 = nullptr;
    QAction* mnuToolAdmin = nullptr;
    QAction* mnuToolNewObj = nullptr;
    QAction* mnuToolReset = nullptr;
    QAction* mnuWorkSpace = nullptr;
    QAction* mnuTaskBar = nullptr;
    QAction* mnuStsbar = nullptr;
    QAction* mnuDispList = nullptr;
    QAction* mnuDispReport = nullptr;
    QAction* mnuReload = nullptr;
    QMenu* popTask = nullptr;
    QAction* mnuCloseWindow = nullptr;

    QSplitter* splWorkSpace = nullptr;
    /// Holds the list's two views: lstWorkSpace (details) and lstWorkSpaceIcons (the icon,
    /// small-icon and list styles, over the same items and selection).
    QStackedWidget* pnlWorkSpace = nullptr;
    TvlListView* lstWorkSpace = nullptr;
    QListView* lstWorkSpaceIcons = nullptr;
    QMenu* popWorkSpace = nullptr;
    QAction* mnuWorkSpaceOpenDefine = nullptr;
    QAction* mnuWorkSpaceOpenSource = nullptr;
    QAction* mnuWorkSpaceOpenData = nullptr;
    QAction* mnuWorkSpaceOpenDataTop = nullptr;
    QAction* mnuWorkSpaceExec = nullptr;
    QAction* mnuWorkSpaceRename = nullptr;
    QAction* mnuWorkSpaceDelete = nullptr;
    QMenu* mnuWorkSpaceAlign = nullptr;
    QAction* mnuWorkSpaceTop = nullptr;
    QAction* mnuWorkSpaceBottom = nullptr;
    QAction* mnuWorkSpaceLeft = nullptr;
    QAction* mnuWorkSpaceRight = nullptr;
    QAction* mnuWorkSpaceSmallIcon = nullptr;
    QAction* mnuWorkSpaceIcon = nullptr;
    QAction* mnuWorkSpaceReport = nullptr;
    QAction* mnuWorkSpaceList = nullptr;
    QAction* mnuWorkSpaceHide = nullptr;

    QComboBox* FcmbDBName = nullptr;
    TvlTaskBar* FTaskBar = nullptr;
    THTMLHelp* hlpMain = nullptr;
    /// The print document every print dialog lays pages out into; unregisters itself when deleted.
    TvlPrintdata* prtData = nullptr;
    bool FClosing = false;

    TvlSSHSetting FSSHSetting;
    bool FFirstActivation = true;
    /// The size the window gave itself before it was shown; emptied once its frame was fitted on
    /// the screen or the size changed otherwise (empty when it had no screen).
    QSize FFirstSize;
    /// Actions whose windows this program does not have yet; they stay disabled.
    QSet<QAction*> FUnavailable;
    QHash<QString, bool> FRuleEnabled;
    // Workspace layout values are kept as read until the workspace list exists.
    bool FWorkSpace = true;
    int FWorkSpaceStyle = 1;
    int FWorkSpaceAlign = 2;
    int FWorkSpaceSize = 46;
    /// The list's height on the top or bottom side and its width on the left or right side,
    /// each kept while the list is on the other kind of side.
    int FWorkSpaceExtent[2] = {46, 200};
};

extern TfrmMain* frmMain;
/// Save-dialog filters for workbooks.
extern QString G_sExcelFilter;
extern QString G_sExcelMacroFilter;
