#include "monitor/freplication.h"

#include "admin/dblistsql.h"
#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/selectionwalk.h"
#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/monitorhooks.h"
#include "core/sqllog.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "monitor/fchangesource.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Reading a page is refused for missing privileges by this text (the blank counts).
const QString C_READ_DENIED = QStringLiteral("Access denied ");

const QString C_BINARY_LOG_OFF = QStringLiteral("バイナリログは無効です (log_bin = OFF)");

// Every row of Sql on Session, handed to Row with its number.
void ForEachRow(db::Connection& Session, const QString& Sql,
                const std::function<void(const db::DataSet&, qsizetype)>& Row)
{
    db::Query query(Session, Sql);
    std::unique_ptr<db::DataSet> data = query.open();
    for (qsizetype r = 0;; ++r) {
        if (r >= data->recordCount() && (!data->canFetchMore() || data->fetchMore(1000) == 0))
            break;
        Row(*data, r);
    }
}

QString CellText(const db::DataSet& Data, qsizetype Row, int Field)
{
    return Data.isNull(Row, Field) ? QString() : Data.value(Row, Field).toString();
}

// The first Count values of a row by position; a field the server does not send reads as NULL.
QStringList FirstValues(const db::DataSet& Data, qsizetype Row, int Count)
{
    QStringList values;
    for (int f = 0; f < Count; ++f)
        values << (f < Data.fieldCount() ? CellText(Data, Row, f) : QString());
    return values;
}

// A row of SHOW BINLOG EVENTS or SHOW RELAYLOG EVENTS: its Info is the statement a session ran,
// as it typed it, so a password in it is masked.
QStringList EventValues(const db::DataSet& Data, qsizetype Row)
{
    QStringList values = FirstValues(Data, Row, 6);
    values[5] = MaskSQLPasswords(values[5]);
    return values;
}

// A page's lists are filled with their updates held back, and given back whatever happens.
class THeldUpdates {
public:
    explicit THeldUpdates(QList<TvlListView*> Lists) : FLists(std::move(Lists))
    {
        for (TvlListView* l : FLists)
            l->setUpdatesEnabled(false);
    }
    ~THeldUpdates()
    {
        for (TvlListView* l : FLists)
            l->setUpdatesEnabled(true);
    }
    THeldUpdates(const THeldUpdates&) = delete;
    THeldUpdates& operator=(const THeldUpdates&) = delete;

private:
    QList<TvlListView*> FLists;
};

void SetColumns(TvlListView* List, const QStringList& Captions, const QList<int>& Widths)
{
    List->setHeaderLabels(Captions);
    for (int c = 0; c < Widths.size(); ++c)
        List->setColumnWidth(c, Widths[c]);
}

bool IsCtrlC(const QKeyEvent* Key)
{
    return Key->key() == Qt::Key_C && (Key->modifiers() & Qt::ControlModifier);
}

}  // namespace

void TfrmReplication::Register()
{
    G_OpenReplicationWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmReplication* TfrmReplication::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmReplication>(AOwner);
}

TfrmReplication::TfrmReplication(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("レプリケーション情報 - "), 181,
                    QStringLiteral("REPLICATION"))
{
    // The combo leaves TiDB connections out, so such an owner would have no entry to stand on.
    if (AOwner && AOwner->IsTiDB())
        throw std::runtime_error("TiDBの接続ではレプリケーション情報を表示できません。");
    setObjectName(QStringLiteral("frmReplication"));
    BuildUi();
    SetHelpContext(this, 53700);
    SetReplicationWords();
    PrepareQueries();
    StartUp();
    SetWindowMenu(mnuReplication);
}

TfrmReplication::~TfrmReplication() = default;

