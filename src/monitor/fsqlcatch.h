#pragma once

#include "admin/listwindow.h"
#include "monitor/sqlcatchsql.h"

#include <optional>

class QAction;
class QCheckBox;
class QDateEdit;
class QMenu;
class QRadioButton;
class QSplitter;
class QTimeEdit;
class QToolBar;
class QToolButton;
class TvlListView;
class TvlNumEdit;

/// "SQLキャッチ": switches the server's slow query log on into mysql.slow_log and off again, lists
/// the logged statements (per execution or grouped), and hands one to the SQL window's plan or
/// to the index adviser. Interface thread only.
class TfrmSQLCatch : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    static TfrmSQLCatch* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's command open it.
    static void Register();

    explicit TfrmSQLCatch(IConnectionWindow* AOwner);
    ~TfrmSQLCatch() override;

    /// 表示: the sessions, then the statements. After a change of connection only the sessions
    /// and the log settings are read.
    void Reload(QObject* Sender) override;

    /// The settings read when the connection was last chosen.
    const TTraceOption& TraceOption() const { return FTraceOption; }

protected:
    void RestoreExtras(TvlRegistry& Reg) override;
    void SaveExtras(TvlRegistry& Reg) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void FormCloseQuery(bool& CanClose) override;

private:
    void BuildUi();
    QWidget* BuildSettings(QWidget* Parent);
    void UpdateActions();
    void actStartTraceExecute();
    void actEndTraceExecute();
    void actExplanExecute();
    void actSQLCopyExecute();
    void actIndexAdviserExecute();
    void LoadSessions();
    void LoadTrace();
    void MarkOwnSession();
    QString SelectedStatement() const;

    TTraceOption FTraceOption;
    /// The server's settings just before this window's first 開始 on the connection; restored by
    /// 停止, then forgotten.
    std::optional<TTraceOption> FBeforeStart;
    IConnectionWindow* FTraceOwner = nullptr;

    QToolBar* tolCmd = nullptr;
    QWidget* pnlSession = nullptr;
    QSplitter* spl1 = nullptr;
    QToolBar* tolSession = nullptr;
    QToolButton* btnUser = nullptr;
    QToolButton* btnBG = nullptr;
    TvlListView* lstSession = nullptr;
    QToolBar* tolList = nullptr;
    TvlListView* lstTrace = nullptr;
    QRadioButton* rdoTraceModeAll = nullptr;
    QRadioButton* rdoTraceModeChosen = nullptr;
    QCheckBox* chkSummary = nullptr;
    QCheckBox* chkFrom = nullptr;
    QDateEdit* dtpFromDate = nullptr;
    QTimeEdit* dtpFromTime = nullptr;
    TvlNumEdit* txtLongQueryTime = nullptr;
    QCheckBox* chkLogSlowAdminStatements = nullptr;
    QCheckBox* chkLogQueriesNotUsingIndexes = nullptr;
    QMenu* mnuSQLCatch = nullptr;
    QMenu* popTrace = nullptr;
    QMenu* popOutput = nullptr;

    QAction* actStartTrace = nullptr;
    QAction* actEndTrace = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actOutput = nullptr;
    QAction* actExcel = nullptr;
    QAction* actCopy = nullptr;
    QAction* actExplan = nullptr;
    QAction* actSQLCopy = nullptr;
    QAction* actIndexAdviser = nullptr;
    QAction* actExit = nullptr;
};
