#include "admin/fgrant.h"

#include "admin/fuser.h"
#include "connections/fobject.h"
#include "connections/objectcommands.h"
#include "core/granthook.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "editors/common/catalogrows.h"
#include "editors/common/objectwindow.h"
#include "ui/connectioncombo.h"
#include "ui/vlchklst.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>


namespace {

enum { colUser, colHost, colType };
enum { colGrantee, colGrantHost, colPrivilege, colGrantable, colObject, colTypeName };
enum { roleImage = Qt::UserRole + 1, roleObjectType, roleSchema, roleName };

constexpr int imgAccount = 3;
constexpr int imgOwnAccount = 4;

// The Delete key and the right click of the grant list.
class TGrantListKeys : public QObject {
public:
    TGrantListKeys(QObject* Parent, QAction* Revoke, QMenu* Menu) : QObject(Parent), FRevoke(Revoke), FMenu(Menu) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete
            && static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier) {
            FRevoke->trigger();
            return true;
        }
        if (Event->type() == QEvent::ContextMenu) {
            FMenu->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QAction* FRevoke;
    QMenu* FMenu;
};

QLabel* HeaderPanel(const char* Name, const QString& Caption)
{
    auto* label = Named(new QLabel(Caption), Name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setMinimumHeight(22);
    return label;
}

// Header above Body, in one widget.
QWidget* UnderHeader(QLabel* Header, QWidget* Body)
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Header);
    layout->addWidget(Body, 1);
    return panel;
}

TvlListView* NewReportList(QAbstractItemView::SelectionMode Mode)
{
    auto* list = new TvlListView;
    list->setRootIsDecorated(false);
    list->setSelectionMode(Mode);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

}  // namespace

void TfrmGrant::Register()
{
    G_OpenGrantWindow = [](IConnectionWindow* Owner) {
        auto* owner = dynamic_cast<TfrmObject*>(Owner);
        if (!owner)
            return;
        try {
            Create(*owner);
        } catch (const EAbort&) {
        }
    };
}

QString TfrmGrant::CaptionFor(const TfrmObject& AOwner)
{
    return QStringLiteral("権限付与 - ") + AOwner.DisplayName();
}

TfrmGrant* TfrmGrant::Create(TfrmObject& AOwner)
{
    if (ShowOpenObjectWindow(staticMetaObject, CaptionFor(AOwner)) || AOwner.IsTiDB())
        throw EAbort();
    auto* form = new TfrmGrant(AOwner);
    try {
        form->LoadUsers();
    } catch (...) {
        delete form;
        throw;
    }
    form->UpdateActions();
    QMdiSubWindow* sub = MainWindow() ? MainWindow()->AddWindow(form) : nullptr;
    if (!sub) {
        form->show();
        CatchAndShow([form] { form->FormActivate(); });
        return form;
    }
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (QMdiArea* area = sub->mdiArea())
        connect(area, &QMdiArea::subWindowActivated, form, &TfrmGrant::subWindowActivated);
    sub->show();
    if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub)
        area->setActiveSubWindow(sub);
    // An area that could not activate it (no active main window) still gets the window filled.
    if (!form->FLastActive)
        form->subWindowActivated(sub);
    return form;
}

