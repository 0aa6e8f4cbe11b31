#include "connections/flogon.h"

#include "connections/connlist.h"
#include "connections/fconnection.h"
#include "connections/fobject.h"
#include "connections/fssh.h"
#include "connections/fssl.h"
#include "connections/sshtunnel.h"
#include "core/conmgr.h"
#include "core/fcolor.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "platform/settingsstore.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

static const QString C_LOGON_KEY = GuiKey(QStringLiteral("LOGON"));
static const QString C_COLWIDTH_KEY = C_LOGON_KEY + QStringLiteral("\\LISTCOLWIDTH");
static const char* const C_COLUMN_NAMES[] = {"UserID", "Server", "Port", "Database", "SSH", "Comment"};
static const int C_COLUMN_WIDTHS[] = {80, 120, 60, 100, 35, 65};
// Wide enough for the list's default columns beside its two tool bars.
static const int C_DESIGN_WIDTH = 600;
static const int C_DESIGN_HEIGHT = 520;

struct TvlNamedColor {
    const char* Caption;
    TColor Color;
};
static const TvlNamedColor C_COLORS[] = {
    {"デフォルト", clBtnFace},         {"ゲインズボロ", 14474460},  {"ライトイエロー", 14745599},
    {"ピーチパフ", 12180223},          {"マネーグリーン", 12639424}, {"ライトグリーン", 9498256},
    {"ライトシアン", 16777184},        {"スカイブルー", 15780518},  {"ライトブルー", 15128749},
    {"プラム", 14524637},
};

QStringList LogonCharacterSets()
{
    return {"armscii8", "ascii",  "big5",    "binary",  "cp1250", "cp1251",   "cp1256", "cp1257",
            "cp850",    "cp852",  "cp866",   "cp932",   "dec8",   "eucjpms",  "euckr",  "gb18030",
            "gb2312",   "gbk",    "geostd8", "greek",   "hebrew", "hp8",      "keybcs2", "koi8r",
            "koi8u",    "latin1", "latin2",  "latin5",  "latin7", "macce",    "macroman", "sjis",
            "swe7",     "tis620", "ujis",    "utf8",    "utf8mb4"};
}

static QIcon Swatch(TColor Color)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(pm.rect().adjusted(1, 1, -1, -1), ColorToQColor(Color));
    return QIcon(pm);
}

static TvlStrEdit* NewEdit()
{
    auto* e = new TvlStrEdit;
    e->setMaxLength(255);
    return e;
}

TfrmLogon::TfrmLogon(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("ログオン"));
    SetHelpContext(this, 200);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumHeight(480);
    BuildUi();
    UpdateActions();
}

