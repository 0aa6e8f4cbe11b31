/*
 * Declares a modal tabbed dialog that edits program options and shortcut keys. Its control
 * pointers start null and get their widgets when BuildUi runs, which calls one page builder per
 * tab and then adds the buttons. Signals connected during building lead back to the private
 * handlers, so user input reaches this class without outside wiring. Code that touches a control
 * therefore has to run after BuildUi.
 */
#pragma once

#include "sqltext/vlformat.h"

#include <QDialog>
#include <QString>

// Forward declarations are enough because the class holds only pointers to these types; the
// complete headers are needed just where the widgets are created or used.
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;
class THTMLHelp;
class TvlComboBox;
class TvlMemo;
class TvlNumEdit;
class TvlRadioGroup;
class TvlStrEdit;
class TvlTreeView;

/// The options dialog "オプション": the general options of G_Option on its pages and the
/// shortcut keys of the main window's actions. It only fills the records (the store is
/// written at exit); on OK the running windows take the settings that apply at once.
/// Modal; interface thread only.
class TfrmOption : public QDialog {
    Q_OBJECT
public:
    /// Runs the dialog over the main window; true when it was closed with OK.
    static bool ShowWindow();

    // Explicit, so that a plain QWidget pointer is never converted silently into a dialog.
    explicit TfrmOption(QWidget* Owner);

    void OptionsToControls();
    void ControlsToOptions();

protected:
    // BuildKeyPage installs the dialog as event filter on lstShortCut, so the tree's events arrive
    // here before the tree handles them. Returning true keeps an event from the tree.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Meant to run once per dialog: a second run would overwrite the control pointers and try to
    // add a second top-level layout.
    void BuildUi();
    // Contract shared by the page builders: create a page without a parent, store it in its tab
    // member, fill it, connect its signals and return it. The caller has to hand the page to a
    // parent, which BuildUi does through addTab.
    QWidget* BuildObjectListPage();
    QWidget* BuildDefinePage();
    QWidget* BuildSQLPage();
    QWidget* BuildQueryPage();
    QWidget* BuildFormatPage();
    QWidget* BuildKeyPage();
    QWidget* BuildOutputPage();
    QWidget* BuildOutput2Page();
    QWidget* BuildOtherPage();
    QWidget* BuildOther2Page();
    // Connected to the toggles of chkFind, chkBeforeSource, chkAfterSource and chkKAEnabled and to
    // the clicks of rdoPerformMode and rdoSessionKilledMode. A toggle is also signalled when code
    // changes a box, so this can run while the controls are still being filled.
    void UpdateActions();
    // The OK button calls this rather than accept(), so a click alone does not close the dialog.
    void btnOkClick();
    void FormatChange();
    // Runs at each change of the indent text, typed or set by code, so the box may be empty or
    // half typed at that moment.
    void txtIndentChange();
    // Shared by the folder buttons; Box is the edit beside the button that was clicked.
    void FolderButtonClick(TvlStrEdit* Box, const QString& Title);
    void TemplateButtonClick(TvlStrEdit* Box);
    void FontSizeExit(TvlNumEdit* Box, QPlainTextEdit* Sample);
    void AddShortCutNode(QTreeWidgetItem* Group, int Index);
    void lstShortCutKeyUp(int Key, Qt::KeyboardModifiers Modifiers);
    /// The values of the formatter page.
    TFormatOption FormatFromControls() const;

    // These pointers do not own their widgets. Qt's parent tree does, and deletes them together
    // with the dialog.
    QTabWidget* pagOption = nullptr;
    // Listed in the order of the addTab calls in BuildUi, so tabObjectList is added at index 0 and
    // tabOther2 at index 9.
    QWidget* tabObjectList = nullptr;
    QWidget* tabDefine = nullptr;
    QWidget* tabSQL = nullptr;
    QWidget* tabQuery = nullptr;
    QWidget* TabFormat = nullptr;
    QWidget* tabKey = nullptr;
    QWidget* tabOutput = nullptr;
    QWidget* tabOutput2 = nullptr;
    QWidget* tabOther = nullptr;
    QWidget* tabOther2 = nullptr;

