#pragma once

#include "connections/objectwindows.h"
#include "core/vloption.h"
#include "core/xlsdefsheet.h"
#include "editors/common/datatab.h"
#include "editors/common/objectwindow.h"
#include "editors/table/servercreate.h"
#include "editors/table/tabledefinition.h"

#include <QMap>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class XlsxWorkbook;
}

class QAction;
class QLabel;
class QPushButton;
class QIODevice;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfraCross;
class TfraGrant;
class TfraMemo;
class TfrmObject;
struct TStatementReport;
class TfraStorage;
class TvlComboBox;
class TvlNameCombo;
class TvlNameEdit;
class TvlStrEdit;
class TvlStringGrid;
class TvlTreeNode;
class TvlTreeView;
struct TTableRecreation;
struct TTableGrant;
class TWriterGate;
struct TRecreateJournal;
struct TRecreateDependent;
enum class TDependentPlace;

/// The window of one table: its columns in a grid, its dependents (constraints, indexes,
/// triggers) in a tree, and the tabs of its source, data, storage, privileges and cross
/// references. It reads the definition from the owner connection window's catalog; the
/// generators, the compile and the tabs' frames come with their own work and their commands
/// stay disabled until then. Interface thread only.
class TfrmTable : public TvlObjectForm, public IDataTabHost {
    Q_OBJECT
public:
    /// The grid's columns.
    enum { colKey, colName, colType, colLength, colNotNull, colDefault, colGenerated, colCollation,
           colVisible, colComment, colCount };

    /// Opens the window of Database.ObjectName (ObjectName empty: a new table) and shows it in
    /// the main window. When a window of the same table on the same connection is open, that one
    /// comes to the front and EAbort is thrown. A table the catalog does not show throws EAbort
    /// after its message.
    static TfrmTable* Create(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
                             TOpenMode OpenMode, int DefTopRecord);
    /// Registers the class with the connection window's factory (type code 46).
    static void Register();
    /// Writes the table's script to Stream through a hidden instance (ftable_script.cpp): the
    /// CREATE text, with the script option Insert one INSERT per row (into Stream or a data
    /// file), with Index the scripts of its indexes. A copy target (both names set) renames the
    /// table in all of them. A table that cannot be loaded writes nothing; failures throw.
    static void GetScript(TfrmObject& AOwner, const QString& Database, const QString& ObjectName, QIODevice& Stream,
                          const QString& CopyDatabase, const QString& CopyTable, bool CopyIndex);
    /// Readies GetScript for Objects: the catalog rows of every schema holding more than one of
    /// them are read at once (with the indexes' when the script option Index is on). The
    /// scripts stay as GetScript writes them one by one.
    static std::shared_ptr<void> PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects);

    /// Definition reports (ftable_report.cpp), each through a hidden window that loads
    /// Database.ObjectName as text mode does (a table that cannot be loaded gives nothing):
    /// GetExcelFile writes its workbook with definition RepName into the folder Path (ending with
    /// "/") under the table's name made unique, with ExcelExt; GetExcelSheet fills sheet Sheet
    /// of Book. Failures throw.
    static void GetExcelFile(TfrmObject& AOwner, const QString& RepName, const QString& Database,
                             const QString& ObjectName, const QString& Path, const QString& ExcelExt);
    static void GetExcelSheet(TfrmObject& AOwner, const QString& RepName, const QString& Database,
                              const QString& ObjectName, platform::XlsxWorkbook& Book, int Sheet);

    ~TfrmTable() override;

    /// The caption of the window of an existing table.
    static QString CaptionFor(const QString& Database, const QString& ObjectName, const QString& SID);

    void PrepareQueries();
    void LoadDefinition();
    void LoadDependents();
    void ChangedIsNew() override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    const TTableQueries& Queries() const { return FQueries; }
    /// The primary key's columns, unquoted, in key order.
    const QStringList& Primary() const { return FPrimary; }
    bool TiDBPKClustered() const { return FTiDBPKClustered; }
    void UpdateActions() override;

    /// The report entries of the TABLE definitions in the object menu and the output drop-down.
    void SetReportList();
    /// The table as the window shows it, for a definition sheet; the cross-reference trees are
    /// built when a CROSS or COVERCROSS item asks.
    TDefinitionSheetData DefinitionSheet();
    /// Writes the shown table's workbook with definition RepName to FileName. Throws when the
    /// definition cannot be read or the workbook not written.
    void WriteTableDefinitionWorkbook(const QString& RepName, const QString& FileName);
    /// Fills sheet Sheet of Book with the shown table laid out by definition RepName. Throws as
    /// WriteTableDefinitionWorkbook.
    void FillTableDefinitionSheet(const QString& RepName, platform::XlsxWorkbook& Book, int Sheet);

    // The DDL of the grid, tree, comment and storage tab (tableddl.cpp) and the compile that
    // runs it (ftable_compile.cpp).
    void BuildCreateScript(QStringList& Lines);
    /// The plain index (as the server showed it) that the CREATE writes because the table's
    /// auto_increment column leads no primary or unique key: made after the table, it would
    /// find the table refused (1075). Empty when there is none.
    TServerKey AutoIncrementKeyInCreate() const;
    void BuildAlterScript(QStringList& Lines);
    /// Whether the edits can only be applied by re-creating the table.
    bool NeedsCreateScript() const;
    void BuildDropScript(QStringList& Lines);
    /// The print dialog's page procedure: the CREATE text under the title schema.table.
    void PrintDefinition();
    void Compile(QObject* Sender) override;
    /// Throws EAbort after its message when a row is incomplete.
    void ValidateColumns();
    /// Set by the copy and script paths: CREATE writes this schema and name, and the primary
    /// key only with CopyIndex.
    QString CopyDatabase;
    QString CopyTable;
    bool CopyIndex = false;
    /// Set by the re-creation: constraint nodes the CREATE leaves out (they are moved onto the
    /// new table after the swap).
    std::function<bool(const TvlTreeNode*)> SkipCreateConstraint;
    /// Set by the re-creation: CREATE writes this name in the window's schema, with every
    /// constraint, and the table's AUTO_INCREMENT counter when not 0.
    QString RecreateAs;
    qint64 RecreateAutoIncrement = 0;
    /// Set by the re-creation: index clauses the CREATE writes after the constraints.
    QStringList RecreateKeys;

