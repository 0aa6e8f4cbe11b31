#pragma once

#include "admin/listwindow.h"
#include "monitor/dbtestrun.h"

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class ILineChart;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TvlNumEdit;
class TvlRadioGroup;
class TvlStrEdit;
class TvlStringGrid;

/// "DB負荷テスト": puts load on the server of one connection window with a number of sessions,
/// each on a worker thread with a connection of its own running the same command list once,
/// while a chart shows how many have finished. Everything here runs on the interface thread; the
/// sessions hold no pointer to the window (TDBTestRun), so closing it during a test cancels the
/// test and waits for the sessions to end.
class TfrmDBTest : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmDBTest* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's load-test command open it.
    static void Register();

    explicit TfrmDBTest(IConnectionWindow* AOwner);
    ~TfrmDBTest() override;

    /// The server's total lock wait in milliseconds (0 unless the owner is privileged). Throws
    /// db::DatabaseError.
    qint64 GetTotalWait();
    /// Every input control of the window gets Enabled; enabling runs rdoUserIDClick afterwards.
    void SetAllEnabled(bool Enabled);
    void ShowSummary();
    /// The sessions of the current or last test (their counters and times); null before the first.
    const TDBTestRun* Run() const { return FRun.get(); }

protected:
    void FormClose(TCloseAction& Action) override;

private:
    void BuildUi();
    QWidget* BuildSettingTab();
    QWidget* BuildLogPanel();
    void UpdateActions();

    void actExecExecute();
    void StartTest();
    void TimerSessionTimer();
    void TimerStatTimer();
    void btnCancelClick();
    /// A session reported (an error recorded or a session ended).
    void RunEvent();
    void DoShowError();
    void rdoUserIDClick();
    void btnTraceClick();
    void mnuOutputScriptClick();
    void mnuOutputExcelClick();

    // The command grid.
    void ClearGrid();
    void Renumber();
    void grdCommandSetEditText(int ACol, int ARow, const QString& Value);
    void grdCommandEditButtonClick();
    void btnAddRowClick();
    void btnDelRowClick();
    void btnClearClick();
    /// Inserts Statements as new rows before the current row, in order.
    void InsertCommands(const QStringList& Statements);
    /// The non-blank commands with their row numbers.
    QList<TDBTestCommand> Commands() const;

    QToolBar* tolCmd = nullptr;
    QTabWidget* pagDBTest = nullptr;
    QWidget* tabSetting = nullptr;
    QWidget* tabResult = nullptr;
    TvlNumEdit* txtSesCount = nullptr;
    QSpinBox* spnTime = nullptr;
    TvlRadioGroup* rdoUserID = nullptr;
    TvlStrEdit* txtUserID = nullptr;
    TvlStrEdit* txtPassword = nullptr;
    QLabel* lblUserID = nullptr;
    QLabel* lblPassword = nullptr;
    QToolBar* tolRow = nullptr;
    QCheckBox* chkError = nullptr;
    TvlStringGrid* grdCommand = nullptr;
    QSplitter* splLog = nullptr;
    QWidget* pnlLog = nullptr;
    QPlainTextEdit* txtLog = nullptr;
    QProgressBar* pgsProc = nullptr;
    QPushButton* btnCancel = nullptr;
    /// Owned by its view, a child of the result tab; series C_SERIES_DONE and C_SERIES_LOCK.
    ILineChart* chtPerform = nullptr;
    static constexpr int C_SERIES_DONE = 0;
    static constexpr int C_SERIES_LOCK = 1;
    QMenu* popOutput = nullptr;
    QTimer* TimerSession = nullptr;
    QTimer* TimerStat = nullptr;

    QAction* actExec = nullptr;
    QAction* actOutput = nullptr;
    QAction* mnuOutputScript = nullptr;
    QAction* mnuOutputExcel = nullptr;
    QAction* actExit = nullptr;
    QAction* btnAddRow = nullptr;
    QAction* btnDelRow = nullptr;
    QAction* btnTrace = nullptr;
    QAction* btnClear = nullptr;

    // The test.
    std::unique_ptr<TDBTestRun> FRun;
    int FSessionCount = 0;
    int FDoneCount = 0;
    /// Of FDoneCount, the sessions that ended without doing their work (connection lost).
    int FFailedCount = 0;
    qint64 FStartTick = 0;
    qint64 FLastTick = 0;
    qint64 FLockWaitBase = 0;
    qint64 FLockWait = 0;
    bool FFinished = false;
    bool FCancelled = false;
    bool FErrorShown = false;
    bool FDBAMode = false;
};
