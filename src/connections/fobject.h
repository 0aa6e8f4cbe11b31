#pragma once

#include "connections/vlsshsetting.h"
#include "connections/vlsslsetting.h"
#include "core/iconnectionwindow.h"
#include "core/vlcolor.h"
#include "ui/vllistview.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class IMainWindow;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QIODevice;
class QToolButton;
class QTreeWidgetItem;
class TvlComboBox;
class QMdiSubWindow;
class QSplitter;
class QTimer;
class QTreeWidget;
class TfrmObject;
struct TLogonReads;
struct TObjectItem;
struct TServerProbe;
struct TObjectScriptArgs;
struct TObjectWindowClass;

namespace db {
class Connection;
class DataSet;
}

/// The "/V=" number of the command line; 0 when none. Set by the main window, read by every
/// connection window when it connects.
extern int G_nVersionOverride;

/// What a report run over the selected objects did: objects written, failed, of a type the report
/// does not write, and left when Esc stopped the run.
struct TReportCount {
    int Written = 0;
    int Failed = 0;
    int Skipped = 0;
    int Unreached = 0;
};

/// The catalog's times of one object (Changed empty when equal to Created) and its comment.
struct TCatalogTimes {
    QString Created;
    QString Changed;
    QString Comment;
};

/// A running SSH port forwarding that a connection window owns.
class IvlSSHTunnel {
public:
    virtual ~IvlSSHTunnel() = default;
    /// Where the database connection goes while the tunnel runs.
    virtual QString Server() const = 0;
    virtual int Port() const = 0;
    /// The endpoint is a listener on this machine that the tunnel's own processes hold.
    virtual bool OwnListener() const = 0;
    virtual void Terminate() = 0;
};

/// Starts a tunnel for a setting with UseSSH on (throws on failure). Set by the SSH tunnel
/// module; without it a setting that asks for a tunnel cannot connect.
using TvlSSHTunnelStarter =
    std::function<std::unique_ptr<IvlSSHTunnel>(const TvlSSHSetting&, const QString& server, int port)>;
extern TvlSSHTunnelStarter G_StartSSHTunnel;

/// The connection window: owns one server session, probes the server, and offers every window
/// of the connection its SQL services. Lives in an MDI sub-window of the host's MDI area.
///
/// Every SQL service shares one result slot: a data set returned by OpenSQL stays valid only
/// until the next ExecuteSQL, OpenSQL or catalog reader of the same window. Interface thread only.
class TfrmObject : public QWidget, public IConnectionWindow {
    Q_OBJECT
public:
    /// The client area at design time, used until the user gives the window a size.
    static constexpr int C_DESIGN_WIDTH = 640;
    static constexpr int C_DESIGN_HEIGHT = 480;

    /// Connects and shows the window. Throws db::DatabaseError (or the tunnel's error) when the
    /// connection cannot be opened; nothing of the window is then left behind.
    static TfrmObject* Create(IMainWindow* AOwner, const QString& UserID, const QString& Password,
                              const QString& Server, int Port, const QString& Database,
                              const QString& CharSet, TColor i_colorIndex,
                              const TvlSSHSetting& SSHSetting, const TvlSSLSetting& SSLSetting = {});
    ~TfrmObject() override;

