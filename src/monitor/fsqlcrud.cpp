/*
 * Switches the server's general query log on and off and turns the statements in mysql.general_log
 * into a list of which table each one creates, reads, updates or deletes in. The first refresh
 * after a change of connection loads only the log settings, databases and tables; a later one
 * reads the log. That read passes each logged statement to a collector, which afterwards yields
 * one row per table and kind of access for the checked tables. The settings saved by the first
 * start are kept until a stop succeeds or the connection changes, so a start and its stop must run
 * on the same connection.
 */
#include "monitor/fsqlcrud.h"

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/monitorhooks.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "monitor/logcapture.h"
#include "sqlexec/fsql.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order is shared by the header labels, the width array and the strings of each row built in
// LoadAccessTable, so a new column has to be added to all of them. colC to colD must stay adjacent
// because the centring loop runs from one to the other.
enum { colTable, colC, colR, colU, colD, colSQL, colCount };

const QString C_AWS_TEXT = QStringLiteral(
    "この画面ではMySQLの一般クエリログ機能を使用します。\r\nログのトレース取得開始・停止はAWSのコンソール上、\r\n"
    "DBパラメータグループの割当および変更にて行ってください。");
const QString C_NO_TABLE = QStringLiteral("対象テーブルを選択して下さい。");

// Each query returns the variable's name in column 0 and its value in column 1, hence the check
// for more than one field. Both reads share one try block: if the first throws, the second is not
// attempted and both fields keep their defaults; if only the second throws, LogOutput keeps what
// was read.
TGeneralLogOption ReadGeneralLogOption(IConnectionWindow* Owner)
{
    TGeneralLogOption option;
    if (!Owner)
        return option;
    try {
        db::DataSet& output = Owner->OpenSQL(QStringLiteral("show global variables like 'log_output'"));
        if (output.recordCount() > 0 && output.fieldCount() > 1)
            option.LogOutput = output.value(0, 1).toString();
        db::DataSet& general = Owner->OpenSQL(QStringLiteral("show global variables like 'general_log'"));
        if (general.recordCount() > 0 && general.fieldCount() > 1)
            option.GeneralLog = general.value(0, 1).toString();
    } catch (const std::exception&) {
        // The defaults stand in for what could not be read.
    }
    return option;
}

}  // namespace

void TfrmSQLCRUD::Register()
{
    // Callers can open the window through this hook without knowing the class; the pointer
    // ShowWindow returns is dropped.
    G_OpenSQLCRUDWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmSQLCRUD* TfrmSQLCRUD::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmSQLCRUD>(AOwner);
}

TfrmSQLCRUD::TfrmSQLCRUD(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("テーブルアクセス表 - "), 107, QStringLiteral("SQLCRUD"))
{
    setObjectName(QStringLiteral("frmSQLCRUD"));
    // Has to run before SetWindowMenu, which is handed the menu created in here.
    BuildUi();
    SetHelpContext(this, 51300);
    StartUp();
    SetWindowMenu(mnuSQLCRUD);
}

TfrmSQLCRUD::~TfrmSQLCRUD() = default;

