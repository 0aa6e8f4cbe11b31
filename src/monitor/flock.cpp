/*
 * Lists the locks on one connection's server and ends the session of a selected row. Each read
 * starts in Reload, which gets its statement from LockSQL, lets FillList run it into lstLock and
 * then calls UpdateActions, so that the commands match the rows that are there. LockSQL reads the
 * filter buttons and, for MariaDB, asks the server a question of its own first. User commands run
 * inside CatchAndShow, so the methods themselves just throw. Row colours are not stored anywhere:
 * the delegate works them out from the cell texts at each paint.
 */
#include "monitor/flock.h"

#include "connections/dbversion.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/monitorhooks.h"
#include "core/vlhelp.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "monitor/fsession.h"
#include "monitor/locksql.h"
#include "monitor/sessionsql.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Column positions in lstLock, which must match the order of the query's columns and of the header
// labels. Six of the twelve have a name; the others are reached by position alone.
enum { colID, colState, colUser, colHost, colDB, colTable, colCount = 12 };

// The text of a row that waits for a lock is red and that of the window's own session blue,
// red winning; a selected row keeps the highlight colours. Decided when the row is painted, so
// it follows the row's values whatever filled or sorted the list; the list's own delegate
// draws the rest.
class TLockRowDelegate : public QStyledItemDelegate {
public:
    // Inner is a borrowed pointer that is not deleted here, so it must outlive this delegate.
    // OwnSession is called while painting, so the id is that of the connection at that moment.
    TLockRowDelegate(QAbstractItemDelegate* Inner, std::function<qulonglong()> OwnSession, QObject* Parent)
        : QStyledItemDelegate(Parent), FInner(Inner), FOwnSession(std::move(OwnSession))
    {
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem option = Option;
        if (!(Option.state & QStyle::State_Selected)) {
            const QModelIndex state = Index.siblingAtColumn(colState);
            bool number = false;
            // A text that is not a number leaves number false, and an own id of 0 stands for no
            // connection; neither turns a row blue. With own id 57 the row "57" is blue, but red
            // if its state is WAITING.
            const qulonglong id = Index.siblingAtColumn(colID).data().toString().trimmed().toULongLong(&number);
            if (state.data().toString() == QLatin1String("WAITING"))
                option.palette.setColor(QPalette::Text, Qt::red);
            else if (const qulonglong own = FOwnSession(); number && own != 0 && id == own)
                option.palette.setColor(QPalette::Text, Qt::blue);
        }
        FInner->paint(Painter, option, Index);
    }
    // Forwarded as well, so that row heights stay those of the list's own delegate.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        return FInner->sizeHint(Option, Index);
    }

private:
    QAbstractItemDelegate* FInner;
    std::function<qulonglong()> FOwnSession;
};

}  // namespace

void TfrmLock::Register()
{
    G_OpenLockWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmLock* TfrmLock::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmLock>(AOwner);
}

// BuildUi sets the widget pointers that Reload, LockSQL and UpdateActions use without a null
// check, so it must run before StartUp or anything else that can reach them.
TfrmLock::TfrmLock(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("ロック情報 - "), 7, QStringLiteral("LOCK"))
{
    setObjectName(QStringLiteral("frmLock"));
    BuildUi();
    SetHelpContext(this, 41100);
    StartUp();
}

