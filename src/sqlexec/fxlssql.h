#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class TvlComboBox;
class TvlNumEdit;
class TvlRadioGroup;
class TvlStrEdit;

/// "EXCEL出力(SQL結果)": the workbook, sheet, layout and start cell of an export to .xlsx. Filled
/// from the options; OK checks the entries and stores them back into the options.
class TfrmXlsSQL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXlsSQL(QWidget* Owner = nullptr);

    TvlStrEdit* txtSaveFile = nullptr;
    QPushButton* btnSaveFile = nullptr;
    TvlStrEdit* txtSheet = nullptr;
    TvlStrEdit* txtFormFile = nullptr;
    QPushButton* btnFormFile = nullptr;
    TvlRadioGroup* rdoExcel = nullptr;
    TvlComboBox* cmbColumn = nullptr;
    TvlNumEdit* txtRow = nullptr;
    QCheckBox* chkRefresh = nullptr;
    TvlRadioGroup* rdoExcelTitle = nullptr;
    QCheckBox* chkExportAsString = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnSaveFileClick();
    void btnFormFileClick();
    void btnOkClick();
};
