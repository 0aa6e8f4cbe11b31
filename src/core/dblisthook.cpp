/*
 * Defines the hook, empty at first; calling it unset throws std::bad_function_call.
 */
#include "core/dblisthook.h"

std::function<void(IConnectionWindow*)> G_OpenDatabaseListWindow;
