#include "monitor/fsqlcatch.h"

#include "connections/fobject.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/monitorhooks.h"
#include "core/sqllog.h"
#include "core/vldatetime.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "monitor/fsession.h"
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
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSet>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

enum { colThread, colUserHost, colDB, colStart, colQueryTime, colLockTime, colRowsSent, colRowsExamined, colCount,
       colSQL, colTraceCount };

constexpr int C_MIN_LIST_HEIGHT = 30;
// Esc is looked for once per so many rows: a look runs the event loop, which per row would
// cost more than reading the row.
constexpr int C_ESCAPE_EVERY = 1000;
constexpr qsizetype C_FETCH_BLOCK = 4096;

struct TTraceColumn {
    const char* Caption;
    int Width;
    bool Right;
    const char* Hint;
};

const TTraceColumn C_TRACE_COLUMNS[colTraceCount] = {
    {"ｾｯｼｮﾝID", 100, false, "SID|SQLを発行したセッションのIDを表示します。。"},
    {"USER_HOST", 90, false, "ユーザー・ホスト|SQL を実行した接続ユーザー、ホストを表示します。"},
    {"DB", 100, false, "データベース|SQLが実行されたデータベースを表示します。"},
    {"START_TIME", 100, true, "開始日時|SQLが実行された日時を表示します。"},
    {"QUERY_TIME", 90, true, "経過時間(秒)|SQLの実行に要した時間を表示します。"},
    {"LOCK_TIME", 90, true, "ロック取得時間(秒)|ロックの取得に要した時間を表示します。"},
    {"ROWS_SENT", 90, true, "送信行数|クライアントに送信された行数を表示します。"},
    {"ROWS_EXAMINED", 110, true, "走査行数|サーバ内部で走査された行数を表示します。"},
    {"COUNT", 70, true, "実行回数|SQLが実行された回数を表示します。"},
    {"SQL", 300, false, "SQL文|SQL文を表示します。"},
};

const QString C_AWS_TEXT = QStringLiteral(
    "この画面ではMySQLのスロークエリログ機能を使用します。\r\nログのトレース取得開始・停止はAWSのコンソール上、\r\n"
    "DBパラメータグループの割当および変更にて行ってください。");

// The number and time columns, right-aligned without an alignment stored in every item.
class TRightAligned : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        Option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

// The value as the server wrote it (times with their microseconds), dates as the grids show them.
QString CellText(const db::DataSet& Data, qsizetype Row, int Field)
{
    if (Data.isNull(Row, Field))
        return QString();
    const QByteArrayView raw = Data.bytesView(Row, Field);
    if (const std::optional<QString> shown = FormattedCellText(Data.field(Field), raw))
        return *shown;
    return Data.textIsUtf8() ? QString::fromUtf8(raw) : Data.value(Row, Field).toString();
}

// The text a list column shows: the statements are other sessions' own, so a password one of
// them typed is masked before the list, its outputs or a window it opens can show it.
QString TraceCellText(const db::DataSet& Data, qsizetype Row, int Field)
{
    const QString text = CellText(Data, Row, Field);
    return Field == colSQL ? MaskSQLPasswords(text) : text;
}

// A row of the statement list that reads its texts from the result it came from when the view
// asks for them (the visible rows, a sort, an output): the result is held once, in the server's
// compact text form, and rows never shown cost no text at all. Texts set on the item replace the
// result's; Keep() copies all of them into the item so that the result can go.
class TTraceRowItem : public QTreeWidgetItem {
public:
    TTraceRowItem(std::shared_ptr<const db::DataSet> Data, qsizetype Row) : FData(std::move(Data)), FRow(Row) {}

    QVariant data(int Column, int Role) const override
    {
        if (!FData || (Role != Qt::DisplayRole && Role != Qt::EditRole) || Column < 0 ||
            Column >= std::min(FData->fieldCount(), int(colTraceCount)))
            return QTreeWidgetItem::data(Column, Role);
        return TraceCellText(*FData, FRow, Column);
    }

    void setData(int Column, int Role, const QVariant& Value) override
    {
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            Keep();
        QTreeWidgetItem::setData(Column, Role, Value);
    }

