/*
 * Builds the object list's menu and its actions, decides which of them can be used, routes keys
 * and focus between the list and the search field, and drops the selected objects. The actions
 * live in FActions under their names, and the lookups here and in the copy code use the result
 * directly, so BuildActions has to run before anything else. A context menu event on the list
 * first has mnuObjectClick recompute the state from the tree node, the selection and the
 * connection, then shows the menu. A shortcut skips that step and meets whatever state was set
 * last.
 */
#include "connections/fobject.h"

#include "connections/fcomment.h"
#include "connections/objectcommands.h"
#include "connections/selectionwalk.h"
#include "core/exporthook.h"
#include "core/loadhook.h"
#include "core/imainwindow.h"
#include "core/vlmsg.h"
#include "db/databaseerror.h"
#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTimer>

void TfrmObject::BuildActions()
{
    // The name given here is the key for every later lookup, so renaming an action means changing
    // those lookups too. The action is returned so that a shortcut or visibility can be chained
    // on.
    const auto add = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = NewAction(this, name, caption);
        FActions.insert(QLatin1String(name), a);
        menu->addAction(a);
        return a;
    };
    VL_NAMED(mnuObject, new QMenu(QStringLiteral("オブジェクトリスト(&O)"), this));
    VL_NAMED(mnuNew1, mnuObject->addMenu(QStringLiteral("新規作成(&N)")));
    add(mnuNew1, "actNewTable", QStringLiteral("テーブル(&T)"));
    add(mnuNew1, "actNewIndex", QStringLiteral("インデックス(&I)"));
    add(mnuNew1, "actNewView", QStringLiteral("ビュー(&V)"));
    add(mnuNew1, "actNewProc", QStringLiteral("プロシージャ(&P)"));
    add(mnuNew1, "actNewFunc", QStringLiteral("ファンクション(&F)"));
    add(mnuNew1, "actNewTrigger", QStringLiteral("トリガー(&G)"));
    add(mnuNew1, "actNewConst", QStringLiteral("制約(&N)"));
    add(mnuObject, "actNew", QStringLiteral("新規作成(&N)"));
    // Ctrl+C and Ctrl+V are only starting values: UpdateCopyActions puts the main window's keys in
    // their place when the host has those commands.
    add(mnuObject, "actCopy", QStringLiteral("コピー(&C)"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    add(mnuObject, "actPaste", QStringLiteral("貼り付け(&V)"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    add(mnuObject, "actDelete", QStringLiteral("削除(&D)"));
    add(mnuObject, "actRename", QStringLiteral("名前の変更(&M)"));
    mnuObject->addSeparator();
    add(mnuObject, "actOpen", QStringLiteral("開く(&O)"))->setVisible(false);
    add(mnuObject, "actOpenDefine", QStringLiteral("定義情報を開く"));
    add(mnuObject, "actOpenData", QStringLiteral("データを開く"));
    add(mnuObject, "actOpenDataTop", QStringLiteral("データを開く(件数指定)"));
    add(mnuObject, "actOpenSource", QStringLiteral("ソースを開く"));
    mnuObject->addSeparator();
    add(mnuObject, "actScript", QStringLiteral("スクリプト出力(&S)"));
    VL_NAMED(mnuReport, mnuObject->addMenu(QStringLiteral("レポート出力(&X)")));
    add(mnuObject, "actPrint", QStringLiteral("印刷(&P)"));
    add(mnuObject, "actExport", QStringLiteral("エクスポート(&R)"));
    add(mnuObject, "actLoad", QStringLiteral("ロード(&L)"));
    mnuObject->addSeparator();
    add(mnuObject, "actGrant", QStringLiteral("権限(&G)"));
    add(mnuObject, "actCross", QStringLiteral("相関 - クロスリファレンス(&F)"));
    add(mnuObject, "actMatrix", QStringLiteral("マトリックス表(&M)"));
    add(mnuObject, "actAnalyze", QStringLiteral("統計情報(&A)"));
    add(mnuObject, "actComment", QStringLiteral("コメントチェック(&O)"));
    VL_NAMED(mnuCommand, mnuObject->addMenu(QStringLiteral("ユーザー定義コマンド(&U)")));
    mnuObject->addSeparator();
    add(mnuObject, "actExec", QStringLiteral("実行(&E)"));
    add(mnuObject, "actConstEnable", QStringLiteral("制約を有効にする"));
    add(mnuObject, "actConstDisable", QStringLiteral("制約を無効にする"));
    add(mnuObject, "actGrep", QStringLiteral("全文検索"));
    add(mnuObject, "actAddWorkSpace", QStringLiteral("ワークスペースに追加(&W)"));
    // Has to come before ConnectCopyActions, which narrows copy and paste to Qt::WidgetShortcut;
    // run later, this loop would widen them again.
    for (QAction* a : std::as_const(FActions))
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works only for an action attached to a widget, so the menu's direct entries are
    // added to this one as well. This happens before the host's field command is inserted below,
    // which therefore stays out of this widget's own actions.
    addActions(mnuObject->actions());
    // The main window's own command, which keeps its key and its enabling there.
    if (QAction* field = FHost ? FHost->FindAction(QStringLiteral("actViewField")) : nullptr)
        mnuObject->insertAction(FActions.value(QStringLiteral("actGrant")), field);

    connect(FActions.value(QStringLiteral("actRename")), &QAction::triggered, this, [this] {
        QTreeWidgetItem* item = lstObject->currentItem();
        if (item && (item->flags() & Qt::ItemIsEditable))
            lstObject->editItem(item, 0);
    });
    // The connecting calls look their actions up in FActions, so they follow the last add above.
    ConnectOpenActions();
    ConnectCopyActions();
    ConnectOtherActions();
    BuildTreePopup();
    connect(FActions.value(QStringLiteral("actDelete")), &QAction::triggered, this,
            [this] { CatchAndShow([this] { actDeleteExecute(); }); });
    connect(FActions.value(QStringLiteral("actScript")), &QAction::triggered, this,
            [this] { CatchAndShow([this] { actScriptExecute(); }); });
    connect(FActions.value(QStringLiteral("actPrint")), &QAction::triggered, this,
            [this] { CatchAndShow([this] { actPrintExecute(); }); });
    // Kind 2 with the selected objects as "database.name".
    connect(FActions.value(QStringLiteral("actExport")), &QAction::triggered, this, [this] {
        QStringList names;
        for (const QTreeWidgetItem* row : lstObject->selectedItems()) {
            const TObjectItem item = ObjectItem(row);
            // One line for each object: database "db1 " and name "t1" give "db1.t1".
            names << item.Database.trimmed() + u'.' + item.Name.trimmed();
        }
        if (!names.isEmpty() && G_ShowExportWindow)
            CatchAndShow([this, &names] { G_ShowExportWindow(this, 2, names.join(u'\n')); });
    });
    // Schemas and names as two texts of lines that pair up by position, in the list's order.
    connect(FActions.value(QStringLiteral("actLoad")), &QAction::triggered, this, [this] {
        QString schemas;
        QString names;
        // Walks the rows from top to bottom instead of using selectedItems, whose order Qt does
        // not promise to be the order on screen.
        for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
            if (!lstObject->topLevelItem(i)->isSelected())
                continue;
            const TObjectItem item = ObjectItem(lstObject->topLevelItem(i));
            // Both texts grow by exactly one line for a row, even if a value is blank, so line n
            // of one belongs to line n of the other. Adding to just one of them would shift all
            // later pairs.
            schemas += item.Database.trimmed() + QStringLiteral("\r\n");
            names += item.Name.trimmed() + QStringLiteral("\r\n");
        }
        // Each selected row adds at least a line end, so an empty text means that no row was
        // selected.
        if (!names.isEmpty() && G_ShowLoadWindow)
            CatchAndShow([this, &schemas, &names] { G_ShowLoadWindow(this, schemas, names); });
    });
    connect(FActions.value(QStringLiteral("actComment")), &QAction::triggered, this, [this] {
        // Takes every selected row with its type, whatever that type is; the menu only requires
        // that at least one of them is a procedure, function or trigger.
        QList<TCommentProgram> programs;
        for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lstObject->topLevelItem(i);
            if (!row->isSelected())
                continue;
            const TObjectItem item = ObjectItem(row);
            programs.append({item.Name, item.Database, ObjectTypeName(item.ObjectType), item.ObjectType,
                             item.ParentTable});
        }
        if (!programs.isEmpty())
            TfrmComment::Create(*this, programs);
    });
    lstObject->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Both widgets are watched because eventFilter accepts either as the source. The combo box
    // must be editable by now, or it has no line edit, and FActions must be filled, since gaining
    // focus changes the copy and paste keys.
    cmbFind->installEventFilter(this);
    cmbFind->lineEdit()->installEventFilter(this);
    BuildGrep();
    SetCommandList();
    SetReportList();
}

// Works by switching everything off and letting each rule below switch its own action back on, so
// an action without a rule stays disabled. The lost-session check overrides those rules and must
// remain last.
void TfrmObject::mnuObjectClick()
{
    // Only commands that act are ever enabled; each of the others gets its enabling rule back
    // together with the window or dialog it opens.
    for (QAction* a : std::as_const(FActions))
        a->setEnabled(false);

    QTreeWidgetItem* node = lstTree->currentItem();
    const int level = FTreeLevel;
    // The number stored in the tree node serves both as its icon and as an object type, as the
    // comparison with otConstraint below shows; -1 means that no node is current.
    const int nodeImage = node ? node->data(0, Qt::UserRole + 1).toInt() : -1;
    // Whether the node stands for one object type depends on the tree's sorting: at level 1 this
    // is false with TreeSort 0 and true with TreeSort 1, while level 3 counts only with TreeSort
    // 1.
    const bool typeNode = node && ((G_Option.TreeSort == 0 && level == 2) || (G_Option.TreeSort == 1 && level >= 1));
    QAction* actNew = FActions.value(QStringLiteral("actNew"));
    // Exactly one of the two "new" entries shows: the submenu of types, or on a type node the
    // single action, which carries that node's type as its data.
    mnuNew1->menuAction()->setVisible(!typeNode);
    actNew->setVisible(typeNode);
    if (typeNode) {
        actNew->setData(nodeImage);
        actNew->setProperty("ImageIndex", nodeImage);
        actNew->setIcon(ImageIcon(nodeImage));
    }
    UpdateOpenActions(nodeImage, typeNode);

    QTreeWidgetItem* current = lstObject->currentItem();
    // The current row need not be selected in Qt, for instance after a Ctrl+click that deselects
    // it, so both are tested.
    FActions.value(QStringLiteral("actRename"))
        ->setEnabled(current && current->isSelected() && (current->flags() & Qt::ItemIsEditable));
    FActions.value(QStringLiteral("actDelete"))->setEnabled(CanDeleteObjects(SelectedObjects()));
    UpdateCopyActions();
    FActions.value(QStringLiteral("actScript"))->setEnabled(SelectedObjectCount() > 0);
    FActions.value(QStringLiteral("actPrint"))->setEnabled(SelectedObjectCount() > 0);
    FActions.value(QStringLiteral("actExport"))->setEnabled(G_ShowExportWindow && SelectedObjectCount() > 0);
    // Needs the load window's hook to be set and a selection, and is not offered when any of the
    // four server flags is on.
    FActions.value(QStringLiteral("actLoad"))
        ->setEnabled(G_ShowLoadWindow && SelectedObjectCount() > 0 && !FIsTiDB && !FIsOCICloud && !FIsAurora && !FIsRDS);
    // One matching row is enough: two tables and a trigger selected together give true.
    bool program = false;
    for (const QTreeWidgetItem* row : lstObject->selectedItems()) {
        const int type = ObjectItem(row).ObjectType;
        program = program || type == otProcedure || type == otFunction || type == otTrigger;
    }
    FActions.value(QStringLiteral("actComment"))->setEnabled(program);
    UpdateReportMenu();
    mnuCommand->setEnabled(!mnuCommand->actions().isEmpty());
    // Version 80016 itself is included, 80015 is not. Only visibility is decided here, not whether
    // the two actions are enabled.
    const bool constNode = nodeImage == otConstraint && FDBVerEx >= 80016;
    FActions.value(QStringLiteral("actConstEnable"))->setVisible(constNode);
    FActions.value(QStringLiteral("actConstDisable"))->setVisible(constNode);
    UpdateOtherActions(nodeImage);
    FActions.value(QStringLiteral("actGrep"))->setEnabled(true);
    // A lost session offers nothing that needs it; the names shown can still be copied and
    // kept in the workspace.
    if (FConnection->isLost()) {
        // Only ever disables, so the two exceptions keep what their own rules decided: copy stays
        // off when nothing is selected.
        for (auto it = FActions.cbegin(); it != FActions.cend(); ++it) {
            if (it.key() != QLatin1String("actCopy") && it.key() != QLatin1String("actAddWorkSpace"))
                it.value()->setEnabled(false);
        }
        // These two are submenus, not entries added to FActions, so the loop does not reach them.
        mnuReport->setEnabled(false);
        mnuCommand->setEnabled(false);
    }
}

// Returning true consumes the event; the focus branches let it through, because the widgets still
// need it for their own focus handling.
bool TfrmObject::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the search field searches, as the search button does; the combo box itself would
    // take it as a move to the next control. Keys reach the combo box (its line edit hands the
    // focus to it), or the line edit when sent there directly.
    if (event->type() == QEvent::KeyPress && cmbFind && (watched == cmbFind || watched == cmbFind->lineEdit())) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl and Alt are excluded, so Shift+Enter and the keypad's Enter search as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            FindKeyPress();
            return true;
        }
    }
    // The clipboard keys belong to the search field while it has the focus, to the object
    // actions while the list has it.
    if (event->type() == QEvent::FocusIn && cmbFind && (watched == cmbFind || watched == cmbFind->lineEdit())) {
        // Applied at each focus, so a changed upper/lower case option takes effect the next time
        // the field is entered.
        cmbFindEnter();
        // The empty copy key also serves as a mark: UpdateCopyActions sees it and leaves both keys
        // alone until the list regains the focus.
        FActions.value(QStringLiteral("actCopy"))->setShortcut(QKeySequence());
        FActions.value(QStringLiteral("actPaste"))->setShortcut(QKeySequence());
        return false;
    }
    if (watched != lstObject)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        QAction* copy = FActions.value(QStringLiteral("actCopy"));
        QAction* paste = FActions.value(QStringLiteral("actPaste"));
        // Restores the keys only after the search field has emptied both; otherwise it would
        // overwrite the ones taken from the main window.
        if (copy->shortcut().isEmpty() && paste->shortcut().isEmpty()) {
            copy->setShortcut(QKeySequence(QKeySequence::Copy));
            paste->setShortcut(QKeySequence(QKeySequence::Paste));
        }
    }
    // While a caption is being edited, its line edit is a descendant of the list and the keys
    // belong to it. Without this test, the Enter that ends a rename could open the object.
    if (event->type() == QEvent::KeyPress && !lstObject->isPersistentEditorOpen(lstObject->currentItem()) && !lstObject->findChild<QLineEdit*>()) {
        auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* item = lstObject->currentItem();
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            if (item && item->isSelected() && (item->flags() & Qt::ItemIsEditable))
                lstObject->editItem(item, 0);
            // F2 is consumed even when the row cannot be edited, so the tree's own handling of the
            // key does not run.
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && item) {
            CatchAndShow([this] { actOpenExecute(); });
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        // Must precede popup, so that the menu appears with states matching the present selection.
        mnuObjectClick();
        mnuObject->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmObject::actDeleteExecute()
{
    // The key reaches here with the enabling of the last menu or click, which a selection
    // changed by keys since then has not refreshed.
    if (!CanDeleteObjects(SelectedObjects()))
        return;
    const int selected = SelectedObjectCount();
    TvlCheckList checks;
    bool ignoreErrors = G_Option.DelErr;
    if (selected > 1)
        checks << TvlCheckItem{QStringLiteral("削除時のエラーを無視する"), &ignoreErrors};
    // No is the default button, so a stray Enter does not delete anything.
    const int answer = MsgBoxWithChecks(QStringLiteral("オブジェクトを削除しますか？"),
                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, checks);
    // The answer to the check box is kept even if the deletion is then declined. With a single
    // object there is no box, and the stored option stays as it was.
    if (selected > 1)
        G_Option.DelErr = ignoreErrors;
    if (answer != IDYES)
        return;

    // The rows of what was dropped with them (a table's indexes and constraints) go in the
    // refill that follows the walk.
    const TListCommand busy(this);
    const TDeleteCount count = DeleteSelectedRows(lstObject, FHost, G_Option.DelErr, [this](QTreeWidgetItem* row) {
        // An empty statement means there is nothing to run for that row, so it is skipped without
        // reaching the server.
        const QString sql = DropObjectSQL(ObjectItem(row), FDBVerEx);
        if (!sql.isEmpty())
            ExecuteSQL(sql);
    });
    if (count.Failed > 0 || count.Untried > 0) {
        // The rows left selected are the ones to try again: a refill would lose them.
        FListRefreshPending = false;
        FListRefreshTimer->stop();
    }
    ShowDeleteCount(count);
}
