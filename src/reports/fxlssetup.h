#pragma once

#include "core/xlsdef.h"

#include <QDialog>
#include <QString>

class QAction;
class QCloseEvent;
class QGroupBox;
class QRadioButton;
class QTabBar;
class QToolBar;
class QToolButton;
class TvlComboBox;
class TvlNumEdit;
class TvlStrEdit;
class TvlStringGrid;

/// The report definition editor ("レポート定義"): one tab per definition file of the data
/// folder; the selected tab's definition fills the fields and the three item grids. Creates,
/// saves (renames included), reverts and deletes definitions. Modal; interface thread only.
class TfrmXLSSetup : public QDialog {
    Q_OBJECT
public:
    /// Opens the editor modally over Owner, with its stored layout, and returns when it closes.
    static void ShowWindow(QWidget* Owner);

    explicit TfrmXLSSetup(QWidget* Parent);

    void RestoreLayout();
    void SaveLayout();
    /// Rebuilds the tabs from the folder, selects the first one and loads it.
    void ListDefinitions();
    /// Loads the selected tab's definition; a file that cannot be read is reported and leaves
    /// the form empty.
    void LoadDefinition();
    /// Checks the input and writes the file; false when a check refused it (the user was told).
    /// Throws EFileError when writing fails, leaving the form and FChanged as they were.
    bool SaveDefinition();
    /// The input checks in their order; false after the first failure was shown and its
    /// control focused.
    bool CheckInput();

    bool Changed() const { return FChanged; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    void showEvent(QShowEvent* Event) override;

private:
    void BuildUi();
    TvlStringGrid* NewGrid(TXlsBlock Block, QGroupBox* Group);
    void UpdateActions();
    void SetChanged();
    /// Stores what an open cell editor holds, as leaving the cell does.
    void CommitEdits();
    /// Runs Body as an operation of the window: an exception is shown to the user. False when it
    /// did not end normally.
    template <class F>
    bool Guard(F&& Body);

    void actOkExecute();
    void actAddExecute();
    void actDeleteExecute();
    void actRefreshExecute();
    void RowAdd(TXlsBlock Block);
    void RowDelete(TXlsBlock Block);
    void RowMove(TXlsBlock Block, int Step);
    void GridSetEditText(TXlsBlock Block, int ARow, const QString& Value);
    void cmbDataTypeSelect();
    void tabReportChange(int Index);
    void SwitchTab(int Step);
    void SelectTab(int Index);
    /// The selected kind's row of the item table; -1 when none is selected.
    int SelectedKind() const;
    void ClearGrid(TvlStringGrid* Grid);
    void btnXLSFileClick();

    QToolBar* tolCmd = nullptr;
    QAction* actOk = nullptr;
    QAction* actAdd = nullptr;
    QAction* actDelete = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;
    QTabBar* tabReport = nullptr;
    TvlComboBox* cmbDataType = nullptr;
    TvlStrEdit* txtName = nullptr;
    TvlStrEdit* txtXlsFile = nullptr;
    QToolButton* btnXLSFile = nullptr;
    TvlNumEdit* txtBodyTop = nullptr;
    TvlNumEdit* txtBodyCount = nullptr;
    QGroupBox* rdoOutputType = nullptr;
    QRadioButton* rdoOutputFile = nullptr;
    QRadioButton* rdoOutputSheet = nullptr;
    QGroupBox* grpHeader = nullptr;
    QGroupBox* grpBody1 = nullptr;
    QGroupBox* grpBody2 = nullptr;
    TvlStringGrid* FGrids[C_XLS_BLOCK_COUNT] = {};

    bool FChanged = false;
    /// True while the window itself fills the fields or moves the tab selection.
    bool FFilling = false;
    /// The tab whose definition the form holds.
    int FTabIndex = -1;
    /// The kind last chosen or loaded (a row of the item table, -1 none).
    int FKind = -1;
    /// The name the shown definition was loaded under; empty for a new one.
    QString FLoadedName;
};
