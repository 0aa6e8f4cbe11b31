/*
 * Drives the debugging of a running target through an IDebugDriver session and shows where it
 * stands. Create connects the driver and Attach synchronises with the target and steps into the
 * called unit; from then on each button goes through RunAction to ContinueProgram, which resumes
 * the target and redraws source, marks, log and variables from FRInfo, the state of the last stop.
 * FDepth holds the call stack and decides which variables belong on the grid, while FBreak maps a
 * unit and row to the breakpoint number needed to delete it. Errors are caught at the outer entry
 * points with CatchAndShow, so the inner methods may throw. Closing is a question until
 * RemoveCloseQuery has been called.
 */
#include "dormant/fdebug.h"

#include "core/conmgr.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "dormant/trdexec.h"
#include "editors/routine/debugrunner.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

// Scintilla markers of the two marks: numbers above the editor's own row marks (0..9). The
// current line is defined last, so its colour shows on a line that holds a breakpoint too.
static constexpr int C_MARKER_BREAK = 20;
static constexpr int C_MARKER_CURRENT = 21;

// Columns of grdVariable; the edit handlers get the same indexes as ACol, so the order here must
// match the header set in BuildUi.
static constexpr int colFrame = 0;
static constexpr int colName = 1;
static constexpr int colValue = 2;

// The frame cell as an integer, Default when it is none.
static int FrameNumber(const QString& Frame, int Default)
{
    // "2" gives 2, while a package frame such as "HR.PKG" gives Default. LoadVariables relies on
    // that, passing 0 to keep package rows and the current depth to count them as listed.
    bool ok = false;
    const int n = Frame.trimmed().toInt(&ok);
    return ok ? n : Default;
}

static bool IsShownResult(int Result)
{
    // A variable that exists but is null counts as found, so it gets a row and ends the search
    // through the name spaces.
    return Result == drSuccess || Result == drNullVariable;
}

static QString ValueOf(int Result, const QString& PVar)
{
    // PVar is used on plain success only; the other results are turned into a text, so the grid
    // cell is never left without an explanation.
    if (Result == drSuccess)
        return PVar;
    if (Result == drNullVariable)
        return QStringLiteral("(null)");
    return VariableNotFoundText();
}

// Returns null after a message when no session can be had. The driver passes to the window, which
// deletes itself on close, so callers should hold the result in a QPointer.
TfrmDebug* TfrmDebug::Create(IDebugRunner& AOwner, IConnectionWindow& OwnerForm, const QString& Serial,
                             const QString& SubPrgName, std::unique_ptr<IDebugDriver> Driver)
{
    // Without a driver of the caller's own, the session is built from the connection parameters of
    // the owner window.
    if (!Driver)
        Driver = NewConnectionDebugDriver(OwnerForm.dbsMain().params());
    auto* form = new TfrmDebug(AOwner, OwnerForm, Serial, SubPrgName, std::move(Driver));
    // A driver handed in may be connected already; connecting is tried just for one that is not.
    if (!form->FDriver->Connected()) {
        try {
            form->FDriver->Connect();
        } catch (const std::exception&) {
            // Judged by the session's state below, as a failure to connect.
        }
    }
    if (!form->FDriver->Connected()) {
        // Deleted directly, not closed: closeEvent would ask its question, or send the detach
        // statement on a session that never connected.
        delete form;
        MsgBox(QStringLiteral("デバッグセッションの接続に失敗しました。"), MB_ICONWARNING);
        return nullptr;
    }
    form->show();
    form->layout()->activate();
    // Splitter sizes need the real height, known only after show and the layout pass. With a
    // height of 400 and a stored bottom of 150 the source gets 250; the lower limit of 1 covers a
    // stored size larger than the window.
    form->splBottom->setSizes({std::max(1, form->splBottom->height() - form->FBottomHeight), form->FBottomHeight});
    form->splLog->setSizes({std::max(1, form->splLog->width() - form->FLogWidth), form->FLogWidth});
    // Last, because stepping into the unit already fills the source, grid and log of the shown
    // window.
    form->Attach();
    return form;
}

// Installs the starter that runs the target on a thread of its own and opens this window for it,
// giving back the window and a way to close it.
void TfrmDebug::Register()
{
    SetDebugSessionStarter([](IDebugRunner& Runner, IConnectionWindow& OwnerForm, std::unique_ptr<IDebugTarget> Target,
                              bool CanOpen, const QString& Serial, std::function<void()> OnTerminate) {
        auto* thread = new TtrdExec(Runner, std::move(Target), CanOpen);
        // Set before start, so that a thread that ends at once still finds its callback.
        thread->OnTerminate = std::move(OnTerminate);
        // The target has to be running before Create, whose Attach synchronises with it.
        thread->start();
        TDebugSession session;
        // The window can be gone by the time Close is called, or never have opened; the QPointer
        // is null then and Close does nothing.
        QPointer<TfrmDebug> form = TfrmDebug::Create(Runner, OwnerForm, Serial, QString());
        session.Window = form;
        session.Close = [form] {
            if (form) {
                // Without this, closeEvent would refuse the close and ask the user instead.
                form->RemoveCloseQuery();
                form->close();
            }
        };
        return session;
    });
}

