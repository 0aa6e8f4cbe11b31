#pragma once

#include "admin/listwindow.h"

class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class TvlListView;
class TvlMemo;

struct TSessionFlavour;

/// The server kind of Owner as the kill statements need it.
TSessionFlavour SessionFlavourOf(IConnectionWindow* Owner);
/// The kill of the session and lock windows: asks Question (saying first when ProcessID is the
/// owner's own session), builds the statement for the owner's server kind from ProcessID (a
/// number only: otherwise says so and sends nothing) and runs it with the owner's ExecuteSQL.
/// False when the user said no or it failed (shown).
bool AskAndKillSession(IConnectionWindow* Owner, const QString& ProcessID, const QString& Question, bool QueryOnly);
/// The two filter buttons of the session and lock windows on Bar: btnUser (down) and btnBG (up).
/// A click that would leave both up puts the clicked one down again; then Reload runs.
void AddSessionFilterButtons(TvlListWindow* Form, QToolBar* Bar, QToolButton*& User, QToolButton*& BG);

/// "セッション情報": the sessions of one server from the process list, the statement of the
/// selected one, and ending a session or only its running statement. Interface thread only.
class TfrmSession : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made.
    static TfrmSession* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's and the connection window's session commands open it.
    static void Register();

    explicit TfrmSession(IConnectionWindow* AOwner);
    ~TfrmSession() override;

    void Reload(QObject* Sender) override;

    /// The process-list query of the current filter buttons.
    QString SessionSQL() const;
    /// The kill statement of the selected row by the owner's server kind (empty without a row
    /// or without a number in it).
    QString KillSQL(bool QueryOnly) const;

protected:
    void RestoreExtras(TvlRegistry& Reg) override;
    void SaveExtras(TvlRegistry& Reg) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildUi();
    void UpdateActions();
    void lstSessionSelectItem();
    void actKillExecute();
    void actSQLCancelExecute();
    /// The kill of the selected row; false without one, when the user said no or it failed.
    bool SendKill(const QString& Question, bool QueryOnly);
    void MarkOwnSession();

    QToolBar* tolCmd = nullptr;
    QToolButton* btnUser = nullptr;
    QToolButton* btnBG = nullptr;
    QSplitter* splMain = nullptr;
    QToolBar* tolList = nullptr;
    TvlListView* lstSession = nullptr;
    TvlMemo* txtQuery = nullptr;
    QMenu* mnuSession = nullptr;
    QMenu* popSession = nullptr;

    QAction* actKill = nullptr;
    QAction* actSQLCancel = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;
    QAction* actExcelSList = nullptr;
    QAction* actClipboardSList = nullptr;

    bool FWidened = false;
};
