/*
 * Runs the modal dialog for the editor settings: display, colours, editing behaviour, reserved
 * words and SQL formatting. Load fills the controls and a working copy, FSample, from the caller's
 * property object and the global options. A change on the first three pages goes through
 * ControlChanged to ApplyPage, which copies that page into FSample and refreshes the sample
 * editor; the other two pages are read when needed. L_wEnableEvent mutes this path while code
 * fills the controls. On OK, CheckValues runs first, then ApplyValues writes FSample and the
 * remaining controls to the caller's object, the globals and the registry store.
 */
#include "ui/feoption.h"

#include "core/fcolor.h"
#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "sqltext/vlkeyword.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// Holds something for nearly every entry of the colour list: a comment, the hit text, a number,
// keywords, a string, symbols, tabs, line breaks, half-width spaces and, inside the last comment,
// a full-width space. Keep one of each when editing it, or that entry has nothing to show in the
// preview.
static const QString C_SAMPLE_TEXT = QStringLiteral(
    "文字列\n検索一致文字\n\t/* 表示サンプル */\n\tSELECT col01, 'abc' FROM sample01\n\t\tORDER BY 1; -- col01　でソート");
// Must occur word for word in C_SAMPLE_TEXT, where it is the second line; otherwise the hit
// colours have nothing to mark in the sample.
static const QString C_SAMPLE_HIT = QStringLiteral("検索一致文字");
// One unformatted statement with several columns, two tables, AND conditions and both keywords and
// names, so that each choice on the formatting page has something to act on.
static const QString C_FORMAT_SAMPLE = QStringLiteral(
    "/* 表示サンプル */\r\nBEGIN SELECT s01.col01, s01.col02 FROM sample01 s01, sample02 s02 WHERE s01.col01 = "
    "s02.col1 and s01.col2 IS NOT NULL GROUP BY col1 HAVING col1 > 1 AND col2 IS NOT NULL ORDER BY col1, col2 "
    "DESC; END;");
// What the search-hit entry stands for when it is left unspecified: the colours the editor
// pack would otherwise not draw at all.
static constexpr int C_HIT_DEFAULT_FORE = clBlack;
static constexpr int C_HIT_DEFAULT_BACK = 0x00FFFF;   // yellow as 0x00BBGGRR
static constexpr int C_HELP_CONTEXT = 50200;
// Dynamic property under which a colour panel keeps its colour. The palette cannot serve as the
// store, because it shows the button face while the colour is unspecified.
static const char* const C_PANEL_COLOR = "vlPanelColor";

// Decides which fields of TvlMemoProp an entry reads and writes, and which controls the colour
// page shows for it. A new kind needs a case in both ApplyColor and lstColorsClick.
enum class TEntryKind { Base, Syntax, Hit, Select, Mark, Ruler, RulerMarker };

// One entry of the colour list and the property it edits.
struct TColorEntry {
    // UTF-8 text; it has to go through QString::fromUtf8 to be shown.
    const char* Caption;
    TEntryKind Kind;
    // Set for the Syntax, Hit and Select kinds and null for the others, so it may be dereferenced
    // in those cases alone.
    TvlColorItem TvlMemoProp::*Item = nullptr;
    // Set, together with MarkVisible, for the Mark kind alone.
    int TvlMemoProp::*MarkColor = nullptr;
    bool TvlMemoProp::*MarkVisible = nullptr;
};

// Must equal the number of entries in ColorEntries. Too small a value does not compile; too large
// a one leaves zeroed entries at the end, with a null caption and the kind Base.
static constexpr int C_ENTRY_COUNT = 16;

// A spin box whose arrows stay within Low..High while typing may leave that range, so that
// the OK check, not the box, tells the user about a value outside it.
class TvlRangeSpin : public QSpinBox {
public:
    TvlRangeSpin(int Low, int High, QWidget* parent) : QSpinBox(parent), FLow(Low), FHigh(High) {}
    // Clamps the result of the step, not the typed value. With 200..5000 and a step of 200, an
    // arrow up from 0 gives 200, an arrow down from 300 gives 200 instead of 100, and an arrow
    // down from 9999 gives 5000.
    void stepBy(int Steps) override { setValue(std::clamp(value() + Steps * singleStep(), FLow, FHigh)); }

private:
    int FLow;
    int FHigh;
};

static QSpinBox* NewSpin(QWidget* parent, int Low, int High)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(Low, High);
    return spin;
}

// A group box of radio buttons whose checked index is read and set through its button group.
static QGroupBox* NewRadioGroup(QWidget* parent, const QString& Caption, const QStringList& Items,
                                Qt::Orientation Orientation = Qt::Vertical)
{
    auto* box = new QGroupBox(Caption, parent);
    // Parented to the box, which is how RadioButtons finds it again and how the box comes to own
    // it.
    auto* group = new QButtonGroup(box);
    QBoxLayout* layout = Orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    for (int i = 0; i < Items.size(); ++i) {
        auto* radio = new QRadioButton(Items.at(i), box);
        // The id is the position in Items, and it is this number that the format options store.
        // Reordering the captions of a group therefore changes the meaning of settings already
        // saved.
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    // One button is checked from the start, so a group has a valid choice before Load runs. Items
    // must hold at least one caption.
    group->button(0)->setChecked(true);
    return box;
}

static QButtonGroup* RadioButtons(const QGroupBox* Box)
{
    return Box->findChild<QButtonGroup*>();
}

static int RadioIndex(const QGroupBox* Box)
{
    // checkedId is -1 when no button is checked; that counts as the first choice.
    return std::max(0, RadioButtons(Box)->checkedId());
}

static void SetRadioIndex(QGroupBox* Box, int Index)
{
    // An index without a button leaves the current choice alone. A stored 5 in a group of three,
    // for example, keeps the first button that NewRadioGroup checked.
    if (QAbstractButton* b = RadioButtons(Box)->button(Index))
        b->setChecked(true);
}

static QFrame* NewColorPanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedSize(64, 22);
    // Without this the frame would not paint the Window colour that SetPanelColor puts into its
    // palette.
    panel->setAutoFillBackground(true);
    // A plain frame takes no focus by itself; the panel needs it to receive the Enter and Space
    // keys handled in eventFilter.
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setCursor(Qt::PointingHandCursor);
    return panel;
}

