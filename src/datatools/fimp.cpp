#include "datatools/fimp.h"

#include "core/clientoptionfile.h"
#include "core/exporthook.h"
#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/programconfirm.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "datatools/dumpcommand.h"
#include "datatools/importcommand.h"
#include "datatools/toolwindowbar.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "ui/connectioncombo.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A client run with --force over a large file can write a log of any size; the page shows its
// beginning.
constexpr qint64 C_LogPageBytes = 8 * 1024 * 1024;

QString Caption(IConnectionWindow* Form)
{
    return QStringLiteral("インポート - ") + ConnectionEntryText(Form);
}

QString TempLogFile()
{
    return G_sDocumentDir + QStringLiteral("IMP_TEMP.LOG");
}

}  // namespace

void TfrmImp::Register()
{
    G_ShowImportWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmImp* TfrmImp::ShowWindow(IConnectionWindow* AOwner)
{
    if (!AOwner)
        return nullptr;
    if (MainWindow())
        if (QWidget* open = MainWindow()->FindWindow(staticMetaObject, Caption(AOwner), true))
            return qobject_cast<TfrmImp*>(open);
    auto* w = new TfrmImp(AOwner);
    if (QWidget* frame = w->FrameWidget())
        frame->show();
    w->show();
    return w;
}

TfrmImp::TfrmImp(IConnectionWindow* AOwner) : TvlForm(AOwner->Widget())
{
    setObjectName(QStringLiteral("frmImp"));
    BuildControls();
    AddToolWindowFrame(this, QSize(640, 440));
    CreateTaskButton();
    UpdateTaskIcon(9);
    UpdateCaption();
    LoadEntries();
    FillConnectionCombo(*this, cmbDBName);
}

void TfrmImp::UpdateCaption()
{
    if (!OwnerForm())
        return;
    setWindowTitle(Caption(OwnerForm()));
    SetTaskCaption(ConnectionEntryText(OwnerForm()));
    const QString database = OwnerForm()->dbsMain().params().database;
    lblTarget->setText(
        (database.isEmpty() ? QStringLiteral("※取り込み先: 接続にデータベースの指定がないため、ファイル内の USE 文で決まります。")
                            : QStringLiteral("※取り込み先: 接続のデータベース「%1」。ファイル内に USE 文があれば、その"
                                             "データベースに取り込まれます。")
                                  .arg(database)));
}

// ---- controls

void TfrmImp::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TToolWindowBar bar = AddToolWindowBar(
        this, layout, [this] { btnExecClick(); }, [this] { cmbDBNameChange(); }, [this] { FrameWidget()->close(); });
    btnExec = bar.Exec;
    btnExit = bar.Exit;
    cmbDBName = bar.DBName;

    pagImp = new QTabWidget(this);
    pagImp->setObjectName(QStringLiteral("pagImp"));
    pagImp->addTab(BuildOptionPage(), QStringLiteral("オプション"));
    tabLog = new QWidget(pagImp);
    tabLog->setObjectName(QStringLiteral("tabLog"));
    auto* logLayout = new QVBoxLayout(tabLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    txtLog = new TvlMemo(tabLog);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    logLayout->addWidget(txtLog);
    pagImp->addTab(tabLog, QStringLiteral("結果ログ"));
    layout->addWidget(pagImp, 1);
}

QWidget* TfrmImp::BuildOptionPage()
{
    tabOption = new QWidget(this);
    tabOption->setObjectName(QStringLiteral("tabOption"));
    auto* page = new QVBoxLayout(tabOption);
    const auto fileRow = [this](const QString& Label, TvlStrEdit*& Edit, const char* EditName, QPushButton** Picker,
                                const char* PickerName, void (TfrmImp::*Click)()) {
        auto* row = new QHBoxLayout;
        if (!Label.isEmpty())
            row->addWidget(new QLabel(Label, tabOption));
        Edit = new TvlStrEdit(tabOption);
        Edit->setObjectName(QLatin1String(EditName));
        row->addWidget(Edit, 1);
        auto* button = new QPushButton(QStringLiteral("..."), tabOption);
        button->setObjectName(QLatin1String(PickerName));
        connect(button, &QPushButton::clicked, this, [this, Click] { (this->*Click)(); });
        row->addWidget(button);
        if (Picker)
            *Picker = button;
        return row;
    };

    page->addLayout(fileRow(QStringLiteral("使用ツール"), txtImpPgm, "txtImpPgm", nullptr, "btnImpPgm", &TfrmImp::btnImpPgmClick));
    page->addWidget(new QLabel(QStringLiteral("※使用ツールには MySQL Client (mariadb または mysql) を設定してください。"), tabOption));
    page->addLayout(fileRow(QStringLiteral("ファイル名"), txtImpFile, "txtImpFile", nullptr, "btnImpFile", &TfrmImp::btnImpFileClick));
    // The client starts in the connection's database, and a USE in the file moves it: an export
    // of whole databases names them, so it goes back where it came from, whatever is chosen here.
    lblTarget = new QLabel(tabOption);
    lblTarget->setObjectName(QStringLiteral("lblTarget"));
    lblTarget->setWordWrap(true);
    page->addWidget(lblTarget);

    auto* userRow = new QHBoxLayout;
    rdoUser = new TvlRadioGroup(QStringLiteral(" 接続ユーザー"),
                                {QStringLiteral("現行ユーザーを使用"), QStringLiteral("ユーザーを指定"),
                                 QStringLiteral(".cnfファイルを指定")},
                                1, tabOption);
    rdoUser->setObjectName(QStringLiteral("rdoUser"));
    connect(rdoUser, &TvlRadioGroup::Clicked, this, [this] { rdoUserClick(); });
    userRow->addWidget(rdoUser);
    auto* entries = new QGridLayout;
    lblUser = new QLabel(QStringLiteral("(ユーザー)"), tabOption);
    txtUser = new TvlStrEdit(tabOption);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    lblPass = new QLabel(QStringLiteral("(パスワード)"), tabOption);
    txtPass = new TvlStrEdit(tabOption);
    txtPass->setObjectName(QStringLiteral("txtPass"));
    txtPass->setEchoMode(QLineEdit::Password);
    lblCnfFile = new QLabel(QStringLiteral("(.cnfファイル)"), tabOption);
    entries->addWidget(lblUser, 0, 0);
    entries->addWidget(txtUser, 0, 1);
    entries->addWidget(lblPass, 1, 0);
    entries->addWidget(txtPass, 1, 1);
    entries->addWidget(lblCnfFile, 2, 0);
    entries->addLayout(fileRow(QString(), txtCnfFile, "txtCnfFile", &btnCnfFile, "btnCnfFile", &TfrmImp::btnCnfFileClick), 2, 1);
    userRow->addLayout(entries, 1);
    page->addLayout(userRow);

    chkSkipError = new TvlCheckBox(QStringLiteral("エラーを無視する"), tabOption);
    chkSkipError->setObjectName(QStringLiteral("chkSkipError"));
    page->addWidget(chkSkipError);
    chkSaveErrorLog = new TvlCheckBox(QStringLiteral("エラーログの保持"), tabOption);
    chkSaveErrorLog->setObjectName(QStringLiteral("chkSaveErrorLog"));
    page->addWidget(chkSaveErrorLog);
    page->addLayout(fileRow(QString(), txtErrorLogFile, "txtErrorLogFile", &btnErrorLogFile, "btnErrorLogFile",
                            &TfrmImp::btnErrorLogFileClick));
    for (TvlCheckBox* c : {chkSkipError, chkSaveErrorLog})
        connect(c, &QCheckBox::toggled, this, [this] { chkSaveErrorLogClick(); });
    page->addStretch(1);
    return tabOption;
}

// ---- opening

void TfrmImp::LoadEntries()
{
    LoadOptionSecrets();
    const TImpOption& o = G_ImpOption;
    txtImpFile->setText(o.ImpFile);
    rdoUser->SetItemIndex(o.Connect);
    if (o.Connect == 1) {
        txtUser->setText(o.User);
        txtPass->setText(o.Pass);
    } else if (o.Connect == 2) {
        txtCnfFile->setText(o.CnfFile);
        FSettingsCnfFile = o.CnfFile;
    }
    rdoUserClick();
    txtImpPgm->setText(o.ImpPgm);
    chkSkipError->setChecked(o.SkipError);
    chkSaveErrorLog->setChecked(o.SaveErrorLog);
    txtErrorLogFile->setText(o.ErrorLogFile);
    chkSaveErrorLogClick();
    GetProgramPath();
}

void TfrmImp::GetProgramPath()
{
    GetMySQLInstallDir(OwnerForm() ? OwnerForm()->DBVer() : 0);
    if (QFileInfo(txtImpPgm->text()).isFile() || G_sMySQLInstallDir.isEmpty())
        return;
    for (const char* name : {"mariadb", "mysql"}) {
        const QFileInfo tool(G_sMySQLInstallDir + QLatin1String(name));
        if (tool.isFile() && tool.isExecutable()) {
            // Found by the program on this user's PATH, not brought by a settings file.
            txtImpPgm->setText(tool.filePath());
            RememberConfirmedProgram(tool.filePath());
            return;
        }
    }
}

void TfrmImp::cmbDBNameChange()
{
    if (!SwitchToComboConnection(*this, cmbDBName))
        return;
    UpdateCaption();
}

void TfrmImp::DBChange(QObject*)
{
    if (FillConnectionCombo(*this, cmbDBName) < 0 || !OwnerForm())
        FrameWidget()->close();
}

void TfrmImp::FormCloseQuery(bool& CanClose)
{
    // The client's report comes into this window when it ends.
    if (FRunning)
        CanClose = false;
}

void TfrmImp::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("IMP"));
}

