#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class TvlCheckBox;
class TvlComboBox;
class TvlRadioGroup;
class TvlSQLDesigner;

/// "結合": the columns and comparison of one join line of the SQL builder, or its deletion.
/// Modal, created and freed inside ShowWindow. Interface thread only.
class TfrmSQLBldConnect : public QDialog {
    Q_OBJECT
public:
    /// Edits join line Connect of the canvas. True when the dialog closed with OK, also after
    /// 削除 took the line away; the caller then repaints and writes the SQL.
    static bool ShowWindow(TvlSQLDesigner* Designer, int Connect);

private:
    TfrmSQLBldConnect(TvlSQLDesigner* Designer, int Connect);
    void ReadConnect();
    void WriteConnect();

    TvlSQLDesigner* FDesigner;
    int FConnect;  // -1 after 削除
    QGroupBox* grpTable1 = nullptr;
    TvlComboBox* cmbColumn1 = nullptr;
    TvlCheckBox* chkLeftFull = nullptr;
    TvlRadioGroup* rdoConnectType = nullptr;
    QGroupBox* grpTable2 = nullptr;
    TvlComboBox* cmbColumn2 = nullptr;
    TvlCheckBox* chkRightFull = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
};
