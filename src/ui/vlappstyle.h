#pragma once

#include <QProxyStyle>

/// The program's style: the platform's own style, unchanged, except that the tool bars' and the
/// menu bar's overflow button picture is only looked up when that button is first drawn. Qt
/// reads that picture from a file through its image reader, which at its first use loads every
/// image-format plugin (and libjpeg) to ask whether one of them wants the file; the button is
/// hidden unless a bar is too narrow, so at start-up the lookup bought nothing.
class TvlAppStyle : public QProxyStyle {
    Q_OBJECT
public:
    /// Wraps the style QApplication would use (QApplication::style()'s kind).
    TvlAppStyle();

    QIcon standardIcon(StandardPixmap Which, const QStyleOption* Option = nullptr,
                       const QWidget* Widget = nullptr) const override;
};

/// Makes TvlAppStyle the application's style; call before the first window is built.
void InstallAppStyle();
