#pragma once

#include <QKeySequence>
#include <QLineEdit>

// The shortcut word of the program's files (the command files' SHORTCUT): the virtual-key code
// plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt; 0 for none. It goes to and from a
// QKeySequence through the virtual-key table of the key macros (ui/vlmacro.h).

/// The key of a shortcut word; empty for 0 and for a code the table does not know.
QKeySequence KeySequenceOfShortCutWord(int Word);
/// The shortcut word of the first key of Keys; 0 when empty or not in the table.
int ShortCutWordOfKeySequence(const QKeySequence& Keys);

/// A hot-key box: the key combination pressed in it becomes its value, shown in the stored
/// shortcut form ("Shift+Ctrl+F5"). Backspace and Delete without modifiers clear it. A word
/// the table cannot show is kept as it is until another key is pressed.
class TvlHotKey : public QLineEdit {
    Q_OBJECT
public:
    explicit TvlHotKey(QWidget* Parent = nullptr);

    int ShortCutWord() const { return FWord; }
    /// Sets the value without emitting Changed.
    void SetShortCutWord(int Word);

signals:
    /// The user pressed a new combination or cleared it.
    void Changed();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void ShowWord();
    int FWord = 0;
};