TfrmDebug::TfrmDebug(IDebugRunner& AOwner, IConnectionWindow& OwnerForm, const QString& Serial,
                     const QString& SubPrgName, std::unique_ptr<IDebugDriver> Driver)
    : QWidget(nullptr), FRunner(&AOwner), FOwner(&OwnerForm), FDriver(std::move(Driver)), FSerial(Serial),
      FSubPrgName(SubPrgName)
{
    setObjectName(QStringLiteral("frmDebug"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("デバッグ実行"));
    setWindowIcon(ImageIcon(44));
    SetHelpContext(this, 20200);
    BuildUi();
    // The entry at the bottom of the stack, for the block that calls the unit. The pick list
    // starts after it, and ContinueProgram takes a count above 1 to mean that a unit was entered.
    FDepth.Add(1, QString(), QString());
    // After BuildUi, whose default size serves as the fallback for values that are not stored.
    RestoreWindowSize();

    tmrKeepAlive = new QTimer(this);
    tmrKeepAlive->setObjectName(QStringLiteral("tmrKeepAlive"));
    connect(tmrKeepAlive, &QTimer::timeout, this, [this] { tmrKeepAliveTimer(); });
    if (G_Option.KeepAliveEnabled)
        tmrKeepAlive->start(std::max(1, G_Option.KeepAliveInterval) * 1000);

    QPalette pal = pnlPersonalColor->palette();
    // Colours the strip by the connection's SID; without a connection manager the palette stays as
    // it is.
    if (G_ConectionMgr)
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(OwnerForm.MYSID())));
    pnlPersonalColor->setPalette(pal);
}

TfrmDebug::~TfrmDebug() = default;

