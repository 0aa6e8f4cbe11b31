/*
 * Shows server statistics on three tabs, for tables, memory and files, with the values of earlier
 * saved snapshots in extra columns beside the current ones. Reload does the work for the active
 * tab: it picks the snapshot files, adds their columns, queries the rows, fills in the old values
 * by key, turns them into increments if asked and only then makes the list items. SaveExecute
 * reloads without filters and writes the list to a new snapshot file, which later reloads pick up.
 * AutoSave does the same for the three tabs in turn. The table query is built from the ticked
 * columns, so GetStatItems has to come before the first table reload.
 */
#include "monitor/fperform.h"

#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/monitorhooks.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "monitor/fstatlist.h"
#include "ui/dropdowncombo.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Used by the constructor and by AutoSave's search for an open window; both must use the same
// text, or AutoSave would not find the window.
const QString C_TITLE = QStringLiteral("パフォーマンス情報 - ");
const QString C_DENIED = QStringLiteral("権限が不足している為、情報を表示する事が出来ません。");
constexpr int C_HINT_MS = 10000;
constexpr int C_MARK_IMAGE = 119;

// The statistics that have a help text, and the texts.
const QList<QPair<const char*, QString>>& ItemDescTable()
{
    // Built once, on the first call, and then returned by reference. The constructor splits it
    // into ItemList and DescList, where the same index belongs to the same statistic.
    static const QList<QPair<const char*, QString>> table = {
        {"COUNT_STAR", QStringLiteral("I/O操作に関する集計です。")},
        {"COUNT_READ", QStringLiteral("読取操作に関する集計です。")},
        {"COUNT_WRITE", QStringLiteral("書込操作に関する集計です。")},
        {"COUNT_FETCH", QStringLiteral("フェッチ操作に関する集計です。")},
        {"COUNT_INSERT", QStringLiteral("INSERT操作に関する集計です。")},
        {"COUNT_UPDATE", QStringLiteral("UPDATE操作に関する集計です。")},
        {"COUNT_DELETE", QStringLiteral("DELETE操作に関する集計です。")},
        {"COUNT_ALLOC", QStringLiteral("メモリ割り当て関数の呼び出し総数です。")},
        {"COUNT_FREE", QStringLiteral("メモリ解放関数の呼び出し総数です。")},
        {"SUM_NUMBER_OF_BYTES_ALLOC", QStringLiteral("割り当てられたメモリブロックの集計サイズです。")},
        {"SUM_NUMBER_OF_BYTES_FREE", QStringLiteral("解放されたメモリブロックの集計サイズです。")},
        {"CURRENT_COUNT_USED", QStringLiteral("現在割り当てられているメモリブロックの総数です。")},
        {"CURRENT_NUMBER_OF_BYTES_USED", QStringLiteral("現在割り当てられているメモリブロックの集計サイズです。")},
        {"LOW_COUNT_USED", QStringLiteral("CURRENT_COUNT_USEDに対応する最低水位標です。")},
        {"HIGH_COUNT_USED", QStringLiteral("CURRENT_COUNT_USEDに対応する最高水位標です。")},
        {"LOW_NUMBER_OF_BYTES_USED", QStringLiteral("CURRENT_NUMBER_OF_BYTES_USEDに対応する最低水位標です。")},
        {"HIGH_NUMBER_OF_BYTES_USED", QStringLiteral("CURRENT_NUMBER_OF_BYTES_USEDに対応する最高水位標です。")},
        {"COUNT_MISC", QStringLiteral("すべてのI/O操作に関する集計です。")},
    };
    return table;
}

// Values and snapshot columns, from column First on, are drawn right-aligned; the list's own
// delegate draws the rest. Set per list rather than per cell: a reload of 30,000 rows with ten
// snapshot columns would otherwise store an alignment in every cell.
class TRightAlignDelegate : public QStyledItemDelegate {
public:
    // First is the index of the current-value column; the snapshot columns follow it and are
    // covered too, however many a reload adds. Inner is borrowed and must outlive this delegate.
    TRightAlignDelegate(QAbstractItemDelegate* Inner, int First, QObject* Parent)
        : QStyledItemDelegate(Parent), FInner(Inner), FFirst(First)
    {
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // Works on a copy because the option comes in as const; columns before FFirst keep the
        // alignment they came with.
        QStyleOptionViewItem option = Option;
        if (Index.column() >= FFirst)
            option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        FInner->paint(Painter, option, Index);
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        return FInner->sizeHint(Option, Index);
    }

private:
    QAbstractItemDelegate* FInner;
    int FFirst;
};