void TfrmSQLCRUD::BuildUi()
{
    VL_ACTION(this, actStartTrace, QStringLiteral("開始(&S)"),
              QStringLiteral("トレースを開始します。|トレースを開始します。"), 109);
    VL_ACTION(this, actEndTrace, QStringLiteral("停止(&E)"), QStringLiteral("トレースを終了します。|トレースを終了します。"),
              110);
    VL_ACTION(this, actRefresh, QStringLiteral("表示(&V)"),
              QStringLiteral("トレースデータを元に、テーブル別のSQL文を表示します。|"
                             "トレースデータを元に、テーブル別のSQL文を表示します。"),
              87);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"),
              QStringLiteral("表の結果を外部に出力します。|表の結果を外部に出力します。"), 37);
    VL_ACTION(this, actExcel, QStringLiteral("Excel出力"), QStringLiteral("Excel出力|実行結果をEXCELに出力します。"), 45);
    VL_ACTION(this, actCopy, QStringLiteral("クリップボード出力"),
              QStringLiteral("クリップボード出力|実行結果をクリップボードにコピーします。"), 22);
    VL_ACTION(this, actExplan, QStringLiteral("実行計画(&P)"),
              QStringLiteral("実行計画|トレース情報内で選択中のSQL文に対する実行計画を表示します。"), 90);
    VL_ACTION(this, actSQLCopy, QStringLiteral("SQL文をコピー(&C)"),
              QStringLiteral("SQL文をコピー|トレース情報内で選択中のSQL文を、クリップボードにコピーします。"), 22);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。|画面を閉じます。"), 43);

    // An exception must not escape from a slot into Qt's event loop, so every handler runs inside
    // CatchAndShow. Handlers such as the log read can therefore let database errors propagate.
    const auto run = [this](QAction* Action, void (TfrmSQLCRUD::*Handler)()) {
        connect(Action, &QAction::triggered, this, [this, Handler] { CatchAndShow([this, Handler] { (this->*Handler)(); }); });
    };
    run(actStartTrace, &TfrmSQLCRUD::actStartTraceExecute);
    run(actEndTrace, &TfrmSQLCRUD::actEndTraceExecute);
    run(actExplan, &TfrmSQLCRUD::actExplanExecute);
    run(actSQLCopy, &TfrmSQLCRUD::actSQLCopyExecute);
    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(this); }); });
    connect(actExcel, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputExcel(QStringLiteral("TBLACCESS"), OneLineValues(OutputTable())); }); });
    connect(actCopy, &QAction::triggered, this, [this] { CatchAndShow([this] { CopyRowsToClipboard(OutputTable()); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });

    VL_NAMED(popOutput, new QMenu(this));
    popOutput->addActions({actExcel, actCopy});
    // The action has no triggered handler of its own; its two outputs are reached only through
    // this menu, which is why the tool button below opens it on a plain click.
    actOutput->setMenu(popOutput);

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actStartTrace, actEndTrace});
    tolCmd->addSeparator();
    tolCmd->addActions({actRefresh, actOutput, actExit});
    // widgetForAction finds the button only once the action has been added to the toolbar, so this
    // has to follow addActions.
    if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput))) {
        button->setObjectName(QStringLiteral("btnOutput"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
    WidenToolButtons(tolCmd);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splMain"));
    split->setChildrenCollapsible(false);
    auto* left = new QWidget(split);
    left->setObjectName(QStringLiteral("pnlTable"));
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(2, 2, 2, 2);
    column->addWidget(new QLabel(QStringLiteral("データベース"), left));
    VL_NAMED(cmbDatabase, new TvlNameCombo(left));
    cmbDatabase->setMaxVisibleItems(20);
    column->addWidget(cmbDatabase);
    VL_NAMED(lstTable, new QListWidget(left));
    column->addWidget(lstTable, 1);
    VL_NAMED(chkParseSQL, new QCheckBox(QStringLiteral("固定の数値・文字列情報を無視する"), left));
    chkParseSQL->setChecked(true);
    column->addWidget(chkParseSQL);
    auto* from = new QHBoxLayout;
    VL_NAMED(chkFromDate, new QCheckBox(left));
    chkFromDate->setChecked(true);
    VL_NAMED(dtpFromDate, new QDateEdit(QDate::currentDate(), left));
    dtpFromDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    VL_NAMED(dtpFromTime, new QTimeEdit(QTime(0, 0, 0), left));
    dtpFromTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    from->addWidget(chkFromDate);
    from->addWidget(dtpFromDate);
    from->addWidget(dtpFromTime);
    column->addLayout(from);
    column->addWidget(new QLabel(QStringLiteral("以降のログを表示"), left));
    // Connected after setChecked(true), so the slot does not run for the initial state; none is
    // needed, as both edits start out enabled like the box.
    connect(chkFromDate, &QCheckBox::toggled, this, [this](bool On) {
        dtpFromDate->setEnabled(On);
        dtpFromTime->setEnabled(On);
    });
    // activated fires only for a choice made by the user, not for setCurrentIndex, so Reload calls
    // cmbDatabaseChange itself after selecting a database.
    connect(cmbDatabase, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbDatabaseChange(); }); });

    lstCRUD = NewListView(split, "lstCRUD", false);
    lstCRUD->setHeaderLabels({QStringLiteral("テーブル名"), QStringLiteral("C"), QStringLiteral("R"), QStringLiteral("U"),
                              QStringLiteral("D"), QStringLiteral("SQL")});
    // One width per column in enum order. If colCount grew without a new entry here, the missing
    // width would be 0 and the column would be invisible.
    const int widths[colCount] = {140, 30, 30, 30, 30, 400};
    for (int c = 0; c < colCount; ++c)
        lstCRUD->setColumnWidth(c, widths[c]);
    lstCRUD->header()->setStretchLastSection(true);
    split->addWidget(left);
    split->addWidget(lstCRUD);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 500});
    root->addWidget(split, 1);

    VL_NAMED(mnuSQLCRUD, new QMenu(QStringLiteral("テーブルアクセス表(&O)"), this));
    mnuSQLCRUD->addActions({actStartTrace, actEndTrace});
    mnuSQLCRUD->addSeparator();
    mnuSQLCRUD->addAction(actRefresh);
    mnuSQLCRUD->addSeparator();
    mnuSQLCRUD->addActions({actExcel, actSQLCopy});
    VL_NAMED(popCRUD, new QMenu(this));
    popCRUD->addActions({actExplan, actSQLCopy});
    lstCRUD->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, so it is mapped from the viewport; mapping
    // from the list itself would shift the menu by the height of the header.
    connect(lstCRUD, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        UpdateActions();
        popCRUD->popup(lstCRUD->viewport()->mapToGlobal(Pos));
    });
    connect(lstCRUD, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(lstCRUD, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (actExplan->isEnabled())
            actExplan->trigger();
    });
    UpdateActions();
}

