/*
 * Runs a list of SQL commands in many sessions at once and shows how many have finished over time.
 * The grid supplies the commands; StartTest makes a TDBTestRun from them, TimerSession then starts
 * one session per tick, and TimerStat polls the run's counters each second into the chart, the
 * progress bar and the summary. The sessions work on threads of their own and reach this window
 * through one queued callback, RunEvent, used for the first error. FRun, FFinished and FCancelled
 * hold the state, and UpdateActions derives the enabled buttons from it, so it has to follow each
 * change.
 */
#include "monitor/fdbtest.h"

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/monitorhooks.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/xlsxbook.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "monitor/chartmodule.h"
#include "monitor/dbtesttext.h"
#include "ui/fmemo.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <system_error>

namespace {

enum { colNo, colCommand };

// Milliseconds of a clock that never goes back; never 0, which marks "not started".
qint64 Tick()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed() + 1;
}

// The save dialog of both outputs: Name made unique in Dir proposed; a chosen name without a known
// extension gets Extension. Empty when cancelled.
QString AskSaveName(QWidget* Parent, const QString& Dir, const QString& Name, const QString& Filter,
                    const QString& Extension)
{
    QFileDialog dialog(Parent, QStringLiteral("名前を付けて保存"));
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Filter, QStringLiteral("すべてのファイル(*.*)")});
    dialog.setDirectory(Dir);
    // UniqueFileName gets the joined path, so Dir must end with a separator. Only the name part is
    // proposed, as the folder has been set already.
    dialog.selectFile(QFileInfo(UniqueFileName(Dir + Name)).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString fileName = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(fileName))
        fileName += Extension;
    return fileName;
}

}  // namespace

// Puts the opener into a global hook, so code that knows just the hook can open this window.
void TfrmDBTest::Register()
{
    G_OpenDBTestWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmDBTest* TfrmDBTest::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmDBTest>(AOwner);
}

TfrmDBTest::TfrmDBTest(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("DB負荷テスト - "), 2, QStringLiteral("DBTEST"))
{
    setObjectName(QStringLiteral("frmDBTest"));
    BuildUi();

    // Comes before the options are copied into the fields, since the stored password is among
    // them.
    LoadOptionSecrets();
    const TDBTestOption& o = G_DBTestOption;
    txtSesCount->setText(QString::number(o.Session));
    spnTime->setValue(o.SpanTime);
    // A stored user name means the test was last run with an account of its own; an empty one
    // means the connection's user.
    if (!o.UserId.trimmed().isEmpty()) {
        rdoUserID->SetItemIndex(1);
        txtUserID->setText(o.UserId);
        txtPassword->setText(o.Password);
    } else {
        rdoUserID->SetItemIndex(0);
    }
    chkError->setChecked(o.Error);
    // Needs the grid and the actions of BuildUi, because it renumbers the rows and updates the
    // buttons.
    ClearGrid();
    pnlLog->hide();
    // The lock series is hidden in the chart, but points are still added to it; the workbook
    // output reads them from there.
    chtPerform->SetSeriesVisible(C_SERIES_LOCK, false);
    FFinished = false;
    UpdateActions();
    StartUp();
    grdCommand->setFocus();
}

TfrmDBTest::~TfrmDBTest()
{
    // Cancels and waits for the sessions; they post nothing once the callback is gone.
    FRun.reset();
}

