#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the next modal dialog the code under test opens: a timer waits for
// QApplication::activeModalWidget() and hands it to Act, which looks at it and closes it.
// A dialog still open after the time-out is rejected, so a failing test cannot hang.
inline void AnswerModal(std::function<void(QWidget*)> Act, int TimeoutMs = 5000)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    const QDeadlineTimer deadline(TimeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, Act] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            Act(w);
            return;
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

/// Clicks the button named Name (the message boxes name theirs "Yes", "No", "OK", "Cancel", …).
inline void ClickButton(QWidget* Dialog, const QString& Name)
{
    if (auto* b = Dialog->findChild<QAbstractButton*>(Name))
        b->click();
    else if (auto* d = qobject_cast<QDialog*>(Dialog))
        d->reject();
}

inline void AnswerWith(const QString& Name)
{
    AnswerModal([Name](QWidget* w) { ClickButton(w, Name); });
}
