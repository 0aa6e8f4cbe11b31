#include "connections/fobject.h"

#include "connections/catalogreaders.h"
#include "connections/fproject.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QButtonGroup>
#include <QVBoxLayout>

static constexpr int C_TREE_CHANGE_DELAY = 50;
static constexpr int C_IMAGE_SERVER = 180;

struct TTreeType {
    TObjectType Code;
    bool TvlOption::*Shown;
};

static const TTreeType C_TREE_TYPES[] = {
    {otTable, &TvlOption::ShowTable},         {otIndex, &TvlOption::ShowIndex},
    {otView, &TvlOption::ShowView},           {otProcedure, &TvlOption::ShowProc},
    {otFunction, &TvlOption::ShowFunc},       {otTrigger, &TvlOption::ShowTrigger},
    {otConstraint, &TvlOption::ShowConst},
};

static QToolButton* MakeCheckButton(QWidget* parent, const char* name, int image, const QString& hint)
{
    auto* b = Named(new QToolButton(parent), name);
    b->setIcon(ImageIcon(image));
    b->setProperty("ImageIndex", image);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setAutoRaise(true);
    return b;
}

void TfrmObject::BuildTreeUi()
{
    VL_NAMED(pnlTree, new QWidget(splMain));
    auto* layout = new QVBoxLayout(pnlTree);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    VL_NAMED(pnlTool, new QWidget(pnlTree));
    auto* tools = new QHBoxLayout(pnlTool);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(1);
    btnTree1 = MakeCheckButton(pnlTool, "btnTree1", 76, QStringLiteral("データベース→オブジェクト順に表示"));
    btnTree2 = MakeCheckButton(pnlTool, "btnTree2", 77, QStringLiteral("オブジェクト→データベース順に表示"));
    auto* group = new QButtonGroup(pnlTool);
    group->setExclusive(true);
    group->addButton(btnTree1);
    group->addButton(btnTree2);
    btnTree1->setChecked(true);
    btnLevel0 = MakeCheckButton(pnlTool, "btnLevel0", 95, QStringLiteral("サーバ選択時にオブジェクト一覧を表示する"));
    btnLevel1 = MakeCheckButton(pnlTool, "btnLevel1", 96, QStringLiteral("データベース選択時に従属オブジェクトを表示する"));
    btnLevel0->setChecked(true);
    btnLevel1->setChecked(true);
    for (QToolButton* b : {btnTree1, btnTree2, btnLevel0, btnLevel1})
        tools->addWidget(b);
    tools->addStretch(1);
    layout->addWidget(pnlTool);

    VL_NAMED(pnlName, new QWidget(pnlTree));
    auto* names = new QHBoxLayout(pnlName);
    names->setContentsMargins(2, 0, 2, 2);
    VL_NAMED(lblOwner, new QLabel(QStringLiteral("表示"), pnlName));
    VL_NAMED(cmbTree, new QComboBox(pnlName));
    cmbTree->addItems({QStringLiteral("すべてのデータベース"), QStringLiteral("ログインデータベース"),
                       QStringLiteral("設定")});
    names->addWidget(lblOwner);
    names->addWidget(cmbTree, 1);
    layout->addWidget(pnlName);

    VL_NAMED(lstTree, new TvlTreeView(pnlTree));
    lstTree->setHeaderHidden(true);
    lstTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lstTree, 1);

    FTreeChangeTimer = new QTimer(this);
    FTreeChangeTimer->setSingleShot(true);
    FTreeChangeTimer->setInterval(C_TREE_CHANGE_DELAY);
    connect(FTreeChangeTimer, &QTimer::timeout, this, &TfrmObject::lstTreeChange);
    connect(lstTree, &QTreeWidget::currentItemChanged, this, [this] { FTreeChangeTimer->start(); });
    connect(btnTree1, &QToolButton::clicked, this, &TfrmObject::btnTreeClick);
    connect(btnTree2, &QToolButton::clicked, this, &TfrmObject::btnTreeClick);
    connect(btnLevel0, &QToolButton::clicked, this, &TfrmObject::btnLevel0Click);
    connect(btnLevel1, &QToolButton::clicked, this, &TfrmObject::btnLevel1Click);
    connect(cmbTree, &QComboBox::activated, this, &TfrmObject::cmbTreeChange);
}