void TfrmDBTest::BuildUi()
{
    VL_ACTION(this, actExec, QStringLiteral("実行(&E)"), QString(), 29);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&O)"), QString(), 37);
    VL_ACTION(this, mnuOutputScript, QStringLiteral("実行コマンドのスクリプト出力(&S)"), QString(), 19);
    VL_ACTION(this, mnuOutputExcel, QStringLiteral("実行結果のEXCEL出力(&R)"), QString(), 45);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QString(), 43);
    connect(actExec, &QAction::triggered, this, [this] { CatchAndShow([this] { actExecExecute(); }); });
    connect(mnuOutputScript, &QAction::triggered, this, [this] { CatchAndShow([this] { mnuOutputScriptClick(); }); });
    connect(mnuOutputExcel, &QAction::triggered, this, [this] { CatchAndShow([this] { mnuOutputExcelClick(); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actExec, actOutput, actExit});
    VL_NAMED(popOutput, new QMenu(this));
    popOutput->addActions({mnuOutputScript, mnuOutputExcel});
    if (auto* button = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput))) {
        button->setObjectName(QStringLiteral("btnOutput"));
        button->setMenu(popOutput);
        // The button has no action of its own: a click opens the menu with the two outputs at
        // once.
        button->setPopupMode(QToolButton::InstantPopup);
    }
    for (QAction* a : tolCmd->actions())
        if (QWidget* button = tolCmd->widgetForAction(a))
            button->setMinimumWidth(78);

    VL_NAMED(splLog, new QSplitter(Qt::Vertical, this));
    splLog->setChildrenCollapsible(false);
    VL_NAMED(pagDBTest, new QTabWidget(splLog));
    pagDBTest->addTab(BuildSettingTab(), QStringLiteral("設定"));
    VL_NAMED(tabResult, new QWidget(pagDBTest));
    auto* resultColumn = new QVBoxLayout(tabResult);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    chtPerform = CreateLineChart(tabResult, QStringLiteral("chtPerform"),
                                 {QStringLiteral("処理完了数"), QStringLiteral("ロック発生")}, QStringLiteral("経過時間"));
    resultColumn->addWidget(chtPerform->View());
    pagDBTest->addTab(tabResult, QStringLiteral("結果"));
    splLog->addWidget(pagDBTest);
    splLog->addWidget(BuildLogPanel());
    // Extra height goes to the tabs, not to the log panel.
    splLog->setStretchFactor(0, 1);
    root->addWidget(splLog, 1);

    VL_NAMED(TimerSession, new QTimer(this));
    VL_NAMED(TimerStat, new QTimer(this));
    // One chart point and one counter poll per second. TimerSession gets its interval in
    // StartTest, from the field.
    TimerStat->setInterval(1000);
    connect(TimerSession, &QTimer::timeout, this, [this] { CatchAndShow([this] { TimerSessionTimer(); }); });
    connect(TimerStat, &QTimer::timeout, this, [this] { CatchAndShow([this] { TimerStatTimer(); }); });
}

