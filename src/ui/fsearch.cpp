/*
 * Two modal dialogs, one for finding and one for replacing text, each run through a static Execute
 * that passes the caller's values in and copies the result back only on acceptance. Execute fills
 * the L_ fields and calls exec; the show event then loads the stored check boxes and histories
 * into the controls. An action button calls Commit, which stores the settings and updates the L_
 * fields, then adjusts the option bits and accepts. Both dialogs share the not-found and
 * search-again flags and the search history, while match options and window position are kept
 * separately.
 */
#include "ui/fsearch.h"

#include "core/imainwindow.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// There is no version resource here: the settings key is the one of version 24.
static constexpr unsigned C_VERSION_MS = 24u << 16;

// Appended to the ProgramKey result. The window position lies directly under this key, the flags
// under its \Options subkey and the history under \SearchItems.
static const QString C_SEARCH = QStringLiteral("\\EDITOR\\SEARCH");
static const QString C_REPLACE = QStringLiteral("\\EDITOR\\REPLACE");

// Returns the pointer it was given with its own type, so a widget can be created, named and
// assigned in one expression.
template <typename T>
static T* Named(T* Object, const char* Name)
{
    Object->setObjectName(QString::fromLatin1(Name));
    return Object;
}

// Keeps the list newest first and without repeats: adding "c" to a, b, c gives c, a, b. The
// comparison is exact, so "Foo" and "foo" are two entries.
void AddSearchHistory(QStringList& History, const QString& Text)
{
    const qsizetype at = History.indexOf(Text);
    if (at >= 0)
        History.removeAt(at);
    History.insert(0, Text);
    // Trimming at the end drops the oldest entries, because new ones go in at the front.
    while (History.size() > C_SEARCH_HISTORY_MAX)
        History.removeLast();
}

// ---------------------------------------------------------------------------------------------
// The stored settings: every value a string, numbers in decimal, Booleans "0" and "1".

static QString ProgramKey(const QString& VlVer)
{
    return QStringLiteral("\\Software\\Kestrine\\") + VlVer;
}

// Falls back to Default when there is no registry object or the key cannot be opened, so on a
// first run the dialogs start from defaults.
static QString ReadText(const QString& Key, const QString& Name, const QString& Default)
{
    if (!G_Registry)
        return Default;
    TvlRegistry reg(&G_Registry->Store());
    if (!reg.OpenKeyReadOnly(Key))
        return Default;
    const QString value = reg.GetString(Name, Default);
    reg.CloseKey();
    return value;
}

// Missing, empty or non-numeric text fails the conversion and yields Default. Blanks around the
// digits are tolerated, so " 12 " reads as 12.
static int ReadNumber(const QString& Key, const QString& Name, int Default)
{
    bool ok = false;
    const int value = ReadText(Key, Name, QString()).trimmed().toInt(&ok);
    return ok ? value : Default;
}

// A flag that was never stored reads as false, and any number other than 0 counts as true.
static bool ReadFlag(const QString& Key, const QString& Name)
{
    return ReadNumber(Key, Name, 0) != 0;
}

// Writes Values (name, text) into Key; a store that cannot be written is reported by the store.
static void WriteTexts(const QString& Key, const QList<std::pair<QString, QString>>& Values)
{
    // Without a registry object nothing is stored, and the dialog carries on as usual.
    if (!G_Registry)
        return;
    TvlRegistry reg(&G_Registry->Store());
    if (!reg.OpenKey(Key, true))
        return;
    for (const auto& [name, value] : Values)
        reg.WriteString(name, value);
    reg.CloseKey();
}

