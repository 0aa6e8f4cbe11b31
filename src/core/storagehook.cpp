#include "core/storagehook.h"

std::function<void(IConnectionWindow* Owner)> G_OpenStorageWindow;