QWidget* TfrmDBTest::BuildSettingTab()
{
    VL_NAMED(tabSetting, new QWidget(pagDBTest));
    auto* column = new QVBoxLayout(tabSetting);

    auto* countRow = new QHBoxLayout();
    countRow->addWidget(new QLabel(QStringLiteral("同時接続数"), tabSetting));
    VL_NAMED(txtSesCount, new TvlNumEdit(tabSetting));
    // Nine digits keep the number within an int: 999999999 is below 2147483647.
    txtSesCount->setMaxLength(9);
    txtSesCount->setFixedWidth(80);
    countRow->addWidget(txtSesCount);
    countRow->addSpacing(20);
    countRow->addWidget(new QLabel(QStringLiteral("接続間隔"), tabSetting));
    VL_NAMED(spnTime, new QSpinBox(tabSetting));
    spnTime->setRange(0, 1000);
    countRow->addWidget(spnTime);
    countRow->addWidget(new QLabel(QStringLiteral("秒"), tabSetting));
    countRow->addStretch(1);
    column->addLayout(countRow);

    VL_NAMED(rdoUserID, new TvlRadioGroup(QStringLiteral(" 接続ユーザー"),
                                          {QStringLiteral("現行ユーザーを使用"), QStringLiteral("ユーザーを指定")}, 2,
                                          tabSetting));
    auto* userRow = new QHBoxLayout();
    userRow->addWidget(rdoUserID);
    VL_NAMED(lblUserID, new QLabel(QStringLiteral("(ユーザー)"), tabSetting));
    userRow->addWidget(lblUserID);
    VL_NAMED(txtUserID, new TvlStrEdit(tabSetting));
    userRow->addWidget(txtUserID);
    VL_NAMED(lblPassword, new QLabel(QStringLiteral("(パスワード)"), tabSetting));
    userRow->addWidget(lblPassword);
    VL_NAMED(txtPassword, new TvlStrEdit(tabSetting));
    txtPassword->setEchoMode(QLineEdit::Password);
    userRow->addWidget(txtPassword);
    userRow->addStretch(1);
    column->addLayout(userRow);
    connect(rdoUserID, &TvlRadioGroup::Clicked, this, [this] { rdoUserIDClick(); });

    VL_ACTION(this, btnAddRow, QStringLiteral("行の追加"), QStringLiteral("行の追加"), 40);
    VL_ACTION(this, btnDelRow, QStringLiteral("行の削除"), QStringLiteral("行の削除"), 41);
    VL_ACTION(this, btnTrace, QStringLiteral("スクリプト読み込み"), QStringLiteral("スクリプト読み込み"), 73);
    VL_ACTION(this, btnClear, QStringLiteral("すべての行を削除"), QStringLiteral("すべての行を削除"), 42);
    connect(btnAddRow, &QAction::triggered, this, [this] { btnAddRowClick(); });
    connect(btnDelRow, &QAction::triggered, this, [this] { btnDelRowClick(); });
    connect(btnTrace, &QAction::triggered, this, [this] { CatchAndShow([this] { btnTraceClick(); }); });
    connect(btnClear, &QAction::triggered, this, [this] { btnClearClick(); });
    auto* rowBar = new QHBoxLayout();
    VL_NAMED(tolRow, new QToolBar(tabSetting));
    tolRow->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tolRow->addActions({btnAddRow, btnDelRow, btnTrace, btnClear});
    rowBar->addWidget(tolRow);
    rowBar->addStretch(1);
    VL_NAMED(chkError, new QCheckBox(QStringLiteral("エラーを無視する"), tabSetting));
    rowBar->addWidget(chkError);
    column->addLayout(rowBar);

    VL_NAMED(grdCommand, new TvlStringGrid(tabSetting));
    grdCommand->SetFixedCols(0);
    grdCommand->SetFixedRows(1);
    grdCommand->SetColCount(2);
    // The smallest grid: the header and one blank row. The last row is the place for new input; it
    // has no number and is not counted as a command by UpdateActions.
    grdCommand->SetRowCount(2);
    grdCommand->SetHeader({QStringLiteral("NO"), QStringLiteral("コマンド")});
    grdCommand->verticalHeader()->setDefaultSectionSize(18);
    grdCommand->setColumnWidth(colNo, 38);
    grdCommand->horizontalHeader()->setStretchLastSection(true);
    grdCommand->SetEditStyles(colCommand, geEllipsis);
    grdCommand->SetGridMode(geAccess);
    grdCommand->OnSetEditText = [this](TvlStringGrid*, int ACol, int ARow, const QString& Value) {
        grdCommandSetEditText(ACol, ARow, Value);
    };
    grdCommand->OnEditButtonClick = [this](TvlStringGrid*) { grdCommandEditButtonClick(); };
    // The number column is never edited; the command column keeps its editor open.
    connect(grdCommand, &QTableWidget::currentCellChanged, this, [this](int, int Column) {
        grdCommand->SetEditing(Column == colCommand);
        if (Column == colCommand)
            grdCommand->ShowEditor();
    });
    column->addWidget(grdCommand, 1);
    return tabSetting;
}

QWidget* TfrmDBTest::BuildLogPanel()
{
    VL_NAMED(pnlLog, new QWidget(splLog));
    auto* row = new QHBoxLayout(pnlLog);
    row->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(txtLog, new QPlainTextEdit(pnlLog));
    txtLog->setReadOnly(true);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    row->addWidget(txtLog, 1);
    auto* cancelPanel = new QWidget(pnlLog);
    cancelPanel->setObjectName(QStringLiteral("pnlCancel"));
    auto* cancelColumn = new QVBoxLayout(cancelPanel);
    VL_NAMED(pgsProc, new QProgressBar(cancelPanel));
    // The bar shows percent; ShowSummary works the value out.
    pgsProc->setRange(0, 100);
    cancelColumn->addWidget(pgsProc);
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("中止(&A)"), cancelPanel));
    cancelColumn->addWidget(btnCancel);
    cancelColumn->addStretch(1);
    row->addWidget(cancelPanel);
    connect(btnCancel, &QPushButton::clicked, this, [this] { CatchAndShow([this] { btnCancelClick(); }); });
    return pnlLog;
}

