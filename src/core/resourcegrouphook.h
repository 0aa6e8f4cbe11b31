#pragma once

#include <functional>

class IConnectionWindow;

/// Opens the resource group list of a connection window (the main window's command). The window
/// lies in a layer above the main window, so the program sets this at start; unset, the command
/// stays disabled.
extern std::function<void(IConnectionWindow* Owner)> G_OpenResourceGroupListWindow;