// A statistics row keeps its texts in one list that the view reads through data(), rather
// than one stored value per cell: a reload makes 30,000 rows of up to fifteen cells.
const QStringList C_DENIED_WORDS{QStringLiteral("SELECT command denied ")};

// A text box's filter as the statement binds it: "%" for a blank box.
QString LikeOrAll(const QString& Text)
{
    return Text.isEmpty() ? QStringLiteral("%") : Text;
}

}  // namespace

void TfrmPerform::Register()
{
    G_OpenPerformWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
    // Passes AutoSave's result on, so that the caller learns when the user chose cancel.
    G_PerformAutoSave = [](IConnectionWindow* Owner) { return AutoSave(Owner); };
}

TfrmPerform* TfrmPerform::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmPerform>(AOwner);
}

TfrmPerform::TfrmPerform(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, C_TITLE, 108, QStringLiteral("PERFORM"))
{
    setObjectName(QStringLiteral("frmPerform"));
    // Both lists are appended to in the same pass; ShowHint relies on their indexes matching.
    for (const auto& [item, desc] : ItemDescTable()) {
        ItemList << QLatin1String(item);
        DescList << desc;
    }
    BuildUi();
    // Without a statistic column to read the window does not open.
    GetStatItems();
    // FOpening is cleared only after StartUp, so a ConnectionChanged call during StartUp does not
    // read the statistic columns a second time.
    StartUp();
    FOpening = false;
}

TfrmPerform::~TfrmPerform() = default;

void TfrmPerform::BuildUi()
{
    VL_ACTION(this, actRefresh, QStringLiteral("最新(&R)"), QString(), 17);
    VL_ACTION(this, actLog, QStringLiteral("履歴(&L)"), QString(), 19);
    VL_ACTION(this, actSave, QStringLiteral("システム状態の保存(&S)"), QString(), 19);
    VL_ACTION(this, actDelete, QStringLiteral("履歴の削除(&D)"), QString(), 42);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&O)"), QString(), 37);
    VL_ACTION(this, actExcel, QStringLiteral("Excel出力(&E)"), QString(), 45);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QString(), 43);
    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(this); }); });
    connect(actSave, &QAction::triggered, this, [this] { CatchAndShow([this] { SaveExecute(false); }); });
    connect(actDelete, &QAction::triggered, this, [this] { CatchAndShow([this] { actDeleteExecute(); }); });
    connect(actExcel, &QAction::triggered, this, [this] { CatchAndShow([this] { actExcelExecute(); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actRefresh, actLog, actOutput, actExit});
    VL_NAMED(popLog, new QMenu(this));
    popLog->addActions({actSave, actDelete});
    VL_NAMED(popOutput, new QMenu(this));
    popOutput->addAction(actExcel);
    // Turns the button that the toolbar made for an action into one that opens a menu at once.
    // actLog and actOutput have no triggered handler of their own; the menu is all they do.
    const auto dropDown = [this](QAction* Action, QMenu* Menu, const char* Name) {
        if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(Action))) {
            button->setObjectName(QLatin1String(Name));
            button->setMenu(Menu);
            button->setPopupMode(QToolButton::InstantPopup);
        }
    };
    dropDown(actLog, popLog, "btnLog");
    dropDown(actOutput, popOutput, "btnOutput");

    // 履歴数 and 増分値表示 follow the connection panel on the command row.
    auto* extras = new QWidget(this);
    auto* extrasRow = new QHBoxLayout(extras);
    extrasRow->setContentsMargins(4, 0, 4, 0);
    extrasRow->addWidget(new QLabel(QStringLiteral("履歴数"), extras));
    VL_NAMED(txtLogCount, new TvlNumEdit(extras));
    txtLogCount->setText(QStringLiteral("10"));
    txtLogCount->setMaximumWidth(40);
    txtLogCount->setAlignment(Qt::AlignRight);
    extrasRow->addWidget(txtLogCount);
    VL_NAMED(chkInc, new TvlCheckBox(QStringLiteral("増分値表示"), extras));
    extrasRow->addWidget(chkInc);
    // Uses clicked, not toggled: setChecked in RestoreExtras and SaveExecute then changes the box
    // without starting a reload.
    connect(chkInc, &QCheckBox::clicked, this, [this] { CatchAndShow([this] { Reload(this); }); });
    // Inserts before the last item of the row, which stays at the end.
    if (auto* row = qobject_cast<QHBoxLayout*>(tolCmd->parentWidget()->layout()))
        row->insertWidget(row->count() - 1, extras);

    // The tabs must be added in the order of TStatTab, because ActiveTab casts the page index to
    // that type.
    VL_NAMED(pagStat, new QTabWidget(this));
    pagStat->addTab(BuildTableTab(), QStringLiteral("テーブル"));
    // List is a reference to the member pointer, so the call sets the member as well as returning
    // the page.
    const auto listPage = [this](TvlListView*& List, const char* Name, const QStringList& Captions,
                                 const QList<int>& Widths) {
        auto* page = new QWidget(pagStat);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        List = BuildList(page, Name, Captions, Widths);
        column->addWidget(List);
        return page;
    };
    QWidget* memoryPage = listPage(lstMemoryStat, "lstMemoryStat",
                              {QStringLiteral("ユーザー"), QStringLiteral("ホスト"), QStringLiteral("イベント"),
                               QStringLiteral("項目名"), QStringLiteral("現在値")},
                              {150, 150, 200, 280, 120});
    pagStat->addTab(memoryPage, QStringLiteral("メモリ"));
    QWidget* filePage = listPage(lstFileStat, "lstFileStat",
                            {QStringLiteral("ファイル"), QStringLiteral("イベント"), QStringLiteral("項目名"),
                             QStringLiteral("現在値")},
                            {150, 200, 280, 120});
    pagStat->addTab(filePage, QStringLiteral("ファイル"));
    pagStat->widget(stTable)->setObjectName(QStringLiteral("tabSegStat"));
    memoryPage->setObjectName(QStringLiteral("tabMemoryStat"));
    filePage->setObjectName(QStringLiteral("tabFileStat"));
    root->addWidget(pagStat, 1);
    // Connected last on purpose: QTabWidget already emits currentChanged when its first page is
    // added, and a Reload then would run before the lists exist and the columns are read.
    connect(pagStat, &QTabWidget::currentChanged, this, [this] { CatchAndShow([this] { Reload(this); }); });
}