void TfrmDBTest::FormClose(TCloseAction&)
{
    // The timers go first, so no new session starts and no poll runs while closing. The callback
    // is cleared before Cancel(), because the cancelled statements may report errors that should
    // no longer reach this window. Cancel() does not wait; the waiting is done when FRun is
    // destroyed.
    TimerSession->stop();
    TimerStat->stop();
    if (FRun) {
        FRun->SetNotify({});
        FRun->Cancel();
    }
}

void TfrmDBTest::UpdateActions()
{
    bool commands = false;
    // Stops before the last row, the blank one for input. With two rows there is no command, so
    // execution stays disabled.
    for (int r = 1; r < grdCommand->RowCount() - 1 && !commands; ++r)
        commands = !grdCommand->Cells(colCommand, r).trimmed().isEmpty();
    // A cancelled test counts as finished here although its sessions may still be ending;
    // StartTest waits for them.
    const bool idle = !FRun || FFinished;
    actExec->setEnabled(commands && idle);
    mnuOutputScript->setEnabled(commands);
    mnuOutputExcel->setEnabled(FFinished && FRun);
    btnCancel->setEnabled(!FFinished);
}

void TfrmDBTest::rdoUserIDClick()
{
    // The account fields are usable with the second choice and while the group itself is enabled.
    // Going back to the connection's user empties them, so an empty user name is what gets stored,
    // and the constructor reads that as the first choice.
    const bool own = rdoUserID->ItemIndex() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{txtUserID, txtPassword, lblUserID, lblPassword})
        w->setEnabled(own && rdoUserID->isEnabled());
    if (!own) {
        txtUserID->clear();
        txtPassword->clear();
    }
}

void TfrmDBTest::SetAllEnabled(bool Enabled)
{
    // The cancel button is not in the list; UpdateActions enables it while the test is not
    // finished.
    for (QWidget* w : std::initializer_list<QWidget*>{tolCmd, cmbDBName, txtSesCount, spnTime, rdoUserID, txtUserID,
                                                      txtPassword, lblUserID, lblPassword, tolRow, chkError, grdCommand})
        w->setEnabled(Enabled);
    // The loop has enabled the account fields as well; this disables them again when the
    // connection's user is chosen.
    if (Enabled)
        rdoUserIDClick();
    UpdateActions();
}

// Reads the server's running total of InnoDB row lock waits, in milliseconds. It covers the whole
// server since its start, not just this test, so callers use the difference from a value taken
// before. Without privileges or a result row it is 0.
qint64 TfrmDBTest::GetTotalWait()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner || !owner->DBAMODE())
        return 0;
    db::DataSet& ds = owner->OpenSQL(QStringLiteral("show global status like 'Innodb_row_lock_time'"));
    if (ds.isEmpty())
        return 0;
    return ds.value(qsizetype(0), 1).toString().trimmed().toLongLong();
}

void TfrmDBTest::actExecExecute()
{
    // Shows the reason, brings the settings tab to the front, since the field may be hidden behind
    // the results, and puts the cursor into the field.
    const auto refuse = [this](QWidget* Field, const QString& Message) {
        MsgBox(Message, MB_ICONWARNING);
        pagDBTest->setCurrentWidget(tabSetting);
        Field->setFocus();
    };
    const bool own = rdoUserID->ItemIndex() == 1;
    if (txtSesCount->text().trimmed().isEmpty() || txtSesCount->ValueInt() < 1)
        return refuse(txtSesCount, QStringLiteral("同時接続数には1以上の値を入力して下さい。"));
    if (own && txtUserID->text().isEmpty())
        return refuse(txtUserID, QStringLiteral("ユーザーを入力して下さい。"));
    if (own && txtPassword->text().isEmpty())
        return refuse(txtPassword, QStringLiteral("パスワードを入力して下さい。"));

    // Stores the inputs when the function is left, also when StartTest throws. It is declared
    // after the checks, so refused input does not overwrite the options.
    struct TKeepInputs {
        TfrmDBTest* Form;
        ~TKeepInputs()
        {
            TDBTestOption& o = G_DBTestOption;
            o.UserId = Form->txtUserID->text();
            o.Password = Form->txtPassword->text();
            o.Session = Form->txtSesCount->ValueInt();
            o.SpanTime = Form->spnTime->value();
            o.Error = Form->chkError->isChecked();
        }
    } keep{this};
    TWaitCursor wait;
    StartTest();
}

