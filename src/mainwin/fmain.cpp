#include "mainwin/fmain.h"

#include "connections/flogon.h"
#include "connections/objectwindows.h"
#include "core/conmgr.h"
#include "core/editorsettings.h"
#include "core/imagelist.h"
#include "core/monitorhooks.h"
#include "core/settingsmigration.h"
#include "core/shortcut.h"
#include "core/sqllog.h"
#include "core/vlconst.h"
#include "core/vldatetime.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstatusbar.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "mainwin/cmdline.h"
#include "mainwin/foption.h"
#include "mainwin/foptionmigration.h"
#include "mainwin/taskbar.h"
#include "platform/settingsstore.h"
#include "ui/feoption.h"
#include "ui/ftmplate.h"
#include "ui/fsoption.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlprinter.h"
#include "ui/vlshortcut.h"
#include "ui/vlui.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <QtEndian>

#include <algorithm>

TfrmMain* frmMain = nullptr;
QString G_sExcelFilter;
QString G_sExcelMacroFilter;

static const QString C_GUI_MAIN_KEY = GuiKey(QStringLiteral("MAIN"));

// The FormID of an MDI child: the key of its task tab. 0 for other widgets.
static int FormIdOf(QWidget* w)
{
    if (auto* form = qobject_cast<TfrmObject*>(w))
        return form->FormID();
    if (auto* form = qobject_cast<TvlForm*>(w))
        return form->FormID();
    return 0;
}

static void ShowErrorMessage(const QString& text)
{
    MsgBox(text, MB_ICONERROR);
}

static IConnectionWindow* ConnectionOfItem(const QComboBox* combo, int index)
{
    if (index < 0 || index >= combo->count())
        return nullptr;
    return combo->itemData(index, Qt::UserRole).value<IConnectionWindow*>();
}

static TfrmObject* FormOfItem(const QComboBox* combo, int index)
{
    IConnectionWindow* c = ConnectionOfItem(combo, index);
    return c ? qobject_cast<TfrmObject*>(c->Widget()) : nullptr;
}

static std::pair<QColor, QColor> SessionColors(int sessionHandle)
{
    if (!G_ConectionMgr)
        return {ColorToQColor(clBtnFace), ColorToQColor(clBtnText)};
    return {ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(sessionHandle)),
            ColorToQColor(G_ConectionMgr->L_fncGetForegroundColor(sessionHandle))};
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    frmMain = this;
    SetMainWindow(this);
    setWindowTitle(QApplication::applicationName());
    setWindowIcon(imgMain(0));
    hlpMain = new THTMLHelp(this);
    prtData = new TvlPrintdata(this);
    SetPrintData(prtData);
    SetHelpContext(this, 100);
    BuildUi();
    FcmbDBName->setItemDelegate(new TvlConnectionItemDelegate(FcmbDBName));
    connect(FcmbDBName, &QComboBox::currentIndexChanged, this, [this] { cmbDBNameChange(); });
    FTaskBar->SetColorLookup([](int formId) {
        return SessionColors(G_ConectionMgr ? G_ConectionMgr->L_fncGetSessionID(formId) : 0);
    });
    connect(actDBLogon, &QAction::triggered, this, [this] {
        TfrmLogon::ShowWindow(this, QString(), QString(), QString(), QString(), 3306, QString(), false,
                              FSSHSetting);
    });
    connect(FTaskBar, &QTabBar::tabBarClicked, this, &TfrmMain::pagTaskBarChange);
    connect(FTaskBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popTask->popup(FTaskBar->mapToGlobal(pos)); });

    G_ConectionMgr = new TvlConectionMgr();
    LoadOptions(TOptionSecrets::WhenNeeded);
    ApplyDateTimeFormats(G_Option.DateFormat, G_Option.TimeDelphi);
    LoadSQLLogLists();
    AddMissingEditActions(this);
    ApplyShortCuts(this);
    ResolveJumpKey();
    CatchAndShow([this] { SetCommandList(); });
    CatchAndShow([this] { SetReportList(); });
    // A settings import loads the options again: the actions take its keys (or the exit would
    // write the old ones back) and every open editor its editor settings.
    SetImportedSettingsApplier([this] {
        SetShortCut();
        ApplyEditorOptionsToAll();
    });
    connect(actToolOptionMigration, &QAction::triggered, this, [] { TfrmOptionMigration::ShowWindow(); });
    connect(actToolEditorOption, &QAction::triggered, this, &TfrmMain::actToolEditorOptionExecute);
    connect(actToolOption, &QAction::triggered, this, [] { TfrmOption::ShowWindow(); });
    connect(actToolScriptOption, &QAction::triggered, this, [] { TfrmScriptOption::ShowWindow(); });
    // No spreadsheet program is driven here, and the workbook writer makes .xlsx files only: a
    // stored ".xls" (the value is read, never written) would give such files the old format's
    // name and its column limit.
    G_Option.ExcelExt = QStringLiteral(".xlsx");
    G_sExcelFilter = QStringLiteral("Excelファイル(*.xlsx)|*.xlsx");
    G_sExcelMacroFilter = QStringLiteral("Excel ファイル マクロ有効(*.xlsm)|*.xlsm");
    cmbDBNameChange();
    connect(mdiMain, &QMdiArea::subWindowActivated, this, &TfrmMain::ResolveReloadKey);
    // The status text of one window does not stay when another comes to the front.
    connect(mdiMain, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Window) {
        if (Window)
            SetDefMessage();
    });
}