// The plan and the SQL copy need a selected row, while the outputs need only some row in the list.
// Filling or clearing the list need not change the selection, so LoadAccessTable calls this itself
// as well.
void TfrmSQLCRUD::UpdateActions()
{
    const bool selected = !lstCRUD->selectedItems().isEmpty();
    const bool rows = lstCRUD->topLevelItemCount() > 0;
    actExplan->setEnabled(selected);
    actSQLCopy->setEnabled(selected);
    actOutput->setEnabled(rows);
    actExcel->setEnabled(rows);
    actCopy->setEnabled(rows);
}

void TfrmSQLCRUD::actStartTraceExecute()
{
    // A true result ends the start before anything is saved or sent to the server; the stop does
    // the same.
    if (ExplainCloudLogs(OwnerForm(), C_AWS_TEXT))
        return;
    // A second start keeps what was in force before the first: that is what 停止 puts back.
    if (!FBeforeStart)
        FBeforeStart = ReadGeneralLogOption(OwnerForm());
    if (!RunLogSwitches(OwnerForm(), GeneralLogStartSQL(),
                        QStringLiteral("権限が不足している為、トレースを開始する事が出来ません。")))
        return;
    MsgBox(QStringLiteral("トレースを開始しました。"), MB_ICONINFORMATION);
}

