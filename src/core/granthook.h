#pragma once

#include <functional>

class IConnectionWindow;

/// Opens the object-privilege window on the objects selected in a connection window (its
/// "権限(&G)" command). The window lies in a layer above the connection window, so the program
/// sets this at start; unset, the command stays disabled.
extern std::function<void(IConnectionWindow* Owner)> G_OpenGrantWindow;
