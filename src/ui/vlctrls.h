#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <concepts>
#include <utility>

// Input controls that remember a saved value (Save after a window filled them) and tell
// whether the user changed it (IsChanged) and, for the text controls, whether they are empty
// (IsNull). Up, Down, Left, Right and Enter move the focus along the tab order, so a
// definition form can be filled from the keyboard like a data-entry mask.

/// Text as a number with the program's number format ("." decimals, no grouping); Default
/// when it is not a number.
double TextToFloatDef(const QString& Text, double Default);

/// Whether a text is empty once blanks and control characters are trimmed at both ends; a
/// full-width blank counts as text.
bool IsBlankText(const QString& Text);

// The value each tracking control saves: its text, its check state, whether it is checked.
inline QString SavedValueOf(const QLineEdit& Control) { return Control.text(); }
inline QString SavedValueOf(const QComboBox& Control) { return Control.currentText(); }
inline Qt::CheckState SavedValueOf(const QCheckBox& Control) { return Control.checkState(); }
inline bool SavedValueOf(const QRadioButton& Control) { return Control.isChecked(); }

// Where an arrow key (no Shift, Ctrl or Alt) moves the focus from a control: -1 back, 1 on,
// 0 nowhere (the control takes the key). An edit leaves at the ends of its text (Left only
// without a selection), a combo box likewise or at once in the drop-down-list style; Up and
// Down leave an edit but choose items in a combo box.
int ArrowFocusStep(const QLineEdit& Control, int Key);
int ArrowFocusStep(const QComboBox& Control, int Key);
inline int ArrowFocusStep(const QAbstractButton& /*Control*/, int /*Key*/) { return 0; }

/// The focus-moving and saving rules the value-tracking controls share. Save keeps the
/// control's value (SavedValueOf); IsChanged compares exactly (case and blanks count).
template <class TBase>
class TvlTracking : public TBase {
public:
    using TValue = decltype(SavedValueOf(std::declval<const TBase&>()));
    using TBase::TBase;

    void Save() { FSaveValue = SavedValueOf(*this); }
    TValue SaveValue() const { return FSaveValue; }
    void SetSaveValue(const TValue& Value) { FSaveValue = Value; }
    bool IsChanged() const { return SavedValueOf(*this) != FSaveValue; }
    /// Text controls only: see IsBlankText.
    bool IsNull() const
        requires std::same_as<TValue, QString>
    {
        return IsBlankText(SavedValueOf(*this));
    }

    /// Save each time the control takes the focus.
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool Value) { FAutoSave = Value; }
    bool WantArrow() const { return FWantArrow; }
    void SetWantArrow(bool Value) { FWantArrow = Value; }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    /// Tab reaches the control instead of moving the focus.
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }

protected:
    /// Enter moves to the next control; arrows move as ArrowFocusStep says. A key that moved
    /// the focus goes no further, so it never acts on the control just left.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (FWantReturns && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            this->focusNextPrevChild(true);
            return;
        }
        if (FWantArrow && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            if (const int step = ArrowFocusStep(*this, e->key())) {
                this->focusNextPrevChild(step > 0);
                return;
            }
        }
        TBase::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        TBase::focusInEvent(e);
        if (FAutoSave)
            Save();
    }
    bool event(QEvent* e) override
    {
        if (FWantTabs && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
                && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                this->keyPressEvent(k);
                k->accept();  // an ignored Tab would reach the parent, which moves the focus
                return true;
            }
        }
        return TBase::event(e);
    }

private:
    TValue FSaveValue{};
    bool FAutoSave = false;
    bool FWantArrow = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
};

/// Single-line edit that saves its text.
class TvlStrEdit : public TvlTracking<QLineEdit> {
    Q_OBJECT
public:
    explicit TvlStrEdit(QWidget* parent = nullptr);
};

/// Edit for numbers: every change keeps only the digits and the rightmost "."; with
/// AllowMinus a "-" typed anywhere puts one "-" in front. Selects its text on entry.
class TvlNumEdit : public TvlStrEdit {
    Q_OBJECT
public:
    explicit TvlNumEdit(QWidget* parent = nullptr);

