/*
 * Runs a modal dialog around a TvlMemo and hands the edited text back to the caller. ShowWindow is
 * the path through it: it builds the dialog, restores the bounds, applies the editor options,
 * loads the text, runs the event loop and copies the text back on OK alone. The keys that normally
 * confirm or close a dialog are held back from QDialog, so a result comes from the buttons or the
 * close box.
 */
#include "ui/fmemo.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

static const QString C_GUI_COMMENT = QStringLiteral("\\GUI\\COMMENT");
static constexpr int C_IMAGE_MEMO = 94;

TfrmMemo::TfrmMemo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("文字列の編集"));
    // CustomizeWindowHint switches the default decorations off, so the title, system menu and
    // close box have to be named one by one.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    BuildUi();
    resize(392, 266);
    // Code 1 equals QDialog::Accepted, the one value ShowWindow takes as OK. The close box ends
    // with 0, which ShowWindow turns into 2.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TfrmMemo::BuildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    VL_NAMED(pnlTop, new QWidget(this));
    pnlTop->setFixedHeight(5);
    outer->addWidget(pnlTop);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    VL_NAMED(pnlLeft, new QWidget(this));
    pnlLeft->setFixedWidth(5);
    VL_NAMED(pnlRight, new QWidget(this));
    pnlRight->setFixedWidth(5);
    VL_NAMED(txtComment, new TvlMemo(this));
    // The designed look; the editor settings applied when the dialog opens take over.
    TvlMemoProp design;
    design.LeftbarVisible = false;
    design.RulerVisible = false;
    design.RetMarkVisible = true;
    design.WordWrap = false;
    txtComment->AssignEditorProp(design);
    txtComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    middle->addWidget(pnlLeft);
    middle->addWidget(txtComment, 1);
    middle->addWidget(pnlRight);
    outer->addLayout(middle, 1);

    VL_NAMED(pnlButtom, new QWidget(this));
    // 37 is the button height of 25 plus the margins of 6 above and below; a change to one of them
    // needs a change here.
    pnlButtom->setFixedHeight(37);
    auto* bottom = new QHBoxLayout(pnlButtom);
    bottom->setContentsMargins(0, 0, 5, 0);
    VL_NAMED(pnlButtons, new QWidget(pnlButtom));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 6, 0, 6);
    buttons->setSpacing(6);
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("OK"), pnlButtons));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), pnlButtons));
    for (QPushButton* b : {btnOk, btnCancel}) {
        b->setFixedSize(75, 25);
        // Enter and Esc must reach the editor, never close the dialog.
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    bottom->addStretch(1);
    bottom->addWidget(pnlButtons);
    outer->addWidget(pnlButtom);
}

// A key arrives here when the focused child leaves it unhandled, for instance Esc while a button
// has the focus.
void TfrmMemo::keyPressEvent(QKeyEvent* e)
{
    // QDialog closes on Esc and clicks a default button on Enter; this dialog has neither.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmMemo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // ShowWindow loads the text before exec, so the caret set here ends up behind the loaded text.
    FormActivate();
}

void TfrmMemo::FormActivate()
{
    txtComment->setFocus();
    // With three lines last is 2 and the caret goes behind that line's final character; max keeps
    // a line count of 0 from giving line -1.
    const int last = std::max(0, txtComment->lines() - 1);
    txtComment->setCursorPosition(last, txtComment->text(last).size());
}

void TfrmMemo::RestoreLayout()
{
    RestoreFormBounds(this, C_REG_ROOT + C_GUI_COMMENT);
}

void TfrmMemo::SaveLayout()
{
    // The key must stay equal to the one in RestoreLayout, or the saved bounds are not found
    // again.
    SaveFormBounds(this, C_REG_ROOT + C_GUI_COMMENT);
}

int TfrmMemo::ShowWindow(QString& AComment, bool i_bReadOnly)
{
    IMainWindow* main = MainWindow();
    TfrmMemo dialog(main ? main->Widget() : nullptr);
    dialog.setWindowIcon(ImageIcon(C_IMAGE_MEMO));
    // Without a saved layout the dialog opens at its design size, centred on the main window.
    if (main && main->Widget())
        PlaceFormOnDesktop(&dialog, -1, -1);
    // Runs after the centring, so saved bounds win over it.
    dialog.RestoreLayout();
    ApplyControlOptions(dialog.txtComment);
    if (i_bReadOnly) {
        // With OK disabled the result cannot become 1, so AComment stays untouched in read-only
        // mode.
        dialog.btnOk->setEnabled(false);
        dialog.txtComment->setReadOnly(true);
    }
    dialog.txtComment->setText(AComment);
    const int result = dialog.exec() == 1 ? 1 : 2;
    if (result == 1)
        AComment = dialog.txtComment->text();
    // The bounds are kept after Cancel as well as after OK.
    dialog.SaveLayout();
    return result;
}