TfrmMain::~TfrmMain()
{
    // QWidget's own destructor moves the focus away; by then this is no longer a TfrmMain and the
    // edit-rule slot must not run.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    // The workspace list's event hook calls into this window; QWidget's destructor still sends
    // the list its hide events.
    delete findChild<QObject*>(QStringLiteral("WorkSpaceHook"), Qt::FindDirectChildrenOnly);
    // The work area outlives this part of the window and activates its sub-windows as it hides them.
    disconnect(mdiMain, nullptr, this, nullptr);
    // A window destroyed without being closed still owns the connection manager it made.
    if (!FClosing) {
        delete G_ConectionMgr;
        G_ConectionMgr = nullptr;
    }
    if (frmMain == this) {
        frmMain = nullptr;
        SetImportedSettingsApplier({});
    }
    if (MainWindow() == this)
        SetMainWindow(nullptr);
}

QList<QToolBar*> TfrmMain::ToolBars() const
{
    return {pnlDB, pnlEdit, pnlTool, pnlAdmin, pnlNewObj, pnlTool2};
}

QList<QList<QToolBar*>> TfrmMain::DefaultToolBarRows() const
{
    return {{pnlDB, pnlEdit}, {pnlTool, pnlAdmin, pnlTool2}, {pnlNewObj}};
}

void TfrmMain::ArrangeToolBars(const QList<QList<QToolBar*>>& rows)
{
    QHash<QToolBar*, bool> visible;
    for (QToolBar* tb : ToolBars()) {
        visible[tb] = !tb->isHidden();
        removeToolBar(tb);
    }
    bool first = true;
    for (const auto& row : rows) {
        if (row.isEmpty())
            continue;
        if (!first)
            addToolBarBreak(Qt::TopToolBarArea);
        first = false;
        for (QToolBar* tb : row)
            addToolBar(Qt::TopToolBarArea, tb);
    }
    for (QToolBar* tb : ToolBars())
        tb->setVisible(visible.value(tb, true));
}

int TfrmMain::ToolAreaTop() const
{
    const QWidget* menu = menuWidget();
    return menu && menu->isVisible() ? menu->geometry().bottom() + 1 : 0;
}

QRect TfrmMain::ToolBarRect(QToolBar* bar) const
{
    if (bar->isFloating())
        return QRect(bar->pos(), bar->size());
    return bar->geometry().translated(0, -ToolAreaTop());
}

void TfrmMain::SetToolBarFloating(QToolBar* bar, bool floating, const QRect& rect)
{
    if (floating == bar->isFloating()) {
        if (floating)
            bar->move(rect.topLeft());
        return;
    }
    const bool visible = !bar->isHidden();
    if (floating) {
        bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        bar->move(rect.topLeft());
    } else {
        bar->setWindowFlags(Qt::Widget);
        addToolBar(Qt::TopToolBarArea, bar);
    }
    bar->setVisible(visible);
}

