#pragma once

#include "datatools/datagenmodel.h"
#include "sqlexec/fradata.h"
#include "ui/vlcodeassist.h"
#include "ui/vlforms.h"

#include <memory>

class IConnectionWindow;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class TvlCheckBox;
class TvlComboBox;
class TvlDropDownCombo;
class TvlNameCombo;
class TvlNameDropDownCombo;
class TvlListView;
class TvlMemo;
class TvlNumEdit;
class TvlStrEdit;
class TvlStringGrid;

namespace db {
class Query;
}

/// The test-data generator's window: the mode with its counts, and a rule for every column of
/// the target, each offered only the kinds that suit the column and the mode. Every change of a
/// rule control goes into the model at once. Modal and on top; interface thread only.
///
/// The runs block the interface thread and write on the connection window's main connection,
/// which runs with autocommit off: they commit per batch as the option DataGenCommit says, and
/// roll back what they have not committed when Esc or an error ends them.
class TfrmDataGenerate : public TvlForm, public ICodeAssistOwner, public IDataFrameOwner {
    Q_OBJECT
public:
    /// Sets the hook by which the table and view windows open the generator.
    static void Register();
    /// Opens the generator on Schema.ObjectName of AOwner's connection and returns when it
    /// closes. Throws db::DatabaseError when the catalog cannot be read (no window shows).
    static void ShowWindow(IConnectionWindow* AOwner, const QString& Schema, const QString& ObjectName);
    /// The window of ShowWindow, made and filled but not shown; the caller shows it (modal) and
    /// owns it until it closes, when it deletes itself.
    static TfrmDataGenerate* CreateWindow(IConnectionWindow* AOwner, const QString& Schema,
                                          const QString& ObjectName);

    ~TfrmDataGenerate() override;

    TDataGenModel& Model() { return FModel; }

    /// Offers the settings of the last run on this table, or gives the default rules; then
    /// brings every row's rule into line with the controls.
    void LoadSettings();
    /// Writes the settings of the current state (silent on failure).
    void SaveSettings();
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// The selected row's record into the rule controls.
    void ShowColumnRule();
    /// The rule controls into the selected row's record and its list texts.
    void ApplyColumnRule();
    /// The mode handler: inputs of the chosen mode, and every row's rule brought into it.
    void rdoNormalClick();
    /// The parent table's columns into the parent-column box.
    void cmbMasterTableSelect();

    void CodeAssistRequest(TvlMemo* Editor, int X, int Y) override;
    db::Connection& DataConnection() override;
    IConnectionWindow* ConnectionWindow() override { return FOwner; }

    /// The mode inputs and every rule in their fixed order, fixed values tried on the server
    /// inside a savepoint. False after the message of the first failure, with the page, focus
    /// and row pointing at its cause.
    bool InputCheck();
    /// The checks, the question, the settings saved, then the run of the chosen mode.
    void btnExecClick();
    /// The question, then a test run of at most the display count's rows.
    void btnTestClick();
    /// The test run again with the display count.
    void btnReloadClick();
    void ExecInsert();
    void ExecMasterInsert();
    void ExecUpdate();
    /// Generates into a temporary copy of the table and shows the rows; the copy is dropped.
    void ExecTest();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TfrmDataGenerate(IConnectionWindow* AOwner, const QString& Schema, const QString& ObjectName);
    void BuildControls();
    QWidget* BuildOptionPage();
    QWidget* BuildRulePanel();
    QWidget* BuildLogPage();
    void FillColumnList();
    TGenMode CheckedMode() const;
    /// Selects the row (or none), rebuilding its kind box and showing its rule as a selection
    /// by the user does.
    void SelectRow(QTreeWidgetItem* Item);
    int RowIndex(const QTreeWidgetItem* Item) const;
    TColParams* SelectedColumn();
    void lstColumnSelectItem();
    QStringList OfferedKinds(int Index) const;
    void cmbSetTypeSelect();
    void RuleControlChange();
    void UpdateNullEnabled();
    QString TypeName(int Index) const;
    bool IsLongType(int Index) const;
    void FillDatabases(TvlNameCombo* Box);
    void FillTables(TvlNameCombo* Box, const QString& Database, bool Views);
    void FillColumns(TvlComboBox* Box, const QString& Database, const QString& Table);
    bool CheckFailed(const QString& Message, QWidget* Focus, QTreeWidgetItem* Row = nullptr, bool OptionPage = true);
    bool FixedValueValid(const TColParams& Column);
    /// Whether every 連番(日付) rule's dates stay within its column type's range for a run of
    /// Rows rows, of which a key column numbers KeyRows (its sequence goes on across parents);
    /// else refuses, naming the rule's column.
    bool SeqDatesFit(qint64 Rows, qint64 KeyRows);
    void Log(const QString& Line);
    void LogLines(const QString& Text);
    /// The error prompt of a run; false when the user ends the run.
    bool AskToContinue(const QString& Text);
    void Interrupt(const QString& EndLine);
    void AbortRun(const std::exception& Error, qint64 Committed, bool Pending);
    void RunInsert(bool Master);
    QString KeyQuerySql(const QString& Table) const;
    struct TInsertRun;

