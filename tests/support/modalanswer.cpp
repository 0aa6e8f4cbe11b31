#include "support/modalanswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace testsupport {

static void Dismiss(QWidget* Dialog)
{
    if (auto* d = qobject_cast<QDialog*>(Dialog))
        d->reject();
    else
        Dialog->close();
}

QString DialogText(QWidget* Dialog)
{
    QString text;
    for (QLabel* label : Dialog->findChildren<QLabel*>())
        text += label->text();
    return text;
}

QString MessageText(QWidget* Box)
{
    auto* label = Box->findChild<QLabel*>(QStringLiteral("Message"));
    return label ? label->text() : QString();
}

void ClickButton(QWidget* Dialog, const QString& Button)
{
    if (auto* b = Dialog->findChild<QAbstractButton*>(Button)) {
        b->click();
        return;
    }
    for (QAbstractButton* b : Dialog->findChildren<QAbstractButton*>()) {
        if (b->text() == Button) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button \"" << Button.toStdString() << "\" in the dialog \""
                  << Dialog->windowTitle().toStdString() << "\": " << DialogText(Dialog).toStdString();
    Dismiss(Dialog);
}

void ChooseFile(QWidget* FileDialog, const QString& Path)
{
    auto* dialog = qobject_cast<QFileDialog*>(FileDialog);
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) {
        ADD_FAILURE() << "not a file dialog with a name box: \"" << FileDialog->windowTitle().toStdString() << '"';
        Dismiss(FileDialog);
        return;
    }
    name->setText(Path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept is protected; QDialog's is virtual
}

// A dialog the test cannot answer is still closed, so that the modal loop returns.
static void Act(const std::function<void(QWidget*)>& Act, QWidget* Dialog)
{
    QPointer<QWidget> guard(Dialog);
    try {
        Act(Dialog);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "answering the dialog \"" << Dialog->windowTitle().toStdString() << "\" failed: " << e.what();
        if (guard)
            Dismiss(Dialog);
    }
}

// The modal widget each armed AnswerModal leaves alone (the one up when it was armed). A dialog
// any of them would take is theirs: DialogAnswers' catch-all must not reach it first, which on a
// slow machine, where both polls are overdue at once, it could.
static std::vector<std::shared_ptr<QPointer<QWidget>>>& ArmedAnswers()
{
    static std::vector<std::shared_ptr<QPointer<QWidget>>> armed;
    return armed;
}

static void Disarm(const std::shared_ptr<QPointer<QWidget>>& Before)
{
    auto& armed = ArmedAnswers();
    armed.erase(std::remove(armed.begin(), armed.end(), Before), armed.end());
}

void AnswerModal(std::function<void(QWidget*)> Answer, int TimeoutMs)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    const QDeadlineTimer deadline(TimeoutMs);
    // The answer is for a dialog still to come: one already up when the answer is armed (the
    // dialog whose button is about to open it) is not it, even if the event loop turns first.
    auto before = std::make_shared<QPointer<QWidget>>(QApplication::activeModalWidget());
    ArmedAnswers().push_back(before);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, Answer, before] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w != *before) {
            timer->stop();
            timer->deleteLater();
            Disarm(before);
            // Taken here: an answerer of every dialog must not take it too while this answer
            // runs the event loop (waiting for the window manager, say). Afterwards the dialog is
            // as it was, for a dialog shown again.
            const QPointer<QWidget> taken(w);
            const QVariant was = w->property("vlmAnswered");
            w->setProperty("vlmAnswered", true);
            Act(Answer, w);
            if (taken)
                taken->setProperty("vlmAnswered", was);
            return;
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            Disarm(before);
        }
    });
    timer->start();
}

void AnswerWith(const QString& Button, QString* Seen, int TimeoutMs)
{
    AnswerModal(
        [Button, Seen](QWidget* w) {
            if (Seen)
                *Seen = DialogText(w);
            ClickButton(w, Button);
        },
        TimeoutMs);
}

bool ShowMainCancellingLogon(QWidget* Main)
{
    // Shared with the answerer: a dialog that never comes leaves the answerer to expire on its own.
    auto answered = std::make_shared<bool>(false);
    AnswerModal([answered](QWidget* w) {
        *answered = true;
        ClickButton(w, QStringLiteral("btnCancel"));
    });
    Main->show();
    if (!QTest::qWaitForWindowExposed(Main)) {
        ADD_FAILURE() << "the main window was never exposed";
        return false;
    }
    if (!QTest::qWaitFor([&] { return *answered && !QApplication::activeModalWidget(); }, kModalTimeoutMs + 5000)) {
        ADD_FAILURE() << "the logon dialog of the first activation never came";
        return false;
    }
    return true;
}

DialogAnswers::DialogAnswers(QStringList Buttons) : m_buttons(std::move(Buttons)), m_byButtons(true)
{
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswers::Poll);
    m_timer.start(10);
}

DialogAnswers::DialogAnswers(std::function<void(QWidget*)> Act) : m_act(std::move(Act))
{
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswers::Poll);
    m_timer.start(10);
}

void DialogAnswers::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog that does not close at once from its answer is not answered twice.
    if (!modal || !modal->isVisible() || modal->property("vlmAnswered").toBool())
        return;
    for (const auto& before : ArmedAnswers())
        if (modal != *before)
            return;
    modal->setProperty("vlmAnswered", true);
    Texts << DialogText(modal);
    if (!m_byButtons) {
        Act(m_act, modal);
        return;
    }
    if (Texts.size() > m_buttons.size()) {
        ADD_FAILURE() << "a dialog nobody expected: " << Texts.last().toStdString();
        Dismiss(modal);
        return;
    }
    ClickButton(modal, m_buttons.at(Texts.size() - 1));
}

}  // namespace testsupport
