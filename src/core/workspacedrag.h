#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QObject;

/// Set by the main window while it lives: whether Source (a drag's source) is its workspace
/// list and, if so and Tables is given, the list's selected table and view entries as (schema,
/// object name) in list order. The SQL builder, in a layer beside the main window's, takes
/// tables from that list through it. Interface thread only.
inline std::function<bool(const QObject* Source, QList<QPair<QString, QString>>* Tables)> G_WorkSpaceDragTables;
