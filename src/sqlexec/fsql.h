#pragma once

#include "sqlexec/fradata.h"
#include "sqltext/vlsqlparse.h"
#include "ui/vlforms.h"

#include <QElapsedTimer>
#include <QRgb>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfraExplan;
class TfraMemo;
class TvlMemo;
class TvlStringGrid;
class TvlSQLDesigner;
class QScrollArea;
namespace db {
class Query;
template <typename S>
class BasicScriptSplitter;
template <typename S>
struct BasicScriptStatement;
using ScriptSplitter = BasicScriptSplitter<QString>;
using ScriptStatement = BasicScriptStatement<QString>;
}

/// The editor's UTF-8 text in pieces of at least Size bytes, each cut just after a line end and
/// decoded with LF line ends (the last piece takes the rest): a script of megabytes is never
/// held whole as UTF-16 beside the editor's own bytes. The editor must not change meanwhile.
class TEditorPieces {
public:
    TEditorPieces(TvlMemo& Memo, qsizetype Size);
    /// Appends the next piece (at least Want bytes) to Text; false when the text has ended.
    bool Next(QString& Text, qsizetype Want = 0);
    bool AtEnd() const;

private:
    TvlMemo& FMemo;
    qsizetype FSize;
    qsizetype FOffset = 0;
};

/// The SQL window "SQL 実行": an editor on one connection whose text runs statement by
/// statement into result pages, with a grid for the values of ":NAME" parameters. The window
/// can move to another open connection through its combo and closes with its connection.
///
/// Statements are cut at lines holding only ";" or, in semicolon mode, at ";" outside quoted
/// text and comments (DELIMITER lines honoured). Interface thread only.
class TfrmSQL : public TvlForm, public IDataFrameOwner {
    Q_OBJECT
public:
    /// AOwner: a connection window, or the main window (its current connection). The window
    /// goes into the main window's frame and shows at once.
    explicit TfrmSQL(QObject* AOwner);
    /// Lets the main window's SQL command open this window on the current connection.
    static void Register();
    ~TfrmSQL() override;

    /// The run of the editor text (or its selection under the option UsePartial).
    void actExecExecute();
    /// Moves the window to the connection chosen in cmbDBName.
    void cmbDBNameSelect();
    void DBChange(QObject* Sender) override;

    TvlMemo* Editor() const;
    bool AllowSemikoron() const { return FAllowSemikoron; }

    /// Writes both history indexes (the folder made when missing) and opens the window; on a
    /// write error the user gets the system's reason and no window opens (nullptr).
    static TfrmSQL* Open(QObject* AOwner);
    /// Open, then Text in the editor, plan mode on and the run: the window shows the plan of
    /// Text's first statement (the capture windows' hand-over). Null as Open.
    static TfrmSQL* OpenPlan(QObject* AOwner, const QString& Text);

    // History, files and layout (fsql_files.cpp).
    void actPrevExecute();
    void actNextExecute();
    void actLogExecute();
    void actOpenExecute();
    void actSaveExecute();
    void actHideResultExecute();
    /// What a drop of these files does: the editor becomes their texts in name order.
    void DropFiles(const QStringList& FileNames);
    int LogPosition() const { return FLog; }
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    // IDataFrameOwner
    db::Connection& DataConnection() override;
    IConnectionWindow* ConnectionWindow() override { return OwnerForm(); }
    bool IsSQLWindowOwner() const override { return true; }

    /// Drops blank and REM lines at both ends; when either end is a SELECT, TABs become blanks.
    static void TrimRemarkLines(QStringList& Lines);
    /// The statement as it is sent from its lines (joined by LF): TrimRemarkLines' lines, each
    /// followed by LF; empty when nothing is left.
    static QString StatementText(QStringView Lines);
    /// The size in UTF-8 bytes of the pieces a semicolon-mode run and the history read the
    /// editor's text in.
    static constexpr qsizetype RunPieceBytes = 256 * 1024;
    /// Whether a statement keeps its final ";" when sent: CREATE of a routine or trigger.
    static bool KeepsFinalSemicolon(const QString& Text);

