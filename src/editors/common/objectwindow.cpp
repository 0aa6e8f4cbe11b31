#include "editors/common/objectwindow.h"

#include "core/conmgr.h"
#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TObjectWindowHead BuildObjectWindowHead(QWidget* Form, const std::function<TvlComboBox*(QWidget*)>& MakeSchema)
{
    TObjectWindowHead head;
    head.Root = new QVBoxLayout(Form);
    head.Root->setContentsMargins(0, 0, 0, 0);
    head.Root->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    head.pnlPersonalColor = new QWidget(Form);
    head.pnlPersonalColor->setObjectName(QStringLiteral("pnlPersonalColor"));
    head.pnlPersonalColor->setFixedWidth(6);
    head.pnlPersonalColor->setAutoFillBackground(true);
    top->addWidget(head.pnlPersonalColor);
    head.tolCmd = new QToolBar(Form);
    head.tolCmd->setObjectName(QStringLiteral("tolCmd"));
    head.tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    top->addWidget(head.tolCmd, 1);
    head.Root->addLayout(top);

    head.pnlName = new QWidget(Form);
    head.pnlName->setObjectName(QStringLiteral("pnlName"));
    auto* nameLay = new QHBoxLayout(head.pnlName);
    nameLay->setContentsMargins(4, 0, 4, 0);
    nameLay->addWidget(new QLabel(QStringLiteral("データベース"), head.pnlName));
    TvlComboBox* schema = MakeSchema(head.pnlName);
    schema->setMinimumWidth(140);
    nameLay->addWidget(schema);
    nameLay->addWidget(new QLabel(QStringLiteral("名前"), head.pnlName));
    head.txtName = new TvlStrEdit(head.pnlName);
    head.txtName->setObjectName(QStringLiteral("txtName"));
    head.txtName->setMinimumWidth(180);
    nameLay->addWidget(head.txtName);
    return head;
}

void ShowConnectionColor(QWidget* Strip, int SessionID)
{
    if (!G_ConectionMgr)
        return;
    QPalette pal = Strip->palette();
    pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(SessionID)));
    Strip->setPalette(pal);
}

void WidenToolButtons(QToolBar* Bar, const QAction* Except)
{
    for (QAction* a : Bar->actions())
        if (QWidget* w = Bar->widgetForAction(a); w && qobject_cast<QToolButton*>(w) && a != Except)
            w->setMinimumWidth(78);
}

QMdiSubWindow* ShowObjectWindow(TvlForm* Form, QWidget* NameEdit, const std::function<void(bool)>& MergeMenu)
{
    QMdiSubWindow* sub = nullptr;
    if (MainWindow()) {
        sub = MainWindow()->AddWindow(Form);
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, Form,
                         [MergeMenu](Qt::WindowStates, Qt::WindowStates now) {
                             MergeMenu(now.testFlag(Qt::WindowActive));
                         });
        sub->show();
    } else {
        Form->show();
    }
    if (Form->IsNew())
        NameEdit->setFocus();
    return sub;
}
