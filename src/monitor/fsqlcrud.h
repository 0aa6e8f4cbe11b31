#pragma once

#include "admin/listwindow.h"
#include "monitor/sqlcrudsql.h"

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class TvlNameCombo;
class QDateEdit;
class QListWidget;
class QMenu;
class QTimeEdit;
class QToolBar;
class TvlListView;

/// "テーブルアクセス表": switches the server's general query log on into mysql.general_log and
/// off again, and lists for every checked table each distinct logged statement that reads or
/// changes it, marked C, R, U or D. Passwords in logged statements never reach the list, the outputs or
/// the plan window. Interface thread only.
class TfrmSQLCRUD : public TvlListWindow {
    Q_OBJECT
public:
    static TfrmSQLCRUD* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's command open it.
    static void Register();

    explicit TfrmSQLCRUD(IConnectionWindow* AOwner);
    ~TfrmSQLCRUD() override;

    /// 表示: reads the log and lists it for the checked tables. After a change of connection
    /// only the settings, the databases and the tables are read.
    void Reload(QObject* Sender) override;

protected:
    void FormCloseQuery(bool& CanClose) override;

private:
    void BuildUi();
    void UpdateActions();
    void cmbDatabaseChange();
    void actStartTraceExecute();
    void actEndTraceExecute();
    void actExplanExecute();
    void actSQLCopyExecute();
    void actCopyExecute();
    bool ExplainCloudServer();
    bool RunTraceStatements(const QStringList& Statements, const QString& Denied);
    void LoadAccessTable();
    QString SelectedStatement() const;
    TListTable OutputTable() const;

    TGeneralLogOption FTraceOption;
    /// The server's settings just before this window's first 開始; restored by 停止.
    std::optional<TGeneralLogOption> FBeforeStart;
    IConnectionWindow* FTraceOwner = nullptr;

    QToolBar* tolCmd = nullptr;
    TvlNameCombo* cmbDatabase = nullptr;
    QListWidget* lstTable = nullptr;
    QCheckBox* chkParseSQL = nullptr;
    QCheckBox* chkFromDate = nullptr;
    QDateEdit* dtpFromDate = nullptr;
    QTimeEdit* dtpFromTime = nullptr;
    TvlListView* lstCRUD = nullptr;
    QMenu* mnuSQLCRUD = nullptr;
    QMenu* popCRUD = nullptr;
    QMenu* popOutput = nullptr;

    QAction* actStartTrace = nullptr;
    QAction* actEndTrace = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actOutput = nullptr;
    QAction* actExcel = nullptr;
    QAction* actCopy = nullptr;
    QAction* actExplan = nullptr;
    QAction* actSQLCopy = nullptr;
    QAction* actExit = nullptr;
};
