#pragma once

#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>

// Header only: Qt widgets alone, so any test that shows a window may include it.
namespace testsupport {

/// The tool buttons under Window that would show a blank square: neither a picture with a
/// visible pixel at the size they draw it nor a caption drawn instead. Arrow buttons and Qt's
/// own (tool-bar extension, a tab bar's scroll buttons) draw the style's pictures and are left
/// out. Each is named by its object name, else its tool tip; the names come joined by ", ".
inline QString BlankToolButtonNames(const QWidget* Window)
{
    QStringList blank;
    for (QToolButton* b : Window->findChildren<QToolButton*>()) {
        if (b->arrowType() != Qt::NoArrow || b->objectName().startsWith(QLatin1String("qt_"))
            || qobject_cast<QTabBar*>(b->parentWidget()))
            continue;
        bool visible = false;
        if (!b->icon().isNull()) {
            const QImage image = b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height() && !visible; ++y)
                for (int x = 0; x < image.width() && !visible; ++x)
                    visible = qAlpha(image.pixel(x, y)) > 128;
        }
        const bool caption = !b->text().isEmpty() && (b->icon().isNull() || b->toolButtonStyle() != Qt::ToolButtonIconOnly);
        if (!visible && !caption)
            blank << (b->objectName().isEmpty() ? b->toolTip() : b->objectName());
    }
    return blank.join(QStringLiteral(", "));
}

}  // namespace testsupport