void TfrmReplication::BuildUi()
{
    VL_ACTION(this, actReplicaStart, QStringLiteral("開始(&S)"), QString(), 109);
    VL_ACTION(this, actReplicaStop, QStringLiteral("停止(&T)"), QString(), 110);
    VL_ACTION(this, actChangeSource, QStringLiteral("設定(&C)"), QString(), 182);
    VL_ACTION(this, actResetReplica, QStringLiteral("リセット(&R)"));
    VL_ACTION(this, actRefresh, QStringLiteral("最新(&R)"), QStringLiteral("リストの内容を最新の状態に変更します。"), 17);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&O)"), QString(), 37);
    VL_ACTION(this, actOutputExcel, QStringLiteral("Excel出力(&E)"), QString(), 45);
    VL_ACTION(this, actOutputClipboard, QStringLiteral("クリップボード出力(&C)"), QString(), 22);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。"), 43);
    connect(actReplicaStart, &QAction::triggered, this, [this] { CatchAndShow([this] { actReplicaStartStopExecute(true); }); });
    connect(actReplicaStop, &QAction::triggered, this, [this] { CatchAndShow([this] { actReplicaStartStopExecute(false); }); });
    connect(actResetReplica, &QAction::triggered, this, [this] { CatchAndShow([this] { actResetReplicaExecute(); }); });
    connect(actChangeSource, &QAction::triggered, this, [this] { CatchAndShow([this] { actChangeSourceExecute(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(this); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    const auto prefix = [this] { return ActivePage() == pgSource ? QStringLiteral("source_") : QStringLiteral("replica_"); };
    connect(actOutputExcel, &QAction::triggered, this,
            [this, prefix] { CatchAndShow([&] { OutputExcel(prefix(), ListTableOf(MainList(), false)); }); });
    connect(actOutputClipboard, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputClipboard(ListTableOf(MainList(), false)); }); });

    QVBoxLayout* root =
        BuildCommandBar(tolCmd, {actReplicaStart, actReplicaStop, actChangeSource, actRefresh, actOutput, actExit});
    VL_NAMED(popOutput, new QMenu(this));
    popOutput->addActions({actOutputExcel, actOutputClipboard});
    if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput))) {
        button->setObjectName(QStringLiteral("btnOutput"));
        button->setMenu(popOutput);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    for (QAction* a : tolCmd->actions())
        if (QWidget* button = tolCmd->widgetForAction(a))
            button->setMinimumWidth(71);

    VL_NAMED(pagMain, new QTabWidget(this));
    pagMain->addTab(BuildSourcePage(), QStringLiteral("ソース"));
    pagMain->addTab(BuildReplicaPage(), QStringLiteral("レプリカ"));
    pagMain->widget(pgSource)->setObjectName(QStringLiteral("tabSource"));
    pagMain->widget(pgReplica)->setObjectName(QStringLiteral("tabReplica"));
    pagMain->setCurrentIndex(pgSource);
    root->addWidget(pagMain, 1);
    connect(pagMain, &QTabWidget::currentChanged, this, [this] {
        CatchAndShow([this] { Reload(this); });
        UpdateActions();
    });

    VL_NAMED(mnuReplication, new QMenu(QStringLiteral("レプリケーション情報(&R)"), this));
    mnuReplication->addActions({actReplicaStart, actReplicaStop, actChangeSource, actResetReplica});
    VL_NAMED(mnuOutput, mnuReplication->addMenu(QStringLiteral("出力(&O)")));
    mnuOutput->addActions({actOutputExcel, actOutputClipboard});
    VL_NAMED(popSource, new QMenu(this));
    popSource->addActions(mnuReplication->actions());
    lstSource->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstSource, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        UpdateActions();
        popSource->popup(lstSource->viewport()->mapToGlobal(Pos));
    });
    for (TvlListView* list : {lstSource, lstReplica})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    // Ctrl+C copies the main list's row wherever the focus is in the window.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    UpdateActions();
}

QWidget* TfrmReplication::BuildSourcePage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(splSource, new QSplitter(Qt::Vertical, page));
    splSource->setChildrenCollapsible(false);
    lstSource = NewListView(splSource, "lstSource", true);
    SetColumns(lstSource,
               {QStringLiteral("チャネル名"), QStringLiteral("ユーザー"), QStringLiteral("ホスト"), QStringLiteral("ポート"),
                QStringLiteral("IOスレッド状態"), QStringLiteral("SQLスレッド状態"), QStringLiteral("最終エラー")},
               {150, 150, 150, 80, 150, 150, 150});

    auto* lower = new QWidget(splSource);
    auto* lowerColumn = new QVBoxLayout(lower);
    lowerColumn->setContentsMargins(0, 0, 0, 0);
    lowerColumn->setSpacing(2);
    auto* header = new QWidget(lower);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 2, 4, 2);
    headerRow->addWidget(new QLabel(QStringLiteral("リレーログイベント"), header));
    headerRow->addSpacing(16);
    headerRow->addWidget(new QLabel(QStringLiteral("表示件数"), header));
    VL_NAMED(txtLimitRelayLog, new TvlNumEdit(header));
    headerRow->addWidget(txtLimitRelayLog);
    headerRow->addSpacing(16);
    headerRow->addWidget(new QLabel(QStringLiteral("チャネル"), header));
    VL_NAMED(cmbChannel, new TvlComboBox(header));
    cmbChannel->setEditable(false);
    cmbChannel->setMaxVisibleItems(20);
    cmbChannel->setMinimumWidth(180);
    headerRow->addWidget(cmbChannel);
    headerRow->addStretch(1);
    lowerColumn->addWidget(header);
    lstRelayLogEvents = NewListView(lower, "lstRelayLogEvents", false);
    SetColumns(lstRelayLogEvents,
               {QStringLiteral("ログファイル名"), QStringLiteral("位置"), QStringLiteral("イベント種別"),
                QStringLiteral("サーバID"), QStringLiteral("次回イベント位置"), QStringLiteral("イベント詳細")},
               {250, 100, 100, 150, 100, 250});
    lowerColumn->addWidget(lstRelayLogEvents, 1);
    column->addWidget(splSource);

    ResetChannels();
    connect(cmbChannel, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbChannelChange(); }); });
    return page;
}

