#pragma once

#include <QListWidget>

#include <functional>
#include <stdexcept>
#include <vector>

// The two-column check list of the privilege windows: per item a left box (L, the privilege is
// granted) and a right box (R, granted with the grant option) in front of the text. The user's
// toggles keep R dependent on L; the window takes a snapshot (Save) and asks which items
// changed. Interface thread only.

/// A check box's state; the numbers are those of the packed snapshot.
enum TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

/// The list-index error: "リストのインデックスが範囲を超えています (<index>)".
class EListError : public std::out_of_range {
public:
    explicit EListError(int Index);
};

/// What one item carries beside its text.
struct TvlCheckListBoxDataWrapper {
    qint32 FData = 0;
    TCheckBoxState FStateL = cbUnchecked;
    TCheckBoxState FStateR = cbUnchecked;
    bool FDisabledL = false;
    bool FDisabledR = false;

    bool CheckedL() const { return FStateL == cbChecked; }
    bool CheckedR() const { return FStateR == cbChecked; }
    static TCheckBoxState GetDefaultState() { return cbUnchecked; }
};
Q_DECLARE_METATYPE(TvlCheckListBoxDataWrapper)

class TvlCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TvlCheckListBox(QWidget* parent = nullptr);

    /// Adds an item with its data (kept as a 32-bit integer); both boxes unchecked and usable.
    void AddItem(const QString& Text, qint32 Data = 0);
    /// The item data slot; an index outside the items raises EListError.
    qint32 ItemData(int Index) const;
    void SetItemData(int Index, qint32 Value);

    // Writes through these neither raise the click events nor couple L and R. An index outside
    // the items raises EListError.
    TCheckBoxState StateL(int Index) const;
    void SetStateL(int Index, TCheckBoxState Value);
    TCheckBoxState StateR(int Index) const;
    void SetStateR(int Index, TCheckBoxState Value);
    bool CheckedL(int Index) const { return StateL(Index) == cbChecked; }
    void SetCheckedL(int Index, bool Value);
    bool CheckedR(int Index) const { return StateR(Index) == cbChecked; }
    void SetCheckedR(int Index, bool Value);
    bool ItemEnabledL(int Index) const;
    void SetItemEnabledL(int Index, bool Value);
    bool ItemEnabledR(int Index) const;
    void SetItemEnabledR(int Index, bool Value);

    /// User toggling passes through grayed.
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    /// Save runs each time the list receives the focus.
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool Value) { FAutoSave = Value; }

    /// The snapshot: L × 65536 + R per item. Usability and texts take no part.
    void Save();
    bool IsChanged() const;
    /// True also for an index outside the items or the snapshot.
    bool IsChangedLines(int Index) const;

    /// The user's toggles (mouse on a box, space bar for L) with the L/R coupling. An index
    /// outside the items or an unusable box does nothing. R never checks an unusable L: a
    /// toggle of R that would need it changes nothing.
    void ToggleL(int Index);
    void ToggleR(int Index);

    /// Width of one box's cell; L takes the first, R the second, the text starts after both.
    int CheckWidth() const;

    std::function<void(TvlCheckListBox* Sender)> OnClickCheckL;
    std::function<void(TvlCheckListBox* Sender)> OnClickCheckR;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    friend class TvlCheckListDelegate;
    TvlCheckListBoxDataWrapper Wrapper(int Index) const;
    void SetWrapper(int Index, const TvlCheckListBoxDataWrapper& Value);
    void CheckIndex(int Index) const;
    TCheckBoxState NextState(TCheckBoxState State) const;
    static qint32 Packed(const TvlCheckListBoxDataWrapper& W) { return qint32(W.FStateL) * 65536 + qint32(W.FStateR); }

    bool FAllowGrayed = false;
    bool FFlat = true;
    bool FAutoSave = false;
    std::vector<qint32> FSaveChecked;
};