// Builds the filter row above the table list. Of these controls only the table name box reacts to
// a change, by refreshing the index names; the others take effect at the next Reload.
QWidget* TfrmPerform::BuildTableTab()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QWidget(page);
    auto* filtersRow = new QHBoxLayout(filters);
    filtersRow->setContentsMargins(2, 2, 2, 2);

    auto* shown = new QGroupBox(QStringLiteral(" 表示内容 "), filters);
    auto* shownColumn = new QVBoxLayout(shown);
    VL_NAMED(chkShowColumn, new QListWidget(shown));
    chkShowColumn->setMaximumHeight(96);
    shownColumn->addWidget(chkShowColumn);
    filtersRow->addWidget(shown, 2);

    auto* conditions = new QGroupBox(QStringLiteral(" 抽出条件 "), filters);
    auto* grid = new QGridLayout(conditions);
    const auto combo = [conditions, grid](TvlNameDropDownCombo*& Combo, const char* Name, const QString& Caption) {
        Combo = Named(new TvlNameDropDownCombo(conditions), Name);
        Combo->setInsertPolicy(QComboBox::InsertAlphabetically);
        Combo->setMinimumWidth(160);
        // rowCount() grows with each added row, so the boxes stand below one another in the order
        // of the calls.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(Caption, conditions), row, 0);
        grid->addWidget(Combo, row, 1);
    };
    combo(cmbSchema, "cmbSchema", QStringLiteral("データベース"));
    combo(cmbTableName, "cmbTableName", QStringLiteral("テーブル"));
    combo(cmbIndexName, "cmbIndexName", QStringLiteral("インデックス"));
    filtersRow->addWidget(conditions, 1);

    VL_NAMED(rdoGrouping, new TvlRadioGroup(QStringLiteral(" 集計単位 "),
                                            {QStringLiteral("内容別に集計"), QStringLiteral("オブジェクト別に表示")}, 1,
                                            filters));
    // Index 0 groups by content and index 1 lists by object; QueryRows tests for 0, so the order
    // of the two captions matters.
    rdoGrouping->SetItemIndex(0);
    filtersRow->addWidget(rdoGrouping);
    column->addWidget(filters);

    // Replaces a box's names but keeps what the user typed. Signals are blocked because the
    // changes in between would fire currentTextChanged, and for the table box that would query the
    // index names each time.
    const auto fill = [](TvlNameCombo* Combo, QStringList Items) {
        const QString typed = Combo->Name();
        Items.sort();
        const QSignalBlocker block(Combo);
        Combo->SetNames(Items);
        Combo->setCurrentIndex(-1);
        Combo->SetName(typed);
    };
    // The names are fetched each time the box opens, so they follow the connection; without an
    // owner the list is just empty.
    cmbSchema->OnDropDown = [this, fill] {
        QStringList names;
        if (IConnectionWindow* owner = OwnerForm())
            owner->GetDatabase(names);
        fill(cmbSchema, names);
    };
    // Looks up the tables of whatever database is entered at that moment.
    cmbTableName->OnDropDown = [this, fill] {
        QStringList names;
        if (IConnectionWindow* owner = OwnerForm())
            owner->GetObject(names, cmbSchema->Name(), QStringLiteral("TABLE"), QString());
        fill(cmbTableName, names);
    };
    // Fires for each change of the text, so also for each typed character. An empty table name
    // skips the lookup and leaves the index list empty.
    connect(cmbTableName, &QComboBox::currentTextChanged, this, [this, fill] {
        CatchAndShow([this, fill] {
            QStringList names;
            if (IConnectionWindow* owner = OwnerForm(); owner && !cmbTableName->Name().isEmpty())
                owner->GetObject(names, cmbSchema->Name(), QStringLiteral("INDEX"),
                                 cmbTableName->Name());
            // The typed index stays only while the new list still holds it.
            const QString typed = cmbIndexName->Name();
            // fill puts the typed name back even when the new list lacks it, so the check that
            // clears it has to come after this call.
            fill(cmbIndexName, names);
            if (!names.contains(typed))
                cmbIndexName->SetName(QString());
        });
    });

    lstSegStat = BuildList(page, "lstSegStat",
                           {QStringLiteral("データベース名"), QStringLiteral("オブジェクト名"), QStringLiteral("タイプ"),
                            QStringLiteral("内容"), QStringLiteral("現在値")},
                           {200, 200, 120, 180, 120});
    column->addWidget(lstSegStat, 1);
    return page;
}