void TfrmDebug::BuildUi()
{
    resize(739, 479);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* headLay = new QHBoxLayout(header);
    headLay->setContentsMargins(0, 0, 0, 0);
    headLay->setSpacing(0);
    pnlPersonalColor = new QWidget(header);
    pnlPersonalColor->setObjectName(QStringLiteral("pnlPersonalColor"));
    pnlPersonalColor->setFixedWidth(12);
    pnlPersonalColor->setAutoFillBackground(true);
    headLay->addWidget(pnlPersonalColor);

    VL_ACTION(this, actExec, QStringLiteral("実行(&E)"), QStringLiteral("継続して実行"), 29);
    VL_ACTION(this, actNextLine, QStringLiteral("ステップ(&S)"), QStringLiteral("ステップ実行"), 84);
    VL_ACTION(this, actAnyCall, QStringLiteral("トレース(&T)"), QStringLiteral("トレース実行"), 85);
    VL_ACTION(this, actAnyReturn, QStringLiteral("戻る(&R)"), QStringLiteral("呼び出し元に戻るまで実行"), 86);
    VL_ACTION(this, actAbort, QStringLiteral("中断(&A)"), QStringLiteral("処理を中断"), 43);
    VL_ACTION(this, actSetBreakPoint, QStringLiteral("ブレークポイントを追加"), QStringLiteral("ブレークポイントを追加"), 40);
    VL_ACTION(this, actDeleteBreakPoint, QStringLiteral("ブレークポイントを解除"), QStringLiteral("ブレークポイントを解除"), 41);
    for (QAction* a : {actExec, actNextLine, actAnyCall, actAnyReturn, actAbort}) {
        // The shortcut comes from the caption's mnemonic, so "実行(&E)" gives Alt+E. Changing the
        // letter in a caption changes the key, and two captions must not share one.
        a->setShortcut(QKeySequence::mnemonic(a->text()));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    tolCmd = new QToolBar(header);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction* a : {actExec, actNextLine, actAnyCall, actAnyReturn}) {
        tolCmd->addAction(a);
        if (QWidget* w = tolCmd->widgetForAction(a)) {
            // Swaps the three-letter prefix: an action named actExec gets a button named btnExec.
            w->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
            w->setFixedWidth(78);
        }
    }
    // The abort button carries a caption of its own; the action keeps "中断(&A)".
    auto* btnAbort = new QToolButton(tolCmd);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnAbort->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnAbort->setIcon(actAbort->icon());
    btnAbort->setText(QStringLiteral("終了(&X)"));
    btnAbort->setToolTip(actAbort->toolTip());
    btnAbort->setFixedWidth(78);
    btnAbort->setAutoRaise(true);
    // The button only triggers the action, so button and shortcut share the same question in
    // actAbortExecute.
    connect(btnAbort, &QToolButton::clicked, actAbort, &QAction::trigger);
    tolCmd->addWidget(btnAbort);
    headLay->addWidget(tolCmd);
    tolBreak = new QToolBar(header);
    tolBreak->setObjectName(QStringLiteral("tolBreak"));
    tolBreak->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tolBreak->addAction(actSetBreakPoint);
    tolBreak->addAction(actDeleteBreakPoint);
    headLay->addWidget(tolBreak);
    headLay->addStretch(1);
    root->addWidget(header);

    splBottom = new QSplitter(Qt::Vertical, this);
    splBottom->setObjectName(QStringLiteral("splBottom"));
    splBottom->setChildrenCollapsible(false);
    txtSource = new TvlMemo(splBottom);
    txtSource->setObjectName(QStringLiteral("txtSource"));
    ApplyControlOptions(txtSource);
    txtSource->setReadOnly(true);
    txtSource->markerDefine(QsciScintilla::Background, C_MARKER_BREAK);
    txtSource->setMarkerBackgroundColor(QColor(0xF0, 0x90, 0x90), C_MARKER_BREAK);
    txtSource->markerDefine(QsciScintilla::Background, C_MARKER_CURRENT);
    txtSource->setMarkerBackgroundColor(QColor(0xFF, 0xF0, 0x80), C_MARKER_CURRENT);
    popDebug = new QMenu(this);
    popDebug->setObjectName(QStringLiteral("popDebug"));
    VL_ACTION(this, actCopy, QStringLiteral("コピー(&C)"), QString(), 22);
    VL_ACTION(this, actSelectAll, QStringLiteral("すべて選択(&A)"), QString(), 144);
    popDebug->addAction(actCopy);
    popDebug->addAction(actSelectAll);
    popDebug->addSeparator();
    popDebug->addAction(actSetBreakPoint);
    popDebug->addAction(actDeleteBreakPoint);
    txtSource->SetPopupMenu(popDebug);
    // Mouse events of a scroll area arrive at its viewport, so the filter has to sit there and not
    // on the memo.
    txtSource->viewport()->installEventFilter(this);

    pnlBottom = new QWidget(splBottom);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* bottomLay = new QHBoxLayout(pnlBottom);
    bottomLay->setContentsMargins(0, 0, 0, 0);
    splLog = new QSplitter(Qt::Horizontal, pnlBottom);
    splLog->setObjectName(QStringLiteral("splLog"));
    splLog->setChildrenCollapsible(false);
    grdVariable = new TvlStringGrid(splLog);
    grdVariable->setObjectName(QStringLiteral("grdVariable"));
    grdVariable->SetFixedCols(0);
    grdVariable->SetColCount(3);
    grdVariable->SetFixedRows(1);
    // The header and one blank row. The last row stays blank as the place for new entries:
    // WriteVariableRow fills it and adds another, and so does typing into it.
    grdVariable->SetRowCount(2);
    grdVariable->SetHeader({QStringLiteral("フレーム"), QStringLiteral("変数名"), QStringLiteral("値")});
    grdVariable->setColumnWidth(colFrame, 80);
    grdVariable->setColumnWidth(colName, 100);
    grdVariable->setColumnWidth(colValue, 100);
    grdVariable->setShowGrid(true);
    grdVariable->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdVariable->SetEditStyles(colFrame, gePickList);
    grdVariable->OnGetPickListitems = [this](int ACol, int ARow, QStringList& Items) {
        grdVariableGetPickListitems(ACol, ARow, Items);
    };
    grdVariable->OnSetEditText = [this](TvlStringGrid*, int ACol, int ARow, const QString& Value) {
        grdVariableSetEditText(ACol, ARow, Value);
    };
    connect(grdVariable, &QTableWidget::currentCellChanged, this, [this] { grdVariableSelectCell(); });
    grdVariable->viewport()->installEventFilter(this);
    txtLog = new TvlMemo(splLog);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    ApplyControlOptions(txtLog);
    txtLog->setReadOnly(true);
    splLog->addWidget(grdVariable);
    splLog->addWidget(txtLog);
    splLog->setStretchFactor(0, 1);
    bottomLay->addWidget(splLog);
    splBottom->addWidget(txtSource);
    splBottom->addWidget(pnlBottom);
    splBottom->setStretchFactor(0, 1);
    root->addWidget(splBottom, 1);

    // The four stepping actions differ in their break flag alone; what follows a stop is the same
    // for all of them.
    connect(actExec, &QAction::triggered, this, [this] { RunAction(bfContinue); });
    connect(actNextLine, &QAction::triggered, this, [this] { RunAction(bfNextLine); });
    connect(actAnyCall, &QAction::triggered, this, [this] { RunAction(bfAnyCall); });
    connect(actAnyReturn, &QAction::triggered, this, [this] { RunAction(bfAnyReturn); });
    connect(actAbort, &QAction::triggered, this, [this] { actAbortExecute(); });
    connect(actSetBreakPoint, &QAction::triggered, this, [this] { CatchAndShow([this] { actSetBreakPointExecute(); }); });
    connect(actDeleteBreakPoint, &QAction::triggered, this,
            [this] { CatchAndShow([this] { actDeleteBreakPointExecute(); }); });
    connect(actCopy, &QAction::triggered, txtSource, &QsciScintilla::copy);
    connect(actSelectAll, &QAction::triggered, txtSource, [this] { txtSource->selectAll(true); });
}

