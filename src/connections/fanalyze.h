#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;
class TfrmObject;
class TvlNameCombo;
class TvlListView;
class TvlNumEdit;

/// The statistics dialog "統計情報": ANALYZE TABLE of one table (with the column histograms of
/// servers from 8.0), or of the tables selected in the owner's object list ("(複数選択)").
/// Modal; it stays open after each run. Interface thread only.
class TfrmAnalyze : public QDialog {
    Q_OBJECT
public:
    /// Single-table mode when i_sSchema or i_sTable is given, list mode when both are empty.
    /// Catalog errors while the dialog fills leave as db::DatabaseError.
    static void ShowWindow(TfrmObject& AOwner, const QString& i_sSchema, const QString& i_sTable);

    TfrmAnalyze(TfrmObject& AOwner, const QString& i_sSchema);

    /// Esc and the close box do nothing while a run walks the list: Esc stops the walk there.
    void reject() override;

private:
    void BuildUi();
    void UpdateControls();
    void LoadTables();
    void LoadColumns(const QString& Table);
    bool TableExists();
    void ModeClick();
    void txtBucketsChange();
    void btnOkClick();
    void RunSingleTable();
    void RunList();

    QLabel* lblLapse = nullptr;
    QLabel* lblTableName = nullptr;
    TvlNameCombo* cmbTableName = nullptr;
    QButtonGroup* grpAnalyze = nullptr;
    QRadioButton* rdoNormal = nullptr;
    QRadioButton* rdoCreateHistogram = nullptr;
    QRadioButton* rdoDeleteHistogram = nullptr;
    QLabel* lblBuckets = nullptr;
    TvlNumEdit* txtBuckets = nullptr;
    TvlListView* lstColumn = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    TfrmObject& FOwner;
    QString L_sSchema;
    /// The server's version text names MariaDB (and no 8.0 version is set): its histograms.
    bool FMariaDB = false;
    bool L_bOnly = false;
    bool FRunning = false;
};