// Builds one statistics list. The last caption must be that of the current value, since its index
// decides the header alignment here and the first right-aligned column in the delegate.
TvlListView* TfrmPerform::BuildList(QWidget* Parent, const char* Name, const QStringList& Captions,
                                    const QList<int>& Widths)
{
    TvlListView* list = NewListView(Parent, Name, false);
    list->setHeaderLabels(Captions);
    for (int c = 0; c < Widths.size(); ++c)
        list->setColumnWidth(c, Widths[c]);
    list->headerItem()->setTextAlignment(int(Captions.size()) - 1, Qt::AlignRight | Qt::AlignVCenter);
    // With five captions the index is 4, so cells are right-aligned from the fifth column on. The
    // list's present delegate is fetched before it is replaced.
    list->setItemDelegate(new TRightAlignDelegate(list->itemDelegate(), int(Captions.size()) - 1, list));
    // Rows stay in the order the server sends them until the user sorts by a column.
    list->SetSortID(0);
    list->setToolTipDuration(C_HINT_MS);
    connect(list, &QTreeWidget::itemClicked, this, [this, list](QTreeWidgetItem* Item) { ShowHint(list, Item); });
    return list;
}

void TfrmPerform::showEvent(QShowEvent* Event)
{
    // The base class comes first, so that the minimum width of 78 set below is the one that
    // counts; it is applied again at each show.
    TvlListWindow::showEvent(Event);
    for (QAction* a : tolCmd->actions())
        if (QWidget* button = tolCmd->widgetForAction(a))
            button->setMinimumWidth(78);
}

void TfrmPerform::RestoreExtras(TvlRegistry& Reg)
{
    // A stored 0 or negative count becomes 1, and 10 is used when none is stored. AutoSave's
    // temporary 0 is set on the box directly and does not pass through here.
    txtLogCount->SetValueInt(std::max(1, Reg.GetInteger(QStringLiteral("LogCount"), 10)));
    chkInc->setChecked(Reg.GetBool(QStringLiteral("Inc"), false));
}

