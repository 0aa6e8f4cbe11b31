#pragma once

#include <QProxyStyle>

class QStyleOptionToolBar;
class QTranslator;

/// The program's style: the platform's own style, unchanged, except for two things that cost the
/// first window's start:
/// - the tool bars' and the menu bar's overflow button picture is only looked up when that
///   button is first drawn. Qt reads that picture from a file through its image reader, which at
///   its first use loads every image-format plugin (and libjpeg) to ask whether one of them wants
///   the file; the button is hidden unless a bar is too narrow.
/// - under the Fusion style, a main window's horizontal tool bars are drawn to the same pixels
///   with their lines filled rather than stroked (see DrawToolBarPanel).
class TvlAppStyle : public QProxyStyle {
    Q_OBJECT
public:
    /// Wraps the style QApplication would use (QApplication::style()'s kind).
    TvlAppStyle();

    QIcon standardIcon(StandardPixmap Which, const QStyleOption* Option = nullptr,
                       const QWidget* Widget = nullptr) const override;
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget = nullptr) const override;

private:
    void DrawToolBarPanel(const QStyleOptionToolBar& Bar, QPainter* Painter) const;

    bool FFusion = false;
};

/// Makes TvlAppStyle the application's style; call before the first window is built.
void InstallAppStyle();

/// Loads Qt's own Japanese texts (qtbase_ja), so that the file and folder dialogs and the
/// standard buttons speak the program's language whatever the system locale. Returns the
/// installed translator (owned by the application), or null when the file is not installed.
QTranslator* InstallQtTranslation();