    // What the other windows use of a connection window.
    QWidget* Widget() override { return this; }
    /// The program-unique handle under which the connection manager keeps this connection.
    int MYSID() const override { return FSessionHandle; }
    QString SID() const override;
    int DBVer() const override { return FDBVer; }
    int DBVerEx() const override { return FDBVerEx; }
    bool DBAMODE() const override { return FDBAMODE; }
    bool IsTiDB() const override { return FIsTiDB; }
    QString LoginDatabase() const override { return FDatabase; }
    db::Connection& dbsMain() override { return *FConnection; }
    /// Opens the window of an object (ObjectName empty: of a new one) through the window class
    /// registered for its type code (connections/objectwindows.h). Null when nothing opened:
    /// no class for the code, a failure of the window (which reports its own errors), or the
    /// object's window already open (then brought to the front). ShowRefObject has no effect;
    /// DefTopRecord above 0 replaces the data tab's row limit of tables and views.
    QWidget* OpenObject(int ObjectType, const QString& Database, const QString& ObjectName,
                        TOpenMode OpenMode, bool ShowRefObject, int DefTopRecord,
                        const QString& TableName) override;
    /// Appends the object's DDL to Stream through its class's script writer; NewDatabase and
    /// NewObjectName rename the script's object (tables, views; an index's table), empty keeps.
    /// Failures are absorbed: the stream keeps what was written before. False when no script
    /// came: no writer for the code, a failure of the writer, or nothing written.
    bool OutputScript(int ObjectType, const QString& Database, const QString& ObjectName,
                      QIODevice& Stream, const QString& NewDatabase, const QString& NewObjectName,
                      const QString& TableName);
    /// OutputScript for a row of the object list; index and constraint rows pass their table.
    void OutputScriptByType(const QTreeWidgetItem* CItem, QIODevice& Src);
    /// The GRANT statements (each followed by a ";" line, CR LF, option encoding) that recreate
    /// the privileges held on a table or view, a routine or a database; other codes write
    /// nothing. Server errors leave as db::DatabaseError.
    void OutputGrant(const QString& Database, const QString& ObjectName, QIODevice& Stream, int ObjectType);
    /// The source history: the object's script before and after a change from its window, by
    /// the SaveBeforeSrc… and SaveAfterSrc… options. TableName counts for indexes and
    /// constraints. Folders or files that cannot be made leave as EFileError; a cancelled
    /// save dialog writes nothing.
    /// Opens the window of a new object of the sender's type (an action's or a tool button's
    /// image index) in the login database. The main window's new-object buttons call it too.
    void actNewExecute(QObject* Sender);
    void SaveBeforeSource(const QString& Database, const QString& ObjectName, int ObjectType,
                          const QString& TableName);
    void SaveAfterSource(const QString& Database, const QString& ObjectName, int ObjectType,
                         const QString& TableName);
    /// Names, above the tree and list, the tables whose re-creation on this server stopped and
    /// left a journal (a table window that opens them says what is off the table and puts it
    /// back); hidden when there is none.
    void ShowRecreationJournals();
    /// Rebuilds the database tree from the server's schemas, the shown-database choice and the
    /// type options. Does not refill the object list.
    void ShowTree() override;
    /// Refills the object list for the selected tree node. IsGrep: the name filter is not
    /// applied and the search history is left alone. Esc stops the fill; the rows read so far
    /// stay. Catalog errors propagate after the list and status bar are settled.
    /// Fills the object list for the tree's current node. Asked while a fill runs (from an event
    /// handled during its Esc polls), it stops that fill and then fills once anew.
    void ShowObject(bool IsGrep);
    /// Level of the selected tree node (0 server, 1, 2).
    int TreeLevel() const { return FTreeLevel; }
    /// True while the tree lists databases first.
    bool IsTreeDown() const { return FIsTreeDown; }
    /// The sub-item of a row that holds its parent table in the list on show; -1 for rows
    /// without one.
    int ParentTableIndex(const QTreeWidgetItem* Row) const;
    /// A row of the list as the object commands take it.
    TObjectItem ObjectItem(const QTreeWidgetItem* Row) const;
    /// The selected rows as the object commands take them.
    QList<TObjectItem> SelectedObjects() const;
    /// The object list; its selected rows are what the list's commands act on.
    TvlListView* ObjectList() const { return lstObject; }
    /// Held by a command of the list while it walks rows it holds: no refill until it ends.
    struct TListCommand {
        explicit TListCommand(TfrmObject* Form) : Form(Form) { ++Form->FListCommands; }
        ~TListCommand();
        TListCommand(const TListCommand&) = delete;
        TListCommand& operator=(const TListCommand&) = delete;
        TfrmObject* Form;
    };
    /// True when the last fill was stopped by Esc.
    bool ObjectListCancelled() const { return FObjectListCancelled; }
    /// Window state, size and tree width from GUI\OBJECT; the first window also takes the state.
    void LoadWindowLayout();
    void SaveWindowLayout();
    /// The object list's rows and its selected rows.
    int ObjectCount() const;
    int SelectedObjectCount() const;
    /// The object list in list style (captions only) or report style (with its columns).
    void SetObjectListStyle(TViewStyle Style);
    void SetOptionKeepAlive() override;
    /// After the options changed: the filter panel follows Find and the list's whole-row
    /// selection RowSelect; with TreeSortChanged the tree button of TreeSort is pressed and
    /// the tree rebuilt in that order.
    void ApplyViewOptions(bool TreeSortChanged);

