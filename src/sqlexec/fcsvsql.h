#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class TvlComboBox;
class TvlRadioGroup;
class TvlStrEdit;

/// "CSV出力": the file and format of a CSV export. Filled from the options; OK checks the file
/// name and stores the choices back into the options (Encoding changes every later text file).
class TfrmCSVSQL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCSVSQL(QWidget* Owner = nullptr);

    TvlStrEdit* txtSaveFile = nullptr;
    QPushButton* btnSaveFile = nullptr;
    TvlRadioGroup* rdoQuotation = nullptr;
    TvlRadioGroup* rdoTitleIndex = nullptr;
    TvlComboBox* cmbEncoding = nullptr;
    TvlComboBox* cmbLineBreak = nullptr;
    QCheckBox* chkRefresh = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnSaveFileClick();
    void btnOkClick();
};

/// The checks of a target file name shared by the export dialogs: a message and false when the
/// base name is empty or (CheckFolder) its folder does not exist, or when the file exists and
/// the user does not want it overwritten.
bool CheckExportFileName(const QString& FileName, bool CheckFolder, QWidget* Focus);
