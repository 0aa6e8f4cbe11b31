#pragma once

#include <functional>

class IConnectionWindow;

/// Opens the relation matrix of a connection window's selected objects (the object list's
/// "マトリックス表(&M)"). The window lies in a layer above the connection window, so the program
/// sets this at start, as it sets G_OpenStorageWindow; unset, the command stays disabled.
extern std::function<void(IConnectionWindow* Owner)> G_OpenMatrixWindow;
