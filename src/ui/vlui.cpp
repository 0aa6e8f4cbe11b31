#include "ui/vlui.h"

#include "core/imagelist.h"
#include "core/vlmsg.h"

#include <QAction>
#include <QToolButton>

QAction* NewAction(QObject* Owner, const char* Name, const QString& Caption, const QString& Hint, int ImageIndex)
{
    auto* action = Named(new QAction(Caption, Owner), Name);
    const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        action->setToolTip(Hint.left(bar));
        action->setStatusTip(Hint.mid(bar + 1));
    } else if (!Hint.isEmpty()) {
        action->setToolTip(Hint);
    }
    action->setProperty("ImageIndex", ImageIndex);
    if (ImageIndex >= 0)
        action->setIcon(ImageIcon(ImageIndex));
    return action;
}

void SetButtonImage(QToolButton* Button, int Image, const QString& Caption)
{
    const QIcon icon = Image >= 0 ? ImageIcon(Image) : QIcon();
    Button->setIcon(icon);
    Button->setProperty("ImageIndex", Image);
    if (icon.isNull()) {
        Button->setText(Caption);
        Button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

void ShowException(const std::exception& E)
{
    MsgBox(QString::fromUtf8(E.what()), MB_ICONERROR | MB_OK);
}