    bool AllowMinus() const { return FAllowMinus; }
    void SetAllowMinus(bool Value);
    /// The text as a number; 0 when empty or not a number.
    double ValueFloat() const;
    /// Writing: the number's text; an empty edit stays empty when the number is 0.
    void SetValueFloat(double Value);
    /// ValueFloat rounded half to even, clamped to the integer range.
    int ValueInt() const;
    void SetValueInt(int Value);

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    void WriteNumberText(const QString& Text);

    bool FAllowMinus = false;
};

/// Combo box that saves its text. Editable (drop-down) at creation, without completion, with
/// 20 rows in the list; a non-editable one is the drop-down-list style.
class TvlComboBox : public TvlTracking<QComboBox> {
    Q_OBJECT
public:
    explicit TvlComboBox(QWidget* parent = nullptr);
};

/// The box that shows a server's name (an object's, a database's, an account's user or host):
/// the name is shown with every character that reads as nothing or turns the text around it
/// written as its code (VisibleControls), so that "inv<U+202E>gpj.exe" is not read as
/// "invexe.jpg", while Name() is the name itself, for statements and look-ups (NameBehindShown).
/// The shown text is not the name, so reading or writing it as text does not compile.
class TvlNameEdit : public TvlStrEdit {
    Q_OBJECT
public:
    explicit TvlNameEdit(QWidget* parent = nullptr);

    /// The name the box holds: the one given while untouched, else what the user typed.
    QString Name() const;
    /// Shows Name and makes it the box's name.
    void SetName(const QString& Name);

    QString text() const = delete;
    void setText(const QString&) = delete;

private:
    QString FName;
};

/// A name box asked about as ConfirmTypedName asks (a new object's name as the user typed it):
/// the answer's name goes back into the box, and on Cancel it takes the focus.
bool ConfirmTypedNameIn(const QString& Kind, TvlNameEdit* Edit);

/// A drop-down of server names (databases, tables): each item and the box show the name as
/// TvlNameEdit does, and Name() is the name itself — of the item the box shows, else of what
/// was set or typed. Items and text go in and out as names only.
class TvlNameCombo : public TvlComboBox {
    Q_OBJECT
public:
    explicit TvlNameCombo(QWidget* parent = nullptr);

    QString Name() const;
    void SetName(const QString& Name);
    /// The items' names, in order.
    QStringList Names() const;
    void AddName(const QString& Name);
    /// Replaces the items by Names and keeps the name in the box, without a change signal.
    void SetNames(const QStringList& Names);
    /// The item of Name; -1 when none.
    int IndexOfName(const QString& Name) const;
    QString NameAt(int Index) const;

    QString currentText() const = delete;
    void setEditText(const QString&) = delete;
    void setCurrentText(const QString&) = delete;
    QString itemText(int) const = delete;
    template <typename... A>
    void addItem(A&&...) = delete;
    template <typename... A>
    void addItems(A&&...) = delete;
    template <typename... A>
    void insertItem(A&&...) = delete;
    template <typename... A>
    int findText(A&&...) const = delete;

private:
    QString FName;
};

/// Check box that saves its state (unchecked, checked or partially checked).
class TvlCheckBox : public TvlTracking<QCheckBox> {
    Q_OBJECT
public:
    explicit TvlCheckBox(QWidget* parent = nullptr);
    TvlCheckBox(const QString& Text, QWidget* parent = nullptr);
};

/// Radio button that saves whether it is checked.
class TvlRadioButton : public TvlTracking<QRadioButton> {
    Q_OBJECT
public:
    explicit TvlRadioButton(QWidget* parent = nullptr);
    TvlRadioButton(const QString& Text, QWidget* parent = nullptr);
};

/// List box. The program's Select All reaches it as selectAll(), which selects every item in
/// the multi-selection modes and leaves a single-selection list as it is.
class TvlListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TvlListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
};
