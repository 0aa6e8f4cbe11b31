// The Edit menu and the editor pop-up: commands that act on whatever control has the focus.
#include "mainwin/fmain.h"

#include "connections/fobject.h"
#include "core/tabletypes.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/dataset.h"
#include "ui/ftmplate.h"
#include "ui/vldbgrid.h"
#include "ui/vldbgridh.h"
#include "ui/vlgridedit.h"
#include "ui/vllistview.h"
#include "ui/vlmacro.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QLocale>
#include <QMimeData>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

namespace {

// The control the commands act on. A grid's cell editor stands for its grid, and the inner
// widgets of an editor for the editor, as the user sees one control.
QWidget* ActiveControl()
{
    QWidget* w = QApplication::focusWidget();
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<TvlMemo*>(p) || qobject_cast<TvlCustomDBGrid*>(p))
            return p;
        if (p->isWindow())
            break;
    }
    return w;
}

TvlMemo* ActiveMemo()
{
    return qobject_cast<TvlMemo*>(ActiveControl());
}

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

// Select all in a data grid: the first use selects the text of the cell being edited, the
// next marks every record and the whole column range.
void SelectAllInGrid(TvlCustomDBGrid* grid, QWidget* focus)
{
    const TDBGridInplaceEdit* cell = grid->InplaceEditor();
    const bool cellWhole = cell && cell->selectionStart() == 0 && cell->selectedText().size() == cell->text().size();
    if (!grid->DataSet() || (cell && cell->isVisible() && !cellWhole)) {
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            edit->selectAll();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    db::DataSet* data = grid->DataSet();
    data->fetchAll();
    if (data->recordCount() > 0)
        grid->GridSelectedRecords()->SelectRange(0, data->recordCount() - 1);
    if (auto* v = qobject_cast<TvlDBGridV*>(grid)) {
        v->SetColStart(0);
        v->SetColEnd(v->Columns()->Count());
    } else if (auto* h = qobject_cast<TvlDBGridH*>(grid)) {
        h->SetRowStart(0);
        h->SetRowEnd(h->Rows()->Count());
    }
    grid->viewport()->update();
}

// The Edit menu's clipboard commands as the focused control answers them, each through the
// control's own function; an empty one means the control has none, and the command is disabled
// while it has the focus (its key then reaches the control as any key does). No command sends
// a key: Qt offers a sent key to the shortcuts first, and the command would run again.
struct TEditCommands {
    std::function<void()> Undo, Redo, Cut, Copy, Paste, Delete, SelectAll;
    /// Paste takes the clipboard's text (not so the object list's paste of copied objects).
    bool PasteTakesText = true;
};

TEditCommands LineEditCommands(QLineEdit* edit)
{
    TEditCommands c;
    c.Copy = [edit] { edit->copy(); };
    c.SelectAll = [edit] { edit->selectAll(); };
    if (edit->isReadOnly())
        return c;
    c.Undo = c.Redo = [edit] { edit->undo(); };  // an edit box has one undo step: redo undoes it
    c.Cut = [edit] { edit->cut(); };
    c.Paste = [edit] { edit->paste(); };
    c.Delete = [edit] {
        if (edit->hasSelectedText())
            edit->del();
    };
    return c;
}

template <class TextEdit>
TEditCommands TextEditCommands(TextEdit* text)
{
    TEditCommands c;
    c.Copy = [text] { text->copy(); };
    c.SelectAll = [text] { text->selectAll(); };
    if (text->isReadOnly())
        return c;
    c.Undo = c.Redo = [text] { text->undo(); };
    c.Cut = [text] { text->cut(); };
    c.Paste = [text] { text->paste(); };
    c.Delete = [text] {
        QTextCursor cursor = text->textCursor();
        cursor.removeSelectedText();
        text->setTextCursor(cursor);
    };
    return c;
}

TEditCommands EditCommands()
{
    TEditCommands c;
    QWidget* focus = QApplication::focusWidget();
    QWidget* active = ActiveControl();
    if (!focus)
        return c;
    if (auto* memo = qobject_cast<TvlMemo*>(active)) {
        c.Copy = [memo] { memo->copy(); };
        c.SelectAll = [memo] { memo->selectAll(true); };
        if (memo->isReadOnly())
            return c;
        c.Undo = [memo] { memo->WMUndo(0); };
        c.Redo = [memo] { memo->WMUndo(1); };
        c.Cut = [memo] { memo->cut(); };
        c.Paste = [memo] { memo->paste(); };
        c.Delete = [memo] { memo->removeSelectedText(); };
        return c;
    }
    if (auto* grid = qobject_cast<TvlCustomDBGrid*>(active)) {
        if (auto* cell = qobject_cast<TDBGridInplaceEdit*>(focus)) {
            c = LineEditCommands(cell);
            c.Copy = [cell] { cell->WMCopy(); };
            if (!cell->isReadOnly()) {
                c.Paste = [cell] { cell->WMPaste(); };
                c.Delete = [cell] { cell->WMClear(); };
            }
        } else if (grid->DataSet()) {
            c.Copy = [grid] { grid->WMCopy(); };
            if (grid->GridCanEditModify())
                c.Paste = [grid] { grid->WMPaste(); };
        }
        c.SelectAll = [grid, focus] { SelectAllInGrid(grid, focus); };
        return c;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return LineEditCommands(edit);
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->lineEdit() ? LineEditCommands(combo->lineEdit()) : c;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
        QLineEdit* edit = spin->findChild<QLineEdit*>();
        return edit ? LineEditCommands(edit) : c;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        return TextEditCommands(text);
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return TextEditCommands(text);
    if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        if (auto* list = qobject_cast<TvlListView*>(view)) {
            c.Copy = [list] { list->CopyToClipboard(); };
            // A connection window's object list copies and pastes objects.
            for (QWidget* w = list->parentWidget(); w; w = w->parentWidget()) {
                if (auto* form = qobject_cast<TfrmObject*>(w)) {
                    TfrmObject::TListClipboard objects = form->ObjectListClipboard(list);
                    c.Copy = std::move(objects.Copy);
                    c.Paste = std::move(objects.Paste);
                    c.PasteTakesText = false;
                    break;
                }
            }
        } else if (view->model()) {
            // An item view's own copy (its Ctrl+C): the current item's text.
            c.Copy = [view] {
                const QVariant value = view->model()->data(view->currentIndex(), Qt::DisplayRole);
                if (view->currentIndex().isValid() && value.canConvert<QString>())
                    QGuiApplication::clipboard()->setText(value.toString());
            };
        }
        const QAbstractItemView::SelectionMode mode = view->selectionMode();
        if (mode == QAbstractItemView::MultiSelection || mode == QAbstractItemView::ExtendedSelection ||
            mode == QAbstractItemView::ContiguousSelection)
            c.SelectAll = [view] { view->selectAll(); };
    }
    return c;
}

void RunEditCommand(std::function<void()> TEditCommands::*command)
{
    const TEditCommands commands = EditCommands();
    if (const std::function<void()>& run = commands.*command)
        CatchAndShow(run);
}

// The selection of an editor in characters from the start of the text.
struct TMemoSelection {
    long Start = 0;   // Scintilla position (bytes)
    int Length = 0;   // characters
};

TMemoSelection MemoSelection(TvlMemo* memo)
{
    const long from = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long to = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    return {from, int(memo->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, from, to))};
}

