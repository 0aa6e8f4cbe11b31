#include "editors/common/objectwindow.h"

#include "core/conmgr.h"
#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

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

bool ShowOpenObjectWindow(const QMetaObject& Class, const QString& Caption)
{
    return MainWindow() && MainWindow()->FindWindow(Class, Caption, true);
}

QMdiSubWindow* ShowObjectWindow(TvlForm* Form, QWidget* NameEdit)
{
    QMdiSubWindow* sub = nullptr;
    if (MainWindow()) {
        sub = MainWindow()->AddWindow(Form);
        sub->show();
    } else {
        Form->show();
    }
    if (NameEdit && Form->IsNew())
        NameEdit->setFocus();
    return sub;
}

void FillComboKeepingText(QComboBox* Combo, const QStringList& Items)
{
    const QString text = Combo->currentText();
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(Items);
    Combo->setEditText(text);
}

bool AskCompileBeforeLeaving(TvlForm& Form, const std::function<void()>& Compile)
{
    if (!Form.Modified())
        return true;
    const int answer = MsgBox(QStringLiteral("情報が変更されています。コンパイルしますか？"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        Compile();
    else
        Form.SetModified(false);
    return !Form.Modified();
}

bool DropObjectAndClose(TvlForm& Form, QWidget* Frame, const std::function<void()>& Drop,
                        const TvlCheckList& Checks)
{
    const QString question = QStringLiteral("オブジェクトを削除しますか？");
    const unsigned flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    if ((Checks.isEmpty() ? MsgBox(question, flags) : MsgBoxWithChecks(question, flags, Checks)) != IDYES)
        return false;
    {
        TWaitCursor cursor;
        Drop();
    }
    MsgBox(QStringLiteral("オブジェクトが削除されました。"), MB_ICONINFORMATION);
    Form.SetModified(false);
    if (Frame)
        Frame->close();
    return true;
}

void SaveScriptFile(QWidget* Parent, const QString& BaseName, const std::function<std::optional<QString>()>& Text)
{
    QFileDialog dialog(Parent, QStringLiteral("名前を付けて保存"), G_Option.FileDir,
                       QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*.*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(BaseName + QStringLiteral(".sql"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString file = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(file))
        file += QStringLiteral(".sql");
    const std::optional<QString> text = Text();
    if (!text)
        return;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(out.errorString().toStdString());
    out.write(GetTextEncoding().Encode(*text));
    if (!out.commit())
        throw std::runtime_error(out.errorString().toStdString());
    MsgBox(QStringLiteral("スクリプトが出力されました。"), MB_ICONINFORMATION);
    G_Option.FileDir = QFileInfo(file).absolutePath() + u'/';
}

void ShowObjectCaption(TvlForm& Form, const QString& Kind, const QString& Caption, const QString& Name)
{
    if (Form.IsNew()) {
        Form.setWindowTitle(Kind + QStringLiteral(" - 新規"));
        Form.SetTaskCaption(QStringLiteral("新規"));
    } else {
        Form.setWindowTitle(Caption);
        Form.SetTaskCaption(Name);
    }
}

QToolButton* AttachOutputMenu(QWidget* Form, QToolBar* Bar, QAction* Output, QAction* Print, QAction* Save,
                              QMenu*& Popup)
{
    Popup = new QMenu(Form);
    Popup->setObjectName(QStringLiteral("popOutput"));
    QAction* mnuOutputPrint = Popup->addAction(Print->text());
    mnuOutputPrint->setObjectName(QStringLiteral("mnuOutputPrint"));
    QAction* mnuOutputSave = Popup->addAction(Save->text());
    mnuOutputSave->setObjectName(QStringLiteral("mnuOutputSave"));
    QObject::connect(mnuOutputPrint, &QAction::triggered, Print, &QAction::trigger);
    QObject::connect(mnuOutputSave, &QAction::triggered, Save, &QAction::trigger);
    auto* button = qobject_cast<QToolButton*>(Bar->widgetForAction(Output));
    if (button) {
        button->setObjectName(QStringLiteral("btnOutput"));
        button->setMenu(Popup);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return button;
}