void TfrmMain::LoadWindowLayout()
{
    if (!G_Registry)
        return;
    const QString key = C_GUI_MAIN_KEY;
    if (!G_Registry->KeyExists(key) || !G_Registry->OpenKey(key, false))
        return;
    const auto closeKey = qScopeGuard([] { G_Registry->CloseKey(); });
    TvlRegistry& reg = *G_Registry;

    const int state = reg.GetInteger(QStringLiteral("WindowState"), 0);
    if (state == 2) {
        setWindowState(Qt::WindowMaximized);
    } else {
        setWindowState(Qt::WindowNoState);
        const int left = reg.GetInteger(QStringLiteral("Left"), x());
        const int top = reg.GetInteger(QStringLiteral("Top"), y());
        resize(reg.GetInteger(QStringLiteral("Width"), width()),
               reg.GetInteger(QStringLiteral("Height"), height()));
        // A position whose corner lies off every screen (a monitor removed) is centred.
        const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
        if (screen) {
            move(left, top);
        } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect desk = primary->availableGeometry();
            move(desk.center() - QPoint(width() / 2, height() / 2));
        }
    }

    FWorkSpace = reg.GetBool(QStringLiteral("WorkSpace"), FWorkSpace);
    FWorkSpaceStyle = reg.GetInteger(QStringLiteral("WorkSpaceStyle"), FWorkSpaceStyle);
    FWorkSpaceAlign = reg.GetInteger(QStringLiteral("WorkSpaceAlign"), FWorkSpaceAlign);
    FWorkSpaceSize = reg.GetInteger(QStringLiteral("WorkSpaceSize"), FWorkSpaceSize);

    pnlTaskBar->setVisible(reg.GetBool(QStringLiteral("TaskBar"), true));
    stsMain->setVisible(reg.GetBool(QStringLiteral("StatusBar"), true));
    ApplyWorkSpaceLayout();

    struct Stored {
        QToolBar* bar;
        QRect rect;
        bool floating;
        bool visible;
    };
    QList<Stored> stored;
    for (QToolBar* tb : ToolBars()) {
        const QString name = tb->objectName();
        QRect rect = ToolBarRect(tb);
        if (reg.ValueExists(name + QStringLiteral("Rect"))) {
            try {
                const QByteArray data = reg.ReadBinaryData(name + QStringLiteral("Rect"));
                if (data.size() == 16) {
                    const auto* p = reinterpret_cast<const uchar*>(data.constData());
                    const int l = qFromLittleEndian<qint32>(p), t = qFromLittleEndian<qint32>(p + 4),
                              r = qFromLittleEndian<qint32>(p + 8), b = qFromLittleEndian<qint32>(p + 12);
                    rect = QRect(l, t, r - l, b - t);
                }
            } catch (const ERegistryException&) {
            }
        }
        stored.append({tb, rect, reg.GetBool(name + QStringLiteral("Float"), false),
                       reg.GetBool(name + QStringLiteral("Visible"), true)});
    }
    // Docked bars: rows by their top, each row left to right.
    QList<Stored> docked;
    for (const Stored& s : stored)
        if (!s.floating)
            docked.append(s);
    std::stable_sort(docked.begin(), docked.end(), [](const Stored& a, const Stored& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    QList<QList<QToolBar*>> rows;
    int rowTop = 0;
    for (const Stored& s : docked) {
        if (rows.isEmpty() || s.rect.top() - rowTop >= 12) {
            rows.append(QList<QToolBar*>());
            rowTop = s.rect.top();
        }
        rows.last().append(s.bar);
    }
    for (const Stored& s : stored)
        SetToolBarFloating(s.bar, false, s.rect);
    ArrangeToolBars(rows);
    for (const Stored& s : stored) {
        if (s.floating)
            SetToolBarFloating(s.bar, true, s.rect);
        s.bar->setVisible(s.visible);
    }
}

void TfrmMain::SaveWindowLayout()
{
    if (!G_Registry || !G_Registry->OpenKey(C_GUI_MAIN_KEY, true))
        return;
    const auto closeKey = qScopeGuard([] { G_Registry->CloseKey(); });
    TvlRegistry& reg = *G_Registry;
    ReadWorkSpaceLayout();
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    reg.WriteInteger(QStringLiteral("WindowState"), state);
    if (state == 0) {
        reg.WriteInteger(QStringLiteral("Left"), x());
        reg.WriteInteger(QStringLiteral("Top"), y());
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
    }
    reg.WriteBool(QStringLiteral("TaskBar"), !pnlTaskBar->isHidden());
    reg.WriteBool(QStringLiteral("StatusBar"), !stsMain->isHidden());
    reg.WriteBool(QStringLiteral("WorkSpace"), FWorkSpace);
    reg.WriteInteger(QStringLiteral("WorkSpaceStyle"), FWorkSpaceStyle);
    reg.WriteInteger(QStringLiteral("WorkSpaceAlign"), FWorkSpaceAlign);
    if (FWorkSpaceAlign >= 1 && FWorkSpaceAlign <= 4)
        reg.WriteInteger(QStringLiteral("WorkSpaceSize"), FWorkSpaceSize);
    for (QToolBar* tb : {pnlDB, pnlEdit, pnlTool, pnlTool2, pnlAdmin, pnlNewObj}) {
        const QString name = tb->objectName();
        const QRect r = ToolBarRect(tb);
        QByteArray data(16, '\0');
        auto* p = reinterpret_cast<uchar*>(data.data());
        qToLittleEndian<qint32>(r.left(), p);
        qToLittleEndian<qint32>(r.top(), p + 4);
        qToLittleEndian<qint32>(r.left() + r.width(), p + 8);
        qToLittleEndian<qint32>(r.top() + r.height(), p + 12);
        reg.WriteBinaryData(name + QStringLiteral("Rect"), data);
        reg.WriteBool(name + QStringLiteral("Visible"), !tb->isHidden());
        reg.WriteBool(name + QStringLiteral("Float"), tb->isFloating());
    }
    reg.WriteInteger(QStringLiteral("MonitorCount"), int(QGuiApplication::screens().size()));
}

void TfrmMain::ResetToolBarLayout()
{
    if (MsgBox(QStringLiteral("ツールバーの位置を初期化します。よろしいですか？"),
               MB_ICONINFORMATION | MB_YESNO) == IDYES) {
        for (QToolBar* tb : ToolBars()) {
            SetToolBarFloating(tb, false, {});
            tb->show();
        }
        ArrangeToolBars(DefaultToolBarRows());
    }
}

void TfrmMain::TileWindows(Qt::Orientation stack)
{
    const auto list = mdiMain->subWindowList();
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : list)
        if (!sub->isMinimized() && !sub->isHidden())
            shown.append(sub);
    if (shown.isEmpty())
        return;
    const QRect area = mdiMain->viewport()->rect();
    const int n = int(shown.size());
    for (int i = 0; i < n; ++i) {
        shown[i]->showNormal();
        if (stack == Qt::Vertical) {
            const int h = area.height() / n;
            shown[i]->setGeometry(0, i * h, area.width(), h);
        } else {
            const int w = area.width() / n;
            shown[i]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FitFrameOnScreen();
    if (event->type() == QEvent::WindowActivate && FFirstActivation) {
        FFirstActivation = false;
        FormActivate();
    } else if (event->type() == QEvent::Show && FFirstActivation) {
        // Without a window manager (or with one that does not focus new windows) the window is
        // never activated; the first activation's work then runs once the window is shown.
        QTimer::singleShot(200, this, [this] {
            if (FFirstActivation) {
                FFirstActivation = false;
                FormActivate();
            }
        });
    }
    return QMainWindow::event(event);
}

// The first size, set before the window was shown, limits its inside; the frame around it (title
// bar, borders) is known only once the window manager has put it around the window, and the
// whole of it must fit the screen's free area. On a busy machine the first activation's work may
// run before the window manager has framed the window: the fit waits for the frame, tried again
// when the window is exposed (a window manager maps it only once framed) and activated.
void TfrmMain::FitFrameOnScreen()
{
    // Only the size chosen here, once; one given by the caller stays. FFirstSize is emptied once
    // done.
    const QScreen* screen = this->screen();
    if (!FFirstSize.isValid())
        return;
    if (!screen || windowState() != Qt::WindowNoState || size() != FFirstSize) {
        FFirstSize = QSize();
        return;
    }
    if (frameGeometry() == geometry())
        return;
    FFirstSize = QSize();
    KeepFrameOnScreen(this);
}

void TfrmMain::FormActivate()
{
    FitFrameOnScreen();
    // What went wrong while starting (folders that could not be made) is told before the
    // logon dialog asks for anything.
    const QStringList problems = VlSubStartupProblems();
    if (!problems.isEmpty())
        MsgBox(QStringLiteral("起動時に次の問題がありました。\n\n") + problems.join(QLatin1Char('\n')),
               MB_ICONWARNING | MB_OK);
    LoadWindowLayout();
    StartFromCommandLine(CommandLineArguments());
}

void TfrmMain::StartFromCommandLine(const QStringList& args)
{
    const TvlCommandLine cl = ParseCommandLine(args);
    G_nVersionOverride = cl.VersionOverride;
    if (!cl.User.isEmpty()) {
        QCoreApplication::processEvents();
        // The logon dialog connects without showing itself; a failure brings it up with the
        // command-line values so the user can correct them.
        TfrmLogon::ShowWindow(this, cl.Database, cl.User, cl.Password, QString(), 3306, cl.CharSet,
                              true, FSSHSetting);
        return;
    }
    actDBLogon->trigger();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TfrmMain::FormCloseQuery()
{
    // The snapshot save asks before anything closes; Cancel keeps the program open.
    if (IConnectionWindow* current = CurrentForm(); current && G_PerformAutoSave && !G_PerformAutoSave(current))
        return false;
    const auto forms = ConnectionWindows();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        TfrmObject* form = *it;
        try {
            if (form->SubWindow() && !form->SubWindow()->close())
                return false;
        } catch (const db::DatabaseError& e) {
            ShowErrorMessage(e.message());
            return false;
        }
    }
    return true;
}

void TfrmMain::FormClose()
{
    FClosing = true;
    delete G_ConectionMgr;
    G_ConectionMgr = nullptr;
    try {
        SaveWindowLayout();
        for (int i = 0; i < C_SHORTCUT_COUNT; ++i) {
            if (auto* a = findChild<QAction*>(QString::fromLatin1(ShortCutDefs()[i].Action), Qt::FindDirectChildrenOnly))
                G_ShortCuts[i] = a->shortcut();
        }
        SaveOptions();
    } catch (const std::exception& e) {
        // The program ends all the same, but the user learns that the settings are lost.
        ReportSettingsNotSaved(G_Registry ? G_Registry->Store().filePath() : QString(), QString::fromUtf8(e.what()));
    }
}

void TfrmMain::SetShortCut()
{
    ApplyShortCuts(this);
    for (TfrmObject* form : ConnectionWindows())
        ApplyObjectListShortCuts(form);
    ResolveJumpKey();
}

QList<TfrmObject*> TfrmMain::ConnectionWindows() const
{
    QList<TfrmObject*> forms;
    for (QMdiSubWindow* sub : mdiMain->subWindowList())
        if (auto* form = qobject_cast<TfrmObject*>(sub->widget()))
            forms.append(form);
    return forms;
}

namespace {

// The work area places a new sub-window where it overlaps the others least, also partly past
// the area's right or bottom edge (a 760-pixel runner beside the connection window lost its
// right third). After that first placement the window is moved back inside, and cut to the area
// only when it is larger.
class TKeepInWorkArea : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            auto* sub = static_cast<QMdiSubWindow*>(Watched);
            QTimer::singleShot(0, sub, [sub] { KeepInside(sub); });
            sub->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    static void KeepInside(QMdiSubWindow* Sub)
    {
        if (!Sub->mdiArea() || Sub->isMaximized() || Sub->isMinimized())
            return;
        const QRect area = Sub->mdiArea()->viewport()->rect();
        QRect g = Sub->geometry();
        if (g.right() > area.right())
            g.moveRight(area.right());
        if (g.bottom() > area.bottom())
            g.moveBottom(area.bottom());
        if (g.left() < area.left())
            g.moveLeft(area.left());
        if (g.top() < area.top())
            g.moveTop(area.top());
        g = g.intersected(area);
        if (g != Sub->geometry())
            Sub->setGeometry(g);
    }
};

}  // namespace

QMdiSubWindow* TfrmMain::AddWindow(QWidget* Window)
{
    QMdiSubWindow* sub = mdiMain->addSubWindow(Window);
    if (sub)
        sub->installEventFilter(new TKeepInWorkArea(sub));
    return sub;
}

QList<QWidget*> TfrmMain::Windows() const
{
    QList<QWidget*> windows;
    for (QMdiSubWindow* sub : mdiMain->subWindowList(QMdiArea::CreationOrder))
        windows.append(sub->widget());
    return windows;
}

QIcon TfrmMain::imgMain(int Index)
{
    return ImageIcon(Index);
}

QFont TfrmMain::EditorFont()
{
    QFont font(MapFontFamily(G_EditorProp.FontName));
    font.setPointSize(G_EditorProp.FontSize);
    return font;
}

TfrmObject* TfrmMain::CurrentForm()
{
    return FormOfItem(FcmbDBName, FcmbDBName->currentIndex());
}

TfrmObject* TfrmMain::GetDBForm(const QString& serverName) const
{
    if (TfrmObject* current = const_cast<TfrmMain*>(this)->CurrentForm();
        current && current->DisplayName() == serverName)
        return current;
    const auto forms = ConnectionWindows();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if ((*it)->DisplayName() == serverName)
            return *it;
    return nullptr;
}

QWidget* TfrmMain::FindWindow(const QMetaObject& aClass, const QString& caption, bool showWindow) const
{
    const auto list = mdiMain->subWindowList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        QWidget* w = (*it)->widget();
        if (w && aClass.cast(w) && w->windowTitle() == caption) {
            if (showWindow) {
                (*it)->showNormal();
                mdiMain->setActiveSubWindow(*it);
            }
            return w;
        }
    }
    return nullptr;
}

