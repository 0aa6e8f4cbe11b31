// The chart module (monitor/chartmodule.h): built as velmora_chart.so with Qt Charts, nothing of
// the program linked in.
#include "monitor/chartmodule.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
// The chart behind ILineChart. It is a QObject so that it can be a child of its own view: deleting
// the view, or the parent widget above it, deletes this object too, and callers must not delete it
// themselves.
class TLineChart final : public QObject, public ILineChart {
public:
    TLineChart(QWidget* Parent, const QString& ObjectName, const QStringList& Series, const QString& XTitle)
    {
        auto* chart = new QChart();
        chart->legend()->setAlignment(Qt::AlignRight);
        for (const QString& name : Series) {
            auto* s = new QLineSeries(chart);
            s->setName(name);
            chart->addSeries(s);
            FSeries << s;
        }
        FAxisX = new QValueAxis(chart);
        FAxisX->setTitleText(XTitle);
        FAxisX->setLabelFormat(QStringLiteral("%d"));
        FAxisY = new QValueAxis(chart);
        FAxisY->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(FAxisX, Qt::AlignBottom);
        chart->addAxis(FAxisY, Qt::AlignLeft);
        // attachAxis works just for a series and an axis that the chart already holds, so this
        // loop comes after addSeries and addAxis.
        for (QLineSeries* s : std::as_const(FSeries)) {
            s->attachAxis(FAxisX);
            s->attachAxis(FAxisY);
        }
        // The view takes ownership of the chart, and with it of the series and axes made as its
        // children.
        FView = new QChartView(chart, Parent);
        FView->setObjectName(ObjectName);
        FView->setRenderHint(QPainter::Antialiasing);
        setParent(FView);
    }
    QWidget* View() override { return FView; }
    // Series is the position of the name in the list given to the constructor, from 0; FSeries.at
    // does not accept an index outside it.
    void SetSeriesVisible(int Series, bool Visible) override { FSeries.at(Series)->setVisible(Visible); }
    void Clear() override
    {
        for (QLineSeries* s : std::as_const(FSeries))
            s->clear();
    }
    void Append(int Series, qreal X, qreal Y) override { FSeries.at(Series)->append(X, Y); }
    void SetRanges(qreal MaxX, qreal MaxY) override
    {
        SetRange(FAxisX, MaxX);
        SetRange(FAxisY, MaxY);
    }
    QList<QPointF> Points(int Series) const override { return FSeries.at(Series)->points(); }

private:
    // Labels are whole numbers, so ticks stand on whole numbers: five evenly spaced ticks over
    // 0..1 labelled "0 0 0 0 1" would tell the user nothing.
    static void SetRange(QValueAxis* Axis, qreal Max)
    {
        Axis->setRange(0, Max);
        Axis->setTickType(QValueAxis::TicksDynamic);
        Axis->setTickAnchor(0);
        // A quarter of the range rounded up, at least 1, which gives at most five ticks. Max 10
        // gives ceil(2.5) = 3 and ticks at 0, 3, 6, 9; Max 1 gives 1 and ticks at 0 and 1.
        Axis->setTickInterval(std::max<qreal>(1, std::ceil(Max / 4)));
    }

    QChartView* FView = nullptr;
    QList<QLineSeries*> FSeries;
    QValueAxis* FAxisX = nullptr;
    QValueAxis* FAxisY = nullptr;
};
}  // namespace

// C linkage keeps the name unmangled, so that it can be found as VLM_CHART_MODULE_ENTRY. The
// parameters must match TCreateLineChart in chartmodule.cpp: the pointer is cast there, and no
// compiler or linker checks the two against each other.
extern "C" Q_DECL_EXPORT ILineChart* VelmoraCreateLineChart(QWidget* Parent, const QString& ObjectName,
                                                            const QStringList& Series, const QString& XTitle)
{
    return new TLineChart(Parent, ObjectName, Series, XTitle);
}