TfrmGrant::TfrmGrant(TfrmObject& AOwner) : TvlForm(&AOwner)
{
    setObjectName(QStringLiteral("frmGrant"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpContext(this, 20800);
    CreateTaskButton();
    UpdateTaskIcon(92);
    BuildUi();
    SetWindowMenu(mnuObject);
    setWindowTitle(CaptionFor(AOwner));
    SetTaskCaption(ConnectionEntryText(&AOwner));
    ShowConnectionColor(pnlPersonalColor, AOwner.MYSID());
    blAryRoleR.assign(ObjectGrantItems().size(), false);
}

TfrmGrant::~TfrmGrant() = default;

TfrmObject* TfrmGrant::Owner() const
{
    return dynamic_cast<TfrmObject*>(OwnerForm());
}

void TfrmGrant::BuildUi()
{
    resize(640, 520);
    VL_ACTION(this, actExec, QStringLiteral("実行(&E)"), QStringLiteral("実行|権限の付与を行います。"), 29);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("終了|画面を閉じます。"), 43);
    VL_ACTION(this, popRevoke, QStringLiteral("権限の取消(&R)"));
    addActions({actExec, actExit});

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(pnlPersonalColor, new QWidget);
    pnlPersonalColor->setAutoFillBackground(true);
    pnlPersonalColor->setFixedWidth(8);
    bar->addWidget(pnlPersonalColor);
    VL_NAMED(tolCmd, new QToolBar);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tolCmd->addActions({actExec, actExit});
    tolCmd->widgetForAction(actExec)->setObjectName(QStringLiteral("btnExec"));
    tolCmd->widgetForAction(actExit)->setObjectName(QStringLiteral("btnExit"));
    tolCmd->widgetForAction(actExec)->setToolTip(QStringLiteral("権限の付与を行います。"));
    tolCmd->widgetForAction(actExit)->setToolTip(QStringLiteral("画面を閉じます。"));
    WidenToolButtons(tolCmd);
    bar->addWidget(tolCmd, 1);
    root->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, this);
    VL_NAMED(pnlGrant, new QWidget);
    auto* upper = new QVBoxLayout(pnlGrant);
    upper->setContentsMargins(0, 0, 0, 0);
    auto* lists = new QSplitter(Qt::Horizontal, pnlGrant);
    VL_NAMED(lstUser, NewReportList(QAbstractItemView::SingleSelection));
    lstUser->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("ホスト"), QStringLiteral("タイプ")});
    lstUser->header()->setStretchLastSection(false);
    lstUser->header()->setSectionResizeMode(colUser, QHeaderView::Stretch);
    lstUser->setColumnWidth(colHost, 80);
    lstUser->setColumnWidth(colType, 60);
    pnlTop = HeaderPanel("pnlTop", QStringLiteral(" ユーザー一覧"));
    lists->addWidget(UnderHeader(pnlTop, lstUser));
    VL_NAMED(chkGrant, new TvlCheckListBox);
    for (const TObjectGrantItem& item : ObjectGrantItems())
        chkGrant->AddItem(item.Text);
    lblTopRight = HeaderPanel("lblTopRight", QStringLiteral(" 権限一覧"));
    lists->addWidget(UnderHeader(lblTopRight, chkGrant));
    lists->setStretchFactor(0, 1);
    lists->setStretchFactor(1, 1);
    upper->addWidget(lists, 1);
    split->addWidget(pnlGrant);

    VL_NAMED(lstGrant, NewReportList(QAbstractItemView::ExtendedSelection));
    lstGrant->setHeaderLabels({QStringLiteral("権限付与先"), QStringLiteral("ホスト"), QStringLiteral("権限名"),
                               QStringLiteral("GRANT"), QStringLiteral("オブジェクト名"), QString()});
    pnlBottom = HeaderPanel("pnlBottom", QStringLiteral(" 付与済みの権限"));
    split->addWidget(UnderHeader(pnlBottom, lstGrant));
    lstGrant->setColumnWidth(colGrantee, 140);
    lstGrant->setColumnWidth(colGrantHost, 120);
    lstGrant->setColumnWidth(colPrivilege, 120);
    lstGrant->setColumnWidth(colGrantable, 70);
    lstGrant->setColumnWidth(colObject, 240);
    lstGrant->setColumnHidden(colTypeName, true);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);

    VL_NAMED(popObj, new QMenu(this));
    popObj->addAction(popRevoke);
    auto* keys = new TGrantListKeys(lstGrant, popRevoke, popObj);
    lstGrant->installEventFilter(keys);
    lstGrant->viewport()->installEventFilter(keys);
    VL_NAMED(mnuObject, new QMenu(QStringLiteral("権限付与(&O)"), this));
    mnuObject->addAction(actExec);

    connect(actExec, &QAction::triggered, this, [this] { CatchAndShow([this] { Compile(this); }); });
    connect(actExit, &QAction::triggered, this, [this] {
        if (QWidget* frame = FrameWidget())
            frame->close();
    });
    connect(popRevoke, &QAction::triggered, this, [this] { CatchAndShow([this] { popRevokeClick(); }); });
    connect(lstUser, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateActions();
        CatchAndShow([this] { lstUserSelectItem(); });
    });
    connect(lstGrant, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(lstUser, &QTreeWidget::itemDoubleClicked, this, [this] { CatchAndShow([this] { lstUserDblClick(); }); });
    chkGrant->OnClickCheckL = [this](TvlCheckListBox*) { SetModified(true); };
    chkGrant->OnClickCheckR = [this](TvlCheckListBox*) { SetModified(true); };
}