void TfrmLogon::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    VL_NAMED(lstUserID, new TvlListView);
    lstUserID->setRootIsDecorated(false);
    lstUserID->setSelectionMode(QAbstractItemView::SingleSelection);
    lstUserID->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstUserID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstUserID->setHeaderLabels({QStringLiteral("ユーザー"), QStringLiteral("サーバー"), QStringLiteral("ポート"),
                                QStringLiteral("データベース"), QStringLiteral("SSH"), QStringLiteral("コメント")});
    lstUserID->header()->setStretchLastSection(true);
    lstUserID->installEventFilter(this);
    top->addWidget(lstUserID, 1);

    VL_ACTION(this, actImport, QStringLiteral("接続先リストの取込"), QStringLiteral("接続先リストの取込"), 9);
    VL_ACTION(this, actWrite, QStringLiteral("接続先リスト書込"), QStringLiteral("接続先リスト書込"), 19);
    VL_ACTION(this, actRead, QStringLiteral("接続先リスト読込"), QStringLiteral("接続先リスト読込"), 18);
    auto* tolList = Named(new QToolBar, "tolList");
    tolList->setOrientation(Qt::Vertical);
    tolList->addActions({actImport, actWrite, actRead});
    top->addWidget(tolList);

    VL_ACTION(this, actUp, QStringLiteral("上へ移動"), QStringLiteral("上へ移動"), 36);
    VL_ACTION(this, actDown, QStringLiteral("下へ移動"), QStringLiteral("下へ移動"), 37);
    VL_ACTION(this, actDel, QStringLiteral("削除"), QStringLiteral("削除"), 42);
    auto* tolMove = Named(new QToolBar, "tolMove");
    tolMove->setOrientation(Qt::Vertical);
    tolMove->addActions({actUp, actDown, actDel});
    top->addWidget(tolMove);
    root->addLayout(top, 1);

    auto* form = new QFormLayout;
    VL_NAMED(txtUserID, NewEdit());
    form->addRow(QStringLiteral("ユーザー"), txtUserID);
    VL_NAMED(txtPassword, NewEdit());
    txtPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("パスワード"), txtPassword);
    VL_NAMED(txtServer, NewEdit());
    form->addRow(QStringLiteral("サーバー"), txtServer);
    VL_NAMED(txtPort, new TvlNumEdit);
    txtPort->setAlignment(Qt::AlignRight);
    txtPort->setText(QStringLiteral("3306"));
    form->addRow(QStringLiteral("ポート"), txtPort);
    VL_NAMED(txtDatabase, NewEdit());
    form->addRow(QStringLiteral("データベース"), txtDatabase);
    VL_NAMED(cmbCharacterSet, new TvlComboBox);
    cmbCharacterSet->setEditable(false);
    cmbCharacterSet->setMaxVisibleItems(20);
    cmbCharacterSet->addItems(LogonCharacterSets());
    cmbCharacterSet->setCurrentText(QStringLiteral("utf8"));
    form->addRow(QStringLiteral("文字コード"), cmbCharacterSet);
    VL_NAMED(txtComment, NewEdit());
    form->addRow(QStringLiteral("コメント"), txtComment);
    VL_NAMED(cbxPersonalColor, new QComboBox);
    cbxPersonalColor->addItem(QStringLiteral("カスタム..."), QVariant());
    for (const TvlNamedColor& c : C_COLORS)
        cbxPersonalColor->addItem(Swatch(c.Color), QString::fromUtf8(c.Caption), c.Color);
    cbxPersonalColor->setCurrentIndex(1);
    form->addRow(QStringLiteral("識別色"), cbxPersonalColor);
    root->addLayout(form);

    VL_NAMED(chkSave, new TvlCheckBox(QStringLiteral("接続先リストに登録する")));
    root->addWidget(chkSave);

    VL_ACTION(this, actOk, QStringLiteral("接続"));
    VL_ACTION(this, actCancel, QStringLiteral("キャンセル"));
    VL_ACTION(this, actSSH, QStringLiteral("SSH"));
    VL_ACTION(this, actSSL, QStringLiteral("SSL"));
    auto* buttons = new QHBoxLayout;
    VL_NAMED(btnSSH, new QPushButton(actSSH->text()));
    VL_NAMED(btnSSL, new QPushButton(actSSL->text()));
    VL_NAMED(btnOk, new QPushButton(actOk->text()));
    VL_NAMED(btnCancel, new QPushButton(actCancel->text()));
    btnOk->setDefault(true);
    buttons->addWidget(btnSSH);
    buttons->addWidget(btnSSL);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(btnSSH, &QPushButton::clicked, actSSH, &QAction::trigger);
    connect(btnSSL, &QPushButton::clicked, actSSL, &QAction::trigger);
    connect(actOk, &QAction::changed, this, [this] { btnOk->setEnabled(actOk->isEnabled()); });
    connect(actOk, &QAction::triggered, this, &TfrmLogon::actOkExecute);
    connect(actCancel, &QAction::triggered, this, &TfrmLogon::reject);
    connect(actUp, &QAction::triggered, this, &TfrmLogon::actUpExecute);
    connect(actDown, &QAction::triggered, this, &TfrmLogon::actDownExecute);
    connect(actDel, &QAction::triggered, this, &TfrmLogon::actDelExecute);
    connect(actSSH, &QAction::triggered, this, &TfrmLogon::actSSHExecute);
    connect(actSSL, &QAction::triggered, this, &TfrmLogon::actSSLExecute);
    connect(actImport, &QAction::triggered, this, [this] { CatchAndShow([this] { actImportExecute(); }); });
    connect(actWrite, &QAction::triggered, this, [this] { CatchAndShow([this] { actWriteExecute(); }); });
    connect(actRead, &QAction::triggered, this, [this] { CatchAndShow([this] { actReadExecute(); }); });
    connect(txtUserID, &QLineEdit::textChanged, this, &TfrmLogon::UpdateActions);
    connect(txtPassword, &QLineEdit::textChanged, this, &TfrmLogon::UpdateActions);
    connect(lstUserID, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateActions();
        if (!lstUserID->selectedItems().isEmpty())
            lstUserIDSelectItem();
    });
    // A double click connects whatever the state of 接続: the checks decide.
    connect(lstUserID, &QTreeWidget::itemDoubleClicked, this, [this] { actOkExecute(); });
    connect(cbxPersonalColor, &QComboBox::activated, this, &TfrmLogon::cbxPersonalColorSelect);
    resize(C_DESIGN_WIDTH, C_DESIGN_HEIGHT);
}