QWidget* TfrmReplication::BuildReplicaPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(splReplica, new QSplitter(Qt::Vertical, page));
    splReplica->setChildrenCollapsible(false);
    lstReplica = NewListView(splReplica, "lstReplica", false);
    SetColumns(lstReplica,
               {QStringLiteral("サーバID"), QStringLiteral("ホスト"), QStringLiteral("ポート"), QStringLiteral("ソースID"),
                QStringLiteral("レプリカUUID")},
               {100, 180, 100, 100, 250});

    VL_NAMED(splBinlog, new QSplitter(Qt::Horizontal, splReplica));
    splBinlog->setChildrenCollapsible(false);
    const auto headed = [this](QWidget* Parent, QWidget* Header, TvlListView* List) {
        auto* box = new QWidget(Parent);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(2);
        Header->setParent(box);
        boxColumn->addWidget(Header);
        List->setParent(box);
        boxColumn->addWidget(List, 1);
        return box;
    };
    auto* statusHeader = new QLabel(QStringLiteral("バイナリログステータス"));
    statusHeader->setContentsMargins(4, 2, 4, 2);
    lstBinaryLogStatus = NewListView(this, "lstBinaryLogStatus", false);
    SetColumns(lstBinaryLogStatus,
               {QStringLiteral("ファイル名"), QStringLiteral("位置"), QStringLiteral("Binlog_Do_DB"),
                QStringLiteral("Binlog_Ignore_DB"), QStringLiteral("GTID")},
               {150, 100, 150, 150, 150});
    splBinlog->addWidget(headed(splBinlog, statusHeader, lstBinaryLogStatus));

    auto* eventsHeader = new QWidget;
    auto* eventsRow = new QHBoxLayout(eventsHeader);
    eventsRow->setContentsMargins(4, 2, 4, 2);
    eventsRow->addWidget(new QLabel(QStringLiteral("バイナリログイベント"), eventsHeader));
    eventsRow->addSpacing(16);
    eventsRow->addWidget(new QLabel(QStringLiteral("表示件数"), eventsHeader));
    VL_NAMED(txtLimitBinlog, new TvlNumEdit(eventsHeader));
    eventsRow->addWidget(txtLimitBinlog);
    eventsRow->addStretch(1);
    lstBinLogEvents = NewListView(this, "lstBinLogEvents", false);
    SetColumns(lstBinLogEvents,
               {QStringLiteral("ログファイル名"), QStringLiteral("位置"), QStringLiteral("イベント種別"),
                QStringLiteral("サーバID"), QStringLiteral("次回イベント位置"), QStringLiteral("イベント詳細")},
               {150, 100, 100, 100, 100, 250});
    splBinlog->addWidget(headed(splBinlog, eventsHeader, lstBinLogEvents));
    column->addWidget(splReplica);

    // Digits only: the limit goes into the statement as the number it reads.
    for (TvlNumEdit* limit : {txtLimitRelayLog, txtLimitBinlog}) {
        limit->setMaxLength(3);
        limit->setMaximumWidth(48);
        limit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), limit));
        limit->setText(QStringLiteral("50"));
        connect(limit, &QLineEdit::textChanged, this, [this] { PrepareQueries(); });
    }
    return page;
}

bool TfrmReplication::ServesConnection(IConnectionWindow* Connection) const
{
    return !Connection->IsTiDB();
}

void TfrmReplication::ConnectQueries()
{
    // Called from the base's constructor too, before the controls exist.
    if (!cmbChannel)
        return;
    ResetChannels();
    SetReplicationWords();
    PrepareQueries();
}