// The entries of the colour list in their order.
static const TColorEntry* ColorEntries()
{
    using E = TEntryKind;
    // The list on the colour page is filled in this order and its row number is used directly as
    // the index here, so the two must not be sorted or filtered separately.
    static const TColorEntry entries[C_ENTRY_COUNT] = {
        {"基本色", E::Base},
        {"コメント", E::Syntax, &TvlMemoProp::ColorComment},
        {"検索一致文字", E::Hit, &TvlMemoProp::ColorHit},
        {"数値", E::Syntax, &TvlMemoProp::ColorInt},
        {"予約語", E::Syntax, &TvlMemoProp::ColorReserve},
        {"選択色", E::Select, &TvlMemoProp::ColorSelect},
        {"文字列", E::Syntax, &TvlMemoProp::ColorStr},
        {"記号", E::Syntax, &TvlMemoProp::ColorSymbol},
        {"EOF記号", E::Mark, nullptr, &TvlMemoProp::EofMarkColor, &TvlMemoProp::EofMarkVisible},
        {"改行記号", E::Mark, nullptr, &TvlMemoProp::RetMarkColor, &TvlMemoProp::RetMarkVisible},
        {"半角スペース記号", E::Mark, nullptr, &TvlMemoProp::SemiSpaceMarkColor,
         &TvlMemoProp::SemiSpaceMarkVisible},
        {"全角スペース記号", E::Mark, nullptr, &TvlMemoProp::SpaceMarkColor, &TvlMemoProp::SpaceMarkVisible},
        {"TAB文字記号", E::Mark, nullptr, &TvlMemoProp::TabMarkColor, &TvlMemoProp::TabMarkVisible},
        {"カーソル行の下線", E::Mark, nullptr, &TvlMemoProp::UnderlineColor,
         &TvlMemoProp::UnderlineVisible},
        {"ルーラー", E::Ruler},
        {"ルーラーマーカー", E::RulerMarker},
    };
    return entries;
}

// ---------------------------------------------------------------------------------------------

bool TfrmEditorOption::ShowWindow(TvlMemoProp& io_wEditorProp)
{
    // Without a main window the dialog simply has no owner.
    QWidget* owner = MainWindow() ? MainWindow()->Widget() : nullptr;
    TfrmEditorOption dialog(owner);
    // The dialog keeps a pointer to io_wEditorProp, which must outlive it. Load has to come before
    // exec, since ApplyValues writes through that pointer.
    dialog.Load(io_wEditorProp);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.ApplyValues();
    return true;
}

TfrmEditorOption::TfrmEditorOption(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmEditorOption"));
    setWindowTitle(QStringLiteral("エディタオプション"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpContext(this, C_HELP_CONTEXT);
    BuildUi();
    // Has to follow BuildUi, because it finds the controls by searching the finished pages.
    ConnectPreview();
}

void TfrmEditorOption::BuildUi()
{
    auto* main = new QVBoxLayout(this);
    VL_NAMED(pagEditor, new QTabWidget(this));
    main->addWidget(pagEditor);
    pagEditor->addTab(BuildBasicPage(), QStringLiteral("表示"));
    pagEditor->addTab(BuildColorPage(), QStringLiteral("フォントスタイル"));
    pagEditor->addTab(BuildGeneralPage(), QStringLiteral("編集動作"));
    pagEditor->addTab(BuildReservePage(), QStringLiteral("予約語"));
    pagEditor->addTab(BuildFormatPage(), QStringLiteral("SQL整形"));

    // There is a single sample editor for two pages. It starts on the display page, and
    // pagEditorChange moves it to the colour page and back.
    VL_NAMED(txtSample, new TvlMemo(tabBasic));
    txtSample->setEnabled(false);
    txtSample->setFixedHeight(120);
    FBasicLayout->addWidget(txtSample);

    auto* buttons = new QHBoxLayout;
    VL_NAMED(btnHelp, new QPushButton(QStringLiteral("ヘルプ"), this));
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("OK"), this));
    btnOk->setDefault(true);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOk);
    main->addLayout(buttons);
    // accept is virtual, so the click reaches TfrmEditorOption::accept and its checks although the
    // base class is named here.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { HelpContext(C_HELP_CONTEXT); });
    // Connected last on purpose of order: adding the first tab already changes the current page,
    // and pagEditorChange needs txtSample to exist.
    connect(pagEditor, &QTabWidget::currentChanged, this, &TfrmEditorOption::pagEditorChange);
    resize(560, 560);
}

