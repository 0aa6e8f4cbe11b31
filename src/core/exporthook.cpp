/*
 * Defines both hooks, empty at first; calling one unset throws std::bad_function_call.
 */
#include "core/exporthook.h"

std::function<void(IConnectionWindow*, int, const QString&)> G_ShowExportWindow;
std::function<void(IConnectionWindow*)> G_ShowImportWindow;
