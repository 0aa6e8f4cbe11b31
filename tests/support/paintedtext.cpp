#include "support/paintedtext.h"

#include <QWidget>

#include <climits>

namespace testsupport {

class TextRecordingDevice::Recorder : public QPaintEngine {
public:
    Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF&, const QTextItem& Item) override { Texts << Item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList Texts;
};

TextRecordingDevice::TextRecordingDevice(QSize Size, int Dpi, QSize SizeMM)
    : m_size(Size), m_dpi(Dpi), m_sizeMM(SizeMM), m_engine(new Recorder)
{
    if (!m_sizeMM.isValid())
        m_sizeMM = QSize(int(Size.width() * 25.4 / Dpi), int(Size.height() * 25.4 / Dpi));
}

TextRecordingDevice::~TextRecordingDevice()
{
    delete m_engine;
}

QPaintEngine* TextRecordingDevice::paintEngine() const
{
    return m_engine;
}

QStringList TextRecordingDevice::Texts() const
{
    return m_engine->Texts;
}

int TextRecordingDevice::metric(PaintDeviceMetric Metric) const
{
    switch (Metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return m_sizeMM.width();
    case PdmHeightMM:
        return m_sizeMM.height();
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}

QStringList PaintedTexts(QWidget* Widget)
{
    TextRecordingDevice device(Widget->size());
    Widget->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return device.Texts();
}

}  // namespace testsupport