QWidget* TfrmEditorOption::BuildBasicPage()
{
    VL_NAMED(tabBasic, new QWidget);
    // Kept as a member because the sample is appended to this layout by BuildUi and again each
    // time pagEditorChange brings it back.
    FBasicLayout = new QVBoxLayout(tabBasic);
    auto* top = new QHBoxLayout;
    FBasicLayout->addLayout(top);

    auto* font = new QGridLayout;
    font->addWidget(new QLabel(QStringLiteral("フォント"), tabBasic), 0, 0);
    VL_NAMED(lstFontName, new QListWidget(tabBasic));
    font->addWidget(lstFontName, 1, 0, 1, 2);
    font->addWidget(new QLabel(QStringLiteral("サイズ"), tabBasic), 2, 0);
    VL_NAMED(spnFontSize, NewSpin(tabBasic, 6, 50));
    font->addWidget(spnFontSize, 2, 1);
    font->addWidget(new QLabel(QStringLiteral("タブ文字幅"), tabBasic), 3, 0);
    VL_NAMED(spnTabSize, NewSpin(tabBasic, 2, 8));
    spnTabSize->setSingleStep(2);
    // Only the arrows change it, so it keeps to the even widths.
    spnTabSize->findChild<QLineEdit*>()->setReadOnly(true);
    font->addWidget(spnTabSize, 3, 1);
    top->addLayout(font, 1);

    auto* right = new QVBoxLayout;
    VL_NAMED(chkLeftBarVisible, new QCheckBox(QStringLiteral("行番号を表示する"), tabBasic));
    VL_NAMED(chkZeroBase, new QCheckBox(QStringLiteral("0番を表示する"), tabBasic));
    VL_NAMED(chkZeroLead, new QCheckBox(QStringLiteral("0埋めで表示"), tabBasic));
    VL_NAMED(chkRulerVisible, new QCheckBox(QStringLiteral("ルーラーを表示する"), tabBasic));
    for (QWidget* w : {static_cast<QWidget*>(chkLeftBarVisible), static_cast<QWidget*>(chkZeroBase),
                       static_cast<QWidget*>(chkZeroLead), static_cast<QWidget*>(chkRulerVisible)})
        right->addWidget(w);
    VL_NAMED(rdoRulerRange, NewRadioGroup(tabBasic, QStringLiteral(" ルーラー区切り "),
                                          {QStringLiteral("10"), QStringLiteral("8")}, Qt::Horizontal));
    right->addWidget(rdoRulerRange);
    auto* margins = new QGridLayout;
    // The spin box is passed as a reference to the member pointer, so each call creates one row
    // and also sets the matching member. All four margins share the range 0..20.
    const auto marginRow = [&](int row, const QString& caption, QSpinBox*& spin, const char* name) {
        margins->addWidget(new QLabel(caption, tabBasic), row, 0);
        spin = Named(NewSpin(tabBasic, 0, 20), name);
        margins->addWidget(spin, row, 1);
        margins->addWidget(new QLabel(QStringLiteral("ピクセル"), tabBasic), row, 2);
    };
    marginRow(0, QStringLiteral("行の間隔"), spnMarginLine, "spnMarginLine");
    marginRow(1, QStringLiteral("文字の間隔"), spnMarginChar, "spnMarginChar");
    marginRow(2, QStringLiteral("開始位置(縦)"), spnMarginTop, "spnMarginTop");
    marginRow(3, QStringLiteral("開始位置(横)"), spnMarginLeft, "spnMarginLeft");
    // The editor component builds its fonts without letter spacing: the value is kept for the
    // settings file, and the box cannot be changed while it would do nothing.
    spnMarginChar->setEnabled(false);
    right->addLayout(margins);
    right->addStretch();
    top->addLayout(right, 1);
    return tabBasic;
}

