#include "ui/vlforms.h"

#include "core/conmgr.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "ui/vlui.h"

#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPainter>
#include <QShortcut>
#include <QTabWidget>
#include <QToolBar>
#include <QWidgetAction>
#include <QWindow>

#include <exception>

static QList<TvlForm*>& FormList()
{
    static QList<TvlForm*> list;
    return list;
}

static int s_lastFormID = 0;

// How long a window asked about waits for the window manager to make it the active one.
constexpr int C_ACTIVATION_WAIT_MS = 2000;

static IConnectionWindow* ConnectionOfItem(const QComboBox* combo, int index)
{
    return combo->itemData(index, Qt::UserRole).value<IConnectionWindow*>();
}

// Everything up to and including the blank trimmed at both ends.
static QString TrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

TvlForm::TvlForm(QObject* AOwner, QWidget* parent) : QWidget(parent), FFormID(++s_lastFormID)
{
    FormList() << this;
    QFont font(MapFontFamily(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPixelSize(12);
    setFont(font);
    FUseUpperName = G_Option.UseUpperName;

    if (auto* connection = dynamic_cast<IConnectionWindow*>(AOwner))
        SetOwnerForm(connection);
    else if (auto* main = dynamic_cast<IMainWindow*>(AOwner))
        SetOwnerForm(main->CurrentForm());
    else if (auto* form = qobject_cast<TvlForm*>(AOwner))
        SetOwnerForm(form->OwnerForm());

    auto* prev = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    prev->setContext(Qt::WidgetWithChildrenShortcut);
    connect(prev, &QShortcut::activated, this, [this] { SwitchPage(-1); });
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { SwitchPage(1); });
}

TvlForm::~TvlForm()
{
    MergeWindowMenu(FWindowMenu, false);
    RemoveTaskTab();
    FormList().removeOne(this);
    DeleteToolBarWidgets(this);
}

// Qt lets go of the widgets put on a tool bar (QToolBar::addWidget) by making each a window of
// its own first, and each such move walks the focus chain of the whole main window, every other
// open window's widgets included: closing a connection with many windows open took time
// growing with the square of their number. Deleted where they stand, they leave the chain at
// once. The window's own code is done with them when this runs (after its destructor).
void DeleteToolBarWidgets(QWidget* Window)
{
    for (QToolBar* bar : Window->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (auto* held = qobject_cast<QWidgetAction*>(action))
                delete held->defaultWidget();
        }
    }
}

QList<TvlForm*> TvlForm::OpenForms()
{
    return FormList();
}

void SendToAllForms(int MessageType)
{
    QList<QPointer<TvlForm>> forms;
    for (TvlForm* f : TvlForm::OpenForms())
        forms << f;
    for (const QPointer<TvlForm>& f : forms) {
        if (f) {
            QEvent e{QEvent::Type(MessageType)};
            QCoreApplication::sendEvent(f, &e);
        }
    }
}

IConnectionWindow* TvlForm::OwnerForm() const
{
    return FOwnerWidget ? FOwnerForm : nullptr;
}

void TvlForm::SetOwnerForm(IConnectionWindow* Value)
{
    if (Value == OwnerForm())
        return;
    FOwnerForm = Value;
    FOwnerWidget = Value ? Value->Widget() : nullptr;
    if (!FOwnerWidget)
        FOwnerForm = nullptr;
    ConnectQueries();
}

void TvlForm::SetObjType(int Value)
{
    if (Value == FObjType)
        return;
    FObjType = Value;
    UpdateTaskIcon(Value);
}

void TvlForm::SetIsNew(bool Value)
{
    FIsNew = Value;
    ChangedIsNew();
}

QString TvlForm::TaskCaption() const
{
    return FHasTaskTab ? FTaskCaption : QString();
}

void TvlForm::SetTaskCaption(const QString& Value)
{
    if (!FHasTaskTab || !MainWindow())
        return;
    // The tab shows a name's bidirectional controls and zero-width characters, as the caption does.
    const QString shown = VisibleControls(Value);
    FTaskCaption = shown.size() <= 16 ? shown : shown.left(14) + QChar(0x2026);
    MainWindow()->SetTaskTabCaption(FFormID, FTaskCaption);
}

void TvlForm::ShowTitleVisibly()
{
    // The frame takes the form's title as it is: a name in it that holds a bidirectional control
    // or a zero-width character would show as another name. The form keeps its title (windows
    // are found by it); the frame shows the controls.
    const QString shown = VisibleControls(windowTitle());
    if (FSubWindow && shown != windowTitle() && FSubWindow->windowTitle() != shown)
        FSubWindow->setWindowTitle(shown);
}

