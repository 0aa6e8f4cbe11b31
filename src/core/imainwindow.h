#pragma once

#include <QFont>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class IConnectionWindow;
class QAction;
class QMdiSubWindow;
class QObject;
class QWidget;
struct QMetaObject;

/// The main window as every other window sees it: requests, never its widgets. The main window
/// implements it and registers itself with SetMainWindow when it is created; tests give a
/// small fake. Windows are named by their FormID (unique among the open windows), connections
/// by their connection window. Interface thread only.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    /// The main window itself: owner of message boxes and dialogs, centre for placing them.
    virtual QWidget* Widget() = 0;
    /// The font of the editor properties that every SQL editor takes.
    virtual QFont EditorFont() = 0;

    // Child windows.
    /// Puts Window into the frame as a child window (not shown yet) and returns its frame.
    virtual QMdiSubWindow* AddWindow(QWidget* Window) = 0;
    /// The contents of the child windows, in the order they were added.
    virtual QList<QWidget*> Windows() const = 0;
    /// The last added child window of class Class (or derived from it) whose caption is
    /// Caption exactly; brought to the front when Show. Null when there is none: a window
    /// calls this before it creates itself, so that a second one is not opened.
    virtual QWidget* FindWindow(const QMetaObject& Class, const QString& Caption, bool Show) const = 0;

    // Task tabs: one per window that asks for it, drawn in its connection's colours.
    /// Adds the tab and makes it current. Image is an index of the main image list; -1 none.
    virtual void AddTaskTab(int FormID, const QString& Caption, const QString& Hint, int Image) = 0;
    virtual void RemoveTaskTab(int FormID) = 0;
    virtual void SelectTaskTab(int FormID) = 0;
    /// Shows Caption up to 16 characters, a longer one as its first 14 and "…".
    virtual void SetTaskTabCaption(int FormID, const QString& Caption) = 0;
    virtual void SetTaskTabHint(int FormID, const QString& Hint) = 0;
    virtual void SetTaskTabImage(int FormID, int Image) = 0;
    /// Draws the tab again after the window moved to another connection.
    virtual void RecolourTaskTab(int FormID) = 0;

    // The current connection: the selected item of the connection list.
    /// The connection window of the selected item; null when none is selected.
    virtual IConnectionWindow* CurrentForm() = 0;
    virtual int ConnectionItemCount() const = 0;
    /// Adds an item for Connection, selects it and lets the main window's commands follow.
    virtual void AddConnectionItem(const QString& Text, IConnectionWindow* Connection) = 0;
    /// Deletes Connection's item, selects the last remaining one and lets the commands follow.
    virtual void RemoveConnectionItem(IConnectionWindow* Connection) = 0;
    /// The items of the connection list in their order: text and connection window.
    virtual QList<QPair<QString, IConnectionWindow*>> ConnectionItems() const { return {}; }
    /// Selects Connection's item; it only moves the selection (an object or tool window coming
    /// to the front, or moving to another connection).
    virtual void SelectConnectionItem(IConnectionWindow* Connection) = 0;
    /// A connection window came to the front: its item is selected and the main window's
    /// commands are enabled for it.
    virtual void ConnectionActivated(IConnectionWindow* Connection) = 0;
    /// Connection's session was lost: the commands that need a live session follow. Not pure:
    /// a main window without commands (a test's) has nothing to change.
    virtual void ConnectionLost(IConnectionWindow* Connection) { (void)Connection; }

    // Status bar.
    virtual void SetStatusPanelText(int Panel, const QString& Text) = 0;
    /// The count of objects of the current connection window's list, and of its selection.
    virtual void SetDefMessage() = 0;
    /// The status text of a running loop: NowCount of MaxCount (0, 0 before the first step).
    virtual void SetLoopMessage(int NowCount, int MaxCount) = 0;

    /// Refills the workspace list, treating Closing (may be null) as closed.
    virtual void ShowWorkSpace(IConnectionWindow* Closing) = 0;
    /// The View menu's "一覧" item is checked (object lists in list style).
    virtual bool IsDispListChecked() const = 0;

    /// The main window's command named Name ("actEditUndo"), for a window that offers it on a
    /// bar of its own and follows its enabled state; null while the main window has no such
    /// command. Not pure: a main window without commands (a test's) has none to give.
    virtual QAction* FindAction(const QString& Name) const
    {
        (void)Name;
        return nullptr;
    }
    /// The items of the user-defined command menu, in menu order; empty for a main window
    /// without that menu (a test's).
    virtual QList<QAction*> CommandItems() const { return {}; }
    /// The items of the report menu (one per report definition), in menu order; empty for a main
    /// window without that menu (a test's).
    virtual QList<QAction*> ReportItems() const { return {}; }
};

/// The main window while it exists; null before it registers and after it unregisters.
IMainWindow* MainWindow();
void SetMainWindow(IMainWindow* Window);

/// Ends a loop's progress text (SetLoopMessage): the status panel shows the current connection's
/// object count again, or nothing without one. Runs however the loop ended.
class TLoopMessageEnd {
public:
    TLoopMessageEnd() = default;
    TLoopMessageEnd(const TLoopMessageEnd&) = delete;
    TLoopMessageEnd& operator=(const TLoopMessageEnd&) = delete;
    ~TLoopMessageEnd();
};

/// Opens a SQL window on the main window's current connection. The SQL window lies in a layer
/// above the main window's, so the program sets this at start; unset, the command stays disabled.
extern std::function<void()> G_OpenSQLWindow;
/// Opens a script-file runner on the current connection; set at start as G_OpenSQLWindow is.
extern std::function<void()> G_OpenScriptWindow;
/// Opens the session window of a connection window (the main window's and the connection
/// window's session commands); set at start as G_OpenSQLWindow is.
extern std::function<void(IConnectionWindow*)> G_OpenSessionWindow;
/// Opens a new SQL window of the connection window AOwner with Text in its editor and runs it
/// there; the window reports its own results. Set at start as G_OpenSQLWindow is.
extern std::function<void(QObject* AOwner, const QString& Text)> G_RunInSQLWindow;