void TfrmImp::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("IMP"));
}

// ---- handlers

void TfrmImp::rdoUserClick()
{
    const bool named = rdoUser->ItemIndex() == 1;
    const bool cnf = rdoUser->ItemIndex() == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{txtUser, txtPass, lblUser, lblPass})
        w->setEnabled(named);
    for (QWidget* w : std::initializer_list<QWidget*>{txtCnfFile, lblCnfFile, btnCnfFile})
        w->setEnabled(cnf);
}

void TfrmImp::chkSaveErrorLogClick()
{
    txtErrorLogFile->setEnabled(chkSaveErrorLog->isChecked());
    btnErrorLogFile->setEnabled(chkSaveErrorLog->isChecked());
}

void TfrmImp::btnImpFileClick()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("インポートするファイルの選択"), txtImpFile->text(),
                                                      QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*)"));
    if (!name.isEmpty())
        txtImpFile->setText(name);
}

void TfrmImp::btnCnfFileClick()
{
    const QString start = txtCnfFile->text().isEmpty() ? QDir::home().filePath(QStringLiteral(".my.cnf")) : txtCnfFile->text();
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral(".cnfファイルの選択"), start,
                                                      QStringLiteral(".cnfファイル(*.cnf);;すべてのファイル(*)"));
    if (!name.isEmpty())
        txtCnfFile->setText(name);
}