void TfrmLock::BuildUi()
{
    VL_ACTION(this, actKill, QStringLiteral("切断(&D)"), QString(), 42);
    VL_ACTION(this, btnRefresh, QStringLiteral("最新(&R)"));
    VL_ACTION(this, btnExit, QStringLiteral("終了(&X)"), QString(), 43);
    VL_ACTION(this, actOutputExcel, QStringLiteral("Excel出力(&E)"), QStringLiteral("Excel出力"), 45);
    VL_ACTION(this, actOutputClipboard, QStringLiteral("クリップボード出力(&C)"), QStringLiteral("クリップボード出力"), 22);
    connect(actKill, &QAction::triggered, this, [this] { CatchAndShow([this] { actKillExecute(); }); });
    connect(btnRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(this); }); });
    connect(btnExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    connect(actOutputExcel, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputExcel(QStringLiteral("LOCK_INFO_"), ListTableOf(lstLock, false)); }); });
    connect(actOutputClipboard, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputClipboard(ListTableOf(lstLock, false)); }); });

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actKill, btnRefresh, btnExit});
    tolCmd->addSeparator();
    AddSessionFilterButtons(this, tolCmd, btnUser, btnBG);
    WidenToolButtons(tolCmd);
    // Has to follow WidenToolButtons, or the width set there would replace the 0 given to the two
    // filter buttons.
    for (QToolButton* b : {btnUser, btnBG})
        b->setMinimumWidth(0);

    root->addWidget(BuildSideBarList(this, {actOutputExcel, actOutputClipboard}, tolList, lstLock, "lstLock"), 1);
    lstLock->setHeaderLabels({QStringLiteral("ﾌﾟﾛｾｽID"), QStringLiteral("状態"), QStringLiteral("ユーザー"),
                              QStringLiteral("ホスト"), QStringLiteral("データベース"), QStringLiteral("テーブル名"),
                              QStringLiteral("ﾊﾟｰﾃｨｼｮﾝ名"), QStringLiteral("ｻﾌﾞﾊﾟｰﾃｨｼｮﾝ名"),
                              QStringLiteral("インデックス名"), QStringLiteral("タイプ"), QStringLiteral("リクエスト"),
                              QStringLiteral("データ")});
    // Eleven widths for twelve columns: the last column has none because it stretches over the
    // space that is left.
    const int widths[colCount - 1] = {160, 70, 80, 70, 100, 100, 100, 120, 120, 73, 87};
    for (int c = 0; c < colCount - 1; ++c)
        lstLock->setColumnWidth(c, widths[c]);
    lstLock->header()->setStretchLastSection(true);
    // The list's present delegate is fetched as an argument, before the new one replaces it, and
    // goes on drawing the cells. Without an owner the id is 0, which paint takes as no own
    // session.
    lstLock->setItemDelegate(new TLockRowDelegate(lstLock->itemDelegate(), [this]() -> qulonglong {
        IConnectionWindow* owner = OwnerForm();
        return owner ? owner->dbsMain().threadId() : 0;
    }, lstLock));
    lstLock->installEventFilter(this);

    VL_NAMED(popLock, new QMenu(this));
    popLock->addAction(actKill);
    lstLock->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstLock, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // Sets the state of actKill from the current selection before the menu shows it.
        UpdateActions();
        popLock->popup(lstLock->viewport()->mapToGlobal(Pos));
    });
    connect(lstLock, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

// Chooses the statement by server version and kind; without an owner the choice is made for
// version 0 and not TiDB. For MariaDB this runs a query, so it can throw and should not be taken
// for a plain getter.
QString TfrmLock::LockSQL() const
{
    IConnectionWindow* owner = OwnerForm();
    const TLockCatalog catalog = LockCatalogFor(owner ? owner->DBVer() : 0, owner && owner->IsTiDB());
    // The server's version text is read only when the catalog is InnoDB and the connection is
    // open, as the && chain stops before that call otherwise.
    const bool mariaDB = catalog == TLockCatalog::InnoDB && owner && owner->dbsMain().isOpen()
                         && VersionTextIsMariaDB(owner->dbsMain().serverVersion());
    // The plugin can be installed or removed while the window is open: asked at every read.
    bool metadataLocks = false;
    if (mariaDB) {
        db::Query plugin(owner->dbsMain(), MetadataLockPluginSQL());
        const std::unique_ptr<db::DataSet> rows = plugin.open();
        // An empty result and a count of 0 both mean that the plugin is not there.
        metadataLocks = rows->recordCount() > 0 && rows->value(0, 0).toInt() > 0;
    }
    return LockListSQL(catalog, btnUser->isChecked(), btnBG->isChecked(), mariaDB, metadataLocks);
}

void TfrmLock::Reload(QObject*)
{
    ShowCaptions();
    IConnectionWindow* owner = OwnerForm();
    // LockSQL runs here, outside the try block: if it throws, the list still has its old rows and
    // the commands still match them.
    TFill fill{LockSQL(), false, QString(), {QStringLiteral("Access denied")}, {}};
    if (owner && LockCatalogFor(owner->DBVer(), owner->IsTiDB()) == TLockCatalog::InnoDB) {
        fill.Values = [](QStringList& Row) {
            // For InnoDB the database and table names arrive together in colDB and are split over
            // colDB and colTable. A row of fewer than six cells has no colTable and is left as it
            // is.
            if (Row.size() <= colTable)
                return;
            const QStringList parts = SplitLockTableName(Row[colDB]);
            Row[colDB] = parts[0];
            Row[colTable] = parts[1];
        };
    }
    try {
        FillList(lstLock, fill);
    } catch (...) {
        // A failed fill may have changed the rows, so the commands are set again before the error
        // goes on to the caller.
        UpdateActions();
        throw;
    }
    UpdateActions();
}

void TfrmLock::UpdateActions()
{
    actKill->setEnabled(!lstLock->selectedItems().isEmpty());
    const bool rows = lstLock->topLevelItemCount() > 0;
    actOutputExcel->setEnabled(rows);
    actOutputClipboard->setEnabled(rows);
}

void TfrmLock::actKillExecute()
{
    const QList<QTreeWidgetItem*> selected = lstLock->selectedItems();
    // The Delete key comes here whatever the state of actKill, so an empty selection has to be
    // handled. Of several selected rows only the first is used, and the list is read again only
    // when AskAndKillSession returns true.
    if (selected.isEmpty())
        return;
    if (AskAndKillSession(OwnerForm(), selected.first()->text(colID), QStringLiteral("指定したセッションを切断しますか？"), false))
        Reload(this);
}

bool TfrmLock::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lstLock && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        CatchAndShow([this] { actKillExecute(); });
        // The key counts as handled even when no row was selected; other events go on to the base
        // class.
        return true;
    }
    return TvlListWindow::eventFilter(Watched, Event);
}