protected:
    void FormCloseQuery(bool& CanClose) override;
    void pagObjectChange() override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    /// Hidden: a script writer's instance, without a task tab.
    TfrmTable(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
              TOpenMode OpenMode, int DefTopRecord, bool Hidden = false);
    void BuildForm();
    void BuildActions();
    QString Schema() const;
    QString TableName() const;
    QStringList Params() const;
    /// Runs one catalog query with the given parameters and reads every row as text (a NULL
    /// value as a null string), whole: no character is lost to the session's character set.
    std::vector<QStringList> ReadRows(const QString& SQL, const QStringList& Params) const;
    QString KeyColumnList(const QString& SQL, const QStringList& Params) const;

    void OnChange();
    void grdColumnSelectCell(int ACol, int ARow);
    void grdColumnSetEditText(int ACol, int ARow, const QString& Value);
    void grdColumnGetPickListitems(int ACol, int ARow, QStringList& Items);
    void grdColumnEditButtonClick();
    void btnColInsertClick();
    void btnColDeleteClick();
    void actColUpExecute();
    void actColDownExecute();
    void btnFindClick();
    void SizeNameColumn();
    void FormResize();
    int VersionEx() const;
    /// Whether the server has invisible columns (the grid's visible column and the generators).
    bool InvisibleColumns() const;
    /// How the window's session reads a backslash in a string (false under NO_BACKSLASH_ESCAPES).
    bool BackslashEscapes() const;
    QStringList RowCells(int Row) const;
    /// " check (…)" of a check MariaDB keeps with the column; empty for none and for a JSON
    /// column's own json_valid, which the server adds again by itself.
    QString ColumnCheckClause(const QString& Column, const QString& Type) const;
    QString SavedCell(int Col, int Row) const;
    /// The columns of the primary key that a CREATE of this existing table writes: the tree's
    /// key while one of its columns is still ticked (the ticks themselves apply by ALTER only).
    QStringList CreatedPrimaryKey() const;
    /// Comment lines for a re-creation's CREATE when the ticked key columns are not the key it
    /// writes; none when they are. Ascii: in words every character set carries.
    QStringList PrimaryKeyNote(bool Ascii = false) const;
    int Ordinal(int Row) const;
    void CompileBody();
    /// Stops the compile after a message naming a check constraint whose clause could not be
    /// read.
    void RefuseUnreadConstraints();
    void actPrintExecute();
    void actSaveExecute();
    void ReportClick(const QString& RepName);
    /// The hidden window of a definition report, loaded; null when the table cannot be loaded.
    static std::unique_ptr<TfrmTable> LoadForReport(TfrmObject& AOwner, const QString& Database,
                                                    const QString& ObjectName);
    void FillSource();
    // The re-creation (tablerecreate.cpp): the new table under a temporary name, from the
    // source tab's text (Source) or the definition tab's CREATE (Source null, then filled), and
    // swapped in.
    void BuildRecreation(TTableRecreation& Plan, bool KeepRows, const QStringList* Source);
    // The table privileges each account and role holds on Schema.Table itself; none when the
    // grant tables cannot be read.
    std::vector<TTableGrant> HeldTableGrants(const QString& Schema, const QString& Table) const;
    /// Stops the compile after a message naming what a re-creation cannot carry over: a
    /// sequence's definition, a MERGE table's rows, history the server will not take, a table
    /// whose CREATE text could not be read.
    void RefuseUncarriedTable(bool KeepRows);
    /// The row start column of a table versioned by transaction ids (BIGINT rather than a time);
    /// empty otherwise.
    QString TransactionPeriodColumn() const;
    /// Other tables' foreign keys naming this table: schema, name, table, update and delete rule.
    std::vector<QStringList> ReferencingKeys();
    /// The copy of the rows into the new table. ReadCommitted: its transaction reads the
    /// committed rows, taking no lock on each.
    // Into: the columns of a new table the user's source makes; each old column of one of those
    // names is copied into it.
    void AddCopyRows(TTableRecreation& Plan, bool ReadCommitted, const QStringList* Into = nullptr);
    /// Whether the server lets the copy read committed rows (not under statement-based binary
    /// logging).
    bool CopyReadsCommitted();
    /// Makes other sessions' writes to the table wait for the run (stops the compile with a
    /// message when they cannot be held).
    void HoldWriters(TWriterGate& Gate, const TTableRecreation& Plan, int WaitSeconds);
    /// The execution window's lines after each statement of the run: how long the writers
    /// waited, once the statement that lets them go has run.
    std::function<TStatementReport(int)> WritersFreedLog(const TTableRecreation& Plan, const QStringList& Script,
                                                         const TWriterGate& Gate) const;
    /// Right after a run stopped, while the execution window is still open: the tables it locked
    /// are let go and the window's log says where the table is.
    void RecreationStopped(const TTableRecreation& Plan, const QStringList& Script);
    /// After the run: false when it stopped, after the message that says where the table and
    /// its backup are and what was not re-created.
    bool FinishRecreation(const TTableRecreation& Plan, const QStringList& Script, const QStringList& Pending);
    /// What a stopped run left where, after Script ran up to the Pending lines.
    QString RecreationStopText(const TTableRecreation& Plan, const QStringList& Script, const QStringList& Pending);
    /// Backups and unfinished new tables that re-creations of this table left behind.
    QStringList RecreationLeftovers();
    /// The catalog read of RecreationLeftovers.
    TCatalogRead LeftoverRead() const;
    /// What LoadDefinition reads of an existing table, to be asked in one call.
    QList<TCatalogRead> DefinitionReads() const;
    /// The journal of this table's re-creation on this server: written before the run's first
    /// statement, removed once nothing it names is off the table.
    QString RecreationJournalPath() const;
    void WriteRecreationJournal(const TTableRecreation& Plan);
    /// Shows what the journal of a stopped run names as still on the backup or missing, with
    /// the command that puts it back; removes a journal that names nothing of the kind.
    void ShowRecreationJournal();
    std::vector<TDependentPlace> DependentPlaces(const TRecreateJournal& Journal, const TRecreateDependent& Dependent);
    void btnPutBackClick();
    QStringList ScriptOf(int ObjectType, const QString& Database, const QString& Name, const QString& Table,
                         const QString& NewDatabase = QString(), const QString& NewName = QString());
    QStringList IndexScript(const TvlTreeNode* Node, const QString& OnTable);
    /// Index Name on OnTable as the server showed it, where the index window's script would not
    /// say all of it (descending parts, an engine's options); empty where it would.
    QStringList CarriedIndexStatement(const QString& Name, const QString& OnTable) const;
    /// The index nodes of the tree that a CREATE written from it does not make by itself (a
    /// constraint makes the index of its name, the CREATE the auto_increment column's key), in
    /// the table's key order.
    std::vector<TvlTreeNode*> IndexesBesideCreate() const;
    /// The table's index names in its key order, as the server lists them.
    QStringList KeyOrder() const;
    /// Those indexes as the index window scripts them, each naming its schema: a source compile
    /// runs them.
    QStringList IndexSourceLines();
    bool TableExists(const QString& Database, const QString& Table);
    /// False once the connection window's session has been lost (nothing reconnects it).
    bool SessionOpen();

    // Commands that act on the server at once (ftable_deps.cpp).
    void BuildServerCommands();
    void UpdateServerActions();
    TvlTreeNode* SelectedDependent() const;
    void popConstPopup();
    void mnuConstOpenClick();
    void mnuConstNewClick();
    void mnuConstDeleteClick();
    void mnuConstEnableClick();
    void mnuConstDisableClick();
    void ToggleDependent(bool Enable);
    void actDeleteExecute() override;
    void UpdateLinkActions();
    void actmnuLinkLoadExecute();
    void actmnuLinkUnloadExecute();
    QMenu* popConst = nullptr;
    QAction* mnuConstOpen = nullptr;
    QAction* mnuConstDelete = nullptr;
    QAction* mnuConstNew = nullptr;
    QAction* mnuConstEnable = nullptr;
    QAction* mnuConstDisable = nullptr;
    QMenu* popLink = nullptr;
    QAction* actmnuLinkLoad = nullptr;
    QAction* actmnuLinkUnload = nullptr;

    // The data tab (ftable_data.cpp).
    void BuildDataTab();
    void RefreshDataTab();
    void LoadDataTab();
    IConnectionWindow* DataTabConnection() override;
    QString DataTabSchema() const override;
    QString DataTabObjectName() const override;
    QString DataTabFrom() const override;
    void DataTabReload() override;
    void DataTabReloadCurrentTab() override;
    QString DataTabColumnComment(const QString& Name) const override;
    TDataTab* fraDataTab = nullptr;
    // The privilege and cross-reference tabs (ftable_grant.cpp).
    void BuildGrantTabs();
    void LoadGrantTabs();
    void CompileGrant();

    QWidget* tabDefine = nullptr;
    QWidget* tabSource = nullptr;
    QWidget* tabData = nullptr;
    QWidget* tabStorage = nullptr;
    QWidget* tabGrant = nullptr;
    QWidget* tabCross = nullptr;
    TvlNameCombo* cmbDatabase = nullptr;
    QWidget* pnlFieldTop = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnColInsert = nullptr;
    QToolButton* btnColDelete = nullptr;
    QToolButton* btnColUp = nullptr;
    QToolButton* btnColDown = nullptr;
    TvlStrEdit* txtComment = nullptr;
    QWidget* pnlFind = nullptr;
    TvlStrEdit* txtFind = nullptr;
    QToolButton* btnFind = nullptr;
    TvlStringGrid* grdColumn = nullptr;
    QSplitter* spl1 = nullptr;
    QWidget* pnlConst = nullptr;
    TvlTreeView* lstConst = nullptr;
    TfraMemo* fraMemo = nullptr;
    TfraStorage* fraStorage = nullptr;
    QMenu* popOutput = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;

    QAction* actDataGenerate = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QAction* actColUp = nullptr;
    QAction* actColDown = nullptr;
    QAction* actLink = nullptr;

    TTableQueries FQueries;
    /// The session's settings before a re-creation changed them, restored after a stop.
    QString FSessionMode;
    QString FSessionChecks = QStringLiteral("1");
    QString FSessionUniqueChecks = QStringLiteral("1");
    /// The session's database before a re-creation switched to the triggers' schema.
    QString FSessionDatabase;
    /// system_versioning_alter_history and _insert_history before a re-creation of a
    /// system-versioned table set them; empty for any other table.
    QStringList FSessionVersioning;
    QLabel* lblLeftover = nullptr;
    /// What a stopped re-creation left off the table, and the command that puts it back.
    QWidget* pnlJournal = nullptr;
    QLabel* lblJournal = nullptr;
    QPushButton* btnPutBack = nullptr;
    /// A sequence's options as SHOW CREATE SEQUENCE writes them after its name.
    QString FSequenceOptions;
    /// MariaDB's checks kept with a column (named after it): column name → clause.
    QMap<QString, QString> FColumnChecks;
    /// The key list "(a, b)" the last new-table CREATE or key-adding ALTER wrote; empty after
    /// every load, so a later CREATE takes the key from the tree.
    QString PKCol;
    QStringList FPrimary;
    QStringList FDataType;
    QStringList FCollation;
    bool FTiDBPKClustered = false;
    bool FCanOpenData = false;
    bool FFirstShown = false;
    bool FFirstActivated = false;
    bool FLoading = false;
    /// A script writer's instance: its caller writes the indexes the options ask for.
    bool FHidden = false;
    /// The source tab's text as the window wrote it: compiled as it stands, nothing is sent.
    QString FShownSource;
    std::vector<int> L_wBeforeColWidths;
};
