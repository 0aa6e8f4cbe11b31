#pragma once

#include <QString>

#include <functional>

class IConnectionWindow;

/// Opens the lock window of a connection window (the main window's and the connection window's
/// lock commands). The window lies in a layer above the main and connection windows, so the
/// program sets this at start, as it sets G_OpenSQLWindow; unset, the commands stay disabled.
extern std::function<void(IConnectionWindow*)> G_OpenLockWindow;
/// Opens the server information window of a connection window; set at start as G_OpenLockWindow is.
extern std::function<void(IConnectionWindow*)> G_OpenServerWindow;

/// Opens the replication window of a connection window; set at start as G_OpenLockWindow is.
extern std::function<void(IConnectionWindow*)> G_OpenReplicationWindow;

/// Opens a new index adviser window on Owner's connection with Sql in its statement box (empty
/// for a blank one): the main window's command and the slow-query window's hand-over. Set at
/// start as G_OpenLockWindow is; unset, the commands that open it stay disabled.
extern std::function<void(IConnectionWindow* Owner, const QString& Sql)> G_ShowIndexAdviser;
/// Opens the load-test window of a connection window (the main window's command); set at start
/// as G_OpenLockWindow is; unset, the command stays disabled.
extern std::function<void(IConnectionWindow*)> G_OpenDBTestWindow;

/// Opens the performance statistics window of a connection window; set at start as
/// G_OpenLockWindow is.
extern std::function<void(IConnectionWindow*)> G_OpenPerformWindow;
/// The snapshot save of the performance window before the main window disconnects Owner or the
/// program ends (Owner may be null). False: the user cancelled, and the disconnect or the exit
/// is abandoned. Unset, nothing is saved.
extern std::function<bool(IConnectionWindow* Owner)> G_PerformAutoSave;