    // オブジェクトリスト
    QCheckBox* chkData = nullptr;
    QCheckBox* chkRowSelect = nullptr;
    QCheckBox* chkDelErr = nullptr;
    QCheckBox* chkFind = nullptr;
    QCheckBox* chkFindAuto = nullptr;
    // The object type buttons are filled through a table of member addresses in
    // BuildObjectListPage; a new one needs a member here and a row there.
    QToolButton* btnShowTable = nullptr;
    QToolButton* btnShowIndex = nullptr;
    QToolButton* btnShowView = nullptr;
    QToolButton* btnShowProc = nullptr;
    QToolButton* btnShowFunc = nullptr;
    QToolButton* btnShowTrigger = nullptr;
    QToolButton* btnShowConst = nullptr;
    QCheckBox* chkProgress = nullptr;
    QCheckBox* chkUserFirst = nullptr;
    TvlRadioGroup* rdoSort = nullptr;
    QCheckBox* chkShowFragment = nullptr;

    // 定義情報
    TvlComboBox* cmbOpenMode = nullptr;
    QCheckBox* chkShowDDL = nullptr;
    QCheckBox* chkShowStorageSource = nullptr;
    QCheckBox* chkShowColumnSource = nullptr;
    QCheckBox* chkCloseDDL = nullptr;
    // This group and the chkAfterSource group below are built by one lambda and have to keep the
    // same set of controls.
    QCheckBox* chkBeforeSource = nullptr;
    QCheckBox* chkBeforeSrcDialog = nullptr;
    QCheckBox* chkBeforeSrcRenum = nullptr;
    QCheckBox* chkBeforeSrcHead = nullptr;
    QLabel* lblBeforeSource = nullptr;
    TvlStrEdit* txtBeforeSource = nullptr;
    QPushButton* btnBeforeSource = nullptr;
    QLabel* lblBeforeRenumMax = nullptr;
    TvlNumEdit* txtBeforeRenumMax = nullptr;
    QCheckBox* chkAfterSource = nullptr;
    QCheckBox* chkAfterSrcDialog = nullptr;
    QCheckBox* chkAfterSrcRenum = nullptr;
    QCheckBox* chkAfterSrcHead = nullptr;
    QLabel* lblAfterSource = nullptr;
    TvlStrEdit* txtAfterSource = nullptr;
    QPushButton* btnAfterSource = nullptr;
    QLabel* lblAfterRenumMax = nullptr;
    TvlNumEdit* txtAfterRenumMax = nullptr;
    QCheckBox* chkBackupData = nullptr;
    QCheckBox* chkDefaultAutoQuote = nullptr;

    // SQL実行
    QWidget* grpSqlBuilder = nullptr;
    QComboBox* cmbDiagramFontName = nullptr;
    TvlNumEdit* txtDiagramFontSize = nullptr;
    QPlainTextEdit* txtDiagramSample = nullptr;
    QComboBox* cmbGridFontName = nullptr;
    TvlNumEdit* txtGridFontSize = nullptr;
    QPlainTextEdit* txtGridSample = nullptr;
    QWidget* grpSQL = nullptr;
    QCheckBox* chkUsePartial = nullptr;
    TvlNumEdit* txtSQLBuf = nullptr;

    // データ
    QComboBox* cmbDataFontName = nullptr;
    TvlNumEdit* txtDataFontSize = nullptr;
    QPlainTextEdit* txtDataSample = nullptr;
    TvlRadioGroup* rdoDataShowMode = nullptr;
    TvlNumEdit* txtDataColWidthH = nullptr;
    TvlNumEdit* txtDataColWidthV = nullptr;
    QCheckBox* chkDraw100ColOver = nullptr;
    QCheckBox* chkShowWhereGrid = nullptr;
    QCheckBox* chkWhereAutoQuote = nullptr;
    QCheckBox* chkUpdateToCommit = nullptr;
    QCheckBox* chkUpdateMode = nullptr;
    QCheckBox* chkShowNull = nullptr;
    TvlComboBox* cmbDateFormat = nullptr;
    TvlComboBox* cmbTimeFormat = nullptr;
    TvlNumEdit* txtDefTopRecord = nullptr;
    QCheckBox* chkAddStripe = nullptr;
    TvlNumEdit* txtTestRecord = nullptr;
    QCheckBox* chkExecSQLFormat = nullptr;
    QCheckBox* chkInitShowDataGrid = nullptr;

