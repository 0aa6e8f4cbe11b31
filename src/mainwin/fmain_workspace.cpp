/*
 * Runs the workspace pane: a list of registered objects beside the MDI area, from which they are
 * opened, executed, renamed or deleted. The saved entries live in G_WorkSpace; ShowWorkSpace
 * copies those of open connections into lstWorkSpace, and edits go back through FindWorkSpaceEntry
 * and SaveWorkspace. A tree list and an icon view share one model and one selection, so the
 * commands work the same in either. FWorkSpaceAlign, FWorkSpaceStyle and FWorkSpace hold side,
 * look and visibility, and FWorkSpaceExtent the pane's thickness. Keys and drops reach
 * WorkSpaceEvent through an event filter that BuildWorkSpaceUi installs.
 */
#include "mainwin/fmain.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/workspace.h"
#include "core/workspacedrag.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QActionGroup>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>

#include <algorithm>
#include <functional>
#include <tuple>

// Item data of a workspace row (column 0): the object type, and the title as last saved (an
// edit has already changed the text when the list reports it).
static constexpr int C_ROLE_IMAGE = Qt::UserRole + 1;
static constexpr int C_ROLE_TITLE = Qt::UserRole + 2;

// The list's columns: the title, then the entry's object name, schema, connection, parent.
enum { C_COL_TITLE, C_COL_NAME, C_COL_SCHEMA, C_COL_CONNECT, C_COL_PARENT };