void TfrmPerform::SaveExtras(TvlRegistry& Reg)
{
    Reg.WriteInteger(QStringLiteral("LogCount"), txtLogCount->ValueInt());
    Reg.WriteBool(QStringLiteral("Inc"), chkInc->isChecked());
}

void TfrmPerform::ConnectionChanged()
{
    // Only the table query uses the column list, so it is read again only while that tab is
    // active.
    if (!FOpening && ActiveTab() == stTable)
        GetStatItems();
}

// Fills the list of statistic columns or throws; in the constructor that keeps the window from
// opening. After a refusal or an empty result the user has already seen a message when EAbort is
// thrown.
void TfrmPerform::GetStatItems()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        throw EAbort();
    // Earlier ticks are dropped here, and each column read below starts out ticked.
    chkShowColumn->clear();
    QStringList names;
    try {
        std::unique_ptr<db::DataSet> data = db::Query(owner->dbsMain(), StatItemsSQL()).open();
        // recordCount() bounds the loop, so the whole result is fetched first.
        data->fetchAll();
        for (qsizetype r = 0; r < data->recordCount(); ++r)
            names << data->value(r, 0).toString();
    } catch (const db::DatabaseError& e) {
        // Only a refusal of rights is answered with C_DENIED; other database errors go on
        // unchanged.
        if (!ShowIfRefusal(C_DENIED, e, C_DENIED_WORDS))
            throw;
        throw EAbort();
    }
    // The catalog lists the columns only to an account with a right on the table.
    if (names.isEmpty()) {
        MsgBox(C_DENIED + QStringLiteral("\r\nperformance_schema.table_io_waits_summary_by_table に対する SELECT 権限が必要です。"),
               MB_ICONWARNING);
        throw EAbort();
    }
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, chkShowColumn);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

TStatTab TfrmPerform::ActiveTab() const
{
    // The clamp also covers the -1 that QTabWidget returns when it has no page, so the cast stays
    // within the three tabs.
    return TStatTab(std::clamp(pagStat->currentIndex(), 0, 2));
}

TvlListView* TfrmPerform::ListOf(TStatTab Tab) const
{
    switch (Tab) {
    case stTable:
        return lstSegStat;
    case stMemory:
        return lstMemoryStat;
    case stFile:
        // Leaves the switch for the final return, which is also what another value would get, so
        // the result is always one of the three lists.
        break;
    }
    return lstFileStat;
}

QString TfrmPerform::KindOf(TStatTab Tab) const
{
    return StatKindName(Tab, rdoGrouping->ItemIndex());
}

QString TfrmPerform::StatFolder() const
{
    // G_sDataDir is joined without a separator and so must end with one. The result ends with a
    // slash too, and callers append file names directly.
    return G_sDataDir + QStringLiteral("stat/");
}

QString TfrmPerform::ConnName() const
{
    IConnectionWindow* owner = OwnerForm();
    // Without an owner the name is empty; callers pass it on as it is.
    return owner ? StatConnName(owner->SID()) : QString();
}

QString TfrmPerform::FileNameToDate(const QString& FileName) const
{
    return SnapshotFileDate(FileName, ConnName());
}

void TfrmPerform::ShowHint(TvlListView* List, QTreeWidgetItem* Item)
{
    // The statistic's name is in the last key cell: with four key cells that is column 3. A null
    // item or a name without a help text gives -1 and clears the tooltip.
    const int nameColumn = StatLayoutOf(ActiveTab()).KeyCells - 1;
    const int index = Item ? int(ItemList.indexOf(Item->text(nameColumn))) : -1;
    List->setToolTip(index >= 0 ? DescList[index] : QString());
}

void TfrmPerform::ClearHint()
{
    // Clears all three lists, as the tab may have changed since the hint was set.
    for (TvlListView* list : {lstSegStat, lstMemoryStat, lstFileStat})
        list->setToolTip(QString());
}

