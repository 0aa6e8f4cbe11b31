#include "connections/fobject.h"

#include "connections/objectwindows.h"
#include "core/dblisthook.h"
#include "core/storagehook.h"
#include "core/exporthook.h"
#include "core/monitorhooks.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/userlisthook.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

static constexpr int C_IMAGE_SERVER = 180;

void TfrmObject::BuildTreePopup()
{
    const auto add = [this](const char* name, const QString& caption) {
        QAction* a = NewAction(this, name, caption);
        FActions.insert(QLatin1String(name), a);
        return a;
    };
    QAction* actLogon = add("actLogon", QStringLiteral("接続(&C)"));
    // The administration lists and the export open windows of their own; each is enabled by
    // the change that brings its window.
    QAction* actUser = add("actUser", QStringLiteral("ユーザー情報(&U)"));
    QAction* actStorage = add("actStorage", QStringLiteral("テーブルスペース情報(&T)"));
    QAction* actSession = add("actSession", QStringLiteral("セッション情報(&S)"));
    QAction* actLock = add("actLock", QStringLiteral("ロック情報(&L)"));
    QAction* actDatabase = add("actDatabase", QStringLiteral("データベース情報(&D)"));
    QAction* actDBExport = add("actDBExport", QStringLiteral("エクスポート(&P)"));

    VL_NAMED(popTree, new QMenu(this));
    popTree->addAction(actLogon);
    popTree->addAction(FActions.value(QStringLiteral("actNew")));
    popTree->addSeparator()->setObjectName(QStringLiteral("mnuTB1"));
    popTree->addActions({actUser, actStorage, actSession, actLock, actDatabase, actDBExport});

    connect(actLogon, &QAction::triggered, this, [this] { CatchAndShow([this] { actLogonExecute(); }); });
    connect(actSession, &QAction::triggered, this, [this] {
        if (G_OpenSessionWindow)
            G_OpenSessionWindow(this);
    });
    connect(actLock, &QAction::triggered, this, [this] {
        if (G_OpenLockWindow)
            G_OpenLockWindow(this);
    });
    connect(actDatabase, &QAction::triggered, this, [this] {
        if (G_OpenDatabaseListWindow)
            G_OpenDatabaseListWindow(this);
    });
    connect(actStorage, &QAction::triggered, this, [this] {
        if (G_OpenStorageWindow)
            G_OpenStorageWindow(this);
    });
    connect(actUser, &QAction::triggered, this, [this] {
        if (G_OpenUserListWindow)
            G_OpenUserListWindow(this);
    });
    // Kind 1 for a database node, kind 0 for the server node.
    connect(actDBExport, &QAction::triggered, this, [this] {
        const QTreeWidgetItem* node = FRSelected.isValid() ? lstTree->itemFromIndex(FRSelected) : nullptr;
        if (!node || !G_ShowExportWindow)
            return;
        const int image = node->data(0, Qt::UserRole + 1).toInt();
        if (image == otLoginDatabase || image == otDatabase)
            CatchAndShow([this, name = node->text(0)] { G_ShowExportWindow(this, 1, name); });
        else if (image == C_IMAGE_SERVER)
            CatchAndShow([this] { G_ShowExportWindow(this, 0, QString()); });
    });
    lstTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        popTreePopup();
        popTree->popup(lstTree->viewport()->mapToGlobal(pos));
    });
}

void TfrmObject::popTreePopup()
{
    // The right click has just selected the node; its delayed selection handling would set the
    // object actions (actNew among them) again while the menu is open, so it runs first.
    if (FTreeChangeTimer->isActive()) {
        FTreeChangeTimer->stop();
        lstTreeChange();
    }
    QTreeWidgetItem* node = lstTree->currentItem();
    FRSelected = node ? QPersistentModelIndex(lstTree->indexFromItem(node)) : QPersistentModelIndex();
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    const int image = node ? node->data(0, Qt::UserRole + 1).toInt() : -1;
    const bool database = image == otLoginDatabase || image == otDatabase;
    const bool server = image == C_IMAGE_SERVER;

    const auto action = [this](const char* name) { return FActions.value(QLatin1String(name)); };
    QAction* actNew = action("actNew");
    const bool newShown = node && ((G_Option.TreeSort == 0 && (level == 1 || level == 2)) ||
                                   (G_Option.TreeSort == 1 && level >= 1));
    actNew->setVisible(newShown);
    if (newShown) {
        actNew->setData(image);
        actNew->setProperty("ImageIndex", image);
        actNew->setIcon(ImageIcon(image));
        const bool tidbRefuses = FIsTiDB && (image == otProcedure || image == otFunction || image == otTrigger);
        actNew->setEnabled(!tidbRefuses && FindObjectWindowClass(ObjectWindowClassName(image)) != nullptr);
    }

    action("actLogon")->setVisible(database);
    action("actLogon")->setEnabled(database);
    popTree->findChild<QAction*>(QStringLiteral("mnuTB1"))->setVisible(database);
    for (const char* name : {"actUser", "actSession", "actLock", "actDatabase"})
        action(name)->setVisible(server);
    action("actStorage")->setVisible(server && !FIsTiDB && !FIsOCICloud && !FIsAurora && !FIsRDS);
    action("actDBExport")->setVisible(database || server);
    for (const char* name : {"actUser", "actStorage", "actLock", "actDatabase"})
        action(name)->setEnabled(false);
    action("actSession")->setEnabled(bool(G_OpenSessionWindow));
    action("actLock")->setEnabled(bool(G_OpenLockWindow));
    action("actDatabase")->setEnabled(bool(G_OpenDatabaseListWindow));
    action("actUser")->setEnabled(bool(G_OpenUserListWindow));
    action("actStorage")->setEnabled(bool(G_OpenStorageWindow));
    action("actDBExport")->setEnabled(G_ShowExportWindow && (database || server));
}