// Prepares the debug session for the target named by FSerial and brings it to the first line of
// interest.
void TfrmDebug::Attach()
{
    CatchAndShow([this] {
        for (const QString& statement : DebugAttachSQL(G_Option.OutputBuf, FSerial))
            FDriver->Execute(statement);
        // No target answered in time: the window stays open, with no source and no position.
        if (FDriver->Synchronize() == drTimeout)
            return;
        // Into the called unit: the target stops first in the anonymous block of its call.
        for (int i = 0; i < 100 && FRInfo.StackDepth <= 1; ++i)
            ContinueProgram(bfAnyCall);
    });
}

void TfrmDebug::RunAction(int BreakFlag)
{
    // The boundary for exceptions: they must not escape from a slot into the Qt event loop.
    CatchAndShow([this, BreakFlag] { ContinueProgram(BreakFlag); });
}

// Resumes the target, waits for its next stop and redraws the window from it. It calls itself for
// an abort and for a stop without a unit; both times FDepth is cleared first, and that is what
// ends the recursion.
void TfrmDebug::ContinueProgram(int BreakFlag)
{
    // Copied first, as Continue overwrites FRInfo and the old line is still needed to take its
    // mark away.
    const TRInfo previous = FRInfo;
    FDriver->Continue(BreakFlag == bfAbort ? bfAnyReturn : BreakFlag, FRInfo);
    if (BreakFlag == bfAbort && FDepth.Count() > 0) {
        // Emptied before the second pass, which then finds a count of 0 and goes on below instead
        // of coming here again.
        FDepth.Clear();
        ContinueProgram(bfAbort);
        return;
    }
    // No unit name means there is nothing to show. If a unit had been entered, one more step is
    // made; the cleared stack makes a second empty stop return at once, leaving marks, grid and
    // log as they were.
    if (FRInfo.PRG_Name.isEmpty()) {
        if (FDepth.Count() > 1) {
            FDepth.Clear();
            ContinueProgram(bfNextLine);
        }
        return;
    }
    if (previous.Line >= 1 && previous.Line <= FSourceLines)
        SetMark(previous.Line - 1, smCurrentLine, false);
    // Source and variable names are read again only when ReconcileStack returns true; a step
    // within the same unit keeps both. LoadVariables reads FDepth, so it has to follow this call.
    if (ReconcileStack(FDepth, FRInfo)) {
        LoadSource(FRInfo.PRG_Owner, FRInfo.PRG_Name);
        LoadVariables();
    }
    // Restores the marks of breakpoints set in this window, whose keys are built from the unit in
    // FRInfo. Rows marked already are left alone by SetMark.
    for (int row = 0; row < FSourceLines; ++row)
        if (FBreak.contains(BreakpointKey(FRInfo, row)))
            SetMark(row, smBreakpoint, true);
    // A line outside the loaded source, such as 0 or any line when no source came back, gets no
    // mark and does not move the caret.
    if (FRInfo.Line >= 1 && FRInfo.Line <= FSourceLines) {
        txtSource->setFocus();
        SetMark(FRInfo.Line - 1, smCurrentLine, true);
        txtSource->setCursorPosition(FRInfo.Line - 1, 0);
    }
    txtLog->setReadOnly(false);
    txtLog->setText(RuntimeLogText(FRInfo, FDepth));
    txtLog->setReadOnly(true);
    // Last, so that rows just added and rows kept from earlier stops all show the values of this
    // stop.
    RefreshVariables();
}

void TfrmDebug::RefreshVariables()
{
    for (int row = 1; row < grdVariable->RowCount(); ++row) {
        // Skips rows without a name, among them the blank entry row. A variable that cannot be
        // reached at this stop shows the not-found text instead of an old value.
        if (grdVariable->IsNull(colName, row))
            continue;
        QString value;
        GetVariableValue(grdVariable->Cells(colFrame, row).trimmed(), grdVariable->Cells(colName, row).trimmed(), value);
        grdVariable->SetCells(colValue, row, value);
    }
}