    void Keep()
    {
        if (!FData)
            return;
        const std::shared_ptr<const db::DataSet> data = std::move(FData);
        for (int c = 0, n = std::min(data->fieldCount(), int(colTraceCount)); c < n; ++c)
            QTreeWidgetItem::setData(c, Qt::DisplayRole, TraceCellText(*data, FRow, c));
    }

private:
    std::shared_ptr<const db::DataSet> FData;
    qsizetype FRow;
};

}  // namespace

void TfrmSQLCatch::Register()
{
    G_OpenSQLCatchWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmSQLCatch* TfrmSQLCatch::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmSQLCatch>(AOwner);
}

TfrmSQLCatch::TfrmSQLCatch(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("SQLキャッチ - "), 106, QStringLiteral("SQLCATCH"))
{
    setObjectName(QStringLiteral("frmSQLCatch"));
    BuildUi();
    SetHelpContext(this, 51200);
    StartUp();
    // The thresholds start from the server's; a later change of connection leaves them.
    txtLongQueryTime->setText(FTraceOption.LogLongQueryTime);
    chkLogSlowAdminStatements->setChecked(FTraceOption.LogAdminStatements == QLatin1String("ON"));
    chkLogQueriesNotUsingIndexes->setChecked(FTraceOption.LogNotUsingIndexes == QLatin1String("ON"));
    SetWindowMenu(mnuSQLCatch);
}

TfrmSQLCatch::~TfrmSQLCatch() = default;

