/*
 * Runs a modal form that edits one SSH tunnel record in either of two ways: field by field, or as
 * a raw command line. ShowWindow drives it: the record goes into the controls through
 * LoadSettings, the save button leads through CheckInput to accept, and StoreSettings builds the
 * record handed back. FSSHSetting holds the loaded record, so values the chosen mode does not edit
 * survive the round trip. ModeChange and TypeChange keep the enabled states in line with the check
 * box and radio buttons, and CheckInput relies on those states.
 */
#include "connections/fssh.h"

#include "connections/sshtunnel.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "ui/vlctrls.h"
#include "ui/vlui.h"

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
    VL_NAMED(chkUseSSH, new QCheckBox(QStringLiteral("SSHポートフォワーディングを使用して接続する")));
    root->addWidget(chkUseSSH);

    // The two mode buttons sit in different panels; ModeChange keeps them exclusive.
    auto* pnlDetail = new QGroupBox;
    auto* detail = new QFormLayout(pnlDetail);
    VL_NAMED(rdoDetail, new QRadioButton(QStringLiteral("項目ごとに指定する")));
    // Without auto-exclusion a click on the already checked button would clear it; ModeChange sets
    // it again.
    rdoDetail->setAutoExclusive(false);
    detail->addRow(rdoDetail);
    // A parent widget of their own makes the two type buttons exclude each other without touching
    // rdoDetail, since Qt groups auto-exclusive radio buttons by parent.
    auto* types = new QWidget;
    auto* typeRow = new QHBoxLayout(types);
    typeRow->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(rdoLocal, new QRadioButton(QStringLiteral("ローカル")));
    VL_NAMED(rdoRemote, new QRadioButton(QStringLiteral("リモート")));
    typeRow->addWidget(rdoLocal);
    typeRow->addWidget(rdoRemote);
    typeRow->addStretch();
    detail->addRow(QStringLiteral("種別"), types);
    VL_NAMED(txtUser, new QLineEdit);
    detail->addRow(QStringLiteral("ユーザー"), txtUser);
    VL_NAMED(txtHost, new QLineEdit);
    detail->addRow(QStringLiteral("SSHホスト"), txtHost);
    VL_NAMED(txtSSHPort, new TvlNumEdit);
    // Five characters fit the highest port, 65535, but also 99999, so CheckInput still tests the
    // range.
    txtSSHPort->setMaxLength(5);
    txtSSHPort->setAlignment(Qt::AlignRight);
    detail->addRow(QStringLiteral("SSHポート"), txtSSHPort);
    auto* keyRow = new QHBoxLayout;
    VL_NAMED(txtPrivateKey, new QLineEdit);
    VL_ACTION(this, actSelectFile, QStringLiteral("ファイル選択"), {}, 18);
    VL_NAMED(btnSelectFile, new QToolButton);
    btnSelectFile->setDefaultAction(actSelectFile);
    keyRow->addWidget(txtPrivateKey, 1);
    keyRow->addWidget(btnSelectFile);
    detail->addRow(QStringLiteral("秘密鍵ファイル"), keyRow);
    VL_NAMED(txtWaitHost, new QLineEdit);
    detail->addRow(QStringLiteral("待受ホスト"), txtWaitHost);
    VL_NAMED(txtWaitPort, new TvlNumEdit);
    txtWaitPort->setMaxLength(5);
    txtWaitPort->setAlignment(Qt::AlignRight);
    detail->addRow(QStringLiteral("待受ポート"), txtWaitPort);
    root->addWidget(pnlDetail);

    auto* pnlDirect = new QGroupBox;
    auto* direct = new QVBoxLayout(pnlDirect);
    VL_NAMED(rdoDirect, new QRadioButton(QStringLiteral("SSHコマンドを直接記述する (改行はスペース文字に置換されます)")));
    rdoDirect->setAutoExclusive(false);
    direct->addWidget(rdoDirect);
    VL_NAMED(txtCommand, new QPlainTextEdit);
    txtCommand->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ApplyControlOptions(txtCommand);
    direct->addWidget(txtCommand);
    root->addWidget(pnlDirect, 1);

    VL_ACTION(this, actOK, QStringLiteral("保存"));
    VL_ACTION(this, actCancel, QStringLiteral("キャンセル"));
    auto* buttons = new QDialogButtonBox;
    VL_NAMED(btnOk, buttons->addButton(actOK->text(), QDialogButtonBox::AcceptRole));
    VL_NAMED(btnCancel, buttons->addButton(actCancel->text(), QDialogButtonBox::RejectRole));
    btnOk->setDefault(true);
    root->addWidget(buttons);

    // clicked fires on user action and not on setChecked, so LoadSettings fills the controls
    // without running these handlers and has to call ModeChange itself.
    connect(chkUseSSH, &QCheckBox::clicked, this, [this] { ModeChange(chkUseSSH); });
    connect(rdoDetail, &QRadioButton::clicked, this, [this] { ModeChange(rdoDetail); });
    connect(rdoDirect, &QRadioButton::clicked, this, [this] { ModeChange(rdoDirect); });
    connect(rdoLocal, &QRadioButton::clicked, this, &TfrmLogonSSH::TypeChange);
    connect(rdoRemote, &QRadioButton::clicked, this, &TfrmLogonSSH::TypeChange);
    connect(actOK, &QAction::triggered, this, &TfrmLogonSSH::actOKExecute);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    connect(actSelectFile, &QAction::triggered, this, &TfrmLogonSSH::actSelectFileExecute);
    // Nothing is connected to the button box's own accepted signal: saving goes through actOK and
    // therefore through CheckInput.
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
    // An empty port shows as 22, the standard SSH port; unless edited, a save in detail mode then
    // stores that 22.
    txtSSHPort->setText(Setting.SSHPort.isEmpty() ? QStringLiteral("22") : Setting.SSHPort);
    txtPrivateKey->setText(Setting.PrivateKey);
    txtWaitHost->setText(Setting.WaitHost);
    txtWaitPort->setText(Setting.WaitPort);
    QString command = Setting.Command;
    // The editor works with bare line feeds; StoreSettings turns them back, so "a\r\nb" is shown
    // as two lines and saved as "a\r\nb" again.
    command.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    txtCommand->setPlainText(command);
    // Has to follow the setChecked calls, because the enabled states are computed from them.
    ModeChange(chkUseSSH);
}

