/*
 * Keeps the one registered main window pointer and defines the hooks for opening windows, which
 * stay empty until assigned.
 */
#include "core/imainwindow.h"

static IMainWindow* s_mainWindow = nullptr;

IMainWindow* MainWindow()
{
    return s_mainWindow;
}

void SetMainWindow(IMainWindow* Window)
{
    s_mainWindow = Window;
}

TLoopMessageEnd::~TLoopMessageEnd()
{
    if (IMainWindow* main = MainWindow()) {
        // Cleared first, so the panel stays blank if SetDefMessage writes nothing.
        main->SetStatusPanelText(2, QString());
        main->SetDefMessage();
    }
}

std::function<void()> G_OpenSQLWindow;
std::function<void()> G_OpenScriptWindow;
std::function<void(IConnectionWindow*)> G_OpenSessionWindow;
std::function<void(QObject* AOwner, const QString& Text)> G_RunInSQLWindow;