void TfrmGrant::UpdateActions()
{
    actExec->setEnabled(!lstUser->selectedItems().isEmpty());
    popRevoke->setEnabled(!lstGrant->selectedItems().isEmpty());
}

void TfrmGrant::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("GRANT"));
}

void TfrmGrant::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("GRANT"));
}

bool TfrmGrant::BackslashEscapes() const
{
    TfrmObject* owner = Owner();
    return !owner || !owner->dbsMain().isOpen() || owner->dbsMain().backslashEscapes();
}

std::vector<QStringList> TfrmGrant::ReadRows(const QString& SQL, const QStringList& Params)
{
    TfrmObject* owner = Owner();
    if (!owner)
        return {};
    owner->CloseSQL();
    return ReadCatalogRows(owner->dbsMain(), SQL, Params);
}

void TfrmGrant::LoadUsers()
{
    TfrmObject* owner = Owner();
    if (!owner)
        return;
    QStringList roles;
    owner->GetRole(roles);
    const std::vector<QStringList> self = ReadRows(QStringLiteral("select current_user()"), {});
    const QString current = self.empty() ? QString() : self.front().value(0);
    lstUser->clear();
    for (const QString& role : std::as_const(roles)) {
        QString user;
        QString host;
        SplitAccount(role, user, host);
        auto* row = new QTreeWidgetItem(lstUser, {user, host, QStringLiteral("USER")});
        const int image = role == current ? imgOwnAccount : imgAccount;
        row->setIcon(colUser, ImageIcon(image));
        row->setData(colUser, roleImage, image);
    }
}

void TfrmGrant::subWindowActivated(QMdiSubWindow* Window)
{
    // A dialog of this window takes the activation away and gives it back: only a return from
    // another window reads the selection again.
    if (!Window || Window == FLastActive) {
        return;
    }
    FLastActive = Window;
    if (Window == FrameWidget())
        CatchAndShow([this] { FormActivate(); });
}

void TfrmGrant::FormActivate()
{
    if (FBusy)
        return;
    CollectSelectedObjects();
    LoadGrants();
}

void TfrmGrant::CollectSelectedObjects()
{
    FItems.clear();
    TfrmObject* owner = Owner();
    if (!owner)
        return;
    TvlListView* list = owner->ObjectList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        if (!row->isSelected())
            continue;
        const TObjectItem item = owner->ObjectItem(row);
        FItems.push_back({item.ObjectType, item.Database.trimmed(), item.Name.trimmed()});
    }
}

