#pragma once

#include <QString>

#include <exception>
#include <utility>

class QAction;
class QObject;
class QToolButton;

// What every window repeats while it builds its controls and handles its commands: naming
// controls after their members, making actions, and telling the user about an exception.
// Interface thread only.

/// Sets Object's object name to Name and hands Object back, so that a control is created,
/// named and stored in one statement. Tests find controls by these names.
template <class T>
T* Named(T* Object, const char* Name)
{
    Object->setObjectName(QString::fromLatin1(Name));
    return Object;
}

/// `Member = Named(Create, "Member")`: the object name is spelt from the member's identifier,
/// so the two cannot drift apart.
#define VL_NAMED(Member, Create) (Member = Named((Create), #Member))

/// A menu or tool-bar action owned by Owner and named Name.
/// - Hint "short|long": the short part is the tool tip, the long part the status tip (shown in
///   the status bar); a hint without "|" is the tool tip alone.
/// - ImageIndex: kept in the "ImageIndex" property; 0 and above also give the icon of that
///   number in the main image list.
/// - No key from the settings: the keys of the shortcut table (core/shortcut.h) belong to the
///   main window's actions and the connection windows' object-list actions, which get them
///   from ApplyShortCuts and ApplyObjectListShortCuts (ui/vlshortcut.h); another window's
///   action of the same name keeps its own.
QAction* NewAction(QObject* Owner, const char* Name, const QString& Caption, const QString& Hint = {},
                   int ImageIndex = -1);

/// `Member = NewAction(Owner, "Member", ...)`, the name spelt from the member's identifier.
#define VL_ACTION(Owner, Member, ...) (Member = NewAction((Owner), #Member, __VA_ARGS__))

/// Gives Button image Image of the main image list (kept in its "ImageIndex" property); when the
/// list has no picture for it, the button shows Caption as text instead of a blank square.
void SetButtonImage(QToolButton* Button, int Image, const QString& Caption);

/// Tells the user about E in an error box: its text as it stands (for a db::DatabaseError,
/// the server's message).
void ShowException(const std::exception& E);

/// Runs Body; an exception it throws is shown (ShowException) and gives false. Qt's event loop
/// cannot carry an exception, so every slot, event handler and connected lambda that may reach
/// the database or the settings store runs its work through this (or catches on its own).
template <class F>
bool CatchAndShow(F&& Body)
{
    try {
        std::forward<F>(Body)();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}