    // SQL services.
    void ExecuteSQL(const QString& SQLText) override;
    /// Runs a statement list: a line that is ";" after trimming ends a statement unless it stands
    /// inside a quoted string, backtick name or comment (db::splitStatementLines, which also
    /// takes DELIMITER); each statement is sent as its lines joined by "\n".
    void ExecuteSQL(const QStringList& SQLText, bool IgnoreError) override;
    db::DataSet& OpenSQL(const QString& SQLText) override;
    /// Binds ParamData[i] to the i-th distinct ":NAME" marker of the text.
    db::DataSet& OpenSQL(const QString& SQLText, const QStringList& ParamData) override;
    /// Closes the shared result, if one is open.
    void CloseSQL();

    // Catalog readers.
    QString GetMyUserName();
    void GetDatabase(QStringList& ListData) override;
    void GetObject(QStringList& ListData, const QString& Database, const QString& ObjectType,
                   const QString& ParentObjectName) override;
    void GetRole(QStringList& ListData);
    void GetDataType(QStringList& ListData, int ObjType);
    void GetCollation(QStringList& ListData, const QString& CharSet);
    void GetCharacterset(QStringList& ListData);
    QString GetConstraintType(const QString& Database, const QString& ConstraintName);

    /// The object list's copy and paste of objects for the main window's clipboard commands
    /// while Focus is the list: copy with a selection, paste while objects are copied; each
    /// empty otherwise (and for any other Focus).
    struct TListClipboard {
        std::function<void()> Copy;
        std::function<void()> Paste;
    };
    TListClipboard ObjectListClipboard(const QWidget* Focus);
    /// Appends the selected objects (in list order) that the workspace does not hold yet, each
    /// an index's or constraint's with its table; saves the workspace and has the main window
    /// refill its list when one was added. Returns the number added. The selection stays.
    int actAddWorkSpaceExecute();

    // User-defined commands (fobject_usercmd.cpp).
    /// Rebuilds the submenu "ユーザー定義コマンド(&U)" from the main window's command items:
    /// same captions, keys shown (the main window's items take the keys).
    void SetCommandList();
    /// Reads command AName. Throws EFileError, EVLDocFormat, EVLDocVersion (a missing
    /// version is refused).
    void GetCommandValue(const QString& AName, bool& Dialog, bool& SQLWindow, bool& Error, QString& SQL);
    /// Runs the command named by Sender's data (its caption is the name with "&" doubled): once,
    /// or once per selected object when its text holds "&". Tells the user what happened; a
    /// command that cannot be read ends the click silently. Never throws.
    void UserCommandClick(const QAction* Sender);

    // Definition reports (fobject_report.cpp).
    /// Rebuilds the submenu "レポート出力(&X)" from the main window's report items: same
    /// captions and tags (0 object list, 1 one workbook per table or view, 2 one workbook with a
    /// sheet per table or view).
    void SetReportList();
    /// Runs the report named by Sender's data in the kind of its tag over the selected objects,
    /// asking for the file (or the folder of kind 1) first; tells the user how many objects were
    /// written and how many failed, were skipped or not reached. Throws when the definition of a
    /// one-sheet-per-object run cannot be read.
    void ReportClick(const QAction* Sender);
    /// Writes the object-list workbook of the selected objects (which lose their selection) to
    /// FileName. Shows its own failures; false when nothing was written.
    bool WriteObjectListReport(const QString& RepName, const QString& FileName);

    /// The user name, " @ " and the SID: the text of the connection combo's item.
    QString DisplayName() const;
    /// Unique among the open windows: the task tab's data.
    int FormID() const { return FFormID; }
    /// The server's id of the session (connection_id()); 0 when the probe failed.
    int ServerSessionID() const { return FServerSessionID; }
    QString UserName() const { return FUserName; }
    QMdiSubWindow* SubWindow() const { return FSubWindow; }
    bool IsOCICloud() const { return FIsOCICloud; }
    bool IsAurora() const { return FIsAurora; }
    bool IsRDS() const { return FIsRDS; }

    /// The close query and close as the sub-window runs them; exposed for the main window,
    /// which closes connection windows from the last to the first.
    bool FormCloseQuery();

    /// Sets both version numbers, as a probe or the "/V=" override does.
    void SetVersion(int ver, int verEx)
    {
        FDBVer = ver;
        FDBVerEx = verEx;
    }
    /// Sets the server-kind flags the probe found; for a server this program cannot reach.
    void SetFlavour(bool TiDB, bool OCICloud, bool Aurora, bool RDS)
    {
        FIsTiDB = TiDB;
        FIsOCICloud = OCICloud;
        FIsAurora = Aurora;
        FIsRDS = RDS;
    }

