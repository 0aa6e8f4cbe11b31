#pragma once

#include "connections/vlsshsetting.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class QPushButton;
class TvlNumEdit;

/// The modal editor of a connection's SSH tunnel settings. It works on a copy; only 保存
/// after a passed check writes the copy back. Interface thread only.
class TfrmLogonSSH : public QDialog {
    Q_OBJECT
public:
    /// Edits SSHSetting in a dialog owned by Owner; Cancel leaves it unchanged. True when saved.
    static bool ShowWindow(QWidget* Owner, TvlSSHSetting& SSHSetting);

    explicit TfrmLogonSSH(QWidget* Owner = nullptr);

    /// Record to controls.
    void LoadSettings(const TvlSSHSetting& Setting);
    /// The first failing field check: shows its warning, focuses the field, false. True when
    /// every check passed (always while the tunnel is switched off).
    bool CheckInput();
    /// Controls to record; fields of the other mode keep their values.
    TvlSSHSetting StoreSettings() const;

private:
    void BuildUi();
    void ModeChange(QObject* Sender);
    void TypeChange();
    void actOKExecute();
    void actSelectFileExecute();
    bool Warn(QWidget* Field, const QString& Message);

    QCheckBox* chkUseSSH = nullptr;
    QRadioButton* rdoDetail = nullptr;
    QRadioButton* rdoLocal = nullptr;
    QRadioButton* rdoRemote = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtHost = nullptr;
    TvlNumEdit* txtSSHPort = nullptr;
    QLineEdit* txtPrivateKey = nullptr;
    QToolButton* btnSelectFile = nullptr;
    QLineEdit* txtWaitHost = nullptr;
    TvlNumEdit* txtWaitPort = nullptr;
    QRadioButton* rdoDirect = nullptr;
    QPlainTextEdit* txtCommand = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* actOK = nullptr;
    QAction* actCancel = nullptr;
    QAction* actSelectFile = nullptr;

    TvlSSHSetting FSSHSetting;
};