namespace {

// An event filter made from a function, so that the two list views can be watched without deriving
// from them. The function's result is the filter's: true ends the event there, false lets the
// watched widget have it. The parent owns the object; it sees nothing until installEventFilter is
// called with it. It declares no signals or slots, so it needs no Q_OBJECT.
class TEventHook : public QObject {
public:
    TEventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(parent), FHandler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return FHandler(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> FHandler;
};

}  // namespace

// Sides are numbered 1 top, 2 bottom, 3 left, 4 right. For the first two the pane's thickness is a
// height, for the others a width. Callers check the range first: 0 or 5 would count as left or
// right here.
static bool IsTopOrBottom(int Align)
{
    return Align == 1 || Align == 2;
}

// Turns a row back into an entry. The title comes from the stored role, not the visible text. The
// fields are filled by position, and schema comes before object name here while the columns have
// them the other way round.
static TvlWorkSpace ItemEntry(const QTreeWidgetItem* Item)
{
    return {Item->data(0, C_ROLE_IMAGE).toInt(), Item->data(0, C_ROLE_TITLE).toString(), Item->text(C_COL_SCHEMA),
            Item->text(C_COL_NAME), Item->text(C_COL_CONNECT), Item->text(C_COL_PARENT)};
}

// Builds the splitter with the MDI area and the pane, the pane's two views, the event hook and the
// context menu, and returns the splitter for the caller's layout. mdiMain must exist already.
// Style and side are applied at the end, when the widgets they act on are there; visibility is
// left to ApplyWorkSpaceLayout.
QWidget* TfrmMain::BuildWorkSpaceUi(QWidget* parent)
{
    VL_NAMED(splWorkSpace, new QSplitter(Qt::Vertical, parent));
    splWorkSpace->setHandleWidth(3);
    splWorkSpace->setChildrenCollapsible(false);
    splWorkSpace->addWidget(mdiMain);
    VL_NAMED(pnlWorkSpace, new QStackedWidget(splWorkSpace));
    // An explicit minimum replaces the one the pages would ask for, so the pane can be made as
    // thin as the one pixel that ApplyWorkSpaceLayout allows.
    pnlWorkSpace->setMinimumSize(1, 1);
    splWorkSpace->addWidget(pnlWorkSpace);

    VL_NAMED(lstWorkSpace, new TvlListView(pnlWorkSpace));
    // The list's columns have set widths, so measuring its captions in the bold face only cost
    // start-up time (opening that face).
    lstWorkSpace->MeasureHeaderAsPainted();
    lstWorkSpace->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("オブジェクト名"),
                                   QStringLiteral("データベース"), QStringLiteral("接続情報"),
                                   QStringLiteral("親オブジェクト")});
    lstWorkSpace->setColumnWidth(C_COL_TITLE, 200);
    for (int c : {C_COL_NAME, C_COL_SCHEMA, C_COL_CONNECT})
        lstWorkSpace->setColumnWidth(c, 160);
    // Hidden but filled: ItemEntry reads the parent name from this column, and OpenWorkSpaceItems
    // needs it for indexes and constraints.
    lstWorkSpace->setColumnHidden(C_COL_PARENT, true);
    VL_NAMED(lstWorkSpaceIcons, new QListView(pnlWorkSpace));
    // The icon view shows the tree list's own model, so rows are kept in one place. The selection
    // model must follow setModel, which installs a fresh one; sharing it is what lets
    // SelectedWorkSpaceItems ask lstWorkSpace even while the icons are on show.
    lstWorkSpaceIcons->setModel(lstWorkSpace->model());
    lstWorkSpaceIcons->setSelectionModel(lstWorkSpace->selectionModel());
    pnlWorkSpace->addWidget(lstWorkSpace);
    pnlWorkSpace->addWidget(lstWorkSpaceIcons);

    auto* hook = new TEventHook(this, [this](QObject* w, QEvent* e) { return WorkSpaceEvent(w, e); });
    hook->setObjectName(QStringLiteral("WorkSpaceHook"));
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lstWorkSpace),
                                    static_cast<QAbstractItemView*>(lstWorkSpaceIcons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Clicks and keys do not start an edit; the rename command calls edit() itself. A double
        // click is thus free to open the object.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A drag source (the SQL builder takes tables and views from here) that only ever copies;
        // drops are the hook's.
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->setDefaultDropAction(Qt::CopyAction);
        view->viewport()->setAcceptDrops(true);
        view->setToolTip(QStringLiteral("頻繁に利用するオブジェクトを登録する事で、すばやくオブジェクト情報を参照できます。"));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            // Enabled states and ticks depend on the selection, so they are set just before the
            // menu appears.
            popWorkSpacePopup();
            popWorkSpace->popup(view->viewport()->mapToGlobal(pos));
        });
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this] { CatchAndShow([this] { OpenWorkSpaceItems(G_Option.OpenMode); }); });
        // Both objects are needed: key presses go to the view, while drag and drop events are
        // delivered to its viewport.
        view->installEventFilter(hook);
        view->viewport()->installEventFilter(hook);
    }
    // Lets a drop target ask what is being dragged. False means that the source is not one of
    // these two views. True means that it is, even if no table or view is selected, and Tables may
    // be null when only that answer is wanted. The pairs are schema, then name, in row order. The
    // QPointer is there because the global function can outlive the window.
    G_WorkSpaceDragTables = [main = QPointer<TfrmMain>(this)](const QObject* Source, QList<QPair<QString, QString>>* Tables) {
        if (!main || !Source || (Source != main->lstWorkSpace && Source != main->lstWorkSpaceIcons))
            return false;
        for (int i = 0, n = main->lstWorkSpace->topLevelItemCount(); Tables && i < n; ++i) {
            const QTreeWidgetItem* item = main->lstWorkSpace->topLevelItem(i);
            const int type = item->data(0, C_ROLE_IMAGE).toInt();
            if (item->isSelected() && (type == otTable || type == otView))
                Tables->append({item->text(C_COL_SCHEMA), item->text(C_COL_NAME)});
        }
        return true;
    };
    // itemChanged reports changes of icon, role and text alike, so code that fills or corrects
    // rows has to block lstWorkSpace's signals.
    connect(lstWorkSpace, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        CatchAndShow([&] { lstWorkSpaceEdited(item, column); });
    });
    // Remembers what the user dragged, one value per orientation: index 0 is the height used at
    // top and bottom, index 1 the width used at left and right. Going from top to left and back
    // therefore brings the old height back.
    connect(splWorkSpace, &QSplitter::splitterMoved, this, [this] {
        const bool vertical = splWorkSpace->orientation() == Qt::Vertical;
        FWorkSpaceExtent[vertical ? 0 : 1] = vertical ? pnlWorkSpace->height() : pnlWorkSpace->width();
    });

    VL_NAMED(popWorkSpace, new QMenu(this));
    // member is a reference, so the action lands in the window's own field; handler is copied into
    // the connection, which outlives this call.
    const auto item = [this](QAction*& member, const char* name, const QString& caption,
                             std::function<void()> handler) {
        member = NewAction(this, name, caption);
        popWorkSpace->addAction(member);
        connect(member, &QAction::triggered, this, [handler] { CatchAndShow(handler); });
    };
    item(mnuWorkSpaceOpenDefine, "mnuWorkSpaceOpenDefine", QStringLiteral("定義情報を開く(&O)"),
         [this] { OpenWorkSpaceItems(omDefine); });
    item(mnuWorkSpaceOpenSource, "mnuWorkSpaceOpenSource", QStringLiteral("ソースを開く(&S)"),
         [this] { OpenWorkSpaceItems(omSource); });
    item(mnuWorkSpaceOpenData, "mnuWorkSpaceOpenData", QStringLiteral("データを開く(&T)"),
         [this] { OpenWorkSpaceItems(omData); });
    item(mnuWorkSpaceOpenDataTop, "mnuWorkSpaceOpenDataTop", QStringLiteral("データを開く(件数指定)(&M)"),
         [this] { mnuWorkSpaceOpenDataTopClick(); });
    item(mnuWorkSpaceExec, "mnuWorkSpaceExec", QStringLiteral("実行(&E)"), [this] { mnuWorkSpaceExecClick(); });
    item(mnuWorkSpaceRename, "mnuWorkSpaceRename", QStringLiteral("名前の変更(&R)"),
         [this] { mnuWorkSpaceRenameClick(); });
    popWorkSpace->addSeparator();
    item(mnuWorkSpaceDelete, "mnuWorkSpaceDelete", QStringLiteral("ワークスペースからオブジェクトを削除する(&D)"),
         [this] { mnuWorkSpaceDeleteClick(); });
    popWorkSpace->addSeparator();

    VL_NAMED(mnuWorkSpaceAlign, popWorkSpace->addMenu(QStringLiteral("表示位置(&A)")));
    auto* sides = new QActionGroup(this);
    // Counts along with the table below, so its order defines the side numbers: top 1 to right 4.
    // ArrangeWorkSpace and popWorkSpacePopup rely on the same order. The handler copies the number
    // of its pass.
    int align = 1;
    for (auto [member, name, caption] : {std::tuple{&mnuWorkSpaceTop, "mnuWorkSpaceTop", QStringLiteral("上(&T)")},
                                         std::tuple{&mnuWorkSpaceBottom, "mnuWorkSpaceBottom", QStringLiteral("下(&B)")},
                                         std::tuple{&mnuWorkSpaceLeft, "mnuWorkSpaceLeft", QStringLiteral("左(&L)")},
                                         std::tuple{&mnuWorkSpaceRight, "mnuWorkSpaceRight", QStringLiteral("右(&R)")}}) {
        QAction* a = *member = NewAction(this, name, caption);
        a->setCheckable(true);
        sides->addAction(a);
        mnuWorkSpaceAlign->addAction(a);
        connect(a, &QAction::triggered, this, [this, side = align] { CatchAndShow([this, side] { DockWorkSpace(side); }); });
        ++align;
    }
    // The style numbers are 0 icons, 1 small icons, 2 list and 3 details, and the menu's order
    // differs from them. Go by number and caption: mnuWorkSpaceReport stands for style 2 and
    // mnuWorkSpaceList for style 3.
    auto* styles = new QActionGroup(this);
    for (auto [member, name, caption, style] :
         {std::tuple{&mnuWorkSpaceSmallIcon, "mnuWorkSpaceSmallIcon", QStringLiteral("表示 - 小アイコン(&U)"), 1},
          std::tuple{&mnuWorkSpaceIcon, "mnuWorkSpaceIcon", QStringLiteral("表示 - アイコン(&I)"), 0},
          std::tuple{&mnuWorkSpaceReport, "mnuWorkSpaceReport", QStringLiteral("表示 - 一覧(&L)"), 2},
          std::tuple{&mnuWorkSpaceList, "mnuWorkSpaceList", QStringLiteral("表示 - 詳細(&V)"), 3}}) {
        QAction* a = *member = NewAction(this, name, caption);
        a->setCheckable(true);
        styles->addAction(a);
        popWorkSpace->addAction(a);
        // The init-capture makes a copy of the number; a structured binding cannot be captured by
        // its bare name in C++17.
        connect(a, &QAction::triggered, this, [this, style = style] { SetWorkSpaceStyle(style); });
    }
    popWorkSpace->addSeparator();
    VL_ACTION(this, mnuWorkSpaceHide, QStringLiteral("ワークスペースを非表示にする(&H)"));
    popWorkSpace->addAction(mnuWorkSpaceHide);
    connect(mnuWorkSpaceHide, &QAction::triggered, this, [this] { SetWorkSpaceVisible(false); });

    SetWorkSpaceStyle(FWorkSpaceStyle);
    ArrangeWorkSpace(FWorkSpaceAlign);
    return splWorkSpace;
}

