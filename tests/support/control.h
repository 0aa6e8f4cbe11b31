#pragma once

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QSignalSpy>
#include <QTimer>
#include <QString>

#include <stdexcept>
#include <string>

namespace testsupport {

/// The control of a window by its object name, as a user's view of the window names it; the
/// window's members stay its own. A missing control throws: GoogleTest fails the test with
/// the message, and the dialog answerers of support/modalanswer.h fail it and close the dialog.
template <class T>
T* Control(const QObject* Window, const char* Name)
{
    if (T* found = Window->findChild<T*>(QString::fromLatin1(Name)))
        return found;
    throw std::logic_error(std::string("no ") + T::staticMetaObject.className() + " named \"" + Name + "\" in " +
                           Window->metaObject()->className() + " \"" + Window->objectName().toStdString() + '"');
}

/// Returns once the main window's edit-command rules have run after everything queued so far:
/// they run each time the event loop is about to wait, so this runs the loop until it is.
inline bool WaitForEditRules(const QObject* /*Main*/)
{
    QSignalSpy idle(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock);
    return idle.wait(20000);
}

}  // namespace testsupport
