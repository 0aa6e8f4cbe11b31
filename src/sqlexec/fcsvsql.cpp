#include "sqlexec/fcsvsql.h"

#include "core/vlmsg.h"
#include "core/vloption.h"
#include "ui/vlctrls.h"
#include "ui/vlradiogroup.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool CheckExportFileName(const QString& FileName, bool CheckFolder, QWidget* Focus)
{
    const QFileInfo info(FileName);
    if (info.completeBaseName().trimmed().isEmpty() || FileName.endsWith(u'/')) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING | MB_OK);
        if (Focus)
            Focus->setFocus();
        return false;
    }
    if (CheckFolder && (!FileName.contains(u'/') || !info.absoluteDir().exists())) {
        MsgBox(QStringLiteral("指定されたフォルダは存在しないか、無効です。"), MB_ICONWARNING | MB_OK);
        if (Focus)
            Focus->setFocus();
        return false;
    }
    if (info.exists()) {
        const int answer = MsgBox(FileName + QStringLiteral(" はすでに存在します。\r\n上書きしますか？"),
                                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer != IDYES)
            return false;
    }
    return true;
}

TfrmCSVSQL::TfrmCSVSQL(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmCSVSQL"));
    setWindowTitle(QStringLiteral("CSV出力"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    auto* lblSaveFile = new QLabel(QStringLiteral("保存ファイル名"), this);
    lblSaveFile->setObjectName(QStringLiteral("lblSaveFile"));
    txtSaveFile = new TvlStrEdit(this);
    txtSaveFile->setObjectName(QStringLiteral("txtSaveFile"));
    txtSaveFile->setMinimumWidth(380);
    btnSaveFile = new QPushButton(QStringLiteral("..."), this);
    btnSaveFile->setObjectName(QStringLiteral("btnSaveFile"));
    btnSaveFile->setFixedWidth(28);
    fileRow->addWidget(lblSaveFile);
    fileRow->addWidget(txtSaveFile, 1);
    fileRow->addWidget(btnSaveFile);
    layout->addLayout(fileRow);

    rdoQuotation = new TvlRadioGroup(QStringLiteral("二重引用符 (\") で値を囲う条件"),
                                     {QStringLiteral("すべて囲う"), QStringLiteral("文字列型のみ囲う"),
                                      QStringLiteral("必要なときのみ囲う")},
                                     3, this);
    rdoQuotation->setObjectName(QStringLiteral("rdoQuotation"));
    layout->addWidget(rdoQuotation);
    rdoTitleIndex = new TvlRadioGroup(QStringLiteral(" 列タイトル出力 "),
                                      {QStringLiteral("項目名を使用"), QStringLiteral("コメントを使用"),
                                       QStringLiteral("出力しない")},
                                      3, this);
    rdoTitleIndex->setObjectName(QStringLiteral("rdoTitleIndex"));
    layout->addWidget(rdoTitleIndex);

    auto* grp1 = new QGroupBox(QStringLiteral("ファイル形式"), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    auto* form = new QHBoxLayout(grp1);
    auto* lblEncoding = new QLabel(QStringLiteral("文字コード"), grp1);
    lblEncoding->setObjectName(QStringLiteral("lblEncoding"));
    cmbEncoding = new TvlComboBox(grp1);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    cmbEncoding->setEditable(false);
    cmbEncoding->addItems({QStringLiteral("SHIFT-JIS"), QStringLiteral("UTF-7"), QStringLiteral("UTF-8"),
                           QStringLiteral("UTF-16 (LE)"), QStringLiteral("UTF-16 (BE)")});
    auto* lblBreakLine = new QLabel(QStringLiteral("改行コード"), grp1);
    lblBreakLine->setObjectName(QStringLiteral("lblBreakLine"));
    cmbLineBreak = new TvlComboBox(grp1);
    cmbLineBreak->setObjectName(QStringLiteral("cmbLineBreak"));
    cmbLineBreak->setEditable(false);
    cmbLineBreak->addItems({QStringLiteral("CR+LF (Windows)"), QStringLiteral("LF (UNIX)")});
    form->addWidget(lblEncoding);
    form->addWidget(cmbEncoding, 1);
    form->addSpacing(16);
    form->addWidget(lblBreakLine);
    form->addWidget(cmbLineBreak, 1);
    layout->addWidget(grp1);

    chkRefresh = new QCheckBox(QStringLiteral("最新のデータを読み直してから出力する"), this);
    chkRefresh->setObjectName(QStringLiteral("chkRefresh"));
    layout->addWidget(chkRefresh);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("開始"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    txtSaveFile->setText(G_Option.CSVDir);
    cmbEncoding->setCurrentIndex(std::clamp(G_Option.Encoding, 0, 4));
    cmbLineBreak->setCurrentIndex(std::clamp(G_Option.CSVLineBreak, 0, 1));
    rdoQuotation->SetItemIndex(G_Option.CSVQuotation);
    rdoTitleIndex->SetItemIndex(int(G_Option.CSVTitle));
    chkRefresh->setChecked(G_Option.CSVRefresh);

    connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCSVSQL::btnSaveFileClick()
{
    QString name = txtSaveFile->text();
    if (name.endsWith(u'/'))
        name.chop(1);
    QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("名前を付けて保存"), name,
        QStringLiteral("CSVファイル(*.csv);;すべてのファイル(*.*)"));
    if (chosen.isEmpty())
        return;
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".csv");
    txtSaveFile->setText(chosen);
}

void TfrmCSVSQL::btnOkClick()
{
    const QString file = txtSaveFile->text();
    if (!CheckExportFileName(file, true, txtSaveFile))
        return;
    G_Option.CSVTitle = TTitleMode(std::clamp(rdoTitleIndex->ItemIndex(), 0, 2));
    G_Option.CSVRefresh = chkRefresh->isChecked();
    G_Option.CSVQuotation = std::clamp(rdoQuotation->ItemIndex(), 0, 2);
    G_Option.CSVLineBreak = cmbLineBreak->currentIndex();
    G_Option.Encoding = cmbEncoding->currentIndex();
    G_Option.CSVDir = QFileInfo(file).absolutePath() + u'/';
    accept();
}
