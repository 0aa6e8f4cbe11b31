#pragma once

// The load-test window's chart lives in a module of its own (velmora_chart.so beside the
// program), opened when that window is first built: Qt Charts, with the OpenGL libraries it
// brings, added three libraries and about 2,600 symbol relocations to every start, and no other
// window draws a chart. This interface carries only Qt Core and Widgets types.

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

class QWidget;

/// A line chart of a few series over one x and one y axis, both from 0, labels as whole numbers.
class ILineChart {
public:
    virtual ~ILineChart() = default;
    /// The chart's view, a child of the parent it was made in; it owns this object.
    virtual QWidget* View() = 0;
    virtual void SetSeriesVisible(int Series, bool Visible) = 0;
    /// Empties every series.
    virtual void Clear() = 0;
    virtual void Append(int Series, qreal X, qreal Y) = 0;
    /// The axes show 0 to MaxX and 0 to MaxY.
    virtual void SetRanges(qreal MaxX, qreal MaxY) = 0;
    virtual QList<QPointF> Points(int Series) const = 0;
};

/// A chart in Parent whose view is named ObjectName, one series a name in Series (legend on the
/// right), the x axis titled XTitle. Opens the module on the first call; throws
/// std::runtime_error saying why when it cannot be opened.
ILineChart* CreateLineChart(QWidget* Parent, const QString& ObjectName, const QStringList& Series,
                            const QString& XTitle);

/// The file name of the module and of its entry point, for the module's own source.
#define VLM_CHART_MODULE_FILE "velmora_chart.so"
#define VLM_CHART_MODULE_ENTRY "VelmoraCreateLineChart"