static int NodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

static QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& text, int image)
{
    auto* node = parent ? new TvlTreeNode(parent) : new TvlTreeNode(tree);
    node->setText(0, text);
    node->setData(0, Qt::UserRole + 1, image);
    node->setIcon(0, ImageIcon(image));
    return node;
}

QStringList TfrmObject::ShownDatabases() const
{
    QStringList shown;
    if (!G_Registry)
        return shown;
    const QString key = ObjectTreeKey(SID());
    if (G_Registry->KeyExists(key) && G_Registry->OpenKey(key, false)) {
        shown = G_Registry->GetString(QStringLiteral("Database"), QString())
                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        G_Registry->CloseKey();
    }
    return shown;
}

void TfrmObject::ShowTree()
{
    QStringList databases;
    if (FLogonReads) {
        // Read with the logon, in its one exchange with the server.
        const std::unique_ptr<TLogonReads> reads = std::move(FLogonReads);
        if (reads->DatabasesError)
            throw *reads->DatabasesError;
        databases = reads->Databases;
    } else {
        GetDatabase(databases);
    }
    databases.sort(Qt::CaseInsensitive);
    const QString login = UnquoteIdentifier(FDatabase);
    if (G_Option.UserFirst) {
        const qsizetype at = databases.indexOf(login);
        if (at > 0)
            databases.move(at, 0);
    }
    const QStringList shown = ShownDatabases();

    FTreeChangeTimer->stop();
    const QSignalBlocker block(lstTree);
    lstTree->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] {
        lstTree->setUpdatesEnabled(true);
        FTreeChangeTimer->stop();
    });
    lstTree->clear();

    const auto skipped = [&](const QString& name, Qt::CaseSensitivity shownCase) {
        if (Disp == 1 && name != login)
            return true;
        return Disp == 2 && !shown.isEmpty() && !shown.contains(name, shownCase);
    };
    // A session through the local socket names no server: the client library's default host.
    QTreeWidgetItem* server = AddNode(nullptr, lstTree,
                                      FServer.isEmpty() ? QStringLiteral("localhost") : FServer,
                                      C_IMAGE_SERVER);
    QTreeWidgetItem* selected = nullptr;
    if (btnTree1->isChecked()) {
        for (const QString& name : databases) {
            if (skipped(name, Qt::CaseSensitive))
                continue;
            const bool isLogin = name == login;
            QTreeWidgetItem* db = AddNode(server, nullptr, name, isLogin ? otLoginDatabase : otDatabase);
            for (const TTreeType& t : C_TREE_TYPES) {
                if (G_Option.*(t.Shown))
                    AddNode(db, nullptr, ObjectTypeName(t.Code), t.Code);
            }
            if (isLogin && !selected) {
                server->setExpanded(true);
                db->setExpanded(true);
                selected = db;
            }
        }
    } else {
        for (const TTreeType& t : C_TREE_TYPES) {
            if (!(G_Option.*(t.Shown)))
                continue;
            QTreeWidgetItem* type = AddNode(server, nullptr, ObjectTypeName(t.Code), t.Code);
            for (const QString& name : databases) {
                if (!skipped(name, Qt::CaseInsensitive))
                    AddNode(type, nullptr, name, name == login ? otLoginDatabase : otDatabase);
            }
        }
        selected = server;
    }
    if (!selected)
        selected = server;
    server->setExpanded(true);
    lstTree->setCurrentItem(selected);
    if (selected != server)
        lstTree->scrollToItem(selected, QAbstractItemView::PositionAtTop);
    FTreeLevel = NodeLevel(selected);
    FIsTreeDown = btnTree1->isChecked();
}

void TfrmObject::lstTreeChange()
{
    // A fill polls the event loop for Esc; the newly selected node is shown after it.
    if (FFilling) {
        FTreeChangeTimer->start();
        return;
    }
    FTreeLevel = NodeLevel(lstTree->currentItem());
    CatchAndShow([this] {
        mnuObjectClick();
        ShowObject(false);
    });
}

