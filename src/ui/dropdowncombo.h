#pragma once

#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <functional>

/// A combo box of class TBase that runs OnDropDown just before its list opens, however the user
/// opens it; an exception out of OnDropDown is shown and the list stays closed. Interface thread
/// only.
template <class TBase>
class TvlDropDownOf : public TBase {
public:
    using TBase::TBase;
    std::function<void()> OnDropDown;

    void showPopup() override
    {
        if (OnDropDown && !CatchAndShow(OnDropDown))
            return;
        TBase::showPopup();
    }
};

class TvlDropDownCombo : public TvlDropDownOf<TvlComboBox> {
public:
    using TvlDropDownOf::TvlDropDownOf;
};

/// The same over a drop-down of server names (TvlNameCombo).
class TvlNameDropDownCombo : public TvlDropDownOf<TvlNameCombo> {
public:
    using TvlDropDownOf::TvlDropDownOf;
};
