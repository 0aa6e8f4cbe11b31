/*
 * Shows the support facts in a modal dialog and hands the same text to a file, the clipboard or
 * the printer. The constructor turns the facts into FLines, builds the widgets and then fills the
 * text box, since txtSupport is null before BuildUi. The output commands work from FLines and not
 * from the text box: saving and copying go through Text(), printing takes the lines themselves.
 */
#include "mainwin/fsupport.h"

#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "mainwin/supportinfo.h"
#include "ui/fprint.h"
#include "ui/vlui.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

static const QString C_TITLE = QStringLiteral("サポート情報");

int TfrmSupport::ShowWindow(QWidget* Owner)
{
    TfrmSupport frm(Owner, CollectSupportFacts());
    return frm.exec();
}

TfrmSupport::TfrmSupport(QWidget* Owner, const TvlSupportFacts& Facts)
    : QDialog(Owner), FLines(SupportLines(Facts))
{
    setWindowTitle(C_TITLE);
    // CustomizeWindowHint drops the default title-bar buttons, so there is no minimise or maximise
    // box unless its hint is added here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildUi();
    txtSupport->setPlainText(FLines.join(u'\n'));
}

void TfrmSupport::BuildUi()
{
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"),
              QStringLiteral("表の結果を外部に出力します。|表の結果を外部に出力します。"), 37);
    VL_ACTION(this, actSaveFile, QStringLiteral("ファイル保存(&S)"), {}, 19);
    VL_ACTION(this, actCopy, QStringLiteral("クリップボード出力(&C)"),
              QStringLiteral("表の内容をクリップボードにコピーします。|表の内容をクリップボードにコピーします。"), 22);
    VL_ACTION(this, actPrint, QStringLiteral("印刷(&P)"), QStringLiteral("印刷|オブジェクトの情報を印刷します。"), 99);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), {}, 43);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    VL_NAMED(tolCmd, new QToolBar);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tolCmd->addActions({actOutput, actExit});
    root->addWidget(tolCmd);

    VL_NAMED(popOutput, new QMenu(this));
    popOutput->addActions({actSaveFile, actCopy, actPrint});
    // The toolbar makes the button when the action is added, so this lookup has to follow
    // addActions; before that it would give null.
    VL_NAMED(btnOutput, qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput)));
    btnOutput->setMenu(popOutput);
    btnOutput->setPopupMode(QToolButton::InstantPopup);

    VL_NAMED(txtSupport, new QPlainTextEdit);
    txtSupport->setReadOnly(true);
    txtSupport->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtSupport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtSupport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtSupport->setFont(StoredFont(QStringLiteral("ＭＳ ゴシック"), 10, true));
    root->addWidget(txtSupport, 1);

    // Saving throws when the file cannot be written, and an exception must not leave a Qt slot,
    // hence the CatchAndShow wrapper.
    connect(actSaveFile, &QAction::triggered, this, [this] { CatchAndShow([this] { actSaveFileExecute(); }); });
    connect(actCopy, &QAction::triggered, this, &TfrmSupport::actCopyExecute);
    connect(actPrint, &QAction::triggered, this, [this] { CatchAndShow([this] { actPrintExecute(); }); });
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    resize(640, 480);
}

QString TfrmSupport::Text() const
{
    // Saved and copied text has CRLF line ends, while the text box is filled with plain LF.
    return FLines.join(QStringLiteral("\r\n"));
}

void TfrmSupport::actSaveFileExecute()
{
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"), G_Option.FileDir);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("テキストファイル(*.txt)"), QStringLiteral("すべてのファイル(*.*)")});
    dialog.selectFile(QStringLiteral("VLサポート情報.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(fileName))
        fileName += QStringLiteral(".txt");
    QSaveFile out(fileName);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure at
    // any of the three steps leaves an existing file as it was. The chain stops at the first
    // failing step, whose reason errorString() then gives.
    if (!out.open(QIODevice::WriteOnly) || out.write(Text().toUtf8()) < 0 || !out.commit())
        throw std::runtime_error(out.errorString().toStdString());
    MsgBox(QStringLiteral("ファイルに出力しました。"), MB_ICONINFORMATION | MB_OK);
    // Reached after a successful save, so a cancelled or failed one keeps the old start folder.
    G_Option.FileDir = QFileInfo(fileName).absolutePath() + u'/';
}

void TfrmSupport::actCopyExecute()
{
    QGuiApplication::clipboard()->setText(Text());
    MsgBox(QStringLiteral("クリップボードに出力しました。"), MB_ICONINFORMATION | MB_OK);
}

void TfrmSupport::actPrintExecute()
{
    const QStringList lines = FLines;
    TfrmPrint::ShowWindow(C_TITLE, [lines] {
        TfrmPrint::BeginPrint();
        // The destructor calls EndPrint also when PrintSource throws. It is made after BeginPrint,
        // so a BeginPrint that throws gets no EndPrint.
        struct End {
            ~End() { TfrmPrint::EndPrint(); }
        } end;
        TfrmPrint::PrintSource(C_TITLE, lines, true);
    });
    activateWindow();
    txtSupport->setFocus();
}