// Puts the layout fields into effect: style, thickness, side, then visibility. DockWorkSpace at
// the end refills the list if child windows are open; it does nothing for a hidden pane, so it
// comes after SetWorkSpaceVisible.
void TfrmMain::ApplyWorkSpaceLayout()
{
    SetWorkSpaceStyle(FWorkSpaceStyle);
    if (FWorkSpaceAlign >= 1 && FWorkSpaceAlign <= 4) {
        const bool vertical = IsTopOrBottom(FWorkSpaceAlign);
        // The window's height includes the menu bar, which the pane cannot use. isHidden is asked
        // rather than isVisible because the latter is also false while the window itself has not
        // been shown.
        const int menu = menuWidget() && !menuWidget()->isHidden() ? menuWidget()->height() : 0;
        const int client = vertical ? height() - menu : width();
        // Limits the size to between 1 and half the client area. Example: height 900 and a menu of
        // 22 leave 878, so 600 becomes 439, 150 stays, and 0 or less becomes 1. This must precede
        // ArrangeWorkSpace, which reads the extent.
        FWorkSpaceExtent[vertical ? 0 : 1] = std::max(1, std::min(client / 2, std::max(FWorkSpaceSize, 1)));
        ArrangeWorkSpace(FWorkSpaceAlign);
    }
    SetWorkSpaceVisible(FWorkSpace);
    if (FWorkSpace)
        DockWorkSpace(FWorkSpaceAlign);
}

