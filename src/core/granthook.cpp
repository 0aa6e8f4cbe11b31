/*
 * Defines the hook, empty at first; calling it unset throws std::bad_function_call.
 */
#include "core/granthook.h"

std::function<void(IConnectionWindow* Owner)> G_OpenGrantWindow;
