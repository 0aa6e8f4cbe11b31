#pragma once

#include <functional>

class IConnectionWindow;

/// Opens the storage list of a connection window (the main window's and the connection window's
/// storage commands). The window lies in a layer above both, so the program sets this at start,
/// as it sets G_OpenUserListWindow; unset, the commands stay disabled.
extern std::function<void(IConnectionWindow* Owner)> G_OpenStorageWindow;
