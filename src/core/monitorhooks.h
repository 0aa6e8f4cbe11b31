#pragma once

#include <functional>

class IConnectionWindow;

/// Opens the lock window of a connection window (the main window's and the connection window's
/// lock commands). The window lies in a layer above the main and connection windows, so the
/// program sets this at start, as it sets G_OpenSQLWindow; unset, the commands stay disabled.
extern std::function<void(IConnectionWindow*)> G_OpenLockWindow;
/// Opens the server information window of a connection window; set at start as G_OpenLockWindow is.
extern std::function<void(IConnectionWindow*)> G_OpenServerWindow;
