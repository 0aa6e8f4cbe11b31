/*
 * Saves the settings of an installed version to a .vldat file, or reads such a file into the
 * current version's settings, from one modal dialog with two tabs. A single action serves both
 * jobs: the current tab decides its caption, when it is enabled and whether it exports or imports.
 * Changes of tab, list selection or file name lead to UpdateActions, and the execute button
 * mirrors the action. An import goes through fixed stages: read and check the file, tell the user
 * what it would bring, ask, write, then reload the options.
 */
#include "mainwin/foptionmigration.h"

#include "core/imainwindow.h"
#include "core/settingsmigration.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"
#include "platform/settingstext.h"
#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <QAction>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kFilter = QStringLiteral("VL設定ファイル(*vldat)");
const QString kProductName = QStringLiteral("Velmora for MySQL ");
const QString kReadFailed = QStringLiteral("ファイルの読み取りに失敗しました。");
// Lowest version offered for export; FillVersionList counts down to it, inclusive.
constexpr int kFirstVersion = 24;

// The number of the version key this program uses ("VLM24": 24).
int CurrentVersion()
{
    // The third path element without its first three characters: "VLM24" leaves "24", so 24. If
    // the rest is not a number the result is 7, which is below kFirstVersion and so leaves the
    // version list empty.
    const QString name = platform::SettingsStore::splitPath(C_REG_ROOT).value(2);
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok ? n : 7;
}

QString VersionKeyPath(const QString& Digits)
{
    return QStringLiteral("\\Software\\Kestrine\\VLM") + Digits;
}

}  // namespace