// Rebuilds the active tab from scratch. The order matters: the number of snapshot files is needed
// for the query's rows, the old values for the increments, and the finished rows for the items.
void TfrmPerform::Reload(QObject*)
{
    TWaitCursor wait;
    ShowCaptions();
    ClearHint();
    const TStatTab tab = ActiveTab();
    TvlListView* list = ListOf(tab);
    const TStatLayout layout = StatLayoutOf(tab);
    list->setUpdatesEnabled(false);
    // The destructor switches painting on again on every way out, also when the query throws.
    struct TSettle {
        TvlListView* List;
        ~TSettle() { List->setUpdatesEnabled(true); }
    } settle{list};
    list->clear();

    const QStringList files =
        NewestSnapshots(SnapshotFiles(StatFolder(), KindOf(tab), ConnName()), txtLogCount->ValueInt());
    // Done before the query, so the columns are there even when the server refuses it.
    AddSnapshotColumns(list, files, layout.FirstSnapshot);
    QList<TStatRow> rows;
    bool queried = false;
    try {
        rows = QueryRows(tab, int(files.size()), queried);
    } catch (const db::DatabaseError& e) {
        if (!ShowIfRefusal(C_DENIED, e, C_DENIED_WORDS))
            throw;
        // Queried is set as soon as the statement has opened, so an error while reading the rows
        // can leave it true. Clearing it keeps the message about missing statistics from following
        // the refusal.
        queried = false;
    }
    if (tab == stTable && queried && rows.isEmpty())
        MsgBox(QStringLiteral("統計情報が見つかりません。"), MB_ICONWARNING);
    // Works on the plain rows, before there are items. ApplyIncrements has to come after it,
    // because it works on the columns from the current value to the last snapshot.
    FillSnapshotValues(list, rows, files, layout);
    if (chkInc->isChecked())
        ApplyIncrements(rows, layout.ValueColumn, list->columnCount());

    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    const QIcon mark = ImageIcon(C_MARK_IMAGE);
    const int nameColumn = layout.KeyCells - 1;
    for (TStatRow& row : rows) {
        // The row's texts are moved into the item, so rows must not be read after this loop.
        auto* item = new TvlTextRowItem(std::move(row));
        if (ItemList.contains(item->text(nameColumn)))
            item->setIcon(0, mark);
        items << item;
    }
    // Adds all items in one call instead of one by one, which spares the view an update for each
    // row.
    list->addTopLevelItems(items);
    // 0 means the server's order, which the insertion has kept; otherwise the user's sort column
    // is applied to the new rows.
    if (list->SortID() != 0)
        list->SortItems();
}

// Queried becomes true only once a statement has opened, so the caller can tell an empty result
// from a query that was not run. Snapshots is the number of snapshot columns that the rows are
// made for.
QList<TStatRow> TfrmPerform::QueryRows(TStatTab Tab, int Snapshots, bool& Queried)
{
    Queried = false;
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return {};
    QString sql;
    QVariantList params;
    if (Tab == stMemory) {
        sql = MemoryStatSQL();
    } else if (Tab == stFile) {
        sql = FileStatSQL();
    } else {
        QStringList columns;
        for (int i = 0; i < chkShowColumn->count(); ++i)
            if (chkShowColumn->item(i)->checkState() == Qt::Checked)
                columns << chkShowColumn->item(i)->text();
        const int grouping = rdoGrouping->ItemIndex();
        const QString schema = cmbSchema->Name();
        // The statement is told whether a database is given, and the parameters below must follow
        // the same test, or their number would not match the placeholders.
        sql = TableStatSQL(columns, grouping, !IsBlankText(schema));
        // An empty statement means there is nothing to run; Queried stays false, so no message
        // follows.
        if (sql.isEmpty())
            return {};
        if (grouping == 0) {
            if (!IsBlankText(schema))
                params << schema;
        } else {
            // Listing by object always binds three values, in this order: database "shop" with the
            // other boxes empty gives "shop", "%", "%".
            params << LikeOrAll(schema) << LikeOrAll(cmbTableName->Name())
                   << LikeOrAll(cmbIndexName->Name());
        }
    }
    db::Query query(owner->dbsMain(), sql);
    query.setParams(params);
    std::unique_ptr<db::DataSet> data = query.open();
    Queried = true;
    return StatRowsOf(*data, StatLayoutOf(Tab).Leading, Snapshots);
}

