/*
 * Input controls for forms: the shared saving and key rules come from TvlTracking, and here the
 * controls are set up and given what is special to them. The number edit filters its text through
 * a validator, so its value readers work on text already reduced to a number's characters. The
 * name edit and name combo keep a server name beside the form they show; Name() compares the two
 * through NameBehindShown, so a name goes in through SetName, AddName or SetNames and not as plain
 * text.
 */
#include "ui/vlctrls.h"

#include "core/typedname.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"

#include <QLocale>
#include <QPalette>
#include <QSignalBlocker>
#include <QValidator>

#include <algorithm>
#include <climits>
#include <cmath>

// Trimmed of everything up to and including the blank at both ends.
bool IsBlankText(const QString& Text)
{
    // An empty text is blank too, since all_of holds when there is no character to test.
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

// A disabled text control shows the button face, as the classic forms do.
static void SetDisabledFace(QWidget* w)
{
    // Replaces just the Disabled group's Base with the Active group's Button colour, so the
    // enabled look of the control stays as it was.
    QPalette p = w->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Button));
    w->setPalette(p);
}

double TextToFloatDef(const QString& Text, double Default)
{
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    return (ok && std::isfinite(v)) ? v : Default;
}

// --- TvlStrEdit ---

TvlStrEdit::TvlStrEdit(QWidget* parent) : TvlTracking<QLineEdit>(parent)
{
    SetDisabledFace(this);
}

int ArrowFocusStep(const QLineEdit& Control, int Key)
{
    switch (Key) {
    case Qt::Key_Up:
        return -1;
    case Qt::Key_Down:
        return 1;
    case Qt::Key_Left:
        return Control.cursorPosition() == 0 && !Control.hasSelectedText() ? -1 : 0;
    case Qt::Key_Right:
        // A selection is not tested here: after selectAll the caret stands at the end, so Right
        // leaves a number edit at once when it has just been entered.
        return Control.cursorPosition() == Control.text().size() ? 1 : 0;
    default:
        return 0;
    }
}

// --- TvlNumEdit ---

namespace {
// Repairs the text in place and reports Acceptable in either case, so a keystroke is filtered and
// not refused.
class TvlNumberFilter : public QValidator {
public:
    explicit TvlNumberFilter(TvlNumEdit* edit) : QValidator(edit), FEdit(edit) {}
    State validate(QString& input, int& pos) const override
    {
        const QString filtered = FilterNumber(input, FEdit->AllowMinus());
        if (filtered != input) {
            // The caret goes behind what remains of the text before it: with "1a2" and the caret
            // at 2, "1a" filters to "1" and the caret lands at 1.
            const QString before = FilterNumber(input.left(pos), FEdit->AllowMinus());
            pos = std::clamp(int(before.size()), 0, int(filtered.size()));
            input = filtered;
        }
        return Acceptable;
    }

private:
    TvlNumEdit* FEdit;
};
}  // namespace

TvlNumEdit::TvlNumEdit(QWidget* parent) : TvlStrEdit(parent)
{
    setValidator(new TvlNumberFilter(this));
}

void TvlNumEdit::SetAllowMinus(bool Value)
{
    FAllowMinus = Value;
    if (!Value && text().contains(QLatin1Char('-')))
        setText(text());
}

double TvlNumEdit::ValueFloat() const
{
    return TextToFloatDef(text(), 0);
}

