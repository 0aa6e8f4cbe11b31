/*
 * Lets the user set up or change the source a replication channel reads from. LoadCurrentSettings
 * fills the controls from the server's replication status or falls back to new mode, OnChange
 * keeps the enabled state of the radio buttons in step with the check boxes, and the OK button
 * turns the controls into a TChangeSourceInput, checks its numbers, builds the script, previews it
 * and runs it. FIsNew decides whether stopping the present replication can be chosen, and
 * Flavour() decides which options the server offers. Text that goes into SQL passes through
 * Literal(), which quotes it for the owner's session.
 */
#include "monitor/fchangesource.h"

#include "admin/dblistsql.h"
#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "core/imainwindow.h"
#include "core/vlmsg.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void TfrmChangeSource::ShowWindow(TfrmObject* AOwner, const TvlReplicationWords& AReplicationWords,
                                  const QString& AChannelName, bool AIsNew)
{
    // The settings are loaded before exec(), so a message about a missing channel or a failed read
    // comes up before the dialog is seen. The dialog lives on the stack and is gone, with the
    // password typed into it, when this returns.
    IMainWindow* main = MainWindow();
    TfrmChangeSource dialog(AOwner, AReplicationWords, AChannelName, AIsNew, main ? main->Widget() : nullptr);
    dialog.LoadCurrentSettings();
    dialog.exec();
}