    // 整形出力 (never shown)
    TvlNumEdit* txtIndent = nullptr;
    TvlRadioGroup* rdoItemReturn = nullptr;
    TvlRadioGroup* rdoReserveTrans = nullptr;
    TvlRadioGroup* rdoItemTrans = nullptr;
    TvlRadioGroup* rdoCommaPos = nullptr;
    TvlRadioGroup* rdoAndPos = nullptr;
    TvlRadioGroup* rdoReservePos = nullptr;
    TvlMemo* txtFormat = nullptr;

    // キー操作
    QLabel* lblShortCut = nullptr;
    TvlTreeView* lstShortCut = nullptr;

    // 外部出力
    TvlStrEdit* txtExcelDir = nullptr;
    QPushButton* btnExcelDir = nullptr;
    TvlRadioGroup* rdoExcel = nullptr;
    QCheckBox* chkExcelDialog = nullptr;
    TvlStrEdit* txtFormMatrix = nullptr;
    QPushButton* btnFormMatrix = nullptr;
    TvlStrEdit* txtFormSQL = nullptr;
    QPushButton* btnFormSQL = nullptr;
    TvlNumEdit* txtSQLTop = nullptr;
    // Row index is the zero-based column: 0 is A, 25 is Z, 26 is AA, 255 is IV.
    TvlComboBox* cmbSQLLeft = nullptr;
    TvlNumEdit* txtMatrixRow = nullptr;
    TvlNumEdit* txtMatrixCol = nullptr;
    QCheckBox* chkExcelRefresh = nullptr;
    TvlRadioGroup* rdoExcelTitle = nullptr;
    QCheckBox* chkExcelExportAsString = nullptr;
    TvlRadioGroup* rdoPasteColumn = nullptr;
    QCheckBox* chkPasteDialog = nullptr;
    TvlRadioGroup* rdoPasteTitle = nullptr;
    QCheckBox* chkPasteCompDialog = nullptr;
    TvlStrEdit* txtFileDir = nullptr;
    QPushButton* btnFileDir = nullptr;
    TvlComboBox* cmbEncoding = nullptr;

    // 外部出力2
    TvlRadioGroup* rdoCSVTitle = nullptr;
    TvlRadioGroup* rdoCSVQuotation = nullptr;
    QCheckBox* chkCSVRefresh = nullptr;
    TvlComboBox* cmbLineBreak = nullptr;
    TvlStrEdit* txtCSVDir = nullptr;
    QPushButton* btnCSVDir = nullptr;

    // 詳細設定
    TvlNumEdit* txtCrossLevel = nullptr;
    QCheckBox* chkUseUpperName = nullptr;
    TvlStrEdit* txtTempDir = nullptr;
    QPushButton* btnTempDir = nullptr;
    TvlNumEdit* txtDataGenCommit = nullptr;
    TvlNumEdit* txtIdxReBuild = nullptr;
    QCheckBox* chkUseLowerLogin = nullptr;
    TvlRadioGroup* rdoPerformMode = nullptr;
    // Limited to 0 to 999 when built; the spin box pulls values outside that range to the nearer
    // end.
    QSpinBox* spnPerformDay = nullptr;
    QCheckBox* chkPerformDialog = nullptr;

    // 詳細設定2
    QCheckBox* chkKAEnabled = nullptr;
    QLabel* lblKAInterval = nullptr;
    TvlNumEdit* txtKAInterval = nullptr;
    QCheckBox* chkKAStandby = nullptr;
    QLabel* lblKANote1 = nullptr;
    QLabel* lblKANote2 = nullptr;
    QCheckBox* chkCheckInternet = nullptr;
    QWidget* grpUpdateMode = nullptr;
    // The base class is enough to read and set the checked state; the objects created are
    // QRadioButtons.
    QAbstractButton* rdoKeyOnly = nullptr;
    QAbstractButton* rdoAll = nullptr;
    TvlRadioGroup* rdoSessionKilledMode = nullptr;
    // Created hidden and placed in no layout, so the pointer is valid though the user never sees
    // the box.
    QCheckBox* chkUseSQLFormatAI = nullptr;

    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

public:
    /// The statement of the formatter preview.
    QString SampleSQL;
    /// The indent value of the last preview.
    int PreIndent = 0;

private:
    THTMLHelp* FSavedHelp = nullptr;
    bool FHelpSwitchedOff = false;
};