QWidget* TfrmEditorOption::BuildColorPage()
{
    VL_NAMED(tabColor, new QWidget);
    FColorLayout = new QVBoxLayout(tabColor);
    auto* top = new QHBoxLayout;
    FColorLayout->addLayout(top);
    VL_NAMED(lstColors, new QListWidget(tabColor));
    for (int i = 0; i < C_ENTRY_COUNT; ++i)
        lstColors->addItem(QString::fromUtf8(ColorEntries()[i].Caption));
    top->addWidget(lstColors, 1);

    VL_NAMED(grpColor, new QGroupBox(tabColor));
    auto* grid = new QGridLayout(grpColor);
    VL_NAMED(lblForeColor, new QLabel(QStringLiteral("文字色"), grpColor));
    VL_NAMED(pnlForeColor, NewColorPanel(grpColor));
    VL_NAMED(chkForeNone, new QCheckBox(QStringLiteral("未指定"), grpColor));
    VL_NAMED(lblBackColor, new QLabel(QStringLiteral("文字の背景色"), grpColor));
    VL_NAMED(pnlBackColor, NewColorPanel(grpColor));
    VL_NAMED(chkBackNone, new QCheckBox(QStringLiteral("未指定"), grpColor));
    grid->addWidget(lblForeColor, 0, 0);
    grid->addWidget(pnlForeColor, 0, 1);
    grid->addWidget(chkForeNone, 0, 2);
    grid->addWidget(lblBackColor, 1, 0);
    grid->addWidget(pnlBackColor, 1, 1);
    grid->addWidget(chkBackNone, 1, 2);
    VL_NAMED(grpStyle, new QGroupBox(QStringLiteral("文字のスタイル"), grpColor));
    auto* style = new QHBoxLayout(grpStyle);
    VL_NAMED(chkBold, new QCheckBox(QStringLiteral("太字"), grpStyle));
    VL_NAMED(chkUL, new QCheckBox(QStringLiteral("下線"), grpStyle));
    style->addWidget(chkBold);
    style->addWidget(chkUL);
    grid->addWidget(grpStyle, 2, 0, 1, 3);
    VL_NAMED(chkColorEnable, new QCheckBox(QStringLiteral("表示する"), grpColor));
    grid->addWidget(chkColorEnable, 3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    top->addWidget(grpColor, 2);
    // QFrame has no click signal; eventFilter turns mouse and key events on the two panels into a
    // call of ChooseColor.
    for (QFrame* panel : {pnlForeColor, pnlBackColor})
        panel->installEventFilter(this);
    connect(lstColors, &QListWidget::currentRowChanged, this, &TfrmEditorOption::lstColorsClick);
    return tabColor;
}

QWidget* TfrmEditorOption::BuildGeneralPage()
{
    VL_NAMED(tabGeneral, new QWidget);
    auto* layout = new QVBoxLayout(tabGeneral);
    const auto check = [&](QCheckBox*& box, const char* name, const QString& caption) {
        box = Named(new QCheckBox(caption, tabGeneral), name);
        layout->addWidget(box);
    };
    check(chkFreeCaret, "chkFreeCaret", QStringLiteral("フリーカーソル ( 改行コードを超えてカーソルを移動できる )"));
    check(chkAutoIndent, "chkAutoIndent", QStringLiteral("オートインデント"));
    check(chkBackSpaceUnIndent, "chkBackSpaceUnIndent", QStringLiteral("バックスペース アンインデント"));
    check(chkInTab, "chkInTab", QStringLiteral("タブ文字上を移動可能にする"));
    // The editor component puts the caret between characters only, never inside a tab: kept
    // for the settings file, not changeable.
    chkInTab->setEnabled(false);
    check(chkNextLine, "chkNextLine", QStringLiteral("行末から次行の先頭にカーソルを移動する"));
    check(chkTabIndent, "chkTabIndent", QStringLiteral("タブ文字を使ってインデントする"));
    check(chkSoftTab, "chkSoftTab", QStringLiteral("タブ文字を空白に置き換える"));
    check(chkSelMove, "chkSelMove", QStringLiteral("選択領域のマウス・ドラッグを許可"));
    check(chkCodeAssistCallOfDot, "chkCodeAssistCallOfDot",
          QStringLiteral("ドットを入力した際にコード補完機能を呼び出す"));
    check(chkCodeAssistDelayShow, "chkCodeAssistDelayShow",
          QStringLiteral("ドットを入力した際にコード補完の遅延表示を行う"));
    auto* delay = new QHBoxLayout;
    // The limits given here bound the arrows alone. The range of the box itself is set separately
    // below and has to be wider than they are.
    VL_NAMED(spnCodeAssistDelayTime, new TvlRangeSpin(200, 5000, tabGeneral));
    // Four digits may be typed; the OK check refuses what lies outside 200..5000.
    spnCodeAssistDelayTime->setRange(0, 9999);
    spnCodeAssistDelayTime->setSingleStep(200);
    delay->addSpacing(20);
    delay->addWidget(spnCodeAssistDelayTime);
    delay->addWidget(new QLabel(QStringLiteral("ミリ秒"), tabGeneral));
    delay->addStretch();
    layout->addLayout(delay);
    check(chkShowToolPalette, "chkShowToolPalette",
          QStringLiteral("新しい画面を開いた際はツールパレットを開いた状態にする"));
    layout->addStretch();
    return tabGeneral;
}

QWidget* TfrmEditorOption::BuildReservePage()
{
    VL_NAMED(tabReserve, new QWidget);
    auto* layout = new QVBoxLayout(tabReserve);
    VL_NAMED(txtReserve, new QPlainTextEdit(tabReserve));
    txtReserve->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(txtReserve);
    auto* row = new QHBoxLayout;
    row->addStretch();
    VL_NAMED(btnReserveDefault, new QPushButton(QStringLiteral("初期値"), tabReserve));
    row->addWidget(btnReserveDefault);
    layout->addLayout(row);
    connect(btnReserveDefault, &QPushButton::clicked, this, &TfrmEditorOption::btnReserveDefaultClick);
    return tabReserve;
}

// Unlike the other free functions here this one has external linkage, so look for further users
// before changing its text or signature.
QString ItemCaseHint()
{
    return QStringLiteral("「大文字」「小文字」は表・列・別名などの名前も変換します。大文字と小文字を区別する"
                          "サーバー（lower_case_table_names=0）では、変換した名前が別の表や列を指します。");
}

QWidget* TfrmEditorOption::BuildFormatPage()
{
    VL_NAMED(tabSqlFormat, new QWidget);
    auto* layout = new QVBoxLayout(tabSqlFormat);
    const QStringList head{QStringLiteral("行頭"), QStringLiteral("行末")};
    // The order fixes the stored numbers for both conversions: 0 is upper case, 1 is lower case
    // and 2 leaves the text unchanged.
    const QStringList trans{QStringLiteral("大文字"), QStringLiteral("小文字"), QStringLiteral("変更しない")};
    auto* grid = new QGridLayout;
    VL_NAMED(rdoItemReturn, NewRadioGroup(tabSqlFormat, QStringLiteral("項目の改行"),
                                          {QStringLiteral("1行ずつ"), QStringLiteral("なし")}));
    VL_NAMED(rdoCommaPos, NewRadioGroup(tabSqlFormat, QStringLiteral("カンマの位置"), head));
    VL_NAMED(rdoAndPos, NewRadioGroup(tabSqlFormat, QStringLiteral("AND(OR)の位置"), head));
    VL_NAMED(rdoReserveTran, NewRadioGroup(tabSqlFormat, QStringLiteral("予約語の変換"), trans));
    VL_NAMED(rdoItemTran, NewRadioGroup(tabSqlFormat, QStringLiteral("項目の変換"), trans));
    rdoItemTran->setToolTip(ItemCaseHint());
    VL_NAMED(rdoReservePos, NewRadioGroup(tabSqlFormat, QStringLiteral("予約語の位置"),
                                          {QStringLiteral("右揃え"), QStringLiteral("左揃え")}));
    grid->addWidget(rdoItemReturn, 0, 0);
    grid->addWidget(rdoCommaPos, 0, 1);
    grid->addWidget(rdoAndPos, 0, 2);
    grid->addWidget(rdoReserveTran, 1, 0);
    grid->addWidget(rdoItemTran, 1, 1);
    grid->addWidget(rdoReservePos, 1, 2);
    auto* indent = new QHBoxLayout;
    indent->addWidget(new QLabel(QStringLiteral("インデント"), tabSqlFormat));
    VL_NAMED(txtIndent, new QLineEdit(tabSqlFormat));
    txtIndent->setMaxLength(2);
    // With the length limit of two this admits 0 to 99. An empty box is still possible while
    // typing, and FormatOptionFromControls reads it as 0.
    txtIndent->setValidator(new QIntValidator(0, 99, txtIndent));
    txtIndent->setFixedWidth(40);
    indent->addWidget(txtIndent);
    indent->addStretch();
    grid->addLayout(indent, 2, 0, 1, 3);
    layout->addLayout(grid);
    VL_NAMED(txtFormat, new TvlMemo(tabSqlFormat));
    txtFormat->setEnabled(false);
    layout->addWidget(txtFormat, 1);

    // idClicked reports clicks by the user and not setChecked from code, so Load can set these
    // groups without reformatting the sample, and no check of L_wEnableEvent is needed.
    for (QGroupBox* box : {rdoItemReturn, rdoCommaPos, rdoAndPos, rdoReserveTran, rdoItemTran, rdoReservePos})
        connect(RadioButtons(box), &QButtonGroup::idClicked, this, [this] {
            UpdateFormatActions();
            FormatSample();
        });
    // textEdited, unlike textChanged, stays silent when Load calls setText.
    connect(txtIndent, &QLineEdit::textEdited, this, &TfrmEditorOption::FormatSample);
    return tabSqlFormat;
}

void TfrmEditorOption::ConnectPreview()
{
    // The reserved word page has nothing to preview and the formatting page has its own
    // connections. A control added to one of these three pages as a check box, spin box or radio
    // group is connected here by itself, but its value reaches FSample only if the matching Apply
    // method copies it.
    for (QWidget* page : {tabBasic, tabColor, tabGeneral}) {
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            connect(box, &QCheckBox::toggled, this, &TfrmEditorOption::ControlChanged);
        for (QSpinBox* spin : page->findChildren<QSpinBox*>())
            connect(spin, &QSpinBox::valueChanged, this, &TfrmEditorOption::ControlChanged);
        // idToggled fires for the button switched off as well as for the one switched on, so one
        // choice calls ControlChanged twice. The second call only repeats the copy.
        for (QButtonGroup* group : page->findChildren<QButtonGroup*>())
            connect(group, &QButtonGroup::idToggled, this, &TfrmEditorOption::ControlChanged);
    }
    connect(lstFontName, &QListWidget::currentRowChanged, this, &TfrmEditorOption::ControlChanged);
}

// ---------------------------------------------------------------------------------------------
// Loading

QStringList TfrmEditorOption::EditorFontNames()
{
    QStringList names;
    for (const QString& family : QFontDatabase::families())
        if (!family.startsWith(QLatin1Char('@')) && QFontDatabase::isFixedPitch(family))
            names << family;
    // The names the settings keep for the Japanese system faces; they map to installed fonts
    // when an editor uses them.
    names << QStringLiteral("ＭＳ ゴシック") << QStringLiteral("MS UI Gothic");
    return names;
}

void TfrmEditorOption::Load(TvlMemoProp& io_wEditorProp)
{
    L_wEditorProp = &io_wEditorProp;
    // Filling the controls fires their change signals, and clearing the font list may do so too.
    // Without this switch ControlChanged would copy half-loaded controls over FSample.
    L_wEnableEvent = false;
    // Runs when Load returns by whatever path, so the dialog cannot be left with its events muted.
    const auto enable = qScopeGuard([this] { L_wEnableEvent = true; });

    pagEditor->setCurrentWidget(tabBasic);
    txtSample->setText(C_SAMPLE_TEXT);
    lstFontName->clear();
    lstFontName->addItems(EditorFontNames());

    // The global list is the master for the reserved words. It replaces the caller's list before
    // the copy below, so the caller's object receives it even if the dialog is then cancelled.
    L_wEditorProp->ReserveWordList = G_slReserveWord;
    // From here on the pages edit this copy; the caller's object is not written again until
    // ApplyValues.
    FSample = *L_wEditorProp;
    txtFormat->AssignEditorProp(FSample);
    txtFormat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtFormat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtFormat->setText(FormatSQL(C_FORMAT_SAMPLE, G_FormatOption));

    const TFormatOption& f = G_FormatOption;
    txtIndent->setText(QString::number(f.Indent));
    SetRadioIndex(rdoItemReturn, f.ItemReturn);
    SetRadioIndex(rdoReservePos, f.ReservePos);
    SetRadioIndex(rdoCommaPos, f.CommaPos);
    SetRadioIndex(rdoAndPos, f.AndPos);
    SetRadioIndex(rdoReserveTran, f.ReserveTrans);
    SetRadioIndex(rdoItemTran, f.ItemTrans);
    // Called directly because setting the radio buttons from code does not fire idClicked.
    UpdateFormatActions();

    const TvlMemoProp& p = FSample;
    const QList<QListWidgetItem*> font = lstFontName->findItems(p.FontName, Qt::MatchExactly);
    // The list is never empty, since EditorFontNames always appends two names, so item(0) exists.
    // A saved font that is not listed is replaced by the first one, and the ApplyPage call at the
    // end carries that into FSample.
    lstFontName->setCurrentItem(font.isEmpty() ? lstFontName->item(0) : font.first());
    // The spin boxes clamp what they are given: a stored size of 4 becomes 6 in the range 6..50,
    // and FSample takes the clamped value at the end of Load.
    spnFontSize->setValue(p.FontSize);
    spnTabSize->setValue(p.CaretTabSpaceCount);
    chkLeftBarVisible->setChecked(p.LeftbarVisible);
    chkZeroBase->setChecked(p.LeftbarZeroBase);
    chkZeroLead->setChecked(p.LeftbarZeroLead);
    chkRulerVisible->setChecked(p.RulerVisible);
    // The ruler group has 10 at index 0 and 8 at index 1. Any stored value other than 8 is shown
    // as 10 and comes back from ApplyBasic as 10.
    SetRadioIndex(rdoRulerRange, p.RulerGaugeRange == 8 ? 1 : 0);
    spnMarginLine->setValue(p.MarginLine);
    spnMarginChar->setValue(p.MarginCharacter);
    spnMarginTop->setValue(p.MarginTop);
    spnMarginLeft->setValue(p.MarginLeft);

    chkFreeCaret->setChecked(p.CaretFreeCaret);
    chkAutoIndent->setChecked(p.CaretAutoIndent);
    chkBackSpaceUnIndent->setChecked(p.CaretBackSpaceUnIndent);
    chkInTab->setChecked(p.CaretInTab);
    chkNextLine->setChecked(p.CaretNextLine);
    chkTabIndent->setChecked(p.CaretTabIndent);
    chkSoftTab->setChecked(p.CaretSoftTab);
    chkSelMove->setChecked(p.CaretSelMove);
    chkCodeAssistCallOfDot->setChecked(G_CodeAssistOption.CodeAssistCallOfDot);
    chkCodeAssistDelayShow->setChecked(G_CodeAssistOption.CodeAssistDelayShow);
    spnCodeAssistDelayTime->setValue(G_CodeAssistOption.CodeAssistDelayTime);
    chkShowToolPalette->setChecked(G_CodeAssistOption.ShowToolPalette);

    txtReserve->setPlainText(p.ReserveWordList.join(QLatin1Char('\n')));
    // Fires lstColorsClick only if the row really changes, hence the direct call that follows.
    lstColors->setCurrentRow(0);
    lstColorsClick();
    // Copies all three pages into FSample and draws the first preview. The colour page must be
    // filled by then, because ApplyColor writes the panels into the selected entry and would
    // otherwise overwrite the base colours with empty panels.
    ApplyPage(-1);
}

// ---------------------------------------------------------------------------------------------
// The sample

void TfrmEditorOption::pagEditorChange(int Index)
{
    QWidget* page = pagEditor->widget(Index);
    // The other pages have no room for the sample; it stays on the page that showed it last.
    if (page != tabBasic && page != tabColor)
        return;
    QVBoxLayout* target = page == tabBasic ? FBasicLayout : FColorLayout;
    if (txtSample->parentWidget() != page) {
        // Taken out of the old layout before the parent changes, so that it belongs to one layout
        // at a time.
        txtSample->parentWidget()->layout()->removeWidget(txtSample);
        txtSample->setParent(page);
        target->addWidget(txtSample);
        // setParent hides a widget, so it has to be shown again explicitly.
        txtSample->show();
    }
    UpdateSample();
}

void TfrmEditorOption::ControlChanged()
{
    // Load and lstColorsClick set controls from code with the flag off; those changes come from
    // the properties and must not be written back.
    if (!L_wEnableEvent)
        return;
    ApplyPage(pagEditor->currentIndex());
}

// Copies one page, or all three when Index is negative, as at the end of Load. For the reserved
// word and formatting pages no branch matches and nothing happens.
void TfrmEditorOption::ApplyPage(int Index)
{
    QWidget* page = Index < 0 ? nullptr : pagEditor->widget(Index);
    if (Index < 0 || page == tabBasic)
        ApplyBasic();
    if (Index < 0 || page == tabColor)
        ApplyColor();
    if (Index < 0 || page == tabGeneral)
        ApplyGeneral();
    if (Index < 0 || page == tabBasic || page == tabColor || page == tabGeneral)
        UpdateSample();
}

void TfrmEditorOption::ApplyBasic()
{
    TvlMemoProp& p = FSample;
    // With no current font item the name already in FSample is kept.
    if (QListWidgetItem* font = lstFontName->currentItem())
        p.FontName = font->text();
    p.FontSize = spnFontSize->value();
    p.CaretTabSpaceCount = spnTabSize->value();
    p.LeftbarVisible = chkLeftBarVisible->isChecked();
    p.LeftbarZeroBase = chkZeroBase->isChecked();
    p.LeftbarZeroLead = chkZeroLead->isChecked();
    p.RulerVisible = chkRulerVisible->isChecked();
    // The reverse of the mapping in Load: index 1 means 8, index 0 means 10.
    p.RulerGaugeRange = RadioIndex(rdoRulerRange) == 1 ? 8 : 10;
    p.MarginLine = spnMarginLine->value();
    p.MarginCharacter = spnMarginChar->value();
    p.MarginTop = spnMarginTop->value();
    p.MarginLeft = spnMarginLeft->value();
}

void TfrmEditorOption::ApplyGeneral()
{
    TvlMemoProp& p = FSample;
    p.CaretFreeCaret = chkFreeCaret->isChecked();
    p.CaretAutoIndent = chkAutoIndent->isChecked();
    p.CaretBackSpaceUnIndent = chkBackSpaceUnIndent->isChecked();
    p.CaretInTab = chkInTab->isChecked();
    p.CaretNextLine = chkNextLine->isChecked();
    p.CaretTabIndent = chkTabIndent->isChecked();
    p.CaretSoftTab = chkSoftTab->isChecked();
    p.CaretSelMove = chkSelMove->isChecked();
    // Reads the same spin box on the display page as ApplyBasic, so the two methods cannot
    // disagree about the tab width.
    p.CaretTabSpaceCount = spnTabSize->value();
}

static int PanelColor(const QFrame* Panel)
{
    return Panel->property(C_PANEL_COLOR).toInt();
}

void TfrmEditorOption::ApplyColor()
{
    // Only the selected entry is written. The others need no saving, because every edit is stored
    // at once, before the row can change.
    const int row = lstColors->currentRow();
    if (row < 0 || row >= C_ENTRY_COUNT)
        return;
    const TColorEntry& e = ColorEntries()[row];
    TvlMemoProp& p = FSample;
    // A ticked box wins over the colour kept in the panel, which is left untouched and counts
    // again once the box is cleared.
    const int fore = chkForeNone->isChecked() ? clNoColor : PanelColor(pnlForeColor);
    const int back = chkBackNone->isChecked() ? clNoColor : PanelColor(pnlBackColor);
    switch (e.Kind) {
    case TEntryKind::Base:
        // The entry has no unspecified state: the panels are the colours.
        p.FontColor = PanelColor(pnlForeColor);
        p.Color = PanelColor(pnlBackColor);
        break;
    case TEntryKind::Syntax:
        (p.*e.Item).Bold = chkBold->isChecked();
        (p.*e.Item).Underline = chkUL->isChecked();
        // A syntax entry has a style as well as the two colours, so after storing the style it
        // shares the colour step of the selection entry.
        [[fallthrough]];
    case TEntryKind::Select:
        (p.*e.Item).Color = fore;
        (p.*e.Item).BkColor = back;
        break;
    // An unspecified colour is replaced by its default here, black on yellow, so FSample holds the
    // default itself. Selecting the entry again then shows that colour with the box cleared.
    case TEntryKind::Hit:
        (p.*e.Item).Color = chkForeNone->isChecked() ? C_HIT_DEFAULT_FORE : fore;
        (p.*e.Item).BkColor = chkBackNone->isChecked() ? C_HIT_DEFAULT_BACK : back;
        break;
    case TEntryKind::Mark:
        // While the mark is switched off its stored colour stays as it was. Switching it on again
        // stores whatever the panel holds at that moment.
        if (chkColorEnable->isChecked())
            p.*e.MarkColor = fore;
        p.*e.MarkVisible = chkColorEnable->isChecked();
        break;
    case TEntryKind::Ruler:
        p.RulerColor = fore;
        p.RulerBkColor = back;
        // The line number bar has no entry of its own in the list; it takes the ruler's colours.
        p.LeftbarColor = p.RulerColor;
        p.LeftbarBkColor = p.RulerBkColor;
        break;
    case TEntryKind::RulerMarker:
        p.RulerMarkColor = fore;
        break;
    }
    // Brackets have no entry either and follow the comment colours. This runs for every kind, so
    // the two stay equal whichever entry is being edited.
    p.BracketColor = p.ColorComment.Color;
    p.BracketBkColor = p.ColorComment.BkColor;
    // Needed here because a toggled unspecified box changes what a panel shows without changing
    // its stored colour.
    UpdatePanels();
}

void TfrmEditorOption::UpdateSample()
{
    txtSample->BeginUpdate();
    txtSample->AssignEditorProp(FSample);
    txtSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtSample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selection and the hit text are set anew on each refresh, so that both the selection
    // entry and the search-hit entry have a place in the sample where their colours apply.
    txtSample->setSelection(0, 0, 0, 3);
    txtSample->SetHitText(C_SAMPLE_HIT);
    txtSample->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// The colour page

void TfrmEditorOption::lstColorsClick()
{
    const int row = lstColors->currentRow();
    if (row < 0 || row >= C_ENTRY_COUNT)
        return;
    const TColorEntry& e = ColorEntries()[row];
    const TvlMemoProp& p = FSample;
    const bool enable = L_wEnableEvent;
    // The row is already the new one while the controls still show the old entry. If events stayed
    // on, setting the first check box would make ApplyColor write the old entry's style and
    // colours into the new entry.
    L_wEnableEvent = false;
    // Restores the previous state instead of simply switching on, because Load calls this with
    // events off and needs them to stay off.
    const auto restore = qScopeGuard([this, enable] { L_wEnableEvent = enable; });

    int fore = 0, back = clNoColor;
    bool visible = true;
    bool bold = false, underline = false;
    // The defaults describe an entry with one colour that may be unspecified; each case changes
    // only what differs. Base, for example, has a background but no unspecified state.
    bool hasBack = false, hasNone = true, hasStyle = false, hasVisible = false;
    switch (e.Kind) {
    case TEntryKind::Base:
        fore = p.FontColor;
        back = p.Color;
        hasBack = true;
        hasNone = false;
        break;
    case TEntryKind::Syntax:
        hasStyle = true;
        bold = (p.*e.Item).Bold;
        underline = (p.*e.Item).Underline;
        [[fallthrough]];
    case TEntryKind::Hit:
    case TEntryKind::Select:
        fore = (p.*e.Item).Color;
        back = (p.*e.Item).BkColor;
        hasBack = true;
        break;
    case TEntryKind::Mark:
        fore = p.*e.MarkColor;
        visible = p.*e.MarkVisible;
        hasVisible = true;
        break;
    case TEntryKind::Ruler:
        fore = p.RulerColor;
        back = p.RulerBkColor;
        hasBack = true;
        break;
    case TEntryKind::RulerMarker:
        fore = p.RulerMarkColor;
        break;
    }
    grpColor->setTitle(QString::fromUtf8(e.Caption));
    // An unspecified colour leaves 0 in the panel, so that is the colour the entry gets if the
    // user clears the box without choosing one.
    pnlForeColor->setProperty(C_PANEL_COLOR, fore == clNoColor ? 0 : fore);
    pnlBackColor->setProperty(C_PANEL_COLOR, back == clNoColor ? 0 : back);
    chkForeNone->setChecked(hasNone && fore == clNoColor);
    // Tied to hasBack as well, since entries without a background keep the initial clNoColor and
    // would otherwise tick a hidden box.
    chkBackNone->setChecked(hasNone && hasBack && back == clNoColor);
    chkForeNone->setVisible(hasNone);
    chkBackNone->setVisible(hasNone && hasBack);
    lblBackColor->setVisible(hasBack);
    pnlBackColor->setVisible(hasBack);
    chkBold->setChecked(bold);
    chkUL->setChecked(underline);
    grpStyle->setVisible(hasStyle);
    chkColorEnable->setChecked(visible);
    chkColorEnable->setVisible(hasVisible);
    UpdatePanels();
    if (e.Kind == TEntryKind::Syntax && e.Item == &TvlMemoProp::ColorComment) {
        // Written through FSample because p is a read-only reference to that same object.
        FSample.BracketColor = p.ColorComment.Color;
        FSample.BracketBkColor = p.ColorComment.BkColor;
    }
}

void TfrmEditorOption::SetPanelColor(QFrame* Panel, int Color)
{
    // Changes the display only; the value that is saved lives in the C_PANEL_COLOR property.
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Window, ColorToQColor(Color));
    Panel->setPalette(pal);
}

void TfrmEditorOption::UpdatePanels()
{
    // An unspecified colour shows as the button face, whatever the panel keeps.
    SetPanelColor(pnlForeColor, chkForeNone->isChecked() ? clBtnFace : PanelColor(pnlForeColor));
    SetPanelColor(pnlBackColor, chkBackNone->isChecked() ? clBtnFace : PanelColor(pnlBackColor));
}

void TfrmEditorOption::ChooseColor(QFrame* Panel)
{
    TColor color = PanelColor(Panel);
    // Cancelling the colour dialog leaves the panel and FSample as they were.
    if (!ExecuteColorDialog(this, color))
        return;
    // Has to be stored before the two calls below, as both read the colour back from the property.
    Panel->setProperty(C_PANEL_COLOR, color);
    UpdatePanels();
    ControlChanged();
}

bool TfrmEditorOption::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* panel = qobject_cast<QFrame*>(Watched);
    if (panel && (panel == pnlForeColor || panel == pnlBackColor)) {
        if (Event->type() == QEvent::MouseButtonRelease) {
            ChooseColor(panel);
            return true;
        }
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            // Returning true keeps the key from travelling on to the dialog, where Enter would
            // press the default OK button instead of opening the colour choice.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                ChooseColor(panel);
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------
// Reserved words and the formatter

void TfrmEditorOption::btnReserveDefaultClick()
{
    // The answer only replaces the text in the box. The reserved words in use change on OK, like
    // everything else on this page.
    if (MsgBox(QStringLiteral("予約語を初期値に戻しますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QStringList words;
    LoadMySQLKeywords(words);
    SortReserveWords(words);
    txtReserve->setPlainText(words.join(QLatin1Char('\n')));
}

// The lines of a memo as its line list holds them: a break at the very end opens no line.
static QStringList MemoLines(const QString& Text)
{
    // Splitting an empty text gives one empty string, which the next step removes, so empty text
    // yields no lines. "a\nb\n" gives a and b, while "a\n\n" keeps one empty line after a, since a
    // single entry is dropped.
    QStringList lines = Text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Blanks as the memo's trimming removes them: spaces and control characters at either end.
static QString TrimBlanks(const QString& Line)
{
    qsizetype b = 0, e = Line.size();
    // Anything up to code 32 counts as a blank. A full-width space lies above that and stays, so
    // CheckValues, which uses isSpace, refuses a word that has one at either end.
    while (b < e && Line.at(b).unicode() <= ' ')
        ++b;
    while (e > b && Line.at(e - 1).unicode() <= ' ')
        --e;
    return Line.mid(b, e - b);
}

// Builds the list that is stored on OK. It splits and trims with the same helpers as CheckValues,
// so the words saved are the words that were checked.
QStringList TfrmEditorOption::TidyReserveLines(const QString& MemoText)
{
    QStringList lines = MemoLines(MemoText);
    for (QString& line : lines)
        line = TrimBlanks(line);
    // Empty lines at the top need a step of their own: the replacement below looks for two breaks
    // in a row, and a single empty first line gives only one.
    while (!lines.isEmpty() && lines.constFirst().isEmpty())
        lines.removeFirst();
    QString text;
    for (const QString& line : std::as_const(lines))
        text += line + QLatin1Char('\n');
    text.replace(QLatin1String("\n\n"), QLatin1String("\n"));
    return MemoLines(text);
}

TFormatOption TfrmEditorOption::FormatOptionFromControls() const
{
    TFormatOption f;
    // An empty box converts to 0, so no separate check is needed.
    f.Indent = txtIndent->text().toInt();
    // The radio indexes are stored as they are; their meaning comes from the order of the captions
    // in BuildFormatPage.
    f.ItemReturn = RadioIndex(rdoItemReturn);
    f.ReservePos = RadioIndex(rdoReservePos);
    f.CommaPos = RadioIndex(rdoCommaPos);
    f.AndPos = RadioIndex(rdoAndPos);
    f.ReserveTrans = RadioIndex(rdoReserveTran);
    f.ItemTrans = RadioIndex(rdoItemTran);
    return f;
}

void TfrmEditorOption::FormatSample()
{
    // The controls' values are handed to the formatter for this call only; the user's settings
    // change on OK.
    txtFormat->setText(FormatSQL(txtFormat->text(), FormatOptionFromControls()));
}

void TfrmEditorOption::UpdateFormatActions()
{
    // The positions of commas and of AND/OR apply only when each item gets its own line, which is
    // index 0. The disabled groups keep their choice and are still read by
    // FormatOptionFromControls.
    const bool oneByOne = RadioIndex(rdoItemReturn) == 0;
    rdoCommaPos->setEnabled(oneByOne);
    rdoAndPos->setEnabled(oneByOne);
}

// ---------------------------------------------------------------------------------------------
// OK

bool TfrmEditorOption::CheckValues()
{
    const int delay = spnCodeAssistDelayTime->value();
    // The box itself accepts 0 to 9999, so a typed 150 arrives here and is refused; 200 and 5000
    // pass.
    if (delay < 200 || delay > 5000) {
        pagEditor->setCurrentWidget(tabGeneral);
        MsgBox(QStringLiteral("コード補完遅延(ミリ秒)は200以上5000以下の整数で入力して下さい。"), MB_ICONWARNING);
        spnCodeAssistDelayTime->setFocus();
        return false;
    }
    for (const QString& line : MemoLines(txtReserve->toPlainText())) {
        const QString word = TrimBlanks(line);
        // Looks for white space inside the trimmed word: " SELECT " passes, "ORDER BY" does not.
        // An empty line has no characters to test and passes too.
        if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isSpace(); })) {
            pagEditor->setCurrentWidget(tabReserve);
            MsgBox(QStringLiteral("予約語に空白が含まれているため登録できません。(") + word + QLatin1Char(')'), MB_OK);
            txtReserve->setFocus();
            return false;
        }
    }
    return true;
}

void TfrmEditorOption::accept()
{
    if (CheckValues())
        QDialog::accept();
}

// Runs after exec has returned with Accepted, so the values have passed CheckValues. The first
// three pages are not read again: FSample is already current because ControlChanged stored each
// edit. The code assist options, the reserved words and the format options are taken from their
// controls here.
void TfrmEditorOption::ApplyValues()
{
    G_CodeAssistOption.CodeAssistCallOfDot = chkCodeAssistCallOfDot->isChecked();
    G_CodeAssistOption.CodeAssistDelayShow = chkCodeAssistDelayShow->isChecked();
    G_CodeAssistOption.CodeAssistDelayTime = spnCodeAssistDelayTime->value();
    G_CodeAssistOption.ShowToolPalette = chkShowToolPalette->isChecked();

    const QStringList words = TidyReserveLines(txtReserve->toPlainText());
    // Must be set before FSample is copied to the caller's object below. That copy keeps the words
    // in the order they were typed, while the global list is sorted.
    FSample.ReserveWordList = words;
    G_slReserveWord = words;
    SortReserveWords(G_slReserveWord);
    // The words reach the store now rather than with the other options at exit.
    if (G_Registry) {
        const QString key = C_REG_ROOT + QStringLiteral("\\RESERVE");
        if (G_Registry->OpenKey(C_REG_ROOT, true)) {
            G_Registry->CloseKey();
            // The key is removed as a whole and written anew, because writing alone would add
            // words but leave those the user has deleted.
            G_Registry->DeleteKey(key);
            if (G_Registry->OpenKey(key, true)) {
                for (const QString& word : std::as_const(G_slReserveWord))
                    G_Registry->WriteString(word, QString());
                G_Registry->CloseKey();
            }
        }
    }

    *L_wEditorProp = FSample;
    G_FormatOption = FormatOptionFromControls();
}