void TfrmDBTest::StartTest()
{
    // Everything a former test has left is reset before the new run is made, as ShowSummary and
    // UpdateActions read these fields.
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    // The sessions of a test before are ended first: their counts must not mix with these.
    FRun.reset();
    FDBAMode = owner->DBAMODE();
    // Taken before any session starts; later readings minus this base give the waits since the
    // start of the test.
    FLockWaitBase = GetTotalWait();
    FLockWait = 0;
    FFinished = false;
    FCancelled = false;
    FErrorShown = false;
    FDoneCount = 0;
    FFailedCount = 0;
    FStartTick = 0;
    FSessionCount = txtSesCount->ValueInt();

    // A copy of the owner's parameters, so another user and password affect the sessions of the
    // test but not the owner's connection.
    db::ConnectParams params = owner->dbsMain().params();
    if (rdoUserID->ItemIndex() == 1) {
        params.user = txtUserID->text();
        params.password = txtPassword->text();
    }
    FRun = std::make_unique<TDBTestRun>(params, Commands());
    // The callback runs on a session's thread, where no widget may be touched. The queued call
    // moves the work to the interface thread, and with this as its context Qt drops a call still
    // waiting when the window is destroyed.
    FRun->SetNotify([this] { QMetaObject::invokeMethod(this, [this] { RunEvent(); }, Qt::QueuedConnection); });

    pnlLog->show();
    ShowSummary();
    // Follows the creation of FRun: UpdateActions takes a run that is not finished as the sign to
    // lock execution and allow cancelling.
    SetAllEnabled(false);
    chtPerform->Clear();
    chtPerform->Append(C_SERIES_DONE, 0, 0);
    chtPerform->Append(C_SERIES_LOCK, 0, 0);
    // Seconds become milliseconds, so 3 gives 3000. Zero becomes 1, which TimerSessionTimer also
    // reads as "no interval".
    TimerSession->setInterval(spnTime->value() * 1000 > 0 ? spnTime->value() * 1000 : 1);
    TimerSession->start();
}

// Makes one session per tick, which keeps the window responsive between them. With an interval of
// 5 seconds and 3 sessions they start at about 5, 10 and 15 seconds, and the tick after the last
// one stops the timer.
void TfrmDBTest::TimerSessionTimer()
{
    if (!FRun)
        return;
    if (FRun->Created() < FSessionCount) {
        // A thread that cannot be made is tried three times in this tick. Created() then still
        // shows the missing session, so the next tick goes on with it.
        for (int attempt = 0;; ++attempt) {
            try {
                FRun->StartSession();
                break;
            } catch (const std::system_error&) {
                if (attempt == 2)
                    return;  // the next tick tries again
            }
        }
        // With an interval the measurement starts with the first session, because early sessions
        // may be done long before the last is made. Without one it starts below, when all have
        // been made.
        if (TimerSession->interval() > 1 && FStartTick == 0 && FRun->Created() == 1) {
            TimerStat->start();
            FStartTick = Tick();
        }
        return;
    }
    // Zero means the measurement has not begun, so a start time set with the first session is
    // kept.
    if (FStartTick == 0)
        FStartTick = Tick();
    TimerStat->start();
    TimerSession->stop();
}