// The reverse of ApplyWorkSpaceLayout: copies the thickness for the present side into
// FWorkSpaceSize. With a side outside 1 to 4 the old size stays.
void TfrmMain::ReadWorkSpaceLayout()
{
    if (FWorkSpaceAlign >= 1 && FWorkSpaceAlign <= 4)
        FWorkSpaceSize = FWorkSpaceExtent[IsTopOrBottom(FWorkSpaceAlign) ? 0 : 1];
}

// Moves the pane to a side and shares out the room. It neither changes FWorkSpaceAlign nor checks
// visibility, so it also prepares a hidden pane. A side outside 1 to 4 is ignored.
void TfrmMain::ArrangeWorkSpace(int Align)
{
    if (Align < 1 || Align > 4)
        return;
    const bool vertical = IsTopOrBottom(Align);
    splWorkSpace->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    // insertWidget moves a widget that is already in the splitter. Top and left put the pane
    // first, bottom and right put it second; the indexes below are therefore read after this line.
    splWorkSpace->insertWidget(Align == 1 || Align == 3 ? 0 : 1, pnlWorkSpace);
    const int list = splWorkSpace->indexOf(pnlWorkSpace);
    const int area = splWorkSpace->indexOf(mdiMain);
    // Stretch 0 against 1: when the window is resized, the MDI area takes up the change and the
    // pane keeps its thickness.
    splWorkSpace->setStretchFactor(list, 0);
    splWorkSpace->setStretchFactor(area, 1);
    const int extent = FWorkSpaceExtent[vertical ? 0 : 1];
    const int total = vertical ? splWorkSpace->height() : splWorkSpace->width();
    QList<int> sizes{0, 0};
    sizes[list] = extent;
    // Example: height 800, extent 150 and handle 3 leave 647 for the MDI area. Before the first
    // layout the total can be smaller than the extent, and the floor of 1 keeps the size from
    // going negative.
    sizes[area] = std::max(1, total - extent - splWorkSpace->handleWidth());
    splWorkSpace->setSizes(sizes);
}

