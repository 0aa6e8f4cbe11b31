#pragma once

#include <functional>

class QAction;
class QComboBox;
class QMdiSubWindow;
class QToolBar;
class QVBoxLayout;
class QWidget;
class TvlComboBox;
class TvlForm;
class TvlStrEdit;

// What the table, view, trigger and routine windows share around their own tabs: the head
// row with the connection's colour and the command bar, the name panel that the command bar
// carries, and the way a new window comes up. Interface thread only.

/// The controls BuildObjectWindowHead makes, for the window's members of the same names.
struct TObjectWindowHead {
    QVBoxLayout* Root = nullptr;         ///< the window's own layout; the tabs go below the head
    QWidget* pnlPersonalColor = nullptr; ///< the strip in the connection's colour
    QToolBar* tolCmd = nullptr;          ///< the command bar; its owner adds actions and pnlName
    QWidget* pnlName = nullptr;          ///< "データベース" box and "名前" box, not yet placed
    TvlStrEdit* txtName = nullptr;
};

/// Lays out Form's head row and makes its name panel. The controls are named after the members
/// they go into. MakeSchema makes the database box (its own class, name and options) inside the
/// panel it is given; the head sets only its width.
TObjectWindowHead BuildObjectWindowHead(QWidget* Form, const std::function<TvlComboBox*(QWidget*)>& MakeSchema);

/// Paints Strip in the background colour the connection manager keeps for the connection
/// SessionID; without a connection manager Strip keeps its colour.
void ShowConnectionColor(QWidget* Strip, int SessionID);

/// Makes every tool button of Bar but the one of Except at least 78 pixels wide, so that the
/// commands with short captions line up with the others.
void WidenToolButtons(QToolBar* Bar, const QAction* Except = nullptr);

/// Brings a newly made object window up: in the main window's MDI area when there is a main
/// window, with MergeMenu called as its sub-window gains and loses the activation, else as a
/// window of its own. The name box of a new object gets the focus. Returns the sub-window
/// (null without a main window).
QMdiSubWindow* ShowObjectWindow(TvlForm* Form, QWidget* NameEdit, const std::function<void(bool)>& MergeMenu);
