#pragma once

class QWidget;

/// Gives every action below Root that is named as one of the shortcut actions (actEditUndo,
/// actNew, …) the shortcut the settings hold for it (G_ShortCuts): on the main window these are
/// its own actions and, below it, the connection windows' actions of the same name and role.
/// Setting a shortcut is absolute, so applying again after a settings import accumulates
/// nothing.
void ApplyShortCuts(QWidget* Root);

/// Adds to the main window, disabled, the editing commands of the shortcut table it does not
/// have yet, so that their keys are kept, shown and saved before the commands exist.
void AddMissingEditActions(QWidget* MainWindow);