void TfrmMain::SetStatusPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < stsMain->PanelCount())
        stsMain->SetPanelText(panel, text);
}

QString TfrmMain::StatusPanelText(int panel) const
{
    return panel >= 0 && panel < stsMain->PanelCount() ? stsMain->PanelText(panel) : QString();
}

void TfrmMain::SetDefMessage()
{
    TfrmObject* form = CurrentForm();
    if (!form)
        return;
    // The count is the object list's: while another window is in front it would describe a
    // window the user does not see.
    if (QMdiSubWindow* front = mdiMain->currentSubWindow(); front && front != form->SubWindow()) {
        SetStatusPanelText(2, QString());
        return;
    }
    const int n = form->ObjectCount();
    const int m = form->SelectedObjectCount();
    if (m == 0)
        SetStatusPanelText(2, QString::number(n) + QStringLiteral("個のオブジェクトがあります。"));
    else
        SetStatusPanelText(2, QString::number(n) + QStringLiteral("個中 ") + QString::number(m) +
                                  QStringLiteral("個のオブジェクトを選択中。"));
}

void TfrmMain::SetLoopMessage(int nowCount, int maxCount)
{
    static const QString esc = QStringLiteral(" [ESC]キーを押すと処理を中断");
    QString text;
    if (nowCount == 0 && maxCount == 0)
        text = esc;
    else if (maxCount <= 0)
        text = QString::number(nowCount) + QStringLiteral("件処理中...") + esc;
    else
        text = QString::number(nowCount) + QStringLiteral(" / ") + QString::number(maxCount) + esc;
    SetStatusPanelText(2, text);
    stsMain->repaint();
}