void TfrmDebug::LoadSource(const QString& Owner, const QString& Name)
{
    txtSource->BeginUpdate();
    txtSource->setReadOnly(false);
    txtSource->clear();
    // Zero until the new text is in place: if reading the source throws, SetMark turns down every
    // row of the empty editor.
    FSourceLines = 0;
    // Runs on an exception too, so a failed read cannot leave the source editable or its painting
    // held back.
    auto end = qScopeGuard([this] {
        txtSource->setReadOnly(true);
        txtSource->EndUpdate();
    });
    const QStringList rows = FDriver->SourceRows(Owner, Name);
    QStringList shown;
    // One editor line for each source row; the step marks and breakpoints depend on this match of
    // row and line number.
    for (const QString& row : rows)
        shown << StripSourceRow(row);
    txtSource->setText(shown.join(u'\n'));
    // Set before the breakpoints are marked, because SetMark ignores rows at or beyond this count.
    FSourceLines = int(rows.size());
    GetBreakpoints();
    MarkBreakpoints();
}

void TfrmDebug::GetBreakpoints()
{
    // Emptied first, so that a failing listing leaves no breakpoints of an earlier unit behind.
    L_wBreakpoints.clear();
    L_wBreakpoints = ParseBreakpointListing(FDriver->ShowBreakpoints());
}

// Replaces all breakpoint marks with those the session lists under the current unit's name; only
// the name is compared, not the owner.
void TfrmDebug::MarkBreakpoints()
{
    txtSource->BeginUpdate();
    txtSource->markerDeleteAll(C_MARKER_BREAK);
    for (const TBreakpoint& bp : L_wBreakpoints)
        if (bp.sProgramName == FRInfo.PRG_Name)
            SetMark(bp.nLine, smBreakpoint, true);
    txtSource->EndUpdate();
}

void TfrmDebug::DeleteProgramBreakpoints()
{
    // Read afresh, since breakpoints set after the source was loaded are in FBreak but not yet in
    // L_wBreakpoints.
    GetBreakpoints();
    for (const TBreakpoint& bp : L_wBreakpoints)
        if (bp.sProgramName == FRInfo.PRG_Name)
            FDriver->DeleteBreakpoint(bp.nBreakpointNo);
}

// Row counts from 0, and rows outside the loaded source are ignored, so callers may pass a row
// without checking it.
void TfrmDebug::SetMark(int Row, TSourceMark Mark, bool On)
{
    if (Row < 0 || Row >= FSourceLines)
        return;
    const int marker = Mark == smCurrentLine ? C_MARKER_CURRENT : C_MARKER_BREAK;
    if (On) {
        // Scintilla stacks repeated markers on a line and markerDelete takes off one at a time.
        // Adding a second would leave the line coloured after its mark is removed.
        if (!(txtSource->markersAtLine(Row) & (1u << marker)))
            txtSource->markerAdd(Row, marker);
    } else {
        txtSource->markerDelete(Row, marker);
    }
}

int TfrmDebug::SourceMarks(int Row) const
{
    if (Row < 0 || Row >= FSourceLines)
        return 0;
    const unsigned markers = txtSource->markersAtLine(Row);
    // The two marks are independent bits: a current line that holds a breakpoint returns
    // smCurrentLine and smBreakpoint combined.
    return (markers & (1u << C_MARKER_CURRENT) ? smCurrentLine : 0) | (markers & (1u << C_MARKER_BREAK) ? smBreakpoint : 0);
}

int TfrmDebug::CaretRow() const
{
    int row = 0, index = 0;
    txtSource->getCursorPosition(&row, &index);
    return row;
}

// Works on the caret row, which ToggleBreakPoint sets beforehand. FBreak and the mark change only
// when the session accepts the breakpoint.
void TfrmDebug::actSetBreakPointExecute()
{
    const int row = CaretRow();
    const QString key = BreakpointKey(FRInfo, row);
    if (FBreak.contains(key)) {
        MsgBox(QStringLiteral("指定した行には既にブレークポイントが設定されています。"), MB_ICONWARNING);
        return;
    }
    int number = 0;
    switch (FDriver->SetBreakpoint(row + 1, number)) {
    case drSuccess:
        FBreak.insert(key, number);
        SetMark(row, smBreakpoint, true);
        break;
    case drIllegalLine:
        MsgBox(QStringLiteral("この行にブレークポイントは設定できません。"), MB_ICONWARNING);
        break;
    case drNoSuchProgram:
        MsgBox(QStringLiteral("該当するプログラムユニットが存在しません。"), MB_ICONWARNING);
        break;
    default:
        break;
    }
}