void TfrmDBTest::TimerStatTimer()
{
    if (!FRun)
        return;
    FDoneCount = FRun->Done();
    FFailedCount = FRun->Failed();
    if (!FFinished && !FCancelled)
        FLastTick = Tick();
    // Whole seconds: 2700 ms after the start gives 2.
    const qint64 x = (FLastTick - FStartTick) / 1000;
    // Done() includes failed sessions, so they are taken off; the curve shows work that was
    // completed.
    chtPerform->Append(C_SERIES_DONE, qreal(x), FDoneCount - FFailedCount);
    chtPerform->Append(C_SERIES_LOCK, qreal(x), qreal(FLockWait / 1000));
    // Both axes reach at least 1, so they have a length even in the first second.
    chtPerform->SetRanges(std::max<qreal>(x, 1), std::max(FSessionCount, 1));
    FLockWait = GetTotalWait() - FLockWaitBase;
    ShowSummary();
    // Failed sessions count here, otherwise a test with a lost connection would not end. FFinished
    // is set before SetAllEnabled, whose UpdateActions needs it to release execution and the
    // workbook output. The second summary then shows the finished heading.
    if (FDoneCount >= FSessionCount) {
        TimerStat->stop();
        FFinished = true;
        SetAllEnabled(true);
        ShowSummary();
    }
}

void TfrmDBTest::ShowSummary()
{
    // The polled values may be older than the run's counters, which only grow, so the larger one
    // is the newer.
    if (FRun)
        FDoneCount = std::max(FDoneCount, FRun->Done());
    if (FRun)
        FFailedCount = std::max(FFailedCount, FRun->Failed());
    // Integer percent, failed sessions included: 3 of 8 gives 37.
    pgsProc->setValue(FSessionCount > 0 ? FDoneCount * 100 / FSessionCount : 0);
    pgsProc->repaint();
    TDBTestSummary s;
    s.Finished = FFinished;
    s.Cancelled = FCancelled;
    s.Measuring = TimerStat->isActive();
    // The end time is frozen once the test is finished; until then each call moves it on, so the
    // elapsed time is current also between two polls.
    FLastTick = FFinished ? FLastTick : Tick();
    // -1 tells DBTestSummaryText that the measurement has not started.
    s.ElapsedSeconds = FStartTick == 0 ? -1 : (FLastTick - FStartTick) / 1000;
    s.Sessions = txtSesCount->text();
    s.Done = FDoneCount - FFailedCount;
    s.Failed = FFailedCount;
    s.DBAMode = FDBAMode;
    s.LockWaitMs = FLockWait;
    txtLog->setPlainText(DBTestSummaryText(s));
}

// Ends the test for the user at once; the sessions wind down in the background and FRun is kept,
// so its results can still be written out. The end time is taken before FFinished is set, because
// ShowSummary leaves it alone from then on.
void TfrmDBTest::btnCancelClick()
{
    TimerSession->stop();
    TimerStat->stop();
    if (FRun)
        FRun->Cancel();
    if (!FFinished)
        FLastTick = Tick();
    FFinished = true;
    FCancelled = true;
    SetAllEnabled(true);
    ShowSummary();
}

void TfrmDBTest::RunEvent()
{
    // The call was queued, so the run that posted it may be gone or replaced by now. A new run
    // without an error is left alone by the next test.
    if (!FRun)
        return;
    if (!FRun->FirstError().isEmpty() && !FErrorShown)
        DoShowError();
}

// Does nothing when errors are to be ignored. Otherwise the first error is shown once per test and
// the test is cancelled after the message is closed.
void TfrmDBTest::DoShowError()
{
    if (chkError->isChecked() || !FRun || FRun->FirstError().isEmpty())
        return;
    // Set before the message box, which handles events while it is open: further calls from other
    // sessions would each open another box.
    FErrorShown = true;
    // A disabled cancel button means the test is over, and a late error is no longer shown.
    if (!btnCancel->isEnabled())
        return;
    MsgBox(FRun->FirstError(), MB_ICONERROR);
    btnCancelClick();
}

// --- the command grid ---

void TfrmDBTest::ClearGrid()
{
    grdCommand->SetRowCount(2);
    grdCommand->Clear();
    Renumber();
    UpdateActions();
}

