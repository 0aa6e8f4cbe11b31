#pragma once

#include "support/control.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

namespace testsupport {

/// Types Text into the window's line edit Name over what it held, as a user does: ASCII as keys,
/// the rest as an input method commits it (a character that shows as nothing has no key of its
/// own).
inline void TypeInto(QWidget* Window, const char* Name, const QString& Text)
{
    auto* edit = Control<QLineEdit>(Window, Name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : Text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, char(c.unicode()));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(edit, &commit);
        }
    }
}

}  // namespace testsupport
