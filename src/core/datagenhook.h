#pragma once

#include <QString>

#include <functional>

class IConnectionWindow;

/// Opens the test-data generator on Schema.Name of Owner's connection and returns when it
/// closes. The generator lies in a layer above the table and view windows, so the program sets
/// this at start; unset, their generate commands stay disabled.
extern std::function<void(IConnectionWindow* Owner, const QString& Schema, const QString& Name)>
    G_ShowDataGenerateWindow;