int TvlNumEdit::ValueInt() const
{
    const double r = std::nearbyint(ValueFloat());
    // The limits are compared as doubles before the cast, because converting a double outside the
    // int range is undefined behaviour.
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

void TvlNumEdit::WriteNumberText(const QString& Text)
{
    // An empty edit stays empty when 0 is written; a number that cannot be written gives "0"
    // in a filled edit and leaves an empty one empty.
    if (!text().isEmpty())
        setText(Text.isEmpty() ? QStringLiteral("0") : Text);
    else if (!Text.isEmpty() && Text != QLatin1String("0"))
        setText(Text);
}

void TvlNumEdit::SetValueFloat(double Value)
{
    // Fixed notation with the shortest digits that read back as the same double: 1e-7 becomes
    // 0.0000001, whose characters pass the edit's filter, while an exponent's "e" would be
    // dropped.
    WriteNumberText(std::isfinite(Value) ? QString::number(Value, 'f', QLocale::FloatingPointShortest)
                                         : QString());
}

void TvlNumEdit::SetValueInt(int Value)
{
    WriteNumberText(QString::number(Value));
}

void TvlNumEdit::focusInEvent(QFocusEvent* e)
{
    TvlStrEdit::focusInEvent(e);
    selectAll();
}

// --- TvlComboBox ---

TvlComboBox::TvlComboBox(QWidget* parent) : TvlTracking<QComboBox>(parent)
{
    setEditable(true);
    // Has to follow setEditable(true), which creates the line edit together with a default
    // completer.
    setCompleter(nullptr);
    setMaxVisibleItems(20);
    setInsertPolicy(QComboBox::NoInsert);
    SetDisabledFace(this);
}

// --- TvlNameEdit ---

TvlNameEdit::TvlNameEdit(QWidget* parent) : TvlStrEdit(parent) {}

QString TvlNameEdit::Name() const
{
    return NameBehindShown(QLineEdit::text(), FName);
}

void TvlNameEdit::SetName(const QString& Name)
{
    FName = Name;
    QLineEdit::setText(VisibleControls(Name));
}

bool ConfirmTypedNameIn(const QString& Kind, TvlNameEdit* Edit)
{
    QString name = Edit->Name();
    if (!ConfirmTypedName(Kind, name)) {
        Edit->setFocus();
        return false;
    }
    // The answer may have changed the local name; the box is rewritten just in that case, so an
    // accepted name leaves its text and caret alone.
    if (name != Edit->Name())
        Edit->SetName(name);
    return true;
}

// --- TvlNameCombo ---

// The item's name beside the text it shows.
static constexpr int kNameRole = Qt::UserRole + 1;

TvlNameCombo::TvlNameCombo(QWidget* parent) : TvlComboBox(parent) {}

QString TvlNameCombo::Name() const
{
    const QString shown = QComboBox::currentText();
    const int current = currentIndex();
    // If two items show the same text, findText returns the first of them, so the current item is
    // asked before the search.
    if (current >= 0 && QComboBox::itemText(current) == shown)
        return NameAt(current);
    const int item = QComboBox::findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0)
        return NameAt(item);
    return NameBehindShown(shown, FName);
}

void TvlNameCombo::SetName(const QString& Name)
{
    FName = Name;
    const int item = IndexOfName(Name);
    if (isEditable()) {
        // The item first: the box then shows its text and the list marks it.
        if (item >= 0)
            setCurrentIndex(item);
        QComboBox::setEditText(VisibleControls(Name));
    } else {
        setCurrentIndex(item);
    }
}

QStringList TvlNameCombo::Names() const
{
    QStringList names;
    names.reserve(count());
    for (int i = 0; i < count(); ++i)
        names << NameAt(i);
    return names;
}

void TvlNameCombo::AddName(const QString& Name)
{
    QComboBox::addItem(VisibleControls(Name), Name);
    setItemData(count() - 1, Name, kNameRole);
}

void TvlNameCombo::SetNames(const QStringList& Names)
{
    // Taken before clear(), which removes the item the name may come from.
    const QString name = Name();
    const QSignalBlocker block(this);
    clear();
    for (const QString& n : Names)
        AddName(n);
    if (isEditable())
        SetName(name);
}

int TvlNameCombo::IndexOfName(const QString& Name) const
{
    for (int i = 0; i < count(); ++i)
        if (NameAt(i) == Name)
            return i;
    return -1;
}

QString TvlNameCombo::NameAt(int Index) const
{
    // An item the box inserted itself (an insert policy other than NoInsert) carries no name:
    // it holds the text as the user typed it.
    const QVariant name = itemData(Index, kNameRole);
    return name.isValid() ? name.toString() : QComboBox::itemText(Index);
}

int ArrowFocusStep(const QComboBox& Control, int Key)
{
    const bool list = !Control.isEditable();
    // Null in the drop-down-list style; there the list flag alone decides and both arrows leave at
    // once.
    const QLineEdit* edit = Control.lineEdit();
    if (Key == Qt::Key_Left && (list || (edit && edit->cursorPosition() == 0 && !edit->hasSelectedText())))
        return -1;
    if (Key == Qt::Key_Right && (list || (edit && edit->cursorPosition() == edit->text().size())))
        return 1;
    return 0;
}

// --- TvlCheckBox, TvlRadioButton ---

TvlCheckBox::TvlCheckBox(QWidget* parent) : TvlTracking<QCheckBox>(parent) {}

TvlCheckBox::TvlCheckBox(const QString& Text, QWidget* parent) : TvlTracking<QCheckBox>(Text, parent) {}

TvlRadioButton::TvlRadioButton(QWidget* parent) : TvlTracking<QRadioButton>(parent) {}

TvlRadioButton::TvlRadioButton(const QString& Text, QWidget* parent)
    : TvlTracking<QRadioButton>(Text, parent)
{
}