void TfrmReplication::ResetChannels()
{
    const QSignalBlocker block(cmbChannel);
    cmbChannel->clear();
    cmbChannel->addItem(C_UNNAMED_CHANNEL);
    cmbChannel->setCurrentIndex(0);
    cmbChannel->Save();
}

void TfrmReplication::SetReplicationWords()
{
    IConnectionWindow* owner = OwnerForm();
    FReplicationWords = ReplicationWordsFor(owner ? owner->DBVer() : 0);
    FMariaDB = owner && owner->dbsMain().isOpen() && VersionTextIsMariaDB(owner->dbsMain().serverVersion());
}

QString TfrmReplication::Literal(const QString& Text) const
{
    IConnectionWindow* owner = OwnerForm();
    return owner ? SessionStringLiteral(owner->dbsMain(), Text) : QuoteString(Text);
}

void TfrmReplication::PrepareQueries()
{
    if (!cmbChannel || !txtLimitBinlog)
        return;
    const bool unnamed = cmbChannel->currentIndex() <= 0;
    FQueries = ReplicationQueries(FReplicationWords, txtLimitRelayLog->text(), txtLimitBinlog->text(),
                                  ReplicationChannelClause(cmbChannel->currentText(), unnamed,
                                                           [this](const QString& T) { return Literal(T); }),
                                  FMariaDB);
}

TfrmReplication::TPage TfrmReplication::ActivePage() const
{
    return pagMain->currentIndex() == pgReplica ? pgReplica : pgSource;
}

TvlListView* TfrmReplication::MainList() const
{
    return ActivePage() == pgSource ? lstSource : lstReplica;
}

TReplicationFlavour TfrmReplication::Flavour() const
{
    const TfrmObject* owner = Owner();
    if (owner && owner->IsAurora())
        return TReplicationFlavour::Aurora;
    if (owner && owner->IsRDS())
        return TReplicationFlavour::RDS;
    return TReplicationFlavour::Plain;
}

bool TfrmReplication::IsOCICloud() const
{
    const TfrmObject* owner = Owner();
    return owner && owner->IsOCICloud();
}

void TfrmReplication::Reload(QObject*)
{
    ShowCaptions();
    struct TSettle {
        TfrmReplication* Form;
        ~TSettle() { Form->UpdateActions(); }
    } settle{this};
    TWaitCursor wait;
    try {
        if (ActivePage() == pgSource)
            LoadSourcePage();
        else
            LoadReplicaPage();
    } catch (const db::DatabaseError& e) {
        if (!ShowIfRefusal(QStringLiteral("権限が不足している為、情報を表示する事が出来ません。"), e, {C_READ_DENIED}))
            throw;
    }
    FitColumns();
}

void TfrmReplication::LoadSourcePage()
{
    IConnectionWindow* owner = OwnerForm();
    THeldUpdates held({lstSource, lstRelayLogEvents});
    lstSource->clear();
    lstRelayLogEvents->clear();
    const QString saved = cmbChannel->SaveValue();
    {
        const QSignalBlocker block(cmbChannel);
        cmbChannel->clear();
        cmbChannel->addItem(C_UNNAMED_CHANNEL);
    }
    if (!owner)
        return;
    const TvlReplicationWords& w = FReplicationWords;
    const QStringList columns{ReplicationChannelColumn(FMariaDB),
                              w.MasterSource + QStringLiteral("_User"),
                              w.MasterSource + QStringLiteral("_Host"),
                              w.MasterSource + QStringLiteral("_Port"),
                              w.SlaveReplica + QStringLiteral("_IO_State"),
                              w.SlaveReplica + QStringLiteral("_SQL_Running_State"),
                              QStringLiteral("Last_Error")};
    ForEachRow(owner->dbsMain(), FQueries.Source, [&](const db::DataSet& Data, qsizetype Row) {
        TReplicationStatusRow status;
        for (int f = 0; f < Data.fieldCount(); ++f)
            status.insert(Data.field(f).name.toLower(), CellText(Data, Row, f));
        QStringList values;
        for (const QString& c : columns)
            values << ReplicationStatusValue(status, c);
        // The error quotes the statement the replica failed on, as its session typed it.
        values.last() = MaskServerMessagePasswords(values.last());
        if (!values[0].isEmpty()) {
            const QSignalBlocker block(cmbChannel);
            cmbChannel->addItem(values[0]);
        }
        lstSource->addTopLevelItem(new QTreeWidgetItem(values));
    });
    {
        const QSignalBlocker block(cmbChannel);
        const int index = cmbChannel->findText(saved);
        cmbChannel->setCurrentIndex(index > 0 ? index : 0);
        // A channel reset away since it was chosen: its relay log cannot be asked for, the
        // unnamed channel's is read instead.
        if (index <= 0 && saved != C_UNNAMED_CHANNEL) {
            cmbChannel->Save();
            PrepareQueries();
        }
    }
    ForEachRow(owner->dbsMain(), FQueries.RelayLogEvents, [&](const db::DataSet& Data, qsizetype Row) {
        lstRelayLogEvents->addTopLevelItem(new QTreeWidgetItem(EventValues(Data, Row)));
    });
    lstSource->SortItems();
}

