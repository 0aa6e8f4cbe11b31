#include "core/resourcegrouphook.h"

std::function<void(IConnectionWindow*)> G_OpenResourceGroupListWindow;