void TfrmGrant::LoadGrants()
{
    TWaitCursor cursor;
    const int count = chkGrant->count();
    for (int i = 0; i < count; ++i) {
        chkGrant->SetItemEnabledL(i, false);
        chkGrant->SetItemEnabledR(i, false);
        chkGrant->SetStateL(i, cbUnchecked);
        chkGrant->SetStateR(i, cbUnchecked);
        blAryRoleR[size_t(i)] = false;
    }
    std::vector<TGrantListRow> rows;
    bool denied = false;
    {
        // The list and the boxes show whatever was read, also when a read fails.
        const auto fill = qScopeGuard([this, &rows, count] {
            lstGrant->setUpdatesEnabled(false);
            lstGrant->clear();
            for (const TGrantListRow& r : rows) {
                const TGrantObject& object = FItems[size_t(r.Object)];
                auto* item = new QTreeWidgetItem(lstGrant, {r.User, r.Host, r.Privilege,
                                                            r.Grantable ? QStringLiteral("YES") : QStringLiteral("NO"),
                                                            GrantObjectText(object), ObjectTypeName(object.ObjectType)});
                item->setData(colGrantee, roleObjectType, object.ObjectType);
                item->setData(colGrantee, roleSchema, object.Schema);
                item->setData(colGrantee, roleName, object.Name);
            }
            lstGrant->SortItems();
            lstGrant->setUpdatesEnabled(true);
            for (int i = 0; i < count; ++i)
                chkGrant->SetItemEnabledR(i, chkGrant->ItemEnabledL(i));
            chkGrant->viewport()->update();
        });
        for (size_t k = 0; k < FItems.size(); ++k) {
            const TGrantObject& object = FItems[k];
            const QString sql = GrantListQuery(object.ObjectType);
            if (sql.isEmpty())
                continue;
            const bool routine = object.ObjectType == otProcedure || object.ObjectType == otFunction;
            std::vector<QStringList> catalog;
            if (!routine) {
                catalog = ReadRows(sql, GrantListParams(object));
            } else {
                try {
                    catalog = ReadRows(sql, GrantListParams(object));
                } catch (const db::DatabaseError& e) {
                    if (IsSelectDenied(e.message())) {
                        MsgBox(QStringLiteral("権限が不足しています。"), MB_ICONERROR);
                        denied = true;
                        break;
                    }
                    continue;
                }
            }
            AppendGrantListRows(object, int(k), catalog, rows);
            for (int i = 0; i < count; ++i)
                if (ObjectGrantApplies(i, object.ObjectType))
                    chkGrant->SetItemEnabledL(i, true);
        }
    }
    if (!denied)
        lstUserSelectItem();
}

void TfrmGrant::lstUserSelectItem()
{
    const QList<QTreeWidgetItem*> selected = lstUser->selectedItems();
    if (selected.isEmpty())
        return;
    TWaitCursor cursor;
    const QString user = selected.first()->text(colUser);
    const QString host = selected.first()->text(colHost);
    std::vector<QStringList> marks;
    try {
        for (const TGrantObject& object : FItems) {
            const QString sql = GrantCountQuery(object.ObjectType);
            if (sql.isEmpty()) {
                marks.emplace_back();
                continue;
            }
            const std::vector<QStringList> counts = ReadRows(sql, GrantCountParams(object, user, host));
            marks.push_back(GrantCountMarks(counts.empty() ? QStringList() : counts.front()));
        }
    } catch (const db::DatabaseError& e) {
        if (IsSelectDenied(e.message())) {
            MsgBox(QStringLiteral("権限が不足しています。"), MB_ICONERROR);
            return;
        }
        SetModified(false);
        return;
    }
    const std::vector<TGrantBoxes> boxes = ObjectGrantBoxes(marks);
    for (int i = 0; i < chkGrant->count() && size_t(i) < boxes.size(); ++i) {
        chkGrant->SetStateL(i, TCheckBoxState(boxes[size_t(i)].Granted));
        chkGrant->SetStateR(i, TCheckBoxState(boxes[size_t(i)].Option));
        blAryRoleR[size_t(i)] = chkGrant->StateR(i) == cbChecked;
    }
    chkGrant->Save();
    chkGrant->viewport()->update();
    SetModified(false);
}

