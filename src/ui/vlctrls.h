#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

// Input controls that remember a saved value (Save after a window filled them) and tell
// whether the user changed it (IsChanged) and, for the text controls, whether they are empty
// (IsNull). Up, Down, Left, Right and Enter move the focus along the tab order, so a
// definition form can be filled from the keyboard like a data-entry mask.

/// Text as a number with the program's number format ("." decimals, no grouping); Default
/// when it is not a number.
double TextToFloatDef(const QString& Text, double Default);

/// The focus-moving and saving rules the value-tracking controls share.
template <class TBase>
class TvlTracking : public TBase {
public:
    using TBase::TBase;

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
    void MoveFocus(bool Next) { this->focusNextPrevChild(Next); }
    /// Enter moves to the next control and goes no further.
    bool HandleReturn(QKeyEvent* e)
    {
        if (FWantReturns && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            MoveFocus(true);
            return true;
        }
        return false;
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

    void Save() { FSaveValue = text(); }
    QString SaveValue() const { return FSaveValue; }
    void SetSaveValue(const QString& Value) { FSaveValue = Value; }
    /// The text differs from the saved one (exactly: case and blanks count).
    bool IsChanged() const { return text() != FSaveValue; }
    /// The text is empty once blanks and control characters are trimmed at both ends;
    /// a full-width blank counts as text.
    bool IsNull() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    QString FSaveValue;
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

    void Save() { FSaveValue = currentText(); }
    QString SaveValue() const { return FSaveValue; }
    void SetSaveValue(const QString& Value) { FSaveValue = Value; }
    bool IsChanged() const { return currentText() != FSaveValue; }
    bool IsNull() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    QString FSaveValue;
};

/// Check box that saves its state (unchecked, checked or partially checked).
class TvlCheckBox : public TvlTracking<QCheckBox> {
    Q_OBJECT
public:
    explicit TvlCheckBox(QWidget* parent = nullptr);
    TvlCheckBox(const QString& Text, QWidget* parent = nullptr);

    void Save() { FSaveValue = checkState(); }
    Qt::CheckState SaveValue() const { return FSaveValue; }
    void SetSaveValue(Qt::CheckState Value) { FSaveValue = Value; }
    bool IsChanged() const { return checkState() != FSaveValue; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    Qt::CheckState FSaveValue = Qt::Unchecked;
};

/// Radio button that saves whether it is checked.
class TvlRadioButton : public TvlTracking<QRadioButton> {
    Q_OBJECT
public:
    explicit TvlRadioButton(QWidget* parent = nullptr);
    TvlRadioButton(const QString& Text, QWidget* parent = nullptr);

    void Save() { FSaveValue = isChecked(); }
    bool SaveValue() const { return FSaveValue; }
    void SetSaveValue(bool Value) { FSaveValue = Value; }
    bool IsChanged() const { return isChecked() != FSaveValue; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    bool FSaveValue = false;
};

/// List box. The program's Select All reaches it as selectAll(), which selects every item in
/// the multi-selection modes and leaves a single-selection list as it is.
class TvlListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TvlListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
};
