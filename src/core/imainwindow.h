#pragma once

#include <QFont>
#include <QIcon>

class IConnectionWindow;
class QComboBox;
class QTabBar;
class QWidget;

/// What the window base and the core helpers use of the main window. The main window
/// implements it and registers itself with SetMainWindow when it is created; tests give a
/// small fake. Interface thread only.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    /// The main window itself: owner of message boxes, centre for dialogs.
    virtual QWidget* Widget() = 0;
    /// The task bar: one tab per open window, its tab data (Qt::UserRole) the window's FormID.
    /// Null once the main window has begun to close.
    virtual QTabBar* pagTaskBar() = 0;
    /// The current-connection combo: one item per open connection window, the item's data
    /// (Qt::UserRole) that window as QVariant::fromValue<IConnectionWindow*>.
    virtual QComboBox* cmbDBName() = 0;
    /// The connection window of the selected item of cmbDBName; null when none is selected.
    virtual IConnectionWindow* CurrentForm() = 0;
    /// Image Index of the main image list (index = object type code); null icon when absent.
    virtual QIcon imgMain(int Index) = 0;
    /// The font of the editor properties that every SQL editor takes.
    virtual QFont EditorFont() = 0;
};

/// The main window while it exists; null before it registers and after it unregisters.
IMainWindow* MainWindow();
void SetMainWindow(IMainWindow* Window);