void SelectCharacters(TvlMemo* memo, long start, int length)
{
    const long end = memo->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, start, long(length));
    const long last = memo->SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH);
    memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end > 0 || length == 0 ? end : last);
}

// Comments the lines of the selection (the caret's line without one) out with "--", or, when
// every non-blank one already starts with it, back in; one undo step.
void ToggleLineComments(TvlMemo* memo)
{
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    memo->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0) {
        memo->getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
        indexTo = indexFrom;
    } else if (lineTo > lineFrom && indexTo == 0) {
        --lineTo;  // a selection ending at a line's start leaves that line alone
    }
    bool allCommented = true;
    for (int line = lineFrom; line <= lineTo; ++line) {
        const QString text = memo->text(line).trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1String("--")))
            allCommented = false;
    }
    memo->beginUndoAction();
    for (int line = lineFrom; line <= lineTo; ++line) {
        if (allCommented) {
            const QString text = memo->text(line);
            const qsizetype at = text.indexOf(QLatin1String("--"));
            if (at >= 0) {
                memo->setSelection(line, int(at), line, int(at) + 2);
                memo->removeSelectedText();
            }
        } else {
            memo->insertAt(QStringLiteral("--"), line, 0);
        }
    }
    memo->endUndoAction();
    memo->setSelection(lineFrom, 0, lineTo, memo->text(lineTo).size() -
                                              (memo->text(lineTo).endsWith(QLatin1Char('\n')) ? 1 : 0));
}