    QString G_sCharSet;
    int Disp = 0;
    bool SessionKilledQuery = false;
    TvlSSHSetting FSSHSetting;
    QString FViewType;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Definition reports (fobject_report.cpp).
    /// The report submenu is enabled with items and a selection; an item when it is an object
    /// list or a table or view is selected.
    void UpdateReportMenu();
    /// Write for each selected table or view in list order, until Esc: a throw counts the object
    /// as failed; other rows are skipped and counted. Every row passed loses its selection.
    TReportCount WalkReportObjects(
        const std::function<void(const TObjectItem& Item, const TObjectWindowClass& Class)>& Write);
    /// One workbook FileName, one sheet per selected table or view. False when it stopped
    /// before saving (the user was told); throws when the definition cannot be read.
    bool WriteReportSheets(const QString& RepName, const QString& FileName, TReportCount& Count);
    /// The times and comments of Schema's tables and views ("46:NAME") when Tables, and of its
    /// routines ("52:NAME", "53:NAME") when Routines, by type code and upper-cased name.
    QHash<QString, TCatalogTimes> ReadCatalogTimes(const QString& Schema, bool Tables, bool Routines);
    TfrmObject(IMainWindow* AOwner, TColor color);
    void BuildUi();
    void Connect(const QString& UserID, const QString& Password, const QString& Server, int Port,
                 const QString& Database, const QString& CharSet, const TvlSSHSetting& SSHSetting,
                 const TvlSSLSetting& SSLSetting);
    void Probe(const TServerProbe& probe);
    void Register();
    void FormActivate();
    void FormClose();
    /// Runs COMMIT or ROLLBACK for the close. On an error the user is shown the server's message
    /// and chooses: true closes without settling, false keeps the window (and a live session's
    /// transaction) for another try.
    bool SettleTransaction(const QString& Statement);
    void tmrConnectTimer();
    void ConnectionLost();
    void SendDBChange();
    void BuildTreeUi();
    void BuildActions();
    void BuildListUi();
    /// Window icon, command and button images from the main image list.
    void SetImages();
    void lstTreeChange();
    void btnTreeClick();
    void btnLevel0Click();
    void btnLevel1Click();
    void cmbTreeChange(int index);
    void lstObjectChange();
    /// Sets the enabled and visible state of the object actions from the tree and the list.
    void mnuObjectClick();
    void lstObjectEdited(QTreeWidgetItem* item, int column);
    /// Drops the selected objects, one statement each, with further passes for the ones that
    /// failed while a pass drops anything (when errors are ignored).
    void actDeleteExecute();
    /// The text search: asks for text, scope and case (TfrmGrep), then leaves in the list the
    /// candidates whose generated DDL holds the text. Esc stops it with the matches so far.
    void actGrepExecute();
    /// Binds btnGrep and the search to actGrep.
    void BuildGrep();
    /// Writes the selected objects' scripts (and grants) to files by the script options; rows
    /// not written stay selected and the closing message counts them.
    void actScriptExecute();
    /// Prints the selected objects' scripts through the print dialog.
    void actPrintExecute();
    /// The print dialog's procedure: the selected objects, or after a preview the same ones
    /// again (FPreSelectedItem), each numbered from page 1.
    void PrintSelectedObjects();
    /// True for an index row whose index is a primary key or unique constraint.
    bool IndexStandsForConstraint(const QTreeWidgetItem* Row);
    QList<TObjectScriptArgs> ScriptArgsOf(const QList<QTreeWidgetItem*>& Rows) const;
    void FindKeyPress();
    // Copying and pasting objects (fobject_copy.cpp).
    void ConnectCopyActions();
    void UpdateCopyActions();
    /// The selected rows to the copy list and their captions to the clipboard.
    void actCopyExecute();
    /// Creates a copy of every copied object under a name the user gives, in the database of
    /// the tree's node, through the preview and execution dialogs.
    void actPasteExecute();
    QString PasteTargetDatabase() const;
    /// The search field takes the focus: lower case while UseUpperName is off.
    void cmbFindEnter();
    void FillObjectList(bool IsGrep);
    void ShowLoginDatabaseList();
    /// The shown-database list of OBJECTTREE\<SID> (empty when none is stored).
    QStringList ShownDatabases() const;
    void SaveColumnWidths();
    /// Opens every selected object on the tab of Mode; ListTypesOnly: rows of other types are
    /// only deselected.
    void OpenSelected(TOpenMode Mode, bool ListTypesOnly);
    void OpenSelectedData(int DefTopRecord);
    void actOpenExecute();
    void actOpenDataTopExecute();
    void actExecExecute();
    void ConnectOpenActions();
    void UpdateOpenActions(int NodeImage, bool TypeNode);
    // The workspace, cross-reference, constraint and logon commands (fobject_other.cpp) and the
    // tree's pop-up menu (fobject_tree_popup.cpp).
    void ConnectOtherActions();
    void UpdateOtherActions(int NodeImage);
    void actCrossExecute();
    void actConstExecute(bool Enable);
    void actLogonExecute();
    void BuildTreePopup();
    void popTreePopup();
    void SaveSource(bool After, const QString& Database, const QString& ObjectName, int ObjectType,
                    const QString& TableName);
    /// Every statement the main connection sent: one that creates, changes, renames or drops
    /// an object asks for a refill of the list (shortly after, once for a burst).
    void StatementSent(const QByteArray& SQL);
    /// The refill asked for by StatementSent; waits while a command of the list walks its rows.
    void RefreshObjectList();
    void ShowListInStatusBarOnError();