void TfrmSQLCatch::BuildUi()
{
    VL_ACTION(this, actStartTrace, QStringLiteral("開始(&S)"),
              QStringLiteral("トレースを開始します。|トレースを開始します。"), 109);
    VL_ACTION(this, actEndTrace, QStringLiteral("停止(&E)"), QStringLiteral("トレースを終了します。|トレースを終了します。"),
              110);
    VL_ACTION(this, actRefresh, QStringLiteral("表示(&V)"),
              QStringLiteral("トレース結果を表示します。|トレース結果を表示します。"), 87);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"),
              QStringLiteral("表の結果を外部に出力します。|表の結果を外部に出力します。"), 37);
    VL_ACTION(this, actExcel, QStringLiteral("Excel出力"), QStringLiteral("Excel出力|実行結果をEXCELに出力します。"), 45);
    VL_ACTION(this, actCopy, QStringLiteral("クリップボード出力"),
              QStringLiteral("クリップボード出力|実行結果をクリップボードにコピーします。"), 22);
    VL_ACTION(this, actExplan, QStringLiteral("実行計画(&P)"),
              QStringLiteral("実行計画|トレース情報内で選択中のSQL文に対する実行計画を表示します。"), 90);
    VL_ACTION(this, actSQLCopy, QStringLiteral("SQL文をコピー(&C)"),
              QStringLiteral("SQL文をコピー|トレース情報内で選択中のSQL文を、クリップボードにコピーします。"), 22);
    VL_ACTION(this, actIndexAdviser, QStringLiteral("インデックスアドバイザ(&I)"),
              QStringLiteral("インデックスアドバイザ|使用されているインデックスを調べ、最適なインデックスを作成します。"));
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。|画面を閉じます。"), 43);

    const auto run = [this](QAction* Action, void (TfrmSQLCatch::*Handler)()) {
        connect(Action, &QAction::triggered, this, [this, Handler] { CatchAndShow([this, Handler] { (this->*Handler)(); }); });
    };
    run(actStartTrace, &TfrmSQLCatch::actStartTraceExecute);
    run(actEndTrace, &TfrmSQLCatch::actEndTraceExecute);
    run(actExplan, &TfrmSQLCatch::actExplanExecute);
    run(actSQLCopy, &TfrmSQLCatch::actSQLCopyExecute);
    run(actIndexAdviser, &TfrmSQLCatch::actIndexAdviserExecute);
    connect(actCopy, &QAction::triggered, this, [this] { CatchAndShow([this] { CopyRowsToClipboard(ListTableOf(lstTrace, false)); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(this); }); });
    connect(actExcel, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputExcel(QStringLiteral("SQLCATCH"), OneLineValues(ListTableOf(lstTrace, false))); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });

    VL_NAMED(popOutput, new QMenu(this));
    popOutput->addActions({actExcel, actCopy});
    actOutput->setMenu(popOutput);

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actStartTrace, actEndTrace, actRefresh, actOutput, actExit});
    if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput))) {
        button->setObjectName(QStringLiteral("btnOutput"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
    WidenToolButtons(tolCmd);

    VL_NAMED(spl1, new QSplitter(Qt::Vertical, this));
    spl1->setChildrenCollapsible(false);
    VL_NAMED(pnlSession, new QWidget(spl1));
    pnlSession->setMinimumHeight(C_MIN_LIST_HEIGHT);
    auto* sessionColumn = new QVBoxLayout(pnlSession);
    sessionColumn->setContentsMargins(0, 0, 0, 0);
    sessionColumn->setSpacing(0);
    sessionColumn->addWidget(BuildSettings(pnlSession));
    auto* sessionRow = new QHBoxLayout;
    sessionRow->setSpacing(0);
    VL_NAMED(tolSession, new QToolBar(pnlSession));
    tolSession->setOrientation(Qt::Vertical);
    tolSession->setToolButtonStyle(Qt::ToolButtonIconOnly);
    AddSessionFilterButtons(this, tolSession, btnUser, btnBG);
    sessionRow->addWidget(tolSession);
    lstSession = NewListView(pnlSession, "lstSession", false);
    lstSession->setHeaderLabels({QStringLiteral("ｾｯｼｮﾝID"), QStringLiteral("ユーザー"), QStringLiteral("データベース"),
                                 QStringLiteral("接続元"), QStringLiteral("コマンド"), QStringLiteral("状態")});
    const int sessionWidths[] = {100, 90, 100, 90, 100, 120};
    for (int c = 0; c < 6; ++c)
        lstSession->setColumnWidth(c, sessionWidths[c]);
    // The list's own size hint would keep the splitter from giving the statements their half.
    lstSession->setMinimumHeight(C_MIN_LIST_HEIGHT);
    sessionRow->addWidget(lstSession, 1);
    sessionColumn->addLayout(sessionRow, 1);

    QWidget* lower = BuildSideBarList(spl1, {actExplan, actSQLCopy}, tolList, lstTrace, "lstTrace");
    lower->setMinimumHeight(C_MIN_LIST_HEIGHT);
    QStringList captions;
    for (const TTraceColumn& column : C_TRACE_COLUMNS)
        captions << QString::fromUtf8(column.Caption);
    lstTrace->setHeaderLabels(captions);
    for (int c = 0; c < colTraceCount; ++c) {
        lstTrace->setColumnWidth(c, C_TRACE_COLUMNS[c].Width);
        if (C_TRACE_COLUMNS[c].Right) {
            lstTrace->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            lstTrace->setItemDelegateForColumn(c, new TRightAligned(lstTrace));
        }
    }
    lstTrace->header()->setStretchLastSection(true);
    lstTrace->setMouseTracking(true);
    lstTrace->viewport()->setMouseTracking(true);
    lstTrace->viewport()->installEventFilter(this);
    spl1->addWidget(pnlSession);
    spl1->addWidget(lower);
    spl1->setStretchFactor(0, 1);
    spl1->setStretchFactor(1, 1);
    root->addWidget(spl1, 1);

    VL_NAMED(mnuSQLCatch, new QMenu(QStringLiteral("SQLキャッチ(&O)"), this));
    mnuSQLCatch->addActions({actStartTrace, actEndTrace});
    mnuSQLCatch->addSeparator();
    mnuSQLCatch->addAction(actRefresh);
    mnuSQLCatch->addSeparator();
    mnuSQLCatch->addAction(actSQLCopy);
    VL_NAMED(popTrace, new QMenu(this));
    popTrace->addActions({actExplan, actSQLCopy, actIndexAdviser});
    lstTrace->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstTrace, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        UpdateActions();
        popTrace->popup(lstTrace->viewport()->mapToGlobal(Pos));
    });
    connect(lstTrace, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(lstTrace, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (actExplan->isEnabled())
            actExplan->trigger();
    });
    UpdateActions();
}

