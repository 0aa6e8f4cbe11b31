#pragma once

#include <QString>

#include <functional>

class IConnectionWindow;
class QComboBox;
class TvlForm;

// The connection combo of the windows that can move to another connection (the SQL window, the
// script runner, the list windows): its entries are the main window's connection items, drawn
// in their connections' colours; choosing one moves the window there. Interface thread only.

/// Which connections a window can serve; empty keeps them all.
using TConnectionFilter = std::function<bool(IConnectionWindow*)>;

/// The connection's entry text: the main connection's user name, " @ " and the SID.
QString ConnectionEntryText(IConnectionWindow* Connection);

/// Fills Combo with the main window's connection items that Keep accepts (without a main window:
/// Form's owner alone) and selects the first whose connection is Form's owner, without a change
/// signal. Returns that index; -1 when the owner is not among them (it was closed, or Keep drops
/// it). The first call also gives Combo the connection colours.
int FillConnectionCombo(TvlForm& Form, QComboBox* Combo, const TConnectionFilter& Keep = {});

/// The connection of Combo's selected entry becomes Form's owner and the main window's current
/// connection follows. Returns it; null (and nothing changes) without a selected entry.
IConnectionWindow* SwitchToComboConnection(TvlForm& Form, QComboBox* Combo);
