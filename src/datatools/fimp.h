#pragma once

#include "ui/vlforms.h"

class IConnectionWindow;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class TvlCheckBox;
class TvlMemo;
class TvlRadioGroup;
class TvlStrEdit;

/// Feeds an SQL file to the server's command-line client against the default database of one
/// connection, waits for the client's end and shows what it reported. Interface thread only.
class TfrmImp : public TvlForm {
    Q_OBJECT
public:
    /// Sets the hook by which the main window opens the window.
    static void Register();
    /// Opens the window for AOwner; an open window of the same caption is brought to the front
    /// instead and returned.
    static TfrmImp* ShowWindow(IConnectionWindow* AOwner);

    void DBChange(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// The checks, the question, then the run (ExecImport).
    void btnExecClick();

protected:
    void FormCloseQuery(bool& CanClose) override;

private:
    explicit TfrmImp(IConnectionWindow* AOwner);
    void BuildControls();
    QWidget* BuildOptionPage();
    void LoadEntries();
    void UpdateCaption();
    void cmbDBNameChange();
    void rdoUserClick();
    void chkSaveErrorLogClick();
    void GetProgramPath();
    void ExecImport();
    void ShowLog(const QString& Command, const QString& LogFile, const QString& Failure);
    void Fail(QWidget* Focus, const QString& Message);
    void btnImpFileClick();
    void btnCnfFileClick();
    void btnErrorLogFileClick();
    void btnImpPgmClick();

    bool FRunning = false;
    /// The option file the settings named when the window opened: it may have come with a
    /// settings import, so it runs only once confirmed here. A path typed or picked in the
    /// window is the user's own.
    QString FSettingsCnfFile;

    QToolButton* btnExec = nullptr;
    QToolButton* btnExit = nullptr;
    QComboBox* cmbDBName = nullptr;
    QTabWidget* pagImp = nullptr;
    QWidget* tabOption = nullptr;
    QWidget* tabLog = nullptr;
    TvlStrEdit* txtImpPgm = nullptr;
    TvlStrEdit* txtImpFile = nullptr;
    TvlRadioGroup* rdoUser = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* lblPass = nullptr;
    QLabel* lblCnfFile = nullptr;
    /// Where the file's statements land: the connection's database unless the file says USE.
    QLabel* lblTarget = nullptr;
    TvlStrEdit* txtUser = nullptr;
    TvlStrEdit* txtPass = nullptr;
    TvlStrEdit* txtCnfFile = nullptr;
    QPushButton* btnCnfFile = nullptr;
    TvlCheckBox* chkSkipError = nullptr;
    TvlCheckBox* chkSaveErrorLog = nullptr;
    TvlStrEdit* txtErrorLogFile = nullptr;
    QPushButton* btnErrorLogFile = nullptr;
    TvlMemo* txtLog = nullptr;
};