QWidget* TfrmSQLCatch::BuildSettings(QWidget* Parent)
{
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QStringLiteral("pnlSetting"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);

    auto* mode = new QGroupBox(QStringLiteral(" 表示対象 "), panel);
    mode->setObjectName(QStringLiteral("rdoTraceMode"));
    auto* modeColumn = new QVBoxLayout(mode);
    VL_NAMED(rdoTraceModeAll, new QRadioButton(QStringLiteral("全セッション"), mode));
    VL_NAMED(rdoTraceModeChosen,
             new QRadioButton(QStringLiteral("指定セッション ( アクティブなセッションのみ指定可能 )"), mode));
    rdoTraceModeAll->setChecked(true);
    modeColumn->addWidget(rdoTraceModeAll);
    modeColumn->addWidget(rdoTraceModeChosen);
    row->addWidget(mode);
    // The session list has check boxes only while sessions are chosen; the checks made stay
    // while they are hidden.
    connect(rdoTraceModeChosen, &QRadioButton::toggled, this, [this](bool Chosen) {
        for (int i = 0, n = lstSession->topLevelItemCount(); i < n; ++i) {
            QTreeWidgetItem* item = lstSession->topLevelItem(i);
            if (Chosen) {
                item->setCheckState(0, item->data(0, Qt::UserRole).toBool() ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setData(0, Qt::UserRole, item->checkState(0) == Qt::Checked);
                item->setData(0, Qt::CheckStateRole, QVariant());
            }
        }
    });

    auto* middle = new QVBoxLayout;
    VL_NAMED(chkSummary, new QCheckBox(QStringLiteral("同一SQLの結果をまとめる"), panel));
    chkSummary->setChecked(true);
    middle->addWidget(chkSummary);
    auto* from = new QHBoxLayout;
    VL_NAMED(chkFrom, new QCheckBox(panel));
    chkFrom->setChecked(true);
    VL_NAMED(dtpFromDate, new QDateEdit(QDate::currentDate(), panel));
    dtpFromDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    VL_NAMED(dtpFromTime, new QTimeEdit(QTime(0, 0, 0), panel));
    dtpFromTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    from->addWidget(chkFrom);
    from->addWidget(dtpFromDate);
    from->addWidget(dtpFromTime);
    from->addWidget(new QLabel(QStringLiteral("以降のログを表示"), panel));
    from->addStretch(1);
    middle->addLayout(from);
    row->addLayout(middle);
    connect(chkFrom, &QCheckBox::toggled, this, [this](bool On) {
        dtpFromDate->setEnabled(On);
        dtpFromTime->setEnabled(On);
    });

    auto* target = new QGroupBox(QStringLiteral(" トレース対象 "), panel);
    target->setObjectName(QStringLiteral("grpTarget"));
    auto* targetColumn = new QVBoxLayout(target);
    auto* time = new QHBoxLayout;
    VL_NAMED(txtLongQueryTime, new TvlNumEdit(target));
    txtLongQueryTime->setAlignment(Qt::AlignRight);
    txtLongQueryTime->setMaximumWidth(90);
    time->addWidget(txtLongQueryTime);
    time->addWidget(new QLabel(QStringLiteral("秒以上かかったクエリをトレース(ﾏｲｸﾛ秒指定可)"), target));
    targetColumn->addLayout(time);
    auto* switches = new QHBoxLayout;
    VL_NAMED(chkLogSlowAdminStatements, new QCheckBox(QStringLiteral("管理ステートメント"), target));
    VL_NAMED(chkLogQueriesNotUsingIndexes, new QCheckBox(QStringLiteral("インデックスを使用しないクエリ"), target));
    switches->addWidget(chkLogSlowAdminStatements);
    switches->addWidget(chkLogQueriesNotUsingIndexes);
    targetColumn->addLayout(switches);
    row->addWidget(target);
    row->addStretch(1);
    return panel;
}

void TfrmSQLCatch::UpdateActions()
{
    const bool selected = !lstTrace->selectedItems().isEmpty();
    const bool rows = lstTrace->topLevelItemCount() > 0;
    actExplan->setEnabled(selected);
    actSQLCopy->setEnabled(selected);
    IConnectionWindow* owner = OwnerForm();
    actIndexAdviser->setEnabled(selected && bool(G_ShowIndexAdviser) && !(owner && owner->IsTiDB()));
    actOutput->setEnabled(rows);
    actExcel->setEnabled(rows);
    actCopy->setEnabled(rows);
}

void TfrmSQLCatch::actStartTraceExecute()
{
    if (ExplainCloudLogs(OwnerForm(), C_AWS_TEXT))
        return;
    // A second start keeps what was in force before the first: that is what 停止 puts back.
    if (!FBeforeStart)
        FBeforeStart = ::ReadTraceOption(OwnerForm());
    const QStringList sql = SlowLogStartSQL(chkLogSlowAdminStatements->isChecked(),
                                            chkLogQueriesNotUsingIndexes->isChecked(), txtLongQueryTime->ValueFloat());
    if (!RunLogSwitches(OwnerForm(), sql, QStringLiteral("権限が不足している為、トレースを開始する事が出来ません。")))
        return;
    MsgBox(QStringLiteral("トレースを開始しました。"), MB_ICONINFORMATION);
}

void TfrmSQLCatch::actEndTraceExecute()
{
    if (ExplainCloudLogs(OwnerForm(), C_AWS_TEXT))
        return;
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    const bool own = FBeforeStart.has_value();
    const QStringList sql = SlowLogStopSQL(own ? *FBeforeStart : FTraceOption, own, owner->dbsMain().backslashEscapes());
    if (!RunLogSwitches(OwnerForm(), sql, QStringLiteral("権限が不足している為、トレースを終了する事が出来ません。")))
        return;
    FBeforeStart.reset();
    MsgBox(QStringLiteral("トレースを終了しました。"), MB_ICONINFORMATION);
}

void TfrmSQLCatch::Reload(QObject*)
{
    TWaitCursor wait;
    ShowCaptions();
    IConnectionWindow* owner = OwnerForm();
    if (owner != FTraceOwner) {
        // A connection was chosen: its sessions and its settings; the statements wait for 表示.
        FTraceOwner = owner;
        FBeforeStart.reset();
        LoadSessions();
        FTraceOption = ::ReadTraceOption(owner);
        UpdateActions();
        return;
    }
    LoadSessions();
    LoadTrace();
    UpdateActions();
}

void TfrmSQLCatch::LoadSessions()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    const bool chosen = rdoTraceModeChosen->isChecked();
    QSet<QString> checked;
    for (int i = 0, n = lstSession->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem* item = lstSession->topLevelItem(i);
        if (chosen ? item->checkState(0) == Qt::Checked : item->data(0, Qt::UserRole).toBool())
            checked.insert(item->text(0));
    }
    lstSession->clear();
    QList<QTreeWidgetItem*> rows;
    try {
        db::Query query(owner->dbsMain(), SlowLogSessionSQL(btnUser->isChecked(), btnBG->isChecked()));
        std::unique_ptr<db::DataSet> data = query.open();
        data->fetchAll();
        for (qsizetype r = 0; r < data->recordCount(); ++r) {
            QStringList values;
            for (int f = 0; f < 6; ++f)
                values << (data->isNull(r, f) ? QString() : data->value(r, f).toString());
            auto* item = new QTreeWidgetItem(values);
            const bool on = checked.contains(values[0]);
            if (chosen)
                item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            else
                item->setData(0, Qt::UserRole, on);
            rows << item;
        }
    } catch (const db::DatabaseError& e) {
        lstSession->addTopLevelItems(rows);
        if (!ShowIfRefusal(QStringLiteral("権限が不足している為、セッション情報を表示する事が出来ません。"), e))
            throw;
        return;
    }
    lstSession->addTopLevelItems(rows);
    MarkOwnSession();
    lstSession->SortItems();
}

