#include "mainwin/fmain.h"

#include "connections/fobject.h"
#include "core/usercmd.h"
#include "reports/fusrcmd.h"
#include "ui/vlhotkey.h"
#include "ui/vlui.h"

#include <QAction>
#include <QMenu>

QList<QAction*> TfrmMain::CommandItems() const
{
    QList<QAction*> items;
    for (QAction* a : mnuCommandMenu->actions()) {
        if (a == mnuTB1)
            break;
        items << a;
    }
    return items;
}

void TfrmMain::SetCommandList()
{
    for (QAction* a : CommandItems())
        delete a;
    // Only what a click can run: a command is read for its run as the editor reads it, so a file
    // the editor names as unreadable is no command here either.
    QStringList unreadable;
    for (const TUserCommandEntry& entry : ListUserCommands(TVLDocMissingVersion::Refused, &unreadable)) {
        TUserCommand command;
        try {
            command = ReadUserCommand(entry.Name, TVLDocMissingVersion::Refused);
        } catch (const std::exception&) {
            continue;  // gone bad since it was listed a moment ago
        }
        // The caption is the name as it stands: "&" would otherwise mark an accelerator.
        auto* item = new QAction(QString(entry.Name).replace(QLatin1Char('&'), QLatin1String("&&")), mnuCommandMenu);
        item->setData(entry.Name);
        item->setShortcut(KeySequenceOfShortCutWord(command.ShortCut));
        item->setProperty("Tag", command.Seq);
        connect(item, &QAction::triggered, this, [this, item] { mnuUserCommandClick(item); });
        mnuCommandMenu->insertAction(mnuTB1, item);
    }
    const QList<TfrmObject*> forms = ConnectionWindows();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        (*it)->SetCommandList();
}

void TfrmMain::mnuUserCommandClick(const QAction* Sender)
{
    if (TfrmObject* form = CurrentForm()) {
        try {
            form->UserCommandClick(Sender);
        } catch (...) {
            // A run from this menu lets nothing escape beyond its own messages.
        }
    }
}

void TfrmMain::actToolCommandSetupExecute()
{
    CatchAndShow([this] { TfrmUserCommand::ShowWindow(this); });
    CatchAndShow([this] { SetCommandList(); });
}
