#include "ui/vlhotkey.h"

#include "core/shortcut.h"
#include "ui/vlmacro.h"

#include <QKeyEvent>

static constexpr int kShift = 0x2000;
static constexpr int kCtrl = 0x4000;
static constexpr int kAlt = 0x8000;

QKeySequence KeySequenceOfShortCutWord(int Word)
{
    Qt::KeyboardModifiers modifiers;
    const int key = QtKeyOfVirtualKey(uint16_t(Word & 0xFF), &modifiers);
    if (key == 0)
        return {};
    if (Word & kShift)
        modifiers |= Qt::ShiftModifier;
    if (Word & kCtrl)
        modifiers |= Qt::ControlModifier;
    if (Word & kAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

int ShortCutWordOfKeySequence(const QKeySequence& Keys)
{
    if (Keys.isEmpty())
        return 0;
    const QKeyCombination combination = Keys[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const int vk = VirtualKeyOfQtKey(int(combination.key()), modifiers).VK;
    if (vk == 0)
        return 0;
    return vk | (modifiers.testFlag(Qt::ShiftModifier) ? kShift : 0)
           | (modifiers.testFlag(Qt::ControlModifier) ? kCtrl : 0) | (modifiers.testFlag(Qt::AltModifier) ? kAlt : 0);
}

TvlHotKey::TvlHotKey(QWidget* Parent) : QLineEdit(Parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    ShowWord();
}

void TvlHotKey::SetShortCutWord(int Word)
{
    FWord = Word;
    ShowWord();
}

void TvlHotKey::ShowWord()
{
    const QKeySequence keys = KeySequenceOfShortCutWord(FWord);
    setText(FWord == 0 ? QStringLiteral("なし") : keys.isEmpty() ? QString::number(FWord) : ShortCutToText(keys));
}

static bool IsPlainEscape(const QKeyEvent* Event)
{
    return Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier;
}

// Tab and Shift+Tab stay with the dialog's focus chain and a plain Esc with the dialog; every
// other key is the box's, also one that is a shortcut elsewhere.
bool TvlHotKey::event(QEvent* Event)
{
    if (Event->type() == QEvent::ShortcutOverride && !IsPlainEscape(static_cast<QKeyEvent*>(Event))) {
        Event->accept();
        return true;
    }
    return QLineEdit::event(Event);
}

void TvlHotKey::keyPressEvent(QKeyEvent* Event)
{
    const int key = Event->key();
    Qt::KeyboardModifiers modifiers = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                                            | Qt::KeypadModifier);
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & ~Qt::ShiftModifier)) {
        QLineEdit::keyPressEvent(Event);
        return;
    }
    if (IsPlainEscape(Event)) {
        Event->ignore();
        return;
    }
    Event->accept();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_unknown)
        return;
    int word = 0;
    if (!((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier)) {
        word = ShortCutWordOfKeySequence(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
        if (word == 0)
            return;
    }
    if (word == FWord)
        return;
    FWord = word;
    ShowWord();
    emit Changed();
}