void TvlForm::CreateTaskButton()
{
    if (OwnerForm() && G_ConectionMgr)
        G_ConectionMgr->L_prcAddHandle(FFormID, OwnerForm()->MYSID());
    if (!MainWindow() || FHasTaskTab)
        return;
    // The tab starts without a picture; SetObjType gives it one.
    MainWindow()->AddTaskTab(FFormID, QString(), VisibleControls(windowTitle()), -1);
    FTaskCaption.clear();
    FHasTaskTab = true;
}

void TvlForm::RemoveTaskTab()
{
    if (!FHasTaskTab)
        return;
    FHasTaskTab = false;
    if (MainWindow())
        MainWindow()->RemoveTaskTab(FFormID);
}

void TvlForm::UpdateTaskIcon(int Index)
{
    if (!MainWindow())
        return;
    setWindowIcon(ImageIcon(Index));
    if (FHasTaskTab)
        MainWindow()->SetTaskTabImage(FFormID, Index);
}

void TvlForm::Activate()
{
    if (!MainWindow())
        return;
    if (IConnectionWindow* owner = OwnerForm())
        MainWindow()->SelectConnectionItem(owner);
    if (FHasTaskTab)
        MainWindow()->SelectTaskTab(FFormID);
}

void TvlForm::SyncConnection()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    try {
        if (G_ConectionMgr)
            G_ConectionMgr->ChangeSessionID(FFormID, owner->MYSID());
        if (!MainWindow())
            return;
        MainWindow()->SelectConnectionItem(owner);
        if (FHasTaskTab)
            MainWindow()->RecolourTaskTab(FFormID);
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("Databaseコネクション表示の切り替えに失敗しました。"), MB_ICONWARNING);
    }
}

QString TvlForm::SchemaPrefix(const QString& Schema) const
{
    const QString trimmed = TrimBlanks(Schema);
    if (SourceMode == smText) {
        switch (G_ScriptOption.Owner) {
        case 0:
            break;
        case 1: {
            const QString login = OwnerForm() ? OwnerForm()->LoginDatabase() : QString();
            if (trimmed == login)
                return QString();
            break;
        }
        default:
            return QString();
        }
    }
    if (trimmed.isEmpty())
        return QString();
    return QuoteIdentifierIfNeeded(Schema) + QLatin1Char('.');
}

static void PaintComboFace(QComboBox* combo)
{
    IConnectionWindow* c = ConnectionOfItem(combo, combo->currentIndex());
    const int session = c ? c->MYSID() : 0;
    const QColor bg = ColorToQColor(G_ConectionMgr ? G_ConectionMgr->L_fncGetBackgroundColor(session) : clBtnFace);
    const QColor fg = ColorToQColor(G_ConectionMgr ? G_ConectionMgr->L_fncGetForegroundColor(session) : clBtnText);
    QPalette p = combo->palette();
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
        p.setColor(role, bg);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        p.setColor(role, fg);
    combo->setPalette(p);
}

void TvlForm::ComboBoxDBNameDrawItem(QComboBox* Combo)
{
    if (!Combo)
        return;
    Combo->setItemDelegate(new TvlConnectionItemDelegate(Combo));
    if (!Combo->property("vlConnectionFace").toBool()) {
        Combo->setProperty("vlConnectionFace", true);
        connect(Combo, &QComboBox::currentIndexChanged, Combo, [Combo] { PaintComboFace(Combo); });
    }
    PaintComboFace(Combo);
}

void TvlConnectionItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    auto* c = index.data(Qt::UserRole).value<IConnectionWindow*>();
    const int session = c ? c->MYSID() : 0;
    const TColor bg = G_ConectionMgr ? G_ConectionMgr->L_fncGetBackgroundColor(session) : clBtnFace;
    const TColor fg = G_ConectionMgr ? G_ConectionMgr->L_fncGetForegroundColor(session) : clBtnText;
    painter->save();
    painter->fillRect(option.rect, ColorToQColor(bg));
    painter->setPen(ColorToQColor(fg));
    painter->setFont(option.font);
    const QRect text = option.rect.adjusted(2, 2, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QWidget* TvlForm::FrameWidget() const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return const_cast<TvlForm*>(this);
}

