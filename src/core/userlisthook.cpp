/*
 * Defines a global callback that starts empty; calling it unassigned throws
 * std::bad_function_call.
 */
#include "core/userlisthook.h"

std::function<void(IConnectionWindow* Owner)> G_OpenUserListWindow;
