#pragma once

#include "connections/vlsslsetting.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

/// The modal editor of a connection's TLS trust: whether to verify the server's certificate,
/// the authority's certificate file, and the server's public key file. Works on a copy that
/// only 保存 after a passed check writes back. Interface thread only.
class TfrmLogonSSL : public QDialog {
    Q_OBJECT
public:
    /// Edits SSLSetting in a dialog owned by Owner; Cancel leaves it unchanged. True when saved.
    static bool ShowWindow(QWidget* Owner, TvlSSLSetting& SSLSetting);

    explicit TfrmLogonSSL(QWidget* Owner = nullptr);

    void LoadSettings(const TvlSSLSetting& Setting);
    /// A named file that does not exist: warns, focuses the field, false.
    bool CheckInput();
    TvlSSLSetting StoreSettings() const;

private:
    void SelectFile(QLineEdit* Field, const QString& Title);

    QCheckBox* chkVerifyServer = nullptr;
    QLineEdit* txtCAFile = nullptr;
    QToolButton* btnCAFile = nullptr;
    QLineEdit* txtServerPublicKey = nullptr;
    QToolButton* btnServerPublicKey = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
