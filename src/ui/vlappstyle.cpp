#include "ui/vlappstyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QMainWindow>
#include <QStyleOptionToolBar>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QTranslator>

namespace {

// Asks the wrapped style for its picture the first time anything about the icon is wanted, then
// answers as that icon would.
class TDeferredStandardIcon : public QIconEngine {
public:
    TDeferredStandardIcon(QStyle* Style, QStyle::StandardPixmap Which) : FStyle(Style), FWhich(Which) {}

    QIconEngine* clone() const override
    {
        auto* copy = new TDeferredStandardIcon(FStyle, FWhich);
        copy->FIcon = FIcon;
        copy->FLookedUp = FLookedUp;
        return copy;
    }
    QString key() const override { return QStringLiteral("vldeferredstandard"); }

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        Icon().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return Icon().pixmap(Size, Mode, State);
    }
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State, qreal Scale) override
    {
        return Icon().pixmap(Size, Scale, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return Icon().actualSize(Size, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override
    {
        return Icon().availableSizes(Mode, State);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return Icon().isNull(); }

private:
    const QIcon& Icon()
    {
        if (!FLookedUp && FStyle) {
            FIcon = FStyle->standardIcon(FWhich);
            FLookedUp = true;
        }
        return FIcon;
    }

    QPointer<QStyle> FStyle;
    QStyle::StandardPixmap FWhich;
    QIcon FIcon;
    bool FLookedUp = false;
};

}  // namespace

TvlAppStyle::TvlAppStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
    FFusion = baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

// One pixel high and as a filled rectangle: a translucent line drawn with a pen across a bar as
// wide as the screen is blended in pieces on Qt's pool of painting threads, and the first window's
// first paint started that pool (six threads here) only for the lines above and below the bars.
static void FillLine(QPainter* Painter, const QRect& Bar, int Y, const QColor& Color)
{
    Painter->fillRect(QRect(Bar.left(), Y, Bar.width(), 1), Color);
}

// The horizontal bars of a main window, drawn as the Fusion style draws them: a slight shade
// from top to bottom, a light line along the top and a dark one along the bottom. The last top
// row and the first bottom row add a light line under the dark one; the last bottom row starts
// with a dark line over a light one.
void TvlAppStyle::DrawToolBarPanel(const QStyleOptionToolBar& Bar, QPainter* Painter) const
{
    const QRect& r = Bar.rect;
    const QColor window = Bar.palette.window().color();
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, window.lighter(104));
    shade.setColorAt(1, window);
    Painter->fillRect(r, shade);

    const QColor light(255, 255, 255, 90);
    const QColor dark(0, 0, 0, 60);
    const auto line = Bar.positionOfLine;
    using Pos = QStyleOptionToolBar;
    if (Bar.toolBarArea == Qt::TopToolBarArea) {
        if (line == Pos::End || line == Pos::OnlyOne) {
            FillLine(Painter, r, r.bottom(), light);
            FillLine(Painter, r, r.bottom() - 1, dark);
        } else {
            FillLine(Painter, r, r.bottom(), dark);
        }
        FillLine(Painter, r, r.top(), light);
        return;
    }
    if (line == Pos::End || line == Pos::Middle)
        FillLine(Painter, r, r.bottom(), dark);
    if (line == Pos::Beginning || line == Pos::OnlyOne) {
        FillLine(Painter, r, r.bottom() - 1, dark);
        FillLine(Painter, r, r.bottom(), light);
    }
    if (line == Pos::End) {
        FillLine(Painter, r, r.top(), dark);
        FillLine(Painter, r, r.top() + 1, light);
    } else {
        FillLine(Painter, r, r.top(), light);
    }
}

void TvlAppStyle::drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                              const QWidget* Widget) const
{
    const auto* bar = Element == CE_ToolBar ? qstyleoption_cast<const QStyleOptionToolBar*>(Option) : nullptr;
    const bool horizontal = bar && (bar->toolBarArea == Qt::TopToolBarArea || bar->toolBarArea == Qt::BottomToolBarArea);
    if (!FFusion || !horizontal) {
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
        return;
    }
    // Only a main window's bars have the panel.
    if (Widget && !qobject_cast<const QMainWindow*>(Widget->parentWidget()))
        return;
    DrawToolBarPanel(*bar, Painter);
}

QIcon TvlAppStyle::standardIcon(StandardPixmap Which, const QStyleOption* Option, const QWidget* Widget) const
{
    if (Which == SP_ToolBarHorizontalExtensionButton || Which == SP_ToolBarVerticalExtensionButton)
        return QIcon(new TDeferredStandardIcon(baseStyle(), Which));
    return QProxyStyle::standardIcon(Which, Option, Widget);
}

void InstallAppStyle()
{
    QApplication::setStyle(new TvlAppStyle);
}

QTranslator* InstallQtTranslation()
{
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