void TfrmSQLCatch::MarkOwnSession()
{
    IConnectionWindow* owner = OwnerForm();
    const qulonglong own = owner ? owner->dbsMain().threadId() : 0;
    for (int i = 0, n = lstSession->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem* item = lstSession->topLevelItem(i);
        if (own != 0 && item->text(0).trimmed().toULongLong() == own)
            for (int c = 0; c < 6; ++c)
                item->setForeground(c, QColor(Qt::blue));
    }
}

void TfrmSQLCatch::LoadTrace()
{
    IConnectionWindow* owner = OwnerForm();
    IMainWindow* host = MainWindow();
    lstTrace->clear();
    UpdateActions();
    if (!owner)
        return;
    QStringList threads;
    if (rdoTraceModeChosen->isChecked())
        for (int i = 0, n = lstSession->topLevelItemCount(); i < n; ++i)
            if (lstSession->topLevelItem(i)->checkState(0) == Qt::Checked)
                threads << lstSession->topLevelItem(i)->text(0);
    std::optional<QDateTime> from;
    if (chkFrom->isChecked())
        from = QDateTime(dtpFromDate->date(), dtpFromTime->time());
    const QString sql = SlowLogQuery(QStringLiteral("mysql.slow_log"), chkSummary->isChecked(), threads, from);

    struct TSettle {
        TvlListView* List;
        IMainWindow* Host;
        QList<QTreeWidgetItem*> Rows;
        ~TSettle()
        {
            List->addTopLevelItems(Rows);
            List->setUpdatesEnabled(true);
            if (Host)
                Host->SetDefMessage();
        }
    } settle{lstTrace, host, {}};
    lstTrace->setUpdatesEnabled(false);
    if (host)
        host->SetLoopMessage(0, 0);
    try {
        db::Query query(owner->dbsMain(), sql);
        query.setParamCreation(false);
        // The rows stream in blocks and the list's rows read their texts from them: nothing is
        // held twice, and Esc stops the reading.
        db::FetchOptions blocks;
        blocks.initialRows = C_FETCH_BLOCK;
        std::shared_ptr<db::DataSet> data = query.open(blocks);
        for (qsizetype r = 0;; ++r) {
            if (r >= data->recordCount()) {
                if (!data->canFetchMore() || data->fetchMore(C_FETCH_BLOCK) == 0)
                    break;
            }
            if (r > 0 && r % C_ESCAPE_EVERY == 0) {
                if (host)
                    host->SetLoopMessage(int(r), 0);
                if (EscapePressed()) {
                    // The rows read so far stay; the rest of the result is not kept.
                    for (QTreeWidgetItem* item : std::as_const(settle.Rows))
                        static_cast<TTraceRowItem*>(item)->Keep();
                    data.reset();
                    MsgBox(QStringLiteral("処理を中断します。"), MB_ICONWARNING);
                    return;
                }
            }
            settle.Rows << new TTraceRowItem(data, r);
        }
    } catch (const db::DatabaseError& e) {
        if (!ShowIfRefusal(QStringLiteral("権限が不足している為、トレース結果を表示する事が出来ません。"), e))
            throw;
    }
}

