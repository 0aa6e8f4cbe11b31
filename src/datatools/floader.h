#pragma once

#include "ui/vlforms.h"

#include <functional>

class IConnectionWindow;
struct TStatementReport;
class QComboBox;
class QGroupBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TvlCheckBox;
class TvlComboBox;
class TvlDropDownCombo;
class TvlNameCombo;
class TvlNameDropDownCombo;
class TvlListView;
class TvlMemo;
class TvlRadioGroup;
class TvlStrEdit;
struct TLoadRequest;
struct TUnloadRequest;

/// "ロード": unloads tables, chosen columns or a typed query into the server's own file folder
/// (secure_file_priv) and loads such a file into a table, by statements the DDL execution
/// window runs on the chosen connection. The program itself never touches the files. One
/// window per connection caption. Interface thread only.
class TfrmLoader : public TvlForm {
    Q_OBJECT
public:
    /// Sets the hook by which the main window and the connection windows open the window.
    static void Register();
    /// Opens the window for AOwner with the tables named by the lines of Schema and Table
    /// (paired by position) in the unload tab's target list; an open window of the same caption
    /// is brought to the front instead and returned.
    static TfrmLoader* ShowWindow(IConnectionWindow* AOwner, const QString& Schema, const QString& Table);

    void DBChange(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// The checks of the active tab, the question, then the run.
    void btnExecClick();
    /// The entries of each tab as a run would take them.
    TUnloadRequest UnloadRequest() const;
    TLoadRequest LoadRequest() const;

private:
    explicit TfrmLoader(IConnectionWindow* AOwner);
    void BuildControls();
    QWidget* BuildUnloadPage();
    QWidget* BuildLoadPage();
    QGroupBox* BuildTablePicker(QWidget* Parent, const QString& Title, bool IsLoad);
    QGroupBox* BuildCSVGroup(QWidget* Parent, TvlStrEdit*& Quote, TvlStrEdit*& Escape, const char* Suffix);
    QWidget* BuildLists(QWidget* Parent, TvlListView*& Select, TvlListView*& All, const char* Suffix);
    void UpdateCaption();
    void ReadServer();
    void LoadSettings();
    void cmbDBNameChange();
    void ResetModes();
    void LoadTableList();
    void LoadColumnList(bool IsLoad);
    void Preselect(const QString& Schema, const QString& Table);
    void rdoOutputClick();
    void rdoInputClick();
    void FillSchemas(TvlNameCombo* Combo);
    void FillTables(TvlNameCombo* Combo, const QString& Schema);
    void btnDataFileClick();
    static void MoveEntries(TvlListView* From, TvlListView* To, bool All);
    void Fail(QWidget* Page, const QString& Message, const QString& Focus);
    void BuildUnload();
    void BuildLoad();
    /// Runs SQL in the execution window; AfterStatement reports on each statement that ran.
    void Run(const QStringList& SQL, const std::function<TStatementReport(int)>& AfterStatement = {});
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QToolButton* btnExec = nullptr;
    QComboBox* cmbDBName = nullptr;
    QTabWidget* pagLoader = nullptr;
    QWidget* tabUnload = nullptr;
    QWidget* tabLoad = nullptr;

    TvlStrEdit* txtSaveDir = nullptr;
    TvlRadioGroup* rdoOutput = nullptr;
    QGroupBox* grpColumnTo = nullptr;
    TvlNameDropDownCombo* cmbSchemaTo = nullptr;
    TvlNameDropDownCombo* cmbTableTo = nullptr;
    QStackedWidget* pagOutput = nullptr;
    QWidget* tabNormalTo = nullptr;
    TvlListView* lstSelectTo = nullptr;
    TvlListView* lstAllTo = nullptr;
    TvlMemo* txtQuery = nullptr;
    TvlRadioGroup* rdoFormatTo = nullptr;
    TvlStrEdit* txtDelimiterTo = nullptr;
    TvlStrEdit* txtLineDelimiterTo = nullptr;
    QGroupBox* grpCSVTo = nullptr;
    TvlStrEdit* txtQuoteTo = nullptr;
    TvlStrEdit* txtEscapeTo = nullptr;

    TvlStrEdit* txtDataFile = nullptr;
    TvlRadioGroup* rdoInput = nullptr;
    QGroupBox* grpColumnFrom = nullptr;
    TvlNameDropDownCombo* cmbSchemaFrom = nullptr;
    TvlNameDropDownCombo* cmbTableFrom = nullptr;
    QWidget* pagInput = nullptr;
    TvlListView* lstSelectFrom = nullptr;
    TvlListView* lstAllFrom = nullptr;
    TvlRadioGroup* rdoFormatFrom = nullptr;
    TvlComboBox* cmbEncodingFrom = nullptr;
    TvlStrEdit* txtDelimiterFrom = nullptr;
    TvlStrEdit* txtPartition = nullptr;
    TvlStrEdit* txtLineDelimiterFrom = nullptr;
    TvlStrEdit* txtStarting = nullptr;
    TvlStrEdit* txtLineIgnore = nullptr;
    TvlCheckBox* chkReplace = nullptr;
    QGroupBox* grpCSVFrom = nullptr;
    TvlStrEdit* txtQuoteFrom = nullptr;
    TvlStrEdit* txtEscapeFrom = nullptr;
};
