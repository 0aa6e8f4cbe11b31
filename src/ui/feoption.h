#pragma once

#include "core/editorsettings.h"
#include "sqltext/vlformat.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class TvlMemo;

/// The hint of the formatter's names' case choice "項目の変換" (its label stays as it is): upper or
/// lower case changes names too, which on a case-sensitive server name other objects.
QString ItemCaseHint();

/// The dialog "エディタオプション": how every SQL editor looks and behaves, the reserved words
/// it colours, how completion is triggered and how the formatter lays SQL out. A sample editor
/// on the first two pages and a formatted sample on the last follow the controls; nothing
/// outside the dialog changes before OK. Interface thread only.
class TfrmEditorOption : public QDialog {
    Q_OBJECT
public:
    /// Shows the dialog over the main window for io_wEditorProp. On OK the property set, the
    /// completion settings, the reserved words (also written to the store at once) and the
    /// formatter settings take the dialog's values and the result is true; the caller makes
    /// the open editors take them. Cancel changes nothing.
    static bool ShowWindow(TvlMemoProp& io_wEditorProp);

    explicit TfrmEditorOption(QWidget* Owner = nullptr);

    /// Fills the controls from io_wEditorProp and the global settings.
    void Load(TvlMemoProp& io_wEditorProp);
    /// Writes the dialog's values back; only after the checks passed.
    void ApplyValues();

    /// The reserved-word memo's lines as they are kept: each line trimmed, empty lines at the
    /// start dropped, each pair of line breaks in a row made one (left to right, no overlap).
    static QStringList TidyReserveLines(const QString& MemoText);
    /// The fixed-pitch families offered, in the system's order, then the names the stored
    /// settings use for the Japanese system faces.
    static QStringList EditorFontNames();

protected:
    void accept() override;

private:
    void BuildUi();
    QWidget* BuildBasicPage();
    QWidget* BuildColorPage();
    QWidget* BuildGeneralPage();
    QWidget* BuildReservePage();
    QWidget* BuildFormatPage();
    void ConnectPreview();

    bool CheckValues();
    void pagEditorChange(int Index);
    /// Applies the controls of page Index (all three sample pages with -1) to the sample.
    void ApplyPage(int Index);
    void ApplyBasic();
    void ApplyColor();
    void ApplyGeneral();
    void ControlChanged();
    void UpdateSample();
    void lstColorsClick();
    void ChooseColor(QFrame* Panel);
    void SetPanelColor(QFrame* Panel, int Color);
    void UpdatePanels();
    void btnReserveDefaultClick();
    TFormatOption FormatOptionFromControls() const;
    void FormatSample();
    void UpdateFormatActions();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TvlMemoProp* L_wEditorProp = nullptr;
    bool L_wEnableEvent = true;
    /// The sample editor's property set: the working copy every control edits.
    TvlMemoProp FSample;

    QTabWidget* pagEditor = nullptr;
    QWidget* tabBasic = nullptr;
    QWidget* tabColor = nullptr;
    QWidget* tabGeneral = nullptr;
    QWidget* tabReserve = nullptr;
    QWidget* tabSqlFormat = nullptr;
    QVBoxLayout* FBasicLayout = nullptr;
    QVBoxLayout* FColorLayout = nullptr;
    TvlMemo* txtSample = nullptr;

    QListWidget* lstFontName = nullptr;
    QSpinBox* spnFontSize = nullptr;
    QSpinBox* spnTabSize = nullptr;
    QCheckBox* chkLeftBarVisible = nullptr;
    QCheckBox* chkZeroBase = nullptr;
    QCheckBox* chkZeroLead = nullptr;
    QCheckBox* chkRulerVisible = nullptr;
    QGroupBox* rdoRulerRange = nullptr;
    QSpinBox* spnMarginLine = nullptr;
    QSpinBox* spnMarginChar = nullptr;
    QSpinBox* spnMarginTop = nullptr;
    QSpinBox* spnMarginLeft = nullptr;

    QListWidget* lstColors = nullptr;
    QGroupBox* grpColor = nullptr;
    QLabel* lblForeColor = nullptr;
    QFrame* pnlForeColor = nullptr;
    QCheckBox* chkForeNone = nullptr;
    QLabel* lblBackColor = nullptr;
    QFrame* pnlBackColor = nullptr;
    QCheckBox* chkBackNone = nullptr;
    QGroupBox* grpStyle = nullptr;
    QCheckBox* chkBold = nullptr;
    QCheckBox* chkUL = nullptr;
    QCheckBox* chkColorEnable = nullptr;

    QCheckBox* chkFreeCaret = nullptr;
    QCheckBox* chkAutoIndent = nullptr;
    QCheckBox* chkBackSpaceUnIndent = nullptr;
    QCheckBox* chkInTab = nullptr;
    QCheckBox* chkNextLine = nullptr;
    QCheckBox* chkTabIndent = nullptr;
    QCheckBox* chkSoftTab = nullptr;
    QCheckBox* chkSelMove = nullptr;
    QCheckBox* chkCodeAssistCallOfDot = nullptr;
    QCheckBox* chkCodeAssistDelayShow = nullptr;
    QSpinBox* spnCodeAssistDelayTime = nullptr;
    QCheckBox* chkShowToolPalette = nullptr;

    QPlainTextEdit* txtReserve = nullptr;
    QPushButton* btnReserveDefault = nullptr;

    QGroupBox* rdoItemReturn = nullptr;
    QGroupBox* rdoCommaPos = nullptr;
    QGroupBox* rdoAndPos = nullptr;
    QGroupBox* rdoReserveTran = nullptr;
    QGroupBox* rdoItemTran = nullptr;
    QGroupBox* rdoReservePos = nullptr;
    QLineEdit* txtIndent = nullptr;
    TvlMemo* txtFormat = nullptr;

    QPushButton* btnHelp = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOk = nullptr;
};