void TfrmGrant::Compile(QObject*)
{
    DoExitActiveControl();
    const QList<QTreeWidgetItem*> selected = lstUser->selectedItems();
    if (selected.isEmpty()) {
        MsgBox(QStringLiteral("ユーザーを選択して下さい。"), MB_ICONWARNING);
        return;
    }
    if (MsgBox(QStringLiteral("権限を付与しますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    TfrmObject* owner = Owner();
    if (!owner)
        return;
    const QString account = GrantAccountText(selected.first()->text(colUser), selected.first()->text(colHost), BackslashEscapes());
    std::vector<TObjectGrantCheck> checks;
    for (int i = 0; i < chkGrant->count(); ++i)
        checks.push_back({TGrantBox(chkGrant->StateL(i)), TGrantBox(chkGrant->StateR(i)), chkGrant->IsChangedLines(i),
                          chkGrant->ItemEnabledL(i), blAryRoleR[size_t(i)]});
    // Made whole before the first statement: nothing read again while they run can change them.
    const std::vector<TObjectGrantStep> steps = ObjectGrantSteps(FItems, checks, account);
    size_t done = 0;
    {
        FBusy = true;
        const auto idle = qScopeGuard([this] { FBusy = false; });
        // The progress and its Esc hint go with the loop, however it ends (done, Esc, refused).
        const TLoopMessageEnd loopEnd;
        for (; done < steps.size(); ++done) {
            if (EscapePressed())
                break;
            if (MainWindow())
                MainWindow()->SetLoopMessage(int(done) + 1, int(steps.size()));
            for (const QString& sql : steps[done].Statements)
                owner->ExecuteSQL(sql);
            if (steps[done].RevokeOption.isEmpty())
                continue;
            try {
                owner->ExecuteSQL(steps[done].RevokeOption);
            } catch (const db::DatabaseError& e) {
                if (!IsNoSuchGrant(e.message()))
                    throw;
            }
        }
    }
    LoadGrants();
    if (done < steps.size())
        MsgBox(QStringLiteral("権限の付与を中断しました。%1 / %2 個のオブジェクトを処理済みです。").arg(done).arg(steps.size()),
               MB_ICONWARNING);
    else
        MsgBox(QStringLiteral("権限を付与しました。"), MB_ICONINFORMATION);
}

void TfrmGrant::popRevokeClick()
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lstGrant->topLevelItemCount(); ++i)
        if (lstGrant->topLevelItem(i)->isSelected())
            rows << lstGrant->topLevelItem(i);
    TfrmObject* owner = Owner();
    if (rows.isEmpty() || !owner)
        return;
    if (MsgBoxWithChecks(QStringLiteral("オブジェクト権限を取り消しますか？"), MB_ICONQUESTION | MB_YESNO, {}) != IDYES)
        return;
    {
        FBusy = true;
        const auto idle = qScopeGuard([this] { FBusy = false; });
        const bool backslashEscapes = BackslashEscapes();
        for (QTreeWidgetItem* item : std::as_const(rows)) {
            const TGrantListRow row{item->text(colGrantee), item->text(colGrantHost), item->text(colPrivilege),
                                    item->text(colGrantable) == QLatin1String("YES"), -1};
            const TGrantObject object{item->data(colGrantee, roleObjectType).toInt(),
                                      item->data(colGrantee, roleSchema).toString(), item->data(colGrantee, roleName).toString()};
            owner->ExecuteSQL(GrantListRevoke(row, object, backslashEscapes));
            delete item;
        }
    }
    LoadGrants();
    MsgBox(QStringLiteral("権限を取り消しました。"), MB_ICONINFORMATION);
}

void TfrmGrant::lstUserDblClick()
{
    const QList<QTreeWidgetItem*> selected = lstUser->selectedItems();
    TfrmObject* owner = Owner();
    if (selected.isEmpty() || !owner)
        return;
    const int image = selected.first()->data(colUser, roleImage).toInt();
    if (image != imgAccount && image != imgOwnAccount)
        return;
    try {
        TfrmUser::Create(*owner, selected.first()->text(colUser) + u'@' + selected.first()->text(colHost), G_Option.OpenMode);
    } catch (const TfrmObjectEditor::EAbort&) {
    }
}
