#include "core/exporthook.h"

std::function<void(IConnectionWindow*, int, const QString&)> G_ShowExportWindow;