constexpr int C_CONVERT_LIMIT = 100000;
constexpr int C_FORMAT_LINE_LIMIT = 10000;

}  // namespace

void TfrmMain::BuildEditActions()
{
    VL_ACTION(this, actEditUndo, QStringLiteral("元に戻す(&U)"), {}, 20);
    VL_ACTION(this, actEditRedo, QStringLiteral("やり直し(&R)"), {}, 138);
    VL_ACTION(this, actEditCut, QStringLiteral("切り取り(&T)"), {}, 21);
    VL_ACTION(this, actEditCopy, QStringLiteral("コピー(&C)"), {}, 22);
    VL_ACTION(this, actEditPaste, QStringLiteral("貼り付け(&P)"), {}, 23);
    VL_ACTION(this, actEditDelete, QStringLiteral("削除(&D)"), {}, 42);
    VL_ACTION(this, actEditSelectAll, QStringLiteral("すべて選択(&L)"), {}, 144);
    VL_ACTION(this, actEditSelectMode, QStringLiteral("矩形選択モード(&B)"), {}, 145);
    actEditSelectMode->setCheckable(true);
    VL_ACTION(this, actEditFind, QStringLiteral("検索(&F)"), {}, 24);
    VL_ACTION(this, actEditFindNext, QStringLiteral("次を検索(&S)"), {}, 135);
    VL_ACTION(this, actEditFindPrev, QStringLiteral("前を検索(&P)"), {}, 136);
    VL_ACTION(this, actEditReplace, QStringLiteral("置換(&E)..."), {}, 134);
    VL_ACTION(this, actEditFindClear, QStringLiteral("検索クリア"), {}, 137);
    VL_ACTION(this, actEditJump, QStringLiteral("行ジャンプ(&J)..."), {}, 152);
    VL_ACTION(this, actEditUpperCase, QStringLiteral("大文字に変更"), {}, 156);
    VL_ACTION(this, actEditLowerCase, QStringLiteral("小文字に変更"), {}, 155);
    VL_ACTION(this, actEditHanToZen, QStringLiteral("全角に変換"), {}, 157);
    VL_ACTION(this, actEditZenToHan, QStringLiteral("半角に変換"), {}, 154);
    VL_ACTION(this, actEditIndentF, QStringLiteral("インデント"), {}, 146);
    VL_ACTION(this, actEditIndentR, QStringLiteral("逆インデント"), {}, 147);
    VL_ACTION(this, actEditComment, QStringLiteral("コメント挿入/削除"), {}, 142);
    VL_ACTION(this, actEditFormat, QStringLiteral("SQL整形(&O)"), {}, 140);
    VL_ACTION(this, actEditMacroRec, QStringLiteral("キーマクロ記録開始"), {}, 149);
    VL_ACTION(this, actEditMacroExec, QStringLiteral("キーマクロ実行"), {}, 148);
    VL_ACTION(this, actEditMacroSave, QStringLiteral("キーマクロの保存"), {}, 159);
    VL_ACTION(this, actEditMacroLoad, QStringLiteral("キーマクロを開く"), {}, 160);
    VL_ACTION(this, actEditJumpDefine, QStringLiteral("定義情報ジャンプ"), {}, 153);

    // The menu's own line-jump item: Ctrl+J shown and handled here, Ctrl+G by the action.
    VL_ACTION(this, mnuEditJump, actEditJump->text(), {}, 152);
    mnuEditJump->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    connect(mnuEditJump, &QAction::triggered, this, &TfrmMain::mnuEditJumpKey);

    const std::pair<QAction*, std::function<void()> TEditCommands::*> clipboardCommands[] = {
        {actEditUndo, &TEditCommands::Undo}, {actEditRedo, &TEditCommands::Redo},
        {actEditCut, &TEditCommands::Cut},   {actEditCopy, &TEditCommands::Copy},
        {actEditPaste, &TEditCommands::Paste}, {actEditDelete, &TEditCommands::Delete},
        {actEditSelectAll, &TEditCommands::SelectAll}};
    for (const auto& [action, command] : clipboardCommands)
        connect(action, &QAction::triggered, this, [command] { RunEditCommand(command); });
    connect(actEditSelectMode, &QAction::triggered, this, &TfrmMain::actEditSelectModeExecute);
    const auto onMemo = [this](QAction* a, std::function<void(TvlMemo*)> body) {
        connect(a, &QAction::triggered, this, [body = std::move(body)] {
            if (TvlMemo* memo = ActiveMemo())
                CatchAndShow([&] { body(memo); });
        });
    };
    onMemo(actEditFind, [](TvlMemo* m) { m->ShowSearchDialog(); });
    onMemo(actEditFindNext, [](TvlMemo* m) { m->NextSearch(); });
    onMemo(actEditFindPrev, [](TvlMemo* m) { m->PrevSearch(); });
    onMemo(actEditReplace, [](TvlMemo* m) { m->ShowReplaceDialog(); });
    onMemo(actEditFindClear, [](TvlMemo* m) { m->ClearSearch(true); });
    onMemo(actEditIndentF, [](TvlMemo* m) { m->SendScintilla(QsciScintillaBase::SCI_TAB); });
    onMemo(actEditIndentR, [](TvlMemo* m) { m->SendScintilla(QsciScintillaBase::SCI_BACKTAB); });
    onMemo(actEditComment, &ToggleLineComments);
    onMemo(actEditMacroExec, [](TvlMemo* m) {
        if (m->MacroList() && m->MacroList()->Status() == msWaiting)
            m->ExecMacro();
    });
    connect(actEditJump, &QAction::triggered, this, &TfrmMain::actEditJumpExecute);
    connect(actEditUpperCase, &QAction::triggered, this,
            [this] { ConvertSelection([](const QString& s) { return QLocale().toUpper(s); }); });
    connect(actEditLowerCase, &QAction::triggered, this,
            [this] { ConvertSelection([](const QString& s) { return QLocale().toLower(s); }); });
    connect(actEditHanToZen, &QAction::triggered, this, [this] { ConvertSelection(&ToFullWidth); });
    connect(actEditZenToHan, &QAction::triggered, this, [this] { ConvertSelection(&ToHalfWidth); });
    connect(actEditFormat, &QAction::triggered, this, &TfrmMain::actEditFormatExecute);
    connect(actEditMacroRec, &QAction::triggered, this, &TfrmMain::actEditMacroRecExecute);
    connect(actEditMacroSave, &QAction::triggered, this, &TfrmMain::actEditMacroSaveExecute);
    connect(actEditMacroLoad, &QAction::triggered, this, &TfrmMain::actEditMacroLoadExecute);
    connect(actEditJumpDefine, &QAction::triggered, this, &TfrmMain::actEditJumpDefineExecute);

    // Qt has no idle-time action update; this is one: the rules run each time the event loop
    // is about to wait, after whatever woke it (input, a timer, rows from the server, a change
    // the program made), and at once before a key or a click on a button reaches a command
    // (eventFilter). A loop that handles events without waiting (a long task's progress) runs
    // them at most every 150 ms. Nothing of theirs wakes the program while nobody touches it,
    // where a timer would.
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        FLoopWaits = true;
        UpdateEditActions();
    });
    connect(loop, &QAbstractEventDispatcher::awake, this, [this] {
        // Back from a wait the rules are current: they ran just before it.
        if (!std::exchange(FLoopWaits, false) && FEditRulesClock.hasExpired(150))
            UpdateEditActions();
    });
    qApp->installEventFilter(this);
    // Actions outside the menu bar and tool bars take their keys only from a widget of the window.
    addActions({actEditRedo, actEditDelete, actEditSelectAll, actEditSelectMode, actEditFind, actEditFindNext,
                actEditFindPrev, actEditReplace, actEditFindClear, actEditJump, actEditUpperCase, actEditLowerCase,
                actEditHanToZen, actEditZenToHan, actEditIndentF, actEditIndentR, actEditComment, actEditFormat,
                actEditMacroRec, actEditMacroExec, actEditMacroSave, actEditMacroLoad, actEditJumpDefine});
    connect(qApp, &QApplication::focusChanged, this, &TfrmMain::UpdateEditActions);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        FClipboardText = -1;
        UpdateEditActions();
    });
    UpdateEditActions();
}

