/*
 * Defines the hook, empty at first; calling it unset throws std::bad_function_call.
 */
#include "core/datagenhook.h"

std::function<void(IConnectionWindow*, const QString&, const QString&)> G_ShowDataGenerateWindow;
