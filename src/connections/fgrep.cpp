/*
 * Asks for a search text, its scope and its case rule, and tests whether a script contains that
 * text. The two halves share one convention: for a search that ignores case, ShowWindow returns
 * the text already in capitals, and ScriptContainsText raises just the script before comparing.
 */
#include "connections/fgrep.h"

#include "core/imainwindow.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "ui/vlctrls.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

static constexpr int C_HELP_CONTEXT = 21100;

// Search text and script must both go through this one conversion, or a search that ignores case
// would miss matches.
QString UpperCaseForSearch(const QString& Text)
{
    return Text.toUpper();
}

// Builds a dialog of fixed size with the first scope chosen and case ignored.
TfrmGrep::TfrmGrep(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmGrep"));
    setWindowTitle(QStringLiteral("GREP"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowContextHelpButtonHint | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    SetHelpContext(this, C_HELP_CONTEXT);

    auto* root = new QVBoxLayout(this);
    auto* word = new QHBoxLayout;
    VL_NAMED(lblGrepWord, new QLabel(QStringLiteral("検索文字列"), this));
    VL_NAMED(txtGrepWord, new TvlStrEdit(this));
    lblGrepWord->setBuddy(txtGrepWord);
    // Enter in the one line of the dialog starts the search (the default button).
    txtGrepWord->SetWantReturns(false);
    word->addWidget(lblGrepWord);
    word->addWidget(txtGrepWord, 1);
    root->addLayout(word);
    VL_NAMED(rdoObject, new TvlRadioGroup(QStringLiteral(" 対象オブジェクト "),
                                          {QStringLiteral("現在選択中のオブジェクト"),
                                           QStringLiteral("現在一覧表示されているオブジェクト"),
                                           QStringLiteral("現在選択中のデータベース、タイプで再検索したオブジェクト"),
                                           QStringLiteral("全てのオブジェクト")},
                                          1, this));
    rdoObject->SetItemIndex(0);
    root->addWidget(rdoObject);
    VL_NAMED(chkCharCase, new QCheckBox(QStringLiteral("大文字小文字を区別する"), this));
    root->addWidget(chkCharCase);
    root->addStretch(1);
    auto* buttons = new QHBoxLayout;
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("開始"), this));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    btnOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmGrep::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(392, 193);
    // The size grows beyond 392 by 193 if the fonts need more room, and is then fixed.
    setFixedSize(size().expandedTo(minimumSizeHint()));
    // Centred on the screen, not on the owner.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Closes the dialog when there is something to search for; otherwise it warns and stays open.
void TfrmGrep::btnOkClick()
{
    const QString text = txtGrepWord->text();
    // all_of is true for an empty text too, so empty input and input of blanks, tabs or line
    // breaks are refused alike.
    const bool blank = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control;
    });
    if (blank) {
        MsgBox(QStringLiteral("検索する文字列を指定して下さい。"), MB_ICONWARNING | MB_OK);
        txtGrepWord->setFocus();
        return;
    }
    accept();
}

// Text and Mode preset the dialog, while CharCase is just written. On Cancel all three keep their
// values.
bool TfrmGrep::ShowWindow(QString& Text, int& Mode, bool& CharCase)
{
    IMainWindow* main = MainWindow();
    TfrmGrep dlg(main ? main->Widget() : nullptr);
    dlg.txtGrepWord->setText(Text);
    dlg.rdoObject->SetItemIndex(Mode);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Mode = dlg.rdoObject->ItemIndex();
    CharCase = dlg.chkCharCase->isChecked();
    // Without case sensitivity, "Order" is returned as "ORDER", the form ScriptContainsText
    // expects.
    Text = CharCase ? dlg.txtGrepWord->text() : UpperCaseForSearch(dlg.txtGrepWord->text());
    return true;
}

// Text must already be in capitals when CharCase is false: "ORDER" is found in "select * from
// order_item", but "order" would not be.
bool ScriptContainsText(const QString& Script, const QString& Text, bool CharCase)
{
    return (CharCase ? Script : UpperCaseForSearch(Script)).contains(Text);
}