void TfrmImp::btnErrorLogFileClick()
{
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("エラーログ保存先"), txtErrorLogFile->text(),
                                                QStringLiteral("ログファイル(*.LOG);;すべてのファイル(*)"));
    if (name.isEmpty())
        return;
    if (!HasKnownFileExtension(name))
        name += QStringLiteral(".LOG");
    txtErrorLogFile->setText(name);
}

void TfrmImp::btnImpPgmClick()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("使用ツールの選択"), txtImpPgm->text(),
                                                      QStringLiteral("すべてのファイル(*)"));
    if (!name.isEmpty()) {
        txtImpPgm->setText(name);
        RememberConfirmedProgram(name);
    }
}

// ---- the run

void TfrmImp::Fail(QWidget* Focus, const QString& Message)
{
    MsgBox(Message, MB_ICONWARNING);
    pagImp->setCurrentWidget(tabOption);
    Focus->setFocus();
}

void TfrmImp::btnExecClick()
{
    if (FRunning)
        return;
    const bool named = rdoUser->ItemIndex() == 1;
    const bool cnf = rdoUser->ItemIndex() == 2;
    if (txtImpFile->text().trimmed().isEmpty())
        return Fail(txtImpFile, QStringLiteral("入力ファイル名を入力して下さい。"));
    if (named && txtUser->text().isEmpty())
        return Fail(txtUser, QStringLiteral("ユーザーを入力して下さい。"));
    if (named && txtPass->text().isEmpty())
        return Fail(txtPass, QStringLiteral("パスワードを入力して下さい。"));
    if (cnf && txtCnfFile->text().isEmpty())
        return Fail(txtCnfFile, QStringLiteral("cnfファイルを指定して下さい。"));
    if (chkSaveErrorLog->isChecked() && txtErrorLogFile->text().isEmpty())
        return Fail(txtErrorLogFile, QStringLiteral("ログ出力ファイルを入力して下さい。"));
    if (txtImpPgm->text().trimmed().isEmpty())
        return Fail(txtImpPgm, QStringLiteral("使用ツールを指定してください。"));
    if (!QFileInfo(txtImpPgm->text().trimmed()).isFile())
        return Fail(txtImpPgm, QStringLiteral("使用ツールで指定されたパスが見つかりません。"));
    if (!ConfirmProgramBeforeRun(txtImpPgm->text().trimmed()))
        return;
    // The files the run writes (the client's input is only read): named before it starts, as
    // the settings may have pointed them at a file of the user's.
    QStringList written;
    if (chkSaveErrorLog->isChecked())
        written << txtErrorLogFile->text();
    const QFileInfo input(txtImpFile->text());
    if (input.exists() && !input.isFile())
        return Fail(txtImpFile, QStringLiteral("入力ファイルが通常のファイルではありません。"));
    // The option file is judged as the client reads it, whole, with what it includes; one the
    // user picked or typed here is theirs, one from the settings is asked for.
    if (cnf && !ConfirmOptionFileBeforeRun(txtCnfFile->text(), txtImpPgm->text().trimmed(), written,
                                           txtCnfFile->text() == FSettingsCnfFile)) {
        txtCnfFile->setFocus();
        return;
    }
    const QString start = written.isEmpty()
                              ? QStringLiteral("インポートを開始します。よろしいですか？")
                              : QStringLiteral("インポートを開始します。次のファイルに書き込みます。\r\n%1\r\nよろしいですか？")
                                    .arg(written.join(QStringLiteral("\r\n")));
    if (MsgBox(start, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    LoadOptionSecrets();
    TImpOption& o = G_ImpOption;
    o.ImpFile = txtImpFile->text();
    o.Connect = rdoUser->ItemIndex();
    o.User = txtUser->text();
    o.Pass = txtPass->text();
    o.CnfFile = txtCnfFile->text();
    o.SkipError = chkSkipError->isChecked();
    o.SaveErrorLog = chkSaveErrorLog->isChecked();
    o.ErrorLogFile = txtErrorLogFile->text();
    o.ImpPgm = txtImpPgm->text().trimmed();
    ExecImport();
}

void TfrmImp::ExecImport()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    const db::ConnectParams& params = owner->dbsMain().params();
    const int connect = rdoUser->ItemIndex();
    TImportRequest request;
    request.Server = DumpServerOf(params);
    // The client reads the system's option files as well, whose socket would win over the one
    // the connection's library took from MYSQL_UNIX_PORT: it is named.
    const bool local = params.host.isEmpty() || params.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (local && request.Server.Socket.isEmpty())
        request.Server.Socket = qEnvironmentVariable("MYSQL_UNIX_PORT");
    request.Database = params.database;
    request.Charset = params.characterSet;
    request.Force = chkSkipError->isChecked();
    if (connect == 2) {
        request.CnfFile = txtCnfFile->text();
    } else {
        request.OptionFile = WriteClientOptionFile(connect == 1 ? txtUser->text() : params.user,
                                                   connect == 1 ? txtPass->text().trimmed() : params.password);
    }
    const bool keepLog = chkSaveErrorLog->isChecked();
    const QString logFile = keepLog ? txtErrorLogFile->text() : TempLogFile();
    const QString program = txtImpPgm->text().trimmed();
    const QStringList arguments = BuildImportArguments(request);
    const QString command = ShellQuotedCommand(program, arguments) + QStringLiteral(" < ")
                            + ShellQuotedCommand(txtImpFile->text(), {}) + QStringLiteral(" > ")
                            + ShellQuotedCommand(logFile, {}) + QStringLiteral(" 2>&1");
    txtLog->clear();
    txtLog->setText(command);

    TImportResult result;
    btnExec->setEnabled(false);
    FRunning = true;
    try {
        result = RunImportClient(program, arguments, txtImpFile->text(), logFile);
    } catch (...) {
        FRunning = false;
        btnExec->setEnabled(true);
        RemoveClientOptionFile(request.OptionFile);
        throw;
    }
    FRunning = false;
    btnExec->setEnabled(true);
    RemoveClientOptionFile(request.OptionFile);

    QString failure;
    if (!result.Started)
        failure = result.Error;
    else if (result.Crashed)
        failure = program + QStringLiteral(" が異常終了しました。");
    else if (result.ExitCode != 0)
        failure = QStringLiteral("終了コード: %1").arg(result.ExitCode);
    // A client that never started wrote nothing: a kept log still holds the run before.
    ShowLog(command, result.Started ? logFile : QString(), failure);
    if (!keepLog)
        QFile::remove(logFile);
}

void TfrmImp::ShowLog(const QString& Command, const QString& LogFile, const QString& Failure)
{
    QString log;
    QFile file(LogFile);
    if (file.open(QIODevice::ReadOnly))
        log = QString::fromUtf8(file.read(C_LogPageBytes));
    QString text = Command;
    if (!log.trimmed().isEmpty())
        text += u'\n' + log;
    if (!Failure.isEmpty())
        text += u'\n' + Failure;
    txtLog->setText(text);
    if (log.trimmed().isEmpty() && Failure.isEmpty()) {
        MsgBox(QStringLiteral("インポートが完了しました。"), MB_ICONINFORMATION);
        return;
    }
    pagImp->setCurrentWidget(tabLog);
    MsgBox(QStringLiteral("インポート時に警告またはエラーが発生しました。\n結果ログを確認してください。"), MB_ICONINFORMATION);
}