void TfrmSQLCRUD::actEndTraceExecute()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner || ExplainCloudLogs(owner, C_AWS_TEXT))
        return;
    // Tells GeneralLogStopSQL whether the trace was started from this window. If the first start
    // read FILE and OFF, those two values are passed with true; without such a start, the settings
    // read when the connection was chosen are passed with false.
    const bool own = FBeforeStart.has_value();
    const QStringList sql = GeneralLogStopSQL(own ? *FBeforeStart : FTraceOption, own, owner->dbsMain().backslashEscapes());
    if (!RunLogSwitches(owner, sql, QStringLiteral("権限が不足している為、トレースを終了する事が出来ません。")))
        return;
    // Cleared only after the switches succeeded, so a refused stop can be repeated with the same
    // saved settings. The next start then reads the server's settings afresh.
    FBeforeStart.reset();
    MsgBox(QStringLiteral("トレースを終了しました。"), MB_ICONINFORMATION);
}

void TfrmSQLCRUD::Reload(QObject*)
{
    ShowCaptions();
    IConnectionWindow* owner = OwnerForm();
    if (owner != FTraceOwner) {
        // A connection was chosen: its settings, its databases and tables; the log waits for 表示.
        FTraceOwner = owner;
        // The saved settings belong to the previous connection; kept, they would be applied to the
        // new server by the next stop.
        FBeforeStart.reset();
        FTraceOption = ReadGeneralLogOption(owner);
        QStringList databases;
        if (owner)
            owner->GetDatabase(databases);
        databases.sort();
        cmbDatabase->SetNames(databases);
        // Index -1 leaves the box without a selection when there is no connection.
        cmbDatabase->setCurrentIndex(owner ? cmbDatabase->IndexOfName(owner->LoginDatabase()) : -1);
        cmbDatabaseChange();
        return;
    }
    // Row 0, the "*" entry, counts too, and it is checked whenever the list is filled, so a
    // refresh straight after connecting passes this test. An empty list does not.
    bool any = false;
    for (int i = 0; i < lstTable->count(); ++i)
        any = any || lstTable->item(i)->checkState() == Qt::Checked;
    if (!any) {
        MsgBox(C_NO_TABLE, MB_ICONWARNING);
        return;
    }
    TWaitCursor wait;
    LoadAccessTable();
}

void TfrmSQLCRUD::cmbDatabaseChange()
{
    // Cleared before the owner check, so that without a connection no tables of the previous one
    // remain.
    lstTable->clear();
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    QStringList tables;
    owner->GetObject(tables, cmbDatabase->Name(), QStringLiteral("TABLE"), QString());
    lstTable->addItem(QStringLiteral("*"));
    lstTable->addItems(tables);
    // Setting a check state is what gives an item its check box, so unchecked rows need the call
    // as well. Only "*" in row 0 starts checked.
    for (int i = 0; i < lstTable->count(); ++i)
        lstTable->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
}

