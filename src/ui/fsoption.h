#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class IConnectionWindow;
class QCheckBox;
class QLabel;
class QPushButton;
class TvlComboBox;
class TvlRadioGroup;
class TvlStrEdit;

/// The probe of a script-name table named by the user: the four columns the script writer
/// reads, from the table with each part quoted, "limit 0". Empty when Text is not
/// "[schema.]table" of plain name characters (letters, digits, "_", "$", non-ASCII letters):
/// such a text is never sent.
QString NameTableProbeSQL(const QString& Text);

/// The entry of a database in a name-table list ("database=table" per line); empty when none.
QString NameTableEntry(const QStringList& List, const QString& Database);
/// Sets the entry of Database; an empty Table removes it.
void SetNameTableEntry(QStringList& List, const QString& Database, const QString& Table);

/// Opens the script-name table window of a connection. Set by the module that has that window;
/// while it is unset, the dialog's "設定" button stays disabled.
extern std::function<void(IConnectionWindow*)> G_ShowNameTableWindow;

/// The output file of a one-file script output for Path: a path that names a folder (ending in
/// "/" or an existing folder) gets the file "script.sql" in it; any other path is the file.
QString OneScriptFileOf(const QString& Path);

/// The script output options dialog: where object scripts are written and what they contain,
/// kept in G_ScriptOption. Modal; interface thread only.
class TfrmScriptOption : public QDialog {
    Q_OBJECT
public:
    /// Before an output of Owner's objects ("スクリプト出力", OK captioned "開始"). On OK stores the
    /// controls, hands back the output path and the name-table text, and returns true; on
    /// Cancel changes nothing.
    static bool ShowWindow(IConnectionWindow* Owner, QString& ScriptPath, QString& NameTable);
    /// From the Tools menu ("スクリプト出力オプション"): the name-table controls are hidden or
    /// disabled and nothing is run on the server.
    static bool ShowWindow();

    TfrmScriptOption(QWidget* Parent, IConnectionWindow* OwnerForm);

    /// Fills the controls from G_ScriptOption (ShowWindow does it before showing).
    void LoadControls();
    QString Path() const;
    QString NameTableText() const;

private:
    void BuildUi();
    void StoreControls();
    void UpdateActions();
    void chkOneScriptClick();
    void btnDialogClick();
    void btnNameTableClick();
    void btnOkClick();
    void FillNameTableList();

    QCheckBox* chkOneScript = nullptr;
    QCheckBox* chkDir = nullptr;
    QLabel* lblDir = nullptr;
    TvlStrEdit* txtDir = nullptr;
    QPushButton* btnDialog = nullptr;
    QCheckBox* chkSameName = nullptr;
    QLabel* lblNameTable = nullptr;
    TvlComboBox* cmbNameTable = nullptr;
    QPushButton* btnNameTable = nullptr;
    TvlRadioGroup* rdoOwner = nullptr;
    QCheckBox* chkInsert = nullptr;
    TvlRadioGroup* rdoInsert = nullptr;
    QCheckBox* chkIndex = nullptr;
    QCheckBox* chkStorage = nullptr;
    QCheckBox* chkGrant = nullptr;
    TvlRadioGroup* rdoGrant = nullptr;
    QCheckBox* chkListViewCol = nullptr;
    QCheckBox* chkNullLine = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

    IConnectionWindow* OwnerForm = nullptr;
    bool FIsTiDB = false;
};