void TfrmMain::BuildEditMenus(QMenu* edit)
{
    const auto fill = [this](QMenu* menu, QAction* jump) {
        menu->addActions({actEditUndo, actEditRedo});
        menu->addSeparator();
        menu->addActions({actEditCut, actEditCopy, actEditPaste, actEditDelete, actEditSelectAll,
                          actEditSelectMode});
        menu->addSeparator();
        menu->addActions({actEditFind, actEditFindNext, actEditFindPrev, actEditReplace, actEditFindClear, jump});
        menu->addSeparator();
        menu->addActions({actEditUpperCase, actEditLowerCase, actEditHanToZen, actEditZenToHan});
        menu->addSeparator();
        menu->addActions({actEditIndentF, actEditIndentR, actEditComment, actEditFormat});
        menu->addSeparator();
        menu->addActions({actEditMacroRec, actEditMacroExec, actEditMacroSave, actEditMacroLoad});
        menu->addSeparator();
        menu->addAction(actEditJumpDefine);
        connect(menu, &QMenu::aboutToShow, this, &TfrmMain::UpdateEditActions);
    };
    fill(edit, mnuEditJump);
    VL_NAMED(popEditor, new QMenu(this));
    fill(popEditor, actEditJump);
    popEditor->addActions({actViewField, actViewTemplate});
}