QString TfrmSQLCatch::SelectedStatement() const
{
    const QList<QTreeWidgetItem*> selected = lstTrace->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(colSQL);
}

void TfrmSQLCatch::actExplanExecute()
{
    if (!lstTrace->selectedItems().isEmpty() && OwnerForm())
        TfrmSQL::OpenPlan(OwnerForm()->Widget(), SelectedStatement());
}

void TfrmSQLCatch::actSQLCopyExecute()
{
    if (!lstTrace->selectedItems().isEmpty())
        QApplication::clipboard()->setText(SelectedStatement());
}

void TfrmSQLCatch::actIndexAdviserExecute()
{
    if (!lstTrace->selectedItems().isEmpty() && G_ShowIndexAdviser && OwnerForm())
        G_ShowIndexAdviser(OwnerForm(), SelectedStatement());
}

bool TfrmSQLCatch::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lstTrace->viewport() && Event->type() == QEvent::MouseMove) {
        // The hint of the column under the pointer, for the status bar only.
        const int x = static_cast<QMouseEvent*>(Event)->position().toPoint().x();
        const int column = lstTrace->header()->logicalIndexAt(x);
        const QString hint = column >= 0 && column < colTraceCount
                                 ? QString::fromUtf8(C_TRACE_COLUMNS[column].Hint).section(u'|', 1)
                                 : QString();
        if (hint != lstTrace->statusTip()) {
            lstTrace->setStatusTip(hint);
            QStatusTipEvent tip(hint);
            QApplication::sendEvent(lstTrace, &tip);
        }
    }
    return TvlListWindow::eventFilter(Watched, Event);
}

void TfrmSQLCatch::FormCloseQuery(bool& CanClose)
{
    if (MainWindow())
        MainWindow()->SetDefMessage();
    CanClose = true;
}

void TfrmSQLCatch::RestoreExtras(TvlRegistry& Reg)
{
    const int saved = Reg.GetInteger(QStringLiteral("ListHeight"), -1);
    // The splitter has its height only once the window is laid out: the sizes follow then.
    QTimer::singleShot(0, this, [this, saved] {
        const int whole = spl1->height();
        const int list = std::max(C_MIN_LIST_HEIGHT, saved < 0 ? whole / 2 : std::min(saved, whole - C_MIN_LIST_HEIGHT));
        spl1->setSizes({list, std::max(C_MIN_LIST_HEIGHT, whole - list)});
    });
}

void TfrmSQLCatch::SaveExtras(TvlRegistry& Reg)
{
    Reg.WriteInteger(QStringLiteral("ListHeight"), pnlSession->height());
}
