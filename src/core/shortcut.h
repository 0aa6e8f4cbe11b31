#pragma once

#include <QKeySequence>
#include <QString>

#include <array>
#include <vector>

struct TOptionItem;

/// One of the main window's actions whose shortcut key the user may change (key SHORTCUT).
struct TShortCutDef {
    const char* Group;     // menu group the options dialog lists it under
    const char* Value;     // registry value name
    const char* Action;    // the main window's action
    const char* Caption;   // the action's caption
    const char* Designed;  // designed shortcut in shortcut text form; empty for none
};

constexpr int C_SHORTCUT_COUNT = 77;

/// The 77 actions in the order of the options dialog's shortcut tree.
const std::array<TShortCutDef, C_SHORTCUT_COUNT>& ShortCutDefs();
/// The current shortcut of each action, index for index with ShortCutDefs(); an empty
/// sequence means none. LoadOptions fills it, the main window applies it to its actions and
/// writes changed shortcuts back before SaveOptions.
extern std::array<QKeySequence, C_SHORTCUT_COUNT> G_ShortCuts;

/// Index of an action ("actEditUndo") or a value name ("EditUndo") in ShortCutDefs(); -1 if none.
int ShortCutIndex(const QString& name);

/// The stored text of a shortcut: "Shift+", "Ctrl+", "Alt+" in that order, then the key
/// ("A", "F3", "Del", "PgUp", "-"). Empty for none.
QString ShortCutToText(const QKeySequence& shortCut);
/// The shortcut a stored text names; an empty or unknown text gives none.
QKeySequence TextToShortCut(const QString& text);

/// The SHORTCUT values bound to G_ShortCuts.
std::vector<TOptionItem> ShortCutOptionItems();