void TfrmMain::UpdateEditActions()
{
    // Asking the clipboard may run the event loop, which would ask for the rules again.
    if (FInEditRules)
        return;
    FInEditRules = true;
    FEditRulesClock.start();
    const auto done = qScopeGuard([this] { FInEditRules = false; });
    QWidget* active = ActiveControl();
    TvlMemo* memo = qobject_cast<TvlMemo*>(active);
    const bool writableMemo = memo && !memo->isReadOnly();
    const bool box = memo && memo->SelectMode() == TvlSelectMode::Box;
    TvlMacroList* macros = memo ? memo->MacroList() : nullptr;
    const bool recording = macros && macros->Status() == msRecording;

    // E1
    for (QAction* a : {actEditSelectMode, actEditFind, actEditFindNext, actEditFindPrev, actEditFindClear, actEditJump})
        a->setEnabled(memo != nullptr);
    if (memo)
        actEditSelectMode->setChecked(box);
    mnuEditJump->setEnabled(actEditJump->isEnabled() || actViewTemplate->isEnabled());
    // The clipboard commands: where the focused control has a command of its own.
    const TEditCommands commands = EditCommands();
    actEditUndo->setEnabled(bool(commands.Undo));
    actEditRedo->setEnabled(bool(commands.Redo));
    actEditCut->setEnabled(bool(commands.Cut));
    actEditCopy->setEnabled(bool(commands.Copy));
    actEditDelete->setEnabled(bool(commands.Delete));
    actEditSelectAll->setEnabled(bool(commands.SelectAll));
    // E3; the conversions also serve an edit box or combo box with a selection, which they
    // could not reach if the rule held them to editors.
    const bool memoSel = writableMemo && memo->hasSelectedText();
    QLineEdit* edit = qobject_cast<QLineEdit*>(active);
    if (auto* combo = qobject_cast<QComboBox*>(active))
        edit = combo->lineEdit();
    const bool editSel = edit && !edit->isReadOnly() && edit->hasSelectedText();
    for (QAction* a : {actEditUpperCase, actEditLowerCase, actEditHanToZen, actEditZenToHan})
        a->setEnabled(memoSel || editSel);
    actEditJumpDefine->setEnabled(memoSel);
    // E4
    actEditFormat->setEnabled(writableMemo && !box && !memo->IsNull());
    // E5, E10
    actEditReplace->setEnabled(writableMemo);
    actEditMacroLoad->setEnabled(writableMemo);
    // E6
    // The clipboard last: asking it is a round trip to its owner (another program, which may
    // be slow), needless while nothing focused can paste, as at start. Its answer holds until
    // the clipboard says it changed, so the timer does not fetch its whole text again and again.
    if (commands.Paste && commands.PasteTakesText && FClipboardText < 0)
        FClipboardText = ClipboardHasText() ? 1 : 0;
    actEditPaste->setEnabled(commands.Paste && (!commands.PasteTakesText || FClipboardText == 1));
    // E7
    for (QAction* a : {actEditIndentF, actEditIndentR, actEditComment})
        a->setEnabled(writableMemo && (!box || memo->hasSelectedText()));
    // E8
    actEditMacroRec->setEnabled(writableMemo && macros);
    // Only on a change: a new icon repaints every tool button and menu entry of the command,
    // several times a second while nothing happens.
    if (const int image = recording ? 150 : 149; image != FMacroRecImage) {
        FMacroRecImage = image;
        actEditMacroRec->setIcon(imgMain(image));
        actEditMacroRec->setProperty("ImageIndex", image);
        actEditMacroRec->setText(recording ? QStringLiteral("マクロ記録終了") : QStringLiteral("マクロ記録開始"));
        const QString hint = recording ? QStringLiteral("マクロ記録終了|キーボードマクロの記録を終了します。")
                                       : QStringLiteral("マクロ記録開始|キーボードマクロの記録を開始します。");
        actEditMacroRec->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        actEditMacroRec->setStatusTip(hint.section(QLatin1Char('|'), 1));
    }
    // E9
    const bool waiting = writableMemo && macros && macros->Count() > 0 && macros->Status() == msWaiting;
    actEditMacroExec->setEnabled(waiting);
    actEditMacroSave->setEnabled(waiting);
}