// Sender tells which control was used: the check box switches both mode buttons on or off, a mode
// button clears its counterpart, and the field states are then worked out afresh in each case.
// Fields are disabled without being cleared, so text survives a switch to the other mode and back.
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
    // With the tunnel off, rdoDetail may still be checked but is disabled, so d is false and the
    // fields go grey.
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

// Unlike ModeChange this also empties the wait host once it is disabled: going from remote to
// local and back leaves the field blank.
void TfrmLogonSSH::TypeChange()
{
    const bool d = rdoDetail->isEnabled() && rdoDetail->isChecked();
    txtWaitHost->setEnabled(d && rdoRemote->isChecked());
    if (!txtWaitHost->isEnabled())
        txtWaitHost->clear();
}

// Returns false in every case so that CheckInput can warn and fail in one statement.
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
        // Enabled means remote forwarding here, the one type that needs a wait host.
        if (txtWaitHost->isEnabled() && txtWaitHost->text().isEmpty())
            return Warn(txtWaitHost, QStringLiteral("待受ホストを入力してください。"));
        if (txtWaitPort->text().isEmpty())
            return Warn(txtWaitPort, QStringLiteral("待受ポートを入力してください。"));
        if (!IsPortText(txtWaitPort->text()))
            return Warn(txtWaitPort, QStringLiteral("待受ポートには1～65535の整数を入力してください。"));
    } else if (txtCommand->toPlainText().trimmed().isEmpty()) {
        // A command of nothing but spaces and line breaks counts as empty.
        return Warn(txtCommand, QStringLiteral("SSHコマンドを入力してください。"));
    }
    return true;
}

TvlSSHSetting TfrmLogonSSH::StoreSettings() const
{
    // Starts from the loaded record, so the other mode's fields keep what was loaded, not what was
    // typed into them: in direct mode an edited host is dropped.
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
    // QFileInfo gives an empty file name for a path ending in a slash; "/home/keys/" becomes
    // "/home/keys", so the dialog starts in "/home" with "keys" as the name to select. The field
    // keeps the shortened path even after a cancel.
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