// Empties the list, reads the log block by block into the collector, then builds all rows at once.
// Nothing is shown while reading, because the rows depend on every statement collected and on the
// catalog.
void TfrmSQLCRUD::LoadAccessTable()
{
    IConnectionWindow* owner = OwnerForm();
    IMainWindow* host = MainWindow();
    lstCRUD->clear();
    // The list is empty now, so the output actions are switched off even if the method returns or
    // throws further down.
    UpdateActions();
    if (!owner)
        return;
    // The destructor turns repainting back on and restores the main window's message on every way
    // out, including the rethrow below. Without it a failed read would leave the list frozen.
    struct TSettle {
        TvlListView* List;
        IMainWindow* Host;
        ~TSettle()
        {
            List->setUpdatesEnabled(true);
            if (Host)
                Host->SetDefMessage();
        }
    } settle{lstCRUD, host};
    lstCRUD->setUpdatesEnabled(false);
    if (host)
        host->SetLoopMessage(0, 0);

    // With "*" checked the other check marks are ignored: for "*", t1 and t2 with only "*"
    // checked, both t1 and t2 are taken. The loop starts at 1 so that "*" itself is never passed
    // on as a table name.
    const bool all = lstTable->count() > 0 && lstTable->item(0)->checkState() == Qt::Checked;
    QStringList tables;
    for (int i = 1; i < lstTable->count(); ++i)
        if (all || lstTable->item(i)->checkState() == Qt::Checked)
            tables << lstTable->item(i)->text();
    // Stays empty when the box is unchecked, which hands the query no starting time.
    std::optional<QDateTime> from;
    if (chkFromDate->isChecked())
        from = QDateTime(dtpFromDate->date(), dtpFromTime->time());

    TAccessCollector collector(chkParseSQL->isChecked());
    try {
        db::Query query(owner->dbsMain(), GeneralLogQuery(QStringLiteral("mysql.general_log"), from));
        query.setParamCreation(false);
        std::unique_ptr<db::DataSet> data = query.open();
        const bool utf8 = data->textIsUtf8();
        // r runs across all blocks and is never reset, so rows already fetched must keep their
        // index. With 10 rows loaded, r = 10 asks for up to 4096 more; if any arrive, row 10 is
        // read next, otherwise the loop ends. An empty log ends at r = 0 in the same way.
        for (qsizetype r = 0;; ++r) {
            if (r >= data->recordCount()) {
                if (!data->canFetchMore() || data->fetchMore(4096) == 0)
                    break;
            }
            collector.Add(utf8 ? QString::fromUtf8(data->bytesView(r, 0)) : data->value(r, 0).toString());
        }
    } catch (const db::DatabaseError& e) {
        // When the error is shown as a refusal, the method carries on with whatever was collected;
        // any other database error goes up to the caller.
        if (!ShowIfRefusal(QStringLiteral("権限が不足している為、結果表示する事が出来ません。"), e))
            throw;
    }
    // Statements on views and calls of routines reach tables the statement never names.
    TAccessCatalog catalog;
    try {
        catalog = ReadAccessCatalog(owner->dbsMain(), cmbDatabase->Name());
    } catch (const db::DatabaseError&) {
        // Without the right to read them the statements count by the tables they name.
    }
    QList<QTreeWidgetItem*> items;
    const QList<TAccessRow> rows = collector.Rows(tables, catalog);
    items.reserve(rows.size());
    for (const TAccessRow& row : rows) {
        // A row carries a single kind, so at most one of the four columns gets a star: kind R
        // gives blank, star, blank, blank.
        const auto mark = [&row](char Kind) { return row.Kind == QLatin1Char(Kind) ? QStringLiteral("*") : QString(); };
        const QString shown = OneLine(row.Statement);
        auto* item = new QTreeWidgetItem(QStringList{row.Table, mark('C'), mark('R'), mark('U'), mark('D'), shown});
        // The SQL column holds only the one-line form, so the statement itself is kept here for
        // SelectedStatement to hand to the plan.
        item->setData(0, Qt::UserRole, row.Statement);
        for (int c = colC; c <= colD; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
        items << item;
    }
    lstCRUD->addTopLevelItems(items);
    lstCRUD->SortItems();
    UpdateActions();
}

QString TfrmSQLCRUD::SelectedStatement() const
{
    const QList<QTreeWidgetItem*> selected = lstCRUD->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, Qt::UserRole).toString();
}

void TfrmSQLCRUD::actExplanExecute()
{
    // The action's enabled state depends only on the selection, so the connection is checked here
    // before it is used.
    if (!lstCRUD->selectedItems().isEmpty() && OwnerForm())
        TfrmSQL::OpenPlan(OwnerForm()->Widget(), SelectedStatement());
}

void TfrmSQLCRUD::actSQLCopyExecute()
{
    const QList<QTreeWidgetItem*> selected = lstCRUD->selectedItems();
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected.first()->text(colSQL));
}

TListTable TfrmSQLCRUD::OutputTable() const
{
    return ListTableOf(lstCRUD, false);
}

// Closing is never refused; the main window only gets its default message back first.
void TfrmSQLCRUD::FormCloseQuery(bool& CanClose)
{
    if (MainWindow())
        MainWindow()->SetDefMessage();
    CanClose = true;
}
