#pragma once

class QWidget;

/// Gives the main window's own actions named in the shortcut table (actEditUndo, actNew, …) the
/// shortcut the settings hold for them (G_ShortCuts). The actions of the windows below it are
/// left alone: another window's action of the same name (an SQL window's actExec on F5) is that
/// window's. Setting a shortcut is absolute, so applying again after a settings import
/// accumulates nothing.
void ApplyShortCuts(QWidget* MainWindow);

/// Gives a connection window's object-list actions (its own actNew, actDelete, actExec, …) the
/// keys the settings hold for the object list's menu group.
void ApplyObjectListShortCuts(QWidget* ConnectionWindow);

/// Adds to the main window, disabled, the editing commands of the shortcut table it does not
/// have yet, so that their keys are kept, shown and saved before the commands exist.
void AddMissingEditActions(QWidget* MainWindow);
