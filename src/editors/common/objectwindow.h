#pragma once

#include "core/vlmsg.h"

#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QMdiSubWindow;
class QMenu;
class QToolButton;
struct QMetaObject;
class QToolBar;
class QVBoxLayout;
class QWidget;
class TvlComboBox;
class TvlForm;
class TvlStrEdit;

// What the object windows (table, view, trigger, routine, index, constraint, database) share
// around their own tabs: the head row with the connection's colour and the command bar, the name
// panel that the command bar carries, the way a new window comes up, and the common course of
// their commands, into which each window puts its own statements. Interface thread only.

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

/// The check before a window for an object is made: when a window of Class with Caption is open
/// already, it comes to the front and the answer is true (the caller makes no second one).
bool ShowOpenObjectWindow(const QMetaObject& Class, const QString& Caption);

/// Brings a newly made object window up: in the main window's MDI area when there is a main
/// window, else as a window of its own. The name box (when given) of a new object gets the focus.
/// Returns the sub-window (null without a main window).
QMdiSubWindow* ShowObjectWindow(TvlForm* Form, QWidget* NameEdit);

/// The window caption and task tab of Form: "Kind - 新規" and "新規" while the object is new,
/// else Caption and Name.
void ShowObjectCaption(TvlForm& Form, const QString& Kind, const QString& Caption, const QString& Name);

/// The drop-down of the output command: the menu Popup ("popOutput") with Print and Save, on the
/// tool button ("btnOutput") that Bar already shows for Output. Returns that button (null
/// when Bar shows none).
QToolButton* AttachOutputMenu(QWidget* Form, QToolBar* Bar, QAction* Output, QAction* Print, QAction* Save,
                              QMenu*& Popup);

/// Replaces the list of Combo by Items and keeps the text in its box, without a change signal.
void FillComboKeepingText(QComboBox* Combo, const QStringList& Items);

/// The question before Form leaves a tab with changes: true lets it go. "Yes" runs Compile
/// and lets it go only when the compile cleared the change mark; "No" drops the changes;
/// "Cancel" stays.
bool AskCompileBeforeLeaving(TvlForm& Form, const std::function<void()>& Compile);

/// The delete command: after the user agreed, Drop runs under the wait cursor, the user is
/// told, the change mark is cleared and Frame (the window's frame) closes. An exception from
/// Drop leaves before anything after it. False when the user said no. Checks (when given) stand
/// below the question, as the drop's options.
bool DropObjectAndClose(TvlForm& Form, QWidget* Frame, const std::function<void()>& Drop,
                        const TvlCheckList& Checks = {});

/// The save command of a window whose text is an SQL script: asks for a file (named
/// BaseName.sql in the last folder; ".sql" is added to a name without a known extension),
/// writes Text() in the option encoding, tells the user and remembers the folder. Nothing is
/// written when the user cancels or Text gives no value. A file that cannot be written throws.
void SaveScriptFile(QWidget* Parent, const QString& BaseName, const std::function<std::optional<QString>()>& Text);
