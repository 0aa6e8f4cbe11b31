#pragma once

#include <QString>

#include <functional>

class IConnectionWindow;

/// Opens the export window of Owner with the kind Mode (0 all databases, 1 databases, 2 tables)
/// and the names of Item ("database" or "database.table" lines) chosen. The window lies in a
/// layer above the main and connection windows, so the program sets this at start, as it sets
/// G_OpenSQLWindow; unset, the export commands stay disabled.
extern std::function<void(IConnectionWindow* Owner, int Mode, const QString& Item)> G_ShowExportWindow;

/// Opens the import window of Owner; set at start like G_ShowExportWindow. Unset, the import
/// command stays disabled.
extern std::function<void(IConnectionWindow* Owner)> G_ShowImportWindow;