TfrmChangeSource::TfrmChangeSource(TfrmObject* AOwner, const TvlReplicationWords& AReplicationWords,
                                   const QString& AChannelName, bool AIsNew, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ReplicationWords(AReplicationWords), ChannelName(AChannelName), FIsNew(AIsNew), OwnerForm(AOwner)
{
    setObjectName(QStringLiteral("frmChangeSource"));
    setWindowTitle(QStringLiteral("レプリケーション接続設定"));
    BuildUi();
    ApplyControlOptions(txtOptions);
    // Free options are offered on a plain server outside OCI only. Input() looks at the enabled
    // state of the memo, so disabling it here also keeps its text out of the script.
    const bool options = Flavour() == TReplicationFlavour::Plain && !(OwnerForm && OwnerForm->IsOCICloud());
    txtOptions->setEnabled(options);
    if (!options)
        txtOptions->setPaper(QColor(0xC0, 0xC0, 0xC0));
    // Setting a check box from code does not emit clicked, so OnChange has to be called by hand
    // here and after loading.
    OnChange();
}

void TfrmChangeSource::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one captioned row; row is captured by reference, so the calls stand in the order seen
    // on screen.
    const auto add = [&](const QString& Caption, QWidget* Control) {
        grid->addWidget(new QLabel(Caption, this), row, 0);
        grid->addWidget(Control, row, 1);
        ++row;
    };
    VL_NAMED(txtChannel, new TvlStrEdit(this));
    add(QStringLiteral("チャネル名"), txtChannel);
    VL_NAMED(txtSourceHost, new TvlStrEdit(this));
    add(QStringLiteral("ソースホスト"), txtSourceHost);
    VL_NAMED(txtSourcePort, new TvlNumEdit(this));
    // Five digits are enough for the highest port, 65535.
    txtSourcePort->setMaxLength(5);
    txtSourcePort->setText(QStringLiteral("3306"));
    add(QStringLiteral("ポート"), txtSourcePort);
    VL_NAMED(txtSourceUser, new TvlStrEdit(this));
    add(QStringLiteral("ソースユーザ"), txtSourceUser);
    VL_NAMED(txtSourcePassword, new TvlStrEdit(this));
    txtSourcePassword->setEchoMode(QLineEdit::Password);
    txtSourcePassword->setStyleSheet(QStringLiteral("lineedit-password-character: 9679"));
    add(QStringLiteral("パスワード"), txtSourcePassword);
    VL_NAMED(txtSourceLogFile, new TvlStrEdit(this));
    add(QStringLiteral("ソースログファイル名"), txtSourceLogFile);
    VL_NAMED(txtSourceLogPos, new TvlNumEdit(this));
    add(QStringLiteral("位置"), txtSourceLogPos);
    VL_NAMED(chkSourceSsl, new TvlCheckBox(QStringLiteral("SSL"), this));
    grid->addWidget(chkSourceSsl, row++, 1);
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);

    root->addWidget(new QLabel(QStringLiteral("その他オプション：上記以外のオプションは以下にカンマ区切りで指定可能です。"), this));
    VL_NAMED(txtOptions, new TvlMemo(this));
    txtOptions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOptions->setWrapMode(QsciScintilla::WrapNone);
    txtOptions->setMinimumHeight(120);
    root->addWidget(txtOptions, 1);

    // Builds one thread choice and hands its three buttons back through the reference parameters.
    // The buttons share the box as parent, which makes them exclusive among themselves but
    // independent of the other group. "All" is preselected, so one button of each group is checked
    // from the start.
    const auto group = [this](const char* Name, QRadioButton*& All, QRadioButton*& IO, QRadioButton*& SQL) {
        auto* box = Named(new QGroupBox(this), Name);
        auto* line = new QHBoxLayout(box);
        All = new QRadioButton(QStringLiteral("すべて"), box);
        IO = new QRadioButton(QStringLiteral("I/Oスレッドのみ"), box);
        SQL = new QRadioButton(QStringLiteral("SQLスレッドのみ"), box);
        for (QRadioButton* b : {All, IO, SQL})
            line->addWidget(b);
        line->addStretch(1);
        All->setChecked(true);
        return box;
    };
    VL_NAMED(chkStopReplica, new TvlCheckBox(QStringLiteral("登録前に現行のレプリケーションを停止する"), this));
    root->addWidget(chkStopReplica);
    grpStop = group("grpStop", rdoStopAll, rdoStopIOThread, rdoStopSQLThread);
    rdoStopAll->setObjectName(QStringLiteral("rdoStopAll"));
    rdoStopIOThread->setObjectName(QStringLiteral("rdoStopIOThread"));
    rdoStopSQLThread->setObjectName(QStringLiteral("rdoStopSQLThread"));
    root->addWidget(grpStop);
    VL_NAMED(chkStartReplica, new TvlCheckBox(QStringLiteral("登録後、レプリケーションを開始する"), this));
    root->addWidget(chkStartReplica);
    grpStart = group("grpStart", rdoStartAll, rdoStartIOThread, rdoStartSQLThread);
    rdoStartAll->setObjectName(QStringLiteral("rdoStartAll"));
    rdoStartIOThread->setObjectName(QStringLiteral("rdoStartIOThread"));
    rdoStartSQLThread->setObjectName(QStringLiteral("rdoStartSQLThread"));
    root->addWidget(grpStart);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    VL_NAMED(btnOK, new QPushButton(QStringLiteral("登録"), this));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    // Without this, Enter in one of the edits would press a button of the dialog and could start
    // the registration by accident.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    resize(520, 600);

    for (TvlCheckBox* box : {chkSourceSsl, chkStopReplica, chkStartReplica})
        connect(box, &QCheckBox::clicked, this, [this] { OnChange(); });
    // btnOKClick can throw while the script is built or run, and an exception must not leave a
    // slot into Qt's event loop.
    connect(btnOK, &QPushButton::clicked, this, [this] { CatchAndShow([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Aurora is asked first, so a server that answers yes to both questions counts as Aurora. Without
// an owner the result is Plain.
TReplicationFlavour TfrmChangeSource::Flavour() const
{
    if (OwnerForm && OwnerForm->IsAurora())
        return TReplicationFlavour::Aurora;
    if (OwnerForm && OwnerForm->IsRDS())
        return TReplicationFlavour::RDS;
    return TReplicationFlavour::Plain;
}

// Needs an owner: the literal is made for its main session. LoadCurrentSettings and btnOKClick
// test OwnerForm before they get here.
QString TfrmChangeSource::Literal(const QString& Text) const
{
    return SessionStringLiteral(OwnerForm->dbsMain(), Text);
}

void TfrmChangeSource::OnChange()
{
    const bool stop = chkStopReplica->isChecked();
    for (QRadioButton* b : {rdoStopAll, rdoStopIOThread, rdoStopSQLThread})
        b->setEnabled(stop);
    const bool start = chkStartReplica->isChecked();
    rdoStartAll->setEnabled(start);
    rdoStartIOThread->setEnabled(start);
    // On RDS and Aurora the SQL thread cannot be started alone. As the button is never enabled
    // there, the choice stays on one of the other two.
    rdoStartSQLThread->setEnabled(start && Flavour() == TReplicationFlavour::Plain);
}

void TfrmChangeSource::LoadCurrentSettings()
{
    if (!FIsNew && OwnerForm) {
        try {
            db::DataSet& data = OwnerForm->OpenSQL(ChangeSourceStatusSQL(ReplicationWords, Literal(ChannelName)));
            data.fetchAll();
            if (data.isEmpty()) {
                MsgBox(QStringLiteral("定義情報が見つかりませんでした。新規作成モードで画面を開きます。"), MB_ICONWARNING);
                FIsNew = true;
            } else {
                // The row is keyed by lower-case column name, since the spelling differs between
                // servers. NULL columns are left out, so they look the same as columns the server
                // does not have.
                TReplicationStatusRow row;
                for (int f = 0; f < data.fieldCount(); ++f)
                    if (!data.isNull(0, f))
                        row.insert(data.field(f).name.toLower(), data.value(0, f).toString());
                // The status columns are named after the server's own word: with "Source" the host
                // is read from Source_Host and the position from Read_Source_Log_Pos, with
                // "Master" from Master_Host and Read_Master_Log_Pos. The password is not read
                // back, so its edit stays empty.
                const QString& source = ReplicationWords.MasterSource;
                const auto value = [&row](const QString& Column) { return ReplicationStatusValue(row, Column); };
                // MariaDB's status of one connection does not name it.
                txtChannel->setText(row.contains(QStringLiteral("channel_name")) ? value(QStringLiteral("Channel_Name"))
                                                                                 : ChannelName);
                txtSourceHost->setText(value(source + QStringLiteral("_Host")));
                txtSourcePort->setText(value(source + QStringLiteral("_Port")));
                txtSourceUser->setText(value(source + QStringLiteral("_User")));
                txtSourceLogFile->setText(value(source + QStringLiteral("_Log_File")));
                txtSourceLogPos->setText(value(QStringLiteral("Read_") + source + QStringLiteral("_Log_Pos")));
                chkSourceSsl->setChecked(value(source + QStringLiteral("_SSL_Allowed")).trimmed().compare(
                                             QLatin1String("yes"), Qt::CaseInsensitive)
                                         == 0);
                if (Flavour() == TReplicationFlavour::Plain)
                    txtOptions->setText(ChangeSourceOptionLines(OwnerForm->DBVer(), row,
                                                                [this](const QString& T) { return Literal(T); })
                                            .join(QLatin1Char('\n')));
            }
        } catch (const std::exception& e) {
            MsgBox(QString::fromUtf8(e.what()), MB_ICONWARNING);
            // A failed read is handled like a channel that was not found: the dialog stays usable,
            // in new mode.
            FIsNew = true;
        }
    }
    // A new channel has nothing to stop. The box is unchecked as well as disabled, so that
    // OnChange greys the stop buttons too.
    chkStopReplica->setEnabled(!FIsNew);
    if (FIsNew)
        chkStopReplica->setChecked(false);
    OnChange();
}

// The thread numbers are 0 for all, 1 for the I/O thread and 2 for the SQL thread. Port and
// position are trimmed because they are checked as integers later; the other texts are passed on
// as typed, blanks included.
TChangeSourceInput TfrmChangeSource::Input() const
{
    TChangeSourceInput in;
    in.Channel = txtChannel->text();
    in.Host = txtSourceHost->text();
    in.Port = txtSourcePort->text().trimmed();
    in.User = txtSourceUser->text();
    in.Password = txtSourcePassword->text();
    in.LogFile = txtSourceLogFile->text();
    in.LogPos = txtSourceLogPos->text().trimmed();
    in.Ssl = chkSourceSsl->isChecked();
    in.Options = txtOptions->isEnabled() ? txtOptions->text() : QString();
    in.Stop = chkStopReplica->isEnabled() && chkStopReplica->isChecked();
    in.StopThread = rdoStopIOThread->isChecked() ? 1 : rdoStopSQLThread->isChecked() ? 2 : 0;
    in.Start = chkStartReplica->isChecked();
    in.StartThread = rdoStartIOThread->isChecked() ? 1 : rdoStartSQLThread->isChecked() ? 2 : 0;
    return in;
}

QStringList TfrmChangeSource::BuildScript() const
{
    return ChangeSourceScript(ReplicationWords, OwnerForm ? OwnerForm->DBVer() : 0, Flavour(), Input(),
                              [this](const QString& T) { return Literal(T); });
}

void TfrmChangeSource::btnOKClick()
{
    if (!OwnerForm)
        return;
    const TChangeSourceInput input = Input();
    // ChangeSourceNumberProblem answers with the caption of the field at fault, empty when both
    // are fine. The caption also picks the edit to focus, so the text compared below must stay the
    // same as the one it returns.
    if (const QString box = ChangeSourceNumberProblem(input, Flavour()); !box.isEmpty()) {
        MsgBox(QStringLiteral("「") + box + QStringLiteral("」には整数を入力して下さい。"), MB_ICONWARNING);
        (box == QStringLiteral("ポート") ? txtSourcePort : txtSourceLogPos)->setFocus();
        return;
    }
    const QStringList script = BuildScript();
    // The script holds the password as a quoted literal, so that form, not the typed text, is what
    // has to be found and masked.
    const QString password = input.Password.isEmpty() ? QString() : Literal(input.Password);
    // Used by the preview and by the execution window alike, so both show the masked copy while
    // the statements that run stay complete. The password is captured by value, as the callback is
    // handed to other windows.
    const auto display = [password](const QString& Text) { return ChangeSourceDisplayCopy(Text, password); };
    // Leaving the preview without agreeing runs nothing and returns to the dialog with its input
    // kept.
    if (!TfrmDDLPreview::ShowWindow(script, QString(), QStringLiteral("レプリケーション接続設定"), display))
        return;
    const bool managed = Flavour() != TReplicationFlavour::Plain;
    TfrmDDLExec::ShowWindow(OwnerForm, script, managed, false, display);
    TfrmDDLExec::WaitProc();
}
