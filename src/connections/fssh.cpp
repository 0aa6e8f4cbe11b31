#include "connections/fssh.h"

#include "connections/sshtunnel.h"
#include "core/imagelist.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "ui/vlctrls.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

template <class T>
static T* Named(T* Widget, const char* Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

bool TfrmLogonSSH::ShowWindow(QWidget* Owner, TvlSSHSetting& SSHSetting)
{
    TfrmLogonSSH dlg(Owner);
    dlg.FSSHSetting = SSHSetting;
    dlg.LoadSettings(dlg.FSSHSetting);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    SSHSetting = dlg.StoreSettings();
    return true;
}

TfrmLogonSSH::TfrmLogonSSH(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("SSHポートフォワーディング設定"));
    SetHelpContext(this, 201);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    BuildUi();
    LoadSettings(FSSHSetting);
}

void TfrmLogonSSH::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    chkUseSSH = Named(new QCheckBox(QStringLiteral("SSHポートフォワーディングを使用して接続する")), "chkUseSSH");
    root->addWidget(chkUseSSH);

    // The two mode buttons sit in different panels; ModeChange keeps them exclusive.
    auto* pnlDetail = new QGroupBox;
    auto* detail = new QFormLayout(pnlDetail);
    rdoDetail = Named(new QRadioButton(QStringLiteral("項目ごとに指定する")), "rdoDetail");
    rdoDetail->setAutoExclusive(false);
    detail->addRow(rdoDetail);
    auto* types = new QWidget;
    auto* typeRow = new QHBoxLayout(types);
    typeRow->setContentsMargins(0, 0, 0, 0);
    rdoLocal = Named(new QRadioButton(QStringLiteral("ローカル")), "rdoLocal");
    rdoRemote = Named(new QRadioButton(QStringLiteral("リモート")), "rdoRemote");
    typeRow->addWidget(rdoLocal);
    typeRow->addWidget(rdoRemote);
    typeRow->addStretch();
    detail->addRow(QStringLiteral("種別"), types);
    txtUser = Named(new QLineEdit, "txtUser");
    detail->addRow(QStringLiteral("ユーザー"), txtUser);
    txtHost = Named(new QLineEdit, "txtHost");
    detail->addRow(QStringLiteral("SSHホスト"), txtHost);
    txtSSHPort = Named(new TvlNumEdit, "txtSSHPort");
    txtSSHPort->setMaxLength(5);
    txtSSHPort->setAlignment(Qt::AlignRight);
    detail->addRow(QStringLiteral("SSHポート"), txtSSHPort);
    auto* keyRow = new QHBoxLayout;
    txtPrivateKey = Named(new QLineEdit, "txtPrivateKey");
    actSelectFile = Named(new QAction(QStringLiteral("ファイル選択"), this), "actSelectFile");
    actSelectFile->setIcon(ImageIcon(18));
    btnSelectFile = Named(new QToolButton, "btnSelectFile");
    btnSelectFile->setDefaultAction(actSelectFile);
    keyRow->addWidget(txtPrivateKey, 1);
    keyRow->addWidget(btnSelectFile);
    detail->addRow(QStringLiteral("秘密鍵ファイル"), keyRow);
    txtWaitHost = Named(new QLineEdit, "txtWaitHost");
    detail->addRow(QStringLiteral("待受ホスト"), txtWaitHost);
    txtWaitPort = Named(new TvlNumEdit, "txtWaitPort");
    txtWaitPort->setMaxLength(5);
    txtWaitPort->setAlignment(Qt::AlignRight);
    detail->addRow(QStringLiteral("待受ポート"), txtWaitPort);
    root->addWidget(pnlDetail);

    auto* pnlDirect = new QGroupBox;
    auto* direct = new QVBoxLayout(pnlDirect);
    rdoDirect = Named(new QRadioButton(QStringLiteral("SSHコマンドを直接記述する (改行はスペース文字に置換されます)")),
                      "rdoDirect");
    rdoDirect->setAutoExclusive(false);
    direct->addWidget(rdoDirect);
    txtCommand = Named(new QPlainTextEdit, "txtCommand");
    txtCommand->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ApplyControlOptions(txtCommand);
    direct->addWidget(txtCommand);
    root->addWidget(pnlDirect, 1);

    actOK = Named(new QAction(QStringLiteral("保存"), this), "actOK");
    actCancel = Named(new QAction(QStringLiteral("キャンセル"), this), "actCancel");
    auto* buttons = new QDialogButtonBox;
    btnOk = Named(buttons->addButton(actOK->text(), QDialogButtonBox::AcceptRole), "btnOk");
    btnCancel = Named(buttons->addButton(actCancel->text(), QDialogButtonBox::RejectRole), "btnCancel");
    btnOk->setDefault(true);
    root->addWidget(buttons);

    connect(chkUseSSH, &QCheckBox::clicked, this, [this] { ModeChange(chkUseSSH); });
    connect(rdoDetail, &QRadioButton::clicked, this, [this] { ModeChange(rdoDetail); });
    connect(rdoDirect, &QRadioButton::clicked, this, [this] { ModeChange(rdoDirect); });
    connect(rdoLocal, &QRadioButton::clicked, this, &TfrmLogonSSH::TypeChange);
    connect(rdoRemote, &QRadioButton::clicked, this, &TfrmLogonSSH::TypeChange);
    connect(actOK, &QAction::triggered, this, &TfrmLogonSSH::actOKExecute);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    connect(actSelectFile, &QAction::triggered, this, &TfrmLogonSSH::actSelectFileExecute);
    connect(btnOk, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    resize(480, 520);
}