void TfrmMain::AddConnectionItem(const QString& text, IConnectionWindow* form)
{
    ApplyObjectListShortCuts(dynamic_cast<QWidget*>(form));
    {
        const QSignalBlocker block(FcmbDBName);
        FcmbDBName->addItem(text, QVariant::fromValue<IConnectionWindow*>(form));
        FcmbDBName->setCurrentIndex(FcmbDBName->count() - 1);
    }
    cmbDBNameChange();
}

void TfrmMain::RemoveConnectionItem(IConnectionWindow* form)
{
    {
        const QSignalBlocker block(FcmbDBName);
        for (int i = FcmbDBName->count() - 1; i >= 0; --i) {
            if (ConnectionOfItem(FcmbDBName, i) == form) {
                FcmbDBName->removeItem(i);
                if (FcmbDBName->count() == 0)
                    FcmbDBName->clear();
                else
                    FcmbDBName->setCurrentIndex(FcmbDBName->count() - 1);
                break;
            }
        }
    }
    cmbDBNameChange();
    FcmbDBName->update();
}

void TfrmMain::SelectConnectionItem(IConnectionWindow* form)
{
    const QSignalBlocker block(FcmbDBName);
    for (int i = 0; i < FcmbDBName->count(); ++i) {
        if (ConnectionOfItem(FcmbDBName, i) == form) {
            FcmbDBName->setCurrentIndex(i);
            // The change signal is blocked (the window is already in front): the colours
            // follow here.
            ShowConnectionColors(CurrentForm());
            return;
        }
    }
}

