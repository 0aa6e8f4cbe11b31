#pragma once

#include "editors/routine/debugrunner.h"
#include "editors/routine/routinesql.h"
#include "ui/vlforms.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <vector>

class QAction;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QTreeWidgetItem;
class TfrmObject;
class TvlComboBox;
class TvlNameCombo;
class TvlNameEdit;
class TvlStrEdit;
class TvlTreeView;

/// "ストアドプログラム実行": runs one stored procedure or function on its connection window's
/// session with values typed into the parameter list, and writes the values and the function's
/// result into the output pane. One window per routine and connection. Interface thread only.
class TfrmExecProc : public TvlForm, public IDebugRunner {
    Q_OBJECT
public:
    struct EAbort : TvlForm::EAbort {};

    /// Opens the window, or brings the routine's open one forward and throws EAbort. Catalog
    /// errors leave as db::DatabaseError and no window is left.
    static TfrmExecProc* Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType);
    /// Registers "TfrmExecProc" with the connection window's factory, for its execute command.
    static void Register();
    static QString CaptionFor(const QString& Schema, const QString& ObjectName, const QString& SID);

    ~TfrmExecProc() override;

    /// Runs the routine with the typed values (the execute button).
    void btnExecClick();
    /// Written by the debug target thread too.
    std::atomic<TExecStatus> ExecStatus{esRunning};

    /// The debug command, for the other server's debugging package; its button is never shown.
    /// Prepares the target session, starts the target thread and opens the debugger window
    /// (through the debugger's layer, when the program has it).
    void btnDebugClick();
    /// The target thread's completion handler: closes the debugger and reports the run.
    void DebugThreadTerminate();
    QStringList L_DebugErrors;
    /// The open debugger window, or null.
    QPointer<QWidget> FDebug;

    std::atomic<TExecStatus>& RunStatus() override { return ExecStatus; }
    QStringList& DebugErrors() override { return L_DebugErrors; }
    double DebugVersion() const override { return DebugVersionOf(FMajor, FMinor); }
    void StopKeepAlive() override;
    void ApplyKeepAlive() override;

    void RestoreWindowSize() override;
    void SaveWindowSize() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TfrmExecProc(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType);
    void BuildForm();
    void LoadParams();
    void lstParamChange(QTreeWidgetItem* Node);
    void PlaceEditor();
    void StoreEditedValue();
    void MoveNode(int Step);
    std::vector<TExecParam> Params() const;
    void RunProcedure(const std::vector<TExecParam>& Params);
    void RunFunction(const std::vector<TExecParam>& Params, QString& Result, bool& HasResult);
    /// The output pane's height that shows a run's lines whole.
    int OutputRoom() const;
    void PlaceOutputPane();
    /// Lists the parameter values of a run in the output pane.
    void ShowParamValues(const std::vector<TExecParam>& Values, const QString& Result);

    int FObjType = 0;
    QTreeWidgetItem* FPreNode = nullptr;
    bool FFirstShown = false;
    int FStoredOutputHeight = -1;  // OutputHeight of the settings, -1 when none is stored
    TfrmObject* FOwner = nullptr;
    // The debugging package's version. The probe is not sent: the servers of this program
    // cannot answer it, and a failed probe leaves 0.
    int FMajor = 0;
    int FMinor = 0;
    std::function<void()> FDebugClose;

    QToolBar* tolCmd = nullptr;
    QWidget* pnlName = nullptr;
    TvlNameCombo* cmbSchema = nullptr;
    TvlNameEdit* txtName = nullptr;
    QWidget* pnlPersonalColor = nullptr;
    QWidget* pnlParam = nullptr;
    TvlTreeView* lstParam = nullptr;
    TvlStrEdit* txtParam = nullptr;
    QSplitter* spl1 = nullptr;
    QPlainTextEdit* txtOutput = nullptr;
    QAction* btnDebug = nullptr;
};