void TfrmReplication::LoadReplicaPage()
{
    IConnectionWindow* owner = OwnerForm();
    THeldUpdates held({lstReplica, lstBinaryLogStatus, lstBinLogEvents});
    lstReplica->clear();
    lstBinaryLogStatus->clear();
    lstBinLogEvents->clear();
    if (!owner)
        return;
    const struct {
        const QString& Sql;
        TvlListView* List;
        int Columns;
    } reads[] = {{FQueries.Replica, lstReplica, 5},
                 {FQueries.BinaryLogStatus, lstBinaryLogStatus, 5},
                 {FQueries.BinaryLogEvents, lstBinLogEvents, 6}};
    for (const auto& read : reads)
        ForEachRow(owner->dbsMain(), read.Sql, [&](const db::DataSet& Data, qsizetype Row) {
            read.List->addTopLevelItem(new QTreeWidgetItem(read.List == lstBinLogEvents ? EventValues(Data, Row)
                                                                                       : FirstValues(Data, Row, read.Columns)));
        });
    // A server writing no binary log reports no status: an empty pane would read as a failure.
    if (lstBinaryLogStatus->topLevelItemCount() == 0) {
        bool logging = true;
        ForEachRow(owner->dbsMain(), QStringLiteral("select @@log_bin"),
                   [&](const db::DataSet& Data, qsizetype Row) { logging = CellText(Data, Row, 0) != QLatin1String("0"); });
        if (!logging) {
            auto* note = new QTreeWidgetItem(QStringList{C_BINARY_LOG_OFF});
            note->setFlags(Qt::ItemIsEnabled);
            lstBinaryLogStatus->addTopLevelItem(note);
            note->setFirstColumnSpanned(true);
        }
    }
    lstReplica->SortItems();
}

void TfrmReplication::FitColumns()
{
    const QList<TvlListView*> lists = ActivePage() == pgSource ? QList<TvlListView*>{lstSource, lstRelayLogEvents}
                                                               : QList<TvlListView*>{lstReplica};
    for (TvlListView* list : lists) {
        const int last = list->columnCount() - 1;
        int others = 0;
        for (int c = 0; c < last; ++c)
            others += list->columnWidth(c);
        list->setColumnWidth(last, std::max(50, list->width() - others - 24));
    }
}

void TfrmReplication::resizeEvent(QResizeEvent* Event)
{
    TvlListWindow::resizeEvent(Event);
    if (pagMain)
        FitColumns();
}

void TfrmReplication::DBChange(QObject* Sender)
{
    TvlListWindow::DBChange(Sender);
    if (ActivePage() == pgSource && cmbChannel->count() > 0) {
        const QSignalBlocker block(cmbChannel);
        cmbChannel->setCurrentIndex(0);
    }
}

void TfrmReplication::cmbChannelChange()
{
    cmbChannel->Save();
    PrepareQueries();
    Reload(this);
}

void TfrmReplication::UpdateActions()
{
    const bool source = ActivePage() == pgSource && !IsOCICloud();
    const int selected = SelectedRowCount(lstSource);
    const bool rows = lstSource->topLevelItemCount() > 0;
    actReplicaStart->setEnabled(source && rows);
    actReplicaStop->setEnabled(source && rows);
    actChangeSource->setEnabled(source && selected <= 1);
    actResetReplica->setEnabled(source && selected > 0);
    const bool output = MainList()->topLevelItemCount() > 0;
    actOutputExcel->setEnabled(output);
    actOutputClipboard->setEnabled(output);
}

