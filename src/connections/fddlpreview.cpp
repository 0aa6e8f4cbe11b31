#include "connections/fddlpreview.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

static const QString C_GUI_SQLPREVIEW = GuiKey(QStringLiteral("SQLPREVIEW"));
static constexpr int C_IMAGE_DDL = 11;
static constexpr int C_HELP_DDLPREVIEW = 50800;

TfrmDDLPreview::TfrmDDLPreview(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    BuildUi();
    resize(600, 420);
    SetHelpContext(this, C_HELP_DDLPREVIEW);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSave, &QPushButton::clicked, this, [this] { CatchAndShow([this] { btnSaveClick(); }); });
}

void TfrmDDLPreview::BuildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    VL_NAMED(txtLog, new TvlMemo(this));
    txtLog->setReadOnly(true);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(txtLog, 1);

    VL_NAMED(pnlBottom, new QWidget(this));
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 6, 0, 6);
    VL_NAMED(chkModifySource, new QCheckBox(QStringLiteral("ソースを変更可能にする"), pnlBottom));
    VL_NAMED(btnOK, new QPushButton(QStringLiteral("開始(&E)"), pnlBottom));
    VL_NAMED(btnSave, new QPushButton(QStringLiteral("&SQL出力"), pnlBottom));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), pnlBottom));
    btnOK->setDefault(true);
    bottom->addWidget(chkModifySource);
    bottom->addStretch(1);
    for (QPushButton* b : {btnOK, btnSave, btnCancel}) {
        b->setMinimumWidth(90);
        bottom->addWidget(b);
    }
    outer->addWidget(pnlBottom);
}

void TfrmDDLPreview::RestoreLayout()
{
    // Without the key the dialog keeps its design size, centred on the main window.
    if (!RestoreFormBounds(this, C_GUI_SQLPREVIEW))
        PlaceFormOnDesktop(this, -1, -1);
}

void TfrmDDLPreview::SaveLayout()
{
    SaveFormBounds(this, C_GUI_SQLPREVIEW);
}

void TfrmDDLPreview::btnSaveClick()
{
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("SQLファイル(*.sql)"), QStringLiteral("すべてのファイル(*.*)")});
    const QString base = FSchema.isEmpty() ? FObjName : FSchema + QLatin1Char('.') + FObjName;
    dialog.selectFile(base + QStringLiteral(".sql"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString name = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(name))
        name += QStringLiteral(".sql");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(file.errorString() + QStringLiteral(": ") + name);
    const QByteArray bytes = GetTextEncoding().Encode(WithCrLfLineEnds(txtLog->text()));
    if (file.write(bytes) != bytes.size())
        throw EFileError(file.errorString() + QStringLiteral(": ") + name);
    file.close();
    MsgBox(QStringLiteral("SQL文の保存が完了しました。"), MB_ICONINFORMATION);
}

bool TfrmDDLPreview::ShowWindow(const QStringList& ASQL, const QString& Schema, const QString& ObjName,
                                const std::function<QString(const QString&)>& ADisplay)
{
    if (!G_Option.ShowDDL)
        return true;
    IMainWindow* main = MainWindow();
    TfrmDDLPreview dialog(main ? main->Widget() : nullptr);
    dialog.chkModifySource->hide();
    dialog.FSchema = Schema;
    dialog.FObjName = ObjName;
    dialog.setWindowIcon(ImageIcon(C_IMAGE_DDL));
    dialog.setWindowTitle((Schema.isEmpty() ? ObjName : Schema + QLatin1Char('.') + ObjName)
                          + QStringLiteral(" のコンパイル"));
    dialog.RestoreLayout();
    ApplyControlOptions(dialog.txtLog);
    const QString text = ASQL.join(QLatin1Char('\n'));
    dialog.txtLog->setText(ADisplay ? ADisplay(text) : text);
    // The text is read-only, so the list goes on as it came: joining it and cutting the text
    // again at ";" lines would split a statement at such a line inside a string or comment.
    const bool ok = dialog.exec() == QDialog::Accepted;
    dialog.SaveLayout();
    return ok;
}