static QString Flag(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// Reverses WriteHistory: "a\r\nb\r\n" splits into "a", "b" and an empty tail, and the tail is
// dropped. A missing value splits into a single empty string, which the same step removes, leaving
// an empty list.
static QStringList ReadHistory(const QString& Key)
{
    QStringList items = ReadText(Key, QStringLiteral("Text"), QString()).split(QStringLiteral("\r\n"));
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    // Stored lists longer than the limit are cut here as well, losing their oldest entries.
    while (items.size() > C_SEARCH_HISTORY_MAX)
        items.removeLast();
    return items;
}

// Ends every item with a line break, the last one included; ReadHistory relies on that when it
// drops the empty tail.
static void WriteHistory(const QString& Key, const QStringList& Items)
{
    QString text;
    for (const QString& item : Items)
        text += item + QStringLiteral("\r\n");
    WriteTexts(Key, {{QStringLiteral("Text"), text}});
}

// Collects the drop-down entries only. Text typed into the edit box is not among them until
// AddToCombo has inserted it.
static QStringList HistoryOf(const QComboBox* Combo)
{
    QStringList items;
    for (int i = 0; i < Combo->count(); ++i)
        items << Combo->itemText(i);
    return items;
}

// Puts Text at the top of the combo's list; the box keeps Text and no entry is selected.
static void AddToCombo(QComboBox* Combo, const QString& Text)
{
    QStringList items = HistoryOf(Combo);
    AddSearchHistory(items, Text);
    // The order matters from here on. Filling an empty combo box selects its first entry, so the
    // selection is removed afterwards; removing it also empties the edit box, so the text has to
    // be set last.
    Combo->clear();
    Combo->addItems(items);
    Combo->setCurrentIndex(-1);
    Combo->setEditText(Text);
}

static QComboBox* HistoryCombo(QWidget* Parent, const char* Name)
{
    auto* combo = Named(new QComboBox(Parent), Name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);   // the history has its own rule
    combo->setMaxVisibleItems(16);
    combo->setMinimumWidth(300);
    return combo;
}

static QPushButton* DialogButton(QWidget* Parent, const QString& Caption, const char* Name)
{
    auto* b = Named(new QPushButton(Caption, Parent), Name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take over the Enter key. Turning this off leaves Enter to the button marked with
    // setDefault.
    b->setAutoDefault(false);
    b->setMinimumWidth(110);
    return b;
}

// The dialog's position from Key: kept when it lies on the desktop, else centred on the main
// window.
static void PlaceDialog(QDialog* Dialog, const QString& Key)
{
    // A coordinate that has never been stored is passed as -1.
    PlaceFormOnDesktop(Dialog, ReadNumber(Key, QStringLiteral("Top"), -1), ReadNumber(Key, QStringLiteral("Left"), -1));
}

static void SavePosition(QDialog* Dialog, const QString& Key)
{
    WriteTexts(Key, {{QStringLiteral("Top"), QString::number(Dialog->y())},
                     {QStringLiteral("Left"), QString::number(Dialog->x())}});
}

// Returns null when there is no main window; the dialog is then created without a parent.
static QWidget* DialogOwner()
{
    IMainWindow* main = MainWindow();
    return main ? main->Widget() : nullptr;
}

// The five check boxes of both dialogs in their group box ("正規表現検索" stays hidden).
struct TOptionBoxes {
    // These are plain pointers used to hand the boxes to the dialog's own fields. The group box is
    // their Qt parent and deletes them.
    QCheckBox* MatchCase;
    QCheckBox* WholeWord;
    QCheckBox* IncludeCRLF;
    QCheckBox* RegExp;
    QCheckBox* NotFindMsg;
    QCheckBox* Research;
};

static TOptionBoxes BuildOptionGroup(QGroupBox* Group)
{
    TOptionBoxes b{};
    b.MatchCase = Named(new QCheckBox(QStringLiteral("大/小文字の区別(&C)"), Group), "chkMatchCase");
    b.WholeWord = Named(new QCheckBox(QStringLiteral("単語単位で探す(&W)"), Group), "chkWholeWord");
    b.IncludeCRLF = Named(new QCheckBox(QStringLiteral("改行・スペースを無視(&L)"), Group), "chkIncludeCRLF");
    b.RegExp = Named(new QCheckBox(QStringLiteral("正規表現検索(&R)"), Group), "chkRegExp");
    // An explicitly hidden child stays hidden when its dialog is shown, and its grid row takes no
    // space. Neither dialog loads, stores or evaluates this box.
    b.RegExp->setVisible(false);
    b.NotFindMsg = Named(new QCheckBox(QStringLiteral("見つからない時にメッセージを表示する"), Group), "chkNotFindMsg");
    b.Research = Named(new QCheckBox(QStringLiteral("先頭（末尾）から再検索する"), Group), "chkResearch");
    auto* grid = new QGridLayout(Group);
    grid->addWidget(b.MatchCase, 0, 0);
    grid->addWidget(b.WholeWord, 1, 0);
    grid->addWidget(b.IncludeCRLF, 2, 0);
    grid->addWidget(b.RegExp, 3, 0);
    grid->addWidget(b.NotFindMsg, 0, 1);
    grid->addWidget(b.Research, 1, 1);
    grid->setColumnStretch(1, 1);
    return b;
}

// Replaces only the bits that the three boxes control and passes the others through. For example,
// sfrDown | sfrWholeWord with just MatchCase ticked becomes sfrDown | sfrMatchCase.
static TSearchOptions OptionsFromBoxes(TSearchOptions Options, const QCheckBox* MatchCase, const QCheckBox* WholeWord,
                                       const QCheckBox* IncludeCRLF)
{
    Options &= ~(sfrMatchCase | sfrWholeWord | sfrIncludeCRLF | sfrIncludeSpace);
    if (MatchCase->isChecked())
        Options |= sfrMatchCase;
    if (WholeWord->isChecked())
        Options |= sfrWholeWord;
    // One box drives two bits, so both have to be cleared above and set together here.
    if (IncludeCRLF->isChecked())
        Options |= sfrIncludeCRLF | sfrIncludeSpace;
    return Options;
}

// ---------------------------------------------------------------------------------------------

TfrmEditSearch::TfrmEditSearch(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("検索"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The high word holds the major version, so the shift below gives 24 and VL_VER becomes
    // "VLM24". It must be set before Execute or FormShow builds a settings key from it.
    aVersion = C_VERSION_MS;
    MajorVersion = aVersion >> 16;
    VL_VER = QStringLiteral("VLM") + QString::number(MajorVersion);
    BuildUi();
    connect(btnFindNext, &QPushButton::clicked, this, &TfrmEditSearch::FindNextClick);
    connect(btnFindPrev, &QPushButton::clicked, this, &TfrmEditSearch::FindPrevClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditSearch::BuildUi()
{
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    lblSearch = Named(new QLabel(QStringLiteral("検索する文字列(&T):"), this), "lblSearch");
    cmbSearch = HistoryCombo(this, "cmbSearch");
    lblSearch->setBuddy(cmbSearch);
    row->addWidget(lblSearch);
    row->addWidget(cmbSearch, 1);
    left->addLayout(row);
    grpOption = Named(new QGroupBox(QStringLiteral("オプション"), this), "grpOption");
    const TOptionBoxes boxes = BuildOptionGroup(grpOption);
    chkMatchCase = boxes.MatchCase;
    chkWholeWord = boxes.WholeWord;
    chkIncludeCRLF = boxes.IncludeCRLF;
    chkRegExp = boxes.RegExp;
    chkNotFindMsg = boxes.NotFindMsg;
    chkResearch = boxes.Research;
    left->addWidget(grpOption, 1);
    outer->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    btnFindNext = DialogButton(this, QStringLiteral("次を検索(&N)\u3000\u3000"), "btnFindNext");
    btnFindNext->setDefault(true);
    btnFindPrev = DialogButton(this, QStringLiteral("前を検索(&U)\u3000\u3000"), "btnFindPrev");
    btnCancel = DialogButton(this, QStringLiteral("キャンセル"), "btnCancel");
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnFindPrev);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    // The size is the larger of the layout's hint and 534 x 139 in each direction, so a hint of
    // 500 x 160 gives 534 x 160. It is computed last, once all widgets are in the layout.
    setFixedSize(sizeHint().expandedTo(QSize(534, 139)));
}

void TfrmEditSearch::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a window is restored.
    // Reloading then would overwrite what the user has typed or ticked.
    if (!e->spontaneous())
        FormShow();
}

// The check boxes are filled from the stored settings, not from the options and flags given to
// Execute. Only the search text comes from the caller.
void TfrmEditSearch::FormShow()
{
    const QString key = ProgramKey(VL_VER) + C_SEARCH;
    const QString options = key + QStringLiteral("\\Options");
    chkMatchCase->setChecked(ReadFlag(options, QStringLiteral("MatchCase")));
    chkWholeWord->setChecked(ReadFlag(options, QStringLiteral("WholeWord")));
    chkIncludeCRLF->setChecked(ReadFlag(options, QStringLiteral("IncludeCRLF")));
    chkNotFindMsg->setChecked(ReadFlag(options, QStringLiteral("NotFindMsg")));
    chkResearch->setChecked(ReadFlag(options, QStringLiteral("Research")));
    cmbSearch->clear();
    cmbSearch->addItems(ReadHistory(key + QStringLiteral("\\SearchItems")));
    // Clearing the selection empties the edit box, so this has to precede setEditText.
    cmbSearch->setCurrentIndex(-1);
    cmbSearch->setEditText(L_sSearchText);
    cmbSearch->setFocus();
    // With the whole text selected, typing replaces it at once.
    cmbSearch->lineEdit()->selectAll();
}

// Runs before accept on both find buttons and never on cancel, so cancelling leaves the stored
// options and history alone. The direction bit is left to the click handlers.
void TfrmEditSearch::Commit()
{
    const QString key = ProgramKey(VL_VER) + C_SEARCH;
    const QString text = cmbSearch->currentText();
    // With an empty box L_sSearchText keeps the text passed to Execute, and the history gains no
    // entry.
    if (!text.isEmpty()) {
        L_sSearchText = text;
        AddToCombo(cmbSearch, text);
    }
    L_bNotFindMsg = chkNotFindMsg->isChecked();
    L_bResearch = chkResearch->isChecked();
    WriteTexts(key + QStringLiteral("\\Options"), {{QStringLiteral("MatchCase"), Flag(chkMatchCase->isChecked())},
                                                   {QStringLiteral("WholeWord"), Flag(chkWholeWord->isChecked())},
                                                   {QStringLiteral("IncludeCRLF"), Flag(chkIncludeCRLF->isChecked())},
                                                   {QStringLiteral("NotFindMsg"), Flag(L_bNotFindMsg)},
                                                   {QStringLiteral("Research"), Flag(L_bResearch)}});
    // Written after AddToCombo, so the list already has the new text at its top.
    WriteHistory(key + QStringLiteral("\\SearchItems"), HistoryOf(cmbSearch));
}

void TfrmEditSearch::FindNextClick()
{
    Commit();
    L_wSearchOptions |= sfrDown;
    accept();
}

void TfrmEditSearch::FindPrevClick()
{
    Commit();
    L_wSearchOptions &= ~sfrDown;
    accept();
}

// Accepting, cancelling and the close button all end here, so the position is saved even when the
// search is cancelled.
void TfrmEditSearch::done(int r)
{
    SavePosition(this, ProgramKey(VL_VER) + C_SEARCH);
    QDialog::done(r);
}

bool TfrmEditSearch::Execute(QString& io_sSearchText, TSearchOptions& io_wSearchOptions, bool& io_bNotFindMsg,
                             bool& io_bResearch)
{
    TfrmEditSearch dialog(DialogOwner());
    PlaceDialog(&dialog, ProgramKey(dialog.VL_VER) + C_SEARCH);
    // The fields must be filled before exec, because FormShow reads the search text while the
    // dialog is being shown.
    dialog.L_sSearchText = io_sSearchText;
    dialog.L_wSearchOptions = io_wSearchOptions;
    dialog.L_bNotFindMsg = io_bNotFindMsg;
    dialog.L_bResearch = io_bResearch;
    // On cancel, or when there is no search text at all, the caller's variables stay untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.L_sSearchText.isEmpty())
        return false;
    io_sSearchText = dialog.L_sSearchText;
    // L_wSearchOptions holds the caller's bits with the direction already set by the clicked
    // button; the match bits are taken from the boxes only now.
    io_wSearchOptions =
        OptionsFromBoxes(dialog.L_wSearchOptions, dialog.chkMatchCase, dialog.chkWholeWord, dialog.chkIncludeCRLF);
    io_bNotFindMsg = dialog.L_bNotFindMsg;
    io_bResearch = dialog.L_bResearch;
    return true;
}

// ---------------------------------------------------------------------------------------------

TfrmEditReplace::TfrmEditReplace(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("置換"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    aVersion = C_VERSION_MS;
    MajorVersion = aVersion >> 16;
    VL_VER = QStringLiteral("VLM") + QString::number(MajorVersion);
    BuildUi();
    // Connects a button to Commit, a change of the option bits and accept. Clear is applied before
    // Set, so bits named in neither keep the caller's value. The inner lambda copies both masks
    // because it runs long after the constructor has returned.
    auto button = [this](QPushButton* b, TSearchOptions Clear, TSearchOptions Set) {
        connect(b, &QPushButton::clicked, this, [this, Clear, Set] {
            Commit();
            L_wSearchOptions = (L_wSearchOptions & ~Clear) | Set;
            accept();
        });
    };
    // Both find buttons remove the two replace bits, so a bit left from an earlier replace cannot
    // turn a plain search into a replacement.
    button(btnFindNext, sfrReplace | sfrReplaceAll, sfrDown);
    button(btnFindPrev, sfrReplace | sfrReplaceAll | sfrDown, 0);
    // sfrDown is in neither mask, so a single replace keeps the direction the caller passed in,
    // whereas replacing all forces it downwards.
    button(btnReplace, sfrReplaceAll, sfrReplace);
    button(btnAllReplace, sfrReplace, sfrReplaceAll | sfrDown);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditReplace::BuildUi()
{
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* rows = new QGridLayout;
    lblSearch = Named(new QLabel(QStringLiteral("検索する文字列(&T):"), this), "lblSearch");
    lblReplace = Named(new QLabel(QStringLiteral("置換える文字列(&R):"), this), "lblReplace");
    cmbSearch = HistoryCombo(this, "cmbSearch");
    cmbReplace = HistoryCombo(this, "cmbReplace");
    lblSearch->setBuddy(cmbSearch);
    lblReplace->setBuddy(cmbReplace);
    rows->addWidget(lblSearch, 0, 0);
    rows->addWidget(cmbSearch, 0, 1);
    rows->addWidget(lblReplace, 1, 0);
    rows->addWidget(cmbReplace, 1, 1);
    rows->setColumnStretch(1, 1);
    left->addLayout(rows);
    grpOption = Named(new QGroupBox(QStringLiteral("オプション"), this), "grpOption");
    const TOptionBoxes boxes = BuildOptionGroup(grpOption);
    chkMatchCase = boxes.MatchCase;
    chkWholeWord = boxes.WholeWord;
    chkIncludeCRLF = boxes.IncludeCRLF;
    chkRegExp = boxes.RegExp;
    chkNotFindMsg = boxes.NotFindMsg;
    chkResearch = boxes.Research;
    left->addWidget(grpOption, 1);
    outer->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    btnFindPrev = DialogButton(this, QStringLiteral("上検索(&U)\u3000"), "btnFindPrev");
    btnFindNext = DialogButton(this, QStringLiteral("下検索(&N)\u3000"), "btnFindNext");
    btnReplace = DialogButton(this, QStringLiteral("\u3000\u3000置換(&R)\u3000\u3000\u3000"), "btnReplace");
    btnReplace->setDefault(true);
    btnAllReplace = DialogButton(this, QStringLiteral("すべて置換(&A)"), "btnAllReplace");
    btnCancel = DialogButton(this, QStringLiteral("キャンセル"), "btnCancel");
    for (QPushButton* b : {btnFindPrev, btnFindNext, btnReplace, btnAllReplace, btnCancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(534, 190)));
}

void TfrmEditReplace::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

// Reads from two keys: the match boxes and replacement history belong to this dialog, while the
// not-found and search-again flags and the search history are those of the search dialog.
void TfrmEditReplace::FormShow()
{
    const QString search = ProgramKey(VL_VER) + C_SEARCH;
    const QString replace = ProgramKey(VL_VER) + C_REPLACE;
    chkMatchCase->setChecked(ReadFlag(replace + QStringLiteral("\\Options"), QStringLiteral("MatchCase")));
    chkWholeWord->setChecked(ReadFlag(replace + QStringLiteral("\\Options"), QStringLiteral("WholeWord")));
    chkIncludeCRLF->setChecked(ReadFlag(replace + QStringLiteral("\\Options"), QStringLiteral("IncludeCRLF")));
    chkNotFindMsg->setChecked(ReadFlag(search + QStringLiteral("\\Options"), QStringLiteral("NotFindMsg")));
    chkResearch->setChecked(ReadFlag(search + QStringLiteral("\\Options"), QStringLiteral("Research")));
    cmbSearch->clear();
    cmbSearch->addItems(ReadHistory(search + QStringLiteral("\\SearchItems")));
    cmbSearch->setCurrentIndex(-1);
    cmbSearch->setEditText(L_sSearchText);
    cmbReplace->clear();
    cmbReplace->addItems(ReadHistory(replace + QStringLiteral("\\ReplaceItems")));
    cmbReplace->setCurrentIndex(-1);
    cmbReplace->setEditText(L_sReplaceText);
    cmbSearch->setFocus();
    cmbSearch->lineEdit()->selectAll();
}

void TfrmEditReplace::Commit()
{
    const QString search = ProgramKey(VL_VER) + C_SEARCH;
    const QString replace = ProgramKey(VL_VER) + C_REPLACE;
    const QString text = cmbSearch->currentText();
    if (!text.isEmpty()) {
        L_sSearchText = text;
        AddToCombo(cmbSearch, text);
    }
    // Unlike the search text, an empty replacement is taken over as the result; it is just not
    // added to the history.
    L_sReplaceText = cmbReplace->currentText();
    if (!L_sReplaceText.isEmpty())
        AddToCombo(cmbReplace, L_sReplaceText);
    L_bNotFindMsg = chkNotFindMsg->isChecked();
    L_bResearch = chkResearch->isChecked();
    WriteTexts(replace + QStringLiteral("\\Options"), {{QStringLiteral("MatchCase"), Flag(chkMatchCase->isChecked())},
                                                       {QStringLiteral("WholeWord"), Flag(chkWholeWord->isChecked())},
                                                       {QStringLiteral("IncludeCRLF"), Flag(chkIncludeCRLF->isChecked())}});
    WriteHistory(replace + QStringLiteral("\\ReplaceItems"), HistoryOf(cmbReplace));
    // Only the two shared flags are written to the search key, so the match options stored there
    // by the search dialog are not overwritten.
    WriteTexts(search + QStringLiteral("\\Options"), {{QStringLiteral("NotFindMsg"), Flag(L_bNotFindMsg)},
                                                      {QStringLiteral("Research"), Flag(L_bResearch)}});
    WriteHistory(search + QStringLiteral("\\SearchItems"), HistoryOf(cmbSearch));
}

void TfrmEditReplace::done(int r)
{
    // Saved under the replace key, so the two dialogs remember separate positions.
    SavePosition(this, ProgramKey(VL_VER) + C_REPLACE);
    QDialog::done(r);
}

bool TfrmEditReplace::Execute(QString& io_sSearchText, QString& io_sReplaceValue, TSearchOptions& io_wSearchOptions,
                              bool& io_bNotFindMsg, bool& io_bResearch)
{
    TfrmEditReplace dialog(DialogOwner());
    PlaceDialog(&dialog, ProgramKey(dialog.VL_VER) + C_REPLACE);
    dialog.L_sSearchText = io_sSearchText;
    dialog.L_sReplaceText = io_sReplaceValue;
    dialog.L_wSearchOptions = io_wSearchOptions;
    dialog.L_bNotFindMsg = io_bNotFindMsg;
    dialog.L_bResearch = io_bResearch;
    // An empty replacement does not matter here; only cancelling or an empty search text makes the
    // call fail.
    if (dialog.exec() != QDialog::Accepted || dialog.L_sSearchText.isEmpty())
        return false;
    io_sSearchText = dialog.L_sSearchText;
    io_sReplaceValue = dialog.L_sReplaceText;
    // sfrReplaceConfirm is added whichever button closed the dialog, including the two find
    // buttons.
    io_wSearchOptions =
        OptionsFromBoxes(dialog.L_wSearchOptions, dialog.chkMatchCase, dialog.chkWholeWord, dialog.chkIncludeCRLF)
        | sfrReplaceConfirm;
    io_bNotFindMsg = dialog.L_bNotFindMsg;
    io_bResearch = dialog.L_bResearch;
    return true;
}
