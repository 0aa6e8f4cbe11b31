/*
 * Runs a modal form for a connection's TLS settings: one check box and two optional file paths.
 * ShowWindow fills the controls from the caller's record, runs the dialog and replaces the record
 * once the save button has passed CheckInput. No copy of the record is kept, so StoreSettings
 * builds the result from the controls alone. CheckInput and StoreSettings both trim the paths, so
 * what is checked is what is saved.
 */
#include "connections/fssl.h"

#include "core/vlmsg.h"
#include "ui/vlui.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

bool TfrmLogonSSL::ShowWindow(QWidget* Owner, TvlSSLSetting& SSLSetting)
{
    TfrmLogonSSL dlg(Owner);
    dlg.LoadSettings(SSLSetting);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    SSLSetting = dlg.StoreSettings();
    return true;
}

TfrmLogonSSL::TfrmLogonSSL(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("SSL設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("TCP の接続では、サーバーが対応していれば TLS を使います。\n"
                                              "caching_sha2_password / sha256_password のアカウントには、\n"
                                              "証明書の検証かサーバー公開鍵ファイルの指定が必要です。")));
    VL_NAMED(chkVerifyServer, new QCheckBox(QStringLiteral("サーバー証明書を検証する")));
    root->addWidget(chkVerifyServer);
    auto* form = new QFormLayout;
    // Takes the members by reference to fill them in; the label doubles as the title of the file
    // dialog.
    const auto fileRow = [this, form](QLineEdit*& Field, QToolButton*& Button, const char* FieldName,
                                      const char* ButtonName, const QString& Label) {
        Field = new QLineEdit;
        Field->setObjectName(QString::fromLatin1(FieldName));
        Button = new QToolButton;
        Button->setObjectName(QString::fromLatin1(ButtonName));
        Button->setText(QStringLiteral("…"));
        auto* row = new QHBoxLayout;
        row->addWidget(Field, 1);
        row->addWidget(Button);
        form->addRow(Label, row);
        // The click handler outlives this call, so it holds a copy of the pointer instead of the
        // reference parameter.
        QLineEdit* field = Field;
        connect(Button, &QToolButton::clicked, this, [this, field, Label] { SelectFile(field, Label); });
    };
    fileRow(txtCAFile, btnCAFile, "txtCAFile", "btnCAFile", QStringLiteral("CA証明書ファイル"));
    fileRow(txtServerPublicKey, btnServerPublicKey, "txtServerPublicKey", "btnServerPublicKey",
            QStringLiteral("サーバー公開鍵ファイル"));
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("保存")));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル")));
    btnOk->setDefault(true);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (CheckInput())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The layout has to be complete here, as the height comes from its size hint.
    resize(460, sizeHint().height());
}

void TfrmLogonSSL::LoadSettings(const TvlSSLSetting& Setting)
{
    chkVerifyServer->setChecked(Setting.VerifyServer);
    txtCAFile->setText(Setting.CAFile);
    txtServerPublicKey->setText(Setting.ServerPublicKey);
}

bool TfrmLogonSSL::CheckInput()
{
    for (QLineEdit* field : {txtCAFile, txtServerPublicKey}) {
        const QString path = field->text().trimmed();
        // An empty path is valid and means that no file is named; the check box plays no part. A
        // directory fails just as a missing file does.
        if (path.isEmpty() || QFileInfo(path).isFile())
            continue;
        const QString name = field == txtCAFile ? QStringLiteral("CA証明書ファイル") : QStringLiteral("サーバー公開鍵ファイル");
        MsgBox(name + QStringLiteral("の実在パスを入力してください。"), MB_ICONWARNING | MB_OK);
        field->setFocus();
        return false;
    }
    return true;
}

TvlSSLSetting TfrmLogonSSL::StoreSettings() const
{
    // The values are matched by position: verify flag, authority file, public key file. Reordering
    // the two strings in the record would swap them without a compile error.
    return {chkVerifyServer->isChecked(), txtCAFile->text().trimmed(), txtServerPublicKey->text().trimmed()};
}

void TfrmLogonSSL::SelectFile(QLineEdit* Field, const QString& Title)
{
    QFileDialog dialog(this, Title);
    // Qt wants this option set before the dialog's other properties.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("PEMファイル(*.pem *.crt *.pub);;すべてのファイル(*)"));
    const QFileInfo current(Field->text());
    // With an empty field the dialog keeps its default starting directory.
    if (!Field->text().isEmpty())
        dialog.setDirectory(current.absolutePath());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        Field->setText(dialog.selectedFiles().first());
}
