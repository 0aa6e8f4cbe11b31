#pragma once

#include <QColor>

/// A colour in its stored integer form: 0x00BBGGRR, or a system colour (negative: 0xFF000000
/// plus the system colour index) that follows the desktop's palette.
using TColor = int;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = int(0xFF00000Fu);
constexpr TColor clBtnText = int(0xFF000012u);
constexpr TColor clWindow = int(0xFF000005u);
constexpr TColor clWindowText = int(0xFF000008u);
constexpr TColor clNone = 0x1FFFFFFF;

/// The 0x00BBGGRR value of Color, with system colours taken from the application palette.
TColor ColorToRGB(TColor Color);
/// Color as a QColor (system colours resolved).
QColor ColorToQColor(TColor Color);
