// The table window's commands that act on the server at once: the dependents tree's pop-up
// (open, new, drop, enable and disable of an index, a trigger or a constraint), the table's
// Delete, and loading into and unloading from the cloud service's HeatWave engine.
#include "editors/table/ftable.h"

#include "connections/constraintstate.h"
#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/databaseerror.h"
#include "editors/common/objectwindow.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Enter and Delete on the tree, without a say in the table window's own event filter.
class TKeyFilter : public QObject {
public:
    TKeyFilter(QObject* parent, std::function<bool(int)> onKey) : QObject(parent), m_onKey(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && m_onKey(static_cast<QKeyEvent*>(e)->key()))
            return true;
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<bool(int)> m_onKey;
};

const QString C_LOAD_STATE = QStringLiteral(
    "select load_status from performance_schema.rpd_tables a inner join performance_schema.rpd_table_id b on a.id = "
    "b.id where b.schema_name = :SCHEMA_NAME and b.table_name = :TABLE_NAME;");
const QString C_LOADED = QStringLiteral("AVAIL_RPDGSTABSTATE");

}  // namespace

void TfrmTable::BuildServerCommands()
{
    popConst = new QMenu(this);
    popConst->setObjectName(QStringLiteral("popConst"));
    VL_ACTION(popConst, mnuConstOpen, QStringLiteral("開く(&O)"), QString(), 18);
    VL_ACTION(popConst, mnuConstDelete, QStringLiteral("削除(&D)"), QString(), 42);
    VL_ACTION(popConst, mnuConstNew, QStringLiteral("新規作成(&N)"));
    VL_ACTION(popConst, mnuConstEnable, QStringLiteral("有効にする(&E)"));
    VL_ACTION(popConst, mnuConstDisable, QStringLiteral("無効にする(&S)"));
    popConst->addActions({mnuConstOpen, mnuConstDelete, mnuConstNew});
    popConst->addSeparator();
    popConst->addActions({mnuConstEnable, mnuConstDisable});
    const auto on = [this](QAction* item, void (TfrmTable::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { CatchAndShow([this, handler] { (this->*handler)(); }); });
    };
    on(mnuConstOpen, &TfrmTable::mnuConstOpenClick);
    on(mnuConstDelete, &TfrmTable::mnuConstDeleteClick);
    on(mnuConstNew, &TfrmTable::mnuConstNewClick);
    on(mnuConstEnable, &TfrmTable::mnuConstEnableClick);
    on(mnuConstDisable, &TfrmTable::mnuConstDisableClick);

    lstConst->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstConst, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = lstConst->itemAt(pos))
            lstConst->setCurrentItem(item);
        popConstPopup();
        popConst->popup(lstConst->viewport()->mapToGlobal(pos));
    });
    connect(lstConst, &QTreeWidget::itemDoubleClicked, this,
            [this] { CatchAndShow([this] { mnuConstOpenClick(); }); });
    lstConst->installEventFilter(new TKeyFilter(lstConst, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CatchAndShow([this] { mnuConstOpenClick(); });
            return true;
        }
        if (key == Qt::Key_Delete) {
            CatchAndShow([this] { mnuConstDeleteClick(); });
            return true;
        }
        return false;
    }));

    popLink = new QMenu(this);
    popLink->setObjectName(QStringLiteral("popLink"));
    VL_ACTION(this, actmnuLinkLoad, QStringLiteral("ロード(&L)"));
    VL_ACTION(this, actmnuLinkUnload, QStringLiteral("アンロード(&U)"));
    actmnuLinkLoad->setEnabled(false);
    actmnuLinkUnload->setEnabled(false);
    popLink->addAction(actmnuLinkLoad);
    popLink->addAction(actmnuLinkUnload);
    actLink->setMenu(popLink);
    if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actLink)))
        button->setPopupMode(QToolButton::InstantPopup);
    connect(popLink, &QMenu::aboutToShow, this, &TfrmTable::UpdateLinkActions);
    connect(actmnuLinkLoad, &QAction::triggered, this, [this] { CatchAndShow([this] { actmnuLinkLoadExecute(); }); });
    connect(actmnuLinkUnload, &QAction::triggered, this,
            [this] { CatchAndShow([this] { actmnuLinkUnloadExecute(); }); });
}