static bool IsNormalState(const QWidget* w)
{
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

void TvlForm::RestoreWindowLayout(const QString& Key, const std::function<void(TvlRegistry&)>& Further)
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(GuiKey(Key), true))
            return;
        QWidget* frame = FrameWidget();
        if (IsNormalState(frame))
            frame->resize(reg.GetInteger(QStringLiteral("Width"), frame->width()),
                          reg.GetInteger(QStringLiteral("Height"), frame->height()));
        if (Further)
            Further(reg);
        reg.CloseKey();
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }
}

void TvlForm::SaveWindowLayout(const QString& Key, const std::function<void(TvlRegistry&)>& Further)
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(GuiKey(Key), true))
            return;
        QWidget* frame = FrameWidget();
        if (IsNormalState(frame)) {
            reg.WriteInteger(QStringLiteral("Width"), frame->width());
            reg.WriteInteger(QStringLiteral("Height"), frame->height());
        }
        if (Further)
            Further(reg);
        reg.CloseKey();
    } catch (const ERegistryException& e) {
        // The layout stays pending in the settings and is written with the next change.
        qWarning("%s", e.what());
    }
}

void TvlForm::SetupControls()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QsciScintilla*>(w))
            ApplyControlOptions(w);
        if (!FPageControl)
            FPageControl = qobject_cast<QTabWidget*>(w);
    }
}

void TvlForm::SwitchPage(int Step)
{
    // Ctrl+PgUp and Ctrl+PgDn end here whatever happens: no control sees them.
    if (!FPageControl || FPageControl->count() <= 1)
        return;
    FPageControl->tabBar()->setFocus(Qt::ShortcutFocusReason);
    // A page the window hides (one the object or the server does not have) is passed over, as
    // the tab bar's own arrow keys pass over it.
    for (int i = FPageControl->currentIndex() + Step; i >= 0 && i < FPageControl->count(); i += Step) {
        if (FPageControl->isTabVisible(i)) {
            FPageControl->setCurrentIndex(i);
            return;
        }
    }
}

void TvlForm::setVisible(bool Visible)
{
    if (Visible && isWindow() && !isVisible())
        StandAboveAskingWindow();
    QWidget::setVisible(Visible);
}

void TvlForm::StandAboveAskingWindow()
{
    QWidget* asking = AskingWindow(this);
    QWidget* main = MainWindow() ? MainWindow()->Widget() : nullptr;
    if (!asking || asking == main)
        return;
    StandAbove(this, asking);
}

