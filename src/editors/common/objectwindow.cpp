/*
 * Gives the windows of server objects their common frame, and adds free helpers for dropping,
 * compiling, saving and captions. BuildHead has to run before AddNameField and ShowCommands,
 * because it creates the name panel and the command bar they fill. A page change goes through
 * PageShown, which puts the question of pagObjectChanging while there are edits and then has
 * LoadPage call the window's own pagObjectChange. FCurrentPage holds the page that counts as
 * shown, and FSelectingPage mutes the page changes made by the code itself. Compile, delete and
 * refresh run inside RunCommand, which shows their failures.
 */
#include "editors/common/objectwindow.h"

#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "core/conmgr.h"
#include "core/tabletypes.h"
#include "db/connection.h"
#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QMenu>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

TvlObjectForm::TvlObjectForm(QObject* AOwner) : TvlForm(AOwner) {}

TfrmObject* TvlObjectForm::Owner() const
{
    return dynamic_cast<TfrmObject*>(OwnerForm());
}

QVBoxLayout* TvlObjectForm::BuildHead(int StripWidth)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    VL_NAMED(pnlPersonalColor, new QWidget(this));
    pnlPersonalColor->setFixedWidth(StripWidth);
    // A plain child widget paints its palette's window colour only with this flag on; without it
    // the colour set by ShowConnectionColor would not be seen.
    pnlPersonalColor->setAutoFillBackground(true);
    if (IConnectionWindow* owner = OwnerForm())
        ShowConnectionColor(pnlPersonalColor, owner->MYSID());
    top->addWidget(pnlPersonalColor);
    VL_NAMED(tolCmd, new QToolBar(this));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    top->addWidget(tolCmd, 1);
    root->addLayout(top);

    VL_NAMED(pnlName, new QWidget(this));
    FNameRow = new QHBoxLayout(pnlName);
    FNameRow->setContentsMargins(4, 0, 4, 0);
    // Placed by the window among its own boxes, which keeps the order of the focus chain.
    VL_NAMED(txtName, new TvlNameEdit);
    return root;
}

void TvlObjectForm::AddNameField(const QString& Caption, QWidget* Box)
{
    if (!Caption.isEmpty())
        FNameRow->addWidget(new QLabel(Caption, pnlName));
    FNameRow->addWidget(Box);
}

void TvlObjectForm::AddSchemaAndName(QWidget* Schema, int NameWidth)
{
    Schema->setMinimumWidth(140);
    AddNameField(QStringLiteral("データベース"), Schema);
    txtName->setMinimumWidth(NameWidth);
    AddNameField(QStringLiteral("名前"), txtName);
}