    // The SQL builder (fsql_build.cpp).
    TvlSQLDesigner* Designer() const { return SQLDesign; }
    /// Shows or hides the builder panel; shown, the editor text is read into the design.
    void ShowBuilder(bool Visible);
    /// "テーブル追加(&I)": tables from the picker become boxes.
    void actInsTableExecute();
    /// "テーブル削除(&D)": the selected box goes.
    void actDelTableExecute();
    /// A statement kind chosen from "SQLタイプ選択".
    void mnuSQLSelectClick(TvlSQLType Kind);
    void btnInsColumnClick();
    void btnDelColumnClick();
    void btnUpColumnClick();
    void btnDownColumnClick();
    /// Tables dragged from the connection window's object list or the workspace list.
    bool SQLDesignDragOver(const QObject* Source) const;
    void SQLDesignDragDrop(const QObject* Source);

protected:
    void FormCloseQuery(bool& CanClose) override;
    void FormClose(TCloseAction& Action) override;

private:
    void BuildControls();
    void ShowResultArea(bool Visible);
    void ShowBindGrid(bool Visible);
    void LoadSemicolonMode();
    void SaveSemicolonMode();
    void FreeRunFrames();
    void RunPlain(const QString& Text);
    void RunSemicolon(const QString& Text);
    /// RunSemicolon over the editor's whole text, read in pieces.
    void RunSemicolonPieces();
    /// A result frame of this run beside the window's own one (hidden, on no page yet).
    TfraData* NewRunFrame();
    /// Puts the run's next result on "結果", or on a new page "結果n" after the first.
    void PlaceOnResultPage(TfraData* Frame);
    /// One statement; true stops the run.
    /// Text: the statement as StatementText gives it (empty: nothing to run).
    bool ExecuteStatement(const QString& Text, int FirstLine, int LastLine);
    /// The statements and client commands of a semicolon-mode run; true when the run stops.
    bool RunSteps(db::ScriptSplitter& Splitter);
    /// A client command the window does not carry out, reported as an error of the run;
    /// true = stop.
    bool RefuseCommand(const db::ScriptStatement& Step);
    /// How the server reads backslashes in quotes now (a statement of the run may switch it).
    bool SessionBackslashEscapes();
    /// Fills the grid with the run's names; false (after the status text) when the user must
    /// enter values first. Otherwise binds every parameter of Query.
    bool BindVariables(db::Query& Query);
    int ParamRow(const QString& Name) const;
    void DropUnusedParamRows();
    void SetProcessTime();
    void RecreateOwnFrame();
    // Plan mode (fsql_plan.cpp).
    void BuildPlanPage();
    void btnExplanClick();
    void RunPlan(const QStringList& Lines, bool Semicolon);
    // fsql_build.cpp
    void BuildBuilder();
    void UpdateBuildCommands();
    void SQLDesignConnectDblClick(int Connect);
    /// The editor text was replaced by the window: the builder, when shown, reads it.
    void EditorTextReplaced();
    /// The builder reads its tables from the window's (new) connection.
    void BuildConnectionChanged();
    // fsql_files.cpp
    void BuildCommands();
    /// Records the modified editor text (its whole text, LF line ends) before a run; false
    /// (after the message) stops the run.
    bool RecordHistory();
    void ShowLogEntry(const QString& FileName);
    void SetEditorText(const QString& Text);
    /// The same for UTF-8 text (the editor's own encoding).
    void SetEditorBytes(const QByteArray& Text);
    /// Replaces the editor's text by what Fill puts in, without undo and change reports, then
    /// marks the editor changed with no undo history and the caret at the start. Fill's answer.
    bool ReplaceEditorText(const std::function<bool(TvlMemo&)>& Fill);
    /// Fill for a drop in the UTF-8 option: the files' bytes as the general path would make them.
    /// False when a file holds a CR or malformed UTF-8 (the general path must read them);
    /// throws EFileError.
    static bool ReadUtf8FilesIntoEditor(TvlMemo& Memo, const QStringList& FileNames);
    /// Reads a file in the option encoding; throws EFileError.
    static QString ReadTextFile(const QString& FileName);
    /// The same as UTF-8.
    static QByteArray ReadTextFileUtf8(const QString& FileName);
    static QByteArray ReadFileBytes(const QString& FileName);

    QToolBar* tolCmd = nullptr;
    QToolBar* tolOption = nullptr;
    QToolButton* btnExec = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnLog = nullptr;
    QToolButton* btnExit = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnExplan = nullptr;
    QToolButton* btnHideResult = nullptr;
    QToolButton* btnShowDesign = nullptr;
    QWidget* pnlName = nullptr;
    QComboBox* cmbDBName = nullptr;
    QCheckBox* chkSemikoron = nullptr;
    QSplitter* splResult = nullptr;
    QSplitter* pnlSQL = nullptr;
    TfraMemo* fraMemo = nullptr;
    TvlStringGrid* grdParam = nullptr;
    QTabWidget* pagData = nullptr;
    QWidget* tabData = nullptr;
    TfraData* fraData = nullptr;
    QTabWidget* pagExplan = nullptr;
    QWidget* tabExplan = nullptr;
    TfraExplan* fraExplan = nullptr;

    // The frames the last run made, freed by the next run: the window's own frame is never
    // among them, and statements that used it leave nothing here.
    std::vector<TfraData*> FRunFrames;
    int FSQLCount = 0;
    bool FIsSelect = false;
    int FTab = 0;
    bool FAllowSemikoron = false;
    int FLog = -1;
    bool FNoByteOrderMark = false;  // after a script save, history files go without one too
    QMenu* mnuSQL = nullptr;
    QToolButton* btnSave = nullptr;

    // The builder panel above the editor; its two splitters' handles are flat bars of this colour.
    static constexpr QRgb BuilderHandleColour = qRgb(210, 210, 210);
    QSplitter* splBuild = nullptr;
    QWidget* pnlBuild = nullptr;
    QSplitter* splDesign = nullptr;
    QWidget* pnlDesign = nullptr;
    QWidget* pnlColumn = nullptr;
    TvlSQLDesigner* SQLDesign = nullptr;
    TvlStringGrid* grdColumn = nullptr;
    QMenu* popSQLType = nullptr;
    QMenu* popSQLDesign = nullptr;

    // Run state.
    int FLastTextLine = 0;     // last non-blank line of the text being run
    bool FContinue = false;    // "処理を続行する"
    bool FQuiet = false;       // "以降の結果ダイアログを表示しない"
    qint64 FElapsedMs = 0;
    qint64 FShownMs = -1;      // the time the status bar shows for this run
    QString FRefusalShown;  // why a result of the run cannot be edited, as the status bar shows it
    QStringList FRunNames;     // parameter names bound so far in this run
    bool FRunBound = false;    // a statement of this run had parameters
};