void TfrmDebug::actDeleteBreakPointExecute()
{
    const int row = CaretRow();
    const QString key = BreakpointKey(FRInfo, row);
    if (!FBreak.contains(key)) {
        MsgBox(QStringLiteral("指定した行にはブレークポイントが設定されていません。"), MB_ICONWARNING);
        return;
    }
    // The session comes first: if this throws, the entry and its mark stay and the user can try
    // again.
    FDriver->DeleteBreakpoint(FBreak.value(key));
    FBreak.remove(key);
    SetMark(row, smBreakpoint, false);
}

void TfrmDebug::ToggleBreakPoint(int Row)
{
    // Both actions read the caret row, so the caret has to be on the clicked row before either
    // runs.
    txtSource->setCursorPosition(Row, 0);
    CatchAndShow([this, Row] {
        if (FBreak.contains(BreakpointKey(FRInfo, Row)))
            actDeleteBreakPointExecute();
        else
            actSetBreakPointExecute();
    });
    txtSource->setCursorPosition(Row, 0);
}

// The row at a point of the left bar, or -1 outside it. The bar is all margins together: widths of
// 30 and 16 make x 0 to 45 the bar and 46 the first pixel of text.
int TfrmDebug::MarginRow(const QPoint& Pos) const
{
    int barWidth = 0;
    const int margins = int(txtSource->SendScintilla(QsciScintillaBase::SCI_GETMARGINS));
    for (int m = 0; m < margins; ++m)
        barWidth += txtSource->marginWidth(m);
    if (Pos.x() < 0 || Pos.x() >= barWidth)
        return -1;
    // Asks at the start of the text, at the height of the click. Scintilla returns the nearest
    // position, so a click below the last line gives the last line.
    const long pos = txtSource->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, barWidth, Pos.y());
    return int(txtSource->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos));
}

// Asks, then ends the debugging; No is the default button. The window is not closed here.
void TfrmDebug::actAbortExecute()
{
    if (MsgBox(QStringLiteral("デバッグを終了しますか？"), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // Set before the target is resumed, so the runner's status already reads as ended while the
    // target runs on.
    FRunner->RunStatus() = esEndComplite;
    CatchAndShow([this] {
        // Before the last run, so that breakpoints of the current unit do not stop the target
        // again.
        DeleteProgramBreakpoints();
        ContinueProgram(bfAbort);
    });
}

void TfrmDebug::closeEvent(QCloseEvent* e)
{
    // While the question is on, a close request becomes an abort request and the window stays,
    // whatever the answer.
    if (FCloseQuery) {
        e->ignore();
        actAbortExecute();
        return;
    }
    // Stopped before the detach, so that no keep-alive is sent on a session being given up.
    tmrKeepAlive->stop();
    // A failing detach is reported but does not hold up saving the size or closing.
    CatchAndShow([this] { FDriver->Execute(DebugDetachSQL()); });
    SaveWindowSize();
    QWidget::closeEvent(e);
}

bool TfrmDebug::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == txtSource->viewport()
        && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
            || e->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        // Buttons other than the left give -1 and keep their usual behaviour, such as the popup
        // menu.
        const int row = mouse->button() == Qt::LeftButton ? MarginRow(mouse->position().toPoint()) : -1;
        if (row >= 0) {
            // The bar's own line selection stays out: a click there sets or removes a breakpoint.
            if (e->type() == QEvent::MouseButtonRelease)
                ToggleBreakPoint(row);
            return true;
        }
    }
    // The resize is only observed and still reaches the grid.
    if (Watched == grdVariable->viewport() && e->type() == QEvent::Resize)
        pnlVariableResize();
    return QWidget::eventFilter(Watched, e);
}

void TfrmDebug::tmrKeepAliveTimer()
{
    if (!FDriver->Connected()) {
        // A lost connection ends the timer for good; nothing here starts it again.
        tmrKeepAlive->stop();
        return;
    }
    try {
        FDriver->KeepAlive();
    } catch (const std::exception&) {
        // A lost session shows at the next step; the keep-alive itself stays silent.
    }
}

// --- the variables grid ---

bool TfrmDebug::VersionAtLeast22() const
{
    // major + minor / 10 in floating point: 2.2 must pass however it rounds.
    return FRunner->DebugVersion() >= 2.2 - 1e-9;
}

// Reads one variable into Value, which always gets a text to show. A numeric frame is a stack
// level; anything else is taken as a package, "HR.PKG" being split into schema and object. The
// result stays -1 when a package is asked for and the debug version is below 2.2.
int TfrmDebug::GetVariableValue(const QString& Frame, const QString& Name, QString& Value)
{
    Value = VariableNotFoundText();
    int result = -1;
    const QString valName = QuoteIdentifierIfNeeded(Name);
    bool isFrame = false;
    const int frame = Frame.trimmed().toInt(&isFrame);
    QString pvar;
    if (isFrame) {
        result = FDriver->GetValueByFrame(frame, valName, pvar);
        Value = ValueOf(result, pvar);
    } else if (VersionAtLeast22()) {
        QString schema, object;
        SplitPackageFrame(Frame, schema, object);
        // The frame text does not tell the name space, so 0 to 3 are tried in turn until one knows
        // the variable. If none does, Value and result are those of the last try.
        for (int nameSpace = 0; nameSpace <= 3; ++nameSpace) {
            pvar.clear();
            result = FDriver->GetValueByPackage(nameSpace, object, schema, valName, pvar);
            Value = ValueOf(result, pvar);
            if (IsShownResult(result))
                break;
        }
    }
    return result;
}