// A closed dialog leaves the focus to the window system, which may give it to no control of
// this window until the user clicks one; the commands would stay disabled until then.
void TfrmMain::FocusAfterDialog()
{
    QWidget* control = FFocusBeforeDialog;
    if (!FClosing && control && control->isVisible() && !QApplication::focusWidget() &&
        !QApplication::activeModalWidget()) {
        activateWindow();
        control->setFocus(Qt::ActiveWindowFocusReason);
    }
    UpdateEditActions();
}

void TfrmMain::mnuEditJumpKey()
{
    UpdateEditActions();
    if (actEditJump->isEnabled())
        actEditJump->trigger();
    else if (actViewTemplate->isEnabled())
        actViewTemplate->trigger();
}

void TfrmMain::actEditSelectModeExecute()
{
    TvlMemo* memo = ActiveMemo();
    if (!memo)
        return;
    const bool toBox = memo->SelectMode() == TvlSelectMode::Line;
    memo->SetSelectMode(toBox ? TvlSelectMode::Box : TvlSelectMode::Line);
    memo->SetKeyDownAltKey(toBox);
    UpdateEditActions();
}

void TfrmMain::actEditJumpExecute()
{
    TvlMemo* memo = ActiveMemo();
    if (!memo)
        return;
    QString value;
    if (!InputDialog(QStringLiteral("行ジャンプ"), QStringLiteral("指定行"), value, {}, true, false))
        return;
    value = value.trimmed();
    bool ok = false;
    const int n = value.toInt(&ok);
    const bool zeroBase = memo->EditorProp().LeftbarZeroBase;
    const int first = zeroBase ? 0 : 1;
    const int last = zeroBase ? memo->lines() - 1 : memo->lines();
    if (ok && n >= first && n <= last) {
        memo->Jump(n);
        return;
    }
    MsgBox(QStringLiteral("指定行 ") + value + QStringLiteral(" は見つかりませんでした。"), MB_ICONWARNING);
}

