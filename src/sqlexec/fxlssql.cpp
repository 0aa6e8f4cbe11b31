#include "sqlexec/fxlssql.h"

#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/xlsxbook.h"
#include "sqlexec/fcsvsql.h"
#include "ui/vlctrls.h"
#include "ui/vlradiogroup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

static const QString kExcelFilter = QStringLiteral("Excelファイル(*.xlsx);;すべてのファイル(*.*)");

TfrmXlsSQL::TfrmXlsSQL(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmXlsSQL"));
    setWindowTitle(QStringLiteral("EXCEL出力(SQL結果)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto label = [this](const char* Name, const QString& Text) {
        auto* l = new QLabel(Text, this);
        l->setObjectName(QString::fromLatin1(Name));
        return l;
    };
    txtSaveFile = new TvlStrEdit(this);
    txtSaveFile->setObjectName(QStringLiteral("txtSaveFile"));
    txtSaveFile->setMinimumWidth(380);
    btnSaveFile = new QPushButton(QStringLiteral("..."), this);
    btnSaveFile->setObjectName(QStringLiteral("btnSaveFile"));
    btnSaveFile->setFixedWidth(28);
    txtSheet = new TvlStrEdit(this);
    txtSheet->setObjectName(QStringLiteral("txtSheet"));
    txtFormFile = new TvlStrEdit(this);
    txtFormFile->setObjectName(QStringLiteral("txtFormFile"));
    btnFormFile = new QPushButton(QStringLiteral("..."), this);
    btnFormFile->setObjectName(QStringLiteral("btnFormFile"));
    btnFormFile->setFixedWidth(28);
    grid->addWidget(label("lblSaveFile", QStringLiteral("保存ファイル名")), 0, 0);
    grid->addWidget(txtSaveFile, 0, 1);
    grid->addWidget(btnSaveFile, 0, 2);
    grid->addWidget(label("lblSheet", QStringLiteral("シート名")), 1, 0);
    grid->addWidget(txtSheet, 1, 1);
    grid->addWidget(label("lblFormFile", QStringLiteral("フォームファイル")), 2, 0);
    grid->addWidget(txtFormFile, 2, 1);
    grid->addWidget(btnFormFile, 2, 2);
    layout->addLayout(grid);

    auto* middle = new QHBoxLayout;
    rdoExcel = new TvlRadioGroup(QStringLiteral("出力方向"), {QStringLiteral("縦方向"), QStringLiteral("横方向")}, 2, this);
    rdoExcel->setObjectName(QStringLiteral("rdoExcel"));
    middle->addWidget(rdoExcel);
    auto* grpHomePosition = new QGroupBox(QStringLiteral("開始位置"), this);
    grpHomePosition->setObjectName(QStringLiteral("grpHomePosition"));
    auto* home = new QHBoxLayout(grpHomePosition);
    cmbColumn = new TvlComboBox(grpHomePosition);
    cmbColumn->setObjectName(QStringLiteral("cmbColumn"));
    cmbColumn->setEditable(false);
    for (int i = 0; i < 256; ++i)
        cmbColumn->addItem(XlsxColumnName(i));
    txtRow = new TvlNumEdit(grpHomePosition);
    txtRow->setObjectName(QStringLiteral("txtRow"));
    txtRow->setMaximumWidth(80);
    auto* lblColumn = new QLabel(QStringLiteral("桁"), grpHomePosition);
    lblColumn->setObjectName(QStringLiteral("lblColumn"));
    auto* lblRow = new QLabel(QStringLiteral("行"), grpHomePosition);
    lblRow->setObjectName(QStringLiteral("lblRow"));
    home->addWidget(lblColumn);
    home->addWidget(cmbColumn);
    home->addWidget(lblRow);
    home->addWidget(txtRow);
    middle->addWidget(grpHomePosition);
    layout->addLayout(middle);

    chkRefresh = new QCheckBox(QStringLiteral("最新のデータを読み直してから出力する"), this);
    chkRefresh->setObjectName(QStringLiteral("chkRefresh"));
    layout->addWidget(chkRefresh);
    rdoExcelTitle = new TvlRadioGroup(QStringLiteral(" 列タイトル出力 "),
                                      {QStringLiteral("項目名を使用"), QStringLiteral("コメントを使用"),
                                       QStringLiteral("出力しない")},
                                      3, this);
    rdoExcelTitle->setObjectName(QStringLiteral("rdoExcelTitle"));
    layout->addWidget(rdoExcelTitle);
    chkExportAsString = new QCheckBox(
        QStringLiteral("数値データを文字列として出力する（16桁以上の数値を出力する場合などに使用）"), this);
    chkExportAsString->setObjectName(QStringLiteral("chkExportAsString"));
    layout->addWidget(chkExportAsString);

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

    txtSheet->setText(G_Option.ExcelSheet);
    txtFormFile->setText(G_Option.ExcelForm);
    rdoExcel->SetItemIndex(G_Option.ExcelMode);
    rdoExcelTitle->SetItemIndex(int(G_Option.ExcelTitle));
    chkRefresh->setChecked(G_Option.ExcelRefresh);
    chkExportAsString->setChecked(G_Option.ExcelExportAsString);
    txtRow->SetValueInt(G_Option.ExcelTop + 1);
    cmbColumn->setCurrentIndex(std::clamp(G_Option.ExcelLeft, 0, 255));

    connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });
    connect(btnFormFile, &QPushButton::clicked, this, [this] { btnFormFileClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmXlsSQL::btnSaveFileClick()
{
    QString name = txtSaveFile->text();
    if (name.endsWith(u'/'))
        name.chop(1);
    QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"), name, kExcelFilter);
    if (chosen.isEmpty())
        return;
    if (QFileInfo(chosen).suffix().trimmed().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        chosen += QStringLiteral(".xlsx");
    txtSaveFile->setText(chosen);
}

void TfrmXlsSQL::btnFormFileClick()
{
    QString name = txtFormFile->text();
    if (name.endsWith(u'/'))
        name.chop(1);
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("フォームファイルの選択"), name, kExcelFilter);
    if (!chosen.isEmpty())
        txtFormFile->setText(chosen);
}

void TfrmXlsSQL::btnOkClick()
{
    const QString file = txtSaveFile->text();
    if (QFileInfo(file).completeBaseName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING | MB_OK);
        txtSaveFile->setFocus();
        return;
    }
    const int row = txtRow->ValueInt();
    if (row < 1 || row > 65536) {
        MsgBox(QStringLiteral("行は 1 ～ 65536 の範囲で指定して下さい。"), MB_ICONWARNING | MB_OK);
        txtRow->setFocus();
        return;
    }
    if (!txtFormFile->text().isEmpty() && !QFileInfo::exists(txtFormFile->text())) {
        MsgBox(txtFormFile->text() + QStringLiteral(" が存在しません。"), MB_ICONWARNING | MB_OK);
        txtFormFile->setFocus();
        return;
    }
    if (!CheckExportFileName(file, false, txtSaveFile))
        return;
    G_Option.ExcelSheet = txtSheet->text();
    G_Option.ExcelForm = txtFormFile->text();
    G_Option.ExcelMode = std::clamp(rdoExcel->ItemIndex(), 0, 1);
    G_Option.ExcelTitle = TTitleMode(std::clamp(rdoExcelTitle->ItemIndex(), 0, 2));
    G_Option.ExcelRefresh = chkRefresh->isChecked();
    G_Option.ExcelExportAsString = chkExportAsString->isChecked();
    G_Option.ExcelTop = row - 1;
    G_Option.ExcelLeft = cmbColumn->currentIndex();
    accept();
}