void TfrmDBTest::Renumber()
{
    const int last = grdCommand->RowCount() - 1;
    // With four rows, rows 1 and 2 get their numbers and row 3, the input row, gets none.
    for (int r = 1; r <= last; ++r)
        grdCommand->SetCells(colNo, r, r < last ? QString::number(r) : QString());
}

void TfrmDBTest::grdCommandSetEditText(int ACol, int ARow, const QString& Value)
{
    // Text in the last row turns it into a command, so a new blank row is added below it.
    if (ACol == colCommand && ARow == grdCommand->RowCount() - 1 && !Value.isEmpty())
        grdCommand->SetRowCount(grdCommand->RowCount() + 1);
    Renumber();
    UpdateActions();
}

void TfrmDBTest::grdCommandEditButtonClick()
{
    // An open in-place edit ends first, so the dialog starts from what was typed.
    tolCmd->setFocus();
    grdCommand->HideEditor();
    const int row = grdCommand->Row();
    if (row < 1)
        return;
    QString text = grdCommand->Cells(colCommand, row);
    // The dialog changes text in place, so a copy is needed to see whether anything was altered.
    const QString before = text;
    if (TfrmMemo::ShowWindow(text, false) == 1 && text != before)
        grdCommand->SetEditText(colCommand, row, text);
    grdCommand->setFocus();
}

void TfrmDBTest::btnAddRowClick()
{
    // At least 1, so that nothing is inserted above the header. The current row moves down and the
    // new blank one takes its place.
    const int row = std::max(grdCommand->Row(), 1);
    grdCommand->HideEditor();
    grdCommand->InsertRow(row);
    Renumber();
    grdCommand->FocusCell(colCommand, row);
    UpdateActions();
}

void TfrmDBTest::btnDelRowClick()
{
    const int row = grdCommand->Row();
    const int last = grdCommand->RowCount() - 1;
    // The header and the blank input row cannot be deleted.
    if (row < 1 || row == last)
        return;
    grdCommand->HideEditor();
    grdCommand->DeleteRow(row);
    // When the cursor has ended up on the input row, its command cell is emptied, as that row must
    // stay blank.
    if (grdCommand->Row() == grdCommand->RowCount() - 1)
        grdCommand->SetCells(colCommand, grdCommand->Row(), QString());
    Renumber();
    UpdateActions();
}

void TfrmDBTest::btnClearClick()
{
    if (MsgBox(QStringLiteral("コマンドをすべて削除します。よろしいですか？"), MB_ICONQUESTION | MB_YESNO) == IDNO)
        return;
    grdCommand->HideEditor();
    ClearGrid();
}

void TfrmDBTest::InsertCommands(const QStringList& Statements)
{
    grdCommand->HideEditor();
    // Inserts from the current row on, in list order: with the cursor on row 2, three statements
    // take rows 2 to 4 and the old row 2 becomes row 5. The blank input row stays last.
    int row = std::max(grdCommand->Row(), 1);
    for (const QString& statement : Statements) {
        grdCommand->InsertRow(row);
        grdCommand->SetCells(colCommand, row, statement);
        ++row;
    }
    Renumber();
    UpdateActions();
}

QList<TDBTestCommand> TfrmDBTest::Commands() const
{
    QList<TDBTestCommand> out;
    for (int r = 1; r < grdCommand->RowCount(); ++r) {
        const QString text = grdCommand->Cells(colCommand, r);
        // Blank rows are skipped, but r keeps the grid's numbering: with rows 1 and 3 filled, the
        // commands carry 1 and 3. The text is passed on untrimmed.
        if (!text.trimmed().isEmpty())
            out.push_back({r, text});
    }
    return out;
}