void TfrmMain::ConvertSelection(QString (*convert)(const QString&))
{
    QWidget* active = ActiveControl();
    if (auto* memo = qobject_cast<TvlMemo*>(active)) {
        if (memo->SelectMode() == TvlSelectMode::Box)
            return;
        const TMemoSelection sel = MemoSelection(memo);
        if (sel.Length > C_CONVERT_LIMIT) {
            MsgBox(QStringLiteral("変換する文字列は100000文字以内にしてください。"), MB_ICONWARNING);
            return;
        }
        try {
            memo->replaceSelectedText(convert(memo->selectedText()));
            SelectCharacters(memo, sel.Start, sel.Length);
        } catch (const std::exception&) {
            MsgBox(QStringLiteral("文字列の変換に失敗しました。"), MB_ICONERROR);
        }
        return;
    }
    QLineEdit* edit = qobject_cast<QLineEdit*>(active);
    if (auto* combo = qobject_cast<QComboBox*>(active))
        edit = combo->lineEdit();
    if (edit) {
        if (!edit->hasSelectedText())
            return;
        const int start = edit->selectionStart();
        const int length = int(edit->selectedText().size());
        edit->insert(convert(edit->selectedText()));
        edit->setSelection(start, length);
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(active)) {
        QTextCursor c = text->textCursor();
        if (!c.hasSelection())
            return;
        const int start = c.selectionStart();
        const int length = c.selectionEnd() - start;
        c.insertText(convert(c.selectedText()));
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        text->setTextCursor(c);
    }
}

void TfrmMain::actEditFormatExecute()
{
    TvlMemo* memo = ActiveMemo();
    if (!memo)
        return;
    for (int line = 0, n = memo->lines(); line < n; ++line) {
        QString text = memo->text(line);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.size() > C_FORMAT_LINE_LIMIT) {
            MsgBox(QStringLiteral("1行の文字数が10000文字を超えているため、整形できません。"), MB_ICONWARNING);
            return;
        }
    }
    if (!memo->hasSelectedText()) {
        memo->selectAll(true);
    } else {
        // From the beginning of the line the selection starts in to its end.
        const long start = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long end = memo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        const long line = memo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
        memo->SendScintilla(QsciScintillaBase::SCI_SETSEL,
                            memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line), end);
    }
    memo->replaceSelectedText(FormatSQL(memo->selectedText()));
}

void TfrmMain::actEditMacroRecExecute()
{
    TvlMemo* memo = ActiveMemo();
    if (!memo || !memo->MacroList())
        return;
    if (memo->MacroList()->Status() == msRecording)
        memo->EndMacroRec();
    else
        memo->BeginMacroRec();
    UpdateEditActions();
}