void TfrmReplication::RunCommand(const TReplicationCommand& Command)
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    switch (Command.Kind) {
    case TReplicationCommand::Execute:
        owner->ExecuteSQL(Command.Text());
        return;
    case TReplicationCommand::Open:
        owner->OpenSQL(Command.Text());
        return;
    case TReplicationCommand::Batch:
        // The session takes one statement per text: the batch goes as its three statements,
        // in order, on the same session.
        for (const QString& statement : Command.Statements()) {
            if (statement.startsWith(QLatin1String("call ")))
                owner->OpenSQL(statement);
            else
                owner->ExecuteSQL(statement);
        }
        return;
    }
}

void TfrmReplication::actReplicaStartStopExecute(bool Start)
{
    const TReplicationFlavour flavour = Flavour();
    bool ioOnly = false;
    bool sqlOnly = false;
    TvlCheckList checks;
    if (flavour == TReplicationFlavour::Plain)
        checks = {TvlCheckItem{QStringLiteral("I/Oスレッドのみ"), &ioOnly}, TvlCheckItem{QStringLiteral("SQLスレッドのみ"), &sqlOnly}};
    const bool all = SelectedRowCount(lstSource) == 0;
    const QString verb = Start ? QStringLiteral("開始") : QStringLiteral("停止");
    QString question = QStringLiteral("レプリケーションを") + verb + QStringLiteral("します。よろしいですか？");
    if (all)
        question += QStringLiteral("\r\n(チャネルの選択がないため、すべてのチャネルでレプリケーションを") + verb
                    + QStringLiteral("します)");
    if (MsgBoxWithChecks(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, checks) != IDYES)
        return;
    const QString thread = ReplicationThreadKeyword(ioOnly, sqlOnly);
    try {
        if (all) {
            RunCommand(ReplicationStartStop(FReplicationWords, flavour, Start, thread, QString(), FMariaDB));
            if (MainWindow())
                MainWindow()->SetDefMessage();
        } else {
            WalkSelection(lstSource, MainWindow(), [&](QTreeWidgetItem* Item) {
                RunCommand(ReplicationStartStop(FReplicationWords, flavour, Start, thread, Literal(Item->text(0)), FMariaDB));
            });
        }
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), MB_ICONWARNING);
        UpdateActions();
        return;
    }
    Reload(this);
}

void TfrmReplication::actResetReplicaExecute()
{
    if (SelectedRowCount(lstSource) == 0)
        return;
    const TReplicationFlavour flavour = Flavour();
    bool stop = true;
    bool all = false;
    TvlCheckList checks{TvlCheckItem{QStringLiteral("実行中のレプリケーションを停止する"), &stop}};
    if (flavour == TReplicationFlavour::Plain)
        checks << TvlCheckItem{QStringLiteral("ALLオプション"), &all};
    if (MsgBoxWithChecks(QStringLiteral("レプリケーションチャネルをリセットします。よろしいですか？"),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, checks)
        != IDYES)
        return;
    try {
        WalkSelection(lstSource, MainWindow(), [&](QTreeWidgetItem* Item) {
            const QString channel = Literal(Item->text(0));
            if (stop)
                RunCommand(ReplicationStartStop(FReplicationWords, flavour, false, QString(), channel, FMariaDB));
            RunCommand(ReplicationReset(FReplicationWords, flavour, all, channel));
        });
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), MB_ICONWARNING);
        UpdateActions();
        return;
    }
    Reload(this);
}

void TfrmReplication::actChangeSourceExecute()
{
    const QList<QTreeWidgetItem*> selected = lstSource->selectedItems();
    if (selected.size() > 1 || !Owner())
        return;
    if (selected.isEmpty())
        TfrmChangeSource::ShowWindow(Owner(), FReplicationWords, QString(), true);
    else
        TfrmChangeSource::ShowWindow(Owner(), FReplicationWords, selected.first()->text(0), false);
}

bool TfrmReplication::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    // A list learns its new width after the window's own resize: the fitting follows the list.
    if (type == QEvent::Resize && (Watched == lstSource || Watched == lstRelayLogEvents || Watched == lstReplica))
        FitColumns();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && IsCtrlC(static_cast<QKeyEvent*>(Event))) {
        const QList<QTreeWidgetItem*> selected = MainList()->selectedItems();
        if (!selected.isEmpty()) {
            // Claimed before any shortcut of the main window can take it.
            if (type == QEvent::ShortcutOverride) {
                Event->accept();
                return true;
            }
            QApplication::clipboard()->setText(selected.first()->text(0) + u'\t' + selected.first()->text(1));
            return true;
        }
    }
    return TvlListWindow::eventFilter(Watched, Event);
}
