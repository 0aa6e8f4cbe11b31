#pragma once

#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <functional>

/// A combo box that runs OnDropDown just before its list opens, however the user opens it; an
/// exception out of OnDropDown is shown and the list stays closed. Interface thread only.
class TvlDropDownCombo : public TvlComboBox {
public:
    using TvlComboBox::TvlComboBox;
    std::function<void()> OnDropDown;

    void showPopup() override
    {
        if (OnDropDown && !CatchAndShow(OnDropDown))
            return;
        TvlComboBox::showPopup();
    }
};