void TfrmMain::ConnectionActivated(IConnectionWindow* form)
{
    SelectConnectionItem(form);
    prcfObjectFrontShow(qobject_cast<TfrmObject*>(form->Widget()));
    SetDefMessage();
}

void TfrmMain::ConnectionLost(IConnectionWindow* form)
{
    if (form && form == CurrentForm())
        prcfObjectFrontShow(CurrentForm());
}

int TfrmMain::ConnectionItemCount() const
{
    return FcmbDBName->count();
}

QList<QPair<QString, IConnectionWindow*>> TfrmMain::ConnectionItems() const
{
    QList<QPair<QString, IConnectionWindow*>> items;
    for (int i = 0; i < FcmbDBName->count(); ++i)
        items.append({FcmbDBName->itemText(i), ConnectionOfItem(FcmbDBName, i)});
    return items;
}

void TfrmMain::cmbDBNameChange()
{
    const QSignalBlocker block(FcmbDBName);
    TfrmObject* form = CurrentForm();
    prcfObjectFrontShow(form);
    ShowConnectionColors(form);
    if (form && form->SubWindow()) {
        form->SubWindow()->show();
        mdiMain->setActiveSubWindow(form->SubWindow());
    }
}

void TfrmMain::ShowConnectionColors(TfrmObject* form)
{
    QPalette pal = FcmbDBName->palette();
    const auto colors = SessionColors(form ? form->MYSID() : 0);
    pal.setColor(QPalette::Button, colors.first);
    pal.setColor(QPalette::Base, colors.first);
    pal.setColor(QPalette::ButtonText, colors.second);
    pal.setColor(QPalette::Text, colors.second);
    FcmbDBName->setPalette(pal);
}

void TfrmMain::prcfObjectFrontShow(TfrmObject* c)
{
    // A connection whose session was lost can only be closed: nothing reconnects it.
    const bool lost = c && c->dbsMain().isLost();
    const bool n = FcmbDBName->count() >= 1 && !lost;
    const bool tidb = c && c->IsTiDB();
    const bool oci = c && c->IsOCICloud();
    const bool cloudLike = c && (c->IsTiDB() || c->IsOCICloud() || c->IsAurora() || c->IsRDS());
    const auto set = [this](QAction* a, bool on) {
        FRuleEnabled.insert(a->objectName(), on);
        a->setEnabled(on && !FUnavailable.contains(a));
    };
    // A new-object button is offered once the window of its type is part of the program.
    const auto opens = [](QAction* b) {
        return FindObjectWindowClass(ObjectWindowClassName(b->property("ImageIndex").toInt())) != nullptr;
    };
    for (QAction* a : {btnNewTable, btnNewIndex, btnNewView, btnNewConst, actDBCommit, actDBRollback,
                       actDBLogoff, actViewSQL, actViewScript, actViewTemplate, actViewComp, actViewField,
                       actToolDBTest})
        set(a, (n || (lost && a == actDBLogoff)) && (!a->objectName().startsWith(QLatin1String("btnNew")) || opens(a)));
    for (QAction* a : {btnNewProc, btnNewFunc, btnNewTrigger, actToolIndexAdviser})
        set(a, n && !tidb && (a == actToolIndexAdviser || opens(a)));
    for (QAction* a : {actViewSQLCatch, actViewSQLCRUD})
        set(a, n && !tidb && !oci);
    set(actToolCommandSetup, true);
    set(actToolReportSetup, true);
    const bool live = c && !lost;
    for (QAction* a : {actAdminUser, actAdminSession, actAdminLock, actAdminServer, actAdminDatabase,
                       actAdminExport, actAdminImport})
        set(a, live);
    for (QAction* a : {actAdminStorage, actAdminLoad})
        set(a, live && !cloudLike);
    for (QAction* a : {actAdminPerform, actAdminReplication})
        set(a, live && !tidb);
    set(actAdminResourceGroup, live && c->DBVer() >= 800 && !cloudLike);
}

