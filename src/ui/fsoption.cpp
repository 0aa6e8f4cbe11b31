#include "ui/fsoption.h"

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/vlfileutil.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "ui/vlctrls.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(IConnectionWindow*)> G_ShowNameTableWindow;

static const QString C_NAME_TABLE_MESSAGE =
    QStringLiteral("名前TBLで設定されたテーブルが利用できる形式のテーブルではありません。\r\n"
                   "※名前TBLの詳細についてはヘルプ→「名称変換テーブル」をご覧ください。");

static bool IsPlainNameChar(QChar c)
{
    if (c.unicode() < 0x80)
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    return c.isLetterOrNumber();
}

QString NameTableProbeSQL(const QString& Text)
{
    const QStringList parts = Text.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 2)
        return {};
    QStringList quoted;
    for (const QString& part : parts) {
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), IsPlainNameChar))
            return {};
        quoted << QuoteIdentifier(part);
    }
    return QStringLiteral("select db, object_name, object_type, script_name from ") + quoted.join(QLatin1Char('.'))
        + QStringLiteral(" limit 0");
}

QString NameTableEntry(const QStringList& List, const QString& Database)
{
    const QString prefix = Database + QLatin1Char('=');
    for (const QString& line : List)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return {};
}

void SetNameTableEntry(QStringList& List, const QString& Database, const QString& Table)
{
    const QString prefix = Database + QLatin1Char('=');
    List.erase(std::remove_if(List.begin(), List.end(),
                              [&](const QString& line) { return line.startsWith(prefix, Qt::CaseInsensitive); }),
               List.end());
    if (!Table.isEmpty())
        List << prefix + Table;
}

namespace {
// The table list is read from the server when the user opens it, not before: the dialog
// opens at once even on a slow connection.
class TNameTableCombo : public TvlComboBox {
public:
    using TvlComboBox::TvlComboBox;
    std::function<void()> OnDropDown;

protected:
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        TvlComboBox::showPopup();
    }
};
}  // namespace

