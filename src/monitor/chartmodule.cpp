/*
 * Looks up the chart module's entry point and has it make each chart.
 */
#include "monitor/chartmodule.h"

#include "platform/vlmodule.h"

#include <stdexcept>

using TCreateLineChart = ILineChart* (*)(QWidget*, const QString&, const QStringList&, const QString&);

ILineChart* CreateLineChart(QWidget* Parent, const QString& ObjectName, const QStringList& Series,
                            const QString& XTitle)
{
    // Both statics are set once: a failed lookup is not tried again, and later calls throw the
    // same text.
    static QString error;
    static const TCreateLineChart create = reinterpret_cast<TCreateLineChart>(
        ModuleEntry(QStringLiteral(VLM_CHART_MODULE_FILE), VLM_CHART_MODULE_ENTRY, &error));
    if (!create)
        throw std::runtime_error(("グラフを表示できません: " + error).toStdString());
    return create(Parent, ObjectName, Series, XTitle);
}
