#pragma once

#include "ui/vlforms.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QTableWidget;
class QToolButton;
class TfrmObject;

/// The state the comment scan carries from one line of a script to the next.
enum class TCommentState { Normal, Block, Line, Single, Double };

/// True when Line holds an SQL comment or lies inside a block comment. State carries the
/// scan into the next line of the same script; a line comment ends with its line. "#" starts
/// no comment, and "--" counts with or without a following blank.
bool IsCommentLine(const QString& Line, TCommentState& State);

/// One run of a comment-check line as it is drawn: comment text green, code black.
struct TCommentRun {
    QString Text;
    bool Comment = false;
};
/// Line cut into runs by the scan of IsCommentLine, TABs expanded to blanks up to the next
/// stop of TabWidth; a CR or LF ends the text.
std::vector<TCommentRun> CommentLineRuns(const QString& Line, bool StartsInBlock, int TabWidth);

/// An object whose script the comment check reads.
struct TCommentProgram {
    QString Name;
    QString Schema;
    QString TypeName;
    int ObjectType = 0;
    /// Indexes, triggers and constraints: the table whose script names them.
    QString TableName;
};

/// Implemented by object windows with a source editor: the comment check moves its caret.
class ISourceLineWindow {
public:
    virtual ~ISourceLineWindow() = default;
    /// Moves the source editor's caret to Line (1-based) when the window shows its source tab;
    /// false, with nothing moved, when another tab is shown.
    virtual bool JumpToSourceLine(int Line) = 0;
};

/// Lists every comment line of the scripts of a fixed set of objects and opens an object's
/// source at a listed line.
class TfrmComment : public TvlForm {
    Q_OBJECT
public:
    /// Builds and shows the window on Programs (kept as given) and fills the list.
    static TfrmComment* Create(TfrmObject& AOwner, const QList<TCommentProgram>& Programs);

    void Reload(QObject* Sender = nullptr) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// The source command for a grid row (0-based data row): the window shown, or null.
    QWidget* ShowSource(int Row);
    /// Writes the grid (header row first) to an .xlsx workbook; the failure's text, or empty.
    QString WriteXlsx(const QString& FileName) const;

    static QString NoCommentText();

protected:
    void FormCloseQuery(bool& CanClose) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TfrmComment(TfrmObject& AOwner, const QList<TCommentProgram>& Programs);
    void BuildForm();
    void SetRow(int Row, const TCommentProgram& P, bool First, const QString& LineNo, const QString& Text, bool InBlock);
    void FitCommentColumn();
    void actCopyExecute();
    void actExcelExecute();

    TfrmObject* FOwner;
    const QList<TCommentProgram> ProgramList;
    QTableWidget* grdComment = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnOutput = nullptr;
    QToolButton* btnExit = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExcel = nullptr;
    QAction* actCopy = nullptr;
    QAction* actExit = nullptr;
    QAction* mnuSource = nullptr;
};