void TfrmLogon::UpdateActions()
{
    actOk->setEnabled(!txtUserID->text().isEmpty() && !txtPassword->text().isEmpty());
    QTreeWidgetItem* row = lstUserID->currentItem();
    const bool selected = row && row->isSelected();
    const int index = selected ? lstUserID->indexOfTopLevelItem(row) : -1;
    actUp->setEnabled(selected && index > 0);
    actDown->setEnabled(selected && index < lstUserID->topLevelItemCount() - 1);
    actDel->setEnabled(selected);
}

TColor TfrmLogon::SelectedColor() const
{
    const QVariant v = cbxPersonalColor->currentData();
    return v.isValid() ? v.toInt() : clBtnFace;
}

void TfrmLogon::SetSelectedColor(TColor Color)
{
    for (int i = 1; i < cbxPersonalColor->count(); ++i)
        if (cbxPersonalColor->itemData(i).toInt() == Color) {
            cbxPersonalColor->setCurrentIndex(i);
            FColorIndex = i;
            return;
        }
    // A colour of its own goes into the custom entry, as a colour box does.
    cbxPersonalColor->setItemData(0, Color);
    cbxPersonalColor->setItemIcon(0, Swatch(Color));
    cbxPersonalColor->setCurrentIndex(0);
    FColorIndex = 0;
}

void TfrmLogon::cbxPersonalColorSelect(int Index)
{
    if (Index != 0) {
        FColorIndex = Index;
        return;
    }
    TColor color = SelectedColor();
    if (ExecuteColorDialog(this, color))
        SetSelectedColor(color);
    else
        cbxPersonalColor->setCurrentIndex(FColorIndex);
}