void TfrmPerform::AddSnapshotColumns(TvlListView* List, const QStringList& Files, int First)
{
    const int count = int(Files.size());
    // Must be read before setColumnCount, as it tells new columns from those already there. Only
    // new ones get a width, that of the column before the first snapshot, so widths the user
    // changed are kept.
    const int before = List->columnCount();
    List->setColumnCount(First + count);
    QTreeWidgetItem* header = List->headerItem();
    for (int k = 0; k < count; ++k) {
        const int column = First + k;
        if (column >= before)
            List->setColumnWidth(column, List->columnWidth(First - 1));
        header->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        // The files are taken from the end: with three files the first snapshot column gets
        // Files[2] and the last Files[0]. The file name is a first caption that FillSnapshotValues
        // replaces with the date.
        header->setText(column, Files[count - 1 - k]);
    }
}

void TfrmPerform::FillSnapshotValues(TvlListView* List, QList<TStatRow>& Rows, const QStringList& Files,
                                     const TStatLayout& Layout)
{
    const int count = int(Files.size());
    // Without files the key index over all rows need not be built.
    if (count == 0)
        return;
    // Always by key: a file written from rows in another order (or sorted by the user) must
    // still give every row its own value.
    const TStatKeyIndex index(Rows, Layout.KeyCells);
    for (int k = 0; k < count; ++k) {
        // Must use the same reversed order as AddSnapshotColumns, or values and columns would not
        // belong together.
        const QString& name = Files[count - 1 - k];
        const int column = Layout.FirstSnapshot + k;
        QFile file(StatFolder() + name);
        // A file that cannot be opened leaves its column unfilled, but the column still gets its
        // date.
        if (file.open(QIODevice::ReadOnly))
            index.Fill(Rows, column, file.readAll());
        List->headerItem()->setText(column, FileNameToDate(name));
    }
}