// Assigns through a statement built from name and value, choosing between stack level and package
// as GetVariableValue does. Failures are shown here, so callers need not look at the result.
int TfrmDebug::SetVariableValue(const QString& Frame, const QString& Name, const QString& Value)
{
    const QString statement = AssignmentStatement(Name, Value);
    int result = -1;
    bool isFrame = false;
    const int frame = Frame.trimmed().toInt(&isFrame);
    if (isFrame) {
        result = FDriver->SetValueByFrame(frame, statement);
        if (const QString message = SetValueMessage(result, false); !message.isEmpty())
            MsgBox(message, MB_ICONWARNING);
    } else if (VersionAtLeast22()) {
        QString schema, object;
        SplitPackageFrame(Frame, schema, object);
        for (int nameSpace = 0; nameSpace <= 3; ++nameSpace) {
            result = FDriver->SetValueByPackage(nameSpace, object, schema, statement);
            if (const QString message = SetValueMessage(result, true); !message.isEmpty())
                MsgBox(message, MB_ICONWARNING);
            // SetValueStopsSearch decides, not success alone, so a result can end the search
            // without the value having been set.
            if (SetValueStopsSearch(result))
                break;
        }
    }
    return result;
}

void TfrmDebug::WriteVariableRow(const QString& Frame, const QString& Name, const QString& Value)
{
    // Fills the blank last row and adds a new one: with 4 rows, row 3 is written and the count
    // becomes 5.
    const int row = grdVariable->RowCount() - 1;
    grdVariable->SetCells(colFrame, row, Frame);
    grdVariable->SetCells(colName, row, Name);
    grdVariable->SetCells(colValue, row, Value);
    grdVariable->SetRowCount(row + 2);
}

// Brings the grid's rows in line with the current stack level: rows of deeper levels go, and names
// of the current unit not listed yet are added. Needs debug version 2.2; below that the rows typed
// by the user are all there is.
void TfrmDebug::LoadVariables()
{
    if (!VersionAtLeast22())
        return;
    try {
        const int d = FDepth.Count();
        const QString schema = d > 0 ? FDepth.GetSchema(d - 1) : QString();
        const QString object = d > 0 ? FDepth.GetObjectName(d - 1) : QString();
        // Backwards, since deleting a row moves up those after it. Back at depth 2, rows of frame
        // 3 go; package rows and the blank row read as 0 and stay.
        for (int row = grdVariable->RowCount() - 1; row >= 1; --row)
            if (FrameNumber(grdVariable->Cells(colFrame, row), 0) > d)
                grdVariable->DeleteRow(row);

        const bool bySubProgram = !FSubPrgName.isEmpty();
        QMap<QString, QString> params{{QStringLiteral("OWNER"), schema}, {QStringLiteral("NAME"), object}};
        // The parameter goes in under the same version and sub-program conditions that
        // DebugVariableNamesSQL is given; query and parameters have to be changed together.
        if (bySubProgram && FOwner->DBVer() >= 120000)
            params.insert(QStringLiteral("SUBNAME"), FSubPrgName);
        QString joined;
        for (const QByteArray& bytes : FDriver->VariableNames(DebugVariableNamesSQL(FOwner->DBVer(), bySubProgram), params))
            joined += DecodeUtf16BE(bytes).trimmed();
        for (const QString& name : VariableNameLines(joined)) {
            bool listed = false;
            // Listed means the same name at this depth or in a package row, whose frame reads as
            // d. At depth 2, a V_ID of frame 1 does not count, so the inner V_ID gets its own row.
            for (int row = 1; row < grdVariable->RowCount() && !listed; ++row)
                listed = grdVariable->Cells(colName, row) == name
                    && FrameNumber(grdVariable->Cells(colFrame, row), d) == d;
            if (listed)
                continue;
            QString value;
            // The stack level is tried first, then the package; a name found in neither gets no
            // row.
            if (IsShownResult(GetVariableValue(QString::number(d), name, value))) {
                WriteVariableRow(QString::number(d), name, value);
                continue;
            }
            const QString package = schema + u'.' + object;
            if (IsShownResult(GetVariableValue(package, name, value)))
                WriteVariableRow(package, name, value);
        }
    } catch (const std::exception&) {
        // The names are a help, not the step: a failed listing keeps the rows read so far.
    }
}