void TfrmObject::btnTreeClick()
{
    FIsTreeDown = btnTree1->isChecked();
    if (FIsTreeDown) {
        G_Option.TreeSort = 0;
        btnLevel1->setToolTip(QStringLiteral("ユーザー選択時にオブジェクト一覧を表示する"));
    } else {
        G_Option.TreeSort = 1;
        btnLevel1->setToolTip(QStringLiteral("オブジェクトタイプ選択時にオブジェクト一覧を表示する"));
    }
    CatchAndShow([this] { ShowTree(); });
}

void TfrmObject::ApplyViewOptions(bool TreeSortChanged)
{
    if (TreeSortChanged) {
        {
            const QSignalBlocker b1(btnTree1), b2(btnTree2);
            (G_Option.TreeSort == 1 ? btnTree2 : btnTree1)->setChecked(true);
        }
        btnTreeClick();
    }
    pnlFind->setVisible(G_Option.Find);
    lstObject->SetRowSelect(G_Option.RowSelect);
}

void TfrmObject::btnLevel0Click()
{
    G_Option.ShowLevel0 = btnLevel0->isChecked();
}

void TfrmObject::btnLevel1Click()
{
    G_Option.ShowLevel1 = btnLevel1->isChecked();
}

void TfrmObject::cmbTreeChange(int index)
{
    CatchAndShow([this, index] {
        if (index != 2 || TfrmProject::ShowWindow(this, SID())) {
            Disp = index;
            ShowTree();
        } else {
            const QSignalBlocker block(cmbTree);
            cmbTree->setCurrentIndex(Disp);
        }
    });
    lstTree->setFocus();
}

void TfrmObject::LoadWindowLayout()
{
    if (!G_Registry || !G_Registry->OpenKey(C_GUI_OBJECT_KEY, true))
        return;
    QWidget* frame = FSubWindow ? static_cast<QWidget*>(FSubWindow) : this;
    Qt::WindowStates state = frame->windowState();
    if (FHost && FHost->Windows().size() == 1) {
        const int stored = G_Registry->GetInteger(QStringLiteral("WindowState"), 0);
        state = stored == 2 ? Qt::WindowMaximized : Qt::WindowNoState;
        frame->setWindowState(state);
    }
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        // Without a stored size the client area gets its design size; the frame around it
        // adds the sub-window's title bar and borders.
        const QSize decoration = frame != this ? frame->sizeHint() - sizeHint() : QSize(0, 0);
        const QSize design = QSize(C_DESIGN_WIDTH, C_DESIGN_HEIGHT) + decoration;
        frame->resize(G_Registry->GetInteger(QStringLiteral("Width"), design.width()),
                      G_Registry->GetInteger(QStringLiteral("Height"), design.height()));
    }
    const int treeWidth = std::max(G_Registry->GetInteger(QStringLiteral("TreeWidth"), pnlTree->width()),
                                   pnlTree->minimumSizeHint().width());
    const int total = std::max(splMain->width(), treeWidth + 100);
    splMain->setSizes({treeWidth, total - treeWidth});
    G_Registry->CloseKey();
}

void TfrmObject::SaveWindowLayout()
{
    if (!G_Registry || !G_Registry->OpenKey(C_GUI_OBJECT_KEY, true))
        return;
    QWidget* frame = FSubWindow ? static_cast<QWidget*>(FSubWindow) : this;
    const Qt::WindowStates state = frame->windowState();
    const int stored = state & Qt::WindowMaximized ? 2 : state & Qt::WindowMinimized ? 1 : 0;
    G_Registry->WriteInteger(QStringLiteral("WindowState"), stored);
    if (stored == 0) {
        G_Registry->WriteInteger(QStringLiteral("Width"), frame->width());
        G_Registry->WriteInteger(QStringLiteral("Height"), frame->height());
    }
    G_Registry->WriteInteger(QStringLiteral("TreeWidth"), pnlTree->width());
    G_Registry->CloseKey();
}
