#pragma once

#include <QString>

#include <functional>

class IConnectionWindow;

/// Opens the load and unload window of Owner with the tables of the lines of Schema and Table
/// (paired by position) chosen. The window lies in a layer above the main and connection
/// windows, so the program sets this at start, as it sets G_ShowExportWindow; unset, the load
/// commands stay disabled.
extern std::function<void(IConnectionWindow* Owner, const QString& Schema, const QString& Table)> G_ShowLoadWindow;