void TfrmDBTest::btnTraceClick()
{
    QString fileName;
    {
        QFileDialog dialog(this, QStringLiteral("ファイルを開く"));
        dialog.setObjectName(QStringLiteral("dlgOpen"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("SQLファイル(*.sql)"), QStringLiteral("トレースファイル(*.TRC)"),
                               QStringLiteral("すべてのファイル(*.*)")});
        if (MainWindow())
            MainWindow()->SetLoopMessage(0, 0);
        const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        // The status message is restored before the result is looked at, so it also happens when
        // the dialog was cancelled.
        if (MainWindow())
            MainWindow()->SetDefMessage();
        if (!chosen)
            return;
        fileName = dialog.selectedFiles().first();
    }
    if (EscapePressed())
        return;
    TWaitCursor wait;
    QFile file(fileName);
    QStringList statements;
    // A file that cannot be read gives no statements.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // The extension decides the format, in any letter case. Traces are decoded by their
        // content, scripts with the encoding from GetTextEncoding().
        if (QFileInfo(fileName).suffix().toUpper() == QLatin1String("TRC"))
            statements = ReadDBTestTrace(DecodeDBTestTrace(bytes));
        else
            statements = ReadDBTestScript(GetTextEncoding().Decode(bytes));
    }
    InsertCommands(statements);
}

void TfrmDBTest::mnuOutputScriptClick()
{
    const QString fileName = AskSaveName(this, G_Option.FileDir, QStringLiteral("DBTEST.sql"),
                                         QStringLiteral("SQLファイル(*.sql)"), QStringLiteral(".sql"));
    if (fileName.isEmpty())
        return;
    QStringList commands;
    // Blank rows are passed along too; DBTestScriptText leaves them out.
    for (int r = 1; r < grdCommand->RowCount(); ++r)
        commands << grdCommand->Cells(colCommand, r);
    {
        TWaitCursor wait;
        // QSaveFile replaces the target in commit(), so a failure keeps the old file. It also
        // remembers a failed write and then refuses the commit, which is why the result of write()
        // is not tested.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw EFileError(fileName + QStringLiteral(": ") + file.errorString());
        file.write(GetTextEncoding().Encode(DBTestScriptText(commands)));
        if (!file.commit())
            throw EFileError(fileName + QStringLiteral(": ") + file.errorString());
    }
    MsgBox(QStringLiteral("スクリプトに出力しました。"), MB_ICONINFORMATION);
}

void TfrmDBTest::mnuOutputExcelClick()
{
    const QString fileName = AskSaveName(this, G_Option.ExcelDir, QStringLiteral("DBTEST.xlsx"),
                                         QStringLiteral("Excelファイル(*.xlsx)"), QStringLiteral(".xlsx"));
    if (fileName.isEmpty())
        return;
    // A name such as ".xlsx" has an extension but nothing in front of it.
    if (QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING);
        return;
    }
    // Filled by either step below; empty means success. The inner block ends the wait cursor and
    // the workbook before a message is shown.
    QString error;
    {
        TWaitCursor wait;
        error = MakeWayForWorkbook(fileName);
        if (error.isEmpty()) {
            TXlsxBook book(fileName, QString());
            book.SetColumn(3, 100, false);
            book.WriteText(0, 0, QStringLiteral("時間"));
            book.WriteText(0, 1, QStringLiteral("処理数"));
            if (FDBAMode)
                book.WriteText(0, 2, QStringLiteral("ロック発生"));
            const QList<QPointF> done = chtPerform->Points(C_SERIES_DONE);
            const QList<QPointF> lock = chtPerform->Points(C_SERIES_LOCK);
            // Row 0 holds the headings, so point i goes to row i + 1; the first one is the 0/0
            // point from StartTest. The lock column is written for privileged connections only.
            for (int i = 0; i < done.size(); ++i) {
                book.WriteNumber(i + 1, 0, done[i].x());
                book.WriteNumber(i + 1, 1, done[i].y());
                if (FDBAMode && i < lock.size())
                    book.WriteNumber(i + 1, 2, lock[i].y());
            }
            error = book.Close();
        }
    }
    if (!error.isEmpty()) {
        MsgBox(QFileInfo(fileName).fileName() + QStringLiteral(" の保存に失敗しました。\r\n(") + error + u')',
               MB_ICONERROR | MB_OK);
        return;
    }
    MsgBox(QStringLiteral("ファイルに出力しました。"), MB_ICONINFORMATION);
    // Remembered after success only, with the slash at the end that AskSaveName needs to join
    // folder and name.
    G_Option.ExcelDir = QFileInfo(fileName).absolutePath() + u'/';
}
