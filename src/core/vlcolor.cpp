#include "core/vlcolor.h"

#include <QGuiApplication>
#include <QPalette>

// The desktop palette role that stands for a system colour index.
static QPalette::ColorRole SystemColorRole(int index)
{
    switch (index) {
    case 4:  // menu
    case 15: // button face
        return QPalette::Button;
    case 5:  // window background
        return QPalette::Base;
    case 7:  // menu text
    case 8:  // window text
        return QPalette::Text;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 16: // button shadow
        return QPalette::Dark;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 20: // button highlight
        return QPalette::Light;
    case 23: // tooltip text
        return QPalette::ToolTipText;
    case 24: // tooltip background
        return QPalette::ToolTipBase;
    case 18: // button text
        return QPalette::ButtonText;
    default:
        return QPalette::Window;
    }
}

TColor ColorToRGB(TColor Color)
{
    if (Color >= 0)
        return Color & 0xFFFFFF;
    const QColor c = QGuiApplication::palette().color(SystemColorRole(Color & 0xFF));
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QColor ColorToQColor(TColor Color)
{
    const TColor rgb = ColorToRGB(Color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