void StandAbove(QWidget* Window, QWidget* Owner)
{
    if (!Window || !Owner || !Window->isWindow())
        return;
    // The window manager keeps a window above another only for a transient window, which a
    // plain top-level window is not: the window takes the dialog type, keeps its parent (its
    // owner, which frees it) and stands above the owner.
    if (Window->windowType() == Qt::Window)
        Window->setWindowFlags((Window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // Both need their native windows for the transient link (winId makes them).
    Window->winId();
    Owner->window()->winId();
    if (QWindow* handle = Window->windowHandle())
        handle->setTransientParent(Owner->window()->windowHandle());
}

void TvlForm::ShowAsActive()
{
    // The desktop's window first: an MDI area whose window is not the active one puts back the
    // sub-window it had active once its window is active again, over the one asked about (the
    // area hears of that after the window does). The window manager activates in its own time;
    // the wait is bounded.
    QWidget* top = window();
    QMdiArea* area = FSubWindow ? FSubWindow->mdiArea() : nullptr;
    if (area && !top->isVisible()) {
        // A work area not on the screen has nothing to bring forward, and showing it here would
        // make it a start's first activation.
        area->setActiveSubWindow(FSubWindow);
        return;
    }
    const auto shown = [&] { return top->isActiveWindow() && (!area || area->activeSubWindow() == FSubWindow); };
    const QDeadlineTimer deadline(C_ACTIVATION_WAIT_MS);
    bool asked = false;
    for (;;) {
        if (!top->isActiveWindow() && !asked) {
            top->show();
            top->raise();
            top->activateWindow();
            asked = true;
        }
        if (area) {
            // A window left an icon shows its edits again.
            if (FSubWindow->isMinimized())
                FSubWindow->showNormal();
            if (area->activeSubWindow() != FSubWindow)
                area->setActiveSubWindow(FSubWindow);
            FSubWindow->raise();
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (shown() || deadline.hasExpired())
            return;
    }
}

bool TvlForm::CloseQuery()
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (FModified) {
        ShowAsActive();
        switch (MsgBox(QStringLiteral("情報が変更されています。コンパイルしますか？"), MB_ICONQUESTION | MB_YESNOCANCEL)) {
        case IDCANCEL:
            canClose = false;
            break;
        case IDYES:
            try {
                Compile(this);
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowException(e);
            }
            if (FModified)
                canClose = false;
            break;
        default:
            break;
        }
    }
    if (canClose)
        SaveWindowSize();
    return canClose;
}

void TvlForm::DoClose(TCloseAction& Action)
{
    RemoveTaskTab();
    if (G_ConectionMgr)
        G_ConectionMgr->L_prcRemoveHandle(FFormID);
    Action = caFree;
    FormClose(Action);
}

void TvlForm::closeEvent(QCloseEvent* e)
{
    if (!CloseQuery()) {
        e->ignore();
        return;
    }
    TCloseAction action = caFree;
    DoClose(action);
    switch (action) {
    case caNone:
        e->ignore();
        return;
    case caMinimize:
        e->ignore();
        FrameWidget()->showMinimized();
        return;
    case caHide:
        setAttribute(Qt::WA_DeleteOnClose, false);
        break;
    case caFree:
        setAttribute(Qt::WA_DeleteOnClose, true);
        break;
    }
    e->accept();
}

bool TvlForm::event(QEvent* e)
{
    switch (int(e->type())) {
    case WM_DBCHANGE:
        DBChange(this);
        return true;
    case WM_RELOAD:
        Reload(this);
        return true;
    case QEvent::WindowTitleChange:
        if (FHasTaskTab && MainWindow())
            MainWindow()->SetTaskTabHint(FFormID, VisibleControls(windowTitle()));
        ShowTitleVisibly();
        break;
    case QEvent::Polish: {
        const bool result = QWidget::event(e);
        if (!FPolished) {
            FPolished = true;
            SetupControls();
            RestoreWindowSize();
        }
        return result;
    }
    case QEvent::ParentChange: {
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (sub && !FShown && !FDesignSize.isValid() && testAttribute(Qt::WA_Resized))
            FDesignSize = size();
        if (sub != FSubWindow) {
            if (FSubWindow)
                disconnect(FSubWindow, nullptr, this, nullptr);
            FSubWindow = sub;
            if (sub) {
                connect(sub, &QMdiSubWindow::aboutToActivate, this, &TvlForm::Activate);
                connect(sub, &QMdiSubWindow::windowStateChanged, this, &TvlForm::MergeMenuOfState);
            }
            MergeMenuOfState();
            ShowTitleVisibly();
        }
        break;
    }
    case QEvent::WindowActivate:
        if (isWindow())
            Activate();
        break;
    case QEvent::Show:
        if (!FShown) {
            FShown = true;
            ShowAtFirstSize();
        }
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// A sub-window sizes itself to its widget's size hint after the widget was polished, and once
// more when the work area takes it: a form with a layout lost both the size it gave itself (its
// design size) and the one its settings kept, and opened at its layout's least size. Both are
// set again here, when the sub-window is first shown, the kept one last.
void TvlForm::ShowAtFirstSize()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !IsNormalState(sub))
        return;
    if (FDesignSize.isValid()) {
        const QSize frame = sub->size() - size();
        QSize want = FDesignSize + frame;
        // Never beyond a work area that is already laid out: its far edge would be out of reach.
        if (QMdiArea* area = sub->mdiArea(); area && area->isVisible())
            want = want.boundedTo(area->viewport()->size());
        sub->resize(want.expandedTo(sub->minimumSizeHint()));
    }
    RestoreWindowSize();
}

void TvlForm::SetWindowMenu(QMenu* Menu)
{
    if (FWindowMenu && FWindowMenu != Menu)
        MergeWindowMenu(FWindowMenu, false);
    FWindowMenu = Menu;
    MergeMenuOfState();
}

// A window can become the active one before its menu exists (the MDI area activates a window
// as it adds it), so the state is read again whenever the menu or the sub-window is set.
void TvlForm::MergeMenuOfState()
{
    MergeWindowMenu(FWindowMenu, FSubWindow && FSubWindow->windowState().testFlag(Qt::WindowActive));
}

void MergeWindowMenu(QMenu* Menu, bool Active)
{
    auto* main = MainWindow() ? qobject_cast<QMainWindow*>(MainWindow()->Widget()) : nullptr;
    if (!main || !Menu)
        return;
    QMenuBar* bar = main->menuBar();
    QAction* item = Menu->menuAction();
    if (!Active) {
        bar->removeAction(item);
        return;
    }
    if (bar->actions().contains(item))
        return;
    const QList<QAction*> items = bar->actions();
    bar->insertAction(items.size() > 2 ? items[2] : nullptr, item);
}