// The order matters at the end: adding the first tab makes it current before any signal is
// connected, so pagOptionChange is called by hand once the widgets and connections exist. That
// call gives the action its caption, and through the changed signal the button, which is created
// without text.
TfrmOptionMigration::TfrmOptionMigration(QWidget* Owner) : TvlForm(Owner, Owner)
{
    setObjectName(QStringLiteral("frmOptionMigration"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("設定移行"));
    SetHelpContext(this, 53200);

    VL_NAMED(pagOption, new QTabWidget(this));

    VL_NAMED(tabOutput, new QWidget);
    auto* outLayout = new QVBoxLayout(tabOutput);
    outLayout->addWidget(new QLabel(QStringLiteral("設定値情報を出力します。"), tabOutput));
    auto* grpVersion = new QGroupBox(QStringLiteral("対象バージョン一覧"), tabOutput);
    auto* grpVersionLayout = new QVBoxLayout(grpVersion);
    VL_NAMED(lstInstalledVl, new QListWidget(grpVersion));
    grpVersionLayout->addWidget(lstInstalledVl);
    outLayout->addWidget(grpVersion, 1);
    pagOption->addTab(tabOutput, QStringLiteral("設定出力"));

    VL_NAMED(tabInput, new QWidget);
    auto* inLayout = new QVBoxLayout(tabInput);
    inLayout->addWidget(new QLabel(QStringLiteral("設定値ファイルを取り込みます。"), tabInput));
    VL_NAMED(chkContainsPath, new QCheckBox(QStringLiteral("パス・フォルダの情報を含める"), tabInput));
    VL_NAMED(chkContainsFont, new QCheckBox(QStringLiteral("フォント情報を含める"), tabInput));
    chkContainsFont->setToolTip(QStringLiteral("フォント情報を含めて取込を行います。取込先の環境にフォントファイルがない"
                                               "場合にエラーとなる可能性がございます。"));
    inLayout->addWidget(chkContainsPath);
    inLayout->addWidget(chkContainsFont);
    auto* grpFile = new QGroupBox(QStringLiteral("取込設定ファイルを選択"), tabInput);
    auto* grpFileLayout = new QHBoxLayout(grpFile);
    VL_NAMED(txtInputFile, new TvlStrEdit(grpFile));
    VL_NAMED(btnOpenFolder, new QPushButton(QStringLiteral("…"), grpFile));
    btnOpenFolder->setFixedWidth(28);
    grpFileLayout->addWidget(txtInputFile, 1);
    grpFileLayout->addWidget(btnOpenFolder);
    inLayout->addWidget(grpFile);
    inLayout->addStretch(1);
    pagOption->addTab(tabInput, QStringLiteral("設定取込"));

    VL_NAMED(actExec, new QAction(this));
    VL_NAMED(btnHelp, new QPushButton(QStringLiteral("ヘルプ"), this));
    VL_NAMED(btnExecute, new QPushButton(this));
    VL_NAMED(btnExit, new QPushButton(QStringLiteral("終了"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnExecute);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pagOption, 1);
    layout->addLayout(buttons);

    // The button shows the action's caption and state, as a bound button does.
    connect(actExec, &QAction::changed, btnExecute, [this] {
        btnExecute->setText(actExec->text());
        btnExecute->setEnabled(actExec->isEnabled());
    });
    connect(btnExecute, &QPushButton::clicked, actExec, &QAction::trigger);
    connect(actExec, &QAction::triggered, this, &TfrmOptionMigration::actExecExecute);
    connect(pagOption, &QTabWidget::currentChanged, this, &TfrmOptionMigration::pagOptionChange);
    connect(lstInstalledVl, &QListWidget::itemSelectionChanged, this, &TfrmOptionMigration::UpdateActions);
    connect(txtInputFile, &QLineEdit::textChanged, this, &TfrmOptionMigration::UpdateActions);
    connect(btnOpenFolder, &QPushButton::clicked, this, &TfrmOptionMigration::btnOpenFolderClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { HelpContext(53200); });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    resize(400, 300);
    setFixedSize(size());
    pagOptionChange();
}

// Runs the dialog from a stack object and blocks until it is closed. The result is false whatever
// the user did, so it says nothing about an export or import.
bool TfrmOptionMigration::ShowWindow()
{
    IMainWindow* main = MainWindow();
    TfrmOptionMigration frm(main ? main->Widget() : nullptr);
    frm.pagOption->setCurrentWidget(frm.tabOutput);
    // setCurrentWidget emits no currentChanged when that tab is already current, so the caption
    // and state are refreshed explicitly.
    frm.pagOptionChange();
    frm.FillVersionList();
    frm.ShowModal();
    return false;
}

void TfrmOptionMigration::ShowModal()
{
    // Qt applies a modality change only to a window that is not yet shown, so this has to precede
    // show().
    setWindowModality(Qt::ApplicationModal);
    PlaceFormOnDesktop(this, -1, -1);
    QEventLoop loop;
    FModalLoop = &loop;
    show();
    // A close during show() would call quit() before the loop runs, and exec() does not remember
    // an earlier quit. Entering the loop with the window already gone would leave nothing to end
    // it.
    if (isVisible())
        loop.exec();
    // The pointer refers to a local variable; clearing it keeps a later FormClose from touching a
    // destroyed loop.
    FModalLoop = nullptr;
}

void TfrmOptionMigration::FormClose(TCloseAction& Action)
{
    // The caller owns the window; closing only ends the modal loop.
    Action = caHide;
    if (FModalLoop)
        FModalLoop->quit();
}

// Lists the versions that have a registry key, newest first: with a current version of 26 it tries
// 26, 25 and 24. The number at the end of each entry matters, because ExportSettings reads the
// version back from that text.
void TfrmOptionMigration::FillVersionList()
{
    lstInstalledVl->clear();
    for (int n = CurrentVersion(); n >= kFirstVersion; --n) {
        if (G_Registry && G_Registry->KeyExists(VersionKeyPath(QString::number(n))))
            lstInstalledVl->addItem(kProductName + QString::number(n));
    }
    UpdateActions();
}

void TfrmOptionMigration::pagOptionChange()
{
    actExec->setText(pagOption->currentWidget() == tabOutput ? QStringLiteral("出力") : QStringLiteral("取込"));
    UpdateActions();
}

void TfrmOptionMigration::UpdateActions()
{
    // In a Qt list the current item can be unselected, for example after Ctrl+click, so both
    // conditions are tested.
    if (pagOption->currentWidget() == tabOutput)
        actExec->setEnabled(lstInstalledVl->currentItem() && lstInstalledVl->currentItem()->isSelected());
    else
        actExec->setEnabled(!txtInputFile->text().isEmpty());
}

// Works out the state afresh before acting. ExportSettings relies on this check, as it uses the
// current list item without testing it for null.
void TfrmOptionMigration::actExecExecute()
{
    UpdateActions();
    if (!actExec->isEnabled())
        return;
    if (pagOption->currentWidget() == tabOutput)
        ExportSettings();
    else
        ImportSettings();
}

void TfrmOptionMigration::btnOpenFolderClick()
{
    QFileDialog dialog(this, QStringLiteral("ファイル選択"));
    dialog.setObjectName(QStringLiteral("dlgOpen"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(kFilter);
    // Cancelling keeps the earlier file name. Setting a new one emits textChanged, which updates
    // the action.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        txtInputFile->setText(dialog.selectedFiles().first());
}

void TfrmOptionMigration::ExportSettings()
{
    const QString entry = lstInstalledVl->currentItem()->text();
    // Takes the first two adjacent digits of the entry, so an entry ending in "24" selects the
    // VLM24 key. This needs kProductName to stay free of digit pairs.
    const QString digits = QRegularExpression(QStringLiteral("[0-9][0-9]")).match(entry).captured(0);

    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"));
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kFilter);
    dialog.setDirectory(G_sDocumentDir);
    dialog.selectFile(entry + QStringLiteral(".vldat"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().first();
    // A name typed as "backup" is saved as "backup.vldat".
    if (!fileName.endsWith(QStringLiteral(".vldat")))
        fileName += QStringLiteral(".vldat");

    const QByteArray data =
        EncodeSettingsFile(SettingsExportLines(G_Registry->Store(), VersionKeyPath(digits)));
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing or committing fails, an existing file of that name keeps its old content.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        MsgBox(QStringLiteral("ファイルの書き込みに失敗しました。") + QStringLiteral("\r\n") + file.errorString(),
               MB_ICONERROR | MB_OK);
        return;
    }
    MsgBox(QStringLiteral("出力が完了しました。"), MB_ICONINFORMATION | MB_OK);
}

// Nothing is written to the store until the user has answered Yes. The file is first turned into a
// separate tree, and the messages are built from that tree and the saved settings.
void TfrmOptionMigration::ImportSettings()
{
    QFile file(txtInputFile->text());
    QStringList lines;
    platform::SettingsKey tree;
    QString why;
    bool beyondLimits = false;
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened) {
        why = platform::SettingsLimits::sizeProblem(file.size());
        beyondLimits = !why.isEmpty();
    }
    // The order of these tests matters: the size is checked before readAll(), so an oversized file
    // is never loaded into memory. ReadSettingsImport can also report a limit, through the same
    // flag and text.
    if (!opened || beyondLimits || !DecodeSettingsFile(file.readAll(), lines) ||
        !ReadSettingsImport(lines, chkContainsPath->isChecked(), chkContainsFont->isChecked(), tree, &why,
                            &beyondLimits)) {
        // The text is empty when the file could not be opened or decoded, so those cases show the
        // general message without a log entry.
        if (!why.isEmpty())
            qWarning("settings file %s refused: %s", qPrintable(file.fileName()), qPrintable(why));
        // A file beyond the limits says which one: the user can do nothing about a broken one.
        MsgBox(beyondLimits ? kReadFailed + QStringLiteral("\r\n") + why : kReadFailed, MB_ICONERROR | MB_OK);
        return;
    }
    // Everything needed is now in the tree, so the file is not held open while the questions are
    // on screen.
    file.close();

    // Commands the program would run at a logon: the user sees them now, and each is asked
    // for again before it first runs.
    QString commands;
    // Line breaks inside a command become spaces, so that "a\r\nb" shows as the single line "a b"
    // and is not taken for two commands.
    for (const QString& command : ImportedSSHCommands(tree))
        commands += QStringLiteral("\r\n") + QString(command).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // From here on this string collects every notice for the question, not just commands. Whether
    // it is empty later decides the icon.
    if (!commands.isEmpty())
        commands = QStringLiteral("\r\n\r\n次のSSHコマンドが含まれています。各コマンドは最初の接続時に確認します。") + commands;
    // Saved connections keep where they go: an entry that would change that comes as a new one.
    // What else the file changes in them, and new entries that look like a saved one but go
    // another way, are named too: nothing about a saved connection changes unsaid.
    const platform::SettingsKey* saved = G_Registry->Store().key(C_REG_ROOT);
    const TImportedConnections described = DescribeImportedConnections(saved, tree);
    // KeepConnectionRoutes gets a clone because it is run here for the names it returns. The tree
    // passed to WriteSettingsImport below stays as it was read.
    const std::unique_ptr<platform::SettingsKey> preview = platform::detail::clone(tree);
    const QStringList moved = KeepConnectionRoutes(saved, *preview);
    if (!moved.isEmpty())
        commands += QStringLiteral("\r\n\r\n次の接続は接続先やサーバーの鍵が既存の接続と異なるため、新しい接続として取り込みます。\r\n")
                    + moved.join(QStringLiteral("\r\n"));
    if (!described.Changed.isEmpty())
        commands += QStringLiteral("\r\n\r\n次の接続の設定が変わります。\r\n") + described.Changed.join(QStringLiteral("\r\n"));
    if (!described.LookAlike.isEmpty())
        commands += QStringLiteral("\r\n\r\n次の新しい接続は既存の接続と同じユーザー・サーバー・ポート・データベースとして"
                                   "接続されます。\r\n")
                    + described.LookAlike.join(QStringLiteral("\r\n"));
    int answer;
    // Including paths or fonts always brings the warning text and icon. Otherwise the warning icon
    // appears only if there are notices to show. Both forms preselect No, so pressing Enter at
    // once does not import.
    if (chkContainsPath->isChecked() || chkContainsFont->isChecked())
        answer = MsgBox(QStringLiteral("現行の端末に存在しないフォルダやフォントの情報が含まれている場合、\r\n"
                                       "エラーや意図しないフォルダにファイルが出力されることがあります。\r\n"
                                       "取込を行いますか?") + commands,
                        MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
    else
        answer = MsgBox(QStringLiteral("設定を取り込みますか?") + commands,
                        (commands.isEmpty() ? MB_ICONQUESTION : MB_ICONWARNING) | MB_YESNO | MB_DEFBUTTON2);
    if (answer == IDYES) {
        if (WriteSettingsImport(G_Registry->Store(), C_REG_ROOT, tree, &why))
            MsgBox(QStringLiteral("設定を取り込みました。"), MB_ICONINFORMATION | MB_OK);
        else
            MsgBox(QStringLiteral("設定を保存できなかったため、取り込みませんでした。\r\n") + why, MB_ICONERROR | MB_OK);
    }
    // These two calls follow the write, and they also run after a No or a failed write. Only a
    // file that could not be read returns before them.
    LoadOptions(TOptionSecrets::WhenNeeded);
    ApplyImportedSettings();
}