// Takes a side chosen by the user or restored. While the pane is hidden the call is dropped, and
// FWorkSpaceAlign keeps its value. The list is refilled only if a child window is open.
void TfrmMain::DockWorkSpace(int Align)
{
    if (!FWorkSpace || Align < 1 || Align > 4)
        return;
    FWorkSpaceAlign = Align;
    ArrangeWorkSpace(Align);
    if (!mdiMain->subWindowList().isEmpty())
        ShowWorkSpace(nullptr);
}

// Limits the style to 0 to 3, so 7 becomes 3 and -2 becomes 0; popWorkSpacePopup uses the result
// as a list index without a check of its own. Style 3 shows the tree with its columns, the others
// set up the icon view.
void TfrmMain::SetWorkSpaceStyle(int Style)
{
    FWorkSpaceStyle = std::clamp(Style, 0, 3);
    if (FWorkSpaceStyle == 3) {
        pnlWorkSpace->setCurrentWidget(lstWorkSpace);
        return;
    }
    QListView* view = lstWorkSpaceIcons;
    view->setViewMode(FWorkSpaceStyle == 0 ? QListView::IconMode : QListView::ListMode);
    view->setIconSize(FWorkSpaceStyle == 0 ? QSize(32, 32) : QSize(16, 16));
    // Icons and small icons fill rows from the left; the list style fills columns.
    view->setFlow(FWorkSpaceStyle == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    view->setWrapping(true);
    view->setWordWrap(FWorkSpaceStyle == 0);
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    pnlWorkSpace->setCurrentWidget(view);
}

// setChecked does not emit triggered, so ticking the item here does not come back through
// mnuWorkSpaceClick. The null test allows a call before BuildMenus has made the item.
void TfrmMain::SetWorkSpaceVisible(bool Visible)
{
    FWorkSpace = Visible;
    pnlWorkSpace->setVisible(Visible);
    if (mnuWorkSpace)
        mnuWorkSpace->setChecked(Visible);
}

void TfrmMain::mnuWorkSpaceClick()
{
    // A checkable action flips itself before triggered is sent, so isChecked is already the state
    // the user wants.
    SetWorkSpaceVisible(mnuWorkSpace->isChecked());
    if (FWorkSpace)
        CatchAndShow([this] { DockWorkSpace(FWorkSpaceAlign); });
}

// Fills the list anew with the entries whose connection has an open window. Closing names a window
// to leave out though it is still among ConnectionWindows; null leaves out none. Without a
// registry the list stays as it is.
void TfrmMain::ShowWorkSpace(IConnectionWindow* Closing)
{
    if (!G_Registry)
        return;
    QSet<QString> open;
    for (TfrmObject* form : ConnectionWindows())
        if (static_cast<IConnectionWindow*>(form) != Closing)
            open.insert(form->DisplayName());
    // Rows are in the list from their creation, so setIcon would already emit itemChanged, with
    // the title role still empty, and lstWorkSpaceEdited would take the row for a renamed one. The
    // blocker silences the list widget, not its model, so both views still follow.
    const QSignalBlocker block(lstWorkSpace);
    lstWorkSpace->setUpdatesEnabled(false);
    lstWorkSpace->clear();
    LoadWorkspace();
    for (const TvlWorkSpace& entry : G_WorkSpace) {
        // Entries of other connections are skipped in the display but stay in G_WorkSpace, so a
        // later save does not lose them.
        if (!open.contains(entry.Connect))
            continue;
        auto* item = new QTreeWidgetItem(lstWorkSpace, {entry.Title, entry.ObjectName, entry.Schema, entry.Connect,
                                                        entry.ParentName});
        item->setIcon(0, imgMain(entry.ObjectType));
        item->setData(0, C_ROLE_IMAGE, entry.ObjectType);
        item->setData(0, C_ROLE_TITLE, entry.Title);
        // Rename depends on this flag: edit() opens no editor on an item that is not editable.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    lstWorkSpace->SortItems();
    lstWorkSpace->setUpdatesEnabled(true);
}

// Walks the rows rather than using selectedItems(), so the result is in display order, whatever
// order the rows were selected in.
QList<QTreeWidgetItem*> TfrmMain::SelectedWorkSpaceItems() const
{
    QList<QTreeWidgetItem*> items;
    for (int i = 0, n = lstWorkSpace->topLevelItemCount(); i < n; ++i)
        if (lstWorkSpace->topLevelItem(i)->isSelected())
            items.append(lstWorkSpace->topLevelItem(i));
    return items;
}

// The entries are read before the first window opens: nothing a window does may pull the rows
// from under the loop.
static QList<TvlWorkSpace> Entries(const QList<QTreeWidgetItem*>& Items)
{
    QList<TvlWorkSpace> entries;
    for (const QTreeWidgetItem* item : Items)
        entries.append(ItemEntry(item));
    return entries;
}

// Opens the selected entries in turn; one whose connection window is gone is skipped and the rest
// still open. The 0 stands where mnuWorkSpaceOpenDataTopClick passes a record count.
void TfrmMain::OpenWorkSpaceItems(TOpenMode Mode)
{
    for (const TvlWorkSpace& entry : Entries(SelectedWorkSpaceItems())) {
        TfrmObject* form = GetDBForm(entry.Connect);
        if (!form)
            continue;
        // The parent's name is passed on for indexes and constraints; the other types get an empty
        // one.
        const bool parent = entry.ObjectType == otIndex || entry.ObjectType == otConstraint;
        form->OpenObject(entry.ObjectType, entry.Schema, entry.ObjectName, Mode, true, 0,
                         parent ? entry.ParentName : QString());
    }
}

void TfrmMain::mnuWorkSpaceOpenDataTopClick()
{
    for (const TvlWorkSpace& entry : Entries(SelectedWorkSpaceItems())) {
        TfrmObject* form = GetDBForm(entry.Connect);
        if (!form)
            continue;
        // The default is read again for each entry. If it is 100 and the user enters 50 with the
        // box ticked, the next question starts at 50.
        QString value = QString::number(G_Option.DefTopRecord);
        bool makeDefault = false;
        // Cancelling ends the whole run, not just this entry; windows opened before it stay open.
        if (!InputDialog(C_APP_TITLE, QStringLiteral("レコード件数"), value,
                         {{QStringLiteral("既定値にする"), &makeDefault}}, true, false))
            return;
        // An empty field gives 0, and so does text that is no number. That 0 is passed to
        // OpenObject but not kept as the default.
        const int top = value.isEmpty() ? 0 : value.toInt();
        if (makeDefault && top > 0)
            G_Option.DefTopRecord = top;
        form->OpenObject(entry.ObjectType, entry.Schema, entry.ObjectName, omData, true, top, QString());
    }
}

// Opens the execution window for the selected procedures and functions and passes over other
// types, so a mixed selection is fine. The window class is looked up by name; if it is not
// registered, nothing happens.
void TfrmMain::mnuWorkSpaceExecClick()
{
    const TObjectWindowClass* exec = FindObjectWindowClass(QStringLiteral("TfrmExecProc"));
    if (!exec || !exec->Create)
        return;
    for (const TvlWorkSpace& entry : Entries(SelectedWorkSpaceItems())) {
        TfrmObject* form = GetDBForm(entry.Connect);
        if (!form || (entry.ObjectType != otProcedure && entry.ObjectType != otFunction))
            continue;
        TObjectWindowArgs args;
        args.ObjectType = entry.ObjectType;
        args.Database = entry.Schema;
        args.ObjectName = entry.ObjectName;
        try {
            exec->Create(*form, args);
        } catch (const std::exception& e) {
            // The routine's window was open already and has come forward.
            if (!IsWindowAbort(e))
                throw;
        }
    }
}

void TfrmMain::mnuWorkSpaceRenameClick()
{
    // The current row can lie outside the selection, for instance after Ctrl+click has deselected
    // it. It is used only if selected; otherwise the first selected row is, and value(0) gives
    // null for an empty selection.
    const QList<QTreeWidgetItem*> selected = SelectedWorkSpaceItems();
    QTreeWidgetItem* item = lstWorkSpace->currentItem() && lstWorkSpace->currentItem()->isSelected()
        ? lstWorkSpace->currentItem()
        : selected.value(0);
    if (!item)
        return;
    // The editor has to open in the page on show. The index from lstWorkSpace is valid there too,
    // because both views use the same model.
    auto* view = static_cast<QAbstractItemView*>(pnlWorkSpace->currentWidget());
    view->edit(lstWorkSpace->indexFromItem(item, C_COL_TITLE));
}

// Stores a renamed title. A change counts if it is in the title column and the text differs from
// the title role; setting that role to the new text marks the row as done. The list is not sorted
// again here.
void TfrmMain::lstWorkSpaceEdited(QTreeWidgetItem* item, int column)
{
    if (column != C_COL_TITLE)
        return;
    const QString text = item->text(C_COL_TITLE);
    if (text == item->data(0, C_ROLE_TITLE).toString())
        return;
    {
        // setData would emit itemChanged and bring this method in again from within itself. The
        // block's braces end the silence right after the one write.
        const QSignalBlocker block(lstWorkSpace);
        item->setData(0, C_ROLE_TITLE, text);
    }
    // The role was just updated, so the entry searched for already carries the new title. With no
    // match the row keeps its new text but nothing is saved.
    const int i = FindWorkSpaceEntry(ItemEntry(item));
    if (i < 0)
        return;
    G_WorkSpace[size_t(i)].Title = text;
    SaveWorkspace();
}

// Removes the selected entries from G_WorkSpace, saves and rebuilds the list. The rows are copied
// to entries first and are not touched in the loop. There is no question before deleting, and the
// Delete key comes here as well.
void TfrmMain::mnuWorkSpaceDeleteClick()
{
    const QList<TvlWorkSpace> entries = Entries(SelectedWorkSpaceItems());
    if (entries.isEmpty())
        return;
    for (const TvlWorkSpace& entry : entries) {
        // The position is looked up afresh each time because an erase moves the later entries:
        // with 2 and 5 selected, the second is at 4 once the first is gone.
        const int i = FindWorkSpaceEntry(entry);
        if (i >= 0)
            G_WorkSpace.erase(G_WorkSpace.begin() + i);
    }
    // Saving comes first because ShowWorkSpace calls LoadWorkspace before it reads G_WorkSpace.
    SaveWorkspace();
    ShowWorkSpace(nullptr);
}

// Sets the menu to the selection and the present layout. The first selected row decides for the
// whole selection, so with a table above a procedure the data commands are enabled and execution
// is not.
void TfrmMain::popWorkSpacePopup()
{
    const QTreeWidgetItem* first = SelectedWorkSpaceItems().value(0);
    // With no selection the type is -1, which matches none of the types tested below, and the test
    // on first keeps it from reaching ObjectWindowClassName.
    const int type = first ? first->data(0, C_ROLE_IMAGE).toInt() : -1;
    // An open command is offered once the window of the entry's type is part of the program.
    const bool opens = first && FindObjectWindowClass(ObjectWindowClassName(type));
    mnuWorkSpaceOpenDefine->setEnabled(opens);
    mnuWorkSpaceOpenSource->setEnabled(opens);
    mnuWorkSpaceOpenData->setEnabled(opens && (type == otTable || type == otView));
    mnuWorkSpaceOpenDataTop->setEnabled(opens && (type == otTable || type == otView));
    mnuWorkSpaceExec->setEnabled((type == otProcedure || type == otFunction) &&
                                 FindObjectWindowClass(QStringLiteral("TfrmExecProc")));
    mnuWorkSpaceRename->setEnabled(first);
    mnuWorkSpaceDelete->setEnabled(first);
    mnuWorkSpaceAlign->setEnabled(FWorkSpace);
    const QList<QAction*> sides{mnuWorkSpaceTop, mnuWorkSpaceBottom, mnuWorkSpaceLeft, mnuWorkSpaceRight};
    // List index 0 to 3 stands for side 1 to 4, hence the + 1.
    for (int i = 0; i < sides.size(); ++i)
        sides[i]->setChecked(FWorkSpaceAlign == i + 1);
    // Here the order is that of the style numbers, icons before small icons, unlike the order in
    // the menu.
    const QList<QAction*> styles{mnuWorkSpaceIcon, mnuWorkSpaceSmallIcon, mnuWorkSpaceReport, mnuWorkSpaceList};
    styles[FWorkSpaceStyle]->setChecked(true);
}

// The connection window whose object list Source is, the last opened first.
static TfrmObject* DragSourceForm(const QList<TfrmObject*>& Forms, const QObject* Source)
{
    // Qt gives a null source for a drag that began in another program; such a drag belongs to no
    // connection window.
    if (!Source)
        return nullptr;
    for (auto it = Forms.crbegin(); it != Forms.crend(); ++it)
        if ((*it)->findChild<QObject*>(QStringLiteral("lstObject")) == Source)
            return *it;
    return nullptr;
}

bool TfrmMain::lstWorkSpaceDragOver(QObject* Source) const
{
    return DragSourceForm(ConnectionWindows(), Source) != nullptr;
}

void TfrmMain::lstWorkSpaceDragDrop(QObject* Source)
{
    // The dropped data is not read: the source window's own command for adding to the workspace is
    // run instead, so a drop and that command do the same.
    if (TfrmObject* form = DragSourceForm(ConnectionWindows(), Source))
        form->actAddWorkSpaceExecute();
}

// Handles events for both views and their viewports. True means that the view does not see the
// event; this holds for refused drags too, so that its own drop handling cannot accept what was
// ignored here.
bool TfrmMain::WorkSpaceEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast fits DragEnter as well, since QDragEnterEvent derives from QDragMoveEvent.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (lstWorkSpaceDragOver(e->source())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // The source is checked again at the drop instead of relying on the answer given while
        // dragging.
        if (!lstWorkSpaceDragOver(e->source())) {
            e->ignore();
            return true;
        }
        // A copy: a move would make the object list take its rows away.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        CatchAndShow([this, e] { lstWorkSpaceDragDrop(e->source()); });
        return true;
    }
    case QEvent::KeyPress: {
        // A caption being edited has the key in its editor, which is not watched here.
        if (watched != lstWorkSpace && watched != lstWorkSpaceIcons)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. Both open the selection
        // in the same mode as a double click.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CatchAndShow([this] { OpenWorkSpaceItems(G_Option.OpenMode); });
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            CatchAndShow([this] { mnuWorkSpaceDeleteClick(); });
            return true;
        }
        // Other keys, such as the arrows, go on to the view, which needs them to move the
        // selection.
        return false;
    }
    default:
        return false;
    }
}