void TfrmMain::actEditMacroSaveExecute()
{
    TvlMemo* memo = ActiveMemo();
    if (!memo)
        return;
    if (memo->MacroList() && memo->MacroList()->Status() == msRecording &&
        MsgBox(QStringLiteral("マクロを記録中ですがマクロファイルを保存してよろしいですか？"),
               MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    QFileDialog dlg(this, QStringLiteral("名前を付けて保存"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("VLマクロファイル(*.vlmcr)"), QStringLiteral("すべてのファイル(*.*)")});
    dlg.selectFile(QStringLiteral("VLマクロ.vlmcr"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString name = dlg.selectedFiles().first();
    if (!HasKnownFileExtension(name)) {
        const int filter = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1;
        name += filter == 2 ? QStringLiteral(".txt") : QStringLiteral(".vlmcr");
    }
    if (CatchAndShow([&] { memo->SaveMacroFile(name); }))
        MsgBox(QStringLiteral("ファイルを出力しました。"), MB_ICONINFORMATION);
}

void TfrmMain::actEditMacroLoadExecute()
{
    TvlMemo* memo = ActiveMemo();
    if (!memo)
        return;
    if (memo->MacroList() && memo->MacroList()->Status() == msRecording &&
        MsgBox(QStringLiteral("マクロを記録中ですがマクロファイルを開いてよろしいですか？"),
               MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    QFileDialog dlg(this, QStringLiteral("マクロを開く"));
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setNameFilters({QStringLiteral("VLマクロファイル(*.vlmcr)"), QStringLiteral("すべてのファイル(*.*)")});
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString name = dlg.selectedFiles().first();
    bool loaded = false;
    if (CatchAndShow([&] { loaded = memo->LoadMacroFile(name); }) && !loaded)
        MsgBox(QStringLiteral("キーマクロファイルを読み込めませんでした。"), MB_ICONWARNING);
}

void TfrmMain::actEditJumpDefineExecute()
{
    TvlMemo* memo = ActiveMemo();
    TfrmObject* form = CurrentForm();
    if (!memo || !form)
        return;
    QString name = memo->selectedText();
    QString schema;
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0) {
        schema = name.left(dot);
        name = name.mid(dot + 1);
    }
    const auto owner = [&](const char* column) {
        return schema.isEmpty() ? QString() : QStringLiteral(" and %1 = :OWNER").arg(QLatin1String(column));
    };
    // Index and constraint names repeat over tables (PRIMARY): their windows need the table.
    const QString sql =
        QStringLiteral("select table_schema, 'TABLE', table_name, '' from information_schema.tables"
                       " where table_type in (") +
        TableTypesSQL(VersionTextIsMariaDB(form->dbsMain().serverVersion())) +
        QStringLiteral(") and table_name = :NAME ") +
        owner("table_schema") +
        QStringLiteral(" union all select table_schema, 'VIEW', table_name, '' from information_schema.tables"
                       " where table_type = 'VIEW' and table_name = :NAME ") +
        owner("table_schema") +
        QStringLiteral(" union all select routine_schema, upper(routine_type), routine_name, ''"
                       " from information_schema.routines where routine_name = :NAME ") +
        owner("routine_schema") +
        QStringLiteral(" union all select index_schema, 'INDEX', index_name, table_name"
                       " from information_schema.statistics where index_name = :NAME and seq_in_index = 1 ") +
        owner("index_schema") +
        QStringLiteral(" union all select constraint_schema, 'CONSTRAINT', constraint_name, table_name"
                       " from information_schema.table_constraints where constraint_name = :NAME ") +
        owner("constraint_schema") +
        QStringLiteral(" union all select trigger_schema, 'TRIGGER', trigger_name, ''"
                       " from information_schema.triggers where trigger_name = :NAME ") +
        owner("trigger_schema");
    struct THit {
        QString Database, Type, Name, Table;
    };
    QList<THit> hits;
    try {
        QStringList params{name};
        if (!schema.isEmpty())
            params.append(schema);
        db::DataSet& data = form->OpenSQL(sql, params);
        // The windows opened below reuse the connection's one result: read it all first.
        data.fetchAll();
        for (qsizetype r = 0; r < data.recordCount(); ++r)
            hits.append({data.value(r, 0).toString(), data.value(r, 1).toString(), data.value(r, 2).toString(),
                         data.value(r, 3).toString()});
        form->CloseSQL();
    } catch (const std::exception&) {
        return;
    }
    for (const THit& hit : hits) {
        try {
            form->OpenObject(ObjectTypeCode(hit.Type), hit.Database, hit.Name, G_Option.OpenMode, true, 0, hit.Table);
        } catch (const std::exception&) {
        }
    }
}

// A grid's cell editor keeps Ctrl+A for its own text; once that text is wholly selected the key
// goes on to select all, which then marks every record of the grid. The editor claims every key
// Scintilla binds (Ctrl+- zooms, Ctrl+T swaps lines): the program's commands come first, as
// their keys are the user's choice.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle())
        FitFrameOnScreen();
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && widget->windowType() == Qt::Dialog) {
            QWidget* focus = QApplication::focusWidget();
            if (event->type() == QEvent::Show && focus && isAncestorOf(focus))
                FFocusBeforeDialog = focus;
            else if (event->type() == QEvent::Hide)
                QTimer::singleShot(0, this, &TfrmMain::FocusAfterDialog);
        }
    }
    // A command meets a key or a click on its button in its current state, even when the change
    // it follows came in the same pass of the event loop.
    if ((event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget())
        || (event->type() == QEvent::MouseButtonPress && qobject_cast<QAbstractButton*>(watched)))
        UpdateEditActions();
    if (event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (TvlMemo* memo = ActiveMemo(); memo && widget && (widget == memo || memo->isAncestorOf(widget))) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(key->keyCombination());
            for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (a->isEnabled() && a->shortcuts().contains(pressed) && a->shortcutContext() != Qt::WidgetShortcut) {
                    event->ignore();
                    return true;
                }
            }
        }
        if (auto* cell = qobject_cast<TDBGridInplaceEdit*>(watched)) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(key->keyCombination());
            if (!actEditSelectAll->shortcut().isEmpty() && pressed == actEditSelectAll->shortcut() &&
                cell->selectionStart() == 0 && cell->selectedText().size() == cell->text().size()) {
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