    IConnectionWindow* FOwner;
    TDataGenModel FModel;
    bool FChanging = false;
    bool FLoaded = false;
    bool FIgnore = false;
    std::unique_ptr<db::Query> FCodeAssistQuery;

    QToolBar* tolCmd = nullptr;
    QToolButton* btnExec = nullptr;
    QToolButton* btnTest = nullptr;
    QToolButton* btnExit = nullptr;
    QWidget* pnlName = nullptr;
    TvlNameCombo* cmbSchema = nullptr;
    TvlStrEdit* txtName = nullptr;
    QWidget* pnlPersonalColor = nullptr;
    QTabWidget* pagGenerate = nullptr;
    QWidget* tabOption = nullptr;
    QWidget* tabLog = nullptr;
    QGroupBox* grpOption = nullptr;
    QRadioButton* rdoNormal = nullptr;
    QRadioButton* rdoMaster = nullptr;
    QRadioButton* rdoUpdate = nullptr;
    QLabel* lblCount = nullptr;
    TvlNumEdit* txtCount = nullptr;
    QLabel* lblMaster = nullptr;
    TvlNameDropDownCombo* cmbMasterSchema = nullptr;
    TvlNameDropDownCombo* cmbMasterTable = nullptr;
    QLabel* lblCount2 = nullptr;
    QLabel* lblCount3 = nullptr;
    TvlNumEdit* txtCountFrom = nullptr;
    TvlNumEdit* txtCountTo = nullptr;
    TvlMemo* txtWhere = nullptr;
    TvlListView* lstColumn = nullptr;
    QWidget* pnlBottom = nullptr;
    QLabel* lblSetType = nullptr;
    TvlComboBox* cmbSetType = nullptr;
    QLabel* lblNull = nullptr;
    QSpinBox* updNull = nullptr;
    QStackedWidget* pagSetType = nullptr;
    QWidget* tabNone = nullptr;
    QWidget* tabNumber = nullptr;
    QWidget* tabVariable = nullptr;
    QWidget* tabMasterColumn = nullptr;
    QWidget* tabStr = nullptr;
    QWidget* tabDate = nullptr;
    QWidget* tabTemplate = nullptr;
    QWidget* tabIn = nullptr;
    QWidget* tabLinkColumn = nullptr;
    TvlNumEdit* txtNumFrom = nullptr;
    TvlNumEdit* txtNumTo = nullptr;
    QLabel* lblMarume = nullptr;
    TvlNumEdit* txtMarume = nullptr;
    TvlCheckBox* chkZeros = nullptr;
    TvlCheckBox* chkPrefix = nullptr;
    TvlStrEdit* txtPrefix = nullptr;
    TvlMemo* txtVariable = nullptr;
    TvlComboBox* cmbColumn = nullptr;
    TvlComboBox* cmbStrType = nullptr;
    TvlCheckBox* chkStrFull = nullptr;
    QLabel* lblStrDigit = nullptr;
    TvlNumEdit* txtStrDigit = nullptr;
    TvlComboBox* cmbDateType = nullptr;
    QDateTimeEdit* dtpDateFrom = nullptr;
    QDateTimeEdit* dtpDateTo = nullptr;
    TvlComboBox* cmbTemplate1 = nullptr;
    TvlComboBox* cmbTemplate2 = nullptr;
    TvlStrEdit* txtTemplateSep = nullptr;
    TvlStringGrid* grdIn = nullptr;
    TvlNameDropDownCombo* cmbLinkOwner = nullptr;
    TvlNameDropDownCombo* cmbLinkTable = nullptr;
    TvlDropDownCombo* cmbLinkColumn = nullptr;
    TvlMemo* txtLog = nullptr;
    QWidget* pnlData = nullptr;
    TvlNumEdit* txtRecord = nullptr;
    QPushButton* btnReload = nullptr;
    TfraData* fraData = nullptr;
};