void TfrmLogon::SelectCharSet(const QString& CharSet, bool FallBackToFirst)
{
    const int i = cmbCharacterSet->findText(CharSet, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        cmbCharacterSet->setCurrentIndex(i);
    else if (FallBackToFirst)
        cmbCharacterSet->setCurrentIndex(0);
}

void TfrmLogon::SetPortText(const QString& Port)
{
    bool ok = false;
    const int n = Port.toInt(&ok);
    txtPort->setText(QString::number(ok ? n : 3306));
}

const TvlHistoryEntry& TfrmLogon::RowEntry(QTreeWidgetItem* Row) const
{
    return FEntries[Row->data(0, Qt::UserRole).toInt()];
}

void TfrmLogon::Prepare(const TvlLogonValues& Values)
{
    QString charSet = Values.CharSet;
    if (!Values.UserID.isEmpty()) {
        txtUserID->setText(Values.UserID.trimmed());
        txtDatabase->setText(Values.DBName.trimmed());
        // Blanks around a password are part of it.
        txtPassword->setText(Values.Password);
        txtServer->setText(Values.Server.trimmed());
        txtPort->setText(QString::number(Values.Port));
        FSSHSetting = Values.SSHSetting;
        FSSLSetting = Values.SSLSetting;
        FCommandConfirmed = Values.CommandConfirmed;
    } else {
        TvlHistoryEntry last;
        if (LoadLastLogon(last)) {
            txtUserID->setText(last.UserID);
            txtDatabase->setText(last.Database);
            txtComment->setText(last.Comment);
            txtServer->setText(last.Server);
            txtPort->setText(last.Port);
            charSet = last.CharSet;
            FSSHSetting = last.SSHSetting;
            FSSLSetting = last.SSLSetting;
            FCommandConfirmed = last.CommandConfirmed;
        }
    }
    SetSelectedColor(clBtnFace);
    LoadConnectionHistory();
    SelectCharSet(charSet, false);
    LoadWindowLayout();
    UpdateActions();
}

TvlLogonValues TfrmLogon::CurrentValues() const
{
    TvlLogonValues v;
    v.DBName = txtDatabase->text();
    v.UserID = txtUserID->text();
    v.Password = txtPassword->text();
    v.Server = txtServer->text();
    v.Port = txtPort->ValueInt();
    v.CharSet = cmbCharacterSet->currentText();
    v.SSHSetting = FSSHSetting;
    v.SSLSetting = FSSLSetting;
    v.CommandConfirmed = FCommandConfirmed;
    return v;
}

void TfrmLogon::LoadConnectionHistory()
{
    FEntries = ::LoadConnectionHistory();
    const QSignalBlocker block(lstUserID);
    lstUserID->clear();
    TvlHistoryEntry fields;
    fields.UserID = txtUserID->text();
    fields.Server = txtServer->text();
    fields.Port = txtPort->text();
    fields.Database = txtDatabase->text();
    for (int i = 0; i < FEntries.size(); ++i) {
        const TvlHistoryEntry& e = FEntries[i];
        auto* row = new QTreeWidgetItem(lstUserID, {e.UserID, e.Server, e.Port, e.Database,
                                                    e.SSHSetting.UseSSH ? QStringLiteral("*") : QString(), e.Comment});
        row->setData(0, Qt::UserRole, i);
        row->setIcon(0, Swatch(e.BackgroundColor));
        if (!SameConnection(e, fields))
            continue;
        // Every matching row fills the fields, so the last one in list order wins.
        txtServer->setText(e.Server);
        SetPortText(e.Port);
        txtComment->setText(e.Comment);
        txtPassword->setText(e.Password);
        SelectCharSet(e.CharSet, false);
        SetSelectedColor(e.BackgroundColor);
    }
    UpdateActions();
}

QList<TvlHistoryEntry> TfrmLogon::RowsInOrder() const
{
    QList<TvlHistoryEntry> rows;
    for (int i = 0; i < lstUserID->topLevelItemCount(); ++i)
        rows << RowEntry(lstUserID->topLevelItem(i));
    return rows;
}

TvlHistoryEntry TfrmLogon::FieldValues() const
{
    TvlHistoryEntry f;
    f.UserID = txtUserID->text();
    f.Server = txtServer->text();
    f.Port = txtPort->text();
    f.Database = txtDatabase->text();
    f.Comment = txtComment->text();
    f.Password = txtPassword->text();
    f.CharSet = cmbCharacterSet->currentText();
    f.BackgroundColor = SelectedColor();
    f.ForegroundColor = TvlConectionMgr::L_fncGetInvertColor(f.BackgroundColor);
    f.SSHSetting = FSSHSetting;
    f.SSLSetting = FSSLSetting;
    f.CommandConfirmed = FCommandConfirmed;
    return f;
}

bool TfrmLogon::SaveConnectionHistory(bool AfterLogon)
{
    bool kept = true;
    ::SaveConnectionHistory(RowsInOrder(), FieldValues(), AfterLogon, chkSave->isChecked(), nullptr, &kept);
    return kept;
}

void TfrmLogon::LoadWindowLayout()
{
    TvlRegistry reg;
    reg.OpenKey(C_LOGON_KEY, true);
    resize(reg.GetInteger(QStringLiteral("Width"), C_DESIGN_WIDTH), reg.GetInteger(QStringLiteral("Height"), C_DESIGN_HEIGHT));
    reg.OpenKey(C_COLWIDTH_KEY, true);
    for (int i = 0; i < 6; ++i)
        lstUserID->setColumnWidth(i, reg.GetInteger(QString::fromLatin1(C_COLUMN_NAMES[i]), C_COLUMN_WIDTHS[i]));
    reg.CloseKey();
}

void TfrmLogon::SaveWindowLayout()
{
    TvlRegistry reg;
    reg.OpenKey(C_LOGON_KEY, true);
    reg.WriteInteger(QStringLiteral("Width"), width());
    reg.WriteInteger(QStringLiteral("Height"), height());
    reg.OpenKey(C_COLWIDTH_KEY, true);
    for (int i = 0; i < 6; ++i)
        reg.WriteInteger(QString::fromLatin1(C_COLUMN_NAMES[i]), lstUserID->columnWidth(i));
    reg.CloseKey();
}

void TfrmLogon::lstUserIDSelectItem()
{
    QTreeWidgetItem* row = lstUserID->currentItem();
    if (!row || !row->isSelected())
        return;
    const TvlHistoryEntry& e = RowEntry(row);
    txtUserID->setText(e.UserID);
    txtServer->setText(e.Server);
    SetPortText(e.Port);
    txtDatabase->setText(e.Database);
    txtComment->setText(e.Comment);
    txtPassword->setText(e.Password);
    FSSHSetting = e.SSHSetting;
    FSSLSetting = e.SSLSetting;
    FCommandConfirmed = e.CommandConfirmed;
    SelectCharSet(e.CharSet, true);
    SetSelectedColor(e.BackgroundColor);
}

void TfrmLogon::actOkExecute()
{
    // Not the password: blanks around it are part of it.
    for (TvlStrEdit* e : {txtUserID, txtServer, txtDatabase})
        e->setText(e->text().trimmed());
    const auto missing = [](const char* Name) {
        MsgBoxFmt(QStringLiteral("%sを入力して下さい。"), {QString::fromUtf8(Name)}, MB_ICONWARNING | MB_OK);
    };
    if (txtUserID->text().isEmpty())
        return missing("ユーザー名");
    if (txtServer->text().isEmpty())
        return missing("サーバー");
    if (txtPort->text().isEmpty())
        return missing("ポート");
    if (!IsPortText(txtPort->text())) {
        MsgBox(QStringLiteral("ポート番号は 0 ～ 65535 の範囲で指定してください。"), MB_ICONWARNING | MB_OK);
        return;
    }
    if (txtDatabase->text().isEmpty())
        return missing("データベース");
    accept();
}

void TfrmLogon::MoveRow(int Delta)
{
    QTreeWidgetItem* row = lstUserID->currentItem();
    if (!row || !row->isSelected())
        return;
    const int from = lstUserID->indexOfTopLevelItem(row);
    const int to = from + Delta;
    if (to < 0 || to >= lstUserID->topLevelItemCount())
        return;
    const QSignalBlocker block(lstUserID);
    lstUserID->takeTopLevelItem(from);
    lstUserID->insertTopLevelItem(to, row);
    lstUserID->setCurrentItem(row);
    row->setSelected(true);
    UpdateActions();
}

void TfrmLogon::actUpExecute()
{
    MoveRow(-1);
}

void TfrmLogon::actDownExecute()
{
    MoveRow(1);
}

void TfrmLogon::actDelExecute()
{
    QTreeWidgetItem* row = lstUserID->currentItem();
    if (!row || !row->isSelected())
        return;
    DeleteHistoryEntry(RowEntry(row).KeyName);
    delete row;
    UpdateActions();
}

void TfrmLogon::actSSHExecute()
{
    const QString before = FSSHSetting.Command;
    TfrmLogonSSH::ShowWindow(this, FSSHSetting);
    // A command edited here is the user's own.
    if (FSSHSetting.Command != before)
        FCommandConfirmed = !FSSHSetting.Command.isEmpty();
}

void TfrmLogon::actSSLExecute()
{
    TfrmLogonSSL::ShowWindow(this, FSSLSetting);
}

void TfrmLogon::actImportExecute()
{
    // The order shown and the fields' entry are stored first: the import appends to that order.
    const bool save = chkSave->isChecked();
    chkSave->setChecked(true);
    {
        const auto restore = qScopeGuard([&] { chkSave->setChecked(save); });
        SaveConnectionHistory(false);
    }
    LoadConnectionHistory();
    QList<TvlHistoryEntry> rows = RowsInOrder();
    if (TfrmConnection::ShowWindow(this, rows))
        LoadConnectionHistory();
}

QString TfrmLogon::ChooseListFile(bool Save)
{
    QFileDialog dialog(this, Save ? QStringLiteral("名前を付けて保存") : QStringLiteral("ファイルの選択"), G_Option.FileDir);
    dialog.setObjectName(Save ? QStringLiteral("dlgSave") : QStringLiteral("dlgOpen"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name typed for reading need not exist: reading it then fails with the reason.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("XMLファイル(*.xml)"));
    dialog.selectFile(QStringLiteral("vl_connections.xml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TfrmLogon::actWriteExecute()
{
    const QList<TvlHistoryEntry> rows = RowsInOrder();
    if (rows.isEmpty()) {
        MsgBox(QStringLiteral("出力する接続先リストがありません。"), MB_ICONINFORMATION | MB_OK);
        return;
    }
    // The scramble is no encryption: passwords go into the file only when the user asks.
    bool withPasswords = false;
    if (MsgBoxWithChecks(QStringLiteral("接続先リストを出力しますか?"), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
                         {{QStringLiteral("パスワードも出力する(暗号化)"), &withPasswords}}) != IDYES)
        return;
    QString fileName = ChooseListFile(true);
    if (fileName.isEmpty())
        return;
    if (!HasKnownFileExtension(fileName))
        fileName += QStringLiteral(".xml");
    const TvlConnectionListText list = ConnectionListXml(rows, withPasswords);
    WritePrivateFile(fileName, list.Xml);
    G_Option.FileDir = QFileInfo(fileName).absolutePath() + u'/';
    QString done = QStringLiteral("接続先リストを出力しました。");
    if (list.PasswordsLeftOut > 0)
        done += QStringLiteral("\n%1件のパスワードは元どおりに読み込めない文字を含むため、出力していません。")
                    .arg(list.PasswordsLeftOut);
    MsgBox(done, MB_ICONINFORMATION | MB_OK);
}

void TfrmLogon::actReadExecute()
{
    // Off unless the user asks: a file that names a saved connection changes nothing of it.
    bool overwrite = false;
    if (MsgBoxWithChecks(QStringLiteral("ファイルを読み込みますか?"), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
                         {{QStringLiteral("既存の接続先と同じものは上書きする"), &overwrite}}) != IDYES)
        return;
    const QString fileName = ChooseListFile(false);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(fileName + QStringLiteral(": ") + file.errorString());
    if (const QString problem = platform::SettingsLimits::sizeProblem(file.size()); !problem.isEmpty()) {
        MsgBox(problem, MB_ICONERROR | MB_OK);
        return;
    }
    const TvlConnectionList list = ParseConnectionList(file.readAll());
    switch (list.Status) {
    case TvlConnectionList::Malformed:
        MsgBox(QStringLiteral("指定されたファイルの形式を認識できません。"), MB_ICONERROR | MB_OK);
        return;
    case TvlConnectionList::Unsupported:
        MsgBox(QStringLiteral("このバージョンのファイルには対応していません。"), MB_ICONERROR | MB_OK);
        return;
    case TvlConnectionList::BadEntry:
        MsgBox(list.Why + QStringLiteral("\nファイルの接続先は1件も読み込んでいません。"), MB_ICONERROR | MB_OK);
        return;
    case TvlConnectionList::Ok:
        break;
    }
    // Rows deleted in the dialog are gone from the store: an entry of the file is matched
    // only against the rows still listed.
    const TvlConnectionImport done = ImportConnectionList(RowsInOrder(), list.Entries, overwrite);
    LoadConnectionHistory();
    QString text = QStringLiteral("接続先リストを読み込みました。");
    if (!done.Rerouted.isEmpty())
        text += QStringLiteral("\n\n次の接続先は登録済みの接続先と接続経路が異なるため、上書きせず新しい接続先として登録しました。\n") +
                done.Rerouted.join(u'\n');
    if (!done.Disguised.isEmpty())
        text += QStringLiteral("\n\n次の接続先はホスト名に複数の文字体系の文字が混在しており、見た目と異なるホストに接続します。\n") +
                done.Disguised.join(u'\n');
    if (done.PasswordsNotKept > 0)
        text += QStringLiteral("\n%1件のパスワードはキーリングに保存できませんでした。").arg(done.PasswordsNotKept);
    MsgBox(text, (done.Rerouted.isEmpty() && done.Disguised.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING) | MB_OK);
}

bool TfrmLogon::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lstUserID && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            actOkExecute();
            return true;
        }
        if (key == Qt::Key_Delete) {
            actDelExecute();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmLogon::reject()
{
    SaveWindowLayout();
    QDialog::reject();
}

bool TfrmLogon::ConfirmSSHCommand()
{
    if (!FSSHSetting.UseSSH || FSSHSetting.Mode != smDirect || FCommandConfirmed)
        return true;
    const int answer =
        MsgBox(QStringLiteral("次のSSHコマンドを実行します。よろしいですか?\n\n") + SSHDirectCommand(FSSHSetting),
               MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
    FCommandConfirmed = answer == IDYES;
    return FCommandConfirmed;
}

bool TfrmLogon::ShowWindow(IMainWindow* Host, const QString& DBName, const QString& UserID,
                           const QString& Password, const QString& Server, int Port,
                           const QString& CharSet, bool AutoPass, const TvlSSHSetting& SSHSetting)
{
    TvlLogonValues v;
    v.DBName = DBName;
    v.UserID = UserID;
    v.Password = Password;
    v.Server = Server;
    v.Port = Port;
    v.CharSet = CharSet;
    v.SSHSetting = SSHSetting;
    return ShowWindow(Host, v, AutoPass);
}

bool TfrmLogon::ShowWindow(IMainWindow* Host, const TvlLogonValues& Values, bool AutoPass)
{
    InstallSSHTunnelStarter();
    QWidget* owner = Host ? Host->Widget() : nullptr;
    TvlLogonValues values = Values;
    bool autoPass = AutoPass;
    // A failed connection opens the dialog again with what was typed, until OK succeeds or
    // the user cancels.
    for (;;) {
        TfrmLogon dlg(owner);
        dlg.Prepare(values);
        if (!autoPass) {
            if (dlg.exec() != QDialog::Accepted)
                return false;
            dlg.SaveWindowLayout();
        }
        autoPass = false;
        const bool confirmed = dlg.ConfirmSSHCommand();
        values = dlg.CurrentValues();
        if (!confirmed)
            continue;
        const bool opened = CatchAndShow([&] {
            TfrmObject::Create(Host, values.UserID, values.Password, values.Server, values.Port,
                               values.DBName, values.CharSet, dlg.SelectedColor(), values.SSHSetting,
                               values.SSLSetting);
        });
        if (!opened)
            continue;
        // The window is open whatever happens to the history now.
        bool kept = true;
        CatchAndShow([&] { kept = dlg.SaveConnectionHistory(true); });
        // Told once a run: a keyring that refuses keeps refusing, and every logon would ask.
        static bool told = false;
        if (!kept && !told) {
            told = true;
            MsgBox(QStringLiteral("パスワードをキーリングに保存できませんでした。\n"
                                  "接続先リストにはパスワードなしで登録しました。次回は入力して下さい。"),
                   MB_ICONWARNING);
        }
        return true;
    }
}
