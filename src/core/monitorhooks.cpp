/*
 * Defines the monitoring hooks, all empty until assigned, so callers test one before calling it.
 */
#include "core/monitorhooks.h"

std::function<void(IConnectionWindow*)> G_OpenLockWindow;
std::function<void(IConnectionWindow*)> G_OpenServerWindow;
std::function<void(IConnectionWindow*, const QString&)> G_ShowIndexAdviser;
std::function<void(IConnectionWindow*)> G_OpenReplicationWindow;
std::function<void(IConnectionWindow*)> G_OpenDBTestWindow;
std::function<void(IConnectionWindow*)> G_OpenPerformWindow;
// Unset, a call throws rather than returning true.
std::function<bool(IConnectionWindow*)> G_PerformAutoSave;