TfrmScriptOption::TfrmScriptOption(QWidget* Parent, IConnectionWindow* Owner) : QDialog(Parent), OwnerForm(Owner)
{
    setObjectName(QStringLiteral("frmScriptOption"));
    setWindowTitle(QStringLiteral("スクリプト出力"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetHelpContext(this, 20300);
    FIsTiDB = OwnerForm && OwnerForm->IsTiDB();
    BuildUi();
}

void TfrmScriptOption::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    VL_NAMED(chkOneScript, new QCheckBox(QStringLiteral("同時に出力するスクリプトを一つにまとめる"), this));
    VL_NAMED(chkDir, new QCheckBox(QStringLiteral("タイプに応じたサブフォルダを作成する"), this));
    root->addWidget(chkOneScript);
    root->addWidget(chkDir);

    auto* dirRow = new QHBoxLayout;
    VL_NAMED(lblDir, new QLabel(QStringLiteral("出力先"), this));
    VL_NAMED(txtDir, new TvlStrEdit(this));
    VL_NAMED(btnDialog, new QPushButton(QStringLiteral("..."), this));
    btnDialog->setFixedWidth(30);
    dirRow->addWidget(lblDir);
    dirRow->addWidget(txtDir, 1);
    dirRow->addWidget(btnDialog);
    root->addLayout(dirRow);

    VL_NAMED(chkSameName, new QCheckBox(QStringLiteral("すでに同じファイルが存在する場合は上書きする"), this));
    chkSameName->setChecked(true);
    root->addWidget(chkSameName);

    auto* nameRow = new QHBoxLayout;
    VL_NAMED(lblNameTable, new QLabel(QStringLiteral("名前TBL"), this));
    auto* combo = new TNameTableCombo(this);
    combo->OnDropDown = [this] { FillNameTableList(); };
    VL_NAMED(cmbNameTable, combo);
    cmbNameTable->setMaxVisibleItems(20);
    VL_NAMED(btnNameTable, new QPushButton(QStringLiteral("設定"), this));
    nameRow->addWidget(lblNameTable);
    nameRow->addWidget(cmbNameTable, 1);
    nameRow->addWidget(btnNameTable);
    root->addLayout(nameRow);

    VL_NAMED(rdoOwner, new TvlRadioGroup(QStringLiteral(" データベース名の出力 "),
                                         {QStringLiteral("常に出力する"),
                                          QStringLiteral("ログインデータベースと違う データベースの場合に出力する"),
                                          QStringLiteral("出力しない")},
                                         1, this));
    rdoOwner->SetItemIndex(2);
    root->addWidget(rdoOwner);

    const QStringList modes = {QStringLiteral("自身のスクリプトに追加"), QStringLiteral("別フォルダに出力"),
                               QStringLiteral("別ファイルに出力")};
    VL_NAMED(chkInsert, new QCheckBox(QStringLiteral("テーブルスクリプト出力時、データも出力(INSERT文)"), this));
    VL_NAMED(rdoInsert, new TvlRadioGroup(QString(), modes, 3, this));
    rdoInsert->setEnabled(false);
    VL_NAMED(chkIndex, new QCheckBox(QStringLiteral("テーブルスクリプトに従属インデックスも追加する"), this));
    VL_NAMED(chkStorage, new QCheckBox(QStringLiteral("テーブルスクリプトに領域情報も追加する"), this));
    VL_NAMED(chkGrant, new QCheckBox(QStringLiteral("オブジェクト権限を出力する"), this));
    VL_NAMED(rdoGrant, new TvlRadioGroup(QString(), modes, 3, this));
    rdoGrant->setEnabled(false);
    VL_NAMED(chkListViewCol, new QCheckBox(QStringLiteral("ビューのスクリプト出力時、項目名を出力する"), this));
    VL_NAMED(chkNullLine, new QCheckBox(QStringLiteral("空白行を出力しない"), this));
    for (QWidget* w : std::initializer_list<QWidget*>{chkInsert, rdoInsert, chkIndex, chkStorage, chkGrant, rdoGrant,
                                                      chkListViewCol, chkNullLine})
        root->addWidget(w);

    auto* buttons = new QHBoxLayout;
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("開始"), this));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    VL_NAMED(btnHelp, new QPushButton(QStringLiteral("ヘルプ"), this));
    btnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);

    connect(chkOneScript, &QCheckBox::toggled, this, [this] { chkOneScriptClick(); });
    connect(chkInsert, &QCheckBox::toggled, this, [this] { UpdateActions(); });
    connect(chkGrant, &QCheckBox::toggled, this, [this] { UpdateActions(); });
    connect(cmbNameTable, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
    connect(cmbNameTable, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
    connect(btnDialog, &QPushButton::clicked, this, [this] { btnDialogClick(); });
    connect(btnNameTable, &QPushButton::clicked, this, [this] { btnNameTableClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { HelpContext(20300); });
}

void TfrmScriptOption::LoadControls()
{
    const TScriptOption& o = G_ScriptOption;
    chkOneScript->setChecked(o.OneScript);
    chkDir->setChecked(o.Dir);
    txtDir->setText(o.Path);
    chkSameName->setChecked(o.SameName);
    if (OwnerForm)
        cmbNameTable->setEditText(NameTableEntry(o.NameTable, OwnerForm->LoginDatabase()));
    rdoOwner->SetItemIndex(o.Owner);
    chkInsert->setChecked(o.Insert);
    rdoInsert->SetItemIndex(o.InsertMode);
    chkIndex->setChecked(o.Index);
    chkStorage->setChecked(o.Storage);
    chkGrant->setChecked(!FIsTiDB && o.Grant);
    rdoGrant->SetItemIndex(o.GrantMode);
    chkListViewCol->setChecked(o.ViewCol);
    chkNullLine->setChecked(o.NullLine);
    UpdateActions();
}

void TfrmScriptOption::StoreControls()
{
    TScriptOption& o = G_ScriptOption;
    if (!chkOneScript->isChecked() && !txtDir->text().endsWith(QLatin1Char('/')))
        txtDir->setText(txtDir->text().trimmed() + QLatin1Char('/'));
    if (chkOneScript->isChecked())
        txtDir->setText(OneScriptFileOf(txtDir->text()));
    o.OneScript = chkOneScript->isChecked();
    o.Dir = chkDir->isChecked();
    o.Path = txtDir->text();
    o.SameName = chkSameName->isChecked();
    if (OwnerForm)
        SetNameTableEntry(o.NameTable, OwnerForm->LoginDatabase(), cmbNameTable->currentText());
    o.Owner = rdoOwner->ItemIndex();
    o.Insert = chkInsert->isChecked();
    o.InsertMode = rdoInsert->ItemIndex();
    o.Index = chkIndex->isChecked();
    o.Storage = chkStorage->isChecked();
    if (!FIsTiDB)
        o.Grant = chkGrant->isChecked();
    o.GrantMode = rdoGrant->ItemIndex();
    o.ViewCol = chkListViewCol->isChecked();
    o.NullLine = chkNullLine->isChecked();
}

void TfrmScriptOption::UpdateActions()
{
    const bool oneScript = chkOneScript->isChecked();
    chkDir->setEnabled(!oneScript);
    cmbNameTable->setEnabled(!oneScript && OwnerForm);
    rdoInsert->setEnabled(chkInsert->isChecked());
    chkGrant->setEnabled(!FIsTiDB);
    rdoGrant->setEnabled(!FIsTiDB && chkGrant->isChecked());
    btnNameTable->setEnabled(!cmbNameTable->currentText().isEmpty() && OwnerForm && G_ShowNameTableWindow);
}

QString OneScriptFileOf(const QString& Path)
{
    const QString path = Path.trimmed();
    if (path.isEmpty() || !(path.endsWith(u'/') || QFileInfo(path).isDir()))
        return Path;
    return (path.endsWith(u'/') ? path : path + u'/') + QStringLiteral("script.sql");
}

void TfrmScriptOption::chkOneScriptClick()
{
    if (chkOneScript->isChecked()) {
        chkDir->setChecked(false);
        // The one file goes into the folder the path named, not onto the folder itself.
        txtDir->setText(OneScriptFileOf(txtDir->text()));
    }
    UpdateActions();
}

void TfrmScriptOption::btnDialogClick()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (chkOneScript->isChecked()) {
        QString path = txtDir->text();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QFileInfo info(path);
        dialog.setWindowTitle(QStringLiteral("出力先の設定"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({QStringLiteral("SQLファイル(*.sql)"), QStringLiteral("すべてのファイル(*)")});
        if (!path.isEmpty()) {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        QString chosen = dialog.selectedFiles().constFirst();
        if (!HasKnownFileExtension(chosen))
            chosen += QStringLiteral(".sql");
        txtDir->setText(chosen);
    } else {
        dialog.setWindowTitle(QStringLiteral("出力先を選択して下さい。"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (QDir(txtDir->text()).exists() && !txtDir->text().isEmpty())
            dialog.setDirectory(txtDir->text());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        txtDir->setText(dialog.selectedFiles().constFirst());
    }
}

void TfrmScriptOption::FillNameTableList()
{
    if (!OwnerForm)
        return;
    const QString text = cmbNameTable->currentText();
    CatchAndShow([&] {
        QStringList tables;
        OwnerForm->GetObject(tables, OwnerForm->LoginDatabase(), QStringLiteral("TABLE"), QString());
        const QSignalBlocker block(cmbNameTable);
        cmbNameTable->clear();
        cmbNameTable->addItems(tables);
        cmbNameTable->setEditText(text);
    });
}

void TfrmScriptOption::btnNameTableClick()
{
    if (!OwnerForm || !G_ShowNameTableWindow)
        return;
    const QString database = OwnerForm->LoginDatabase();
    SetNameTableEntry(G_ScriptOption.NameTable, database, cmbNameTable->currentText());
    G_ShowNameTableWindow(OwnerForm);
    cmbNameTable->setEditText(NameTableEntry(G_ScriptOption.NameTable, database));
}

void TfrmScriptOption::btnOkClick()
{
    if (txtDir->text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("出力先を指定してください。"), MB_ICONWARNING);
        txtDir->setFocus();
        return;
    }
    const QString table = cmbNameTable->currentText();
    if (cmbNameTable->isEnabled() && !table.isEmpty() && OwnerForm) {
        const QString probe = NameTableProbeSQL(table);
        bool usable = !probe.isEmpty();
        if (usable) {
            try {
                OwnerForm->OpenSQL(probe);
            } catch (const std::exception&) {
                usable = false;
            }
        }
        if (!usable) {
            MsgBox(C_NAME_TABLE_MESSAGE, MB_ICONWARNING);
            cmbNameTable->setFocus();
            return;
        }
    }
    accept();
}

QString TfrmScriptOption::Path() const
{
    return txtDir->text();
}

QString TfrmScriptOption::NameTableText() const
{
    return cmbNameTable->currentText();
}

bool TfrmScriptOption::ShowWindow(IConnectionWindow* Owner, QString& ScriptPath, QString& NameTable)
{
    QWidget* parent = Owner ? Owner->Widget() : (MainWindow() ? MainWindow()->Widget() : nullptr);
    TfrmScriptOption dialog(parent, Owner);
    dialog.LoadControls();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.StoreControls();
    ScriptPath = dialog.Path();
    NameTable = dialog.NameTableText();
    return true;
}

bool TfrmScriptOption::ShowWindow()
{
    TfrmScriptOption dialog(MainWindow() ? MainWindow()->Widget() : nullptr, nullptr);
    dialog.setWindowTitle(QStringLiteral("スクリプト出力オプション"));
    dialog.btnOk->setText(QStringLiteral("OK"));
    dialog.LoadControls();
    dialog.lblNameTable->hide();
    dialog.btnNameTable->hide();
    dialog.cmbNameTable->setEnabled(false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.StoreControls();
    return true;
}