// Every editor of every window takes the edited set; an editor frame's font-size box follows
// its editor (TvlMemo::EditorPropAssigned), so the frame that opened the dialog shows the size.
void TfrmMain::actToolEditorOptionExecute()
{
    if (TfrmEditorOption::ShowWindow(G_EditorProp))
        ApplyEditorOptionsToAll();
}

void TfrmMain::actViewTemplateExecute()
{
    QString word;
    if (auto* memo = qobject_cast<TvlMemo*>(QApplication::focusWidget()))
        word = memo->selectedText();
    else if (QWidget* f = QApplication::focusWidget())
        if (auto* memo = qobject_cast<TvlMemo*>(f->parentWidget()))
            word = memo->selectedText();
    CatchAndShow([&] { TfrmTemplate::ShowWindow(CurrentForm(), word); });
}

void TfrmMain::btnNewClick(QAction* sender)
{
    TfrmObject* form = CurrentForm();
    if (FcmbDBName->currentIndex() < 0 || !form)
        return;
    try {
        form->actNewExecute(sender);
    } catch (const std::exception&) {
    }
}

// The Edit menu's line-jump item holds Ctrl+J, the template's default key as well: the item
// wins, as menu items are looked up before actions, and hands the key to the template when no
// editor is active. Qt would fire neither of two actions with one key, so the template's key
// is kept (shown and saved) but no longer listened to while it is the item's.
void TfrmMain::ResolveJumpKey()
{
    actViewTemplate->setShortcutContext(actViewTemplate->shortcut() == mnuEditJump->shortcut()
                                            ? Qt::WidgetShortcut
                                            : Qt::WindowShortcut);
}

void TfrmMain::AddTaskTab(int formId, const QString& caption, const QString& hint, int image)
{
    if (!FClosing)
        FTaskBar->AddTab(formId, caption, hint, image >= 0 ? imgMain(image) : QIcon());
}

void TfrmMain::RemoveTaskTab(int formId)
{
    if (!FClosing)
        FTaskBar->RemoveTab(formId);
}

void TfrmMain::SelectTaskTab(int formId)
{
    if (!FClosing)
        FTaskBar->SelectForm(formId);
}

void TfrmMain::SetTaskTabCaption(int formId, const QString& caption)
{
    if (!FClosing)
        FTaskBar->SetTabTextFor(formId, caption);
}

void TfrmMain::SetTaskTabHint(int formId, const QString& hint)
{
    if (!FClosing)
        FTaskBar->SetTabHintFor(formId, hint);
}

void TfrmMain::SetTaskTabImage(int formId, int image)
{
    if (!FClosing)
        FTaskBar->SetTabIconFor(formId, imgMain(image));
}

void TfrmMain::RecolourTaskTab(int formId)
{
    const int i = FClosing ? -1 : FTaskBar->IndexOfForm(formId);
    if (i >= 0)
        FTaskBar->update(FTaskBar->tabRect(i));
}

bool TfrmMain::IsDispListChecked() const
{
    return mnuDispList->isChecked();
}

void TfrmMain::mnuDisplayClick()
{
    const bool any = FcmbDBName->count() >= 1;
    mnuDispList->setEnabled(any);
    mnuDispReport->setEnabled(any);
    mnuReload->setEnabled(any);
    mnuToolDB->setChecked(!pnlDB->isHidden());
    mnuToolEdit->setChecked(!pnlEdit->isHidden());
    mnuToolTool->setChecked(!pnlTool->isHidden());
    mnuToolTool2->setChecked(!pnlTool2->isHidden());
    mnuToolAdmin->setChecked(!pnlAdmin->isHidden());
    mnuToolNewObj->setChecked(!pnlNewObj->isHidden());
    mnuWorkSpace->setChecked(FWorkSpace);
    mnuTaskBar->setChecked(!pnlTaskBar->isHidden());
    mnuStsbar->setChecked(!stsMain->isHidden());
}

void TfrmMain::mnuToolClick(QToolBar* bar, bool checked)
{
    bar->setVisible(checked);
}

void TfrmMain::mnuStsbarClick(bool checked)
{
    stsMain->setVisible(checked);
}

void TfrmMain::mnuTaskBarClick(bool checked)
{
    pnlTaskBar->setVisible(checked);
}

void TfrmMain::mnuDispListClick()
{
    mnuDispList->setChecked(true);
    SetObjectListStyle(vsList);
}

void TfrmMain::mnuDispReportClick()
{
    mnuDispReport->setChecked(true);
    SetObjectListStyle(vsReport);
}

void TfrmMain::SetObjectListStyle(TViewStyle style)
{
    const QList<TfrmObject*> forms = ConnectionWindows();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it)
        (*it)->SetObjectListStyle(style);
}