    // Controls, each named after its member.
    QLabel* pnlObjectPersonalizeHeader = nullptr;
    QLabel* lblRecreateJournal = nullptr;
    QSplitter* splMain = nullptr;
    QWidget* pnlTree = nullptr;
    QWidget* pnlTool = nullptr;
    QToolButton* btnTree1 = nullptr;
    QToolButton* btnTree2 = nullptr;
    QToolButton* btnLevel0 = nullptr;
    QToolButton* btnLevel1 = nullptr;
    QWidget* pnlName = nullptr;
    QLabel* lblOwner = nullptr;
    QComboBox* cmbTree = nullptr;
    TvlTreeView* lstTree = nullptr;
    TvlListView* lstObject = nullptr;
    QWidget* pnlFind = nullptr;
    QToolButton* btnWhere = nullptr;
    QToolButton* btnGrep = nullptr;
    TvlComboBox* cmbFind = nullptr;
    /// The object actions' menu; its submenu is also the list's context menu.
    QMenu* mnuObject = nullptr;
    QMenu* mnuNew1 = nullptr;
    QMenu* mnuReport = nullptr;
    QMenu* mnuCommand = nullptr;
    QMenu* popTree = nullptr;
    QTimer* tmrConnect = nullptr;

    IMainWindow* FHost;
    QMdiSubWindow* FSubWindow = nullptr;
    std::unique_ptr<db::Connection> FConnection;
    std::unique_ptr<db::DataSet> FResult;
    // What the logon read for the first tree, until that tree takes it.
    std::unique_ptr<TLogonReads> FLogonReads;
    std::unique_ptr<IvlSSHTunnel> FTunnel;
    TColor FColor;
    QString FUserName;
    QString FDatabase;
    QString FServer;
    int FPort = 0;
    int FSessionHandle = 0;
    int FFormID;
    int FServerSessionID = 0;
    int FDBVer = 0;
    int FDBVerEx = 0;
    bool FDBAMODE = false;
    bool FIsTiDB = false;
    bool FIsOCICloud = false;
    bool FIsAurora = false;
    bool FIsRDS = false;
    bool FRegistered = false;
    bool FClosing = false;
    int FTreeLevel = 0;
    bool FIsTreeDown = true;
    /// The tree node the pop-up menu was opened on; invalid once the tree was rebuilt.
    QPersistentModelIndex FRSelected;
    /// The server and port the connection was asked for (a tunnel's far end, not its local one).
    QString FLogonServer;
    int FLogonPort = 0;
    bool FObjectListCancelled = false;
    bool FFilling = false;
    /// A fill was asked for while one ran: the running fill stops, then one new fill runs.
    bool FRefillRequested = false;
    bool FRefillIsGrep = false;
    QTimer* FTreeChangeTimer = nullptr;
    QTimer* FListRefreshTimer = nullptr;
    int FListCommands = 0;
    bool FListRefreshPending = false;
    /// Set while the list renames a row in place: the row itself shows the new name.
    bool FQuietList = false;
    QHash<QString, QAction*> FActions;
    /// The rows the print procedure printed in its first run, in print order.
    QList<QTreeWidgetItem*> FPreSelectedItem;
};