// Saves the active tab by way of the list itself, so the list must first show raw, unfiltered
// values. Auto leaves out the question before and the message after.
void TfrmPerform::SaveExecute(bool Auto)
{
    if (!Auto && MsgBox(QStringLiteral("現在のパフォーマンス情報を保存しますか？\n( 抽出条件を無視し、全データを退避します )"),
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const bool inc = chkInc->isChecked();
    // With increments on, the list would hold differences and these would be saved as values.
    // setChecked does not emit clicked, so no extra reload starts.
    chkInc->setChecked(false);
    // The three filter boxes stay empty afterwards; only chkInc gets its old state back.
    for (TvlNameCombo* box : {cmbSchema, cmbTableName, cmbIndexName})
        box->SetName(QString());
    // Gives chkInc its old state back when the reload or the writing throws.
    struct TRestore {
        TfrmPerform* Form;
        bool Inc;
        ~TRestore() { Form->chkInc->setChecked(Inc); }
    } restore{this, inc};
    Reload(this);

    const TStatTab tab = ActiveTab();
    const TStatLayout layout = StatLayoutOf(tab);
    TvlListView* list = ListOf(tab);
    QList<TSnapshotLine> lines;
    lines.reserve(list->topLevelItemCount());
    for (int i = 0, n = list->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // The key is the plain joining of the key cells: "a", "b" and "c" give "abc". On reading,
        // TStatKeyIndex gets the same KeyCells count, so changing the key cells affects files
        // already saved.
        QString key;
        for (int c = 0; c < layout.KeyCells; ++c)
            key += item->text(c);
        lines.append({key, item->text(layout.ValueColumn)});
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString error = WriteSnapshotFile(NewSnapshotPath(StatFolder(), KindOf(tab), ConnName(), now), lines);
    // A write error comes back as text, and an empty text means success. It is thrown so that the
    // steps below, above all the new save time, are skipped.
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());

    // Put back before the second Reload, so that the list shows increments again if they were on,
    // now with the new file among the snapshots.
    chkInc->setChecked(inc);
    Reload(this);
    if (!Auto)
        MsgBox(QStringLiteral("保存が完了しました。"), MB_ICONINFORMATION);
    // A save by hand sets this time too and so puts off the next automatic one. It is the time
    // taken before the file was written.
    G_dtLastAutoSave = now;
}

void TfrmPerform::actDeleteExecute()
{
    const QStringList files = SnapshotFiles(StatFolder(), KindOf(ActiveTab()), ConnName());
    QList<bool> marked;
    if (!TfrmStatList::ShowWindow(this, files, marked))
        return;
    // marked belongs to files by index, so the list passed to the dialog must be the one used
    // here. The double bound covers a marked list that is shorter.
    for (qsizetype i = 0; i < files.size() && i < marked.size(); ++i)
        if (marked[i])
            QFile::remove(StatFolder() + files[i]);
    Reload(this);
}

void TfrmPerform::actExcelExecute()
{
    const TStatTab tab = ActiveTab();
    TListTable table = ListTableOf(ListOf(tab), false);
    // For memory the first column is left out; captions and rows must both lose it, or the cells
    // would stand under the wrong captions.
    if (tab == stMemory) {
        table.Captions.removeFirst();
        for (QStringList& row : table.Rows)
            row.removeFirst();
    }
    const QString prefix = tab == stTable    ? QStringLiteral("SEGSTAT")
                           : tab == stMemory ? QStringLiteral("MEMSTAT")
                                             : QStringLiteral("FILSTAT");
    const QString ext = G_Option.ExcelExt.isEmpty() ? QStringLiteral(".xlsx") : G_Option.ExcelExt.toLower();
    // ExcelDir and the prefix are joined without a separator, so the option must end with one. An
    // empty extension option has become ".xlsx" above.
    OutputExcelAs(UniqueFileName(G_Option.ExcelDir + prefix + ext), table);
}

// Saves the three tabs when the last save is old enough. False is returned only when the user
// chooses cancel; nothing to do, a no and a failed save all return true.
bool TfrmPerform::AutoSave(IConnectionWindow* AOwner)
{
    if (!AOwner || G_Option.PerformMode == pmNone || !AOwner->DBAMODE())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    // A time that converts to 0 means that nothing has been saved yet, and then the interval is
    // not checked.
    const bool saved = TvlRegistry::DateTimeToDouble(G_dtLastAutoSave) != 0;
    // With PerformDay 7 and a save on Monday at 10:00, nothing happens up to and including 10:00
    // on the next Monday. With 0 any later moment is enough.
    if (saved && now <= G_dtLastAutoSave.addDays(G_Option.PerformDay))
        return true;
    // Stays yes when the dialog is switched off, so the save then runs without asking.
    int answer = IDYES;
    if (G_Option.PerformDialog) {
        // The text with the number of days is used only when there was an earlier save and the
        // interval is not 0; otherwise it would make no sense.
        const QString head = saved && G_Option.PerformDay != 0
                                 ? QStringLiteral("前回の自動保存から") + QString::number(G_Option.PerformDay) +
                                       QStringLiteral("日以上が経過しています。")
                                 : QStringLiteral("パフォーマンス情報の自動保存設定が有効になっています。");
        answer = MsgBox(head + QStringLiteral("\r\n現在のパフォーマンス情報を保存しますか？"),
                        MB_YESNOCANCEL | MB_ICONQUESTION);
    }
    if (answer == IDCANCEL)
        return false;
    if (answer != IDYES)
        return true;
    try {
        TfrmPerform* w = nullptr;
        // An open window of this connection is used if there is one; only otherwise is a new one
        // made, and its constructor may throw.
        if (IMainWindow* host = MainWindow())
            w = qobject_cast<TfrmPerform*>(host->FindWindow(staticMetaObject, CaptionFor(C_TITLE, AOwner), true));
        if (!w)
            w = new TfrmPerform(AOwner);
        const QString logCount = w->txtLogCount->text();
        // Puts the user's history count back at the end, also when a save throws.
        struct TRestore {
            TfrmPerform* Form;
            QString LogCount;
            ~TRestore() { Form->txtLogCount->setText(LogCount); }
        } restore{w, logCount};
        // With a count of 0 the reloads ask NewestSnapshots for no old files, whose values a save
        // does not need.
        w->txtLogCount->SetValueInt(0);
        // The table tab comes last, so that is the one the window is left on.
        for (TStatTab tab : {stFile, stMemory, stTable}) {
            {
                // Without the block, changing the tab would start a Reload of its own, on top of
                // those in SaveExecute.
                const QSignalBlocker block(w->pagStat);
                w->pagStat->setCurrentIndex(tab);
            }
            w->SaveExecute(true);
        }
    } catch (...) {
        // An error ends the run with no message from here, and true lets the caller carry on.
        return true;
    }
    if (G_Option.PerformDialog)
        MsgBox(QStringLiteral("保存しました。"), MB_ICONINFORMATION);
    return true;
}