void TvlObjectForm::BuildCommands(const QString& MenuCaption)
{
    VL_ACTION(this, actCompile, QStringLiteral("作成(&C)"),
              QStringLiteral("現在の設定値を元にオブジェクトを作成・修正します。|現在の設定値を元にオブジェクトを作成・修正します。"), 16);
    VL_ACTION(this, actDelete, QStringLiteral("削除(&D)"), QStringLiteral("オブジェクトを削除します。|オブジェクトを削除します。"), 42);
    VL_ACTION(this, actRefresh, QStringLiteral("戻す(&R)"),
              QStringLiteral("表示中の情報を変更前の状態に戻します。|表示中の情報を変更前の状態に戻します。"), 17);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。|画面を閉じます。"), 43);
    // Attached to the window itself as well, so a shortcut set on one of them works here even when
    // no menu or button carries it.
    addActions({actCompile, actDelete, actRefresh, actExit});
    VL_NAMED(mnuObject, new QMenu(MenuCaption, this));
    mnuObject->addAction(actCompile);
    mnuObject->addAction(actDelete);
    // UpdateActions stands outside RunCommand, so the enabled states are also refreshed after a
    // compile that failed or was aborted.
    connect(actCompile, &QAction::triggered, this, [this] {
        RunCommand([this] { Compile(actCompile); });
        UpdateActions();
    });
    // No UpdateActions follows here: a delete may close the window, as DropObjectAndClose does.
    connect(actDelete, &QAction::triggered, this, [this] { RunCommand([this] { actDeleteExecute(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] {
        RunCommand([this] { Reload(actRefresh); });
        UpdateActions();
    });
    connect(actExit, &QAction::triggered, this, [this] {
        if (QWidget* frame = FrameWidget())
            frame->close();
    });
}

void TvlObjectForm::ShowCommands(const QList<QAction*>& Commands)
{
    // A button exists only once its action is on the bar, so the widening has to come after this
    // loop.
    for (QAction* a : Commands)
        tolCmd->addAction(a);
    // Before the first show: the MDI area sizes a new sub-window by what the bar then needs.
    WidenToolButtons(tolCmd);
    tolCmd->addSeparator();
    tolCmd->addWidget(pnlName);
}

void TvlObjectForm::BuildPages(QVBoxLayout* Root)
{
    VL_NAMED(pagObject, new QTabWidget(this));
    Root->addWidget(pagObject, 1);
    // The control has no pages yet. Adding the first one later emits currentChanged(0), which
    // PageShown ignores because FCurrentPage starts at 0; the first load therefore needs a call of
    // LoadPage.
    connect(pagObject, &QTabWidget::currentChanged, this, &TvlObjectForm::PageShown);
}

void TvlObjectForm::SelectPage(QWidget* Page)
{
    ShowPageQuietly(pagObject->indexOf(Page));
    // Read back from the control, so that FCurrentPage matches the page really shown even when
    // Page is not one of its pages.
    FCurrentPage = pagObject->currentIndex();
}

// Handles a page change that has already happened. With edits on page 0 and a click on page 2,
// page 0 is shown again for the question; if the window is unmodified afterwards, page 2 is shown,
// FCurrentPage becomes 2 and the page is loaded. Otherwise page 0 stays and nothing is loaded.
void TvlObjectForm::PageShown(int Index)
{
    if (FSelectingPage || Index == FCurrentPage)
        return;
    // The tab widget tells of a page change only once it has happened: the page being left is
    // shown again while the question is asked, so that a compile compiles that page and a
    // refusal leaves the user where the edits are.
    if (Modified()) {
        ShowPageQuietly(FCurrentPage);
        // The compile run by the question can change which pages are visible, so the target is
        // checked only after the answer.
        if (!pagObjectChanging() || !pagObject->isTabVisible(Index))
            return;
        ShowPageQuietly(Index);
    }
    // Set before the load, so that FCurrentPage still matches the tab when the load fails.
    FCurrentPage = Index;
    LoadPage();
}

void TvlObjectForm::ShowPageQuietly(int Index)
{
    // setCurrentIndex emits currentChanged before it returns, so the flag covers just that signal.
    // Other receivers of the signal still get it.
    FSelectingPage = true;
    pagObject->setCurrentIndex(Index);
    FSelectingPage = false;
}

void TvlObjectForm::LoadPage()
{
    {
        setUpdatesEnabled(false);
        // Painting comes back at the end of the block, before UpdateActions, and also when an
        // exception that RunCommand does not catch passes through.
        struct Unfreeze {
            QWidget* w;
            ~Unfreeze() { w->setUpdatesEnabled(true); }
        } unfreeze{this};
        RunCommand([this] { pagObjectChange(); });
    }
    UpdateActions();
}

bool TvlObjectForm::pagObjectChanging()
{
    if (!Modified())
        return true;
    const int answer = MsgBox(QStringLiteral("情報が変更されています。コンパイルしますか？"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        RunCommand([this] { Compile(actCompile); });
        UpdateActions();
    } else {
        SetModified(false);
    }
    // Compile hands back no result here, so the change mark is the sign of success: an
    // implementation has to clear it once it has succeeded and leave it set otherwise.
    return !Modified();
}

void TvlObjectForm::RunCommand(const std::function<void()>& Work)
{
    // EAbort is caught first, so that an abort does not end in the message of the general handler.
    // Exceptions not derived from std::exception pass on to the caller.
    try {
        Work();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void TvlObjectForm::ShowInMainWindow()
{
    SetWindowMenu(mnuObject);
    if (MainWindow()) {
        // The window is shown before it is widened, because WidenForToolBars skips bars that are
        // not visible and compares widths that exist only after the layout.
        QMdiSubWindow* sub = MainWindow()->AddWindow(this);
        sub->show();
        // The name boxes share the command bar's row: a new object's name is typed there.
        WidenForToolBars(sub, this);
    } else {
        show();
    }
    if (IsNew())
        txtName->setFocus();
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
    // Separators and embedded widgets such as the name panel are no QToolButton and keep their
    // width. As 78 is a minimum, a longer caption still gets the room it needs.
    for (QAction* a : Bar->actions())
        if (QWidget* w = Bar->widgetForAction(a); w && qobject_cast<QToolButton*>(w) && a != Except)
            w->setMinimumWidth(78);
}

void WidenForToolBars(QMdiSubWindow* Sub, QWidget* Window)
{
    if (!Sub)
        return;
    // Without an MDI area the limit is Qt's largest widget size, so in practice nothing is cut.
    const QSize room = Sub->mdiArea() ? Sub->mdiArea()->viewport()->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    int lacking = 0;
    for (const QToolBar* bar : Window->findChildren<QToolBar*>()) {
        if (bar->orientation() != Qt::Horizontal || !bar->isVisible())
            continue;
        // A bar inside a panel is measured by the whole panel, since its neighbours need room too;
        // a bar placed directly in Window is measured alone.
        const QWidget* row = bar->parentWidget() && bar->parentWidget() != Window ? bar->parentWidget() : bar;
        lacking = std::max(lacking, row->sizeHint().width() - row->width());
    }
    // A row that wants 900 pixels and has 700 lacks 200: a sub-window 720 wide grows to 920, or to
    // 800 when the work area is 800 wide. The height is held to the work area in the same step.
    if (lacking > 0)
        Sub->resize(QSize(Sub->width() + lacking, Sub->height()).boundedTo(room));
}

bool ShowOpenObjectWindow(const QMetaObject& Class, const QString& Caption)
{
    return MainWindow() && MainWindow()->FindWindow(Class, Caption, true);
}

void FillComboKeepingText(QComboBox* Combo, const QStringList& Items)
{
    const QString text = Combo->currentText();
    // clear and addItems change the current text and would signal it. The text put back need not
    // be among Items, but setEditText works only on an editable box.
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(Items);
    Combo->setEditText(text);
}

bool DropObjectAndClose(TvlForm& Form, QWidget* Frame, const std::function<void()>& Drop,
                        const TvlCheckList& Checks)
{
    // Asked on a session that is gone, the question would be for nothing: the loss is told (a
    // session found lost has closed itself, which ensureOpen reports).
    if (IConnectionWindow* owner = Form.OwnerForm(); owner && owner->dbsMain().isLost())
        owner->dbsMain().ensureOpen();
    const QString question = QStringLiteral("オブジェクトを削除しますか？");
    // "No" is the default button, so a hasty Enter does not drop the object.
    const unsigned flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    if ((Checks.isEmpty() ? MsgBox(question, flags) : MsgBoxWithChecks(question, flags, Checks)) != IDYES)
        return false;
    {
        // The inner block ends the wait cursor before the message box below opens.
        TWaitCursor cursor;
        Drop();
    }
    MsgBox(QStringLiteral("オブジェクトが削除されました。"), MB_ICONINFORMATION);
    // Cleared before the frame closes, so that no edits of the dropped object are still pending
    // then.
    Form.SetModified(false);
    if (Frame)
        Frame->close();
    return true;
}

bool RunCompileScript(IConnectionWindow* Owner, const QStringList& Lines, bool AlwaysStop,
                      const std::function<QString(const QString&)>& Display,
                      const std::function<QStringList(int)>& OnFailure)
{
    try {
        TfrmDDLExec::ShowWindow(Owner, Lines, false, AlwaysStop, Display, {}, OnFailure);
    } catch (...) {
        // An exception from ShowWindow is held back until WaitProc returns, then passes on
        // unchanged.
        TfrmDDLExec::WaitProc();
        throw;
    }
    TfrmDDLExec::WaitProc();
    return !CompileRunFailed();
}

bool ServerIsMariaDB(IConnectionWindow& Owner)
{
    db::Connection& session = Owner.dbsMain();
    // The session's version text is asked for only while it is open; a closed session gives false,
    // like a version override above 0.
    return G_nVersionOverride <= 0 && session.isOpen() && VersionTextIsMariaDB(session.serverVersion());
}

bool CompileRunFailed()
{
    return TfrmDDLExec::ErrorCount() > 0 || TfrmDDLExec::Stopped();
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
    // Asked for after the dialog, so a cancel builds no script, and before the file is opened, so
    // a missing text leaves the file untouched.
    const std::optional<QString> text = Text();
    if (!text)
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an existing
    // file survives a failed write. commit also reports errors of the write before it.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(out.errorString().toStdString());
    out.write(GetTextEncoding().Encode(*text));
    if (!out.commit())
        throw std::runtime_error(out.errorString().toStdString());
    MsgBox(QStringLiteral("スクリプトが出力されました。"), MB_ICONINFORMATION);
    // Remembered only after a successful save. absolutePath ends without a slash, so
    // "/data/sql/a.sql" is kept as "/data/sql/".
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
    // The entries copy the captions once and pass a click on to the original actions; later
    // changes to Print or Save are not carried over here.
    QAction* mnuOutputPrint = Popup->addAction(Print->text());
    mnuOutputPrint->setObjectName(QStringLiteral("mnuOutputPrint"));
    QAction* mnuOutputSave = Popup->addAction(Save->text());
    mnuOutputSave->setObjectName(QStringLiteral("mnuOutputSave"));
    QObject::connect(mnuOutputPrint, &QAction::triggered, Print, &QAction::trigger);
    QObject::connect(mnuOutputSave, &QAction::triggered, Save, &QAction::trigger);
    // Output has to be on Bar already. If it is not, Popup is still created and set, but no button
    // opens it.
    auto* button = qobject_cast<QToolButton*>(Bar->widgetForAction(Output));
    if (button) {
        button->setObjectName(QStringLiteral("btnOutput"));
        button->setMenu(Popup);
        // The button is split: its main part still runs Output, and the arrow opens the menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return button;
}
