#pragma once

#include "admin/listwindow.h"
#include "core/replicationwords.h"
#include "monitor/replicationsql.h"

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class TvlComboBox;
class TvlListView;
class TvlNumEdit;

/// "レプリケーション情報": one server in its two replication roles. The page ソース shows it as a
/// replica (its channels, their relay-log events; start, stop, reset and the source dialog), the
/// page レプリカ as a source (its replicas, binary-log status and events). Statements take the
/// words of the server's version. Interface thread only.
class TfrmReplication : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmReplication* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's replication command open it.
    static void Register();

    explicit TfrmReplication(IConnectionWindow* AOwner);
    ~TfrmReplication() override;

    /// Reads the lists of the active page.
    void Reload(QObject* Sender) override;
    void DBChange(QObject* Sender) override;

    /// The word set by the owner's version.
    void SetReplicationWords();
    /// The statements of the lists from the words, the limit boxes and the channel combo.
    void PrepareQueries();
    const TvlReplicationWords& ReplicationWords() const { return FReplicationWords; }
    const TReplicationQueries& Queries() const { return FQueries; }

protected:
    bool ServesConnection(IConnectionWindow* Connection) const override;
    void ConnectQueries() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    enum TPage { pgSource, pgReplica };

    void BuildUi();
    QWidget* BuildSourcePage();
    QWidget* BuildReplicaPage();
    void UpdateActions();
    TPage ActivePage() const;
    /// The main list of the active page (lstSource or lstReplica).
    TvlListView* MainList() const;
    TReplicationFlavour Flavour() const;
    bool IsOCICloud() const;
    QString Literal(const QString& Text) const;

    void LoadSourcePage();
    void LoadReplicaPage();
    /// Fits the last column of the page's lists to their width.
    void FitColumns();
    /// Empties the channel combo to its first entry, which becomes its saved value.
    void ResetChannels();
    void cmbChannelChange();

    void actReplicaStartStopExecute(bool Start);
    void actResetReplicaExecute();
    void actChangeSourceExecute();
    /// Runs a command on the owner's connection as its kind says.
    void RunCommand(const TReplicationCommand& Command);

    QToolBar* tolCmd = nullptr;
    QTabWidget* pagMain = nullptr;
    QSplitter* splSource = nullptr;
    TvlListView* lstSource = nullptr;
    TvlNumEdit* txtLimitRelayLog = nullptr;
    TvlComboBox* cmbChannel = nullptr;
    TvlListView* lstRelayLogEvents = nullptr;
    QSplitter* splReplica = nullptr;
    QSplitter* splBinlog = nullptr;
    TvlListView* lstReplica = nullptr;
    TvlListView* lstBinaryLogStatus = nullptr;
    TvlNumEdit* txtLimitBinlog = nullptr;
    TvlListView* lstBinLogEvents = nullptr;
    QMenu* mnuReplication = nullptr;
    QMenu* mnuOutput = nullptr;
    QMenu* popOutput = nullptr;
    QMenu* popSource = nullptr;

    QAction* actReplicaStart = nullptr;
    QAction* actReplicaStop = nullptr;
    QAction* actChangeSource = nullptr;
    QAction* actResetReplica = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actOutput = nullptr;
    QAction* actOutputExcel = nullptr;
    QAction* actOutputClipboard = nullptr;
    QAction* actExit = nullptr;

    TvlReplicationWords FReplicationWords;
    /// The server's version text names MariaDB: its connection list and "all slaves" commands.
    bool FMariaDB = false;
    TReplicationQueries FQueries;
};
