#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answering the modal dialogs the code under test opens. A modal dialog runs its own event loop,
// so the answer has to come from a timer armed before the call that opens it. Every answerer
// here gives up on its own: a test whose dialog never comes, or comes without the expected
// button, fails instead of hanging the run.
namespace testsupport {

/// How long a one-shot answerer waits for its dialog by default.
constexpr int kModalTimeoutMs = 10000;

/// The texts of the dialog's labels in order, joined.
QString DialogText(QWidget* Dialog);

/// The text of a message box's "Message" label; empty for other dialogs.
QString MessageText(QWidget* Box);

/// Clicks the button whose object name or caption is Button (message boxes name theirs "Yes",
/// "No", "OK", "Cancel"; the dialogs "btnOk", "btnCancel"). Without one the test fails and the
/// dialog is rejected, so that the run goes on.
void ClickButton(QWidget* Dialog, const QString& Button);

/// Types Path (absolute) into a file dialog's name box and accepts it, as a user does.
/// QFileDialog::selectFile() would leave the box alone while it has the focus, and whether it
/// has it yet depends on how fast the window system activated the dialog.
void ChooseFile(QWidget* FileDialog, const QString& Path);

/// Answers the next modal dialog that shows: Act gets it and closes it. An exception out of Act
/// fails the test and rejects the dialog. Gives up when no dialog shows within TimeoutMs.
void AnswerModal(std::function<void(QWidget*)> Act, int TimeoutMs = kModalTimeoutMs);

/// Answers the next modal dialog with Button (see ClickButton); its label texts go to *Seen.
void AnswerWith(const QString& Button, QString* Seen = nullptr, int TimeoutMs = kModalTimeoutMs);

/// Shows the main window Main as at a start and waits until the logon dialog of its first
/// activation has come and been cancelled, so that it cannot open in the middle of a later step.
/// False (with a failure reported) when the window was not exposed or no dialog came.
bool ShowMainCancellingLogon(QWidget* Main);

/// Answers every modal dialog that shows while it lives, each once, and keeps its label texts.
class DialogAnswers : public QObject {
public:
    /// Clicks Buttons in turn, one for each dialog; a dialog beyond the list, or without its
    /// button, fails the test and is rejected.
    explicit DialogAnswers(QStringList Buttons);
    /// Hands every dialog to Act, which closes it.
    explicit DialogAnswers(std::function<void(QWidget*)> Act);

    QStringList Texts;
    int Answered() const { return int(Texts.size()); }

private:
    void Poll();

    std::function<void(QWidget*)> m_act;
    QStringList m_buttons;
    bool m_byButtons = false;
    QTimer m_timer;
};

}  // namespace testsupport