void TfrmLogonSSH::LoadSettings(const TvlSSHSetting& Setting)
{
    FSSHSetting = Setting;
    chkUseSSH->setChecked(Setting.UseSSH);
    rdoDetail->setChecked(Setting.Mode == smDetail);
    rdoDirect->setChecked(Setting.Mode == smDirect);
    rdoRemote->setChecked(Setting.ForwardType == ftRemote);
    rdoLocal->setChecked(Setting.ForwardType != ftRemote);
    txtUser->setText(Setting.User);
    txtHost->setText(Setting.Host);
    txtSSHPort->setText(Setting.SSHPort.isEmpty() ? QStringLiteral("22") : Setting.SSHPort);
    txtPrivateKey->setText(Setting.PrivateKey);
    txtWaitHost->setText(Setting.WaitHost);
    txtWaitPort->setText(Setting.WaitPort);
    QString command = Setting.Command;
    command.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    txtCommand->setPlainText(command);
    ModeChange(chkUseSSH);
}

void TfrmLogonSSH::ModeChange(QObject* Sender)
{
    if (Sender == chkUseSSH) {
        rdoDetail->setEnabled(chkUseSSH->isChecked());
        rdoDirect->setEnabled(chkUseSSH->isChecked());
    }
    if (Sender == rdoDetail) {
        rdoDirect->setChecked(false);
        rdoDetail->setChecked(true);
    } else if (Sender == rdoDirect) {
        rdoDetail->setChecked(false);
        rdoDirect->setChecked(true);
    }
    const bool d = rdoDetail->isEnabled() && rdoDetail->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(rdoLocal), static_cast<QWidget*>(rdoRemote),
                       static_cast<QWidget*>(txtUser), static_cast<QWidget*>(txtHost),
                       static_cast<QWidget*>(txtSSHPort), static_cast<QWidget*>(txtPrivateKey),
                       static_cast<QWidget*>(btnSelectFile), static_cast<QWidget*>(txtWaitPort)})
        w->setEnabled(d);
    actSelectFile->setEnabled(d);
    txtWaitHost->setEnabled(d && rdoRemote->isChecked());
    txtCommand->setEnabled(rdoDirect->isEnabled() && rdoDirect->isChecked());
}

void TfrmLogonSSH::TypeChange()
{
    const bool d = rdoDetail->isEnabled() && rdoDetail->isChecked();
    txtWaitHost->setEnabled(d && rdoRemote->isChecked());
    if (!txtWaitHost->isEnabled())
        txtWaitHost->clear();
}

bool TfrmLogonSSH::Warn(QWidget* Field, const QString& Message)
{
    MsgBox(Message, MB_ICONWARNING | MB_OK);
    Field->setFocus();
    return false;
}

bool TfrmLogonSSH::CheckInput()
{
    if (!chkUseSSH->isChecked())
        return true;
    if (rdoDetail->isChecked()) {
        if (txtHost->text().isEmpty())
            return Warn(txtHost, QStringLiteral("SSHホストを入力してください。"));
        if (txtSSHPort->text().isEmpty())
            return Warn(txtSSHPort, QStringLiteral("SSHポートを入力してください。"));
        if (!IsPortText(txtSSHPort->text()))
            return Warn(txtSSHPort, QStringLiteral("SSHポートには1～65535の整数を入力してください。"));
        if (txtPrivateKey->text().isEmpty() || !QFileInfo(txtPrivateKey->text()).isFile())
            return Warn(txtPrivateKey, QStringLiteral("秘密鍵ファイルの実在パスを入力してください。"));
        if (txtWaitHost->isEnabled() && txtWaitHost->text().isEmpty())
            return Warn(txtWaitHost, QStringLiteral("待受ホストを入力してください。"));
        if (txtWaitPort->text().isEmpty())
            return Warn(txtWaitPort, QStringLiteral("待受ポートを入力してください。"));
        if (!IsPortText(txtWaitPort->text()))
            return Warn(txtWaitPort, QStringLiteral("待受ポートには1～65535の整数を入力してください。"));
    } else if (txtCommand->toPlainText().trimmed().isEmpty()) {
        return Warn(txtCommand, QStringLiteral("SSHコマンドを入力してください。"));
    }
    return true;
}

TvlSSHSetting TfrmLogonSSH::StoreSettings() const
{
    TvlSSHSetting s = FSSHSetting;
    s.UseSSH = chkUseSSH->isChecked();
    if (!rdoDetail->isChecked()) {
        s.Mode = smDirect;
        s.Command = txtCommand->toPlainText().split(u'\n').join(QStringLiteral("\r\n"));
        return s;
    }
    s.Mode = smDetail;
    s.ForwardType = rdoLocal->isChecked() ? ftLocal : ftRemote;
    s.User = txtUser->text();
    s.Host = txtHost->text();
    s.SSHPort = txtSSHPort->text();
    s.PrivateKey = txtPrivateKey->text();
    s.WaitHost = txtWaitHost->text();
    s.WaitPort = txtWaitPort->text();
    return s;
}

void TfrmLogonSSH::actOKExecute()
{
    if (CheckInput())
        accept();
}

void TfrmLogonSSH::actSelectFileExecute()
{
    QString path = txtPrivateKey->text();
    if (path.endsWith(u'/')) {
        path.chop(1);
        txtPrivateKey->setText(path);
    }
    const QFileInfo info(path);
    QFileDialog dlg(this, QStringLiteral("秘密鍵ファイルの選択"), path.isEmpty() ? QString() : info.path(),
                    QStringLiteral("すべてのファイル(*)"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::ReadOnly, false);
    if (!path.isEmpty())
        dlg.selectFile(info.fileName());
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        txtPrivateKey->setText(dlg.selectedFiles().constFirst());
}
