#include "ui/vlappstyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>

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

TvlAppStyle::TvlAppStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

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