void TfrmTable::UpdateServerActions()
{
    if (!actDelete)
        return;
    // On the data tab 削除 would read as deleting the shown rows: the table is dropped only from
    // the other tabs.
    actDelete->setEnabled(!IsNew() && pagObject->currentWidget() != tabData);
    // The secondary engine exists only on the cloud service.
    actLink->setEnabled(!IsNew() && Owner() && Owner()->IsOCICloud());
}

TvlTreeNode* TfrmTable::SelectedDependent() const
{
    return static_cast<TvlTreeNode*>(lstConst->currentItem());
}

void TfrmTable::popConstPopup()
{
    for (QAction* item : {mnuConstOpen, mnuConstDelete, mnuConstNew, mnuConstEnable, mnuConstDisable})
        item->setEnabled(false);
    mnuConstNew->setIcon(QIcon());
    TvlTreeNode* node = SelectedDependent();
    if (IsNew() || !node)
        return;
    const int image = node->Data().toInt();
    if (node->parent()) {
        mnuConstOpen->setEnabled(true);
        mnuConstDelete->setEnabled(true);
        const QStringList sub = node->SubItems();
        if (Owner()->IsTiDB() && sub.value(0) == QLatin1String("PRIMARY KEY"))
            mnuConstDelete->setEnabled(!FTiDBPKClustered);
        const QString state = sub.value(2);
        if (image == otConstraint) {
            if (sub.value(0) == QLatin1String("CHECK") && ConstraintEnforcementSwitchable(Owner()->DBVerEx())) {
                mnuConstEnable->setEnabled(state != QLatin1String("ENABLED"));
                mnuConstDisable->setEnabled(state != QLatin1String("DISABLED"));
            }
        } else if (image == otIndex || image == otInvisibleIndex) {
            const bool marked = IndexVisibilityOf(*Owner()) != TIndexVisibility::None;
            mnuConstEnable->setEnabled(marked && state != QLatin1String("VISIBLE"));
            mnuConstDisable->setEnabled(marked && state != QLatin1String("INVISIBLE"));
        }
    }
    mnuConstNew->setEnabled(true);
    mnuConstNew->setIcon(ImageIcon(image == otInvisibleIndex ? otIndex : image));
}

void TfrmTable::mnuConstOpenClick()
{
    TvlTreeNode* node = SelectedDependent();
    if (IsNew() || !node || !node->parent())
        return;
    const QStringList sub = node->SubItems();
    switch (node->Data().toInt()) {
    case otIndex:
    case otInvisibleIndex:
        Owner()->OpenObject(otIndex, sub.value(3), node->text(0), G_Option.OpenMode, false, 0, TableName());
        break;
    case otTrigger:
        Owner()->OpenObject(otTrigger, sub.value(3), node->text(0), G_Option.OpenMode, false, 0, QString());
        break;
    case otConstraint:
        Owner()->OpenObject(otConstraint, Schema(), node->text(0), omDefine, false, 0, TableName());
        break;
    default:
        break;
    }
}

void TfrmTable::mnuConstNewClick()
{
    TvlTreeNode* node = SelectedDependent();
    if (IsNew() || !node)
        return;
    int type = node->Data().toInt();
    if (type == otInvisibleIndex)
        type = otIndex;
    if (type != otIndex && type != otTrigger && type != otConstraint)
        return;
    // The factory gives a trigger window no table, so a new trigger's window is made here with it.
    const TObjectWindowClass* cls = FindObjectWindowClass(ObjectWindowClassName(type));
    if (!cls || !cls->Create)
        return;
    TObjectWindowArgs args;
    args.ObjectType = type;
    args.Database = Schema();
    args.OpenMode = omDefine;
    args.TableName = TableName();
    try {
        cls->Create(*Owner(), args);
    } catch (const std::exception&) {
        // The window reports its own errors.
    }
}

