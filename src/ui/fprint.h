#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TvlNumEdit;
class TvlUpDown;

/// The state of the print dialog loop: 0 finished, 1 show the print dialog, 2 show the preview.
extern unsigned char G_PrintStep;
/// True from BeginPrint until the first page is laid out (BeginDoc has already opened it).
extern bool G_bFirstPagePending;

/// What decides which pages go to the printer and how often.
struct TPrintRun {
    bool PrinterCollates = false;  // the printer makes collated copies itself
    bool PrinterCopies = false;    // the printer makes copies itself
    bool Collate = false;          // "部単位で印刷" ticked
    int Copies = 1;
    bool RangeSelect = false;      // "ページ指定" rather than "すべて"
    int RangeFrom = 0;             // 1-based; 0 leaves that end open
    int RangeTo = 0;
};

/// The document's pages (0-based) in the order they are sent to the printer: one set when the
/// printer collates or makes the copies; a set per copy when collation is ticked; otherwise each
/// page as many times as copies in a row. Pages outside a chosen range are left out.
std::vector<int> PrintPageSequence(const TPrintRun& Run, int PageCount);

/// "印刷": printer, copies and collation, orientation, margins, page range and font. Its
/// ShowWindow runs the whole print: dialog, layout by the caller's print procedure, printing
/// or preview. Interface thread only.
class TfrmPrint : public QDialog {
    Q_OBJECT
public:
    /// The dialog loop: Print lays out (PrintProc) and prints, Preview lays out and previews
    /// (Print there comes back to the dialog), Cancel and the preview's Exit end. PrintProc runs
    /// before every print and preview; its exceptions pass to the caller.
    static void ShowWindow(const QString& Title, const std::function<void()>& PrintProc);

    // The print procedure's side.
    /// Opens the print document (PrintData()).
    static void BeginPrint();
    /// Closes it; call it also when laying out failed.
    static void EndPrint();
    /// Lays Source out on pages of the document with Title above and the page number below the
    /// text area; with ResetPageNumber the numbers start at 1 for this source.
    static void PrintSource(const QString& Title, const QStringList& Source, bool ResetPageNumber);

    explicit TfrmPrint(QWidget* parent = nullptr);

private:
    void BuildUi();
    void UpdateActions();
    void SelectPrinter();
    void ShowSettings();
    void ApplyPrinterSettings();
    void StoreSettings();
    void btnOkClick();
    void btnPropertyClick();
    void PrintPages();

    QString FTitle;

    QGroupBox* grpPrinter = nullptr;
    QLabel* lblPrinterName = nullptr;
    QComboBox* cmbPrinterName = nullptr;
    QPushButton* btnProperty = nullptr;
    QGroupBox* grpCopies = nullptr;
    QLabel* lblCopies = nullptr;
    TvlNumEdit* txtCopies = nullptr;
    TvlUpDown* btnCopies = nullptr;
    QCheckBox* chkCollate = nullptr;
    QGroupBox* grpOrientation = nullptr;
    QButtonGroup* FOrientationItems = nullptr;
    QGroupBox* grpMargin = nullptr;
    TvlNumEdit* txtTopMargin = nullptr;
    TvlNumEdit* txtBottomMargin = nullptr;
    TvlNumEdit* txtLeftMargin = nullptr;
    TvlNumEdit* txtRightMargin = nullptr;
    TvlUpDown* btnTopMargin = nullptr;
    TvlUpDown* btnBottomMargin = nullptr;
    TvlUpDown* btnLeftMargin = nullptr;
    TvlUpDown* btnRightMargin = nullptr;
    QGroupBox* grpRange = nullptr;
    QRadioButton* rdoRangeAll = nullptr;
    QRadioButton* rdoRangeSelect = nullptr;
    TvlNumEdit* txtRangeFrom = nullptr;
    TvlNumEdit* txtRangeTo = nullptr;
    QLabel* lblRange = nullptr;
    QGroupBox* grpFont = nullptr;
    QListWidget* lstFontName = nullptr;
    QLabel* lblFontSize1 = nullptr;
    TvlNumEdit* txtFontSize = nullptr;
    QLabel* lblFontSize2 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnHelp = nullptr;
};
