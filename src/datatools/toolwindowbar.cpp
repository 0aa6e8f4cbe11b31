#include "datatools/toolwindowbar.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "ui/vlforms.h"
#include "ui/vlui.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TToolWindowBar AddToolWindowBar(TvlForm* Form, QVBoxLayout* Layout, const std::function<void()>& OnExec,
                                const std::function<void()>& OnDBName, const std::function<void()>& OnExit)
{
    TToolWindowBar bar;
    auto* bars = new QWidget(Form);
    auto* barLayout = new QHBoxLayout(bars);
    barLayout->setContentsMargins(2, 2, 2, 2);
    auto* tolCmd = new QToolBar(bars);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* exec = tolCmd->addAction(ImageIcon(29), QStringLiteral("実行(&E)"));
    QAction* exit = tolCmd->addAction(ImageIcon(43), QStringLiteral("終了(&X)"));
    bar.Exec = qobject_cast<QToolButton*>(tolCmd->widgetForAction(exec));
    bar.Exec->setObjectName(QStringLiteral("btnExec"));
    bar.Exit = qobject_cast<QToolButton*>(tolCmd->widgetForAction(exit));
    bar.Exit->setObjectName(QStringLiteral("btnExit"));
    for (QToolButton* b : {bar.Exec, bar.Exit})
        b->setMinimumWidth(78);
    QObject::connect(exec, &QAction::triggered, Form, [OnExec] { CatchAndShow(OnExec); });
    QObject::connect(exit, &QAction::triggered, Form, OnExit);
    barLayout->addWidget(tolCmd);
    barLayout->addWidget(new QLabel(QStringLiteral("　データベース"), bars));
    bar.DBName = new QComboBox(bars);
    bar.DBName->setObjectName(QStringLiteral("cmbDBName"));
    bar.DBName->setMinimumWidth(220);
    barLayout->addWidget(bar.DBName);
    barLayout->addStretch(1);
    Layout->addWidget(bars);
    QObject::connect(bar.DBName, &QComboBox::activated, Form, [OnDBName] { CatchAndShow(OnDBName); });
    return bar;
}

void AddToolWindowFrame(TvlForm* Form, const QSize& Size)
{
    if (!MainWindow())
        return;
    if (QMdiSubWindow* sub = MainWindow()->AddWindow(Form)) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(Size);
    }
}