void TfrmTable::mnuConstDeleteClick()
{
    TvlTreeNode* node = SelectedDependent();
    if (IsNew() || !node || !node->parent())
        return;
    const QString table = QuoteIdentifierIfNeeded(Schema()) + QLatin1Char('.') + QuoteIdentifierIfNeeded(TableName());
    const QString name = QuoteIdentifierIfNeeded(node->text(0));
    const QStringList sub = node->SubItems();
    QString question, statement, done;
    switch (node->Data().toInt()) {
    case otIndex:
    case otInvisibleIndex:
        question = QStringLiteral("インデックスを削除しますか？");
        statement = QStringLiteral("drop index ") + name + QStringLiteral(" on ") + table;
        done = QStringLiteral("インデックスが削除されました。");
        break;
    case otTrigger:
        question = QStringLiteral("トリガーを削除しますか？");
        statement = QStringLiteral("drop trigger ") + QuoteIdentifierIfNeeded(sub.value(3)) + QLatin1Char('.') + name;
        done = QStringLiteral("トリガーが削除されました。");
        break;
    case otConstraint:
        question = QStringLiteral("制約を削除しますか？");
        done = QStringLiteral("制約が削除されました。");
        if (Owner()->DBVerEx() > 80018)
            statement = QStringLiteral("alter table ") + table + QStringLiteral(" drop constraint ") + name;
        else if (sub.value(0) == QLatin1String("PRIMARY KEY"))
            statement = QStringLiteral("alter table ") + table + QStringLiteral(" drop primary key");
        else if (sub.value(0) == QLatin1String("FOREIGN KEY"))
            statement = QStringLiteral("alter table ") + table + QStringLiteral(" drop foreign key ") + name;
        else if (sub.value(0) == QLatin1String("CHECK") && VersionTextIsMariaDB(Owner()->dbsMain().serverVersion()))
            // MariaDB names a check constraint only through DROP CONSTRAINT.
            statement = QStringLiteral("alter table ") + table + QStringLiteral(" drop constraint ") + name;
        else if (sub.value(0) == QLatin1String("CHECK"))
            statement = QStringLiteral("alter table ") + table + QStringLiteral(" drop check ") + name;
        else
            statement = QStringLiteral("alter table ") + table + QStringLiteral(" drop key ") + name;
        break;
    default:
        break;
    }
    if (!statement.isEmpty()
        && MsgBox(question, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        Owner()->ExecuteSQL(statement);
        MsgBox(done, MB_ICONINFORMATION);
        LoadDependents();
    }
    Reload(this);
}

void TfrmTable::ToggleDependent(bool Enable)
{
    TvlTreeNode* node = SelectedDependent();
    if (IsNew() || !node || !node->parent())
        return;
    const QString table = QuoteIdentifierIfNeeded(Schema()) + QLatin1Char('.') + QuoteIdentifierIfNeeded(TableName());
    const QString name = QuoteIdentifierIfNeeded(node->text(0));
    QString question, statement;
    switch (node->Data().toInt()) {
    case otConstraint:
        if (!ConstraintEnforcementSwitchable(Owner()->DBVerEx()))
            return;
        question = Enable ? QStringLiteral("制約を有効にしますか？") : QStringLiteral("制約を無効にしますか？");
        statement = QStringLiteral("alter table ") + table + QStringLiteral(" alter constraint ") + name
                    + (Enable ? QStringLiteral(" enforced") : QStringLiteral(" not enforced"));
        break;
    case otInvisibleIndex:
    case otIndex:
        if (Enable == (node->Data().toInt() == otInvisibleIndex)) {
            question = Enable ? QStringLiteral("インデックスを有効にしますか？") : QStringLiteral("インデックスを無効にしますか？");
            statement = QStringLiteral("alter table ") + table + QStringLiteral(" alter index ") + name + u' '
                        + AlterIndexVisibility(IndexVisibilityOf(*Owner()), Enable);
        }
        break;
    default:
        break;
    }
    if (statement.isEmpty() || MsgBox(question, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON1) != IDYES)
        return;
    Owner()->ExecuteSQL(statement);
    LoadDependents();
}

void TfrmTable::mnuConstEnableClick()
{
    ToggleDependent(true);
}

void TfrmTable::mnuConstDisableClick()
{
    ToggleDependent(false);
}

void TfrmTable::actDeleteExecute()
{
    if (IsNew())
        return;
    DropObjectAndClose(*this, FrameWidget(), [this] {
        Owner()->ExecuteSQL(QStringLiteral("drop table ") + QuoteIdentifierIfNeeded(Schema()) + QLatin1Char('.')
                            + QuoteIdentifierIfNeeded(TableName()));
    });
}

void TfrmTable::UpdateLinkActions()
{
    const bool cloud = !IsNew() && Owner() && Owner()->IsOCICloud();
    if (!cloud) {
        actmnuLinkLoad->setEnabled(false);
        actmnuLinkUnload->setEnabled(false);
        return;
    }
    try {
        db::DataSet& ds = Owner()->OpenSQL(C_LOAD_STATE, {Schema(), TableName()});
        ds.fetchAll();
        bool loaded = false, notLoaded = ds.recordCount() == 0;
        for (qsizetype r = 0; r < ds.recordCount(); ++r) {
            if (ds.value(r, 0).toString() == C_LOADED)
                loaded = true;
            else
                notLoaded = true;
        }
        Owner()->CloseSQL();
        actmnuLinkLoad->setEnabled(notLoaded);
        actmnuLinkUnload->setEnabled(loaded);
    } catch (const db::DatabaseError&) {
        // A server without the HeatWave tables: the items keep their state.
    }
}

void TfrmTable::actmnuLinkLoadExecute()
{
    if (MsgBox(QStringLiteral("HeatWaveにデータをロードしますか？\r\n一度実行した後は自動的に変更が連携されます。"),
               MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return;
    const QString table = QuoteIdentifierIfNeeded(Schema()) + QLatin1Char('.') + QuoteIdentifierIfNeeded(TableName());
    db::DataSet& ds = Owner()->OpenSQL(
        QStringLiteral("select table_name from information_schema.tables where create_options like "
                       "'%SECONDARY_ENGINE=\"rapid\"%' and table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME;"),
        {Schema(), TableName()});
    ds.fetchAll();
    const bool hasEngine = ds.recordCount() > 0;
    Owner()->CloseSQL();
    if (!hasEngine)
        Owner()->ExecuteSQL(QStringLiteral("alter table ") + table + QStringLiteral(" secondary_engine=rapid"));
    Owner()->ExecuteSQL(QStringLiteral("alter table ") + table + QStringLiteral(" secondary_load"));
    MsgBox(QStringLiteral("ロードが完了しました。"), MB_ICONINFORMATION);
    LoadDependents();
}

void TfrmTable::actmnuLinkUnloadExecute()
{
    if (MsgBox(QStringLiteral("HeatWaveからデータをアンロードしますか？"), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    Owner()->ExecuteSQL(QStringLiteral("alter table ") + QuoteIdentifierIfNeeded(Schema()) + QLatin1Char('.')
                        + QuoteIdentifierIfNeeded(TableName()) + QStringLiteral(" secondary_unload"));
    MsgBox(QStringLiteral("アンロードが完了しました。"), MB_ICONINFORMATION);
    LoadDependents();
}
