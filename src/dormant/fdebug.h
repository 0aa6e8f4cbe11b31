#pragma once

#include "dormant/debugdriver.h"
#include "dormant/debugsql.h"
#include "dormant/depthlist.h"

#include <QMap>
#include <QWidget>

#include <memory>

class IConnectionWindow;
class IDebugRunner;
class QAction;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class TvlMemo;
class TvlStringGrid;

/// "デバッグ実行": the step debugger of the other server's stored programs. It drives the
/// target session, in which the runner's target thread runs the call, from a debug session of
/// its own through the debugging package (IDebugDriver). No window of this program opens it.
/// A close request is refused and asks to end the debugging instead; the runner closes it with
/// RemoveCloseQuery, then close(). Interface thread only.
class TfrmDebug : public QWidget {
    Q_OBJECT
public:
    /// The row marks of the source view.
    enum TSourceMark { smCurrentLine = 2, smBreakpoint = 4 };

    /// Creates, shows and attaches the window. Without Driver it opens a debug session of its
    /// own with the connection window's parameters. When that session cannot be opened, shows
    /// "デバッグセッションの接続に失敗しました。" and returns null. Errors of the attaching reach
    /// the error display; the window then stays, without a position.
    static TfrmDebug* Create(IDebugRunner& AOwner, IConnectionWindow& OwnerForm, const QString& Serial,
                             const QString& SubPrgName, std::unique_ptr<IDebugDriver> Driver = {});
    ~TfrmDebug() override;
    /// Makes the runner's debug command start the target thread and this window.
    static void Register();

    /// One step with a break flag (TDebugBreakFlag). Errors leave as exceptions.
    void ContinueProgram(int BreakFlag);
    /// Reads one variable: the package's result (-1 when nothing ran); Value the text shown.
    int GetVariableValue(const QString& Frame, const QString& Name, QString& Value);
    /// Assigns one variable and warns about the results that have a message.
    int SetVariableValue(const QString& Frame, const QString& Name, const QString& Value);
    /// Lists the declared names of the unit now executing into the variables grid.
    void LoadVariables();
    void LoadSource(const QString& Owner, const QString& Name);
    void GetBreakpoints();

    /// Lets the next close request through (the runner, once the target has ended).
    void RemoveCloseQuery() { FCloseQuery = false; }

    const TRInfo& RInfo() const { return FRInfo; }
    const TDepthList& Depth() const { return FDepth; }
    const TBreakpoints& Breakpoints() const { return L_wBreakpoints; }
    /// The TSourceMark bits of a source row; 0 for a row outside the text.
    int SourceMarks(int Row) const;
    /// The number of source lines loaded.
    int SourceLineCount() const { return FSourceLines; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    TfrmDebug(IDebugRunner& AOwner, IConnectionWindow& OwnerForm, const QString& Serial, const QString& SubPrgName,
              std::unique_ptr<IDebugDriver> Driver);
    void BuildUi();
    void Attach();
    void RunAction(int BreakFlag);
    void actAbortExecute();
    void actSetBreakPointExecute();
    void actDeleteBreakPointExecute();
    void ToggleBreakPoint(int Row);
    void MarkBreakpoints();
    void DeleteProgramBreakpoints();
    void RefreshVariables();
    void SetMark(int Row, TSourceMark Mark, bool On);
    int CaretRow() const;
    /// The source row under a click in the line-number bar; -1 for a click beside it.
    int MarginRow(const QPoint& Pos) const;
    void tmrKeepAliveTimer();
    void grdVariableGetPickListitems(int ACol, int ARow, QStringList& Items);
    void grdVariableSetEditText(int ACol, int ARow, const QString& Value);
    /// Reads or assigns the variable of an edited cell.
    void VariableEdited(int ACol, int ARow, const QString& Value);
    void grdVariableSelectCell();
    void pnlVariableResize();
    void RestoreWindowSize();
    void SaveWindowSize();
    bool VersionAtLeast22() const;
    void WriteVariableRow(const QString& Frame, const QString& Name, const QString& Value);

    IDebugRunner* FRunner;
    IConnectionWindow* FOwner;
    std::unique_ptr<IDebugDriver> FDriver;
    QString FSerial;
    QString FSubPrgName;
    TRInfo FRInfo;
    QMap<QString, int> FBreak;  // key (BreakpointKey) -> the server's breakpoint number
    TDepthList FDepth;
    TBreakpoints L_wBreakpoints;
    int FSourceLines = 0;
    bool FCloseQuery = true;
    int FBottomHeight = 181;
    int FLogWidth = 160;

    QWidget* pnlPersonalColor = nullptr;
    QToolBar* tolCmd = nullptr;
    QToolBar* tolBreak = nullptr;
    TvlMemo* txtSource = nullptr;
    QMenu* popDebug = nullptr;
    QSplitter* splBottom = nullptr;
    QWidget* pnlBottom = nullptr;
    QSplitter* splLog = nullptr;
    TvlStringGrid* grdVariable = nullptr;
    TvlMemo* txtLog = nullptr;
    QTimer* tmrKeepAlive = nullptr;

    QAction* actExec = nullptr;
    QAction* actNextLine = nullptr;
    QAction* actAnyCall = nullptr;
    QAction* actAnyReturn = nullptr;
    QAction* actAbort = nullptr;
    QAction* actSetBreakPoint = nullptr;
    QAction* actDeleteBreakPoint = nullptr;
    QAction* actCopy = nullptr;
    QAction* actSelectAll = nullptr;
};