void TfrmMain::mnuReloadClick()
{
    if (QMdiSubWindow* sub = mdiMain->activeSubWindow(); sub && sub->widget()) {
        QEvent e(WM_RELOAD);
        QCoreApplication::sendEvent(sub->widget(), &e);
    }
}

// Qt fires neither of two actions that listen to one key, so a window with a command of its own
// on the reload key (the SQL window runs on F5) keeps that key while it is the active one; the
// reload would only send it a message it has nothing to re-read for.
void TfrmMain::ResolveReloadKey()
{
    bool own = false;
    if (QMdiSubWindow* sub = mdiMain->activeSubWindow(); sub && sub->widget()) {
        for (const QAction* a : sub->widget()->actions())
            own = own || (!a->shortcut().isEmpty() && a->shortcut() == mnuReload->shortcut());
    }
    mnuReload->setShortcutContext(own ? Qt::WidgetShortcut : Qt::WindowShortcut);
}

void TfrmMain::actDBCommitExecute()
{
    TfrmObject* form = CurrentForm();
    if (!form)
        return;
    try {
        form->ExecuteSQL(QStringLiteral("COMMIT"));
        SetStatusPanelText(2, QStringLiteral("現行データベース [ ") + form->dbsMain().params().user +
                                  QStringLiteral(" @ ") + form->SID() +
                                  QStringLiteral(" ] のトランザクションを COMMIT しました。"));
    } catch (const db::DatabaseError& e) {
        ShowErrorMessage(e.message());
    }
}

void TfrmMain::actDBRollbackExecute()
{
    TfrmObject* form = CurrentForm();
    if (!form)
        return;
    try {
        form->ExecuteSQL(QStringLiteral("ROLLBACK"));
        SetStatusPanelText(2, QStringLiteral("現行データベース [ ") + form->dbsMain().params().user +
                                  QStringLiteral(" @ ") + form->SID() +
                                  QStringLiteral(" ] のトランザクションを ROLLBACK しました。"));
    } catch (const db::DatabaseError& e) {
        ShowErrorMessage(e.message());
    }
}

void TfrmMain::actDBLogoffExecute()
{
    TfrmObject* form = CurrentForm();
    if (G_PerformAutoSave && !G_PerformAutoSave(form))
        return;
    if (!form || !form->SubWindow())
        return;
    try {
        form->SubWindow()->show();
        mdiMain->setActiveSubWindow(form->SubWindow());
        form->SubWindow()->close();
    } catch (const std::exception&) {
    }
}

void TfrmMain::pagTaskBarChange(int index)
{
    if (index < 0)
        return;
    const int formId = FTaskBar->FormIdAt(index);
    // Every button's press reaches here, the right button's too, which opens the tab's menu:
    // the window active before it is the one that gets the focus back when 閉じる closes
    // the window of the tab.
    FActiveBeforeTab = mdiMain->activeSubWindow();
    const auto list = mdiMain->subWindowList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->widget() && FormIdOf((*it)->widget()) == formId) {
            (*it)->show();
            if ((*it)->isMinimized())
                (*it)->showNormal();
            mdiMain->setActiveSubWindow(*it);
            return;
        }
    }
}

void TfrmMain::mnuCloseWindowClick()
{
    // The tab under the mouse, else the active window (which the tab's press made active).
    QMdiSubWindow* target = mdiMain->activeSubWindow();
    if (const int formId = FTaskBar->MouseOverFormId(); formId != 0) {
        target = nullptr;
        for (QMdiSubWindow* sub : mdiMain->subWindowList())
            if (sub->widget() && FormIdOf(sub->widget()) == formId)
                target = sub;
    }
    if (!target)
        return;
    // The window the user was in before pressing the tab gets the focus back, not the next one
    // of the area's order, once the closed window is gone (a window may finish closing later;
    // a refused close keeps it in front).
    const QPointer<QMdiSubWindow> before = FActiveBeforeTab;
    const auto giveBack = [this, before] {
        if (before && before->isVisible() && !FClosing) {
            mdiMain->setActiveSubWindow(before);
            if (QWidget* w = before->widget()) {
                QWidget* control = w->focusWidget() ? w->focusWidget() : w->nextInFocusChain();
                if (control && w->isAncestorOf(control))
                    control->setFocus(Qt::OtherFocusReason);
                else
                    w->setFocus(Qt::OtherFocusReason);
            }
        }
        if (QMdiSubWindow* active = mdiMain->activeSubWindow(); active && active->widget())
            FTaskBar->SelectForm(FormIdOf(active->widget()));
    };
    const QPointer<QMdiSubWindow> closed = target;
    if (before && before != target)
        connect(target, &QObject::destroyed, this, giveBack);
    target->close();
    if (closed && !closed->isVisible() && before != closed)
        giveBack();
    else if (QMdiSubWindow* active = mdiMain->activeSubWindow(); active && active->widget())
        FTaskBar->SelectForm(FormIdOf(active->widget()));
}
