/*
 * Defines the load window hook; calling it while unset throws std::bad_function_call.
 */
#include "core/loadhook.h"

std::function<void(IConnectionWindow*, const QString&, const QString&)> G_ShowLoadWindow;