void TfrmDebug::grdVariableGetPickListitems(int, int, QStringList& Items)
{
    // Starts at 1 to pass over the calling block. A package that is on the stack twice is offered
    // twice.
    for (int i = 1; i < FDepth.Count(); ++i)
        if (FDepth.GetNameSpace(i) == 2)
            Items << FDepth.GetSchema(i) + u'.' + FDepth.GetObjectName(i);
}

void TfrmDebug::grdVariableSetEditText(int ACol, int ARow, const QString& Value)
{
    // After the in-place editor has closed: a message box opened while it commits would take
    // its focus and end it under the grid's hands.
    QMetaObject::invokeMethod(this, [this, ACol, ARow, Value] { VariableEdited(ACol, ARow, Value); }, Qt::QueuedConnection);
    // Typing into the last row adds a new blank one at once, without waiting for the queued edit;
    // an empty text does not.
    if (!Value.isEmpty() && ARow == grdVariable->RowCount() - 1)
        grdVariable->SetRowCount(grdVariable->RowCount() + 1);
}

void TfrmDebug::VariableEdited(int ACol, int ARow, const QString& Value)
{
    // The call was queued, so the row may have been deleted in the meantime.
    if (ARow >= grdVariable->RowCount())
        return;
    CatchAndShow([&] {
        const QString frame = grdVariable->Cells(colFrame, ARow).trimmed();
        const QString name = grdVariable->Cells(colName, ARow).trimmed();
        QString value;
        // A new frame or name makes the shown value out of date, so it is read again; a row still
        // without a name is left alone.
        if ((ACol == colFrame || ACol == colName) && !name.isEmpty()) {
            GetVariableValue(frame, name, value);
            grdVariable->SetCells(colValue, ARow, value);
        } else if (ACol == colValue) {
            SetVariableValue(frame, name, Value.trimmed());
            // Read back after the assignment, so the cell shows what the session holds, even when
            // the assignment was refused.
            GetVariableValue(frame, name, value);
            grdVariable->SetCells(colValue, ARow, value);
        }
    });
}

void TfrmDebug::grdVariableSelectCell()
{
    const bool notFound = grdVariable->Col() == colValue && grdVariable->Row() >= 1
        && grdVariable->Cells(colValue, grdVariable->Row()) == VariableNotFoundText();
    // The not-found text is no value, so that cell cannot be edited; moving to another cell turns
    // editing on again.
    grdVariable->SetEditing(!notFound);
}

void TfrmDebug::pnlVariableResize()
{
    const int width = grdVariable->viewport()->width() - grdVariable->columnWidth(colFrame)
        - grdVariable->columnWidth(colName) - 3;
    // The value column takes the width left over: a viewport of 403 with columns of 80 and 100
    // gives 220. A narrow grid ends at 0, never below.
    grdVariable->setColumnWidth(colValue, std::max(0, width));
}

// --- layout ---

void TfrmDebug::RestoreWindowSize()
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(GuiKey(QStringLiteral("DEBUG")), true))
            return;
        // A window restored minimised could not be found again: it comes back normal.
        const int state = reg.GetInteger(QStringLiteral("WindowState"), 0);
        if (state == 2) {
            setWindowState(Qt::WindowMaximized);
        } else {
            setWindowState(Qt::WindowNoState);
            // A value not stored yet falls back to the current size, the default from BuildUi.
            resize(reg.GetInteger(QStringLiteral("Width"), width()), reg.GetInteger(QStringLiteral("Height"), height()));
        }
        // Only remembered here; Create applies both once the window is shown and the splitters
        // have real sizes.
        FBottomHeight = reg.GetInteger(QStringLiteral("BottomHeight"), FBottomHeight);
        FLogWidth = reg.GetInteger(QStringLiteral("LogWidth"), FLogWidth);
        reg.CloseKey();
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }
}

void TfrmDebug::SaveWindowSize()
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(GuiKey(QStringLiteral("DEBUG")), true))
            return;
        const Qt::WindowStates state = windowState();
        // 1 is minimised, 2 maximised, 0 normal; a window that is both counts as minimised.
        const int stored = state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0;
        reg.WriteInteger(QStringLiteral("WindowState"), stored);
        // Written for a normal window only, so that closing it maximised or minimised keeps the
        // last normal size.
        if (stored == 0) {
            reg.WriteInteger(QStringLiteral("Width"), width());
            reg.WriteInteger(QStringLiteral("Height"), height());
        }
        reg.WriteInteger(QStringLiteral("BottomHeight"), pnlBottom->height());
        reg.WriteInteger(QStringLiteral("LogWidth"), txtLog->width());
        reg.CloseKey();
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }
}
