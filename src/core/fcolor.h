#pragma once

#include "core/vlcolor.h"

class QWidget;

/// The colour dialog with the 16 custom colours kept under the settings key COLORS
/// ("Color_A".."Color_P", each "ColorX=BBGGRR"). On OK, Color becomes the chosen colour
/// (0x00BBGGRR) and the result is true; otherwise Color stays. The custom colours are written
/// back however the dialog ends. Interface thread only.
bool ExecuteColorDialog(QWidget* Owner, TColor& Color);
