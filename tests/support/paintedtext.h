#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QSize>
#include <QStringList>

namespace testsupport {

/// A paint device that draws nothing and keeps the texts a painter is asked to draw on it, in
/// drawing order: what a widget or a page shows as text, read without pixels or fonts.
class TextRecordingDevice : public QPaintDevice {
public:
    /// Size in pixels at Dpi dots per inch; SizeMM, when given, is the size a page layout reads.
    explicit TextRecordingDevice(QSize Size, int Dpi = 96, QSize SizeMM = QSize());
    ~TextRecordingDevice() override;

    QPaintEngine* paintEngine() const override;
    QStringList Texts() const;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    class Recorder;
    QSize m_size;
    int m_dpi;
    QSize m_sizeMM;
    Recorder* m_engine;
};

/// The texts Widget paints, the widget alone (not its children).
QStringList PaintedTexts(QWidget* Widget);

}  // namespace testsupport
