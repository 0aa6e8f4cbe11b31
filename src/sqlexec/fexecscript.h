#pragma once

#include "sqlexec/scriptrunner.h"
#include "ui/vlforms.h"

#include <QPointer>
#include <QStringList>

class QAction;
class QComboBox;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmExecScrProgress;
class TvlMemo;

/// Runs a list of SQL script files one after another on a chosen connection, with a progress
/// dialog, a stop button, a run log and an OK / NG mark per file.
class TfrmExecScript : public TvlForm {
    Q_OBJECT
public:
    /// Sets the main window's hook that opens the window.
    static void Register();
    /// Opens a runner for AOwner (a connection window, or the main window's current one).
    static TfrmExecScript* ShowWindow(QObject* AOwner);

    explicit TfrmExecScript(QObject* AOwner);
    ~TfrmExecScript() override;

    /// The viewer shows a file up to this size whole, and of a longer one (a dump of a large
    /// table) only the lines within its first this many bytes, under a note that says so.
    static constexpr qint64 ViewerHeadBytes = 4 * 1024 * 1024;

    /// Columns of lstFile: the shown ones, then the full path and the run's mark.
    enum { colNo, colName, colExt, colFolder, colPath, colMark };

    /// Appends Files in the given order and renumbers.
    void AddFiles(const QStringList& Files);
    /// Called by the progress dialog: the running file ends before its next statement and no
    /// further file starts.
    void AbortExec();
    bool Running() const { return FRunning; }
    void DBChange(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    void actExecExecute();
    void actAddExecute();
    void actRemoveExecute();
    void actUpExecute();
    void actDownExecute();
    void actOpenFileExecute();

protected:
    void FormClose(TCloseAction& Action) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void BuildControls();
    void MakeLogPlain();
    void cmbDBNameChange();
    void AppendFile(const QString& Path);
    void Renumber();
    void UpdateActions();
    void lstFileSelectItem();
    void ShowFileInViewer(const QString& Path);
    void MoveSelected(int Step);
    void RunFiles();
    void SpoolPut(TScriptSpoolKind Kind, const QString& Text);
    void AddLog(const QStringList& Lines, bool MarkFirst = false);
    void MarkErrorLines(int FromLine);
    void SetWindowsEnabled(bool Enabled);

    QStringList FSpoolMessagePool;
    int FSuccessCount = 0;
    int FExecCount = 0;
    QString FLastScriptEcho;
    QString FLastScriptPlace;  // where the statement of FLastScriptEcho stands: "12 行目"
    bool FAbortExecScript = false;
    int FLastDialogFilterIndex = 0;
    bool FRunning = false;
    bool FMakingLogPlain = false;
    QList<QPointer<QWidget>> FDisabled;
    TScriptRunner scrMain;
    QPointer<TfrmExecScrProgress> FProgress;

    QToolBar* tolCmd = nullptr;
    QToolButton* btnExec = nullptr;
    QToolButton* btnExit = nullptr;
    QComboBox* cmbDBName = nullptr;
    QToolBar* tolList = nullptr;
    QTreeWidget* lstFile = nullptr;
    QMenu* popList = nullptr;
    QMenu* mnuExec = nullptr;  // merged into the main menu bar while the window is active
    QTabWidget* pagMain = nullptr;
    QWidget* tabViewer = nullptr;
    QWidget* tabLog = nullptr;
    TvlMemo* txtSQL = nullptr;
    TvlMemo* txtLog = nullptr;
    QAction* actExec = nullptr;
    QAction* actExit = nullptr;
    QAction* actAdd = nullptr;
    QAction* actRemove = nullptr;
    QAction* actUp = nullptr;
    QAction* actDown = nullptr;
    QAction* actOpenFile = nullptr;
};
